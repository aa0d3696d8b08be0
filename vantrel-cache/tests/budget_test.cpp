// The cache folder stays inside its budget at every moment, writes little more
// than it caches, and shares a nearly full disk politely.
#include "vantrel_cache/diskcache/cache.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include "temp_folder.hpp"

using namespace vantrel_cache::diskcache;
namespace fs = std::filesystem;

namespace {

const FrameSpec kSpec{4, 2, "yuv420p"};

struct FolderBytes {
  std::uint64_t blobs = 0, all = 0;
};

// Apparent sizes of the folder's files; files that vanish while being looked
// at count as empty.
FolderBytes folder_bytes(const fs::path& folder) {
  FolderBytes out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code size_ec;
    const std::uint64_t n = it->file_size(size_ec);
    if (size_ec) continue;
    out.all += n;
    if (it->path().extension() == ".yuv") out.blobs += n;
  }
  return out;
}

// Bytes this process has handed to write calls so far.
std::uint64_t written_by_process() {
  std::ifstream in("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (in >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

TEST(FrameCacheBudget, FilledTenTimesOverTheFolderNeverPassesTheBudget) {
  TempFolder dir;
  const std::uint64_t budget = 4 << 20;
  // Every source has one frame size, as a real one does; they differ between
  // sources.
  const std::size_t sizes[] = {64 << 10, 48 << 10, 96 << 10};
  const std::size_t largest = 96 << 10;
  FrameCache cache = FrameCache::open(dir.path, budget).value();
  std::uint64_t keys[3];
  for (int i = 0; i < 3; ++i) {
    keys[i] = cache.register_source({"/media/" + std::to_string(i) + ".mp4", 1000, 42}, kSpec).value();
  }

  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> peak_blobs{0}, peak_all{0};
  std::thread sampler([&] {
    while (!done.load()) {
      // Files are looked at one after another while the writer works, so a
      // single pass may add one blob's size before a change to another
      // blob's size after it; only a pass that a second one confirms counts.
      const FolderBytes b = folder_bytes(dir.path);
      const FolderBytes again = folder_bytes(dir.path);
      if (b.blobs != again.blobs || b.all != again.all) continue;
      peak_blobs = std::max<std::uint64_t>(peak_blobs, b.blobs);
      peak_all = std::max<std::uint64_t>(peak_all, b.all);
    }
  });

  std::mt19937 random(5);
  const std::uint64_t written_before = written_by_process();
  std::uint64_t cached = 0;
  std::int64_t pts[3] = {0, 0, 0};
  while (cached < 10 * budget) {
    const int s = static_cast<int>(random() % 3);
    const std::int64_t p = pts[s]++;
    cache.put(keys[s], p, std::vector<std::uint8_t>(sizes[s], static_cast<std::uint8_t>(p)));
    cache.wait_idle();
    cached += sizes[s];
    // Reads keep some older frames in use, so eviction is not simply oldest first.
    if (pts[s] > 10) (void)cache.get(keys[s], static_cast<std::int64_t>(random() % pts[s]));
  }
  const std::uint64_t written = written_by_process() - written_before;
  done = true;
  sampler.join();

  std::printf("peak %llu of budget %llu, %llu written for %llu cached\n", (unsigned long long)peak_all.load(),
              (unsigned long long)budget, (unsigned long long)written, (unsigned long long)cached);
  EXPECT_LE(peak_blobs.load(), budget + largest);
  // Manifests and the lock file come on top: a few kilobytes.
  EXPECT_LE(peak_all.load(), budget + largest + (64 << 10));
  EXPECT_LE(cache.stats().disk_bytes, budget);
  EXPECT_LE(static_cast<double>(written) / static_cast<double>(cached), 2.0) << written << " for " << cached;
  // The newest frame of each source is served with its own bytes.
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(cache.get(keys[s], pts[s] - 1), std::vector<std::uint8_t>(sizes[s], static_cast<std::uint8_t>(pts[s] - 1)));
  }
}

TEST(FrameCacheBudget, AReopenedCacheKeepsItsFramesAfterItsBlobsShrank) {
  TempFolder dir;
  const std::uint64_t key = SourceFingerprint{"/media/r.mp4", 1000, 42}.key();
  {
    FrameCache cache = FrameCache::open(dir.path, 40 << 10).value();
    cache.register_source({"/media/r.mp4", 1000, 42}, kSpec).value();
    for (int i = 0; i < 100; ++i) {
      cache.put(key, i, std::vector<std::uint8_t>(4096, static_cast<std::uint8_t>(i)));
      cache.wait_idle();
    }
  }
  FrameCache again = FrameCache::open(dir.path, 40 << 10).value();
  again.register_source({"/media/r.mp4", 1000, 42}, kSpec).value();
  const auto st = again.stats();
  EXPECT_GT(st.entries, 0u);
  for (int i = 0; i < 100; ++i) {
    if (auto got = again.get(key, i)) {
      EXPECT_EQ(*got, std::vector<std::uint8_t>(4096, static_cast<std::uint8_t>(i))) << i;
    }
  }
  EXPECT_TRUE(again.get(key, 99).has_value());
}

// The limit lowered between runs below what the folder holds, every byte of
// it indexed frames: the next frames bring the folder down to the new limit,
// rather than every frame being refused for a folder over its limit that
// nothing shrinks.
TEST(FrameCacheBudget, ALimitLoweredBelowWhatIsOnDiskIsHeldFromTheNextFrame) {
  TempFolder dir;
  const SourceFingerprint source{"/media/l.mp4", 1000, 42};
  const std::uint64_t key = source.key();
  {
    FrameCache cache = FrameCache::open(dir.path, 1 << 20).value();
    cache.register_source(source, kSpec).value();
    for (int i = 0; i < 64; ++i) cache.put(key, i, std::vector<std::uint8_t>(8192, static_cast<std::uint8_t>(i)));
    cache.wait_idle();
  }
  ASSERT_EQ(folder_bytes(dir.path).blobs, 64u * 8192u);

  const std::uint64_t lowered = 128 << 10;
  FrameCache cache = FrameCache::open(dir.path, lowered).value();
  cache.register_source(source, kSpec).value();
  ASSERT_EQ(cache.stats().total_bytes, 64u * 8192u);
  for (int i = 100; i < 104; ++i) {
    cache.put(key, i, std::vector<std::uint8_t>(8192, static_cast<std::uint8_t>(i)));
    cache.wait_idle();
  }
  EXPECT_GT(cache.stats().entries, 0u);
  EXPECT_LE(cache.stats().total_bytes, lowered);
  EXPECT_LE(cache.stats().disk_bytes, lowered);
  EXPECT_LE(folder_bytes(dir.path).blobs, lowered + 8192);
}

// Eviction after a restart takes the oldest frames of the run before, not the
// ones this run has just written or read: the use clock of a reopened cache
// runs on from the stamps it loads.
TEST(FrameCacheBudget, AReopenedCacheEvictsThePreviousRunsFramesFirst) {
  TempFolder dir;
  const SourceFingerprint source{"/media/e.mp4", 1000, 42};
  const std::uint64_t key = source.key();
  const std::uint64_t budget = 128 << 10;  // 16 frames of 8 KiB
  {
    FrameCache cache = FrameCache::open(dir.path, budget).value();
    cache.register_source(source, kSpec).value();
    for (int i = 0; i < 16; ++i) {
      cache.put(key, i, std::vector<std::uint8_t>(8192, static_cast<std::uint8_t>(i)));
      cache.wait_idle();
    }
  }
  FrameCache cache = FrameCache::open(dir.path, budget).value();
  cache.register_source(source, kSpec).value();
  ASSERT_EQ(cache.stats().entries, 16u);
  // Frame 15, the newest of the last run, is read; then four new frames come.
  ASSERT_TRUE(cache.get(key, 15).has_value());
  for (int i = 100; i < 104; ++i) {
    cache.put(key, i, std::vector<std::uint8_t>(8192, static_cast<std::uint8_t>(i)));
    cache.wait_idle();
  }
  for (int i = 100; i < 104; ++i) {
    EXPECT_EQ(cache.get(key, i), std::vector<std::uint8_t>(8192, static_cast<std::uint8_t>(i))) << i;
  }
  EXPECT_TRUE(cache.get(key, 15).has_value()) << "the frame read in this run went first";
  EXPECT_FALSE(cache.get(key, 0).has_value()) << "the oldest frame of the last run stayed";
  EXPECT_LE(cache.stats().total_bytes, budget);
}

// A small file system of its own, when this process may mount one.
struct SmallFileSystem {
  TempFolder dir;
  bool mounted = false;
  explicit SmallFileSystem(const char* size) {
    const std::string options = std::string("size=") + size;
    mounted = ::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted) ::umount2(dir.path.c_str(), MNT_DETACH);
  }
  std::uint64_t available() const {
    struct statvfs st {};
    ::statvfs(dir.path.c_str(), &st);
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  }
};

