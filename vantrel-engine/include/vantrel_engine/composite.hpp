#pragma once
// What is visible at a tick: the timeline turned into the ordered list of
// compositor layers (bottom first), one per visible track, from decoded video,
// still images, text and shape rasters, solid colours and adjustment clips, with
// transition layers where a tick falls inside a transition. Also the canvas size
// of a project and the placement arithmetic the UI's transform overlay shares.

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_compositor/compositor/request.hpp>
#include <vantrel_decoder/video/frame.hpp>
#include <vantrel_engine/decoder_pool.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_engine/generator_raster.hpp>
#include <vantrel_engine/media_check.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine::composite {

using vantrel_cache::diskcache::FrameCache;
using vantrel_compositor::CanvasSpec;
using vantrel_compositor::Layer;
using vantrel_compositor::LayerEffect;
using generator_raster::TextContext;

// The same-size rule of the frame cache and the preview canvas: at most 720
// lines, even sides.
std::pair<std::uint32_t, std::uint32_t> cache_frame_size(std::uint32_t width, std::uint32_t height);

// The canvas an aspect makes of a picture of this size: the short side kept,
// the other from the aspect's ratio (automatic keeps the picture's own), each
// side rounded up to even.
std::pair<std::uint32_t, std::uint32_t> canvas_for_aspect(vantrel_models::CanvasAspect aspect, std::uint32_t width,
                                                          std::uint32_t height);

// The output canvas of a project: its aspect applied to the size of one shown
// video, the first clip of the first shown video track that has one (1920 x
// 1080 when there is none). Hidden tracks and still images do not shape it.
std::pair<std::uint32_t, std::uint32_t> composite_canvas_size(const vantrel_models::Project& project);

// The size an export writes from a canvas of this aspect and size: the canvas
// itself (even sides, at least 2) without a target; with one, the target
// (rounded down to even, at least 2) is the short side, landscape or portrait,
// and the long side follows the aspect's ratio, or the canvas's own when
// automatic.
std::pair<std::uint32_t, std::uint32_t> export_frame_size(vantrel_models::CanvasAspect aspect,
                                                          std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                          std::optional<std::uint32_t> target);

struct CanvasPlacement {
  float center_x = 0, center_y = 0;
  float width = 0, height = 0;
  float angle = 0;  // radians
  float opacity = 1;
};

CanvasPlacement placement_for_media_clip(const vantrel_models::TransformSample& sample, std::uint32_t source_width,
                                         std::uint32_t source_height, const vantrel_models::CropRect& crop,
                                         std::uint32_t canvas_width, std::uint32_t canvas_height);
CanvasPlacement placement_for_generated_clip(const vantrel_models::TransformSample& sample,
                                             std::uint32_t reference_width, std::uint32_t reference_height,
                                             const vantrel_models::CropRect& crop, std::uint32_t canvas_width,
                                             std::uint32_t canvas_height);

// What the frame paths hand composite_frame besides the project.
struct CompositeInputs {
  const FrameCache* frame_cache = nullptr;  // preview and prefetch only
  DecoderPool* decoder_pool = nullptr;
  TextContext* text_context = nullptr;
  float sub_tick = 0.0f;
  bool cpu_yuv = false;
  const TransformOverride* transform_override = nullptr;
  const GeneratorPreview* generator_override = nullptr;
  // Preview and prefetch: media drawn as missing, whose clips give no layer.
  const media_check::MediaFaults* missing = nullptr;
  // Preview and prefetch: a layer whose picture cannot be read is drawn as
  // missing media is and its media is noted here; every other layer is still
  // drawn. Without it (export) such a layer fails the frame with
  // EngineError::UnreadableMedia, naming the clip and the file.
  std::set<vantrel_models::MediaId>* unreadable = nullptr;
};

EngineResult<std::vector<Layer>> composite_frame(const vantrel_models::Project& project, const CompositeInputs& in,
                                                 const vantrel_models::RationalTime& tick, const CanvasSpec& canvas);

EngineResult<std::optional<Layer>> resolve_clip(const vantrel_models::Project& project, const CompositeInputs& in,
                                                const vantrel_models::Clip& clip,
                                                const vantrel_models::RationalTime& tick, std::uint32_t canvas_width,
                                                std::uint32_t canvas_height);

EngineResult<vantrel_decoder::video::VideoFrame> media_frame_for_clip(const vantrel_models::Project& project,
                                                                      const FrameCache* frame_cache,
                                                                      DecoderPool& pool,
                                                                      const vantrel_models::Clip& clip,
                                                                      const vantrel_models::RationalTime& tick);

std::optional<LayerEffect> layer_effect_for_instance(const vantrel_models::EffectInstance& instance,
                                                     double sample_time);

}  // namespace vantrel_engine::composite
