// A clip looks inside a transition as it does outside it: the preview frame and
// the exported frame mid-transition are the blend of the two frames each clip
// makes on its own at the tick it shows, its effects and its keyframed opacity
// included. The frames "on its own" come from the same timeline without the
// transition, which shows the left clip up to the cut and the right one from it.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/export.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;

namespace {

using vantrel_engine::testing::make_track;
using vantrel_engine::testing::media;
using vantrel_engine::testing::engine_in;
using vantrel_engine::testing::TempDir;

// The cut between the two clips, the transition's length and the tick looked
// at: 20 ticks centred on tick 40 run from 30 to 50, so at tick 36 the
// transition is 0.3 of the way through, the left clip shows its tick 36 and
// the right one its first frame, tick 40.
constexpr std::int64_t kCut = 40, kLength = 20, kTick = 36;
constexpr float kProgress = 0.3f;

vm::EffectInstance pixelate(float size) {
  vm::EffectInstance e;
  e.effect_id = "pixelate";
  e.params["size"] = vm::ScalarParam::constant(size);
  return e;
}

vm::ScalarParam ramp(float from, float to) {
  return vm::ScalarParam::keyframed(
      {{0, from, vm::Easing::linear()}, {kCut - 1, to, vm::Easing::linear()}});
}

struct Looks {
  const char* name;
  const char* transition;
  bool effects;
};

// The test clip's first 40 frames, then 20 frames from its frame 40 on, each
// pixelated (24 and 40) when asked for, with opacity ramps over their clip
// ticks: the left clip from 1 down to 0.4, the right one up from 0.5.
vm::Project project(const Looks& looks, bool with_transition) {
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(media("h264_aac_720p.mp4"));
  EXPECT_TRUE(probe);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, media("h264_aac_720p.mp4")));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  const auto track = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto a = p.add_media_clip(track, mid, vm::TimeRange{{0, r}, {kCut, r}}, {0, {30, 1}});
  auto b = p.add_media_clip(track, mid, vm::TimeRange{{kCut, r}, {20, r}}, {kCut, {30, 1}});
  EXPECT_TRUE(a.ok() && b.ok());
  vm::Clip& left = *p.timeline.clip(*a);
  vm::Clip& right = *p.timeline.clip(*b);
  EXPECT_EQ(right.timeline.start.value, left.timeline.end_value());
  left.transform.opacity = ramp(1.0f, 0.4f);
  right.transform.opacity = ramp(0.5f, 1.0f);
  if (looks.effects) {
    left.effects.push_back(pixelate(24));
    right.effects.push_back(pixelate(40));
  }
  if (with_transition) {
    EXPECT_TRUE(p.add_transition(*a, looks.transition).ok());
    EXPECT_TRUE(p.set_transition_duration(*a, kLength).ok());
  }
  return p;
}

const Looks kLooks[] = {
    {"cross-fade between pixelated, fading clips", "crossfade", true},
    {"wipe between pixelated, fading clips", "wipe_right", true},
    {"cross-fade between fading clips", "crossfade", false},
};

// What the transition makes of the two frames at one sample: the cross-fade
// mixes them, the wipe shows the right clip left of its edge.
double blended(const char* transition, double left, double right, double x_fraction) {
  if (std::string_view(transition) == "crossfade") return left * (1 - kProgress) + right * kProgress;
  return x_fraction <= kProgress ? right : left;
}

// Whether a column is far enough from the wipe's edge for rounding and the
// encoder's blocks to leave it alone.
bool clear_of_edge(const char* transition, double x_fraction, double columns) {
  return std::string_view(transition) == "crossfade" || std::abs(x_fraction - kProgress) * columns > 10;
}

// The worst and mean difference over the colour channels of a frame (RGBA,
// or one plane: `channels` 1) from the transition's blend of two others,
// away from a wipe's edge.
std::pair<int, double> off_blend(const char* transition, const std::vector<std::uint8_t>& frame,
                                 const std::vector<std::uint8_t>& left, const std::vector<std::uint8_t>& right,
                                 std::uint32_t width, std::size_t channels) {
  double mean = 0;
  int worst = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (channels == 4 && i % 4 == 3) continue;
    const double x = ((i / channels) % width + 0.5) / width;
    if (!clear_of_edge(transition, x, width)) continue;
    const double diff = std::abs(frame[i] - blended(transition, left[i], right[i], x));
    mean += diff;
    worst = std::max(worst, static_cast<int>(std::lround(diff)));
    ++n;
  }
  return {worst, mean / static_cast<double>(n)};
}

// The luma plane of every picture of the project exported at 640 x 360 (the
// same cells and ramps as the canvas, less to encode), and their width.
std::pair<std::vector<std::vector<std::uint8_t>>, std::uint32_t> exported_luma(const vm::Project& p,
                                                                               const fs::path& file) {
  export_::ExportOptions options;
  options.target_height = 360;
  std::vector<std::vector<std::uint8_t>> pictures;
  std::uint32_t width = 0;
  auto stats = export_::export_project(p, file, false, options, [](std::uint64_t, std::uint64_t) { return true; });
  EXPECT_TRUE(stats) << stats.error().to_string();
  vantrel_engine::testing::for_each_picture(file, [&](const AVFrame& f) {
    width = static_cast<std::uint32_t>(f.width);
    std::vector<std::uint8_t> y;
    for (int row = 0; row < f.height; ++row) {
      const std::uint8_t* line = f.data[0] + row * f.linesize[0];
      y.insert(y.end(), line, line + f.width);
    }
    pictures.push_back(std::move(y));
  });
  return {pictures, width};
}

}  // namespace

