#include "vantrel_ui/gizmo/gizmo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel_ui::gizmo;
using namespace vantrel_ui::timeline;

namespace {

// A 1000 x 500 canvas shown 1:1 in a 1000 x 500 view; one rect of its own size
// 200 x 100 centred on the canvas, on screen from tick 0 to 100.
TimelineRecord fixture(std::string kind = "rect") {
  ClipRow c;
  c.id = "r";
  c.kind = std::move(kind);
  c.start = 0;
  c.duration = 100;
  c.own_width = 200;
  c.own_height = 100;
  TimelineRecord tl;
  tl.canvas_width = 1000;
  tl.canvas_height = 500;
  tl.tracks = {TrackRow{"t", 0, kVideo, false, {c}}};
  return tl;
}
const Viewport kView{1000, 500, 1.0f, 0, 0};

}  // namespace

TEST(GizmoViewport, ZoomAndFit) {
  struct Case {
    float zoom;
    float want_scale;
  } cases[] = {{1.0f, 0.5f},  {0.0f, 0.005f}, {-3.0f, 0.005f}, {0.001f, 0.005f},
               {2.0f, 1.0f},  {std::numeric_limits<float>::infinity(), 0.5f},
               {std::numeric_limits<float>::quiet_NaN(), 0.5f}};
  for (const auto& c : cases) {
    // A 2000 x 1000 canvas in a 1000 x 1000 view fits at 0.5.
    const auto m = map_viewport(2000, 1000, {1000, 1000, c.zoom, 10, -10});
    ASSERT_TRUE(m) << c.zoom;
    EXPECT_FLOAT_EQ(m->scale, c.want_scale) << c.zoom;
  }
  const auto m = map_viewport(2000, 1000, {1000, 1000, 1.0f, 10, -10});
  EXPECT_FLOAT_EQ(m->offset_x, 10.0f);
  EXPECT_FLOAT_EQ(m->offset_y, 250.0f - 10.0f);
  // No view size: fit 1.
  EXPECT_FLOAT_EQ(map_viewport(100, 100, {0, 0, 1.0f, 0, 0})->scale, 1.0f);
}

TEST(GizmoPick, BoxesEligibilityAndCanvasBounds) {
  auto tl = fixture();
  EXPECT_EQ(pick_clip_at(tl, 10, {500, 250}, kView), (PickedClip{"r", "t"}));
  EXPECT_EQ(pick_clip_at(tl, 10, {599, 299}, kView), (PickedClip{"r", "t"}));
  EXPECT_EQ(pick_clip_at(tl, 10, {650, 250}, kView), PickedClip{});
  EXPECT_EQ(pick_clip_at(tl, 100, {500, 250}, kView), PickedClip{});  // past its end
  EXPECT_EQ(pick_clip_at(fixture("particles"), 10, {500, 250}, kView), PickedClip{});
  EXPECT_TRUE(clip_box_contains(tl, "r", 10, {400, 200}, kView));
  EXPECT_FALSE(clip_box_contains(tl, "r", 10, {399, 200}, kView));
  // A box that reaches past the canvas: the letterbox area picks nothing, but
  // the hit test itself has no canvas bound.
  tl.tracks[0].clips[0].transform.scale = 8.0f;
  const Viewport wide{2000, 500, 1.0f, 0, 0};  // canvas at x 500..1500
  EXPECT_EQ(pick_clip_at(tl, 10, {300, 250}, wide), PickedClip{});
  EXPECT_TRUE(clip_box_contains(tl, "r", 10, {300, 250}, wide));
  // Audio lanes never take a click in the picture.
  auto audio = fixture();
  audio.tracks[0].kind = kAudio;
  audio.tracks[0].clips[0].media_path = "/m/a.wav";
  EXPECT_EQ(pick_clip_at(audio, 10, {500, 250}, kView), PickedClip{});
}

