#include "stages.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel_audio::beats::detail {
namespace {

// ---------------------------------------------------------------------------
// The metrical level. The tracker follows whichever pulse its seed and the
// onsets lead it to, stretch by stretch of steady tempo: the beat, half of it
// or twice it. What lies halfway between its beats, and how every other beat
// compares with the rest, tells which one it holds.

using Loudness = std::array<double, kRegions>;

// The loudness of a hit at frame x in each region: how far the region's
// magnitude lies above where it was just before, summed over the frames from
// one before x to four after. Frames every quarter window add up a short
// hit's magnitude about equally wherever it falls between them.
Loudness hit_at(const Analysis& a, std::size_t x) {
  Loudness out{};
  const std::size_t n = a.onset.size();
  auto level = [&](std::size_t t, std::size_t r) { return static_cast<double>(a.region_level[t * kRegions + r]); };
  for (std::size_t r = 0; r < kRegions; ++r) {
    double base = 0.0;
    if (x >= 2) {
      base = level(x - 2, r);
      for (std::size_t t = x >= 5 ? x - 5 : 0; t < x - 2; ++t) base = std::min(base, level(t, r));
    }
    for (std::size_t t = x >= 1 ? x - 1 : 0; t <= x + 4 && t < n; ++t) out[r] += std::max(level(t, r) - base, 0.0);
  }
  return out;
}

double sum_of(const Loudness& l) { return l[0] + l[1] + l[2]; }

// The loudness of a set of hits, region by region.
struct HitSet {
  std::array<std::vector<double>, kRegions> values;

