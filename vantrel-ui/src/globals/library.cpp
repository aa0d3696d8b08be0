/*
 * Constructs the library's state by passing its globals to the base.
 */
#include "vantrel_ui/globals/library.hpp"

#include "counters.hpp"

namespace vantrel_ui {
using namespace detail;

LibraryState::LibraryState(UiGlobals* g) : GlobalBase(g) {}

}  // namespace vantrel_ui
