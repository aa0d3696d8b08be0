// The preview is drawn no larger than the box it is shown in: its aspect,
// background and effect lengths stay those of the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <vantrel_engine/preview.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
using namespace vantrel_engine;

namespace {
// A project without media: a 1920 x 1080 canvas cut to the aspect.
vm::Project project_of(vm::CanvasAspect aspect) {
  vm::Project p = vm::Project::new_("t", 30, 1);
  p.timeline.canvas.aspect = aspect;
  return p;
}
constexpr auto kWide = vm::CanvasAspect::Auto;
constexpr auto kTall = vm::CanvasAspect::Tall9x16;
}  // namespace

TEST(PreviewBox, TheCanvasIsDrawnNoLargerThanItsBox) {
  struct Case {
    vm::CanvasAspect aspect;
    std::uint32_t cw, ch, box_w, box_h, w, h;
  } cases[] = {
      {kWide, 1920, 1080, 0, 0, 1280, 720},        // no box: the preview's own size
      {kWide, 1920, 1080, 4000, 3000, 1280, 720},  // a box larger than that: never more
      {kWide, 1920, 1080, 640, 360, 640, 360},
      {kWide, 1920, 1080, 640, 900, 640, 360},     // the narrower side decides
      {kWide, 1920, 1080, 179, 101, 180, 102},     // even sides
      {kTall, 1080, 1920, 300, 300, 170, 300},     // upright (406 x 720 unboxed)
      {kWide, 1920, 1080, 1, 1, 2, 2},             // never below 2 x 2
  };
  for (const Case& c : cases) {
    const vm::Project p = project_of(c.aspect);
    const auto canvas = preview::preview_canvas(p, c.box_w, c.box_h);
    const auto [shown_w, shown_h] = vantrel_compositor::compositor::shown_size(canvas);
    EXPECT_EQ(shown_w, c.w) << c.box_w << "x" << c.box_h;
    EXPECT_EQ(shown_h, c.h) << c.box_w << "x" << c.box_h;
    // Drawn at the preview's own size, whatever size it is shown at.
    const auto unboxed = preview::preview_canvas(p);
    EXPECT_EQ(canvas.width, unboxed.width);
    EXPECT_EQ(canvas.height, unboxed.height);
    // Effects still measure their lengths on the full canvas.
    EXPECT_EQ(canvas.full_width, c.cw);
    EXPECT_EQ(canvas.full_height, c.ch);
  }
}

TEST(PreviewBox, AnyBoxKeepsTheAspectAndFitsOrLeavesThePreviewAsItWas) {
  const vm::CanvasAspect aspects[] = {vm::CanvasAspect::Auto, vm::CanvasAspect::Tall9x16,
                                      vm::CanvasAspect::Square1x1, vm::CanvasAspect::Portrait4x5,
                                      vm::CanvasAspect::Cinema21x9};
  std::mt19937 rng(116);
  for (int i = 0; i < 500; ++i) {
    const vm::CanvasAspect aspect = aspects[rng() % 5];
    const std::uint32_t bw = 1 + rng() % 2000, bh = 1 + rng() % 1200;
    const vm::Project p = project_of(aspect);
    const auto full = preview::preview_canvas(p);
    const auto canvas = preview::preview_canvas(p, bw, bh);
    EXPECT_EQ(canvas.width, full.width);
    EXPECT_EQ(canvas.height, full.height);
    const auto [shown_w, shown_h] = vantrel_compositor::compositor::shown_size(canvas);
    const struct {
      std::uint32_t width, height;
    } c{shown_w, shown_h};
    EXPECT_EQ(c.width % 2, 0u);
    EXPECT_EQ(c.height % 2, 0u);
    EXPECT_LE(c.width, full.width);
    EXPECT_LE(c.height, full.height);
    if (c.width != full.width || c.height != full.height) {
      // Smaller only to fit the box (a pixel of rounding and evening up).
      EXPECT_TRUE(c.width <= bw + 2 && c.height <= bh + 2) << full.width << "x" << full.height << " in " << bw
                                                           << "x" << bh;
      const double want = static_cast<double>(full.width) / full.height;
      EXPECT_NEAR(static_cast<double>(c.width) / c.height, want, want * 4.0 / std::min(c.width, c.height) + 1e-9);
    }
  }
}

TEST(PreviewBox, TheEnginesPreviewFrameIsDrawnAtTheBoxSize) {
  vantrel_engine::testing::TempDir dir;
  auto engine = vantrel_engine::testing::engine_in(dir);
  ASSERT_TRUE(engine) << engine.error().to_string();
  engine->replace_project(project_of(kWide));
  auto whole = engine->preview_frame({0, {30, 1}});
  ASSERT_TRUE(whole) << whole.error().to_string();
  EXPECT_EQ(whole->width, 1280u);
  EXPECT_EQ(whole->height, 720u);
  auto boxed = engine->preview_frame({0, {30, 1}}, 480, 400);
  ASSERT_TRUE(boxed) << boxed.error().to_string();
  EXPECT_EQ(boxed->width, 480u);
  EXPECT_EQ(boxed->height, 270u);
  EXPECT_EQ(boxed->pixels.size(), 480u * 270u * 4u);
}
