// A timeline gesture planned on a clip whose place an edit sent just before
// has changed, and the version of that edit not shown yet: the window's
// handlers plan it on the timeline shown and send it as start-up wires them,
// and the preview worker takes it only while the clips it was planned on lie
// as shown. The edit before it stands; the same gesture planned once its
// version shows applies.

#include "wired_fixture.hpp"

#include "../../preview_worker/one_track_project.hpp"

#include "vantrel_models/persist.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;
namespace vm = vantrel_models;

// Clip 1 at [0, 30) and clip 2 at [30, 60) on the main lane, one second each
// of a four-second file; clip 2's scale has keyframes at its ticks 0 and 15.
// Clip 3, clip 2's sound, is linked to it at [30, 60) on a sound track, where
// the main lane's magnet does not reach.
vm::Project two_media_clips() {
  vm::MediaSource media;
  media.id = vm::MediaId{1};
  media.path = "/nonexistent/timing.mp4";
  media.width = 64;
  media.height = 36;
  media.frame_rate = {30, 1};
  media.duration = {120, {30, 1}};
  auto part = [](std::int64_t from) {
    return vm::ClipSource{vm::ClipSource::Media{vm::MediaId{1}, {{from, {30, 1}}, {30, {30, 1}}}}};
  };
  vm::Project p = preview_worker::testing::one_track_project("Timing", vm::TrackKind::Video, 30,
                                                             {{part(0), 0, 30}, {part(30), 30, 30}}, media);
  vm::Clip& picture = *p.timeline.tracks.at(vm::TrackId{1}).clips.find_keeping_range(vm::ClipId{2});
  picture.transform.scale = vm::ScalarParam::keyframed({{0, 1.0f, {}}, {15, 2.0f, {}}});
  picture.link = vm::LinkId{1};
  vm::Clip sound;
  sound.id = vm::ClipId{3};
  sound.content = part(30);
  sound.timeline = {{30, {30, 1}}, {30, {30, 1}}};
  sound.link = vm::LinkId{1};
  vm::Track sounds;
  sounds.id = vm::TrackId{2};
  sounds.kind = vm::TrackKind::Audio;
  sounds.name = "Track 2";
  sounds.clips.insert(std::move(sound));
  p.timeline.clip_index[vm::ClipId{3}] = sounds.id;
  p.timeline.order.push_back(sounds.id);
  p.timeline.tracks[sounds.id] = std::move(sounds);
  return p;
}

// What a gesture can change: each clip's span, speed and scale keyframe ticks.
using Clips = std::vector<std::tuple<std::uint64_t, std::int64_t, std::int64_t, std::int32_t, std::vector<std::int64_t>>>;
Clips clips_of(const vm::Project& p) {
  Clips out;
  for (const vm::Clip* c : p.timeline.track(vm::TrackId{1})->sorted_clips()) {
    std::vector<std::int64_t> keys;
    if (const auto* k = c->transform.scale.keyframes()) {
      for (const auto& key : *k) keys.push_back(key.t);
    }
    out.emplace_back(c->id.value, c->timeline.start.value, c->timeline.duration.value, c->speed.num, keys);
  }
  return out;
}

class TimingWired : public testing::WiredFixture {
 protected:
  TimingWired() : WiredFixture("vantrel-timing-wired") {}

  void SetUp() override {
    WiredFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(wire_editor());
    ASSERT_TRUE(vm::persist::save_project(two_media_clips(), dir / "Timing.vantrel"));
  }
  void TearDown() override {
    drop_ui();
    if (editor) editor->shutdown();
  }

