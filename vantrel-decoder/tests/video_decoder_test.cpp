#include "vantrel_decoder/video/decoder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "test_media.hpp"
#include "vantrel_common/log.hpp"

using namespace vantrel_decoder;
using namespace vantrel_decoder::video;
using vantrel_test::DecodeThreadsEnv;
using vantrel_test::media;
using vantrel_test::visible_hash;

namespace {

VideoDecoder open_ok(const std::string& name) {
  auto d = VideoDecoder::open(media(name), HwAccel::Software);
  if (!d) ADD_FAILURE() << name << ": " << d.error().to_string();
  return std::move(d).value();
}

// Every picture of the file in display order, by decoding on from the start.
std::map<std::int64_t, std::uint64_t> decode_all(const std::string& name) {
  VideoDecoder d = open_ok(name);
  std::map<std::int64_t, std::uint64_t> frames;
  std::int64_t target = d.keyframe_index().keyframes.front();
  for (;;) {
    auto f = d.frame_at(target);
    EXPECT_TRUE(f.ok()) << name;
    if (!f.ok() || !f->has_value()) break;
    frames[(*f)->pts] = visible_hash(**f);
    target = (*f)->pts + 1;
  }
  return frames;
}

}  // namespace

TEST(KeyframeIndex, ToStreamTicks) {
  struct Case {
    std::int64_t value;
    std::int32_t rate_num, rate_den, tb_num, tb_den;
    std::int64_t start, expected;
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {90, 30, 1, 1, 90000, 0, 270000},
      {-1, 7, 1, 1, 10, 0, -1},  // -10/7 truncates toward zero
      {5, 0, 1, 1, 90000, 0, 0},
      {5, 30, 0, 1, 90000, 0, 0},
      {5, 30, 1, 0, 90000, 0, 0},
      {kMax, 1, 1000, 1, 90000, 0, kMax},  // saturates
      {30, 30000, 1001, 1, 30000, 0, 30030},
      // A stream that starts 11.4 s in: source time 0 is its first timestamp.
      {0, 25, 1, 1, 90000, 1026000, 1026000},
      {25, 25, 1, 1, 90000, 1026000, 1116000},
      {kMax, 1, 1, 1, 1, 5, kMax},
  };
  for (const auto& c : cases) {
    KeyframeIndex idx;
    idx.keyframes = {0};
    idx.tb_num = c.tb_num;
    idx.tb_den = c.tb_den;
    idx.start_ticks = c.start;
    EXPECT_EQ(idx.to_stream_ticks(c.value, c.rate_num, c.rate_den), c.expected) << c.value << " @" << c.rate_num;
  }
}

TEST(KeyframeIndex, NormalisesOrderAndDuplicates) {
  EXPECT_EQ(normalise_keyframes({30, 0, 30, 60, 15, 0}), (std::vector<std::int64_t>{0, 15, 30, 60}));
}

TEST(KeyframeIndex, BuildsFromKeyPacketsOfTheVideoStream) {
  auto idx = build_keyframe_index(media("long_gop_bframes.mp4"));
  ASSERT_TRUE(idx.ok()) << idx.error().to_string();
  // 10 s at 30 fps with a keyframe every 120 pictures.
  ASSERT_EQ(idx->keyframes.size(), 3u);
  const double seconds_per_tick = double(idx->tb_num) / idx->tb_den;
  EXPECT_NEAR(idx->keyframes[1] * seconds_per_tick, 4.0, 1e-6);
  EXPECT_NEAR(idx->keyframes[2] * seconds_per_tick, 8.0, 1e-6);
}

TEST(KeyframeIndex, FallsBackToDtsAndSaysHowOften) {
  vantrel_common::log::Capture capture;
  auto idx = build_keyframe_index(media("dts_only.m2v"));
  ASSERT_TRUE(idx.ok()) << idx.error().to_string();
  EXPECT_EQ(idx->keyframes.size(), 3u);
  EXPECT_TRUE(capture.contains("some keyframes lacked PTS; fell back to DTS dts_fallbacks=3"));
}

