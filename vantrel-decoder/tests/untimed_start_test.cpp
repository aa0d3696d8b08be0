// Matroska files whose first packets carry no timestamps, as some muxers write
// the start of a file: every picture ffmpeg decodes from them has its own
// frame, in the order it is decoded, and the media keeps its whole length.

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_media.hpp"
#include "untimed_blocks.hpp"
#include "vantrel_decoder/probe.hpp"
#include "vantrel_decoder/video/decoder.hpp"
#include "vantrel_decoder/video/keyframe_indexer.hpp"
#include "vantrel_decoder/video/strip.hpp"
#include "vantrel_decoder/video/thumbnail.hpp"

using namespace vantrel_decoder;
using namespace vantrel_decoder::video;
using vantrel_test::TempDir;
using vantrel_test::visible_hash;

namespace {

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// Video packets the demuxer hands out without a time, before the first timed one.
int untimed_packets_at_start(const std::string& path) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return -1;
  avformat_find_stream_info(fmt, nullptr);
  const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  int n = 0;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    const bool timed = pkt->pts != AV_NOPTS_VALUE || pkt->dts != AV_NOPTS_VALUE;
    const bool video = pkt->stream_index == v;
    av_packet_unref(pkt);
    if (!video) continue;
    if (timed) break;
    ++n;
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return n;
}

struct Case {
  const char* name;
  const char* encode;  // ffmpeg options for the video (and sound)
  std::int64_t cut_ms;
  int untimed;  // video packets left without a time
};

class UntimedStart : public ::testing::TestWithParam<Case> {};

TEST_P(UntimedStart, EveryPictureHasItsOwnFrameAndTheMediaItsLength) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string timed = (dir / "timed.mkv").string(), untimed = (dir / "untimed.mkv").string();
  const std::string make = std::string("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                                       "testsrc2=size=160x90:rate=30:duration=10 ") +
                           c.encode + " -threads 1 '" + timed + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  ASSERT_EQ(vantrel_test::write_untimed_start(timed, untimed, c.cut_ms), c.untimed);
  // The fixture is what it claims: its first packets reach a reader untimed,
  // and ffmpeg still decodes every picture.
  ASSERT_EQ(untimed_packets_at_start(untimed), c.untimed);
  ASSERT_EQ(run("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 '" +
                untimed + "'"),
            "300\n");

  auto probe = probe_media(untimed);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->rate.num, 30);
  EXPECT_EQ(probe->rate.den, 1);
  EXPECT_EQ(probe->duration, 300);

  auto index = shared_keyframe_index(untimed);
  ASSERT_TRUE(index);
  auto timed_index = shared_keyframe_index(timed);
  ASSERT_TRUE(timed_index);
  EXPECT_EQ((*index)->picture_pts.size(), 300u);
  EXPECT_EQ((*index)->untimed_lead.size(), static_cast<std::size_t>(c.untimed));
  EXPECT_EQ((*index)->keyframes.size(), (*timed_index)->keyframes.size());

  // Each frame shows the very picture the same stream with its times shows:
  // read in order, then sought to out of order (into the untimed start from
  // later on, and across its keyframes).
  auto a = VideoDecoder::open(untimed, HwAccel::Software);
  ASSERT_TRUE(a) << a.error().message();
  auto b = VideoDecoder::open(timed, HwAccel::Software);
  ASSERT_TRUE(b) << b.error().message();
  std::vector<std::int64_t> frames;
  for (std::int64_t i = 0; i < 300; ++i) frames.push_back(i);
  for (std::int64_t i : {250, 45, 0, 59, 31, 200, 29, 30, 60, 1}) frames.push_back(i);
  std::uint64_t previous = 0;
  for (std::size_t n = 0; n < frames.size(); ++n) {
    const std::int64_t i = frames[n];
    auto fa = a->frame_at((*index)->picture_ticks(i, 30, 1));
    auto fb = b->frame_at((*timed_index)->picture_ticks(i, 30, 1));
    ASSERT_TRUE(fa && *fa) << "frame " << i;
    ASSERT_TRUE(fb && *fb) << "frame " << i;
    const std::uint64_t h = visible_hash(**fa);
    EXPECT_EQ(h, visible_hash(**fb)) << "frame " << i;
    if (n > 0 && n < 300) {
      EXPECT_NE(h, previous) << "frame " << i << " repeats the one before";
    }
    previous = h;
  }

  // The media card's poster and the timeline's strip tiles inside the untimed
  // start show the pictures of those times too, not the first timed one.
  auto poster = extract_thumbnail(untimed, 160, 90);
  ASSERT_TRUE(poster.ok()) << poster.error().to_string();
  auto timed_poster = extract_thumbnail(timed, 160, 90);
  ASSERT_TRUE(timed_poster.ok()) << timed_poster.error().to_string();
  EXPECT_EQ(poster->pixels, timed_poster->pixels);
  const std::vector<double> times = {0.0, 0.5, 1.2, 1.9, 0.3, 2.5, 1.0, 1.45, 8.0};
  auto tiles_of = [&](const std::string& file) {
    std::vector<std::vector<std::uint8_t>> tiles(times.size());
    auto done = extract_strip(file, times, 160, 90, [&](std::size_t i, RgbaImage image) {
      if (i < tiles.size()) tiles[i] = std::move(image.pixels);
    });
    EXPECT_TRUE(done.ok()) << (done.ok() ? "" : done.error().to_string());
    return tiles;
  };
  const auto tiles = tiles_of(untimed), timed_tiles = tiles_of(timed);
  for (std::size_t i = 0; i < times.size(); ++i) {
    EXPECT_FALSE(tiles[i].empty()) << "tile at " << times[i] << " s";
    EXPECT_EQ(tiles[i], timed_tiles[i]) << "tile at " << times[i] << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Matroska, UntimedStart,
    ::testing::Values(
        // Two groups of pictures with B-frames, the sound timed throughout.
        Case{"bframes_with_sound",
             "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -c:v libx264 -g 30 -pix_fmt yuv420p "
             "-c:a pcm_s16le",
             2000, 60},
        // The times start in the middle of a group.
        Case{"mid_group", "-c:v libx264 -g 30 -bf 0 -pix_fmt yuv420p", 1500, 45}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
