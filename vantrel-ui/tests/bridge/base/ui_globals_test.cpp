// The UI globals: their defaults, the callback rules, the counters and the
// palettes.

#include "../../qt_app.hpp"

#include "vantrel_ui/audio/clock.hpp"
#include "vantrel_ui/bridge/base/ui_clock.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <string>
#include <type_traits>
#include <vector>

namespace vantrel_ui {
namespace {

// The int range ends, used to put counters and frame counts right at the edge. A counter that
// wraps is expected to go from kIntMax to kIntMin; one that saturates stays at kIntMax.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// GoogleTest builds a new fixture object for each test, so handlers and state set in one test
// never reach another through `g`.
class Globals : public ::testing::Test {
 protected:
  // `g` is a member, so it is built before SetUp runs: UiGlobals has to be constructible ahead of
  // this call.
  void SetUp() override { testing::app(); }
  UiGlobals g;
};

// The playback clock the markup reads is 64-bit and counts on the sound's own
// time base (the one the mixer stamps its deliveries with), from the program's
// start, not from its own first reading.
TEST(UiClockTime, IsSixtyFourBitOnTheSoundsTimeBase) {
  // Settled at compile time; the UiClock inside decltype is never built. Milliseconds in a 32-bit
  // int would run out after about 24.8 days.
  static_assert(std::is_same_v<decltype(UiClock{}.now_ms()), qint64>);
  // The wait comes before the clock is built. A clock counting from its own construction would
  // read about 0 and fall below `before`, which is at least 30 by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  UiClock clock;
  // The two audio readings bracket the UI reading, so no tolerance is needed: on one shared time
  // base before <= now <= after holds however slowly the thread is scheduled.
  const qint64 before = audio::process_time_ms();
  const qint64 now = clock.now_ms();
  const qint64 after = audio::process_time_ms();
  EXPECT_GE(before, 30);
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

// No setter or handler runs first, so these values come from construction alone. Some of them
// (theme 2, show_home true, no messages) are checked again after reset_to_defaults() further down,
// so a changed default may need changing in both tests.
TEST_F(Globals, FreshGlobalsHoldTheirDeclaredDefaults) {
  EXPECT_TRUE(g.app_state()->show_home());
  EXPECT_TRUE(g.app_state()->assistant_visible());
  EXPECT_FALSE(g.app_state()->show_export_dialog());
  EXPECT_FALSE(g.app_state()->show_menu_bar());
  EXPECT_EQ(g.theme()->theme(), 2);
  EXPECT_EQ(g.timeline_state()->zoom(), 3.0);
  EXPECT_EQ(g.timeline_state()->in_point(), -1);
  EXPECT_EQ(g.timeline_state()->out_point(), -1);
  EXPECT_EQ(g.timeline_state()->play_speed(), 1);
  EXPECT_EQ(g.timeline_state()->play_speed_divisor(), 1);
  EXPECT_TRUE(g.timeline_state()->linkage_enabled());
  EXPECT_TRUE(g.timeline_state()->magnet_enabled());
  EXPECT_TRUE(g.timeline_state()->snap_enabled());
  EXPECT_FALSE(g.timeline_state()->loop_enabled());
  EXPECT_EQ(g.preview_state()->zoom(), 1.0);
  EXPECT_FALSE(g.preview_state()->transform_override().value("valid").toBool());
  EXPECT_EQ(g.settings_state()->autosave_interval(), 30);
  EXPECT_TRUE(g.settings_state()->autosave_enabled());
  EXPECT_EQ(g.settings_state()->cache_limit_gb(), 50.0);
  // The text is one em dash, not an empty string. fromUtf8 turns the literal's UTF-8 bytes into
  // that single character before the comparison.
  EXPECT_EQ(g.settings_state()->cache_size(), QString::fromUtf8("\u2014"));
  EXPECT_EQ(g.library_state()->active_tab(), "media");
  EXPECT_EQ(g.library_state()->media_source(), "local");
  EXPECT_EQ(g.library_state()->audio_source(), "local");
  EXPECT_TRUE(g.assistant_state()->provider_configured());
  EXPECT_TRUE(g.assistant_state()->preview_before_applying());
  EXPECT_EQ(g.assistant_state()->messages()->count(), 0);
  EXPECT_TRUE(g.export_state()->destination().isEmpty());
  EXPECT_TRUE(g.session()->error_message().isEmpty());
}

// A key missing from a QVariantMap converts to 0, and a rate_den of 0 would break any division by
// it. The project therefore carries a full timeline (24/1, 1920 by 1080) and real, empty row
// models before any data has come in.
TEST_F(Globals, ProjectBeforeTheFirstSnapshotIsUsableForArithmetic) {
  const QVariantMap project = g.session()->project();
  const QVariantMap timeline = project.value("timeline").toMap();
  EXPECT_EQ(timeline.value("rate_num").toInt(), 24);
  EXPECT_EQ(timeline.value("rate_den").toInt(), 1);
  EXPECT_EQ(timeline.value("canvas_width").toDouble(), 1920.0);
  EXPECT_EQ(timeline.value("canvas_height").toDouble(), 1080.0);
  EXPECT_EQ(timeline.value("background").value<QColor>(), QColor(0, 0, 0, 255));
  EXPECT_EQ(timeline.value("aspect").toInt(), 0);
  // The model travels in the map as a plain QObject*, so it is taken out as that type and then
  // cast. The ASSERT ends the test before a null pointer could be used for count().
  auto* tracks = qobject_cast<RowModel*>(timeline.value("tracks").value<QObject*>());
  ASSERT_NE(tracks, nullptr);
  EXPECT_EQ(tracks->count(), 0);
  auto* media = qobject_cast<RowModel*>(project.value("media").value<QObject*>());
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->count(), 0);
}

// Each return type has its own empty answer when the slot holds no handler: 0, an empty string,
// false, an empty list, or a record with its fields present.
TEST_F(Globals, CallbackWithoutHandlerDoesNothingAndYieldsTheDefault) {
  g.session()->undo();  // no handler: nothing happens
  // The arguments are all different and none is 0, so an argument handed back by mistake could not
  // pass for the default.
  EXPECT_EQ(g.playback_state()->current_tick(1, 2, 3, 4, 5, 6, 7), 0);
  EXPECT_EQ(g.timeline_math()->format_timecode(10, 24, 1, false), QString());
  EXPECT_FALSE(g.model_lookup()->contains_id(QVariantList{"1"}, "1"));
  EXPECT_TRUE(g.keyframe_actions()->keyframe_ticks(QVariantMap()).isEmpty());
  // Record results come with every field at zero.
  const QVariantMap end = g.timeline_math()->timeline_end_tick();
  // value() on a missing key also converts to 0, so this line alone does not show that the field
  // exists. The contains() checks do that for the records here.
  EXPECT_EQ(end.value("end_tick").toInt(), 0);
  EXPECT_TRUE(end.contains("rate_num"));
  const QVariantMap nudge = g.transform_gizmo()->nudge_transform("1", 0, 1, 1);
  EXPECT_FALSE(nudge.value("valid").toBool());
  EXPECT_TRUE(nudge.contains("position_x"));
  const QVariantMap lookup = g.clip_inspector()->clip_rows("1", "2");
  EXPECT_FALSE(lookup.value("found").toBool());
}

// State is moved away from its defaults in six of the globals' objects, then reset in one call.
// Handlers are wiring, not state: if the reset cleared them, every later command would silently do
// nothing.
TEST_F(Globals, ResetToDefaultsRestoresStateAndKeepsHandlers) {
  int undos = 0;
  g.session()->undo_handler.set([&] { ++undos; });
  // 2^40 does not fit in 32 bits, so the playhead is exercised as a 64-bit value. The qint64 comes
  // before the shift because shifting a 32-bit int by 40 is undefined.
  g.timeline_state()->set_playhead(qint64{1} << 40);
  g.timeline_state()->set_selected_clips({"3", "4"});
  g.theme()->set_theme(0);
  g.app_state()->set_show_home(false);
  g.window_chrome()->store_maximized(true);
  g.assistant_state()->messages()->sync({QVariantMap{{"id", 1}, {"text", "hi"}}});
  g.session()->apply_project({{"title", "Cut"}, {"media", QVariantList{QVariantMap{{"id", "m1"}}}}});

  g.reset_to_defaults();

  EXPECT_EQ(g.timeline_state()->playhead(), 0);
  EXPECT_TRUE(g.timeline_state()->selected_clips().isEmpty());
  EXPECT_EQ(g.theme()->theme(), 2);
  // The palette was switched along with theme 0, so restoring the index is not enough; the colours
  // have to come back with it.
  EXPECT_EQ(g.theme()->palette(), Theme::palette_for(2));
  EXPECT_TRUE(g.app_state()->show_home());
  EXPECT_FALSE(g.window_chrome()->maximized());
  EXPECT_EQ(g.assistant_state()->messages()->rowCount(), 0);
  EXPECT_EQ(g.session()->project().value("title"), records::empty_project().value("title"));
  // The handler installed before the reset must still be the one that runs, taking the count from
  // 0 to 1.
  g.session()->undo();
  EXPECT_EQ(undos, 1);
}

TEST_F(Globals, HandlerReceivesArgumentsAndItsResultIsReturned) {
  QString seen_clip;
  int seen_tick = -1;
  g.session()->split_clip_handler.set([&](const QString& clip, int tick) {
    seen_clip = clip;
    seen_tick = tick;
  });
  g.session()->split_clip("42", 17);
  EXPECT_EQ(seen_clip, "42");
  EXPECT_EQ(seen_tick, 17);

  // Only the first and sixth arguments are used: 100 + (-2) = 98. Arguments shifted by one place
  // would give another sum, such as 100 + 1 = 101.
  g.playback_state()->current_tick_handler.set(
      [](int start, int, int, int, int, int speed, int) { return start + speed; });
  EXPECT_EQ(g.playback_state()->current_tick(100, 0, 0, 24, 1, -2, 1), 98);
}

TEST_F(Globals, InstallingAHandlerReleasesThePreviousOne) {
  auto first_state = std::make_shared<int>(0);
  // The weak pointer observes the handler's lifetime. Once `first_state` is reset, the copy
  // captured by the lambda is the only owner, so the pointer expires exactly when the slot
  // destroys that lambda.
  std::weak_ptr<int> first_alive = first_state;
  g.session()->undo_handler.set([first_state] { ++*first_state; });
  first_state.reset();
  EXPECT_FALSE(first_alive.expired());
  int second = 0;
  g.session()->undo_handler.set([&] { ++second; });
  // Checked before undo() is called, so the old handler has to be released by set() itself and not
  // at the next call.
  EXPECT_TRUE(first_alive.expired());
  g.session()->undo();
  EXPECT_EQ(second, 1);
}

// The slot is emptied for the length of the call. Without that, the nested current_tick below
// would enter the same handler again and recurse without end.
TEST_F(Globals, HandlerMayInvokeOtherCallbacksAndSeesItsOwnSlotEmpty) {
  int redo_calls = 0;
  int nested_result = -1;
  g.session()->redo_handler.set([&] { ++redo_calls; });
  g.playback_state()->current_tick_handler.set([&](int start, int, int, int, int, int, int) {
    // A different callback's slot is untouched by the running one, so this call reaches its
    // handler as usual.
    g.session()->redo();
    // While it runs the slot is empty, so a re-entrant call yields the default.
    nested_result = g.playback_state()->current_tick(0, 0, 0, 0, 0, 0, 0);
    return start;
  });
  EXPECT_EQ(g.playback_state()->current_tick(5, 0, 0, 0, 0, 0, 0), 5);
  // Checked ahead of the second outer call, which runs redo again and brings the count to 2.
  EXPECT_EQ(redo_calls, 1);
  EXPECT_EQ(nested_result, 0);
  // The handler is back in place afterwards.
  EXPECT_EQ(g.playback_state()->current_tick(6, 0, 0, 0, 0, 0, 0), 6);
}

// Every command passes the gate where typed values go out, before its
// handler, and once however many commands that commit sends; a query (asked
// while the user types) passes none.
TEST_F(Globals, CommandsCommitTypedValuesFirstQueriesDoNot) {
  std::vector<std::string> calls;
  int commits = 0;
  // A functor connected without a context object runs directly inside the emit. Its work is
  // therefore finished before the command goes on to its own handler, which is what makes the
  // order in `calls` dependable.
  QObject::connect(g.app_state(), &AppState::typed_values_due, [&] {
    ++commits;
    calls.push_back("typed");
    // What is typed goes out as commands of its own, which find the gate open.
    g.session()->set_transform("7", 0, 0, 0, 0, 1.5, 0, 1, 0);
  });
  g.session()->set_transform_handler.set(
      [&](const QString&, double, double, double, double, double, double, double, qint64) {
        calls.push_back("set_transform");
      });
  g.session()->undo_handler.set([&] { calls.push_back("undo"); });
  g.session()->undo();
  // undo() opens the gate and "typed" is logged; the slot sends set_transform, which passes
  // without a second signal; only then does undo's handler run. A gate that fired for the nested
  // command too would recurse.
  EXPECT_EQ(calls, (std::vector<std::string>{"typed", "set_transform", "undo"}));
  EXPECT_EQ(commits, 1);
  // A command with no handler still lets typed values out.
  g.export_state()->start_handler.clear();
  g.export_state()->start("/tmp/out.mp4", 0, 0, 0);
  EXPECT_EQ(commits, 2);
  // Questions, frames and live previews leave the typing alone.
  g.session()->request_frame(3);
  g.session()->preview_transform("7", 0, 0, 0, 0, 2, 0, 1, 0);
  (void)g.clip_inspector()->transform_at(QVariant(), 0);
  (void)g.playback_state()->current_tick(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(commits, 2);
  // The kind stored in the slot agrees with what was just observed: undo passes the gate and
  // request_frame does not.
  EXPECT_EQ(g.session()->undo_handler.kind(), CallbackKind::command);
  EXPECT_EQ(g.session()->request_frame_handler.kind(), CallbackKind::query);
}

// A commit that sent something counts as unsent work until the next version.
TEST_F(Globals, TypedValuesSentAreInFlightUntilTheNextVersion) {
  // The handler is empty on purpose of the check: in-flight depends on a command having gone out,
  // not on what its handler did.
  g.session()->set_transform_handler.set(
      [](const QString&, double, double, double, double, double, double, double, qint64) {});
  bool typed = false;
  QObject::connect(g.app_state(), &AppState::typed_values_due, [&] {
    // Stands in for an input field that hands over its value once. After the flag is cleared,
    // further commits find nothing to send.
    if (typed) g.session()->set_transform("7", 0, 0, 0, 0, 1.5, 0, 1, 0);
    typed = false;
  });
  g.app_state()->commit_typed_values();
  // A commit that sent nothing must not raise the flag, or the UI would count as having unsent
  // work after every command.
  EXPECT_FALSE(g.app_state()->typed_values_in_flight());
  typed = true;
  // The commit is triggered by the command itself here, not by a direct call as above.
  g.session()->undo();
  EXPECT_TRUE(g.app_state()->typed_values_in_flight());
  g.app_state()->commit_typed_values();  // nothing typed since: still in flight
  EXPECT_TRUE(g.app_state()->typed_values_in_flight());
  g.session()->advance_revision();
  EXPECT_FALSE(g.app_state()->typed_values_in_flight());
}

// What was sent for a clip stands, by kind of record, until the next version
// comes in, its sender drops it or another project replaces this one.
TEST_F(Globals, WhatWasSentStandsUntilTheNextVersion) {
  AppState* app = g.app_state();
  const int count = app->sent_count();
  app->keep_sent("transform", "7", QVariantMap{{"tick", 3}, {"values", QVariantMap{{"scale", 1.5}}}});
  app->keep_sent("audio", "7", QVariantMap{{"fade_in", 1.0}});
  // Only a difference is required, since readers care that the count moved and not by how much.
  EXPECT_NE(app->sent_count(), count);
  EXPECT_EQ(app->sent("transform", "7").toMap().value("values").toMap().value("scale").toDouble(), 1.5);
  EXPECT_FALSE(app->sent("transform", "8").isValid());
  // Records are keyed by kind and clip together, so dropping the audio record of clip 7 leaves its
  // transform record in place.
  app->drop_sent("audio", "7");
  EXPECT_FALSE(app->sent("audio", "7").isValid());
  EXPECT_TRUE(app->sent("transform", "7").isValid());
  // No command number has been given in this test, so the next version clears what was kept
  // straight away. The following test adds the numbers.
  g.session()->advance_revision();
  EXPECT_FALSE(app->sent("transform", "7").isValid());
  // Kept for the version now shown, it stands again.
  app->keep_sent("transform", "7", QVariantMap{{"tick", 4}});
  EXPECT_EQ(app->sent("transform", "7").toMap().value("tick").toInt(), 4);
  // A project that replaces this one holds none of it.
  app->drop_typed_values();
  EXPECT_FALSE(app->sent("transform", "7").isValid());
  app->keep_sent("transform", "7", QVariantMap{{"tick", 5}});
  g.reset_to_defaults();
  EXPECT_FALSE(app->sent("transform", "7").isValid());
}

// The bindings that read what was sent follow `sent_count` alone: it moves
// when a version that holds what was kept shows, and stays put through the
// versions that change nothing kept (an edit of another clip, a version taken
// before the worker got to the command), so those are not asked again.
TEST_F(Globals, SentCountMovesWithAVersionOnlyWhenTheVersionHoldsWhatWasKept) {
  AppState* app = g.app_state();
  Session* session = g.session();
  QSignalSpy moves(app, &AppState::sent_count_changed);
  session->advance_revision();
  EXPECT_EQ(moves.count(), 0) << "nothing kept";
  // The number of the command is given before the record is kept, which ties the record to command
  // 5. Version 4 below therefore leaves it standing and version 5 removes it.
  app->command_sent(5);
  app->keep_sent("transform", "7", QVariantMap{{"tick", 3}});
  // Keeping a record moves the count by itself, so the later expectations start from 1.
  ASSERT_EQ(moves.count(), 1);
  // version_in() says which command the arriving version holds and has to come before
  // advance_revision(), which shows that version and decides what to let go.
  app->version_in(4);
  session->advance_revision();
  EXPECT_EQ(moves.count(), 1) << "an earlier command's version holds none of it";
  EXPECT_TRUE(app->sent("transform", "7").isValid());
  app->version_in(5);
  session->advance_revision();
  EXPECT_EQ(moves.count(), 2) << "the version that holds it";
  EXPECT_FALSE(app->sent("transform", "7").isValid());
  session->advance_revision();
  EXPECT_EQ(moves.count(), 2);
}

TEST(GlobalsDeath, ReplacingTheRunningHandlerStopsTheUiThread) {
  // In this style the child process starts the test binary anew and runs the test up to the
  // statement, instead of carrying on from a bare fork, which matters in a process that may have
  // other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Setting a slot from inside its own handler must end the process with this message, which is
  // matched against the child's stderr. The globals are built inside the statement, so they exist
  // in the child alone.
  EXPECT_DEATH(
      {
        UiGlobals g;
        g.session()->undo_handler.set([&] { g.session()->undo_handler.set([] {}); });
        g.session()->undo();
      },
      "Callback Handler set while called");
}

// The "Please note" box gathers what the program has to say without losing
// what it shows already, and lets go of a word that no longer holds.
TEST_F(Globals, NoticesAreAddedBelowAndWithdrawnAlone) {
  Session* s = g.session();
  s->add_notice("The settings could not be read.");
  s->add_notice("Autosave failed.");
  s->add_notice("Autosave failed.");  // said once
  // Notices are joined by one blank line in the order they were added, and a repeated text adds
  // neither a line nor a separator.
  EXPECT_EQ(s->notice_message(), "The settings could not be read.\n\nAutosave failed.");
  s->withdraw_notice("Something else.");
  EXPECT_EQ(s->notice_message(), "The settings could not be read.\n\nAutosave failed.");
  s->withdraw_notice("Autosave failed.");
  // The separator goes with the withdrawn notice; a trailing blank line would fail this exact
  // comparison.
  EXPECT_EQ(s->notice_message(), "The settings could not be read.");
  s->withdraw_notice("The settings could not be read.");
  EXPECT_EQ(s->notice_message(), "");  // the box closes
  // The user closed the box meanwhile: withdrawing changes nothing.
  s->add_notice("Autosave failed.");
  s->set_notice_message("");
  s->withdraw_notice("Autosave failed.");
  EXPECT_EQ(s->notice_message(), "");
}

// Two rules for a full counter. The revision goes kIntMax - 1, kIntMax, kIntMax and stops, so it
// never goes backwards. The epochs go on to kIntMin, so each advance still yields a value
// different from the last. Plain ++ on an int at kIntMax is undefined in C++, so neither rule can
// rest on it.
TEST_F(Globals, RevisionSaturatesWhileEpochsWrap) {
  Session* s = g.session();
  s->set_revision(kIntMax - 1);
  s->advance_revision();
  EXPECT_EQ(s->revision(), kIntMax);
  s->advance_revision();
  EXPECT_EQ(s->revision(), kIntMax);

  s->set_session_epoch(kIntMax);
  s->advance_session_epoch();
  EXPECT_EQ(s->session_epoch(), kIntMin);
  s->set_keyframe_commit_epoch(kIntMax);
  s->advance_keyframe_commit_epoch();
  EXPECT_EQ(s->keyframe_commit_epoch(), kIntMin);

  g.strip_renderer()->set_strip_revision(kIntMax);
  g.strip_renderer()->advance_strip_revision();
  EXPECT_EQ(g.strip_renderer()->strip_revision(), kIntMin);

  g.app_state()->set_interaction_counter(kIntMax);
  // Attached after the setter, so only a signal from request_focus() could be counted. At the
  // limit the counter neither moves nor signals.
  QSignalSpy spy(g.app_state(), &AppState::interaction_counter_changed);
  g.app_state()->request_focus();
  EXPECT_EQ(g.app_state()->interaction_counter(), kIntMax);
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(Globals, ExportFrameCountsAreClampedAndProgressStaysInRange) {
  struct Case {
    qint64 done, total;
    int shown_done, shown_total;
    double progress;
  };
  // Progress comes from the 64-bit counts, before they are clamped for display: 3e9 of 6e9 gives
  // 0.5, while the two clamped counts would give 1.0. A total of 0 gives 0.0 instead of a
  // division, and 15 of 10 caps progress at 1.0 but still shows 15 and 10.
  const Case cases[] = {
      {0, 0, 0, 0, 0.0},
      {7, 0, 7, 0, 0.0},
      {5, 10, 5, 10, 0.5},
      {15, 10, 15, 10, 1.0},
      {3'000'000'000LL, 6'000'000'000LL, kIntMax, kIntMax, 0.5},
  };
  ExportState* e = g.export_state();
  for (const Case& c : cases) {
    e->set_frame_counts(c.done, c.total);
    EXPECT_EQ(e->frames_done(), c.shown_done) << c.done << "/" << c.total;
    EXPECT_EQ(e->frames_total(), c.shown_total) << c.done << "/" << c.total;
    EXPECT_DOUBLE_EQ(e->progress(), c.progress) << c.done << "/" << c.total;
  }
}

TEST_F(Globals, ResetJobPutsTheExportBackToIdle) {
  ExportState* e = g.export_state();
  // Every field is first moved off its idle value (4 of 8 makes progress 0.5), so a field the
  // reset forgot would show up below.
  e->set_running(true);
  e->set_frame_counts(4, 8);
  e->set_finished(true);
  e->set_failed(true);
  e->set_status_message("Export failed: disk full");
  e->set_destination("/videos/out.mp4");
  e->reset_job();
  EXPECT_FALSE(e->running());
  EXPECT_EQ(e->progress(), 0.0);
  EXPECT_EQ(e->frames_done(), 0);
  EXPECT_EQ(e->frames_total(), 0);
  EXPECT_FALSE(e->finished());
  EXPECT_FALSE(e->failed());
  EXPECT_TRUE(e->status_message().isEmpty());
  EXPECT_EQ(e->destination(), "/videos/out.mp4");  // not part of the job
}

TEST_F(Globals, EffectCommandsCarryTheEffectIdAndRefuseNegativeIndices) {
  int calls = 0;
  QString seen_id;
  // Starts at -1 so that the accepted index 0 can be told apart from a handler that never ran.
  int seen_index = -1;
  g.effects_state()->remove_effect_handler.set([&](const QString&, int index, const QString& id) {
    ++calls;
    seen_index = index;
    seen_id = id;
  });
  // A negative index is dropped before the handler is reached; 0 is the lowest one let through.
  g.effects_state()->remove_effect("3", -1, "blur");
  EXPECT_EQ(calls, 0);
  g.effects_state()->remove_effect("3", 0, "blur");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen_index, 0);
  EXPECT_EQ(seen_id, "blur");

  int param_calls = 0;
  g.effects_state()->set_effect_param_handler.set(
      [&](const QString&, int, const QString&, const QString&, double) { ++param_calls; });
  // The same rule holds for parameter changes, tried with -2 so that it is not tied to -1 alone.
  g.effects_state()->set_effect_param("3", -2, "blur", "radius", 4.0);
  EXPECT_EQ(param_calls, 0);
  g.effects_state()->set_effect_param("3", 1, "blur", "radius", 4.0);
  EXPECT_EQ(param_calls, 1);
}

TEST(ThemePalette, IndexChoosesTheColumn) {
  struct Case {
    double index;
    // A QRgb reads 0xAARRGGBB. 0x2400E5C7 is thus the highlight 00E5C7 at alpha 0x24, 36 of 255 or
    // about 14 percent, while the tint for index 2 is fully opaque.
    QRgb highlight, highlight_tint, danger, backdrop_top, backdrop_bottom;
    double radius_large;
  };
  // Indices 0 and 1 have columns of their own and everything else falls to that of 2, including 3,
  // -1 and 0.5. The index is a double compared with a small tolerance, so 1e-7 still counts as 0;
  // it is not rounded, or 0.5 would land on 0 or 1.
  const Case cases[] = {
      {0, 0xFF00E5C7, 0x2400E5C7, 0xFFFF6B6B, 0xFF141414, 0xFF141414, 8},
      {1, 0xFFFFB454, 0x24FFB454, 0xFFFF7A6B, 0xFF191512, 0xFF191512, 10},
      {2, 0xFFD4A017, 0xFF12161F, 0xFFFF6B6B, 0xFF1C2230, 0xFF12161F, 8},
      {3, 0xFFD4A017, 0xFF12161F, 0xFFFF6B6B, 0xFF1C2230, 0xFF12161F, 8},
      {-1, 0xFFD4A017, 0xFF12161F, 0xFFFF6B6B, 0xFF1C2230, 0xFF12161F, 8},
      {1e-7, 0xFF00E5C7, 0x2400E5C7, 0xFFFF6B6B, 0xFF141414, 0xFF141414, 8},
      {0.5, 0xFFD4A017, 0xFF12161F, 0xFFFF6B6B, 0xFF1C2230, 0xFF12161F, 8},
  };
  for (const Case& c : cases) {
    const QVariantMap p = Theme::palette_for(c.index);
    // rgba() keeps the alpha byte, so a wrong opacity fails as surely as a wrong colour.
    EXPECT_EQ(p.value("highlight").value<QColor>().rgba(), c.highlight) << c.index;
    EXPECT_EQ(p.value("highlight_tint").value<QColor>().rgba(), c.highlight_tint) << c.index;
    EXPECT_EQ(p.value("danger").value<QColor>().rgba(), c.danger) << c.index;
    EXPECT_EQ(p.value("backdrop_top").value<QColor>().rgba(), c.backdrop_top) << c.index;
    EXPECT_EQ(p.value("backdrop_bottom").value<QColor>().rgba(), c.backdrop_bottom) << c.index;
    EXPECT_EQ(p.value("radius_large").toDouble(), c.radius_large) << c.index;
  }
}

TEST(ThemePalette, ScrollThumbBrightensFromRestToHoverToPressed) {
  // Both comparisons are strict, so two states sharing one lightness would fail in any of the
  // three palettes.
  for (int index : {0, 1, 2}) {
    const QVariantMap p = Theme::palette_for(index);
    const int rest = p.value("scrollbar_thumb").value<QColor>().lightness();
    const int hover = p.value("scrollbar_thumb_hover").value<QColor>().lightness();
    const int pressed = p.value("scrollbar_thumb_pressed").value<QColor>().lightness();
    EXPECT_LT(rest, hover) << index;
    EXPECT_LT(hover, pressed) << index;
  }
}

TEST(ThemePalette, TimelineGeometryAndFontStylesAreShared) {
  // These values do not depend on the theme: switching it must recolour the timeline without
  // moving or resizing anything. A size changed in one palette only fails here with that palette's
  // index.
  for (int index : {0, 1, 2}) {
    const QVariantMap p = Theme::palette_for(index);
    EXPECT_EQ(p.value("track_height").toDouble(), 60);
    EXPECT_EQ(p.value("lane_gap").toDouble(), 8);
    EXPECT_EQ(p.value("clip_height").toDouble(), 55);
    EXPECT_EQ(p.value("clip_radius").toDouble(), 4);
    EXPECT_EQ(p.value("panel_gap").toDouble(), 5);
    // A text style is a map nested in the palette, so its fields are read in a second step.
    const QVariantMap title = p.value("text_title").toMap();
    EXPECT_EQ(title.value("size").toInt(), 15);
    EXPECT_EQ(title.value("weight").toInt(), 600);
    EXPECT_FALSE(title.value("italic").toBool());
    EXPECT_EQ(p.value("mono_font_family").toString(), "monospace");
  }
}

TEST_F(Globals, SwitchingTheThemeRecomputesThePalette) {
  Theme* t = g.theme();
  // The theme is at its default of 2 when the spy is attached. Going to 1 signals once and back to
  // 2 a second time; 7 falls to the column of 2, so the index is stored but the palette stays
  // equal and no third signal follows.
  QSignalSpy palette_spy(t, &Theme::palette_changed);
  t->set_theme(1);
  EXPECT_EQ(palette_spy.count(), 1);
  EXPECT_EQ(t->palette().value("highlight").value<QColor>().rgba(), 0xFFFFB454u);
  t->set_theme(2);
  t->set_theme(7);  // another index with the same palette
  EXPECT_EQ(t->theme(), 7);
  EXPECT_EQ(palette_spy.count(), 2);
}

}  // namespace
}  // namespace vantrel_ui
