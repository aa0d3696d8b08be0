// The beat estimation this build replaced, kept for the beat benchmark to
// measure against in the same run: one steady tempo weighted towards 120
// beats a minute, its phase and a line fitted through the onsets, halved only
// where off-beats are as loud as the beats, and beats laid from the start of
// the sound to its end.

#include "beats_before.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <utility>

namespace beats_before {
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
  void operator()(fftwf_complex* p) const { fftwf_free(p); }
};

class ForwardFft {
 public:
  ForwardFft() : buf_(fftwf_alloc_complex(kFrame)) {
    std::lock_guard lock(fftw_planner_mutex());
    plan_ = fftwf_plan_dft_1d(static_cast<int>(kFrame), buf_.get(), buf_.get(), FFTW_FORWARD,
                              FFTW_ESTIMATE);
  }
  ~ForwardFft() {
    std::lock_guard lock(fftw_planner_mutex());
    fftwf_destroy_plan(plan_);
  }
  ForwardFft(const ForwardFft&) = delete;
  ForwardFft& operator=(const ForwardFft&) = delete;

  fftwf_complex* data() { return buf_.get(); }
  void run() { fftwf_execute(plan_); }

 private:
  std::unique_ptr<fftwf_complex, FftwFree> buf_;
  fftwf_plan plan_ = nullptr;
};

// The magnitude spectra of 1024-sample Hann-windowed frames of the input, the
// window's last point 0 again; samples outside the input and samples that are
// not finite count as silence.
class Spectra {
 public:
  explicit Spectra(std::span<const float> samples) : samples_(samples), window_(kFrame) {
    for (std::size_t i = 0; i < kFrame; ++i) {
      const float s = std::sin(std::numbers::pi_v<float> * static_cast<float>(i) / 1023.0f);
      window_[i] = s * s;
    }
  }

  // Bins 0 to 512 of the frame from sample `start`.
  void magnitudes(std::ptrdiff_t start, std::vector<float>& out) {
    fftwf_complex* c = fft_.data();
    const auto size = static_cast<std::ptrdiff_t>(samples_.size());
    for (std::size_t i = 0; i < kFrame; ++i) {
      const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
      const float v = at >= 0 && at < size ? samples_[static_cast<std::size_t>(at)] : 0.0f;
      c[i][0] = std::isfinite(v) ? v * window_[i] : 0.0f;
      c[i][1] = 0.0f;
    }
    fft_.run();
    out.resize(kBins);
    for (std::size_t k = 0; k < kBins; ++k) out[k] = std::hypot(c[k][0], c[k][1]);
  }

 private:
  std::span<const float> samples_;
  std::vector<float> window_;
  ForwardFft fft_;
};

// The spectral flux from one frame's magnitudes to the next's: the sum of
// the bins' rises.
float flux(const std::vector<float>& before, const std::vector<float>& after) {
  float sum = 0.0f;
  for (std::size_t k = 0; k < kBins; ++k) {
    const float d = after[k] - before[k];
    if (d > 0.0f) sum += d;
  }
  return sum;
}

// Where the parabola through the scores at step - 1, step and step + 1 has
// its top, in steps from `step` (within half a step); 0 at the ends.
double vertex_offset(const std::vector<float>& s, std::size_t step) {
  if (step == 0 || step + 1 >= s.size()) return 0.0;
  const double l = s[step - 1], m = s[step], r = s[step + 1];
  const double den = l - 2.0 * m + r;
  if (!(den < 0.0)) return 0.0;
  return std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
}

// Beat k lies at phase + k x period, in envelope frames.
struct Grid {
  double phase = 0;
  double period = 1;
};

// The onset nearest the grid's beat at x: the strongest local peak of v
// within a quarter period, placed between frames by a parabola, and its
// strength; none when no peak above 0 lies there.
std::optional<std::pair<double, float>> onset_near(const std::vector<float>& v, double x, double period) {
  const double reach = period / 4.0;
  const double last = static_cast<double>(v.size() - 1);
  const double lo = std::max(std::ceil(x - reach), 0.0), hi = std::min(std::floor(x + reach), last);
  if (lo > hi) return std::nullopt;
  auto j = static_cast<std::size_t>(lo);
  for (auto i = j; static_cast<double>(i) <= hi; ++i) {
    if (v[i] > v[j]) j = i;
  }
  const float peak = v[j];
  if (!(peak > 0.0f)) return std::nullopt;
  // A window's edge on a slope is not an onset.
  if ((j > 0 && v[j - 1] > peak) || (j + 1 < v.size() && v[j + 1] > peak)) return std::nullopt;
  double at = static_cast<double>(j);
  if (j > 0 && j + 1 < v.size()) {
    const double l = v[j - 1], r = v[j + 1];
    const double den = l - 2.0 * peak + r;
    if (den < 0.0) at += std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
  }
  return std::pair{at, peak};
}

