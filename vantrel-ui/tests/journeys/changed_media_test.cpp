// Journeys of media files that change under a project: rendered again
// shorter or without sound under the same name, or deleted while the project
// is open. The program finds them, marks them missing, draws what the file
// still holds and every other layer of the picture, leaves out of the export
// what is not in it, and refuses an export or an analysis that would read
// what is lost, naming each clip and file.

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

json track_with_clip(int id, const std::string& name, int clip, int media, std::int64_t ticks, double scale,
                     bool shown = true) {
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
  t["enabled"] = shown;
  t["muted"] = false;
  t["locked"] = false;
  t["duck_source"] = false;
  t["clips"] = json::array({json::array({clip, c})});
  return t;
}

// V1: all 4 s of `under` over the whole picture; V2 above it: all 4 s of
// `over`, at half size in the middle (hidden unless `over_shown`). Each clip
// plays its file's own sound where the file has one (`under_sound`,
// `over_sound`).
void write_two_layers(const fs::path& file, const fs::path& under, const fs::path& over, bool under_sound = true,
                      bool over_sound = false, bool over_shown = true) {
  json timeline = json::object();
  timeline["frame_rate"] = {{"num", 30}, {"den", 1}};
  timeline["tracks"] = json::array({json::array({1, track_with_clip(1, "V1", 1, 1, 120, 1.0)}),
                                    json::array({2, track_with_clip(2, "V2", 2, 2, 120, 0.5, over_shown)})});
  timeline["order"] = json::array({1, 2});
  timeline["clip_index"] = json::array({json::array({1, 1}), json::array({2, 2})});
  json project = json::object();
  project["schema"] = {{"version", 2}, {"kind", "vantrel.project"}};
  project["id"] = 1;
  project["name"] = "Layers";
  project["metadata"] = json::object();
  project["media"] = json::array({json::array({1, media_entry(1, under, 120, under_sound)}),
                                  json::array({2, media_entry(2, over, 120, over_sound)})});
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

  // The editor shows the project, its playhead at `seconds` (of its 4 s).
  void open_at(double seconds) {
    ASSERT_NO_FATAL_FAILURE(open_the_project());
    ASSERT_TRUE(app().wait_shown("lanes_area")) << app().diagnostics();
    ASSERT_TRUE(app().wait_for([&] { return app().text("top_bar_title") == "Layers"; }));
    ASSERT_TRUE(app().click("toolbar_fit"));
    ASSERT_NO_FATAL_FAILURE(seek_to(seconds / 4.0));
    ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - seconds) < 0.3; }))
        << app().text("toolbar_timecode");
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

// The file under the playhead is rendered again shorter while the project
// is open and the playhead stays: the next edit (a marker, M) looks at the
// files, and the preview is drawn again at once without the missing clip,
// not left showing the file as it was.
TEST_F(ChangedMedia, ThePreviewIsDrawnAgainWhenAnEditFindsAMediaMissing) {
  ASSERT_NO_FATAL_FAILURE(open_at(1.0));
  ASSERT_TRUE(app().wait_for([&] { return near(preview_corner(), kRed); }))
      << "the clip under the playhead shows " << describe(preview_corner());
  ASSERT_NO_FATAL_FAILURE(make_clip(clip_, 1));  // 2 s of the 4 s its clip reads
  ASSERT_TRUE(app().key("M"));
  EXPECT_TRUE(app().wait_for([&] { return app().global("Session", "missing_media_count") == 1; }));
  EXPECT_TRUE(app().wait_for([&] { return dark(preview_corner()) && near(preview_centre(), kGreen); }))
      << "the preview still shows " << describe(preview_corner()) << " where the missing clip was";
}

