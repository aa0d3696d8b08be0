/*
 * Holds the preview's current frame and the size it is shown at, and signals when either needs
 * attention.
 */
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
void PreviewState::set_shown_box(std::uint32_t width, std::uint32_t height) {
  // Width sits in the upper 32 bits and height in the lower, so one exchange replaces both
  // together and returns the previous pair.
  const std::uint64_t before = shown_box_->exchange((static_cast<std::uint64_t>(width) << 32) | height);
  // Growth in one direction is enough: 640 by 480 becoming 600 by 500 emits, while shrinking both
  // stays silent.
  if (width > before >> 32 || height > (before & 0xffffffffu)) emit shown_box_grew();
}
void PreviewState::set_drawn_listener(std::function<void(std::int64_t)> listener) { drawn_ = std::move(listener); }
WeakHandle<PreviewState> PreviewState::as_weak() { return weak_of(this); }

}  // namespace vantrel_ui
