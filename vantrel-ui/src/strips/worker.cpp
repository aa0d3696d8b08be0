/*
 * Makes filmstrip frames and waveform tiles on a worker thread and caches them on the UI thread.
 * TileCache works out which tiles a view needs, returns a row for each and sends one request for
 * those it lacks; run serves it and answers through StripPort, and the apply methods store the
 * answers. Tiles lie on a grid of source time whose step is a power of two of a second, so
 * scrolling reuses them. Requests carry an epoch, and the worker drops those that differ from the
 * last Forget. A media id has to be registered before its tiles are served, or they come back
 * without pictures.
 */
#include "vantrel_ui/strips/worker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_decoder/audio/waveform.hpp"
#include "vantrel_decoder/video/strip.hpp"
#include "vantrel_ui/preview_worker/commands.hpp"

namespace vantrel_ui::strips {

namespace {
constexpr const char* kTarget = "vantrel_ui::strips";

// Casting a double that is out of range to an integer is undefined, so the limits are tested first
// and NaN becomes 0. The largest int64 rounds up to 2^63 as a double, which is why the upper test
// is >= and not >.
template <class T>
T saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}
}  // namespace

// Length of a tile in microseconds: level 0 is one second and each step doubles or halves it. The
// lowest level is -6 because 1,000,000 divides evenly by 64, giving 15,625; one more halving would
// lose a fraction and the tiles would no longer join up.
std::int64_t span_us(std::int32_t level) {
  level = std::clamp(level, -6, 26);
  return level >= 0 ? (std::int64_t{1'000'000} << level) : (std::int64_t{1'000'000} >> -level);
}

// Rounding up makes a tile at least target_px wide and less than twice that, unless the clamp
// steps in. At 100 pixels per second and a target of 128, log2(1.28) is 0.36, so level 1 is taken
// and a two second tile is 200 pixels wide.
std::int32_t choose_level(double pixels_per_second, double target_px) {
  return std::clamp(saturate<std::int32_t>(std::ceil(std::log2(target_px / pixels_per_second))), -6, 26);
}

// Draws one tile of RGBA pixels that starts at t0 seconds and covers span seconds. Each bar owns
// four columns, three painted and one left as a gap, and mirrors its loudest peak about the middle
// row. Whatever is not painted stays transparent.
std::vector<std::uint8_t> render_waveform_tile(const std::vector<float>& peaks, double rate, double t0, double span) {
  constexpr std::uint32_t W = kWaveformTileWidth, H = kWaveformTileHeight;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(W) * H * 4, 0);
  const std::size_t n = peaks.size();
  // The negated tests also catch NaN. The result is still a full-sized transparent tile.
  if (n == 0 || !(rate > 0) || !(span > 0)) return px;
  const double d = span / (W / 4);
  const int hmax = std::max<int>(H / 2 - 2, 1);
  for (std::uint32_t i = 0; i < W / 4; ++i) {
    const double l = t0 + i * d;
    const std::int64_t a = std::max<std::int64_t>(saturate<std::int64_t>(std::floor(rate * l)), 0);
    // The peaks end here, and later bars would start further on still, so the rest of the tile
    // stays transparent.
    if (static_cast<std::uint64_t>(a) >= n) break;
    const std::int64_t b = saturate<std::int64_t>(std::ceil((l + d) * rate));
    // A bar reads at least one peak, even when rounding or saturation leaves b no greater than a.
    // The end is capped at n, which keeps the loop inside the vector.
    const std::size_t e = a < b ? std::min<std::size_t>(static_cast<std::size_t>(b), n) : static_cast<std::size_t>(a) + 1;
    float peak = 0;
    for (std::size_t k = static_cast<std::size_t>(a); k < e; ++k) {
      if (!std::isnan(peaks[k])) peak = std::max(peak, peaks[k]);
    }
    peak = std::clamp(peak, 0.0f, 1.0f);
    const int j = static_cast<int>(peak * hmax);
    // Silence still gets a half height of 1, which draws a line two pixels high, so a quiet
    // stretch can be told from the empty part after the end of the sound.
    const int half = j == 0 ? 1 : std::min(j, hmax);
    const std::uint32_t top = H / 2 - half, bottom = std::min<std::uint32_t>(H, H / 2 + half);
    for (std::uint32_t y = top; y < bottom; ++y) {
      for (std::uint32_t x = 4 * i; x < std::min<std::uint32_t>(4 * i + 3, W); ++x) {
        std::uint8_t* p = &px[(static_cast<std::size_t>(y) * W + x) * 4];
        p[0] = 255, p[1] = 255, p[2] = 255, p[3] = 216;
      }
    }
  }
  return px;
}

