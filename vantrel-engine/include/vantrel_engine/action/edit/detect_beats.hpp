#pragma once
// Beat detection: the beats of a media clip's sound, stored on the clip as
// ticks of its source range's rate, counted from the start of the media.

#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action::edit {

// Decodes the clip's source range at 22050 Hz, estimates its beats and stores
// them (an empty list clears earlier beats). The inverse restores the clip.
EngineResult<CommandPtr> detect_beats_action(EditContext& ctx, vm::ClipId clip);

}  // namespace vantrel_engine::action::edit
