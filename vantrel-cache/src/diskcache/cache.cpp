#include "vantrel_cache/diskcache/cache.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <unordered_map>
#include <variant>

#include "vantrel_common/channel.hpp"
#include "vantrel_common/files.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"

namespace vantrel_cache::diskcache {

using vantrel_common::Err;
using vantrel_common::Result;
namespace fs = std::filesystem;
namespace files = vantrel_common::files;

namespace {

constexpr const char* kTarget = "vantrel_cache::diskcache::cache";
constexpr std::size_t kQueueCapacity = 256;
constexpr std::uint32_t kFlushEvery = 64;
constexpr std::uint64_t kMinReserveBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kMaxReserveBytes = std::uint64_t{256} << 20;
// While writes are paused for a full disk, put looks for space again at most
// this often.
constexpr std::int64_t kFullDiskProbeNs = 1'000'000'000;
// The writer looks about this often whether the files of every source, the
// lock and the unregistered files are still there: at most this often while
// frames come, and this long after the last one while none do.
constexpr std::int64_t kSweepNs = 1'000'000'000;
constexpr const char* kLockName = "cache.lock";

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool is_storage_full(const std::error_code& ec) { return files::is_storage_full(ec); }

struct Request {
  std::uint64_t key = 0;
  std::int64_t pts = 0;
  std::vector<std::uint8_t> bytes;
};

struct CachedSource {
  SourceManifest manifest;
  fs::path blob_path;
  fs::path idx_path;
  files::File blob;
  std::uint64_t live_bytes = 0;
  // Regions below write_cursor that hold no indexed frame and that the manifest
  // on disk no longer names either, so new frames may be written there.
  std::map<std::uint64_t, std::uint64_t> free;  // offset -> length, coalesced
  // Regions of evicted or moved frames that the manifest on disk may still
  // name; they become free once a manifest without them is written.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pending;
  // The blob could not be made again (a folder in its place, say): said once
  // until it can, not at every frame that comes meanwhile.
  bool unmade = false;

  CachedSource() = default;
  CachedSource(const CachedSource&) = delete;
  CachedSource& operator=(const CachedSource&) = delete;
};

// Returns a region to the source's free list, merged with its neighbours.
void add_free(CachedSource& src, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return;
  auto next = src.free.lower_bound(offset);
  if (next != src.free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == offset) {
      offset = prev->first;
      length += prev->second;
      src.free.erase(prev);
    }
  }
  if (next != src.free.end() && offset + length == next->first) {
    length += next->second;
    src.free.erase(next);
  }
  src.free[offset] = length;
}

// The lowest free region of at least `length` bytes that starts below `limit`,
// taken from the list (its rest stays free).
std::optional<std::uint64_t> take_free(CachedSource& src, std::uint64_t length, std::uint64_t limit) {
  for (auto it = src.free.begin(); it != src.free.end() && it->first < limit; ++it) {
    if (it->second < length) continue;
    const std::uint64_t offset = it->first, rest = it->second - length;
    src.free.erase(it);
    if (rest > 0) src.free[offset + length] = rest;
    return offset;
  }
  return std::nullopt;
}

// Shortens the blob by the free regions at its end.
void trim_tail(CachedSource& src) {
  std::uint64_t end = src.manifest.write_cursor;
  while (!src.free.empty()) {
    auto last = std::prev(src.free.end());
    if (last->first + last->second != end) break;
    end = last->first;
    src.free.erase(last);
  }
  if (end == src.manifest.write_cursor) return;
  if (src.blob.resize(end)) {
    add_free(src, end, src.manifest.write_cursor - end);  // kept for reuse instead
    return;
  }
  src.manifest.write_cursor = end;
}

// Cache files are named after a 16-digit key; nothing else in the folder is ours.
std::optional<std::uint64_t> cache_file_key(const std::string& name) {
  static const std::regex pattern("^([0-9a-f]{16})\\.(yuv|idx|idx\\.tmp|yuv\\.compact)$");
  std::smatch m;
  if (!std::regex_match(name, m, pattern)) return std::nullopt;
  return std::strtoull(m[1].str().c_str(), nullptr, 16);
}

}  // namespace

