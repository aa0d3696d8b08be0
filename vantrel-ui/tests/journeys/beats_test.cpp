// "Detect beats" on steady click tracks and a rock pattern: every beat gets a
// mark within one frame at 24 fps, so cuts snapped to the marks land on the
// beat, and the marks move with the sound when the clip gets a speed ramp.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <span>

#include "../../../vantrel-audio/tests/drum_tracks.hpp"
#include "../../../vantrel-audio/tests/generated_songs.hpp"
#include "../../../vantrel-audio/tests/rendered_tracks.hpp"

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

// A generated track as a 48 kHz WAV file, made by ffmpeg from its samples.
void write_track(const fs::path& file, const drum_tracks::Track& track) {
  const fs::path raw = file.string() + ".f32";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(track.samples.data()),
              static_cast<std::streamsize>(track.samples.size() * sizeof(float)));
  }
  int status = 1;
  const std::string out = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "f32le",
                                       "-ar", std::to_string(track.rate), "-ac", "1", "-i", raw.string(), "-c:a",
                                       "pcm_s16le", file.string()},
                                      &status);
  ASSERT_EQ(status, 0) << "ffmpeg could not make " << file << ": " << out;
}

class BeatsJourney : public Journey {
 protected:
  // Imports `file` as media card `card`, drops it at the start of the top
  // lane, selects it and detects its beats; the new clip's id.
  std::string place_and_detect(const fs::path& file, int card) {
    std::string clip_id;
    [&] {
      ASSERT_TRUE(app().click("import_button"));
      ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
      ASSERT_TRUE(app().choose_file(file));
      const std::string tile = "media_card_*:" + std::to_string(card);
      ASSERT_TRUE(app().wait_text(tile + "/media_caption", file.filename().string()));
      std::set<std::string> before;
      for (const auto& clip : projection_clips()) before.insert(clip.value("id", ""));
      // A card past the grid's lower edge is scrolled into view first: the
      // press lands where the user sees it.
      auto in_view = [&] {
        const Rect grid = app().rect("media_grid"), c = app().rect(tile);
        return c.h > 0 && c.y >= grid.y && c.y + c.h <= grid.y + grid.h;
      };
      for (int turn = 0; turn < 10 && !in_view(); ++turn) ASSERT_TRUE(app().wheel("media_grid", -120));
      ASSERT_TRUE(app().wait_for(in_view, 5s)) << tile << " cannot be scrolled into view";
      ASSERT_TRUE(app().drag(tile, {0.03, 0.5}, "lanes_area", {0.003, 0.08}));
      ASSERT_TRUE(app().wait_for([&] { return clip_count() == before.size() + 1; })) << "the track did not land";
      ASSERT_TRUE(app().click("toolbar_fit"));
      for (const auto& clip : projection_clips()) {
        if (!before.contains(clip.value("id", ""))) clip_id = clip.value("id", "");
      }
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
      ASSERT_TRUE(app().wait_for([&] { return !marks(clip_id).empty(); })) << "no beats were detected";
    }();
    return clip_id;
  }

  json clip_row(const std::string& clip_id) {
    for (const auto& clip : projection_clips()) {
      if (clip.value("id", "") == clip_id) return clip;
    }
    return json::object();
  }

  // Each track, written to a file of its own, placed on the timeline and
  // run through "Detect beats", meets its goal: its beats marked, few strays.
  void expect_marked(std::span<const drum_tracks::Track> tracks) {
    int card = 0;
    for (const drum_tracks::Track& track : tracks) {
      SCOPED_TRACE(track.name);
      const fs::path file = root_ / "media" / ("music_" + std::to_string(card) + ".wav");
      ASSERT_NO_FATAL_FAILURE(write_track(file, track));
      const std::string clip_id = place_and_detect(file, card);
      ASSERT_FALSE(HasFatalFailure());
      const std::vector<double> found = marks(clip_id);
      const drum_tracks::Judged j = drum_tracks::judge(track, found);
      EXPECT_EQ(drum_tracks::shortfall(track, j, found.size()), "")
          << ::testing::PrintToString(j.unmarked) << " have no mark, " << ::testing::PrintToString(j.stray)
          << " lie on no beat";
      ++card;
    }
  }

