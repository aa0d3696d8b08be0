/*
 * Converts decoded video frames between the layouts the cache, the compositor and the CPU path
 * take, and recycles YUV frame buffers. Packing strips the stride padding from a YUV420P frame,
 * and unpacking rebuilds the planes from those bytes and a size the caller supplies. NV12 frames
 * have their chroma split into two planes first, so the later steps handle one planar form.
 * Conversions report bad input as a preview error. The pool hands out frames that return to a
 * locked free list when their last shared owner lets go.
 */
#include <vantrel_engine/frame.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel_engine::frame {

using vantrel_decoder::video::Plane;
using vantrel_decoder::video::PixelLayout;

namespace {

vantrel_common::Err<EngineError> preview_error(std::string message) {
  return engine_error(EngineError::Preview{std::move(message)});
}

// True when `rows` rows of `row_bytes` bytes can be read at the plane's stride.
bool rows_fit(const Plane& p, std::uint64_t rows, std::uint64_t row_bytes) {
  // Zero rows leave first, since rows - 1 would wrap around in unsigned arithmetic.
  if (rows == 0) return true;
  if (p.stride < row_bytes) return false;
  // The last row needs just its own bytes, not a full stride: 3 rows of 100 bytes at stride 128
  // need 2 * 128 + 100 = 356 bytes.
  return (rows - 1) * p.stride + row_bytes <= p.data.size();
}

// Takes a channel scaled by 256. The shift drops the fraction, and sums below 0 or above 255 are
// cut to the limits instead of wrapping in the byte.
std::uint8_t clamp_channel(int v) { return static_cast<std::uint8_t>(std::clamp(v >> 8, 0, 255)); }

}  // namespace

// Gives even sides, because 4:2:0 chroma halves both. Up to 720 rows the size is kept and odd
// sides grow by one; above that the height becomes 720 and the width follows in proportion.
// 1920x1080 gives 1280x720, and 1080x1920 gives a width of 405, then 406.
std::pair<std::uint32_t, std::uint32_t> cache_frame_size(std::uint32_t width, std::uint32_t height) {
  if (height <= 720) return {width + width % 2, height + height % 2};
  const double scaled = std::round(static_cast<double>(width) * (720.0 / static_cast<double>(height)));
  // The bounds come before the cast, as converting a double outside the 32-bit range is undefined.
  std::uint32_t w = scaled >= 4294967295.0 ? 4294967295u : scaled > 0 ? static_cast<std::uint32_t>(scaled) : 0;
  if (w < 3) w = 2;
  return {w + w % 2, 720};
}

// Writes the Y, U and V rows back to back without padding, the form `unpack_cached_yuv420p` reads.
// A 4x2 frame becomes 8 + 2 + 2 = 12 bytes.
EngineResult<std::vector<std::uint8_t>> pack_yuv420p(const VideoFrame& f) {
  if (f.format != PixelLayout::Yuv420p) return preview_error("expected YUV420P for cache pack");
  const std::uint64_t w = f.width, h = f.height;
  if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0) return preview_error("invalid YUV420P dimensions");
  // These checks must stay ahead of the copy, which reads each row with no bounds test of its own.
  if (f.planes.size() < 3 || !rows_fit(f.planes[0], h, w) || !rows_fit(f.planes[1], h / 2, w / 2) ||
      !rows_fit(f.planes[2], h / 2, w / 2)) {
    return preview_error("YUV420P frame missing planes");
  }
  std::vector<std::uint8_t> out(w * h + (w / 2) * 2 * (h / 2));
  std::uint8_t* dst = out.data();
  const struct { const Plane& p; std::uint64_t rows, bytes; } parts[3] = {
      {f.planes[0], h, w}, {f.planes[1], h / 2, w / 2}, {f.planes[2], h / 2, w / 2}};
  for (const auto& part : parts) {
    for (std::uint64_t y = 0; y < part.rows; ++y) {
      std::memcpy(dst, part.p.data.data() + y * part.p.stride, part.bytes);
      dst += part.bytes;
    }
  }
  return out;
}

