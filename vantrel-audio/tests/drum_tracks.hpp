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
  // Beats too quiet to be heard: they may have a mark but need none.
  std::vector<double> quiet_beats;
  // What the marks must reach: the share of the beats (of each part, for
  // tracks with parts) with a mark within a frame, and the share of the
  // marks that may lie on no beat.
  double least_marked = 1.0;
  double most_stray = 0.0;
  // Whether marks on every other beat (either half of them) meet the track
  // as well as marks on every beat: where the music is felt either way, the
  // phase is what counts.
  bool every_other_will_do = false;
};

namespace detail {

inline void add(std::vector<float>& out, uint32_t rate, double at, const std::vector<float>& sound, float gain = 1.0f) {
  const auto first = static_cast<std::size_t>(std::llround(at * rate));
  for (std::size_t k = 0; k < sound.size() && first + k < out.size(); ++k) out[first + k] += gain * sound[k];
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

// A ride cymbal struck with the stick: a bright ping over a wash of
// inharmonic partials that rings for most of a second.
inline std::vector<float> ride(uint32_t rate, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(0.9 * rate));
  constexpr double kPartials[] = {3150.0, 3710.0, 4420.0, 5030.0, 5890.0, 6570.0, 7340.0, 8120.0};
  double phase[std::size(kPartials)];
  for (double& p : phase) p = std::numbers::pi * (1.0 + d(rng));
  float last = 0.0f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double wash = 0.0;
    for (std::size_t k = 0; k < std::size(kPartials); ++k) wash += std::sin(2.0 * std::numbers::pi * kPartials[k] * t + phase[k]);
    const float n = d(rng);
    const double ping = 0.25 * std::exp(-t / 0.006) * (n - last);
    last = n;
    const double attack = std::min(1.0, t / 0.001);
    v[i] = static_cast<float>(attack * (0.03 * std::exp(-t / 0.35) * wash + ping));
  }
  return v;
}

// A crash cymbal: a loud burst of bright noise that rings on for seconds.
inline std::vector<float> crash(uint32_t rate, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(2.5 * rate));
  float last = 0.0f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const float n = d(rng);
    v[i] = static_cast<float>(0.4 * std::min(1.0, t / 0.002) * std::exp(-t / 1.0)) * (n - last);
    last = n;
  }
  return v;
}

// The hi-hat closed with the foot: a short, dull chick.
inline std::vector<float> chick(uint32_t rate, std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(0.04 * rate));
  float low = 0.0f, last = 0.0f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    low += 0.35f * (d(rng) - low);
    v[i] = static_cast<float>(0.5 * std::exp(-t / 0.008)) * (low - last);
    last = low;
  }
  return v;
}

// A plucked bass note: a low tone that fades over its length.
inline std::vector<float> bass(uint32_t rate, double hz, double seconds) {
  std::vector<float> v(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double shape = std::min(1.0, t / 0.004) * std::exp(-t / 0.25) * std::min(1.0, (seconds - t) / 0.02);
    v[i] = static_cast<float>(0.35 * shape * (std::sin(2.0 * std::numbers::pi * hz * t) +
                                              0.3 * std::sin(4.0 * std::numbers::pi * hz * t)));
  }
  return v;
}

// The band's chord on a downbeat: brass-like tones held for `seconds`.
inline std::vector<float> chord(uint32_t rate, double seconds) {
  std::vector<float> v(static_cast<std::size_t>(seconds * rate));
  constexpr double kNotes[] = {233.1, 293.7, 349.2, 440.0};
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double sum = 0.0;
    for (double hz : kNotes) {
      for (int h = 1; h <= 4; ++h) sum += std::sin(2.0 * std::numbers::pi * hz * h * t) / h;
    }
    const double shape = std::min(1.0, t / 0.005) * std::exp(-t / 2.0) * std::min(1.0, (seconds - t) / 0.05);
    v[i] = static_cast<float>(0.12 * shape * sum);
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
  else tr.least_marked = 0.9;  // each part's: the change itself may take a beat or two
  return tr;
}

// A silent track named `name`, as long as `beats` beats at `bpm` and `tail`
// seconds after them, to lay a rhythm's sounds in.
inline Track silent(std::string name, double bpm, int beats, double tail, uint32_t rate) {
  Track tr;
  tr.name = std::move(name);
  tr.rate = rate;
  tr.samples.assign(static_cast<std::size_t>((beats * 60.0 / bpm + tail) * rate), 0.0f);
  return tr;
}

