#include "stages.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel_audio::beats::detail {

// ---------------------------------------------------------------------------
// The metrical level and the phase. The tracker follows whichever pulse its
// seed and the onsets lead it to, stretch by stretch of steady tempo: the
// beat, half of it, two thirds, one and a half, twice or three times it, on
// the beat or between. One rule chooses: each candidate grid (every level
// from half the tracked period to three times it, at each phase the tracked
// beats and the points halfway between them offer) is measured the same way
// for every piece of music (how strongly the low region, the middle region,
// the high region, the whole onset and the low region uncompressed rise on
// its points, against the stretch as a whole and against the points halfway
// between them, how much of each one's rises it holds, how every other
// point differs from the rest, and how much more each rises a sixteenth
// before the points than after them) with a prior over the tempo. The
// level whose grid's weighted sum, the sixteenths aside, is highest wins,
// and of its phases the one whose weighted sum, the sixteenths counted, is
// highest: syncopation that anticipates the beat tells its phases apart
// (afrobeat's kicks on the "and"), but a level finer than the music's has
// nothing on its sixteenths either side and would gain by them. The same
// rule chooses the tempo the
// tracker starts from, where it could not hold the tempo search's: that
// tempo, or half or a third of it, each a grid laid on the onsets through
// the clip. The weights were fitted on generated
// music and the benchmark's earlier rows (bench/sound/beats_fit.cpp prints
// them) and are judged on generated music kept apart from it (beats_bench).

const Weights kWeights = {
    // salience: low, middle, high, whole, low uncompressed
    0.226, -0.149, 0.738, 18.221, 3.275,
    // contrast with the points halfway: low, middle, high, whole, low uncompressed
    -12.525, -4.376, -1.584, 5.993, 6.982,
    // share of the rises held: low, middle, high, whole, low uncompressed
    -33.615, -10.173, 1.797, 31.071, 45.828,
    // alternation of every other point: low, middle, high, whole, low uncompressed
    0.839, 9.65, -0.305, -9.821, 5.832,
    // anticipation, the sixteenth before the points against the one after: low, middle, high, whole, low uncompressed
    32.0, 0.0, 0.0, 0.0, 0.0,
    // the tempo prior (its logarithm)
    10.552,
};

Rises rises(const Analysis& a, const std::vector<float>& o) {
  Rises out;
  const std::size_t n = o.size();
  for (std::size_t r = 0; r < kRegions; ++r) {
    double mean = 0.0;
    for (std::size_t t = 0; t < n; ++t) mean += a.region_level[t * kRegions + r];
    mean = n ? mean / static_cast<double>(n) : 0.0;
    std::vector<float> level(n), rise(n, 0.0f);
    // Compressed, so that a soft hit's rise counts beside a loud one's.
    for (std::size_t t = 0; t < n; ++t) {
      level[t] = mean > 0.0 ? static_cast<float>(std::log1p(10.0 * a.region_level[t * kRegions + r] / mean)) : 0.0f;
    }
    for (std::size_t t = 1; t < n; ++t) {
      float before = level[t - 1];
      for (std::size_t k = 2; k <= 3 && k <= t; ++k) before = std::min(before, level[t - k]);
      rise[t] = std::max(0.0f, level[t] - before);
    }
    out.band[r] = std::move(rise);
    // The low region's rise uncompressed as well: a kick's beside a bass
    // note's, which the compressed rise makes about equal.
    if (r == 0) {
      std::vector<float> linear(n, 0.0f);
      for (std::size_t t = 1; t < n; ++t) {
        float before = a.region_level[(t - 1) * kRegions];
        for (std::size_t k = 2; k <= 3 && k <= t; ++k) before = std::min(before, a.region_level[(t - k) * kRegions]);
        linear[t] = std::max(0.0f, a.region_level[t * kRegions] - before);
      }
      out.band[kRegions + 1] = std::move(linear);
    }

  }
  out.band[kRegions] = o;
  for (std::vector<float>& b : out.band) {
    double sum = 0.0;
    for (float v : b) sum += v;
    if (sum > 0.0) {
      const auto scale = static_cast<float>(static_cast<double>(b.size()) / sum);
      for (float& v : b) v *= scale;
    }
  }
  return out;
}