TEST(FrameCacheBudget, AFullDiskPausesWritingKeepsAReserveAndResumes) {
  SmallFileSystem fs8("8m");
  if (!fs8.mounted) GTEST_SKIP() << "cannot mount a small file system here (needs the right to mount)";
  const fs::path folder = fs8.dir.path / "cache";
  const fs::path filler = fs8.dir.path / "filler";
  std::ofstream(filler) << std::string(3 << 20, 'f');

  FrameCache cache = FrameCache::open(folder, 64 << 20).value();
  const auto key = cache.register_source({"/media/big.mp4", 1000, 42}, kSpec).value();
  const std::size_t frame = 256 << 10;
  std::int64_t pts = 0;
  for (; pts < 64 && !cache.stats().writes_paused; ++pts) {
    cache.put(key, pts, std::vector<std::uint8_t>(frame, 7));
    cache.wait_idle();
  }
  ASSERT_TRUE(cache.stats().writes_paused);
  // The cache stopped short of the last megabyte (the reserve on a disk this small).
  EXPECT_GE(fs8.available(), std::uint64_t{1} << 20);
  const auto entries = cache.stats().entries;
  EXPECT_GT(entries, 0u);

  // Still full: frames are dropped, however long one waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  cache.put(key, pts, std::vector<std::uint8_t>(frame, 8));
  cache.wait_idle();
  EXPECT_EQ(cache.stats().entries, entries);

  // Space comes back: within about a second writing resumes.
  fs::remove(filler);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  cache.put(key, pts + 1, std::vector<std::uint8_t>(frame, 9));
  cache.wait_idle();
  EXPECT_FALSE(cache.stats().writes_paused);
  EXPECT_EQ(cache.get(key, pts + 1), std::vector<std::uint8_t>(frame, 9));
}

}  // namespace
