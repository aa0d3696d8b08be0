/*
 * Forwards to the audio module's process-wide millisecond time and keeps no state.
 */
#include "vantrel_ui/bridge/base/ui_clock.hpp"

#include "vantrel_ui/audio/clock.hpp"

namespace vantrel_ui {

qint64 UiClock::now_ms() const { return audio::process_time_ms(); }

}  // namespace vantrel_ui