Features measure(const Rises& rs, std::size_t lo, std::size_t hi, const std::vector<double>& grid, double period,
                 double per_minute) {
  Features f{};
  if (grid.empty() || !(period > 0.0) || hi <= lo) return f;
  constexpr double kTiny = 1e-3;
  for (std::size_t r = 0; r < kBands; ++r) {
    const std::vector<float>& b = rs.band[r];
    const std::size_t n = b.size();
    auto at = [&](double x) {
      if (x < 0.0) return 0.0;
      const auto c = static_cast<std::size_t>(std::lround(x));
      float best = 0.0f;
      for (std::size_t t = c >= 1 ? c - 1 : 0; t <= c + 1 && t < n; ++t) best = std::max(best, b[t]);
      return static_cast<double>(best);
    };
    double on = 0.0, mid = 0.0, whole = 0.0, held = 0.0, by_turns[2] = {0.0, 0.0}, before = 0.0, after = 0.0;
    std::size_t count_mid = 0;
    for (std::size_t k = 0; k < grid.size(); ++k) {
      const double g = grid[k];
      on += at(g);
      by_turns[k % 2] += at(g);
      before += at(g + 0.75 * period);
      after += at(g + 0.25 * period);
      if (g + 0.5 * period < static_cast<double>(n)) {
        mid += at(g + 0.5 * period);
        ++count_mid;
      }
    }
    on /= static_cast<double>(grid.size());
    mid = count_mid ? mid / static_cast<double>(count_mid) : 0.0;
    const std::size_t top = std::min(hi, n);
    for (std::size_t t = lo; t < top; ++t) whole += b[t];
    // The rises within a frame of a grid point, each counted once.
    std::vector<bool> taken(top > lo ? top - lo : 0, false);
    for (double g : grid) {
      const auto c = static_cast<std::ptrdiff_t>(std::lround(g));
      for (std::ptrdiff_t t = c - 1; t <= c + 1; ++t) {
        if (t < static_cast<std::ptrdiff_t>(lo) || t >= static_cast<std::ptrdiff_t>(top)) continue;
        const auto k = static_cast<std::size_t>(t) - lo;
        if (!taken[k]) {
          taken[k] = true;
          held += b[static_cast<std::size_t>(t)];
        }
      }
    }
    const double mean = whole / static_cast<double>(std::max<std::size_t>(top > lo ? top - lo : 1, 1));
    f[r] = std::log((on + kTiny) / (mean + kTiny));
    f[kBands + r] = (on - mid) / (on + mid + kTiny);
    f[2 * kBands + r] = whole > 0.0 ? held / whole : 0.0;
    const double turns[2] = {by_turns[0] / static_cast<double>((grid.size() + 1) / 2),
                             grid.size() > 1 ? by_turns[1] / static_cast<double>(grid.size() / 2) : 0.0};
    f[3 * kBands + r] = std::abs(turns[0] - turns[1]) / (turns[0] + turns[1] + kTiny);
    // Syncopation anticipates a beat (the sixteenth before it) more often
    // than it follows one: on the off-beats' grid, the same hits fall a
    // sixteenth after its points. In units of the points' own rises: where
    // neither sixteenth holds a hit, a stray rise there says nothing.
    f[4 * kBands + r] = (before - after) / (on * static_cast<double>(grid.size()) + before + after + kTiny);
  }
  f[5 * kBands] = std::log(tempo_prior(per_minute / period));
  return f;
}

double score(const Features& f, const Weights& w) {
  double s = 0.0;
  for (std::size_t k = 0; k < kFeatures; ++k) s += f[k] * w[k];
  return s;
}

std::size_t pick(const std::vector<double>& levels, const std::vector<Features>& features, const Weights& w) {
  auto level_score = [&](const Features& f) {
    double s = score(f, w);
    for (std::size_t k = kPhaseFeatures; k < kPhaseFeatures + kBands; ++k) s -= f[k] * w[k];
    return s;
  };
  std::size_t best = 0;
  for (std::size_t k = 1; k < features.size(); ++k) {
    if (level_score(features[k]) > level_score(features[best])) best = k;
  }
  std::size_t chosen = best;
  for (std::size_t k = 0; k < features.size(); ++k) {
    if (levels[k] == levels[best] && score(features[k], w) > score(features[chosen], w)) chosen = k;
  }
  return chosen;
}

