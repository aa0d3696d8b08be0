/*
 * Turns a decode error into text for a message; the stored message is added just for the two kinds
 * whose wording leaves room for a reason.
 */
#include "vantrel_decoder/error.hpp"

#include <fmt/format.h>

#include "vantrel_decoder/ffmpeg.hpp"

namespace vantrel_decoder {

std::string DecodeError::to_string() const {
  switch (kind_) {
    case Kind::Open: return "failed to open media";
    case Kind::Demux: return "demuxer read failed";
    case Kind::Decode: return "decode failed";
    case Kind::Unsupported: return fmt::format("unsupported: {}", message_);
    case Kind::HardwareUnavailable: return fmt::format("hardware acceleration unavailable: {}", message_);
  }
  return "decode failed";
}

std::string DecodeError::detail() const {
  // Code 0 means FFmpeg gave no error, so there is no text.
  if (av_code_ == 0) return {};
  return ffmpeg::error_text(av_code_);
}

}  // namespace vantrel_decoder
