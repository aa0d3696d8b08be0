// A canvas shown smaller than it is drawn: every pixel handed back is the mean
// of the canvas area it covers, whatever the ratio of the two sizes. And a
// canvas drawn smaller than the picture it stands for (a preview) shows its
// effects as that picture, averaged down, does.
#include <algorithm>
#include <cmath>
#include <random>

#include "gpu_test_support.hpp"

namespace vt {
namespace {

// The processor's area filter, one axis at a time: for each output pixel the
// input pixels it covers and the share of each.
std::vector<std::vector<std::pair<std::uint32_t, double>>> shares(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<std::pair<std::uint32_t, double>>> out(to);
  const double scale = static_cast<double>(from) / to;
  for (std::uint32_t i = 0; i < to; ++i) {
    const double lo = i * scale, hi = (i + 1) * scale;
    for (auto x = static_cast<std::uint32_t>(std::floor(lo)); x < from && x < hi; ++x) {
      const double w = std::min<double>(hi, x + 1) - std::max<double>(lo, x);
      if (w > 0) out[i].emplace_back(x, w / scale);
    }
  }
  return out;
}

RgbaFrame area_down(const RgbaFrame& big, std::uint32_t w, std::uint32_t h) {
  const auto sx = shares(big.width, w), sy = shares(big.height, h);
  RgbaFrame out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < 4; ++c) {
        double sum = 0;
        for (const auto& [row, a] : sy[y])
          for (const auto& [col, b] : sx[x]) sum += a * b * big.pixels[(std::size_t(row) * big.width + col) * 4 + c];
        out.pixels[(std::size_t(y) * w + x) * 4 + c] = static_cast<std::uint8_t>(std::lround(sum));
      }
  return out;
}

int largest_difference(const RgbaFrame& a, const RgbaFrame& b) {
  int most = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) most = std::max(most, std::abs(a.pixels[i] - b.pixels[i]));
  return most;
}

// One-pixel checks and a zone plate side by side: detail a resampling at a
// small size turns into false patterns.
Layer fine_detail(std::uint32_t w, std::uint32_t h) {
  return rgba_layer(w, h, [w, h](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
    if (x < w / 2) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      return {v, static_cast<std::uint8_t>(255 - v), 128, 255};
    }
    const double dx = x - 0.75 * w, dy = y - 0.5 * h;
    const auto v = static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * std::cos(M_PI * (dx * dx + dy * dy) / 300)));
    return {v, v, static_cast<std::uint8_t>(y % 256), 255};
  }, LayerPlacement::full_canvas(w, h));
}

TEST(ShownSize, ThePictureIsTheCanvasAveragedDown) {
  constexpr std::uint32_t W = 640, H = 360;
  std::vector<LayerEffect> pixelate(1);
  pixelate[0].effect_id = "pixelate";
  pixelate[0].params[0] = 5;
  std::vector<LayerEffect> sharpen(1);
  sharpen[0].effect_id = "sharpen";
  sharpen[0].params[0] = 2;
  std::mt19937 rng(5);
  struct Size {
    std::uint32_t w, h;
  };
  std::vector<Size> sizes{{160, 90}, {320, 180}, {213, 120}, {1, 1}, {640, 2}, {7, 359}};
  for (int i = 0; i < 6; ++i) sizes.push_back({static_cast<std::uint32_t>(1 + rng() % W), static_cast<std::uint32_t>(1 + rng() % H)});
  for (const auto* effects : {static_cast<std::vector<LayerEffect>*>(nullptr), &pixelate, &sharpen}) {
    std::vector<Layer> layers{fine_detail(W, H)};
    if (effects) layers[0].effects = *effects;
    const RgbaFrame big = render({W, H, {0, 0, 0}}, layers);
    ASSERT_EQ(big.width, W);
    for (const Size s : sizes) {
      SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + (effects ? " " + (*effects)[0].effect_id : ""));
      const RgbaFrame small = render({W, H, {0, 0, 0}, 0, 0, s.w, s.h}, layers);
      ASSERT_EQ(small.width, s.w);
      ASSERT_EQ(small.height, s.h);
      EXPECT_LE(largest_difference(small, area_down(big, s.w, s.h)), 1);
    }
  }
}

TEST(ShownSize, NoSmallerSizeIsTheCanvasItself) {
  constexpr std::uint32_t W = 64, H = 36;
  const std::vector<Layer> layers{fine_detail(W, H)};
  const RgbaFrame plain = render({W, H, {0, 0, 0}}, layers);
  // Unset, the canvas's own, larger on either side: drawn and handed back
  // at the canvas's size, unfiltered.
  for (const auto& [w, h] : {std::pair{0u, 0u}, std::pair{W, H}, std::pair{W + 2, H}, std::pair{W / 2, H + 1},
                            std::pair{0u, H / 2}}) {
    const RgbaFrame f = render({W, H, {0, 0, 0}, 0, 0, w, h}, layers);
    ASSERT_EQ(f.width, W);
    ASSERT_EQ(f.height, H);
    EXPECT_EQ(f.pixels, plain.pixels);
  }
}