  void add(const Loudness& l) {
    for (std::size_t r = 0; r < kRegions; ++r) values[r].push_back(l[r]);
  }
  bool empty() const { return values[0].empty(); }
  // Each hit's loudness over all regions, in the order they were added.
  std::vector<double> totals() const {
    std::vector<double> t(values[0].size(), 0.0);
    for (std::size_t r = 0; r < kRegions; ++r) {
      for (std::size_t k = 0; k < t.size(); ++k) t[k] += values[r][k];
    }
    return t;
  }
  // The median in each region, so that a missing hit or a fill does not
  // sway it.
  Loudness typical() const {
    Loudness m{};
    for (std::size_t r = 0; r < kRegions; ++r) {
      std::vector<double> v = values[r];
      if (v.empty()) continue;
      std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
      m[r] = v[v.size() / 2];
    }
    return m;
  }
  // The share of pairs of a hit of this set and one of `other` in which this
  // one is the softer in region r (ties count half): near 1/2 for two sets
  // of one kind of hit, near 1 when every hit here is softer.
  double softer_share(const HitSet& other, std::size_t r) const {
    std::vector<double> x = values[r], y = other.values[r];
    if (x.empty() || y.empty()) return 0.5;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    double count = 0.0;
    std::size_t below = 0, upto = 0;
    for (double v : y) {
      while (below < x.size() && x[below] < v) ++below;
      while (upto < x.size() && x[upto] <= v) ++upto;
      count += static_cast<double>(below) + 0.5 * static_cast<double>(upto - below);
    }
    return count / (static_cast<double>(x.size()) * static_cast<double>(y.size()));
  }
};

// Whether the hits `x` are beats of the same rank as the hits `y`. They are
// where, in every region that carries a real part of y's sound, they are
// about as loud (the same sound, or an equal mix) or not clearly softer hit
// for hit (the same sound, louder here and softer there); or where they are
// clearly louder than y in a region that carries a real part of their own
// sound (another instrument: a snare between kicks, a kick between snares).
// Softer copies of the beats, and hi-hats between beats that have hi-hats
// of their own, are neither.
bool same_rank(const HitSet& xs, const HitSet& ys) {
  constexpr double kEqual = 0.7, kLouder = 1.3, kPart = 0.15, kClearlySofter = 0.9;
  if (xs.empty() || ys.empty()) return false;
  const Loudness x = xs.typical(), y = ys.typical();
  const double sx = sum_of(x), sy = sum_of(y);
  if (!(sx > 0.0) || !(sy > 0.0)) return false;
  bool equal = true, louder = false;
  for (std::size_t r = 0; r < kRegions; ++r) {
    if (y[r] >= kPart * sy && x[r] < kEqual * y[r] && xs.softer_share(ys, r) >= kClearlySofter) equal = false;
    if (x[r] >= kPart * sx && x[r] >= kLouder * y[r]) louder = true;
  }
  return equal || louder;
}

// Whether one steady sound carries the hits `x` as it carries the hits `y`:
// a ride or a hi-hat struck on every one of them, the most of the sound of
// both, about as loud in both, with what is added to some of them (a
// hi-hat's foot, a kick or a snare on 2 and 4) no more than as much again.
// Such hits may be beats of one rank, though `same_rank` tells the added
// sound apart; the tempo then decides the level.
bool one_steady_sound(const HitSet& xs, const HitSet& ys) {
  constexpr double kAsLoud = 0.5, kMost = 0.5;
  if (xs.empty() || ys.empty()) return false;
  const Loudness x = xs.typical(), y = ys.typical();
  const double sx = sum_of(x), sy = sum_of(y);
  if (!(sx > 0.0) || !(sy > 0.0)) return false;
  const auto main = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
  return x[main] >= kMost * sx && y[main] >= kMost * sy && x[main] >= kAsLoud * y[main] && y[main] >= kAsLoud * x[main] &&
         sx >= 0.5 * sy && sy >= 0.5 * sx;
}

// Whether two sets of hits are one sound at one loudness: each region holds
// about the same share of both, and the wholes are about as loud.
bool alike(const HitSet& xs, const HitSet& ys) {
  constexpr double kShare = 0.12, kWhole = 0.8;
  if (xs.empty() || ys.empty()) return false;
  const Loudness x = xs.typical(), y = ys.typical();
  const double sx = sum_of(x), sy = sum_of(y);
  if (!(sx > 0.0) || !(sy > 0.0) || sx < kWhole * sy || sy < kWhole * sx) return false;
  for (std::size_t r = 0; r < kRegions; ++r) {
    if (std::abs(x[r] / sx - y[r] / sy) > kShare) return false;
  }
  return true;
}

// Whether the hits `accented`, every one alike, stand out from the `plain`
// hits of the same steady sound only by what a backbeat adds above the low
// region (a hi-hat's foot, a snare on 2 and 4): the same low sound, or none,
// under both. A low drum on each accented hit instead (a kick on every beat,
// hi-hats between) makes the accented hits the beat.
bool backbeat_only(const HitSet& accented_a, const HitSet& accented_b, const HitSet& accented,
                   const HitSet& plain) {
  constexpr double kSameLow = 0.15;
  if (!alike(accented_a, accented_b) || accented.empty() || plain.empty()) return false;
  const Loudness a = accented.typical(), p = plain.typical();
  return std::abs(a[0] - p[0]) <= kSameLow * std::max(sum_of(a), sum_of(p));
}

// Whether the same low drum, struck about as hard, sounds on the hits `xs`
// and on the hits `ys`: a kick on each, which carries a real part of both,
// whatever else sounds on some of them (a clap on 2 and 4).
bool same_low_drum(const HitSet& xs, const HitSet& ys) {
  constexpr double kPart = 0.15, kEqual = 0.7, kClearlySofter = 0.9;
  if (xs.empty() || ys.empty()) return false;
  const Loudness x = xs.typical(), y = ys.typical();
  const double sx = sum_of(x), sy = sum_of(y);
  if (!(sx > 0.0) || !(sy > 0.0) || x[0] < kPart * sx || y[0] < kPart * sy) return false;
  return x[0] >= kEqual * y[0] && y[0] >= kEqual * x[0] && xs.softer_share(ys, 0) < kClearlySofter &&
         ys.softer_share(xs, 0) < kClearlySofter;
}

// Whether the hits `xs` (in order, a beat apart) are a hi-hat's pulse over
// low drums that fall an even number of them apart: four hits in five
// with no real part of their sound low, and a low drum (far above what the
// hits typically hold there) under a few of the others, all on one parity.
// A kick and a snare by turns are no such pulse: the snare's body is low
// enough. The low drums then repeat at two of these
// hits or a multiple (a reggae one-drop's kick and rim on 3 of every bar,
// under hi-hats on the eighths), and the hi-hats' pulse is twice the beat.
bool high_pulse_over_low_drums(const HitSet& xs) {
  constexpr double kPart = 0.15, kAboveTypical = 4.0, kAlone = 0.8, kLowHits = 1.0 / 16.0;
  const std::size_t n = xs.values[0].size();
  if (n < 8) return false;
  std::vector<double> lows = xs.values[0];
  std::nth_element(lows.begin(), lows.begin() + static_cast<std::ptrdiff_t>(n / 2), lows.end());
  const double typical_low = lows[n / 2];
  std::size_t alone = 0, low[2] = {0, 0};
  for (std::size_t k = 0; k < n; ++k) {
    const double l = xs.values[0][k], sum = l + xs.values[1][k] + xs.values[2][k];
    if (l < kPart * sum) ++alone;
    else if (l > kAboveTypical * typical_low) ++low[k % 2];
  }
  const double count = static_cast<double>(n);
  return static_cast<double>(alone) >= kAlone * count &&
         static_cast<double>(low[0] + low[1]) >= kLowHits * count && std::min(low[0], low[1]) == 0;
}

// Whether the hits `xs` are nothing beside `ys`: the beats the tracker laid
// where the music leaves out every other one, to keep its interval. A
// hi-hat between slow beats is a hit, not nothing. Nine in ten must be
// nothing, not most: a stretch may hold music twice as fast as well (a
// ballad, then a band at twice its tempo), whose beats are all there.
bool nothing_on(const HitSet& xs, const HitSet& ys) {
  constexpr double kNothing = 0.02;
  if (xs.empty() || ys.empty()) return false;
  const double sy = sum_of(ys.typical());
  std::vector<double> x = xs.totals();
  const auto at = x.begin() + static_cast<std::ptrdiff_t>(x.size() * 9 / 10);
  std::nth_element(x.begin(), at, x.end());
  return sy > 0.0 && *at < kNothing * sy;
}

// Which of `hits` (loudness totals, in order) are faint beside the hits
// about them, the four either side: a hi-hat alone where the others have a
// kick or a snare. Against its neighbours, a hit's faintness does not
// depend on where the music fades in or out. The neighbours' measure is the
// loudness two thirds of them stay under, not their median: where hi-hats
// are half the hits about one (a kick on the "and" of 3 between two
// beats), their median is a hi-hat, and no hi-hat would be faint.
std::vector<bool> faint_hits(const std::vector<double>& hits) {
  constexpr double kFaint = 0.3;
  constexpr std::size_t kAround = 4;
  std::vector<bool> out(hits.size(), false);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const std::size_t lo = i >= kAround ? i - kAround : 0, hi = std::min(hits.size(), i + kAround + 1);
    std::vector<double> w(hits.begin() + static_cast<std::ptrdiff_t>(lo), hits.begin() + static_cast<std::ptrdiff_t>(hi));
    const std::size_t at = w.size() * 2 / 3;
    std::nth_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(at), w.end());
    out[i] = hits[i] < kFaint * w[at];
  }
  return out;
}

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

