#include "vantrel_engine/export.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <vantrel_cache/diskcache/manifest.hpp>
#include <vantrel_common/files.hpp>
#include <vantrel_common/log.hpp>
#include <vantrel_common/temp_file.hpp>
#include <vantrel_common/thread.hpp>
#include <vantrel_engine/picture_time.hpp>
#include <vantrel_engine/export_audio.hpp>
#include <vantrel_engine/frame.hpp>
#include <vantrel_engine/media_check.hpp>

namespace vantrel_engine::export_ {

namespace vm = vantrel_models;
namespace vc = vantrel_compositor;
namespace fs = std::filesystem;
using vantrel_common::Err;
using vantrel_encoder::EncoderSettings;
using vantrel_encoder::Exporter;
using vantrel_encoder::ExportStats;

namespace {
constexpr const char* kTarget = "vantrel_engine::export";
// Decoding threads of each decoder of an export's own pool.
constexpr unsigned kExportDecodeThreads = 2;
using i128 = __int128;

Err<EngineError> export_error(std::string text) { return engine_error(EngineError::Export{std::move(text)}); }

// A failure to write the file says which file, and why in the system's own
// words ("No space left on device"), as a save does; the encoder's own text
// ("muxer I/O failed") says neither.
Err<EngineError> write_failure(const fs::path& path, const std::string& cause) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return export_error("couldn't write " + path.filename().string() + " in " + folder.string() + ": " + cause);
}

Err<EngineError> write_error(const fs::path& path, const vantrel_encoder::ExportError& e) {
  std::string cause = e.text();
  if (e.averror() != 0 && e.kind() != vantrel_encoder::ExportError::Kind::Unsupported) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e.averror(), reason, sizeof reason);
    cause = reason;
  }
  return write_failure(path, cause);
}

// A clip's picture that could not be read names the clip and its file.
Err<EngineError> read_error(const vm::Project& project, const vm::Clip& clip, const fs::path& source,
                            EngineError cause) {
  if (cause.is<EngineError::Project>()) return engine_error(std::move(cause));
  return engine_error(EngineError::UnreadableMedia{media_check::clip_text(project, clip), source.string(),
                                                   media_check::read_cause(cause)});
}

// A read that failed part way: a file the export reads changed or went
// away meanwhile says so, naming its clips; any other failure is as it came.
Err<EngineError> changed_meanwhile(const vm::Project& project, media_check::MediaCheck& check, EngineError error) {
  const std::string clips = media_check::unusable_clips_text(project, media_check::export_faults(project, check));
  if (clips.empty()) return Err{std::move(error)};
  VLOG_WARN(kTarget, "a media file changed during the export: " + error.to_string());
  return export_error("a media file changed while it was exported: " + clips +
                      ". Relink the media or remove the clips, then export again.");
}

struct Timing {
  std::int64_t duration = 0;  // D, timeline ticks
  std::int64_t tl_num = 1, tl_den = 1, out_num = 1, out_den = 1;
  std::uint64_t frames = 0;   // N
};

Timing timing_of(const vm::Project& project, const EncoderSettings& s) {
  Timing t;
  t.duration = project.timeline.duration().value;
  t.tl_num = project.timeline.frame_rate.num;
  t.tl_den = project.timeline.frame_rate.den;
  t.out_num = s.fps_num;
  t.out_den = s.fps_den;
  const i128 num = static_cast<i128>(t.duration) * t.tl_den * t.out_num;
  const i128 den = static_cast<i128>(t.tl_num) * t.out_den;
  const i128 n = (num + den - 1) / den;
  t.frames = n > static_cast<i128>(std::numeric_limits<std::uint64_t>::max()) ? std::numeric_limits<std::uint64_t>::max()
                                                                                : static_cast<std::uint64_t>(n);
  return t;
}

