#include "vantrel_audio/beats.hpp"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>

namespace vantrel_audio::beats {
namespace {

constexpr std::size_t kFrame = 1024;
constexpr std::size_t kHop = 512;
constexpr std::size_t kBins = kFrame / 2 + 1;

// FFTW's planner keeps global state: creating and destroying plans must never
// run on two threads at once (executing a plan may).
std::mutex& fftw_planner_mutex() {
  static std::mutex m;
  return m;
}

struct FftwFree {
  void operator()(void* p) const { fftwf_free(p); }
};

// A planned forward transform of 1024 real points: bins 0 to 512.
class ForwardFft {
 public:
  ForwardFft() : in_(fftwf_alloc_real(kFrame)), out_(fftwf_alloc_complex(kBins)) {
    std::lock_guard lock(fftw_planner_mutex());
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(kFrame), in_.get(), out_.get(), FFTW_ESTIMATE);
  }
  ~ForwardFft() {
    std::lock_guard lock(fftw_planner_mutex());
    fftwf_destroy_plan(plan_);
  }
  ForwardFft(const ForwardFft&) = delete;
  ForwardFft& operator=(const ForwardFft&) = delete;

  float* input() { return in_.get(); }
  const fftwf_complex* output() const { return out_.get(); }
  void run() { fftwf_execute(plan_); }

 private:
  std::unique_ptr<float, FftwFree> in_;
  std::unique_ptr<fftwf_complex, FftwFree> out_;
  fftwf_plan plan_ = nullptr;
};

// What a frame reaching before the start of the input reads there (after its
// end, it always reads silence).
enum class Before {
  // Silence: a sound already playing at the start rises out of it.
  silence,
  // The input mirrored at its first sample: a sound already playing at the
  // start goes on before it, so only what starts at the first sample rises
  // there.
  mirrored,
};

// The magnitude spectra of 1024-sample Hann-windowed frames of the input, the
// window's last point 0 again; samples that are not finite (or too large to
// window) count as silence.
class Spectra {
 public:
  Spectra(std::span<const float> samples, Before before)
      : samples_(samples), before_(before), window_(kFrame) {
    for (std::size_t i = 0; i < kFrame; ++i) {
      const float s = std::sin(std::numbers::pi_v<float> * static_cast<float>(i) / 1023.0f);
      window_[i] = s * s;
    }
  }

  // The squared magnitudes of bins 0 to 512 of the frame from sample `start`.
  void power(std::ptrdiff_t start, std::vector<float>& out) {
    float* in = fft_.input();
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (start >= 0 && static_cast<std::size_t>(start) + kFrame <= samples_.size()) {
      const float* x = samples_.data() + start;
      for (std::size_t i = 0; i < kFrame; ++i) {
        const float v = x[i] * window_[i];
        in[i] = std::fabs(v) <= kLargest ? v : 0.0f;
      }
    } else {
      for (std::size_t i = 0; i < kFrame; ++i) {
        const float v = sample(start + static_cast<std::ptrdiff_t>(i)) * window_[i];
        in[i] = std::fabs(v) <= kLargest ? v : 0.0f;
      }
    }
    fft_.run();
    const fftwf_complex* c = fft_.output();
    out.resize(kBins);
    for (std::size_t k = 0; k < kBins; ++k) out[k] = c[k][0] * c[k][0] + c[k][1] * c[k][1];
  }

  // The magnitudes of bins 0 to 512 of the frame from sample `start`.
  void magnitudes(std::ptrdiff_t start, std::vector<float>& out) {
    power(start, out);
    for (float& v : out) v = std::sqrt(v);
  }

 private:
  float sample(std::ptrdiff_t at) const {
    const auto size = static_cast<std::ptrdiff_t>(samples_.size());
    if (at >= size) return 0.0f;
    if (at >= 0) return samples_[static_cast<std::size_t>(at)];
    if (before_ == Before::silence || -at >= size) return 0.0f;
    return samples_[static_cast<std::size_t>(-at)];
  }