// Four rows of the same rect over the same spot, top row first; each case
// locks or disables some of them. The click, the drags and the arrow-key
// nudge reach only the topmost clip on a track that is enabled and not
// locked; the frame is still drawn on a locked track, never on a disabled one.
TEST(GizmoPick, SkipsLockedAndDisabledTracks) {
  auto base = fixture();
  const ClipRow rect = base.tracks[0].clips[0];
  auto row = [&](std::string id) {
    ClipRow c = rect;
    c.id = id;
    return c;
  };
  struct Case {
    const char* name;
    bool locked[3];
    bool enabled[3];
    PickedClip want;
  } cases[] = {
      {"all usable", {false, false, false}, {true, true, true}, {"a", "ta"}},
      {"top locked", {true, false, false}, {true, true, true}, {"b", "tb"}},
      {"top disabled", {false, false, false}, {false, true, true}, {"b", "tb"}},
      {"locked then disabled", {true, false, false}, {true, false, true}, {"c", "tc"}},
      {"none usable", {true, true, false}, {true, true, false}, {}},
  };
  for (const auto& c : cases) {
    TimelineRecord tl = base;
    tl.tracks.clear();
    const char* ids[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      TrackRow t{std::string("t") + ids[i], 0, kVideo, c.locked[i], {row(ids[i])}};
      t.enabled = c.enabled[i];
      tl.tracks.push_back(t);
    }
    EXPECT_EQ(pick_clip_at(tl, 10, {500, 250}, kView), c.want) << c.name;
    for (int i = 0; i < 3; ++i) {
      const bool usable = !c.locked[i] && c.enabled[i];
      SCOPED_TRACE(std::string(c.name) + " clip " + ids[i]);
      const GizmoResult nudged = nudge_transform(tl, ids[i], 10, 5, 0);
      EXPECT_EQ(nudged.valid, usable);
      // A locked clip's nudge says so, with the place it would have gone.
      EXPECT_EQ(nudged.locked, c.locked[i] && c.enabled[i]);
      if (nudged.locked) {
        EXPECT_EQ(nudged.position_x, nudge_transform(base, "r", 10, 5, 0).position_x);
      }
      EXPECT_EQ(gizmo_move(tl, ids[i], 10, {500, 250}, {520, 250}, kView, 0).valid, usable);
      EXPECT_EQ(scale_by_corner(tl, ids[i], 10, {600, 300}, {700, 350}, kView).valid, usable);
      EXPECT_EQ(gizmo_rotate(tl, ids[i], 10, {600, 250}, {500, 350}, kView, 0).valid, usable);
      EXPECT_EQ(move_anchor(tl, ids[i], 10, {520, 250}, kView).valid, usable);
      EXPECT_EQ(clip_box_contains(tl, ids[i], 10, {500, 250}, kView), usable);
      const GizmoBounds bounds = gizmo_bounds(tl, ids[i], 10, kView, nullptr);
      EXPECT_EQ(bounds.valid, c.enabled[i]);
      EXPECT_EQ(bounds.locked, c.locked[i] && c.enabled[i]) << "the frame does not say it has no handles";
    }
  }
}

TEST(GizmoBounds, CornersAnchorAndRotationHandle) {
  auto tl = fixture();
  auto b = gizmo_bounds(tl, "r", 0, kView, nullptr);
  ASSERT_TRUE(b.valid);
  EXPECT_FLOAT_EQ(b.anchor_x, 500);
  EXPECT_FLOAT_EQ(b.anchor_y, 250);
  const float want_x[4] = {400, 600, 600, 400}, want_y[4] = {200, 200, 300, 300};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(b.corner_x[i], want_x[i]);
    EXPECT_FLOAT_EQ(b.corner_y[i], want_y[i]);
  }
  EXPECT_FLOAT_EQ(b.handle_x, 500);
  EXPECT_FLOAT_EQ(b.handle_y, 326);  // 26 px below the bottom edge
  // At twice the zoom the handle still sits 26 view pixels out.
  b = gizmo_bounds(tl, "r", 0, {1000, 500, 2.0f, 0, 0}, nullptr);
  EXPECT_NEAR(b.handle_y - b.corner_y[2], 26.0f, 1e-3);
  // A live result replaces the row's transform.
  GizmoResult live;
  live.scale = 1.0f;
  live.anchor_x = 0.5f;
  live.anchor_y = 0.5f;
  live.rotation = 90.0f;
  b = gizmo_bounds(tl, "r", 0, kView, &live);
  EXPECT_NEAR(b.handle_x, 500 - 76, 1e-3);  // the bottom edge now faces left
  EXPECT_FALSE(gizmo_bounds(tl, "", 0, kView, nullptr).valid);
  EXPECT_FALSE(gizmo_bounds(fixture("particles"), "r", 0, kView, nullptr).valid);
}

