#pragma once
// Drum tracks made at run time with their beats known: a kick (a falling sine),
// a snare (a burst of noise over a tone) and a closed hi-hat (a short burst of
// bright noise), laid out as a plain rock pattern (kick on 1 and 3, snare on 2
// and 4, hi-hats on the eighths, straight or swung), as steady clicks, after a
// stretch of silence or through a change of tempo. Deterministic: the noise
// comes from fixed seeds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace drum_tracks {

struct Track {
  std::string name;
  uint32_t rate = 22050;
  std::vector<float> samples;  // mono
  std::vector<double> beats;   // seconds: every beat that has a hit on it
  // Where the tempo changes (seconds), for tracks with parts; else empty.
  std::vector<double> part_starts;
};

namespace detail {

inline void add(std::vector<float>& out, uint32_t rate, double at, const std::vector<float>& sound) {
  const auto first = static_cast<std::size_t>(std::llround(at * rate));
  for (std::size_t k = 0; k < sound.size() && first + k < out.size(); ++k) out[first + k] += sound[k];
}

inline std::vector<float> kick(uint32_t rate) {
  std::vector<float> v(static_cast<std::size_t>(0.3 * rate));
  double phase = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double hz = 50.0 + 100.0 * std::exp(-t / 0.03);
    phase += 2.0 * std::numbers::pi * hz / rate;
    const double attack = std::min(1.0, t / 0.002);
    v[i] = static_cast<float>(0.9 * attack * std::exp(-t / 0.12) * std::sin(phase));
  }
  return v;
}

inline std::vector<float> snare(uint32_t rate, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(0.2 * rate));
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double tone = 0.3 * std::exp(-t / 0.04) * std::sin(2.0 * std::numbers::pi * 190.0 * t);
    v[i] = static_cast<float>(tone + 0.5 * std::exp(-t / 0.05) * d(rng));
  }
  return v;
}

inline std::vector<float> hat(uint32_t rate, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(0.05 * rate));
  float last = 0.0f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const float n = d(rng);
    // The difference of white noise: most of its power lies high up.
    v[i] = static_cast<float>(0.15 * std::exp(-t / 0.012)) * (n - last);
    last = n;
  }
  return v;
}

inline std::vector<float> click(uint32_t rate, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  const std::size_t len = rate / 50;  // 20 ms
  std::vector<float> v(len);
  for (std::size_t k = 0; k < len; ++k) v[k] = 0.8f * d(rng) * std::exp(-5.0f * static_cast<float>(k) / len);
  return v;
}

}  // namespace detail

// One part of a track: `beats` beats at `bpm` from `from` seconds.
struct Part {
  double bpm;
  int beats;
};

// The rock pattern through the parts in turn, after `silence` seconds; with
// `swing`, each beat's second hi-hat comes two thirds of the way to the next
// beat instead of halfway. The track ends `tail` seconds after the last beat.
inline Track rock(std::string name, const std::vector<Part>& parts, double silence = 0.0, bool swing = false,
                  double tail = 0.6, uint32_t rate = 22050) {
  Track tr;
  tr.name = std::move(name);
  tr.rate = rate;
  double seconds = silence + tail;
  for (const Part& p : parts) seconds += p.beats * 60.0 / p.bpm;
  tr.samples.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
  std::mt19937 rng(5);
  const auto k = detail::kick(rate);
  double t = silence;
  int index = 0;
  for (const Part& p : parts) {
    tr.part_starts.push_back(t);
    const double period = 60.0 / p.bpm;
    for (int b = 0; b < p.beats; ++b, ++index, t += period) {
      if (index % 2 == 0) detail::add(tr.samples, rate, t, k);
      else detail::add(tr.samples, rate, t, detail::snare(rate, rng));
      detail::add(tr.samples, rate, t, detail::hat(rate, rng));
      detail::add(tr.samples, rate, t + period * (swing ? 2.0 / 3.0 : 0.5), detail::hat(rate, rng));
      tr.beats.push_back(t);
    }
  }
  if (parts.size() < 2) tr.part_starts.clear();
  return tr;
}

// Clicks (20 ms bursts of noise) on every beat after `silence` seconds.
inline Track clicks(double bpm, int beats, double silence = 0.0, double tail = 0.6, uint32_t rate = 22050) {
  Track tr;
  tr.name = "clicks " + std::to_string(static_cast<int>(bpm));
  tr.rate = rate;
  const double period = 60.0 / bpm;
  tr.samples.assign(static_cast<std::size_t>((silence + beats * period + tail) * rate), 0.0f);
  std::mt19937 rng(7);
  for (int b = 0; b < beats; ++b) {
    const double t = silence + b * period;
    detail::add(tr.samples, rate, t, detail::click(rate, rng));
    tr.beats.push_back(t);
  }
  return tr;
}

