#include "vantrel_decoder/ffmpeg.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