// ---- the worker thread ----

namespace {
struct Peaks {
  std::vector<float> values;
  double rate = 0;
};

// Lives on the stack of run and is touched by the worker thread alone, so it needs no lock.
struct State {
  std::unordered_map<vm::MediaId, std::filesystem::path> paths;
  std::unordered_map<vm::MediaId, Peaks> peaks;
  // Media whose peaks could not be had. The decode is not tried again until a Forget takes the id
  // out.
  std::set<vm::MediaId> failed;
  std::vector<StripRequest> queue;  // a stack: the newest is served first
  std::uint64_t epoch = 0;          // of the last Forget
};

// Register and Forget take effect as soon as they are read, while tile requests wait on the stack.
// Without that split, serving the newest first could run a tile request ahead of the registration
// it depends on.
void triage(State& s, StripRequest request) {
  if (auto* r = std::get_if<StripRequest::Register>(&request.value)) {
    VLOG_INFO(kTarget, "strip worker registered media", {"media_id", r->media_id.value}, {"path", r->path.string()});
    s.paths[r->media_id] = r->path;
  } else if (auto* f = std::get_if<StripRequest::Forget>(&request.value)) {
    // Requests still on the stack are not searched here; run compares their epoch with this one
    // when it takes them off.
    s.epoch = f->epoch;
    // The file behind an id changed (relink) or the ids mean another project:
    // nothing computed for the old file may be shown again.
    if (f->media_id) {
      s.paths.erase(*f->media_id);
      s.peaks.erase(*f->media_id);
      s.failed.erase(*f->media_id);
    } else {
      s.paths.clear();
      s.peaks.clear();
      s.failed.clear();
    }
  } else {
    s.queue.push_back(std::move(request));
  }
}

// Each start gets an entry without a picture first, and the decoder's callback fills entries in by
// index. A missing path or a failed decode therefore still sends an answer for each start, along
// with the pictures made before the failure, and that answer is what clears the in-flight marks in
// TileCache.
void serve_filmstrip(State& s, StripPort& port, const StripRequest::Filmstrip& r) {
  std::vector<FilmstripFrame> frames;
  for (std::int64_t start : r.starts) frames.push_back({start, std::nullopt});
  auto path = s.paths.find(r.media_id);
  if (path == s.paths.end()) {
    VLOG_ERROR(kTarget, "filmstrip request for unregistered media", {"media_id", r.media_id.value});
  } else {
    std::vector<double> times;
    for (std::int64_t start : r.starts) times.push_back(static_cast<double>(start) / 1'000'000.0);
    auto done = vantrel_decoder::video::extract_strip(
        path->second.string(), times, kFilmstripMaxWidth, kFilmstripMaxHeight,
        [&](std::size_t index, vantrel_decoder::video::RgbaImage image) {
          if (index < frames.size()) frames[index].picture = Picture{std::move(image.pixels), image.width, image.height};
        });
    if (!done) {
      VLOG_ERROR(kTarget, "filmstrip decode failed: " + done.error().to_string(), {"media_id", r.media_id.value},
                 {"path", path->second.string()});
    }
  }
  if (frames.empty()) return;
  if (auto e = port.deliver_filmstrip_frames(r.media_id, std::move(frames), s.epoch)) {
    VLOG_ERROR(kTarget, "failed to deliver filmstrip frames to UI: " + *e, {"media_id", r.media_id.value});
  }
}

// The peaks of a media are decoded once and kept, and tiles of any level are then drawn from them.
// If there are no peaks, series stays null and the tiles are delivered without pictures, so the UI
// does not keep waiting.
void serve_waveform(State& s, StripPort& port, const StripRequest::Waveform& r) {
  const Peaks* series = nullptr;
  if (auto it = s.peaks.find(r.media_id); it != s.peaks.end()) {
    series = &it->second;
  } else if (!s.failed.contains(r.media_id)) {
    auto path = s.paths.find(r.media_id);
    if (path == s.paths.end()) {
      VLOG_ERROR(kTarget, "waveform request for unregistered media", {"media_id", r.media_id.value});
      s.failed.insert(r.media_id);
    } else {
      auto computed = vantrel_decoder::audio::waveform_peaks_per_second(path->second, 100.0, 2'000'000);
      if (computed) {
        VLOG_INFO(kTarget, "computed audio peak file", {"media_id", r.media_id.value},
                  {"peaks", computed->peaks.size()}, {"per_second", computed->per_second});
        // The pointer goes to the value held in the map, which stays put until a Forget erases it.
        // No Forget can be handled while this request is being served.
        series = &(s.peaks[r.media_id] = Peaks{std::move(computed->peaks), computed->per_second});
      } else {
        VLOG_ERROR(kTarget, "audio peak decode failed: " + computed.error().to_string(),
                   {"media_id", r.media_id.value}, {"path", path->second.string()});
        s.failed.insert(r.media_id);
      }
    }
  }
  const double span_s = static_cast<double>(span_us(r.level)) / 1'000'000.0;
  std::vector<WaveformTile> tiles;
  for (std::int64_t start : r.starts) {
    WaveformTile tile{start, std::nullopt};
    if (series) {
      tile.picture = Picture{render_waveform_tile(series->values, series->rate, static_cast<double>(start) / 1e6, span_s),
                             kWaveformTileWidth, kWaveformTileHeight};
    }
    tiles.push_back(std::move(tile));
  }
  if (tiles.empty()) return;
  if (auto e = port.deliver_waveform_tiles(r.media_id, r.level, std::move(tiles), s.epoch)) {
    VLOG_ERROR(kTarget, "failed to deliver waveform tiles to UI: " + *e, {"media_id", r.media_id.value});
  }
}
}  // namespace

