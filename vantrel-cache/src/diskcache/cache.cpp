#include "vantrel_cache/diskcache/cache.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <regex>
#include <thread>
#include <unordered_map>

#include "vantrel_common/channel.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"

namespace vantrel_cache::diskcache {

using vantrel_common::Err;
using vantrel_common::Result;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "vantrel_cache::diskcache::cache";
constexpr std::size_t kQueueCapacity = 256;
constexpr std::uint32_t kFlushEvery = 64;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

bool is_storage_full(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device || ec.value() == EDQUOT;
}

struct Request {
  std::uint64_t key = 0;
  std::int64_t pts = 0;
  std::vector<std::uint8_t> bytes;
};

struct CachedSource {
  SourceManifest manifest;
  fs::path blob_path;
  fs::path idx_path;
  int blob_fd = -1;
  std::uint64_t live_bytes = 0;
  const std::uint8_t* map = nullptr;
  std::uint64_t mapped_len = 0;

  CachedSource() = default;
  CachedSource(const CachedSource&) = delete;
  CachedSource& operator=(const CachedSource&) = delete;
  ~CachedSource() {
    unmap();
    if (blob_fd >= 0) ::close(blob_fd);
  }
  void unmap() {
    if (map) ::munmap(const_cast<std::uint8_t*>(map), mapped_len);
    map = nullptr;
    mapped_len = 0;
  }
};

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
};

struct Shared {
  std::mutex lock;
  CacheState state;
  std::atomic<bool> writes_paused{false};
  std::atomic<bool> panicked{false};
  std::mutex idle_lock;
  std::condition_variable idle;
  std::uint64_t queued = 0;   // under idle_lock
  std::uint64_t handled = 0;  // under idle_lock
};

struct FrameCache::Inner {
  fs::path folder;
  bool enabled = false;
  int lock_fd = -1;
  std::shared_ptr<Shared> shared;
  std::optional<vantrel_common::Sender<Request>> sender;
  std::thread writer;

  ~Inner() { join_writer(); }
  void join_writer();
};

