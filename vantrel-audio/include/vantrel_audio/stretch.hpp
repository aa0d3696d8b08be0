#pragma once
// Rendering one clip's span of source sound as a finished interleaved stereo
// buffer: plain (optionally reversed) or time-stretched with an optional pitch
// change, plus the time-stretch processor those renderers and the export mix use.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "vantrel_audio/samples.hpp"

namespace vantrel_audio::stretch {

// A streaming time-stretch and pitch-shift processor over interleaved frames.
//
// Each process call consumes exactly its input frames and produces exactly its
// output frames; their ratio is the stretch of that block. The output stream
// lags the input by output_latency() frames, which start silent; flush() yields
// the remaining output after the last input. input_latency() is how far ahead
// of the current position input must be supplied (pre-roll given to seek()).
class TimeStretcher {
 public:
  // `max_time_ratio` is the largest output/input ratio a block will ask for;
  // the output latency grows with it so that no block ever runs dry.
  TimeStretcher(int channels, uint32_t sample_rate, double max_time_ratio = 1.0);
  ~TimeStretcher();
  TimeStretcher(const TimeStretcher&) = delete;
  TimeStretcher& operator=(const TimeStretcher&) = delete;

  // Shifts the pitch by `factor` (2 is an octave up), independently of speed.
  void set_transpose_factor(float factor);
  int64_t input_latency() const;
  int64_t output_latency() const;
  // Feeds pre-roll input without producing output, at `playback_rate` (input
  // frames per output frame) for what follows.
  void seek(std::span<const float> input, double playback_rate);
  void process(std::span<const float> input, std::span<float> output);
  void flush(std::span<float> output);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Stretches a whole span into exactly out_frames frames, compensated for the
// processor's latency and flushed, so the output lines up with the input in
// time and its tail is complete.
std::vector<float> stretch_aligned(TimeStretcher& processor, std::span<const float> input, int64_t out_frames);

// Exactly `count` frames from `start` (frames at `sample_rate`); frames the file
// cannot deliver (before its first timestamp or after its end) are silent. With
// `reverse` the frame order of the whole buffer is reversed.
DecodeResult<std::vector<float>> decode_source_span(const std::filesystem::path& path, uint32_t sample_rate,
                                                    int64_t start, int64_t count, bool reverse);

// The source span of source_count frames played in output_count frames, with
// the pitch multiplied by `pitch` (1 keeps it).
DecodeResult<std::vector<float>> render_stretched_span(const std::filesystem::path& path, uint32_t sample_rate,
                                                       int64_t start, int64_t source_count, int64_t output_count,
                                                       bool reverse, float pitch);

// Removes a leading latency of `latency` frames from a stretched buffer: the
// frames before the latency point are subtracted, mirrored around it, from those
// after it, and everything moves `latency` frames earlier. The last `latency`
// frames keep their contents for the caller to overwrite.
void compensate_stretch_latency(std::vector<float>& samples, uint64_t latency);

}  // namespace vantrel_audio::stretch