TEST(KeyframeIndex, StreamStartIsRecorded) {
  auto mts = build_keyframe_index(media("start_offset.mts"));
  ASSERT_TRUE(mts.ok());
  // The media starts with the earlier of its streams, here the sound.
  EXPECT_LE(mts->start_ticks, mts->keyframes.front());
  EXPECT_NEAR(double(mts->start_ticks) * mts->tb_num / mts->tb_den, 11.4, 0.05);
}

// Late streams in a transport stream and a program stream: the media starts
// with the earlier one, and the picture and the sound keep their offset.
TEST(KeyframeIndex, MediaStartsWithItsEarliestStream) {
  struct Case {
    const char* file;
    double start, video_start;  // seconds, as the file stamps them
  };
  const Case cases[] = {
      {"flash_click_late.mts", 2.800000, 2.805333},
      {"flash_click_late.mpg", 0.529978, 0.540000},
      {"flash_click_late_sound.mp4", 0.0, 0.0},
  };
  for (const auto& c : cases) {
    auto idx = build_keyframe_index(media(c.file));
    ASSERT_TRUE(idx.ok()) << c.file;
    const double tick = double(idx->tb_num) / idx->tb_den;
    EXPECT_NEAR(double(idx->start_ticks) * tick, c.start, 1e-4) << c.file;
    EXPECT_NEAR(double(idx->picture_pts.front()) * tick, c.video_start, 1e-4) << c.file;
  }
}

// A steady rate is one spacing between all pictures, times rounded to a
// container's millisecond included; a phone's jitter and a screen
// recording's 60 and 5 fps are not steady.
TEST(KeyframeIndex, TellsASteadyRateFromAVaryingOne) {
  const std::pair<const char*, bool> cases[] = {
      {"h264_aac_720p.mp4", true}, {"piped_long_sound.mkv", true}, {"one_gop_bframes.ts", true},
      {"vfr_phone.mp4", false},    {"vfr_screen.mp4", false},
  };
  for (const auto& [file, steady] : cases) {
    auto idx = build_keyframe_index(media(file));
    ASSERT_TRUE(idx.ok()) << file;
    EXPECT_EQ(idx->steady_rate, steady) << file;
  }
}

// The picture on screen at a time is the last one not after it, whatever
// the spacing of the pictures; half a millisecond later still counts, for
// containers that round to the millisecond. Before the first picture the
// first one; past the last, the last while it lasts, then none.
TEST(KeyframeIndex, PictureOnScreenIsTheLastNotAfterTheTime) {
  KeyframeIndex idx;
  idx.keyframes = {0};
  idx.tb_num = 1;
  idx.tb_den = 1000;
  idx.picture_pts = {0, 17, 33, 50, 250, 450};  // 60 fps, then 5 fps
  idx.last_picture_ticks = 450;
  idx.end_ticks = 650;
  struct Case {
    std::int64_t value;
    std::int32_t rate_num, rate_den;
    std::int64_t expected;
  };
  const Case cases[] = {
      {0, 30, 1, 0},   {1, 30, 1, 33},   // 33.3 ms: the picture at 33
      {2, 30, 1, 50},  {7, 30, 1, 50},   // 233 ms: still the one at 50
      {8, 30, 1, 250}, {1, 60, 1, 17},   // 16.7 ms rounded up to 17 counts
      {14, 30, 1, 450}, {19, 30, 1, 450},  // past the last picture, while it lasts
      {20, 30, 1, 666},  // past its end: the time itself, no picture
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idx.picture_ticks(c.value, c.rate_num, c.rate_den), c.expected) << c.value << " @" << c.rate_num;
  }
  EXPECT_EQ(idx.picture_ticks_at(1.4L, 30, 1), 33);  // 46.7 ms
  EXPECT_EQ(idx.picture_ticks_at(0.9L, 30, 1), 17);  // 30 ms
  idx.start_ticks = -20;  // the sound starts 20 ms before the first picture
  EXPECT_EQ(idx.picture_ticks(0, 30, 1), 0);
}