bool any_keyframed_transform(const vm::Project& project) {
  for (const vm::TrackId id : project.timeline.order) {
    const vm::Track* track = project.timeline.track(id);
    if (!track) continue;
    for (const auto& [cid, c] : track->clips_iter()) {
      const auto& tr = c.transform;
      if (!tr.position.is_constant() || !tr.anchor_point.is_constant() || !tr.scale.is_constant() ||
          !tr.rotation.is_constant() || !tr.opacity.is_constant()) {
        return true;
      }
    }
  }
  return false;
}

// One frame for the encoder: a decoded picture passed through, or a composited
// one (shared when the same frame is encoded again at a higher output rate).
struct MadeFrame {
  vantrel_decoder::ffmpeg::FramePtr picture;
  std::shared_ptr<const preview::YuvFrame> yuv;
};

// What the resolving thread hands the compositing ones for an output frame: a
// picture that passes through, the layers to composite, or neither when the
// frame is the one before again.
struct ResolvedFrame {
  vantrel_decoder::ffmpeg::FramePtr picture;
  std::optional<std::vector<composite::Layer>> layers;
};

// Frames on their way from the resolving thread to the compositing ones, in
// order and numbered. The resolving side waits while the queue is full, so
// only a few frames are ever held.
class ResolvedQueue {
 public:
  explicit ResolvedQueue(std::size_t capacity) : capacity_(capacity) {}

  // False when the compositing side has stopped.
  bool put(EngineResult<ResolvedFrame> item) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return stopped_ || items_.size() < capacity_; });
    if (stopped_) return false;
    items_.emplace_back(put_count_++, std::move(item));
    ready_.notify_one();
    return true;
  }
  // The next frame with its number; nothing once the queue has been stopped.
  std::optional<std::pair<std::uint64_t, EngineResult<ResolvedFrame>>> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return stopped_ || !items_.empty(); });
    if (stopped_) return std::nullopt;
    auto item = std::move(items_.front());
    items_.pop_front();
    space_.notify_one();
    return item;
  }
  // Wakes both sides and makes them stop; frames still queued are dropped.
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    items_.clear();
    space_.notify_all();
    ready_.notify_all();
  }
  bool stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable space_, ready_;
  std::deque<std::pair<std::uint64_t, EngineResult<ResolvedFrame>>> items_;
  std::uint64_t put_count_ = 0;
  bool stopped_ = false;
};

// Made frames put back in order for the encoder: the compositing threads
// finish them in any order, and one may run at most `capacity` frames ahead of
// the frame the encoder waits for (that one always gets in).
class InOrder {
 public:
  explicit InOrder(std::size_t capacity) : capacity_(capacity) {}

  // False when the encoding side has stopped.
  bool put(std::uint64_t number, EngineResult<MadeFrame> item) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return stopped_ || number < next_ + capacity_; });
    if (stopped_) return false;
    items_.emplace(number, std::move(item));
    ready_.notify_all();
    return true;
  }
  // The next frame in order; nothing once stopped.
  std::optional<EngineResult<MadeFrame>> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return stopped_ || items_.count(next_) != 0; });
    if (stopped_) return std::nullopt;
    auto node = items_.extract(next_++);
    space_.notify_all();
    return std::move(node.mapped());
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    items_.clear();
    space_.notify_all();
    ready_.notify_all();
  }

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable space_, ready_;
  std::map<std::uint64_t, EngineResult<MadeFrame>> items_;
  std::uint64_t next_ = 0;
  bool stopped_ = false;
};

// Stops the queues and joins the export's threads on every way out of it,
// before the encoder and the temporary file it writes go.
class ExportThreads {
 public:
  ExportThreads(ResolvedQueue& resolved, InOrder& made) : resolved_(resolved), made_(made) {}
  ~ExportThreads() {
    made_.stop();
    resolved_.stop();
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
  }
  ExportThreads(const ExportThreads&) = delete;
  ExportThreads& operator=(const ExportThreads&) = delete;
  // The name shows in profilers and debuggers (at most 15 characters).
  void start(std::string name, std::function<void()> f) {
    threads_.emplace_back([name = std::move(name), f = std::move(f)] {
      pthread_setname_np(pthread_self(), name.c_str());
      f();
    });
  }

