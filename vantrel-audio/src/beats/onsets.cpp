#include "stages.hpp"

#include <vantrel_audio/beats.hpp>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>

namespace vantrel_audio::beats {
namespace detail {
namespace {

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

}  // namespace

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

}  // namespace detail

std::vector<float> onset_envelope(std::span<const float> samples, uint32_t sample_rate) {
  using namespace detail;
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

}  // namespace vantrel_audio::beats
