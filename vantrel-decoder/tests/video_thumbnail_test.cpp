#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <span>
#include <vector>

#include "test_media.hpp"
#include "../../tests/support/exif_photo.hpp"
#include "vantrel_decoder/video/scale.hpp"
#include "vantrel_decoder/video/strip.hpp"
#include "vantrel_decoder/video/thumbnail.hpp"

using namespace vantrel_decoder;
using namespace vantrel_decoder::video;
using vantrel_test::media;

namespace {

std::vector<std::pair<std::size_t, RgbaImage>> strip(const std::string& name, std::vector<double> times,
                                                     std::uint32_t w = 64, std::uint32_t h = 48) {
  std::vector<std::pair<std::size_t, RgbaImage>> out;
  auto r = extract_strip(media(name), times, w, h, [&](std::size_t i, RgbaImage img) { out.emplace_back(i, std::move(img)); });
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
  return out;
}

bool same(const RgbaImage& a, const RgbaImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

TEST(ScaleToRgbaFit, FitsIntoTheBoxWithoutEnlarging) {
  struct Case {
    int w, h;
    DisplayGeometry g;
    std::uint32_t ow, oh;
  };
  const Case cases[] = {
      {400, 100, {}, 256, 64},
      {100, 50, {}, 100, 50},
      {3000, 1, {}, 256, 1},
      {320, 240, {90, {1, 1}}, 96, 128},   // shown 240x320
      {360, 288, {0, {64, 45}}, 160, 90},  // shown 512x288
  };
  for (const auto& c : cases) {
    ffmpeg::FramePtr f = ffmpeg::make_frame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = c.w;
    f->height = c.h;
    ASSERT_EQ(av_frame_get_buffer(f.get(), 32), 0);
    for (int p = 0; p < 3 && f->buf[p]; ++p) std::memset(f->buf[p]->data, 128, f->buf[p]->size);
    const std::uint32_t bw = c.g.rotation_cw ? 128 : (c.g.square_pixels() ? 256 : 160);
    const std::uint32_t bh = c.g.rotation_cw ? 128 : (c.g.square_pixels() ? 128 : 160);
    auto img = scale_to_rgba_fit(f.get(), bw, bh, c.g);
    ASSERT_TRUE(img.ok()) << c.w << "x" << c.h;
    EXPECT_EQ(img->width, c.ow) << c.w << "x" << c.h;
    EXPECT_EQ(img->height, c.oh) << c.w << "x" << c.h;
    EXPECT_EQ(img->pixels.size(), std::size_t(c.ow) * c.oh * 4);
  }
  ffmpeg::FramePtr empty = ffmpeg::make_frame();
  EXPECT_EQ(scale_to_rgba_fit(empty.get(), 10, 10).error().to_string(), "unsupported: zero video dimensions");
}

TEST(Thumbnail, PosterComesFromTheKeyframeBeforeATenthOfTheLength) {
  // 40 s: the poster target is min(4 s, 3 s); the keyframe at or before it is at 2 s.
  auto poster = extract_thumbnail(media("long_40s.mp4"), 64, 48);
  ASSERT_TRUE(poster.ok()) << poster.error().to_string();
  const auto at2 = strip("long_40s.mp4", {2.0});
  const auto at0 = strip("long_40s.mp4", {0.0});
  ASSERT_EQ(at2.size(), 1u);
  EXPECT_TRUE(same(*poster, at2[0].second));
  EXPECT_FALSE(same(*poster, at0[0].second));

  auto rotated = extract_thumbnail(media("rotated_cw90.mp4"), 256, 256);
  ASSERT_TRUE(rotated.ok());
  EXPECT_EQ(rotated->width, 192u);
  EXPECT_EQ(rotated->height, 256u);
}

TEST(Thumbnail, Refusals) {
  EXPECT_EQ(extract_thumbnail(media("long_40s.mp4"), 0, 10).error().to_string(),
            "unsupported: zero thumbnail dimensions");
  EXPECT_EQ(extract_thumbnail(media("tone_stereo_48000.wav"), 10, 10).error().to_string(),
            "unsupported: no video stream found");
  EXPECT_EQ(extract_thumbnail(media("random_bytes.mp4"), 10, 10).error().to_string(), "failed to open media");
}

TEST(StillImage, DecodesThroughTheSamePath) {
  for (const std::string name : {"still.png", "still.jpg", "still.webp"}) {
    auto small = decode_image_rgba(media(name), 256, 256);
    ASSERT_TRUE(small.ok()) << name << ": " << small.error().to_string();
    EXPECT_EQ(small->width, 256u) << name;
    EXPECT_EQ(small->height, 144u) << name;
    auto full = decode_image_rgba(media(name), 4096, 4096);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->width, 640u);
    EXPECT_EQ(full->height, 360u);
  }
  EXPECT_EQ(decode_image_rgba(media("still.png"), 0, 5).error().to_string(),
            "unsupported: zero image dimensions requested");
  EXPECT_EQ(decode_image_rgba(media("tone_mono_44100.flac"), 5, 5).error().to_string(),
            "unsupported: no decodable picture in image file");
  EXPECT_EQ(decode_image_rgba(media("empty.mp4"), 5, 5).error().to_string(), "failed to open media");
}

TEST(Strip, DeliversInTimeOrderWithListIndexes) {
  const auto tiles = strip("long_40s.mp4", {5.0, 1.0, 1.0});
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].first, 1u);
  EXPECT_EQ(tiles[1].first, 2u);
  EXPECT_EQ(tiles[2].first, 0u);
  EXPECT_TRUE(same(tiles[0].second, tiles[1].second));
  EXPECT_EQ(tiles[0].second.width, 64u);
  EXPECT_EQ(tiles[0].second.height, 48u);
}

