#include "stages.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel_audio::beats::detail {
namespace {

// ---------------------------------------------------------------------------
// Beat tracking by dynamic programming over (frame of a beat, interval from
// the beat before): each beat earns the onset strength at its frame; a change
// of interval from one beat to the next costs kChange x log(ratio)^2, so the
// tempo may move where the music moves it; an interval away from the period
// expected there costs `away` x log(ratio)^2 and one beyond a factor `reach`
// of it is not taken, which keeps the tracker at one metrical level. The best
// sequence anywhere wins: it begins at its first onset and ends at its last,
// since a beat where nothing sounds earns nothing.

constexpr double kChange = 40.0;
constexpr std::size_t kBlur = 4;

// For every interval index d, the best of score[e] - kChange x (q[d] -
// q[e])^2 over the held e in [first, last), and that e, where q is the log of
// the interval: the upper envelope of one parabola per e, built in one pass
// (q rises with e) and read in another, so a frame costs its intervals' count
// rather than its square.
class BestBefore {
 public:
  explicit BestBefore(std::vector<double> q) : q_(std::move(q)), at_(q_.size()), from_(q_.size() + 1) {}

  void run(const float* score, std::size_t first, std::size_t last, float* best, int16_t* arg) {
    const std::size_t width = q_.size();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (first >= last) {
      std::fill(best, best + width, -std::numeric_limits<float>::infinity());
      std::fill(arg, arg + width, int16_t{-1});
      return;
    }
    // Parabola at_[m] is the best from from_[m] to from_[m + 1].
    auto key = [&](std::size_t e) { return kChange * q_[e] * q_[e] - static_cast<double>(score[e]); };
    auto cross = [&](std::size_t e, std::size_t j) { return (key(e) - key(j)) / (2.0 * kChange * (q_[e] - q_[j])); };
    std::size_t m = 0;
    at_[0] = first;
    from_[0] = -kInf;
    from_[1] = kInf;
    for (std::size_t e = first + 1; e < last; ++e) {
      double c = cross(e, at_[m]);
      while (c <= from_[m]) c = cross(e, at_[--m]);
      ++m;
      at_[m] = e;
      from_[m] = c;
      from_[m + 1] = kInf;
    }
    std::size_t k = 0;
    for (std::size_t d = 0; d < width; ++d) {
      while (from_[k + 1] < q_[d]) ++k;
      const std::size_t e = at_[k];
      const double r = q_[d] - q_[e];
      best[d] = static_cast<float>(static_cast<double>(score[e]) - kChange * r * r);
      arg[d] = static_cast<int16_t>(e);
    }
  }

 private:
  std::vector<double> q_;
  std::vector<std::size_t> at_;
  std::vector<double> from_;
};

}  // namespace

