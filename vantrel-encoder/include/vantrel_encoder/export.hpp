#pragma once
// The export encoder: H.264 video and optional AAC stereo sound written to the
// container that the output file's name implies. One thread uses an Exporter at a
// time; it has no thread of its own.
//
// Calling order: open, then push_frame and push_audio in any interleaving, then
// finish. Dropping an Exporter without finishing closes the file without its
// trailer; removing such a file is the caller's decision.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vantrel_common/result.hpp"

struct AVFrame;

namespace vantrel_encoder {

// The colour matrix the pushed pictures were converted with; the stream is
// tagged with it so players show the colours of the preview.
enum class ColourMatrix { Bt601, Bt709 };

struct EncoderSettings {
  std::optional<std::uint32_t> audio_sample_rate;  // absent: the file gets no audio track
  std::uint64_t bit_rate = 8'000'000;              // every H.264 encoder except libx264
  std::uint32_t width = 0;                         // non-zero and even
  std::uint32_t height = 0;                        // non-zero and even
  std::int32_t fps_num = 30;
  std::int32_t fps_den = 1;
  bool prefer_hardware = true;
  std::uint8_t crf = 18;  // libx264 only
  // Absent: BT.709 from 1280 columns or 720 lines on, BT.601 below.
  std::optional<ColourMatrix> colour_matrix;
};

class ExportError {
 public:
  enum class Kind { Open, Muxer, Encode, Unsupported, Decode };

  static ExportError open(int averror) { return {Kind::Open, averror, {}}; }
  static ExportError muxer(int averror) { return {Kind::Muxer, averror, {}}; }
  static ExportError encode(int averror) { return {Kind::Encode, averror, {}}; }
  static ExportError unsupported(std::string what) { return {Kind::Unsupported, 0, std::move(what)}; }
  // A decoder failure met while feeding the export; its own text is kept unchanged.
  static ExportError decode(std::string decoder_text) { return {Kind::Decode, 0, std::move(decoder_text)}; }

  Kind kind() const { return kind_; }
  // The FFmpeg error kept with Open, Muxer and Encode; not part of the text.
  int averror() const { return averror_; }
  // The detail of Unsupported or the decoder's text of Decode.
  const std::string& detail() const { return detail_; }
  std::string text() const;

  ExportError() = default;
  bool operator==(const ExportError&) const = default;

 private:
  ExportError(Kind k, int e, std::string d) : kind_(k), averror_(e), detail_(std::move(d)) {}
  Kind kind_ = Kind::Open;
  int averror_ = 0;
  std::string detail_;
};

struct ExportStats {
  std::uint64_t frames = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class Exporter {
 public:
  static vantrel_common::Result<Exporter, ExportError> open(const std::filesystem::path& path,
                                                            const EncoderSettings& settings);

  // Three tightly packed 8-bit planes: Y of width*height bytes, U and V of
  // (width/2)*(height/2) bytes each. The picture need not have the encoded size.
  vantrel_common::Result<void, ExportError> push_frame(std::uint32_t width, std::uint32_t height,
                                                       std::span<const std::uint8_t> y,
                                                       std::span<const std::uint8_t> u,
                                                       std::span<const std::uint8_t> v);

  // The same planes encoded where they are, without a copy: `owner` keeps them
  // alive and unchanged until the encoder no longer reads them, when the
  // exporter lets go of it (at the latest when it is finished or dropped).
  vantrel_common::Result<void, ExportError> push_frame(std::uint32_t width, std::uint32_t height,
                                                       std::span<const std::uint8_t> y,
                                                       std::span<const std::uint8_t> u,
                                                       std::span<const std::uint8_t> v,
                                                       std::shared_ptr<const void> owner);

  // A decoded 8-bit YUV 4:2:0 picture in memory, encoded from its own buffers
  // (shared, not copied, and not written to); scaled first when it does not
  // have the encoded size. Its pixels are taken as the export's colours: the
  // caller makes sure the range and matrix are the ones the stream is tagged with.
  vantrel_common::Result<void, ExportError> push_picture(const AVFrame* picture);

  // Interleaved stereo 32-bit float samples, any whole number of stereo frames.
  vantrel_common::Result<void, ExportError> push_audio(std::span<const float> samples);

  // Flushes the encoders and writes the trailer. Consumes the exporter in every outcome.
  static vantrel_common::Result<ExportStats, ExportError> finish(Exporter exporter);

  // The H.264 encoder in use, as FFmpeg names it.
  std::string video_encoder_name() const;
  std::uint64_t frames_written() const;

  Exporter(Exporter&&) noexcept;
  Exporter& operator=(Exporter&&) noexcept;
  ~Exporter();

  struct State;

 private:
  explicit Exporter(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

}  // namespace vantrel_encoder
