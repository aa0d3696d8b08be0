// Fits the weights of the beat detection's rule for the metrical level and
// the phase on the training half of the generated corpus (the held-out half
// is never read here) and prints them as the constants level.cpp holds.
//
// Each song's sound is read as "Detect beats" reads it, the detection runs
// with the weights so far and records every choice the rule made: each
// candidate grid's measurements and points. A candidate is right where its
// points meet one of the sets of marks the song counts as right, within the
// stretch it covers (F-measure 0.75 or more, a point within 70 ms of a beat
// counting). The weights are then searched, coordinate by coordinate from
// several starts, for the most choices whose highest-scoring candidate is a
// right one (and, between equals, the widest margins); the detection runs
// again with them and records its choices anew, a few rounds, all choices
// so far counting. The weights whose detection meets the most training
// songs at F 0.9 win.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../../vantrel-audio/src/beats/stages.hpp"
#include "generated_corpus.hpp"

namespace bd = vantrel_audio::beats::detail;

namespace {

struct Song {
  generated_songs::Generated g;
  std::vector<float> samples;
};

struct Choice {
  std::vector<bd::Features> features;
  std::vector<bool> right;
};

constexpr double kSecondsPerFrame = 256.0 / 22050.0;

bool right_candidate(const generated_songs::Generated& g, const std::vector<double>& points) {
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

// How many choices the weights get right, and their summed margins (capped).
std::pair<int, double> judge(const std::vector<Choice>& choices, const bd::Weights& w) {
  int right = 0;
  double margin = 0.0;
  for (const Choice& c : choices) {
    double best_right = -1e300, best_wrong = -1e300;
    for (std::size_t k = 0; k < c.features.size(); ++k) {
      const double s = bd::score(c.features[k], w);
      (c.right[k] ? best_right : best_wrong) = std::max(c.right[k] ? best_right : best_wrong, s);
    }
    if (best_right > best_wrong) ++right;
    margin += std::clamp(best_right - best_wrong, -1.0, 1.0);
  }
  return {right, margin};
}

bool better(std::pair<int, double> a, std::pair<int, double> b) {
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
    for (double step : {0.5, 0.25, 0.1, 0.05}) {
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

void print(const bd::Weights& w) {
  std::printf("const Weights kWeights = {\n    // salience: low, middle, high, whole\n    %.3f, %.3f, %.3f, %.3f,\n", w[0],
              w[1], w[2], w[3]);
  std::printf("    // contrast with the points halfway: low, middle, high, whole\n    %.3f, %.3f, %.3f, %.3f,\n", w[4],
              w[5], w[6], w[7]);
  std::printf("    // share of the rises held: low, middle, high, whole\n    %.3f, %.3f, %.3f, %.3f,\n", w[8], w[9],
              w[10], w[11]);
  std::printf("    // the tempo prior (its logarithm)\n    %.3f,\n};\n", w[12]);
}

}  // namespace

int main() {
  std::vector<uint64_t> training;
  for (uint64_t s : generated_corpus::seeds()) {
    if (generated_songs::training(s)) training.push_back(s);
  }
  std::vector<Song> songs;
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u);
  generated_corpus::each(training, workers, false, [&](const generated_corpus::Rendered& r) {
    if (!r.failed.empty()) {
      std::fprintf(stderr, "%s: %s\n", r.song.song.name.c_str(), r.failed.c_str());
      std::exit(2);
    }
    songs.push_back({r.song, r.detected});
  });
  std::printf("%zu training songs\n", songs.size());

  std::vector<Choice> choices;
  bd::Weights w = bd::kWeights, best_w = w;
  std::size_t best_met = 0;
  for (int round = 0; round < 5; ++round) {
    std::size_t met = 0;
    double sum = 0.0;
    for (const Song& s : songs) {
      std::vector<bd::Decision> decisions;
      bd::Rule rule;
      rule.weights = w;
      rule.record = &decisions;
      const std::vector<double> marks = bd::estimate_beats_by(s.samples, 22050, rule);
      const double f = generated_corpus::best_f(s.g, marks);
      sum += f;
      if (f >= 0.9) ++met;
      for (const bd::Decision& d : decisions) {
        Choice c;
        bool any = false, all = true;
        for (const auto& cand : d.candidates) {
          c.features.push_back(cand.features);
          c.right.push_back(right_candidate(s.g, cand.points));
          any = any || c.right.back();
          all = all && c.right.back();
        }
        if (any && !all) choices.push_back(std::move(c));
      }
    }
    std::printf("round %d: %zu of %zu training songs at F >= 0.9, mean F %.3f; %zu choices\n", round, met, songs.size(),
                sum / static_cast<double>(songs.size()), choices.size());
    if (met > best_met || round == 0) {
      best_met = met;
      best_w = w;
    }
    const auto before = judge(choices, w);
    w = search(choices, w);
    const auto after = judge(choices, w);
    std::printf("  choices right: %d -> %d of %zu\n", before.first, after.first, choices.size());
  }
  std::printf("best: %zu of %zu training songs at F >= 0.9\n", best_met, songs.size());
  print(best_w);
  return 0;
}
