/*
 * Renders small stacks of layers on a 64 by 36 canvas and compares the pixels with colours worked
 * out by hand, covering blending, placement, cropping, rotation and YUV conversion. Later tests
 * look at the textures the compositor keeps between frames and at the sizes it refuses. They share
 * one compositor, so the tests that count textures use raster sizes chosen with the other tests in
 * mind, and the order of their renders is part of what they check.
 */
#include <cmath>
#include <numbers>

#include "gpu_test_support.hpp"

namespace vt {
namespace {

constexpr std::uint32_t W = 64, H = 36;

// Left half red, right half blue.
std::array<std::uint8_t, 4> halves(std::uint32_t x, std::uint32_t, std::uint32_t w) {
  return x < w / 2 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
}

TEST(LayerDrawing, EmptyListGivesBackground) {
  auto f = render({W, H, {10, 20, 30}}, {});
  ASSERT_EQ(f.pixels.size(), W * H * 4);
  for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
    ASSERT_EQ(f.pixels[i], 10);
    ASSERT_EQ(f.pixels[i + 1], 20);
    ASSERT_EQ(f.pixels[i + 2], 30);
    // The background is given as three channels; the finished frame is opaque.
    ASSERT_EQ(f.pixels[i + 3], 255);
  }
}

TEST(LayerDrawing, HalfAlphaSolidBlendsStraight) {
  auto f = render({W, H, {0, 0, 0}}, {full_solid({255, 0, 0, 128}, W, H)});
  auto p = at(f, 20, 20);
  // Red is multiplied by its alpha while blending: 255 * 128 / 255 = 128 over black. Taken as
  // already multiplied, it would stay at 255. The canvas itself remains opaque.
  EXPECT_NEAR(p.r, 128, 1);
  EXPECT_EQ(p.g, 0);
  EXPECT_EQ(p.b, 0);
  EXPECT_EQ(p.a, 255);
}

TEST(LayerDrawing, QuadCoversExactlyItsPixels) {
  LayerPlacement p;
  p.center = {16, 10};
  p.size = {8, 6};
  auto f = render({W, H, {0, 0, 0}}, {solid({255, 255, 255, 255}, p)});
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      // The quad spans centre minus and plus half its size, 16 - 4 to 16 + 4 and 10 - 3 to 10 + 3,
      // with the far edges excluded.
      const bool inside = x >= 12 && x < 20 && y >= 7 && y < 13;
      ASSERT_EQ(at(f, x, y).r, inside ? 255 : 0) << x << "," << y;
    }
}

TEST(LayerDrawing, FullCanvasRgbaIsCopiedWithoutBlur) {
  auto fn = [](std::uint32_t x, std::uint32_t y) {
    // Red reaches 252 and green 245, so neither wraps. Blue jumps from each column to the next, so
    // even a slight mix of neighbouring texels breaks the exact comparison below.
    return std::array<std::uint8_t, 4>{std::uint8_t(x * 4), std::uint8_t(y * 7), std::uint8_t((x * 13 + y) & 255), 255};
  };
  auto f = render({W, H, {0, 0, 0}}, {rgba_layer(W, H, fn, LayerPlacement::full_canvas(W, H))});
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      auto e = fn(x, y);
      auto p = at(f, x, y);
      ASSERT_EQ(p.r, e[0]);
      ASSERT_EQ(p.g, e[1]);
      ASSERT_EQ(p.b, e[2]);
    }
}

TEST(LayerDrawing, RgbaStraightAlphaAndOpacity) {
  auto fn = [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{200, 100, 50, 128}; };
  auto f = render({W, H, {0, 0, 0}}, {rgba_layer(4, 4, fn, LayerPlacement::full_canvas(W, H))});
  // 200 * 128 / 255 is about 100, and the other channels scale alike. The raster has a single
  // colour, so stretching it from 4 by 4 changes nothing.
  EXPECT_PX_NEAR(at(f, 30, 18), 100, 50, 25, 1);

  auto p = LayerPlacement::full_canvas(W, H);
  p.opacity = 0.25f;
  auto g = render({W, H, {0, 0, 0}}, {full_solid({255, 255, 255, 255}, W, H), solid({0, 0, 0, 255}, p)});
  // Black at a quarter opacity leaves three quarters of the white: 255 * 0.75 = 191.25.
  EXPECT_PX_NEAR(at(g, 5, 5), 191, 191, 191, 1);
}

