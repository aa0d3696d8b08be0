// A command the user gives in the window that the preview worker refuses
// comes back as the window's passing notice, in the user's words, and never
// as the box of a failure: the window's handlers as start-up installs them,
// the editor's commands over the worker's channel, each refusal kind in one
// table. What the program does by itself is refused without a word.

#include "wired_fixture.hpp"

#include "../../preview_worker/one_track_project.hpp"

#include "vantrel_models/persist.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"

#include <QJSEngine>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vantrel_ui {
namespace {

namespace vm = vantrel_models;

// V1 holds clip 1 at [0, 30) and clip 2 at [30, 60); A1, locked, holds clip
// 3, clip 1's sound, at [0, 30) and clip 4 of its own at [40, 60).
vm::Project locked_sound() {
  vm::MediaSource media;
  media.id = vm::MediaId{1};
  media.path = "/nonexistent/refusals.mp4";
  media.width = 64;
  media.height = 36;
  media.has_audio = true;
  media.frame_rate = {30, 1};
  media.duration = {120, {30, 1}};
  auto part = [](std::int64_t from, std::int64_t length) {
    return vm::ClipSource{vm::ClipSource::Media{vm::MediaId{1}, {{from, {30, 1}}, {length, {30, 1}}}}};
  };
  vm::Project p = preview_worker::testing::one_track_project("Refusals", vm::TrackKind::Video, 30,
                                                             {{part(0, 30), 0, 30}, {part(30, 30), 30, 30}}, media);
  p.timeline.tracks.at(vm::TrackId{1}).name = "V1";
  p.timeline.tracks.at(vm::TrackId{1}).clips.find_keeping_range(vm::ClipId{1})->link = vm::LinkId{1};
  vm::Track sounds;
  sounds.id = vm::TrackId{2};
  sounds.kind = vm::TrackKind::Audio;
  sounds.name = "A1";
  sounds.locked = true;
  auto sound = [&](std::uint64_t id, std::int64_t start, std::int64_t length, std::optional<vm::LinkId> link) {
    vm::Clip c;
    c.id = vm::ClipId{id};
    c.content = part(0, length);
    c.timeline = {{start, {30, 1}}, {length, {30, 1}}};
    c.link = link;
    p.timeline.clip_index[c.id] = sounds.id;
    sounds.clips.insert(std::move(c));
  };
  sound(3, 0, 30, vm::LinkId{1});
  sound(4, 40, 20, std::nullopt);
  p.timeline.order.push_back(sounds.id);
  p.timeline.tracks[sounds.id] = std::move(sounds);
  p.timeline.reserve_held_ids();
  return p;
}

class RefusalsWired : public testing::WiredFixture {
 protected:
  RefusalsWired() : WiredFixture("vantrel-refusals-wired") {}

  void SetUp() override {
    WiredFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(wire_editor());
    handlers::install_project_handlers(g, commands);
    ASSERT_TRUE(vm::persist::save_project(locked_sound(), dir / "Refusals.vantrel"));
    Session& s = *g.session();
    const int epoch = s.session_epoch();
    commands->open(dir / "Refusals.vantrel", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.session_epoch() != epoch && clip_rows().size() == 4; }, 20000))
        << "the project did not show";
  }
  void TearDown() override {
    drop_ui();
    if (editor) editor->shutdown();
  }

  // Waits until the worker has handled everything sent so far and the window
  // shows the version it answered with.
  void settle() {
    (void)preview_worker::snapshot_project(editor->sender());
    QTest::qWait(50);
    QCoreApplication::processEvents();
  }
};

