// Fits the weights of the beat detection's rule for the metrical level and
// the phase and prints them as the constants level.cpp holds. It fits on the
// training half of the generated corpus's fitted rounds (the even rounds of
// generated_corpus::kFittedRounds; the held-out half is never read here), on the benchmark's earlier rows, which must meet as they did (the
// drum tracks made in code, some through 48 and 44.1 kHz files, and the
// songs rendered from the soundfont), and on clicks, alone and with softer ones
// between.
//
// Each piece's sound is read as "Detect beats" reads it, the detection runs
// with the weights so far and records every choice the rule made: each
// candidate grid's measurements and points. A candidate is right where its
// points meet one of the sets of marks the piece counts as right, within the
// stretch it covers (F-measure 0.75 or more, a point within 70 ms of a beat
// counting). The weights are then searched, coordinate by coordinate from
// several starts, for the most choices whose highest-scoring candidate is a
// right one (and, between equals, the widest margins), the choices of the
// benchmark's earlier rows and the clicks counting more; the detection runs
// again with them and records its choices anew, a few rounds, all choices
// so far counting. The weights whose detection meets the most pieces at
// F 0.9 win, among those that keep every earlier row the starting weights
// meet at F 0.9. From them, and from the starting weights, the weights are
// then searched on the pieces themselves, coordinate by coordinate (steps
// of 2 to 32 either way), for more pieces met, or a higher mean F-measure,
// keeping those rows; the better of the two is printed. A choice the
// rounds count as one among thousands (the phase the tracker took through
// a song) can decide a piece. With "--phase", only the weights of the
// measurements that tell a level's phases apart are searched so, on the
// pieces, and the weights that choose the level are kept.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../../vantrel-audio/src/beats/stages.hpp"
#include "../../vantrel-audio/tests/rendered_tracks.hpp"
#include "generated_corpus.hpp"

namespace bd = vantrel_audio::beats::detail;

