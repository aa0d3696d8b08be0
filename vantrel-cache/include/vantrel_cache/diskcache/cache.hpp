#pragma once
// The on-disk cache of decoded video frames. Reads take frames from a
// source's blob with a plain read (a map of a file cut short under it would
// kill the process at the first byte past its new end); writes go through a
// bounded queue to the "frame-cache-writer" thread, which appends to the
// blob, keeps the index, flushes manifests every 64 appends, evicts the least
// recently used frames beyond the byte budget and pauses when the disk is
// full.
//
// The budget bounds the folder's cache files at every moment, not only the
// indexed frames: a new frame goes into the space an evicted one left in its
// blob when it fits, and the folder grows only while it is within the budget,
// so it exceeds it by one frame at most. Space is given back by removing the
// files of sources no longer registered and by moving the frames nearest a
// blob's end into its free space and cutting the end off, never by copying a
// blob whole. The cache leaves the last 2 % of the file system free (at least
// 1 MiB, at most 256 MiB): it pauses writing there or when the disk is full,
// and looks for space again at most once a second while frames are offered.
// One process at a time uses a folder (an exclusive lock); another one runs
// without a disk cache.
//
// The folder is the user's to empty at any time: before each write to a
// file, and at each eviction and flush, the cache checks that the file it
// holds open is still the one its name leads to and no shorter than it wrote
// it, and so it does about once a second while no frame comes (the cache
// idle, or every frame read back from it). A read hands out a frame only when
// its extent lies within the file and its bytes give the checksum stored with
// it in the index (on disk too, so this holds across restarts). A file
// deleted, replaced, cut short or written over under it is let go, so its
// space comes back and its frames are decoded again; the source starts
// afresh with a new file at its next frame, its old manifest is removed and
// no manifest is written for a file that is gone. A folder removed whole is
// made again, with a new lock, when a frame comes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "vantrel_cache/diskcache/manifest.hpp"
#include "vantrel_common/result.hpp"

namespace vantrel_cache::diskcache {

class CacheError {
 public:
  CacheError() = default;
  explicit CacheError(std::error_code io) : io_(io) {}

  const std::error_code& io() const noexcept { return io_; }
  // "io error: {}" with the system's text.
  std::string to_string() const { return "io error: " + io_.message(); }

  friend bool operator==(const CacheError&, const CacheError&) = default;

 private:
  std::error_code io_;
};

class FrameCache {
 public:
  // Creates the folder (and its parents) and starts the writer thread.
  static vantrel_common::Result<FrameCache, CacheError> open(const std::filesystem::path& folder,
                                                             std::uint64_t budget_bytes);
  // A cache that keeps nothing: every get misses and every put is dropped.
  static FrameCache without_disk();
  // Creates the folder (and its parents) and checks that the cache can keep
  // its files there: it can make its lock file, and no other process holds
  // the folder (folder_in_use_error()); the system's error otherwise.
  static std::error_code prepare_folder(const std::filesystem::path& folder);
  // The error of prepare_folder for a folder another process's cache holds.
  static std::error_code folder_in_use_error();
  // Why prepare_folder refused `folder` with `error`, in words for the user:
  // what stands in the way (a link to nothing in the folder's place, a file
  // where one of its folders goes, a folder under the lock file's name)
  // named with what to do, else the system's words.
  static std::string refusal_text(const std::filesystem::path& folder, const std::error_code& error);

  // Registers a source and returns its key; loads its manifest when it matches.
  // A source whose files cannot be used (a folder in the place of one) is
  // decoded without the cache.
  vantrel_common::Result<std::uint64_t, CacheError> register_source(SourceFingerprint fingerprint,
                                                                    FrameSpec spec) const;

  // A copy of the frame's bytes, or nothing on a miss.
  std::optional<std::vector<std::uint8_t>> get(std::uint64_t key, std::int64_t pts) const;

  // Queues the frame for writing; never waits. Dropped when writing is paused
  // (unless free space has come back), the queue is full or the frame is
  // 4 GiB or larger.
  void put(std::uint64_t key, std::int64_t pts, std::vector<std::uint8_t> bytes) const;

  // False when another process holds the folder and this cache does nothing.
  bool enabled() const;
  const std::filesystem::path& folder() const;

  // Facts for tests and diagnostics, read under the cache lock.
  struct Stats {
    std::uint64_t total_bytes = 0;   // indexed bytes of all sources
    std::uint64_t disk_bytes = 0;    // blob bytes of all sources plus unregistered cache files, as held now
    std::uint64_t use_clock = 0;
    std::size_t entries = 0;
    bool writes_paused = false;
  };
  Stats stats() const;
  // Waits until the writer has handled every request queued so far (tests).
  void wait_idle() const;

  struct Inner;

 private:
  explicit FrameCache(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<Inner> inner_;  // the last holder shuts the cache down
};

// A new folder only this user can enter (mode 0700, unique name) in the system's
// temporary folder, named after `prefix`; for throw-away caches such as a
// sandbox engine's.
vantrel_common::Result<std::filesystem::path, CacheError> make_private_temp_folder(const std::string& prefix);

}  // namespace vantrel_cache::diskcache
