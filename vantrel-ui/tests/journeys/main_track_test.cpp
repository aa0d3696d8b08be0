// The track the user built the edit on keeps the magnet whichever clip goes
// onto another track: a picture dragged onto the sound track gets a picture
// track of its own after the main one, and a later Delete on the main track
// still closes up, in the saved file and in the export, which shows no black
// picture.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

json shown_tracks(RunningApp& app) { return app.global("Session", "project")["timeline"].value("tracks", json::array()); }

using Placed = std::vector<std::pair<std::string, std::int64_t>>;

Placed placed_on(RunningApp& app, std::size_t lane) {
  Placed out;
  const json tracks = shown_tracks(app);
  if (!tracks.is_array() || lane >= tracks.size()) return out;
  for (const auto& c : tracks[lane].value("clips", json::array())) out.emplace_back(c.value("id", ""), c.value("start", -1LL));
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return out;
}

// The place in the list of the track whose id is `id`, or -1.
int lane_of(RunningApp& app, const std::string& id) {
  const json tracks = shown_tracks(app);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].value("id", "") == id) return static_cast<int>(i);
  }
  return -1;
}

// The ids of the picture tracks, in the track order.
std::vector<std::string> picture_tracks(RunningApp& app) {
  std::vector<std::string> out;
  for (const auto& t : shown_tracks(app)) {
    if (t.value("kind", -1) == 0) out.push_back(t.value("id", ""));
  }
  return out;
}

class MainTrack : public Journey {
 protected:
  // Three one-second clips on V1 (1, 2, 3) and, on A1, the sound of clip 1
  // (clip 4) linked to it.
  void open_project() {
    const fs::path file = root_ / "projects" / "Main.vantrel";
    fs::create_directories(file.parent_path());
    write_project(file, "Main", clip_, 3);
    json project = read_json(file);
    json& tracks = project["timeline"]["tracks"];
    json& first = tracks.at(0).at(1)["clips"].at(0).at(1);
    first["link"] = 7;
    json sound = first;
    sound["id"] = 4;
    json audio = tracks.at(0).at(1);
    audio["id"] = 2;
    audio["kind"] = "Audio";
    audio["name"] = "Audio 1";
    audio["clips"] = json::array({json::array({4, sound})});
    project["timeline"]["clip_index"].push_back(json::array({4, 2}));
    tracks.push_back(json::array({2, audio}));
    project["timeline"]["order"] = json::array({1, 2});
    std::ofstream(file) << project.dump();
    project_ = file;
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().key("Ctrl+O"));
    ASSERT_TRUE(app().wait_file_dialog());
    ASSERT_TRUE(app().choose_file(file));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == 4 && app().global("Session", "opening") == false; }));
    ASSERT_EQ(app().global("TimelineState", "magnet_enabled"), true);
    ASSERT_TRUE(app().click("toolbar_fit"));
  }
  // Three one-second clips on V1 (1, 2, 3) and one (clip 4) on V2 at 10 s.
  void open_two_picture_tracks() {
    const fs::path file = root_ / "projects" / "Two.vantrel";
    fs::create_directories(file.parent_path());
    write_project(file, "Two", clip_, 3);
    json project = read_json(file);
    json& tracks = project["timeline"]["tracks"];
    json other = tracks.at(0).at(1)["clips"].at(0).at(1);
    other["id"] = 4;
    other["timeline"]["start"] = ticks_at_30(300);
    json overlay = tracks.at(0).at(1);
    overlay["id"] = 2;
    overlay["name"] = "Video 2";
    overlay["clips"] = json::array({json::array({4, other})});
    project["timeline"]["clip_index"].push_back(json::array({4, 2}));
    tracks.push_back(json::array({2, overlay}));
    project["timeline"]["order"] = json::array({1, 2});
    std::ofstream(file) << project.dump();
    project_ = file;
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().key("Ctrl+O"));
    ASSERT_TRUE(app().wait_file_dialog());
    ASSERT_TRUE(app().choose_file(file));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == 4 && app().global("Session", "opening") == false; }));
    ASSERT_EQ(app().global("TimelineState", "magnet_enabled"), true);
    ASSERT_TRUE(app().click("toolbar_fit"));
  }
  fs::path project_;
};

