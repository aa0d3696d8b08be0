// Journeys of media files that change under a project: rendered again
// shorter under the same name, or deleted while the project is open. The
// program finds them, marks them missing, still draws every other layer of
// the picture, and refuses an export before its first frame, naming each
// clip and file.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

inline constexpr Colour kGreen{30, 200, 60};

// A plain green picture of `seconds`, 640 x 360 at 30 fps, without sound.
void make_green(const fs::path& file, int seconds) {
  int status = 1;
  const std::string out = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                       "lavfi", "-i", "color=c=0x1EC83C:s=640x360:r=30:d=" + std::to_string(seconds),
                                       "-c:v", "libx264", "-preset", "ultrafast", "-threads", "1", "-pix_fmt",
                                       "yuv420p", "-fflags", "+bitexact", file.string()},
                                      &status);
  ASSERT_EQ(status, 0) << "ffmpeg could not make " << file << ": " << out;
}

json media_entry(int id, const fs::path& path, std::int64_t ticks, bool sound) {
  json m = json::object();
  m["id"] = id;
  m["path"] = path.string();
  m["width"] = 640;
  m["height"] = 360;
  m["frame_rate"] = {{"num", 30}, {"den", 1}};
  m["duration"] = ticks_at_30(ticks);
  m["has_audio"] = sound;
  return m;
}

json track_with_clip(int id, const std::string& name, int clip, int media, std::int64_t ticks, double scale) {
  json source = json::object();
  source["start"] = ticks_at_30(0);
  source["duration"] = ticks_at_30(ticks);
  json place = json::object();
  place["start"] = ticks_at_30(0);
  place["duration"] = ticks_at_30(ticks);
  json c = json::object();
  c["id"] = clip;
  c["content"] = {{"Media", {{"media", media}, {"source", source}}}};
  c["timeline"] = place;
  c["link"] = nullptr;
  c["transform"] = {{"position", json::array({0.0, 0.0})}, {"scale", scale}, {"rotation", 0.0}, {"opacity", 1.0}};
  json t = json::object();
  t["id"] = id;
  t["kind"] = "Video";
  t["name"] = name;
  t["enabled"] = true;
  t["muted"] = false;
  t["locked"] = false;
  t["duck_source"] = false;
  t["clips"] = json::array({json::array({clip, c})});
  return t;
}

// V1: all 4 s of `under` over the whole picture; V2 above it: all 4 s of
// `over`, at half size in the middle.
void write_two_layers(const fs::path& file, const fs::path& under, const fs::path& over) {
  json timeline = json::object();
  timeline["frame_rate"] = {{"num", 30}, {"den", 1}};
  timeline["tracks"] = json::array({json::array({1, track_with_clip(1, "V1", 1, 1, 120, 1.0)}),
                                    json::array({2, track_with_clip(2, "V2", 2, 2, 120, 0.5)})});
  timeline["order"] = json::array({1, 2});
  timeline["clip_index"] = json::array({json::array({1, 1}), json::array({2, 2})});
  json project = json::object();
  project["schema"] = {{"version", 2}, {"kind", "vantrel.project"}};
  project["id"] = 1;
  project["name"] = "Layers";
  project["metadata"] = json::object();
  project["media"] = json::array({json::array({1, media_entry(1, under, 120, true)}),
                                  json::array({2, media_entry(2, over, 120, false)})});
  project["timeline"] = timeline;
  std::ofstream(file) << project.dump();
}