TEST(GizmoMove, SnapsToTheCanvasCentrePerAxis) {
  auto tl = fixture();
  auto r = gizmo_move(tl, "r", 0, {500, 250}, {504, 300}, kView, 5);
  ASSERT_TRUE(r.valid);
  EXPECT_TRUE(r.snapped_x);
  EXPECT_FALSE(r.snapped_y);
  EXPECT_FLOAT_EQ(r.position_x, 0);
  EXPECT_FLOAT_EQ(r.position_y, 50.0f / 500.0f);
  EXPECT_FLOAT_EQ(r.guide_x, 500);
  EXPECT_FLOAT_EQ(r.guide_y, 250);
  EXPECT_TRUE(r.changed);
  r = gizmo_move(tl, "r", 0, {500, 250}, {506, 250}, kView, 5);
  EXPECT_FALSE(r.snapped_x);
  EXPECT_TRUE(r.snapped_y);
  EXPECT_FLOAT_EQ(r.position_x, 6.0f / 1000.0f);
  r = gizmo_move(tl, "r", 0, {500, 250}, {501, 249}, kView, 5);
  EXPECT_FALSE(r.changed);
  EXPECT_FALSE(gizmo_move(tl, "zz", 0, {0, 0}, {1, 1}, kView, 5).valid);
}

TEST(GizmoScale, RatioOfDistancesToTheAnchor) {
  auto tl = fixture();
  auto r = scale_by_corner(tl, "r", 0, {600, 250}, {700, 250}, kView);
  ASSERT_TRUE(r.valid);
  EXPECT_FLOAT_EQ(r.scale, 2.0f);
  r = scale_by_corner(tl, "r", 0, {600, 250}, {500, 250}, kView);
  EXPECT_FLOAT_EQ(r.scale, 0.05f);
  EXPECT_FALSE(scale_by_corner(tl, "r", 0, {500, 250}, {700, 250}, kView).valid);  // press on the anchor
}

TEST(GizmoRotate, SnapsToQuarterTurns) {
  auto tl = fixture();
  // The anchor is at (500, 250); pressing to its right and moving around it.
  const auto to = [&](float degrees, float tolerance) {
    const float a = degrees * 0.017453292f;
    return gizmo_rotate(tl, "r", 0, {600, 250}, {500 + 100 * std::cos(a), 250 + 100 * std::sin(a)}, kView,
                        tolerance);
  };
  EXPECT_NEAR(to(44, 5).rotation, 44, 1e-3);
  EXPECT_FLOAT_EQ(to(87, 5).rotation, 90);
  EXPECT_FLOAT_EQ(to(-180, 0).rotation, 180);
  EXPECT_FLOAT_EQ(to(-92, 5).rotation, -90);
  EXPECT_FALSE(to(0.0f, 1).changed);
  EXPECT_FLOAT_EQ(normalise_degrees(540), 180);
  EXPECT_FLOAT_EQ(normalise_degrees(-190), 170);
}

// The anchor is a point of the layer the compositor places (for a generated
// clip, a layer the canvas's size with the picture inside): moving it keeps
// that layer, and so the box, where they are.
TEST(GizmoAnchor, TheBoxStaysWhereItIs) {
  auto tl = fixture();
  const auto r = move_anchor(tl, "r", 0, {400, 200}, kView);  // the box's top-left corner
  ASSERT_TRUE(r.valid);
  EXPECT_FLOAT_EQ(r.anchor_x, 0.4f);  // of the 1000 x 500 layer
  EXPECT_FLOAT_EQ(r.anchor_y, 0.4f);
  EXPECT_FLOAT_EQ(r.position_x, -0.1f);
  EXPECT_FLOAT_EQ(r.position_y, -0.1f);
  // The box drawn with the new anchor and position is the old one.
  GizmoResult live = r;
  const auto b = gizmo_bounds(tl, "r", 0, kView, &live);
  EXPECT_NEAR(b.corner_x[0], 400, 1e-3);
  EXPECT_NEAR(b.corner_y[2], 300, 1e-3);
  EXPECT_NEAR(b.anchor_x, 400, 1e-3);
}