// Whether hits a beat apart (loudness totals, in order) are twice the beat:
// syncopation puts kicks between the beats and leaves a beat with a hi-hat
// alone, so every other beat and the rest both hold hits of every rank. Twice
// the beat is told by its many faint hits (one in three or more), which fall
// more on one parity than the other.
bool too_fine(const std::vector<double>& totals) {
  const std::vector<bool> faint = faint_hits(totals);
  std::size_t faint_count[2] = {0, 0}, count[2] = {0, 0};
  for (std::size_t i = 0; i < faint.size(); ++i) {
    ++count[i % 2];
    if (faint[i]) ++faint_count[i % 2];
  }
  const double share[2] = {static_cast<double>(faint_count[0]) / static_cast<double>(std::max<std::size_t>(count[0], 1)),
                           static_cast<double>(faint_count[1]) / static_cast<double>(std::max<std::size_t>(count[1], 1))};
  return 3 * (faint_count[0] + faint_count[1]) >= faint.size() &&
         std::min(share[0], share[1]) < 0.75 * std::max(share[0], share[1]);
}

// The hits of a stretch of tracked beats, for the choice of its level.
struct StretchHits {
  HitSet on;                       // the tracked beats
  HitSet between;                  // the strongest onset halfway between two
  HitSet parity[2];                // every other tracked beat, from the first and from the second
  HitSet quarter[4];               // every fourth, from each of the first four
  HitSet between_parity[2];        // every other hit between, from the first and from the second
  std::vector<double> on_totals;   // the tracked beats' loudness, in order
  std::vector<double> halved;      // the tracked beats and the hits between them, in order
  HitSet halved_hits;              // the same, region by region
};

