#include "vantrel_ui/globals/preview.hpp"

#include "counters.hpp"

namespace vantrel_ui {
using namespace detail;

TransformGizmo::TransformGizmo(UiGlobals* g) : GlobalBase(g) {}

PreviewState::PreviewState(UiGlobals* g) : GlobalBase(g) {}

void PreviewState::set_frame(const QImage& frame) {
  frame_ = frame;
  emit frame_changed();
}
void PreviewState::set_drawn_listener(std::function<void(std::int64_t)> listener) { drawn_ = std::move(listener); }
WeakHandle<PreviewState> PreviewState::as_weak() { return weak_of(this); }

}  // namespace vantrel_ui
