#pragma once
// The checks a volume or fade edit of the audio section passes before it
// leaves the UI. Pure; any thread (the UI thread calls it from the shell's
// handlers).

#include <cstdint>
#include <optional>

namespace vantrel_ui::properties {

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

}  // namespace vantrel_ui::properties