namespace {

// Stretches of steady tempo, as ranges [begin, end) of beat indices: a new
// one begins where the interval, smoothed over three, changes by more than
// 12 %. A stretch of fewer than four beats joins the one before it.
std::vector<std::pair<std::size_t, std::size_t>> steady_stretches(const std::vector<std::size_t>& beats) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::size_t n = beats.size();
  if (n == 0) return out;
  std::vector<double> d;
  for (std::size_t i = 1; i < n; ++i) d.push_back(static_cast<double>(beats[i] - beats[i - 1]));
  std::vector<double> smooth(d.size());
  for (std::size_t i = 0; i < d.size(); ++i) {
    double w[3] = {d[i > 0 ? i - 1 : i], d[i], d[i + 1 < d.size() ? i + 1 : i]};
    std::sort(w, w + 3);
    smooth[i] = w[1];
  }
  std::size_t begin = 0;
  for (std::size_t i = 1; i < smooth.size(); ++i) {
    // Interval i runs from beat i to beat i + 1: a change there starts a
    // stretch at beat i.
    if (std::abs(std::log(smooth[i] / smooth[i - 1])) > std::log(1.12) && i - begin >= 4) {
      out.emplace_back(begin, i);
      begin = i;
    }
  }
  out.emplace_back(begin, n);
  if (out.size() > 1 && out.back().second - out.back().first < 4) {
    out[out.size() - 2].second = n;
    out.pop_back();
  }
  return out;
}

// The beats from `begin` to `end`, and the points halfway between each two.
std::vector<double> on_grid(const std::vector<std::size_t>& beats, std::size_t begin, std::size_t end) {
  std::vector<double> g;
  for (std::size_t i = begin; i < end; ++i) g.push_back(static_cast<double>(beats[i]));
  return g;
}
std::vector<double> halfway(const std::vector<std::size_t>& beats, std::size_t begin, std::size_t end) {
  std::vector<double> g;
  for (std::size_t i = begin; i + 1 < end; ++i) g.push_back(0.5 * static_cast<double>(beats[i] + beats[i + 1]));
  return g;
}

// The candidates of a stretch of tracked beats [begin, end): the level each
// stands for (the factor of the tracked period) and its points.
struct Grid {
  double factor;
  std::vector<double> points;
};

// The point at beat index x, between the tracked beats about it.
double at_index(const std::vector<std::size_t>& beats, double x) {
  const auto i = static_cast<std::size_t>(std::floor(x));
  if (i + 1 >= beats.size()) return static_cast<double>(beats.back());
  const double frac = x - static_cast<double>(i);
  return static_cast<double>(beats[i]) + frac * static_cast<double>(beats[i + 1] - beats[i]);
}

// Every level from two thirds of the tracked period to three times it, at
// each phase the tracked beats and the points halfway between them offer.
// A level must stay within the tempo range.
std::vector<Grid> candidates(const std::vector<std::size_t>& beats, std::size_t begin, std::size_t end, double bpm) {
  // Each level's phases, from the tracked beats: 0, 0.5, 1 and so on up
  // to `phases` of them, `step` apart.
  struct Level {
    double factor;
    int phases;
    double step;
  };
  constexpr Level kLevels[] = {{0.5, 1, 0.0}, {2.0 / 3.0, 1, 0.0}, {1.0, 2, 0.5},
                               {1.5, 3, 0.5}, {2.0, 2, 1.0},       {3.0, 3, 1.0}};
  std::vector<Grid> out;
  for (const Level& level : kLevels) {
    const double tempo = bpm / level.factor;
    if (level.factor != 1.0 && (tempo > kFastest * 1.05 || tempo < kSlowestHeld / 1.05)) continue;
    for (int p = 0; p < level.phases; ++p) {
      const double phase = p * level.step;
      Grid g{level.factor, {}};
      for (double x = static_cast<double>(begin) + phase; x <= static_cast<double>(end - 1) + 1e-9; x += level.factor) {
        g.points.push_back(at_index(beats, x));
      }
      if (g.points.size() >= 2) out.push_back(std::move(g));
    }
  }
  return out;
}

// The index of the candidate the rule chooses, each recorded where asked.
std::size_t choose(const Rule& rule, const Rises& rs, const std::vector<Grid>& grids, std::size_t lo, std::size_t hi,
                   double period, double per_minute) {
  std::vector<Features> measured;
  std::vector<double> levels;
  for (const Grid& g : grids) {
    measured.push_back(measure(rs, lo, hi, g.points, period * g.factor, per_minute));
    levels.push_back(g.factor);
  }
  const std::size_t best = pick(levels, measured, rule.weights);
  if (rule.record != nullptr) {
    Decision d;
    for (std::size_t k = 0; k < grids.size(); ++k) d.candidates.push_back({measured[k], grids[k].points, grids[k].factor});
    rule.record->push_back(std::move(d));
  }
  return best;
}

