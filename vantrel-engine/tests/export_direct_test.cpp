// Frames that are one plain video clip go from the decoder to the encoder
// without the compositor. These tests pin down which frames qualify, that the
// picture passed on is the decoded one, that it shows what the compositor would
// show, and that every other source still takes the compositor's path.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstdlib>
#include <functional>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/composite.hpp>
#include <vantrel_engine/export.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace vc = vantrel_compositor;
namespace fs = std::filesystem;
using namespace vantrel_engine;

namespace {

using vantrel_engine::testing::media;
using vantrel_engine::testing::make_track;

struct OneClip {
  vm::Project project = vm::Project::new_("t", 30, 1);
  vm::TrackId track;
  vm::ClipId clip;
  vm::MediaId mid;

  explicit OneClip(const char* file, std::int64_t ticks = 30) {
    auto probe = vantrel_decoder::probe_media(media(file));
    EXPECT_TRUE(probe) << file;
    mid = project.insert_media(vantrel_decoder::new_media_source(*probe, media(file)));
    track = project.timeline.push_track(make_track(vm::TrackKind::Video));
    const vm::Rational r = project.media_source(mid)->frame_rate;
    auto added = project.add_media_clip(track, mid, vm::TimeRange{{0, r}, {ticks * r.num / (30 * r.den), r}},
                                        {0, {30, 1}});
    EXPECT_TRUE(added.ok()) << file;
    clip = added.ok() ? *added : vm::ClipId{};
  }
  vm::Clip& c() { return *project.timeline.clip(clip); }
};

bool always(std::uint64_t, std::uint64_t) { return true; }

// The bytes of a picture's visible rows, plane after plane.
std::vector<std::uint8_t> packed(const AVFrame* f) {
  std::vector<std::uint8_t> out;
  for (int p = 0; p < 3; ++p) {
    const int w = p ? f->width / 2 : f->width, h = p ? f->height / 2 : f->height;
    for (int y = 0; y < h; ++y) out.insert(out.end(), f->data[p] + y * f->linesize[p], f->data[p] + y * f->linesize[p] + w);
  }
  return out;
}

std::vector<std::uint8_t> packed(const vantrel_decoder::video::VideoFrame& f) {
  std::vector<std::uint8_t> out;
  for (std::size_t p = 0; p < 3; ++p) {
    const std::uint32_t w = p ? f.width / 2 : f.width, h = p ? f.height / 2 : f.height;
    const auto& plane = f.planes[p];
    for (std::uint32_t y = 0; y < h; ++y) {
      out.insert(out.end(), plane.data.begin() + y * plane.stride, plane.data.begin() + y * plane.stride + w);
    }
  }
  return out;
}

}  // namespace

// A title track above the clip, showing over its first ten ticks.
void title_over_first_ten_ticks(OneClip& f) {
  const auto t = f.project.timeline.push_track(make_track(vm::TrackKind::Text));
  vm::Generator::Text text;
  text.content = "title";
  ASSERT_TRUE(f.project.add_generated_clip(t, text, vm::TimeRange{{0, {30, 1}}, {10, {30, 1}}}).ok());
}