TEST(LayerDrawing, UvRectCropsAndMirrors) {
  auto fn = [](std::uint32_t x, std::uint32_t y) { return halves(x, y, 8); };
  struct Case {
    // In the order u0, v0, u1, v1: the texture coordinates at the left, top, right and bottom
    // edges. A first value above its counterpart mirrors that axis.
    std::array<float, 4> uv;
    std::array<int, 3> left, right;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1, 1}, {255, 0, 0}, {0, 0, 255}},
      {{1, 0, 0, 1}, {0, 0, 255}, {255, 0, 0}},      // mirrored left to right
      {{0.5f, 0, 1, 1}, {0, 0, 255}, {0, 0, 255}},   // right half only
      {{0, 0, 0.5f, 1}, {255, 0, 0}, {255, 0, 0}},   // left half only
  };
  for (const auto& c : cases) {
    auto p = LayerPlacement::full_canvas(W, H);
    // For the crop from 0.5 to 1, canvas column 10 samples u = 0.5 + 10.5 / 64 * 0.5, about 0.58.
    // That is 4.66 texels into a raster 8 wide, where both neighbours are blue.
    p.uv_rect = c.uv;
    auto f = render({W, H, {0, 0, 0}}, {rgba_layer(8, 8, fn, p)});
    SCOPED_TRACE(testing::Message() << c.uv[0] << " " << c.uv[2]);
    // Away from the colour boundary, which linear filtering blends.
    EXPECT_PX_NEAR(at(f, 10, 18), c.left[0], c.left[1], c.left[2], 1);
    EXPECT_PX_NEAR(at(f, 53, 18), c.right[0], c.right[1], c.right[2], 1);
  }
  // Top and bottom swap with v1 < v0.
  auto tb = [](std::uint32_t, std::uint32_t y) {
    return y < 4 ? std::array<std::uint8_t, 4>{0, 255, 0, 255} : std::array<std::uint8_t, 4>{255, 255, 0, 255};
  };
  auto p = LayerPlacement::full_canvas(W, H);
  p.uv_rect = {0, 1, 1, 0};
  auto f = render({W, H, {0, 0, 0}}, {rgba_layer(8, 8, tb, p)});
  // Canvas row 2 samples v = 1 - 2.5 / 36, about 0.93, which falls in the last raster row, a
  // yellow one.
  EXPECT_PX_NEAR(at(f, 30, 2), 255, 255, 0, 1);
  EXPECT_PX_NEAR(at(f, 30, 33), 0, 255, 0, 1);
}

TEST(LayerDrawing, QuarterTurnPointsTheRightEdgeDown) {
  auto fn = [](std::uint32_t x, std::uint32_t y) { return halves(x, y, 20); };
  LayerPlacement p;
  p.center = {32, 18};
  p.size = {20, 10};
  p.angle = std::numbers::pi_v<float> / 2;
  // The quad is 20 by 10 before the turn and covers x 27 to 37 and y 8 to 28 after it. Y grows
  // downwards, so a positive angle takes the right edge to the bottom.
  auto f = render({W, H, {0, 0, 0}}, {rgba_layer(20, 10, fn, p)});
  EXPECT_PX_NEAR(at(f, 32, 25), 0, 0, 255, 1);  // right half now below the centre
  EXPECT_PX_NEAR(at(f, 32, 11), 255, 0, 0, 1);
  EXPECT_PX_NEAR(at(f, 24, 18), 0, 0, 0, 0);  // the turned quad is 10 wide
  EXPECT_PX_NEAR(at(f, 40, 18), 0, 0, 0, 0);
  // Just inside the turned quad's left edge, and above the area the unturned quad would cover.
  EXPECT_PX_NEAR(at(f, 28, 12), 255, 0, 0, 1);
}

