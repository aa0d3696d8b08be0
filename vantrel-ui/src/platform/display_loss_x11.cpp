// The display's loss on X11: Xlib calls its I/O error handler on the thread
// that found the broken connection, and ends the process if the handler
// returns. Another system swaps only this file.

#include "vantrel_ui/platform/display_loss.hpp"

#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace vantrel_ui::platform {

namespace {

std::atomic<bool> g_installed{false};
pthread_t g_ui_thread{};
XIOErrorHandler g_previous = nullptr;
void (*g_keep_work)() = nullptr;

extern "C" int on_display_lost(Display* display) {
  if (pthread_equal(pthread_self(), g_ui_thread) == 0) {
    // Not exit(): a second exit() beside the UI thread's would run the
    // remaining exit handlers and end the process while the first writes
    // the work. Parking instead is no answer either, as the UI thread may be
    // waiting for this one. So this thread keeps the work itself (or waits
    // for the UI thread to have kept it), then ends the process.
    if (g_keep_work != nullptr) g_keep_work();
    _exit(1);
  }
  if (g_previous != nullptr) return g_previous(display);
  std::exit(1);
}

}  // namespace

void end_on_display_loss(void (*keep_work)()) {
  if (g_installed.exchange(true)) return;
  g_ui_thread = pthread_self();
  g_keep_work = keep_work;
  g_previous = XSetIOErrorHandler(on_display_lost);
}

bool is_display_lost_notice(std::string_view message) {
  // What the toolkit's X11 connection says when it finds the connection gone.
  return message.starts_with("The X11 connection broke");
}

}  // namespace vantrel_ui::platform