// A title drawn at the left of its canvas-sized layer: the box is where its
// letters are, turned and scaled with the layer about the anchor, cut by a
// crop and mirrored by a flip; the anchor stays the layer's.
TEST(GizmoBounds, AGeneratedClipIsFramedWhereItsPixelsAre) {
  // Letters 300 x 100 at (50, 200) of a layer the canvas's size.
  const auto left_title = [] {
    auto tl = fixture("text");
    ClipRow& row = tl.tracks[0].clips[0];
    row.own_width = 300;
    row.own_height = 100;
    row.ink_x = 50;
    row.ink_y = 200;
    row.layer_width = 1000;
    row.layer_height = 500;
    return tl;
  };
  struct Case {
    const char* name;
    float rotation, scale;
    CropFields crop;
    bool flip_h;
    float want_x[4], want_y[4];
  } cases[] = {
      {"as drawn", 0, 1, {}, false, {50, 350, 350, 50}, {200, 200, 300, 300}},
      {"scaled about the anchor", 0, 2, {}, false, {-400, 200, 200, -400}, {150, 150, 350, 350}},
      {"a quarter turn", 90, 1, {}, false, {550, 550, 450, 450}, {-200, 100, 100, -200}},
      {"flipped", 0, 1, {}, true, {650, 950, 950, 650}, {200, 200, 300, 300}},
      // The left half of the layer, 500 wide about the canvas's centre.
      {"cropped to the left half", 0, 1, {0, 0, 0.5f, 1}, false, {300, 600, 600, 300}, {200, 200, 300, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tl = left_title();
    ClipRow& row = tl.tracks[0].clips[0];
    row.transform.rotation = c.rotation;
    row.transform.scale = c.scale;
    row.crop = c.crop;
    row.flip_h = c.flip_h;
    const auto b = gizmo_bounds(tl, "r", 0, kView, nullptr);
    ASSERT_TRUE(b.valid);
    EXPECT_NEAR(b.anchor_x, 500, 1e-3);
    EXPECT_NEAR(b.anchor_y, 250, 1e-3);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(b.corner_x[i], c.want_x[i], 1e-3) << i;
      EXPECT_NEAR(b.corner_y[i], c.want_y[i], 1e-3) << i;
    }
  }
  // Clicks: on the letters, and not on the empty middle of the layer.
  const auto tl = left_title();
  EXPECT_EQ(pick_clip_at(tl, 10, {100, 250}, kView), (PickedClip{"r", "t"}));
  EXPECT_EQ(pick_clip_at(tl, 10, {500, 250}, kView), PickedClip{});
  EXPECT_TRUE(clip_box_contains(tl, "r", 10, {349, 299}, kView));
  EXPECT_FALSE(clip_box_contains(tl, "r", 10, {351, 250}, kView));
}

// A title the engine drew without a visible pixel (blank text) has no box:
// no frame is shown for it and a click on the picture goes to the clip below,
// however large its layer.
TEST(GizmoBounds, ABlankTitleIsNeitherFramedNorHit) {
  auto tl = fixture();
  ClipRow blank = tl.tracks[0].clips[0];
  blank.id = "blank";
  blank.kind = "text";
  blank.own_width = 0;
  blank.own_height = 0;
  blank.layer_width = 1000;
  blank.layer_height = 500;
  tl.tracks.insert(tl.tracks.begin(), TrackRow{"top", 0, kVideo, false, {blank}});
  EXPECT_EQ(pick_clip_at(tl, 10, {500, 250}, kView), (PickedClip{"r", "t"}));
  EXPECT_EQ(pick_clip_at(tl, 10, {50, 50}, kView), PickedClip{});
  EXPECT_FALSE(clip_box_contains(tl, "blank", 10, {500, 250}, kView));
  EXPECT_FALSE(gizmo_bounds(tl, "blank", 10, kView, nullptr).valid);
  EXPECT_TRUE(gizmo_bounds(tl, "r", 10, kView, nullptr).valid);
  // Before the engine has drawn it, a generated clip still takes its layer.
  tl.tracks[0].clips[0].layer_width = 0;
  tl.tracks[0].clips[0].layer_height = 0;
  EXPECT_EQ(pick_clip_at(tl, 10, {50, 50}, kView), (PickedClip{"blank", "top"}));
}

TEST(GizmoView, ClampPanAndZoomLimits) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float content_w, content_h;
    Viewport view;
    ViewState want;
  } cases[] = {
      // A 1920 x 1080 canvas fills a 960 x 540 view exactly at zoom 1.
      {"fitted", 1920, 1080, {960, 540, 1, 300, -200}, {0, 0, 1}},
      {"zoom 2 limits", 1920, 1080, {960, 540, 2, 1000, -1000}, {480, -270, 2}},
      {"zoom 2 within", 1920, 1080, {960, 540, 2, -100, 50}, {-100, 50, 2}},
      {"zoom above 8", 1920, 1080, {960, 540, 20, 0, 0}, {0, 0, 8}},
      {"zoom below 0.1", 1920, 1080, {960, 540, 0.01f, 0, 0}, {0, 0, 0.1f}},
      {"zoom infinite", 1920, 1080, {960, 540, kInf, 50, 50}, {0, 0, 1}},
      {"zoom not a number", 1920, 1080, {960, 540, kNaN, 50, 50}, {0, 0, 1}},
      // A tall canvas letterboxed sideways: only the vertical axis overhangs at zoom 2.
      {"pillarboxed", 1080, 1920, {960, 540, 2, 500, 500}, {0, 270, 2}},
      // No view size: a fit of 1, so the canvas overhangs by itself.
      {"no view", 200, 100, {0, 0, 1, 500, -500}, {100, -50, 1}},
      {"no content", 0, 100, {960, 540, 2, 5000, 0}, {0, 0, 2}},
  };
  for (const auto& c : cases) {
    const ViewState got = clamp_pan(c.content_w, c.content_h, c.view);
    EXPECT_FLOAT_EQ(got.pan_x, c.want.pan_x) << c.name;
    EXPECT_FLOAT_EQ(got.pan_y, c.want.pan_y) << c.name;
    EXPECT_FLOAT_EQ(got.zoom, c.want.zoom) << c.name;
  }
}