std::vector<std::size_t> track(const std::vector<float>& o, const Expected& x) {
  std::vector<std::size_t> beats;
  const std::size_t n = o.size();
  if (n == 0 || x.period.size() != n) return beats;
  const auto [shortest, longest] = std::minmax_element(x.period.begin(), x.period.end());
  const auto lo = std::max<std::size_t>(2, static_cast<std::size_t>(std::floor(*shortest / x.reach)));
  const auto hi = std::max(lo, static_cast<std::size_t>(std::ceil(*longest * x.reach)));
  if (n <= lo || hi - lo > static_cast<std::size_t>(std::numeric_limits<int16_t>::max())) return beats;
  const std::size_t width = hi - lo + 1;
  std::vector<double> q(width);
  for (std::size_t d = 0; d < width; ++d) q[d] = std::log(static_cast<double>(lo + d));
  BestBefore best_before(q);
  // score[d]: the best sequence whose last beat is at frame t and the one
  // before at t - (lo + d). offer[t][d]: the best a sequence ending at t
  // offers a next beat at interval d, and its own interval index, kept for
  // the hi frames that beat can lie ahead. from[t][d]: the interval index of
  // the beat before the one at t - (lo + d), or -1 where the sequence begins
  // there.
  const std::size_t ring = hi + 1;
  std::vector<float> offer(ring * width, -std::numeric_limits<float>::infinity());
  std::vector<int16_t> offer_from(ring * width, -1);
  std::vector<int16_t> from(n * width, -1);
  std::vector<float> score(width);
  float best = 0.0f;
  std::size_t best_t = 0, best_d = 0;
  bool found = false;
  for (std::size_t t = 0; t < n; ++t) {
    std::size_t first = 0, last = 0;
    // Where the period changes, a beat a few frames either side of the
    // change may take either.
    double shorter = x.period[t], longer = x.period[t];
    for (std::size_t u = t >= kBlur ? t - kBlur : 0; u <= t + kBlur && u < n; ++u) {
      shorter = std::min<double>(shorter, x.period[u]);
      longer = std::max<double>(longer, x.period[u]);
    }
    if (t >= lo) {
      first = static_cast<std::size_t>(std::max(std::ceil(shorter / x.reach), static_cast<double>(lo))) - lo;
      const double top = std::min(std::floor(longer * x.reach), static_cast<double>(std::min(hi, t)));
      last = std::max(first, static_cast<std::size_t>(std::max(top + 1.0, static_cast<double>(lo))) - lo);
    }
    for (std::size_t d = first; d < last; ++d) {
      const std::size_t prev = t - (lo + d);
      const std::size_t slot = (prev % ring) * width + d;
      float value = o[prev];
      int16_t link = -1;
      if (offer[slot] > value) {
        value = offer[slot];
        link = offer_from[slot];
      }
      const auto interval = static_cast<double>(lo + d);
      const double r = interval < shorter ? std::log(interval / shorter)
                                          : (interval > longer ? std::log(interval / longer) : 0.0);
      value += o[t] - static_cast<float>(x.away * r * r);
      score[d] = value;
      from[t * width + d] = link;
      if (value > best) {
        best = value;
        best_t = t;
        best_d = d;
        found = true;
      }
    }
    best_before.run(score.data(), first, last, &offer[(t % ring) * width], &offer_from[(t % ring) * width]);
  }
  if (!found) return beats;
  std::size_t t = best_t, d = best_d;
  beats.push_back(t);
  for (;;) {
    const std::size_t prev = t - (lo + d);
    beats.push_back(prev);
    const int16_t link = from[t * width + d];
    if (link < 0) break;
    t = prev;
    d = static_cast<std::size_t>(link);
  }
  std::reverse(beats.begin(), beats.end());
  return beats;
}

// The frame of the strongest onset within two frames of x.
std::size_t onset_near(const std::vector<float>& o, std::size_t x) {
  std::size_t best = std::min(x, o.size() - 1);
  for (std::size_t t = x >= 2 ? x - 2 : 0; t <= x + 2 && t < o.size(); ++t) {
    if (o[t] > o[best]) best = t;
  }
  return best;
}

double median_interval(const std::vector<std::size_t>& beats) {
  std::vector<double> d;
  for (std::size_t i = 1; i < beats.size(); ++i) d.push_back(static_cast<double>(beats[i] - beats[i - 1]));
  if (d.empty()) return 0.0;
  std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
  return d[d.size() / 2];
}

// ---------------------------------------------------------------------------
// Marks only where there is sound: from the first beat with an onset on it
// to the last, and none inside a stretch of silence longer than two beats. A
// beat has an onset on it when its strength is a quarter of the beats'
// typical strength and stands above what the sound does between beats (a
// noise floor, a texture) 19 times in 20.

std::vector<std::size_t> where_sounding(const Analysis& a, const std::vector<float>& o,
                                        const std::vector<std::size_t>& beats) {
  std::vector<std::size_t> kept;
  if (beats.empty()) return kept;
  std::vector<float> s;
  for (std::size_t b : beats) s.push_back(o[onset_near(o, b)]);
  std::vector<float> sorted = s;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  std::vector<float> between;
  std::vector<bool> near_beat(o.size(), false);
  for (std::size_t b : beats) {
    for (std::size_t t = b >= 2 ? b - 2 : 0; t <= b + 2 && t < o.size(); ++t) near_beat[t] = true;
  }
  for (std::size_t t = 0; t < o.size(); ++t) {
    if (!near_beat[t]) between.push_back(o[t]);
  }
  float usual = 0.0f;
  if (!between.empty()) {
    const auto at = between.begin() + static_cast<std::ptrdiff_t>(between.size() * 19 / 20);
    std::nth_element(between.begin(), at, between.end());
    usual = *at;
  }
  const float floor = std::max(0.25f * sorted[sorted.size() / 2], usual);
  std::size_t first = 0, last = beats.size();
  while (first < last && !(s[first] > floor)) ++first;
  while (last > first && !(s[last - 1] > floor)) --last;

  const double longest = 2.0 * median_interval(beats);
  for (std::size_t i = first; i < last; ++i) {
    const std::size_t b = beats[i];
    if (!a.sounding[b]) {
      std::size_t lo = b, hi = b;
      while (lo > 0 && !a.sounding[lo - 1]) --lo;
      while (hi < a.sounding.size() && !a.sounding[hi]) ++hi;
      if (static_cast<double>(hi - lo) > longest) continue;
    }
    kept.push_back(b);
  }
  return kept;
}

