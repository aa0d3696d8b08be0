// The beat marks "Detect beats" puts in the project: every beat of generated
// drum tracks, stored as source ticks and shown on the timeline, and, once
// the clip is retimed, where its sound plays each beat.

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/export_audio.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "../../vantrel-audio/tests/drum_tracks.hpp"
#include "../../vantrel-audio/tests/rendered_tracks.hpp"
#include "sound_support.hpp"

namespace vantrel_engine::testing {
namespace {

// The timeline's marks for a clip, in seconds of the timeline (30 fps).
std::vector<double> timeline_marks(const vm::Clip& c) {
  std::vector<double> out;
  for (int64_t t : c.beat_positions()) out.push_back(static_cast<double>(t) / 30.0);
  return out;
}

void expect_marks_on_the_beats(const drum_tracks::Track& t, const std::vector<double>& marks,
                               double within = 1.0 / 24.0) {
  const drum_tracks::Judged j = drum_tracks::judge(t, marks, within);
  EXPECT_EQ(drum_tracks::shortfall(t, j, marks.size()), "")
      << ::testing::PrintToString(j.unmarked) << " have no mark, " << ::testing::PrintToString(j.stray)
      << " lie on no beat";
}

// Drum tracks with a backbeat, a pause before them or a change of tempo, a
// jazz ride, a swing band from a loud first beat, music fading in and
// syncopated funk get their marks (every beat, every heard one, or three in
// four for the funk) and no stray ones, in the source ticks the project keeps
// and on the timeline, for a clip that starts 3 s into the timeline. The
// funk is read from 44.1 kHz files too: the hits then fall elsewhere
// between the analysis frames, and the beat must not move with them.
TEST(DetectBeats, MarksEveryBeatOfGeneratedTracksAndNothingElse) {
  std::vector<drum_tracks::Track> tracks = drum_tracks::judged_tracks(48000);
  for (double bpm : drum_tracks::kFunkTempos) tracks.push_back(drum_tracks::funk(bpm, 32, 0.6, 44100));
  for (const drum_tracks::Track& t : tracks) {
    SCOPED_TRACE(t.name + " at " + std::to_string(t.rate) + " Hz");
    SoundSession s;
    const auto m = s.add_media("track.wav", sound_test::to_stereo(t.samples), true, -1, t.rate);
    const auto ticks = static_cast<int64_t>(t.samples.size() * 30 / t.rate);
    const auto c = s.add_clip(s.audio, m, 0, 90, ticks);
    apply_ok(s.engine, Action::DetectBeats{c});
    std::vector<double> stored;
    for (int64_t b : s.clip(c).beats) stored.push_back(static_cast<double>(b) / 30.0);
    {
      SCOPED_TRACE("stored source ticks");
      expect_marks_on_the_beats(t, stored);
    }
    std::vector<double> shown = timeline_marks(s.clip(c));
    for (double& x : shown) x -= 3.0;
    {
      SCOPED_TRACE("timeline marks");
      expect_marks_on_the_beats(t, shown);
    }
  }
}

// Music on recorded instruments, rendered to 48 and 44.1 kHz files in turn
// and run through "Detect beats": four-on-the-floor (off-beat bass and open
// hi-hats too) is marked on every kick, the one-drop and funk on the beat
// rather than their eighths, bossa nova with its phase held, and the styles
// marked on the beat before stay so; in the stored source ticks and on the
// timeline of a clip that starts 3 s in.
TEST(DetectBeats, MarksTheBeatOfMusicOnRecordedInstruments) {
  const std::vector<rendered_tracks::Song> songs = rendered_tracks::judged_songs();
  for (std::size_t i = 0; i < songs.size(); ++i) {
    // Each song at the rate the detector's own table does not read it at.
    const uint32_t rate = i % 2 == 0 ? 48000 : 44100;
    const rendered_tracks::Song& song = songs[i];
    {
      SCOPED_TRACE(song.name + " at " + std::to_string(rate) + " Hz");
      SoundSession s;
      const auto path = s.dir / ("song_" + std::to_string(rate) + ".wav");
      ASSERT_EQ(rendered_tracks::render(song, path, rate), "");
      // 16-bit stereo after its header; a tick short of its end.
      const auto ticks = static_cast<int64_t>((std::filesystem::file_size(path) - 44) / 4 * 30 / rate) - 1;
      const auto m = s.add_media_file(path, ticks);
      const auto c = s.add_clip(s.audio, m, 0, 90, ticks);
      apply_ok(s.engine, Action::DetectBeats{c});
      const drum_tracks::Track t = rendered_tracks::judged(song, rate);
      std::vector<double> stored;
      for (int64_t b : s.clip(c).beats) stored.push_back(static_cast<double>(b) / 30.0);
      {
        SCOPED_TRACE("stored source ticks");
        expect_marks_on_the_beats(t, stored);
      }
      std::vector<double> shown = timeline_marks(s.clip(c));
      for (double& x : shown) x -= 3.0;
      {
        SCOPED_TRACE("timeline marks");
        expect_marks_on_the_beats(t, shown);
      }
    }
  }
}

// Once a clip with marks is sped up, slowed, reversed or ramped, or a ramped
// clip is split (each part keeps its stretch of the ramp) and moved, each
// click the sound plays in the export has a mark within a frame at 24 fps,
// and each mark a click: the marks follow the sound's own time map. These
// files count their source at 30 ticks a second, so a mark may lie up to
// half a source tick from its click, which a speed below 0.4x stretches past
// that frame: there it may lie that far.
TEST(DetectBeats, MarksLieWhereARetimedClipPlaysTheBeats) {
  using Retime = std::function<void(Engine&, vm::ClipId)>;
  auto speed = [](vm::Rational r, bool reversed) {
    return Retime([=](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, r, reversed}); });
  };
  auto ramp = [](const char* preset, bool reversed) {
    return Retime([=](Engine& e, vm::ClipId c) {
      if (reversed) apply_ok(e, Action::SetClipSpeed{c, {1, 1}, true});
      apply_ok(e, Action::SetSpeedCurve{c, *vm::speed_curve_preset(preset)});
    });
  };
  auto split_ramp = [&](const char* preset, int64_t move) {
    return Retime([=](Engine& e, vm::ClipId c) {
      ramp(preset, false)(e, c);
      const vm::Clip& clip = *e.project().clip(c);
      const int64_t at = clip.timeline.start.value + clip.timeline.duration.value * 2 / 5;
      apply_ok(e, Action::SplitClip{c, {at, clip.timeline.start.rate}});
      if (move == 0) return;
      for (const vm::Clip* right : e.project().timeline.track(*e.project().timeline.track_of_clip(c))->sorted_clips()) {
        if (right->id != c) {
          apply_ok(e, Action::MoveClip{right->id, *e.project().timeline.track_of_clip(c),
                                       {right->timeline.start.value + move, right->timeline.start.rate}});
          return;
        }
      }
    });
  };
  struct Case {
    const char* name;
    Retime retime;
    double slowest;  // the slowest speed the clip plays at
  };
  const Case cases[] = {
      {"twice as fast", speed({2, 1}, false), 2.0},
      {"half as fast", speed({1, 2}, false), 0.5},
      {"reversed", speed({1, 1}, true), 1.0},
      {"ramp up", ramp("ramp_up", false), 0.4},
      {"ramp down", ramp("ramp_down", false), 0.4},
      {"montage", ramp("montage", false), 0.5},
      {"ramp up, reversed", ramp("ramp_up", true), 0.4},
      {"ramp up, then split", split_ramp("ramp_up", 0), 0.4},
      {"bullet, split, right part moved on", split_ramp("bullet", 37), 0.25},
  };
  const drum_tracks::Track clicks = drum_tracks::clicks(120, 10, 0.25, 0.5, 48000);
  for (const auto& [name, retime, slowest] : cases) {
    SCOPED_TRACE(name);
    SoundSession s;
    const auto m = s.add_media("clicks.wav", sound_test::to_stereo(clicks.samples));
    const auto c = s.add_clip(s.audio, m, 0, 0, static_cast<int64_t>(clicks.samples.size() / 1600));
    apply_ok(s.engine, Action::DetectBeats{c});
    ASSERT_EQ(s.clip(c).beats.size(), clicks.beats.size());
    retime(s.engine, c);
    auto plan = export_audio::plan_export_audio(s.engine.project());
    ASSERT_TRUE(plan.has_value());
    int64_t end = 0;
    std::vector<double> marks;
    for (const vm::Clip* clip : s.engine.project().timeline.track(s.audio)->sorted_clips()) {
      end = std::max(end, clip->timeline.end_value());
      for (double m : timeline_marks(*clip)) marks.push_back(m);
    }
    drum_tracks::Track played = clicks;
    played.beats = drum_tracks::hits_heard(render_all(*plan, end * 1600), 48000);
    ASSERT_FALSE(played.beats.empty());
    // A part moved away from the part before it goes on with the sound the
    // whole clip had there: the tail of a click the cut went through starts
    // it, heard as a hit of its own, which belongs to the mark before the cut.
    const double within = std::max(1.0 / 24.0, 0.5 / slowest / 30.0);
    int64_t previous_end = -1;
    for (const vm::Clip* clip : s.engine.project().timeline.track(s.audio)->sorted_clips()) {
      const double from = static_cast<double>(clip->timeline.start.value) / 30.0;
      if (previous_end >= 0 && clip->timeline.start.value != previous_end) {
        std::erase_if(played.beats, [&](double b) { return b >= from && b < from + within; });
      }
      previous_end = clip->timeline.end_value();
    }
    expect_marks_on_the_beats(played, marks, within);
  }
}