// One second of picture and two of sound at 30 fps: past the last picture,
// while the sound plays on, that picture is the one shown; past the sound,
// no picture is. A file whose sound ends with its picture holds nothing.
TEST(KeyframeIndex, TheLastPictureStaysWhileTheSoundPlaysOn) {
  auto idx = build_keyframe_index(media("long_sound.mp4"));
  ASSERT_TRUE(idx.ok()) << idx.error().to_string();
  EXPECT_EQ(idx->picture_ticks(29, 30, 1), idx->to_stream_ticks(29, 30, 1));
  EXPECT_EQ(idx->last_picture_ticks, idx->to_stream_ticks(29, 30, 1));
  for (const std::int64_t frame : {30, 45, 59}) EXPECT_EQ(idx->picture_ticks(frame, 30, 1), idx->last_picture_ticks);
  EXPECT_EQ(idx->picture_ticks(61, 30, 1), idx->to_stream_ticks(61, 30, 1));
  auto d = VideoDecoder::open(media("long_sound.mp4"), HwAccel::Software);
  ASSERT_TRUE(d.ok()) << d.error().to_string();
  auto held = d->frame_at(idx->picture_ticks(45, 30, 1));
  ASSERT_TRUE(held.ok() && held->has_value());
  EXPECT_EQ((*held)->pts, idx->last_picture_ticks);

  auto together = build_keyframe_index(media("worker_tiny.mp4"));
  ASSERT_TRUE(together.ok());
  EXPECT_EQ(together->picture_ticks(60, 30, 1), together->to_stream_ticks(60, 30, 1));
}

TEST(VideoDecoder, RandomAccessMatchesSequentialDecoding) {
  // Long groups with B-frames, camera transport streams (searched by decoding
  // time, so a seek by a keyframe's presentation time would land after it),
  // MPEG-2, 10-bit, VP9, MPEG-4 ASP, raw MPEG-2 and Matroska: any target gives exactly the picture
  // that decoding from the start shows at that time.
  for (const std::string name :
       {"long_gop_bframes.mp4", "start_offset.mts", "one_gop_bframes.ts", "gops_bframes.m2ts",
        "mpeg2_bframes.ts", "ten_bit.mp4", "vp9_opus.webm", "mpeg4.avi", "start_offset_noedit.mp4", "dts_only.m2v",
        "odd_321x241.mkv"}) {
    SCOPED_TRACE(name);
    const auto all = decode_all(name);
    ASSERT_GT(all.size(), 20u);
    VideoDecoder d = open_ok(name);
    std::mt19937 rng(42);
    const std::int64_t lo = all.begin()->first, hi = all.rbegin()->first;
    // Each target twice in a row as well: the second answer is the held picture.
    std::vector<std::int64_t> targets = {hi, hi, lo, lo + 1, lo + 1, std::next(all.begin(), 5)->first, hi - 1, hi - 1};
    std::uniform_int_distribution<std::int64_t> pick(lo, hi);
    for (int i = 0; i < 25; ++i) targets.push_back(pick(rng));
    for (std::int64_t t : targets) {
      auto f = d.frame_at(t);
      ASSERT_TRUE(f.ok()) << t << ": " << f.error().to_string();
      ASSERT_TRUE(f->has_value()) << t;
      const auto expected = all.lower_bound(t);
      ASSERT_NE(expected, all.end());
      EXPECT_EQ((*f)->pts, expected->first) << "target " << t;
      EXPECT_EQ(visible_hash(**f), expected->second) << "target " << t;
    }
  }
}

