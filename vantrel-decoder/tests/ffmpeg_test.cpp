#include "vantrel_decoder/ffmpeg.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "test_media.hpp"

namespace fs = std::filesystem;
using vantrel_decoder::DecodeError;
namespace ff = vantrel_decoder::ffmpeg;

namespace {

std::string media(const char* name) { return std::string(VANTREL_TEST_MEDIA_DIR) + "/" + name; }

using vantrel_test::TempDir;

}  // namespace

TEST(FfmpegOpen, OpensARegularMediaFile) {
  auto ctx = ff::open_input(media("h264_aac_720p.mp4"));
  ASSERT_TRUE(ctx.ok()) << ctx.error().to_string();
  EXPECT_GE((*ctx)->nb_streams, 2u);
}

TEST(FfmpegOpen, RefusesWhatIsNotARegularFileBeforeFfmpegSeesIt) {
  TempDir dir;
  const std::string fifo = (dir.path / "pipe.mp4").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO with no writer would block FFmpeg's open for ever; refusing it
  // returns at once.
  for (const std::string& path : {fifo, dir.path.string(), std::string("/dev/zero")}) {
    auto r = ff::open_input(path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error(), DecodeError::unsupported("not a regular file")) << path;
    EXPECT_EQ(r.error().to_string(), "unsupported: not a regular file");
  }
}

TEST(FfmpegOpen, BadFilesFailAsOpenErrors) {
  TempDir dir;
  const std::string unreadable = (dir.path / "locked.mp4").string();
  fs::copy_file(media("h264_aac_720p.mp4"), unreadable);
  fs::permissions(unreadable, fs::perms::none);
  const bool root = ::geteuid() == 0;

  for (const std::string& path :
       {media("missing.mp4"), media("empty.mp4"), media("random_bytes.mp4"), unreadable}) {
    if (path == unreadable && root) continue;  // root reads any file
    auto r = ff::open_input(path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error().kind(), DecodeError::Kind::Open) << path;
    EXPECT_EQ(r.error().to_string(), "failed to open media");
    EXPECT_NE(r.error().av_code(), 0);
  }
  auto missing = ff::open_input(media("missing.mp4"));
  EXPECT_EQ(missing.error().av_code(), AVERROR(ENOENT));
}

TEST(FfmpegOpen, NamesThatLookLikeProtocolsStayLocalPaths) {
  TempDir dir;
  // Relative names that FFmpeg would otherwise read as a protocol prefix.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path);
  fs::copy_file(media("h264_aac_720p.mp4"), dir.path / "concat:clip.mp4");
  auto ok = ff::open_input("concat:clip.mp4");
  EXPECT_TRUE(ok.ok());
  // A network address is not a local file and never reaches a socket.
  auto net = ff::open_input("http://127.0.0.1:9/clip.mp4");
  fs::current_path(cwd);
  ASSERT_FALSE(net.ok());
  EXPECT_EQ(net.error().kind(), DecodeError::Kind::Open);
}

TEST(FfmpegOpen, OpensNamesThatAreNotTextButRefusesANul) {
  // File names are bytes; one that is not valid UTF-8 is still a file.
  auto r = ff::open_input(media("name-\xff\xfe.ts"));
  EXPECT_TRUE(r.ok()) << r.error().to_string();
  // Everything up to the NUL names a real file, which must not be opened instead.
  auto nul = ff::open_input(media("h264_aac_720p.mp4") + std::string("\0.evil", 6));
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().to_string(), "unsupported: path contains a NUL character");
}

TEST(FfmpegUtf8, Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain.mp4", true},
      {"caf\xc3\xa9.mp4", true},              // é
      {"\xe2\x82\xac", true},                  // €
      {"\xf0\x9f\x8e\xac", true},              // 🎬
      {"\xc3", false},                         // cut short
      {"\xc0\xaf", false},                     // overlong "/"
      {"\xed\xa0\x80", false},                 // surrogate
      {"\xf4\x90\x80\x80", false},             // beyond U+10FFFF
      {"\x80", false},                         // stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(ff::is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(DecodeErrorText, DisplayTexts) {
  EXPECT_EQ(DecodeError::open(AVERROR_EOF).to_string(), "failed to open media");
  EXPECT_EQ(DecodeError::demux(AVERROR_EOF).to_string(), "demuxer read failed");
  EXPECT_EQ(DecodeError::decode(AVERROR(EINVAL)).to_string(), "decode failed");
  EXPECT_EQ(DecodeError::unsupported("no video stream found").to_string(),
            "unsupported: no video stream found");
  EXPECT_EQ(DecodeError::hardware_unavailable("qsv").to_string(),
            "hardware acceleration unavailable: qsv");
  EXPECT_EQ(DecodeError::demux(AVERROR_EOF).detail(), "End of file");
}

