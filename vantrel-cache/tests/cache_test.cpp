#include "vantrel_cache/diskcache/cache.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "temp_folder.hpp"
#include "vantrel_common/log.hpp"

using namespace vantrel_cache::diskcache;
namespace fs = std::filesystem;

namespace {

const FrameSpec kSpec{4, 2, "yuv420p"};

SourceFingerprint fingerprint(const std::string& name) { return {"/media/" + name, 1000, 42}; }

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t fill) { return std::vector<std::uint8_t>(n, fill); }

FrameCache open_cache(const fs::path& folder, std::uint64_t budget) {
  auto c = FrameCache::open(folder, budget);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

}  // namespace

TEST(FrameCacheTest, PutThenGetAndDropsWhatItCannotKeep) {
  TempFolder dir;
  FrameCache cache = open_cache(dir.path / "a" / "b", 1 << 20);
  const std::uint64_t key = cache.register_source(fingerprint("x.mp4"), kSpec).value();
  EXPECT_EQ(key, fingerprint("x.mp4").key());
  cache.put(key, 10, bytes(12, 1));
  cache.put(key, 10, bytes(12, 2));  // the first frame stays
  cache.put(key, 20, bytes(12, 3));
  cache.put(777, 10, bytes(12, 4));  // never registered: no trace
  cache.wait_idle();
  EXPECT_EQ(cache.get(key, 10), bytes(12, 1));
  EXPECT_EQ(cache.get(key, 20), bytes(12, 3));
  EXPECT_FALSE(cache.get(key, 30));
  EXPECT_FALSE(cache.get(777, 10));
  EXPECT_EQ(cache.stats().total_bytes, 24u);
  EXPECT_EQ(fs::file_size(blob_path(dir.path / "a" / "b", key)), 24u);
}

TEST(FrameCacheTest, EvictionFollowsTheBudgetAndRecentReads) {
  struct Case {
    std::uint64_t budget;
    std::vector<std::size_t> sizes;
    std::vector<bool> kept;
  };
  const Case cases[] = {
      {100, {40, 40, 40}, {false, true, true}},  // 120 > 100: target 12 removes stamp 1
      {120, {40, 40, 40}, {true, true, true}},   // equal to the budget: nothing goes
      {119, {40, 40, 40}, {false, true, true}},
      {0, {10, 10}, {false, false}},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    FrameCache cache = open_cache(dir.path, c.budget);
    const auto key = cache.register_source(fingerprint("e.mp4"), kSpec).value();
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      cache.put(key, static_cast<std::int64_t>(i), bytes(c.sizes[i], static_cast<std::uint8_t>(i)));
      cache.wait_idle();
    }
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(cache.get(key, static_cast<std::int64_t>(i)).has_value(), c.kept[i]) << c.budget << " #" << i;
    }
    EXPECT_LE(cache.stats().disk_bytes, c.budget) << c.budget;
    EXPECT_LE(fs::file_size(blob_path(dir.path, key)), c.budget);
  }
}

TEST(FrameCacheTest, ARecentlyReadFrameSurvives) {
  TempFolder dir;
  FrameCache cache = open_cache(dir.path, 100);
  const auto key = cache.register_source(fingerprint("r.mp4"), kSpec).value();
  cache.put(key, 1, bytes(40, 1));
  cache.put(key, 2, bytes(40, 2));
  cache.wait_idle();
  ASSERT_TRUE(cache.get(key, 1));  // now the most recently used
  cache.put(key, 3, bytes(40, 3));
  cache.wait_idle();
  EXPECT_TRUE(cache.get(key, 1));
  EXPECT_FALSE(cache.get(key, 2));
  EXPECT_TRUE(cache.get(key, 3));
}

TEST(FrameCacheTest, DiskUseIncludingBlobsStaysWithinBudget) {
  TempFolder dir;
  // Files of a source from an earlier run that nobody registers any more.
  std::ofstream(dir.path / "00000000000000aa.yuv") << std::string(3000, 'x');
  std::ofstream(dir.path / "00000000000000aa.idx") << "old";
  std::ofstream(dir.path / "notes.txt") << "not ours";
  const std::uint64_t budget = 4000;
  FrameCache cache = open_cache(dir.path, budget);
  const auto a = cache.register_source(fingerprint("a.mp4"), kSpec).value();
  const auto b = cache.register_source(fingerprint("b.mp4"), kSpec).value();
  for (int i = 0; i < 200; ++i) {
    cache.put(i % 3 ? a : b, i, bytes(100, static_cast<std::uint8_t>(i)));
    cache.wait_idle();
    ASSERT_LE(cache.stats().disk_bytes, budget) << i;
  }
  EXPECT_FALSE(fs::exists(dir.path / "00000000000000aa.yuv"));
  EXPECT_TRUE(fs::exists(dir.path / "notes.txt"));
  // The newest frames are still served, with their own bytes, after compaction.
  EXPECT_EQ(cache.get(a, 199), bytes(100, 199));
  EXPECT_EQ(cache.get(b, 198), bytes(100, 198));
  std::uint64_t blobs = fs::file_size(blob_path(dir.path, a)) + fs::file_size(blob_path(dir.path, b));
  EXPECT_LE(blobs, budget);
}