TEST(VideoDecoder, ForwardWithinAGroupDecodesOnAndRepeatsAreHeld) {
  VideoDecoder d = open_ok("long_gop_bframes.mp4");
  vantrel_common::log::Capture capture(vantrel_common::log::Filter::parse("debug").value());
  auto count_seeks = [&] {
    int n = 0;
    for (const auto& l : capture.lines()) n += l.find("seeked to keyframe") != std::string::npos;
    return n;
  };
  const std::int64_t step = d.keyframe_index().keyframes[1] / 120;  // ticks per picture
  auto a = d.frame_at(10 * step);
  ASSERT_TRUE(a.ok() && a->has_value());
  EXPECT_EQ(count_seeks(), 1);
  auto b = d.frame_at(11 * step - 1);  // between two pictures: the later one
  ASSERT_TRUE(b.ok() && b->has_value());
  EXPECT_EQ((*b)->pts, 11 * step);
  EXPECT_EQ(count_seeks(), 1);
  auto c = d.frame_at(11 * step);  // the same picture again seeks
  ASSERT_TRUE(c.ok() && c->has_value());
  EXPECT_EQ((*c)->pts, 11 * step);
  EXPECT_EQ(count_seeks(), 2);
  // Asked for the same target again (a held frame), the picture comes back
  // without a seek, and decoding goes on from it.
  auto held = d.frame_at(11 * step);
  ASSERT_TRUE(held.ok() && held->has_value());
  EXPECT_EQ((*held)->pts, 11 * step);
  EXPECT_EQ(visible_hash(**held), visible_hash(**c));
  auto raw = d.picture_at(11 * step);
  ASSERT_TRUE(raw.ok() && *raw);
  EXPECT_EQ((*raw)->pts, 11 * step);
  auto on = d.frame_at(12 * step);
  ASSERT_TRUE(on.ok() && on->has_value());
  EXPECT_EQ((*on)->pts, 12 * step);
  EXPECT_EQ(count_seeks(), 2);
  auto next_group = d.frame_at(d.keyframe_index().keyframes[1] + 3 * step);
  ASSERT_TRUE(next_group.ok() && next_group->has_value());
  EXPECT_EQ(count_seeks(), 3);
}

TEST(VideoDecoder, ReadingInOrderDecodesOnAcrossAKeyframeAndAJumpSeeks) {
  VideoDecoder d = open_ok("long_gop_bframes.mp4");
  const auto& keys = d.keyframe_index().keyframes;
  ASSERT_GE(keys.size(), 3u);
  const std::int64_t step = keys[1] / 120;
  VideoDecoder fresh = open_ok("long_gop_bframes.mp4");
  auto sought = fresh.frame_at(keys[1]);
  ASSERT_TRUE(sought.ok() && sought->has_value());

  vantrel_common::log::Capture capture(vantrel_common::log::Filter::parse("debug").value());
  auto count_seeks = [&] {
    int n = 0;
    for (const auto& l : capture.lines()) n += l.find("seeked to keyframe") != std::string::npos;
    return n;
  };
  struct Step {
    std::int64_t target;
    int seeks;  // in all so far
  };
  for (const Step s : {Step{keys[1] - 2 * step, 1}, Step{keys[1] - step, 1},
                       Step{keys[1], 1},                          // in order across the keyframe
                       Step{keys[1] + step, 1}, Step{0, 2},       // back
                       Step{keys[2] + step, 3},                   // over a whole group
                       Step{keys[2] + 50 * step, 3}, Step{keys[2] + 51 * step, 3}}) {
    SCOPED_TRACE(s.target);
    auto f = d.frame_at(s.target);
    ASSERT_TRUE(f.ok() && f->has_value());
    EXPECT_EQ((*f)->pts, s.target);
    EXPECT_EQ(count_seeks(), s.seeks);
    if (s.target == keys[1]) {
      EXPECT_EQ(visible_hash(**f), visible_hash(**sought));
    }
  }
  // Near the next group but not reading in order: a seek is cheaper.
  auto a = d.frame_at(keys[1] + 10 * step);
  ASSERT_TRUE(a.ok() && a->has_value());
  EXPECT_EQ(count_seeks(), 4);
  auto b = d.frame_at(keys[2] - 20 * step);
  ASSERT_TRUE(b.ok() && b->has_value());
  auto c = d.frame_at(keys[2] + 3 * step);
  ASSERT_TRUE(c.ok() && c->has_value());
  EXPECT_EQ(count_seeks(), 5);
}

