// The pure callbacks answered from the session's record: a small timeline is
// shown, and each callback must read it the way the panels pass it.

#include "../../qt_app.hpp"

#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/globals/all.hpp"

#include <gtest/gtest.h>

namespace vantrel_ui {
namespace {

namespace vm = vantrel_models;

// A full-canvas solid colour clip at 30 fps.
vm::Clip solid(std::uint64_t id, std::int64_t start, std::int64_t duration) {
  vm::Clip c;
  c.id = vm::ClipId{id};
  c.content = vm::ClipSource::Generated{vm::Generator{vm::Generator::SolidColor{{1, 2, 3, 255}}}};
  c.timeline = {{start, {30, 1}}, {duration, {30, 1}}};
  return c;
}

// Shows a project of one video track (id 2) holding `clips` in `g`, through
// the projection the program uses, and installs the handlers under test.
void show(UiGlobals& g, const std::vector<vm::Clip>& clips, bool enabled = true, bool locked = false) {
  vm::Project p;
  p.id = 1;
  p.timeline.frame_rate = {30, 1};
  vm::Track v;
  v.id = vm::TrackId{2};
  v.kind = vm::TrackKind::Video;
  v.enabled = enabled;
  v.locked = locked;
  projection::GeneratorSizes sizes;
  for (const vm::Clip& c : clips) {
    v.clips.insert(c);
    p.timeline.clip_index[c.id] = v.id;
    sizes[c.id] = {1920, 1080, 0, 0, 1920, 1080};  // a solid covers its whole layer
  }
  p.timeline.order.push_back(v.id);
  p.timeline.tracks[v.id] = v;
  handlers::apply_session_record(*g.session(), projection::to_session_record(p, sizes, {}), {});
  handlers::install_properties_query_handlers(g);
  handlers::install_geometry_handlers(g);
}

class Geometry : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    vm::Clip a = solid(10, 0, 60);
    a.transform.opacity = vm::ScalarParam::keyframed({{0, 1.0f, {}}, {30, 0.5f, {}}});
    show(g, {a, solid(11, 90, 30)});
  }
  QVariantMap clip_row(const char* id) {
    return g.clip_inspector()->clip_rows("", id).value("clip").toMap();
  }
  UiGlobals g;
};

TEST_F(Geometry, TimelineAnswers) {
  const QVariantMap end = g.timeline_math()->timeline_end_tick();
  EXPECT_EQ(end.value("end_tick").toLongLong(), 120);
  EXPECT_EQ(end.value("rate_num").toInt(), 30);
  EXPECT_EQ(g.timeline_math()->format_timecode(45, 30, 1, false), "00:00:01:15");
  EXPECT_EQ(g.timeline_math()->format_timecode(45, 30, 0, false), "");
  EXPECT_FALSE(g.ruler_math()->ruler_ticks(0, 600, 3, 30, 1).isEmpty());

  const QVariantMap snap = g.timeline_snap()->snap_span("", "", 64, 10, 5, 0);
  EXPECT_TRUE(snap.value("snapped").toBool());
  EXPECT_EQ(snap.value("target").toLongLong(), 60);  // the first clip's end

  const QVariantMap sel = g.model_lookup()->update_row("2", "11", false);
  EXPECT_EQ(sel.value("clip_id").toString(), "11");
  EXPECT_EQ(sel.value("track_id").toString(), "2");
  EXPECT_EQ(sel.value("clip_ids").toList(), QVariantList{"11"});
  const QVariantMap rect = g.model_lookup()->rows_matching(0, 200, 0, 1, false);
  EXPECT_EQ(rect.value("clip_ids").toList(), (QVariantList{"10", "11"}));
}

TEST_F(Geometry, InspectorValuesAndGizmo) {
  const QVariantMap t = g.clip_inspector()->transform_at(clip_row("10"), 30);
  EXPECT_NEAR(t.value("opacity").toDouble(), 0.5, 1e-6);
  const QVariantMap keys = t.value("opacity_keys").toMap();
  EXPECT_TRUE(keys.value("at_tick").toBool());
  EXPECT_EQ(keys.value("prev_tick").toLongLong(), 0);
  EXPECT_EQ(keys.value("next_tick").toLongLong(), -1);
  EXPECT_EQ(g.keyframe_actions()->keyframe_ticks(clip_row("10")), (QVariantList{qint64{0}, qint64{30}}));

  // The clip's own anchor, scale and rotation keep its own position.
  const QVariantMap place = g.clip_inspector()->clip_placement(clip_row("10"), 0, 0.5, 0.5, 1, 0);
  EXPECT_NEAR(place.value("x").toDouble(), 0.0, 1e-4);
  EXPECT_NEAR(place.value("y").toDouble(), 0.0, 1e-4);

  // A full-canvas clip under the middle of a 16:9 view.
  const QVariantMap hit = g.transform_gizmo()->gizmo_handles(10, 320, 180, 640, 360, 1, 0, 0);
  EXPECT_EQ(hit.value("clip_id").toString(), "10");
  EXPECT_TRUE(g.transform_gizmo()->gizmo_contains("10", 10, 320, 180, 640, 360, 1, 0, 0));
  EXPECT_TRUE(g.transform_gizmo()->gizmo_bounds("10", 10, 640, 360, 1, 0, 0, false, {}).value("valid").toBool());
}