TEST(FfmpegH264, NalLengthSizeFromExtradata) {
  // avcC records with 4- and 2-byte lengths and one cut short; none; start
  // codes long and short; neither.
  const std::pair<std::vector<std::uint8_t>, int> cases[] = {
      {{1, 0x64, 0, 0x1f, 0xff, 0xe1, 0}, 4}, {{1, 0x64, 0, 0x1f, 0xfd, 0xe1, 0}, 2}, {{1, 0x64, 0, 0x1f, 0xff}, -1},
      {{}, 0}, {{0, 0, 0, 1, 0x67, 0x64}, 0}, {{0, 0, 1, 0x67}, 0}, {{2, 0, 0, 1}, -1},
  };
  for (const auto& [extradata, size] : cases) EXPECT_EQ(ff::h264_nal_length_size(extradata), size) << extradata.size();
}

TEST(FfmpegH264, UnreferencedPacketsByTheirNalUnits) {
  using Bytes = std::vector<std::uint8_t>;
  // NAL header bytes: 0x01 non-reference slice, 0x21/0x41 reference slices,
  // 0x65 IDR, 0x05 IDR marked non-reference, 0x09 delimiter, 0x0c filler,
  // 0x06 supplemental information, 0x81 forbidden bit set.
  struct Case {
    const char* what;
    Bytes packet;
    int framing;
    bool unreferenced;
  };
  const Case cases[] = {
      {"one non-reference slice", {0, 0, 0, 3, 0x01, 0x9a, 0x10}, 4, true},
      {"delimiter, slice and filler", {0, 0, 0, 2, 0x09, 0xf0, 0, 0, 0, 2, 0x01, 0x9a, 0, 0, 0, 2, 0x0c, 0xff}, 4, true},
      {"two-byte lengths", {0, 2, 0x09, 0xf0, 0, 3, 0x01, 0x9a, 0x10}, 2, true},
      {"one-byte lengths", {3, 0x01, 0x9a, 0x10}, 1, true},
      {"reference slice", {0, 0, 0, 3, 0x21, 0x9a, 0x10}, 4, false},
      {"reference slice after a non-reference one", {0, 0, 0, 2, 0x01, 0x9a, 0, 0, 0, 2, 0x41, 0x9a}, 4, false},
      {"supplemental information", {0, 0, 0, 2, 0x06, 0x05, 0, 0, 0, 2, 0x01, 0x9a}, 4, false},
      {"IDR", {0, 0, 0, 2, 0x65, 0x88}, 4, false},
      {"IDR marked non-reference", {0, 0, 0, 2, 0x05, 0x88}, 4, false},
      {"forbidden bit", {0, 0, 0, 2, 0x81, 0x9a}, 4, false},
      {"delimiter alone", {0, 0, 0, 2, 0x09, 0xf0}, 4, false},
      {"length past the end", {0, 0, 0, 9, 0x01, 0x9a}, 4, false},
      {"zero length", {0, 0, 0, 0, 0, 0, 0, 2, 0x01, 0x9a}, 4, false},
      {"length field cut short", {0, 0, 0, 2, 0x01, 0x9a, 0, 0}, 4, false},
      {"empty", {}, 4, false},
      {"start codes", {0, 0, 0, 1, 0x09, 0xf0, 0, 0, 1, 0x01, 0x9a, 0, 0, 3, 0, 0x10, 0}, 0, true},
      {"start codes, reference slice", {0, 0, 0, 1, 0x09, 0xf0, 0, 0, 0, 1, 0x21, 0x9a}, 0, false},
      {"start codes, supplemental information", {0, 0, 1, 0x06, 0x05, 0, 0, 1, 0x01, 0x9a}, 0, false},
      {"no start code first", {0x01, 0x9a, 0, 0, 1, 0x01, 0x9a}, 0, false},
      {"start codes read by length", {0, 0, 0, 1, 0x01, 0x9a}, 4, false},
      {"unknown framing", {0, 0, 0, 3, 0x01, 0x9a, 0x10}, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ff::h264_packet_is_unreferenced(c.packet, c.framing), c.unreferenced) << c.what;
  }
}

