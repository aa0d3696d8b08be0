// Under the magnet a picture dragged along the main track with its sound
// linked to it goes in at a cut, as a clip alone does: the main track keeps
// no gap, and the sound moves with the picture by as much.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace journeys {
namespace {

json shown_tracks(RunningApp& app) { return app.global("Session", "project")["timeline"].value("tracks", json::array()); }

// Each clip of the projection's track `lane` as (id, start), by start.
std::vector<std::pair<std::string, std::int64_t>> placed_on(RunningApp& app, std::size_t lane) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  const json tracks = shown_tracks(app);
  if (!tracks.is_array() || lane >= tracks.size()) return out;
  for (const auto& c : tracks[lane].value("clips", json::array())) out.emplace_back(c.value("id", ""), c.value("start", -1LL));
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return out;
}

// The place in the track list of the first track of `kind` (0 video, 1 audio
// in the projection's numbering), or -1.
int lane_of_kind(RunningApp& app, int kind) {
  const json tracks = shown_tracks(app);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].value("kind", -1) == kind) return static_cast<int>(i);
  }
  return -1;
}

// Three one-second clips on the main track (1, 2, 3) and the sound of clip 1
// (clip 4) under it on A1, linked to it; with `other_sound_at`, an unlinked
// half-second sound (clip 5) on A1 from that tick.
void write_pair_project(const fs::path& file, const fs::path& media, std::optional<std::int64_t> other_sound_at = {}) {
  write_project(file, "Pair", media, 3);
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
  if (other_sound_at) {
    json other = sound;
    other["id"] = 5;
    other["link"] = nullptr;
    other["timeline"]["start"] = ticks_at_30(*other_sound_at);
    other["timeline"]["duration"] = ticks_at_30(15);
    other["content"]["Media"]["source"]["duration"] = ticks_at_30(15);
    audio["clips"].push_back(json::array({5, other}));
    project["timeline"]["clip_index"].push_back(json::array({5, 2}));
  }
  tracks.push_back(json::array({2, audio}));
  project["timeline"]["order"] = json::array({1, 2});
  std::ofstream(file) << project.dump();
}

using Placed = std::vector<std::pair<std::string, std::int64_t>>;

// The pair's project (with another sound on A1 at `other_sound_at`, when
// given) opened through Ctrl+O with the magnet on and the view fitted; its
// picture and sound tracks found by kind.
class MagnetPair : public Journey {
 protected:
  void open_pair_project(std::optional<std::int64_t> other_sound_at, std::size_t clips) {
    const fs::path project = root_ / "projects" / "Pair.vantrel";
    fs::create_directories(project.parent_path());
    write_pair_project(project, clip_, other_sound_at);
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().key("Ctrl+O"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Ctrl+O";
    ASSERT_TRUE(app().choose_file(project));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == clips && app().global("Session", "opening") == false; }))
        << "the project did not open";
    ASSERT_EQ(app().global("TimelineState", "magnet_enabled"), true);
    ASSERT_TRUE(app().click("toolbar_fit"));
    const int v = lane_of_kind(app(), 0), a = lane_of_kind(app(), 1);
    ASSERT_GE(v, 0);
    ASSERT_GE(a, 0);
    video = static_cast<std::size_t>(v);
    audio = static_cast<std::size_t>(a);
    lane_name = "track_lane:" + std::to_string(v);
  }
  std::size_t video = 0, audio = 0;
  std::string lane_name;
};

TEST_F(MagnetPair, UnderTheMagnetALinkedPairDraggedPastTheNextClipLeavesNoGap) {
  ASSERT_NO_FATAL_FAILURE(open_pair_project(std::nullopt, 4));
  ASSERT_EQ(placed_on(app(), video), (Placed{{"1", 0}, {"2", 30}, {"3", 60}}));
  ASSERT_EQ(placed_on(app(), audio), (Placed{{"4", 0}}));

  // A press on clip 1 selects it with its sound.
  const Rect area = app().rect("lanes_area"), lane = app().rect(lane_name);
  ASSERT_GT(area.w, 0);
  ASSERT_TRUE(app().click(lane_name, {0.02, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }))
      << "clip 1 and its sound were not selected: " << app().global("TimelineState", "selected_clips").dump();
  const std::string picture = lane_name + "/timeline_clip";
  ASSERT_TRUE(app().wait_shown(picture + "/body_zone")) << "clip 1 is not an item";

  // Held in its middle and let go two seconds later: the clip's start is
  // proposed at 2 s, past the middle of clip 2.
  const Rect clip = app().rect(picture);
  ASSERT_GT(clip.w, 0);
  const double to_x = clip.x + 2.5 * clip.w;
  ASSERT_TRUE(app().drag(picture + "/body_zone", {0.5, 0.5}, "lanes_area",
                         {(to_x - area.x) / area.w, (lane.y + lane.h / 2 - area.y) / area.h}));
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), video) == Placed{{"2", 0}, {"1", 30}, {"3", 60}}; }))
      << "the main track holds " << shown_tracks(app())[video].dump();
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), audio) == Placed{{"4", 30}}; }))
      << "the sound did not move with its picture: " << shown_tracks(app())[audio].dump();

  // One undo puts both back.
  ASSERT_TRUE(app().click("toolbar_undo"));
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), video) == Placed{{"1", 0}, {"2", 30}, {"3", 60}}; }));
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), audio) == Placed{{"4", 0}}; }));
}