TEST(PlainFrames, OnlyAnUntouchedFullCanvasClipQualifies) {
  struct Case {
    const char* what;
    std::function<void(OneClip&)> change;
    std::int64_t tick;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"untouched", [](OneClip&) {}, 5, true},
      {"scaled", [](OneClip& f) { f.c().transform.scale = vm::ScalarParam::constant(0.5f); }, 5, false},
      {"moved", [](OneClip& f) { f.c().transform.position = vm::Vec2Param::constant({0.1f, 0.0f}); }, 5, false},
      {"turned", [](OneClip& f) { f.c().transform.rotation = vm::ScalarParam::constant(90.0f); }, 5, false},
      {"see-through", [](OneClip& f) { f.c().transform.opacity = vm::ScalarParam::constant(0.5f); }, 5, false},
      {"cropped", [](OneClip& f) { f.c().crop = vm::CropRect{0.1f, 0.0f, 0.9f, 1.0f}; }, 5, false},
      {"flipped", [](OneClip& f) { f.c().flip_v = true; }, 5, false},
      {"with an effect",
       [](OneClip& f) {
         vm::EffectInstance blur;
         blur.effect_id = "gaussian_blur";
         f.c().effects.push_back(blur);
       },
       5, false},
      {"fading in", [](OneClip& f) { f.c().fade_in = 10; }, 5, false},
      {"after its fade in", [](OneClip& f) { f.c().fade_in = 10; }, 12, true},
      {"fading out", [](OneClip& f) { f.c().fade_out = 10; }, 25, false},
      {"another canvas shape", [](OneClip& f) { f.project.timeline.canvas.aspect = vm::CanvasAspect::Square1x1; }, 5,
       false},
      {"a title above", title_over_first_ten_ticks,
       5, false},
      {"after the title", title_over_first_ten_ticks,
       15, true},
      {"a colour under it on a hidden track",
       [](OneClip& f) {
         const auto t = f.project.timeline.push_track(make_track(vm::TrackKind::Sticker));
         ASSERT_TRUE(f.project
                         .add_generated_clip(t, vm::Generator::SolidColor{{1, 2, 3, 255}},
                                             vm::TimeRange{{0, {30, 1}}, {30, {30, 1}}})
                         .ok());
         f.project.timeline.track(t)->enabled = false;
       },
       5, true},
      {"in a transition",
       [](OneClip& f) {
         const vm::Rational r = f.project.media_source(f.mid)->frame_rate;
         auto next = f.project.add_media_clip(f.track, f.mid, vm::TimeRange{{0, r}, {30, r}}, {30, {30, 1}});
         ASSERT_TRUE(next.ok());
         ASSERT_TRUE(f.project.add_transition(f.clip, "crossfade").ok());
         ASSERT_TRUE(f.project.set_transition_duration(f.clip, 10).ok());
       },
       27, false},
      {"before the transition",
       [](OneClip& f) {
         const vm::Rational r = f.project.media_source(f.mid)->frame_rate;
         auto next = f.project.add_media_clip(f.track, f.mid, vm::TimeRange{{0, r}, {30, r}}, {30, {30, 1}});
         ASSERT_TRUE(next.ok());
         ASSERT_TRUE(f.project.add_transition(f.clip, "crossfade").ok());
         ASSERT_TRUE(f.project.set_transition_duration(f.clip, 10).ok());
       },
       20, true},
  };
  for (const auto& c : cases) {
    OneClip f("unrotated_320x240.mp4");
    c.change(f);
    const vm::Clip* got = export_::plain_frame_clip(f.project, c.tick, 0.0f);
    EXPECT_EQ(got != nullptr, c.plain) << c.what;
    if (got && c.plain) {
      EXPECT_EQ(got->id, f.clip) << c.what;
    }
  }
  // An animated move: plain only where the clip is back in place.
  OneClip f("unrotated_320x240.mp4");
  f.c().transform.scale = vm::ScalarParam::keyframed(
      {{0, 1.0f, vm::Easing::linear()}, {10, 1.0f, vm::Easing::linear()}, {20, 0.5f, vm::Easing::linear()}});
  EXPECT_NE(export_::plain_frame_clip(f.project, 5, 0.0f), nullptr);
  EXPECT_EQ(export_::plain_frame_clip(f.project, 10, 0.5f), nullptr);
}

