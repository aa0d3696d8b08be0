#pragma once
// Hardware decoding and decoder threads: which device a video decoder uses,
// how its pixel format is negotiated, and how many frame threads a software
// decoder gets.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"

namespace vantrel_decoder::video {

// The preference given to VideoDecoder::open, and the kind actually set up.
enum class HwAccel : std::uint8_t {
  Auto = 0,  // tries D3D11VA, CUDA, QSV in that order; software when none works
  Software = 1,
  VideoToolbox = 2,
  Nvdec = 3,
  Qsv = 4,
  D3d11va = 5,
};

// "videotoolbox", "nvdec", "qsv", "d3d11va"; "" for Auto and Software.
std::string_view backend_name(HwAccel accel);

// True for the pixel formats that live in GPU memory.
bool is_hw_pixel_format(int format);

// Installs the hardware device for the preference on a codec context that is
// not yet opened; returns the kind set up.
vantrel_common::Result<HwAccel, DecodeError> select_hw_device(AVCodecContext* codec, HwAccel preference);

// The codec's get_format callback: D3D11, then CUDA, then QSV, else the first offered.
AVPixelFormat prefer_hw_pixel_format(AVCodecContext* codec, const AVPixelFormat* offered);

// A new reference to the codec context's hardware device, if it has one.
ffmpeg::BufferRefPtr ref_hw_device(AVCodecContext* codec);

struct ThreadSetting {
  int count = 1;
  int type = 0;  // FF_THREAD_FRAME when count > 1

  friend bool operator==(const ThreadSetting&, const ThreadSetting&) = default;
};

// Decoder threads for a software decoder of a width x height stream (0 when
// unknown), honouring VANTREL_DECODE_THREADS.
ThreadSetting decode_thread_count(std::uint32_t width, std::uint32_t height);

// The same rule with the processor count and the environment value given.
ThreadSetting decode_thread_count(std::uint32_t width, std::uint32_t height,
                                  std::optional<unsigned> processors, const char* env_value);

}  // namespace vantrel_decoder::video
