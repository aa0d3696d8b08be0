#include "vantrel_compositor/yuv.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <tuple>

namespace vantrel_compositor::yuv {

using compositor::ColorMatrix;

RgbToYuvCoefficients rgb_to_yuv_coefficients(ColorMatrix matrix) {
  if (matrix == ColorMatrix::Bt709) {
    // Kr 0.2126, Kb 0.0722, scaled to 219 and 224 steps of 256; each chroma row
    // sums to 0 so greys keep U = V = 128.
    return {47, 157, 16, -26, -86, 112, 112, -102, -10};
  }
  return {66, 129, 25, -38, -74, 112, 112, -94, -18};
}

compositor::YuvFrame legacy_rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height) {
  return legacy_rgba_to_yuv420p(rgba, width, height, compositor::default_color_matrix(width, height));
}

compositor::YuvFrame legacy_rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height, ColorMatrix matrix) {
  assert(rgba.size() >= std::size_t(width) * height * 4);
  const auto k = rgb_to_yuv_coefficients(matrix);
  compositor::YuvFrame out;
  out.width = width;
  out.height = height;
  out.matrix = matrix;
  const std::uint32_t cw = width / 2, ch = height / 2;
  out.y.resize(std::size_t(width) * height);
  out.u.resize(std::size_t(cw) * ch);
  out.v.resize(std::size_t(cw) * ch);

  // Plain loops over whole rows with no branches: the compiler vectorises them.
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = rgba.data() + std::size_t(y) * width * 4;
    std::uint8_t* dst = out.y.data() + std::size_t(y) * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      const int r = src[4 * x], g = src[4 * x + 1], b = src[4 * x + 2];
      dst[x] = static_cast<std::uint8_t>(((k.yr * r + k.yg * g + k.yb * b + 128) >> 8) + 16);
    }
  }
  for (std::uint32_t cy = 0; cy < ch; ++cy) {
    const std::uint8_t* r0 = rgba.data() + std::size_t(2 * cy) * width * 4;
    const std::uint8_t* r1 = r0 + std::size_t(width) * 4;
    std::uint8_t* du = out.u.data() + std::size_t(cy) * cw;
    std::uint8_t* dv = out.v.data() + std::size_t(cy) * cw;
    for (std::uint32_t cx = 0; cx < cw; ++cx) {
      const std::size_t i = std::size_t(cx) * 8;
      const int r = (r0[i] + r0[i + 4] + r1[i] + r1[i + 4]) >> 2;
      const int g = (r0[i + 1] + r0[i + 5] + r1[i + 1] + r1[i + 5]) >> 2;
      const int b = (r0[i + 2] + r0[i + 6] + r1[i + 2] + r1[i + 6]) >> 2;
      // >> on a negative int is an arithmetic shift (floor division) in C++20.
      du[cx] = static_cast<std::uint8_t>(((k.ur * r + k.ug * g + k.ub * b + 128) >> 8) + 128);
      dv[cx] = static_cast<std::uint8_t>(((k.vr * r + k.vg * g + k.vb * b + 128) >> 8) + 128);
    }
  }
  return out;
}

void rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t row_bytes, std::uint32_t width,
                     std::uint32_t height, ColorMatrix matrix, compositor::YuvFrame& out) {
  const std::uint32_t cw = width / 2, ch = height / 2;
  out.width = width;
  out.height = height;
  out.matrix = matrix;
  out.y.resize(std::size_t(width) * height);
  out.u.resize(std::size_t(cw) * ch);
  out.v.resize(std::size_t(cw) * ch);
  rgba_to_yuv420p(rgba, row_bytes, width, height, matrix, PlanesOut{out.y.data(), width, out.u.data(), out.v.data(), cw});
}

void rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t row_bytes, std::uint32_t width,
                     std::uint32_t height, ColorMatrix matrix, const PlanesOut& out) {
  assert(height == 0 || rgba.size() >= std::size_t(height - 1) * row_bytes + std::size_t(width) * 4);
  const auto k = rgb_to_yuv_coefficients(matrix);
  const std::uint32_t cw = width / 2, ch = height / 2;
  // The GPU pass works in floats, but on whole numbers (and quarters of them
  // for chroma) that floats hold exactly, and it truncates non-negative
  // values: the same as these integer sums and floor shifts. Its clamps to
  // 16..235 and 16..240 can never bite with these coefficients.
  // Two rows at a time, their chroma while they are still in the cache: the
  // read-back canvas is written by other cores and read here only once.
  auto luma_row = [&](std::uint32_t y) {
    const std::uint8_t* src = rgba.data() + std::size_t(y) * row_bytes;
    std::uint8_t* dst = out.y + std::size_t(y) * out.y_stride;
    for (std::uint32_t x = 0; x < width; ++x) {
      const int r = src[4 * x], g = src[4 * x + 1], b = src[4 * x + 2];
      dst[x] = static_cast<std::uint8_t>(((k.yr * r + k.yg * g + k.yb * b + 128) >> 8) + 16);
    }
  };
  for (std::uint32_t cy = 0; cy < ch; ++cy) {
    luma_row(2 * cy);
    luma_row(2 * cy + 1);
    const std::uint8_t* r0 = rgba.data() + std::size_t(2 * cy) * row_bytes;
    const std::uint8_t* r1 = r0 + row_bytes;
    std::uint8_t* du = out.u + std::size_t(cy) * out.chroma_stride;
    std::uint8_t* dv = out.v + std::size_t(cy) * out.chroma_stride;
    for (std::uint32_t cx = 0; cx < cw; ++cx) {
      const std::size_t i = std::size_t(cx) * 8;
      const int r = r0[i] + r0[i + 4] + r1[i] + r1[i + 4];
      const int g = r0[i + 1] + r0[i + 5] + r1[i + 1] + r1[i + 5];
      const int b = r0[i + 2] + r0[i + 6] + r1[i + 2] + r1[i + 6];
      du[cx] = static_cast<std::uint8_t>(((k.ur * r + k.ug * g + k.ub * b + 512) >> 10) + 128);
      dv[cx] = static_cast<std::uint8_t>(((k.vr * r + k.vg * g + k.vb * b + 512) >> 10) + 128);
    }
  }
  if (height % 2 != 0) luma_row(height - 1);  // the last row of an odd height has no chroma of its own
}