TEST(Strip, EachTileMatchesTheTimeAlone) {
  // Close times decode on, far times seek: either way a tile is what that
  // time gives on its own.
  const std::vector<double> times = {0.3, 0.5, 1.9, 2.0, 2.05, 7.5, 18.0, 30.1, 39.0};
  const auto together = strip("long_40s.mp4", times);
  ASSERT_EQ(together.size(), times.size());
  for (const auto& [index, image] : together) {
    const auto alone = strip("long_40s.mp4", {times[index]});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(same(image, alone[0].second)) << times[index];
  }
  // Neighbouring pictures differ (the test pattern counts time).
  EXPECT_FALSE(same(together[0].second, together[2].second));
}

TEST(Strip, OutOfRangeTimesAreClamped) {
  const auto neg = strip("long_40s.mp4", {-3.0});
  const auto zero = strip("long_40s.mp4", {0.0});
  ASSERT_EQ(neg.size(), 1u);
  EXPECT_TRUE(same(neg[0].second, zero[0].second));
  const auto beyond = strip("long_40s.mp4", {1000.0});
  const auto last = strip("long_40s.mp4", {39.95});
  ASSERT_EQ(beyond.size(), 1u);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(same(beyond[0].second, last[0].second));
}

// One second of picture and two of sound: the tiles past the last picture,
// while the sound plays on, show that picture, as the preview holds it; so
// do those of a file whose length only its packets tell.
TEST(Strip, PastTheLastPictureItStaysWhileTheSoundPlaysOn) {
  for (const char* file : {"worker_picture_short.mp4", "piped_long_sound.mkv"}) {
    // The last picture: at 0.967 s, and at 0.988 s in the piped file, whose
    // sound starts 21 ms before its picture.
    const auto tiles = strip(file, {0.5, 0.99, 1.0, 1.5, 1.95}, 64, 36);
    ASSERT_EQ(tiles.size(), 5u) << file;
    EXPECT_FALSE(same(tiles[0].second, tiles[1].second)) << file;
    for (std::size_t i = 2; i < tiles.size(); ++i) EXPECT_TRUE(same(tiles[1].second, tiles[i].second)) << file << " " << i;
  }
}

TEST(Strip, StartOffsetCountsFromTheFirstPicture) {
  const auto tiles = strip("start_offset.mts", {0.0, 1.0});
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_FALSE(same(tiles[0].second, tiles[1].second));
}

TEST(Strip, RefusalsAndEmptyList) {
  int calls = 0;
  auto cb = [&](std::size_t, RgbaImage) { ++calls; };
  EXPECT_TRUE(extract_strip(media("missing.mp4"), {}, 10, 10, cb).ok());  // nothing to do, no file access
  EXPECT_EQ(extract_strip(media("long_40s.mp4"), {1.0}, 10, 0, cb).error().to_string(),
            "unsupported: zero strip dimensions");
  EXPECT_EQ(extract_strip(media("missing.mp4"), {1.0}, 10, 10, cb).error().to_string(), "failed to open media");
  EXPECT_EQ(calls, 0);
}

namespace {

// The stored photo (64x36): blue, a red corner at its top left, a green one at
// its top right. The mark a point shown at (a, b), as fractions of the shown
// width and height, comes from when Exif Orientation `o` is shown upright.
char stored_mark(int o, double a, double b) {
  double u = a, v = b;  // where in the stored picture, as fractions
  switch (o) {
    case 2: u = 1 - a; break;
    case 3: u = 1 - a, v = 1 - b; break;
    case 4: v = 1 - b; break;
    case 5: u = b, v = a; break;
    case 6: u = b, v = 1 - a; break;
    case 7: u = 1 - b, v = 1 - a; break;
    case 8: u = 1 - b, v = a; break;
    default: break;
  }
  if (v < 1.0 / 3 && u < 0.25) return 'r';
  if (v < 1.0 / 3 && u > 0.75) return 'g';
  return 'b';
}

char mark_of(const std::uint8_t* rgb) {
  const auto hi = [](int c) { return c > 170; };
  const auto lo = [](int c) { return c < 90; };
  if (hi(rgb[0]) && lo(rgb[1]) && lo(rgb[2])) return 'r';
  if (lo(rgb[0]) && hi(rgb[1]) && lo(rgb[2])) return 'g';
  if (lo(rgb[0]) && lo(rgb[1]) && hi(rgb[2])) return 'b';
  return '?';
}

// The marks of an RGBA picture at nine points clear of the marks' edges,
// against those the orientation puts there.
void expect_upright(const RgbaImage& image, int o, const char* what) {
  for (const double a : {0.1, 0.5, 0.9}) {
    for (const double b : {0.1, 0.5, 0.9}) {
      const auto x = static_cast<std::uint32_t>(a * image.width), y = static_cast<std::uint32_t>(b * image.height);
      EXPECT_EQ(mark_of(image.pixels.data() + (std::size_t(y) * image.width + x) * 4), stored_mark(o, a, b))
          << what << " at (" << a << ", " << b << ")";
    }
  }
}

}  // namespace