  std::span<const float> samples_;
  Before before_;
  std::vector<float> window_;
  ForwardFft fft_;
};

// ---------------------------------------------------------------------------
// Analysis frames: centred every 256 samples (about 11.6 ms at 22050 Hz), so
// that an onset's strength hardly depends on where it falls between two
// frames, and beats can be placed well within a frame at 24 fps.

constexpr std::size_t kStep = 256;

// Bands of bins about a third of an octave wide (one bin at least), from bin 1
// up: a low drum then weighs about as much as a bright one spread over many
// bins. Each band belongs to one of three regions, whose sound the metrical
// test compares: low (up to about 200 Hz, where kicks and bass lie), middle,
// and high (above about 4 kHz, where hi-hats and cymbals lie).
struct Bands {
  std::vector<std::size_t> edges;  // band j is bins edges[j] .. edges[j + 1] - 1
  std::vector<std::size_t> region;

  explicit Bands(uint32_t sample_rate) {
    const double bin_hz = static_cast<double>(sample_rate) / static_cast<double>(kFrame);
    std::size_t e = 1;
    while (e < kBins) {
      edges.push_back(e);
      const auto width = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(static_cast<double>(e) * 0.26)));
      e = std::min(e + width, kBins);
    }
    edges.push_back(kBins);
    for (std::size_t j = 0; j + 1 < edges.size(); ++j) {
      const double low = static_cast<double>(edges[j]) * bin_hz;
      const double high = static_cast<double>(edges[j + 1] - 1) * bin_hz;
      region.push_back(high <= 200.0 ? 0 : (low >= 4000.0 ? 2 : 1));
    }
  }
  std::size_t count() const { return region.size(); }
};

constexpr std::size_t kRegions = 3;

// What the beat tracker reads of the sound, one value per analysis frame.
struct Analysis {
  // The onset strength: the summed rise of the bands' log magnitudes, less
  // its running mean over half a second either side, at least 0.
  std::vector<float> onset;
  // Each region's linear magnitude (kRegions values a frame): how loud a hit
  // is in each part of the spectrum.
  std::vector<float> region_level;
  // Whether the frame holds sound at all (above -60 dB of the loudest frame).
  std::vector<bool> sounding;
};

// The sum of [first, last), in four running sums that do not wait on each
// other.
float sum_of(const float* first, const float* last) {
  float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (; last - first >= 4; first += 4) {
    for (int i = 0; i < 4; ++i) s[i] += first[i];
  }
  for (; first < last; ++first) s[0] += *first;
  return (s[0] + s[1]) + (s[2] + s[3]);
}

