#include "vantrel_engine/composite.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <vantrel_common/log.hpp>
#include <vantrel_compositor/compositor.hpp>
#include <vantrel_engine/picture_time.hpp>
#include <vantrel_engine/debug.hpp>
#include <vantrel_engine/frame.hpp>
#include <vantrel_cache/diskcache/manifest.hpp>

namespace vantrel_engine::composite {

namespace vm = vantrel_models;
namespace vc = vantrel_compositor;
using vantrel_common::Err;

namespace {
constexpr const char* kTarget = "vantrel_engine::composite";

EngineResult<std::optional<Layer>> no_layer() { return std::optional<Layer>{}; }

Err<EngineError> preview_error(std::string text) { return engine_error(EngineError::Preview{std::move(text)}); }

// Steps shared by the layers and the UI's overlay: the fit, the anchor turned with
// the layer, whole-pixel edges when unrotated. 32-bit floats throughout.
CanvasPlacement place(const vm::TransformSample& s, float sw, float sh, bool fit, const vm::CropRect& crop,
                      std::uint32_t canvas_w, std::uint32_t canvas_h) {
  const float W = static_cast<float>(canvas_w), H = static_cast<float>(canvas_h);
  const float cw = crop.w * sw, ch = crop.h * sh;
  float f = 1.0f;
  if (fit && cw > 0.0f && ch > 0.0f) f = std::min(W / cw, H / ch);
  CanvasPlacement p;
  p.width = f * s.scale * cw;
  p.height = f * s.scale * ch;
  p.angle = s.rotation * 0.017453292f;
  const float base_x = s.position_x * W + W / 2.0f;
  const float base_y = s.position_y * H + H / 2.0f;
  const float ox = (0.5f - s.anchor_x) * p.width;
  const float oy = (0.5f - s.anchor_y) * p.height;
  const float c = std::cos(p.angle), sn = std::sin(p.angle);
  p.center_x = base_x + (ox * c - oy * sn);
  p.center_y = base_y + (ox * sn + oy * c);
  if (s.rotation == 0.0f) {
    p.center_x = std::round(p.center_x - p.width / 2.0f) + p.width / 2.0f;
    p.center_y = std::round(p.center_y - p.height / 2.0f) + p.height / 2.0f;
  }
  p.opacity = std::clamp(s.opacity, 0.0f, 1.0f);
  return p;
}

vc::LayerPlacement to_layer_placement(const CanvasPlacement& p, std::array<float, 4> uv) {
  vc::LayerPlacement l;
  l.center = {p.center_x, p.center_y};
  l.size = {p.width, p.height};
  l.angle = p.angle;
  l.opacity = p.opacity;
  l.uv_rect = uv;
  return l;
}

std::int64_t clamp_tick(std::int64_t t, std::int64_t lo, std::int64_t hi) { return std::max(lo, std::min(t, hi)); }

// A transition a clip takes part in at a tick: the two clips it joins, the
// tick each of them shows (held at its own last or first frame past the cut)
// and how far the transition has run.
struct ActiveTransition {
  const vm::Transition* transition;
  const vm::Clip* left;
  const vm::Clip* right;
  vm::RationalTime left_tick;
  vm::RationalTime right_tick;
  float progress;
};

// Whether `b` goes on where `a` stops, as the two parts of a split do: `b`
// starts where `a` ends and shows the same content, its source range
// following on from `a`'s in the direction they play, at the same speed.
bool continues(const vm::Clip& a, const vm::Clip& b) {
  if (a.timeline.end_value() != b.timeline.start.value) return false;
  if (a.speed != b.speed || a.reversed != b.reversed) return false;
  const auto* ma = a.content.media();
  const auto* mb = b.content.media();
  if (ma == nullptr || mb == nullptr) {
    return ma == nullptr && mb == nullptr && a.content == b.content;
  }
  if (ma->media != mb->media || ma->source.start.rate != mb->source.start.rate) return false;
  const vm::TimeRange& first = a.reversed ? mb->source : ma->source;
  const vm::TimeRange& then = a.reversed ? ma->source : mb->source;
  return vm::checked_add_ticks(first.start.value, first.duration.value) == then.start.value;
}

// The clip of the run that `end` closes (going back) or opens (going on)
// that covers tick `t`: a transition over a cut blends what each side
// shows there, and a side split inside the transition still shows it.
// `end` itself when no part of its run covers `t`.
const vm::Clip* side_at(const vm::Track& track, const vm::Clip* end, std::int64_t t, bool back) {
  const vm::Clip* c = end;
  while (back ? t < c->timeline.start.value : t >= c->timeline.end_value()) {
    const std::int64_t next_tick = back ? c->timeline.start.value - 1 : c->timeline.end_value();
    auto n = track.clip_at(vm::RationalTime{next_tick, c->timeline.start.rate});
    if (!n || *n == nullptr || *n == c || !(back ? continues(**n, *c) : continues(*c, **n))) break;
    c = *n;
  }
  return c;
}

// The transition is centred on the cut between its two clips, which must
// touch; a transition naming a missing clip ends the search, as it always has.
std::optional<ActiveTransition> transition_at(const vm::Track& track, const vm::Clip& clip,
                                              const vm::RationalTime& tick) {
  for (const auto& tr : track.transitions) {
    const vm::Clip* left = track.clip(tr.left);
    const vm::Clip* right = track.clip(tr.right);
    if (tr.left != clip.id && tr.right != clip.id && (!left || !right)) continue;
    if (!left || !right) return std::nullopt;
    const std::int64_t J = left->timeline.end_value();
    if (J != right->timeline.start.value) continue;
    const std::int64_t K = tr.duration;
    const std::int64_t M = J - K / 2;
    const std::int64_t t = tick.value;
    if (!(M <= t && t < M + K)) continue;
    const vm::Clip* from = side_at(track, left, t, true);
    const vm::Clip* to = side_at(track, right, t, false);
    if (clip.id != from->id && clip.id != to->id && clip.id != tr.left && clip.id != tr.right) continue;
    return ActiveTransition{&tr,
                            from,
                            to,
                            {clamp_tick(t, from->timeline.start.value, from->timeline.end_value() - 1), tick.rate},
                            {clamp_tick(t, to->timeline.start.value, to->timeline.end_value() - 1), tick.rate},
                            std::clamp(static_cast<float>(t - M) / static_cast<float>(K), 0.0f, 1.0f)};
  }
  return std::nullopt;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> cache_frame_size(std::uint32_t w, std::uint32_t h) {
  if (h <= 720) return {w + (w % 2), h + (h % 2)};
  double scaled = std::round(static_cast<double>(w) * (720.0 / static_cast<double>(h)));
  scaled = std::clamp(scaled, 0.0, 4294967295.0);
  auto w2 = static_cast<std::uint32_t>(scaled);
  if (w2 < 3) w2 = 2;
  return {w2 + (w2 % 2), 720};
}

namespace {

constexpr std::uint64_t kLargestSide = std::numeric_limits<std::uint32_t>::max() - 1;

std::pair<std::uint32_t, std::uint32_t> to_sides(std::uint64_t w, std::uint64_t h) {
  return {static_cast<std::uint32_t>(std::min(w, kLargestSide)), static_cast<std::uint32_t>(std::min(h, kLargestSide))};
}

// The picture an automatic canvas takes its size from: the first clip, in
// time, of the first shown video track with one (the main lane comes first),
// whose media is a moving picture. Hidden tracks and still images do not
// count, and one clip's size is taken whole, never one clip's width with
// another's height.
std::optional<std::pair<std::uint32_t, std::uint32_t>> framing_video_size(const vm::Project& project) {
  const auto& tl = project.timeline;
  for (const vm::TrackId id : tl.order) {
    const vm::Track* track = tl.track(id);
    if (!track || track->kind != vm::TrackKind::Video || !track->enabled) continue;
    for (const vm::Clip* clip : track->sorted_clips()) {
      const auto* media = clip->content.media();
      if (!media) continue;
      const vm::MediaSource* src = project.media_source(media->media);
      if (!src || src->is_image || src->width == 0 || src->height == 0) continue;
      return std::pair{src->width, src->height};
    }
  }
  return std::nullopt;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> canvas_for_aspect(vm::CanvasAspect aspect, std::uint32_t width,
                                                          std::uint32_t height) {
  const std::uint64_t m = std::min(width, height);
  std::uint64_t w = width, h = height;
  switch (aspect) {
    case vm::CanvasAspect::Auto: break;
    case vm::CanvasAspect::Wide16x9: w = 16 * m / 9; h = m; break;
    case vm::CanvasAspect::Tall9x16: w = m; h = 16 * m / 9; break;
    case vm::CanvasAspect::Square1x1: w = m; h = m; break;
    case vm::CanvasAspect::Portrait4x5: w = m; h = 5 * m / 4; break;
    case vm::CanvasAspect::Cinema21x9: w = 21 * m / 9; h = m; break;
  }
  return to_sides(w + w % 2, h + h % 2);
}

std::pair<std::uint32_t, std::uint32_t> composite_canvas_size(const vm::Project& project) {
  const auto [W, H] = framing_video_size(project).value_or(std::pair{1920u, 1080u});
  return canvas_for_aspect(project.timeline.canvas.aspect, W, H);
}

std::pair<std::uint32_t, std::uint32_t> export_frame_size(vm::CanvasAspect aspect, std::uint32_t canvas_width,
                                                          std::uint32_t canvas_height,
                                                          std::optional<std::uint32_t> target) {
  const auto even_down = [](std::uint64_t v) { return std::max<std::uint64_t>(v, 2) & ~std::uint64_t{1}; };
  if (!target) return to_sides(even_down(canvas_width), even_down(canvas_height));
  // The named size is the short side, so a portrait canvas keeps its
  // orientation: "1080p" of a 9:16 canvas is 1080 wide.
  const std::uint64_t s = even_down(*target);
  if (aspect != vm::CanvasAspect::Auto) {
    const auto side = static_cast<std::uint32_t>(s);
    return canvas_for_aspect(aspect, side, side);
  }
  const std::uint64_t shorter = std::min(canvas_width, canvas_height), longer = std::max(canvas_width, canvas_height);
  if (shorter == 0) return to_sides(s, s);
  const auto scaled = static_cast<std::uint64_t>(static_cast<unsigned __int128>(longer) * s / shorter);
  const std::uint64_t other = std::max<std::uint64_t>(scaled + scaled % 2, 2);
  return canvas_width >= canvas_height ? to_sides(other, s) : to_sides(s, other);
}

CanvasPlacement placement_for_media_clip(const vm::TransformSample& sample, std::uint32_t sw, std::uint32_t sh,
                                         const vm::CropRect& crop, std::uint32_t cw, std::uint32_t ch) {
  return place(sample, static_cast<float>(sw), static_cast<float>(sh), true, crop, cw, ch);
}

CanvasPlacement placement_for_generated_clip(const vm::TransformSample& sample, std::uint32_t rw, std::uint32_t rh,
                                             const vm::CropRect& crop, std::uint32_t cw, std::uint32_t ch) {
  return place(sample, static_cast<float>(rw), static_cast<float>(rh), false, crop, cw, ch);
}

std::optional<LayerEffect> layer_effect_for_instance(const vm::EffectInstance& instance, double sample_time) {
  const vm::EffectDef* def = vm::effect_def(instance.effect_id);
  if (!def) return std::nullopt;
  LayerEffect e;
  e.effect_id = instance.effect_id;
  e.params.fill(0.0f);
  for (const auto& p : def->params) {
    const float value = instance.param_value_at(p.id, sample_time).value_or(p.default_value);
    if (auto slot = vc::lookup_effect_param(instance.effect_id, p.id); slot && *slot < e.params.size()) {
      e.params[*slot] = value;
    }
  }
  return e;
}

namespace {

// A video clip's frame at a tick: the stream time to decode and, once leased
// from the pool, the clip's decoder. Made and leased on the pool's thread; the
// decode itself touches only this decoder (and the frame cache, which locks),
// so the layers of one frame can decode at once.
struct PendingFrame {
  vm::ClipId clip;
  vm::MediaId media;
  std::int64_t pts = 0;
  std::uint64_t key = 0;
  std::uint32_t width = 0, height = 0;  // the size kept in the frame cache
  std::filesystem::path path;
  // Known before a decoder is open once one of the file was.
  std::optional<vantrel_decoder::video::PictureColours> colours;
  vantrel_decoder::video::VideoDecoder* decoder = nullptr;
};

// Where the clip's frame is in its file, from the media's keyframe index: no
// decoder is opened yet, so a clip whose picture another layer decodes needs none.
EngineResult<PendingFrame> plan_media_frame(const vm::Project& project, const FrameCache* cache, DecoderPool& pool,
                                            const vm::Clip& clip, const vm::RationalTime& tick) {
  auto source_time = clip.source_time_at(tick);
  if (!source_time) return model_error(source_time.error());
  if (!*source_time) return preview_error("timeline position outside clip");
  const auto* media = clip.content.media();
  if (!media) return preview_error("clip has no backing media");
  const vm::MediaSource* src = project.media_source(media->media);
  if (!src) return model_error(vm::ProjectError(vm::ProjectError::UnknownMedia{media->media}));

  auto fingerprint = vantrel_cache::diskcache::SourceFingerprint::of_path(src->path);
  if (!fingerprint) return engine_error(EngineError::Io::from(fingerprint.error()));

  auto index = pool.keyframe_index(media->media, src->path);
  if (!index) return Err{std::move(index).error()};
  const std::int64_t pts = clip_picture_ticks(clip, tick, **source_time, **index);
  std::uint32_t tw = src->width, th = src->height;
  if (cache) std::tie(tw, th) = cache_frame_size(src->width, src->height);
  return PendingFrame{clip.id,    media->media, pts, fingerprint->key(), tw, th, src->path,
                      pool.colours(media->media, src->path), nullptr};
}

// The colours of the frames of a file of these colours: its own, or BT.709
// SDR where the decoder maps them.
vantrel_decoder::video::PictureColours shown_colours(const vantrel_decoder::video::PictureColours& file) {
  return file.needs_mapping() ? vantrel_decoder::video::kMappedColours : file;
}

// The frame cache's key of the file's pictures: the pictures of a file that
// is mapped to SDR are kept apart from any kept of it as stored.
std::uint64_t picture_key(const PendingFrame& job) {
  constexpr std::uint64_t kMapped = 0x9e3779b97f4a7c15ull;
  return job.colours && job.colours->needs_mapping() ? job.key ^ kMapped : job.key;
}

// The frame from the cache, without a decoder: a clip whose frames were all
// seen before needs none open (opening one costs as much as drawing a frame).
std::optional<vantrel_decoder::video::VideoFrame> cached_media_frame(const FrameCache* cache,
                                                                     const PendingFrame& job) {
  if (!cache || !job.colours) return std::nullopt;
  auto bytes = cache->get(picture_key(job), job.pts);
  if (!bytes) return std::nullopt;
  auto frame = frame::unpack_cached_yuv420p(*bytes, job.width, job.height);
  if (!frame) return std::nullopt;
  const auto shown = shown_colours(*job.colours);
  frame->full_range = shown.full_range;
  frame->matrix = shown.matrix;
  return std::move(frame).value();
}

EngineResult<void> lease_decoder(DecoderPool& pool, PendingFrame& job) {
  auto lease = pool.get_or_open(job.clip, job.media, job.path);
  if (!lease) return Err{std::move(lease).error()};
  job.decoder = &lease->decoder;
  return {};
}

EngineResult<vantrel_decoder::video::VideoFrame> decode_media_frame(const FrameCache* cache, PendingFrame& job) {
  const vantrel_decoder::video::PictureColours colours = job.decoder->frame_colours();
  const bool known = job.colours.has_value();
  if (!known) job.colours = job.decoder->colours();
  const auto t0 = std::chrono::steady_clock::now();
  // With the colours known before the lease, the cache was asked then and
  // missed; only a file's first decoder can still find its frame there.
  if (!known) {
    if (auto hit = cached_media_frame(cache, job)) {
      VLOG_DEBUG(kTarget, "preview frame cache hit",
                 {"us", static_cast<std::uint64_t>(ms_since(t0) * 1000.0)}, {"pts", job.pts});
      return std::move(*hit);
    }
  }
  // With a cache the frame is wanted at the cache's size only: the decoder
  // scales it from its own buffer instead of handing over a full-size copy.
  auto decoded = cache ? job.decoder->frame_at(job.pts, job.width, job.height) : job.decoder->frame_at(job.pts);
  if (!decoded) return engine_error(EngineError(std::move(decoded).error()));
  if (!*decoded) return preview_error("decoder returned no frame");
  vantrel_decoder::video::VideoFrame frame = std::move(**decoded);
  VLOG_DEBUG(kTarget, "decoded media frame", {"ms", ms_since(t0)}, {"pts", frame.pts});
  if (cache) {
    if (auto bytes = frame::pack_yuv420p(frame)) cache->put(picture_key(job), job.pts, std::move(bytes).value());
  }
  frame.full_range = colours.full_range;
  frame.matrix = colours.matrix;
  return frame;
}

// Frames decoded ahead of the layers that show them, by clip, with the tick
// each was decoded for.
struct DecodedFrame {
  std::int64_t tick = 0;
  EngineResult<vantrel_decoder::video::VideoFrame> frame;
};
using Decoded = std::unordered_map<vm::ClipId, DecodedFrame>;

}  // namespace

EngineResult<vantrel_decoder::video::VideoFrame> media_frame_for_clip(const vm::Project& project,
                                                                      const FrameCache* cache, DecoderPool& pool,
                                                                      const vm::Clip& clip,
                                                                      const vm::RationalTime& tick) {
  auto job = plan_media_frame(project, cache, pool, clip, tick);
  if (!job) return Err{std::move(job).error()};
  if (auto hit = cached_media_frame(cache, *job)) return std::move(*hit);
  if (auto leased = lease_decoder(pool, *job); !leased) return Err{std::move(leased).error()};
  return decode_media_frame(cache, *job);
}

namespace {

EngineResult<std::optional<Layer>> resolve_clip_with(const vm::Project& project, const CompositeInputs& in,
                                                     const vm::Clip& clip, const vm::RationalTime& tick,
                                                     std::uint32_t canvas_w, std::uint32_t canvas_h,
                                                     Decoded* decoded);

}  // namespace

EngineResult<std::optional<Layer>> resolve_clip(const vm::Project& project, const CompositeInputs& in,
                                                const vm::Clip& clip, const vm::RationalTime& tick,
                                                std::uint32_t canvas_w, std::uint32_t canvas_h) {
  return resolve_clip_with(project, in, clip, tick, canvas_w, canvas_h, nullptr);
}

namespace {

// The picture of a media clip as layer content, with its size.
EngineResult<void> media_content(const vm::Project& project, const CompositeInputs& in, const vm::Clip& clip,
                                 const vm::MediaSource& src, const vm::RationalTime& tick, Decoded* decoded,
                                 Layer& layer, float& sw, float& sh) {
  if (src.is_image) {
    auto still = in.decoder_pool->get_still(clip.content.media()->media, src.path);
    if (!still) return Err{std::move(still).error()};
    layer.content = vc::LayerContent::Rgba{still->pixels, still->width, still->height};
    sw = static_cast<float>(still->width);
    sh = static_cast<float>(still->height);
    return {};
  }
  EngineResult<vantrel_decoder::video::VideoFrame> frame = preview_error("decoder returned no frame");
  auto ahead = decoded ? decoded->find(clip.id) : Decoded::iterator{};
  if (decoded && ahead != decoded->end() && ahead->second.tick == tick.value) {
    frame = std::move(ahead->second.frame);
    decoded->erase(ahead);
  } else {
    frame = media_frame_for_clip(project, in.frame_cache, *in.decoder_pool, clip, tick);
  }
  if (!frame) return Err{std::move(frame).error()};
  if (in.cpu_yuv) {
    auto rgba = frame::video_frame_to_rgba(*frame);
    if (!rgba) return Err{std::move(rgba).error()};
    sw = static_cast<float>(rgba->width);
    sh = static_cast<float>(rgba->height);
    layer.content = vc::LayerContent::Rgba{
        std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba->pixels)), rgba->width, rgba->height};
    return {};
  }
  auto planes = frame::video_frame_to_yuv_planes(std::move(*frame));
  if (!planes) return Err{std::move(planes).error()};
  sw = static_cast<float>(planes->width);
  sh = static_cast<float>(planes->height);
  layer.content = std::move(planes).value();
  return {};
}

EngineResult<std::optional<Layer>> resolve_clip_with(const vm::Project& project, const CompositeInputs& in,
                                                     const vm::Clip& clip, const vm::RationalTime& tick,
                                                     std::uint32_t canvas_w, std::uint32_t canvas_h,
                                                     Decoded* decoded) {
  const double s = clip.local_tick(static_cast<double>(tick.value) + static_cast<double>(in.sub_tick));
  const vm::TransformSample sample = in.transform_override && in.transform_override->clip == clip.id
                                         ? in.transform_override->sample
                                         : clip.transform.sample(s);
  std::array<float, 4> uv{clip.crop.x, clip.crop.y, clip.crop.x + clip.crop.w, clip.crop.y + clip.crop.h};
  if (clip.flip_h) std::swap(uv[0], uv[2]);
  if (clip.flip_v) std::swap(uv[1], uv[3]);

  std::vector<LayerEffect> effects;
  for (const auto& inst : clip.effects) {
    if (auto e = layer_effect_for_instance(inst, s)) effects.push_back(std::move(*e));
  }

  Layer layer;
  float sw = 0, sh = 0;
  bool fit = true;
  bool solid = false;
  if (const auto* media = clip.content.media()) {
    const vm::MediaSource* src = project.media_source(media->media);
    if (!src) return model_error(vm::ProjectError(vm::ProjectError::UnknownMedia{media->media}));
    // A media whose file is gone or no longer holds the picture its clips
    // take leaves its place on the canvas to the layers beneath; one that
    // lost only its sound is drawn.
    if (in.missing) {
      if (const auto fault = in.missing->find(media->media); fault != in.missing->end() && fault->second.picture_lost) {
        return no_layer();
      }
    }
    auto read = media_content(project, in, clip, *src, tick, decoded, layer, sw, sh);
    if (!read) {
      if (read.error().is<EngineError::Project>()) return Err{std::move(read).error()};
      // A picture that cannot be read is drawn as a missing media is, and
      // every other layer of the frame still is.
      if (in.unreadable) {
        if (in.unreadable->insert(media->media).second) {
          VLOG_DEBUG(kTarget, "layer drawn as missing media: " + read.error().to_string(), {"clip", clip.id.value},
                     {"path", src->path.string()});
        }
        return no_layer();
      }
      return engine_error(EngineError::UnreadableMedia{media_check::clip_text(project, clip), src->path.string(),
                                                       media_check::read_cause(read.error())});
    }
  } else {
    const vm::Generator& gen = in.generator_override && in.generator_override->clip == clip.id
                                   ? in.generator_override->generator
                                   : clip.content.generated()->generator;
    if (gen.is<vm::Generator::Text>() || gen.is<vm::Generator::Shape>()) {
      auto raster = generator_raster::rasterize_generator(*in.text_context, gen, canvas_w, canvas_h);
      if (!raster) {
        VLOG_DEBUG(kTarget, "generator produced no raster", {"generator", debug_string(gen)});
        return no_layer();
      }
      layer.content = vc::LayerContent::Rgba{
          raster->pixels, raster->width, raster->height,
          vc::LayerContent::Rgba::Box{raster->ink_x, raster->ink_y, raster->ink_width, raster->ink_height}};
      sw = static_cast<float>(raster->width);
      sh = static_cast<float>(raster->height);
      fit = false;
    } else if (const auto* sc = gen.get_if<vm::Generator::SolidColor>()) {
      layer.content = vc::LayerContent::Solid{sc->rgba};
      sw = static_cast<float>(canvas_w);
      sh = static_cast<float>(canvas_h);
      solid = true;
    } else if (gen.is<vm::Generator::Adjustment>()) {
      layer.content = vc::LayerContent::Adjustment{};
      layer.placement = vc::LayerPlacement{};
      layer.placement.opacity = std::clamp(sample.opacity, 0.0f, 1.0f);
      return std::optional<Layer>(std::move(layer).with_effects(std::move(effects)));
    } else {
      VLOG_DEBUG(kTarget, "skipping unsupported generator for composite", {"generator", debug_string(gen)});
      return no_layer();
    }
  }
  const CanvasPlacement p = place(sample, sw, sh, fit, clip.crop, canvas_w, canvas_h);
  layer.placement = to_layer_placement(p, solid ? std::array<float, 4>{0, 0, 1, 1} : uv);
  return std::optional<Layer>(std::move(layer).with_effects(std::move(effects)));
}

bool is_video_clip(const vm::Project& project, const vm::Clip& clip) {
  const auto* media = clip.content.media();
  if (!media) return false;
  const vm::MediaSource* src = project.media_source(media->media);
  return src && !src->is_image;
}

// The video clips shown at a tick (both sides of a transition), bottom first.
EngineResult<std::vector<std::pair<const vm::Clip*, vm::RationalTime>>> video_clips_at(const vm::Project& project,
                                                                                      const vm::RationalTime& tick) {
  std::vector<std::pair<const vm::Clip*, vm::RationalTime>> out;
  const auto& tl = project.timeline;
  for (const vm::TrackId id : tl.order) {
    const vm::Track* track = tl.track(id);
    if (!track || track->kind == vm::TrackKind::Audio || !track->enabled) continue;
    auto under = track->clip_at(tick);
    if (!under) return model_error(under.error());
    const vm::Clip* clip = *under;
    if (!clip) continue;
    if (const auto tr = transition_at(*track, *clip, tick)) {
      if (is_video_clip(project, *tr->left)) out.emplace_back(tr->left, tr->left_tick);
      if (is_video_clip(project, *tr->right)) out.emplace_back(tr->right, tr->right_tick);
      continue;
    }
    if (is_video_clip(project, *clip)) out.emplace_back(clip, tick);
  }
  return out;
}

// Decodes the video layers of a frame ahead of making them. A picture that
// several layers show (the same file at the same time: a clip over a blurred
// copy of itself, a picture in picture of the same footage) is decoded once.
// Different pictures decode side by side, one thread each beside this one:
// seeking a layer from its keyframe takes as long as many frames, and the
// layers of one frame need not wait for each other. Leasing the decoders stays
// on this thread, and only the clip that decodes a shared picture has its
// decoder opened. A clip that cannot be set up is left out here and fails, in
// its turn, where its layer is made.
Decoded decode_layers(const vm::Project& project, const CompositeInputs& in, const vm::RationalTime& tick) {
  Decoded decoded;
  auto clips = video_clips_at(project, tick);
  if (!clips || clips->size() < 2 || clips->size() > DecoderPool::kMaxDecoders) return decoded;
  struct Job {
    PendingFrame frame;
    std::vector<vm::ClipId> clips;
  };
  std::vector<Job> jobs;
  std::unordered_map<vm::ClipId, std::int64_t> ticks;
  for (const auto& [clip, at] : *clips) {
    auto pending = plan_media_frame(project, in.frame_cache, *in.decoder_pool, *clip, at);
    if (!pending) continue;
    ticks[clip->id] = at.value;
    auto same = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) {
      return j.frame.key == pending->key && j.frame.pts == pending->pts && j.frame.width == pending->width &&
             j.frame.height == pending->height && j.frame.path == pending->path;
    });
    if (same != jobs.end()) {
      same->clips.push_back(clip->id);
    } else {
      jobs.push_back(Job{std::move(pending).value(), {clip->id}});
    }
  }
  for (std::size_t i = 0; i < jobs.size();) {
    if (auto hit = cached_media_frame(in.frame_cache, jobs[i].frame)) {
      for (const vm::ClipId c : jobs[i].clips) decoded.emplace(c, DecodedFrame{ticks[c], *hit});
      jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (lease_decoder(*in.decoder_pool, jobs[i].frame)) {
      ++i;
    } else {
      jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  std::vector<std::optional<EngineResult<vantrel_decoder::video::VideoFrame>>> results(jobs.size());
  auto run = [&](std::size_t i) {
    try {
      results[i].emplace(decode_media_frame(in.frame_cache, jobs[i].frame));
    } catch (const std::exception& e) {
      results[i].emplace(preview_error(std::string("decoding failed: ") + e.what()));
    }
  };
  std::vector<std::thread> threads;
  if (jobs.size() > 1) {
    threads.reserve(jobs.size() - 1);
    try {
      for (std::size_t i = 1; i < jobs.size(); ++i) threads.emplace_back(run, i);
    } catch (const std::system_error&) {
      // No thread to spare: the rest decode here, one after another.
    }
  }
  for (std::size_t i = threads.size() + 1; i < jobs.size(); ++i) run(i);
  if (!jobs.empty()) run(0);
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    for (std::size_t c = 1; c < jobs[i].clips.size(); ++c) {
      decoded.emplace(jobs[i].clips[c], DecodedFrame{ticks[jobs[i].clips[c]], *results[i]});
    }
    decoded.emplace(jobs[i].clips.front(), DecodedFrame{ticks[jobs[i].clips.front()], std::move(*results[i])});
  }
  return decoded;
}

}  // namespace

EngineResult<std::vector<Layer>> composite_frame(const vm::Project& project, const CompositeInputs& in,
                                                 const vm::RationalTime& tick, const CanvasSpec& canvas) {
  std::vector<Layer> layers;
  if (in.decoder_pool) in.decoder_pool->start_frame();
  Decoded decoded = decode_layers(project, in, tick);
  const auto& tl = project.timeline;
  for (const vm::TrackId id : tl.order) {
    const vm::Track* track = tl.track(id);
    if (!track || track->kind == vm::TrackKind::Audio || !track->enabled) continue;
    auto under = track->clip_at(tick);
    if (!under) return model_error(under.error());
    const vm::Clip* clip = *under;
    if (!clip) continue;

    if (const auto tr = transition_at(*track, *clip, tick)) {
      auto from = resolve_clip_with(project, in, *tr->left, tr->left_tick, canvas.width, canvas.height, &decoded);
      if (!from) return Err{std::move(from).error()};
      auto to = resolve_clip_with(project, in, *tr->right, tr->right_tick, canvas.width, canvas.height, &decoded);
      if (!to) return Err{std::move(to).error()};
      if (*from && *to) {
        Layer l;
        l.content = vc::LayerContent::Transition(tr->transition->transition_id, std::move(**from), std::move(**to),
                                                 tr->progress);
        l.placement = vc::LayerPlacement{};
        l.placement.center = {0, 0};
        l.placement.size = {0, 0};
        layers.push_back(std::move(l));
        continue;
      }
    }
    auto layer = resolve_clip_with(project, in, *clip, tick, canvas.width, canvas.height, &decoded);
    if (!layer) return Err{std::move(layer).error()};
    if (*layer) layers.push_back(std::move(**layer));
  }
  return layers;
}

}  // namespace vantrel_engine::composite
