/*
 * Checks how a project becomes a picture, from the arithmetic of sizes up to the finished list of
 * layers. The first tests call the sizing and placement functions directly with tables of numbers;
 * the later ones build a small timeline and compose single ticks of it. Those timelines hold
 * generated solid colours, so the composed frames need no media file. Time is counted in ticks of
 * 30 a second, and a clip has to be on the timeline before a tick over it is composed.
 */
#include <gtest/gtest.h>

#include <vantrel_compositor/compositor.hpp>
#include <vantrel_engine/composite.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace vc = vantrel_compositor;
using namespace vantrel_engine;
using namespace vantrel_engine::composite;

namespace {

using vantrel_engine::testing::make_track;

// The defaults leave a layer centred, unscaled, unrotated and opaque. Position is an offset from
// the canvas centre as a fraction of the canvas size: on a canvas 100 wide, 0.1 puts the centre at
// 60.
vm::TransformSample sample(float px = 0, float py = 0, float scale = 1, float rot = 0, float opacity = 1) {
  vm::TransformSample s;
  s.position_x = px;
  s.position_y = py;
  s.scale = scale;
  s.rotation = rot;
  s.opacity = opacity;
  return s;
}

// A 30 fps project with one sticker track, composed onto a 64 x 36 black canvas. A test lays clips
// with solid(), may then edit the project directly, and reads the layers of one tick with at(),
// which composes afresh on each call.
struct Solids {
  vm::Project project = vm::Project::new_("t", 30, 1);
  vm::TrackId track;
  DecoderPool pool;
  generator_raster::TextContext text;
  Solids() { track = project.timeline.push_track(make_track(vm::TrackKind::Sticker)); }
  vm::ClipId solid(std::int64_t start, std::int64_t len, vm::Rgba rgba = {255, 0, 0, 255}) {
    vm::Generator::SolidColor s{rgba};
    auto r = project.add_generated_clip(track, s, vm::TimeRange{{start, {30, 1}}, {len, {30, 1}}});
    EXPECT_TRUE(r.ok());
    return *r;
  }
  // The inputs hold plain pointers to this fixture's pool and text context, so they may not
  // outlive it.
  CompositeInputs inputs() {
    CompositeInputs in;
    in.decoder_pool = &pool;
    in.text_context = &text;
    return in;
  }
  EngineResult<std::vector<vc::Layer>> at(std::int64_t tick) {
    return composite_frame(project, inputs(), vm::RationalTime{tick, {30, 1}}, CanvasSpec{64, 36, {0, 0, 0}});
  }
};

}  // namespace

TEST(CacheFrameSize, Table) {
  // Frames are fitted into 1280 x 720 with their shape kept, never enlarged beyond evening, and
  // both sides come out even. 1080 x 1920 scales by 0.375 to 405 x 720, and 405 becomes 406; 1 x
  // 5000 would be a fraction of a pixel wide and gets 2; 1279 x 719 only moves up to even numbers.
  struct {
    std::uint32_t w, h, ew, eh;
  } cases[] = {{1920, 1080, 1280, 720}, {1921, 1081, 1280, 720}, {1279, 719, 1280, 720},
               {1080, 1920, 406, 720},  {1, 5000, 2, 720},       {640, 360, 640, 360}};
  for (const auto& c : cases) {
    EXPECT_EQ(cache_frame_size(c.w, c.h), std::make_pair(c.ew, c.eh)) << c.w << "x" << c.h;
  }
}

