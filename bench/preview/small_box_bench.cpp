// What one preview frame shown in a small box costs the compositor, drawn the
// two ways: at the box's size (its effects measured in pixels of the full
// canvas), and at the preview's own size and then averaged down to the box,
// as the preview draws it. The frame is a 1280x720 picture (the frame cache's
// size for a 1080p canvas) with a title above it, plain and under a chain of
// effects (a blur, a sharpening, a glow and a pixelation); each is read back
// as RGBA. Prints the median and the 90th percentile of the whole frame, from
// the request to the pixels in memory, for each way side by side, and for the
// preview at its own size (no box) as a yardstick: the second way costs that
// and the averaging.
//
//   build/bench/small_box_bench [--box WxH] [--frames N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vantrel_compositor/compositor.hpp"

namespace vc = vantrel_compositor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kW = 1280, kH = 720, kFullW = 1920, kFullH = 1080;

vc::Layer picture(int frame) {
  vc::LayerContent::Yuv420p c;
  c.width = kW;
  c.height = kH;
  c.y_stride = kW;
  c.u_stride = c.v_stride = kW / 2;
  c.y.resize(std::size_t(kW) * kH);
  c.u.resize(std::size_t(kW / 2) * (kH / 2));
  c.v.resize(c.u.size());
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) c.y[y * kW + x] = std::uint8_t(16 + ((x ^ y) + frame * 3) % 220);
  for (std::size_t i = 0; i < c.u.size(); ++i) {
    c.u[i] = std::uint8_t(64 + i % 128);
    c.v[i] = std::uint8_t(200 - (i / 640) % 128);
  }
  vc::Layer l;
  l.content = std::move(c);
  l.placement = vc::LayerPlacement::full_canvas(kW, kH);
  return l;
}

// A title-sized block of text-like stripes, transparent around it, on a
// canvas-sized raster as titles are.
vc::Layer title() {
  auto px = std::make_shared<std::vector<std::uint8_t>>(std::size_t(kW) * kH * 4, 0);
  for (std::uint32_t y = 300; y < 420; ++y)
    for (std::uint32_t x = 240; x < 1040; ++x) {
      std::uint8_t* p = px->data() + (std::size_t(y) * kW + x) * 4;
      const bool ink = (x / 6 + y / 10) % 3 != 0;
      p[0] = 250;
      p[1] = 240;
      p[2] = 40;
      p[3] = ink ? 255 : 0;
    }
  vc::Layer l;
  l.content = vc::LayerContent::Rgba{px, kW, kH, vc::LayerContent::Rgba::Box{240, 300, 800, 120}};
  l.placement = vc::LayerPlacement::full_canvas(kW, kH);
  return l;
}

std::vector<vc::LayerEffect> effect_chain() {
  auto e = [](const char* id, float a, float b = 0.f) {
    vc::LayerEffect x;
    x.effect_id = id;
    x.params[0] = a;
    x.params[1] = b;
    return x;
  };
  return {e("gaussian_blur", 4), e("sharpen", 1), e("glow", 0.6f, 1.5f), e("pixelate", 8)};
}

// The layers as placed on a canvas of w x h (the preview's are placed on its
// own size; a drawing at the box's size places them on that).
std::vector<vc::Layer> layers(int frame, std::uint32_t w, std::uint32_t h, bool effects) {
  std::vector<vc::Layer> out;
  out.push_back(picture(frame));
  out.push_back(title());
  for (auto& l : out) l.placement = vc::LayerPlacement::full_canvas(w, h);
  if (effects) out.front().effects = effect_chain();
  return out;
}

struct Figures {
  double median = 0, p90 = 0;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 9 / 10)]};
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t box_w = 320, box_h = 180;
  int frames = 40;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--box") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ux%u", &box_w, &box_h) != 2 || box_w == 0 || box_h == 0 || box_w > kW ||
          box_h > kH) {
        std::fprintf(stderr, "--box takes WxH, no larger than %ux%u\n", kW, kH);
        return 2;
      }
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--box WxH] [--frames N]\n", argv[0]);
      return 2;
    }
  }
  auto ctx = vc::gpu::GpuContext::create();
  if (!ctx) {
    std::fprintf(stderr, "no GPU: %s\n", ctx.error().to_string().c_str());
    return 1;
  }
  auto comp = vc::Compositor::create(*ctx);
  if (!comp) {
    std::fprintf(stderr, "no compositor: %s\n", comp.error().to_string().c_str());
    return 1;
  }
  // Drawn at the box's size, as a preview in a box was drawn before; drawn
  // at the preview's size and averaged down, as it is now.
  const vc::CanvasSpec at_box{box_w, box_h, {0, 0, 0}, kFullW, kFullH};
  const vc::CanvasSpec averaged{kW, kH, {0, 0, 0}, kFullW, kFullH, box_w, box_h};
  const vc::CanvasSpec own{kW, kH, {0, 0, 0}, kFullW, kFullH};
  std::printf("one frame shown in %ux%u, from a %ux%u preview of a %ux%u canvas, %d frames each\n", box_w, box_h,
              kW, kH, kFullW, kFullH, frames);
  for (const bool effects : {false, true}) {
    std::vector<double> ms_of[3];  // at the box's size, averaged down, the preview's own size
    const vc::CanvasSpec* canvases[3] = {&at_box, &averaged, &own};
    for (int f = -3; f < frames; ++f) {  // three frames first to warm up, not counted
      for (int way = 0; way < 3; ++way) {
        const auto& canvas = *canvases[way];
        const auto list = layers(f, canvas.width, canvas.height, effects);
        const auto t0 = Clock::now();
        auto frame = comp->render_rgba(*ctx, canvas, list);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const std::uint32_t want_w = way == 2 ? kW : box_w, want_h = way == 2 ? kH : box_h;
        if (!frame || frame->width != want_w || frame->height != want_h) {
          std::fprintf(stderr, "frame failed: %s\n", frame ? "wrong size" : frame.error().to_string().c_str());
          return 1;
        }
        if (f >= 0) ms_of[way].push_back(ms);
      }
    }
    const Figures a = figures(ms_of[0]), b = figures(ms_of[1]), c = figures(ms_of[2]);
    std::printf("%s\n", effects ? "with four effects" : "plain picture, title");
    std::printf("  at the box's size (before)       median %7.2f ms  p90 %7.2f ms\n", a.median, a.p90);
    std::printf("  averaged down to the box (after) median %7.2f ms  p90 %7.2f ms  (x%.2f)\n", b.median, b.p90,
                b.median / a.median);
    std::printf("  the preview's own size, no box   median %7.2f ms  p90 %7.2f ms\n", c.median, c.p90);
  }
  return 0;
}