StretchHits stretch_hits(const Analysis& a, const std::vector<float>& o, const std::vector<std::size_t>& beats,
                         std::size_t begin, std::size_t end) {
  StretchHits h;
  for (std::size_t i = begin; i < end; ++i) {
    const Loudness l = hit_at(a, beats[i]);
    h.on.add(l);
    h.halved_hits.add(l);
    h.parity[(i - begin) % 2].add(l);
    h.quarter[(i - begin) % 4].add(l);
    if (i + 1 < end) {
      const Loudness m = hit_at(a, onset_near(o, (beats[i] + beats[i + 1]) / 2));
      h.between.add(m);
      h.halved_hits.add(m);
      h.between_parity[(i - begin) % 2].add(m);
    }
  }
  h.on_totals = h.on.totals();
  const std::vector<double> mid = h.between.totals();
  for (std::size_t i = 0; i < h.on_totals.size(); ++i) {
    h.halved.push_back(h.on_totals[i]);
    if (i < mid.size()) h.halved.push_back(mid[i]);
  }
  return h;
}

// The level of a stretch tracked at `bpm`: 0.5 where the beat is twice as
// fast as the tracked one (the period halves), 2 where it is half as fast,
// 1 where the tracker holds the beat. The rules, each with the music that
// needs it:
//
// Halve, where the tempo twice as fast stays within the range, when what
// lies halfway between the beats is of their rank:
//  - another drum, or the same one as hard: a snare between kicks (rock
//    tracked on 1 and 3), a kick between kicks;
//  - the same low sound as hard, whatever sounds above it: a walking bass
//    on every beat of a fast swing tracked on 1 and 3, a kick on every beat
//    of four-on-the-floor tracked on every other one;
//  - one steady cymbal struck on both, where the faster tempo is the more
//    likely one or the hits between take a backbeat's accent (a jazz ride
//    tracked on 1 and 3, its hi-hat's foot on 2 and 4);
// unless the beats and the hits between them, taken together, are too fine
// a pulse: syncopated funk and hip-hop put kicks on the off-beats without
// making them beats, and hi-hats on the eighths do not make the eighths the
// beat where the low drums fall on every other one of them (a one-drop).
//
// Double, for a slow beat with nothing between it and the next (a ballad
// with brushes, clicks at 55), down to kSlowestHeld: every other tracked
// beat is nothing, laid by the tracker to keep its interval.
//
// Double, where the tempo half as fast stays within the range, when every
// other beat is not of the others' rank (soft clicks between loud ones;
// hi-hats between beats that have hi-hats of their own, rock tracked on its
// eighths), unless
//  - one steady cymbal carries both and the tempo or a backbeat taken by
//    turns says it is the beat (a jazz ride at its tempo);
//  - the same low drum, struck as hard, sounds on both (four-on-the-floor:
//    a kick on every beat is the beat, whatever a clap adds to every
//    other one);
// or when the tracked beats are too fine a pulse themselves: syncopated
// funk tracked on its eighths; hi-hats on the eighths over low drums that
// fall only on every other one of them (a reggae one-drop, its kick and
// rim on 3 of every bar).
double level_factor(const StretchHits& h, double bpm) {
  const bool first_stronger = sum_of(h.parity[0].typical()) >= sum_of(h.parity[1].typical());
  const HitSet& weaker = h.parity[first_stronger ? 1 : 0];
  const HitSet& stronger = h.parity[first_stronger ? 0 : 1];
  // A level whose beats are all alike, with the hits between them a
  // steady cymbal with a hi-hat's foot or a snare on each, has its beats
  // on 1 and 3 (or 2 and 4) of a beat twice as fast; a level whose beats
  // take that accent by turns is the beat.
  const bool between_are_backbeats = backbeat_only(h.parity[0], h.parity[1], h.on, h.between) ||
                                     backbeat_only(h.parity[0], h.parity[1], h.between, h.on);
  const std::size_t s0 = first_stronger ? 0 : 1;
  const bool accent_by_turns = backbeat_only(h.quarter[s0], h.quarter[s0 + 2], stronger, weaker);

  const bool between_of_rank =
      same_rank(h.between, h.on) || same_low_drum(h.between, h.on) ||
      (one_steady_sound(h.between, h.on) && (tempo_prior(2.0 * bpm) > tempo_prior(bpm) || between_are_backbeats));
  if (bpm * 2.0 <= kFastest * 1.05 && between_of_rank && !too_fine(h.halved) &&
      !high_pulse_over_low_drums(h.halved_hits)) {
    return 0.5;
  }

  if (bpm / 2.0 < kSlowest / 1.05 && bpm / 2.0 >= kSlowestHeld / 1.05 && nothing_on(weaker, stronger)) return 2.0;

  const bool weaker_of_rank =
      same_rank(weaker, stronger) || same_low_drum(weaker, stronger) ||
      (one_steady_sound(weaker, stronger) && (tempo_prior(bpm) >= tempo_prior(0.5 * bpm) || accent_by_turns));
  if (bpm / 2.0 >= kSlowest / 1.05 && (!weaker_of_rank || too_fine(h.on_totals) || high_pulse_over_low_drums(h.on))) {
    return 2.0;
  }
  return 1.0;
}

