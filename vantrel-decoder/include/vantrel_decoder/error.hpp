#pragma once
// The one error type of the decoding library: video decoding, conversion, strips,
// thumbnails, stills and the audio source all report it. The display texts are
// part of the interface; the FFmpeg code inside Open, Demux and Decode is kept for
// callers and logs but never shown in the text.

#include <string>
#include <string_view>

namespace vantrel_decoder {

class DecodeError {
 public:
  enum class Kind { Open, Demux, Decode, Unsupported, HardwareUnavailable };

  static DecodeError open(int av_code) { return DecodeError(Kind::Open, av_code, {}); }
  static DecodeError demux(int av_code) { return DecodeError(Kind::Demux, av_code, {}); }
  static DecodeError decode(int av_code) { return DecodeError(Kind::Decode, av_code, {}); }
  static DecodeError unsupported(std::string message) {
    return DecodeError(Kind::Unsupported, 0, std::move(message));
  }
  // `backend` is one of "videotoolbox", "nvdec", "qsv", "d3d11va".
  static DecodeError hardware_unavailable(std::string backend) {
    return DecodeError(Kind::HardwareUnavailable, 0, std::move(backend));
  }

  DecodeError() = default;

  Kind kind() const noexcept { return kind_; }
  // The FFmpeg error code of Open, Demux and Decode (0 for the other kinds).
  int av_code() const noexcept { return av_code_; }
  // The message of Unsupported, or the backend name of HardwareUnavailable.
  const std::string& message() const noexcept { return message_; }

  // The user-visible text.
  std::string to_string() const;
  // FFmpeg's own description of av_code(), for logs; empty when there is none.
  std::string detail() const;

  friend bool operator==(const DecodeError&, const DecodeError&) = default;

 private:
  DecodeError(Kind kind, int av_code, std::string message)
      : kind_(kind), av_code_(av_code), message_(std::move(message)) {}

  Kind kind_ = Kind::Decode;
  int av_code_ = 0;
  std::string message_;
};

}  // namespace vantrel_decoder