// A grid's phase and period refined by a line fitted, weighted by strength,
// through the onsets next to its beats, beat by beat from the first so that
// the period found on the lag grid only has to hold for the next beat; then
// once more through the onsets next to the fitted grid's beats. The grid is
// kept where fewer than two onsets are found or the fit strays from it.
Grid fit_onsets(const std::vector<float>& v, Grid start) {
  struct Line {
    double w = 0, wk = 0, wq = 0, wkk = 0, wkq = 0;
    void add(double k, double q, double weight) {
      w += weight;
      wk += weight * k;
      wq += weight * q;
      wkk += weight * k * k;
      wkq += weight * k * q;
    }
    std::optional<Grid> grid() const {
      const double den = w * wkk - wk * wk;
      if (!(w > 0.0) || !(den > 1e-9 * w * w)) return std::nullopt;
      const double period = (w * wkq - wk * wq) / den;
      return Grid{(wq - period * wk) / w, period};
    }
  };
  const double n = static_cast<double>(v.size());
  auto plausible = [&](const std::optional<Grid>& g) {
    return g && std::abs(g->period - start.period) <= 0.1 * start.period;
  };
  auto pass = [&](auto predict) {
    Line line;
    for (double k = 0;; k += 1.0) {
      const double x = predict(line, k);
      if (x - start.period / 4.0 >= n) break;
      if (auto onset = onset_near(v, x, start.period)) line.add(k, onset->first, onset->second);
    }
    return line.grid();
  };
  const std::optional<Grid> tracked = pass([&](const Line& line, double k) {
    const std::optional<Grid> so_far = line.grid();
    const Grid g = plausible(so_far) ? *so_far : start;
    return g.phase + k * g.period;
  });
  if (!plausible(tracked)) return start;
  const std::optional<Grid> fitted = pass([&](const Line&, double k) { return tracked->phase + k * tracked->period; });
  return plausible(fitted) ? *fitted : *tracked;
}

// How strong the onset at envelope position x (a beat of the grid) is, with
// little regard to where it falls between the envelope's frames: the largest
// flux, above the envelope's mean, of frames 128 samples apart whose second
// half holds it. The envelope's own frames, 512 apart, see the same onset
// up to half as strong when it falls between two of them.
class OnsetStrength {
 public:
  OnsetStrength(std::span<const float> samples, float mean) : spectra_(samples), mean_(mean), frames_(kFrames) {}

  double at(double x) {
    const auto centre = static_cast<std::ptrdiff_t>(std::llround((x + 1.0) * static_cast<double>(kHop)));
    for (std::size_t i = 0; i < kFrames; ++i) {
      spectra_.magnitudes(centre - 1536 + static_cast<std::ptrdiff_t>(i * kStep), frames_[i]);
    }
    float best = 0.0f;
    for (std::size_t i = kHop / kStep; i < kFrames; ++i) best = std::max(best, flux(frames_[i - kHop / kStep], frames_[i]));
    return std::max(best - mean_, 0.0f);
  }

  // The mean strength at the grid's beats moved by `shift` periods, up to
  // envelope position `end`.
  double mean(const Grid& grid, double shift, double end) {
    double sum = 0;
    std::size_t count = 0;
    for (double k = shift;; k += 1.0) {
      const double x = grid.phase + k * grid.period;
      if (x >= end) break;
      sum += at(x);
      ++count;
    }
    return count ? sum / static_cast<double>(count) : 0.0;
  }

 private:
  static constexpr std::size_t kStep = 128;
  static constexpr std::size_t kFrames = 1536 / kStep + 1;
  Spectra spectra_;
  float mean_;
  std::vector<std::vector<float>> frames_;
};

// The envelope smoothed by the kernel 0.06, 0.24, 0.4, 0.24, 0.06, the ends
// repeated beyond the input.
std::vector<float> smoothed(const std::vector<float>& s) {
  static constexpr float kKernel[5] = {0.06f, 0.24f, 0.4f, 0.24f, 0.06f};
  std::vector<float> v(s.size());
  const auto last = static_cast<std::ptrdiff_t>(s.size()) - 1;
  for (std::ptrdiff_t i = 0; i <= last; ++i) {
    float acc = 0.0f;
    for (std::ptrdiff_t k = -2; k <= 2; ++k) {
      std::ptrdiff_t j = std::clamp<std::ptrdiff_t>(i + k, 0, last);
      acc += kKernel[k + 2] * s[static_cast<std::size_t>(j)];
    }
    v[static_cast<std::size_t>(i)] = acc;
  }
  return v;
}

// Onsets halfway between the beats at least this strong, against the beats'
// own, are beats too.
constexpr double kEvenOffbeats = 0.9;

}  // namespace

std::vector<float> onset_envelope(std::span<const float> samples, uint32_t sample_rate) {
  std::vector<float> env;
  if (sample_rate == 0 || samples.size() < kFrame) return env;
  Spectra spectra(samples);
  std::vector<float> prev(kBins, 0.0f);
  std::vector<float> mag(kBins);
  const std::size_t frames = (samples.size() - kFrame) / kHop + 1;
  env.reserve(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    spectra.magnitudes(static_cast<std::ptrdiff_t>(f * kHop), mag);
    env.push_back(flux(prev, mag));
    prev.swap(mag);
  }
  return env;
}

