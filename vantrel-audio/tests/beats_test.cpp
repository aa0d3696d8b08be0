#include "vantrel_audio/beats.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include <vantrel_decoder/audio/playback.hpp>

#include "../../vantrel-decoder/tests/audio/sound_fixtures.hpp"
#include "drum_tracks.hpp"
#include "generated_songs.hpp"
#include "rendered_tracks.hpp"

using namespace vantrel_audio::beats;
using sound_test::click_track;

TEST(OnsetEnvelope, CountsFramesEvery512Samples) {
  struct Case {
    std::size_t samples;
    uint32_t rate;
    std::size_t frames;
  } cases[] = {{1023, 22050, 0}, {1024, 22050, 1}, {1535, 22050, 1}, {1536, 22050, 2}, {22050, 0, 0}, {22050, 22050, 42}};
  for (const auto& c : cases) {
    std::vector<float> x(c.samples, 0.1f);
    EXPECT_EQ(onset_envelope(x, c.rate).size(), c.frames) << c.samples << " samples at " << c.rate;
  }
}

TEST(OnsetEnvelope, FirstFrameIsItsTotalMagnitudeAndSteadyToneAddsNothing) {
  auto tone = sound_test::sine(1000, 22050, 22050);
  auto env = onset_envelope(tone, 22050);
  ASSERT_GT(env.size(), 10u);
  EXPECT_GT(env[0], 10.0f);
  // A stationary tone's magnitudes hardly change after the first frame.
  for (std::size_t i = 2; i < env.size(); ++i) EXPECT_LT(env[i], env[0] * 0.05f) << i;
}

TEST(EstimateBeats, DegenerateInputGivesNoBeats) {
  EXPECT_TRUE(estimate_beats(std::vector<float>(1023, 0.5f), 22050).empty());
  EXPECT_TRUE(estimate_beats(std::vector<float>(22050 * 5, 0.5f), 0).empty());
  EXPECT_TRUE(estimate_beats(std::vector<float>(22050 * 5, 0.0f), 22050).empty());
  // 8 envelope values pass the length test but not the lag range (max lag ~43).
  EXPECT_TRUE(estimate_beats(click_track(120, 22050, (1024 + 7 * 512) / 22050.0 + 0.001), 22050).empty());
}

TEST(EstimateBeats, FindsClickTracksAtTheirTempo) {
  // The tempo grid is a quarter of an envelope frame (about 6 ms at 22050 Hz),
  // so the period is found to within 2 % and the beats stay near the clicks
  // over a few bars.
  for (double bpm : {90.0, 120.0, 174.0}) {
    const double first = 0.13;
    const double period = 60.0 / bpm;
    auto beats = estimate_beats(click_track(bpm, 22050, 8.0, first), 22050);
    ASSERT_GE(beats.size(), static_cast<std::size_t>(8.0 / period) - 1) << bpm;
    const double spacing = (beats.back() - beats.front()) / static_cast<double>(beats.size() - 1);
    EXPECT_NEAR(spacing, period, 0.02 * period) << bpm;
    for (double t : beats) {
      const double k = std::round((t - first) / period);
      EXPECT_NEAR(t, first + k * period, 0.3 * period) << bpm << " bpm, beat at " << t;
    }
    EXPECT_LT(beats.front(), period) << bpm;
    for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_GT(beats[i], beats[i - 1]);
  }
}

TEST(EstimateBeats, ExactlyOneTwentyIsAboutHalfASecondApart) {
  auto beats = estimate_beats(click_track(120, 22050, 10.0), 22050);
  ASSERT_GT(beats.size(), 5u);
  for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_NEAR(beats[i] - beats[i - 1], 0.5, 0.012);
  EXPECT_LT(beats.front(), 0.5);
}

// Seconds from `t` to the nearest of `times`.
double distance_to_nearest(double t, const std::vector<double>& times) {
  double best = 1e9;
  for (double x : times) best = std::min(best, std::abs(x - t));
  return best;
}