EngineResult<VideoFrame> unpack_cached_yuv420p(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                               std::uint32_t height) {
  const std::uint64_t w = width, h = height;
  const std::uint64_t luma = w * h, chroma = (w / 2) * (h / 2);
  const std::uint64_t expected = luma + 2 * chroma;
  // The exact size keeps the three slices below inside the buffer. It can't tell 4x2 from 2x4,
  // both 12 bytes, so the caller must pass the size the frame was packed with.
  if (bytes.size() != expected) {
    return preview_error(fmt::format("packed YUV is {} bytes, expected {}", bytes.size(), expected));
  }
  VideoFrame f;
  f.width = width;
  f.height = height;
  f.format = PixelLayout::Yuv420p;
  f.planes.push_back(Plane{std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + luma), w});
  f.planes.push_back(Plane{std::vector<std::uint8_t>(bytes.begin() + luma, bytes.begin() + luma + chroma), w / 2});
  f.planes.push_back(Plane{std::vector<std::uint8_t>(bytes.begin() + luma + chroma, bytes.end()), w / 2});
  return f;
}

// An NV12 chroma row holds U and V bytes in turn, so even offsets go to one plane and odd ones to
// the other. Both results are tight, with a stride of half the width. The luma plane is neither
// read nor checked here.
EngineResult<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> split_nv12_chroma(const VideoFrame& f) {
  if (f.format != PixelLayout::Nv12) return preview_error("expected NV12 frame");
  const std::uint64_t w = f.width, h = f.height;
  if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0) return preview_error("invalid NV12 dimensions");
  if (f.planes.size() < 2) return preview_error("NV12 frame missing chroma plane");
  const Plane& uv = f.planes[1];
  std::vector<std::uint8_t> u((w / 2) * (h / 2)), v((w / 2) * (h / 2));
  for (std::uint64_t i = 0; i < h / 2; ++i) {
    // A chroma row is w bytes long: w / 2 pairs of two bytes.
    if (i * uv.stride + w > uv.data.size()) return preview_error("NV12 chroma row out of bounds");
    const std::uint8_t* row = uv.data.data() + i * uv.stride;
    for (std::uint64_t x = 0; x < w / 2; ++x) {
      u[i * (w / 2) + x] = row[2 * x];
      v[i * (w / 2) + x] = row[2 * x + 1];
    }
  }
  return std::pair{std::move(u), std::move(v)};
}

namespace {

// The compositor's name for the matrix a frame was tagged with.
std::optional<vantrel_compositor::ColorMatrix> compositor_matrix(const VideoFrame& f) {
  // A frame without a tag stays untagged, so the reader can choose a default; `yuv420p_to_rgba`
  // takes one from the size.
  if (!f.matrix) return std::nullopt;
  return *f.matrix == vantrel_decoder::video::ColourMatrix::Bt601 ? vantrel_compositor::ColorMatrix::Bt601
                                                                  : vantrel_compositor::ColorMatrix::Bt709;
}

}  // namespace

// Moves the planes out of a YUV420P frame instead of copying them, so `f` must not be used for its
// pixels afterwards.
EngineResult<vantrel_compositor::compositor::LayerContent::Yuv420p> video_frame_to_yuv_planes(VideoFrame&& f) {
  if (f.format == PixelLayout::Yuv420p && f.planes.size() >= 3) {
    vantrel_compositor::compositor::LayerContent::Yuv420p out;
    out.width = f.width;
    out.height = f.height;
    out.full_range = f.full_range;
    out.matrix = compositor_matrix(f);
    out.y_stride = static_cast<std::uint32_t>(f.planes[0].stride);
    out.u_stride = static_cast<std::uint32_t>(f.planes[1].stride);
    out.v_stride = static_cast<std::uint32_t>(f.planes[2].stride);
    out.y = std::move(f.planes[0].data);
    out.u = std::move(f.planes[1].data);
    out.v = std::move(f.planes[2].data);
    return out;
  }
  // Other layouts, and frames short of planes, go to the copying overload, which also makes the
  // error messages.
  return video_frame_to_yuv_planes(static_cast<const VideoFrame&>(f));
}

