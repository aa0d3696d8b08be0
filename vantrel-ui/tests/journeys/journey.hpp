// The fixture of the journeys through the built program, each from a fresh
// home folder: the program runs with its real workers on a virtual display and
// is driven through its test driver by real mouse and key events. Each journey
// checks what the program shows, the project it saves and the files it writes.
//
// The clip every journey imports is made here: 4 s at 30 fps, 640 x 360, a
// plain red picture for its first 2 s and a plain blue one for the rest, with
// a tone, so the preview's colour tells which part of it is shown.

#pragma once

#include "running_app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace journeys {

// How many times slower the program runs in this build (an instrumented one
// is several times slower): a wait longer than the usual ones, for work the
// program does at its own pace, is stretched by it.
inline constexpr int kTimeScale = VANTREL_TIMEOUT_SCALE;

inline constexpr Colour kRed{200, 30, 30};
inline constexpr Colour kBlue{30, 60, 200};

// Near a colour, with room for the trip through the video's YUV and the
// preview's scaling.
inline bool near(const Colour& c, const Colour& want, double tolerance = 30) {
  return std::abs(c.r - want.r) < tolerance && std::abs(c.g - want.g) < tolerance && std::abs(c.b - want.b) < tolerance;
}

inline bool dark(const Colour& c) { return c.r < 30 && c.g < 30 && c.b < 30; }

inline std::string describe(const Colour& c) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f)", c.r, c.g, c.b);
  return text;
}

// The mean colour of a box of an RGB picture (a frame read from an exported
// file), the box in fractions of its sides.
inline Colour box_colour(const std::string& rgb, int width, int height, std::array<double, 4> box) {
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int y = int(box[1] * height); y < int(box[3] * height); ++y)
    for (int x = int(box[0] * width); x < int(box[2] * width); ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<unsigned char>(rgb[(std::size_t(y) * width + x) * 3 + c]);
  n = std::max(n, 1);
  return Colour{sum[0] / n, sum[1] / n, sum[2] / n};
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline json read_json(const fs::path& p) { return json::parse(read_file(p), nullptr, false); }

// Seconds of the first "HH:MM:SS:FF" in `text` at `fps`; -1 when there is none.
inline double timecode_seconds(const std::string& text, double fps = 30) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"((\d\d):(\d\d):(\d\d)[:;](\d\d))"))) return -1;
  return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]) + std::stoi(m[4]) / fps;
}

// Every clip of a saved project, whose tracks and clips are [id, record] pairs.
inline std::vector<json> saved_clips(const json& project) {
  std::vector<json> out;
  if (!project.is_object() || !project.contains("timeline")) return out;
  for (const auto& track : project["timeline"].value("tracks", json::array())) {
    for (const auto& clip : track.at(1).value("clips", json::array())) out.push_back(clip.at(1));
  }
  return out;
}

// Every clip of the program's projection of its project.
inline std::vector<json> clips_of(const json& tracks) {
  std::vector<json> out;
  if (!tracks.is_array()) return out;
  for (const auto& t : tracks) {
    if (t.contains("clips") && t["clips"].is_array()) {
      for (const auto& c : t["clips"]) out.push_back(c);
    }
  }
  return out;
}

// A tick count of the files these journeys write, at 30 fps.
inline json ticks_at_30(std::int64_t value) { return {{"value", value}, {"rate", {{"num", 30}, {"den", 1}}}}; }

