#pragma once
// Decoded FFmpeg pictures into VideoFrame values, the fallback conversion to
// YUV420P, scaling to the frame-cache size, and the display geometry of a stream
// (rotation and pixel aspect) that makes frames arrive upright and square-pixelled.

#include <cstdint>
#include <span>
#include <utility>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"
#include "vantrel_decoder/video/frame.hpp"

namespace vantrel_decoder::video {

using vantrel_common::Result;
struct PictureColours;

// Copies a YUV420P, YUVJ420P, NV12 or RGBA picture into a VideoFrame.
Result<VideoFrame, DecodeError> video_frame_from_av(const AVFrame* picture);

// A new YUV420P picture of the same size from a picture in any other format.
Result<ffmpeg::FramePtr, DecodeError> convert_to_yuv420p(const AVFrame* picture);

// Scales a Yuv420p frame to an even, non-zero target size (area averaging).
Result<VideoFrame, DecodeError> scale_yuv420p(const VideoFrame& frame, std::uint32_t width,
                                              std::uint32_t height);

// The same scale straight from a decoded YUV420P or YUVJ420P picture of even
// sides, reading its buffers in place rather than a full-size copy of them:
// the result equals scale_yuv420p(video_frame_from_av(picture)). `scaler` is
// kept by the caller and made again only when the sizes change.
Result<VideoFrame, DecodeError> scale_picture_yuv420p(const AVFrame* picture, std::uint32_t width,
                                                      std::uint32_t height, ffmpeg::SwsContextPtr& scaler);

// How a stream's stored pictures are to be shown.
struct DisplayGeometry {
  int rotation_cw = 0;         // 0, 90, 180 or 270 degrees clockwise
  AVRational sample_aspect{1, 1};  // width of one stored pixel over its height
  bool mirrored = false;       // flipped left to right before the turn

  bool square_pixels() const {
    return sample_aspect.num <= 0 || sample_aspect.den <= 0 ||
           sample_aspect.num == sample_aspect.den;
  }
  bool upright_as_stored() const { return rotation_cw == 0 && !mirrored; }
  bool identity() const { return upright_as_stored() && square_pixels(); }
};

// The display rotation (from the stream's display matrix) and sample aspect
// ratio of a stream; `codec` may be null.
DisplayGeometry display_geometry_of(const AVStream* stream, const AVCodecContext* codec);

// How every reader of a file shows its pictures: the stream's geometry, and
// for a still JPEG the turn and mirror its Exif Orientation asks for. The
// probe's size, the decoder, posters and strips all take it from here.
DisplayGeometry picture_geometry_of(const AVFormatContext* fmt, const AVStream* stream,
                                    const AVCodecContext* codec);

// The Orientation (1 to 8) a JPEG's Exif data gives; 1 (as stored) without
// one, for a value outside 1 to 8 and for damaged headers.
int exif_orientation(std::span<const std::uint8_t> jpeg);
// The same for a still JPEG file opened as `fmt`; 1 for any other picture.
int still_orientation(const AVFormatContext* fmt, const AVStream* stream);
// The turn and mirror that show a picture stored with Exif Orientation `o`
// upright (2 mirrored, 3 turned 180, 4 mirrored and turned 180, 5 mirrored
// and turned 270, 6 turned 90, 7 mirrored and turned 90, 8 turned 270).
void apply_exif_orientation(DisplayGeometry& g, int orientation);

// The width of a picture once its pixels are made square (before rotation).
std::uint32_t square_pixel_width(std::uint32_t width, const DisplayGeometry& g);

// The size a picture is shown at: square pixels, then rotated.
std::pair<std::uint32_t, std::uint32_t> displayed_size(std::uint32_t width, std::uint32_t height,
                                                       const DisplayGeometry& g);

// Brings a decoded picture (already in memory) into a VideoFrame shown as the
// geometry says: square pixels, upright, and for the YUV layouts with even
// sides (an odd last row or column is repeated, so no byte is left unset).
// The frame is tagged with the colours it holds: `colours` (the file's), or
// BT.709 SDR where those are mapped to it first (see map_to_sdr).
Result<VideoFrame, DecodeError> to_display_frame(const AVFrame* picture, const DisplayGeometry& g,
                                                 const PictureColours& colours);
// The same with the colours of the picture's own tags.
Result<VideoFrame, DecodeError> to_display_frame(const AVFrame* picture, const DisplayGeometry& g);
// The same with the levels as stored and no colours decided.
Result<VideoFrame, DecodeError> to_display_frame_as_stored(const AVFrame* picture, const DisplayGeometry& g);

// A copy of a frame, flipped left to right first where `mirrored`, turned
// clockwise by 0, 90, 180 or 270 degrees (tight strides); an even width where
// mirrored in a YUV layout.
VideoFrame rotate_frame(const VideoFrame& frame, int rotation_cw, bool mirrored = false);

}  // namespace vantrel_decoder::video