// A jazz ride pattern: the ride on every beat and on the swung upbeat (two
// thirds of the way to the next beat) after 2 and 4, the hi-hat closed by
// the foot on 2 and 4, no kick or snare.
inline Track jazz_ride(double bpm, int beats, double tail = 0.6, uint32_t rate = 22050) {
  Track tr = silent("jazz ride " + std::to_string(static_cast<int>(bpm)), bpm, beats, tail, rate);
  const double period = 60.0 / bpm;
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> touch(0.85f, 1.0f);
  for (int b = 0; b < beats; ++b) {
    const double t = b * period;
    detail::add(tr.samples, rate, t, detail::ride(rate, rng), touch(rng));
    if (b % 2 == 1) {
      detail::add(tr.samples, rate, t, detail::chick(rate, rng));
      detail::add(tr.samples, rate, t + period * 2.0 / 3.0, detail::ride(rate, rng), 0.7f * touch(rng));
    }
    tr.beats.push_back(t);
  }
  return tr;
}

// A kick on every beat under hi-hats on the eighths that are twice as loud
// as it: the kicks are the beat, the hi-hats between them are not.
inline Track four_on_the_floor(double bpm, int beats, double tail = 0.6, uint32_t rate = 22050) {
  Track tr = silent("four on the floor " + std::to_string(static_cast<int>(bpm)) + ", loud hi-hats", bpm, beats, tail, rate);
  const double period = 60.0 / bpm;
  std::mt19937 rng(19);
  const auto k = detail::kick(rate);
  for (int b = 0; b < beats; ++b) {
    const double t = b * period;
    detail::add(tr.samples, rate, t, k, 0.5f);
    detail::add(tr.samples, rate, t, detail::hat(rate, rng), 2.0f);
    detail::add(tr.samples, rate, t + 0.5 * period, detail::hat(rate, rng), 2.0f);
    tr.beats.push_back(t);
  }
  return tr;
}

// A swing band from its first beat at 0 s, which a crash and the band's
// chord, held for the bar, accent: a walking bass on every beat, the jazz ride pattern, the hi-hat
// foot and a light snare on 2 and 4.
inline Track swing(double bpm, int beats, double tail = 0.6, uint32_t rate = 22050) {
  Track tr = silent("swing " + std::to_string(static_cast<int>(bpm)) + ", loud first beat", bpm, beats, tail, rate);
  const double period = 60.0 / bpm;
  std::mt19937 rng(17);
  constexpr double kWalk[] = {55.0, 61.7, 65.4, 73.4, 82.4, 73.4, 69.3, 61.7};
  detail::add(tr.samples, rate, 0.0, detail::crash(rate, rng));
  detail::add(tr.samples, rate, 0.0, detail::chord(rate, 4.0 * period));
  for (int b = 0; b < beats; ++b) {
    const double t = b * period;
    detail::add(tr.samples, rate, t, detail::bass(rate, kWalk[b % std::size(kWalk)], 0.95 * period));
    detail::add(tr.samples, rate, t, detail::ride(rate, rng));
    if (b % 2 == 1) {
      detail::add(tr.samples, rate, t, detail::chick(rate, rng));
      detail::add(tr.samples, rate, t, detail::snare(rate, rng), 0.4f);
      detail::add(tr.samples, rate, t + period * 2.0 / 3.0, detail::ride(rate, rng), 0.7f);
    }
    tr.beats.push_back(t);
  }
  return tr;
}

// Syncopated funk, bar by bar on sixteenths: hi-hats on every sixteenth
// (the eighths accented), the kick on 1, the "a" of 1, the "and" of 2 and
// the "and" and "a" of 3, the snare on 2 and 4 with ghost notes on the "a"
// of 2, the "e" of 3 and the "a" of 4. Beat 3 has only a hi-hat on it.
inline Track funk(double bpm, int beats, double tail = 0.6, uint32_t rate = 22050) {
  Track tr;
  tr.name = "syncopated funk " + std::to_string(static_cast<int>(bpm));
  tr.rate = rate;
  const double sixteenth = 15.0 / bpm;
  tr.samples.assign(static_cast<std::size_t>((beats * 4 * sixteenth + tail) * rate), 0.0f);
  std::mt19937 rng(19);
  const auto k = detail::kick(rate);
  constexpr bool kKick[16] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  constexpr float kSnare[16] = {0, 0, 0, 0, 1, 0, 0, 0.25f, 0, 0.25f, 0, 0, 1, 0, 0, 0.25f};
  for (int s = 0; s < beats * 4; ++s) {
    const double t = s * sixteenth;
    const int at = s % 16;
    if (kKick[at]) detail::add(tr.samples, rate, t, k);
    if (kSnare[at] > 0.0f) detail::add(tr.samples, rate, t, detail::snare(rate, rng), kSnare[at]);
    detail::add(tr.samples, rate, t, detail::hat(rate, rng), at % 2 == 0 ? 1.0f : 0.5f);
    if (at % 4 == 0) tr.beats.push_back(t);
  }
  // Syncopation pulls a mark off the beat here and there: three beats in
  // four, and few strays, are what a user can cut to.
  tr.least_marked = 0.75;
  tr.most_stray = 0.1;
  return tr;
}

