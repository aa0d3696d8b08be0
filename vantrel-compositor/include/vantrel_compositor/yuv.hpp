#pragma once
// Plane work on the processor: the RGBA-to-YUV420P conversion used for export
// frames when the GPU conversion is not wanted, and the packing of strided planes.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vantrel_compositor/compositor/request.hpp"

namespace vantrel_compositor::yuv {

// Converts tightly packed RGBA (alpha ignored) to studio-range YUV420P with the
// given matrix, in integer arithmetic: luma per pixel, chroma from the truncated
// mean of each 2x2 block. Width and height must be even and the buffer must hold
// width × height × 4 bytes.
compositor::YuvFrame legacy_rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height, compositor::ColorMatrix matrix);

// As above with the matrix for a picture of this size: BT.709 for HD and above,
// BT.601 below.
compositor::YuvFrame legacy_rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height);

// The compositor's own conversion of a read-back canvas, done on the processor
// with the same results as its GPU pass to the last bit: luma per pixel, chroma
// from the exact mean of each 2x2 block (the sum, rounded once), studio range.
// Rows of RGBA lie `row_bytes` apart; an odd last row or column has no chroma of
// its own. `out` keeps its buffers when they are large enough.
void rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t row_bytes, std::uint32_t width,
                     std::uint32_t height, compositor::ColorMatrix matrix, compositor::YuvFrame& out);

// Where rgba_to_yuv420p writes into planes of a larger picture: luma rows
// `y_stride` bytes apart, chroma rows `chroma_stride` apart.
struct PlanesOut {
  std::uint8_t* y;
  std::size_t y_stride;
  std::uint8_t* u;
  std::uint8_t* v;
  std::size_t chroma_stride;
};
void rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t row_bytes, std::uint32_t width,
                     std::uint32_t height, compositor::ColorMatrix matrix, const PlanesOut& out);

// The RGBA a studio-range picture is drawn as where it covers the canvas
// texel for texel: the `width` × `rows` pixels from (x, y) on, rows
// `row_bytes` apart, opaque. Chroma is filtered as the linear sampler of
// software rendering reads it between the half-size chroma samples (clamped
// at the edges), and the colour follows the GPU's conversion, so the two agree
// within a level.
void picture_to_rgba(const compositor::LayerContent::Yuv420p& picture, compositor::ColorMatrix matrix,
                     std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t rows, std::uint8_t* out,
                     std::size_t row_bytes);

// An opaque, studio-range picture scaled onto the canvas as software
// rendering draws it, unturned, between the edges `quad` (left, top, right,
// bottom; canvas pixels) and showing the part `uv` (u0, v0, u1, v1) of it:
// the pixels of the canvas box (x, y, width, rows) whose centres lie in the
// quad are written at their place in `out` (the box's top-left first, rows
// `row_bytes` apart), blended over what is there at `opacity` below one; the
// others are left as they are. Each channel within a level of the GPU's.
void scaled_picture_to_rgba(const compositor::LayerContent::Yuv420p& picture, compositor::ColorMatrix matrix,
                            std::array<float, 4> quad, std::array<float, 4> uv, float opacity, std::uint32_t x,
                            std::uint32_t y, std::uint32_t width, std::uint32_t rows, std::uint8_t* out,
                            std::size_t row_bytes);

// Blends `rows` rows of `n` straight-alpha RGBA pixels at `opacity` over
// opaque RGBA ones as the GPU's blending of an 8-bit target does, each channel
// within a level. Rows are `src_row_bytes` and `dst_row_bytes` apart.
void blend_over(const std::uint8_t* src, std::size_t src_row_bytes, float opacity, std::size_t n, std::size_t rows,
                std::uint8_t* dst, std::size_t dst_row_bytes);

// The cross-fade's mix of `n` opaque RGBA pixels: `dst` becomes `progress` of
// the way from itself to `to`, rounded as the GPU writes an 8-bit target.
void cross_fade(const std::uint8_t* to, float progress, std::size_t n, std::uint8_t* dst);

// Copies `rows` rows of `width` bytes, read `stride` bytes apart, into a tightly
// packed buffer. The source must hold (rows - 1) × stride + width bytes.
std::vector<std::uint8_t> pack_plane(std::span<const std::uint8_t> src, std::uint32_t width, std::uint32_t rows,
                                     std::uint32_t stride);
// The same into `out`, which keeps its buffer when it is large enough.
void pack_plane(std::span<const std::uint8_t> src, std::uint32_t width, std::uint32_t rows, std::uint32_t stride,
                std::vector<std::uint8_t>& out);

// Integer coefficients (×256) of the studio-range RGB-to-YUV conversion, shared
// by the CPU path and the GPU pass so both follow one matrix.
struct RgbToYuvCoefficients {
  int yr, yg, yb;
  int ur, ug, ub;
  int vr, vg, vb;
};
RgbToYuvCoefficients rgb_to_yuv_coefficients(compositor::ColorMatrix matrix);

}  // namespace vantrel_compositor::yuv