// A steady click track gets a beat within one frame at 24 fps of every click
// and none anywhere else (between the clicks, before the first, past the
// last), at its own tempo, wherever its first click lies (at the very start
// too), whether or not the tempo falls on the lag grid of the tempo search,
// and in silence or over a noise floor that is already there when the track
// starts (as in a recording, or a clip cut out of one).
TEST(EstimateBeats, BeatsLandOnEveryClickOfASteadyTrack) {
  constexpr double kFrame24 = 1.0 / 24.0;
  constexpr double kSeconds = 12.3;
  for (float noise_floor : {0.0f, 0.1f}) {
    for (double bpm : {60.0, 72.0, 90.0, 100.0, 117.0, 120.0, 128.0, 140.0, 155.0, 174.0, 180.0}) {
      for (double first : {0.0, 0.2, 0.37}) {
        SCOPED_TRACE(::testing::Message() << bpm << " bpm from " << first << " s over a floor of " << noise_floor);
        auto track = click_track(bpm, 22050, kSeconds, first);
        std::mt19937 rng(11);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (float& x : track) x += noise_floor * noise(rng);
        const auto beats = estimate_beats(track, 22050);
        const double period = 60.0 / bpm;
        // Every click heard; a mark is only asked of those not cut short by
        // the end.
        std::vector<double> heard;
        for (double t = first; t < kSeconds; t += period) heard.push_back(t);
        for (double t : heard) {
          if (t < kSeconds - 0.05) {
            EXPECT_LT(distance_to_nearest(t, beats), kFrame24) << "click at " << t;
          }
        }
        for (double b : beats) EXPECT_LT(distance_to_nearest(b, heard), kFrame24) << "beat at " << b;
        for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_GT(beats[i], beats[i - 1]);
        ASSERT_FALSE(beats.empty());
        EXPECT_GE(beats.front(), 0.0);
        EXPECT_LT(beats.back(), kSeconds);
      }
    }
  }
}

// Clicks 90 to the minute with softer ones halfway between keep the tempo of
// the loud ones: only off-beats as loud as the beats double it.
TEST(EstimateBeats, SofterOffBeatsDoNotDoubleTheTempo) {
  auto loud = click_track(90, 22050, 12.0, 0.1);
  const auto soft = click_track(90, 22050, 12.0, 0.1 + 1.0 / 3.0);
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] += 0.6f * soft[i];
  const auto beats = estimate_beats(loud, 22050);
  ASSERT_GT(beats.size(), 10u);
  const double spacing = (beats.back() - beats.front()) / static_cast<double>(beats.size() - 1);
  EXPECT_NEAR(spacing, 60.0 / 90.0, 0.01);
  for (double b : beats) {
    const double k = std::round((b - 0.1) / (60.0 / 90.0));
    EXPECT_NEAR(b, 0.1 + k * 60.0 / 90.0, 1.0 / 24.0) << b;
  }
}

