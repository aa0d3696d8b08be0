#pragma once
// The three frame paths: a preview frame for the UI (RGBA at most 720 lines high,
// through the frame cache), a prefetch that only warms the frame cache and the
// raster cache, and an export frame for the encoder (YUV420P at the full canvas,
// freshly decoded).

#include <vantrel_compositor/compositor.hpp>
#include <vantrel_compositor/gpu.hpp>
#include <vantrel_engine/composite.hpp>

namespace vantrel_engine::preview {

using vantrel_compositor::Compositor;
using vantrel_compositor::RgbaFrame;
using vantrel_compositor::YuvFrame;
using vantrel_compositor::gpu::GpuContext;

// The preview canvas: cache_frame_size of the project's canvas, with its background,
// its effects measured in pixels of the full canvas.
composite::CanvasSpec preview_canvas(const vantrel_models::Project& project);
// The preview canvas handed back no larger than the box it is shown in
// (`fit_w` x `fit_h` pixels, 0 for no box): pixels nobody sees cost reading
// back and uploading. It is drawn at the preview canvas's size and averaged
// down to the box (CanvasSpec::shown_width), so a small preview is the larger
// one made smaller. The aspect, background and effect lengths stay.
composite::CanvasSpec preview_canvas(const vantrel_models::Project& project, std::uint32_t fit_w,
                                     std::uint32_t fit_h);
// The export canvas: the project's full canvas, with its background.
composite::CanvasSpec export_canvas(const vantrel_models::Project& project);

struct GpuSide {
  GpuContext* gpu = nullptr;
  Compositor* compositor = nullptr;
};

EngineResult<RgbaFrame> render_preview(const vantrel_models::Project& project, const composite::CompositeInputs& in,
                                       const GpuSide& gpu, const vantrel_models::RationalTime& tick,
                                       std::uint32_t fit_w = 0, std::uint32_t fit_h = 0);

EngineResult<void> prefetch_frame(const vantrel_models::Project& project, const composite::CompositeInputs& in,
                                  const vantrel_models::RationalTime& tick);

// `in` must carry no frame cache and no overrides; its sub-tick is the offset.
EngineResult<YuvFrame> composite_export_frame(const vantrel_models::Project& project,
                                              const composite::CompositeInputs& in, const GpuSide& gpu,
                                              const vantrel_models::RationalTime& tick);

// The export frame of layers already resolved (composite_frame at the export
// canvas): the second half of composite_export_frame, for a thread that owns
// the GPU side while another resolves the next frame's layers.
EngineResult<YuvFrame> render_export_layers(const GpuSide& gpu, const composite::CanvasSpec& canvas,
                                            const std::vector<composite::Layer>& layers, bool cpu_yuv);
// The same into `out`, whose planes are kept when they are large enough.
EngineResult<void> render_export_layers(const GpuSide& gpu, const composite::CanvasSpec& canvas,
                                        const std::vector<composite::Layer>& layers, bool cpu_yuv, YuvFrame& out);

// A frame of one colour in studio range, converted with the matrix the
// compositor uses for a picture of this size.
YuvFrame solid_yuv_frame(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 3> rgb);

}  // namespace vantrel_engine::preview