// Marks only where the onsets repeat at the beat: the tracker finds a best
// path through any onsets, those of speech or noise as well, where nothing
// keeps time. The onset strength is correlated with itself one beat later
// (a frame either way): over the whole clip at its typical interval, and
// over two seconds either side of each beat at the interval to the next.
// All beats are kept where the whole clip's correlation reaches kPeriodic
// (music under a voice, whose every window the voice may blur), else each
// beat where its own does (a change of tempo, music and then talk or
// noise). Noise, speech and a steady tone stay near 0, music with a beat
// far above.
namespace {

// The correlation at `lag`, a frame either way.
double correlation(const std::vector<float>& o, std::size_t lo, std::size_t hi, std::size_t lag, double mean,
                   double spread) {
  double best = -1.0;
  for (std::size_t l = lag - 1; l <= lag + 1; ++l) {
    double sum = 0.0;
    for (std::size_t t = lo; t + l < hi; ++t) sum += (o[t] - mean) * (o[t + l] - mean);
    best = std::max(best, sum / spread);
  }
  return best;
}

// The onsets repeat at the beat, or at a whole bar of up to nine beats
// within half the span: an uneven metre's bar (seven or nine eighths,
// counted 2+2+3) repeats where its eighths, accented unevenly, need not
// repeat one beat later.
double periodicity(const std::vector<float>& o, std::size_t lo, std::size_t hi, std::size_t interval) {
  constexpr std::size_t kLongestBar = 9;
  if (interval < 2 || hi <= lo || hi - lo <= interval + 1) return 0.0;
  double mean = 0.0;
  for (std::size_t t = lo; t < hi; ++t) mean += o[t];
  mean /= static_cast<double>(hi - lo);
  double spread = 0.0;
  for (std::size_t t = lo; t < hi; ++t) spread += (o[t] - mean) * (o[t] - mean);
  if (!(spread > 0.0)) return 0.0;
  double best = correlation(o, lo, hi, interval, mean, spread);
  for (std::size_t k = 2; k <= kLongestBar && 2 * (k * interval + 1) <= hi - lo; ++k) {
    best = std::max(best, correlation(o, lo, hi, k * interval, mean, spread));
  }
  return best;
}

}  // namespace

std::vector<std::size_t> where_periodic(const std::vector<float>& o, const std::vector<std::size_t>& beats) {
  constexpr double kPeriodic = 0.2;
  constexpr std::size_t kReach = 172;  // two seconds at 22050 Hz
  if (beats.size() < 2) return beats;
  const auto typical = static_cast<std::size_t>(std::lround(median_interval(beats)));
  const double whole = periodicity(o, 0, o.size(), typical);
  if (whole >= kPeriodic) return beats;
  std::vector<double> local;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    const std::size_t b = beats[i];
    const std::size_t interval = i + 1 < beats.size() ? beats[i + 1] - b : b - beats[i - 1];
    const std::size_t lo = b > kReach ? b - kReach : 0, hi = std::min(o.size(), b + kReach);
    local.push_back(periodicity(o, lo, hi, interval));
  }
  // The median of five neighbours: a stray match of a few onsets by chance
  // keeps no mark, a beat in music where one window falls short loses none.
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    const std::size_t lo = i >= 2 ? i - 2 : 0, hi = std::min(beats.size(), i + 3);
    std::vector<double> w(local.begin() + static_cast<std::ptrdiff_t>(lo), local.begin() + static_cast<std::ptrdiff_t>(hi));
    std::nth_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(w.size() / 2), w.end());
    if (w[w.size() / 2] >= kPeriodic) kept.push_back(beats[i]);
  }
  return kept;
}