// Music as it is played: a rock pattern (kick on 1 and 3, snare on 2 and 4,
// hi-hats on the eighths) gets a mark within a frame at 24 fps of every
// beat, not every other one, from 60 to 180 beats a minute and swung; no
// mark lies in the silence before it, in a pause within it, between its
// beats or past its last hit; through a change of tempo the marks follow
// each part. A jazz ride is marked on its every beat from a ballad's 65 to
// 180, not on 2 and 4 alone nor on the beat and its swung upbeat as two; a
// swing band at 140 and at 190 likewise, its loud first beat at 0 s marked;
// a kick on every beat keeps its beat under louder hi-hats; music fading
// in from -60 dB is marked from its first beat a listener hears (-45 dBFS);
// syncopated funk keeps its beat at every tempo from 85 to 120, neither
// marked on the eighths nor at the kicks' dotted-eighth spacing, three in
// four marked at least, few strays.
TEST(EstimateBeats, MarksEveryBeatOfMusicAndNothingElse) {
  using namespace drum_tracks;
  std::vector<Track> tracks = judged_tracks();
  tracks.push_back(then(rock("rock 120", {{120, 12}}), 4.0, rock("rock 120", {{120, 12}}), "rock, a pause, rock"));
  tracks.push_back(rock("rock 128 then 96", {{128, 16}, {96, 16}}));
  // Three minutes: a rule that only counts hits by kind must hold on a long
  // song as on a short one.
  tracks.push_back(rock("rock 128, 3 minutes", {{128, 384}}));
  // Over a noise floor that plays from the start, a kick that is softer
  // than the snare and hi-hats that are louder than either.
  Track noisy = rock("rock 140 over noise", {{140, 24}}, 0.23);
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 0.03f);
  for (float& x : noisy.samples) x += noise(rng);
  tracks.push_back(noisy);
  // A quiet voice (26 dB under the drums) for the 4 s before them: the
  // onsets are measured against the music's level, yet the voice's keep no
  // mark.
  Track voice_first = rock("a quiet voice, then rock 120", {{120, 20}}, 4.0);
  const std::vector<float> voice = unsteady_bursts(4.0, voice_first.rate);
  for (std::size_t i = 0; i < voice.size(); ++i) voice_first.samples[i] += 0.1f * voice[i];
  tracks.push_back(voice_first);
  for (const Track& t : tracks) {
    SCOPED_TRACE(t.name);
    const auto marks = estimate_beats(t.samples, t.rate);
    const Judged j = judge(t, marks);
    EXPECT_EQ(shortfall(t, j, marks.size()), "") << ::testing::PrintToString(j.unmarked) << " have no mark, "
                                                 << ::testing::PrintToString(j.stray) << " lie on no beat";
    for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_GT(marks[i], marks[i - 1]);
  }
}

// The file's sound as "Detect beats" reads it: mono at 22050 Hz.
std::vector<float> read_as_detected(const std::filesystem::path& path) {
  auto source = vantrel_decoder::audio::playback::open_audio_source(path, 22050);
  std::vector<float> samples;
  if (!source) {
    ADD_FAILURE() << "cannot read " << path;
    return samples;
  }
  std::vector<float> block(2 * 16384);
  for (;;) {
    auto n = vantrel_decoder::audio::playback::read_audio_samples(*source, block);
    if (!n || *n == 0) break;
    for (std::size_t i = 0; i < *n; ++i) samples.push_back(0.5f * (block[2 * i] + block[2 * i + 1]));
  }
  return samples;
}

// Music played on recorded instruments (a General MIDI soundfont, with
// reverb), from 44.1 and 48 kHz files in turn: four-on-the-floor in six
// arrangements is marked on every kick and nowhere between, though the
// off-beats carry open hi-hats, a bass or chord stabs; a reggae one-drop
// at 75 and syncopated funk at 100 with its bass on the kicks are marked on
// the beat, not on the eighths their hi-hats play; bossa nova keeps its
// phase (the beat, or every other beat); a band's rock, a shuffle, a waltz,
// a 12/8 blues, swing, a piano ballad and boom-bap keep their beat.
TEST(EstimateBeats, MarksTheBeatOfMusicOnRecordedInstruments) {
  sound_test::TempDir dir;
  const std::vector<rendered_tracks::Song> songs = rendered_tracks::judged_songs();
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const uint32_t rate = i % 2 == 0 ? 44100 : 48000;
    SCOPED_TRACE(songs[i].name + " from a " + std::to_string(rate) + " Hz file");
    const auto path = dir / "song.wav";
    ASSERT_EQ(rendered_tracks::render(songs[i], path, rate), "");
    const auto marks = estimate_beats(read_as_detected(path), 22050);
    const drum_tracks::Track t = rendered_tracks::judged(songs[i], rate);
    const drum_tracks::Judged j = drum_tracks::judge(t, marks);
    EXPECT_EQ(drum_tracks::shortfall(t, j, marks.size()), "") << ::testing::PrintToString(j.unmarked) << " have no mark, "
                                                              << ::testing::PrintToString(j.stray) << " lie on no beat";
  }
}