// A file whose sound starts a second after its picture: the marks lie where
// the sound plays each click, a second into the media, not where the clicks
// lie in the sound's own first samples.
TEST(DetectBeats, MarksOfSoundThatStartsLateLieWhereItPlays) {
  const drum_tracks::Track clicks = drum_tracks::clicks(120, 10, 0.25, 0.5, 48000);
  SoundSession s;
  s.add_media("clicks.wav", sound_test::to_stereo(clicks.samples));
  const auto wav = s.dir / "clicks.wav", late = s.dir / "late.mkv";
  const double seconds = static_cast<double>(clicks.samples.size()) / 48000 + 1;
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=c=black:s=64x36:r=30:d=" +
                          std::to_string(seconds) + " -itsoffset 1 -i \"" + wav.string() +
                          "\" -map 0:v -map 1:a -c:v libx264 -preset ultrafast -c:a pcm_s16le \"" + late.string() + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto probe = vantrel_decoder::probe_media(late);
  ASSERT_TRUE(probe) << probe.error().to_string();
  vm::Project project = s.engine.project();
  const vm::MediaId m = project.insert_media(vantrel_decoder::new_media_source(*probe, late));
  s.engine.replace_project(std::move(project));
  const vm::MediaSource& source = *s.engine.project().media_source(m);
  ASSERT_EQ(source.frame_rate, (vm::Rational{30, 1}));
  const auto c = s.add_clip(s.audio, m, 0, 0, source.duration.value);
  apply_ok(s.engine, Action::DetectBeats{c});
  std::vector<double> stored;
  for (int64_t b : s.clip(c).beats) stored.push_back(static_cast<double>(b) / 30.0 - 1.0);
  expect_marks_on_the_beats(clicks, stored);
}

}  // namespace
}  // namespace vantrel_engine::testing
