#pragma once
// Choosing the H.264 encoder, and copying packed YUV planes into an FFmpeg frame.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vantrel_common/result.hpp"
#include "vantrel_encoder/export.hpp"

struct AVCodec;
struct AVFrame;

namespace vantrel_encoder::h264 {

enum class PixelFormat { Yuv420p, Nv12 };

struct EncoderCandidate {
  const AVCodec* codec = nullptr;
  PixelFormat pixel_format = PixelFormat::Yuv420p;
  std::string name() const;
};

// The H.264 encoders present in this FFmpeg, in the order they are tried:
// hardware first when asked, then libx264 and libopenh264, then the hardware
// ones, then FFmpeg's default; each encoder once.
std::vector<EncoderCandidate> list_h264_encoders(bool prefer_hardware);

// The pixel format an encoder is fed, or nothing when it takes neither YUV420P nor NV12.
// `listed` is the encoder's own list (empty when it lists none).
std::optional<PixelFormat> choose_pixel_format(std::span<const int> listed);

// Whether tightly packed planes have the sizes of a width x height YUV420P
// picture: Y width*height bytes, U and V (width/2)*(height/2) each.
vantrel_common::Result<void, ExportError> check_yuv_planes(std::uint32_t width, std::uint32_t height,
                                                           std::span<const std::uint8_t> y,
                                                           std::span<const std::uint8_t> u,
                                                           std::span<const std::uint8_t> v);

// Copies tightly packed planes into a YUV420P frame of width x height.
vantrel_common::Result<void, ExportError> copy_yuv_planes(AVFrame* frame, std::uint32_t width,
                                                          std::uint32_t height,
                                                          std::span<const std::uint8_t> y,
                                                          std::span<const std::uint8_t> u,
                                                          std::span<const std::uint8_t> v);

}  // namespace vantrel_encoder::h264