 private:
  ResolvedQueue& resolved_;
  InOrder& made_;
  std::vector<std::thread> threads_;
};

// Refuses a destination that would overwrite one of the project's own media.
EngineResult<void> check_destination(const vm::Project& project, const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  // Found only once the whole file is made, when it cannot take the folder's place.
  if (fs::is_directory(path, ec)) return export_error("the destination is a folder: " + path.string());
  // The finished file is renamed over it, which needs only the folder's
  // permission: a file its user made read-only (or may not write) stays as it is.
  if (const std::error_code denied = vantrel_common::files::writable(path)) {
    if (denied == std::errc::permission_denied || denied == std::errc::operation_not_permitted) {
      return export_error("the file is read-only, so it was left as it is: " + path.string());
    }
    return export_error("couldn't replace " + path.string() + ": " + denied.message());
  }
  for (const auto& [id, media] : project.media_iter()) {
    std::error_code e2;
    if (fs::equivalent(path, media.path, e2)) {
      return export_error("the destination is one of the project's media files: " + path.string());
    }
  }
  return {};
}

// The clips an export has gone past, whose decoders it closes: an export
// never goes back, and a clip is drawn last at its final tick or, when a
// transition leads out of it, at that transition's last tick. Without this a
// timeline of many short clips would hold a decoder, with its pictures, for
// every clip it had passed, up to the pool's limit.
class PastClips {
 public:
  explicit PastClips(const vm::Project& project) {
    for (const vm::TrackId id : project.timeline.order) {
      const vm::Track* track = project.timeline.track(id);
      if (!track) continue;
      for (const auto& [cid, clip] : track->clips_iter()) {
        std::int64_t last = clip.timeline.end_value() - 1;
        for (const auto& tr : track->transitions) {
          if (tr.left == cid) last = std::max(last, clip.timeline.end_value() - tr.duration / 2 + tr.duration - 1);
        }
        last_.emplace_back(last, cid);
        alive_.insert(cid);
      }
    }
    std::sort(last_.begin(), last_.end());
  }

  // Closes the decoders of the clips last drawn before `tick`.
  void release_before(std::int64_t tick, DecoderPool& pool) {
    bool released = false;
    for (; next_ < last_.size() && last_[next_].first < tick; ++next_) {
      alive_.erase(last_[next_].second);
      released = true;
    }
    if (released) pool.retain(alive_);
  }

 private:
  std::vector<std::pair<std::int64_t, vm::ClipId>> last_;
  std::unordered_set<vm::ClipId> alive_;
  std::size_t next_ = 0;
};

}  // namespace

const vm::Clip* plain_frame_clip(const vm::Project& project, std::int64_t tick, float sub_tick) {
  const auto& tl = project.timeline;
  const vm::RationalTime at{tick, tl.frame_rate};
  const vm::Clip* found = nullptr;
  const vm::Track* found_on = nullptr;
  for (const vm::TrackId id : tl.order) {
    const vm::Track* track = tl.track(id);
    if (!track || track->kind == vm::TrackKind::Audio || !track->enabled) continue;
    auto under = track->clip_at(at);
    if (!under) return nullptr;
    if (!*under) continue;
    if (found) return nullptr;  // a second layer
    found = *under;
    found_on = track;
  }
  if (!found) return nullptr;
  const vm::Clip& clip = *found;
  const auto* media = clip.content.media();
  if (!media) return nullptr;
  const vm::MediaSource* src = project.media_source(media->media);
  if (!src || src->is_image) return nullptr;
  const auto [W, H] = composite::composite_canvas_size(project);
  if (src->width != W || src->height != H) return nullptr;
  if (!clip.effects.empty() || clip.flip_h || clip.flip_v || !(clip.crop == vm::CropRect{})) return nullptr;
  const std::int64_t start = clip.timeline.start.value, end = clip.timeline.end_value();
  if ((clip.fade_in > 0 && tick < start + clip.fade_in) || (clip.fade_out > 0 && tick >= end - clip.fade_out)) {
    return nullptr;
  }
  // Inside any transition of its track the clip may be blended (a part split
  // off inside one still is), so it is composited there.
  for (const auto& tr : found_on->transitions) {
    const vm::Clip* left = found_on->clip(tr.left);
    const vm::Clip* right = found_on->clip(tr.right);
    if (!left || !right) continue;
    const std::int64_t J = left->timeline.end_value();
    if (J != right->timeline.start.value) continue;
    const std::int64_t M = J - tr.duration / 2;
    if (M <= tick && tick < M + tr.duration) return nullptr;
  }
  // Drawn exactly over the canvas: the placement the compositor would use.
  const double s = clip.local_tick(static_cast<double>(tick) + static_cast<double>(sub_tick));
  const auto p = composite::placement_for_media_clip(clip.transform.sample(s), src->width, src->height, clip.crop, W, H);
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  if (p.width != w || p.height != h || p.center_x != w / 2.0f || p.center_y != h / 2.0f || p.angle != 0.0f ||
      p.opacity != 1.0f) {
    return nullptr;
  }
  return found;
}