// Sound with no beat: bursts of noise and tones at irregular times, as
// syllables come in speech, for `seconds`.
inline std::vector<float> unsteady_bursts(double seconds, uint32_t rate = 22050) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
  std::mt19937 rng(21);
  std::exponential_distribution<double> gap(4.0);
  std::uniform_real_distribution<double> length(0.06, 0.3), pitch(120.0, 260.0);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (double t = 0.2 + gap(rng); t < seconds - 0.4; t += 0.08 + gap(rng)) {
    const double len = length(rng), hz = pitch(rng);
    const auto first = static_cast<std::size_t>(t * rate);
    for (std::size_t i = 0; i < static_cast<std::size_t>(len * rate) && first + i < out.size(); ++i) {
      const double u = static_cast<double>(i) / rate;
      const double shape = std::sin(std::numbers::pi * u / len);
      out[first + i] += static_cast<float>(shape * (0.4 * std::sin(2.0 * std::numbers::pi * hz * u) + 0.1 * d(rng)));
    }
  }
  return out;
}

// `first`, then `gap` seconds of silence, then `second`.
inline Track then(Track first, double gap, const Track& second, std::string name) {
  const double offset = static_cast<double>(first.samples.size()) / first.rate + gap;
  first.name = std::move(name);
  first.samples.resize(static_cast<std::size_t>(std::llround(offset * first.rate)), 0.0f);
  first.samples.insert(first.samples.end(), second.samples.begin(), second.samples.end());
  for (double b : second.beats) first.beats.push_back(b + offset);
  first.part_starts.clear();
  return first;
}

// The tracks the beat detection is judged by: ten seconds of the rock pattern
// at 60, 90, 120, 150 and 180 beats a minute and swung at 120; 4 s of silence
// before it; 4 bars at 100 then 5 at 140; clicks at 120.
inline std::vector<Track> judged_tracks(uint32_t rate = 22050) {
  std::vector<Track> out;
  for (double bpm : {60.0, 90.0, 120.0, 150.0, 180.0}) {
    out.push_back(rock("rock " + std::to_string(static_cast<int>(bpm)), {{bpm, static_cast<int>(bpm / 6.0)}}, 0.0,
                       false, 0.6, rate));
  }
  out.push_back(rock("swung rock 120", {{120, 20}}, 0.0, true, 0.6, rate));
  out.push_back(rock("silence then rock 120", {{120, 20}}, 4.0, false, 0.6, rate));
  out.push_back(rock("rock 100 then 140", {{100, 16}, {140, 20}}, 0.0, false, 0.6, rate));
  out.push_back(clicks(120, 20, 0.0, 0.6, rate));
  return out;
}

// How marks meet a track's beats: the beats with no mark within `within`
// seconds (one frame at 24 fps) and the marks with no beat that near.
struct Judged {
  std::vector<double> unmarked;
  std::vector<double> stray;
  // For each part of the track, the share of its beats that have a mark.
  std::vector<double> part_shares;
};

inline Judged judge(const Track& track, const std::vector<double>& marks, double within = 1.0 / 24.0) {
  auto near = [&](double t, const std::vector<double>& to) {
    for (double x : to) {
      if (std::abs(x - t) < within) return true;
    }
    return false;
  };
  Judged j;
  std::vector<double> starts = track.part_starts;
  if (starts.empty()) starts.push_back(0.0);
  std::vector<std::size_t> beats(starts.size(), 0), marked(starts.size(), 0);
  for (double b : track.beats) {
    std::size_t part = 0;
    while (part + 1 < starts.size() && b >= starts[part + 1] - 1e-9) ++part;
    ++beats[part];
    if (near(b, marks)) ++marked[part];
    else j.unmarked.push_back(b);
  }
  for (double m : marks) {
    if (!near(m, track.beats)) j.stray.push_back(m);
  }
  for (std::size_t p = 0; p < starts.size(); ++p) {
    j.part_shares.push_back(beats[p] ? static_cast<double>(marked[p]) / static_cast<double>(beats[p]) : 1.0);
  }
  return j;
}

// When each hit of a track of hits in silence is heard in a stereo mix at
// `rate`: the loudest sample of each burst, which a reversed hit reaches at
// its end, where it began. Bursts lie a thirtieth of a second apart at least.
inline std::vector<double> hits_heard(const std::vector<float>& stereo, uint32_t rate) {
  float loudest = 0.0f;
  for (float x : stereo) loudest = std::max(loudest, std::abs(x));
  const float threshold = 0.2f * loudest;
  std::vector<double> out;
  const std::size_t frames = stereo.size() / 2, quiet = rate / 30;
  std::size_t peak = 0, last_loud = 0;
  bool in_burst = false;
  for (std::size_t i = 0; i < frames; ++i) {
    const float v = std::abs(stereo[2 * i]);
    if (v >= threshold) {
      if (!in_burst || v > std::abs(stereo[2 * peak])) peak = i;
      in_burst = true;
      last_loud = i;
    } else if (in_burst && i - last_loud > quiet) {
      out.push_back(static_cast<double>(peak) / rate);
      in_burst = false;
    }
  }
  if (in_burst) out.push_back(static_cast<double>(peak) / rate);
  return out;
}

}  // namespace drum_tracks
