/*
 * Turns a signal into a gain curve that dips where the signal is loud in a chosen band.
 * speech_band_envelope yields one RMS level per 10 ms, duck_envelope smooths these into one gain
 * each, and simplify_curve thins the gains to a few points whose index still counts 10 ms windows.
 * The functions share no state, but the smoothing relies on 100 levels a second.
 */
#include "vantrel_audio/ducking.hpp"

#include <cmath>
#include <utility>

namespace vantrel_audio::ducking {
namespace {

// One second-order section, direct form I, coefficients already divided by a0.
struct Biquad {
  float b0, b1, b2, a1, a2;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  float step(float x) {
    float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

constexpr float kAlphaDivisor = 1.4142135f;  // 2 Q with Q = 1/sqrt(2)

// w0 is the corner in radians per sample. The a1 and a2 terms are stored with the sign that step()
// subtracts.
Biquad high_pass(float w0) {
  const float c = std::cos(w0), alpha = std::sin(w0) / kAlphaDivisor, a0 = 1.0f + alpha;
  const float b0 = (1.0f + c) / 2.0f;
  return {b0 / a0, -(1.0f + c) / a0, b0 / a0, (-2.0f * c) / a0, (1.0f - alpha) / a0};
}

Biquad low_pass(float w0) {
  const float c = std::cos(w0), alpha = std::sin(w0) / kAlphaDivisor, a0 = 1.0f + alpha;
  const float b0 = (1.0f - c) / 2.0f;
  return {b0 / a0, (1.0f - c) / a0, b0 / a0, (-2.0f * c) / a0, (1.0f - alpha) / a0};
}

// Share of the remaining gap kept at each 10 ms step: 0.1 s gives exp(-1/10), about 0.905, so some
// 37% is left after ten steps. Zero, negative or non-finite times give 0, an immediate jump.
float smoothing(float seconds) {
  return std::isfinite(seconds) && seconds > 0.0f ? std::exp(-1.0f / (seconds * 100.0f)) : 0.0f;
}

}  // namespace

std::vector<float> speech_band_envelope(std::span<const float> samples, uint32_t sample_rate) {
  std::vector<float> levels;
  if (samples.empty() || sample_rate == 0) return levels;
  const auto rate = static_cast<float>(sample_rate);
  Biquad hp = high_pass(1884.9557f / rate);
  Biquad lp = low_pass(21362.83f / rate);
  // 44100 Hz gives 441 samples. The minimum of 1 matters for rates below 50, which would round to
  // an empty window.
  const std::size_t h =
      std::max<std::size_t>(static_cast<std::size_t>(std::llround(static_cast<double>(sample_rate) / 100.0)), 1);
  levels.reserve((samples.size() + h - 1) / h);
  double sum = 0.0;
  std::size_t in_window = 0;
  for (float x : samples) {
    // A non-finite sample would poison both filters' state for good.
    const float y = lp.step(hp.step(std::isfinite(x) ? x : 0.0f));
    sum += static_cast<double>(y) * static_cast<double>(y);
    if (++in_window == h) {
      levels.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(h))));
      sum = 0.0;
      in_window = 0;
    }
  }
  // The partial last window is averaged over its own samples, so a short tail does not read as
  // quieter than it is.
  if (in_window > 0) levels.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(in_window))));
  return levels;
}

std::vector<float> duck_envelope(std::span<const float> levels, const DuckParams& params) {
  const float ca = smoothing(params.attack);
  const float cr = smoothing(params.release);
  const float ducked = std::max(1.0f - params.amount, 0.0f);
  std::vector<float> gains;
  gains.reserve(levels.size());
  float g = 1.0f;
  for (float level : levels) {
    // A negative or NaN amount makes the comparison with 1 fail, so ducking can never raise the
    // gain.
    const float target = (level > params.threshold && ducked <= 1.0f) ? ducked : 1.0f;
    // Falling gain uses the attack, rising gain the release. From 1.0 towards 0.3 with ca = 0.9,
    // the first step gives 0.3 + 0.7 * 0.9 = 0.93.
    g = target + (g - target) * (target < g ? ca : cr);
    gains.push_back(g);
  }
  return gains;
}

std::vector<CurvePoint> simplify_curve(std::span<const float> gains, float tolerance) {
  std::vector<CurvePoint> points;
  const std::size_t n = gains.size();
  if (n <= 2) {
    for (std::size_t i = 0; i < n; ++i) points.push_back({i, gains[i]});
    return points;
  }
  const float t = (tolerance >= 0.0f) ? tolerance : 0.0f;  // also catches NaN
  std::vector<bool> keep(n, false);
  keep[0] = keep[n - 1] = true;
  // Spans still to examine; the left span is taken first, as a recursion would.
  std::vector<std::pair<std::size_t, std::size_t>> todo{{0, n - 1}};
  while (!todo.empty()) {
    auto [s, e] = todo.back();
    todo.pop_back();
    if (e <= s + 1) continue;
    float best = -1.0f;
    std::size_t best_i = s + 1;
    const float vs = gains[s], ve = gains[e];
    const auto span = static_cast<float>(e - s);
    for (std::size_t i = s + 1; i < e; ++i) {
      const float chord = vs + static_cast<float>(i - s) / span * (ve - vs);
      const float d = std::fabs(gains[i] - chord);
      if (d > best) {
        best = d;
        best_i = i;
      }
    }
    // The farthest point splits the span, and both halves are tested against their own chords. For
    // gains 1, 0.3, 1 the middle is 0.7 off the chord and stays at a tolerance of 0.05.
    if (best > t) {
      keep[best_i] = true;
      todo.emplace_back(best_i, e);
      todo.emplace_back(s, best_i);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) points.push_back({i, gains[i]});
  }
  return points;
}

}  // namespace vantrel_audio::ducking