// Under the magnet the sound of the pair dragged past the next clip takes
// its picture along as a drag of the picture would: in at the cut after
// clip 2, the main track keeping no gap.
TEST_F(MagnetPair, TheSoundDraggedTakesItsPictureInAtACut) {
  ASSERT_NO_FATAL_FAILURE(open_pair_project(std::nullopt, 4));
  const std::string sound_lane = "track_lane:" + std::to_string(audio);
  const Rect area = app().rect("lanes_area"), lane = app().rect(sound_lane);
  ASSERT_TRUE(app().click(sound_lane, {0.02, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }))
      << "the sound and its picture were not selected";
  const std::string sound = sound_lane + "/timeline_clip";
  ASSERT_TRUE(app().wait_shown(sound + "/body_zone")) << "the sound is not an item";
  const Rect clip = app().rect(sound);
  ASSERT_GT(clip.w, 0);
  const double to_x = clip.x + 2.5 * clip.w;
  ASSERT_TRUE(app().drag(sound + "/body_zone", {0.5, 0.5}, "lanes_area",
                         {(to_x - area.x) / area.w, (lane.y + lane.h / 2 - area.y) / area.h}));
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), video) == Placed{{"2", 0}, {"1", 30}, {"3", 60}}; }))
      << "the main track holds " << shown_tracks(app())[video].dump();
  EXPECT_TRUE(app().wait_for([&] { return placed_on(app(), audio) == Placed{{"4", 30}}; }))
      << "the sound is not under its picture: " << shown_tracks(app())[audio].dump();
}

// Dragged past the next clip while another sound sits on A1 where its own
// sound would go: the ghost shows red before the release, the drop is
// refused and said, and nothing moves.
TEST_F(MagnetPair, UnderTheMagnetALinkedPairThatCannotLandShowsItInItsGhost) {
  ASSERT_NO_FATAL_FAILURE(open_pair_project(40, 5));
  const Placed pictures{{"1", 0}, {"2", 30}, {"3", 60}}, sounds{{"4", 0}, {"5", 40}};
  ASSERT_EQ(placed_on(app(), video), pictures);
  ASSERT_EQ(placed_on(app(), audio), sounds);

  const Rect lane = app().rect(lane_name);
  ASSERT_TRUE(app().click(lane_name, {0.02, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  const std::string picture = lane_name + "/timeline_clip";
  ASSERT_TRUE(app().wait_shown(picture + "/body_zone"));
  const Rect clip = app().rect(picture);
  ASSERT_GT(clip.w, 0);
  const double y = lane.y + lane.h / 2, from_x = clip.x + clip.w / 2, to_x = clip.x + 2.5 * clip.w;
  auto mouse = [&](const char* kind, double x) {
    json m{{"op", "mouse"}, {"pos", {x, y}}, {"kind", kind}};
    if (std::string(kind) != "move") m["button"] = "left";
    return app().call(m).value("ok", false);
  };
  ASSERT_TRUE(mouse("press", from_x));
  for (int i = 1; i <= 8; ++i) ASSERT_TRUE(mouse("move", from_x + (to_x - from_x) * i / 8));
  EXPECT_TRUE(app().wait_for([&] { return app().prop("timeline_panel_frame", "move_held") == true; }))
      << "the ghost does not show that the sound cannot land";
  ASSERT_TRUE(mouse("release", to_x));
  EXPECT_TRUE(app().wait_for([&] { return !app().text("passing_notice_text").empty(); }))
      << "the refusal was not said";
  EXPECT_EQ(placed_on(app(), video), pictures);
  EXPECT_EQ(placed_on(app(), audio), sounds);
  EXPECT_EQ(app().prop("timeline_panel_frame", "move_held"), false);
}

}  // namespace
}  // namespace journeys
