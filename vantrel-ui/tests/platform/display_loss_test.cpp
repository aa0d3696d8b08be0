// The display's loss as Xlib reports it, to the handler in place: the UI
// thread hands over to the handler that was there before; another thread
// keeps the work (waiting for it) and then ends the process, without the
// exit handlers that would race the UI thread's. Each case runs in a child
// process of its own, since the handler is the whole process's.

#include "vantrel_ui/platform/display_loss.hpp"

#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would rename its names.
#include <X11/Xlib.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace vantrel_ui::platform {
namespace {

std::atomic<int> g_kept{0};
void keep_work() {
  g_kept.fetch_add(1);
  static const char said[] = "work kept\n";
  [[maybe_unused]] const ssize_t n = write(2, said, sizeof said - 1);
}

extern "C" int earlier_handler(Display*) { std::_Exit(g_kept.load() == 0 ? 40 : 41); }
extern "C" void must_not_run() { std::_Exit(42); }

// The handler now in place, as Xlib would call it.
XIOErrorHandler installed() {
  const XIOErrorHandler now = XSetIOErrorHandler(nullptr);
  XSetIOErrorHandler(now);
  return now;
}

[[noreturn]] void noticed_on_another_thread() {
  XSetIOErrorHandler(earlier_handler);
  std::atexit(must_not_run);
  end_on_display_loss(keep_work);
  const XIOErrorHandler handler = installed();
  // The work is kept on the noticing thread itself: the UI thread may be
  // waiting for that one and never come to write it.
  std::thread([handler] { handler(nullptr); }).join();
  std::_Exit(3);  // the handler returned
}

[[noreturn]] void noticed_on_the_ui_thread() {
  XSetIOErrorHandler(earlier_handler);
  end_on_display_loss(keep_work);
  installed()(nullptr);
  std::_Exit(3);
}

class DisplayLossDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Seen by another thread (the drawing thread): the work is kept, and the
// process ends with 1 without running the exit handlers a second time.
TEST_F(DisplayLossDeath, AnotherThreadKeepsTheWorkThenEnds) {
  EXPECT_EXIT(noticed_on_another_thread(), ::testing::ExitedWithCode(1), "work kept");
}

// Seen by the UI thread: the earlier handler (the toolkit's) answers, and
// its exit keeps the work, not this handler.
TEST_F(DisplayLossDeath, TheUiThreadHandsOverToTheEarlierHandler) {
  EXPECT_EXIT(noticed_on_the_ui_thread(), ::testing::ExitedWithCode(40), "");
}

}  // namespace
}  // namespace vantrel_ui::platform
