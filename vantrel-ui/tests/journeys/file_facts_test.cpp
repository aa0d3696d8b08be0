// Journeys of what a file holds as the program shows it: the colours its tags
// give, a photo's orientation, and which of its sound tracks plays.

#include "journey.hpp"

#include "../../../tests/support/exif_photo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace journeys {
namespace {

void make(const std::vector<std::string>& args) {
  std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  cmd.insert(cmd.end(), args.begin(), args.end());
  int status = 1;
  const std::string out = run_command(cmd, &status);
  ASSERT_EQ(status, 0) << "ffmpeg could not make " << args.back() << ": " << out;
}

bool near(const Colour& c, double r, double g, double b, double levels) {
  return std::abs(c.r - r) <= levels && std::abs(c.g - g) <= levels && std::abs(c.b - b) <= levels;
}

std::string text_of(const Colour& c) {
  std::ostringstream out;
  out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
  return out.str();
}

// A 640 x 360 file tagged BT.709 (a size whose untagged files are BT.601):
// its red and green patches show pure in the preview and in the export.
TEST_F(Journey, AWebSizedFileTaggedBt709ShowsItsColours) {
  const fs::path clip = root_ / "media" / "patches_bt709.mp4";
  ASSERT_NO_FATAL_FAILURE(make({"-f", "lavfi", "-i",
                                "color=c=0xFF0000:s=320x360:r=25:d=1[a];color=c=0x00FF00:s=320x360:r=25:d=1[b];"
                                "[a][b]hstack=2",
                                "-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264",
                                "-qp", "0", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                                "bt709", "-color_range", "tv", clip.string()}));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip));
  ASSERT_TRUE(app().key("Home"));
  const auto red = [&] { return app().colour("preview_frame", {0.1, 0.3, 0.4, 0.7}); };
  const auto green = [&] { return app().colour("preview_frame", {0.6, 0.3, 0.9, 0.7}); };
  // Both halves are read from one drawn picture: a read of the second
  // after the first showed can still meet the frame before it.
  EXPECT_TRUE(app().wait_for([&] { return near(red(), 255, 0, 0, 4) && near(green(), 0, 255, 0, 4); }, 10s))
      << "red shows as " << text_of(red()) << ", green as " << text_of(green());

  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(root_ / "exports" / "patches.mp4", 3, rgb));
  ASSERT_EQ(rgb.size(), 640u * 360 * 3);
  const auto at = [&](int x) {
    const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (180 * 640 + x) * 3;
    return Colour{double(p[0]), double(p[1]), double(p[2])};
  };
  EXPECT_TRUE(near(at(160), 255, 0, 0, 6)) << "the export's red is " << text_of(at(160));
  EXPECT_TRUE(near(at(480), 0, 255, 0, 6)) << "the export's green is " << text_of(at(480));
}

// A photo taken with the phone turned (Exif Orientation 6): imported, it
// stands upright on the canvas, its red corner at the top right.
TEST_F(Journey, APhotoTakenTurnedStandsUpright) {
  const fs::path stored = root_ / "media" / "stored.jpg";
  ASSERT_NO_FATAL_FAILURE(make({"-f", "lavfi", "-i", "color=c=blue:s=64x36,drawbox=x=0:y=0:w=16:h=12:c=red:t=fill",
                                "-frames:v", "1", "-update", "1", "-pix_fmt", "yuvj420p", stored.string()}));
  const fs::path photo = root_ / "media" / "turned.jpg";
  ASSERT_TRUE(vantrel_test::write_with_exif_orientation(stored, photo, 6));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(photo));
  ASSERT_TRUE(app().key("Home"));
  // Upright the photo is 36 x 64, drawn at the canvas's height in its middle.
  const auto top_right = [&] { return app().colour("preview_frame", {0.58, 0.03, 0.64, 0.2}); };
  const auto top_left = [&] { return app().colour("preview_frame", {0.36, 0.03, 0.42, 0.2}); };
  EXPECT_TRUE(app().wait_for(
      [&] { return top_right().r > 180 && top_right().b < 90 && top_left().b > 180 && top_left().r < 90; }, 10s))
      << "the top right of the photo shows " << text_of(top_right()) << ", the top left " << text_of(top_left());
}

// A screen recording with two sound tracks: its tile says which one plays.
TEST_F(Journey, ARecordingOfTwoSoundTracksSaysWhichPlays) {
  const fs::path clip = root_ / "media" / "two_tracks.mkv";
  ASSERT_NO_FATAL_FAILURE(make({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=1", "-f", "lavfi", "-i",
                                "sine=f=440:r=48000:d=1", "-f", "lavfi", "-i", "sine=f=880:r=48000:d=1", "-map",
                                "0:v", "-map", "1:a", "-map", "2:a", "-metadata:s:a:0", "title=system",
                                "-metadata:s:a:1", "title=mic", "-c:v", "libx264", "-c:a", "aac", clip.string()}));
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_NO_FATAL_FAILURE(import_clip(clip));
  EXPECT_TRUE(app().wait_text("media_card_*/sound_badge_text", "Sound 1 of 2"))
      << "the tile reads " << app().text("media_card_*/sound_badge_text");
  const json media = app().global("Session", "project")["media"];
  ASSERT_EQ(media.size(), 1u);
  EXPECT_EQ(media[0].value("sound_note", ""),
            "Plays sound track 1 of 2 (\xE2\x80\x9Csystem\xE2\x80\x9D); the others are not heard.");
}

}  // namespace
}  // namespace journeys
