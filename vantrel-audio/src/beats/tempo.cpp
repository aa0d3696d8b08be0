#include "stages.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel_audio::beats::detail {

// ---------------------------------------------------------------------------
// Tempo: the lag (in frames) whose autocorrelation of the onset strength,
// weighted by a prior over the tempo centred on 120 beats a minute, is
// highest. It only seeds the tracker, which follows the tempo from there and
// settles the metrical level (level.cpp).

double frames_per_minute(uint32_t sample_rate) {
  return static_cast<double>(sample_rate) / static_cast<double>(kStep) * 60.0;
}

double tempo_prior(double bpm) {
  const double z = std::log(bpm / 120.0) / 0.9;
  return std::exp(-0.5 * z * z);
}

double estimate_period(const std::vector<float>& o, double per_minute) {
  constexpr std::size_t kMultiples = 6;
  const auto min_lag = static_cast<std::size_t>(std::floor(per_minute / kFastest));
  const auto max_lag = static_cast<std::size_t>(std::ceil(per_minute / kSlowest));
  // The mean product of the strength with itself `lag` frames later.
  const std::size_t top = kMultiples * (max_lag + 1);
  std::vector<double> product(top + 1, 0.0);
  for (std::size_t lag = 1; lag <= top && lag < o.size(); ++lag) {
    double s = 0.0;
    for (std::size_t i = 0; i + lag < o.size(); ++i) s += static_cast<double>(o[i]) * o[i + lag];
    product[lag] = s / static_cast<double>(o.size() - lag);
  }
  // A lag's score adds those of its first six multiples: a pulse repeats
  // at two beats, three, a bar and more, where a spacing that syncopation
  // makes (kicks a dotted eighth apart) does not. Lags are tried every
  // quarter frame and each multiple read at the whole lag nearer its peak:
  // a whole lag's multiples drift off the pulse when the beat falls between
  // frames (122 beats a minute is 42.4 frames, whose sixth multiple lies
  // 2.4 frames past 6 x 42), and the pulse would lose its score to a spacing
  // that happens to fall on whole frames.
  auto score = [&](double lag) {
    double sum = 0.0;
    for (std::size_t k = 1; k <= kMultiples; ++k) {
      const double at = static_cast<double>(k) * lag;
      const auto below = static_cast<std::size_t>(std::floor(at));
      sum += std::max(product[std::min(below, top)], product[std::min(below + 1, top)]);
    }
    return sum;
  };
  double best = -1.0, best_lag = per_minute / 120.0;
  for (double lag = static_cast<double>(std::max<std::size_t>(min_lag, 2)); lag <= static_cast<double>(max_lag);
       lag += 0.25) {
    const double weighted = score(lag) * tempo_prior(per_minute / lag);
    if (weighted > best) {
      best = weighted;
      best_lag = lag;
    }
  }
  return best_lag;
}

namespace {

// For the points of a grid `period` frames apart, laid where the onsets fall
// on it most, from the first onset to the last: the share with no onset near
// them (nothing within two frames a tenth as strong as the grid's mean),
// counted for every third point apart, by where each lies in that count.
std::array<double, 3> empty_by_third(const std::vector<float>& o, double period) {
  constexpr std::size_t kNear = 2;
  constexpr double kFaint = 0.1;
  std::array<double, 3> out{};
  std::size_t first = 0, last = o.size();
  while (first < o.size() && o[first] <= 0.0f) ++first;
  while (last > first && o[last - 1] <= 0.0f) --last;
  if (last <= first || !(period >= 2.0)) return out;
  auto strength = [&](double at) {
    const auto c = static_cast<std::size_t>(std::lround(at));
    float best = 0.0f;
    for (std::size_t t = c >= kNear ? c - kNear : 0; t <= c + kNear && t < o.size(); ++t) best = std::max(best, o[t]);
    return static_cast<double>(best);
  };
  double best_mean = -1.0, best_phase = 0.0;
  for (double phase = 0.0; phase < period; phase += 1.0) {
    double sum = 0.0;
    std::size_t n = 0;
    for (double at = static_cast<double>(first) + phase; at < static_cast<double>(last); at += period, ++n) sum += strength(at);
    if (n > 0 && sum / static_cast<double>(n) > best_mean) {
      best_mean = sum / static_cast<double>(n);
      best_phase = phase;
    }
  }
  if (!(best_mean > 0.0)) return out;
  std::array<std::size_t, 3> empty{}, n{};
  std::size_t k = 0;
  for (double at = static_cast<double>(first) + best_phase; at < static_cast<double>(last); at += period, ++k) {
    ++n[k % 3];
    if (strength(at) < kFaint * best_mean) ++empty[k % 3];
  }
  for (std::size_t t = 0; t < 3; ++t) out[t] = n[t] ? static_cast<double>(empty[t]) / static_cast<double>(n[t]) : 0.0;
  return out;
}

}  // namespace

// Whether the tempo search took a beat and its swung upbeat (two thirds of
// the way to the next) for two beats of a tempo half as fast again as the
// music's: that tempo's grid has nothing on every third point and a hit on
// the others, where the music's own grid has a hit at every point. A change
// of tempo or a pause leaves points empty here and there, not every third.
bool swung_upbeat_read_as_beat(const std::vector<float>& o, double period) {
  const std::array<double, 3> grid = empty_by_third(o, period);
  const auto emptiest = static_cast<std::size_t>(std::max_element(grid.begin(), grid.end()) - grid.begin());
  if (grid[emptiest] < 0.75 || grid[(emptiest + 1) % 3] > 0.1 || grid[(emptiest + 2) % 3] > 0.1) return false;
  for (double share : empty_by_third(o, 1.5 * period)) {
    if (share > 0.15) return false;
  }
  return true;
}

// How strongly the onsets from frame lo to hi repeat `lag` frames before and
// after them and at the next five multiples of it (each the best of a frame
// either way), as the tempo search scores a lag: a pulse repeats at two
// beats, three, a bar and more, where a spacing that syncopation makes does
// not.
double repeats(const std::vector<float>& o, std::size_t lo, std::size_t hi, double lag) {
  double score = 0.0;
  for (std::size_t k = 1; k <= 6; ++k) {
    const auto at = static_cast<std::size_t>(std::lround(static_cast<double>(k) * lag));
    double best = 0.0;
    for (std::size_t l = std::max<std::size_t>(at, 2) - 1; l <= at + 1; ++l) {
      double sum = 0.0;
      std::size_t count = 0;
      for (std::size_t t = lo; t < hi; ++t) {
        if (t + l < o.size()) {
          sum += static_cast<double>(o[t]) * o[t + l];
          ++count;
        }
        if (t >= l) {
          sum += static_cast<double>(o[t]) * o[t - l];
          ++count;
        }
      }
      if (count > 0) best = std::max(best, sum / static_cast<double>(count));
    }
    score += best;
  }
  return score;
}

}  // namespace vantrel_audio::beats::detail