namespace {

// The pictures a whole H.264 file decodes to, in order, each as its time and a
// hash of its visible bytes, with non-reference pictures skipped by the codec;
// `withhold` keeps the packets the helper marks from the codec altogether.
std::vector<std::pair<std::int64_t, std::uint64_t>> skipping_decode(const std::string& path, int threads,
                                                                    bool withhold, int* withheld) {
  std::vector<std::pair<std::int64_t, std::uint64_t>> out;
  auto fmt = ff::open_input(path);
  if (!fmt) {
    ADD_FAILURE() << path;
    return out;
  }
  const int stream = av_find_best_stream(fmt->get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodecParameters* par = (*fmt)->streams[stream]->codecpar;
  const int framing = ff::h264_nal_length_size({par->extradata, static_cast<std::size_t>(par->extradata_size)});
  ff::CodecContextPtr codec(avcodec_alloc_context3(nullptr));
  avcodec_parameters_to_context(codec.get(), par);
  codec->thread_count = threads;
  codec->thread_type = threads > 1 ? FF_THREAD_FRAME : 0;
  codec->skip_frame = AVDISCARD_NONREF;
  if (avcodec_open2(codec.get(), avcodec_find_decoder(par->codec_id), nullptr) < 0) {
    ADD_FAILURE() << path;
    return out;
  }
  ff::FramePtr picture = ff::make_frame();
  auto drain = [&] {
    while (avcodec_receive_frame(codec.get(), picture.get()) == 0) {
      std::uint64_t h = 1469598103934665603ull;
      for (int p = 0; p < 3; ++p) {
        const int w = p == 0 ? picture->width : picture->width / 2, rows = p == 0 ? picture->height : picture->height / 2;
        for (int y = 0; y < rows; ++y) {
          for (int x = 0; x < w; ++x) h = (h ^ picture->data[p][y * picture->linesize[p] + x]) * 1099511628211ull;
        }
      }
      out.emplace_back(picture->best_effort_timestamp, h);
    }
  };
  ff::PacketPtr pkt = ff::make_packet();
  while (ff::read_packet(fmt->get(), pkt.get()) == 0) {
    if (pkt->stream_index == stream) {
      const bool marked = ff::h264_packet_is_unreferenced({pkt->data, static_cast<std::size_t>(pkt->size)}, framing);
      EXPECT_FALSE(marked && (pkt->flags & AV_PKT_FLAG_KEY)) << path << " at " << pkt->pts;
      *withheld += marked;
      if (!(withhold && marked)) {
        EXPECT_GE(avcodec_send_packet(codec.get(), pkt.get()), 0);
        drain();
      }
    }
    av_packet_unref(pkt.get());
  }
  avcodec_send_packet(codec.get(), nullptr);
  drain();
  return out;
}

}  // namespace

TEST(FfmpegH264, WithholdingUnreferencedPacketsGivesTheCodecsOwnPictures) {
  // What the codec shows while it skips non-reference pictures is the same,
  // picture for picture and byte for byte, when the packets it would skip
  // never reach it: in both framings, on one thread and on several.
  for (const char* name : {"long_gop_bframes.mp4", "one_gop_bframes.ts"}) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(name) + ", threads " + std::to_string(threads));
      int marked = 0, again = 0;
      const auto sent = skipping_decode(media(name), threads, false, &marked);
      const auto withheld = skipping_decode(media(name), threads, true, &again);
      EXPECT_GT(marked, 0);
      EXPECT_GT(sent.size(), 10u);
      EXPECT_EQ(sent, withheld);
    }
  }
}