EngineResult<vantrel_decoder::ffmpeg::FramePtr> direct_picture(const vm::Project& project, DecoderPool& pool,
                                                               const vm::Clip& clip, std::int64_t tick) {
  using vantrel_decoder::ffmpeg::FramePtr;
  const vm::RationalTime at{tick, project.timeline.frame_rate};
  auto source_time = clip.source_time_at(at);
  if (!source_time) return model_error(source_time.error());
  if (!*source_time) return engine_error(EngineError::Preview{"timeline position outside clip"});
  const auto* media = clip.content.media();
  if (!media) return engine_error(EngineError::Preview{"clip has no backing media"});
  const vm::MediaSource* src = project.media_source(media->media);
  if (!src) return model_error(vm::ProjectError(vm::ProjectError::UnknownMedia{media->media}));
  const auto [W, H] = composite::composite_canvas_size(project);
  // The compositor's path reads the file's identity first; a file gone fails the same way here.
  if (auto fingerprint = vantrel_cache::diskcache::SourceFingerprint::of_path(src->path); !fingerprint) {
    return engine_error(EngineError::Io::from(fingerprint.error()));
  }

  auto lease = pool.get_or_open(clip.id, media->media, src->path);
  if (!lease) return Err{std::move(lease).error()};
  auto& decoder = lease->decoder;
  // Decided before decoding, so a clip that cannot pass is decoded once, by the compositor's path.
  // The picture goes out as it is only where it holds the colours the export
  // is tagged with.
  const auto export_matrix = vc::compositor::default_color_matrix(W, H) == vc::ColorMatrix::Bt709
                                 ? vantrel_decoder::video::ColourMatrix::Bt709
                                 : vantrel_decoder::video::ColourMatrix::Bt601;
  if (!decoder.display_geometry().identity() || decoder.full_range() || decoder.colours().needs_mapping() ||
      decoder.colours().matrix != export_matrix || decoder.pixel_format() != AV_PIX_FMT_YUV420P ||
      decoder.coded_width() != W || decoder.coded_height() != H) {
    return FramePtr{};
  }
  const std::int64_t pts = clip_picture_ticks(clip, at, **source_time, *lease->index);
  auto picture = decoder.picture_at(pts);
  if (!picture) return engine_error(EngineError(std::move(picture).error()));
  if (!*picture) return engine_error(EngineError::Preview{"decoder returned no frame"});
  const AVFrame* f = picture->get();
  if (f->format != AV_PIX_FMT_YUV420P || f->color_range == AVCOL_RANGE_JPEG || f->width != static_cast<int>(W) ||
      f->height != static_cast<int>(H)) {
    return FramePtr{};
  }
  return std::move(picture).value();
}