// A detour: where the drums rest for a bar and a part off the beat leads
// the tracker (an off-beat bass), it takes a few intervals unlike the beat
// about them to reach the off-beats and come back, and the beats before and
// after lie on one grid. Such a run of at most kLongest intervals, between
// steady runs of kSide intervals whose typical intervals agree within
// kAgree, and which spans a whole number of that interval within kAgree
// (so that the grid goes on through it), is laid on that grid: each beat
// the strongest onset within two frames of its place.
std::vector<std::size_t> through_detours(const std::vector<float>& o, const std::vector<std::size_t>& beats) {
  constexpr std::size_t kSide = 4, kLongest = 8;
  constexpr double kUnlike = 1.12, kAgree = 0.06;
  const std::size_t n = beats.size();
  if (n < 2 * kSide + 2) return beats;
  auto interval = [&](std::size_t i) { return static_cast<double>(beats[i + 1] - beats[i]); };
  // The median of intervals [from, from + kSide), where all lie within
  // kUnlike of it; 0 where they do not.
  auto steady = [&](std::size_t from) {
    std::vector<double> d;
    for (std::size_t i = from; i < from + kSide; ++i) d.push_back(interval(i));
    std::sort(d.begin(), d.end());
    const double typical = 0.5 * (d[kSide / 2 - 1] + d[kSide / 2]);
    for (double x : d) {
      if (std::abs(std::log(x / typical)) > std::log(kUnlike)) return 0.0;
    }
    return typical;
  };
  // Interval i runs from beat i to beat i + 1; out holds the beats up to i.
  std::vector<std::size_t> out(beats.begin(), beats.begin() + static_cast<std::ptrdiff_t>(kSide + 1));
  std::size_t i = kSide;
  while (i < n - 1) {
    const double before = steady(i - kSide);
    bool laid = false;
    if (before > 0.0 && std::abs(std::log(interval(i) / before)) > std::log(kUnlike)) {
      // The run of unlike intervals [i, j), and the steady run after it.
      std::size_t j = i;
      while (j < n - 1 && j - i <= kLongest && std::abs(std::log(interval(j) / before)) > std::log(kUnlike)) ++j;
      // The intervals either side, on the way off the grid and back onto
      // it, may be nearer the beat but still off it: they are the run's.
      const std::size_t from = std::abs(std::log(interval(i - 1) / before)) > kAgree ? i - 1 : i;
      if (j < n - 1 && std::abs(std::log(interval(j) / before)) > kAgree) ++j;
      if (j - from <= kLongest + 2 && j + kSide <= n - 1) {
        const double after = steady(j);
        const double beat = 0.5 * (before + after);
        const double span = static_cast<double>(beats[j] - beats[from]);
        const double m = std::round(span / beat);
        if (after > 0.0 && std::abs(std::log(after / before)) <= kAgree && m >= 1.0 &&
            std::abs(std::log(span / (m * beat))) <= kAgree) {
          if (from < i) out.pop_back();
          for (int k = 1; k < static_cast<int>(m); ++k) {
            const auto at = static_cast<std::size_t>(std::lround(static_cast<double>(beats[from]) + k * span / m));
            const std::size_t b = onset_near(o, at);
            out.push_back(b > out.back() && b < beats[j] ? b : at);
          }
          out.push_back(beats[j]);
          i = j;
          laid = true;
        }
      }
    }
    if (!laid) {
      out.push_back(beats[i + 1]);
      ++i;
    }
  }
  return out;
}