namespace {

// A piece of music to fit on: its sound at 22050 Hz and the sets of marks
// that count as right.
struct Song {
  std::string name;
  std::vector<float> samples;
  std::vector<std::vector<double>> accepted;
};

double best_f(const Song& s, const std::vector<double>& marks) {
  double best = 0.0;
  for (const std::vector<double>& set : s.accepted) best = std::max(best, generated_corpus::f_measure(set, marks));
  return best;
}

// A track of the benchmark's earlier rows, with its beats; every other beat
// counts too where the track says so.
Song from_track(const std::string& name, const drum_tracks::Track& t, std::vector<float> samples) {
  Song s{name, std::move(samples), {t.beats}};
  if (t.every_other_will_do) {
    for (std::size_t parity : {0u, 1u}) {
      std::vector<double> half;
      for (std::size_t i = parity; i < t.beats.size(); i += 2) half.push_back(t.beats[i]);
      s.accepted.push_back(half);
    }
  }
  return s;
}

// The track written to a stereo file at its own rate and read back at
// 22050 Hz, as "Detect beats" reads it.
std::vector<float> through_a_file(const drum_tracks::Track& t) {
  sound_test::TempDir dir;
  const auto path = dir / "track.wav";
  sound_test::write_wav(path, t.rate, 2, sound_test::to_stereo(t.samples));
  return generated_corpus::read_mono(path, 22050);
}

struct Choice {
  std::vector<bd::Features> features;
  std::vector<double> levels;
  std::vector<bool> right;
  // How much the choice counts: those of the benchmark's earlier rows and
  // the clicks, which must meet as they did, count kEarlier times.
  double weight = 1.0;
};
constexpr double kEarlier = 4.0;

constexpr double kSecondsPerFrame = 256.0 / 22050.0;

bool right_candidate(const Song& g, const std::vector<double>& points) {
  if (points.size() < 2) return false;
  std::vector<double> t;
  for (double p : points) t.push_back((p + 0.5) * kSecondsPerFrame);
  const double lo = t.front() - 0.1, hi = t.back() + 0.1;
  double best = 0.0;
  for (const std::vector<double>& set : g.accepted) {
    std::vector<double> within;
    for (double b : set) {
      if (b >= lo && b <= hi) within.push_back(b);
    }
    best = std::max(best, generated_corpus::f_measure(within, t, 0.07));
  }
  return best >= 0.75;
}

// How many choices the weights get right (each by its weight), and their
// summed margins (capped).
std::pair<double, double> judge(const std::vector<Choice>& choices, const bd::Weights& w) {
  double right = 0.0;
  double margin = 0.0;
  for (const Choice& c : choices) {
    double best_right = -1e300, best_wrong = -1e300;
    for (std::size_t k = 0; k < c.features.size(); ++k) {
      const double s = bd::score(c.features[k], w);
      (c.right[k] ? best_right : best_wrong) = std::max(c.right[k] ? best_right : best_wrong, s);
    }
    if (c.right[bd::pick(c.levels, c.features, w)]) right += c.weight;
    margin += std::clamp(best_right - best_wrong, -1.0, 1.0);
  }
  return {right, margin};
}

bool better(std::pair<double, double> a, std::pair<double, double> b) {
  return a.first != b.first ? a.first > b.first : a.second > b.second + 1e-12;
}

bd::Weights search(const std::vector<Choice>& choices, const bd::Weights& from) {
  generated_songs::Random random(7);
  bd::Weights best = from;
  auto best_judged = judge(choices, best);
  for (int start = 0; start < 12; ++start) {
    bd::Weights w = best;
    if (start > 0) {
      for (double& x : w) x += random.uniform(-0.5, 0.5);
    }
    auto judged = judge(choices, w);
    for (double step : {8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.1, 0.05}) {
      for (bool improved = true; improved;) {
        improved = false;
        for (std::size_t k = 0; k < bd::kFeatures; ++k) {
          for (double d : {step, -step}) {
            bd::Weights t = w;
            t[k] += d;
            const auto j = judge(choices, t);
            if (better(j, judged)) {
              w = t;
              judged = j;
              improved = true;
            }
          }
        }
      }
    }
    if (better(judged, best_judged)) {
      best = w;
      best_judged = judged;
    }
  }
  return best;
}

// Printed in full: a choice between two levels can be near a tie (the
// funk at 85 between its beat and its eighths), and weights rounded to
// three places can tip it.
void print(const bd::Weights& w) {
  const char* names[] = {"salience", "contrast with the points halfway", "share of the rises held",
                         "alternation of every other point", "anticipation, the sixteenth before the points against the one after"};
  std::printf("const Weights kWeights = {\n");
  for (std::size_t g = 0; g < 5; ++g) {
    std::printf("    // %s: low, middle, high, whole, low uncompressed\n   ", names[g]);
    for (std::size_t b = 0; b < bd::kBands; ++b) std::printf(" %.6f,", w[g * bd::kBands + b]);
    std::printf("\n");
  }
  std::printf("    // the tempo prior (its logarithm)\n    %.6f,\n};\n", w[bd::kFeatures - 1]);
}

}  // namespace