LayerContent::Yuv420p yuv_planes(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v,
                                 bool full_range, std::optional<ColorMatrix> matrix, std::uint32_t pad = 0) {
  LayerContent::Yuv420p c;
  c.width = w;
  c.height = h;
  // Padding widens luma and chroma rows by the same number of bytes: with w 8 and pad 3 the
  // strides are 11 and 7. Width and height should be even, as the chroma sizes are halved by
  // integer division. The padding gets the plane's own value, so a test of stride handling has to
  // overwrite it.
  c.y_stride = w + pad;
  c.u_stride = c.v_stride = w / 2 + pad;
  c.y.assign(std::size_t(c.y_stride) * h, y);
  c.u.assign(std::size_t(c.u_stride) * (h / 2), u);
  c.v.assign(std::size_t(c.v_stride) * (h / 2), v);
  c.full_range = full_range;
  c.matrix = matrix;
  return c;
}

TEST(LayerDrawing, YuvLevels) {
  struct Case {
    std::uint8_t y;
    bool full;
    int expected;
  };
  // Studio range maps 16 to 0 and 235 to (235 - 16) * 255 / 219 = 255; full range keeps the value.
  // U and V at 128 are neutral, so the choice of matrix has no effect here. The grey canvas of 90
  // matches neither result, which exposes a layer that was not drawn.
  for (const auto& c : std::vector<Case>{{16, false, 0}, {235, false, 255}, {0, true, 0}, {255, true, 255}}) {
    Layer l{{}, yuv_planes(8, 4, c.y, 128, 128, c.full, std::nullopt, 3), LayerPlacement::full_canvas(W, H)};
    auto f = render({W, H, {90, 90, 90}}, {l});
    SCOPED_TRACE(testing::Message() << "Y " << int(c.y) << " full " << c.full);
    EXPECT_PX_NEAR(at(f, 10, 10), c.expected, c.expected, c.expected, 1);
  }
}