namespace {

// The beats after the last steady run of `beats` laid again on its grid:
// from the last beat of four intervals within kSteady of their typical one,
// each next beat is the strongest onset within kNear of a beat on, up to a
// beat past the tracker's last, as long as one beat in two has a strong
// onset there.
std::vector<std::size_t> end_on_the_grid(const std::vector<float>& o, const std::vector<std::size_t>& beats) {
  constexpr double kSteady = 0.12, kNear = 0.1, kStrong = 0.25;
  // The tracker's way off the beat at the end is a few beats long (a fill,
  // a syncopated bar's last hits). Where no steady run ends within that
  // many beats of the last, the music keeps no steady beat there (a metre
  // counted 2+2+3, whose pulses are unevenly spaced, or rubato) and the
  // tracker's beats are its own: laying the end on the grid of a run found
  // further back would drop every beat after it.
  constexpr std::size_t kFarthest = 6;
  const std::size_t n = beats.size();
  // The typical interval of the four before beat i, where all four lie
  // within kSteady of it; 0 where they do not.
  auto steady = [&](std::size_t i) {
    std::array<double, 4> d{};
    for (std::size_t k = 0; k < 4; ++k) d[k] = static_cast<double>(beats[i - k] - beats[i - k - 1]);
    std::array<double, 4> sorted = d;
    std::sort(sorted.begin(), sorted.end());
    const double typical = 0.5 * (sorted[1] + sorted[2]);
    for (double x : d) {
      if (std::abs(x / typical - 1.0) > kSteady) return 0.0;
    }
    return typical;
  };
  std::size_t anchor = n - 1;
  while (anchor >= 4 && steady(anchor) == 0.0 && n - 1 - anchor < kFarthest) --anchor;
  if (anchor < 4 || anchor == n - 1 || steady(anchor) == 0.0) return beats;
  const double period = steady(anchor);
  std::vector<float> at_beats;
  for (std::size_t b : beats) at_beats.push_back(o[onset_near(o, b)]);
  std::nth_element(at_beats.begin(), at_beats.begin() + static_cast<std::ptrdiff_t>(n / 2), at_beats.end());
  const float strong = kStrong * at_beats[n / 2];
  std::vector<std::size_t> out(beats.begin(), beats.begin() + static_cast<std::ptrdiff_t>(anchor + 1));
  const double limit = static_cast<double>(beats.back()) + period;
  // The beats up to the last strong one are kept: a beat the music leaves
  // out (a hi-hat alone on 3) keeps its place between two that are there.
  std::size_t held = out.size();
  for (;;) {
    const double next = static_cast<double>(out.back()) + period;
    const auto hi = static_cast<std::size_t>(std::floor(next + kNear * period));
    const auto lo = std::min(hi, static_cast<std::size_t>(std::ceil(next - kNear * period)));
    if (next > limit || hi >= o.size()) break;
    std::size_t best = lo;
    for (std::size_t t = lo; t <= hi; ++t) {
      if (o[t] > o[best]) best = t;
    }
    if (o[best] <= 0.0f) best = std::min(hi, static_cast<std::size_t>(std::lround(next)));
    out.push_back(best);
    if (o[best] > strong) {
      held = out.size();
    } else if (out.size() - held >= 2) {
      break;
    }
  }
  out.resize(held);
  return out;
}

}  // namespace

std::vector<std::size_t> held_at_the_ends(const std::vector<float>& o, const std::vector<std::size_t>& beats) {
  if (beats.size() < 8 || o.empty()) return beats;
  std::vector<std::size_t> out = end_on_the_grid(o, beats);
  // The start as the end of the clip played backwards.
  const std::size_t last = o.size() - 1;
  std::vector<float> backwards(o.rbegin(), o.rend());
  std::vector<std::size_t> reversed;
  for (auto b = out.rbegin(); b != out.rend(); ++b) reversed.push_back(last - *b);
  reversed = end_on_the_grid(backwards, reversed);
  out.clear();
  for (auto b = reversed.rbegin(); b != reversed.rend(); ++b) out.push_back(last - *b);
  return out;
}

// Where beat frame b's onset peaks between frames, by the parabola through
// the onset strengths around it; b itself where it is no peak.
double refined(const std::vector<float>& o, std::size_t b) {
  if (b == 0 || b + 1 >= o.size()) return static_cast<double>(b);
  const double l = o[b - 1], m = o[b], r = o[b + 1];
  const double den = l - 2.0 * m + r;
  if (!(m >= l && m >= r) || !(den < 0.0)) return static_cast<double>(b);
  return static_cast<double>(b) + std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
}

}  // namespace vantrel_audio::beats::detail