EngineResult<EncoderSettings> export_encoder_settings(const vm::Project& project, const ExportOptions& options) {
  const auto [w, h] = composite::composite_canvas_size(project);
  const vm::Rational tl = project.timeline.frame_rate;
  if (tl.num < 1 || tl.den < 1) return export_error("invalid timeline frame rate");
  std::int32_t num = tl.num, den = tl.den;
  if (options.frame_rate_override) std::tie(num, den) = *options.frame_rate_override;
  if (num < 1 || den < 1) return export_error("invalid export frame rate");

  const auto [width, height] =
      composite::export_frame_size(project.timeline.canvas.aspect, w, h, options.target_height);

  EncoderSettings s;
  s.width = width;
  s.height = height;
  s.fps_num = num;
  s.fps_den = den;
  const double bits = static_cast<double>(s.width) * static_cast<double>(s.height) *
                      (static_cast<double>(num) / static_cast<double>(den)) * 0.15;
  std::uint64_t rate;
  if (!(bits > 0)) rate = 0;
  else if (bits >= 18446744073709551615.0) rate = std::numeric_limits<std::uint64_t>::max();
  else rate = static_cast<std::uint64_t>(bits);
  s.bit_rate = rate <= 2'000'000 ? 2'000'000 : rate;
  s.crf = options.crf.value_or(18);
  s.prefer_hardware = true;
  // The pictures are converted at the canvas size; the tag follows that matrix
  // even when the encoder scales them to another size.
  s.colour_matrix = vc::compositor::default_color_matrix(w, h) == vc::ColorMatrix::Bt709
                        ? vantrel_encoder::ColourMatrix::Bt709
                        : vantrel_encoder::ColourMatrix::Bt601;
  return s;
}

std::optional<std::string> unusable_media(const vm::Project& project, const media_check::MediaFaults& faults) {
  const std::string clips = media_check::unusable_clips_text(project, faults);
  if (clips.empty()) return std::nullopt;
  return "these clips' media can't be used: " + clips + ". Relink the media or remove the clips, then export again.";
}

EngineResult<ExportStats> plan_export(const vm::Project& project, const fs::path& path, const ExportOptions& options) {
  if (project.timeline.duration().value < 1) return export_error("timeline has no content to export");
  auto settings = export_encoder_settings(project, options);
  if (!settings) return Err{std::move(settings).error()};
  if (auto r = check_destination(project, path); !r) return Err{std::move(r).error()};
  const Timing t = timing_of(project, *settings);
  return ExportStats{t.frames, settings->width, settings->height};
}