Analysis analyse(std::span<const float> samples, uint32_t sample_rate) {
  Analysis a;
  const Bands bands(sample_rate);
  const std::size_t nb = bands.count();
  const std::size_t frames = (samples.size() + kStep - 1) / kStep;
  // Band magnitudes of frames -1 .. frames - 1 (the first only to rise from).
  std::vector<float> level((frames + 1) * nb);
  {
    Spectra spectra(samples, Before::mirrored);
    std::vector<float> power;
    for (std::size_t f = 0; f <= frames; ++f) {
      const auto centre = (static_cast<std::ptrdiff_t>(f) - 1) * static_cast<std::ptrdiff_t>(kStep);
      spectra.power(centre - static_cast<std::ptrdiff_t>(kFrame / 2), power);
      float* out = &level[f * nb];
      for (std::size_t j = 0; j < nb; ++j) out[j] = std::sqrt(sum_of(&power[bands.edges[j]], &power[bands.edges[j + 1]]));
    }
  }
  // The loudest frame sets the scale of the log magnitudes and of silence.
  float loudest = 0.0f;
  std::vector<float> total(frames + 1, 0.0f);
  for (std::size_t f = 0; f <= frames; ++f) {
    for (std::size_t j = 0; j < nb; ++j) total[f] += level[f * nb + j];
    loudest = std::max(loudest, total[f]);
  }
  a.onset.assign(frames, 0.0f);
  a.region_level.assign(frames * kRegions, 0.0f);
  a.sounding.assign(frames, false);
  if (!(loudest > 0.0f) || !std::isfinite(loudest)) return a;
  // The music's own level about each frame: its loudest frame within
  // kLevelReach either side, though no lower than 60 dB under the loudest
  // frame of all. The onsets are measured against a level halfway (in
  // decibels) between it and the loudest frame, so music that fades in or
  // plays softly keeps onsets strong enough for the floors below, which keep
  // noise and speech out, while a quiet voice or hiss before the music does
  // not rise to the music's strength, and what lies 60 dB down stays too
  // faint to count.
  constexpr std::size_t kLevelReach = 129;  // 1.5 s at 22050 Hz
  std::vector<float> local(frames + 1);
  {
    // The largest of each window by a queue of frames whose total no later
    // frame's total reaches.
    std::vector<std::size_t> queue(frames + 1);
    std::size_t head = 0, tail = 0, next = 0;
    for (std::size_t f = 0; f <= frames; ++f) {
      for (; next <= std::min(frames, f + kLevelReach); ++next) {
        while (tail > head && total[queue[tail - 1]] <= total[next]) --tail;
        queue[tail++] = next;
      }
      while (queue[head] + kLevelReach < f) ++head;
      local[f] = std::max(total[queue[head]], 1e-3f * loudest);
    }
  }
  // Band values of a twentieth of that level's mean band come out near
  // log(2): the log compresses loud and soft hits towards each other, so the
  // tempo and the beats follow quieter instruments too. Both frames of a
  // rise are measured at the later frame's level.
  for (std::size_t f = 1; f <= frames; ++f) {
    const float gain = 20.0f * static_cast<float>(nb) / std::sqrt(local[f] * loudest);
    const float* before = &level[(f - 1) * nb];
    const float* now = &level[f * nb];
    float* region = &a.region_level[(f - 1) * kRegions];
    float rise = 0.0f;
    for (std::size_t j = 0; j < nb; ++j) {
      const float d = std::log((1.0f + gain * now[j]) / (1.0f + gain * before[j]));
      if (d > 0.0f) rise += d;
      region[bands.region[j]] += now[j];
    }
    a.onset[f - 1] = rise;
    a.sounding[f - 1] = total[f] > 1e-3f * loudest;
  }
  // Less the running mean: a steady noise floor or a dense texture lifts the
  // strength everywhere, and only what stands out of it is an onset.
  constexpr std::size_t kMeanReach = 43;
  std::vector<double> prefix(frames + 1, 0.0);
  for (std::size_t f = 0; f < frames; ++f) prefix[f + 1] = prefix[f] + a.onset[f];
  for (std::size_t f = 0; f < frames; ++f) {
    const std::size_t lo = f >= kMeanReach ? f - kMeanReach : 0, hi = std::min(frames, f + kMeanReach + 1);
    const double mean = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
    a.onset[f] = std::max(static_cast<float>(a.onset[f] - mean), 0.0f);
  }
  return a;
}

// ---------------------------------------------------------------------------
// Tempo: the lag (in frames) whose autocorrelation of the onset strength,
// weighted by a prior over the tempo centred on 120 beats a minute, is
// highest. It only seeds the tracker, which follows the tempo from there and
// settles the metrical level (below).

constexpr double kSlowest = 60.0, kFastest = 200.0;
// A ballad's beat below kSlowest that nothing lies between (clicks, a brush
// on every beat) has no level within the range: the tracker lays a beat in
// the silence between each two, and the beat itself, down to this, is kept.
constexpr double kSlowestHeld = 40.0;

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
  // makes (kicks a dotted eighth apart) does not.
  std::vector<double> score(max_lag + 2, 0.0);
  for (std::size_t lag = std::max<std::size_t>(min_lag, 1) - 1; lag <= max_lag + 1; ++lag) {
    for (std::size_t k = 1; k <= kMultiples; ++k) score[lag] += product[k * lag];
  }
  double best = -1.0, best_lag = per_minute / 120.0;
  for (std::size_t lag = std::max<std::size_t>(min_lag, 2); lag <= max_lag; ++lag) {
    const double weighted = score[lag] * tempo_prior(per_minute / static_cast<double>(lag));
    if (weighted > best) {
      best = weighted;
      // Between lags by the parabola through the neighbours' scores.
      const double l = score[lag - 1], m = score[lag], r = score[lag + 1];
      const double den = l - 2.0 * m + r;
      const double shift = den < 0.0 ? std::clamp(0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
      best_lag = static_cast<double>(lag) + shift;
    }
  }
  return best_lag;
}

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

struct Expected {
  std::vector<float> period;  // frames, at each frame
  double reach;
  double away;
};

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