  // The clip's beat marks as the timeline shows them, in seconds from the
  // clip's start.
  std::vector<double> marks(const std::string& clip_id) {
    const json t = app().global("Session", "project")["timeline"];
    const double fps = t.value("rate_num", 0.0) / std::max(1.0, t.value("rate_den", 1.0));
    const json row = clip_row(clip_id);
    const double start = row.value("start", 0.0);
    std::vector<double> out;
    for (const auto& b : row.value("beat_ticks", json::array())) out.push_back((b.get<double>() - start) / fps);
    return out;
  }
};

// "Detect beats" on a steady tone finds no beat: the window says so in a
// passing notice, the saved project stays unmodified, and the toolbar's Undo
// takes back the clip's placing, not a step that changed nothing.
TEST_F(BeatsJourney, NoBeatFoundIsSaidAndChangesNothing) {
  start_with_a_tone();
  if (HasFatalFailure()) return;
  const fs::path project = root_ / "projects" / "Tone.vantrel";
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  const std::string saved = read_file(project);

  const std::string clip_id = projection_clips().at(0).value("id", "");
  ASSERT_TRUE(app().click("track_lane:0", {0.05, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == clip_id; }));
  ASSERT_TRUE(app().wait_shown("detect_button")) << "the inspector shows no Detect beats";
  ASSERT_TRUE(app().click("detect_button"));
  EXPECT_TRUE(app().wait_text("passing_notice_text", "No beats were found in the clip's sound"))
      << "the window said nothing: " << app().text("passing_notice_text");
  EXPECT_TRUE(marks(clip_id).empty());
  EXPECT_FALSE(app().wait_for([&] { return app().global("Session", "dirty") == true; }, 2s))
      << "finding nothing marked the project unsaved";
  ASSERT_TRUE(app().click("toolbar_undo"));
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 0; })) << "the Undo took back a step that changed nothing";
  EXPECT_EQ(read_file(project), saved);
}

TEST_F(BeatsJourney, DetectedBeatsLandOnTheClicks) {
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
    const std::string clip_id = place_and_detect(file, card);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<double> found = marks(clip_id);
    for (double click = c.first; click < seconds - 0.05; click += period) {
      double nearest = 1e9;
      for (double m : found) nearest = std::min(nearest, std::abs(m - click));
      EXPECT_LT(nearest, 1.0 / 24.0) << "the click at " << click << " s has no beat near it";
    }
    ++card;
  }
}