// A ballad played with brushes: a tap on every beat, the hi-hat closed by
// the foot on 2 and 4 and a bass note on every beat; nothing sounds between
// the beats.
inline Track ballad(double bpm, int beats, double tail = 0.6, uint32_t rate = 22050) {
  Track tr = silent("ballad " + std::to_string(static_cast<int>(bpm)) + ", brushes", bpm, beats, tail, rate);
  const double period = 60.0 / bpm;
  std::mt19937 rng(23);
  constexpr double kWalk[] = {55.0, 65.4, 73.4, 61.7};
  for (int b = 0; b < beats; ++b) {
    const double t = b * period;
    detail::add(tr.samples, rate, t, detail::hat(rate, rng), 0.4f);
    detail::add(tr.samples, rate, t, detail::bass(rate, kWalk[b % std::size(kWalk)], 0.9 * period), 0.6f);
    if (b % 2 == 1) detail::add(tr.samples, rate, t, detail::chick(rate, rng));
    tr.beats.push_back(t);
  }
  return tr;
}

// A hip-hop beat, bar by bar: the kick on 1, the "a" of 2 and the "and" of
// 3, the snare on 2 and 4, hi-hats on the eighths with a softer one on each
// swung sixteenth after them. Beat 3 has only a hi-hat on it; the kick on
// the "and" of 3 lies halfway between two beats without making it one.
inline Track hip_hop(double bpm, int beats, double tail = 0.6, uint32_t rate = 22050) {
  Track tr = silent("hip-hop " + std::to_string(static_cast<int>(bpm)) + ", swung hi-hats", bpm, beats, tail, rate);
  const double period = 60.0 / bpm;
  std::mt19937 rng(29);
  const auto k = detail::kick(rate);
  for (int b = 0; b < beats; ++b) {
    const double t = b * period;
    switch (b % 4) {
      case 0: detail::add(tr.samples, rate, t, k); break;
      case 1:
        detail::add(tr.samples, rate, t, detail::snare(rate, rng));
        detail::add(tr.samples, rate, t + 0.75 * period, k, 0.8f);
        break;
      case 2: detail::add(tr.samples, rate, t + 0.5 * period, k); break;
      case 3: detail::add(tr.samples, rate, t, detail::snare(rate, rng)); break;
    }
    for (double e : {0.0, 0.5}) {
      detail::add(tr.samples, rate, t + e * period, detail::hat(rate, rng), 0.8f);
      detail::add(tr.samples, rate, t + (e + 0.31) * period, detail::hat(rate, rng), 0.5f);
    }
    tr.beats.push_back(t);
  }
  return tr;
}