// Each round takes in all waiting messages and then serves one tile request, the newest. What the
// user is looking at now thus comes before tiles asked for earlier, and a Forget is noticed
// between two requests.
void run(vantrel_common::Receiver<StripRequest>& requests, StripPort& port) {
  State s;
  for (;;) {
    // Blocks only when there is nothing left to serve; with work on the stack the loop goes
    // straight to the non-blocking drain.
    if (s.queue.empty()) {
      auto next = requests.recv();
      if (!next) return;
      triage(s, std::move(*next));
    }
    for (;;) {
      auto more = requests.try_recv();
      auto* r = std::get_if<StripRequest>(&more);
      if (!r) break;
      triage(s, std::move(*r));
    }
    // The messages read may all have been Register or Forget, which leave nothing to serve.
    if (s.queue.empty()) continue;
    StripRequest request = std::move(s.queue.back());
    s.queue.pop_back();
    auto* f = std::get_if<StripRequest::Filmstrip>(&request.value);
    auto* w = std::get_if<StripRequest::Waveform>(&request.value);
    // Asked for by a lane of the project that was open before the last forget.
    if ((f && f->epoch != s.epoch) || (w && w->epoch != s.epoch)) {
      VLOG_DEBUG(kTarget, "dropped a tile request of a project no longer open", {"epoch", f ? f->epoch : w->epoch},
                 {"open_epoch", s.epoch});
      continue;
    }
    if (f) serve_filmstrip(s, port, *f);
    else if (w) serve_waveform(s, port, *w);
  }
}

// The sender is handed to the worker only after the thread has started. If the system cannot start
// one, the exception becomes an error text and no half-made worker gets out.
vantrel_common::Result<StripWorker, std::string> StripWorker::spawn(std::shared_ptr<StripPort> port) {
  auto [tx, rx] = vantrel_common::make_channel<StripRequest>(0);
  StripWorker worker;
  try {
    worker.thread_ = std::make_unique<std::thread>(vantrel_common::spawn_named(
        "vantrel-strips", [rx = std::move(rx), port = std::move(port)]() mutable { run(rx, *port); }));
  } catch (const std::system_error& e) {
    return vantrel_common::Err(std::string(e.what()));
  }
  worker.sender_ = std::move(tx);
  return worker;
}

