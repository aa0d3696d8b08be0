/*
 * Turns a project and a tick into one finished picture, RGBA for the preview and planar YUV for
 * the export. On both paths a canvas size is chosen, composite_frame resolves the layers for it,
 * and the GPU compositor draws them; a frame without layers is filled with the background colour
 * on the CPU instead. Both steps have to get the same canvas, as the layers are resolved for it.
 * Nothing is kept here between calls: sources arrive through the composite inputs and devices
 * through the GpuSide.
 */
#include "vantrel_engine/preview.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <vantrel_common/log.hpp>
#include <vantrel_compositor/yuv.hpp>

namespace vantrel_engine::preview {

namespace vm = vantrel_models;
namespace vc = vantrel_compositor;
using vantrel_common::Err;

namespace {
constexpr const char* kTarget = "vantrel_engine::preview";

// Numerator and denominator each have to match, so a tick held at 60/2 is refused in a project at
// 30/1 although the rates are equal.
EngineResult<void> check_rate(const vm::Project& project, const vm::RationalTime& tick) {
  const vm::Rational want = project.timeline.frame_rate;
  if (tick.rate.num != want.num || tick.rate.den != want.den) {
    return model_error(vm::ProjectError(vm::ProjectError::RateMismatch{want, tick.rate}));
  }
  return {};
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

Err<EngineError> compositor_error(const vc::CompositorError& e) {
  return engine_error(EngineError::Preview{e.to_string()});
}
}  // namespace

composite::CanvasSpec preview_canvas(const vm::Project& project) {
  const auto [w, h] = composite::composite_canvas_size(project);
  const auto [pw, ph] = composite::cache_frame_size(w, h);
  // Drawn smaller than the canvas, with the canvas's effect lengths: the
  // preview shows what the file will.
  return composite::CanvasSpec{pw, ph, project.timeline.canvas.background, w, h};
}

composite::CanvasSpec preview_canvas(const vm::Project& project, std::uint32_t fit_w, std::uint32_t fit_h) {
  composite::CanvasSpec c = preview_canvas(project);
  // A zero side of the box means no fitting, and a zero canvas side would be a division by zero
  // below.
  if (fit_w == 0 || fit_h == 0 || c.width == 0 || c.height == 0) return c;
  // The tighter side decides, capped at 1 so that nothing is enlarged: 1280 x 720 in a box of 500
  // x 500 gives min(1, 0.39, 0.69) = 0.39.
  const double s = std::min({1.0, static_cast<double>(fit_w) / c.width, static_cast<double>(fit_h) / c.height});
  if (s >= 1.0) return c;
  // Even sides, as the cached pictures have, and never below 2 x 2.
  const auto side = [s](std::uint32_t v) {
    // With that box the height comes to 281.25, is rounded to 281 and raised to 282. Raising an
    // odd side can put it one pixel over the box.
    auto n = static_cast<std::uint32_t>(std::lround(static_cast<double>(v) * s));
    n += n % 2;
    return std::max<std::uint32_t>(n, 2);
  };
  // Drawn at the preview's own size and averaged down to the box: the
  // pictures come from the frame cache at that size, and effects and titles
  // keep the look they have there, where a drawing at the box's size would
  // skip fine detail and draw a pixelation's cells, a glow's specks or a
  // sharpening's edges at the wrong size. The read-back and the hand-over to
  // the UI are of the box's size.
  c.shown_width = side(c.width);
  c.shown_height = side(c.height);
  // Near full size the rounding can reach the canvas again: a box of 1279 x 720 gives 1279 x 719,
  // raised to 1280 x 720. Zeros then say that there is no separate shown size.
  if (c.shown_width >= c.width && c.shown_height >= c.height) {
    c.shown_width = 0;
    c.shown_height = 0;
  }
  return c;
}

composite::CanvasSpec export_canvas(const vm::Project& project) {
  const auto [w, h] = composite::composite_canvas_size(project);
  return composite::CanvasSpec{w, h, project.timeline.canvas.background};
}

YuvFrame solid_yuv_frame(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 3> rgb) {
  // The same matrix as the compositor's conversion for this size, so an empty
  // frame and a composited one agree (BT.601 below HD is the classic formula).
  const auto matrix = vc::compositor::default_color_matrix(width, height);
  const auto k = vc::yuv::rgb_to_yuv_coefficients(matrix);
  const int R = rgb[0], G = rgb[1], B = rgb[2];
  // The coefficients are scaled by 256, and adding 128 before the shift rounds to nearest. For
  // black each sum is 128 >> 8 = 0, so Y is 16 and U and V are 128.
  const int y = ((k.yr * R + k.yg * G + k.yb * B + 128) >> 8) + 16;
  const int u = ((k.ur * R + k.ug * G + k.ub * B + 128) >> 8) + 128;
  const int v = ((k.vr * R + k.vg * G + k.vb * B + 128) >> 8) + 128;
  YuvFrame f;
  f.width = width;
  f.height = height;
  f.matrix = matrix;
  f.y.assign(std::size_t(width) * height, static_cast<std::uint8_t>(y));
  // 4:2:0 chroma, one sample for 2 x 2 pixels: 1920 x 1080 has 960 x 540 samples in each of the
  // two planes.
  f.u.assign(std::size_t(width / 2) * (height / 2), static_cast<std::uint8_t>(u));
  f.v.assign(std::size_t(width / 2) * (height / 2), static_cast<std::uint8_t>(v));
  return f;
}

EngineResult<RgbaFrame> render_preview(const vm::Project& project, const composite::CompositeInputs& in,
                                       const GpuSide& gpu, const vm::RationalTime& tick, std::uint32_t fit_w,
                                       std::uint32_t fit_h) {
  if (auto r = check_rate(project, tick); !r) return Err{std::move(r).error()};
  const auto canvas = preview_canvas(project, fit_w, fit_h);
  const auto t0 = std::chrono::steady_clock::now();
  auto layers = composite::composite_frame(project, in, tick, canvas);
  if (!layers) return Err{std::move(layers).error()};
  const double resolve_ms = ms_since(t0);
  // Nothing to draw at this tick: the GPU isn't touched, and the opaque background frame takes the
  // shown size, not the size the canvas is drawn at.
  if (layers->empty()) {
    const auto [w, h] = vc::compositor::shown_size(canvas);
    RgbaFrame f;
    f.width = w;
    f.height = h;
    f.pixels.resize(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
      f.pixels[i] = canvas.background[0];
      f.pixels[i + 1] = canvas.background[1];
      f.pixels[i + 2] = canvas.background[2];
      f.pixels[i + 3] = 255;
    }
    return f;
  }
  const auto t1 = std::chrono::steady_clock::now();
  auto frame = gpu.compositor->render_rgba(*gpu.gpu, canvas, *layers);
  if (!frame) return compositor_error(frame.error());
  VLOG_DEBUG(kTarget, "preview frame stages", {"resolve_ms", resolve_ms}, {"composite_ms", ms_since(t1)},
             {"width", frame->width}, {"height", frame->height}, {"tick", tick.value});
  const std::size_t expected = std::size_t(frame->width) * frame->height * 4;
  if (frame->pixels.size() != expected) {
    return engine_error(EngineError::Preview{"rgba buffer is " + std::to_string(frame->pixels.size()) +
                                             " bytes, expected " + std::to_string(expected)});
  }
  return std::move(frame).value();
}

// Resolves the layers for the preview canvas and drops them, so the gain is what composite_frame
// leaves in the sources behind the inputs. A fit box changes only the shown size, so the drawn
// size is the same as for a fitted preview.
EngineResult<void> prefetch_frame(const vm::Project& project, const composite::CompositeInputs& in,
                                  const vm::RationalTime& tick) {
  auto layers = composite::composite_frame(project, in, tick, preview_canvas(project));
  if (!layers) return Err{std::move(layers).error()};
  return {};
}

EngineResult<YuvFrame> composite_export_frame(const vm::Project& project, const composite::CompositeInputs& in,
                                              const GpuSide& gpu, const vm::RationalTime& tick) {
  if (auto r = check_rate(project, tick); !r) return Err{std::move(r).error()};
  const auto canvas = export_canvas(project);
  auto layers = composite::composite_frame(project, in, tick, canvas);
  if (!layers) return Err{std::move(layers).error()};
  return render_export_layers(gpu, canvas, *layers, in.cpu_yuv);
}

EngineResult<YuvFrame> render_export_layers(const GpuSide& gpu, const composite::CanvasSpec& canvas,
                                            const std::vector<composite::Layer>& layers, bool cpu_yuv) {
  YuvFrame frame;
  if (auto r = render_export_layers(gpu, canvas, layers, cpu_yuv, frame); !r) return Err{std::move(r).error()};
  return frame;
}

// Fills a frame the caller owns. It is handed straight to render_yuv, so after an error its
// contents can't be relied on.
EngineResult<void> render_export_layers(const GpuSide& gpu, const composite::CanvasSpec& canvas,
                                        const std::vector<composite::Layer>& layers, bool cpu_yuv, YuvFrame& out) {
  if (layers.empty()) {
    out = solid_yuv_frame(canvas.width, canvas.height, canvas.background);
    return {};
  }
  if (cpu_yuv) {
    auto rgba = gpu.compositor->render_rgba(*gpu.gpu, canvas, layers);
    if (!rgba) return compositor_error(rgba.error());
    out = vc::yuv::legacy_rgba_to_yuv420p(rgba->pixels, rgba->width, rgba->height);
    return {};
  }
  if (auto r = gpu.compositor->render_yuv(*gpu.gpu, canvas, layers, out); !r) return compositor_error(r.error());
  return {};
}

}  // namespace vantrel_engine::preview