int main(int argc, char** argv) {
  // "--phase": only the measurements that tell a level's phases apart are
  // fitted, on the songs; the weights that choose the level stay as they
  // are (and so do the levels the detection chooses).
  const bool phase_only = argc > 1 && std::string(argv[1]) == "--phase";
  const std::vector<uint64_t> training =
      generated_corpus::half(generated_corpus::seeds(generated_corpus::kFittedRounds), true);
  std::vector<Song> songs;
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u);
  generated_corpus::each(training, workers, false, [&](const generated_corpus::Rendered& r) {
    if (!r.failed.empty()) {
      std::fprintf(stderr, "%s: %s\n", r.song.song.name.c_str(), r.failed.c_str());
      std::exit(2);
    }
    songs.push_back({r.song.song.name, r.detected, r.song.accepted});
  });
  const std::size_t generated = songs.size();
  // The benchmark's earlier rows, which must meet as they did: the drum
  // tracks made in code (some through 48 and 44.1 kHz files too) and the
  // songs rendered from the soundfont.
  for (const drum_tracks::Track& t : drum_tracks::judged_tracks()) songs.push_back(from_track(t.name, t, t.samples));
  for (uint32_t rate : {48000u, 44100u}) {
    for (double bpm : drum_tracks::kFunkTempos) {
      const drum_tracks::Track t = drum_tracks::funk(bpm, 32, 0.6, rate);
      songs.push_back(from_track(t.name + " file", t, through_a_file(t)));
    }
    for (double bpm : drum_tracks::kJazzTempos) {
      const drum_tracks::Track t = drum_tracks::jazz_ride(bpm, 32, 0.6, rate);
      songs.push_back(from_track(t.name + " file", t, through_a_file(t)));
    }
    sound_test::TempDir dir;
    for (const rendered_tracks::Song& song : rendered_tracks::judged_songs()) {
      const auto path = dir / "song.wav";
      if (!rendered_tracks::render(song, path, rate).empty()) {
        std::fprintf(stderr, "%s: cannot render\n", song.name.c_str());
        return 2;
      }
      songs.push_back(from_track(song.name, rendered_tracks::judged(song, rate), generated_corpus::read_mono(path, 22050)));
    }
  }
  // Clicks alone, from 0.2 s, in silence and over a noise floor.
  for (float floor : {0.0f, 0.1f}) {
    for (double bpm : {60.0, 90.0, 120.0, 155.0, 180.0}) {
      std::vector<float> clicks = sound_test::click_track(bpm, 22050, 12.3, 0.2);
      generated_songs::Random random(static_cast<uint64_t>(bpm));
      for (float& x : clicks) x += floor * static_cast<float>(random.uniform(-1.7, 1.7));
      std::vector<double> beats;
      for (double t = 0.2; t < 12.3; t += 60.0 / bpm) beats.push_back(t);
      songs.push_back({"clicks " + std::to_string(static_cast<int>(bpm)) + (floor > 0.0f ? ", over a noise floor" : ""),
                       clicks, {beats}});
    }
  }
  // Clicks with softer ones halfway between: the loud ones are the beat.
  for (double bpm : {80.0, 90.0, 110.0}) {
    for (float soft : {0.4f, 0.6f, 0.8f}) {
      std::vector<float> clicks = sound_test::click_track(bpm, 22050, 12.0, 0.1);
      const std::vector<float> between = sound_test::click_track(bpm, 22050, 12.0, 0.1 + 30.0 / bpm);
      for (std::size_t i = 0; i < clicks.size(); ++i) clicks[i] += soft * between[i];
      std::vector<double> beats;
      for (double t = 0.1; t < 12.0; t += 60.0 / bpm) beats.push_back(t);
      songs.push_back({"clicks " + std::to_string(static_cast<int>(bpm)) + ", softer ones between", clicks, {beats}});
    }
  }
  std::printf("%zu training songs, %zu of the benchmark's earlier rows\n", generated, songs.size() - generated);

  std::vector<Choice> choices;
  bd::Weights w = bd::kWeights, best_w = w;
  std::size_t best_met = 0;
  // The earlier rows at F 0.9 or more with the weights the fit starts from:
  // weights that drop one of them are not taken.
  std::vector<bool> met_at_start;
  for (int round = 0; round < (phase_only ? 1 : 4); ++round) {
    std::size_t met = 0;
    double sum = 0.0;
    std::vector<double> fs;
    for (const Song& s : songs) {
      std::vector<bd::Decision> decisions;
      bd::Rule rule;
      rule.weights = w;
      rule.record = &decisions;
      const std::vector<double> marks = bd::estimate_beats_by(s.samples, 22050, rule);
      const double f = best_f(s, marks);
      sum += f;
      fs.push_back(f);
      if (f >= 0.9) ++met;
      for (const bd::Decision& d : decisions) {
        Choice c;
        bool any = false, all = true;
        for (const auto& cand : d.candidates) {
          c.features.push_back(cand.features);
          c.levels.push_back(cand.level);
              c.right.push_back(right_candidate(s, cand.points));
          any = any || c.right.back();
          all = all && c.right.back();
        }
        c.weight = &s - songs.data() >= static_cast<std::ptrdiff_t>(generated) ? kEarlier : 1.0;
        if (any && !all) choices.push_back(std::move(c));
      }
    }
    std::printf("round %d: %zu of %zu songs at F >= 0.9, mean F %.3f; %zu choices\n", round, met, songs.size(),
                sum / static_cast<double>(songs.size()), choices.size());
    for (std::size_t k = generated; k < songs.size(); ++k) {
      if (fs[k] < 0.9) std::printf("  earlier row under 0.9: %s (F %.3f)\n", songs[k].name.c_str(), fs[k]);
    }
    bool keeps = true;
    for (std::size_t k = generated; k < songs.size(); ++k) {
      if (round == 0) met_at_start.push_back(fs[k] >= 0.9);
      if (met_at_start[k - generated] && fs[k] < 0.9) {
        std::printf("  drops an earlier row: %s\n", songs[k].name.c_str());
        keeps = false;
      }
    }
    if ((met > best_met && keeps) || round == 0) {
      best_met = met;
      best_w = w;
    }
    if (phase_only) break;
    const auto before = judge(choices, w);
    w = search(choices, w);
    const auto after = judge(choices, w);
    std::printf("  choices right (weighted): %.0f -> %.0f of %zu\n", before.first, after.first, choices.size());
  }
  std::printf("best: %zu of %zu songs at F >= 0.9\n", best_met, songs.size());
  // The choices weigh alike, those that decide a song and those that decide
  // nothing; a few choices (a phase the tracker took at a song's start) can
  // decide a song. The weights are then searched on the songs themselves:
  // coordinate by coordinate, a change is taken where more songs meet
  // (those of the earlier rows counting kEarlier times), or as many with a
  // higher mean F-measure, and every earlier row the starting weights met
  // still meets.
  struct Met {
    double met = 0.0, mean = 0.0;
    bool keeps = true;
  };
  auto songs_met = [&](const bd::Weights& w) {
    std::vector<double> fs(songs.size(), 0.0);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < workers; ++t) {
      pool.emplace_back([&] {
        for (std::size_t i; (i = next++) < songs.size();) {
          bd::Rule rule;
          rule.weights = w;
          fs[i] = best_f(songs[i], bd::estimate_beats_by(songs[i].samples, 22050, rule));
        }
      });
    }
    for (std::thread& t : pool) t.join();
    Met m;
    for (std::size_t k = 0; k < songs.size(); ++k) {
      const bool earlier = k >= generated;
      if (fs[k] >= 0.9) m.met += earlier ? kEarlier : 1.0;
      m.mean += fs[k] / static_cast<double>(songs.size());
      if (earlier && met_at_start[k - generated] && fs[k] < 0.9) m.keeps = false;
    }
    return m;
  };
  // From the rounds' best weights and from the weights the fit started
  // from, the better.
  auto polish = [&](bd::Weights w) {
    Met at = songs_met(w);
    for (int pass = 0; pass < 2; ++pass) {
      bool improved = false;
      for (std::size_t k = phase_only ? bd::kPhaseFeatures : 0;
           k < (phase_only ? bd::kPhaseFeatures + bd::kBands : bd::kFeatures); ++k) {
        // Along the coordinate, the best of steps from 2 to 32 either way.
        bd::Weights best = w;
        Met best_met = at;
        for (double d : {32.0, 8.0, 2.0, -2.0, -8.0, -32.0}) {
          bd::Weights t = w;
          t[k] += d;
          const Met m = songs_met(t);
          if (m.keeps && (m.met > best_met.met || (m.met == best_met.met && m.mean > best_met.mean + 1e-4))) {
            best = t;
            best_met = m;
          }
        }
        if (best_met.met != at.met || best_met.mean != at.mean) improved = true;
        w = best;
        at = best_met;
      }
      std::printf("songs, pass %d: %.0f met (weighted), mean F %.4f\n", pass, at.met, at.mean);
      std::fflush(stdout);
      if (!improved) break;
    }
    return std::pair{w, at};
  };
  const auto [from_rounds, met_rounds] = polish(best_w);
  const auto [from_start, met_start] = phase_only ? std::pair{from_rounds, met_rounds} : polish(bd::kWeights);
  const bool start_better = met_start.met > met_rounds.met || (met_start.met == met_rounds.met && met_start.mean > met_rounds.mean);
  best_w = start_better ? from_start : from_rounds;
  std::printf("taken: from the %s\n", start_better ? "starting weights" : "rounds' best");
  print(best_w);
  return 0;
}