TEST(FrameCacheTest, ShutdownWritesQueuedFramesAndReopenLoadsThem) {
  TempFolder dir;
  std::uint64_t key;
  {
    FrameCache cache = open_cache(dir.path, 1 << 20);
    key = cache.register_source(fingerprint("s.mp4"), kSpec).value();
    cache.register_source(fingerprint("idle.mp4"), kSpec).value();
    for (int i = 0; i < 10; ++i) cache.put(key, i, bytes(12, static_cast<std::uint8_t>(i)));
  }
  EXPECT_TRUE(fs::exists(manifest_path(dir.path, fingerprint("idle.mp4").key())));
  FrameCache cache = open_cache(dir.path, 1 << 20);
  ASSERT_EQ(cache.register_source(fingerprint("s.mp4"), kSpec).value(), key);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cache.get(key, i), bytes(12, static_cast<std::uint8_t>(i))) << i;
  // Frames of the new run carry smaller stamps than the loaded ones.
  cache.put(key, 100, bytes(12, 9));
  cache.wait_idle();
  EXPECT_EQ(cache.stats().entries, 11u);
}

TEST(FrameCacheTest, ManifestsReachTheDiskEvery64Appends) {
  TempFolder dir;
  FrameCache cache = open_cache(dir.path, 1 << 20);
  const auto key = cache.register_source(fingerprint("m.mp4"), kSpec).value();
  const auto idle = cache.register_source(fingerprint("idle.mp4"), kSpec).value();
  for (int i = 0; i < 63; ++i) cache.put(key, i, bytes(12, 1));
  cache.wait_idle();
  EXPECT_FALSE(fs::exists(manifest_path(dir.path, key)));
  cache.put(key, 63, bytes(12, 1));
  cache.wait_idle();
  auto m = read_manifest(manifest_path(dir.path, key));
  ASSERT_TRUE(m.ok() && m->has_value());
  EXPECT_EQ((*m)->index.size(), 64u);
  EXPECT_TRUE(fs::exists(manifest_path(dir.path, idle)));
}

TEST(FrameCacheTest, ReRegisteringWithAnotherSpecEmptiesTheIndex) {
  TempFolder dir;
  FrameCache cache = open_cache(dir.path, 1 << 20);
  const auto key = cache.register_source(fingerprint("p.mp4"), kSpec).value();
  cache.put(key, 1, bytes(12, 1));
  cache.wait_idle();
  EXPECT_EQ(cache.register_source(fingerprint("p.mp4"), kSpec).value(), key);  // no change
  EXPECT_TRUE(cache.get(key, 1));
  EXPECT_EQ(cache.register_source(fingerprint("p.mp4"), FrameSpec{8, 4, "yuv420p"}).value(), key);
  EXPECT_FALSE(cache.get(key, 1));
  EXPECT_EQ(cache.stats().total_bytes, 0u);
}

TEST(FrameCacheTest, ABlobShorterThanItsIndexIsNeverRead) {
  TempFolder dir;
  std::uint64_t key;
  {
    FrameCache cache = open_cache(dir.path, 1 << 20);
    key = cache.register_source(fingerprint("t.mp4"), kSpec).value();
    for (int i = 0; i < 4; ++i) cache.put(key, i, bytes(4096, 7));
    cache.wait_idle();
    ASSERT_TRUE(cache.get(key, 3));  // mapped now
    // Something outside the cache cuts the blob while it is mapped: the
    // blob is let go whole, like a deleted one.
    ASSERT_EQ(::truncate(blob_path(dir.path, key).c_str(), 4096), 0);
    EXPECT_FALSE(cache.get(key, 3));  // a miss, not a SIGBUS
    EXPECT_FALSE(cache.get(key, 0));
  }
  // On the next run the manifest names bytes the blob no longer has.
  FrameCache cache = open_cache(dir.path, 1 << 20);
  cache.register_source(fingerprint("t.mp4"), kSpec).value();
  EXPECT_EQ(cache.stats().entries, 0u);
  EXPECT_FALSE(cache.get(key, 0));
}