struct CacheState {
  fs::path folder;
  std::unordered_map<std::uint64_t, std::unique_ptr<CachedSource>> sources;
  std::uint64_t total_bytes = 0;
  std::uint64_t budget_bytes = 0;
  std::uint64_t use_clock = 0;
  std::uint32_t appends_since_flush = 0;
  // Cache files in the folder that belong to no registered source, with their
  // sizes; they count against the budget and are removed first.
  std::map<fs::path, std::pair<std::uint64_t, std::uint64_t>> stale;  // path -> (key, bytes)
  // The folder's lock, held while the cache uses the folder.
  files::File lock_file;
  std::int64_t last_sweep_ns = 0;
  // Set when the folder was taken over by another process after its lock
  // was deleted: this cache then leaves it alone.
  bool retired = false;
  // The folder could not be made again: said once until it can.
  bool folder_unmade = false;
};

struct Shared {
  std::mutex lock;
  CacheState state;
  std::atomic<bool> writes_paused{false};
  std::atomic<std::int64_t> last_probe_ns{0};  // when free space was last looked for
  std::atomic<bool> panicked{false};
  std::mutex idle_lock;
  std::condition_variable idle;
  std::uint64_t queued = 0;   // under idle_lock
  std::uint64_t handled = 0;  // under idle_lock
};

struct FrameCache::Inner {
  fs::path folder;
  bool enabled = false;
  std::shared_ptr<Shared> shared;
  std::optional<vantrel_common::Sender<Request>> sender;
  std::thread writer;

  ~Inner() { join_writer(); }
  void join_writer();
};