// A press on the canvas finds a clip where the transform last sent for it
// puts it, as the picture shows it before the version that holds it: the
// full-canvas clip sent to a quarter of its size on the right is not under
// the middle of the view, and is under its new place.
TEST_F(Geometry, APressFindsAClipWhereWhatWasSentPutsIt) {
  TransformGizmo* gz = g.transform_gizmo();
  g.app_state()->keep_sent("transform", "10",
                           QVariantMap{{"tick", 10},
                                       {"values", QVariantMap{{"position_x", 0.3}, {"position_y", 0.0},
                                                              {"scale", 0.25}, {"rotation", 0.0}}}});
  EXPECT_EQ(gz->gizmo_handles(10, 320, 180, 640, 360, 1, 0, 0).value("clip_id").toString(), "");
  EXPECT_EQ(gz->gizmo_handles(10, 512, 180, 640, 360, 1, 0, 0).value("clip_id").toString(), "10");
  // At another tick nothing was sent: the clip is where the record has it.
  EXPECT_EQ(gz->gizmo_handles(20, 320, 180, 640, 360, 1, 0, 0).value("clip_id").toString(), "10");
}

// The track's state reaches the gizmo from the session's record: a locked
// track keeps its frame but takes no click and no nudge; a disabled one shows
// nothing to work on.
TEST(GeometryTrackState, LockedAndDisabledTracksRefuseTheGizmo) {
  testing::app();
  struct Case {
    bool enabled, locked;
    bool usable, framed;
  } cases[] = {{true, false, true, true}, {true, true, false, true}, {false, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "enabled " << c.enabled << " locked " << c.locked);
    UiGlobals g;
    show(g, {solid(10, 0, 60)}, c.enabled, c.locked);
    TransformGizmo* gz = g.transform_gizmo();
    EXPECT_EQ(gz->gizmo_handles(10, 320, 180, 640, 360, 1, 0, 0).value("clip_id").toString(),
              c.usable ? "10" : "");
    EXPECT_EQ(gz->nudge_transform("10", 10, 1, 0).value("valid").toBool(), c.usable);
    EXPECT_EQ(gz->gizmo_bounds("10", 10, 640, 360, 1, 0, 0, false, {}).value("valid").toBool(), c.framed);
  }
}

// A project whose clips lie beyond 2^31 ticks (2^33 at 30 fps is about nine
// years, but a file can say so): every tick the helpers take and give stays
// whole across the border, so snapping, a drop, the gizmo and the keyframe
// sample all see the clips where they are.
TEST(GeometryLong, TicksBeyondThirtyTwoBitsStayWhole) {
  testing::app();
  UiGlobals g;
  const std::int64_t k = std::int64_t{1} << 33;
  vm::Clip a = solid(20, k, 300);
  a.transform.opacity = vm::ScalarParam::keyframed({{0, 1.0f, {}}, {100, 0.5f, {}}});
  show(g, {a, solid(21, k + 400, 300)});

  EXPECT_EQ(g.timeline_math()->timeline_end_tick().value("end_tick").toLongLong(), k + 700);

  const QVariantMap span = g.timeline_snap()->snap_span("", "", k + 303, 10, 5, 0);
  EXPECT_TRUE(span.value("snapped").toBool());
  EXPECT_EQ(span.value("target").toLongLong(), k + 300);

  // The second clip dragged to 3 ticks after the first one's end snaps to it.
  const QVariantMap move = g.timeline_snap()->snap_tick("2", "21", -97, 0, 0, 5, false);
  EXPECT_TRUE(move.value("valid").toBool());
  EXPECT_TRUE(move.value("snapped").toBool());
  EXPECT_EQ(move.value("start").toLongLong(), k + 300);
  EXPECT_EQ(move.value("snap_target").toLongLong(), k + 300);

  // An item dropped over the first clip goes into the gap after it.
  const QVariantMap drop = g.timeline_snap()->lane_at(30, k + 250, 0, 0, 5, 0, false);
  EXPECT_EQ(drop.value("track_id").toString(), "2");
  EXPECT_EQ(drop.value("start").toLongLong(), k + 300);

  // The gizmo finds the clip at its own time, not at a clipped one.
  const QVariantMap hit = g.transform_gizmo()->gizmo_handles(k + 10, 320, 180, 640, 360, 1, 0, 0);
  EXPECT_EQ(hit.value("clip_id").toString(), "20");
  EXPECT_EQ(g.transform_gizmo()->gizmo_handles(std::numeric_limits<std::int32_t>::max(), 320, 180, 640, 360, 1, 0, 0)
                .value("clip_id")
                .toString(),
            "");
  const QVariantMap row = g.clip_inspector()->clip_rows("", "20").value("clip").toMap();
  EXPECT_EQ(row.value("start").toLongLong(), k);
  const QVariantMap t = g.clip_inspector()->transform_at(row, k + 100);
  EXPECT_NEAR(t.value("opacity").toDouble(), 0.5, 1e-6);
  EXPECT_EQ(t.value("opacity_keys").toMap().value("prev_tick").toLongLong(), k);

  // A nudge starts from the transform at the playhead, and the timecode
  // badges and readouts name the playhead's own time.
  const QVariantMap nudged = g.transform_gizmo()->nudge_transform("20", k + 100, 1, 0);
  EXPECT_TRUE(nudged.value("valid").toBool());
  EXPECT_NEAR(nudged.value("opacity").toDouble(), 0.5, 1e-6);
  EXPECT_EQ(g.timeline_math()->format_timecode(k, 30, 1, false), "79536:25:53:02");
}

}  // namespace
}  // namespace vantrel_ui
