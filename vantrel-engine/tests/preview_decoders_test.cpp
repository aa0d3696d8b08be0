// The decoders a preview keeps open while the user moves along a long
// timeline: those of the frame on screen, and of the clips seen last only as
// far as the pool's budget goes; a frame the cache holds needs none.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/engine_media.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
using namespace vantrel_engine;
using vantrel_engine::testing::make_track;
using vantrel_engine::testing::media;
using vantrel_engine::testing::engine_in;
using vantrel_engine::testing::TempDir;

namespace {

// Two decoding threads each, whatever the machine, so what a decoder holds
// is the same everywhere.
struct TwoThreads {
  TwoThreads() { ::setenv("VANTREL_DECODE_THREADS", "2", 1); }
  ~TwoThreads() { ::unsetenv("VANTREL_DECODE_THREADS"); }
};

constexpr std::int64_t kClip = 6;  // ticks of each clip

// `tracks` tracks of `clips` clips of 6 ticks of the 720p file, one after
// another, each track's from its own part of the file (one picture shown by
// several layers is decoded once); the clips of each track in time order.
std::vector<std::vector<vm::ClipId>> cut(vm::Project& p, int tracks, int clips) {
  auto probe = vantrel_decoder::probe_media(media("h264_aac_720p.mp4"));
  EXPECT_TRUE(probe);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, media("h264_aac_720p.mp4")));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  std::vector<std::vector<vm::ClipId>> out(static_cast<std::size_t>(tracks));
  for (int k = 0; k < tracks; ++k) {
    const auto track = p.timeline.push_track(make_track(vm::TrackKind::Video));
    for (int i = 0; i < clips; ++i) {
      auto c = p.add_media_clip(track, mid, vm::TimeRange{{i * kClip + k * 20, r}, {kClip, r}}, {i * kClip, {30, 1}});
      EXPECT_TRUE(c.ok());
      out[static_cast<std::size_t>(k)].push_back(*c);
    }
  }
  return out;
}

struct Preview {
  TempDir dir;
  std::optional<Engine> engine;
  DecoderPool* pool = nullptr;

  explicit Preview(const vm::Project& p) {
    auto made = engine_in(dir);
    EXPECT_TRUE(made) << made.error().to_string();
    engine.emplace(std::move(made).value());
    engine->replace_project(p);
    pool = &dynamic_cast<EngineMedia&>(*engine->media()).decoder_pool;
  }
  void frame(std::int64_t tick) {
    auto f = engine->preview_frame({tick, {30, 1}});
    ASSERT_TRUE(f) << f.error().to_string();
  }
};

}  // namespace

// One frame in every clip of a long track, as a user stepping from clip to
// clip: the pool holds the decoder of the clip on screen and of those seen
// last within its budget (here two decoders' worth), not one for every clip
// it has passed.
TEST(PreviewDecoders, SteppingAlongManyClipsKeepsOnlyTheLatestOpen) {
  TwoThreads threads;
  vm::Project p = vm::Project::new_("t", 30, 1);
  const auto clips = cut(p, 1, 12).front();
  Preview preview(p);
  preview.frame(kClip / 2);
  ASSERT_EQ(preview.pool->decoder_count(), 1u);
  preview.pool->set_byte_budget(2 * preview.pool->held_bytes());
  for (std::size_t i = 1; i < clips.size(); ++i) {
    preview.frame(static_cast<std::int64_t>(i) * kClip + kClip / 2);
    EXPECT_LE(preview.pool->decoder_count(), 3u) << "after clip " << i;
  }
  EXPECT_LE(preview.pool->decoder_threads(), 6u);
  EXPECT_TRUE(preview.pool->has_decoder(clips.back()));
  EXPECT_TRUE(preview.pool->has_decoder(clips[clips.size() - 2]));
  for (std::size_t i = 0; i + 3 < clips.size(); ++i) EXPECT_FALSE(preview.pool->has_decoder(clips[i])) << i;
}

// A frame that shows more clips than the budget allows keeps every one of
// their decoders from frame to frame (closing one it needs would reopen and
// seek it on the next frame); once the playhead leaves them they go.
TEST(PreviewDecoders, AFrameKeepsTheDecodersItNeedsWhateverTheBudget) {
  TwoThreads threads;
  vm::Project p = vm::Project::new_("t", 30, 1);
  const auto tracks = cut(p, 3, 2);
  Preview preview(p);
  preview.frame(0);
  ASSERT_EQ(preview.pool->decoder_count(), 3u);
  preview.pool->set_byte_budget(preview.pool->held_bytes() / 3);
  for (std::int64_t t = 1; t < kClip; ++t) {
    preview.frame(t);
    for (const auto& track : tracks) EXPECT_TRUE(preview.pool->has_decoder(track[0])) << "tick " << t;
  }
  preview.frame(kClip);
  preview.frame(kClip + 1);
  for (const auto& track : tracks) {
    EXPECT_FALSE(preview.pool->has_decoder(track[0]));
    EXPECT_TRUE(preview.pool->has_decoder(track[1]));
  }
}

// A frame seen before comes from the frame cache without a decoder: going
// back over clips whose decoders were closed opens none of them again, on a
// track alone or under another.
TEST(PreviewDecoders, AFrameTheCacheHoldsOpensNoDecoder) {
  TwoThreads threads;
  for (const int tracks : {1, 2}) {
    SCOPED_TRACE(tracks);
    vm::Project p = vm::Project::new_("t", 30, 1);
    cut(p, tracks, 3);
    Preview preview(p);
    std::vector<std::vector<std::uint8_t>> first;
    for (std::int64_t t = 2; t < 3 * kClip; t += kClip) {
      auto f = preview.engine->preview_frame({t, {30, 1}});
      ASSERT_TRUE(f) << f.error().to_string();
      first.push_back(f->pixels);
    }
    preview.engine->media()->frame_cache()->wait_idle();
    preview.pool->retain({});
    for (std::int64_t t = 2, i = 0; t < 3 * kClip; t += kClip, ++i) {
      auto f = preview.engine->preview_frame({t, {30, 1}});
      ASSERT_TRUE(f) << f.error().to_string();
      EXPECT_EQ(f->pixels, first[static_cast<std::size_t>(i)]) << "tick " << t;
    }
    EXPECT_EQ(preview.pool->decoder_count(), 0u);
  }
}
