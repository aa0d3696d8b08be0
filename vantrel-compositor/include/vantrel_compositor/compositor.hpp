#pragma once
// The GPU compositor: draws a layer list onto an off-screen canvas and reads it
// back as RGBA or as YUV420P converted on the GPU.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "vantrel_compositor/compositor/request.hpp"
#include "vantrel_compositor/gpu.hpp"

namespace vantrel_compositor::compositor {

// The slot (0-7) of a named effect parameter in LayerEffect::params; none for an
// unknown effect or parameter.
std::optional<std::size_t> lookup_effect_param(std::string_view effect_id, std::string_view param);

struct EffectRegistry {
  std::vector<gpu::RenderPipeline> pipelines;
  std::unordered_map<std::string, std::vector<std::size_t>> passes;
};

struct TransitionRegistry {
  std::vector<gpu::RenderPipeline> pipelines;
  std::unordered_map<std::string, std::size_t> index;
};

// The shared preamble of effect and transition shaders.
const std::string& effect_header();

namespace effects {
EffectRegistry build_registry(const gpu::Device& device, const gpu::PipelineLayout& layout,
                              gpu::TextureFormat format, const std::string& header);
// The pass that averages a picture down onto a smaller target by area
// (CanvasSpec::shown_width); it draws without blending.
gpu::RenderPipeline build_area_filter(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                      gpu::TextureFormat format, const std::string& header);
}
TransitionRegistry build_transition_registry(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                             gpu::TextureFormat format, const std::string& header);

struct CompositeTarget {
  gpu::Texture texture;
  gpu::TextureView view;
  gpu::Buffer readback;
  std::uint32_t width = 0, height = 0;
  std::uint32_t padded_row_bytes = 0;
};

struct ScratchTextures {
  gpu::Texture orig, a, b;
  gpu::TextureView orig_view, a_view, b_view;
  // A fourth texture, made the first time a transition has effects on both
  // sides: the second side's effects run through it and the two of the three
  // above that the first side's picture leaves free.
  gpu::Texture side;
  gpu::TextureView side_view;
  std::uint32_t width = 0, height = 0;
};

// Textures that carry layer pixels to the GPU, reused frame to frame. Sizes not
// asked for during the last kIdleFrames frames are released, so a stream of
// changing sizes (text being typed) does not hold GPU memory without bound.
class LayerTexturePool {
 public:
  static constexpr std::uint64_t kIdleFrames = 90;

  using Key = std::tuple<gpu::TextureFormat, std::uint32_t, std::uint32_t>;
  // Starts a frame: textures are handed out from the first of each list again,
  // and sizes idle for too long are dropped.
  void begin_frame();
  gpu::Texture acquire(const gpu::GpuContext& ctx, gpu::TextureFormat format, std::uint32_t width,
                       std::uint32_t height);
  std::size_t texture_count() const;
  std::size_t texture_count(const Key& key) const;

 private:
  struct Entry {
    std::vector<gpu::Texture> textures;
    std::size_t next = 0;
    std::uint64_t last_used = 0;
  };
  std::map<Key, Entry> entries_;
  std::uint64_t frame_ = 0;
};

class Compositor {
 public:
  static Result<Compositor> create(const gpu::GpuContext& ctx);

  // A frame of the canvas's shown size (shown_size): drawn at the canvas's
  // size, averaged down by area when the shown size is smaller.
  Result<RgbaFrame> render_rgba(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                const std::vector<Layer>& layers);
  // Converted with BT.709 for HD canvases and BT.601 below (YuvFrame::matrix).
  // Over a bottom layer that is a video picture shown as decoded (canvas-sized,
  // unmoved, uncropped, opaque, in the canvas's matrix and studio range), only
  // the boxes the layers above can reach are drawn and converted; elsewhere the
  // frame keeps the picture's own bytes, as a frame of that picture alone does
  // on its way to the encoder.
  Result<YuvFrame> render_yuv(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                              const std::vector<Layer>& layers);
  // The same frame into `out`, every byte of it written afresh. Where the
  // frame is drawn or converted on the processor, planes that are large
  // enough are kept (a frame the encoder is done with, used again instead of
  // fresh pages); the conversion on the graphics card replaces them.
  Result<void> render_yuv(const gpu::GpuContext& ctx, const CanvasSpec& canvas, const std::vector<Layer>& layers,
                          YuvFrame& out);

  // Where render_yuv converts the canvas: a compute pass and three read-backs
  // on the GPU, or one read-back of the RGBA canvas converted on the processor.
  // The two give the same bytes; on a software rasteriser the processor is the
  // cheaper by far, so it is the default.
  enum class YuvConversion { Gpu, Processor };
  void set_yuv_conversion(YuvConversion where) { yuv_conversion_ = where; }
  YuvConversion yuv_conversion() const { return yuv_conversion_; }

  // The steps of a frame, public for callers that compose their own passes.
  void ensure_target(const gpu::GpuContext& ctx, std::uint32_t width, std::uint32_t height);
  Result<void> encode_passes(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                             const std::vector<Layer>& layers);
  // Draws the layers onto the canvas-sized target and waits until its pixels
  // are mapped in the target's read-back buffer; the caller unmaps it.
  Result<void> draw_and_read_back(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                  const std::vector<Layer>& layers);
  // `origin`: the canvas point at the target's top-left corner, for a target
  // that covers only part of the canvas.
  void draw_layer(gpu::RenderPass& pass, const gpu::GpuContext& ctx, std::uint32_t width, std::uint32_t height,
                  const Layer& layer, float opacity, std::array<float, 2> origin = {0.f, 0.f});
  // The effects over the placed layer in scratch.orig, their lengths in the
  // canvas's effect pixels (effect_pixels); the view that holds the result.
  gpu::TextureView run_effects(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                               const std::vector<LayerEffect>& effects, const ScratchTextures& scratch);
  void composite_scratch(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                         const gpu::TextureView& view, float opacity, bool clear_first);