EngineResult<vantrel_compositor::compositor::LayerContent::Yuv420p> video_frame_to_yuv_planes(const VideoFrame& f) {
  vantrel_compositor::compositor::LayerContent::Yuv420p out;
  out.width = f.width;
  out.height = f.height;
  out.full_range = f.full_range;
  out.matrix = compositor_matrix(f);
  switch (f.format) {
    case PixelLayout::Yuv420p:
      if (f.planes.size() < 3) return preview_error("YUV420P frame missing planes");
      out.y = f.planes[0].data;
      out.u = f.planes[1].data;
      out.v = f.planes[2].data;
      out.y_stride = static_cast<std::uint32_t>(f.planes[0].stride);
      out.u_stride = static_cast<std::uint32_t>(f.planes[1].stride);
      out.v_stride = static_cast<std::uint32_t>(f.planes[2].stride);
      return out;
    case PixelLayout::Nv12: {
      auto split = split_nv12_chroma(f);
      if (!split) return vantrel_common::Err{split.error()};
      out.y = f.planes[0].data;
      out.y_stride = static_cast<std::uint32_t>(f.planes[0].stride);
      out.u = std::move(split->first);
      out.v = std::move(split->second);
      // The split planes carry no padding, so their stride is half the width whatever the NV12
      // stride was.
      out.u_stride = out.v_stride = f.width / 2;
      return out;
    }
    case PixelLayout::Rgba: return preview_error("RGBA source must use legacy CPU path");
  }
  // Reached just for a format value outside the enum.
  return preview_error("RGBA source must use legacy CPU path");
}

EngineResult<RgbaPixels> yuv420p_to_rgba(const VideoFrame& f) {
  const std::uint64_t w = f.width, h = f.height;
  // Chroma sides round up so that odd sizes work: a 5x3 picture needs 3x2 chroma samples.
  if (f.planes.size() < 3 || !rows_fit(f.planes[0], h, w) || !rows_fit(f.planes[1], (h + 1) / 2, (w + 1) / 2) ||
      !rows_fit(f.planes[2], (h + 1) / 2, (w + 1) / 2)) {
    return preview_error("YUV420P frame missing planes");
  }
  RgbaPixels out;
  out.width = f.width;
  out.height = f.height;
  out.pixels.resize(w * h * 4);
  const Plane &py = f.planes[0], &pu = f.planes[1], &pv = f.planes[2];
  // The matrix the compositor reads the picture with (its tag, else its
  // size's), so both paths show the same colours; coefficients x256.
  const bool bt709 = compositor_matrix(f).value_or(vantrel_compositor::compositor::default_color_matrix(
                         f.width, f.height)) == vantrel_compositor::ColorMatrix::Bt709;
  struct Coefficients {
    int rv, gu, gv, bu;
  };
  // `rv` and `bu` add to red and blue, while `gu` and `gv` are taken from green. Limited-range
  // chroma spans 224 steps instead of 255, so its factors are larger: 403 * 255 / 224 is about
  // 459.
  const Coefficients k = f.full_range ? (bt709 ? Coefficients{403, 48, 120, 475} : Coefficients{359, 88, 183, 454})
                                      : (bt709 ? Coefficients{459, 55, 136, 541} : Coefficients{409, 100, 208, 516});
  std::uint8_t* dst = out.pixels.data();
  for (std::uint64_t y = 0; y < h; ++y) {
    const std::uint8_t* ry = py.data.data() + y * py.stride;
    const std::uint8_t* ru = pu.data.data() + (y / 2) * pu.stride;
    const std::uint8_t* rv = pv.data.data() + (y / 2) * pv.stride;
    for (std::uint64_t x = 0; x < w; ++x) {
      const int Y = ry[x], U = ru[x / 2] - 128, V = rv[x / 2] - 128;
      // The 128 is half of 256 and makes the later shift round. The limited form equals 298 * (Y -
      // 16) + 128: Y = 16 gives 128, which shifts to 0, and Y = 235 gives 65390, which shifts to
      // 255.
      const int c = f.full_range ? 256 * Y + 128 : 298 * Y - 4640;
      const int r = c + k.rv * V;
      const int g = c - k.gu * U - k.gv * V;
      const int b = c + k.bu * U;
      *dst++ = clamp_channel(r);
      *dst++ = clamp_channel(g);
      *dst++ = clamp_channel(b);
      *dst++ = 255;
    }
  }
  return out;
}