TEST(GizmoView, PanByAddsTheDeltaBeforeClamping) {
  struct Case {
    float zoom, pan_x, pan_y, dx, dy;
    ViewState want;
  } cases[] = {
      {2, 0, 0, 100, -40, {100, -40, 2}},
      {2, 400, -250, 100, -40, {480, -270, 2}},
      {2, 480, 0, -1000, 0, {-480, 0, 2}},
      {1, 0, 0, 100, 100, {0, 0, 1}},  // nothing overhangs at zoom 1
      {20, 0, 0, 10000, 0, {3360, 0, 8}},
  };
  for (const auto& c : cases) {
    const ViewState got = pan_by(1920, 1080, {960, 540, c.zoom, c.pan_x, c.pan_y}, c.dx, c.dy);
    EXPECT_EQ(got, c.want) << c.zoom << " " << c.pan_x << "+" << c.dx;
  }
}

TEST(GizmoView, ZoomAtPointKeepsThePointUnderThePointer) {
  const Viewport view{960, 540, 2, 100, -50};
  // At the view's centre the pan scales by the ratio.
  EXPECT_EQ(zoom_at_point(1920, 1080, view, {480, 270}, 4), (ViewState{200, -100, 4}));
  // Off centre: the canvas point under (700, 100) stays there.
  const ViewState z = zoom_at_point(1920, 1080, view, {700, 100}, 3);
  const auto before = map_viewport(1920, 1080, view);
  const auto after = map_viewport(1920, 1080, {960, 540, z.zoom, z.pan_x, z.pan_y});
  ASSERT_TRUE(before && after);
  const Point under = before->to_canvas({700, 100});
  const Point back = after->to_view(under);
  EXPECT_NEAR(back.x, 700, 1e-3);
  EXPECT_NEAR(back.y, 100, 1e-3);
  // The new zoom is limited, and the pan clamped with the limited zoom.
  EXPECT_EQ(zoom_at_point(1920, 1080, view, {480, 270}, 50), (ViewState{400, -200, 8}));
  EXPECT_EQ(zoom_at_point(1920, 1080, view, {0, 0}, 0.5f), (ViewState{0, 0, 0.5f}));
  // A current zoom of 0 keeps the pan, clamped for the new zoom.
  EXPECT_EQ(zoom_at_point(1920, 1080, {960, 540, 0, 1000, 100}, {10, 10}, 2), (ViewState{480, 100, 2}));
  EXPECT_EQ(zoom_at_point(1920, 1080, view, {480, 270}, std::numeric_limits<float>::quiet_NaN()),
            (ViewState{0, 0, 1}));
}

