#include "vantrel_ui/timeline/viewport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tl = vantrel_ui::timeline;

namespace {
constexpr std::int64_t kTickMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kTickMin = std::numeric_limits<std::int64_t>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(TimelineViewport, PixelsToTicksRoundHalfAwayFromZeroAndSaturate) {
  struct Case {
    double px, zoom;
    std::int64_t ticks;
  } cases[] = {
      {4.5, 3.0, 2},      {4.4, 3.0, 1},          {-4.5, 3.0, -2},       {0.0, 0.0, 0},
      {kNaN, 3.0, 0},     {1.0, 0.0, kTickMax},   {-1.0, 0.0, kTickMin},
      // Past 32 bits ticks stay exact.
      {3e12, 1.0, 3000000000000},
      {1e30, 1.0, kTickMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::px_to_ticks(c.px, c.zoom), c.ticks) << c.px << " px at zoom " << c.zoom;
  }
}

TEST(TimelineViewport, SnapThresholdIsTenPixelsInTicksAtLeastOne) {
  struct Case {
    double zoom;
    bool on;
    std::int64_t ticks;
  } cases[] = {
      {3.0, true, 3},  {20.0, true, 1},       {0.5, true, 20}, {40.0, true, 1},
      {0.05, true, 200}, {0.0, true, kTickMax}, {3.0, false, 0}, {kNaN, true, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::snap_threshold(c.zoom, c.on), c.ticks) << "zoom " << c.zoom;
  }
}

TEST(TimelineViewport, SeekTickFromRulerX) {
  struct Case {
    double x, origin, scale;
    std::int64_t tick;
  } cases[] = {
      {4.5, 0.0, 3.0, 2},         {4.4, 0.0, 3.0, 1},  {-10.0, 0.0, 3.0, 0},
      {0.0, -300.0, 3.0, 100},    {5.0, 0.0, 0.0, kTickMax}, {-5.0, 0.0, 0.0, 0},
      {kNaN, 0.0, 3.0, 0},        {1e30, 0.0, 1.0, kTickMax},
      // Narrowed to float: 16777217 is not a float and becomes 16777216.
      {16777217.0, 0.0, 1.0, 16777216},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::seek_tick(c.x, c.origin, c.scale), c.tick) << "x " << c.x;
  }
  EXPECT_EQ(tl::seek_clamp(1500, 1000), 1000);
  EXPECT_EQ(tl::seek_clamp(400, 1000), 400);
  EXPECT_EQ(tl::seek_clamp(-5, 1000), 0);
  EXPECT_EQ(tl::seek_clamp(5, 0), 0);
  EXPECT_EQ(tl::seek_clamp(5000000000, 6000000000), 5000000000);
}

TEST(TimelineViewport, ZoomScaleRoundTripsAndSteps) {
  EXPECT_FLOAT_EQ(tl::zoom_to_position(3.0), 61.25029754638672f);
  EXPECT_FLOAT_EQ(tl::zoom_to_position(0.05), 0.0f);
  EXPECT_FLOAT_EQ(tl::zoom_to_position(40.0), 100.0f);
  EXPECT_FLOAT_EQ(tl::position_to_zoom(0.0), 0.05f);
  EXPECT_FLOAT_EQ(tl::position_to_zoom(100.0), 40.0f);
  // "+" and "−" from the default zoom.
  const float in = tl::step_position(tl::zoom_to_position(3.0), tl::kZoomButtonStep);
  EXPECT_NEAR(in, 69.2503, 1e-4);
  EXPECT_NEAR(tl::position_to_zoom(in), 5.12116, 1e-4);
  const float out = tl::step_position(tl::zoom_to_position(3.0), -tl::kZoomButtonStep);
  EXPECT_NEAR(tl::position_to_zoom(out), 1.75741, 1e-4);
  // Steps stop at the ends of the scale.
  EXPECT_FLOAT_EQ(tl::step_position(3.0, -8.0), 0.0f);
  EXPECT_FLOAT_EQ(tl::step_position(0.0, -8.0), 0.0f);
  EXPECT_FLOAT_EQ(tl::step_position(95.0, 8.0), 100.0f);
  // Out-of-range inputs stay on the scale.
  EXPECT_FLOAT_EQ(tl::zoom_to_position(0.0), 0.0f);
  EXPECT_FLOAT_EQ(tl::zoom_to_position(kNaN), 0.0f);
  EXPECT_FLOAT_EQ(tl::zoom_to_position(1000.0), 100.0f);
  EXPECT_FLOAT_EQ(tl::position_to_zoom(kNaN), 0.05f);
}