namespace {

bool is_missing(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// Whether `held` is still the file `path` leads to; true when that cannot be
// told, so a passing fault never costs the cache its files.
bool still_named(const files::File& held, const fs::path& path) {
  std::error_code ec;
  const std::optional<files::Info> open = held.info(ec);
  if (!open) return true;
  // The name itself, not where a link put there leads: a link is never the
  // file the cache opened.
  const std::optional<files::Info> named = files::link_status(path, ec);
  if (!named) return !is_missing(ec);
  return named->same_file(*open);
}

// Opens (creating) one of the cache's files. Anything else under the cache's
// name (a link a user or a tool put there, a pipe, a device, a file of
// another user or with another name elsewhere) is not written into: that
// name is removed and a new file made in its place, so that not a byte goes
// outside the folder. A folder there is left as it is, and is the error.
files::File open_cache_file(const fs::path& path, std::error_code& ec) {
  files::File file = files::File::open_or_create(path, ec);
  if (!files::is_foreign(ec)) return file;
  VLOG_WARN(kTarget, "frame-cache file was no file of the cache's own; it is made afresh", {"path", path.string()},
            {"found", ec.message()});
  return files::File::open_or_create(path, ec, files::File::Foreign::Replace);
}

// Whether the folder's lock file is still the one this cache holds, so that
// what the folder holds under the cache's names is the cache's own.
bool folder_still_ours(const CacheState& s) {
  return s.lock_file.valid() && still_named(s.lock_file, s.folder / kLockName);
}

enum class Loss { Gone, CutShort, Changed };

// Lets go of a source whose blob was deleted, replaced, cut short or written
// over under the cache: its frames and its open file (so that the space
// comes back) and its manifest, which names frames the blob no longer holds
// (once the folder is known to be the cache's own: another process may have
// taken it over). Its frames are decoded again.
void let_go(CacheState& s, CachedSource& src, Loss loss) {
  const char* what = loss == Loss::Gone       ? "frame-cache file gone from the folder; the source starts afresh"
                     : loss == Loss::CutShort ? "frame-cache file cut short under the cache; the source starts afresh"
                                              : "frame-cache file changed under the cache; the source starts afresh";
  VLOG_INFO(kTarget, what, {"path", src.blob_path.string()});
  s.total_bytes -= std::min(s.total_bytes, src.live_bytes);
  src.live_bytes = 0;
  src.manifest.index.clear();
  src.manifest.write_cursor = 0;
  src.free.clear();
  src.pending.clear();
  src.blob = files::File();
  if (folder_still_ours(s)) (void)files::remove_file(src.idx_path);
}

// Whether the blob is shorter than the cache wrote it (emptied by a cleaner,
// say): what it held there is gone, and bytes written past its end would
// leave a hole the index points into. False when that cannot be told.
bool cut_short(const CachedSource& src) {
  std::error_code ec;
  const std::optional<files::Info> info = src.blob.info(ec);
  return info && info->size < src.manifest.write_cursor;
}

// True when the source's blob is open, still in the folder and as long as
// the cache wrote it; one that is gone or cut short is let go.
bool blob_in_place(CacheState& s, CachedSource& src) {
  if (!src.blob.valid()) return false;
  if (!still_named(src.blob, src.blob_path)) {
    let_go(s, src, Loss::Gone);
    return false;
  }
  if (cut_short(src)) {
    let_go(s, src, Loss::CutShort);
    return false;
  }
  return true;
}

// Leaves the folder to the process that took it over: every file is closed
// and nothing more is written.
void retire(CacheState& s) {
  VLOG_WARN(kTarget, "frame cache folder taken over by another process; running without the disk cache",
            {"folder", s.folder.string()});
  s.retired = true;
  s.sources.clear();
  s.stale.clear();
  s.total_bytes = 0;
  s.lock_file = files::File();
}

// Keeps the folder's lock: one deleted (with the folder or alone) is made
// again, so that another process starting now does not take the folder too.
// False when the folder cannot be locked now.
bool hold_folder(CacheState& s) {
  if (folder_still_ours(s)) return true;
  std::error_code ec;
  files::File lock = open_cache_file(s.folder / kLockName, ec);
  if (ec) return false;
  if (lock.try_lock()) {
    retire(s);
    return false;
  }
  s.lock_file = std::move(lock);
  return true;
}

// Looks at every file the cache holds: sources whose blobs are gone are let
// go, unregistered files that are gone no longer count, and a lock that is
// gone is taken again.
void sweep(CacheState& s) {
  s.last_sweep_ns = now_ns();
  for (auto& [key, src] : s.sources) (void)blob_in_place(s, *src);
  for (auto it = s.stale.begin(); it != s.stale.end();) {
    std::error_code ec;
    const bool gone = !files::status(it->first, ec) && is_missing(ec);
    it = gone ? s.stale.erase(it) : std::next(it);
  }
  std::error_code ec;
  if (s.lock_file.valid() && fs::is_directory(s.folder, ec)) (void)hold_folder(s);
}

// The folder, made again (with its lock) when it was removed whole.
bool folder_ready(CacheState& s) {
  std::error_code ec;
  fs::create_directories(s.folder, ec);
  if (ec) {
    if (!s.folder_unmade) {
      VLOG_WARN(kTarget, "frame-cache folder cannot be made again", {"folder", s.folder.string()},
                {"error", ec.message()});
    }
    s.folder_unmade = true;
    return false;
  }
  s.folder_unmade = false;
  return hold_folder(s);
}

// A source let go starts afresh in a new, empty blob.
bool reopen_blob(CacheState& s, CachedSource& src) {
  if (!folder_ready(s)) return false;
  (void)files::remove_file(src.idx_path);
  std::error_code ec;
  files::File blob = open_cache_file(src.blob_path, ec);
  if (!ec) ec = blob.resize(0);
  if (ec) {
    if (!src.unmade) {
      VLOG_WARN(kTarget, "frame-cache blob cannot be made again", {"path", src.blob_path.string()},
                {"error", ec.message()});
    }
    src.unmade = true;
    return false;
  }
  src.unmade = false;
  src.blob = std::move(blob);
  return true;
}

std::uint64_t disk_bytes(const CacheState& s) {
  std::uint64_t n = 0;
  for (const auto& [key, src] : s.sources) n += src->manifest.write_cursor;
  for (const auto& [path, info] : s.stale) n += info.second;
  return n;
}

// After a manifest without them reached the disk, the regions it dropped may
// be written again.
void release_pending(CachedSource& src) {
  for (const auto& [offset, length] : src.pending) add_free(src, offset, length);
  src.pending.clear();
  trim_tail(src);
}

void pause_for_full_disk(Shared& sh) {
  sh.writes_paused.store(true);
  sh.last_probe_ns.store(now_ns());
}

void flush_manifests(Shared& sh) {
  bool full = false;
  for (auto& [key, src] : sh.state.sources) {
    // No manifest for a blob that is gone: it would name frames nobody has.
    if (!blob_in_place(sh.state, *src)) continue;
    const std::error_code ec = write_manifest(src->idx_path, src->manifest);
    if (!ec) {
      release_pending(*src);
      continue;
    }
    if (is_storage_full(ec)) {
      full = true;
      VLOG_WARN(kTarget, "frame-cache manifest flush hit disk full; pausing writes", {"error", ec.message()});
    } else {
      VLOG_WARN(kTarget, "frame-cache manifest flush failed", {"error", ec.message()});
    }
  }
  if (full) pause_for_full_disk(sh);
}

// Writes the manifests of the given sources so that the regions they dropped
// can be reused; a source whose manifest cannot be written keeps them pending.
void commit_sources(CacheState& s, const std::vector<std::uint64_t>& keys) {
  for (std::uint64_t key : keys) {
    auto found = s.sources.find(key);
    if (found == s.sources.end()) continue;
    CachedSource& src = *found->second;
    if (src.pending.empty() || !blob_in_place(s, src)) continue;
    if (const std::error_code ec = write_manifest(src.idx_path, src.manifest)) {
      VLOG_WARN(kTarget, "frame-cache manifest flush failed", {"error", ec.message()});
      continue;
    }
    release_pending(src);
  }
}

void evict_to_budget(CacheState& s) {
  struct Item {
    std::uint64_t stamp, key;
    std::int64_t pts;
    std::uint32_t length;
  };
  std::vector<Item> items;
  for (const auto& [key, src] : s.sources) {
    for (const auto& [pts, e] : src->manifest.index) items.push_back({e.stamp, key, pts, e.length});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.stamp < b.stamp; });
  const double t = static_cast<double>(s.total_bytes) * 0.1;
  const std::uint64_t target =
      t >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(t);
  std::uint64_t freed = 0;
  std::vector<std::uint64_t> touched;
  for (const Item& it : items) {
    const std::uint64_t rest = s.total_bytes > freed ? s.total_bytes - freed : 0;
    if (freed >= target && rest <= s.budget_bytes) break;
    CachedSource& src = *s.sources.at(it.key);
    auto entry = src.manifest.index.find(it.pts);
    if (entry != src.manifest.index.end()) {
      src.pending.emplace_back(entry->second.offset, entry->second.length);
      src.manifest.index.erase(entry);
      src.live_bytes = src.live_bytes > it.length ? src.live_bytes - it.length : 0;
      freed += it.length;
      if (std::find(touched.begin(), touched.end(), it.key) == touched.end()) touched.push_back(it.key);
    }
  }
  s.total_bytes = s.total_bytes > freed ? s.total_bytes - freed : 0;
  commit_sources(s, touched);
}

std::error_code copy_range(const files::File& file, std::uint64_t from, std::uint64_t to, std::uint64_t length,
                           std::vector<std::uint8_t>& buf) {
  buf.resize(length);
  if (const std::error_code ec = file.read_at(from, buf.data(), buf.size())) return ec;
  return file.write_at(to, buf.data(), buf.size());
}

// Shrinks a blob by at least `wanted` bytes where it can, without ever making
// it larger: the frames nearest its end move into free regions lower down,
// then the manifest is written and the end cut off. Only as many bytes are
// copied as are given back, and the moved-from regions stay untouched until
// the manifest no longer names them, so a crash leaves a consistent pair.
std::uint64_t shrink_source(CachedSource& src, std::uint64_t wanted) {
  const std::uint64_t before = src.manifest.write_cursor;
  trim_tail(src);
  std::uint64_t gained = before - src.manifest.write_cursor;
  if (gained >= wanted || src.free.empty()) return gained;

  std::vector<std::pair<std::uint64_t, CacheEntry*>> by_offset;
  for (auto& [pts, e] : src.manifest.index) by_offset.emplace_back(e.offset, &e);
  std::sort(by_offset.begin(), by_offset.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::uint8_t> buf;
  std::uint64_t moved = 0;
  for (auto& [offset, e] : by_offset) {
    if (gained + moved >= wanted) break;
    const auto hole = take_free(src, e->length, offset);
    if (!hole) break;
    if (const std::error_code ec = copy_range(src.blob, offset, *hole, e->length, buf)) {
      add_free(src, *hole, e->length);
      VLOG_WARN(kTarget, "frame-cache compaction failed", {"error", ec.message()});
      break;
    }
    src.pending.emplace_back(offset, e->length);
    e->offset = *hole;
    moved += e->length;
  }
  if (moved == 0) return gained;
  if (const std::error_code ec = write_manifest(src.idx_path, src.manifest)) {
    VLOG_WARN(kTarget, "frame-cache manifest flush failed", {"error", ec.message()});
    return gained;
  }
  const std::uint64_t mid = src.manifest.write_cursor;
  release_pending(src);
  return gained + (mid - src.manifest.write_cursor);
}

// Keeps the folder's cache files within the budget: first the files of sources
// no longer registered go, then blobs give back their free space, those with
// the most of it first.
void reclaim_disk(CacheState& s) {
  std::uint64_t used = disk_bytes(s);
  if (used <= s.budget_bytes) return;
  for (auto it = s.stale.begin(); it != s.stale.end() && used > s.budget_bytes;) {
    std::error_code ec;
    fs::remove(it->first, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      ++it;
      continue;
    }
    used -= it->second.second;
    it = s.stale.erase(it);
  }
  std::vector<CachedSource*> order;
  for (auto& [key, src] : s.sources) {
    if (src->manifest.write_cursor > src->live_bytes && blob_in_place(s, *src)) order.push_back(src.get());
  }
  used = disk_bytes(s);  // without what was let go
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) {
    return a->manifest.write_cursor - a->live_bytes > b->manifest.write_cursor - b->live_bytes;
  });
  for (CachedSource* src : order) {
    if (used <= s.budget_bytes) break;
    used -= shrink_source(*src, used - s.budget_bytes);
  }
}