// The level of a stretch of tracked beats [begin, end) at `bpm`: 0.5 where
// the beat is twice as fast as the tracked one (the period halves), 2 where
// it is half as fast, 1 where the tracker holds the beat or its off-beats.
double level_factor(const Rule& rule, const Rises& rs, const std::vector<std::size_t>& beats, std::size_t begin,
                    std::size_t end, double bpm, double per_minute) {
  const std::vector<Grid> grids = candidates(beats, begin, end, bpm);
  const double period = per_minute / bpm;
  const std::size_t lo = beats[begin] >= static_cast<std::size_t>(period) ? beats[begin] - static_cast<std::size_t>(period) : 0;
  const std::size_t hi = beats[end - 1] + static_cast<std::size_t>(period);
  return grids[choose(rule, rs, grids, lo, hi, period, per_minute)].factor;
}

// Whether the tracker holds the beat's off-beats in the stretch [begin,
// end): the rule prefers the points halfway between its beats to the beats.
bool tracks_the_off_beats(const Rule& rule, const Rises& rs, const std::vector<std::size_t>& beats, std::size_t begin,
                          std::size_t end, double per_minute) {
  if (end - begin < 2) return false;
  const std::vector<Grid> grids = {{1.0, on_grid(beats, begin, end)}, {1.0, halfway(beats, begin, end)}};
  const double period = static_cast<double>(beats[end - 1] - beats[begin]) / static_cast<double>(end - begin - 1);
  const std::size_t lo = beats[begin] >= static_cast<std::size_t>(period) ? beats[begin] - static_cast<std::size_t>(period) : 0;
  const std::size_t hi = beats[end - 1] + static_cast<std::size_t>(period);
  return choose(rule, rs, grids, lo, hi, period, per_minute) == 1;
}

// The change of interval that ends a steady stretch, and the share of the
// intervals tracked from the seed within it of the seed for the seed to
// stand as the tracker found it.
constexpr double kSteadyChange = 1.12, kHeldShare = 0.75;

// A grid `period` frames apart through the sounding frames [first, last):
// from the phase on which the onsets fall most, each point moved to the
// strongest onset within two frames of it where there is one, so that the
// grid follows a tempo that drifts.
std::vector<double> laid_on_onsets(const std::vector<float>& o, std::size_t first, std::size_t last, double period) {
  std::vector<double> g;
  auto strength = [&](double at) { return static_cast<double>(o[onset_near(o, static_cast<std::size_t>(std::lround(at)))]); };
  double best_sum = -1.0, best_phase = 0.0;
  for (double phase = 0.0; phase < period; phase += 1.0) {
    double sum = 0.0;
    for (double at = static_cast<double>(first) + phase; at < static_cast<double>(last); at += period) sum += strength(at);
    if (sum > best_sum) {
      best_sum = sum;
      best_phase = phase;
    }
  }
  for (double at = static_cast<double>(first) + best_phase; at < static_cast<double>(last); at += period) {
    const std::size_t near = onset_near(o, static_cast<std::size_t>(std::lround(at)));
    if (o[near] > 0.0f && (g.empty() || static_cast<double>(near) > g.back())) at = static_cast<double>(near);
    g.push_back(at);
  }
  return g;
}

}  // namespace

double seed_level(const Rule& rule, const Rises& rs, const std::vector<float>& o, const std::vector<std::size_t>& beats,
                  double seed, double per_minute) {
  if (!(seed >= 4.0) || per_minute / (0.5 * seed) > kFastest * 1.05) return seed;
  // Where the tracker held the seed's pulse, it stands: the choice between
  // the beat and its half is then the tracked stretches' own.
  std::size_t held = 0;
  for (std::size_t i = 1; i < beats.size(); ++i) {
    if (std::abs(std::log(static_cast<double>(beats[i] - beats[i - 1]) / seed)) <= std::log(kSteadyChange)) ++held;
  }
  if (beats.size() >= 2 && static_cast<double>(held) >= kHeldShare * static_cast<double>(beats.size() - 1)) return seed;
  std::size_t first = 0, last = o.size();
  while (first < last && o[first] <= 0.0f) ++first;
  while (last > first && o[last - 1] <= 0.0f) --last;
  if (static_cast<double>(last - first) < 8.0 * seed) return seed;
  std::vector<Grid> grids = {{1.0, laid_on_onsets(o, first, last, seed)},
                             {0.5, laid_on_onsets(o, first, last, 0.5 * seed)}};
  // A third of it too where that is within the tempo range: the seed may be
  // an uneven bar's group of three eighths.
  if (per_minute / (seed / 3.0) <= kFastest * 1.05) grids.push_back({1.0 / 3.0, laid_on_onsets(o, first, last, seed / 3.0)});
  return seed * grids[choose(rule, rs, grids, first, last, seed, per_minute)].factor;
}