// The journeys below start from the home screen and open a project of two
// layers: `clip_` under the picture, a green clip above it at half size.
class ChangedMedia : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    project_ = root_ / "Layers.vantrel";
    green_ = root_ / "media" / "green.mp4";
    ASSERT_NO_FATAL_FAILURE(make_green(green_, 4));
    write_two_layers(project_, clip_, green_);
  }
  void open_the_project() {
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("OpenProjectCard"));
    ASSERT_TRUE(app().click("OpenProjectCard"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Open";
    ASSERT_TRUE(app().choose_file(project_));
  }
  // What the export dialog says once Start is pressed for `out`.
  void start_export(const fs::path& out, std::string& said) {
    fs::create_directories(out.parent_path());
    ASSERT_NO_FATAL_FAILURE(choose_export_destination(out));
    ASSERT_TRUE(app().click("ExportStartButton"));
    ASSERT_TRUE(app().wait_for([&] { return !app().text("ExportResultText/result_text").empty(); }, 20s))
        << "the export said nothing";
    said = app().text("ExportResultText/result_text");
  }

  fs::path green_, project_;
};

}  // namespace

// The clip under the picture (4 s) was rendered again 2 s long under its
// own name before the project was opened: its tile says "Missing" and the
// relink dialog offers it; at 3 s, past its new end, the preview shows the
// clip of the track above and nothing where the missing clip was; the export
// refuses before its first frame, naming the clip and its file.
TEST_F(ChangedMedia, AShortenedMediaIsMissingAndNamed) {
  ASSERT_NO_FATAL_FAILURE(make_clip(clip_, 1));  // written again over itself: 2 s of the 4 s its clip reads
  ASSERT_NO_FATAL_FAILURE(open_the_project());

  ASSERT_TRUE(app().wait_shown("RelinkMediaDialog")) << "the shortened media was not offered for relinking";
  EXPECT_EQ(app().global("Session", "missing_media_count"), 1);
  EXPECT_EQ(app().text("RelinkMediaDialog/missing_name"), clip_.filename().string());
  ASSERT_TRUE(app().click("RelinkMediaDialog/relink_later"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("RelinkMediaDialog"); }));
  EXPECT_TRUE(app().shown("media_card_*/missing_badge"));

  ASSERT_TRUE(app().click("toolbar_fit"));
  ASSERT_NO_FATAL_FAILURE(seek_to(0.75));
  ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() > 2; })) << app().text("toolbar_timecode");
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kGreen) && dark(preview_corner()); }))
      << "past the shortened clip's end the preview shows " << describe(preview_centre()) << " in the middle and "
      << describe(preview_corner()) << " in the corner";

  const fs::path out = root_ / "exports" / "layers.mp4";
  std::string said;
  ASSERT_NO_FATAL_FAILURE(start_export(out, said));
  EXPECT_EQ(said.rfind("Export refused: ", 0), 0u) << said;
  EXPECT_NE(said.find("the clip at 0.0 s on V1 uses " + clip_.string() + ", which now lasts"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("green.mp4"), std::string::npos) << "the clip that can be read is named: " << said;
  EXPECT_FALSE(fs::exists(out));
}

// The file of the clip on the track above is deleted while the project is
// open: the export refuses before its first frame, naming that clip and its
// file (not the destination), and the clip's tile says "Missing".
TEST_F(ChangedMedia, AMediaDeletedWhileOpenIsNamedByTheExport) {
  ASSERT_NO_FATAL_FAILURE(open_the_project());
  ASSERT_TRUE(app().wait_shown("lanes_area")) << app().diagnostics();
  ASSERT_TRUE(app().wait_for([&] { return app().text("top_bar_title") == "Layers"; }));
  EXPECT_EQ(app().global("Session", "missing_media_count"), 0);

  fs::remove(green_);
  const fs::path out = root_ / "exports" / "layers.mp4";
  std::string said;
  ASSERT_NO_FATAL_FAILURE(start_export(out, said));
  EXPECT_EQ(said, "Export refused: these clips' media can't be used: the clip at 0.0 s on V2 uses " + green_.string() +
                      ", which is gone. Relink the media or remove the clips, then export again.");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(app().wait_for([&] { return app().global("Session", "missing_media_count") == 1; }));
  EXPECT_TRUE(app().shown("media_card_*:1/missing_badge"));
}

}  // namespace journeys
