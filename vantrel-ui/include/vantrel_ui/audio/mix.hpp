#pragma once
// One audible clip of the timeline as the mixer sees it, and how the mixer reaches
// media (a seam, so the mixer can be tested with synthetic sound).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vantrel_common/result.hpp"
#include "vantrel_models/param.hpp"
#include "vantrel_models/time.hpp"

namespace vantrel_ui::audio {

// Built by the preview worker's projection publisher, one per audible media clip,
// tracks in timeline order and clips in each track's start order.
struct AudioMixClip {
  std::filesystem::path path;
  vantrel_models::Param<float> volume = vantrel_models::Param<float>::constant(1.0f);  // clip-local ticks
  std::optional<vantrel_models::Param<float>> speed_curve;  // absent when the constant 1.0
  std::int64_t timeline_start = 0;
  std::int64_t timeline_end = 0;  // exclusive
  std::int64_t source_start = 0;  // ticks of source_rate
  vantrel_models::Rational source_rate{1, 1};
  std::int64_t source_duration = 0;
  std::int64_t fade_in = 0;   // timeline ticks
  std::int64_t fade_out = 0;  // timeline ticks
  float pitch_ratio = 1.0f;
  bool retimed = false;
  bool reversed = false;
  bool denoise = false;
};

// Describes a whole-clip rendering (retimed or denoised clips); equal keys give
// equal sound.
struct SpanKey {
  std::filesystem::path path;
  std::vector<vantrel_models::Keyframe<float>> curve_keyframes;
  std::int64_t source_start_frame = 0;
  std::int64_t source_frames = 0;
  std::int64_t output_frames = 0;
  std::uint32_t pitch_ratio_bits = 0;
  bool reversed = false;
  bool denoise = false;
  bool retimed = false;
  // The curve itself, when the clip has one (not part of the identity beyond its keyframes).
  std::optional<vantrel_models::Param<float>> speed_curve;

  bool operator==(const SpanKey& o) const;
  float pitch_ratio() const;
};

struct SpanKeyHash {
  std::size_t operator()(const SpanKey& k) const;
};

// An open decoder producing interleaved stereo floats at the mixer's rate.
class MixSource {
 public:
  virtual ~MixSource() = default;
  virtual std::optional<std::int64_t> position() const = 0;
  virtual bool seek(std::int64_t frame) = 0;
  // Frames written, or nullopt on a read error.
  virtual std::optional<std::size_t> read(std::span<float> buffer) = 0;
};

class MixerMedia {
 public:
  virtual ~MixerMedia() = default;
  virtual vantrel_common::Result<std::unique_ptr<MixSource>, std::string> open(const std::filesystem::path& path,
                                                                               std::uint32_t rate) = 0;
  // A whole retimed or denoised clip as interleaved stereo, frame 0 = the clip's
  // first timeline frame.
  virtual vantrel_common::Result<std::vector<float>, std::string> render_span(const SpanKey& span,
                                                                             std::uint32_t rate) = 0;
};

// The messages of the mixer's command channel.
struct SetMix {
  std::vector<AudioMixClip> clips;
  vantrel_models::Rational frame_rate;  // timeline ticks per second = num / den
};
struct Play {
  std::int64_t tick = 0;
  std::uint64_t generation = 0;
};
struct Stop {};
struct Scrub {
  std::int64_t tick = 0;
  std::uint64_t generation = 0;
};
using AudioCommand = std::variant<SetMix, Play, Stop, Scrub>;

// The media services of the decoder library.
std::shared_ptr<MixerMedia> decoder_media();

// Frames for ticks at num/den ticks per second: ticks * rate * den / num, truncated
// toward zero, saturated; 0 for an invalid rate.
std::int64_t ticks_to_frames(std::int64_t ticks, std::uint32_t sample_rate, vantrel_models::Rational rate);

}  // namespace vantrel_ui::audio