// Free space the cache leaves to everything else on the file system: 2 % of
// its size, at least 1 MiB and at most 256 MiB.
std::uint64_t reserve_for(const files::Space& space) {
  return std::clamp<std::uint64_t>(space.capacity / 50, kMinReserveBytes, kMaxReserveBytes);
}

// Whether `growth` more bytes leave the reserve free; true when the file
// system cannot be asked.
bool room_for(const fs::path& folder, std::uint64_t growth, std::uint64_t* available = nullptr) {
  const std::optional<files::Space> space = files::space(folder);
  if (!space) return true;
  const std::uint64_t avail = space->available;
  if (available) *available = avail;
  return avail >= growth && avail - growth >= reserve_for(*space);
}

void handle_request(Shared& sh, Request req) {
  // Outside the lock: reads need not wait for it.
  const std::uint64_t checksum = frame_checksum(req.bytes.data(), req.bytes.size());
  std::lock_guard<std::mutex> guard(sh.lock);
  CacheState& s = sh.state;
  if (s.retired) return;
  ++s.use_clock;
  if (now_ns() - s.last_sweep_ns >= kSweepNs) sweep(s);
  auto found = s.sources.find(req.key);
  if (found == s.sources.end()) return;
  CachedSource& src = *found->second;
  if (!blob_in_place(s, src)) {
    // Gone with this one, most likely, are the others: they are let go now
    // too, before the folder is made again.
    sweep(s);
    if (s.retired || !reopen_blob(s, src)) return;
  }
  if (src.manifest.index.count(req.pts) != 0) return;

  const std::uint64_t length64 = req.bytes.size();
  std::optional<std::uint64_t> hole = take_free(src, length64, std::numeric_limits<std::uint64_t>::max());
  if (!hole) {
    // Growing the folder: only from within the budget, so that it never
    // exceeds the budget by more than this one frame, and never into the
    // disk's reserve.
    if (disk_bytes(s) > s.budget_bytes) {
      // Frames beyond a budget lowered since they were cached go first: the
      // folder then has free space to give back, where otherwise every frame
      // would be refused for a folder that nothing shrinks.
      if (s.total_bytes > s.budget_bytes) evict_to_budget(s);
      reclaim_disk(s);
    }
    if (disk_bytes(s) > s.budget_bytes) return;
    std::uint64_t available = 0;
    if (!room_for(s.folder, length64, &available)) {
      VLOG_WARN(kTarget, "frame-cache leaves the disk's last free space alone; pausing writes", {"source_id", req.key},
                {"pts", req.pts}, {"available", available});
      pause_for_full_disk(sh);
      return;
    }
  }
  const std::uint64_t offset = hole ? *hole : src.manifest.write_cursor;
  if (const std::error_code ec = src.blob.write_at(offset, req.bytes.data(), req.bytes.size())) {
    if (hole) {
      add_free(src, *hole, length64);
    } else if (src.blob.resize(offset)) {
      // The part written is dead space no manifest names; it can be reused.
      std::error_code info_ec;
      if (const auto info = src.blob.info(info_ec); info && info->size > offset) {
        src.manifest.write_cursor = info->size;
        add_free(src, offset, src.manifest.write_cursor - offset);
      }
    }
    if (is_storage_full(ec)) {
      VLOG_WARN(kTarget, "frame-cache blob write hit disk full; pausing writes", {"source_id", req.key},
                {"pts", req.pts}, {"error", ec.message()});
      pause_for_full_disk(sh);
    } else {
      VLOG_WARN(kTarget, "frame-cache append failed", {"source_id", req.key}, {"pts", req.pts},
                {"error", ec.message()});
    }
    return;
  }
  const auto length = static_cast<std::uint32_t>(req.bytes.size());
  src.manifest.index[req.pts] = CacheEntry{offset, length, s.use_clock, checksum};
  if (!hole) src.manifest.write_cursor += length;
  src.live_bytes += length;
  sh.writes_paused.store(false);
  s.total_bytes += length;
  if (++s.appends_since_flush >= kFlushEvery) {
    flush_manifests(sh);
    s.appends_since_flush = 0;
  }
  if (s.total_bytes > s.budget_bytes) evict_to_budget(s);
  reclaim_disk(s);
}