TEST(LayerDrawing, YuvUsesTheSourceColourMatrix) {
  // Studio-range BT.709 encoding of pure red: Y 63, U 102, V 240. Read as
  // BT.601 it would come out as (234, 0, 3).
  struct Case {
    std::uint32_t w, h;
    std::optional<ColorMatrix> matrix;
    std::array<int, 3> rgb;
  };
  // An untagged picture is read by its size, BT.709 at 1280x720 and BT.601 at 64x36, and a tag
  // overrides that. In BT.709, red is 1.164 * (63 - 16) + 1.793 * (240 - 128), about 255.5, and is
  // clamped to 255.
  const std::vector<Case> cases = {
      {1280, 720, std::nullopt, {255, 1, 0}},
      {64, 36, std::nullopt, {234, 0, 3}},
      {64, 36, ColorMatrix::Bt709, {255, 1, 0}},
      {1280, 720, ColorMatrix::Bt601, {234, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " tagged " << c.matrix.has_value());
    Layer l{{}, yuv_planes(c.w, c.h, 63, 102, 240, false, c.matrix), LayerPlacement::full_canvas(W, H)};
    auto f = render({W, H, {0, 0, 0}}, {l});
    EXPECT_PX_NEAR(at(f, 30, 20), c.rgb[0], c.rgb[1], c.rgb[2], 1);
  }
  // Full-range BT.709 red: Y 54, U 99, V 255.
  Layer full{{}, yuv_planes(64, 36, 54, 99, 255, true, ColorMatrix::Bt709), LayerPlacement::full_canvas(W, H)};
  // Red comes to 54 + 1.5748 * (255 - 128), about 254, because the samples are whole numbers. The
  // tolerance of 2 covers that lost level and rounding.
  EXPECT_PX_NEAR(at(render({W, H, {0, 0, 0}}, {full}), 3, 3), 255, 0, 0, 2);
}

// Each chroma sample is read from its own row and column, past the padding of
// the rows before it: U changes from left to right, V from top to bottom.
TEST(LayerDrawing, YuvChromaFollowsItsPlanesAndStrides) {
  // Luma is constant, so differences between the four quarters come from chroma alone. Chroma rows
  // are 8 samples wide with a stride of 13.
  LayerContent::Yuv420p pic = yuv_planes(16, 8, 126, 0, 0, true, ColorMatrix::Bt601, 5);
  std::fill(pic.u.begin(), pic.u.end(), std::uint8_t(255));  // the padding stays 255
  std::fill(pic.v.begin(), pic.v.end(), std::uint8_t(255));
  for (std::uint32_t r = 0; r < 4; ++r)
    for (std::uint32_t c = 0; c < 8; ++c) {
      pic.u[r * pic.u_stride + c] = c < 4 ? 88 : 168;
      pic.v[r * pic.v_stride + c] = r < 2 ? 88 : 168;
    }
  auto f = render({W, H, {0, 0, 0}}, {Layer{{}, pic, LayerPlacement::full_canvas(W, H)}});
  // Full-range BT.601 from Y 126: R = Y + 1.402 V', G = Y - 0.344 U' - 0.714 V', B = Y + 1.772 U'.
  auto rgb = [](double u, double v) {
    // U and V lie 40 either side of neutral, which keeps the results within 0 to 255 without
    // clamping. For example, rgb(88, 88) gives (70, 168, 55).
    return std::array<int, 3>{int(std::lround(126 + 1.402 * (v - 128))),
                              int(std::lround(126 - 0.344136 * (u - 128) - 0.714136 * (v - 128))),
                              int(std::lround(126 + 1.772 * (u - 128)))};
  };
  const struct {
    std::uint32_t x, y;
    std::array<int, 3> want;
  } points[] = {{6, 4, rgb(88, 88)}, {56, 4, rgb(168, 88)}, {6, 31, rgb(88, 168)}, {56, 31, rgb(168, 168)}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_PX_NEAR(at(f, p.x, p.y), p.want[0], p.want[1], p.want[2], 1);
  }
}

// A picture drawn first on the cleared canvas is not blended; it must come out
// as it does blended over a canvas of the same colour, edges included.
TEST(LayerDrawing, APictureDrawnFirstMatchesItBlended) {
  LayerContent::Yuv420p pic = yuv_planes(40, 24, 0, 0, 0, false, std::nullopt, 2);
  for (std::size_t i = 0; i < pic.y.size(); ++i) pic.y[i] = std::uint8_t(16 + (i * 37) % 220);
  // One loop serves both planes because they have the same stride and height.
  for (std::size_t i = 0; i < pic.u.size(); ++i) {
    pic.u[i] = std::uint8_t(30 + (i * 53) % 200);
    pic.v[i] = std::uint8_t(220 - (i * 29) % 200);
  }
  LayerPlacement turned;
  turned.center = {30.4f, 17.2f};
  turned.size = {37.f, 21.f};
  turned.angle = 0.4f;
  LayerPlacement see_through = LayerPlacement::full_canvas(W, H);
  see_through.opacity = 0.6f;
  const std::array<std::uint8_t, 3> bg{20, 90, 160};
  for (const auto& p : {LayerPlacement::full_canvas(W, H), turned, see_through}) {
    const Layer picture{{}, pic, p};
    const auto first = render({W, H, bg}, {picture});
    // The opaque solid in the background colour makes the picture the second layer, so it is
    // blended. The comparison is byte for byte, with no tolerance.
    const auto blended = render({W, H, bg}, {full_solid({bg[0], bg[1], bg[2], 255}, W, H), picture});
    EXPECT_EQ(first.pixels, blended.pixels);
  }
}

TEST(LayerDrawing, PoolHandsOutOneTexturePerLayerAndReusesThem) {
  auto& g = gpu();
  auto fn = [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{1, 2, 3, 255}; };
  // No other test here uses a 7 by 5 raster, so textures left by earlier tests don't add to this
  // count.
  const LayerTexturePool::Key key{gpu::TextureFormat::Rgba8Unorm, 7, 5};
  std::vector<Layer> two = {rgba_layer(7, 5, fn, LayerPlacement::full_canvas(W, H)),
                            rgba_layer(7, 5, fn, LayerPlacement::full_canvas(W, H))};
  render({W, H, {0, 0, 0}}, two);
  EXPECT_EQ(g.comp.pool().texture_count(key), 2u);
  render({W, H, {0, 0, 0}}, two);
  EXPECT_EQ(g.comp.pool().texture_count(key), 2u);
  // With one layer drawn, the second texture sits unused but is not released at once.
  render({W, H, {0, 0, 0}}, {two[0]});
  EXPECT_EQ(g.comp.pool().texture_count(key), 2u);
}

TEST(LayerDrawing, PoolReleasesSizesLeftIdle) {
  // Editing a title changes its raster size on every keystroke.
  auto& g = gpu();
  auto fn = [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{9, 9, 9, 255}; };
  const auto steady = rgba_layer(3, 3, fn, LayerPlacement::full_canvas(16, 16));
  // Each frame brings a width not used before, from 20 up to 20 + frames - 1. The run is long
  // enough for the early widths to pass the idle limit.
  const std::size_t frames = LayerTexturePool::kIdleFrames * 2 + 10;
  for (std::uint32_t i = 0; i < frames; ++i) {
    render({16, 16, {0, 0, 0}}, {steady, rgba_layer(20 + i, 4, fn, LayerPlacement::full_canvas(16, 16))});
  }
  const auto& pool = g.comp.pool();
  // Without any release, the pool would hold at least frames + 1 textures by now. The bound leaves
  // room for recent widths and the steady layer.
  EXPECT_LE(pool.texture_count(), LayerTexturePool::kIdleFrames + 2);
  EXPECT_EQ(pool.texture_count({gpu::TextureFormat::Rgba8Unorm, 20, 4}), 0u);
  EXPECT_EQ(pool.texture_count({gpu::TextureFormat::Rgba8Unorm, 20 + std::uint32_t(frames) - 1, 4}), 1u);
  EXPECT_EQ(pool.texture_count({gpu::TextureFormat::Rgba8Unorm, 3, 3}), 1u);  // used every frame
}

TEST(LayerDrawing, TargetFollowsCanvasSizeWhilePoolKeepsBoth) {
  auto& g = gpu();
  auto fn = [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{0, 0, 0, 255}; };
  std::vector<Layer> a = {rgba_layer(96, 54, fn, LayerPlacement::full_canvas(96, 54))};
  a[0].effects = {LayerEffect{"vignette", {0.5f}}};
  render({96, 54, {0, 0, 0}}, a);
  std::vector<Layer> b = {rgba_layer(64, 36, fn, LayerPlacement::full_canvas(64, 36))};
  b[0].effects = {LayerEffect{"vignette", {0.5f}}};
  render({64, 36, {0, 0, 0}}, b);
  // The target and scratch textures take the size of the latest frame. The pool still has the 96
  // by 54 raster, which was in use just one frame earlier.
  EXPECT_EQ(g.comp.target()->width, 64u);
  EXPECT_EQ(g.comp.target()->height, 36u);
  EXPECT_EQ(g.comp.scratch()->width, 64u);
  EXPECT_EQ(g.comp.pool().texture_count({gpu::TextureFormat::Rgba8Unorm, 96, 54}), 1u);
  EXPECT_EQ(g.comp.pool().texture_count({gpu::TextureFormat::Rgba8Unorm, 64, 36}), 1u);
}

TEST(LayerDrawing, RefusesWhatTheGpuCannotHold) {
  auto& g = gpu();
  // Calls the compositor directly, because the `render` helper would record the expected error as
  // a test failure.
  auto canvas = g.comp.render_rgba(g.ctx, {9000, 100, {0, 0, 0}}, {});
  ASSERT_FALSE(canvas.ok());
  EXPECT_EQ(canvas.error().to_string(), "invalid canvas dimensions: 9000x100");

  // The buffer has the full 8200 * 2 * 4 bytes, so the width is what gets refused, not a mismatch
  // between data and dimensions.
  Layer big{{}, LayerContent::Rgba{std::make_shared<std::vector<std::uint8_t>>(8200 * 2 * 4), 8200, 2},
            LayerPlacement::full_canvas(W, H)};
  auto layer = g.comp.render_rgba(g.ctx, {W, H, {0, 0, 0}}, {big});
  ASSERT_FALSE(layer.ok());
  EXPECT_EQ(layer.error().to_string(), "invalid RGBA layer dimensions: 8200x2");

  // Each luma sample takes a 32-bit word in one storage binding of at most 128 MiB.
  auto yuv = g.comp.render_yuv(g.ctx, {8192, 8192, {0, 0, 0}}, {});
  // Both sides are within the 8192 texture limit, but 8192 * 8192 * 4 bytes is 256 MiB, twice what
  // the binding holds.
  ASSERT_FALSE(yuv.ok());
  EXPECT_EQ(yuv.error().to_string(), "invalid canvas dimensions: 8192x8192");

  // The compositor is still usable afterwards.
  EXPECT_PX_NEAR(at(render({W, H, {1, 2, 3}}, {}), 0, 0), 1, 2, 3, 0);
}

}  // namespace
}  // namespace vt