// Blocks until the request in hand is finished, because stop joins the thread.
StripWorker::~StripWorker() { stop(); }

void StripWorker::stop() {
  // Every copy of the sender is ended at once: what is queued is dropped, the
  // request in hand finishes, and the thread is waited for.
  if (sender_) sender_->close(vantrel_common::Sender<StripRequest>::Queued::Discard);
  sender_.reset();
  if (thread_ && thread_->joinable()) thread_->join();
  thread_.reset();
}

// Unlike stop, this does not discard what is queued: it lets go of this worker's own sender and
// waits for run to return, which happens when recv yields nothing more. A second call, or the
// destructor after it, finds both members empty and does nothing.
void StripWorker::shutdown() {
  sender_.reset();
  if (thread_ && thread_->joinable()) thread_->join();
  thread_.reset();
}

void StripWorker::register_media(vm::MediaId media, const std::filesystem::path& path) const {
  if (!sender_) return;
  auto s = *sender_;
  (void)s.try_send(StripRequest{StripRequest::Register{media, path}});
}

// ---- the UI thread's side ----

std::vector<ClipTileRow> TileCache::waveform_tiles(const vantrel_common::Sender<StripRequest>& sender,
                                                   const TileQuery& q) {
  return query(sender, q, true);
}

std::vector<ClipTileRow> TileCache::filmstrip_tiles(const vantrel_common::Sender<StripRequest>& sender,
                                                    const TileQuery& q) {
  return query(sender, q, false);
}

// Gives one row per tile in view, with its place in pixels from the clip's left edge. A row whose
// tile is not cached has no image yet; the tile is requested, and a later query picks it up.
std::vector<ClipTileRow> TileCache::query(const vantrel_common::Sender<StripRequest>& sender, const TileQuery& q,
                                          bool wave) {
  auto media = preview_worker::parse_id<vm::MediaId>(q.media_id);
  if (!media) return {};
  if (q.clip_ticks <= 0 || q.rate_num <= 0 || q.rate_den <= 0 || !(q.zoom > 0.0)) return {};
  const double speed = q.speed > 0 && std::isfinite(q.speed) ? q.speed : 1.0;
  // Pixels per second of source, not of timeline. At 30 ticks a second, zoom 4 and speed 2 this is
  // 60; a waveform then needs 128 / 60 = 2.13 seconds per tile, so level 2 is chosen and a tile is
  // 240 pixels wide.
  const double pps = static_cast<double>(q.rate_num) / static_cast<double>(q.rate_den) * q.zoom / speed;
  if (pps == 0 || !std::isfinite(pps)) return {};
  const std::int32_t level = choose_level(pps, wave ? 128.0 : 64.0);
  const std::int64_t span = span_us(level);
  const double span_s = static_cast<double>(span) / 1'000'000.0;
  const double tile_px = pps * span_s;
  // The visible chunks are 256 pixels each, and one tile is added on both sides so that a small
  // scroll finds its tiles already there.
  const double lo = std::max(0.0, static_cast<double>(q.first_chunk) * 256.0 - tile_px);
  double hi = std::min((static_cast<double>(q.last_chunk) + 1) * 256.0 + tile_px, static_cast<double>(q.clip_ticks) * q.zoom);
  if (std::isnan(hi)) hi = (static_cast<double>(q.last_chunk) + 1) * 256.0 + tile_px;
  if (!(lo < hi)) return {};
  const double in_s = std::max(0.0, q.source_start_s);
  const std::int64_t first = std::max<std::int64_t>(saturate<std::int64_t>(std::floor((lo / pps + in_s) / span_s)), 0);
  std::int64_t last = saturate<std::int64_t>(std::floor((hi / pps + in_s) / span_s));
  // Caps one query at 256 tiles and keeps last from falling below first.
  last = std::clamp(last, first, first + 255);

  // Counts uses, not time: tiles touched by this query share the new stamp, and trim throws out
  // the lowest stamps first.
  ++clock_;
  std::vector<ClipTileRow> rows;
  std::vector<std::int64_t> missing;
  for (std::int64_t k = first; k <= last; ++k) {
    const std::int64_t start = k * span;
    ClipTileRow row;
    // The first tile may begin before the clip's in point, which makes x negative. With an in
    // point of 3 s, two second tiles and 60 pixels per second, tile 1 starts at 2 s and lands at
    // -60.
    row.x = static_cast<float>((static_cast<double>(k) * span_s - in_s) * pps);
    row.width = static_cast<float>(tile_px);
    bool found = false;
    if (wave) {
      // An entry with a null image counts as found, so a tile that could not be made is not
      // requested again on each redraw.
      if (auto it = waveform_.find({media->value, start, level}); it != waveform_.end()) {
        it->second.stamp = clock_;
        row.image = it->second.image;
        found = true;
      }
    } else if (auto it = filmstrip_.find({media->value, start}); it != filmstrip_.end()) {
      it->second.stamp = clock_;
      row.image = it->second.image;
      found = true;
    }
    if (!found) missing.push_back(start);
    rows.push_back(std::move(row));
  }
  std::vector<std::int64_t> ask;
  for (std::int64_t start : missing) {
    // The insert fails if the tile is already on its way, so repeated queries do not ask twice.
    const bool fresh = wave ? waveform_in_flight_.insert({media->value, start, level}).second
                            : filmstrip_in_flight_.insert({media->value, start}).second;
    if (fresh) ask.push_back(start);
  }
  if (!ask.empty()) {
    auto s = sender;
    if (wave) (void)s.try_send(StripRequest{StripRequest::Waveform{level, *media, std::move(ask), epoch_}});
    else (void)s.try_send(StripRequest{StripRequest::Filmstrip{*media, std::move(ask), epoch_}});
  }
  return rows;
}

