#include "vantrel_decoder/probe.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_media.hpp"

using namespace vantrel_decoder;
using vantrel_models::Rational;
using vantrel_test::media;
namespace fs = std::filesystem;

TEST(Probe, ReadsKindSizeRateAndLength) {
  struct Case {
    std::string file;
    MediaProbe expected;
  };
  const Case cases[] = {
      {"long_40s.mp4", {"h264", {10, 1}, 400, 160, 120, false, false}},
      {"h264_aac_720p.mp4", {"h264", {30000, 1001}, 90, 1280, 720, true, false}},
      {"vp9_opus.webm", {"vp9", {25, 1}, 50, 320, 240, true, false}},
      {"still.png", {"png", {1000, 1}, 5000, 640, 360, false, true}},
      {"still.jpg", {"mjpeg", {1000, 1}, 5000, 640, 360, false, true}},
      {"animated.gif", {"gif", {10, 1}, 10, 160, 120, false, false}},
      // Two seconds of sound from LAME: the encoder's delay and padding, which
      // its header declares, are not part of the length.
      {"tone_stereo_44100.mp3", {"none", {1000, 1}, 2000, 0, 0, true, false}},
      {"cover_art.mp3", {"none", {1000, 1}, 2000, 0, 0, true, false}},
      // Shown sizes: a phone clip turned upright, anamorphic pixels made square.
      {"rotated_cw90.mp4", {"h264", {30, 1}, 30, 240, 320, false, false}},
      {"anamorphic.mp4", {"h264", {25, 1}, 25, 512, 288, false, false}},
      // Pixels a scaler left all but square keep the file's own size.
      {"odd_1279x719.mp4", {"h264", {25, 1}, 5, 1279, 719, false, false}},
      // A recording of two sound tracks says which one plays.
      {"two_sound_tracks.mkv", {"h264", {25, 1}, 25, 160, 90, true, false, 2, 1, "system"}},
      {"two_sound_tracks.mp4", {"h264", {25, 1}, 25, 160, 90, true, false, 2, 1, "system"}},
      {"two_sound_tracks_unnamed.mp4", {"h264", {25, 1}, 25, 160, 90, true, false, 2, 1, ""}},
      // Photos are as large as they stand upright.
      {"photo_upright.jpg", {"mjpeg", {1000, 1}, 5000, 64, 36, false, true}},
      {"photo_orientation_3.jpg", {"mjpeg", {1000, 1}, 5000, 64, 36, false, true}},
      {"photo_orientation_6.jpg", {"mjpeg", {1000, 1}, 5000, 36, 64, false, true}},
      {"photo_orientation_8.jpg", {"mjpeg", {1000, 1}, 5000, 36, 64, false, true}},
      {"photo_orientation_2.jpg", {"mjpeg", {1000, 1}, 5000, 64, 36, false, true}},
      {"photo_orientation_4.jpg", {"mjpeg", {1000, 1}, 5000, 64, 36, false, true}},
      {"photo_orientation_5.jpg", {"mjpeg", {1000, 1}, 5000, 36, 64, false, true}},
      {"photo_orientation_7.jpg", {"mjpeg", {1000, 1}, 5000, 36, 64, false, true}},
      // A second of picture and two of sound last two seconds, however much
      // of the file the picture takes.
      {"worker_picture_short.mp4", {"h264", {30, 1}, 60, 64, 36, true, false}},
      {"long_sound.mp4", {"h264", {30, 1}, 60, 160, 90, true, false}},
      // So do they where the container gives no length and the packets tell it.
      {"piped_long_sound.mkv", {"h264", {30, 1}, 60, 64, 36, true, false}},
  };
  for (const auto& c : cases) {
    auto p = probe_media(media(c.file));
    ASSERT_TRUE(p.ok()) << c.file << ": " << p.error().to_string();
    EXPECT_EQ(p->codec, c.expected.codec) << c.file;
    EXPECT_EQ(p->rate, c.expected.rate) << c.file;
    EXPECT_EQ(p->duration, c.expected.duration) << c.file;
    EXPECT_EQ(p->width, c.expected.width) << c.file;
    EXPECT_EQ(p->height, c.expected.height) << c.file;
    EXPECT_EQ(p->has_audio, c.expected.has_audio) << c.file;
    EXPECT_EQ(p->is_still, c.expected.is_still) << c.file;
  }
}