  // The project opened afresh and shown whole.
  void open_and_show() {
    Session& s = *g.session();
    const int epoch = s.session_epoch();
    commands->open(dir / "Timing.vantrel", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.session_epoch() != epoch && shown_start("2") == 30; }, 20000))
        << "the project did not show";
  }
  // The clip's row as the window shows it, or none.
  std::optional<timeline::ClipRow> shown(const std::string& clip) {
    const timeline::TimelineRecord* record = g.session()->timeline_record();
    for (const auto& t : record ? record->tracks : std::vector<timeline::TrackRow>{}) {
      for (const auto& c : t.clips) {
        if (c.id == clip) return c;
      }
    }
    return std::nullopt;
  }
  std::int64_t shown_start(const std::string& clip) { return shown(clip) ? shown(clip)->start : -1; }
  std::int64_t shown_length(const std::string& clip) { return shown(clip) ? shown(clip)->duration : -1; }
  // The project as the worker holds it once it has handled what was sent.
  Clips held() {
    auto p = preview_worker::snapshot_project(editor->sender());
    EXPECT_TRUE(p.has_value()) << "the worker did not answer";
    return p ? clips_of(*p) : Clips{};
  }
  // The main lane's magnet, as its toolbar button sets it.
  void set_magnet(bool on) {
    g.timeline_state()->set_magnet_enabled(on);
    g.session()->set_magnet(on);
  }
  // Clip 1 set to 2x through the inspector's handler: it becomes [0, 15),
  // and under the magnet clip 2 follows it to [15, 45).
  void twice_as_fast() { g.clip_inspector()->set_speed("1", 2, 1, false); }

};

// Each gesture as the timeline's markup makes it: planned by the timeline's
// own questions on the clips shown, then sent. Under the magnet 2x moves
// clip 2; without it, only clip 1's length changes.
struct Gesture {
  const char* what;
  bool magnet;
  std::function<void(UiGlobals&)> make;
};

std::int64_t first_keyframe_of_clip_2(UiGlobals& g) {
  for (const auto& track : g.session()->timeline_record()->tracks) {
    for (const auto& clip : track.clips) {
      if (clip.id == "2") return clip.scale_keys.at(0).tick;
    }
  }
  return -1;
}

std::vector<Gesture> gestures() {
  return {
      {"clip 1's right edge dragged in 10 ticks", true,
       [](UiGlobals& g) {
         const QVariantMap p = g.timeline_snap()->snap_move("1", "1", -10, 0, 0, false, true, true);
         g.session()->trim_clip("1", p.value("start").toLongLong(), p.value("duration").toLongLong());
       }},
      {"clip 2's left edge dragged in 5 ticks", true,
       [](UiGlobals& g) {
         const QVariantMap p = g.timeline_snap()->snap_move("1", "2", 5, 0, 0, true, true, true);
         g.session()->trim_clip("2", p.value("start").toLongLong(), p.value("duration").toLongLong());
       }},
      // Planned with clip 2, which the trim takes along, where it was.
      {"clip 3's right edge, and with it clip 2's, dragged in 10 ticks", true,
       [](UiGlobals& g) {
         const QVariantMap p = g.timeline_snap()->snap_move("2", "3", -10, 0, 0, false, true, true);
         g.session()->trim_clip("3", p.value("start").toLongLong(), p.value("duration").toLongLong());
       }},
      {"clip 1 dragged 100 ticks later", false,
       [](UiGlobals& g) {
         const QVariantMap p = g.timeline_snap()->snap_tick("1", "1", 100, 0, 0, 0, false);
         g.session()->move_clip("1", p.value("track_id").toString(), p.value("start").toLongLong(),
                                p.value("lane").toInt(), p.value("insert").toBool());
       }},
      {"both clips dragged 120 ticks later", false,
       [](UiGlobals& g) {
         const QVariantMap p =
             g.timeline_snap()->group_drop_targets(QVariantList{"1", "2"}, "1", "2", 120, 0, 0, 0);
         g.session()->move_clip_group(p.value("moves"));
       }},
      {"clip 2's first keyframe dragged 3 ticks later", true,
       [](UiGlobals& g) {
         const std::int64_t at = first_keyframe_of_clip_2(g);
         g.keyframe_actions()->retime_keyframes("2", at, at + 3);
       }},
      {"clip 2's first keyframe removed", true,
       [](UiGlobals& g) { g.keyframe_actions()->remove_keyframes("2", first_keyframe_of_clip_2(g)); }},
  };
}

