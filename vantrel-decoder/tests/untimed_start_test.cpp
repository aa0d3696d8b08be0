// Matroska files whose first packets carry no timestamps, as some muxers write
// the start of a file: every picture ffmpeg decodes from them has its own
// frame, in the order it is decoded, and the media keeps its whole length.

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_media.hpp"
#include "vantrel_decoder/probe.hpp"
#include "vantrel_decoder/video/decoder.hpp"
#include "vantrel_decoder/video/keyframe_indexer.hpp"

using namespace vantrel_decoder;
using namespace vantrel_decoder::video;
using vantrel_test::TempDir;
using vantrel_test::visible_hash;

namespace {

// Clears the times of the Matroska blocks due before `cut_ms`: a block's time
// is its cluster's plus a signed 16-bit offset, and an offset that would put it
// before 0 leaves the demuxer without a time for it. Only the first track's
// (the video's) blocks are cleared; returns how many were.
class UntimeBlocks {
 public:
  UntimeBlocks(std::vector<std::uint8_t>& bytes, std::int64_t cut_ms) : d_(bytes), cut_(cut_ms) {}
  int run() {
    walk(0, d_.size());
    return cleared_;
  }

 private:
  std::size_t length(std::size_t p) const {
    std::size_t l = 1;
    for (std::uint8_t m = 0x80; m && !(d_[p] & m); m >>= 1) ++l;
    return l;
  }
  std::uint64_t id(std::size_t p, std::size_t l) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < l; ++i) v = v << 8 | d_[p + i];
    return v;
  }
  std::uint64_t size(std::size_t p, std::size_t l) const {
    std::uint64_t v = d_[p] & ((0x100u >> l) - 1);
    for (std::size_t i = 1; i < l; ++i) v = v << 8 | d_[p + i];
    return v;
  }
  void walk(std::size_t p, std::size_t end) {
    while (p < end) {
      const std::size_t il = length(p), sl = length(p + il);
      const std::uint64_t element = id(p, il), n = size(p + il, sl);
      const std::size_t body = p + il + sl;
      if (element == 0x18538067 || element == 0x1F43B675 || element == 0xA0) {  // segment, cluster, block group
        if (element == 0x1F43B675) cluster_ms_ = 0;
        walk(body, std::min<std::size_t>(body + n, d_.size()));
      } else if (element == 0xE7) {  // the cluster's time
        cluster_ms_ = static_cast<std::int64_t>(id(body, n));
      } else if (element == 0xA3 || element == 0xA1) {  // simple block, block
        const std::size_t at = body + length(body);
        const bool video = size(body, length(body)) == 1;  // the first track
        const auto offset = static_cast<std::int16_t>(d_[at] << 8 | d_[at + 1]);
        if (video && cluster_ms_ + offset < cut_) {
          d_[at] = 0x80;
          d_[at + 1] = 0x00;
          ++cleared_;
        }
      }
      p = body + n;
    }
  }
  std::vector<std::uint8_t>& d_;
  std::int64_t cut_;
  std::int64_t cluster_ms_ = 0;
  int cleared_ = 0;
};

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
  {
    std::ifstream in(timed, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(UntimeBlocks(bytes, c.cut_ms).run(), c.untimed);
    std::ofstream(untimed, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
  }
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
