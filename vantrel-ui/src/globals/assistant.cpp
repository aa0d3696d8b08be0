/*
 * Sets up the assistant's state with a message model it owns and offers weak handles to it.
 */
#include "vantrel_ui/globals/assistant.hpp"

#include "counters.hpp"

namespace vantrel_ui {
using namespace detail;

AssistantState::AssistantState(UiGlobals* g) : GlobalBase(g), messages_(new RowModel(this)) {}
WeakHandle<AssistantState> AssistantState::as_weak() { return weak_of(this); }

}  // namespace vantrel_ui