// Each source either passes its decoded picture on unchanged or is left to the
// compositor, and the export is whole either way.
TEST(PlainFrames, SourcesThatPassThroughAndSourcesThatDoNot) {
  auto gpu = vc::gpu::GpuContext::create();
  ASSERT_TRUE(gpu) << gpu.error().to_string();
  auto compositor = vc::Compositor::create(*gpu);
  ASSERT_TRUE(compositor) << compositor.error().to_string();
  const preview::GpuSide side{&*gpu, &*compositor};

  struct Case {
    const char* file;
    bool plain;   // qualifies on what the project says
    bool direct;  // and the decoder's pictures pass
  } cases[] = {
      {"h264_aac_720p.mp4", true, true},        // HD: BT.709 on both paths
      {"unrotated_320x240.mp4", true, true},    // small: BT.601 on both paths
      {"rotated_180.mp4", true, false},         // same size, but turned on display
      {"rotated_cw90.mp4", true, false},        // stored 320x240, shown 240x320
      {"anamorphic.mp4", true, false},          // stored 360 wide, shown 512
      {"ten_bit.mp4", true, false},             // another pixel format
      {"full_range_320x240.mp4", true, false},  // full range
      {"odd_321x241.mkv", false, false},        // one row and column short of the even canvas
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    OneClip f(c.file, 12);
    const vm::Clip* clip = export_::plain_frame_clip(f.project, 4, 0.0f);
    ASSERT_EQ(clip != nullptr, c.plain);
    if (clip) {
      DecoderPool pool;
      auto picture = export_::direct_picture(f.project, pool, *clip, 4);
      ASSERT_TRUE(picture) << picture.error().to_string();
      ASSERT_EQ(*picture != nullptr, c.direct);
      if (*picture) {
        // The very picture the compositor's path decodes for this frame...
        DecoderPool other;
        auto decoded = composite::media_frame_for_clip(f.project, nullptr, other, *clip, {4, {30, 1}});
        ASSERT_TRUE(decoded) << decoded.error().to_string();
        const auto bytes = packed(picture->get());
        EXPECT_EQ(bytes, packed(*decoded));
        // ...and what the compositor makes of it, to within its conversion to
        // 8-bit RGB and back.
        composite::CompositeInputs in;
        generator_raster::TextContext text;
        in.decoder_pool = &other;
        in.text_context = &text;
        auto composited = preview::composite_export_frame(f.project, in, side, {4, {30, 1}});
        ASSERT_TRUE(composited) << composited.error().to_string();
        std::vector<std::uint8_t> yuv = composited->y;
        yuv.insert(yuv.end(), composited->u.begin(), composited->u.end());
        yuv.insert(yuv.end(), composited->v.begin(), composited->v.end());
        ASSERT_EQ(yuv.size(), bytes.size());
        const std::size_t luma = composited->y.size();
        double sum = 0, csum = 0;
        for (std::size_t i = 0; i < yuv.size(); ++i) (i < luma ? sum : csum) += std::abs(int(yuv[i]) - int(bytes[i]));
        // The compositor's path loses where the source's colours leave the RGB
        // cube (clipped) and at colour edges (chroma filtered twice); a wrong
        // plane, matrix or range on either path would be far off.
        EXPECT_LT(sum / static_cast<double>(luma), 3.0);
        EXPECT_LT(csum / static_cast<double>(yuv.size() - luma), 7.0);
      }
    }
    const vantrel_engine::testing::TempDir dir;
    auto stats = export_::export_project(f.project, dir / "out.mp4", false, {}, always);
    ASSERT_TRUE(stats) << stats.error().to_string();
    EXPECT_EQ(stats->frames, static_cast<std::uint64_t>(f.c().timeline.duration.value));
  }
}

// A frame that cannot be made half-way through (its file went away during
// the export) stops the export with that failure, from the frame thread to
// the caller, naming the clip and its file, and leaves nothing behind.
TEST(PipelinedExport, AFailureHalfWayLeavesNoFile) {
  const vantrel_engine::testing::TempDir dir;
  const fs::path doomed = dir / "doomed.mp4";
  fs::copy_file(media("unrotated_320x240.mp4"), doomed);
  OneClip f("unrotated_320x240.mp4");
  f.project.timeline.track(f.track)->name = "V1";
  auto probe = vantrel_decoder::probe_media(doomed);
  ASSERT_TRUE(probe);
  const auto gone = f.project.insert_media(vantrel_decoder::new_media_source(*probe, doomed));
  const vm::Rational r = f.project.media_source(gone)->frame_rate;
  const std::int64_t end = f.c().timeline.end_value();
  ASSERT_TRUE(f.project.add_media_clip(f.track, gone, vm::TimeRange{{0, r}, {10, r}}, {end, {30, 1}}).ok());
  std::uint64_t reached = 0;
  auto result = export_::export_project(f.project, dir / "out.mp4", false, {}, [&](std::uint64_t done, std::uint64_t) {
    reached = done;
    if (done == 1) fs::remove(doomed);
    return true;
  });
  ASSERT_FALSE(result);
  // Gone while the export read it: said as a change, naming the clip.
  EXPECT_EQ(result.error().to_string(), "export: a media file changed while it was exported: the clip at 1.0 s on V1 "
                                        "uses " + doomed.string() +
                                            ", which is gone. Relink the media or remove the clips, then export again.");
  EXPECT_EQ(reached, static_cast<std::uint64_t>(end));  // every frame before the missing clip was encoded
  EXPECT_TRUE(fs::is_empty(dir.path()));
}
