// An effect measured in pixels looks the same in the preview, which draws a
// large canvas smaller, as in the exported file, at the canvas's size or any
// other.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace journeys {
namespace {

// 1920 x 1080, black with a white stripe over columns 18 to 29 of every 48.
// Pixelated with cells of 48 pixels of that picture, every cell shows the
// stripe (the cells' centres are at 24 of every 48) and the picture is white;
// cells of 48 pixels of a smaller drawing of it are 72 of its pixels wide,
// their centres at 36 and 12 of every 48 fall on black, and it is black.
void make_stripes(const fs::path& file) {
  int status = 1;
  const std::string out = run_command(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
       "nullsrc=s=1920x1080:r=30:d=2,format=yuv420p,"
       "geq=lum='if(between(mod(X\\,48)\\,18\\,29)\\,235\\,16)':cb=128:cr=128",
       "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-threads", "1", "-pix_fmt", "yuv420p", "-fflags",
       "+bitexact", file.string()},
      &status);
  ASSERT_EQ(status, 0) << "ffmpeg could not make " << file << ": " << out;
}

bool white(const Colour& c) { return c.r > 200 && c.g > 200 && c.b > 200; }

TEST_F(Journey, APixelatedClipHasTheSameCellsInThePreviewAndTheFile) {
  const fs::path stripes = root_ / "media" / "stripes.mp4";
  ASSERT_NO_FATAL_FAILURE(make_stripes(stripes));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(stripes));
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  ASSERT_TRUE(app().click("tab_effects"));
  ASSERT_TRUE(app().wait_shown("catalogue_tile_pixelate"));
  ASSERT_TRUE(app().click("catalogue_tile_pixelate"));
  const auto cell = [&] {
    const auto clips = projection_clips();
    if (clips.empty() || clips[0].value("effects", json::array()).empty()) return -1.0;
    return clips[0]["effects"][0]["params"][0].value("value", -1.0);
  };
  ASSERT_TRUE(app().wait_for([&] { return cell() > 0; })) << "no pixelate was added";
  ASSERT_TRUE(app().wait_shown("EffectsList/value_input"));
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"EffectsList/value_input"}));
  ASSERT_TRUE(app().double_click("EffectsList/value_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("48"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] { return cell() == 48; })) << "the cell size is " << cell();

  // The preview draws the 1080p canvas at 720p.
  const auto view = [&] { return app().colour("preview_frame", {0.2, 0.2, 0.8, 0.8}); };
  EXPECT_TRUE(app().wait_for([&] { return white(view()); })) << "the preview is " << describe(view());

  // The file, at the canvas's size and at 720p.
  for (const auto& [row, name, width, height] :
       {std::tuple{-1, "canvas.mp4", 1920, 1080}, std::tuple{4, "720p.mp4", 1280, 720}}) {
    SCOPED_TRACE(name);
    std::string rgb;
    ASSERT_NO_FATAL_FAILURE(export_and_read_frame(root_ / "exports" / name, 15, rgb, row));
    ASSERT_EQ(rgb.size(), std::size_t(width) * height * 3);
    const Colour got = box_colour(rgb, width, height, {0.2, 0.2, 0.8, 0.8});
    EXPECT_TRUE(white(got)) << describe(got);
    ASSERT_TRUE(app().click("ExportCloseButton"));
    ASSERT_TRUE(app().wait_for([&] { return !app().shown("ExportDialog"); }));
  }
}

// The same pixelated clip in the smallest window, shown in a small box,
// paused and while it plays: the cells are the canvas's, so the picture is
// white.
TEST_F(Journey, APixelatedClipInASmallWindow) {
  const fs::path stripes = root_ / "media" / "stripes.mp4";
  ASSERT_NO_FATAL_FAILURE(make_stripes(stripes));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(stripes));
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  ASSERT_TRUE(app().click("tab_effects"));
  ASSERT_TRUE(app().wait_shown("catalogue_tile_pixelate"));
  ASSERT_TRUE(app().click("catalogue_tile_pixelate"));
  const auto cell = [&] {
    const auto clips = projection_clips();
    if (clips.empty() || clips[0].value("effects", json::array()).empty()) return -1.0;
    return clips[0]["effects"][0]["params"][0].value("value", -1.0);
  };
  ASSERT_TRUE(app().wait_for([&] { return cell() > 0; })) << "no pixelate was added";
  ASSERT_TRUE(app().wait_shown("EffectsList/value_input"));
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"EffectsList/value_input"}));
  ASSERT_TRUE(app().double_click("EffectsList/value_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("48"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] { return cell() == 48; })) << "the cell size is " << cell();

  ASSERT_TRUE(app().resize_window(400, 300).is_object());
  ASSERT_TRUE(app().wait_for([&] { return app().rect("preview_frame").w < 500; }, 10s))
      << "the preview box is " << app().rect("preview_frame").w << " wide";
  ASSERT_TRUE(app().key("Home"));
  const auto view = [&] { return app().colour("preview_frame", {0.2, 0.2, 0.8, 0.8}); };
  EXPECT_TRUE(app().wait_for([&] { return white(view()); })) << "paused, the preview is " << describe(view())
                                                             << " in a box " << app().rect("preview_frame").w << " wide";
  ASSERT_TRUE(app().click("play_pause_area"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "playing") == true; }, 5s))
      << "playback did not start";
  std::this_thread::sleep_for(400ms);
  const Colour playing = view();
  EXPECT_TRUE(white(playing)) << "playing, the preview is " << describe(playing);
}

}  // namespace
}  // namespace journeys