// The file under the playhead is rendered again without its sound while the
// project is open: its picture is still drawn and exported; its tile says
// it is missing something and the export leaves out only the sound.
TEST_F(ChangedMedia, AVideoWithoutItsSoundIsDrawnAndExported) {
  ASSERT_NO_FATAL_FAILURE(open_at(1.0));
  ASSERT_TRUE(app().wait_for([&] { return near(preview_corner(), kRed); })) << describe(preview_corner());
  ASSERT_NO_FATAL_FAILURE(make_clip(clip_, 2, false));
  ASSERT_TRUE(app().key("M"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "missing_media_count") == 1; }))
      << "the lost sound was not found";
  // Drawn again after the look, and still the file's picture.
  EXPECT_FALSE(app().wait_for([&] { return !near(preview_corner(), kRed); }, 2s))
      << "the picture of a file that lost only its sound shows " << describe(preview_corner());

  const fs::path out = root_ / "exports" / "silent.mp4";
  std::string said;
  ASSERT_NO_FATAL_FAILURE(start_export(out, said));
  if (said.rfind("Saved", 0) != 0) {
    ASSERT_TRUE(app().wait_for([&] { return app().text("ExportResultText/result_text").rfind("Saved", 0) == 0; },
                               60s))
        << app().text("ExportResultText/result_text");
  }
  ASSERT_TRUE(fs::exists(out));
  // The clip that played the lost sound is named with the result.
  const std::string result = app().text("ExportResultText/result_text");
  EXPECT_NE(result.find("without the sound these clips' files no longer hold: the clip at 0.0 s on V1 uses " +
                        clip_.string() + ", which has no sound"),
            std::string::npos)
      << result;
  int status = 1;
  const std::string probe = run_command({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of",
                                         "csv=p=0", out.string()},
                                        &status);
  EXPECT_EQ(status, 0) << probe;
  EXPECT_NE(probe.find("video"), std::string::npos) << probe;
  EXPECT_EQ(probe.find("audio"), std::string::npos) << "the lost sound was exported from somewhere: " << probe;
}

// A hidden video track whose file is deleted while the project is open is
// not in the output: the export goes on (its clip's sound is left out with
// its file), as a muted sound track's does.
TEST_F(ChangedMedia, AMissingMediaOnAHiddenTrackDoesNotHoldBackTheExport) {
  // V2, hidden: the clip with sound.
  write_two_layers(project_, green_, clip_, false, true, false);
  ASSERT_NO_FATAL_FAILURE(open_at(1.0));
  fs::remove(clip_);
  const fs::path out = root_ / "exports" / "hidden.mp4";
  std::string said;
  ASSERT_NO_FATAL_FAILURE(start_export(out, said));
  EXPECT_EQ(said.find("refused"), std::string::npos) << said;
  EXPECT_TRUE(app().wait_for([&] { return fs::exists(out); }, 60s))
      << app().text("ExportResultText/result_text");
  EXPECT_TRUE(app().wait_for([&] { return app().global("Session", "missing_media_count") == 1; }));
}

// "Detect beats" on a sound clip whose file was replaced by a shorter take
// while the project is open is refused with a notice naming the clip and
// what changed; no mark of the other take is stored.
TEST_F(ChangedMedia, DetectBeatsOfAChangedFileIsRefused) {
  const fs::path tone = start_with_a_tone();
  if (HasFatalFailure()) return;
  const std::string clip_id = projection_clips().at(0).value("id", "");
  ASSERT_TRUE(app().click("track_lane:0", {0.05, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == clip_id; }));
  ASSERT_TRUE(app().wait_shown("detect_button")) << "the inspector shows no Detect beats";

  // A one-second take under the four-second tone's name.
  int status = 1;
  const std::string out = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                       "-i", "sine=frequency=880:sample_rate=48000:duration=1",
                                       "-c:a", "pcm_s16le", tone.string()},
                                      &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_TRUE(app().click("detect_button"));
  EXPECT_TRUE(app().wait_for([&] {
    const std::string notice = app().text("passing_notice_text");
    return notice.find(tone.string()) != std::string::npos && notice.find("now lasts 1.0 s") != std::string::npos;
  })) << "the window said: " << app().text("passing_notice_text");
  EXPECT_TRUE(projection_clips().at(0).value("beat_ticks", json::array()).empty()) << "marks of the other take";
  EXPECT_TRUE(app().wait_for([&] { return app().global("Session", "missing_media_count") == 1; }));
}

}  // namespace journeys
