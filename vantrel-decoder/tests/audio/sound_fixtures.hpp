/*
 * Tests build a signal as a float vector, write it with write_wav and decode it back, or split
 * decoded sound into channels to measure it. Stereo is interleaved left, right throughout, so a
 * frame is two floats, while sine, click_track and peak_hz deal in mono. To make a stereo file,
 * pass a mono signal through to_stereo before writing; to find its pitch, take one side with
 * left_of or right_of first.
 */
#pragma once
// Generated sound for the audio tests: tones, clicks and noise, written to WAV
// files by a small writer of our own, and an FFT peak finder to check pitch.

#include <fftw3.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../test_media.hpp"

namespace sound_test {

inline std::string media(const char* name) { return std::string(VANTREL_TEST_MEDIA_DIR) + "/" + name; }

using vantrel_test::TempDir;

// An IEEE-float WAV file (values beyond -1..1 survive, unlike 16-bit PCM).
inline void write_wav(const std::filesystem::path& path, uint32_t rate, uint16_t channels,
                      const std::vector<float>& interleaved) {
  // The stream closes when the function returns, so a caller can open the file straight
  // afterwards.
  std::ofstream f(path, std::ios::binary);
  // Both helpers write the host's own byte order, which matches WAV's little-endian fields only on
  // a little-endian machine.
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<uint32_t>(interleaved.size() * 4);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(3);  // IEEE float
  u16(channels);
  u32(rate);
  u32(rate * channels * 4);
  u16(static_cast<uint16_t>(channels * 4));
  u16(32);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(interleaved.data()), static_cast<std::streamsize>(bytes));
}

inline std::vector<float> sine(double hz, uint32_t rate, std::size_t frames, float amp = 0.5f) {
  std::vector<float> v(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    v[i] = amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  }
  return v;
}

inline std::vector<float> to_stereo(const std::vector<float>& mono) {
  std::vector<float> s(mono.size() * 2);
  for (std::size_t i = 0; i < mono.size(); ++i) s[2 * i] = s[2 * i + 1] = mono[i];
  return s;
}

inline std::vector<float> left_of(const std::vector<float>& stereo) {
  std::vector<float> m(stereo.size() / 2);
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = stereo[2 * i];
  return m;
}

inline std::vector<float> right_of(const std::vector<float>& stereo) {
  std::vector<float> m(stereo.size() / 2);
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = stereo[2 * i + 1];
  return m;
}

// Short decaying noise bursts ("clicks") at every beat of a steady tempo.
inline std::vector<float> click_track(double bpm, uint32_t rate, double seconds, double first_beat = 0.0) {
  std::vector<float> v(static_cast<std::size_t>(seconds * rate), 0.0f);
  // The fixed seed gives the same noise on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  const double period = 60.0 / bpm;
  for (double t = first_beat; t < seconds; t += period) {
    const auto at = static_cast<std::size_t>(std::llround(t * rate));
    const std::size_t len = rate / 50;  // 20 ms
    for (std::size_t k = 0; k < len && at + k < v.size(); ++k) {
      // The burst decays to about exp(-5), or 0.7 % of its starting level, so it ends without a
      // second audible edge.
      v[at + k] = 0.8f * d(rng) * std::exp(-5.0f * static_cast<float>(k) / len);
    }
  }
  return v;
}

inline double rms(const float* x, std::size_t n) {
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += double(x[i]) * x[i];
  return n ? std::sqrt(s / n) : 0.0;
}

// Frequency of the strongest bin of a Hann-windowed FFT, refined by parabolic
// interpolation between neighbouring bins.
inline double peak_hz(const std::vector<float>& mono, uint32_t rate) {
  const std::size_t n = mono.size();
  std::vector<float> in(n);
  for (std::size_t i = 0; i < n; ++i) {
    in[i] = mono[i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
  }
  std::vector<fftwf_complex> out(n / 2 + 1);
  // FFTW_ESTIMATE plans without overwriting the input, so the samples windowed above survive.
  fftwf_plan p = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
  fftwf_execute(p);
  fftwf_destroy_plan(p);
  std::vector<double> mag(out.size());
  for (std::size_t k = 0; k < out.size(); ++k) mag[k] = std::hypot(out[k][0], out[k][1]);
  // The search skips bin 0, so a constant offset cannot win, and the last bin, so the winner has
  // two neighbours.
  std::size_t best = 1;
  for (std::size_t k = 1; k + 1 < mag.size(); ++k) {
    if (mag[k] > mag[best]) best = k;
  }
  double shift = 0.0;
  if (best > 0 && best + 1 < mag.size()) {
    const double a = mag[best - 1], b = mag[best], c = mag[best + 1];
    const double den = a - 2 * b + c;
    // The shift leans towards the larger neighbour: magnitudes 1, 4, 3 give 0.5 * (1 - 3) / -4 =
    // 0.25 bin upwards.
    if (den != 0) shift = 0.5 * (a - c) / den;
  }
  return (static_cast<double>(best) + shift) * rate / static_cast<double>(n);
}

}  // namespace sound_test