// A rock pattern at 150 beats a minute (kick on 1 and 3, snare on 2 and 4,
// hi-hats on the eighths) after a second of silence gets a mark on every
// beat and nowhere else. With "Ramp up" on the clip the marks stay on the
// beats as the sound plays them: the preset's speed rises from 0.4 to 2.5
// as the square of the clip's fraction, so the sound has played the share
// (0.4 x + 0.7 x^3) / 1.1 of its source at the fraction x of the clip.
TEST_F(BeatsJourney, DetectedBeatsFollowARockPatternAndASpeedRamp) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  const drum_tracks::Track rock = drum_tracks::rock("rock 150", {{150, 24}}, 1.0, false, 0.6, 48000);
  const fs::path file = root_ / "media" / "rock.wav";
  ASSERT_NO_FATAL_FAILURE(write_track(file, rock));
  const std::string clip_id = place_and_detect(file, 0);
  ASSERT_FALSE(HasFatalFailure());
  const drum_tracks::Judged j = drum_tracks::judge(rock, marks(clip_id));
  EXPECT_TRUE(j.unmarked.empty()) << ::testing::PrintToString(j.unmarked) << " have no mark";
  EXPECT_TRUE(j.stray.empty()) << ::testing::PrintToString(j.stray) << " lie on no beat";

  const json t = app().global("Session", "project")["timeline"];
  const double fps = t.value("rate_num", 0.0) / std::max(1.0, t.value("rate_den", 1.0));
  const double before = clip_row(clip_id).value("duration", 0.0);
  ASSERT_TRUE(app().wait_shown("ramp_dropdown")) << "the inspector shows no speed ramp";
  // Scrolled into the inspector's view.
  ASSERT_TRUE(app().wait_for([&] {
    const Rect r = app().rect("ramp_dropdown"), view = app().rect("audio_inspector_body");
    const bool in_view = r.h > 0 && r.y >= view.y && r.y + r.h <= view.y + view.h;
    return in_view || !app().wheel("audio_inspector_body", -120);
  }, 10s)) << "the speed ramp cannot be scrolled into view";
  ASSERT_TRUE(app().click("ramp_dropdown"));
  ASSERT_TRUE(app().wait_shown("select_option:1"));
  ASSERT_TRUE(app().click("select_option:1"));
  ASSERT_TRUE(app().wait_for([&] { return clip_row(clip_id).value("duration", 0.0) != before; }))
      << "Ramp up did not retime the clip";
  const double length = clip_row(clip_id).value("duration", 0.0) / fps;
  const double source = static_cast<double>(rock.samples.size()) / rock.rate;
  drum_tracks::Track played = rock;
  for (double& b : played.beats) {
    const double share = b / source;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 50; ++i) {
      const double x = 0.5 * (lo + hi);
      ((0.4 * x + 0.7 * x * x * x) / 1.1 < share ? lo : hi) = x;
    }
    b = lo * length;
  }
  ASSERT_TRUE(app().wait_for([&] { return drum_tracks::judge(played, marks(clip_id)).unmarked.empty(); }))
      << "the marks did not follow the ramp: " << ::testing::PrintToString(marks(clip_id));
  EXPECT_TRUE(drum_tracks::judge(played, marks(clip_id)).stray.empty());
}

// Music beyond a backbeat, through "Detect beats" in the program: a jazz
// ride felt at 140 is marked on every beat, not on 2 and 4 alone; a swing
// band's loud first beat at 0 s has its mark; music fading in from -60 dB
// is marked from the first beat a listener hears (-45 dBFS); syncopated
// funk keeps its beat (three in four marked, few strays), neither marked
// on its eighths nor lost near its end, from 48 and 44.1 kHz files.
TEST_F(BeatsJourney, DetectedBeatsFollowJazzSwingAFadeInAndFunk) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  const drum_tracks::Track tracks[] = {
      drum_tracks::jazz_ride(140, 32, 0.6, 48000),
      drum_tracks::swing(140, 40, 0.6, 48000),
      drum_tracks::faded_in(drum_tracks::rock("rock 120", {{120, 32}}, 0.0, false, 0.6, 48000), -60.0, 11.0),
      drum_tracks::funk(100, 32, 0.6, 48000),
      drum_tracks::funk(95, 32, 0.6, 48000),
      drum_tracks::funk(105, 32, 0.6, 44100),
  };
  expect_marked(tracks);
}

// A ballad at 55 beats a minute with nothing between its beats is marked
// on every beat, though its tempo lies under the usual range, and hip-hop
// at 90 keeps its beat: the kick on the "and" of 3 and the hi-hats about it
// do not make its eighths the beat.
TEST_F(BeatsJourney, DetectedBeatsFollowASlowBalladAndHipHop) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  const drum_tracks::Track tracks[] = {
      drum_tracks::ballad(55, 24, 0.6, 44100),
      drum_tracks::hip_hop(90, 32, 0.6, 48000),
  };
  expect_marked(tracks);
}