// The frame of the strongest onset within two frames of x.
std::size_t onset_near(const std::vector<float>& o, std::size_t x) {
  std::size_t best = std::min(x, o.size() - 1);
  for (std::size_t t = x >= 2 ? x - 2 : 0; t <= x + 2 && t < o.size(); ++t) {
    if (o[t] > o[best]) best = t;
  }
  return best;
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

double median_interval(const std::vector<std::size_t>& beats) {
  std::vector<double> d;
  for (std::size_t i = 1; i < beats.size(); ++i) d.push_back(static_cast<double>(beats[i] - beats[i - 1]));
  if (d.empty()) return 0.0;
  std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
  return d[d.size() / 2];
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
  // Runs of beats without a gap, [begin, end).
  for (std::size_t run = 0; run < n;) {
    std::size_t run_end = run + 1;
    while (run_end < n && interval[run_end - 1] <= gap) ++run_end;
    const std::vector<std::size_t> part(beats.begin() + static_cast<std::ptrdiff_t>(run),
                                        beats.begin() + static_cast<std::ptrdiff_t>(run_end));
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
            for (std::size_t i = begin; i < end && i + 1 < run_end; ++i) kept_level[i] = level;
            continue;
          }
        }
      }
      HitSet on, between, parity[2], quarter[4];
      for (std::size_t i = begin; i < end; ++i) {
        const Loudness l = hit_at(a, beats[i]);
        on.add(l);
        parity[(i - begin) % 2].add(l);
        quarter[(i - begin) % 4].add(l);
        if (i + 1 < end) between.add(hit_at(a, onset_near(o, (beats[i] + beats[i + 1]) / 2)));
      }
      double factor = 1.0;
      const bool first_stronger = sum_of(parity[0].typical()) >= sum_of(parity[1].typical());
      const HitSet& weaker = parity[first_stronger ? 1 : 0];
      const HitSet& stronger = parity[first_stronger ? 0 : 1];
      // Where one steady cymbal is struck on every hit, the tempo alone
      // would choose between the beat and half of it; a backbeat settles it
      // at any tempo. A level whose beats are all alike, with the hits
      // between them the cymbal with a hi-hat's foot or a snare on each, has
      // its beats on 1 and 3 (or 2 and 4) of a beat twice as fast; a level
      // whose beats take that accent by turns is the beat.
      const bool between_are_backbeats = backbeat_only(parity[0], parity[1], on, between) ||
                                         backbeat_only(parity[0], parity[1], between, on);
      const std::size_t s0 = first_stronger ? 0 : 1;
      const bool accent_by_turns = backbeat_only(quarter[s0], quarter[s0 + 2], stronger, weaker);
      // Halving the period holds when what lies between the beats is of
      // their rank, unless the beats and what lies between them, taken
      // together, are too fine a pulse themselves: syncopation puts kicks
      // on the off-beats without making them beats.
      std::vector<double> halved;
      {
        const std::vector<double> at = on.totals(), mid = between.totals();
        for (std::size_t i = 0; i < at.size(); ++i) {
          halved.push_back(at[i]);
          if (i < mid.size()) halved.push_back(mid[i]);
        }
      }
      if (bpm * 2.0 <= kFastest * 1.05 &&
          (same_rank(between, on) || (one_steady_sound(between, on) &&
            (tempo_prior(2.0 * bpm) > tempo_prior(bpm) || between_are_backbeats))) &&
          !too_fine(halved)) {
        factor = 0.5;
      } else if (bpm / 2.0 < kSlowest / 1.05 && bpm / 2.0 >= kSlowestHeld / 1.05 && nothing_on(weaker, stronger)) {
        factor = 2.0;
      } else if (bpm / 2.0 >= kSlowest / 1.05 &&
                 ((!same_rank(weaker, stronger) &&
                   !(one_steady_sound(weaker, stronger) &&
                     (tempo_prior(bpm) >= tempo_prior(0.5 * bpm) || accent_by_turns))) ||
                  too_fine(on.totals()))) {
        factor = 2.0;
      }
      // The interval after a stretch's last beat, into the next, is its own.
      for (std::size_t i = begin; i < end && i + 1 < run_end; ++i) scaled[i] = interval[i] * factor;
    }
    run = run_end;
  }
  // Such a stretch keeps the beat its neighbours chose (the nearest stretch
  // judged on its own, as a level of the clip's tempo): half or twice that
  // tempo where they did.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (kept_level[i] == 0.0) continue;
    double chosen = kept_level[i];
    for (std::size_t d = 1; d < n; ++d) {
      if (i >= d && kept_level[i - d] == 0.0) {
        chosen = scaled[i - d];
        break;
      }
      if (i + d + 1 < n && kept_level[i + d] == 0.0) {
        chosen = scaled[i + d];
        break;
      }
    }
    scaled[i] = kept_level[i] * std::exp2(std::round(std::log2(chosen / kept_level[i])));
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
double periodicity(const std::vector<float>& o, std::size_t lo, std::size_t hi, std::size_t interval) {
  if (interval < 2 || hi <= lo || hi - lo <= interval + 1) return 0.0;
  double mean = 0.0;
  for (std::size_t t = lo; t < hi; ++t) mean += o[t];
  mean /= static_cast<double>(hi - lo);
  double spread = 0.0;
  for (std::size_t t = lo; t < hi; ++t) spread += (o[t] - mean) * (o[t] - mean);
  if (!(spread > 0.0)) return 0.0;
  double best = -1.0;
  for (std::size_t lag = interval - 1; lag <= interval + 1; ++lag) {
    double sum = 0.0;
    for (std::size_t t = lo; t + lag < hi; ++t) sum += (o[t] - mean) * (o[t + lag] - mean);
    best = std::max(best, sum / spread);
  }
  return best;
}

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

