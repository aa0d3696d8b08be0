#pragma once
// What an imported file is: still image, video or sound only, with its codec,
// displayed picture size, length and whether it carries sound.

#include <cstdint>
#include <filesystem>
#include <string>

#include "vantrel_common/result.hpp"
#include "vantrel_models/media.hpp"
#include "vantrel_models/time.hpp"

namespace vantrel_decoder {

struct MediaProbe {
  std::string codec;                // decoder name; "none" for sound only
  vantrel_models::Rational rate;    // the rate `duration` counts at
  std::int64_t duration = 0;        // 5000 for stills, ms for sound, frames for video
  std::uint32_t width = 0;          // as shown: square pixels, upright; 0 for sound only
  std::uint32_t height = 0;
  bool has_audio = false;
  bool is_still = false;
  // For a file of more than one sound track: how many, which one plays (from
  // 1, FFmpeg's best choice, as the sound is read) and its title; else 0, 0, "".
  std::uint32_t sound_tracks = 0;
  std::uint32_t sound_track = 0;
  std::string sound_track_title{};

  friend bool operator==(const MediaProbe&, const MediaProbe&) = default;
};

class ProbeError {
 public:
  enum class Kind { Open, Unsupported, InvalidPath };

  static ProbeError open(int av_code) { return ProbeError(Kind::Open, av_code, {}); }
  static ProbeError unsupported(std::string reason) { return ProbeError(Kind::Unsupported, 0, std::move(reason)); }
  static ProbeError invalid_path() { return ProbeError(Kind::InvalidPath, 0, {}); }

  ProbeError() = default;
  Kind kind() const noexcept { return kind_; }
  int av_code() const noexcept { return av_code_; }
  const std::string& reason() const noexcept { return reason_; }
  // "failed to open media", "unsupported: {}", "path is not valid UTF-8".
  std::string to_string() const;

  friend bool operator==(const ProbeError&, const ProbeError&) = default;

 private:
  ProbeError(Kind k, int code, std::string reason) : kind_(k), av_code_(code), reason_(std::move(reason)) {}
  Kind kind_ = Kind::Open;
  int av_code_ = 0;
  std::string reason_;
};

// Probes one file. What it is comes from its content, not its name: a picture
// named .txt is a still, a video named .jpg a video. Lengths are what the file
// holds: a video whose container gives none, or whose data stops before what
// its header announces, is measured from its packets (the pass that indexes its
// keyframes, shared with the decoders that open it later); a cut-off sound file
// likewise. Names are bytes; one that is not valid text probes like any other.
vantrel_common::Result<MediaProbe, ProbeError> probe_media(const std::filesystem::path& path);

// True for the extensions png, jpg, jpeg and webp in any letter case: what a
// file picker offers as pictures. The probe does not go by it.
bool is_still_image_path(const std::filesystem::path& path);

// The media record of a probed file, with a fresh MediaId.
vantrel_models::MediaSource new_media_source(const MediaProbe& probe, const std::filesystem::path& path);
// The same record without an id, to compare a file with what a project holds.
vantrel_models::MediaSource media_source_of(const MediaProbe& probe, const std::filesystem::path& path);

}  // namespace vantrel_decoder