// A slow beat with nothing between is kept at its own tempo only where
// nothing lies between nearly throughout: a band at twice the tempo in the
// same stretch, before or after it, keeps a mark on every one of its beats.
TEST(EstimateBeats, ABandBesideABalladAtHalfItsTempoKeepsEveryBeat) {
  using namespace drum_tracks;
  for (const bool band_first : {true, false}) {
    const Track band = rock("rock 110", {{110, 20}}), slow = ballad(55, 12);
    const Track t = band_first ? then(band, 0.0, slow, "rock 110, then a ballad at 55")
                               : then(slow, 0.0, band, "a ballad at 55, then rock 110");
    SCOPED_TRACE(t.name);
    const double band_from = band_first ? 0.0 : t.beats[slow.beats.size()];
    const double band_to = band_first ? t.beats[band.beats.size() - 1] : t.beats.back();
    const auto marks = estimate_beats(t.samples, t.rate);
    const Judged j = judge(t, marks);
    for (double b : j.unmarked) {
      EXPECT_FALSE(b >= band_from - 1e-9 && b <= band_to + 1e-9) << "the band's beat at " << b << " s has no mark";
    }
  }
}

// Generated songs from seeds past those the detection's weights are fitted
// on and judged by, rendered from a 44.1 or 48 kHz file and read as "Detect
// beats" reads it: the first `count` whose song `wanted` picks.
std::vector<std::pair<generated_songs::Generated, std::vector<double>>> generated_marks(
    std::size_t count, const std::function<bool(const generated_songs::Generated&)>& wanted) {
  std::vector<std::pair<generated_songs::Generated, std::vector<double>>> out;
  sound_test::TempDir dir;
  // Past the rounds the weights are fitted on (and whose held-out half the
  // benchmark judges).
  const uint64_t first = 24 * generated_songs::styles().size();
  for (uint64_t seed = first; out.size() < count && seed < first + 40 * generated_songs::styles().size(); ++seed) {
    generated_songs::Generated g = generated_songs::generate(seed);
    if (!wanted(g)) continue;
    const auto path = dir / "song.wav";
    EXPECT_EQ(rendered_tracks::render(g.song, path, g.rate), "") << g.song.name;
    std::vector<double> marks = estimate_beats(read_as_detected(path), 22050);
    out.emplace_back(std::move(g), std::move(marks));
  }
  EXPECT_EQ(out.size(), count);
  return out;
}

// The style a generated song is written in.
const generated_songs::Style& style_of(const generated_songs::Generated& g) {
  const auto& all = generated_songs::styles();
  return *std::find_if(all.begin(), all.end(), [&](const generated_songs::Style& s) { return s.name == g.style; });
}

// A metre counted 2+2+3 or 3+2+2 (7/8) or 2+2+2+3 (9/8) at 180 eighths a
// minute and more keeps no steady run of beats: its marks still run
// through the song, from its first two bars to its last two, with no bar
// between left without one.
TEST(EstimateBeats, AnUnevenMetreIsMarkedThroughTheSong) {
  const auto songs = generated_marks(
      4, [](const generated_songs::Generated& g) { return !style_of(g).pulses.empty() && g.song.bpm >= 180.0; });
  for (const auto& [g, marks] : songs) {
    SCOPED_TRACE(g.song.name);
    ASSERT_FALSE(marks.empty());
    const double eighth = 60.0 / g.song.bpm;
    const double bar = style_of(g).bar * eighth;
    EXPECT_LT(marks.front(), g.beats.front() + 2.0 * bar);
    EXPECT_GT(marks.back(), g.beats.back() - 2.0 * bar);
    for (std::size_t i = 1; i < marks.size(); ++i) {
      EXPECT_LT(marks[i] - marks[i - 1], 4.0 * eighth) << "no mark between " << marks[i - 1] << " and " << marks[i] << " s";
    }
  }
}

