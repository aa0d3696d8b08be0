// A blob changed under the cache, as a cleaner (": > file"), another program
// or a faulty disk changes it: no read ever hands out bytes other than the
// ones that were stored, in this run or after a restart; the source is let
// go and its frames are cached afresh.

#include "vantrel_cache/diskcache/cache.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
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

SourceFingerprint fingerprint() { return {"/media/damaged.mp4", 1000, 42}; }

FrameCache open_cache(const fs::path& folder) {
  auto c = FrameCache::open(folder, 1 << 24);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

// Fills the cache with kFrames frames of one source and returns its key.
std::uint64_t fill(FrameCache& cache) {
  const std::uint64_t key = cache.register_source(fingerprint(), kSpec).value();
  for (int pts = 0; pts < kFrames; ++pts) cache.put(key, pts, frame(pts));
  cache.wait_idle();
  return key;
}

void write_at(const fs::path& file, std::uint64_t offset, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f.good()) << file;
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Damage {
  const char* name;
  std::function<void(const fs::path& blob)> apply;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const Damage kDamages[] = {
    {"emptied", [](const fs::path& blob) { ASSERT_EQ(::truncate(blob.c_str(), 0), 0); }},
    {"cut_in_half", [](const fs::path& blob) { ASSERT_EQ(::truncate(blob.c_str(), kFrame * kFrames / 2), 0); }},
    // Emptied, then grown back to its length (as a file written past its end
    // reads): every byte is zero, every extent still lies within the file.
    {"emptied_and_grown_back",
     [](const fs::path& blob) {
       ASSERT_EQ(::truncate(blob.c_str(), 0), 0);
       ASSERT_EQ(::truncate(blob.c_str(), kFrame * kFrames), 0);
     }},
    {"written_over_in_place",
     [](const fs::path& blob) { write_at(blob, 0, std::string(kFrame * kFrames, '\x10')); }},
    {"one_byte_changed", [](const fs::path& blob) { write_at(blob, kFrame * 3 + 17, "\xff"); }},
};

// No frame of `cache` that it hands out for `key` differs from the one put.
void expect_no_wrong_frame(const FrameCache& cache, std::uint64_t key) {
  for (int pts = 0; pts < kFrames; ++pts) {
    const auto got = cache.get(key, pts);
    if (got) {
      EXPECT_EQ(*got, frame(pts)) << "pts " << pts << " shows bytes that were never stored";
    }
  }
}

// A frame put now is written and read back as it was put.
void expect_cached_anew(const FrameCache& cache, std::uint64_t key, int pts) {
  cache.put(key, pts, frame(pts));
  cache.wait_idle();
  EXPECT_EQ(cache.get(key, pts), frame(pts)) << "pts " << pts << " was not cached anew";
}

class DamagedWhileRunning : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedWhileRunning, NoWrongFrameIsShownAndTheSourceStartsAfresh) {
  TempFolder dir;
  std::uint64_t key = 0;
  {
    FrameCache cache = open_cache(dir.path);
    key = fill(cache);
    ASSERT_EQ(cache.get(key, 3), frame(3));  // mapped now
    vantrel_common::log::Capture capture;
    GetParam().apply(blob_path(dir.path, key));

    expect_no_wrong_frame(cache, key);
    EXPECT_FALSE(cache.get(key, 3)) << "a frame of the damaged blob is still served";
    EXPECT_TRUE(capture.contains("the source starts afresh")) << "the damaged blob was not let go";
    // The blob is not read again; frames decoded again are cached afresh.
    expect_cached_anew(cache, key, 100);
    expect_no_wrong_frame(cache, key);
    EXPECT_EQ(cache.stats().entries, 1u);
    EXPECT_EQ(fs::file_size(blob_path(dir.path, key)), kFrame);
  }
  // The manifest written at shutdown names only what the new blob holds.
  FrameCache cache = open_cache(dir.path);
  ASSERT_EQ(cache.register_source(fingerprint(), kSpec).value(), key);
  expect_no_wrong_frame(cache, key);
  EXPECT_EQ(cache.get(key, 100), frame(100));
}

INSTANTIATE_TEST_SUITE_P(Ways, DamagedWhileRunning, ::testing::ValuesIn(kDamages));

// Damaged between two runs, with the manifest of the first run in place:
// the second run never shows a frame the blob no longer holds.
class DamagedBetweenRuns : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedBetweenRuns, NoWrongFrameIsShownAfterTheRestart) {
  TempFolder dir;
  std::uint64_t key = 0;
  {
    FrameCache cache = open_cache(dir.path);
    key = fill(cache);
  }
  GetParam().apply(blob_path(dir.path, key));
  FrameCache cache = open_cache(dir.path);
  ASSERT_EQ(cache.register_source(fingerprint(), kSpec).value(), key);
  expect_no_wrong_frame(cache, key);
  EXPECT_FALSE(cache.get(key, 3));
  expect_cached_anew(cache, key, 100);
  expect_no_wrong_frame(cache, key);
}

