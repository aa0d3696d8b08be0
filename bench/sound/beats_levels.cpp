// Prints what the beat detection's rule for the metrical level and the
// phase weighed on generated songs, for finding why a song is marked at the
// wrong level (every eighth, every other beat) and which measurement would
// tell it apart. For each song (seeds FIRST to LAST, 840 to 1300 unless
// given: past the rounds the weights are fitted on and judged by), of the
// styles named (all unless named), a line
//
//   SONG  seed  style  bpm  F  marks-on
//
// and for each choice the rule made, a line per candidate grid
//
//   CAND  seed  choice  candidate  chosen  level  bpm  lies-on  points  measurements...
//
// tab-separated. "marks-on" and "lies-on" say which grid of the song the
// marks or the candidate's points lie on: beat, eighth (twice the beat),
// half (every other beat), off (the points halfway between beats) or other;
// the measurements are the rule's, in the order of its weights.
//
//   beats_levels [FIRST LAST [STYLE...]]

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../../vantrel-audio/src/beats/stages.hpp"
#include "generated_corpus.hpp"

namespace bd = vantrel_audio::beats::detail;

namespace {

constexpr double kSecondsPerFrame = 256.0 / 22050.0;

// The grids a song's marks may lie on.
struct Grids {
  std::vector<double> beat, eighth, half_even, half_odd, off;
};

Grids grids_of(const generated_songs::Generated& g) {
  Grids out;
  const double beat = 60.0 / g.song.bpm;
  out.beat = g.beats;
  for (std::size_t i = 0; i < g.beats.size(); ++i) {
    out.eighth.push_back(g.beats[i]);
    out.eighth.push_back(g.beats[i] + 0.5 * beat);
    out.off.push_back(g.beats[i] + 0.5 * beat);
    (i % 2 ? out.half_odd : out.half_even).push_back(g.beats[i]);
  }
  return out;
}

// A candidate's points (frames) against a grid within the stretch they
// cover, as beats_fit judges a candidate right: within 70 ms, F 0.75 or more.
bool candidate_on(const std::vector<double>& grid, const std::vector<double>& points) {
  if (points.size() < 2) return false;
  std::vector<double> t;
  for (double p : points) t.push_back((p + 0.5) * kSecondsPerFrame);
  const double lo = t.front() - 0.1, hi = t.back() + 0.1;
  std::vector<double> within;
  for (double b : grid) {
    if (b >= lo && b <= hi) within.push_back(b);
  }
  return generated_corpus::f_measure(within, t, 0.07) >= 0.75;
}

// A song's marks (seconds) against a grid, as the benchmark judges them.
bool marks_on(const std::vector<double>& grid, const std::vector<double>& marks) {
  return generated_corpus::f_measure(grid, marks) >= 0.9;
}

template <class On>
const char* lies_on(const Grids& g, const std::vector<double>& x, On on) {
  if (on(g.beat, x)) return "beat";
  if (on(g.eighth, x)) return "eighth";
  if (on(g.half_even, x) || on(g.half_odd, x)) return "half";
  if (on(g.off, x)) return "off";
  return "other";
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t first = 840, last = 1300;
  if (argc > 2) {
    first = std::stoull(argv[1]);
    last = std::stoull(argv[2]);
  }
  const auto& styles = generated_songs::styles();
  std::vector<uint64_t> seeds;
  for (uint64_t s = first; s <= last; ++s) {
    bool wanted = argc <= 3;
    for (int i = 3; i < argc; ++i) wanted = wanted || styles[s % styles.size()].name == argv[i];
    if (wanted) seeds.push_back(s);
  }
  bool failed = false;
  generated_corpus::each(seeds, 4, false, [&](const generated_corpus::Rendered& r) {
    if (!r.failed.empty()) {
      std::fprintf(stderr, "%s: %s\n", r.song.song.name.c_str(), r.failed.c_str());
      failed = true;
      return;
    }
    std::vector<bd::Decision> decisions;
    bd::Rule rule;
    rule.record = &decisions;
    const std::vector<double> marks = bd::estimate_beats_by(r.detected, 22050, rule);
    const Grids grids = grids_of(r.song);
    const auto seed = static_cast<unsigned long long>(r.seed);
    std::printf("SONG\t%llu\t%s\t%.1f\t%.3f\t%s\n", seed, r.song.style.c_str(), r.song.song.bpm,
                generated_corpus::best_f(r.song, marks), lies_on(grids, marks, marks_on));
    for (std::size_t d = 0; d < decisions.size(); ++d) {
      std::vector<double> levels;
      std::vector<bd::Features> measured;
      for (const auto& c : decisions[d].candidates) {
        levels.push_back(c.level);
        measured.push_back(c.features);
      }
      const std::size_t chosen = bd::pick(levels, measured, bd::kWeights);
      for (std::size_t k = 0; k < decisions[d].candidates.size(); ++k) {
        const auto& c = decisions[d].candidates[k];
        const double apart =
            c.points.size() > 1 ? (c.points.back() - c.points.front()) / static_cast<double>(c.points.size() - 1) : 0.0;
        std::printf("CAND\t%llu\t%zu\t%zu\t%d\t%.4f\t%.1f\t%s\t%zu", seed, d, k, k == chosen ? 1 : 0, c.level,
                    apart > 0.0 ? bd::frames_per_minute(22050) / apart : 0.0, lies_on(grids, c.points, candidate_on),
                    c.points.size());
        for (double x : c.features) std::printf("\t%.5f", x);
        std::printf("\n");
      }
    }
    std::fflush(stdout);
  });
  return failed ? 2 : 0;
}