TEST(Probe, CapitalExtensionIsStillAndFailures) {
  const vantrel_test::TempDir temp;
  const fs::path& dir = temp.path;
  fs::copy_file(media("still.png"), dir / "SHOT.PNG");
  auto upper = probe_media(dir / "SHOT.PNG");
  ASSERT_TRUE(upper.ok());
  EXPECT_TRUE(upper->is_still);
  // What a file is comes from its content: a video named like a picture is a
  // video, a picture named like text is a picture.
  fs::copy_file(media("long_40s.mp4"), dir / "clip.jpg");
  auto fake = probe_media(dir / "clip.jpg");
  ASSERT_TRUE(fake.ok());
  EXPECT_FALSE(fake->is_still);
  EXPECT_EQ(fake->duration, 400);
  auto text = probe_media(media("still_png.txt"));
  ASSERT_TRUE(text.ok()) << text.error().to_string();
  EXPECT_TRUE(text->is_still);
  EXPECT_EQ(text->duration, 5000);
  EXPECT_EQ(text->width, 640u);

  std::ofstream(dir / "only.srt") << "1\n00:00:00,000 --> 00:00:01,000\nhello\n\n";
  struct Case {
    fs::path path;
    std::string text;
  };
  const Case cases[] = {
      {media("missing.mp4"), "failed to open media"},
      {media("random_bytes.mp4"), "failed to open media"},
      {media("empty.mp4"), "failed to open media"},
      {dir / "only.srt", "unsupported: no video or audio stream found"},
      {dir, "unsupported: not a regular file"},
      // A still whose bytes are noise: no picture size can be read from it.
      {media("noise_still.png"), "unsupported: not a readable image"},
      // A picture that moves is named for what it is.
      {media("animated.webp"), "unsupported: an animated WebP cannot be read"},
  };
  for (const auto& c : cases) {
    auto p = probe_media(c.path);
    ASSERT_FALSE(p.ok()) << c.path;
    EXPECT_EQ(p.error().to_string(), c.text) << c.path;
  }
  EXPECT_EQ(probe_media(media("missing.mp4")).error().av_code(), -ENOENT);
}

TEST(Probe, StillImagePaths) {
  const std::pair<const char*, bool> cases[] = {
      {"a.png", true}, {"a.PNG", true}, {"b.Jpeg", true}, {"c.jpg", true}, {"d.webp", true},
      {"e.gif", false}, {"f.bmp", false}, {"png", false}, {"dir.png/clip", false}, {"g.png.mp4", false},
  };
  for (auto [path, still] : cases) EXPECT_EQ(is_still_image_path(path), still) << path;
}

TEST(NewMediaSource, FromEachKindOfProbe) {
  const MediaProbe video{"h264", {30000, 1001}, 299, 1920, 1080, true, false};
  const auto a = new_media_source(video, "/m/a.mp4");
  const auto b = new_media_source(MediaProbe{"png", {1000, 1}, 5000, 640, 360, false, true}, "/m/b.png");
  EXPECT_EQ(b.id.value, a.id.value + 1);
  EXPECT_EQ(a.path, fs::path("/m/a.mp4"));
  EXPECT_EQ(a.frame_rate, (Rational{30000, 1001}));
  EXPECT_EQ(a.duration.value, 299);
  EXPECT_EQ(a.duration.rate, (Rational{30000, 1001}));
  EXPECT_TRUE(a.has_audio);
  EXPECT_FALSE(a.is_image);
  EXPECT_TRUE(b.is_image);
  EXPECT_EQ(b.duration.value, 5000);
  EXPECT_EQ(b.frame_rate, (Rational{1000, 1}));
  EXPECT_EQ(b.width, 640u);
  const auto sound = new_media_source(MediaProbe{"none", {1000, 1}, -5, 0, 0, true, false}, "/m/c.mp3");
  EXPECT_EQ(sound.duration.value, 0);
  EXPECT_EQ(sound.frame_rate, (Rational{1000, 1}));
}