TEST_F(TimingWired, AGesturePlannedBeforeAnEditShowsIsNotAppliedOverIt) {
  for (const auto& gesture : gestures()) {
    SCOPED_TRACE(gesture.what);
    ASSERT_NO_FATAL_FAILURE(open_and_show());
    set_magnet(gesture.magnet);
    twice_as_fast();
    const Clips retimed = held();
    ASSERT_EQ(std::get<2>(retimed.at(0)), 15) << "2x did not halve clip 1";

    ASSERT_NO_FATAL_FAILURE(open_and_show());
    set_magnet(gesture.magnet);
    // No event is handled between the two: the version of 2x cannot show
    // before the gesture is planned.
    twice_as_fast();
    gesture.make(g);
    const Clips after = held();
    if (after != retimed) {
      ADD_FAILURE() << "the gesture planned on the clips at 1x was applied over 2x: "
                    << ::testing::PrintToString(after) << " instead of " << ::testing::PrintToString(retimed);
      continue;
    }

    // Planned on the clips as 2x left them, the same gesture applies.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown_length("1") == 15; }, 20000)) << "the version of 2x did not show";
    gesture.make(g);
    EXPECT_NE(held(), retimed) << "the gesture planned on the clips shown did not apply";
  }
}

// An edit of a clip that does not move it (its volume) leaves a gesture
// planned before its version shows standing.
TEST_F(TimingWired, AnEditThatLeavesTheClipInPlaceLeavesTheGestureStanding) {
  ASSERT_NO_FATAL_FAILURE(open_and_show());
  g.clip_inspector()->set_clip_audio("1", 0.5, 0, 0);
  gestures()[0].make(g);
  EXPECT_EQ(std::get<2>(held().at(0)), 20) << "the trim did not apply";
}

// With linkage off a trim takes no partner along, but the magnet's ripple
// of clip 2 brings its sound, clip 3, so that it stays under its picture: a
// trim of clip 3 planned before that shows is refused, one planned on what
// shows trims clip 3 alone.
TEST_F(TimingWired, APartnerMovedWithLinkageOffLeavesTheTrimStanding) {
  ASSERT_NO_FATAL_FAILURE(open_and_show());
  set_magnet(true);
  g.session()->set_linkage(false);
  twice_as_fast();
  QVariantMap p = g.timeline_snap()->snap_move("2", "3", -10, 0, 0, false, false, true);
  g.session()->trim_clip("3", p.value("start").toLongLong(), p.value("duration").toLongLong());
  auto project = preview_worker::snapshot_project(editor->sender());
  ASSERT_TRUE(project.has_value());
  EXPECT_EQ(project->clip(vm::ClipId{3})->timeline.start.value, 15) << "clip 3 did not follow clip 2";
  EXPECT_EQ(project->clip(vm::ClipId{3})->timeline.duration.value, 30) << "a trim planned on clip 3 unmoved applied";

  ASSERT_TRUE(QTest::qWaitFor([&] { return shown_start("3") == 15; }, 20000)) << "the version of 2x did not show";
  p = g.timeline_snap()->snap_move("2", "3", -10, 0, 0, false, false, true);
  g.session()->trim_clip("3", p.value("start").toLongLong(), p.value("duration").toLongLong());
  project = preview_worker::snapshot_project(editor->sender());
  ASSERT_TRUE(project.has_value());
  EXPECT_EQ(project->clip(vm::ClipId{3})->timeline.duration.value, 20) << "the trim of clip 3 did not apply";
  EXPECT_EQ(std::get<2>(clips_of(*project).at(1)), 30) << "clip 2 was trimmed with linkage off";
}

}  // namespace
}  // namespace vantrel_ui
