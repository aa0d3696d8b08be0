#pragma once
// Helpers shared by the decoder's tests.

#include <cstdint>
#include <string>

#include "vantrel_decoder/video/frame.hpp"

namespace vantrel_test {

inline std::string media(const std::string& name) { return std::string(VANTREL_TEST_MEDIA_DIR) + "/" + name; }

// FNV-1a over the visible bytes of every plane (row padding excluded).
inline std::uint64_t visible_hash(const vantrel_decoder::video::VideoFrame& f) {
  using vantrel_decoder::video::PixelLayout;
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&](const vantrel_decoder::video::Plane& p, std::uint64_t row_bytes, std::uint64_t rows) {
    for (std::uint64_t y = 0; y < rows; ++y) {
      for (std::uint64_t x = 0; x < row_bytes; ++x) {
        h ^= p.data[y * p.stride + x];
        h *= 1099511628211ull;
      }
    }
  };
  switch (f.format) {
    case PixelLayout::Yuv420p:
      add(f.planes[0], f.width, f.height);
      add(f.planes[1], f.width / 2, f.height / 2);
      add(f.planes[2], f.width / 2, f.height / 2);
      break;
    case PixelLayout::Nv12:
      add(f.planes[0], f.width, f.height);
      add(f.planes[1], f.width, f.height / 2);
      break;
    case PixelLayout::Rgba: add(f.planes[0], std::uint64_t(f.width) * 4, f.height); break;
  }
  return h;
}

inline std::uint8_t luma(const vantrel_decoder::video::VideoFrame& f, std::uint32_t x, std::uint32_t y) {
  return f.planes[0].data[y * f.planes[0].stride + x];
}

}  // namespace vantrel_test
