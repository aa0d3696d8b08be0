/*
 * Tests build layers here, pass them to `render` and read the result with `at`. Since the context
 * and compositor outlive a single test, textures pooled by one test are still there when the next
 * one starts. A failed render is recorded as a test failure and yields an empty frame, and the
 * test carries on.
 */
#pragma once
// Shared helpers of the compositor tests: one GPU context and compositor per
// test binary, small layer builders and pixel access.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vantrel_compositor/compositor.hpp"

namespace vt {

using namespace vantrel_compositor;
using vantrel_compositor::compositor::LayerContent;
using vantrel_compositor::compositor::LayerTexturePool;

// The order of the members matters: they are destroyed in reverse, so the compositor goes before
// the context it was created on.
struct Gpu {
  GpuContext ctx;
  Compositor comp;
};

// Created on first use; every test of a binary runs on the same thread.
inline Gpu& gpu() {
  // If creation throws, the static stays uninitialised and the next call tries again.
  static std::unique_ptr<Gpu> g = [] {
    auto ctx = GpuContext::create();
    if (!ctx) throw std::runtime_error(ctx.error().to_string());
    auto comp = Compositor::create(*ctx);
    if (!comp) throw std::runtime_error(comp.error().to_string());
    return std::make_unique<Gpu>(Gpu{std::move(ctx).value(), std::move(comp).value()});
  }();
  return *g;
}

struct Px {
  int r, g, b, a;
};

inline Px at(const RgbaFrame& f, std::uint32_t x, std::uint32_t y) {
  // There is no bounds check: x and y must lie inside the frame. In a frame 64 wide, pixel (20,
  // 20) starts at byte (20 * 64 + 20) * 4 = 5200.
  const auto* p = f.pixels.data() + (std::size_t(y) * f.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline Layer solid(std::array<std::uint8_t, 4> rgba, LayerPlacement p) {
  Layer l;
  l.content = LayerContent::Solid{rgba};
  l.placement = p;
  return l;
}

inline Layer full_solid(std::array<std::uint8_t, 4> rgba, std::uint32_t w, std::uint32_t h) {
  return solid(rgba, LayerPlacement::full_canvas(w, h));
}

inline std::shared_ptr<const std::vector<std::uint8_t>> pixels(std::uint32_t w, std::uint32_t h,
                                                               auto&& fn /* (x, y) -> array<uint8_t, 4> */) {
  auto v = std::make_shared<std::vector<std::uint8_t>>(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::array<std::uint8_t, 4> c = fn(x, y);
      // Rows are packed without padding, so the buffer holds exactly w * h * 4 bytes.
      std::copy(c.begin(), c.end(), v->begin() + (std::size_t(y) * w + x) * 4);
    }
  return v;
}

inline Layer rgba_layer(std::uint32_t w, std::uint32_t h, auto&& fn, LayerPlacement p) {
  Layer l;
  l.content = LayerContent::Rgba{pixels(w, h, fn), w, h};
  l.placement = p;
  return l;
}

inline RgbaFrame render(const CanvasSpec& canvas, const std::vector<Layer>& layers) {
  auto& g = gpu();
  auto r = g.comp.render_rgba(g.ctx, canvas, layers);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? std::move(r).value() : RgbaFrame{};
}

// The pixel expression is evaluated once, which matters when a caller passes a whole render call.
// Alpha is not compared.
#define EXPECT_PX_NEAR(px, R, G, B, tol)                                                  \
  do {                                                                                    \
    auto p_ = (px);                                                                       \
    EXPECT_NEAR(p_.r, (R), (tol)) << "red";                                               \
    EXPECT_NEAR(p_.g, (G), (tol)) << "green";                                             \
    EXPECT_NEAR(p_.b, (B), (tol)) << "blue";                                              \
  } while (0)

}  // namespace vt
