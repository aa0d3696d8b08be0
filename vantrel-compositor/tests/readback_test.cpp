/*
 * Draws scenes with the compositor held by gpu(), reads them back as RGBA pixels or as YUV planes,
 * and compares the bytes with fixed values or one conversion with another. Flat colours and tiny
 * canvases pin exact numbers, while patterned scenes compare the GPU's YUV with the processor's.
 * The compositor outlives a single render, so order matters: the row padding is read from its
 * target after a render, and the conversion setting is chosen before one.
 */
#include "gpu_test_support.hpp"
#include "vantrel_compositor/yuv.hpp"

namespace vt {
namespace {

// A failed render is recorded as a test failure and yields an empty frame, so callers go on
// running; the size assertions that some of them make first stop them from indexing empty planes.
YuvFrame render_yuv(const CanvasSpec& canvas, const std::vector<Layer>& layers) {
  auto& g = gpu();
  auto r = g.comp.render_yuv(g.ctx, canvas, layers);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? std::move(r).value() : YuvFrame{};
}

TEST(ReadBack, OddAndPaddedWidths) {
  auto one = render({1, 1, {7, 8, 9}}, {});
  EXPECT_EQ(one.pixels, (std::vector<std::uint8_t>{7, 8, 9, 255}));
  // One pixel is 4 bytes, yet its row takes 256 in the buffer. The target describes the latest
  // render, so this has to be read before the next one.
  EXPECT_EQ(gpu().comp.target()->padded_row_bytes, 256u);

  // 1000 columns: rows of 4000 bytes read from a buffer padded to 4096.
  LayerPlacement last_column;
  // A centre of 999.5 and a width of 1 cover x from 999 to 1000, exactly the last column; a centre
  // of 2 and a height of 4 cover the four rows.
  last_column.center = {999.5f, 2};
  last_column.size = {1, 4};
  auto wide = render({1000, 4, {0, 0, 0}}, {solid({0, 255, 0, 255}, last_column)});
  EXPECT_EQ(gpu().comp.target()->padded_row_bytes, 4096u);
  // The padding must be gone from the result: 16000 bytes, where four padded rows would be 16384.
  // If it were left in, each row would start 96 bytes, or 24 pixels, later than the one before,
  // and the green column would drift.
  ASSERT_EQ(wide.pixels.size(), 1000u * 4 * 4);
  for (std::uint32_t y = 0; y < 4; ++y) {
    EXPECT_PX_NEAR(at(wide, 999, y), 0, 255, 0, 0);
    EXPECT_PX_NEAR(at(wide, 998, y), 0, 0, 0, 0);
    EXPECT_PX_NEAR(at(wide, 0, y), 0, 0, 0, 0);
  }
}

TEST(ReadBack, YuvOfFlatColours) {
  struct Case {
    std::array<std::uint8_t, 3> bg;
    int y, u, v;
  };
  // White and black give the ends of limited-range luma, 235 and 16, with neutral chroma of 128;
  // red and blue push one chroma plane to its upper end of 240.
  for (const auto& c : std::vector<Case>{{{255, 255, 255}, 235, 128, 128},
                                         {{0, 0, 0}, 16, 128, 128},
                                         {{255, 0, 0}, 82, 90, 240},
                                         {{0, 0, 255}, 41, 240, 110}}) {
    SCOPED_TRACE(testing::Message() << int(c.bg[0]) << "," << int(c.bg[1]) << "," << int(c.bg[2]));
    auto f = render_yuv({64, 36, c.bg}, {});
    EXPECT_EQ(f.matrix, ColorMatrix::Bt601);
    ASSERT_EQ(f.y.size(), 64u * 36);
    // Chroma has one sample per 2x2 block, so 64x36 pixels give 32x18 samples.
    ASSERT_EQ(f.u.size(), 32u * 18);
    EXPECT_EQ(f.y.front(), c.y);
    EXPECT_EQ(f.y.back(), c.y);
    EXPECT_EQ(f.u.back(), c.u);
    EXPECT_EQ(f.v.back(), c.v);
  }
}

// The blue layer covers columns 2 and 3 of both rows, which is exactly the second 2x2 block.
// Neither chroma sample mixes colours, so each must equal its flat-colour value.
TEST(ReadBack, YuvChromaPerBlock) {
  LayerPlacement right;
  right.center = {3, 1};
  right.size = {2, 2};
  auto f = render_yuv({4, 2, {255, 0, 0}}, {solid({0, 0, 255, 255}, right)});
  EXPECT_EQ(f.u, (std::vector<std::uint8_t>{90, 240}));
  EXPECT_EQ(f.v, (std::vector<std::uint8_t>{240, 110}));
}

TEST(ReadBack, OddCanvasStaysWithinItsPlanes) {
  // Luma keeps all 15 pixels, while chroma sides round down: 5 / 2 by 3 / 2 is 2x1, so the last
  // column and row get no chroma sample of their own.
  auto f = render_yuv({5, 3, {255, 0, 0}}, {});
  EXPECT_EQ(f.y, std::vector<std::uint8_t>(15, 82));
  EXPECT_EQ(f.u, std::vector<std::uint8_t>(2, 90));
  EXPECT_EQ(f.v, std::vector<std::uint8_t>(2, 240));
}

TEST(ReadBack, GpuAndCpuConversionsAgree) {
  // The two sizes fall on either side of the matrix choice: Bt601 for the first, Bt709 for the
  // second.
  for (auto [w, h] : {std::pair{64u, 36u}, std::pair{1280u, 720u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    auto fn = [](std::uint32_t x, std::uint32_t y) {
      // The casts wrap modulo 256, so the ramps repeat across the canvas: x = 86 gives 258, stored
      // as 2.
      return std::array<std::uint8_t, 4>{std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t((x ^ y) & 255), 255};
    };
    std::vector<Layer> layers = {rgba_layer(w, h, fn, LayerPlacement::full_canvas(w, h))};
    auto rgba = render({w, h, {0, 0, 0}}, layers);
    auto gpu_yuv = render_yuv({w, h, {0, 0, 0}}, layers);
    auto cpu_yuv = yuv::legacy_rgba_to_yuv420p(rgba.pixels, w, h);
    EXPECT_EQ(gpu_yuv.matrix, cpu_yuv.matrix);
    EXPECT_EQ(gpu_yuv.matrix, compositor::default_color_matrix(w, h));
    ASSERT_EQ(gpu_yuv.y.size(), cpu_yuv.y.size());
    EXPECT_EQ(gpu_yuv.y, cpu_yuv.y);
    int worst = 0;
    for (std::size_t i = 0; i < cpu_yuv.u.size(); ++i) {
      // The bytes are promoted to int before subtracting, so a negative difference survives until
      // abs. One maximum covers both chroma planes.
      worst = std::max({worst, std::abs(gpu_yuv.u[i] - cpu_yuv.u[i]), std::abs(gpu_yuv.v[i] - cpu_yuv.v[i])});
    }
    EXPECT_LE(worst, 1);  // the GPU averages the block before truncating
  }
}

// The processor's conversion of the read-back canvas stands in for the GPU
// pass only because it gives the same bytes: checked on rich scenes (every
// colour step, turned and see-through layers, a YUV layer, odd sides, both
// matrices).
TEST(ReadBack, BothYuvConversionsGiveTheSameBytes) {
  auto& g = gpu();
  auto noise = [](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t n = (x * 2654435761u) ^ (y * 40503u) ^ (x * y);
    // The top seven bits of n add 0 to 127, so alpha runs from 128 to 255 and the background shows
    // through in varying amounts.
    return std::array<std::uint8_t, 4>{std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16),
                                       std::uint8_t(128 + (n >> 25))};
  };
  for (auto [w, h] : {std::pair{64u, 36u}, std::pair{65u, 37u}, std::pair{1280u, 720u}, std::pair{1921u, 1081u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    LayerPlacement turned;
    turned.center = {w / 3.0f, h / 2.0f};
    turned.size = {w / 2.0f, h / 3.0f};
    turned.angle = 0.4f;
    turned.opacity = 0.6f;
    LayerContent::Yuv420p yuv;
    yuv.width = 32;
    yuv.height = 18;
    yuv.y.resize(32 * 18);
    yuv.u.resize(16 * 9);
    yuv.v.resize(16 * 9);
    // Luma stays within 16 to 235 and both chroma planes within 16 to 240, the limited range of
    // video samples.
    for (std::size_t i = 0; i < yuv.y.size(); ++i) yuv.y[i] = std::uint8_t(16 + (i * 37) % 220);
    for (std::size_t i = 0; i < yuv.u.size(); ++i) {
      yuv.u[i] = std::uint8_t(16 + (i * 53) % 225);
      yuv.v[i] = std::uint8_t(240 - (i * 29) % 225);
    }
    yuv.y_stride = 32;
    yuv.u_stride = yuv.v_stride = 16;
    LayerPlacement corner;
    corner.center = {w * 0.75f, h * 0.7f};
    corner.size = {w / 4.0f, h / 4.0f};
    const std::vector<Layer> layers = {rgba_layer(w, h, noise, LayerPlacement::full_canvas(w, h)),
                                       solid({200, 30, 90, 255}, turned), Layer{{}, yuv, corner}};
    // The setting stays on the compositor between renders, so it is set before each of the two
    // passes; canvas and layers are the same for both.
    g.comp.set_yuv_conversion(Compositor::YuvConversion::Gpu);
    auto on_gpu = render_yuv({w, h, {10, 200, 30}}, layers);
    g.comp.set_yuv_conversion(Compositor::YuvConversion::Processor);
    auto on_cpu = render_yuv({w, h, {10, 200, 30}}, layers);
    EXPECT_EQ(on_cpu.matrix, on_gpu.matrix);
    EXPECT_EQ(on_cpu.width, w);
    EXPECT_EQ(on_cpu.y, on_gpu.y);
    EXPECT_EQ(on_cpu.u, on_gpu.u);
    EXPECT_EQ(on_cpu.v, on_gpu.v);
  }
}

TEST(ReadBack, HdOutputIsBt709) {
  auto f = render_yuv({1280, 720, {255, 0, 0}}, {});
  EXPECT_EQ(f.matrix, ColorMatrix::Bt709);
  // Bt601 gives this same red as 82, 90, 240, so luma and U tell the matrices apart while V does
  // not. Index 12345 is row 9, column 825, well inside the plane.
  EXPECT_EQ(f.y[12345], 63);
  EXPECT_EQ(f.u[777], 102);
  EXPECT_EQ(f.v[777], 240);
}

}  // namespace
}  // namespace vt
