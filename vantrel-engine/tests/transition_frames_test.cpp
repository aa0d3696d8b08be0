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

}  // namespace

TEST(TransitionFrames, PreviewShowsBothClipsWithTheirEffectsAndOpacity) {
  TempDir dir;
  EngineOptions opts;
  opts.cache_dir = dir / "cache";
  auto engine = Engine::create(opts);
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
    const std::uint32_t w = frame->width;
    double mean = 0;
    int worst = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < frame->pixels.size(); ++i) {
      if (i % 4 == 3) continue;
      const double x = ((i / 4) % w + 0.5) / w;
      if (!clear_of_edge(looks.transition, x, w)) continue;
      const double want = blended(looks.transition, left->pixels[i], right->pixels[i], x);
      const double diff = std::abs(frame->pixels[i] - want);
      mean += diff;
      worst = std::max(worst, static_cast<int>(std::lround(diff)));
      ++n;
    }
    mean /= static_cast<double>(n);
    EXPECT_LE(worst, 2);
    EXPECT_LT(mean, 0.5);
  }
}

TEST(TransitionFrames, ExportShowsBothClipsWithTheirEffectsAndOpacity) {
  TempDir dir;
  export_::ExportOptions options;
  options.target_height = 360;  // 640 x 360: the same cells and ramps, less to encode
  const auto always = [](std::uint64_t, std::uint64_t) { return true; };
  // The luma plane of every picture of an export.
  const auto exported = [&](const vm::Project& p, const char* name) {
    std::vector<std::vector<std::uint8_t>> pictures;
    int width = 0;
    auto stats = export_::export_project(p, dir / name, false, options, always);
    EXPECT_TRUE(stats) << stats.error().to_string();
    vantrel_engine::testing::for_each_picture(dir / name, [&](const AVFrame& f) {
      width = f.width;
      std::vector<std::uint8_t> y;
      for (int row = 0; row < f.height; ++row) {
        const std::uint8_t* line = f.data[0] + row * f.linesize[0];
        y.insert(y.end(), line, line + f.width);
      }
      pictures.push_back(std::move(y));
    });
    return std::pair{pictures, width};
  };
  for (const auto& looks : kLooks) {
    SCOPED_TRACE(looks.name);
    const auto [alone, w] = exported(project(looks, false), "alone.mp4");
    const auto [blend, blend_w] = exported(project(looks, true), "transition.mp4");
    ASSERT_EQ(alone.size(), 60u);
    ASSERT_EQ(blend.size(), 60u);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(blend_w, w);
    const auto& left = alone[kTick];
    const auto& right = alone[kCut];
    const auto& frame = blend[kTick];
    double mean = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const double x = (static_cast<double>(i % w) + 0.5) / w;
      if (!clear_of_edge(looks.transition, x, w)) continue;
      mean += std::abs(frame[i] - blended(looks.transition, left[i], right[i], x));
      ++n;
    }
    mean /= static_cast<double>(n);
    // The encoder's rounding, not another picture: the sides drawn sharp or
    // opaque miss by tens of levels.
    EXPECT_LT(mean, 1.5);
  }
}