// The best F-measure of the marks over the sets of marks the song counts as
// right (its beats, twice them where it is felt so, an uneven metre's
// eighths or counted pulses), a mark within 1/24 s of a beat counting.
double best_f(const generated_songs::Generated& g, const std::vector<double>& marks) {
  double best = 0.0;
  for (const std::vector<double>& set : g.accepted) {
    drum_tracks::Track t;
    t.beats = set;
    const drum_tracks::Judged j = drum_tracks::judge_beats(t, marks, 1.0 / 24.0);
    if (set.empty() || marks.empty()) continue;
    const double recall = 1.0 - static_cast<double>(j.unmarked.size()) / static_cast<double>(set.size());
    const double precision = 1.0 - static_cast<double>(j.stray.size()) / static_cast<double>(marks.size());
    if (recall + precision > 0.0) best = std::max(best, 2.0 * recall * precision / (recall + precision));
  }
  return best;
}

// The tempo search leans to slower tempos, and finds every other beat of a
// fast song (a waltz, drum and bass, punk, salsa at 165 a minute and more)
// or two or three eighths of an uneven metre, from which the tracker can
// follow neither the beat nor the bar's pulses: such songs are marked at
// their beat, or at an uneven metre's eighths or counted pulses.
TEST(EstimateBeats, AFastSongIsMarkedAtItsBeat) {
  for (const auto& [g, marks] : generated_marks(8, [](const generated_songs::Generated& g) { return g.song.bpm >= 165.0; })) {
    SCOPED_TRACE(g.song.name);
    EXPECT_GE(best_f(g, marks), 0.9) << marks.size() << " marks for " << g.beats.size() << " beats";
  }
}

// Where most of the kicks fall off the beat (afrobeat's, on the "and" of 2
// and of 3) and the off-beats hold as much sound as the beats (a chord stab
// on each), the tracker finds the off-beats as readily as the beats; the
// sixteenth before a beat holds the syncopation (a bass note and the
// cowbell on the "a" of 1), the one after it none, and the marks go onto
// the beats. Not on every such song yet: of eight, at most two are still
// marked wholly on the off-beats (three were before the sixteenths were
// weighed).
TEST(EstimateBeats, KicksOffTheBeatLeaveTheMarksOnIt) {
  std::size_t off = 0;
  std::string which;
  for (const auto& [g, marks] : generated_marks(8, [](const generated_songs::Generated& g) { return g.style == "afrobeat"; })) {
    const double beat = 60.0 / g.song.bpm;
    std::vector<double> halfway;
    for (double b : g.beats) halfway.push_back(b + 0.5 * beat);
    generated_songs::Generated shifted = g;
    shifted.accepted = {halfway};
    if (best_f(shifted, marks) >= 0.9) {
      ++off;
      which += " " + g.song.name;
    }
  }
  EXPECT_LE(off, 2u) << "marked on the off-beats:" << which;
}

