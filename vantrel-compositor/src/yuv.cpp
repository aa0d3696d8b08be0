#include "vantrel_compositor/yuv.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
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

namespace {

// The linear filter of software rendering between two 8-bit samples, `w`
// 256ths of the way from a to b, rounded.
inline int lerp(int a, int b, int w) { return a + (((b - a) * w + 128) >> 8); }

// One of the pair of texels a sample falls between, and the weight of the second.
struct Tap {
  std::uint32_t a = 0, b = 0;
  int w = 0;
};

// Where a texture coordinate falls on a side of `size` texels: in 1/256ths of
// a texel from the first texel's centre, rounded, clamped to the edge.
Tap tap_at(float coord, std::uint32_t size) {
  const std::int64_t s = std::llround(coord * static_cast<float>(size) * 256.f) - 128;
  const std::int64_t i = s >> 8;
  const auto clamp = [&](std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, size - 1)); };
  return Tap{clamp(i), clamp(i + 1), static_cast<int>(s & 255)};
}

// A row of the filter along the row: each output sample from its pair.
void filter_row(const std::uint8_t* row, const std::vector<Tap>& taps, std::vector<int>& out) {
  for (std::size_t i = 0; i < taps.size(); ++i) out[i] = lerp(row[taps[i].a], row[taps[i].b], taps[i].w);
}

static_assert(std::endian::native == std::endian::little, "pixels are packed as little-endian words");

// Studio-range samples to RGBA as the GPU's conversion gives them: its float
// sums are of whole numbers over 256, so these integer sums and shifts are
// the same to the last bit.
struct StudioToRgb {
  int rv, gu, gv, bu;
  explicit StudioToRgb(ColorMatrix matrix)
      : rv(matrix == ColorMatrix::Bt709 ? 459 : 409),
        gu(matrix == ColorMatrix::Bt709 ? 55 : 100),
        gv(matrix == ColorMatrix::Bt709 ? 136 : 208),
        bu(matrix == ColorMatrix::Bt709 ? 541 : 516) {}
  // Whole pixels of four bytes at a time, in a loop the compiler vectorises.
  void row(const int* y, const int* u, const int* v, std::size_t n, std::uint8_t* dst, std::uint32_t* packed) const {
    for (std::size_t i = 0; i < n; ++i) {
      const int l = 298 * (y[i] - 16) + 256;
      const int cu = u[i] - 128, cv = v[i] - 128;
      const auto r = static_cast<std::uint32_t>(std::clamp((l + rv * cv) >> 8, 0, 255));
      const auto g = static_cast<std::uint32_t>(std::clamp((l - gu * cu - gv * cv) >> 8, 0, 255));
      const auto b = static_cast<std::uint32_t>(std::clamp((l + bu * cu) >> 8, 0, 255));
      packed[i] = r | (g << 8) | (b << 16) | 0xff000000u;  // R, G, B, A in memory order (little-endian)
    }
    std::memcpy(dst, packed, n * 4);
  }
};