void frame_cache_writer_loop(vantrel_common::Receiver<Request> rx, std::shared_ptr<Shared> sh) {
  try {
    for (;;) {
      auto next = rx.recv_timeout(std::chrono::nanoseconds(kSweepNs));
      if (auto* error = std::get_if<vantrel_common::RecvError>(&next)) {
        if (*error == vantrel_common::RecvError::Disconnected) break;
        // No frame to write: while the cache is idle, or every frame is read
        // back from it, files deleted under it are still let go.
        std::lock_guard<std::mutex> guard(sh->lock);
        if (!sh->state.retired && now_ns() - sh->state.last_sweep_ns >= kSweepNs) sweep(sh->state);
        continue;
      }
      handle_request(*sh, std::get<Request>(std::move(next)));
      {
        std::lock_guard<std::mutex> g(sh->idle_lock);
        ++sh->handled;
      }
      sh->idle.notify_all();
    }
    std::lock_guard<std::mutex> guard(sh->lock);
    if (!sh->state.retired) flush_manifests(*sh);
  } catch (...) {
    sh->panicked.store(true);
    std::lock_guard<std::mutex> g(sh->idle_lock);
    sh->handled = sh->queued;
    sh->idle.notify_all();
  }
}

}  // namespace

void FrameCache::Inner::join_writer() {
  sender.reset();
  if (writer.joinable()) {
    writer.join();
    if (shared->panicked.load()) VLOG_WARN(kTarget, "frame-cache writer thread panicked during shutdown");
  }
  if (shared) {
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->state.sources.clear();
    shared->state.lock_file = files::File();  // releases the folder lock
  }
}