void picture_to_rgba(const compositor::LayerContent::Yuv420p& picture, ColorMatrix matrix, std::uint32_t x,
                     std::uint32_t y, std::uint32_t width, std::uint32_t rows, std::uint8_t* out,
                     std::size_t row_bytes) {
  assert(x + width <= picture.width && y + rows <= picture.height);
  const std::uint32_t cw = picture.width / 2, ch = picture.height / 2;
  if (cw == 0 || ch == 0 || width == 0) return;
  // The GPU's studio-range conversion, its integer coefficients (x256).
  const bool bt709 = matrix == ColorMatrix::Bt709;
  const float rv = bt709 ? 459.f : 409.f, gu = bt709 ? 55.f : 100.f, gv = bt709 ? 136.f : 208.f,
              bu = bt709 ? 541.f : 516.f;
  // A pixel's chroma lies a quarter of a chroma sample from the sample it
  // shares with its neighbour, towards the sample before it (even column or
  // row) or after it (odd). The linear filter weighs the two in 1/256ths and
  // rounds each step, first along the row, then between the rows.
  auto lerp = [](int a, int b, int w) { return a + (((b - a) * w + 128) >> 8); };
  auto pair_of = [](std::uint32_t i, std::uint32_t n) {
    const std::uint32_t c = i / 2;
    return i % 2 == 0 ? std::tuple{c == 0 ? 0u : c - 1, c, 192} : std::tuple{c, std::min(c + 1, n - 1), 64};
  };
  // The row-filtered chroma of two chroma rows, for the pixels of one row.
  std::vector<int> top_u(width), top_v(width), bottom_u(width), bottom_v(width);
  auto filter_row = [&](std::uint32_t cy, std::vector<int>& fu, std::vector<int>& fv) {
    const std::uint8_t* u = picture.u.data() + std::size_t(cy) * picture.u_stride;
    const std::uint8_t* v = picture.v.data() + std::size_t(cy) * picture.v_stride;
    for (std::uint32_t i = 0; i < width; ++i) {
      const auto [a, b, w] = pair_of(x + i, cw);
      fu[i] = lerp(u[a], u[b], w);
      fv[i] = lerp(v[a], v[b], w);
    }
  };
  std::optional<std::uint32_t> top_row, bottom_row;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint32_t py = y + r;
    const auto [c0, c1, wy] = pair_of(py, ch);
    // Neighbouring pixel rows share chroma rows: each is filtered once.
    if (top_row != c0) {
      if (bottom_row == c0) {
        top_u.swap(bottom_u);
        top_v.swap(bottom_v);
        bottom_row.reset();
      } else {
        filter_row(c0, top_u, top_v);
      }
      top_row = c0;
    }
    if (bottom_row != c1) {
      filter_row(c1, bottom_u, bottom_v);
      bottom_row = c1;
    }
    const std::uint8_t* yrow = picture.y.data() + std::size_t(py) * picture.y_stride + x;
    std::uint8_t* dst = out + std::size_t(r) * row_bytes;
    for (std::uint32_t i = 0; i < width; ++i) {
      const float u = static_cast<float>(lerp(top_u[i], bottom_u[i], wy) - 128);
      const float v = static_cast<float>(lerp(top_v[i], bottom_v[i], wy) - 128);
      const float l = 298.f * (static_cast<float>(yrow[i]) - 16.f) + 128.f;
      const float rgb[3] = {(l + rv * v) / 256.f, (l - gu * u - gv * v) / 256.f, (l + bu * u) / 256.f};
      for (int c = 0; c < 3; ++c) dst[4 * i + c] = static_cast<std::uint8_t>(std::clamp(rgb[c], 0.f, 255.f) + 0.5f);
      dst[4 * i + 3] = 255;
    }
  }
}

std::vector<std::uint8_t> pack_plane(std::span<const std::uint8_t> src, std::uint32_t width, std::uint32_t rows,
                                     std::uint32_t stride) {
  std::vector<std::uint8_t> out(std::size_t(width) * rows);
  if (width == 0) return out;
  assert(rows == 0 || src.size() >= std::size_t(rows - 1) * stride + width);
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::memcpy(out.data() + std::size_t(r) * width, src.data() + std::size_t(r) * stride, width);
  }
  return out;
}

}  // namespace vantrel_compositor::yuv
