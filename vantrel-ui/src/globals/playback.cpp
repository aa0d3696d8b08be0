/*
 * Constructs the playback state by passing its globals to the base.
 */
#include "vantrel_ui/globals/playback.hpp"

#include "counters.hpp"

namespace vantrel_ui {
using namespace detail;

PlaybackState::PlaybackState(UiGlobals* g) : GlobalBase(g) {}

}  // namespace vantrel_ui
