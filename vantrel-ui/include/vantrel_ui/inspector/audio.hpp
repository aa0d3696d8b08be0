#pragma once
// The audio section's arithmetic: the volume of a clip at the playhead with
// its keyframe situation, and the checks a volume or fade edit passes before
// it leaves the UI. Pure; any thread (the UI thread calls it from the
// inspector's bindings and handlers).

#include <cstdint>
#include <optional>

#include "vantrel_ui/timeline/rows.hpp"

namespace vantrel_ui::inspector {

// The volume of one clip at one tick, as the audio section shows it.
struct VolumeState {
  float value = 0.0f;           // the gain at the tick clamped into the clip (1.0 = unchanged)
  std::int32_t easing = 0;      // of the keyframe exactly at the tick; 0 when there is none
  std::int32_t next_tick = -1;  // first keyframe after the tick, -1 for none
  std::int32_t prev_tick = -1;  // last keyframe before the tick, -1 for none
  bool has_keyframes = false;
  bool at_tick = false;  // a keyframe lies exactly at the (unclamped) tick
  bool operator==(const VolumeState&) const = default;
};

// The value comes from the volume keyframes when the row has any, else from
// its constant volume, at the tick clamped into the clip; the keyframe fields
// from one pass over the rows in their list order, against the tick as given.
VolumeState volume_state(const timeline::ClipRow& clip, std::int64_t tick);

// The audio section's volume control spans 0 to 200 %, that is gains 0 to 2.
inline constexpr float kMaxGain = 2.0f;

// A volume and fade edit as it leaves the UI: the gain limited to the
// control's range and no negative fade. None when any value is not a finite
// number: such a value is refused rather than read as 0 or as the limit.
// How long a fade may be depends on the clip, which the worker knows.
struct AudioEdit {
  std::optional<float> gain;  // none: the clip's volume stays as it is
  float fade_in_s = 0.0f;
  float fade_out_s = 0.0f;
  bool operator==(const AudioEdit&) const = default;
};
std::optional<AudioEdit> checked_audio_edit(std::optional<double> gain, double fade_in_s, double fade_out_s);

}  // namespace vantrel_ui::inspector
