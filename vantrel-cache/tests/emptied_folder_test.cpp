// The cache folder emptied (or removed) by the user while the cache runs:
// the cache lets go of the files that are gone, so their space comes back,
// starts afresh and writes no manifest for a blob that no longer exists.

#include "vantrel_cache/diskcache/cache.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

using namespace vantrel_cache::diskcache;
namespace fs = std::filesystem;

namespace {

const FrameSpec kSpec{4, 2, "yuv420p"};

SourceFingerprint fingerprint(const std::string& name) { return {"/media/" + name, 1000, 42}; }

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t fill) { return std::vector<std::uint8_t>(n, fill); }

// Files this process holds open that were deleted from `folder`: their space
// stays taken until they are closed.
std::vector<std::string> deleted_but_open(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code link_ec;
    const std::string target = fs::read_symlink(fd.path(), link_ec).string();
    if (!link_ec && target.rfind(folder.string(), 0) == 0 && target.ends_with(" (deleted)")) out.push_back(target);
  }
  return out;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

void empty_folder(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
}

struct Emptying {
  const char* name;
  std::function<void(const fs::path& folder, std::uint64_t key)> remove;
};

void PrintTo(const Emptying& c, std::ostream* os) { *os << c.name; }

class EmptiedFolder : public ::testing::TestWithParam<Emptying> {};

// Two sources with frames in the folder; the folder emptied; one frame of the
// first source comes: the next write lets both go and starts the first
// afresh, and the shutdown writes a manifest for that one only.
TEST_P(EmptiedFolder, TheNextWriteLetsTheFilesGoAndStartsAfresh) {
  TempFolder dir;
  const fs::path folder = dir.path / "cache";
  std::uint64_t a = 0, b = 0;
  {
    auto opened = FrameCache::open(folder, 1 << 20);
    ASSERT_TRUE(opened.ok());
    FrameCache cache = std::move(opened).value();
    a = cache.register_source(fingerprint("a.mp4"), kSpec).value();
    b = cache.register_source(fingerprint("b.mp4"), kSpec).value();
    for (int pts = 0; pts < 70; ++pts) cache.put(pts % 2 ? a : b, pts, bytes(1000, static_cast<std::uint8_t>(pts)));
    cache.wait_idle();
    ASSERT_TRUE(cache.get(a, 1));
    ASSERT_TRUE(fs::exists(manifest_path(folder, a)));  // flushed after 64 appends

    GetParam().remove(folder, a);
    cache.put(a, 100, bytes(12, 7));
    cache.wait_idle();

    EXPECT_EQ(deleted_but_open(folder), std::vector<std::string>{});
    EXPECT_FALSE(cache.get(a, 1)) << "a frame of the deleted blob is still served";
    EXPECT_FALSE(cache.get(b, 0));
    EXPECT_EQ(cache.get(a, 100), bytes(12, 7));
    EXPECT_EQ(fs::file_size(blob_path(folder, a)), 12u);
    EXPECT_EQ(cache.stats().total_bytes, 12u);
    EXPECT_EQ(cache.stats().disk_bytes, 12u);
    // The folder is locked again: a second cache keeps out of it.
    auto second = FrameCache::open(folder, 1 << 20);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->enabled());
  }
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{key_text(a) + ".idx", key_text(a) + ".yuv", "cache.lock"}));
  // What the new blob holds comes back after a restart.
  auto reopened = FrameCache::open(folder, 1 << 20);
  ASSERT_TRUE(reopened.ok());
  ASSERT_TRUE(reopened->register_source(fingerprint("a.mp4"), kSpec).ok());
  EXPECT_EQ(reopened->get(a, 100), bytes(12, 7));
  EXPECT_FALSE(reopened->get(a, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EmptiedFolder,
    ::testing::Values(Emptying{"every_file", [](const fs::path& folder, std::uint64_t) { empty_folder(folder); }},
                      Emptying{"the_folder_whole", [](const fs::path& folder, std::uint64_t) { fs::remove_all(folder); }},
                      Emptying{"the_blobs_only", [](const fs::path& folder, std::uint64_t) {
                                 for (const auto& e : fs::directory_iterator(folder)) {
                                   if (e.path().extension() == ".yuv") fs::remove(e.path());
                                 }
                               }}));

// Emptied while no frame is written (the cache idle, or every frame read
// back from it): the files are let go within about a second all the same,
// and "on disk" is what the cache then holds.
TEST(EmptiedFolderWhileNoFrameComes, TheFilesAreLetGoAllTheSame) {
  for (const bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "reading frames back" : "idle");
    TempFolder dir;
    auto opened = FrameCache::open(dir.path, 1 << 20);
    ASSERT_TRUE(opened.ok());
    FrameCache cache = std::move(opened).value();
    const auto key = cache.register_source(fingerprint("idle.mp4"), kSpec).value();
    for (int pts = 0; pts < 10; ++pts) cache.put(key, pts, bytes(1000, 1));
    cache.wait_idle();
    ASSERT_EQ(cache.stats().disk_bytes, 10'000u);

    empty_folder(dir.path);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!deleted_but_open(dir.path).empty() && std::chrono::steady_clock::now() < end) {
      if (reading) (void)cache.get(key, 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(deleted_but_open(dir.path), std::vector<std::string>{});
    EXPECT_FALSE(cache.get(key, 3)) << "a frame of the deleted blob is still served";
    EXPECT_EQ(cache.stats().disk_bytes, 0u);
    EXPECT_EQ(cache.stats().total_bytes, 0u);
  }
}

// Emptied and no frame since: the shutdown writes no manifest for the blobs
// that are gone, and closes them.
TEST(EmptiedFolderAtShutdown, NoManifestNamesABlobThatIsGone) {
  TempFolder dir;
  {
    auto opened = FrameCache::open(dir.path, 1 << 20);
    ASSERT_TRUE(opened.ok());
    FrameCache cache = std::move(opened).value();
    const auto key = cache.register_source(fingerprint("q.mp4"), kSpec).value();
    for (int pts = 0; pts < 10; ++pts) cache.put(key, pts, bytes(100, 1));
    cache.wait_idle();
    empty_folder(dir.path);
  }
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{});
}

// Frames of a source registered after the folder was removed whole still
// reach the disk: registering makes the folder again.
TEST(EmptiedFolderAtShutdown, ASourceRegisteredAfterTheFolderWentIsCached) {
  TempFolder dir;
  const fs::path folder = dir.path / "cache";
  auto opened = FrameCache::open(folder, 1 << 20);
  ASSERT_TRUE(opened.ok());
  FrameCache cache = std::move(opened).value();
  fs::remove_all(folder);
  const auto key = cache.register_source(fingerprint("late.mp4"), kSpec);
  ASSERT_TRUE(key.ok()) << key.error().to_string();
  cache.put(*key, 1, bytes(12, 3));
  cache.wait_idle();
  EXPECT_EQ(cache.get(*key, 1), bytes(12, 3));
  EXPECT_TRUE(fs::exists(folder / "cache.lock"));
}

}  // namespace