FrameCache FrameCache::without_disk() {
  auto inner = std::make_shared<Inner>();
  inner->shared = std::make_shared<Shared>();
  return FrameCache(std::move(inner));
}

namespace {

class FolderInUseCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "vantrel-frame-cache"; }
  std::string message(int) const override { return "in use by another copy of the program"; }
};

}  // namespace

std::error_code FrameCache::folder_in_use_error() {
  static const FolderInUseCategory category;
  return {1, category};
}

std::error_code FrameCache::prepare_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec;
  const files::File lock = open_cache_file(folder / kLockName, ec);
  if (ec) return ec;
  // Held elsewhere, the folder would give this run no disk cache at all; the
  // lock is let go again at once, for the cache to take.
  if (const std::error_code held = lock.try_lock()) {
    return held == std::errc::resource_unavailable_try_again || held == std::errc::operation_would_block
               ? folder_in_use_error()
               : held;
  }
  return {};
}

std::string FrameCache::refusal_text(const fs::path& folder, const std::error_code& error) {
  if (error == folder_in_use_error()) return error.message();
  if (auto why = files::in_the_way(folder, files::Wanted::Folder)) return *why;
  if (auto why = files::in_the_way(folder / kLockName, files::Wanted::File)) return *why;
  return error.message();
}

Result<FrameCache, CacheError> FrameCache::open(const fs::path& folder, std::uint64_t budget_bytes) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Err{CacheError(ec)};

  auto inner = std::make_shared<Inner>();
  inner->folder = folder;
  inner->shared = std::make_shared<Shared>();
  CacheState& s = inner->shared->state;
  s.folder = folder;
  s.budget_bytes = budget_bytes;

  std::error_code lock_error;
  s.lock_file = open_cache_file(folder / kLockName, lock_error);
  if (lock_error) {
    s.lock_file = files::File();
    VLOG_WARN(kTarget, "frame cache folder cannot be used; running without the disk cache",
              {"folder", folder.string()}, {"error", lock_error.message()});
    return FrameCache(std::move(inner));
  }
  if ((lock_error = s.lock_file.try_lock())) {
    s.lock_file = files::File();
    VLOG_WARN(kTarget, "frame cache folder is in use by another process; running without the disk cache",
              {"folder", folder.string()}, {"error", lock_error.message()});
    return FrameCache(std::move(inner));
  }
  inner->enabled = true;
  s.last_sweep_ns = now_ns();

  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (auto key = cache_file_key(it->path().filename().string())) {
      std::error_code size_ec;
      // A link counts as nothing: what it leads to is not the cache's.
      const std::uint64_t size = it->symlink_status(size_ec).type() == fs::file_type::regular ? it->file_size(size_ec) : 0;
      if (!size_ec) s.stale[it->path()] = {*key, size};
    }
  }

  auto [tx, rx] = vantrel_common::bounded_channel<Request>(kQueueCapacity);
  inner->sender.emplace(std::move(tx));
  inner->writer = vantrel_common::spawn_named(
      "frame-cache-writer", [rx = std::move(rx), sh = inner->shared]() mutable {
        frame_cache_writer_loop(std::move(rx), std::move(sh));
      });
  return FrameCache(std::move(inner));
}