namespace {

// Gives the GPU side on the first frame that needs the compositor, so an
// export of plain frames never sets up a GPU context.
using GpuSource = std::function<EngineResult<preview::GpuSide>()>;

EngineResult<ExportStats> export_with(const vm::Project& project, DecoderPool& pool, const GpuSource& gpu_source,
                                      unsigned render_threads, const fs::path& path, bool cpu_yuv,
                                      const ExportOptions& options, const ProgressCallback& progress) {
  if (project.timeline.duration().value < 1) return export_error("timeline has no content to export");
  auto settings_r = export_encoder_settings(project, options);
  if (!settings_r) return Err{std::move(settings_r).error()};
  EncoderSettings settings = std::move(settings_r).value();
  if (auto r = check_destination(project, path); !r) return Err{std::move(r).error()};
  // A clip whose file is gone or shorter than it would fail the export part
  // way, or leave the file with a gap: refused before anything is written.
  // A visual clip whose file lost only its sound is exported without it.
  media_check::MediaCheck check = options.media_seen ? *options.media_seen : media_check::MediaCheck{};
  const media_check::MediaFaults faults = media_check::export_faults(project, check);
  if (auto refused = unusable_media(project, faults)) return export_error(*refused);
  auto plan = export_audio::plan_export_audio(project, nullptr, media_check::sound_lost(faults));
  if (plan) settings.audio_sample_rate = export_audio::kExportRate;
  const Timing T = timing_of(project, settings);

  // The encoder writes a locked temporary file beside the destination (its
  // extension kept, so the container is the same).
  std::error_code temp_ec;
  auto temp = vantrel_common::temp_file::TempFile::create_beside(path, temp_ec, path.extension().string());
  // The system's own words say why (a missing folder, no permission, a full
  // disk), about the file the user asked for rather than the temporary one.
  if (temp_ec) return write_failure(path, temp_ec.message());
  if (options.temporary_created) options.temporary_created(temp.path());
  auto opened = Exporter::open(temp.path(), settings);
  if (!opened) return write_error(path, opened.error());
  Exporter exporter = std::move(opened).value();
  VLOG_INFO(kTarget, "exporting timeline", {"frames", T.frames}, {"width", settings.width},
            {"height", settings.height}, {"fps_num", settings.fps_num}, {"fps_den", settings.fps_den},
            {"crf", static_cast<unsigned>(settings.crf)}, {"audio", plan.has_value()}, {"path", path.string()});
  if (!progress(0, T.frames)) return engine_error(EngineError::ExportCancelled{});

  const bool animated = any_keyframed_transform(project);
  const i128 step_num = static_cast<i128>(T.tl_num) * T.out_den;  // ticks per output frame, times tl_den*out_num
  const i128 step_den = static_cast<i128>(T.tl_den) * T.out_num;

  // Threads make the frames: one decodes the layers of frame after frame (or
  // the picture that passes through) while `render_threads` composite the
  // frames before, each with its own GPU side; the frames are put back in
  // order for the encoder. Each thread stops at the first failure, which it
  // hands on, or when the side after it stops.
  // Made frames wait for the encoder in a queue with a place for each
  // compositing thread and one to spare: x264 keeps dozens of frames of its
  // own ahead, so more made frames waiting buy no speed, only memory.
  ResolvedQueue resolved(2);
  InOrder frames(1 + render_threads);
  auto resolve_frames = [&project, &pool, &resolved, &T, animated, step_num, step_den, cpu_yuv] {
    generator_raster::TextContext text;
    composite::CompositeInputs in;
    in.decoder_pool = &pool;
    in.text_context = &text;
    in.cpu_yuv = cpu_yuv;
    const auto canvas = preview::export_canvas(project);
    std::optional<std::pair<std::int64_t, float>> made_at;
    PastClips past(project);
    // Clips whose pictures turned out not to pass through; the compositor takes them.
    std::unordered_set<vm::ClipId> composited;
    auto resolve = [&](std::int64_t t, float f) -> EngineResult<ResolvedFrame> {
      if (const vm::Clip* clip = plain_frame_clip(project, t, f); clip && !composited.count(clip->id)) {
        auto picture = direct_picture(project, pool, *clip, t);
        if (!picture) {
          const auto* media = clip->content.media();
          const vm::MediaSource* src = media ? project.media_source(media->media) : nullptr;
          if (!src) return Err{std::move(picture).error()};
          return read_error(project, *clip, src->path, std::move(picture).error());
        }
        if (*picture) return ResolvedFrame{std::move(picture).value(), std::nullopt};
        composited.insert(clip->id);
      }
      in.sub_tick = f;
      auto layers = composite::composite_frame(project, in, vm::RationalTime{t, project.timeline.frame_rate}, canvas);
      if (!layers) return Err{std::move(layers).error()};
      return ResolvedFrame{nullptr, std::move(layers).value()};
    };
    for (std::uint64_t i = 0; i < T.frames && !resolved.stopped(); ++i) {
      const i128 pos = static_cast<i128>(i) * step_num;
      const std::int64_t t = static_cast<std::int64_t>(std::min<i128>(T.duration - 1, pos / step_den));
      float f = 0.0f;
      if (animated) {
        const i128 rem = pos - static_cast<i128>(t) * step_den;
        f = static_cast<float>(static_cast<double>(rem) / static_cast<double>(step_den));
      }
      EngineResult<ResolvedFrame> item = ResolvedFrame{};  // the frame before again
      try {
        if (!made_at || made_at->first != t || made_at->second != f) {
          past.release_before(t, pool);
          item = resolve(t, f);
          made_at = {t, f};
        }
      } catch (const std::exception& e) {
        item = export_error(std::string("frame ") + std::to_string(i) + " failed: " + e.what());
      }
      const bool failed = !item;
      if (!resolved.put(std::move(item)) || failed) return;
    }
  };
  // Composited frames come back here once the encoder is done with them.
  frame::YuvFramePool made_frames;
  auto render_frames = [&project, &gpu_source, &resolved, &frames, &made_frames, cpu_yuv] {
    const auto canvas = preview::export_canvas(project);
    std::optional<preview::GpuSide> gpu;
    // The compositor draws a frame of pictures in picture and titles over a
    // picture on the processor anyway; drawn here without it, the GPU side,
    // and the graphics driver with its shaders, wait for a frame that needs it.
    vc::ProcessorCompositor processor;
    auto make = [&](ResolvedFrame& r) -> EngineResult<MadeFrame> {
      if (r.picture) return MadeFrame{std::move(r.picture), nullptr};
      if (!r.layers) return MadeFrame{};  // the frame before again
      auto frame = made_frames.take();
      if (!cpu_yuv && !r.layers->empty()) {
        auto drawn = processor.render_yuv(canvas, *r.layers, *frame);
        if (!drawn) return engine_error(EngineError::Preview{drawn.error().to_string()});
        if (*drawn) return MadeFrame{nullptr, made_frames.share(std::move(frame))};
      }
      if (!gpu) {
        auto side = gpu_source();
        if (!side) return Err{std::move(side).error()};
        gpu = *side;
      }
      if (auto done = preview::render_export_layers(*gpu, canvas, *r.layers, cpu_yuv, *frame); !done) {
        return Err{std::move(done).error()};
      }
      return MadeFrame{nullptr, made_frames.share(std::move(frame))};
    };
    for (;;) {
      auto taken = resolved.take();
      if (!taken) return;
      auto& [number, resolved_frame] = *taken;
      EngineResult<MadeFrame> item = MadeFrame{};
      if (!resolved_frame) {
        item = Err{std::move(resolved_frame).error()};
      } else {
        try {
          item = make(*resolved_frame);
        } catch (const std::exception& e) {
          item = export_error(std::string("frame ") + std::to_string(number) + " failed: " + e.what());
        }
      }
      const bool failed = !item;
      if (!frames.put(number, std::move(item)) || failed) {
        resolved.stop();
        return;
      }
    }
  };
  ExportThreads threads(resolved, frames);
  threads.start("export-resolve", resolve_frames);
  for (unsigned k = 0; k < render_threads; ++k) threads.start("export-render" + std::to_string(k), render_frames);

  std::vector<float> span;
  std::int64_t produced = 0;
  MadeFrame last;
  for (std::uint64_t i = 0; i < T.frames;) {
    auto taken = frames.take();
    if (!taken) return export_error("the frame threads stopped early");
    if (!*taken) return changed_meanwhile(project, check, std::move(*taken).error());
    MadeFrame made = std::move(**taken);
    if (!made.picture && !made.yuv) {
      // The same frame again: another reference to the picture, not a copy.
      if (last.picture) {
        made.picture.reset(av_frame_clone(last.picture.get()));
        if (!made.picture) return export_error("out of memory repeating frame " + std::to_string(i));
      }
      made.yuv = last.yuv;
    }
    // A composited frame is encoded from its own planes, not copied first.
    const auto r = made.picture ? exporter.push_picture(made.picture.get())
                                : exporter.push_frame(made.yuv->width, made.yuv->height, made.yuv->y, made.yuv->u,
                                                      made.yuv->v, made.yuv);
    if (!r) return write_error(path, r.error());
    // Kept for a frame that repeats it; the decoder reuses the buffer of a
    // picture once its last reference goes.
    last = std::move(made);
    ++i;
    if (plan) {
      const i128 e128 = static_cast<i128>(i) * export_audio::kExportRate * T.out_den / T.out_num;
      const std::int64_t E = e128 > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                                             : static_cast<std::int64_t>(e128);
      const std::int64_t n = std::max<std::int64_t>(0, E - produced);
      span.assign(2 * static_cast<std::size_t>(n), 0.0f);
      if (auto r = export_audio::render_export_audio(*plan, produced, span); !r) {
        return changed_meanwhile(project, check, std::move(r).error());
      }
      if (auto r = exporter.push_audio(span); !r) return write_error(path, r.error());
      produced = E;
    }
    if (!progress(i, T.frames)) return engine_error(EngineError::ExportCancelled{});
  }
  auto stats = Exporter::finish(std::move(exporter));
  if (!stats) return write_error(path, stats.error());
  // A file replaced keeps the permissions its owner gave it.
  mode_t mode = vantrel_common::temp_file::new_file_mode();
  std::error_code info_ec;
  if (const auto info = vantrel_common::files::status(path, info_ec);
      info && info->kind == vantrel_common::files::Kind::Regular) {
    mode = static_cast<mode_t>(info->permissions & 0777);
  }
  if (const std::error_code ec = temp.commit(path, mode)) {
    // The system's words alone ("File name too long") would not say which file.
    return write_failure(path, ec.message());
  }
  return std::move(stats).value();
}

}  // namespace