TEST(TimelineViewport, WheelZoomMovesThePositionAndStopsAtTheLimits) {
  // 20 px of delta = 3 positions.
  EXPECT_NEAR(tl::wheel_zoom(3.0, 20.0), tl::position_to_zoom(61.25029754638672 + 3.0), 1e-5);
  EXPECT_FLOAT_EQ(tl::wheel_zoom(40.0, 120.0), 40.0f);
  EXPECT_FLOAT_EQ(tl::wheel_zoom(0.05, -120.0), 0.05f);
  EXPECT_FLOAT_EQ(tl::wheel_zoom(3.0, kNaN), 3.0f);
}

TEST(TimelineViewport, FitPutsTheEndAtOneOverOnePointZeroFiveOfTheView) {
  struct Case {
    std::int64_t end;
    double width;
    float zoom;
  } cases[] = {
      {0, 1000.0, 3.0f},      {1000, 0.0, 3.0f},    {1000, -5.0, 3.0f},  {1000, kNaN, 3.0f},
      {1000, 1050.0, 1.0f},   {2000, 1050.0, 0.5f}, {100000000, 1000.0, 0.05f},
      {1, 1e6, 40.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(tl::fit_zoom(c.end, c.width), c.zoom) << "end " << c.end << " width " << c.width;
  }
}

TEST(TimelineViewport, ZoomAboutKeepsTheAnchorTickInPlace) {
  // Pointer at view x 200 with scroll −300 at zoom 2 is tick 250.
  EXPECT_DOUBLE_EQ(tl::anchor_under(200.0, -300.0, 2.0), 250.0);
  const auto v = tl::zoom_about(2.0, -300.0, 4.0, 250.0);
  EXPECT_FLOAT_EQ(v.zoom, 4.0f);
  EXPECT_FLOAT_EQ(v.scroll_x, -800.0f);
  EXPECT_FLOAT_EQ(250.0f * v.zoom + v.scroll_x, 200.0f);
  // Zooming out near the start would ask for a positive offset: capped at 0.
  const auto start = tl::zoom_about(4.0, -100.0, 2.0, 100.0);
  EXPECT_FLOAT_EQ(start.scroll_x, 0.0f);
  // Requests beyond the range are clamped.
  EXPECT_FLOAT_EQ(tl::zoom_about(3.0, 0.0, 100.0, 0.0).zoom, 40.0f);
  EXPECT_FLOAT_EQ(tl::zoom_about(3.0, 0.0, 0.0, 0.0).zoom, 0.05f);
  // Nothing changes for a request that is not a number.
  const auto bad = tl::zoom_about(3.0, -50.0, kNaN, 10.0);
  EXPECT_FLOAT_EQ(bad.zoom, 3.0f);
  EXPECT_FLOAT_EQ(bad.scroll_x, -50.0f);
  EXPECT_FLOAT_EQ(tl::zoom_about(3.0, -50.0, 4.0, kInf).scroll_x, -50.0f);
}

TEST(TimelineViewport, FocusAnchorIsThePlayheadWhileVisibleElseTheMiddle) {
  EXPECT_DOUBLE_EQ(tl::focus_anchor(100, 3.0, 0.0, 1000.0), 100.0);
  EXPECT_DOUBLE_EQ(tl::focus_anchor(0, 3.0, 0.0, 1000.0), 0.0);
  // Playhead at x 1200 in a 1000 px view: the middle, tick (500 + 0) / 3.
  EXPECT_NEAR(tl::focus_anchor(400, 3.0, 0.0, 1000.0), 500.0 / 3.0, 1e-4);
  // Scrolled past the playhead.
  EXPECT_DOUBLE_EQ(tl::focus_anchor(10, 3.0, -600.0, 1000.0), static_cast<float>(1100.0 / 3.0));
}

TEST(TimelineViewport, ScrollBounds) {
  EXPECT_FLOAT_EQ(tl::min_scroll(1000.0, 450.0), 0.0f);
  EXPECT_FLOAT_EQ(tl::min_scroll(1000.0, 1450.0), -450.0f);
  EXPECT_FLOAT_EQ(tl::clamp_scroll(10.0, -450.0), 0.0f);
  EXPECT_FLOAT_EQ(tl::clamp_scroll(-500.0, -450.0), -450.0f);
  EXPECT_FLOAT_EQ(tl::clamp_scroll(-200.0, -450.0), -200.0f);
  EXPECT_FLOAT_EQ(tl::clamp_scroll(kNaN, -450.0), 0.0f);
}

TEST(TimelineViewport, AutoscrollSpeedRampsInTheEdgeBands) {
  struct Case {
    double pointer, origin, extent;
    float speed;
  } cases[] = {
      {132.0, 100.0, 500.0, 0.0f},   // exactly 32 px inside the left edge
      {116.0, 100.0, 500.0, 8.0f},   // half way into the band
      {100.0, 100.0, 500.0, 16.0f},  // at the edge
      {90.0, 100.0, 500.0, 16.0f},   // beyond it
      {350.0, 100.0, 500.0, 0.0f},   // the middle
      {568.0, 100.0, 500.0, 0.0f},   // 32 px inside the right edge
      {592.0, 100.0, 500.0, -12.0f}, // 8 px inside the right edge
      {700.0, 100.0, 500.0, -16.0f},
      {130.0, 100.0, 40.0, 1.0f},    // both bands: the start wins
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(tl::autoscroll_speed(c.pointer, c.origin, c.extent), c.speed)
        << "pointer " << c.pointer;
  }
}

TEST(TimelineViewport, AutoscrollStepIsClampedToTheBounds) {
  struct Case {
    double scroll, speed, min_scroll;
    float step;
  } cases[] = {
      {-100.0, -16.0, -1000.0, -16.0f}, {-20.0, 16.0, -500.0, 16.0f},
      // Near a bound only the remaining distance, at a bound nothing.
      {-990.0, -16.0, -1000.0, -10.0f}, {-5.0, 16.0, -500.0, 5.0f},
      {-1000.0, -16.0, -1000.0, 0.0f},  {0.0, 16.0, -500.0, 0.0f},
      // Content narrower than the view: nothing scrolls.
      {0.0, -16.0, 0.0, 0.0f},          {kNaN, -16.0, -100.0, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(tl::autoscroll_step(c.scroll, c.speed, c.min_scroll), c.step)
        << "scroll " << c.scroll << " speed " << c.speed;
  }
}

TEST(TimelineViewport, DragTargetLaneChangesPastTheMiddleOfTheNextRow) {
  struct Case {
    std::int32_t origin;
    double dy;
    std::int32_t lane;
  } cases[] = {
      {0, 0.0, 0},  {0, 37.0, 0}, {0, 38.0, 1},   {0, -30.0, 0},  {0, -30.5, -1},
      {2, 37.0, 2}, {2, 38.0, 3}, {2, -30.5, 1},  {2, 106.0, 4},  {0, -98.5, -2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::drag_target_lane(c.origin, c.dy, 60.0, 68.0), c.lane)
        << "origin " << c.origin << " dy " << c.dy;
  }
}

TEST(TimelineViewport, LibraryDropTickAndLane) {
  // Lanes at window x 200, scrolled by −300, zoom 3: window x 500 is tick 200.
  EXPECT_EQ(tl::drop_tick(500.0, 200.0, -300.0, 3.0), 200);
  // Left of the content: never a negative tick.
  EXPECT_EQ(tl::drop_tick(100.0, 200.0, 0.0, 3.0), 0);
  EXPECT_EQ(tl::drop_tick(kNaN, 200.0, 0.0, 3.0), 0);
  // The spacer row and its gap (the first 68 px) are lane −1.
  EXPECT_EQ(tl::drop_lane(300.0, 300.0, 0.0, 68.0), -1);
  EXPECT_EQ(tl::drop_lane(367.9, 300.0, 0.0, 68.0), -1);
  EXPECT_EQ(tl::drop_lane(368.0, 300.0, 0.0, 68.0), 0);
  EXPECT_EQ(tl::drop_lane(368.0, 300.0, -68.0, 68.0), 1);
}

TEST(TimelineViewport, ContentAndRowSizes) {
  // An empty timeline at 30 fps and zoom 3 is five seconds wide.
  EXPECT_DOUBLE_EQ(tl::content_width(0, 30, 1, 3.0), 450.0);
  EXPECT_DOUBLE_EQ(tl::content_width(300, 30, 1, 2.0), 900.0);
  EXPECT_NEAR(tl::content_width(0, 30000, 1001, 1.0), 149.85, 1e-3);
  // A zero rate adds no tail instead of dividing by zero.
  EXPECT_DOUBLE_EQ(tl::content_width(100, 30, 0, 1.0), 100.0);
  EXPECT_DOUBLE_EQ(tl::rows_height(0, 60.0, 8.0), 60.0);
  EXPECT_DOUBLE_EQ(tl::rows_height(3, 60.0, 8.0), 264.0);
  EXPECT_DOUBLE_EQ(tl::rows_height(7, 60.0, 8.0), 536.0);
}

TEST(TimelineViewport, TransitionDurationDragCountsTheGripTravelTwice) {
  struct Case {
    std::int64_t start;
    double press, pointer, zoom;
    std::int64_t duration;
  } cases[] = {
      {30, 100.0, 115.0, 3.0, 40},  {40, 100.0, 130.0, 3.0, 60}, {40, 100.0, 100.0, 3.0, 40},
      {40, 100.0, -900.0, 3.0, 1},  {1, 0.0, 0.0, 3.0, 1},       {40, 100.0, 101.0, 0.0, kTickMax},
      {40, kNaN, 100.0, 3.0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::transition_drag_duration(c.start, c.press, c.pointer, c.zoom), c.duration)
        << "start " << c.start << " pointer " << c.pointer;
  }
}

TEST(TimelineViewport, MarqueeStartsBeyondThreePixelsAndMapsToLanes) {
  EXPECT_FALSE(tl::marquee_started(10.0, 10.0, 13.0, 7.0));
  EXPECT_TRUE(tl::marquee_started(10.0, 10.0, 13.5, 10.0));
  EXPECT_TRUE(tl::marquee_started(10.0, 10.0, 10.0, 6.5));
  EXPECT_DOUBLE_EQ(tl::lane_at_y(68.0, 68.0), 0.0);
  EXPECT_DOUBLE_EQ(tl::lane_at_y(204.0, 68.0), 2.0);
  EXPECT_DOUBLE_EQ(tl::lane_at_y(34.0, 68.0), -0.5);
}

TEST(TimelineViewport, ClipWindowKeepsItsEdgesWithinTheSlackAndMovesThemOtherwise) {
  // A 1000-px view at 2 px per tick spans 500 ticks.
  const tl::TickWindow first = tl::clip_window(tl::TickWindow{}, 0.0, 1000.0, 2.0);
  EXPECT_EQ(first, (tl::TickWindow{-500.0, 1000.0}));
  struct Case {
    const char* what;
    double scroll_x, zoom;
    tl::TickWindow expected;
  } cases[] = {
      // 100 ticks of scroll leave both margins within 3/4 .. 2 spans.
      {"small scroll", -200.0, 2.0, {-500.0, 1000.0}},
      // 200 ticks: the right margin falls to 300 < 375, so that edge moves.
      {"scroll past the slack", -400.0, 2.0, {-500.0, 1200.0}},
      // Back past the start: the left margin falls short.
      {"scroll back", 400.0, 2.0, {-700.0, 1000.0}},
      // Zooming out to 1 px per tick doubles the span: both margins fall short.
      {"zoom out", 0.0, 1.0, {-1000.0, 2000.0}},
      // Zooming in to 8 px per tick: both margins exceed two spans.
      {"zoom in", 0.0, 8.0, {-125.0, 250.0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::clip_window(first, c.scroll_x, 1000.0, c.zoom), c.expected) << c.what;
  }
  // Without a view width or a zoom every tick is kept.
  EXPECT_EQ(tl::clip_window(first, 0.0, 0.0, 2.0), tl::TickWindow{});
  EXPECT_EQ(tl::clip_window(first, 0.0, 1000.0, 0.0), tl::TickWindow{});
  EXPECT_EQ(tl::clip_window(first, kNaN, 1000.0, 2.0), tl::TickWindow{});
}

TEST(TimelineViewport, ClipMeetsWindowWhenAnyPartOfItIsInside) {
  const tl::TickWindow w{100.0, 200.0};
  struct Case {
    double start, duration;
    bool meets;
  } cases[] = {
      {0.0, 50.0, false},  {0.0, 100.0, true},   // ends on the left edge
      {50.0, 300.0, true},                        // covers the whole window
      {150.0, 10.0, true},  {200.0, 10.0, true},  // starts on the right edge
      {201.0, 10.0, false}, {150.0, -5.0, true},  // a negative length counts as none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::meets_window(w, c.start, c.duration), c.meets) << c.start << " + " << c.duration;
  }
}
