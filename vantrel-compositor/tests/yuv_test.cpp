/*
 * Checks the conversion of tightly packed RGBA bytes to planar 4:2:0 YUV, and the copying of a
 * padded plane into a tight one. Known colours are compared with fixed values for both matrices,
 * and a gradient is compared with the integer formulas written out again in the test. Luma is
 * expected per pixel, chroma per 2x2 block. The matrix is either passed in or, when left out,
 * picked from the image size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vantrel_compositor/yuv.hpp"

namespace vantrel_compositor::yuv {
namespace {

using compositor::ColorMatrix;

std::vector<std::uint8_t> solid_image(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
  // Widening before the multiplication keeps the byte count from being computed in 32 bits.
  std::vector<std::uint8_t> v(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < v.size(); i += 4) std::copy(c.begin(), c.end(), v.begin() + i);
  return v;
}

struct ColourCase {
  std::array<std::uint8_t, 4> rgba;
  ColorMatrix matrix;
  int y, u, v;
};

// Worked for red in BT.601: luma is ((66 * 255 + 128) >> 8) + 16 = 82, and U is ((-38 * 255 + 128)
// >> 8) + 128 = 90.
TEST(LegacyRgbaToYuv, ConvertsPrimaries) {
  const std::vector<ColourCase> cases = {
      {{255, 255, 255, 255}, ColorMatrix::Bt601, 235, 128, 128},
      {{0, 0, 0, 255}, ColorMatrix::Bt601, 16, 128, 128},
      {{255, 0, 0, 255}, ColorMatrix::Bt601, 82, 90, 240},
      {{0, 255, 0, 255}, ColorMatrix::Bt601, 144, 54, 34},
      {{0, 0, 255, 255}, ColorMatrix::Bt601, 41, 240, 110},
      {{255, 0, 0, 0}, ColorMatrix::Bt601, 82, 90, 240},  // alpha is not read
      {{255, 255, 255, 255}, ColorMatrix::Bt709, 235, 128, 128},
      {{0, 0, 0, 255}, ColorMatrix::Bt709, 16, 128, 128},
      {{128, 128, 128, 255}, ColorMatrix::Bt709, 126, 128, 128},
      {{255, 0, 0, 255}, ColorMatrix::Bt709, 63, 102, 240},
      {{0, 255, 0, 255}, ColorMatrix::Bt709, 172, 42, 26},
      {{0, 0, 255, 255}, ColorMatrix::Bt709, 32, 240, 118},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.rgba[0]) << "," << int(c.rgba[1]) << "," << int(c.rgba[2]) << " matrix "
                                    << int(c.matrix));
    // The matrix is given explicitly, so this tiny size plays no part in choosing it.
    auto f = legacy_rgba_to_yuv420p(solid_image(4, 2, c.rgba), 4, 2, c.matrix);
    EXPECT_EQ(f.matrix, c.matrix);
    for (auto y : f.y) EXPECT_EQ(y, c.y);
    for (auto u : f.u) EXPECT_EQ(u, c.u);
    for (auto v : f.v) EXPECT_EQ(v, c.v);
  }
}

TEST(LegacyRgbaToYuv, ChromaFromTruncatedBlockMean) {
  // Two white and two black pixels average to 127 before the chroma formulas.
  std::vector<std::uint8_t> px = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
  auto f = legacy_rgba_to_yuv420p(px, 2, 2, ColorMatrix::Bt601);
  // Luma keeps the checkerboard, as only chroma is averaged over the block.
  EXPECT_EQ(f.y, (std::vector<std::uint8_t>{235, 16, 16, 235}));
  EXPECT_EQ(f.u, std::vector<std::uint8_t>{128});
  EXPECT_EQ(f.v, std::vector<std::uint8_t>{128});

  // Each 2x2 block of a 4x2 image gives its own chroma sample.
  std::vector<std::uint8_t> two(4 * 2 * 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // Left half red, right half blue; green keeps the zero the vector was filled with. The
      // expected chroma is therefore that of the two primaries in the table above.
      auto* p = &two[(y * 4 + x) * 4];
      p[0] = x < 2 ? 255 : 0;
      p[2] = x < 2 ? 0 : 255;
      p[3] = 255;
    }
  auto g = legacy_rgba_to_yuv420p(two, 4, 2, ColorMatrix::Bt601);
  EXPECT_EQ(g.u, (std::vector<std::uint8_t>{90, 240}));
  EXPECT_EQ(g.v, (std::vector<std::uint8_t>{240, 110}));
}

TEST(LegacyRgbaToYuv, MatrixFollowsOutputSize) {
  auto sd = legacy_rgba_to_yuv420p(solid_image(640, 360, {255, 0, 0, 255}), 640, 360);
  EXPECT_EQ(sd.matrix, ColorMatrix::Bt601);
  // Red has luma 82 in BT.601 and 63 in BT.709, so this shows that the reported matrix was also
  // the one used.
  EXPECT_EQ(sd.y[0], 82);
  auto hd = legacy_rgba_to_yuv420p(solid_image(1920, 1080, {255, 0, 0, 255}), 1920, 1080);
  EXPECT_EQ(hd.matrix, ColorMatrix::Bt709);
  // 1920 * 1080 luma samples, and 960 * 540 in each chroma plane. The last sample of a plane is
  // read below to show that it was filled to its end.
  EXPECT_EQ(hd.y.size(), 2073600u);
  EXPECT_EQ(hd.u.size(), 518400u);
  EXPECT_EQ(hd.v.size(), 518400u);
  EXPECT_EQ(hd.y[2073599], 63);
  EXPECT_EQ(hd.u[518399], 102);
}

TEST(LegacyRgbaToYuv, MatchesFormulaOnEveryPixelOfAGradient) {
  const std::uint32_t w = 34, h = 6;  // rows longer than one vector and a tail
  std::vector<std::uint8_t> px(w * h * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 255);
  auto f = legacy_rgba_to_yuv420p(px, w, h, ColorMatrix::Bt601);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto* p = &px[(y * w + x) * 4];
      // Adding 128 before the shift rounds to nearest. White gives (220 * 255 + 128) >> 8 = 219,
      // plus 16 is 235.
      EXPECT_EQ(f.y[y * w + x], ((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
    }
  for (std::uint32_t cy = 0; cy < h / 2; ++cy)
    for (std::uint32_t cx = 0; cx < w / 2; ++cx) {
      int s[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k)
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
          s[k] += px[((2 * cy + dy) * w + 2 * cx + dx) * 4 + k];
      // Each channel's mean is truncated on its own before the weights are applied; rounding it,
      // or averaging finished chroma values, could give other results.
      const int r = s[0] >> 2, g = s[1] >> 2, b = s[2] >> 2;
      // The sum can be negative, and floor rounds it down as an arithmetic shift does. For pure
      // red, -9562 / 256 must become -38; integer division would give -37 and a U of 91.
      const int u = static_cast<int>(std::floor((-38 * r - 74 * g + 112 * b + 128) / 256.0)) + 128;
      EXPECT_EQ(f.u[cy * (w / 2) + cx], u);
    }
}

TEST(PackPlane, DropsRowPadding) {
  // Rows of three bytes at a stride of five. The last row has no padding after it, so the source
  // holds 2 * 5 + 3 = 13 bytes and must be accepted at that length.
  std::vector<std::uint8_t> src = {1, 2, 3, 9, 9, 4, 5, 6, 9, 9, 7, 8, 9};
  EXPECT_EQ(pack_plane(src, 3, 3, 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // With the stride equal to the width there is no padding, so the nines count as data.
  EXPECT_EQ(pack_plane(src, 3, 2, 3), (std::vector<std::uint8_t>{1, 2, 3, 9, 9, 4}));
  EXPECT_TRUE(pack_plane(src, 0, 3, 5).empty());
}

}  // namespace
}  // namespace vantrel_compositor::yuv