Result<std::uint64_t, CacheError> FrameCache::register_source(SourceFingerprint fingerprint, FrameSpec spec) const {
  const std::uint64_t key = fingerprint.key();
  if (!inner_->enabled) return key;
  std::lock_guard<std::mutex> guard(inner_->shared->lock);
  CacheState& s = inner_->shared->state;

  if (auto it = s.sources.find(key); it != s.sources.end()) {
    if (it->second->manifest.fingerprint == fingerprint && it->second->manifest.spec == spec) return key;
    s.total_bytes -= std::min(s.total_bytes, it->second->live_bytes);
    s.sources.erase(it);
  }
  for (auto it = s.stale.begin(); it != s.stale.end();) {
    it = it->second.first == key ? s.stale.erase(it) : std::next(it);
  }
  if (s.retired || !folder_ready(s)) return key;  // uncached, as in a folder in use elsewhere

  auto src = std::make_unique<CachedSource>();
  src->blob_path = blob_path(s.folder, key);
  src->idx_path = manifest_path(s.folder, key);
  // Something in the place of the source's files that the cache cannot use
  // (a folder, say) is not the cache's to remove, and no reason to refuse the
  // media: it is decoded without the cache while it stays there.
  auto uncached = [&](const fs::path& file, const std::error_code& ec) {
    VLOG_WARN(kTarget, "frame-cache file cannot be used; the source is decoded without the cache",
              {"path", file.string()}, {"error", ec.message()});
    return key;
  };
  auto loaded = read_manifest(src->idx_path);
  if (!loaded) return uncached(src->idx_path, loaded.error());
  if (loaded->has_value() && (*loaded)->fingerprint == fingerprint && (*loaded)->spec == spec) {
    src->manifest = std::move(**loaded);
  } else {
    src->manifest = SourceManifest{std::move(fingerprint), std::move(spec), 0, {}};
  }
  std::error_code blob_ec;
  src->blob = open_cache_file(src->blob_path, blob_ec);
  if (blob_ec) return uncached(src->blob_path, blob_ec);
  const std::optional<files::Info> blob_info = src->blob.info(blob_ec);
  if (!blob_info) return uncached(src->blob_path, blob_ec);
  const std::uint64_t blob_len = blob_info->size;
  // A blob shorter than the index says was cut or replaced: none of its
  // entries can be trusted.
  bool fits = src->manifest.write_cursor <= blob_len;
  for (const auto& [pts, e] : src->manifest.index) {
    fits = fits && e.offset <= blob_len && e.length <= blob_len - e.offset;
  }
  if (!src->manifest.index.empty() && !fits) src->manifest.index.clear();
  src->manifest.write_cursor = blob_len;
  if (src->manifest.index.empty() && blob_len > 0) {
    // Nothing in the blob can be used. An old manifest may still name its
    // bytes, so it goes before they are given back and written over.
    if (!files::remove_file(src->idx_path)) {
      if (!src->blob.resize(0)) src->manifest.write_cursor = 0;
    }
  } else {
    // The gaps between the frames the manifest names are free for new frames.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const auto& [pts, e] : src->manifest.index) spans.emplace_back(e.offset, e.length);
    std::sort(spans.begin(), spans.end());
    std::uint64_t at = 0;
    for (const auto& [offset, length] : spans) {
      if (offset > at) add_free(*src, at, offset - at);
      at = std::max(at, offset + length);
    }
    if (blob_len > at) add_free(*src, at, blob_len - at);
    trim_tail(*src);
  }
  for (const auto& [pts, e] : src->manifest.index) {
    src->live_bytes += e.length;
    // Loaded stamps come from earlier runs: the clock runs on past them, so
    // what this run writes or reads from now on is newer than all of them and
    // eviction takes the old frames first.
    s.use_clock = std::max(s.use_clock, e.stamp);
  }
  s.total_bytes += src->live_bytes;
  s.sources.emplace(key, std::move(src));
  return key;
}