namespace {

std::uint64_t disk_bytes(const CacheState& s) {
  std::uint64_t n = 0;
  for (const auto& [key, src] : s.sources) n += src->manifest.write_cursor;
  for (const auto& [path, info] : s.stale) n += info.second;
  return n;
}

void flush_manifests(Shared& sh) {
  bool full = false;
  for (auto& [key, src] : sh.state.sources) {
    const std::error_code ec = write_manifest(src->idx_path, src->manifest);
    if (!ec) continue;
    if (is_storage_full(ec)) {
      full = true;
      VLOG_WARN(kTarget, "frame-cache manifest flush hit disk full; pausing writes", {"error", ec.message()});
    } else {
      VLOG_WARN(kTarget, "frame-cache manifest flush failed", {"error", ec.message()});
    }
  }
  if (full) sh.writes_paused.store(true);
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
  for (const Item& it : items) {
    const std::uint64_t rest = s.total_bytes > freed ? s.total_bytes - freed : 0;
    if (freed >= target && rest <= s.budget_bytes) break;
    CachedSource& src = *s.sources.at(it.key);
    if (src.manifest.index.erase(it.pts) != 0) {
      src.live_bytes = src.live_bytes > it.length ? src.live_bytes - it.length : 0;
      freed += it.length;
    }
  }
  s.total_bytes = s.total_bytes > freed ? s.total_bytes - freed : 0;
}

// Rewrites a blob with its live frames only. The manifest is removed first, so
// a crash half-way leaves an empty index rather than offsets into another blob.
std::error_code compact_source(CachedSource& src) {
  fs::path tmp = src.blob_path;
  tmp += ".compact";
  const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return last_error();
  std::vector<std::pair<std::int64_t, CacheEntry*>> entries;
  for (auto& [pts, e] : src.manifest.index) entries.emplace_back(pts, &e);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.second->offset < b.second->offset; });
  std::vector<std::uint8_t> buf;
  std::uint64_t cursor = 0;
  std::vector<std::uint64_t> new_offsets;
  new_offsets.reserve(entries.size());
  auto fail = [&](std::error_code ec) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return ec;
  };
  for (const auto& [pts, e] : entries) {
    buf.resize(e->length);
    std::size_t done = 0;
    while (done < buf.size()) {
      const ssize_t n = ::pread(src.blob_fd, buf.data() + done, buf.size() - done, static_cast<off_t>(e->offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail(n < 0 ? last_error() : std::make_error_code(std::errc::io_error));
      done += static_cast<std::size_t>(n);
    }
    done = 0;
    while (done < buf.size()) {
      const ssize_t n = ::pwrite(fd, buf.data() + done, buf.size() - done, static_cast<off_t>(cursor + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(last_error());
      done += static_cast<std::size_t>(n);
    }
    new_offsets.push_back(cursor);
    cursor += e->length;
  }
  if (::unlink(src.idx_path.c_str()) != 0 && errno != ENOENT) return fail(last_error());
  if (::rename(tmp.c_str(), src.blob_path.c_str()) != 0) return fail(last_error());
  src.unmap();
  ::close(src.blob_fd);
  src.blob_fd = fd;
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].second->offset = new_offsets[i];
  src.manifest.write_cursor = cursor;
  return write_manifest(src.idx_path, src.manifest);
}

// Keeps the folder's cache files within the budget: first the files of sources
// no longer registered go, then blobs are compacted, those that give back the
// most space for the least copying first.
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
    if (src->manifest.write_cursor > src->live_bytes) order.push_back(src.get());
  }
  auto worth = [](const CachedSource* c) {
    const double dead = static_cast<double>(c->manifest.write_cursor - c->live_bytes);
    return dead / (static_cast<double>(c->live_bytes) + 1.0);
  };
  std::sort(order.begin(), order.end(), [&](auto* a, auto* b) { return worth(a) > worth(b); });
  for (CachedSource* src : order) {
    if (used <= s.budget_bytes) break;
    const std::uint64_t before = src->manifest.write_cursor;
    if (const std::error_code ec = compact_source(*src)) {
      VLOG_WARN(kTarget, "frame-cache compaction failed", {"error", ec.message()});
      continue;
    }
    used -= before - src->manifest.write_cursor;
  }
}