// Every Exif Orientation stands upright, the four mirrored ones included, and
// the picture is as large as it stands: the still itself pixel for pixel (the
// stored picture moved as the orientation says), the media card's poster and
// a timeline strip's tile.
TEST(StillImage, APhotoStandsUprightByEachOrientation) {
  auto stored = decode_image_rgba(media("photo_upright.jpg"), 256, 256);
  ASSERT_TRUE(stored.ok()) << stored.error().to_string();
  ASSERT_EQ(std::pair(stored->width, stored->height), std::pair(64u, 36u));
  expect_upright(*stored, 1, "as stored");
  for (int o = 2; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    const std::string file = "photo_orientation_" + std::to_string(o) + ".jpg";
    const bool turned = o >= 5;
    const std::uint32_t w = turned ? 36 : 64, h = turned ? 64 : 36;
    auto image = decode_image_rgba(media(file), 256, 256);
    ASSERT_TRUE(image.ok()) << image.error().to_string();
    ASSERT_EQ(std::pair(image->width, image->height), std::pair(w, h));
    expect_upright(*image, o, "still");
    std::size_t moved_wrong = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        // The stored pixel the orientation shows at (x, y), by the same
        // mapping as stored_mark's, on whole pixels.
        const std::uint32_t rx = w - 1 - x, by = h - 1 - y;
        std::uint32_t sx = x, sy = y;
        switch (o) {
          case 2: sx = rx; break;
          case 3: sx = rx, sy = by; break;
          case 4: sy = by; break;
          case 5: sx = y, sy = x; break;
          case 6: sx = y, sy = rx; break;
          case 7: sx = by, sy = rx; break;
          case 8: sx = by, sy = x; break;
        }
        const auto* got = image->pixels.data() + (std::size_t(y) * w + x) * 4;
        const auto* want = stored->pixels.data() + (std::size_t(sy) * 64 + sx) * 4;
        if (!std::equal(got, got + 4, want)) ++moved_wrong;
      }
    }
    EXPECT_EQ(moved_wrong, 0u);
    auto poster = extract_thumbnail(media(file), 256, 256);
    ASSERT_TRUE(poster.ok()) << poster.error().to_string();
    EXPECT_EQ(std::pair(poster->width, poster->height), std::pair(w, h));
    expect_upright(*poster, o, "poster");
    const auto tiles = strip(file, {0.0}, 256, 256);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(std::pair(tiles[0].second.width, tiles[0].second.height), std::pair(w, h));
    expect_upright(tiles[0].second, o, "strip tile");
  }
}

// The Exif reader keeps to the bytes it is given: a segment that claims more
// than there is, a directory past its end, or no Exif at all turn nothing.
TEST(StillImage, ExifOrientationOfDamagedHeaders) {
  const std::string header = vantrel_test::with_exif_orientation("\xFF\xD8", 6);
  const std::vector<std::uint8_t> good(header.begin(), header.end());
  ASSERT_EQ(good.size(), 38u);
  EXPECT_EQ(exif_orientation(good), 6);
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_EQ(exif_orientation(std::span(good.data(), cut)), 1) << cut;
  }
  auto far = good;
  far[19] = 0xF0;  // the directory lies past the segment
  EXPECT_EQ(exif_orientation(far), 1);
  auto many = good;
  many[21] = 0xFF;  // more entries than the segment holds, none of them the orientation
  many[23] = 0x13;
  EXPECT_EQ(exif_orientation(many), 1);
  auto intel = good;  // little-endian
  intel[12] = intel[13] = 'I';
  std::swap(intel[14], intel[15]);
  std::swap(intel[16], intel[19]), std::swap(intel[17], intel[18]);
  std::swap(intel[20], intel[21]);
  std::swap(intel[22], intel[23]);
  std::swap(intel[24], intel[25]);
  std::swap(intel[26], intel[29]), std::swap(intel[27], intel[28]);
  std::swap(intel[30], intel[31]);
  EXPECT_EQ(exif_orientation(intel), 6);
}