EngineResult<ExportStats> run_export(const vm::Project& project, DecoderPool& pool, const preview::GpuSide& gpu,
                                     const fs::path& path, bool cpu_yuv, const ExportOptions& options,
                                     const ProgressCallback& progress) {
  // The engine's one GPU side serves one compositing thread.
  return export_with(
      project, pool, [&gpu]() -> EngineResult<preview::GpuSide> { return gpu; }, 1, path, cpu_yuv, options, progress);
}

EngineResult<ExportStats> export_project(const vm::Project& project, const fs::path& path, bool cpu_yuv,
                                         const ExportOptions& options, const ProgressCallback& progress) {
  // One GPU side for each compositing thread, made on that thread when first
  // needed; gone once the export has joined its threads.
  struct Side {
    std::optional<vc::gpu::GpuContext> context;
    std::optional<vc::Compositor> compositor;
  };
  std::mutex sides_mutex;
  std::deque<Side> sides;
  auto gpu_source = [&]() -> EngineResult<preview::GpuSide> {
    auto g = vc::gpu::GpuContext::create();
    if (!g) return export_error(g.error().to_string());
    Side& side = [&]() -> Side& {
      std::lock_guard lock(sides_mutex);
      return sides.emplace_back();
    }();
    side.context.emplace(std::move(g).value());
    auto c = vc::Compositor::create(*side.context);
    if (!c) return export_error(c.error().to_string());
    side.compositor.emplace(std::move(c).value());
    return preview::GpuSide{&*side.context, &*side.compositor};
  };
  // Software rendering composites a frame on several threads but leaves cores
  // idle between its passes and while the frame is read back and converted;
  // two frames at once keep them busy. One where there are few cores to share.
  // The processors this export may use, not the machine's: under `taskset`
  // or a container's limit, a second compositing thread (and its GPU side's
  // buffers) only waits for the first.
  const unsigned processors = vantrel_common::usable_processors();
  const unsigned render_threads = processors >= 4 ? 2 : 1;
  // The encoder takes a frame far more slowly than two threads decode one,
  // and every further frame thread of a decoder holds a picture of its own:
  // with a decoder per video layer, the usual count costs memory and buys no speed.
  // On fewer than four processors the encoder keeps them busy: a second frame
  // thread of a decoder would only hold more pictures while it waits.
  DecoderPool pool = DecoderPool::with_hw_accel(vantrel_decoder::video::HwAccel::Auto,
                                                processors >= 4 ? kExportDecodeThreads : 1);
  return export_with(project, pool, gpu_source, render_threads, path, cpu_yuv, options, progress);
}

}  // namespace vantrel_engine::export_
