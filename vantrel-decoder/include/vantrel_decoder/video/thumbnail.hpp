#pragma once
// Pictures from a file for the media library and still-image layers: a poster
// thumbnail of a video, the picture of a still image, fitted into a box as RGBA.

#include <cstdint>
#include <string>
#include <vector>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"
#include "vantrel_decoder/video/scale.hpp"

namespace vantrel_decoder::video {

// Tightly packed RGBA8, rows top first; width and height at least 1.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Fits a decoded picture into a box (never enlarging) as RGBA. With a display
// geometry the picture is fitted as shown: square pixels, upright.
vantrel_common::Result<RgbaImage, DecodeError> scale_to_rgba_fit(const AVFrame* picture, std::uint32_t box_width,
                                                                 std::uint32_t box_height,
                                                                 const DisplayGeometry& geometry = {});

// The next decoded picture, feeding packets of the video stream as needed.
vantrel_common::Result<ffmpeg::FramePtr, DecodeError> decode_first_frame(AVFormatContext* format,
                                                                          AVCodecContext* codec, int stream_index);

// The poster of a video: the first picture at or after the keyframe before
// min(duration / 10, 3 s).
vantrel_common::Result<RgbaImage, DecodeError> extract_thumbnail(const std::string& path, std::uint32_t box_width,
                                                                 std::uint32_t box_height);

// The picture of a still-image file.
vantrel_common::Result<RgbaImage, DecodeError> decode_image_rgba(const std::string& path, std::uint32_t box_width,
                                                                 std::uint32_t box_height);

namespace detail {
// What every picture-from-a-file call opens: demuxer, best video stream and a
// software decoder with FFmpeg's default threading.
struct OpenedPictureSource {
  ffmpeg::FormatContextPtr format;
  ffmpeg::CodecContextPtr codec;
  int stream_index = -1;
  DisplayGeometry geometry;
};
vantrel_common::Result<OpenedPictureSource, DecodeError> open_picture_source(const std::string& path,
                                                                            const char* no_stream_message);
}  // namespace detail

}  // namespace vantrel_decoder::video