TEST(CanvasSize, AspectsWithoutVideo) {
  vm::Project p = vm::Project::new_("t", 30, 1);
  // With no video to take a size from, the base is 1920 x 1080 and the shorter side stays 1080
  // whatever the aspect: 4:5 gives 1080 x 1350, and 21:9 gives 1080 * 21 / 9 = 2520 wide.
  struct {
    vm::CanvasAspect aspect;
    std::uint32_t w, h;
  } cases[] = {{vm::CanvasAspect::Auto, 1920, 1080},      {vm::CanvasAspect::Wide16x9, 1920, 1080},
               {vm::CanvasAspect::Tall9x16, 1080, 1920},  {vm::CanvasAspect::Square1x1, 1080, 1080},
               {vm::CanvasAspect::Portrait4x5, 1080, 1350}, {vm::CanvasAspect::Cinema21x9, 2520, 1080}};
  for (const auto& c : cases) {
    p.timeline.canvas.aspect = c.aspect;
    EXPECT_EQ(composite_canvas_size(p), std::make_pair(c.w, c.h));
  }
}

// An automatic canvas takes one picture's size whole, the first clip in time
// of the first shown video track that has a moving picture; what is hidden,
// still images and other track kinds do not shape it, and the aspects apply
// to that one size.
TEST(CanvasSize, OneShownClipFramesTheCanvas) {
  // The picture size of the clip's media, and the timeline tick the clip starts at.
  struct Clip {
    std::uint32_t w, h;
    std::int64_t start;
    bool image = false;
  };
  struct Track {
    std::vector<Clip> clips;
    bool enabled = true;
    vm::TrackKind kind = vm::TrackKind::Video;
  };
  struct Case {
    const char* name;
    std::vector<Track> tracks;  // the main lane first
    vm::CanvasAspect aspect;
    std::uint32_t w, h;
  } cases[] = {
      {"a hidden portrait track above a landscape clip", {{{{1280, 720, 0}}}, {{{720, 1280, 0}}, false}},
       vm::CanvasAspect::Auto, 1280, 720},
      {"a landscape main lane under a portrait clip", {{{{1920, 1080, 0}}}, {{{720, 1280, 0}}}},
       vm::CanvasAspect::Auto, 1920, 1080},
      {"the main lane's first clip in time", {{{{720, 1280, 300}, {1920, 1080, 0}}}}, vm::CanvasAspect::Auto, 1920,
       1080},
      {"a hidden main lane leaves it to the next", {{{{1920, 1080, 0}}, false}, {{{720, 1280, 0}}}},
       vm::CanvasAspect::Auto, 720, 1280},
      {"a still image passes", {{{{4000, 3000, 0, true}, {1280, 720, 100}}}}, vm::CanvasAspect::Auto, 1280, 720},
      {"only hidden video: the default", {{{{720, 1280, 0}}, false}}, vm::CanvasAspect::Auto, 1920, 1080},
      {"a hidden portrait clip does not shrink a 16:9 canvas", {{{{1920, 1080, 0}}}, {{{720, 1280, 0}}, false}},
       vm::CanvasAspect::Wide16x9, 1920, 1080},
      {"9:16 of a portrait clip", {{{{1080, 1920, 0}}}}, vm::CanvasAspect::Tall9x16, 1080, 1920},
      {"21:9 of a 720-line clip", {{{{1280, 720, 0}}}}, vm::CanvasAspect::Cinema21x9, 1680, 720},
      {"an odd clip is made even", {{{{853, 481, 0}}}}, vm::CanvasAspect::Auto, 854, 482},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vm::Project p = vm::Project::new_("t", 30, 1);
    p.timeline.canvas.aspect = c.aspect;
    for (const auto& t : c.tracks) {
      const auto id = p.timeline.push_track(make_track(t.kind));
      p.timeline.track(id)->enabled = t.enabled;
      // Clips go in as listed, not by time: the main lane case adds the one at tick 300 before the
      // one at 0, so taking the first inserted would fail. Each lasts 30 ticks, which keeps clips
      // on one track from overlapping.
      for (const auto& clip : t.clips) {
        vm::MediaSource m;
        m.id = vm::MediaId::next();
        m.path = "/media/clip.mp4";
        m.width = clip.w;
        m.height = clip.h;
        m.is_image = clip.image;
        m.frame_rate = {30, 1};
        m.duration = {300, {30, 1}};
        const auto mid = p.insert_media(m);
        auto added = p.add_media_clip(id, mid, vm::TimeRange{{0, {30, 1}}, {30, {30, 1}}}, {clip.start, {30, 1}});
        ASSERT_TRUE(added.ok()) << added.error().to_string();
      }
    }
    EXPECT_EQ(composite_canvas_size(p), std::make_pair(c.w, c.h));
  }
}

