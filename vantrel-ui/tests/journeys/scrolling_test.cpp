// The mouse wheel scrolls what holds more than it shows (the media library
// with more cards than fit, the clip inspector taller than its panel), by the
// wheel the X server sends as a mouse's and by the test driver's, which the
// other journeys use to bring what they press into view.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

class Scrolling : public Journey {
 protected:
  // `count` small photos of distinct colours imported into a new project.
  void start_with_photos(int count) {
    ASSERT_NO_FATAL_FAILURE(start_new_project());
    for (int i = 0; i < count; ++i) {
      const fs::path photo = root_ / "media" / ("photo_" + std::to_string(i) + ".png");
      int status = 1;
      const std::string out = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                           "lavfi", "-i", "color=c=0x" + std::to_string(100000 + i * 7919) + ":s=64x36",
                                           "-frames:v", "1", "-update", "1", photo.string()},
                                          &status);
      ASSERT_EQ(status, 0) << out;
      ASSERT_TRUE(app().click("import_button"));
      ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
      ASSERT_TRUE(app().choose_file(photo));
      ASSERT_TRUE(app().wait_for([&] {
        return app().global("Session", "project").value("media", json::array()).size() == static_cast<std::size_t>(i + 1);
      })) << photo.filename() << " was not imported";
    }
  }

  double viewport_y(const std::string& view) { return app().prop(view, "viewport_y").get<double>(); }

  // A notch of the wheel as the desktop sends it: the X server's button 4
  // (up) or 5 (down) over the middle of `path`.
  bool desktop_wheel(const std::string& path, bool down) {
    const json window = app().window_size();
    const Rect r = app().rect(path);
    const int x = static_cast<int>(window.value("x", 0.0) + r.x + r.w / 2);
    const int y = static_cast<int>(window.value("y", 0.0) + r.y + r.h / 2);
    int status = 1;
    const std::string out = run_command({"env", "DISPLAY=" + display_->name(), "xdotool", "mousemove", "--sync",
                                         std::to_string(x), std::to_string(y), "click", down ? "5" : "4"},
                                        &status);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
  }
};

TEST_F(Scrolling, TheWheelScrollsTheMediaLibrary) {
  ASSERT_NO_FATAL_FAILURE(start_with_photos(12));
  const Rect grid = app().rect("media_grid");
  const double content = app().prop("media_grid", "content_height").get<double>();
  ASSERT_GT(content, grid.h + 50) << "the cards fit the library: nothing to scroll";
  ASSERT_EQ(viewport_y("media_grid"), 0);

  ASSERT_TRUE(desktop_wheel("media_grid", true));
  EXPECT_TRUE(app().wait_for([&] { return viewport_y("media_grid") > 0; }, 5s))
      << "the desktop's wheel did not scroll the library down";
  const double after_desktop = viewport_y("media_grid");
  ASSERT_TRUE(app().wheel("media_grid", -120));
  EXPECT_TRUE(app().wait_for([&] { return viewport_y("media_grid") > after_desktop; }, 5s))
      << "the driver's wheel did not scroll the library down";
  for (int i = 0; i < 20 && viewport_y("media_grid") > 0; ++i) ASSERT_TRUE(desktop_wheel("media_grid", false));
  EXPECT_TRUE(app().wait_for([&] { return viewport_y("media_grid") == 0; }, 5s)) << "the wheel did not scroll back up";
}

// The clip inspector, taller than its panel, scrolls by the wheel over its
// sections as over the space between them.
TEST_F(Scrolling, TheWheelScrollsTheInspector) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(click_track(0.05));
  ASSERT_TRUE(app().wait_shown("video_inspector_view"));
  const auto top = [&] { return app().prop("video_inspector_view", "contentY").get<double>(); };
  const double content = app().prop("video_inspector_view", "contentHeight").get<double>();
  ASSERT_GT(content, app().rect("video_inspector_view").h + 50) << "the inspector fits its panel: nothing to scroll";
  ASSERT_EQ(top(), 0);
  ASSERT_TRUE(desktop_wheel("video_inspector_view", true));
  EXPECT_TRUE(app().wait_for([&] { return top() > 0; }, 5s)) << "the desktop's wheel did not scroll the inspector";
  const double after_desktop = top();
  ASSERT_TRUE(app().wheel("video_inspector_view", -120));
  EXPECT_TRUE(app().wait_for([&] { return top() > after_desktop; }, 5s)) << "the driver's wheel did not scroll it";
}

}  // namespace
}  // namespace journeys
