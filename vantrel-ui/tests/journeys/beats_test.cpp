// "Detect beats" on steady click tracks: every click gets a beat mark within
// one frame at 24 fps, so cuts snapped to the marks land on the beat.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <set>

namespace journeys {
namespace {

// A click track made by ffmpeg: a 20 ms burst of noise every `period`
// seconds from `first`.
void make_click_track(const fs::path& file, double period, double first, double seconds) {
  const std::string t0 = std::to_string(first), p = std::to_string(period);
  const std::string phase = "mod(t-" + t0 + "\\," + p + ")";
  int status = 1;
  const std::string out = run_command(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
       "aevalsrc=exprs='if(gte(t\\," + t0 + ")*lt(" + phase + "\\,0.02)\\,0.8*(2*random(0)-1)*exp(-250*" + phase +
           ")\\,0)':s=48000:d=" + std::to_string(seconds),
       "-c:a", "pcm_s16le", file.string()},
      &status);
  ASSERT_EQ(status, 0) << "ffmpeg could not make " << file << ": " << out;
}

TEST_F(Journey, DetectedBeatsLandOnTheClicks) {
  struct Case {
    const char* name;
    double bpm, first;
  };
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  int card = 0;
  for (const Case& c : {Case{"120 bpm from 0.2 s", 120, 0.2}, Case{"100 bpm from the start", 100, 0.0}}) {
    SCOPED_TRACE(c.name);
    const double period = 60.0 / c.bpm, seconds = 10.2;
    const fs::path file = root_ / "media" / ("clicks_" + std::to_string(card) + ".wav");
    ASSERT_NO_FATAL_FAILURE(make_click_track(file, period, c.first, seconds));
    ASSERT_TRUE(app().click("import_button"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
    ASSERT_TRUE(app().choose_file(file));
    const std::string tile = "media_card_*:" + std::to_string(card);
    ASSERT_TRUE(app().wait_text(tile + "/media_caption", file.filename().string()));
    std::set<std::string> before;
    for (const auto& clip : projection_clips()) before.insert(clip.value("id", ""));
    ASSERT_TRUE(app().drag(tile, {0.03, 0.5}, "lanes_area", {0.003, 0.08}));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == before.size() + 1; })) << "the click track did not land";
    ASSERT_TRUE(app().click("toolbar_fit"));
    std::string clip_id;
    for (const auto& clip : projection_clips()) {
      if (!before.contains(clip.value("id", ""))) clip_id = clip.value("id", "");
    }
    auto beats = [&] {
      for (const auto& clip : projection_clips()) {
        if (clip.value("id", "") == clip_id) return clip.value("beat_ticks", json::array());
      }
      return json::array();
    };
    // The lane of the new clip: the one whose track holds it.
    const json tracks = app().global("Session", "project")["timeline"].value("tracks", json::array());
    int lane = -1;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      for (const auto& clip : tracks[i].value("clips", json::array())) {
        if (clip.value("id", "") == clip_id) lane = static_cast<int>(i);
      }
    }
    ASSERT_GE(lane, 0);
    ASSERT_TRUE(app().click("track_lane:" + std::to_string(lane), {0.5, 0.5}));
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == clip_id; }));
    ASSERT_TRUE(app().wait_shown("detect_button")) << "the inspector shows no Detect beats";
    ASSERT_TRUE(app().click("detect_button"));
    ASSERT_TRUE(app().wait_for([&] { return !beats().empty(); })) << "no beats were detected";

    const json t = app().global("Session", "project")["timeline"];
    const double fps = t.value("rate_num", 0.0) / std::max(1.0, t.value("rate_den", 1.0));
    std::vector<double> marks;
    for (const auto& b : beats()) marks.push_back(b.get<double>() / fps);
    for (double click = c.first; click < seconds - 0.05; click += period) {
      double nearest = 1e9;
      for (double m : marks) nearest = std::min(nearest, std::abs(m - click));
      EXPECT_LT(nearest, 1.0 / 24.0) << "the click at " << click << " s has no beat near it";
    }
    ++card;
  }
}

}  // namespace
}  // namespace journeys
