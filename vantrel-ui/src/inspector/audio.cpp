/*
 * Reads a clip's volume state at a tick, and checks typed gain and fades before they become an
 * edit. volume_state keeps the last earlier key and the first later one, so the clip's keys must
 * come in ascending tick order.
 */
#include "vantrel_ui/inspector/audio.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vantrel_ui/inspector/inspector.hpp"

namespace vantrel_ui::inspector {

VolumeState volume_state(const timeline::ClipRow& clip, std::int64_t tick) {
  VolumeState s;
  // volume_at gets a 32-bit tick, so it is limited rather than wrapped; the key comparisons below
  // use the full one.
  const auto narrow = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      tick, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  s.value = volume_at(clip, narrow);
  s.has_keyframes = !clip.volume_keys.empty();
  bool next_found = false;
  for (const timeline::KeyframeRow& k : clip.volume_keys) {
    if (k.tick == tick) {
      s.at_tick = true;
      s.easing = k.easing;
    } else if (k.tick < tick) {
      s.prev_tick = k.tick;
    } else if (!next_found) {
      s.next_tick = k.tick;
      next_found = true;
    }
  }
  return s;
}

std::optional<AudioEdit> checked_audio_edit(std::optional<double> gain, double fade_in_s, double fade_out_s) {
  // One NaN or infinite number refuses the whole edit, as std::clamp would let NaN through.
  if (gain && !std::isfinite(*gain)) return std::nullopt;
  if (!std::isfinite(fade_in_s) || !std::isfinite(fade_out_s)) return std::nullopt;
  AudioEdit e;
  // Without a gain the field keeps its initial value.
  if (gain) e.gain = static_cast<float>(std::clamp(*gain, 0.0, static_cast<double>(kMaxGain)));
  // Seconds far beyond any clip stay finite as floats; the worker limits them
  // to the clip's length.
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  e.fade_in_s = static_cast<float>(std::clamp(fade_in_s, 0.0, kFloatMax));
  e.fade_out_s = static_cast<float>(std::clamp(fade_out_s, 0.0, kFloatMax));
  return e;
}

}  // namespace vantrel_ui::inspector