std::vector<double> estimate_beats(std::span<const float> samples, uint32_t sample_rate) {
  std::vector<double> beats;
  const std::vector<float> env = onset_envelope(samples, sample_rate);
  const float rate = static_cast<float>(sample_rate) * (1.0f / 512.0f);
  const std::size_t n = env.size();
  if (n < 8 || !(rate > 0.0f)) return beats;

  float sum = 0.0f;
  for (float v : env) sum += v;
  const float mean = sum / static_cast<float>(n);
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = std::max(env[i] - mean, 0.0f);

  // The first frame is measured against the silence before the input: for
  // sound that is already playing at the start (a clip cut out of a song, a
  // recording over a noise floor) it is the strongest value of all and no
  // onset, and it would pull the tempo, the phase and the fit towards time
  // 0. Only the beat at time 0 looks at it, where a click at the very start
  // has its one frame.
  const std::vector<float> from_start = smoothed(s);
  s[0] = 0.0f;
  const std::vector<float> v = smoothed(s);

  float energy = 0.0f;
  for (float x : v) energy += x * x;
  if (energy <= FLT_EPSILON) return beats;

  const double per_minute = static_cast<double>(rate) * 60.0;
  const double min_lag = std::max(per_minute / 200.0, 1.0);
  const double max_lag = std::max(per_minute / 60.0, min_lag + 1.0);
  if (!(max_lag + 2.0 < static_cast<double>(n))) return beats;

  auto interp = [&](double x) -> float {
    auto k = static_cast<std::size_t>(std::floor(x));
    if (k + 1 >= n) return 0.0f;
    float f = static_cast<float>(x - static_cast<double>(k));
    return v[k] * (1.0f - f) + v[k + 1] * f;
  };

  std::vector<float> scores;
  float best_score = std::numeric_limits<float>::lowest();
  std::size_t best_step = 0;
  for (std::size_t step = 0;; ++step) {
    const double lag = min_lag + 0.25 * static_cast<double>(step);
    if (lag > max_lag) break;
    float score = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      if (v[i] != 0.0f) score += v[i] * interp(static_cast<double>(i) + lag);
    }
    const double bpm = per_minute / lag;
    const double z = std::log(bpm / 120.0) / 0.9;
    score *= static_cast<float>(std::exp(-0.5 * z * z));
    scores.push_back(score);
    if (score > best_score) {
      best_score = score;
      best_step = step;
    }
  }
  if (!(best_score > 0.0f)) return beats;
  const double lag = min_lag + 0.25 * (static_cast<double>(best_step) + vertex_offset(scores, best_step));

  const auto periods = static_cast<std::size_t>(std::max(std::llround(lag), 1LL));
  float best_sum = std::numeric_limits<float>::lowest();
  std::size_t best_phase = 0;
  for (std::size_t p = 0; p < periods; ++p) {
    float acc = 0.0f;
    for (std::size_t k = 0;; ++k) {
      const double t = static_cast<double>(p) + static_cast<double>(k) * lag;
      if (t >= static_cast<double>(n)) break;
      acc += interp(t);
    }
    if (acc > best_sum) {
      best_sum = acc;
      best_phase = p;
    }
  }

  Grid grid = fit_onsets(v, Grid{static_cast<double>(best_phase), lag});
  // The tempo prior, which leans towards 120, can halve a fast steady beat:
  // every other beat is then taken for an off-beat as strong as the beats.
  if (grid.period / 2.0 >= min_lag) {
    OnsetStrength strength(samples, mean);
    const double on = strength.mean(grid, 0.0, static_cast<double>(n));
    const double off = strength.mean(grid, 0.5, static_cast<double>(n));
    if (on > 0.0 && off >= kEvenOffbeats * on) grid = fit_onsets(v, Grid{grid.phase, grid.period / 2.0});
  }

  // A frame's onset lies about its centre, half a frame (one hop) after its
  // start, so beat k is at (phase + k x period + 1) / rate seconds. The beat
  // before the first at or after time 0 counts, at 0, when it lies within
  // half a hop of the start and an onset is there.
  double k = std::ceil((-1.0 - grid.phase) / grid.period);
  const double before = grid.phase + (k - 1.0) * grid.period;
  if (before >= -1.5 && onset_near(from_start, before, grid.period)) k -= 1.0;
  const double seconds = static_cast<double>(samples.size()) / static_cast<double>(sample_rate);
  for (;; k += 1.0) {
    const double t = std::max(grid.phase + k * grid.period + 1.0, 0.0) / static_cast<double>(rate);
    if (t >= seconds) break;
    beats.push_back(t);
  }
  return beats;
}

}  // namespace beats_before
