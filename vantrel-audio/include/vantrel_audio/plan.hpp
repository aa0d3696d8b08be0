#pragma once
// What a project sounds like, planned once for playback and export alike: the
// heard clips in ticks (rate-free, so the playback mixer can follow a change of
// device or timeline rate), and each clip as a span of frames at a sample rate.
// Pure data and arithmetic; nothing here decodes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "vantrel_models/param.hpp"
#include "vantrel_models/project.hpp"
#include "vantrel_models/time.hpp"

namespace vantrel_audio {

// One clip whose own sound is heard. Tracks come in timeline order and clips in
// each track's start order; that order is the order of summation in the mix.
struct HeardClip {
  std::filesystem::path path;
  vantrel_models::ScalarParam volume = vantrel_models::ScalarParam::constant(1.0f);  // clip-local ticks
  std::optional<vantrel_models::ScalarParam> speed_curve;  // absent when the constant 1.0
  std::int64_t timeline_start = 0;
  std::int64_t timeline_end = 0;  // exclusive
  std::int64_t source_start = 0;  // ticks of source_rate
  vantrel_models::Rational source_rate{1, 1};
  std::int64_t source_duration = 0;
  std::int64_t fade_in = 0;   // timeline ticks
  std::int64_t fade_out = 0;  // timeline ticks
  float pitch_ratio = 1.0f;   // 1 keeps the pitch; else the average speed
  bool retimed = false;       // time-stretched: speed other than 1, reversed or a speed curve
  bool reversed = false;
  bool denoise = false;
  // A part of a whole retimed or denoised clip that a split or a trim cut
  // (vantrel_models::RetimeOrigin): its sound is the stretch of the whole's
  // rendering from `whole_offset` ticks after the whole's start, and the
  // source range, speed curve and pitch above are the whole's. 0: the clip
  // is its own whole.
  std::int64_t whole_length = 0;  // timeline ticks
  std::int64_t whole_offset = 0;  // timeline ticks from the whole's start to the clip's
  // Streamed: the sound heard at the clip's start lies this many timeline
  // ticks past source_start (a part cut between two source ticks).
  std::int64_t source_lead = 0;
};

struct SoundPlan {
  vantrel_models::Rational frame_rate{0, 0};  // timeline ticks per second = num / den
  std::vector<HeardClip> clips;
};

// The clips whose own sound is heard: tracks in order, muted tracks left out (a
// disabled track is still heard), clips in start order, without those whose
// volume is a constant at or below 0, that do not play their own sound, that are
// not media, or whose media is missing or silent. The media in `left_out` are
// missing too: their files no longer hold what their clips take, so their
// clips are drawn as missing and are not heard either.
SoundPlan plan_sound(const vantrel_models::Project& project, const std::set<vantrel_models::MediaId>& left_out = {});

// Frames for ticks at num/den ticks per second: ticks x sample_rate x den / num
// in 128 bits, truncated toward zero, saturated; 0 for an invalid rate.
std::int64_t ticks_to_frames(std::int64_t ticks, std::uint32_t sample_rate, vantrel_models::Rational rate);

// A clip rendered whole (retimed or denoised) rather than streamed; equal keys
// give equal sound, so a key names a rendering in a cache.
struct SpanKey {
  std::filesystem::path path;
  std::vector<vantrel_models::Keyframe<float>> curve_keyframes;
  std::int64_t source_start_frame = 0;
  std::int64_t source_frames = 0;  // the source range, or output_frames when only denoised
  std::int64_t output_frames = 0;
  std::uint32_t pitch_ratio_bits = 0;
  bool reversed = false;
  bool denoise = false;
  bool retimed = false;
  // The curve itself, when the clip has one (identified by its keyframes above).
  std::optional<vantrel_models::ScalarParam> speed_curve;

  bool operator==(const SpanKey& o) const;
  float pitch_ratio() const;
};

struct SpanKeyHash {
  std::size_t operator()(const SpanKey& k) const;
};

// A heard clip placed in frames at one sample rate.
struct Span {
  std::filesystem::path path;
  vantrel_models::ScalarParam volume = vantrel_models::ScalarParam::constant(1.0f);  // keyframes in frames
  std::int64_t start = 0, end = 0;  // timeline frames, end exclusive
  std::int64_t source_start = 0;    // source frame heard at `start` when streamed
  std::int64_t fade_in = 0, fade_out = 0;
  std::optional<SpanKey> whole;  // rendered whole instead of streamed
  std::int64_t rendered_from = 0;  // the frame of the whole rendering heard at `start`

  std::int64_t length() const { return end - start; }
};

Span span_at(const HeardClip& clip, vantrel_models::Rational timeline_rate, std::uint32_t sample_rate);

std::vector<Span> spans_at(const SoundPlan& plan, std::uint32_t sample_rate);

}  // namespace vantrel_audio
