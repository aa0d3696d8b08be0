#include "vantrel_audio/beats.hpp"

#include <algorithm>
#include <cmath>

#include "beats/stages.hpp"

namespace vantrel_audio::beats {

using namespace detail;

std::vector<double> estimate_beats(std::span<const float> samples, uint32_t sample_rate) {
  return estimate_beats_by(samples, sample_rate, Rule{});
}

std::vector<double> detail::estimate_beats_by(std::span<const float> samples, uint32_t sample_rate, const Rule& rule) {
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
  // how the tempo moves (where it could not hold that tempo, from the half
  // or the third of it the rule prefers, see seed_level); a second follows the beat itself, an interval at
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
  const Rises rs = rises(a, o);
  if (const double level = seed_level(rule, rs, o, beats, seed, per_minute); level != seed) {
    seed = level;
    beats = follow(std::vector<float>(o.size(), static_cast<float>(seed)), 1.6, 2.0);
  }
  beats = follow(beat_period(rule, rs, o, beats, per_minute, seed), 1.25, 20.0);
  beats = where_sounding(a, o, through_detours(o, on_the_beat(rule, rs, o, beats, per_minute)));
  beats = where_sounding(a, o, held_at_the_ends(o, where_periodic(o, beats)));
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