TEST(FrameCacheTest, OneProcessPerFolder) {
  TempFolder dir;
  FrameCache first = open_cache(dir.path, 1 << 20);
  EXPECT_TRUE(first.enabled());
  vantrel_common::log::Capture capture;
  FrameCache second = open_cache(dir.path, 1 << 20);
  EXPECT_FALSE(second.enabled());
  EXPECT_TRUE(capture.contains("frame cache folder is in use by another process; running without the disk cache"));
  const auto key = second.register_source(fingerprint("l.mp4"), kSpec).value();
  EXPECT_EQ(key, fingerprint("l.mp4").key());
  second.put(key, 1, bytes(12, 1));
  EXPECT_FALSE(second.get(key, 1));
  EXPECT_FALSE(fs::exists(blob_path(dir.path, key)));
}

// A frame written into a gap of a sparse data file, which asks the disk for
// space only as it is written, on a disk that is full: writing pauses, and a
// frame of another source is dropped meanwhile. (A device at the data file's
// name is no file of the cache's and is never written, so a full disk of its
// own stands in for one.)
TEST(FrameCacheTest, DiskFullPausesWrites) {
  TempFolder dir;
  if (::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (needs the right to mount)";
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir.path};
  const fs::path folder = dir.path / "cache";
  fs::create_directories(folder);
  const SourceFingerprint fp = fingerprint("full.mp4");
  // One frame at the end of the data file, nothing stored before it.
  const std::uint64_t end = 64 << 10;
  const std::vector<std::uint8_t> last = bytes(12, 9);
  {
    std::ofstream blob(blob_path(folder, fp.key()), std::ios::binary);
    blob.seekp(static_cast<std::streamoff>(end - last.size()));
    blob.write(reinterpret_cast<const char*>(last.data()), static_cast<std::streamsize>(last.size()));
  }
  SourceManifest manifest{fp, kSpec, end, {}};
  manifest.index[5] = CacheEntry{end - last.size(), 12, 1, frame_checksum(last.data(), last.size())};
  ASSERT_FALSE(write_manifest(manifest_path(folder, fp.key()), manifest));

  FrameCache cache = open_cache(folder, 1 << 20);
  const auto key = cache.register_source(fp, kSpec).value();
  ASSERT_EQ(cache.get(key, 5), last);
  {
    // The rest of the disk taken by another file.
    std::ofstream filler(dir.path / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  vantrel_common::log::Capture capture;
  cache.put(key, 1, bytes(12, 1));
  cache.wait_idle();
  EXPECT_TRUE(cache.stats().writes_paused);
  EXPECT_TRUE(capture.contains("frame-cache blob write hit disk full; pausing writes source_id=" +
                               std::to_string(key) + " pts=1 error="))
      << ::testing::PrintToString(capture.lines());
  const auto other = cache.register_source(fingerprint("other.mp4"), kSpec).value();
  cache.put(other, 1, bytes(12, 1));  // dropped while paused
  cache.wait_idle();
  EXPECT_FALSE(cache.get(other, 1));
}

// A link to a device at the data file's name (/dev/full, which takes no
// byte, or /dev/zero, which takes them all) is not written: the name is taken
// back by a file of the cache's own and frames are cached there.
TEST(FrameCacheTest, ALinkToADeviceIsNoDataFile) {
  for (const char* device : {"/dev/full", "/dev/zero"}) {
    SCOPED_TRACE(device);
    TempFolder dir;
    FrameCache cache = open_cache(dir.path, 1 << 20);
    const SourceFingerprint fp = fingerprint("device.mp4");
    fs::create_symlink(device, blob_path(dir.path, fp.key()));
    const auto key = cache.register_source(fp, kSpec).value();
    cache.put(key, 1, bytes(12, 1));
    cache.wait_idle();
    EXPECT_FALSE(cache.stats().writes_paused);
    EXPECT_EQ(cache.get(key, 1), bytes(12, 1));
    EXPECT_EQ(fs::symlink_status(blob_path(dir.path, fp.key())).type(), fs::file_type::regular);
  }
}

TEST(FrameCacheTest, OpenFailsWhenTheFolderCannotBeMade) {
  TempFolder dir;
  std::ofstream(dir.path / "file") << "x";
  auto c = FrameCache::open(dir.path / "file" / "cache", 100);
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().to_string(), "io error: Not a directory");
}

TEST(PrivateTempFolder, OnlyTheUserCanEnterItAndNamesNeverRepeat) {
  auto a = make_private_temp_folder("vantrel-agent-sandbox");
  auto b = make_private_temp_folder("vantrel-agent-sandbox");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);
  struct stat st {};
  ASSERT_EQ(::stat(a->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  fs::remove_all(*a);
  fs::remove_all(*b);
}