TEST(GizmoNudge, MovesThePositionByCanvasPixels) {
  auto tl = fixture();
  tl.tracks[0].clips[0].transform.rotation = 30;
  tl.tracks[0].clips[0].transform.scale = 1.5f;
  auto r = nudge_transform(tl, "r", 10, 10, -1);
  ASSERT_TRUE(r.valid);
  EXPECT_TRUE(r.changed);
  EXPECT_FLOAT_EQ(r.position_x, 10.0f / 1000.0f);
  EXPECT_FLOAT_EQ(r.position_y, -1.0f / 500.0f);
  EXPECT_FLOAT_EQ(r.rotation, 30);
  EXPECT_FLOAT_EQ(r.scale, 1.5f);
  EXPECT_FLOAT_EQ(r.anchor_x, 0.5f);
  EXPECT_FLOAT_EQ(r.opacity, 1);
  EXPECT_FALSE(r.snapped_x || r.snapped_y);
  EXPECT_EQ(r.guide_x, 0);
  // A nudge by nothing is the clip's own transform, not moved.
  r = nudge_transform(tl, "r", 10, 0, 0);
  EXPECT_TRUE(r.valid);
  EXPECT_FALSE(r.changed);
  EXPECT_FLOAT_EQ(r.position_x, 0);
  // The clip need not be on screen at the tick; a missing or ineligible clip is not valid.
  EXPECT_TRUE(nudge_transform(tl, "r", 500, 1, 0).valid);
  EXPECT_EQ(nudge_transform(tl, "zz", 10, 1, 0), GizmoResult{});
  EXPECT_EQ(nudge_transform(fixture("particles"), "r", 10, 1, 0), GizmoResult{});
  // A fractional canvas size counts in whole pixels.
  tl.canvas_width = 999.6f;
  EXPECT_FLOAT_EQ(nudge_transform(tl, "r", 10, 10, 0).position_x, 10.0f / 1000.0f);
}

// The transform is read at the playhead itself, also past the 32-bit range:
// a clip keyed at 2^33 and 2^33 + 100 is nudged from the second key's place.
TEST(GizmoNudge, ReadsTheTransformAtALongTimelinesPlayhead) {
  constexpr std::int64_t kFar = std::int64_t{1} << 33;
  auto tl = fixture();
  ClipRow& c = tl.tracks[0].clips[0];
  c.start = kFar;
  c.duration = 1000;
  KeyframeRow first, second;
  first.tick = kFar;
  second.tick = kFar + 100;
  second.x = 0.25f;
  second.y = -0.125f;
  c.position_keys = {first, second};
  const auto r = nudge_transform(tl, "r", kFar + 100, 10, 0);
  ASSERT_TRUE(r.valid);
  EXPECT_FLOAT_EQ(r.position_x, 0.25f + 10.0f / 1000.0f);
  EXPECT_FLOAT_EQ(r.position_y, -0.125f);
}
