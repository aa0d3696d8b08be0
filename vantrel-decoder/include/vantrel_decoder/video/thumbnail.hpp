#pragma once
// Pictures from a file for the media library and still-image layers: a poster
// thumbnail of a video, the picture of a still image, fitted into a box as RGBA.

#include <cstdint>
#include <optional>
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
// min(duration / 10, 3 s); where nothing decodes from that keyframe on (the
// data of a cut-off copy ends before it), the picture that decodes nearest
// that time. It is decoded on one thread: a poster is one
// picture, and frame threads give out their first picture only once each has
// taken a packet and decoded it. Where one thread gives no picture at all, it
// is decoded again on the video decoder's threads, which recover other
// pictures from damage (a VP9 stream whose keyframe is broken decodes nothing
// on one thread and some pictures on several).
vantrel_common::Result<RgbaImage, DecodeError> extract_thumbnail(const std::string& path, std::uint32_t box_width,
                                                                 std::uint32_t box_height);

// The picture of a still-image file, decoded on one thread.
vantrel_common::Result<RgbaImage, DecodeError> decode_image_rgba(const std::string& path, std::uint32_t box_width,
                                                                 std::uint32_t box_height);

namespace detail {
// The decoder threads a picture source gets: one, or the video decoder's
// frame threads (see decode_thread_count).
enum class PictureThreads { One, AsDecoder };

// What every picture-from-a-file call opens: demuxer, best video stream and a
// software decoder on the threads asked for.
struct OpenedPictureSource {
  ffmpeg::FormatContextPtr format;
  ffmpeg::CodecContextPtr codec;
  int stream_index = -1;
  DisplayGeometry geometry;
};
vantrel_common::Result<OpenedPictureSource, DecodeError> open_picture_source(const std::string& path,
                                                                            const char* no_stream_message,
                                                                            PictureThreads threads);

// The poster of extract_thumbnail decoded on the threads given and no others:
// nothing where the stream gives no picture on them.
vantrel_common::Result<std::optional<RgbaImage>, DecodeError> extract_poster(const std::string& path,
                                                                            std::uint32_t box_width,
                                                                            std::uint32_t box_height,
                                                                            PictureThreads threads);
}  // namespace detail

}  // namespace vantrel_decoder::video