// `track` fading in: its gain rises evenly in decibels from `from_db` at the
// start to 0 dB at `full` seconds. The beats whose loudest sample stays
// below `heard_db` (dBFS) move to `quiet_beats`: a mark there is neither
// asked for nor stray.
inline Track faded_in(Track track, double from_db, double full, double heard_db = -45.0) {
  track.name += ", fading in from " + std::to_string(static_cast<int>(from_db)) + " dB";
  for (std::size_t i = 0; i < track.samples.size(); ++i) {
    const double t = static_cast<double>(i) / track.rate;
    const double db = t < full ? from_db * (1.0 - t / full) : 0.0;
    track.samples[i] *= static_cast<float>(std::pow(10.0, db / 20.0));
  }
  const double heard = std::pow(10.0, heard_db / 20.0);
  std::vector<double> loud;
  for (double b : track.beats) {
    float peak = 0.0f;
    const auto first = static_cast<std::size_t>(b * track.rate);
    for (std::size_t i = first; i < first + track.rate / 20 && i < track.samples.size(); ++i) {
      peak = std::max(peak, std::abs(track.samples[i]));
    }
    (peak >= heard ? loud : track.quiet_beats).push_back(b);
  }
  track.beats = loud;
  return track;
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
// before it; 4 bars at 100 then 5 at 140; the jazz ride pattern at 140; a
// swing band at 140 from a loud first beat at 0 s; a ballad with brushes at
// 55 and clicks at 55; hip-hop at 85, 90 and 95; rock at 120 fading in
// from -60 dB; syncopated funk at 85 to 120; clicks at 120 (last, for the
// benchmark).
inline constexpr double kFunkTempos[] = {85.0, 95.0, 100.0, 105.0, 110.0, 120.0};
inline constexpr double kJazzTempos[] = {65.0, 80.0, 140.0, 165.0, 180.0};

inline std::vector<Track> judged_tracks(uint32_t rate = 22050) {
  std::vector<Track> out;
  for (double bpm : {60.0, 90.0, 120.0, 150.0, 180.0}) {
    out.push_back(rock("rock " + std::to_string(static_cast<int>(bpm)), {{bpm, static_cast<int>(bpm / 6.0)}}, 0.0,
                       false, 0.6, rate));
  }
  out.push_back(rock("swung rock 120", {{120, 20}}, 0.0, true, 0.6, rate));
  out.push_back(rock("silence then rock 120", {{120, 20}}, 4.0, false, 0.6, rate));
  out.push_back(rock("rock 100 then 140", {{100, 16}, {140, 20}}, 0.0, false, 0.6, rate));
  // The ride's beat at every tempo, a ballad's to a fast swing's.
  for (double bpm : kJazzTempos) out.push_back(jazz_ride(bpm, 32, 0.6, rate));
  out.push_back(swing(140, 40, 0.6, rate));
  out.push_back(swing(190, 40, 0.6, rate));
  out.push_back(four_on_the_floor(95, 32, 0.6, rate));
  // A slow ballad, and clicks as slow, with nothing between their beats are
  // marked on every beat though their tempo lies under 60.
  out.push_back(ballad(55, 24, 0.6, rate));
  out.push_back(clicks(55, 16, 0.0, 0.6, rate));
  // Hip-hop keeps its beat: the kick between two beats and the hi-hats
  // around it do not make the eighths the beat.
  for (double bpm : {85.0, 90.0, 95.0}) out.push_back(hip_hop(bpm, 32, 0.6, rate));
  out.push_back(faded_in(rock("rock 120", {{120, 32}}, 0.0, false, 0.6, rate), -60.0, 11.0));
  // Funk felt at each tempo, the beat a dotted eighth or an eighth from the
  // kicks' spacing whatever the tempo, is marked at that tempo.
  for (double bpm : kFunkTempos) out.push_back(funk(bpm, 32, 0.6, rate));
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
  // How many beats were asked for a mark.
  std::size_t asked = 0;
};

inline Judged judge_beats(const Track& track, const std::vector<double>& marks, double within);

inline Judged judge(const Track& track, const std::vector<double>& marks, double within = 1.0 / 24.0) {
  Judged best = judge_beats(track, marks, within);
  if (!track.every_other_will_do || best.unmarked.empty()) return best;
  // Every other beat: the beats of one parity are asked for, those of the
  // other may have a mark.
  for (std::size_t parity : {0u, 1u}) {
    Track half = track;
    half.beats.clear();
    for (std::size_t i = 0; i < track.beats.size(); ++i) {
      (i % 2 == parity ? half.beats : half.quiet_beats).push_back(track.beats[i]);
    }
    Judged j = judge_beats(half, marks, within);
    if (j.unmarked.size() + j.stray.size() < best.unmarked.size() + best.stray.size()) best = j;
  }
  return best;
}

inline Judged judge_beats(const Track& track, const std::vector<double>& marks, double within) {
  auto near = [&](double t, const std::vector<double>& to) {
    for (double x : to) {
      if (std::abs(x - t) < within) return true;
    }
    return false;
  };
  Judged j;
  j.asked = track.beats.size();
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
    if (!near(m, track.beats) && !near(m, track.quiet_beats)) j.stray.push_back(m);
  }
  for (std::size_t p = 0; p < starts.size(); ++p) {
    j.part_shares.push_back(beats[p] ? static_cast<double>(marked[p]) / static_cast<double>(beats[p]) : 1.0);
  }
  return j;
}

// What keeps `marks` from reaching the track's goal, in words; empty when
// they reach it.
inline std::string shortfall(const Track& track, const Judged& j, std::size_t marks) {
  std::string out;
  for (std::size_t p = 0; p < j.part_shares.size(); ++p) {
    if (j.part_shares[p] + 1e-9 < track.least_marked) {
      out += (j.part_shares.size() > 1 ? "part " + std::to_string(p + 1) + ": " : std::string()) +
             std::to_string(static_cast<int>(j.part_shares[p] * 100.0 + 0.5)) + " % of beats marked, under " +
             std::to_string(static_cast<int>(track.least_marked * 100.0 + 0.5)) + " %; ";
    }
  }
  const double stray = marks ? static_cast<double>(j.stray.size()) / static_cast<double>(marks) : 0.0;
  if (stray > track.most_stray + 1e-9) {
    out += std::to_string(j.stray.size()) + " stray of " + std::to_string(marks) + " marks, over " +
           std::to_string(static_cast<int>(track.most_stray * 100.0 + 0.5)) + " %; ";
  }
  if (!out.empty()) out.resize(out.size() - 2);
  return out;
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