// Whether the tracker holds the beat's off-beats: the hits it follows are
// all alike, while the hits halfway between them, of their rank, take a
// backbeat by turns (a kick on every beat with a clap on 2 and 4, under an
// off-beat bass the onsets favour; the hi-hats between a rock beat's kick
// and snare).
bool tracks_the_off_beats(const StretchHits& h) {
  return alike(h.parity[0], h.parity[1]) && !alike(h.between_parity[0], h.between_parity[1]) &&
         same_rank(h.between, h.on);
}

}  // namespace

// The period of the music's beat at each frame: the tracked beats'
// intervals, halved in a stretch where what lies halfway between them is of
// their rank, doubled where every other beat is not of the others' rank
// (neither where the tempo would leave 60 to 200 beats a minute, but for a
// slow beat with nothing between: down to 40), each the
// median of three neighbours. A stretch tracked at a spacing that is no
// level of the clip's tempo, where the onsets repeat more at that tempo,
// takes the level its neighbours chose. A gap left by a pause takes the
// period before it.
std::vector<float> beat_period(const Analysis& a, const std::vector<float>& o, const std::vector<std::size_t>& beats,
                               double per_minute, double seed) {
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
      const double factor = level_factor(stretch_hits(a, o, beats, begin, end), bpm);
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
    double chosen = k.level;
    if (left.length > 0 && left.length >= right.length) {
      chosen = left.beat;
    } else if (right.length > 0) {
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


std::vector<std::size_t> on_the_beat(const Analysis& a, const std::vector<float>& o, const std::vector<std::size_t>& beats) {
  constexpr std::size_t kFewest = 8;
  if (beats.size() < kFewest) return beats;
  // The tracker may hold the off-beats for the whole clip, or only for a
  // stretch of it (a long song, found on the kicks, then on an off-beat
  // bass for a while): each stretch of steady tempo is judged on its own
  // where the clip as a whole is not.
  const bool whole = tracks_the_off_beats(stretch_hits(a, o, beats, 0, beats.size()));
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
    if (!whole && (part.size() < kFewest || !tracks_the_off_beats(stretch_hits(a, o, beats, begin, end)))) {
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