// Where the drums rest for a bar and only an off-beat bass, a pad or chord
// stabs play on, the marks keep the grid they lay before it through the
// bar and after it: from the bar before the rest to the bar after it, a
// mark on every point of that grid (the beats, or their off-beats where
// the marks before lie there) and none between.
TEST(EstimateBeats, ABarWhereTheDrumsRestKeepsTheBeat) {
  // The first bar (from the second on) in which no drum sounds, or -1.
  auto resting_bar = [](const generated_songs::Generated& g) {
    const double lead = g.lead * g.song.bpm / 60.0;
    for (int bar = 1; bar + 2 < g.song.beats / 4; ++bar) {
      const bool drums = std::any_of(g.song.notes.begin(), g.song.notes.end(), [&](const rendered_tracks::Note& n) {
        return n.channel == 9 && n.at >= lead + 4.0 * bar - 1e-9 && n.at < lead + 4.0 * (bar + 1) - 1e-9;
      });
      if (!drums) return bar;
    }
    return -1;
  };
  const auto songs = generated_marks(10, [&](const generated_songs::Generated& g) {
    return g.style.rfind("house", 0) == 0 && resting_bar(g) >= 0;
  });
  for (const auto& [g, marks] : songs) {
    SCOPED_TRACE(g.song.name);
    const int bar = resting_bar(g);
    drum_tracks::Track around;
    around.beats.assign(g.beats.begin() + 4 * (bar - 1), g.beats.begin() + 4 * (bar + 2));
    const double beat = 60.0 / g.song.bpm;
    // The grid of the marks in the bar before the rest: on the beats, or
    // half a beat after them.
    std::size_t on = 0, off = 0;
    for (double m : marks) {
      if (m < around.beats[0] - 0.25 * beat || m >= around.beats[4] - 0.25 * beat) continue;
      const double phase = std::fmod((m - g.lead) / beat + 4.0, 1.0);
      ++(phase < 0.25 || phase > 0.75 ? on : off);
    }
    if (off > on) {
      for (double& b : around.beats) b += 0.5 * beat;
    }
    std::vector<double> within;
    for (double m : marks) {
      if (m > around.beats.front() - 0.5 * beat && m < around.beats.back() + 0.5 * beat) within.push_back(m);
    }
    const drum_tracks::Judged j = drum_tracks::judge(around, within);
    EXPECT_TRUE(j.unmarked.empty()) << ::testing::PrintToString(j.unmarked) << " have no mark";
    EXPECT_TRUE(j.stray.empty()) << ::testing::PrintToString(j.stray) << " lie on no beat";
  }
}

// Sound that keeps no time gets no marks: a steady tone, white noise, and
// bursts at irregular times as syllables come in speech. A beat under it
// still does.
TEST(EstimateBeats, NoMarksWhereNothingKeepsTime) {
  constexpr uint32_t kRate = 22050;
  constexpr double kSeconds = 12.0;
  std::mt19937 rng(5);
  std::normal_distribution<float> white(0.0f, 0.3f);
  std::vector<float> noise(static_cast<std::size_t>(kSeconds * kRate));
  for (float& x : noise) x = white(rng);
  const std::pair<const char*, std::vector<float>> cases[] = {
      {"a steady tone", sound_test::sine(440, kRate, static_cast<std::size_t>(kSeconds * kRate))},
      {"white noise", noise},
      {"irregular bursts", drum_tracks::unsteady_bursts(kSeconds, kRate)},
  };
  for (const auto& [name, samples] : cases) {
    EXPECT_EQ(estimate_beats(samples, kRate), std::vector<double>{}) << name;
  }
  // The bursts over a rock pattern at 120 that is a third as loud.
  drum_tracks::Track rock = drum_tracks::rock("rock 120 under bursts", {{120, 20}});
  const std::vector<float> bursts = drum_tracks::unsteady_bursts(static_cast<double>(rock.samples.size()) / kRate, kRate);
  float loudest_rock = 0.0f, loudest_bursts = 0.0f;
  for (float x : rock.samples) loudest_rock = std::max(loudest_rock, std::abs(x));
  for (float x : bursts) loudest_bursts = std::max(loudest_bursts, std::abs(x));
  for (std::size_t i = 0; i < rock.samples.size(); ++i) {
    rock.samples[i] = rock.samples[i] / loudest_rock / 3.0f + bursts[i] / loudest_bursts;
  }
  const drum_tracks::Judged j = drum_tracks::judge(rock, estimate_beats(rock.samples, kRate));
  EXPECT_LE(j.unmarked.size(), rock.beats.size() / 4) << ::testing::PrintToString(j.unmarked) << " have no mark";
}

TEST(EstimateBeats, IsSafeOnManyThreadsAtOnce) {
  auto clicks = click_track(120, 22050, 4.0);
  const auto expected = estimate_beats(clicks, 22050);
  std::vector<std::thread> threads;
  std::vector<std::vector<double>> results(6);
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = estimate_beats(clicks, 22050); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}
