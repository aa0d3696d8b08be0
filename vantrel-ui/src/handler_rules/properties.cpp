/*
 * Places a tick among keyframes: whether one sits on it, with its easing, and the nearest before
 * and after; the keys must come in ascending tick order.
 */
#include "vantrel_ui/handler_rules/properties.hpp"

namespace vantrel_ui::handler_rules {

KeyframeInfo keyframe_info(const std::vector<projection::KeyframeRow>& keys, std::int64_t tick) {
  KeyframeInfo info;
  info.has_keyframes = !keys.empty();
  for (const auto& k : keys) {
    if (k.tick == tick) {
      info.at_tick = true;
      info.easing = k.easing;
    } else if (k.tick < tick) {
      info.prev_tick = k.tick;
    } else if (info.next_tick < 0) {
      info.next_tick = k.tick;
    }
  }
  return info;
}

}  // namespace vantrel_ui::handler_rules
