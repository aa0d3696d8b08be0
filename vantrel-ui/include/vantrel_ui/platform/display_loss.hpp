#pragma once
// The display going away (its server ends, or the connection to it breaks).
// Qt-free. Every thread that talks to the display notices the break, and the
// system's default answer is to end the process from whichever thread saw it
// first, at once: the drawing thread seeing it would end the program while
// the UI thread writes the unsaved work, or before it starts (the UI thread
// may itself be waiting for the drawing thread).
//
// After this call the UI thread's notice goes to the handler that was there
// before (the toolkit's, which ends the process through exit()); any other
// thread that notices calls `keep_work` itself, which must wait until the
// work is written whichever thread writes it, and then ends the process.

#include <string_view>

namespace vantrel_ui::platform {

// Call on the UI thread, once the toolkit's application exists, so that its
// own handler is the one handed over to. A second call does nothing.
void end_on_display_loss(void (*keep_work)());

// Whether `message`, a warning of the toolkit's, is the one it gives on the
// UI thread just before it ends the process for a lost display. The exit()
// that follows it runs the exit handlers and destructors of the whole
// process while the drawing thread still draws, so the work is best kept,
// and the process ended, when the warning comes.
bool is_display_lost_notice(std::string_view message);

}  // namespace vantrel_ui::platform