// Shrinks to 768 entries once there are more than 1024. The gap between the two numbers keeps the
// sort from running on each delivery to a full cache.
template <class Key>
void TileCache::trim(std::map<Key, Cached>& cache) {
  if (cache.size() <= 1024) return;
  std::vector<std::pair<std::uint64_t, Key>> by_age;
  for (const auto& [k, v] : cache) by_age.emplace_back(v.stamp, k);
  std::sort(by_age.begin(), by_age.end());
  for (std::size_t i = 0; cache.size() > 768 && i < by_age.size(); ++i) cache.erase(by_age[i].second);
}

void TileCache::apply_waveform(vm::MediaId media, std::int32_t level, std::vector<WaveformTile> tiles) {
  ++clock_;
  for (auto& t : tiles) {
    const WaveKey key{media.value, t.start_us, level};
    waveform_in_flight_.erase(key);
    std::shared_ptr<const Picture> image;
    // Shared ownership lets rows already handed out keep their picture after trim or evict drops
    // the entry.
    if (t.picture) image = std::make_shared<const Picture>(std::move(*t.picture));
    waveform_[key] = Cached{std::move(image), clock_};
  }
  trim(waveform_);
}

void TileCache::apply_filmstrip(vm::MediaId media, std::vector<FilmstripFrame> frames) {
  ++clock_;
  for (auto& f : frames) {
    // The key has no level, since a frame depends on its start alone: the one at 4 s serves levels
    // 0, 1 and 2 alike.
    const FilmKey key{media.value, f.start_us};
    filmstrip_in_flight_.erase(key);
    std::shared_ptr<const Picture> image;
    if (f.picture) image = std::make_shared<const Picture>(std::move(*f.picture));
    filmstrip_[key] = Cached{std::move(image), clock_};
  }
  trim(filmstrip_);
}

// Without a media, everything goes. The in-flight marks must go too, because query does not ask
// again for a tile that is still marked.
void TileCache::evict(std::optional<vm::MediaId> media) {
  auto hit = [&](std::uint64_t id) { return !media || id == media->value; };
  std::erase_if(waveform_, [&](const auto& e) { return hit(std::get<0>(e.first)); });
  std::erase_if(filmstrip_, [&](const auto& e) { return hit(e.first.first); });
  std::erase_if(waveform_in_flight_, [&](const WaveKey& k) { return hit(std::get<0>(k)); });
  std::erase_if(filmstrip_in_flight_, [&](const FilmKey& k) { return hit(k.first); });
}

}  // namespace vantrel_ui::strips
