#include "vantrel_audio/beats.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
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

}  // namespace

std::vector<float> onset_envelope(std::span<const float> samples, uint32_t sample_rate) {
  std::vector<float> env;
  if (sample_rate == 0 || samples.size() < kFrame) return env;

  std::vector<float> window(kFrame);
  for (std::size_t i = 0; i < kFrame; ++i) {
    float s = std::sin(std::numbers::pi_v<float> * static_cast<float>(i) / 1023.0f);
    window[i] = s * s;
  }

  ForwardFft fft;
  std::vector<float> prev(kBins, 0.0f);
  std::vector<float> mag(kBins);
  const std::size_t frames = (samples.size() - kFrame) / kHop + 1;
  env.reserve(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    const float* x = samples.data() + f * kHop;
    fftwf_complex* c = fft.data();
    for (std::size_t i = 0; i < kFrame; ++i) {
      float v = x[i];
      c[i][0] = std::isfinite(v) ? v * window[i] : 0.0f;
      c[i][1] = 0.0f;
    }
    fft.run();
    float flux = 0.0f;
    for (std::size_t k = 0; k < kBins; ++k) {
      mag[k] = std::hypot(c[k][0], c[k][1]);
      float d = mag[k] - prev[k];
      if (d > 0.0f) flux += d;
    }
    prev.swap(mag);
    env.push_back(flux);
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

  static constexpr float kKernel[5] = {0.06f, 0.24f, 0.4f, 0.24f, 0.06f};
  std::vector<float> v(n);
  const auto last = static_cast<std::ptrdiff_t>(n) - 1;
  for (std::ptrdiff_t i = 0; i <= last; ++i) {
    float acc = 0.0f;
    for (std::ptrdiff_t k = -2; k <= 2; ++k) {
      std::ptrdiff_t j = std::clamp<std::ptrdiff_t>(i + k, 0, last);
      acc += kKernel[k + 2] * s[static_cast<std::size_t>(j)];
    }
    v[static_cast<std::size_t>(i)] = acc;
  }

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

  float best_score = std::numeric_limits<float>::lowest();
  double best_lag = min_lag;
  for (int step = 0;; ++step) {
    const double lag = min_lag + 0.25 * step;
    if (lag > max_lag) break;
    float score = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      if (v[i] != 0.0f) score += v[i] * interp(static_cast<double>(i) + lag);
    }
    const double bpm = per_minute / lag;
    const double z = std::log(bpm / 120.0) / 0.9;
    score *= static_cast<float>(std::exp(-0.5 * z * z));
    if (score > best_score) {
      best_score = score;
      best_lag = lag;
    }
  }
  if (!(best_score > 0.0f)) return beats;

  const auto periods = static_cast<std::size_t>(std::max(std::llround(best_lag), 1LL));
  float best_sum = std::numeric_limits<float>::lowest();
  std::size_t best_phase = 0;
  for (std::size_t p = 0; p < periods; ++p) {
    float acc = 0.0f;
    for (std::size_t k = 0;; ++k) {
      const double t = static_cast<double>(p) + static_cast<double>(k) * best_lag;
      if (t >= static_cast<double>(n)) break;
      acc += interp(t);
    }
    if (acc > best_sum) {
      best_sum = acc;
      best_phase = p;
    }
  }
  for (std::size_t k = 0;; ++k) {
    const double t = static_cast<double>(best_phase) + static_cast<double>(k) * best_lag;
    if (t >= static_cast<double>(n)) break;
    beats.push_back(t / static_cast<double>(rate));
  }
  return beats;
}

}  // namespace vantrel_audio::beats