INSTANTIATE_TEST_SUITE_P(Ways, DamagedBetweenRuns, ::testing::ValuesIn(kDamages));

// An intact blob is read back whole after a restart: the checks take nothing
// that is right.
TEST(IntactBlob, EveryFrameComesBackAfterARestart) {
  TempFolder dir;
  std::uint64_t key = 0;
  {
    FrameCache cache = open_cache(dir.path);
    key = fill(cache);
  }
  FrameCache cache = open_cache(dir.path);
  ASSERT_EQ(cache.register_source(fingerprint(), kSpec).value(), key);
  for (int pts = 0; pts < kFrames; ++pts) EXPECT_EQ(cache.get(key, pts), frame(pts)) << pts;
}

// A manifest of the layout before frames carried checksums, naming frames
// its blob really holds: they cannot be checked, so none is shown and the
// blob's space is given back.
TEST(ManifestWithoutChecksums, IsDiscarded) {
  TempFolder dir;
  const SourceFingerprint fp = fingerprint();
  const std::uint64_t key = fp.key();
  std::string blob;
  for (int pts = 0; pts < 3; ++pts) {
    const auto f = frame(pts);
    blob.append(f.begin(), f.end());
  }
  std::ofstream(blob_path(dir.path, key), std::ios::binary) << blob;
  std::string old;
  auto le = [&](std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) old.push_back(static_cast<char>(n > 8 && i >= 8 ? 0 : (v >> (8 * i)) & 0xff));
  };
  le(fp.path.size(), 8);
  old += fp.path;
  le(fp.len, 8);
  le(static_cast<std::uint64_t>(fp.mtime_ns), 16);
  le(kSpec.width, 4);
  le(kSpec.height, 4);
  le(kSpec.pixel_format.size(), 8);
  old += kSpec.pixel_format;
  le(blob.size(), 8);
  le(3, 8);
  for (int pts = 0; pts < 3; ++pts) {
    le(static_cast<std::uint64_t>(pts), 8);
    le(kFrame * static_cast<std::uint64_t>(pts), 8);
    le(kFrame, 4);
    le(1, 8);
  }
  std::ofstream(manifest_path(dir.path, key), std::ios::binary) << old;

  FrameCache cache = open_cache(dir.path);
  ASSERT_EQ(cache.register_source(fp, kSpec).value(), key);
  EXPECT_EQ(cache.stats().entries, 0u);
  for (int pts = 0; pts < 3; ++pts) EXPECT_FALSE(cache.get(key, pts)) << pts;
  EXPECT_EQ(fs::file_size(blob_path(dir.path, key)), 0u);
}

