#pragma once
// The generated corpus the beat detection is judged on (and its weights are
// fitted on): songs from seeds, rendered a few at a time in parallel and
// read as "Detect beats" reads them, each handed on in the seeds' order.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <vantrel_decoder/audio/playback.hpp>

#include "../../vantrel-audio/tests/drum_tracks.hpp"
#include "../../vantrel-audio/tests/generated_songs.hpp"
#include "../../vantrel-decoder/tests/audio/sound_fixtures.hpp"

namespace generated_corpus {

// The seeds of `rounds` rounds through the styles, every other one held
// out (generated_songs::training), the rest to fit on.
inline std::vector<uint64_t> seeds(uint64_t rounds) {
  std::vector<uint64_t> out;
  for (uint64_t s = 0; s < rounds * generated_songs::styles().size(); ++s) out.push_back(s);
  return out;
}

// The seeds the benchmark judges on every run: eight rounds, both halves.
inline std::vector<uint64_t> seeds() { return seeds(8); }

// The rounds the weights are fitted on (their training half) and the
// larger held-out half is judged on: with eight rounds a style had four
// songs to fit on, too few to show a style's range of tempos and
// instruments.
constexpr uint64_t kFittedRounds = 24;

// The training or the held-out half of `list`.
inline std::vector<uint64_t> half(const std::vector<uint64_t>& list, bool training) {
  std::vector<uint64_t> out;
  for (uint64_t s : list) {
    if (generated_songs::training(s) == training) out.push_back(s);
  }
  return out;
}

// The file's sound at `rate`, mono.
inline std::vector<float> read_mono(const std::filesystem::path& path, uint32_t rate) {
  auto source = vantrel_decoder::audio::playback::open_audio_source(path, rate);
  std::vector<float> samples;
  if (!source) return samples;
  std::vector<float> block(2 * 16384);
  for (;;) {
    auto n = vantrel_decoder::audio::playback::read_audio_samples(*source, block);
    if (!n || *n == 0) break;
    for (std::size_t i = 0; i < *n; ++i) samples.push_back(0.5f * (block[2 * i] + block[2 * i + 1]));
  }
  return samples;
}

struct Rendered {
  uint64_t seed = 0;
  generated_songs::Generated song;
  std::vector<float> detected;  // mono at 22050 Hz, as "Detect beats" reads the file
  std::vector<float> native;    // mono at the file's rate
  std::string failed;
};

// Each seed's song, rendered and read (`workers` at a time), handed to
// `use` one by one in the seeds' order on the calling thread.
inline void each(const std::vector<uint64_t>& list, unsigned workers, bool native,
                 const std::function<void(const Rendered&)>& use) {
  sound_test::TempDir dir;
  workers = std::max(1u, workers);
  for (std::size_t from = 0; from < list.size(); from += workers) {
    const std::size_t n = std::min<std::size_t>(workers, list.size() - from);
    std::vector<Rendered> batch(n);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < n; ++i) {
      threads.emplace_back([&, i] {
        Rendered& r = batch[i];
        r.seed = list[from + i];
        r.song = generated_songs::generate(r.seed);
        const auto path = dir / ("song" + std::to_string(r.seed) + ".wav");
        r.failed = rendered_tracks::render(r.song.song, path, r.song.rate);
        if (!r.failed.empty()) return;
        r.detected = read_mono(path, 22050);
        if (native) r.native = read_mono(path, r.song.rate);
        std::filesystem::remove(path);
        std::filesystem::remove(path.string() + ".mid");
      });
    }
    for (std::thread& t : threads) t.join();
    for (const Rendered& r : batch) use(r);
  }
}

// The F-measure of `marks` against a set of beats (seconds), a mark within
// `within` of a beat counting as on it.
inline double f_measure(const std::vector<double>& beats, const std::vector<double>& marks, double within = 1.0 / 24.0) {
  drum_tracks::Track t;
  t.beats = beats;
  const drum_tracks::Judged j = drum_tracks::judge_beats(t, marks, within);
  if (j.asked == 0 || marks.empty()) return 0.0;
  const double recall = 1.0 - static_cast<double>(j.unmarked.size()) / static_cast<double>(j.asked);
  const double precision = 1.0 - static_cast<double>(j.stray.size()) / static_cast<double>(marks.size());
  return recall + precision > 0.0 ? 2.0 * recall * precision / (recall + precision) : 0.0;
}

// The best F-measure of `marks` over the sets of marks the song counts as
// right.
inline double best_f(const generated_songs::Generated& g, const std::vector<double>& marks) {
  double best = 0.0;
  for (const std::vector<double>& set : g.accepted) best = std::max(best, f_measure(set, marks));
  return best;
}

}  // namespace generated_corpus