// Two clips of V1 selected together and dragged onto V2, four seconds on:
// V1 closes up behind them, and its first second shows clip 3 in the export.
TEST_F(MainTrack, TwoClipsDraggedTogetherOffV1LeaveItNoGap) {
  ASSERT_NO_FATAL_FAILURE(open_two_picture_tracks());
  const int v = lane_of(app(), "1"), o = lane_of(app(), "2");
  ASSERT_GE(v, 0);
  ASSERT_GE(o, 0);
  const std::string video = "track_lane:" + std::to_string(v), overlay = "track_lane:" + std::to_string(o);
  const Rect area = app().rect("lanes_area"), lane = app().rect(video), to = app().rect(overlay);
  ASSERT_GT(area.w, 0);
  // Clip 1 by a click near the lane's start, clip 2 added by a Shift+click
  // a second on.
  ASSERT_TRUE(app().click(video, {0.01, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == "1"; }));
  const std::string picture = video + "/timeline_clip";
  ASSERT_TRUE(app().wait_shown(picture + "/body_zone"));
  const Rect clip = app().rect(picture);
  ASSERT_GT(clip.w, 0);
  ASSERT_TRUE(app().click(video, {(clip.x + 1.5 * clip.w - lane.x) / lane.w, 0.5}, "left", {"shift"}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }))
      << "clips 1 and 2 were not selected together: " << app().global("TimelineState", "selected_clips").dump();
  const Rect first = app().rect(video + "/timeline_clip");
  ASSERT_TRUE(app().drag(video + "/timeline_clip/body_zone", {0.5, 0.5}, "lanes_area",
                         {(first.x + 4.5 * first.w - area.x) / area.w, (to.y + to.h / 2 - area.y) / area.h}));
  ASSERT_TRUE(app().wait_for([&] { return placed_on(app(), static_cast<std::size_t>(lane_of(app(), "2"))).size() == 3; }))
      << "the two clips did not land on V2: " << shown_tracks(app()).dump();
  const int v_now = lane_of(app(), "1");
  ASSERT_GE(v_now, 0);
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), v_now) == Placed{{"3", 0}}; }))
      << "V1 holds " << shown_tracks(app())[v_now].dump();

  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == false; }));
  // The saved file is held for the loop: a range taken from inside a
  // temporary would be freed before the first pass.
  const json saved = read_json(project_);
  for (const auto& track : saved["timeline"]["tracks"]) {
    if (track.at(0) != 1) continue;
    const auto& clips = track.at(1)["clips"];
    ASSERT_EQ(clips.size(), 1u) << clips.dump();
    EXPECT_EQ(clips.at(0).at(1)["timeline"]["start"]["value"], 0);
  }
  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(root_ / "out" / "two.mp4", 15, rgb));
  ASSERT_EQ(rgb.size(), 640u * 360u * 3u);
  const Colour c = box_colour(rgb, 640, 360, {0.3, 0.3, 0.7, 0.7});
  EXPECT_FALSE(dark(c)) << "the main track shows black: " << describe(c);
}

TEST_F(MainTrack, APictureDraggedOntoTheSoundTrackLeavesV1TheMainTrack) {
  ASSERT_NO_FATAL_FAILURE(open_project());
  const int v = lane_of(app(), "1"), a = lane_of(app(), "2");
  ASSERT_GE(v, 0);
  ASSERT_GE(a, 0);
  const std::string video = "track_lane:" + std::to_string(v), audio = "track_lane:" + std::to_string(a);

  // Clip 2 selected by a click on its middle, then held and let go on A1.
  const Rect area = app().rect("lanes_area"), from = app().rect(video), to = app().rect(audio);
  ASSERT_GT(area.w, 0);
  // A second of the lane measured on clip 1, selected by a click near the
  // lane's start.
  ASSERT_TRUE(app().click(video, {0.01, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == "1"; }));
  const std::string picture = video + "/timeline_clip";
  ASSERT_TRUE(app().wait_shown(picture + "/body_zone"));
  const Rect second = app().rect(picture);
  ASSERT_GT(second.w, 0);
  ASSERT_TRUE(app().click(video, {(second.x + 1.5 * second.w - from.x) / from.w, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == "2"; }))
      << "clip 2 was not selected: " << app().global("TimelineState", "selected_clips").dump();
  ASSERT_TRUE(app().wait_for([&] { return app().rect(picture).x > second.x + second.w / 2; }));
  const Rect clip = app().rect(picture);
  ASSERT_TRUE(app().drag(picture + "/body_zone", {0.5, 0.5}, "lanes_area",
                         {(clip.x + clip.w / 2 - area.x) / area.w, (to.y + to.h / 2 - area.y) / area.h}));
  ASSERT_TRUE(app().wait_for([&] { return picture_tracks(app()).size() == 2; }))
      << "the picture did not get a track of its own: " << shown_tracks(app()).dump();

  // V1 closed up behind clip 2; the new picture track is drawn above it.
  EXPECT_EQ(lane_of(app(), picture_tracks(app()).back()), lane_of(app(), "1")) << shown_tracks(app()).dump();
  const int v_now = lane_of(app(), "1");
  ASSERT_GE(v_now, 0);
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), v_now) == Placed{{"1", 0}, {"3", 30}}; }))
      << "V1 holds " << shown_tracks(app())[v_now].dump();

  // A Delete of clip 1 (and its sound) on V1 closes up behind it.
  const std::string lane = "track_lane:" + std::to_string(v_now);
  ASSERT_TRUE(app().click(lane, {0.02, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == "1"; }));
  ASSERT_TRUE(app().key("Delete"));
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), v_now) == Placed{{"3", 0}}; }))
      << "V1 holds " << shown_tracks(app())[v_now].dump();

  // The file says so too.
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == false; }));
  const json saved = read_json(project_);
  ASSERT_TRUE(saved.is_object());
  // V1 is still the first picture track of the order: the main track.
  std::vector<int> pictures;
  for (const auto& id : saved["timeline"]["order"]) {
    for (const auto& track : saved["timeline"]["tracks"]) {
      if (track.at(0) == id && track.at(1).value("kind", "") == "Video") pictures.push_back(id.get<int>());
    }
  }
  ASSERT_EQ(pictures.size(), 2u) << saved["timeline"].dump();
  EXPECT_EQ(pictures.front(), 1) << saved["timeline"]["order"].dump();
  for (const auto& track : saved["timeline"]["tracks"]) {
    if (track.at(0) != 1) continue;
    const auto& clips = track.at(1)["clips"];
    ASSERT_EQ(clips.size(), 1u) << clips.dump();
    EXPECT_EQ(clips.at(0).at(1)["timeline"]["start"]["value"], 0);
  }

  // The main track's second shows clip 3, never black.
  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(root_ / "out" / "main.mp4", 15, rgb));
  ASSERT_EQ(rgb.size(), 640u * 360u * 3u);
  const Colour c = box_colour(rgb, 640, 360, {0.3, 0.3, 0.7, 0.7});
  EXPECT_FALSE(dark(c)) << "the main track shows black: " << describe(c);
}

}  // namespace
}  // namespace journeys