void handle_request(Shared& sh, Request req) {
  std::lock_guard<std::mutex> guard(sh.lock);
  CacheState& s = sh.state;
  ++s.use_clock;
  auto found = s.sources.find(req.key);
  if (found == s.sources.end()) return;
  CachedSource& src = *found->second;
  if (src.manifest.index.count(req.pts) != 0) return;

  const std::uint64_t offset = src.manifest.write_cursor;
  std::size_t done = 0;
  std::error_code ec;
  while (done < req.bytes.size()) {
    const ssize_t n = ::pwrite(src.blob_fd, req.bytes.data() + done, req.bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = last_error();
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ec) {
    struct stat st {};
    if (::fstat(src.blob_fd, &st) == 0) src.manifest.write_cursor = static_cast<std::uint64_t>(st.st_size);
    if (is_storage_full(ec)) {
      VLOG_WARN(kTarget, "frame-cache blob write hit disk full; pausing writes", {"source_id", req.key},
                {"pts", req.pts}, {"error", ec.message()});
      sh.writes_paused.store(true);
    } else {
      VLOG_WARN(kTarget, "frame-cache append failed", {"source_id", req.key}, {"pts", req.pts},
                {"error", ec.message()});
    }
    return;
  }
  const auto length = static_cast<std::uint32_t>(req.bytes.size());
  src.manifest.index[req.pts] = CacheEntry{offset, length, s.use_clock};
  src.manifest.write_cursor += length;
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
    while (auto req = rx.recv()) {
      handle_request(*sh, std::move(*req));
      {
        std::lock_guard<std::mutex> g(sh->idle_lock);
        ++sh->handled;
      }
      sh->idle.notify_all();
    }
    std::lock_guard<std::mutex> guard(sh->lock);
    flush_manifests(*sh);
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
  }
  if (lock_fd >= 0) {
    ::close(lock_fd);  // releases the folder lock
    lock_fd = -1;
  }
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

  const fs::path lock_path = folder / "cache.lock";
  inner->lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (inner->lock_fd < 0 || ::flock(inner->lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const std::error_code lock_error = last_error();
    if (inner->lock_fd >= 0) ::close(inner->lock_fd);
    inner->lock_fd = -1;
    VLOG_WARN(kTarget, "frame cache folder is in use by another process; running without the disk cache",
              {"folder", folder.string()}, {"error", lock_error.message()});
    return FrameCache(std::move(inner));
  }
  inner->enabled = true;

  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (auto key = cache_file_key(it->path().filename().string())) {
      std::error_code size_ec;
      const std::uint64_t size = it->is_regular_file(size_ec) ? it->file_size(size_ec) : 0;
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

  auto src = std::make_unique<CachedSource>();
  src->blob_path = blob_path(s.folder, key);
  src->idx_path = manifest_path(s.folder, key);
  auto loaded = read_manifest(src->idx_path);
  if (!loaded) return Err{CacheError(loaded.error())};
  if (loaded->has_value() && (*loaded)->fingerprint == fingerprint && (*loaded)->spec == spec) {
    src->manifest = std::move(**loaded);
  } else {
    src->manifest = SourceManifest{std::move(fingerprint), std::move(spec), 0, {}};
  }
  src->blob_fd = ::open(src->blob_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (src->blob_fd < 0) return Err{CacheError(last_error())};
  struct stat st {};
  if (::fstat(src->blob_fd, &st) != 0) return Err{CacheError(last_error())};
  const auto blob_len = static_cast<std::uint64_t>(st.st_size);
  // A blob shorter than the index says was cut or replaced: none of its
  // entries can be trusted.
  bool fits = src->manifest.write_cursor <= blob_len;
  for (const auto& [pts, e] : src->manifest.index) {
    fits = fits && e.offset <= blob_len && e.length <= blob_len - e.offset;
  }
  if (!src->manifest.index.empty() && !fits) src->manifest.index.clear();
  src->manifest.write_cursor = blob_len;
  for (const auto& [pts, e] : src->manifest.index) src->live_bytes += e.length;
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
  if (entry == src.manifest.index.end()) return std::nullopt;

  // The blob's real length is checked on every read: reading a map past the
  // end of a file that shrank under it would kill the process (SIGBUS).
  struct stat st {};
  if (::fstat(src.blob_fd, &st) != 0) return std::nullopt;
  const auto file_len = static_cast<std::uint64_t>(st.st_size);
  if (file_len < src.mapped_len) src.unmap();
  if (!src.map || src.mapped_len < src.manifest.write_cursor) {
    if (file_len != 0) {
      void* m = ::mmap(nullptr, file_len, PROT_READ, MAP_SHARED, src.blob_fd, 0);
      if (m == MAP_FAILED) return std::nullopt;
      src.unmap();
      src.map = static_cast<const std::uint8_t*>(m);
      src.mapped_len = file_len;
    }
  }
  const CacheEntry& e = entry->second;
  std::uint64_t end;
  if (!src.map || __builtin_add_overflow(e.offset, static_cast<std::uint64_t>(e.length), &end) ||
      end > src.mapped_len || end > file_len) {
    return std::nullopt;
  }
  entry->second.stamp = s.use_clock;
  return std::vector<std::uint8_t>(src.map + e.offset, src.map + end);
}

void FrameCache::put(std::uint64_t key, std::int64_t pts, std::vector<std::uint8_t> bytes) const {
  if (!inner_->enabled) return;
  if (inner_->shared->writes_paused.load()) return;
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
  sh.idle.wait(g, [&] { return sh.handled >= sh.queued; });
}

Result<fs::path, CacheError> make_private_temp_folder(const std::string& prefix) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return Err{CacheError(ec)};
  std::string templ = (base / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(templ.data())) return Err{CacheError(last_error())};  // mode 0700
  return fs::path(templ);
}

}  // namespace vantrel_cache::diskcache