TEST_F(RefusalsWired, EachRefusalOfTheUsersCommandShowsAPassingNotice) {
  struct Case {
    const char* kind;
    std::function<void(UiGlobals&)> act;
    std::string notice;
  };
  const QVariantList pair{QString("1"), QString("3")};
  const std::vector<Case> cases = {
      {"Delete", [&](UiGlobals& g) { g.session()->delete_clips(pair); },
       "Couldn't delete: its sound is on the locked track A1"},
      {"Split", [](UiGlobals& g) { g.session()->split_clip("1", 15); },
       "Couldn't split: its sound is on the locked track A1"},
      {"Unlink", [&](UiGlobals& g) { g.session()->unlink_clips(pair); },
       "Couldn't unlink: its sound is on the locked track A1"},
      {"Reverse", [](UiGlobals& g) { g.clip_inspector()->set_speed("1", 1, 1, true); },
       "Couldn't reverse the clip: its sound is on the locked track A1"},
      {"Trim", [](UiGlobals& g) { g.session()->trim_clip("1", 0, 20); },
       "Couldn't trim the clip: its sound is on the locked track A1"},
      {"Drag",
       [](UiGlobals& g) {
         g.session()->move_clip_group(QVariantList{
             QVariantMap{{"clip_id", "1"}, {"track_id", "1"}, {"start", 90}},
             QVariantMap{{"clip_id", "3"}, {"track_id", "2"}, {"start", 90}}});
       },
       "Couldn't move the clip: its sound is on the locked track A1"},
      {"Delete of a clip alone on the locked track",
       [](UiGlobals& g) { g.session()->delete_clips(QVariantList{QString("4")}); },
       "Couldn't delete: the clip is on the locked track A1"},
      {"Paste onto a track locked since the copy",
       [](UiGlobals& g) {
         g.session()->copy_clips(QVariantList{QString("2")});
         g.session()->set_track_flag("1", "locked", true);
         g.session()->paste(200);
       },
       "Couldn't paste: track V1 is locked"},
      {"A crop the model refuses", [](UiGlobals& g) { g.clip_inspector()->set_crop("2", 0.999, 0, 0, 0, false, false); },
       "Couldn't crop the clip: kept region must lie inside the frame"},
      {"A gesture on a clip moved since the window showed it",
       [](UiGlobals& g) {
         // The trim is planned on the timeline shown, where the move has
         // not arrived yet.
         g.session()->move_clip("2", "1", 100, 0, false);
         g.session()->trim_clip("2", 40, 20);
       },
       "Couldn't trim the clip: the clip changed on the timeline before the edit reached it; try again"},
      {"Delete anyway of a media", [](UiGlobals& g) { g.session()->delete_media("1", true); },
       "Couldn't remove the media: a clip that uses it is on the locked track A1"},
  };
  Session& s = *g.session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    s.set_passing_notice("");
    const int count = s.passing_notice_count();
    c.act(g);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.passing_notice_count() != count; }, 20000)) << "nothing was said";
    EXPECT_EQ(s.passing_notice().toStdString(), c.notice);
    EXPECT_TRUE(s.error_message().isEmpty()) << s.error_message().toStdString();
    // The track locked for the paste is the user's; it goes back.
    g.session()->set_track_flag("1", "locked", false);
    settle();
  }
  EXPECT_EQ(clip_rows().size(), 4) << "a refused command changed the clips";
}

// The same Delete run as the program's own doing (`AppState.run_ungated`) is
// refused as well, and says nothing; the user's own says it once.
TEST_F(RefusalsWired, WhatTheProgramDoesByItselfIsRefusedWithoutANotice) {
  Session& s = *g.session();
  QJSEngine engine;
  QJSEngine::setObjectOwnership(&s, QJSEngine::CppOwnership);
  QJSValue session = engine.newQObject(&s);
  QJSValue action = engine.evaluate("(function (s) { return function () { s.delete_clips(['1', '3']) } })");
  ASSERT_TRUE(action.isCallable());
  g.app_state()->run_ungated(action.call({session}));
  settle();
  EXPECT_EQ(s.passing_notice_count(), 0);
  EXPECT_EQ(clip_rows().size(), 4);

  s.delete_clips(QVariantList{QString("1"), QString("3")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.passing_notice_count() == 1; }, 20000));
  EXPECT_EQ(s.passing_notice().toStdString(), "Couldn't delete: its sound is on the locked track A1");
}

}  // namespace
}  // namespace vantrel_ui
