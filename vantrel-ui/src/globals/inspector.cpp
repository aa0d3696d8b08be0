/*
 * Owns the effect and transition models and passes effect edits on to their handlers once the
 * index has been checked.
 */
#include "vantrel_ui/globals/inspector.hpp"

#include "counters.hpp"
#include "vantrel_common/log.hpp"

namespace vantrel_ui {
using namespace detail;

EffectsState::EffectsState(UiGlobals* g)
    : GlobalBase(g), effects_(new RowModel(this)), transitions_(new RowModel(this)) {}

void EffectsState::remove_effect(const QString& clip_id, int index, const QString& effect_id) {
  // Only the lower bound is checked: 0 passes, -1 is logged and dropped. Whether the index still
  // matches effect_id is left to the handler, which gets both.
  if (index < 0) {
    VLOG_ERROR("vantrel_ui", "remove-effect ignored: negative effect index", {"index", index});
    return;
  }
  remove_effect_handler.invoke(clip_id, index, effect_id);
}

void EffectsState::set_effect_param(const QString& clip_id, int index, const QString& effect_id,
                                    const QString& param_id, double value) {
  if (index < 0) {
    VLOG_ERROR("vantrel_ui", "set-effect-param ignored: negative effect index", {"index", index});
    return;
  }
  set_effect_param_handler.invoke(clip_id, index, effect_id, param_id, value);
}

ClipInspector::ClipInspector(UiGlobals* g) : GlobalBase(g) {}
KeyframeActions::KeyframeActions(UiGlobals* g) : GlobalBase(g) {}

}  // namespace vantrel_ui
