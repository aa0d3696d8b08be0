#include "vantrel_ui/properties/audio.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel_ui::properties {

std::optional<AudioEdit> checked_audio_edit(std::optional<double> gain, double fade_in_s, double fade_out_s) {
  if (gain && !std::isfinite(*gain)) return std::nullopt;
  if (!std::isfinite(fade_in_s) || !std::isfinite(fade_out_s)) return std::nullopt;
  AudioEdit e;
  if (gain) e.gain = static_cast<float>(std::clamp(*gain, 0.0, static_cast<double>(kMaxGain)));
  // Seconds far beyond any clip stay finite as floats; the worker limits them
  // to the clip's length.
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  e.fade_in_s = static_cast<float>(std::clamp(fade_in_s, 0.0, kFloatMax));
  e.fade_out_s = static_cast<float>(std::clamp(fade_out_s, 0.0, kFloatMax));
  return e;
}

}  // namespace vantrel_ui::properties
