/*
 * Holds the preview side's long-lived resources and the Engine methods that draw with them. A
 * frame request gets those resources through media_of, wraps them in composite inputs together
 * with the current media faults, and hands both to the preview renderer. check_media keeps those
 * faults up to date and drops the decoders of changed files, so frames drawn after it work from
 * its findings. Generator footprints are measured here too, and kept between calls because drawing
 * text only to measure it is costly.
 */
#include "vantrel_engine/engine_media.hpp"

#include <unordered_set>

#include <vantrel_common/files.hpp>
#include <vantrel_common/log.hpp>
#include <vantrel_engine/composite.hpp>
#include <vantrel_engine/import.hpp>
#include <vantrel_engine/preview.hpp>

namespace vantrel_engine {

namespace vm = vantrel_models;
using vantrel_common::Err;

EngineResult<std::unique_ptr<EngineMedia>> EngineMedia::create(const EngineOptions& options) {
  namespace dc = vantrel_cache::diskcache;
  // Both arms of the conditional must have one type, so the cache without a disk is wrapped in a
  // Result that already holds its value; only the opened cache can take the error return below.
  auto cache = options.disk_cache ? dc::FrameCache::open(options.cache_dir, options.cache_budget_bytes)
                                  : vantrel_common::Result<dc::FrameCache, dc::CacheError>(dc::FrameCache::without_disk());
  if (!cache) return engine_error(EngineError::Io{cache.error().io().message()});
  auto gpu = vantrel_compositor::gpu::GpuContext::create();
  if (!gpu) return engine_error(EngineError::Io{gpu.error().to_string()});
  auto compositor = vantrel_compositor::Compositor::create(*gpu);
  if (!compositor) return engine_error(EngineError::Io{compositor.error().to_string()});
  return std::unique_ptr<EngineMedia>(
      new EngineMedia(std::move(cache).value(), std::move(gpu).value(), std::move(compositor).value()));
}

// Gathers the clips of every track in the timeline's order and keeps decoders for those alone, so
// a clip moved to another track keeps its decoder and a deleted one loses it.
void EngineMedia::prune_decoders(const vm::Project& project) {
  std::unordered_set<vm::ClipId> alive;
  for (const vm::TrackId id : project.timeline.order) {
    const vm::Track* track = project.timeline.track(id);
    if (!track) continue;
    for (const auto& [cid, clip] : track->clips_iter()) alive.insert(cid);
  }
  decoder_pool.retain(alive);
}

void EngineMedia::forget_media_file(const vm::MediaSource& media) {
  decoder_pool.forget_file(media.id, media.path);
  std::error_code ec;
  // The decoders are already dropped by now, even for a file that is gone; only registration needs
  // a file that can be looked up.
  if (!vantrel_common::files::status(media.path, ec)) return;
  if (auto r = import::register_media(&cache, media); !r) {
    VLOG_WARN("vantrel_engine::engine", "changed media not registered with the frame cache",
              {"error", r.error().to_string()}, {"path", media.path.string()});
  }
}

namespace {
// The cast gives null both when the engine has no media object and when it has one of another
// type, so one error covers both. The pointer is borrowed from the engine.
EngineResult<EngineMedia*> media_of(const Engine& engine) {
  auto* m = dynamic_cast<EngineMedia*>(engine.media());
  if (!m) return engine_error(EngineError::Preview{"the engine has no media resources"});
  return m;
}

// The preview side's inputs: through the frame cache, with the engine's decoders.
composite::CompositeInputs preview_inputs(EngineMedia& media, bool cpu_yuv) {
  // The inputs only point into media, which must outlive them.
  composite::CompositeInputs in;
  in.frame_cache = &media.cache;
  in.decoder_pool = &media.decoder_pool;
  in.text_context = &media.text_context;
  in.cpu_yuv = cpu_yuv;
  return in;
}
}  // namespace

Engine::MediaLook Engine::check_media() {
  // Taken as a copy, since the refresh may alter the faults it is compared with at the end.
  const media_check::MediaFaults before = media_check_.faults();
  MediaLook look;
  look.files_changed = media_check_.refresh(project_);
  for (const vm::MediaId id : look.files_changed) {
    // Lets preview_frame warn again if the changed file still cannot be read.
    unreadable_told_.erase(id);
    const vm::MediaSource* source = project_.media_source(id);
    if (media_ && source) media_->forget_media_file(*source);
    // A file of another length at the media's own path that still holds
    // every clip (a longer render, say) is taken as a relink takes a file:
    // the media lasts what the file lasts, so a trim reaches its end.
    const vm::MediaSource* found = media_check_.probed(id);
    if (!source || !found || media_check_.faults().contains(id) || found->duration == source->duration) continue;
    VLOG_INFO("vantrel_engine::engine", "a media takes the length of its changed file", {"media", id.value},
              {"path", source->path.string()});
    project_.media.at(id).duration = found->duration;
    // Counted per media: two files that change length in one look raise the revision by 2.
    revision_ += 1;
  }
  look.faults_changed = media_check_.faults() != before;
  return look;
}

EngineResult<vantrel_compositor::RgbaFrame> Engine::preview_frame(const vm::RationalTime& tick, std::uint32_t fit_w,
                                                                   std::uint32_t fit_h) {
  auto m = media_of(*this);
  if (!m) return Err{std::move(m).error()};
  EngineMedia& media = **m;
  composite::CompositeInputs in = preview_inputs(media, options_.cpu_yuv);
  // Points at the engine's own override, or is null without one, so the override must stay in
  // place until the frame is rendered.
  in.transform_override = transform_override_ ? &*transform_override_ : nullptr;
  in.generator_override = generator_preview_ ? &*generator_preview_ : nullptr;
  in.missing = &media_check_.faults();
  // Holds one frame's findings only, while unreadable_told_ lasts across frames: a media
  // unreadable for 100 frames is logged on the first, then not until check_media sees its file
  // change.
  unreadable_.clear();
  in.unreadable = &unreadable_;
  auto frame =
      preview::render_preview(project_, in, preview::GpuSide{&media.gpu, &media.compositor}, tick, fit_w, fit_h);
  for (const vm::MediaId id : unreadable_) {
    if (!unreadable_told_.insert(id).second) continue;
    const vm::MediaSource* source = project_.media_source(id);
    VLOG_WARN("vantrel_engine::engine", "a layer is drawn as missing media: its picture could not be read",
              {"media", id.value}, {"path", source ? source->path.string() : std::string()}, {"tick", tick.value});
  }
  return frame;
}

// Works from the project as it stands: unlike preview_frame it passes neither override, and it
// needs no GPU side.
EngineResult<void> Engine::prefetch_frame(const vm::RationalTime& tick) {
  auto m = media_of(*this);
  if (!m) return Err{std::move(m).error()};
  composite::CompositeInputs in = preview_inputs(**m, options_.cpu_yuv);
  in.missing = &media_check_.faults();
  // The frame shown at that tick says what could not be read.
  std::set<vm::MediaId> unreadable;
  // A local set, so prefetching leaves the findings of the last shown frame alone.
  in.unreadable = &unreadable;
  return preview::prefetch_frame(project_, in, tick);
}

std::optional<GeneratorFootprint> Engine::render_generator(const vm::Generator& generator) {
  const auto [w, h] = composite::composite_canvas_size(project_);
  return draw_footprint(generator, w, h);
}

std::optional<GeneratorFootprint> Engine::draw_footprint(const vm::Generator& generator, std::uint32_t w,
                                                         std::uint32_t h) {
  if (w == 0 || h == 0) return std::nullopt;
  // A solid colour fills the canvas, so no raster is drawn: 1920 by 1080 gives ink at 0, 0
  // measuring 1920 by 1080.
  if (generator.is<vm::Generator::SolidColor>()) return GeneratorFootprint{w, h, 0, 0, w, h};
  auto m = media_of(*this);
  generator_raster::TextContext scratch;
  // Without media resources the text is still measured, with a context that lasts for this call
  // only.
  generator_raster::TextContext& text = m ? (*m)->text_context : scratch;
  auto raster = generator_raster::rasterize_generator(text, generator, w, h);
  if (!raster) return std::nullopt;
  return GeneratorFootprint{raster->width,  raster->height,    raster->ink_x,
                            raster->ink_y, raster->ink_width, raster->ink_height};
}

// Answers in the order asked, one entry per generator, and the pointers must not be null. Only
// footprints asked for in this call are carried on: after A, B and then B, C, the second call
// draws C alone and A is dropped from the current map.
std::vector<std::optional<GeneratorFootprint>> Engine::render_generators(
    std::span<const vm::Generator* const> generators) {
  const auto [w, h] = composite::composite_canvas_size(project_);
  std::vector<std::optional<GeneratorFootprint>> out;
  out.reserve(generators.size());
  FootprintMap found;
  // The keys hold the canvas size, so both maps answer only at their own.
  const auto known_footprint = [&](const generator_raster::RasterKey& key) -> const std::optional<GeneratorFootprint>* {
    for (const FootprintMap* kept : {&footprints_, &other_canvas_footprints_}) {
      if (auto it = kept->find(key); it != kept->end()) return &it->second;
    }
    return nullptr;
  };
  for (const vm::Generator* generator : generators) {
    std::optional<generator_raster::RasterKey> key =
        w == 0 || h == 0 ? std::nullopt : generator_raster::RasterKey::of(*generator, w, h);
    // Solid colours and kinds without a raster cost nothing to answer.
    if (!key) {
      out.push_back(draw_footprint(*generator, w, h));
      continue;
    }
    // The same generator twice in one call is drawn once.
    if (auto it = found.find(*key); it != found.end()) {
      out.push_back(it->second);
      continue;
    }
    const auto* known = known_footprint(*key);
    std::optional<GeneratorFootprint> footprint = known ? *known : draw_footprint(*generator, w, h);
    out.push_back(footprint);
    // An empty footprint is stored as well, so a generator that failed to draw is not tried again
    // while its key is kept. The key is moved from last, after both lookups.
    found.emplace(std::move(*key), footprint);
  }
  // On a new canvas size the previous map moves aside instead of being lost, so switching between
  // two sizes finds the footprints of both; a third size pushes out the oldest.
  if (footprints_canvas_ != std::pair{w, h}) {
    other_canvas_footprints_ = std::move(footprints_);
    footprints_canvas_ = {w, h};
  }
  footprints_ = std::move(found);
  return out;
}

}  // namespace vantrel_engine