  const std::optional<CompositeTarget>& target() const { return target_; }
  const std::optional<ScratchTextures>& scratch() const { return scratch_; }
  const LayerTexturePool& pool() const { return pool_; }

 private:
  Compositor() = default;
  void ensure_scratch(const gpu::GpuContext& ctx, std::uint32_t width, std::uint32_t height);
  // draw_and_read_back for a canvas shown smaller than it is drawn: the
  // canvas averaged down into shown_target_, whose buffer is left mapped.
  Result<void> draw_shown_and_read_back(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                        const std::vector<Layer>& layers);
  void ensure_scratch_side(const gpu::GpuContext& ctx);
  // run_effects over the picture in `orig`, its passes taking turns writing
  // `first` and `second`.
  gpu::TextureView run_chain(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                             const std::vector<LayerEffect>& effects, const gpu::TextureView& orig,
                             const gpu::TextureView& first, const gpu::TextureView& second);
  // render_yuv for a frame over an untouched full-canvas video, or a cross-fade
  // between two under layers drawn on the processor: nothing when the frame
  // does not qualify or the layers above a picture cover too much of the canvas.
  std::optional<Result<void>> render_yuv_over_picture(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                                      const std::vector<Layer>& layers, YuvFrame& out);
  void draw_transition(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                       const Layer& layer, bool clear_first);
  void draw_adjustment(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                       const Layer& layer, bool clear_first);
  // The canvas as it is now, copied into `into`: the picture an adjustment's
  // effects work on.
  void copy_canvas(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx, const gpu::TextureView& into);
  gpu::BindGroup effect_bind_group(const gpu::GpuContext& ctx, const char* label, const gpu::TextureView& src,
                                   const gpu::TextureView& orig, const gpu::Buffer& uniform);

  EffectRegistry effects_;
  TransitionRegistry transitions_;
  std::optional<CompositeTarget> target_;
  // The canvas averaged down to its shown size, kept while that size stays.
  std::optional<CompositeTarget> shown_target_;
  // The canvas's rows averaged down to the shown width, on their way there.
  struct ShownRows {
    gpu::Texture texture;
    gpu::TextureView view;
    std::uint32_t width = 0, height = 0;
  };
  std::optional<ShownRows> shown_rows_;
  gpu::RenderPipeline area_pipeline_;
  std::optional<ScratchTextures> scratch_;
  gpu::RenderPipeline solid_pipeline_, blit_pipeline_, yuv_pipeline_, composite_pipeline_;
  // Draws a video picture without blending: for one at full opacity, where
  // blending would give the picture itself.
  gpu::RenderPipeline yuv_replace_pipeline_;
  std::vector<std::uint8_t> chroma_scratch_;  // U and V side by side, for upload
  gpu::ComputePipeline rgba_to_yuv_pipeline_;
  gpu::BindGroupLayout solid_bind_, blit_bind_, yuv_bind_, effect_bind_, rgba_to_yuv_bind_;
  gpu::Sampler sampler_;
  gpu::Buffer rgba_to_yuv_params_;
  // Output and staging buffers of the YUV read-back, kept while the canvas size
  // stays the same instead of being made for every frame.
  struct YuvBuffers {
    std::uint32_t width = 0, height = 0;
    gpu::Buffer y_out, u_out, v_out;
    gpu::Buffer y_read, uv_read;
  };
  std::optional<YuvBuffers> yuv_buffers_;
  // The target of the boxes drawn over an untouched picture, kept while it
  // is large enough for them.
  std::optional<CompositeTarget> box_target_;
  std::vector<std::uint8_t> box_rgba_;  // the picture under a box, on its way to the target
  std::vector<std::uint8_t> fade_rgba_;  // the second picture of a cross-fade under a box
  YuvConversion yuv_conversion_ = YuvConversion::Processor;
  LayerTexturePool pool_;
};

// The frames Compositor::render_yuv draws wholly on the processor, drawn
// without a GPU context: a video picture shown as decoded (or a cross-fade
// between two) under plain pictures in picture and titles. The bytes are the
// compositor's own. A caller that makes its GPU context only for a frame this
// declines never loads the graphics driver for an export of such frames.
class ProcessorCompositor {
 public:
  // True once the frame is in `out`, every byte of it written afresh; false,
  // `out` untouched, when the frame needs the GPU.
  Result<bool> render_yuv(const CanvasSpec& canvas, const std::vector<Layer>& layers, YuvFrame& out);

 private:
  std::vector<std::uint8_t> box_rgba_;   // the picture under a box, the layers over it
  std::vector<std::uint8_t> fade_rgba_;  // the second picture of a cross-fade under a box
};

}  // namespace vantrel_compositor::compositor

namespace vantrel_compositor {
using compositor::Compositor;
using compositor::lookup_effect_param;
using compositor::ProcessorCompositor;
using compositor::validate_layers;
}  // namespace vantrel_compositor