TEST(VideoDecoder, PastTheEndGivesNothingAndRecovers) {
  VideoDecoder d = open_ok("long_gop_bframes.mp4");
  auto end = d.frame_at(std::numeric_limits<std::int64_t>::max() / 4);
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end->has_value());
  auto again = d.frame_at(0);
  ASSERT_TRUE(again.ok() && again->has_value());
  EXPECT_EQ((*again)->pts, 0);
}

TEST(VideoDecoder, TargetBeforeTheFirstKeyframeFails) {
  VideoDecoder d = open_ok("h264_aac_720p.mp4");
  auto r = d.frame_at(-1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "unsupported: target is before the first keyframe");
  // The decoder stays usable.
  EXPECT_TRUE(d.frame_at(0).ok());
}

TEST(VideoDecoder, StartOffsetShowsTheFirstPictureAtSourceTimeZero) {
  for (const std::string name : {"start_offset.mts", "start_offset_noedit.mp4"}) {
    SCOPED_TRACE(name);
    const auto all = decode_all(name);
    VideoDecoder d = open_ok(name);
    const KeyframeIndex& idx = d.keyframe_index();
    auto first = d.frame_at(idx.to_stream_ticks(0, 25, 1));
    ASSERT_TRUE(first.ok()) << first.error().to_string();
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->pts, all.begin()->first);
    // One second in is picture 25.
    auto second = d.frame_at(idx.to_stream_ticks(25, 25, 1));
    ASSERT_TRUE(second.ok() && second->has_value());
    EXPECT_EQ((*second)->pts, std::next(all.begin(), 25)->first);
  }
}

TEST(VideoDecoder, BadInputFailsCleanly) {
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"missing.mp4", "failed to open media"},
      {"empty.mp4", "failed to open media"},
      {"random_bytes.mp4", "failed to open media"},
      {"tone_stereo_48000.wav", "unsupported: no video stream found"},
  };
  for (const auto& c : cases) {
    auto d = VideoDecoder::open(media(c.name), HwAccel::Software);
    ASSERT_FALSE(d.ok()) << c.name;
    EXPECT_EQ(d.error().to_string(), c.text) << c.name;
  }
  // A cut-off file either fails to open or decodes what it has, then ends.
  auto cut = VideoDecoder::open(media("truncated.mp4"), HwAccel::Software);
  if (cut.ok()) {
    for (std::int64_t t = 0; t < 100000; t += 3000) {
      auto f = cut->frame_at(t);
      if (!f.ok() || !f->has_value()) break;
    }
  }
}

TEST(VideoDecoder, PhoneRotationArrivesUpright) {
  VideoDecoder plain = open_ok("unrotated_320x240.mp4");
  auto stored = plain.frame_at(0);
  ASSERT_TRUE(stored.ok() && stored->has_value());
  struct Case {
    std::string name;
    int rotation_cw;
  };
  for (const Case& c : {Case{"rotated_cw90.mp4", 90}, Case{"rotated_180.mp4", 180}, Case{"rotated_ccw90.mp4", 270}}) {
    VideoDecoder d = open_ok(c.name);
    EXPECT_EQ(d.display_geometry().rotation_cw, c.rotation_cw) << c.name;
    auto f = d.frame_at(0);
    ASSERT_TRUE(f.ok() && f->has_value()) << c.name;
    const bool swapped = c.rotation_cw != 180;
    EXPECT_EQ((*f)->width, swapped ? 240u : 320u) << c.name;
    EXPECT_EQ((*f)->height, swapped ? 320u : 240u) << c.name;
    EXPECT_EQ(visible_hash(**f), visible_hash(rotate_frame(**stored, c.rotation_cw))) << c.name;
  }
  // Clockwise quarter turn: the stored top-left pixel ends up top-right.
  const VideoFrame turned = rotate_frame(**stored, 90);
  EXPECT_EQ(vantrel_test::luma(turned, 239, 0), vantrel_test::luma(**stored, 0, 0));
  EXPECT_EQ(vantrel_test::luma(turned, 0, 0), vantrel_test::luma(**stored, 0, 239));
}

