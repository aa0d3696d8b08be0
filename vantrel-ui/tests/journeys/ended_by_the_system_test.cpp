// Journeys of a program the system ends rather than its own window: a logout
// or shut-down (SIGTERM), the terminal it was started from closed (SIGHUP),
// Ctrl+C (SIGINT). The unsaved work is written first, as a quit from the
// window writes it, and the next start restores it.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace journeys {
namespace {

// Markers in the project file at `file`.
std::size_t markers_in(const fs::path& file) {
  const json doc = read_json(file);
  if (!doc.is_object() || !doc.contains("timeline")) return 0;
  const json& markers = doc["timeline"].value("markers", json::array());
  return markers.is_array() ? markers.size() : 0;
}

// Each end in turn, after an edit no autosave has written yet (the timer
// writes every 30 seconds): the program ends within a few seconds, and the
// next start offers the work with that edit in it.
TEST_F(Journey, UnsavedWorkOutlivesEveryEndTheSystemAsksFor) {
  const std::pair<int, const char*> ends[] = {
      {SIGTERM, "a logout or shut-down"}, {SIGHUP, "the terminal closed"}, {SIGINT, "Ctrl+C"}};
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  std::size_t markers = 0;
  double at = 0.05;  // within the clip at every zoom the window starts with
  for (const auto& [signal, what] : ends) {
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(seek_to(at));
    at += 0.05;
    ASSERT_TRUE(app().click("toolbar_marker"));
    ++markers;
    ASSERT_TRUE(app().wait_for([&] {
      return app().global("Session", "project")["timeline"]["markers"].size() == markers;
    })) << "the marker did not land";
    for (const auto& [slot, clips] : slots()) {
      ASSERT_LT(markers_in(slot), markers) << "an autosave wrote the marker before the end: " << slot;
    }

    const auto asked = std::chrono::steady_clock::now();
    app().kill_now(signal);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s) << "the program took too long to end";

    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_message()) << "the next start offered no work";
    EXPECT_EQ(app().message_text(), "Vantrel was closed while \xE2\x80\x9C" "an unsaved project"
                                    "\xE2\x80\x9D had unsaved changes. Restore them?");
    ASSERT_TRUE(app().press_button("Restore"));
    ASSERT_TRUE(app().wait_for([&] {
      return clip_count() == 1 && app().global("Session", "project")["timeline"]["markers"].size() == markers;
    })) << "the restored work lacks the last edit\n"
        << app().diagnostics(shot_);
  }
}

// The display goes away under the program (the X server ends: "The X11
// connection broke"): the toolkit ends the program from inside its loop, and
// the edit no autosave had written is in the slot the next start offers.
TEST_F(Journey, UnsavedWorkOutlivesTheDisplayGoingAway) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(seek_to(0.4));
  ASSERT_TRUE(app().click("toolbar_marker"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "project")["timeline"]["markers"].size() == 1; }))
      << "the marker did not land";
  ASSERT_TRUE(slots().empty()) << "an autosave wrote the edit before the display went";

  // The toolkit ends the program with status 1 when its display is gone.
  app().expect_exit_status(1);
  display_.reset();
  ASSERT_TRUE(app().wait_for([&] { return !app().running(); }, 15s)) << "the program outlived its display";
  const auto left = slots();
  ASSERT_EQ(left.size(), 1u) << "no slot was written before the end";
  EXPECT_EQ(markers_in(left[0].first), 1u);

  display_ = std::make_unique<VirtualDisplay>();
  ASSERT_FALSE(display_->name().empty());
  app_ = std::make_unique<RunningApp>(*display_, root_ / "home");
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "the next start offered no work";
  EXPECT_EQ(app().message_text(), "Vantrel didn't shut down cleanly, and unsaved work for \xE2\x80\x9C"
                                  "an unsaved project\xE2\x80\x9D was recovered. Restore it?");
  ASSERT_TRUE(app().press_button("Restore"));
  ASSERT_TRUE(app().wait_for([&] {
    return clip_count() == 1 && app().global("Session", "project")["timeline"]["markers"].size() == 1;
  })) << "the restored work lacks the last edit";
}

// Started as a user starts it, with its output into a pipe (a launcher, a
// log viewer) whose reader goes away at once: the lines the program logs
// as it starts fail to be written, and it goes on to its own end, which
// the end of the journey asks for and judges. (Without the driver: the
// toolkit's socket would ignore the broken pipe for the program.)
TEST_F(Journey, OutputIntoAPipeThatClosesEndsNothing) {
  ASSERT_TRUE(app().start_undriven(true)) << app().diagnostics();
  app().close_output();
  // Long enough to start and log its first lines at any build's pace.
  std::this_thread::sleep_for(std::chrono::seconds(5 * kTimeScale));
  ASSERT_TRUE(app().running()) << "the program ended as its output's reader went away";
}

}  // namespace
}  // namespace journeys