// A sharpening of one canvas pixel on a preview two thirds of the canvas's
// size: the canvas's picture sharpened and averaged down, not sharpened
// with neighbours that are blends of each pixel and the next, which
// sharpens fine waves by half as much again.
TEST(ShownSize, ASharpeningOnASmallerDrawingIsTheCanvasSharpenedAndAveragedDown) {
  constexpr std::uint32_t W = 1920, H = 1080, w = 1280, h = 720;
  // The mean difference of the red channels of two pictures.
  auto difference = [](const RgbaFrame& a, const RgbaFrame& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) sum += std::abs(a.pixels[i] - b.pixels[i]);
    return sum / (a.pixels.size() / 4.0);
  };
  for (const std::uint32_t period : {8u, 12u, 30u}) {
    auto waves = [period](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
      const double v = 128 + 50 * std::sin(2 * M_PI * x / period) + 30 * std::cos(2 * M_PI * y / (period + 5));
      const auto b = static_cast<std::uint8_t>(std::lround(v));
      return {b, b, b, 255};
    };
    const Layer layer = rgba_layer(W, H, waves, LayerPlacement::full_canvas(W, H));
    // The canvas drawn and averaged down, and drawn small; sharpened by
    // `amount` (0: the picture alone).
    auto both = [&](float amount) {
      Layer full_layer = layer;
      full_layer.effects.resize(1);
      full_layer.effects[0].effect_id = "sharpen";
      full_layer.effects[0].params[0] = amount;
      Layer small_layer = full_layer;
      small_layer.placement = LayerPlacement::full_canvas(w, h);
      return std::pair{area_down(render({W, H, {0, 0, 0}}, {full_layer}), w, h),
                       render({w, h, {0, 0, 0}, W, H}, {small_layer})};
    };
    const auto [plain, plain_small] = both(0.f);
    // What drawing the picture small costs without any effect.
    const double drawing = difference(plain, plain_small);
    for (const float amount : {0.5f, 1.f, 2.f}) {
      SCOPED_TRACE("amount " + std::to_string(amount) + ", waves of " + std::to_string(period) + " pixels");
      const auto [expected, small] = both(amount);
      ASSERT_EQ(small.width, w);
      // How much the sharpening changes the picture: the small drawing gets
      // that change right to within a quarter (a fifth to a half of it too
      // much with blended neighbours).
      const double change = difference(expected, plain);
      EXPECT_LT(difference(small, expected), drawing + 0.25 * change) << "the sharpening changes " << change;
    }
  }
}

// Grain on a preview two thirds and a third of the canvas's size is as
// strong as the canvas's grain averaged down: not one canvas-strength grain
// a pixel of the preview.
TEST(ShownSize, GrainOnASmallerDrawingIsAsStrongAsTheCanvasAveragedDown) {
  constexpr std::uint32_t W = 1920, H = 1080;
  // The spread of the red channel about its mean.
  auto spread = [](const RgbaFrame& f) {
    double sum = 0, squares = 0;
    const double n = f.pixels.size() / 4.0;
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
      sum += f.pixels[i];
      squares += double(f.pixels[i]) * f.pixels[i];
    }
    return std::sqrt(squares / n - (sum / n) * (sum / n));
  };
  for (const float amount : {0.3f, 0.6f}) {
    Layer layer = full_solid({128, 128, 128, 255}, W, H);
    layer.effects.resize(1);
    layer.effects[0].effect_id = "grain";
    layer.effects[0].params = {amount, 11};
    const RgbaFrame full = render({W, H, {0, 0, 0}}, {layer});
    for (const auto& [w, h] : {std::pair{1280u, 720u}, std::pair{640u, 360u}}) {
      SCOPED_TRACE("amount " + std::to_string(amount) + " at " + std::to_string(w) + " x " + std::to_string(h));
      Layer small_layer = layer;
      small_layer.placement = LayerPlacement::full_canvas(w, h);
      const double expected = spread(area_down(full, w, h));
      const double shown = spread(render({w, h, {0, 0, 0}, W, H}, {small_layer}));
      // One canvas-strength grain a pixel is 1.8 and 3 times as strong. A
      // third is a whole number of canvas pixels and comes out even; at two
      // thirds the averaging's shares of one and a half pixels (a whole one
      // and a half) smooth the grain more than a plain mean of 2.25 grains
      // would, and the preview's is a fifth stronger.
      EXPECT_NEAR(shown / expected, 1.0, 0.25) << shown << " against " << expected;
    }
  }
}

}  // namespace
}  // namespace vt