// Music on recorded instruments (a General MIDI soundfont), from 48 and
// 44.1 kHz files: house with an off-beat bass (and open hi-hats, or for 96
// beats) is marked on every kick, not on its off-beats nor every other
// kick; a reggae one-drop at 75 and syncopated funk at 100 on the beat, not
// their eighths; bossa nova at 110, and at 125 for 64 beats, with its phase
// held.
TEST_F(BeatsJourney, DetectedBeatsFollowHouseReggaeFunkAndBossaNova) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  const struct {
    rendered_tracks::Song song;
    uint32_t rate;
  } cases[] = {
      {rendered_tracks::four_on_the_floor("house 128: off-beat bass, open hi-hats", 128,
                                          rendered_tracks::closed_hats | rendered_tracks::open_hats |
                                              rendered_tracks::offbeat_bass),
       48000},
      {rendered_tracks::one_drop(75, false), 44100},
      {rendered_tracks::funk(100), 48000},
      {rendered_tracks::bossa_nova(110, false), 44100},
      {rendered_tracks::bossa_nova(125, false, 64), 48000},
      // Last: the view fits the longest clip, and the lane is clicked at
      // its middle to select the clip just placed.
      {rendered_tracks::four_on_the_floor("house 126: off-beat bass, 96 beats", 126,
                                          rendered_tracks::closed_hats | rendered_tracks::offbeat_bass, 96),
       44100},
  };
  int card = 0;
  for (const auto& [song, rate] : cases) {
    SCOPED_TRACE(song.name + " at " + std::to_string(rate) + " Hz");
    const fs::path file = root_ / "media" / ("song_" + std::to_string(card) + ".wav");
    ASSERT_EQ(rendered_tracks::render(song, file, rate), "");
    const std::string clip_id = place_and_detect(file, card);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<double> found = marks(clip_id);
    const drum_tracks::Track track = rendered_tracks::judged(song, rate);
    const drum_tracks::Judged j = drum_tracks::judge(track, found);
    EXPECT_EQ(drum_tracks::shortfall(track, j, found.size()), "")
        << ::testing::PrintToString(j.unmarked) << " have no mark, " << ::testing::PrintToString(j.stray)
        << " lie on no beat";
    ++card;
  }
}

// Fast songs (165 beats a minute and more) and uneven metres (7/8, 9/8),
// written from seeds the detection was not fitted on, are marked at their
// beat, or at an uneven metre's eighths or counted pulses: the best
// F-measure over the sets the song counts as right reaches 0.9.
TEST_F(BeatsJourney, FastSongsAndUnevenMetres) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  const auto& styles = generated_songs::styles();
  const auto uneven = [&](const generated_songs::Generated& g) {
    for (const auto& s : styles)
      if (s.name == g.style) return !s.pulses.empty();
    return false;
  };
  std::vector<generated_songs::Generated> songs;
  int fast = 0, odd = 0;
  for (uint64_t seed = 61 * styles.size(); seed < 101 * styles.size() && (fast < 3 || odd < 2); ++seed) {
    if (generated_songs::training(seed)) continue;
    generated_songs::Generated g = generated_songs::generate(seed);
    if (uneven(g) ? odd >= 2 : (g.song.bpm < 165.0 || fast >= 3)) continue;
    (uneven(g) ? odd : fast) += 1;
    songs.push_back(std::move(g));
  }
  ASSERT_EQ(songs.size(), 5u);
  int card = 0;
  for (const auto& g : songs) {
    SCOPED_TRACE(g.song.name);
    const fs::path file = root_ / "media" / ("fast_" + std::to_string(card) + ".wav");
    ASSERT_EQ(rendered_tracks::render(g.song, file, g.rate), "");
    const std::string clip_id = place_and_detect(file, card);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<double> found = marks(clip_id);
    double best = 0.0;
    for (const std::vector<double>& set : g.accepted) {
      drum_tracks::Track t;
      t.beats = set;
      const drum_tracks::Judged j = drum_tracks::judge_beats(t, found, 1.0 / 24.0);
      if (set.empty() || found.empty()) continue;
      const double recall = 1.0 - static_cast<double>(j.unmarked.size()) / static_cast<double>(set.size());
      const double precision = 1.0 - static_cast<double>(j.stray.size()) / static_cast<double>(found.size());
      if (recall + precision > 0.0) best = std::max(best, 2.0 * recall * precision / (recall + precision));
    }
    EXPECT_GE(best, 0.9) << found.size() << " marks for " << g.beats.size() << " beats";
    ++card;
  }
}

}  // namespace
}  // namespace journeys
