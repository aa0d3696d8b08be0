#pragma once
// The keyframe situation of one parameter at the playhead, as the inspectors
// show it beside a value: whether a keyframe lies there (and its easing), and
// the keyframes before and after.
//
// Threads: pure; called on the UI thread from the inspectors' bindings.

#include <cstdint>
#include <vector>

#include "vantrel_ui/projection/session_rows.hpp"

namespace vantrel_ui::handler_rules {

struct KeyframeInfo {
  std::int32_t easing = 0;      // of the keyframe at the tick; 0 when there is none
  std::int64_t next_tick = -1;  // first keyframe after the tick, -1 for none
  std::int64_t prev_tick = -1;  // last keyframe before the tick, -1 for none
  bool has_keyframes = false;
  bool at_tick = false;
  bool operator==(const KeyframeInfo&) const = default;
};

// One pass over the rows in their order.
KeyframeInfo keyframe_info(const std::vector<projection::KeyframeRow>& keys, std::int64_t tick);

}  // namespace vantrel_ui::handler_rules