// Rows of a plane filtered along the row, kept while the next output row
// reads the same source rows.
class FilteredRows {
 public:
  FilteredRows(const std::vector<std::uint8_t>& plane, std::uint32_t stride, const std::vector<Tap>& taps)
      : plane_(plane), stride_(stride), taps_(taps), first_(taps.size()), second_(taps.size()) {}
  // The samples of one output row, between source rows t.a and t.b.
  void blend(const Tap& t, std::vector<int>& out) {
    if (first_row_ != t.a) {
      if (second_row_ == t.a) {
        first_.swap(second_);
        std::swap(first_row_, second_row_);
      } else {
        filter_row(plane_.data() + std::size_t(t.a) * stride_, taps_, first_);
        first_row_ = t.a;
      }
    }
    if (second_row_ != t.b) {
      filter_row(plane_.data() + std::size_t(t.b) * stride_, taps_, second_);
      second_row_ = t.b;
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = lerp(first_[i], second_[i], t.w);
  }

 private:
  const std::vector<std::uint8_t>& plane_;
  std::uint32_t stride_;
  const std::vector<Tap>& taps_;
  std::vector<int> first_, second_;
  std::optional<std::uint32_t> first_row_, second_row_;
};

// The product of two 8-bit fractions of 255, rounded as 8-bit blending does.
inline int mul255(int a, int b) {
  const int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// `n` opaque pixels blended at alpha `a` (0-255) over opaque `dst`; alpha
// comes out as 255 again, every byte is blended alike.
void blend_row(const std::uint8_t* src, int a, std::size_t n, std::uint8_t* dst) {
  for (std::size_t i = 0; i < 4 * n; ++i) {
    dst[i] = static_cast<std::uint8_t>(std::min(255, mul255(src[i], a) + mul255(dst[i], 255 - a)));
  }
}

}  // namespace

void blend_over(const std::uint8_t* src, std::size_t src_row_bytes, float opacity, std::size_t n, std::size_t rows,
                std::uint8_t* dst, std::size_t dst_row_bytes) {
  // The alpha the fragment carries, to the nearest 255th.
  std::array<std::uint8_t, 256> alpha{};
  for (int a = 0; a < 256; ++a) alpha[std::size_t(a)] = static_cast<std::uint8_t>(std::lround(static_cast<float>(a) * opacity));
  for (std::size_t r = 0; r < rows; ++r, src += src_row_bytes, dst += dst_row_bytes) {
    for (std::size_t i = 0; i < n; ++i) {
      const int a = alpha[src[4 * i + 3]];
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c) {
        dst[4 * i + c] =
            static_cast<std::uint8_t>(std::min(255, mul255(src[4 * i + c], a) + mul255(dst[4 * i + c], 255 - a)));
      }
    }
  }
}

void cross_fade(const std::uint8_t* to, float progress, std::size_t n, std::uint8_t* dst) {
  const float keep = 1.f - progress;
  for (std::size_t i = 0; i < 4 * n; ++i) {
    const float mixed = (static_cast<float>(dst[i]) / 255.f * keep + static_cast<float>(to[i]) / 255.f * progress) * 255.f;
    dst[i] = static_cast<std::uint8_t>(std::clamp(mixed, 0.f, 255.f) + 0.5f);
  }
}

void picture_to_rgba(const compositor::LayerContent::Yuv420p& picture, ColorMatrix matrix, std::uint32_t x,
                     std::uint32_t y, std::uint32_t width, std::uint32_t rows, std::uint8_t* out,
                     std::size_t row_bytes) {
  assert(x + width <= picture.width && y + rows <= picture.height);
  const std::uint32_t cw = picture.width / 2, ch = picture.height / 2;
  if (cw == 0 || ch == 0 || width == 0) return;
  // A pixel's chroma lies a quarter of a chroma sample from the sample it
  // shares with its neighbour, towards the sample before it (even column or
  // row) or after it (odd).
  auto pair_of = [](std::uint32_t i, std::uint32_t n) {
    const std::uint32_t c = i / 2;
    return i % 2 == 0 ? Tap{c == 0 ? 0u : c - 1, c, 192} : Tap{c, std::min(c + 1, n - 1), 64};
  };
  std::vector<Tap> taps(width);
  for (std::uint32_t i = 0; i < width; ++i) taps[i] = pair_of(x + i, cw);
  FilteredRows u_rows(picture.u, picture.u_stride, taps), v_rows(picture.v, picture.v_stride, taps);
  std::vector<int> Y(width), U(width), V(width);
  std::vector<std::uint32_t> packed(width);
  const StudioToRgb rgb(matrix);
  for (std::uint32_t r = 0; r < rows; ++r) {
    const Tap t = pair_of(y + r, ch);
    u_rows.blend(t, U);
    v_rows.blend(t, V);
    const std::uint8_t* yrow = picture.y.data() + std::size_t(y + r) * picture.y_stride + x;
    for (std::uint32_t i = 0; i < width; ++i) Y[i] = yrow[i];
    rgb.row(Y.data(), U.data(), V.data(), width, out + std::size_t(r) * row_bytes, packed.data());
  }
}