// A project file as the program writes it: `clips` clips of one second of
// `media` back to back on one picture track, their ids counting from 1, so
// that every such project holds a clip 1; clip 1 also takes the keys of
// `first_clip` (its "effects", say).
inline void write_project(const fs::path& file, const std::string& name, const fs::path& media, int clips,
                          const json& first_clip = json::object()) {
  json clip_list = json::array();
  json index = json::array();
  for (int i = 0; i < clips; ++i) {
    const int id = i + 1;
    json source = json::object();
    source["start"] = ticks_at_30(0);
    source["duration"] = ticks_at_30(30);
    json place = json::object();
    place["start"] = ticks_at_30(static_cast<std::int64_t>(i) * 30);
    place["duration"] = ticks_at_30(30);
    json clip = json::object();
    clip["id"] = id;
    clip["content"] = {{"Media", {{"media", 1}, {"source", source}}}};
    clip["timeline"] = place;
    clip["link"] = nullptr;
    clip["transform"] = {{"position", json::array({0.0, 0.0})}, {"scale", 1.0}, {"rotation", 0.0}, {"opacity", 1.0}};
    if (id == 1) {
      for (const auto& [key, value] : first_clip.items()) clip[key] = value;
    }
    clip_list.push_back(json::array({id, clip}));
    index.push_back(json::array({id, 1}));
  }
  json track = json::object();
  track["id"] = 1;
  track["kind"] = "Video";
  track["name"] = "Video 1";
  track["enabled"] = true;
  track["muted"] = false;
  track["locked"] = false;
  track["duck_source"] = false;
  track["clips"] = clip_list;
  json pool = json::object();
  pool["id"] = 1;
  pool["path"] = media.string();
  pool["width"] = 640;
  pool["height"] = 360;
  pool["frame_rate"] = {{"num", 30}, {"den", 1}};
  pool["duration"] = ticks_at_30(120);
  pool["has_audio"] = true;
  json timeline = json::object();
  timeline["frame_rate"] = {{"num", 30}, {"den", 1}};
  timeline["tracks"] = json::array({json::array({1, track})});
  timeline["order"] = json::array({1});
  timeline["clip_index"] = index;
  json project = json::object();
  project["schema"] = {{"version", 2}, {"kind", "vantrel.project"}};
  project["id"] = 1;
  project["name"] = name;
  project["metadata"] = json::object();
  project["media"] = json::array({json::array({1, pool})});
  project["timeline"] = timeline;
  std::ofstream(file) << project.dump();
}

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test's name holds a '/', which would make the
    // screenshot's name a folder that does not exist.
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    root_ = fs::temp_directory_path() / ("vantrel-journey-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "media");
    shot_ = fs::path(VANTREL_JOURNEY_SHOT_DIR) / (name + "-failure.png");
    clip_ = root_ / "media" / "journey_clip.mp4";
    ASSERT_NO_FATAL_FAILURE(make_clip(clip_, 2));
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "no virtual display (is Xvfb installed? run scripts/setup.sh)";
    app_ = std::make_unique<RunningApp>(*display_, root_ / "home");
  }

  void TearDown() override {
    if (HasFailure() && app_) std::cerr << app_->diagnostics(shot_);
    // Every journey ends with the program's own end judged: its exit status
    // and whatever a sanitizer reported on the way out.
    if (app_) app_->finish();
    app_.reset();
    display_.reset();
    if (!HasFailure()) fs::remove_all(root_);
  }

  RunningApp& app() { return *app_; }
  // The program on a screen of `size` ("WxH") instead, before it starts.
  void use_screen(const std::string& size) {
    app_.reset();
    display_ = std::make_unique<VirtualDisplay>(size);
    ASSERT_FALSE(display_->name().empty()) << "no virtual display of " << size;
    app_ = std::make_unique<RunningApp>(*display_, root_ / "home");
  }

  // `seconds` of plain red, then as long of plain blue, 640 x 360 at 30 fps,
  // with a tone unless `with_sound` is clear; the same bytes on every run.
  void make_clip(const fs::path& file, int seconds, bool with_sound = true) {
    const std::string d = std::to_string(seconds);
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                  "-i",
                                  "color=c=0xC81E1E:s=640x360:r=30:d=" + d + "[a];color=c=0x1E3CC8:s=640x360:r=30:d=" +
                                      d + "[b];[a][b]concat=n=2:v=1:a=0"};
    if (with_sound) {
      args.insert(args.end(),
                  {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(2 * seconds)});
    }
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-threads", "1", "-pix_fmt", "yuv420p"});
    if (with_sound) args.insert(args.end(), {"-c:a", "aac", "-shortest"});
    args.insert(args.end(), {"-fflags", "+bitexact", file.string()});
    int status = 1;
    const std::string out = run_command(args, &status);
    ASSERT_EQ(status, 0) << "ffmpeg could not make " << file << ": " << out;
  }
  // A 4-second steady tone of `hz` as a WAV file `file`.
  void make_tone(const fs::path& file, int hz) {
    int status = 1;
    const std::string out = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                         "lavfi", "-i", "sine=frequency=" + std::to_string(hz) +
                                         ":sample_rate=48000:duration=4", "-c:a", "pcm_s16le", file.string()},
                                        &status);
    ASSERT_EQ(status, 0) << "ffmpeg could not make " << file << ": " << out;
  }

  // A new project with a steady 440 Hz tone imported and placed at the
  // timeline's start; the tone's file.
  fs::path start_with_a_tone() {
    const fs::path tone = root_ / "media" / "tone.wav";
    [&] {
      ASSERT_NO_FATAL_FAILURE(start_new_project());
      ASSERT_NO_FATAL_FAILURE(make_tone(tone, 440));
      ASSERT_TRUE(app().click("import_button"));
      ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
      ASSERT_TRUE(app().choose_file(tone));
      ASSERT_TRUE(app().wait_text("media_card_*/media_caption", tone.filename().string()));
      ASSERT_TRUE(app().drag("media_card_*", {0.03, 0.5}, "lanes_area", {0.003, 0.08}));
      ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the tone did not land";
    }();
    return tone;
  }

  // The export dialog, with its destination chosen through Browse.
  void choose_export_destination(const fs::path& out) {
    ASSERT_TRUE(app().click("top_bar_export_button"));
    ASSERT_TRUE(app().wait_shown("ExportDialog"));
    ASSERT_TRUE(app().click("ExportDialog/browse_button"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Browse";
    ASSERT_TRUE(app().choose_file(out));
    // Over an existing file the file dialog asks first.
    ASSERT_TRUE(app().wait_for([&] {
      return app().text("ExportDialog/destination_text") == out.string() ||
             app().message_text().find("already exists") != std::string::npos;
    })) << "the destination was not taken";
    if (!app().message_text().empty()) {
      ASSERT_TRUE(app().press_button("Yes"));
    }
    ASSERT_TRUE(app().wait_text("ExportDialog/destination_text", out.string()));
  }

  // The project exported through the export dialog to `out` (a fresh
  // folder made for it), and its picture number `frame` as RGB bytes; at the
  // resolution of that row of the dialog's list when one is given.
  void export_and_read_frame(const fs::path& out, std::int64_t frame, std::string& rgb, int resolution_row = -1) {
    fs::create_directories(out.parent_path());
    ASSERT_NO_FATAL_FAILURE(choose_export_destination(out));
    if (resolution_row >= 0) {
      const std::string row = "choice_row_" + std::to_string(resolution_row);
      ASSERT_TRUE(app().click("ExportDialog/resolution_box"));
      ASSERT_TRUE(app().wait_shown(row));
      const std::string note = app().text(row + "/choice_row_note");
      ASSERT_TRUE(app().click(row));
      ASSERT_TRUE(app().wait_text("ExportDialog/resolution_box/choice_note", note));
    }
    ASSERT_TRUE(app().click("ExportStartButton"));
    ASSERT_TRUE(app().wait_shown("ExportCloseButton", 120s)) << "the export did not end";
    ASSERT_EQ(app().text("ExportCloseButton"), "Done") << app().text("ExportResultText/result_text");
    int status = 1;
    rgb = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", out.string(), "-vf",
                       "select=eq(n\\," + std::to_string(frame) + ")", "-frames:v", "1", "-f", "rawvideo",
                       "-pix_fmt", "rgb24", "-"},
                      &status);
    ASSERT_EQ(status, 0) << "no picture " << frame << " in " << out;
  }

  // The home screen's close, as the desktop's close button sends it: the
  // program ends, with status 0.
  void close_home_and_quit() {
    ASSERT_TRUE(app().close_window());
    ASSERT_TRUE(app().wait_for([&] { return !app().running(); }, 60s)) << "the home screen's close did not quit";
    EXPECT_EQ(app().exit_status(), 0);
  }

  // The home screen, then an empty editor.
  void start_new_project() {
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().click("NewProjectCard"));
    ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";
  }

  // Import through the file dialog; the media's card shows its name.
  void import_clip(const fs::path& file) {
    ASSERT_TRUE(app().click("import_button"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
    ASSERT_TRUE(app().choose_file(file));
    ASSERT_TRUE(app().wait_for([&] { return app().text("media_card_*/media_caption") == file.filename().string(); }))
        << "the imported clip's card did not show its name";
  }

  // Drag the first media card to the start of the first lane; the clip lands
  // in the projection and the timeline's length becomes the clip's.
  void drop_clip_on_timeline() {
    // Held by its left edge and let go at the lanes' left edge: the clip
    // starts at 0.
    ASSERT_TRUE(app().drag("media_card_*", {0.03, 0.5}, "lanes_area", {0.003, 0.08}));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the dropped clip did not land";
    ASSERT_TRUE(app().click("toolbar_fit"));
  }

  // A project of `clips` one-second clips (clip 1 with the keys of
  // `first_clip`), opened through Ctrl+O, with clip 1 selected by a click on
  // its place in the lane.
  void open_long_project_with_clip_1_selected(int clips, const json& first_clip = json::object()) {
    const fs::path project = root_ / "projects" / "Long.vantrel";
    fs::create_directories(project.parent_path());
    write_project(project, "Long", clip_, clips, first_clip);
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().key("Ctrl+O"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Ctrl+O";
    ASSERT_TRUE(app().choose_file(project));
    ASSERT_TRUE(app().wait_for(
        [&] { return app().global("Session", "title") == "Long" && app().global("Session", "opening") == false; },
        120s))
        << "the long project did not show";
    // Painted clips become items once selected: a click on clip 1's place
    // in the lane selects it.
    const Rect area = app().rect("lanes_area"), lane = app().rect("track_lane");
    ASSERT_GT(area.w, 0);
    ASSERT_TRUE(app().click("lanes_area", {20 / area.w, (lane.y + lane.h / 2 - area.y) / area.h}));
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == "1"; }))
        << "clip 1 was not selected";
    ASSERT_TRUE(app().wait_for([&] { return app().prop("timeline_clip:0", "clip_id") == "1"; }));
  }

  // Waits until no version has come in for three seconds.
  void settle() {
    const auto revision = [&] { return app().global("Session", "revision"); };
    json last = revision();
    for (int still = 0; still < 3;) {
      std::this_thread::sleep_for(1s);
      const json now = revision();
      still = now == last ? still + 1 : 0;
      last = now;
    }
  }

  // A new project with `file` imported and placed at the timeline's start.
  void start_with_clip(const fs::path& file) {
    ASSERT_NO_FATAL_FAILURE(start_new_project());
    ASSERT_NO_FATAL_FAILURE(import_clip(file));
    ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  }

  // The File menu's Open…, and `file` chosen in its dialog; returns once the
  // dialog has gone.
  void open_through_the_file_menu(const fs::path& file) {
    ASSERT_TRUE(app().click("top_bar_file_button"));
    ASSERT_TRUE(app().wait_shown("file_open"));
    ASSERT_TRUE(app().click("file_open"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after File, Open";
    ASSERT_TRUE(app().choose_file(file));
    ASSERT_TRUE(app().wait_for([&] {
      for (const auto& w : app().widgets()) {
        if (w.value("class", "") == "QFileDialog") return false;
      }
      return true;
    }));
  }

  // A click on the first picture track, `x` of the way across the lanes' view.
  bool click_track(double x) {
    const Rect area = app().rect("lanes_area"), lane = app().rect("track_lane");
    if (area.h <= 0 || lane.h <= 0) return false;
    return app().click("lanes_area", {x, (lane.y + lane.h / 2 - area.y) / area.h});
  }

  std::vector<json> projection_clips() {
    const json project = app().global("Session", "project");
    if (!project.is_object() || !project.contains("timeline")) return {};
    return clips_of(project["timeline"]["tracks"]);
  }
  std::size_t clip_count() { return projection_clips().size(); }
  // The clips as (start, duration), by start.
  std::vector<std::pair<std::int64_t, std::int64_t>> clip_spans() {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& c : projection_clips()) out.emplace_back(c.value("start", -1LL), c.value("duration", -1LL));
    std::sort(out.begin(), out.end());
    return out;
  }
  // Brings `items` of the video inspector into the inspector's view together
  // by presses further and further down its scroll bar's track, each centring
  // the thumb where it lands: no fling carries the view past them.
  void scroll_inspector_to(const std::vector<std::string>& items) {
    auto in_view = [&] {
      const Rect view = app().rect("video_inspector_view");
      return std::all_of(items.begin(), items.end(), [&](const std::string& item) {
        const Rect r = app().rect(item);
        return r.h > 0 && r.y >= view.y && r.y + r.h <= view.y + view.h;
      });
    };
    for (double at = 0.05; at < 1 && !in_view(); at += 0.05) {
      ASSERT_TRUE(app().click("VideoInspectorContent/scroll_bar_touch", {0.5, at}));
    }
    ASSERT_TRUE(app().wait_for(in_view, 5s)) << items.front() << " cannot be scrolled into view";
  }
  // A new project whose main lane holds `clip_` and then a second clip,
  // dropped past the middle of the first one so that the magnet puts it
  // right after.
  void start_with_two_clips_on_the_main_lane() {
    ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
    const fs::path second = root_ / "media" / "second_clip.mp4";
    ASSERT_NO_FATAL_FAILURE(make_clip(second, 1));
    ASSERT_TRUE(app().click("import_button"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
    ASSERT_TRUE(app().choose_file(second));
    ASSERT_TRUE(app().wait_text("media_card_*:1/media_caption", second.filename().string()));
    const Rect area = app().rect("lanes_area"), lane = app().rect("track_lane");
    ASSERT_GT(area.h, 0);
    ASSERT_TRUE(
        app().drag("media_card_*:1", {0.03, 0.5}, "lanes_area", {0.7, (lane.y + lane.h / 2 - area.y) / area.h}));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "the second clip did not land";
    const auto placed = clip_spans();
    ASSERT_EQ(placed.size(), 2u);
    ASSERT_EQ(placed[1].first, placed[0].first + placed[0].second) << "the second clip is not right after the first";
  }
  // The one clip of the projection as text, for a failure's message.
  std::string first_clip_text() {
    const auto clips = projection_clips();
    return clips.empty() ? "no clip" : clips[0].dump();
  }

  // A new project with `clip_` saved as `project` and closed to the recent
  // list; then the clip is moved to `moved`, so that the project opens with
  // its media missing.
  void save_close_and_move_the_clip(const fs::path& project, const fs::path& moved) {
    ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
    ASSERT_NO_FATAL_FAILURE(save_as(project));
    ASSERT_TRUE(app().click("top_bar_close"));
    ASSERT_TRUE(app().wait_shown("RecentList"));
    fs::create_directories(moved.parent_path());
    fs::rename(clip_, moved);
  }

  // The playhead's time as the toolbar shows it, read at the timeline's rate.
  double playhead_seconds() {
    const json t = app().global("Session", "project")["timeline"];
    const double fps = t.value("rate_num", 0.0) / std::max(1.0, t.value("rate_den", 1.0));
    return timecode_seconds(app().text("toolbar_timecode"), fps);
  }

  // Seek by clicking the ruler at a fraction of its width.
  void seek_to(double fraction) { ASSERT_TRUE(app().click("ruler_pointer_area", {fraction, 0.5})); }

  // Inside the middle half of the preview's picture, clear of the selection's
  // anchor mark at its centre.
  Colour preview_centre() { return app().colour("preview_frame", {0.3, 0.3, 0.45, 0.45}); }
  Colour preview_corner() { return app().colour("preview_frame", {0.02, 0.02, 0.12, 0.12}); }

  void save_as(const fs::path& file) {
    ASSERT_TRUE(app().key("Ctrl+Shift+S"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Save As";
    ASSERT_TRUE(app().choose_file(file));
    ASSERT_TRUE(app().wait_for([&] { return fs::exists(file) && app().global("Session", "dirty") == false; }))
        << "the project was not saved to " << file;
  }

  // The shortest autosave interval the settings allow.
  void autosave_every_5s() {
    fs::create_directories(app().home() / ".vantrel");
    std::ofstream(app().home() / ".vantrel" / "config.toml") << "[general]\nautosave_interval_secs = 5\n";
  }
  fs::path autosave_folder() { return app().home() / ".local/share/Vantrel/autosave"; }
  // The autosave slots (not their sidecars) and how many clips each holds.
  std::vector<std::pair<fs::path, std::size_t>> slots() {
    std::vector<std::pair<fs::path, std::size_t>> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(autosave_folder(), ec)) {
      if (e.path().extension() == ".vantrel") out.emplace_back(e.path(), saved_clips(read_json(e.path())).size());
    }
    return out;
  }
  // Waits for a slot holding `clips` clips; its path, or empty.
  fs::path wait_slot_with(std::size_t clips) {
    fs::path found;
    app().wait_for(
        [&] {
          for (const auto& [slot, n] : slots()) {
            if (n == clips) found = slot;
          }
          return !found.empty();
        },
        60s);
    return found;
  }
  // The companion, written after the slot, names the project the slot is
  // offered with: a kill before it leaves a slot of an unknown project.
  void wait_companion(const fs::path& of) {
    ASSERT_TRUE(app().wait_for([&] { return fs::exists(fs::path(of.string() + ".meta.json")); }))
        << "no companion beside " << of;
  }
  // Splits the clip at `clip_at` of the lane where `fraction` of the ruler
  // puts the playhead; `clips` clips after it.
  void split_at(double fraction, double clip_at, std::size_t clips) {
    ASSERT_NO_FATAL_FAILURE(seek_to(fraction));
    ASSERT_TRUE(app().click("track_lane", {clip_at, 0.5}));
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
    ASSERT_TRUE(app().click("toolbar_split"));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == clips; })) << "Split did not make " << clips << " clips";
  }
  // `clip_` saved as projects/Holiday.vantrel, then split in two (an edit the
  // file lacks) and autosaved, and the run killed: `project` is the file,
  // `slot` the autosave that holds the split.
  void kill_after_an_unsaved_split(fs::path& project, fs::path& slot) {
    ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
    project = root_ / "projects" / "Holiday.vantrel";
    fs::create_directories(project.parent_path());
    ASSERT_NO_FATAL_FAILURE(save_as(project));
    ASSERT_NO_FATAL_FAILURE(split_at(0.5, 0.1, 2));
    slot = wait_slot_with(2);
    ASSERT_FALSE(slot.empty()) << "no autosave with the split clip";
    ASSERT_NO_FATAL_FAILURE(wait_companion(slot));
    app().kill_now(SIGKILL);
  }
  // Opens the project `name` from the recent list, which offers the work on
  // it that a crashed run left.
  void open_offering_its_work(const std::string& name) {
    ASSERT_TRUE(app().wait_for([&] { return app().text("RecentList/name_label") == name; }));
    ASSERT_TRUE(app().click("RecentList/name_label"));
    ASSERT_TRUE(app().wait_shown("lanes_area")) << "the recent project did not open";
    ASSERT_TRUE(app().wait_message()) << "opening the project did not offer its unsaved work";
    EXPECT_EQ(app().message_text(), "Vantrel didn't shut down cleanly, and unsaved work for \xE2\x80\x9C" + name +
                                        "\xE2\x80\x9D was recovered. Restore it?");
  }
  // Closes the open message box without an answer, as its title bar's button does.
  void leave_unanswered() {
    ASSERT_TRUE(app().close_dialog());
    ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); })) << "the prompt stayed open";
  }
  // Files in `folder` whose names hold the temporary marker.
  std::vector<std::string> hidden_temporaries(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (name.find(".vtmp-") != std::string::npos) out.push_back(name);
    }
    return out;
  }

  // How many message boxes are open.
  std::size_t message_boxes() {
    std::size_t n = 0;
    const json list = app().widgets();
    if (!list.is_array()) return 0;
    for (const auto& w : list) n += w.value("class", "") == "QMessageBox";
    return n;
  }

  // A 30-second clip on the timeline, exported to `out`: the export runs
  // once its hidden file is there.
  void start_long_export(const fs::path& out) {
    const fs::path long_clip = root_ / "media" / "long_clip.mp4";
    ASSERT_NO_FATAL_FAILURE(make_clip(long_clip, 30));
    ASSERT_NO_FATAL_FAILURE(start_with_clip(long_clip));
    fs::create_directories(out.parent_path());
    ASSERT_NO_FATAL_FAILURE(choose_export_destination(out));
    ASSERT_TRUE(app().click("ExportStartButton"));
    ASSERT_TRUE(app().wait_for([&] { return !hidden_temporaries(out.parent_path()).empty(); }))
        << "the export did not start";
  }

  fs::path root_;
  fs::path shot_;
  fs::path clip_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<RunningApp> app_;
};

}  // namespace journeys