TEST(Placement, FitCropFlipRoundingAndOpacity) {
  vm::CropRect full;
  auto p = placement_for_media_clip(sample(), 1280, 720, full, 1920, 1080);
  EXPECT_FLOAT_EQ(p.width, 1920);
  EXPECT_FLOAT_EQ(p.height, 1080);
  EXPECT_FLOAT_EQ(p.center_x, 960);
  EXPECT_FLOAT_EQ(p.center_y, 540);

  // Cropping comes before fitting: the remaining 640 x 720 is scaled by 1.5, the smaller of 1920 /
  // 640 and 1080 / 720, giving 960 x 1080.
  vm::CropRect half{0, 0, 0.5f, 1};
  p = placement_for_media_clip(sample(), 1280, 720, half, 1920, 1080);
  EXPECT_FLOAT_EQ(p.width, 960);
  EXPECT_FLOAT_EQ(p.height, 1080);

  // 101 x 101 unscaled content placed so its centre lands on (60.2, 60.2): moved to whole-pixel edges
  auto s = sample((60.2f - 50.f) / 100.f, (60.2f - 50.f) / 100.f);
  // The left edge would lie at 60.2 - 50.5 = 9.7; it moves to 10, so the centre becomes 60.5.
  p = placement_for_generated_clip(s, 101, 101, full, 100, 100);
  EXPECT_FLOAT_EQ(p.center_x, 60.5f);
  s = sample(0, 0);
  p = placement_for_generated_clip(s, 101, 101, full, 100, 100);  // centre 50: edge -0.5 rounds away to -1
  EXPECT_FLOAT_EQ(p.center_x, 49.5f);
  s.rotation = 0.001f;  // a rotated layer keeps its exact centre
  p = placement_for_generated_clip(s, 101, 101, full, 100, 100);
  // Edge rounding would give 49.5 here, far outside the tolerance.
  EXPECT_NEAR(p.center_x, 50.0f, 1e-3);

  // Opacity is held within 0 to 1.
  EXPECT_FLOAT_EQ(placement_for_generated_clip(sample(0, 0, 1, 0, 1.7f), 10, 10, full, 100, 100).opacity, 1.0f);
  EXPECT_FLOAT_EQ(placement_for_generated_clip(sample(0, 0, 1, 0, -0.2f), 10, 10, full, 100, 100).opacity, 0.0f);
}

