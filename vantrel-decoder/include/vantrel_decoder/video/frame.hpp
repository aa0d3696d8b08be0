#pragma once
// A decoded picture in plain memory, owning its bytes.

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel_decoder::video {

enum class PixelLayout : std::uint8_t {
  Yuv420p = 0,  // Y: height rows; U, V: height/2 rows each
  Nv12 = 1,     // Y: height rows; interleaved U,V: height/2 rows
  Rgba = 2,     // one plane of height rows, 4 bytes per pixel
};

// The matrix a picture's YUV is read with.
enum class ColourMatrix : std::uint8_t { Bt601 = 0, Bt709 = 1, Bt2020 = 2 };

// One plane: exactly rows x stride bytes, first row first, row padding kept.
struct Plane {
  std::vector<std::uint8_t> data;
  std::uint64_t stride = 0;

  friend bool operator==(const Plane&, const Plane&) = default;
};

struct VideoFrame {
  std::vector<Plane> planes;  // in layout order
  std::int64_t pts = 0;       // in the stream's time base
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool full_range = false;    // full-range levels, as the file's tags or a JPEG picture say
  // The matrix of the file's tags (BT.601 or BT.709 here: other pictures are
  // mapped first); nothing where a frame was made without a file, whose size
  // then decides.
  std::optional<ColourMatrix> matrix;
  PixelLayout format = PixelLayout::Yuv420p;

  friend bool operator==(const VideoFrame&, const VideoFrame&) = default;
};

}  // namespace vantrel_decoder::video