void scaled_picture_to_rgba(const compositor::LayerContent::Yuv420p& picture, ColorMatrix matrix,
                            std::array<float, 4> quad, std::array<float, 4> uv, float opacity, std::uint32_t x,
                            std::uint32_t y, std::uint32_t width, std::uint32_t rows, std::uint8_t* out,
                            std::size_t row_bytes) {
  const std::uint32_t W = picture.width, H = picture.height, cw = W / 2, ch = H / 2;
  if (cw == 0 || ch == 0 || width == 0 || rows == 0) return;
  const float left = quad[0], top = quad[1], right = quad[2], bottom = quad[3];
  if (!(right > left) || !(bottom > top)) return;
  // Pixels whose centres lie in the quad, its left and top edges included.
  const auto first = [](float edge) { return static_cast<std::int64_t>(std::ceil(edge - 0.5f)); };
  const std::int64_t x0 = std::max<std::int64_t>(x, first(left)), x1 = std::min<std::int64_t>(x + width, first(right));
  const std::int64_t y0 = std::max<std::int64_t>(y, first(top)), y1 = std::min<std::int64_t>(y + rows, first(bottom));
  if (x0 >= x1 || y0 >= y1) return;
  // The texture coordinate at a pixel's centre, as interpolated across the quad.
  auto coord = [](float centre, float from, float to, float c0, float c1) {
    return c0 + (centre - from) / (to - from) * (c1 - c0);
  };
  const auto n = static_cast<std::size_t>(x1 - x0);
  std::vector<Tap> luma_x(n), chroma_x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float u = coord(static_cast<float>(x0 + std::int64_t(i)) + 0.5f, left, right, uv[0], uv[2]);
    luma_x[i] = tap_at(u, W);
    chroma_x[i] = tap_at(u, cw);
  }
  FilteredRows y_rows(picture.y, picture.y_stride, luma_x), u_rows(picture.u, picture.u_stride, chroma_x),
      v_rows(picture.v, picture.v_stride, chroma_x);
  std::vector<int> Y(n), U(n), V(n);
  std::vector<std::uint32_t> packed(n);
  std::vector<std::uint8_t> blended;
  const int alpha = static_cast<int>(std::clamp(opacity, 0.f, 1.f) * 255.f);
  if (alpha < 255) blended.resize(n * 4);
  const StudioToRgb rgb(matrix);
  for (std::int64_t py = y0; py < y1; ++py) {
    const float v = coord(static_cast<float>(py) + 0.5f, top, bottom, uv[1], uv[3]);
    y_rows.blend(tap_at(v, H), Y);
    const Tap cy = tap_at(v, ch);
    u_rows.blend(cy, U);
    v_rows.blend(cy, V);
    std::uint8_t* dst = out + std::size_t(py - y) * row_bytes + std::size_t(x0 - x) * 4;
    if (alpha == 255) {
      rgb.row(Y.data(), U.data(), V.data(), n, dst, packed.data());
    } else {
      rgb.row(Y.data(), U.data(), V.data(), n, blended.data(), packed.data());
      blend_row(blended.data(), alpha, n, dst);
    }
  }
}

std::vector<std::uint8_t> pack_plane(std::span<const std::uint8_t> src, std::uint32_t width, std::uint32_t rows,
                                     std::uint32_t stride) {
  std::vector<std::uint8_t> out;
  pack_plane(src, width, rows, stride, out);
  return out;
}

void pack_plane(std::span<const std::uint8_t> src, std::uint32_t width, std::uint32_t rows, std::uint32_t stride,
                std::vector<std::uint8_t>& out) {
  out.resize(std::size_t(width) * rows);
  if (width == 0) return;
  assert(rows == 0 || src.size() >= std::size_t(rows - 1) * stride + width);
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::memcpy(out.data() + std::size_t(r) * width, src.data() + std::size_t(r) * stride, width);
  }
}

}  // namespace vantrel_compositor::yuv
