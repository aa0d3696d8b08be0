#pragma once
// The strip worker: waveform tiles and filmstrip frames for timeline clips.
//
// Threads:
// - StripWorker::spawn starts "vantrel-strips" once; its requests come over one
//   unbounded channel from the preview worker (registrations, forgets) and
//   from the timeline's tile queries (tile requests). The thread serves the
//   newest tile request first, decodes on its own thread, delivers through the
//   StripPort and ends once every sender is gone and the queue is served.
// - TileCache and its two queries (waveform_tiles, filmstrip_tiles) belong to
//   the UI thread: they never decode or block, they answer from the cache and
//   ask the worker for what is missing. The Qt side posts each StripPort call
//   onto the UI thread and there applies it with TileCache::apply_*, then bumps
//   StripRenderer.strip_revision.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "vantrel_common/channel.hpp"
#include "vantrel_common/result.hpp"
#include "vantrel_ui/preview_worker/port.hpp"
#include "vantrel_ui/strips/requests.hpp"

namespace vantrel_ui::strips {

namespace vm = vantrel_models;
using preview_worker::PostError;

inline constexpr std::uint32_t kWaveformTileWidth = 256;
inline constexpr std::uint32_t kWaveformTileHeight = 112;
inline constexpr std::uint32_t kFilmstripMaxWidth = 256;
inline constexpr std::uint32_t kFilmstripMaxHeight = 128;

// Straight-alpha RGBA, rows top first.
struct Picture {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct WaveformTile {
  std::int64_t start_us = 0;
  std::optional<Picture> picture;  // none when no peaks could be had
};
struct FilmstripFrame {
  std::int64_t start_us = 0;
  std::optional<Picture> picture;  // none when the frame could not be decoded
};

// Each delivery carries the media epoch of the last Forget the worker took
// (0 before any): the UI side drops one of a project no longer open.
class StripPort {
 public:
  virtual ~StripPort() = default;
  virtual PostError deliver_waveform_tiles(vm::MediaId media, std::int32_t level, std::vector<WaveformTile> tiles,
                                           std::uint64_t epoch) = 0;
  virtual PostError deliver_filmstrip_frames(vm::MediaId media, std::vector<FilmstripFrame> frames,
                                             std::uint64_t epoch) = 0;
};

// ---- level of detail ----

// 1,000,000 x 2^level microseconds, level clamped to -6..26.
std::int64_t span_us(std::int32_t level);
// ceil(log2(target_px / pixels_per_second)), saturated and clamped to -6..26.
std::int32_t choose_level(double pixels_per_second, double target_px);

// The 256 x 112 tile of the peak series (`rate` peaks per second) from `t0`
// over `span` seconds: 64 white bars, 3 pixels wide, centred on row 56.
std::vector<std::uint8_t> render_waveform_tile(const std::vector<float>& peaks, double rate, double t0, double span);

// ---- the worker ----

class StripWorker {
 public:
  static vantrel_common::Result<StripWorker, std::string> spawn(std::shared_ptr<StripPort> port);
  StripWorker(StripWorker&&) noexcept = default;
  StripWorker& operator=(StripWorker&&) noexcept = default;
  ~StripWorker();

  vantrel_common::Sender<StripRequest> sender() const { return *sender_; }
  void register_media(vm::MediaId media, const std::filesystem::path& path) const;
  // Drops this handle's sender and waits for the thread to end.
  void shutdown();
  // Ends the channel for every sender, drops what is queued and waits for the
  // thread (the destructor does this); for the program's end.
  void stop();

 private:
  StripWorker() = default;
  std::optional<vantrel_common::Sender<StripRequest>> sender_;
  std::unique_ptr<std::thread> thread_;
};

// The thread body; returns when the channel is closed and served.
void run(vantrel_common::Receiver<StripRequest>& requests, StripPort& port);

// ---- the UI thread's side ----

struct ClipTileRow {
  std::shared_ptr<const Picture> image;  // null while missing or failed
  float x = 0;                           // left edge, pixels from the clip's left edge
  float width = 0;
};

// The arguments of StripRenderer.waveform_tile / filmstrip_tile.
struct TileQuery {
  std::string media_id;
  double source_start_s = 0;
  std::int64_t clip_ticks = 0;
  std::int64_t rate_num = 0;
  std::int64_t rate_den = 0;
  double speed = 1;
  double zoom = 0;  // pixels per tick
  std::int64_t first_chunk = 0;
  std::int64_t last_chunk = 0;
};

class TileCache {
 public:
  std::vector<ClipTileRow> waveform_tiles(const vantrel_common::Sender<StripRequest>& sender, const TileQuery& q);
  std::vector<ClipTileRow> filmstrip_tiles(const vantrel_common::Sender<StripRequest>& sender, const TileQuery& q);
  void apply_waveform(vm::MediaId media, std::int32_t level, std::vector<WaveformTile> tiles);
  void apply_filmstrip(vm::MediaId media, std::vector<FilmstripFrame> frames);
  // Drops every entry of one media item, or of all when none is given.
  void evict(std::optional<vm::MediaId> media);
  // The open project's media epoch: deliveries of another are not applied.
  std::uint64_t epoch() const { return epoch_; }
  void set_epoch(std::uint64_t epoch) { epoch_ = epoch; }

  std::size_t waveform_size() const { return waveform_.size(); }
  std::size_t filmstrip_size() const { return filmstrip_.size(); }

 private:
  std::uint64_t epoch_ = 0;
  using WaveKey = std::tuple<std::uint64_t, std::int64_t, std::int32_t>;
  using FilmKey = std::pair<std::uint64_t, std::int64_t>;
  struct Cached {
    std::shared_ptr<const Picture> image;
    std::uint64_t stamp = 0;
  };
  template <class Key>
  static void trim(std::map<Key, Cached>& cache);
  std::vector<ClipTileRow> query(const vantrel_common::Sender<StripRequest>& sender, const TileQuery& q, bool wave);

  std::uint64_t clock_ = 0;
  std::map<WaveKey, Cached> waveform_;
  std::map<FilmKey, Cached> filmstrip_;
  std::set<WaveKey> waveform_in_flight_;
  std::set<FilmKey> filmstrip_in_flight_;
};

}  // namespace vantrel_ui::strips