EngineResult<RgbaPixels> video_frame_to_rgba(const VideoFrame& f) {
  switch (f.format) {
    case PixelLayout::Yuv420p: return yuv420p_to_rgba(f);
    case PixelLayout::Nv12: {
      auto split = split_nv12_chroma(f);
      if (!split) return vantrel_common::Err{split.error()};
      VideoFrame tmp;
      tmp.width = f.width;
      tmp.height = f.height;
      tmp.full_range = f.full_range;
      // Range and matrix must go along, or the same picture would change colour with its layout.
      tmp.matrix = f.matrix;
      tmp.format = PixelLayout::Yuv420p;
      tmp.planes = {f.planes[0], Plane{std::move(split->first), f.width / 2u},
                    Plane{std::move(split->second), f.width / 2u}};
      return yuv420p_to_rgba(tmp);
    }
    case PixelLayout::Rgba: {
      if (f.planes.empty()) return preview_error("RGBA frame has no plane");
      const Plane& p = f.planes[0];
      const std::uint64_t w = f.width, h = f.height;
      RgbaPixels out;
      out.width = f.width;
      out.height = f.height;
      out.pixels.reserve(w * h * 4);
      for (std::uint64_t i = 0; i < h; ++i) {
        // Tested row by row, so the last row may lack its stride padding.
        if (i * p.stride + w * 4 > p.data.size()) return preview_error("RGBA plane row out of bounds");
        const std::uint8_t* row = p.data.data() + i * p.stride;
        out.pixels.insert(out.pixels.end(), row, row + w * 4);
      }
      if (out.pixels.size() != w * h * 4) {
        return preview_error(fmt::format("rgba buffer is {} bytes, expected {}", out.pixels.size(), w * h * 4));
      }
      return out;
    }
  }
  return preview_error("RGBA frame has no plane");
}

// Hands out the frame returned last, or a new one when the list is empty. A reused frame still
// holds its former contents, so the caller must overwrite what it needs. The inner scope ends the
// lock before a new frame is allocated.
std::unique_ptr<YuvFramePool::YuvFrame> YuvFramePool::take() {
  {
    std::lock_guard lock(free_->mutex);
    if (!free_->frames.empty()) {
      auto frame = std::move(free_->frames.back());
      free_->frames.pop_back();
      return frame;
    }
  }
  return std::make_unique<YuvFrame>();
}

// Turns a filled frame into a read-only shared one whose deleter returns it to the list. If the
// shared pointer itself can't be allocated, the standard has it run the deleter, so the frame is
// not lost.
std::shared_ptr<const YuvFramePool::YuvFrame> YuvFramePool::share(std::unique_ptr<YuvFrame> frame) {
  // The deleter holds the free list, not the pool, so a frame let go after
  // the pool is gone is still put somewhere that frees it.
  return std::shared_ptr<const YuvFrame>(frame.release(), [free = free_](const YuvFrame* done) {
    // Declared before the lock, so it is destroyed after it: a frame that could not be kept is
    // freed with the mutex released. A failed push_back leaves `back` still owning the frame.
    std::unique_ptr<YuvFrame> back(const_cast<YuvFrame*>(done));
    std::lock_guard lock(free->mutex);
    try {
      free->frames.push_back(std::move(back));
    } catch (const std::bad_alloc&) {
      // Not kept: `back` frees it.
    }
  });
}

std::size_t YuvFramePool::free_count() const {
  std::lock_guard lock(free_->mutex);
  return free_->frames.size();
}

}  // namespace vantrel_engine::frame