TEST(CompositeFrame, TransitionProgressAndSidesTicks) {
  Solids f;
  const auto a = f.solid(0, 100);
  const auto b = f.solid(100, 100, {0, 0, 255, 255});
  // Opacity keyframes reveal the clip-local tick each side was resolved at.
  for (auto id : {a, b}) {
    // The second key lies far past the clip's 100 ticks, so opacity is simply the local tick /
    // 1000: 0.099 means tick 99.
    f.project.timeline.clip(id)->transform.opacity = vm::ScalarParam::keyframed(
        {{0, 0.0f, vm::Easing::linear()}, {1000, 1.0f, vm::Easing::linear()}});
  }
  ASSERT_TRUE(f.project.add_transition(a, "crossfade").ok());
  ASSERT_TRUE(f.project.set_transition_duration(a, 20).ok());
  // Twenty ticks centred on the cut at 100 cover 90 up to, but not including, 110, and progress is
  // (tick - 90) / 20. Neither side runs outside its own clip: the outgoing one holds its last
  // tick, 99, after the cut, and the incoming one holds tick 0 until the cut.
  struct {
    std::int64_t tick;
    float progress;
    float a_local, b_local;
  } cases[] = {{90, 0.0f, 90, 0}, {99, 0.45f, 99, 0}, {109, 0.95f, 99, 9}};
  for (const auto& c : cases) {
    auto layers = f.at(c.tick);
    ASSERT_TRUE(layers) << layers.error().to_string();
    // Both clips share a single layer during the transition, rather than one each.
    ASSERT_EQ(layers->size(), 1u);
    const auto* tr = (*layers)[0].content.get<vc::LayerContent::Transition>();
    ASSERT_NE(tr, nullptr) << c.tick;
    EXPECT_EQ(tr->transition_id, "crossfade");
    EXPECT_NEAR(tr->progress, c.progress, 1e-6);
    EXPECT_NEAR(tr->from->placement.opacity, c.a_local / 1000.f, 1e-6);
    EXPECT_NEAR(tr->to->placement.opacity, c.b_local / 1000.f, 1e-6);
  }
  auto after = f.at(110);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), 1u);
  EXPECT_TRUE((*after)[0].content.is<vc::LayerContent::Solid>());
}

TEST(CompositeFrame, TracksInOrderDisabledAndAudioSkipped) {
  Solids f;
  f.solid(0, 30);
  const auto top = f.project.timeline.push_track(make_track(vm::TrackKind::Sticker));
  vm::Generator::SolidColor green{{0, 255, 0, 255}};
  ASSERT_TRUE(f.project.add_generated_clip(top, green, vm::TimeRange{{0, {30, 1}}, {30, {30, 1}}}).ok());
  f.project.timeline.push_track(make_track(vm::TrackKind::Audio));
  auto layers = f.at(5);
  ASSERT_TRUE(layers);
  ASSERT_EQ(layers->size(), 2u);
  // The lower clip is red with 0 in this channel, so 255 can only come from the upper track.
  EXPECT_EQ((*layers)[1].content.get<vc::LayerContent::Solid>()->rgba[1], 255);  // the later track on top
  const auto& pl = (*layers)[0].placement;
  EXPECT_FLOAT_EQ(pl.size[0], 64);
  EXPECT_FLOAT_EQ(pl.size[1], 36);
  EXPECT_EQ(pl.uv_rect, (std::array<float, 4>{0, 0, 1, 1}));
  f.project.timeline.track(top)->enabled = false;
  EXPECT_EQ(f.at(5)->size(), 1u);
  // A tick past both clips gives an empty list, not an error.
  EXPECT_TRUE(f.at(40)->empty());
}

TEST(CompositeFrame, WrongRateIsAProjectError) {
  Solids f;
  f.solid(0, 30);
  // Called directly because at() always asks at the project's own rate. Tick 5 lies within the
  // clip, so the 25 fps rate alone causes the refusal; the time is not converted.
  auto r = composite_frame(f.project, f.inputs(), vm::RationalTime{5, {25, 1}}, CanvasSpec{64, 36, {}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is<EngineError::Project>());
}

TEST(LayerEffects, CatalogueDefaultsAndUnknownIds) {
  // Only the id is set, so the parameter values have to come from the catalogue. The compositor's
  // lookup turns a parameter id into its index in the layer effect's params.
  vm::EffectInstance blur;
  blur.effect_id = "gaussian_blur";
  auto e = layer_effect_for_instance(blur, 0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->effect_id, "gaussian_blur");
  const auto* def = vm::effect_def("gaussian_blur");
  ASSERT_NE(def, nullptr);
  auto slot = vc::lookup_effect_param("gaussian_blur", def->params[0].id);
  ASSERT_TRUE(slot);
  EXPECT_FLOAT_EQ(e->params[*slot], def->params[0].default_value);
  vm::EffectInstance unknown;
  unknown.effect_id = "no_such_effect";
  EXPECT_FALSE(layer_effect_for_instance(unknown, 0));
}
