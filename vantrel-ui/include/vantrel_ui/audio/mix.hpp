#pragma once
// What the mixer thread is told: the heard clips of the timeline and the
// transport commands. The clips, their spans and the way their samples are made
// are the sound path shared with export (vantrel_audio), so what is heard while
// editing is what the export writes.

#include <cstdint>
#include <variant>
#include <vector>

#include "vantrel_audio/plan.hpp"
#include "vantrel_audio/render.hpp"
#include "vantrel_models/time.hpp"

namespace vantrel_ui::audio {

// One heard clip, in ticks; vantrel_audio::plan_sound builds the list from a project.
using AudioMixClip = vantrel_audio::HeardClip;
using vantrel_audio::SpanKey;
using vantrel_audio::SpanKeyHash;
// How the mixer reaches media (a seam, so the mixer can be tested with synthetic sound).
using MixSource = vantrel_audio::SpanSource;
using MixerMedia = vantrel_audio::SpanMedia;
using vantrel_audio::decoder_media;
using vantrel_audio::ticks_to_frames;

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

}  // namespace vantrel_ui::audio