TEST(VideoDecoder, AnamorphicPicturesComeOutSquarePixelled) {
  VideoDecoder d = open_ok("anamorphic.mp4");
  auto f = d.frame_at(0);
  ASSERT_TRUE(f.ok() && f->has_value());
  EXPECT_EQ((*f)->width, 512u);  // 360 x 64/45
  EXPECT_EQ((*f)->height, 288u);
  EXPECT_EQ((*f)->format, PixelLayout::Yuv420p);
}

TEST(VideoDecoder, OddSizesArePaddedWithTheirEdge) {
  VideoDecoder d = open_ok("odd_321x241.mkv");
  auto f = d.frame_at(0);
  ASSERT_TRUE(f.ok() && f->has_value()) << (f.ok() ? "" : f.error().to_string());
  const VideoFrame& v = **f;
  ASSERT_EQ(v.width, 322u);
  ASSERT_EQ(v.height, 242u);
  for (std::uint32_t y = 0; y < 241; ++y) EXPECT_EQ(vantrel_test::luma(v, 321, y), vantrel_test::luma(v, 320, y));
  for (std::uint32_t x = 0; x < 322; ++x) EXPECT_EQ(vantrel_test::luma(v, x, 241), vantrel_test::luma(v, x, 240));
}

TEST(VideoDecoder, TenBitBecomesEightBitYuv420p) {
  VideoDecoder d = open_ok("ten_bit.mp4");
  auto f = d.frame_at(0);
  ASSERT_TRUE(f.ok() && f->has_value());
  EXPECT_EQ((*f)->format, PixelLayout::Yuv420p);
  EXPECT_FALSE((*f)->full_range);
  EXPECT_EQ((*f)->pts, 0);
  EXPECT_EQ((*f)->planes[0].data.size(), (*f)->planes[0].stride * 240);
}

TEST(VideoDecoder, ThreadCountFromTheEnvironment) {
  ::setenv("VANTREL_DECODE_THREADS", "3", 1);
  VideoDecoder d = open_ok("h264_aac_720p.mp4");
  ::unsetenv("VANTREL_DECODE_THREADS");
  EXPECT_EQ(d.thread_count(), 3);
  EXPECT_EQ(d.hw_accel(), HwAccel::Software);
  auto f = d.frame_at(0);
  EXPECT_TRUE(f.ok() && f->has_value());
}

TEST(VideoDecoder, AThreadCapLowersTheCountAndKeepsThePictures) {
  // Every picture decoded in order, with frame threads or without, is the
  // picture decoding with the usual count gives.
  const auto expected = decode_all("long_gop_bframes.mp4");
  ASSERT_FALSE(expected.empty());
  const DecodeThreadsEnv six("6");
  struct Case {
    unsigned cap;
    int threads;
  };
  for (const Case c : {Case{0, 6}, Case{2, 2}, Case{1, 1}, Case{9, 6}}) {
    auto d = VideoDecoder::open(media("long_gop_bframes.mp4"), HwAccel::Software, c.cap);
    ASSERT_TRUE(d.ok()) << d.error().to_string();
    EXPECT_EQ(d->thread_count(), c.threads) << "cap " << c.cap;
    std::size_t seen = 0;
    for (const auto& [pts, hash] : expected) {
      auto f = d->frame_at(pts);
      ASSERT_TRUE(f.ok() && f->has_value()) << "cap " << c.cap << " pts " << pts;
      EXPECT_EQ((*f)->pts, pts);
      EXPECT_EQ(visible_hash(**f), hash) << "cap " << c.cap << " pts " << pts;
      ++seen;
    }
    EXPECT_EQ(seen, expected.size());
  }
}