// Where beat frame b's onset peaks between frames, by the parabola through
// the onset strengths around it; b itself where it is no peak.
double refined(const std::vector<float>& o, std::size_t b) {
  if (b == 0 || b + 1 >= o.size()) return static_cast<double>(b);
  const double l = o[b - 1], m = o[b], r = o[b + 1];
  const double den = l - 2.0 * m + r;
  if (!(m >= l && m >= r) || !(den < 0.0)) return static_cast<double>(b);
  return static_cast<double>(b) + std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
}

}  // namespace

std::vector<float> onset_envelope(std::span<const float> samples, uint32_t sample_rate) {
  std::vector<float> env;
  if (sample_rate == 0 || samples.size() < kFrame) return env;
  Spectra spectra(samples, Before::silence);
  std::vector<float> prev(kBins, 0.0f);
  std::vector<float> mag(kBins);
  const std::size_t frames = (samples.size() - kFrame) / kHop + 1;
  env.reserve(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    spectra.magnitudes(static_cast<std::ptrdiff_t>(f * kHop), mag);
    float sum = 0.0f;
    for (std::size_t k = 0; k < kBins; ++k) {
      const float d = mag[k] - prev[k];
      if (d > 0.0f) sum += d;
    }
    env.push_back(sum);
    prev.swap(mag);
  }
  return env;
}

