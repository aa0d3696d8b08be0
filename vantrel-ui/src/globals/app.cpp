#include "vantrel_ui/globals/app.hpp"

#include "counters.hpp"

namespace vantrel_ui {
using namespace detail;

AppState::AppState(UiGlobals* g) : GlobalBase(g) {}
void AppState::request_focus() { set_interaction_counter(increment_saturating(interaction_counter())); }
void AppState::commit_typed_values() { emit typed_values_due(); }

WindowChrome::WindowChrome(UiGlobals* g) : GlobalBase(g) {}
void WindowChrome::store_maximized(bool maximized) {
  if (maximized_ == maximized) return;
  maximized_ = maximized;
  emit maximized_changed();
}

}  // namespace vantrel_ui