// A seek far into a group of H.264 pictures passes over the pictures nothing
// refers to without sending them, and still lands on the picture decoding in
// order gives; a codec whose packets do not tell (MPEG-2) sends them all.
TEST(VideoDecoder, ASeekPassesOverUnreferencedPicturesUnsent) {
  struct Case {
    const char* name;
    bool withholds;
  };
  for (const Case c : {Case{"long_gop_bframes.mp4", true}, Case{"one_gop_bframes.ts", true},
                       Case{"mpeg2_bframes.ts", false}}) {
    SCOPED_TRACE(c.name);
    const auto expected = decode_all(c.name);
    ASSERT_GT(expected.size(), 10u);
    const auto [last_pts, last_hash] = *std::prev(expected.end());
    VideoDecoder d = open_ok(c.name);
    auto f = d.frame_at(last_pts);
    ASSERT_TRUE(f.ok() && f->has_value());
    EXPECT_EQ(visible_hash(**f), last_hash);
    if (c.withholds) {
      EXPECT_GT(d.withheld_packets(), 0u);
    } else {
      EXPECT_EQ(d.withheld_packets(), 0u);
    }
  }
}

TEST(VideoDecoder, FrameAtASizeIsTheFullPictureScaled) {
  // Plain 4:2:0 pictures (limited and full range) are scaled straight from the
  // decoder's buffer, the others after being made upright, square-pixelled,
  // even or 8-bit; either way the result is what scaling frame_at's picture
  // gives, down to the strides. Two sizes take turns, so the decoder's scaler
  // is made again, and the targets both seek and decode on.
  struct Case {
    const char* name;
    std::uint32_t w, h;
  };
  for (const Case c : {Case{"h264_aac_720p.mp4", 640, 360}, Case{"h264_aac_720p.mp4", 1280, 720},
                       Case{"h264_aac_720p.mp4", 1920, 1080},
                       Case{"full_range_320x240.mp4", 160, 120}, Case{"long_gop_bframes.mp4", 426, 240},
                       Case{"rotated_cw90.mp4", 120, 160}, Case{"anamorphic.mp4", 256, 144},
                       Case{"odd_321x241.mkv", 160, 120}, Case{"ten_bit.mp4", 160, 120}}) {
    SCOPED_TRACE(c.name);
    VideoDecoder full = open_ok(c.name);
    VideoDecoder sized = open_ok(c.name);
    const auto& keys = full.keyframe_index().keyframes;
    std::vector<std::int64_t> targets = {keys.back(), keys.front()};
    auto first = full.frame_at(keys.front());
    ASSERT_TRUE(first.ok() && first->has_value());
    const std::int64_t step = std::max<std::int64_t>((*first)->pts - keys.front(), 1);
    for (int i = 1; i <= 4; ++i) targets.push_back(keys.front() + i * step);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const std::uint32_t w = i % 2 ? c.w : (c.w / 4) * 2, h = i % 2 ? c.h : (c.h / 4) * 2;
      SCOPED_TRACE(::testing::Message() << "target " << targets[i] << " at " << w << "x" << h);
      auto whole = full.frame_at(targets[i]);
      ASSERT_TRUE(whole.ok() && whole->has_value());
      VideoFrame expected = **whole;
      if (expected.width != w || expected.height != h) {
        auto scaled = scale_yuv420p(expected, w, h);
        ASSERT_TRUE(scaled.ok()) << scaled.error().to_string();
        expected = std::move(*scaled);
      }
      auto got = sized.frame_at(targets[i], w, h);
      ASSERT_TRUE(got.ok()) << got.error().to_string();
      ASSERT_TRUE(got->has_value());
      const VideoFrame& g = **got;
      EXPECT_EQ(g.pts, expected.pts);
      EXPECT_EQ(g.width, w);
      EXPECT_EQ(g.height, h);
      EXPECT_EQ(g.format, PixelLayout::Yuv420p);
      EXPECT_EQ(g.full_range, expected.full_range);
      ASSERT_EQ(g.planes.size(), 3u);
      for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(g.planes[p].stride, expected.planes[p].stride) << "plane " << p;
        EXPECT_EQ(g.planes[p].data.size(), expected.planes[p].data.size()) << "plane " << p;
      }
      EXPECT_EQ(visible_hash(g), visible_hash(expected));
    }
  }
  // Past the end there is nothing, as with frame_at.
  VideoDecoder d = open_ok("h264_aac_720p.mp4");
  auto past = d.frame_at(std::numeric_limits<std::int64_t>::max() / 4, 640, 360);
  ASSERT_TRUE(past.ok());
  EXPECT_FALSE(past->has_value());
}