std::vector<double> estimate_beats(std::span<const float> samples, uint32_t sample_rate) {
  std::vector<double> out;
  if (sample_rate == 0 || samples.size() < kFrame) return out;
  const double per_minute = frames_per_minute(sample_rate);
  // Too short to hold two beats at the slowest tempo.
  if (static_cast<double>(samples.size()) / static_cast<double>(kStep) < per_minute / kSlowest + 2.0) return out;
  const Analysis a = analyse(samples, sample_rate);
  std::vector<float> o = a.onset;
  // A rise this small in all the bands together is no onset, only the
  // frame-to-frame wobble of a steady sound (a tone, a hum).
  constexpr float kLeastOnset = 0.3f;
  for (float& v : o) {
    if (v < kLeastOnset) v = 0.0f;
  }
  double sq = 0.0;
  for (float v : o) sq += static_cast<double>(v) * v;
  if (!(sq > 1e-12)) return out;
  // Strength in units of its own spread, so the tracker's costs weigh the
  // same against loud and quiet recordings.
  const auto scale = static_cast<float>(std::sqrt(sq / static_cast<double>(o.size())));
  for (float& v : o) v /= scale;

  // A first pass from one tempo finds the beat, or half or twice it, and
  // how the tempo moves; a second follows the beat itself, an interval at
  // most a quarter away from the period found there: syncopated hits a
  // dotted eighth apart, or the last hits of a bar before the end, lie a
  // third off the beat and pull no mark to them. Both track on
  // pairs of frames, which is plenty to follow the onsets and a quarter of
  // the work; each beat then takes the stronger frame of its pair.
  double seed = estimate_period(o, per_minute);
  if (seed * 1.5 <= per_minute / kSlowest * 1.05 && swung_upbeat_read_as_beat(o, seed)) seed *= 1.5;
  std::vector<float> pairs((o.size() + 1) / 2);
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = std::max(o[2 * i], 2 * i + 1 < o.size() ? o[2 * i + 1] : 0.0f);
  auto follow = [&](const std::vector<float>& period, double reach, double away) {
    std::vector<float> paired(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) paired[i] = 0.5f * period[2 * i];
    std::vector<std::size_t> found = track(pairs, {std::move(paired), reach, away});
    for (std::size_t& b : found) b = 2 * b + 1 < o.size() && o[2 * b + 1] > o[2 * b] ? 2 * b + 1 : 2 * b;
    return where_sounding(a, o, found);
  };
  std::vector<std::size_t> beats = follow(std::vector<float>(o.size(), static_cast<float>(seed)), 1.6, 2.0);
  beats = follow(beat_period(a, o, beats, per_minute, seed), 1.25, 20.0);
  beats = where_periodic(o, beats);
  // The tracker ends a sequence on the first and last onsets it can reach:
  // a pickup before the first beat or the last stroke of a fill after the
  // last lies off the beat, an interval far from the one next to it.
  auto off_beat = [](std::size_t outer, std::size_t next, std::size_t after) {
    const double ratio = static_cast<double>(next > outer ? next - outer : outer - next) /
                         static_cast<double>(after > next ? after - next : next - after);
    return std::abs(std::log(ratio)) > std::log(1.2);
  };
  while (beats.size() >= 4 && off_beat(beats[beats.size() - 1], beats[beats.size() - 2], beats[beats.size() - 3])) {
    beats.pop_back();
  }
  while (beats.size() >= 4 && off_beat(beats[0], beats[1], beats[2])) beats.erase(beats.begin());
  if (beats.empty()) return out;

  // An onset's strength peaks about half a step before the onset itself.
  const double step = static_cast<double>(kStep) / static_cast<double>(sample_rate);
  const double seconds = static_cast<double>(samples.size()) / static_cast<double>(sample_rate);
  for (std::size_t b : beats) {
    const double at = std::clamp((refined(o, b) + 0.5) * step, 0.0, seconds);
    if (at < seconds && (out.empty() || at > out.back())) out.push_back(at);
  }
  // A hit on the very first sample rises out of nothing the analysis can
  // see (the sound before the start is the start mirrored): the beat before
  // the first counts when the tempo puts it there and the start sounds like
  // a hit: the sound dies away from it, or it is louder than the music just
  // before its beats, where its hits have died down (a loud first beat held
  // on, a chord or a crash). A sound that was already playing is neither.
  if (out.size() >= 2 && a.onset.size() > 10) {
    const double before = 2.0 * out[0] - out[1];
    auto total = [&](std::size_t t) {
      double v = 0.0;
      for (std::size_t r = 0; r < kRegions; ++r) v += a.region_level[t * kRegions + r];
      return v;
    };
    // Frames 0 and 1 against frames 8 and 9, about 0.1 s later, and against
    // twice the typical lull: the quietest of the frames 2 to 5 before each
    // beat.
    const double start = total(0) + total(1), later = total(8) + total(9);
    std::vector<double> lulls;
    for (std::size_t b : beats) {
      if (b < 5) continue;
      double least = total(b - 2);
      for (std::size_t t = b - 5; t < b - 2; ++t) least = std::min(least, total(t));
      lulls.push_back(least);
    }
    bool above_lulls = false;
    if (!lulls.empty()) {
      std::nth_element(lulls.begin(), lulls.begin() + static_cast<std::ptrdiff_t>(lulls.size() / 2), lulls.end());
      above_lulls = start / 2.0 > 2.0 * lulls[lulls.size() / 2];
    }
    if (before >= -step && before <= 2.0 * step && (start > 1.5 * later || above_lulls)) {
      out.insert(out.begin(), std::max(before, 0.0));
    }
  }
  return out;
}

}  // namespace vantrel_audio::beats