std::optional<std::vector<std::uint8_t>> FrameCache::get(std::uint64_t key, std::int64_t pts) const {
  if (!inner_->enabled) return std::nullopt;
  std::lock_guard<std::mutex> guard(inner_->shared->lock);
  CacheState& s = inner_->shared->state;
  ++s.use_clock;
  auto found = s.sources.find(key);
  if (found == s.sources.end()) return std::nullopt;
  CachedSource& src = *found->second;
  auto entry = src.manifest.index.find(pts);
  if (entry == src.manifest.index.end() || !src.blob.valid()) return std::nullopt;

  // The frame is read, not mapped: a blob cut short under a map (a cleaner
  // emptying it while the preview plays) kills the process (SIGBUS) at the
  // first byte read past its new end, however recently its length was
  // looked at; a read of it only comes back short.
  std::error_code ec;
  const std::optional<files::Info> blob_info = src.blob.info(ec);
  if (!blob_info) return std::nullopt;
  if (blob_info->size < src.manifest.write_cursor) {
    let_go(s, src, Loss::CutShort);
    return std::nullopt;
  }
  const CacheEntry& e = entry->second;
  std::uint64_t end;
  if (__builtin_add_overflow(e.offset, static_cast<std::uint64_t>(e.length), &end) || end > blob_info->size) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> frame(e.length);
  if (src.blob.read_at(e.offset, frame.data(), frame.size())) {
    // Cut short since its length was looked at, most likely.
    if (cut_short(src)) let_go(s, src, Loss::CutShort);
    return std::nullopt;
  }
  // Only the bytes that were stored are shown: a frame written over under
  // the cache (or a blob cut and grown again, reading as zeros) would show
  // a wrong picture, so the whole blob is let go and decoded again.
  if (frame_checksum(frame.data(), frame.size()) != e.checksum) {
    let_go(s, src, Loss::Changed);
    return std::nullopt;
  }
  entry->second.stamp = s.use_clock;
  return frame;
}

void FrameCache::put(std::uint64_t key, std::int64_t pts, std::vector<std::uint8_t> bytes) const {
  if (!inner_->enabled) return;
  if (inner_->shared->writes_paused.load()) {
    // Space may have come back since the disk was full: look again now and
    // then, and resume when the frame fits beside the reserve.
    Shared& sh = *inner_->shared;
    const std::int64_t now = now_ns(), last = sh.last_probe_ns.load();
    if (now - last < kFullDiskProbeNs) return;
    std::int64_t expected = last;
    if (!sh.last_probe_ns.compare_exchange_strong(expected, now)) return;
    if (!room_for(inner_->folder, bytes.size())) return;
    sh.writes_paused.store(false);
  }
  // An entry records its length in 32 bits; a larger frame is never stored cut.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return;
  Shared& sh = *inner_->shared;
  {
    std::lock_guard<std::mutex> g(sh.idle_lock);
    ++sh.queued;
  }
  if (inner_->sender->try_send(Request{key, pts, std::move(bytes)})) {
    std::lock_guard<std::mutex> g(sh.idle_lock);
    --sh.queued;
  }
}

bool FrameCache::enabled() const { return inner_->enabled; }
const fs::path& FrameCache::folder() const { return inner_->folder; }

FrameCache::Stats FrameCache::stats() const {
  Stats st;
  std::lock_guard<std::mutex> guard(inner_->shared->lock);
  const CacheState& s = inner_->shared->state;
  st.total_bytes = s.total_bytes;
  st.disk_bytes = disk_bytes(s);
  st.use_clock = s.use_clock;
  for (const auto& [key, src] : s.sources) st.entries += src->manifest.index.size();
  st.writes_paused = inner_->shared->writes_paused.load();
  return st;
}

void FrameCache::wait_idle() const {
  Shared& sh = *inner_->shared;
  std::unique_lock<std::mutex> g(sh.idle_lock);
  // Once the writer has failed, a request queued after its last count is never
  // handled: nothing is left to wait for.
  sh.idle.wait(g, [&] { return sh.handled >= sh.queued || sh.panicked.load(); });
}

Result<fs::path, CacheError> make_private_temp_folder(const std::string& prefix) {
  std::error_code ec;
  std::optional<fs::path> folder = files::create_private_temp_folder(prefix, ec);
  if (!folder) return Err{CacheError(ec)};
  return std::move(*folder);
}

}  // namespace vantrel_cache::diskcache
