// The video layers of a frame are decoded ahead of making them: side by side
// when they show different pictures, once when several show the same one.
// Either way each layer must hold the picture it would get decoded alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_decoder/video/scale.hpp>
#include <vantrel_engine/composite.hpp>
#include <vantrel_engine/import.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace vc = vantrel_compositor;
namespace fs = std::filesystem;
using namespace vantrel_engine;
using namespace vantrel_engine::composite;

namespace {

using vantrel_engine::testing::media;

struct Layered {
  vm::Project project = vm::Project::new_("t", 30, 1);
  std::vector<vm::ClipId> clips;

  vm::MediaId add_media(const fs::path& path) {
    auto probe = vantrel_decoder::probe_media(path);
    EXPECT_TRUE(probe) << path;
    return project.insert_media(vantrel_decoder::new_media_source(*probe, path));
  }
  // A clip on a track of its own, from `from` frames into the file.
  void layer(vm::MediaId mid, std::int64_t from, std::int64_t frames) {
    vm::Track t;
    t.id = vm::TrackId::next();
    t.kind = vm::TrackKind::Video;
    const auto track = project.timeline.push_track(t);
    const vm::Rational r = project.media_source(mid)->frame_rate;
    auto c = project.add_media_clip(track, mid, vm::TimeRange{{from, r}, {frames, r}}, {0, {30, 1}});
    ASSERT_TRUE(c.ok());
    clips.push_back(*c);
  }
};

// The visible bytes of a 4:2:0 frame, row padding left out.
std::vector<std::uint8_t> visible(const vantrel_decoder::video::VideoFrame& f) {
  std::vector<std::uint8_t> out;
  for (std::size_t p = 0; p < 3 && p < f.planes.size(); ++p) {
    const std::uint64_t cols = p == 0 ? f.width : f.width / 2, rows = p == 0 ? f.height : f.height / 2;
    for (std::uint64_t y = 0; y < rows; ++y) {
      const auto row = f.planes[p].data.begin() + static_cast<std::ptrdiff_t>(y * f.planes[p].stride);
      out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(cols));
    }
  }
  return out;
}

std::vector<std::uint8_t> planes_of(const vc::Layer& l) {
  const auto* yuv = l.content.get<vc::LayerContent::Yuv420p>();
  if (!yuv) return {};
  std::vector<std::uint8_t> out = yuv->y;
  out.insert(out.end(), yuv->u.begin(), yuv->u.end());
  out.insert(out.end(), yuv->v.begin(), yuv->v.end());
  return out;
}

}  // namespace

TEST(LayerDecode, LayersDecodedTogetherHoldWhatEachDecodesAlone) {
  Layered f;
  const auto gop = f.add_media(media("long_gop_bframes.mp4"));
  const auto small = f.add_media(media("unrotated_320x240.mp4"));
  f.layer(gop, 0, 40);     // the same picture as the third layer
  f.layer(gop, 100, 40);   // the same file further on
  f.layer(gop, 0, 40);
  f.layer(small, 0, 30);   // another file
  const CanvasSpec canvas{640, 360, {0, 0, 0}};
  DecoderPool together, alone;
  generator_raster::TextContext text;
  CompositeInputs in;
  in.decoder_pool = &together;
  in.text_context = &text;
  CompositeInputs one;
  one.decoder_pool = &alone;
  one.text_context = &text;
  // Forward, back into the same group of pictures, and across it.
  for (const std::int64_t tick : {17, 5, 6, 29, 2}) {
    SCOPED_TRACE(tick);
    const vm::RationalTime at{tick, {30, 1}};
    auto layers = composite_frame(f.project, in, at, canvas);
    ASSERT_TRUE(layers) << layers.error().to_string();
    ASSERT_EQ(layers->size(), f.clips.size());
    for (std::size_t i = 0; i < f.clips.size(); ++i) {
      auto expected = resolve_clip(f.project, one, *f.project.timeline.clip(f.clips[i]), at, canvas.width,
                                   canvas.height);
      ASSERT_TRUE(expected && *expected) << i;
      const auto want = planes_of(**expected);
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(planes_of((*layers)[i]), want) << "layer " << i;
    }
    EXPECT_EQ(planes_of((*layers)[0]), planes_of((*layers)[2]));
    EXPECT_NE(planes_of((*layers)[0]), planes_of((*layers)[1]));
  }
  // The layer whose picture the first one decodes never needed a decoder.
  EXPECT_EQ(together.decoder_count(), 3u);
  EXPECT_TRUE(together.has_decoder(f.clips[0]));
  EXPECT_FALSE(together.has_decoder(f.clips[2]));
}