// The period of the music's beat at each frame: the tracked beats'
// intervals, halved in a stretch where what lies halfway between them is of
// their rank, doubled where every other beat is not of the others' rank
// (neither where the tempo would leave 60 to 200 beats a minute, but for a
// slow beat with nothing between: down to 40), each the
// median of three neighbours. A stretch tracked at a spacing that is no
// level of the clip's tempo, where the onsets repeat more at that tempo,
// takes the level its neighbours chose. A gap left by a pause takes the
// period before it.
std::vector<float> beat_period(const Rule& rule, const Rises& rs, const std::vector<float>& o,
                               const std::vector<std::size_t>& beats, double per_minute, double seed) {
  const std::size_t frames = o.size(), n = beats.size();
  if (n < 2) return std::vector<float>(frames, static_cast<float>(seed));
  std::vector<double> interval(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) interval[i] = static_cast<double>(beats[i + 1] - beats[i]);
  const double gap = 1.8 * median_interval(beats);
  std::vector<double> scaled = interval;
  // For the intervals of a stretch that followed syncopation, the level of
  // the clip's tempo nearest them; 0 elsewhere.
  std::vector<double> kept_level(interval.size(), 0.0);
  // Such stretches as [begin, end) of intervals; and for the intervals of a
  // stretch judged on its own, the beat it chose (its median interval at
  // the level chosen) and how many intervals it holds.
  struct KeptStretch {
    std::size_t begin, end;
    double level;
  };
  std::vector<KeptStretch> kept;
  struct Chosen {
    double beat = 0.0;
    std::size_t length = 0;
  };
  std::vector<Chosen> chosen_at(interval.size());
  // A stretch of a run judged on its own: its intervals [begin, end), their
  // median, the level it chose, and whether the tracker followed
  // syncopation (a kept stretch) between it and the one judged before it.
  struct JudgedStretch {
    std::size_t begin, end;
    double typical, factor;
    bool after_kept;
  };
  // Runs of beats without a gap, [begin, end).
  for (std::size_t run = 0; run < n;) {
    std::size_t run_end = run + 1;
    while (run_end < n && interval[run_end - 1] <= gap) ++run_end;
    const std::vector<std::size_t> part(beats.begin() + static_cast<std::ptrdiff_t>(run),
                                        beats.begin() + static_cast<std::ptrdiff_t>(run_end));
    std::vector<JudgedStretch> judged;
    bool kept_since = false;
    for (const auto& [first, last] : steady_stretches(part)) {
      const std::size_t begin = run + first, end = run + last;
      if (end - begin < 4) continue;
      const double bpm = per_minute * static_cast<double>(end - begin - 1) /
                         static_cast<double>(beats[end - 1] - beats[begin]);
      // A stretch whose spacing is no level of the tempo found for the whole
      // clip (neither it, half nor twice it) is a new tempo only where its
      // onsets repeat at its spacing more than at that tempo's nearest
      // level; else the tracker followed what syncopation lays between the
      // beats (kicks a dotted eighth apart), and the stretch keeps the beat.
      {
        const double spacing = per_minute / bpm;
        const double level = seed * std::exp2(std::round(std::log2(spacing / seed)));
        if (std::abs(std::log(spacing / level)) > std::log(1.15) && level >= 2.0) {
          const std::size_t lo = beats[begin], hi = beats[end - 1];
          const double own = repeats(o, lo, hi, spacing), theirs = repeats(o, lo, hi, level);
          if (theirs > own) {
            const std::size_t stop = std::min(end, run_end - 1);
            for (std::size_t i = begin; i < stop; ++i) kept_level[i] = level;
            if (begin < stop) kept.push_back({begin, stop, level});
            kept_since = true;
            continue;
          }
        }
      }
      const double factor = level_factor(rule, rs, beats, begin, end, bpm, per_minute);
      // The interval after a stretch's last beat, into the next, is its own.
      const std::size_t stop = std::min(end, run_end - 1);
      if (begin >= stop) continue;
      judged.push_back({begin, stop, median_interval(std::vector<std::size_t>(beats.begin() + static_cast<std::ptrdiff_t>(begin),
                                                                                beats.begin() + static_cast<std::ptrdiff_t>(stop + 1))),
                        factor, kept_since});
      kept_since = false;
    }
    // Stretches at one tempo with only syncopation the tracker followed
    // between them are one piece of music: they take one level, the one the
    // longest of them chose. Each judged alone, a bossa nova's bars can go
    // either way (the beat, or every other beat, both fit it), and a switch
    // between them at the syncopation leaves the tracker a beat half as fast
    // to wander off the beat in.
    for (std::size_t g = 0; g < judged.size();) {
      std::size_t g_end = g + 1;
      while (g_end < judged.size() && judged[g_end].after_kept &&
             std::abs(std::log(judged[g_end].typical / judged[g_end - 1].typical)) <= std::log(1.12)) {
        ++g_end;
      }
      std::size_t longest = g;
      for (std::size_t k = g; k < g_end; ++k) {
        if (judged[k].end - judged[k].begin > judged[longest].end - judged[longest].begin) longest = k;
      }
      for (std::size_t k = g; k < g_end; ++k) {
        const JudgedStretch& j = judged[k];
        const double factor = judged[longest].factor;
        for (std::size_t i = j.begin; i < j.end; ++i) {
          scaled[i] = interval[i] * factor;
          chosen_at[i] = {j.typical * factor, j.end - j.begin};
        }
      }
      g = g_end;
    }
    run = run_end;
  }
  // Such a stretch keeps, as a whole, the beat its neighbours chose: the
  // level of the clip's tempo nearest the typical beat of the nearest
  // stretch judged on its own, the longer one where there is one either
  // side.
  // Not the interval next to it, which may still be the tracker's way out
  // of the syncopation; and not a level per interval, whose change halfway
  // would leave the tracker a beat half as fast to wander off the beat in
  // (bossa nova's kicks and clave a dotted quarter apart).
  for (const KeptStretch& k : kept) {
    std::size_t before = k.begin, after = k.end;
    while (before > 0 && chosen_at[before - 1].length == 0) --before;
    while (after < chosen_at.size() && chosen_at[after].length == 0) ++after;
    const Chosen none{};
    const Chosen& left = before > 0 ? chosen_at[before - 1] : none;
    const Chosen& right = after < chosen_at.size() ? chosen_at[after] : none;
    // A neighbour of a few beats (the tracker's way into the syncopation)
    // says too little: the stretch then keeps the clip's tempo.
    constexpr std::size_t kLeastSaid = 8;
    double chosen = k.level;
    if (left.length >= kLeastSaid && left.length >= right.length) {
      chosen = left.beat;
    } else if (right.length >= kLeastSaid) {
      chosen = right.beat;
    }
    const double beat = k.level * std::exp2(std::round(std::log2(chosen / k.level)));
    for (std::size_t i = k.begin; i < k.end; ++i) scaled[i] = beat;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (interval[i] > gap) scaled[i] = i > 0 ? scaled[i - 1] : (i + 2 < n ? scaled[i + 1] : interval[i]);
  }
  std::vector<float> period(frames);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    double w[3] = {scaled[i > 0 ? i - 1 : i], scaled[i], scaled[i + 2 < n ? i + 1 : i]};
    std::sort(w, w + 3);
    // The interval that ends at a frame is the one compared with its period.
    const std::size_t from = i == 0 ? 0 : beats[i] + 1, to = i + 2 == n ? frames : beats[i + 1] + 1;
    for (std::size_t t = from; t < to && t < frames; ++t) period[t] = static_cast<float>(w[1]);
  }
  return period;
}