// A folder made in the place of one of a source's files (by hand, or a tool
// that restores a tree the wrong way round) between two runs: the source is
// registered all the same, so its media opens, and it is decoded without the
// cache while the folder stays, which is not the cache's to remove. Once the
// folder is gone the source is cached again.
TEST(FolderInTheFilesPlace, BetweenRunsTheSourceIsDecodedWithoutTheCache) {
  for (const bool blob : {true, false}) {
    SCOPED_TRACE(blob ? "in the data file's place" : "in the index's place");
    TempFolder dir;
    std::uint64_t key = 0;
    {
      FrameCache cache = open_cache(dir.path);
      key = fill(cache);
    }
    const fs::path file = blob ? blob_path(dir.path, key) : manifest_path(dir.path, key);
    fs::remove(file);
    fs::create_directories(file / "kept");
    {
      vantrel_common::log::Capture capture;
      FrameCache cache = open_cache(dir.path);
      const auto registered = cache.register_source(fingerprint(), kSpec);
      ASSERT_TRUE(registered.ok()) << registered.error().to_string();
      EXPECT_EQ(registered.value(), key);
      EXPECT_TRUE(capture.contains("frame-cache file cannot be used; the source is decoded without the cache path=" +
                                   file.string()));
      expect_no_wrong_frame(cache, key);
      cache.put(key, 100, frame(100));
      cache.wait_idle();
      EXPECT_FALSE(cache.get(key, 100));
    }
    EXPECT_TRUE(fs::is_directory(file / "kept")) << "the folder was removed";
    fs::remove_all(file);
    FrameCache cache = open_cache(dir.path);
    ASSERT_EQ(cache.register_source(fingerprint(), kSpec).value(), key);
    expect_no_wrong_frame(cache, key);
    expect_cached_anew(cache, key, 100);
  }
}

// The data file replaced by a folder while frames keep coming: none is shown
// wrong, the log says so once rather than at every frame, and the source is
// cached again once the folder is gone.
TEST(FolderInTheFilesPlace, WhileRunningItIsSaidOnceAndTheCacheComesBack) {
  TempFolder dir;
  FrameCache cache = open_cache(dir.path);
  const std::uint64_t key = fill(cache);
  const fs::path file = blob_path(dir.path, key);
  vantrel_common::log::Capture capture;
  fs::remove(file);
  fs::create_directory(file);
  for (int pts = 200; pts < 220; ++pts) {
    cache.put(key, pts, frame(pts));
    cache.wait_idle();
  }
  expect_no_wrong_frame(cache, key);
  for (int pts = 200; pts < 220; ++pts) EXPECT_FALSE(cache.get(key, pts)) << pts;
  const auto lines = capture.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("blob cannot be made again") != std::string::npos; }),
            1)
      << ::testing::PrintToString(lines);
  fs::remove(file);
  expect_cached_anew(cache, key, 300);
}

// A cleaner emptying the blob again and again while frames are read back (the
// preview playing): a cut that lands while a frame is copied out never kills
// the process, and no frame handed out differs from the one put.
TEST(BlobCutWhileRead, NeverKillsTheProcessNorShowsAWrongFrame) {
  TempFolder dir;
  FrameCache cache = open_cache(dir.path);
  const std::uint64_t key = cache.register_source(fingerprint(), kSpec).value();
  // Large frames: each copy lasts long enough for cuts to land inside it.
  constexpr std::size_t kLarge = std::size_t{4} << 20;
  std::vector<std::vector<std::uint8_t>> frames;
  for (int pts = 0; pts < 3; ++pts) frames.emplace_back(kLarge, static_cast<std::uint8_t>(pts + 1));
  const fs::path blob = blob_path(dir.path, key);
  std::atomic<bool> stop{false};
  std::thread cleaner([&] {
    while (!stop.load()) {
      (void)::truncate(blob.c_str(), 0);
      (void)::truncate(blob.c_str(), static_cast<off_t>(kLarge * frames.size()));
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    for (int pts = 0; pts < 3; ++pts) cache.put(key, pts, frames[static_cast<std::size_t>(pts)]);
    cache.wait_idle();
    for (int round = 0; round < 20; ++round) {
      for (int pts = 0; pts < 3; ++pts) {
        if (const auto got = cache.get(key, pts)) {
          ASSERT_TRUE(*got == frames[static_cast<std::size_t>(pts)]) << "pts " << pts << " shows bytes never stored";
        }
      }
    }
  }
  stop.store(true);
  cleaner.join();
}

}  // namespace