TEST(TransitionFrames, PreviewShowsBothClipsWithTheirEffectsAndOpacity) {
  TempDir dir;
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine) << engine.error().to_string();
  for (const auto& looks : kLooks) {
    SCOPED_TRACE(looks.name);
    engine->replace_project(project(looks, false));
    auto left = engine->preview_frame({kTick, {30, 1}});
    auto right = engine->preview_frame({kCut, {30, 1}});
    ASSERT_TRUE(left && right);
    engine->replace_project(project(looks, true));
    auto frame = engine->preview_frame({kTick, {30, 1}});
    ASSERT_TRUE(frame) << frame.error().to_string();
    ASSERT_EQ(frame->pixels.size(), left->pixels.size());
    const auto [worst, mean] = off_blend(looks.transition, frame->pixels, left->pixels, right->pixels, frame->width, 4);
    EXPECT_LE(worst, 2);
    EXPECT_LT(mean, 0.5);
  }
}

TEST(TransitionFrames, ExportShowsBothClipsWithTheirEffectsAndOpacity) {
  TempDir dir;
  for (const auto& looks : kLooks) {
    SCOPED_TRACE(looks.name);
    const auto [alone, w] = exported_luma(project(looks, false), dir / "alone.mp4");
    const auto [blend, blend_w] = exported_luma(project(looks, true), dir / "transition.mp4");
    ASSERT_EQ(alone.size(), 60u);
    ASSERT_EQ(blend.size(), 60u);
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(blend_w, w);
    // The encoder's rounding, not another picture: the sides drawn sharp or
    // opaque miss by tens of levels.
    EXPECT_LT(off_blend(looks.transition, blend[kTick], alone[kTick], alone[kCut], w, 1).second, 1.5);
  }
}

namespace {

enum class Adjusted { Transition, LeftAlone, RightAlone };

// The test clip under an adjustment track. With the transition: two abutting
// adjustments, pixelate 24 at 70 % up to the cut and a vignette and pixelate
// 40 from it, with `transition` between them. Alone: one adjustment over the
// whole clip with the effects and opacity of the left or the right one.
vm::Project adjusted(const char* transition, Adjusted which) {
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(media("h264_aac_720p.mp4"));
  EXPECT_TRUE(probe);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, media("h264_aac_720p.mp4")));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  const auto video = p.timeline.push_track(make_track(vm::TrackKind::Video));
  EXPECT_TRUE(p.add_media_clip(video, mid, vm::TimeRange{{0, r}, {kCut + 20, r}}, {0, {30, 1}}).ok());
  const auto track = p.timeline.push_track(make_track(vm::TrackKind::Adjustment));
  const auto look = [&](vm::ClipId id, bool left) {
    vm::Clip& c = *p.timeline.clip(id);
    if (left) {
      c.effects = {pixelate(24)};
      c.transform.opacity = vm::ScalarParam::constant(0.7f);
    } else {
      vm::EffectInstance vignette;
      vignette.effect_id = "vignette";
      vignette.params["amount"] = vm::ScalarParam::constant(1.0f);
      c.effects = {vignette, pixelate(40)};
    }
  };
  const auto add = [&](std::int64_t start, std::int64_t length) {
    auto id = p.add_generated_clip(track, vm::Generator::Adjustment{},
                                   vm::TimeRange{{start, {30, 1}}, {length, {30, 1}}});
    EXPECT_TRUE(id.ok());
    return *id;
  };
  if (which == Adjusted::Transition) {
    const auto a = add(0, kCut), b = add(kCut, 20);
    look(a, true);
    look(b, false);
    EXPECT_TRUE(p.add_transition(a, transition).ok());
    EXPECT_TRUE(p.set_transition_duration(a, kLength).ok());
  } else {
    look(add(0, kCut + 20), which == Adjusted::LeftAlone);
  }
  return p;
}

}  // namespace

// Two abutting adjustments with a transition between them: inside it the
// picture beneath is the blend of what each adjustment makes of it on its
// own, in the preview and in the exported file; neither drops its effects.
TEST(TransitionFrames, AdjustmentsKeepTheirEffectsThroughTheirTransition) {
  TempDir dir;
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine) << engine.error().to_string();
  for (const char* transition : {"crossfade", "wipe_right"}) {
    SCOPED_TRACE(transition);
    engine->replace_project(adjusted(transition, Adjusted::LeftAlone));
    auto left = engine->preview_frame({kTick, {30, 1}});
    engine->replace_project(adjusted(transition, Adjusted::RightAlone));
    auto right = engine->preview_frame({kTick, {30, 1}});
    engine->replace_project(adjusted(transition, Adjusted::Transition));
    auto frame = engine->preview_frame({kTick, {30, 1}});
    ASSERT_TRUE(left && right && frame);
    const auto [worst, mean] = off_blend(transition, frame->pixels, left->pixels, right->pixels, frame->width, 4);
    EXPECT_LE(worst, 2) << "preview";
    EXPECT_LT(mean, 0.5) << "preview";

    const auto [left_y, w] = exported_luma(adjusted(transition, Adjusted::LeftAlone), dir / "left.mp4");
    const auto [right_y, right_w] = exported_luma(adjusted(transition, Adjusted::RightAlone), dir / "right.mp4");
    const auto [frame_y, frame_w] = exported_luma(adjusted(transition, Adjusted::Transition), dir / "both.mp4");
    ASSERT_EQ(w, 640u);
    ASSERT_TRUE(right_w == w && frame_w == w);
    ASSERT_TRUE(left_y.size() == 60u && right_y.size() == 60u && frame_y.size() == 60u);
    EXPECT_LT(off_blend(transition, frame_y[kTick], left_y[kTick], right_y[kTick], w, 1).second, 1.5) << "export";
  }
}