std::vector<std::size_t> on_the_beat(const Rule& rule, const Rises& rs, const std::vector<float>& o,
                                     const std::vector<std::size_t>& beats, double per_minute) {
  constexpr std::size_t kFewest = 8;
  if (beats.size() < kFewest) return beats;
  // The tracker may hold the off-beats for the whole clip, or only for a
  // stretch of it (a long song, found on the kicks, then on an off-beat
  // bass for a while): each stretch of steady tempo is judged on its own
  // where the clip as a whole is not.
  const bool whole = tracks_the_off_beats(rule, rs, beats, 0, beats.size(), per_minute);
  const std::vector<std::pair<std::size_t, std::size_t>> stretches =
      whole ? std::vector<std::pair<std::size_t, std::size_t>>{{0, beats.size()}} : steady_stretches(beats);
  std::vector<std::size_t> out;
  // The marks each stretch moved onto the beat laid, [begin, end) of out,
  // and its beat.
  struct Seam {
    std::size_t begin, end;
    double beat;
  };
  std::vector<Seam> seams;
  auto keep = [&](std::size_t b, double least_apart) {
    if (out.empty() || static_cast<double>(b) >= static_cast<double>(out.back()) + least_apart) out.push_back(b);
  };
  for (const auto& [begin, end] : stretches) {
    const std::vector<std::size_t> part(beats.begin() + static_cast<std::ptrdiff_t>(begin),
                                        beats.begin() + static_cast<std::ptrdiff_t>(end));
    const double beat = median_interval(part);
    if (!whole && (part.size() < kFewest || !tracks_the_off_beats(rule, rs, beats, begin, end, per_minute))) {
      // After a stretch moved onto the beat, what the tracker found on its
      // way back to the beat (an interval unlike the stretch's) is none.
      std::size_t first = 0;
      if (!seams.empty() && seams.back().end == out.size()) {
        while (first + 1 < part.size() &&
               std::abs(std::log(static_cast<double>(part[first + 1] - part[first]) / beat)) > std::log(1.12)) {
          ++first;
        }
      }
      for (std::size_t i = first; i < part.size(); ++i) keep(part[i], 1.0);
      continue;
    }
    // Half a beat before the first and after the last too: the marks are
    // kept from the first beat with an onset on it to the last. Between
    // beats the tracker found on its way to or from the off-beats (an
    // interval unlike the stretch's), no beat lies halfway.
    auto typical = [&](std::size_t i) {
      const double d = static_cast<double>(part[i + 1] - part[i]);
      return whole || std::abs(std::log(d / beat)) <= std::log(1.12);
    };
    const std::size_t first_half = (part[1] - part[0]) / 2, last_half = (part.back() - part[part.size() - 2]) / 2;
    const std::size_t from = out.size();
    // Past the end of the stretch before, less than a beat on, is that
    // stretch's beat.
    const double apart = whole ? 1.0 : 0.75 * beat;
    if (part[0] >= first_half && typical(0)) keep(onset_near(o, part[0] - first_half), apart);
    for (std::size_t i = 0; i + 1 < part.size(); ++i) {
      if (typical(i)) keep(onset_near(o, (part[i] + part[i + 1]) / 2), apart);
    }
    if (part.back() + last_half < o.size() && typical(part.size() - 2)) {
      keep(onset_near(o, part.back() + last_half), apart);
    }
    if (!whole) seams.push_back({from, out.size(), beat});
  }
  // Where the tracker went to the off-beats or came back, a beat or two
  // lie between the stretch laid on its beats and the one next to it: laid
  // on the grid of the stretch moved onto the beat.
  std::vector<std::size_t> filled;
  std::size_t next_seam = 0;
  for (std::size_t j = 0; j < out.size(); ++j) {
    while (next_seam < seams.size() && seams[next_seam].end < j) ++next_seam;
    if (j > 0 && next_seam < seams.size() && (j == seams[next_seam].begin || j == seams[next_seam].end)) {
      const double beat = seams[next_seam].beat, gap = static_cast<double>(out[j] - out[j - 1]);
      const auto k = static_cast<std::size_t>(std::lround(gap / beat));
      if (k >= 2 && k <= 4 && std::abs(std::log(gap / (static_cast<double>(k) * beat))) <= std::log(1.12)) {
        for (std::size_t m = 1; m < k; ++m) {
          const auto step = std::lround(gap * static_cast<double>(m) / static_cast<double>(k));
          const std::size_t at = onset_near(o, out[j - 1] + static_cast<std::size_t>(step));
          if (at > filled.back() && at < out[j]) filled.push_back(at);
        }
      }
    }
    if (filled.empty() || out[j] > filled.back()) filled.push_back(out[j]);
  }
  return filled;
}

}  // namespace vantrel_audio::beats::detail
