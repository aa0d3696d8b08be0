// Something other than the cache's own file put under one of its names (a
// link to a user's video by a cache moved by hand or a sync tool, a link to a
// device, a pipe, another name of a user's file): the cache never writes
// through it, in the run that finds it or at the next start. The name is
// taken back with a new file of the cache's own and frames are cached there.

#include "vantrel_cache/diskcache/cache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "temp_folder.hpp"
#include "test_frames.hpp"
#include "vantrel_common/log.hpp"

using namespace vantrel_cache::diskcache;
namespace fs = std::filesystem;

namespace {

using test_frames::frame;
using test_frames::kFrame;
using test_frames::kFrames;
using test_frames::kSpec;

SourceFingerprint fingerprint() { return {"/media/linked.mp4", 1000, 42}; }

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

FrameCache open_cache(const fs::path& folder) {
  auto c = FrameCache::open(folder, 1 << 24);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

std::uint64_t fill(FrameCache& cache) {
  const std::uint64_t key = cache.register_source(fingerprint(), kSpec).value();
  for (int pts = 0; pts < kFrames; ++pts) cache.put(key, pts, frame(pts));
  cache.wait_idle();
  return key;
}

// The user's own files, outside the cache folder.
struct UsersFiles {
  TempFolder dir;
  fs::path video = dir.path / "holiday.mp4";
  fs::path nowhere = dir.path / "never-made.mp4";
  const std::string bytes = std::string(5000, '\x42') + "moov";
  UsersFiles() { std::ofstream(video, std::ios::binary) << bytes; }
  void expect_untouched() const {
    EXPECT_EQ(read_text(video), bytes) << "the user's file was written through the cache";
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a file was made outside the cache folder";
  }
};

struct Foreign {
  const char* name;
  // Puts the thing at the cache's file `at` (removing what is there).
  std::function<void(const fs::path& at, const UsersFiles& users)> put;
};

void PrintTo(const Foreign& f, std::ostream* os) { *os << f.name; }

void replace_by(const fs::path& at, const std::function<void()>& make) {
  std::error_code ec;
  fs::remove(at, ec);
  make();
}

const Foreign kForeign[] = {
    {"link_to_a_users_video",
     [](const fs::path& at, const UsersFiles& u) { replace_by(at, [&] { fs::create_symlink(u.video, at); }); }},
    {"link_to_nothing",
     [](const fs::path& at, const UsersFiles& u) { replace_by(at, [&] { fs::create_symlink(u.nowhere, at); }); }},
    {"link_to_dev_zero",
     [](const fs::path& at, const UsersFiles&) { replace_by(at, [&] { fs::create_symlink("/dev/zero", at); }); }},
    {"pipe", [](const fs::path& at,
                const UsersFiles&) { replace_by(at, [&] { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }); }},
    {"hard_link_to_a_users_video",
     [](const fs::path& at, const UsersFiles& u) { replace_by(at, [&] { fs::create_hard_link(u.video, at); }); }},
};

class ForeignBlobWhileRunning : public ::testing::TestWithParam<Foreign> {};

// Replaced while frames are being cached (the preview playing): nothing is
// written through it, the source starts afresh in a file of the cache's own.
TEST_P(ForeignBlobWhileRunning, NothingIsWrittenThroughItAndFramesAreCachedAnew) {
  UsersFiles users;
  TempFolder dir;
  std::uint64_t key = 0;
  {
    FrameCache cache = open_cache(dir.path);
    key = fill(cache);
    const fs::path blob = blob_path(dir.path, key);
    vantrel_common::log::Capture capture;
    GetParam().put(blob, users);
    for (int pts = 100; pts < 100 + kFrames; ++pts) {
      cache.put(key, pts, frame(pts));
      cache.wait_idle();
    }
    users.expect_untouched();
    EXPECT_TRUE(capture.contains("no file of the cache's own")) << ::testing::PrintToString(capture.lines());
    EXPECT_EQ(fs::symlink_status(blob).type(), fs::file_type::regular);
    EXPECT_EQ(fs::hard_link_count(blob), 1u);
    EXPECT_EQ(cache.get(key, 100), frame(100));
    EXPECT_FALSE(cache.get(key, 3));
  }
  users.expect_untouched();
  FrameCache cache = open_cache(dir.path);
  ASSERT_EQ(cache.register_source(fingerprint(), kSpec).value(), key);
  EXPECT_EQ(cache.get(key, 100), frame(100));
  users.expect_untouched();
}

INSTANTIATE_TEST_SUITE_P(Ways, ForeignBlobWhileRunning, ::testing::ValuesIn(kForeign));

class ForeignFileBetweenRuns : public ::testing::TestWithParam<Foreign> {};

// Put there while the program was closed, under each of the cache's names
// (the data file, the index, the index's temporary name, the lock): the next
// run writes through none of them and caches as it would without them.
TEST_P(ForeignFileBetweenRuns, TheNextRunWritesThroughNoneOfTheCachesNames) {
  for (const char* which : {"data", "index", "index temporary", "lock"}) {
    SCOPED_TRACE(which);
    UsersFiles users;
    TempFolder dir;
    std::uint64_t key = 0;
    {
      FrameCache cache = open_cache(dir.path);
      key = fill(cache);
    }
    const std::string w = which;
    const fs::path at = w == "data"    ? blob_path(dir.path, key)
                        : w == "index" ? manifest_path(dir.path, key)
                        : w == "lock"  ? dir.path / "cache.lock"
                                       : temp_manifest_path(manifest_path(dir.path, key));
    GetParam().put(at, users);
    {
      FrameCache cache = open_cache(dir.path);
      ASSERT_TRUE(cache.enabled());
      ASSERT_EQ(cache.register_source(fingerprint(), kSpec).value(), key);
      for (int pts = 100; pts < 100 + kFrames; ++pts) cache.put(key, pts, frame(pts));
      cache.wait_idle();
      EXPECT_EQ(cache.get(key, 100), frame(100));
      for (int pts = 0; pts < kFrames; ++pts) {
        if (const auto got = cache.get(key, pts)) {
          EXPECT_EQ(*got, frame(pts)) << pts;
        }
      }
    }
    users.expect_untouched();
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ForeignFileBetweenRuns, ::testing::ValuesIn(kForeign));

// The index's name given to a link between runs, even one to a copy of that
// very index kept elsewhere: what a link leads to is no index of the cache's
// own (it may be any size, any file of the user's), so it is not read; the
// frames start afresh and the user's file stays as it was.
TEST(ForeignIndex, ALinkAtTheIndexIsNeverReadAsTheCachesOwn) {
  UsersFiles users;
  TempFolder dir;
  std::uint64_t key = 0;
  {
    FrameCache cache = open_cache(dir.path);
    key = fill(cache);
  }
  const fs::path index = manifest_path(dir.path, key);
  const fs::path copy = users.dir.path / "index-copy";
  fs::copy_file(index, copy);
  const std::string copied = read_text(copy);
  fs::remove(index);
  fs::create_symlink(copy, index);

  FrameCache cache = open_cache(dir.path);
  ASSERT_EQ(cache.register_source(fingerprint(), kSpec).value(), key);
  for (int pts = 0; pts < kFrames; ++pts) EXPECT_FALSE(cache.get(key, pts)) << "served through a link: " << pts;
  cache.put(key, 100, frame(100));
  cache.wait_idle();
  EXPECT_EQ(cache.get(key, 100), frame(100));
  EXPECT_EQ(read_text(copy), copied);
  users.expect_untouched();
}

}  // namespace