// A layer whose file is gone: the preview draws it as missing media (no
// layer) and still draws the others, whichever track it is on; an export's
// frame fails, naming the clip and the file.
TEST(LayerDecode, AFileGoneIsDrawnAsMissingWhileTheOtherLayersAreDrawn) {
  for (const bool gone_on_top : {false, true}) {
    const vantrel_engine::testing::TempDir dir;
    fs::copy_file(media("long_gop_bframes.mp4"), dir / "gone.mp4");
    Layered f;
    const auto kept = f.add_media(media("long_gop_bframes.mp4"));
    const auto gone = f.add_media(dir / "gone.mp4");
    f.layer(gone_on_top ? kept : gone, 0, 20);
    f.layer(gone_on_top ? gone : kept, 0, 20);
    f.project.timeline.track(*f.project.timeline.track_of_clip(f.clips[gone_on_top ? 1 : 0]))->name = "V2";
    fs::remove(dir / "gone.mp4");
    DecoderPool pool;
    generator_raster::TextContext text;
    CompositeInputs in;
    in.decoder_pool = &pool;
    in.text_context = &text;
    std::set<vm::MediaId> unreadable;
    in.unreadable = &unreadable;
    auto layers = composite_frame(f.project, in, {3, {30, 1}}, CanvasSpec{640, 360, {0, 0, 0}});
    ASSERT_TRUE(layers) << layers.error().to_string();
    ASSERT_EQ(layers->size(), 1u) << "gone on top: " << gone_on_top;
    EXPECT_FALSE(planes_of((*layers)[0]).empty());
    EXPECT_EQ(unreadable, std::set<vm::MediaId>{gone});

    in.unreadable = nullptr;
    auto failed = composite_frame(f.project, in, {3, {30, 1}}, CanvasSpec{640, 360, {0, 0, 0}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "couldn't read " + (dir / "gone.mp4").string() +
                                              " for the clip at 0.0 s on V2: No such file or directory");
  }
}

TEST(LayerDecode, FramesAtTheCacheSizeAreTheFullPictureScaled) {
  // With a frame cache a clip's frame comes at the cache's size: scaled from
  // the decoder's picture (a plain 1080p-high file), made upright first (a
  // turned one), or as decoded (720p). Decoded and then read back from the
  // cache, it is the full-size frame scaled.
  const vantrel_engine::testing::TempDir dir;
  for (const char* name : {"portrait_1080x1920.mp4", "portrait_rotated.mp4", "h264_aac_720p.mp4"}) {
    SCOPED_TRACE(name);
    auto cache = vantrel_cache::diskcache::FrameCache::open(dir / name, 1 << 30);
    ASSERT_TRUE(cache.ok());
    auto imported = import::import_media(media(name), &*cache);
    ASSERT_TRUE(imported) << imported.error().to_string();
    Layered f;
    const auto mid = f.project.insert_media(std::move(imported).value());
    f.layer(mid, 0, 20);
    const vm::Clip& clip = *f.project.timeline.clip(f.clips.front());
    const vm::MediaSource& src = *f.project.media_source(mid);
    const auto [w, h] = cache_frame_size(src.width, src.height);
    DecoderPool sized, full;
    for (const std::int64_t tick : {7, 3, 12}) {
      SCOPED_TRACE(tick);
      const vm::RationalTime at{tick, {30, 1}};
      auto whole = media_frame_for_clip(f.project, nullptr, full, clip, at);
      ASSERT_TRUE(whole) << whole.error().to_string();
      auto expected = vantrel_decoder::video::scale_yuv420p(*whole, w, h);
      ASSERT_TRUE(expected.ok());
      auto decoded = media_frame_for_clip(f.project, &*cache, sized, clip, at);
      ASSERT_TRUE(decoded) << decoded.error().to_string();
      cache->wait_idle();
      auto cached = media_frame_for_clip(f.project, &*cache, sized, clip, at);
      ASSERT_TRUE(cached) << cached.error().to_string();
      for (const auto* got : {&*decoded, &*cached}) {
        EXPECT_EQ(got->width, w);
        EXPECT_EQ(got->height, h);
        EXPECT_EQ(got->full_range, expected->full_range);
        EXPECT_EQ(visible(*got), visible(*expected));
      }
    }
    EXPECT_GT(cache->stats().entries, 0u);
  }
}
