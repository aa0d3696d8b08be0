#include "vantrel_ui/globals/timeline.hpp"

#include "counters.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

namespace vantrel_ui {
using namespace detail;

TimelineSnap::TimelineSnap(UiGlobals* g) : GlobalBase(g) {}

RulerMath::RulerMath(UiGlobals* g) : GlobalBase(g) {}
ModelLookup::ModelLookup(UiGlobals* g) : GlobalBase(g) {}
StripRenderer::StripRenderer(UiGlobals* g) : GlobalBase(g) {}
void StripRenderer::advance_strip_revision() { set_strip_revision(increment_wrapping(strip_revision())); }
WeakHandle<StripRenderer> StripRenderer::as_weak() { return weak_of(this); }

TimelineMath::TimelineMath(UiGlobals* g) : GlobalBase(g) {}
TimelineState::TimelineState(UiGlobals* g) : GlobalBase(g) {}
void TimelineState::set_playhead(qint64 value) {
  if (playhead_ == value) return;
  // A value typed for the frame shown goes out there before the user moves
  // the playhead, during playback too; playback's own moves leave it be.
  if (UiGlobals* g = globals(); g && g->app_state()->gated()) g->app_state()->commit_typed_values();
  playhead_ = value;
  emit playhead_changed();
}
void TimelineState::set_selected_clip(const QString& value) {
  if (selected_clip_ == value) return;
  if (UiGlobals* g = globals()) g->app_state()->commit_typed_values();
  selected_clip_ = value;
  emit selected_clip_changed();
}
TimelineInteraction::TimelineInteraction(UiGlobals* g) : GlobalBase(g) {}

}  // namespace vantrel_ui
