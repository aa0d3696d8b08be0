#pragma once
// A pull stream of interleaved stereo f32 samples at a chosen rate from the best
// audio stream of a media file, with frame-accurate seeking. One source belongs
// to one thread; open one per user.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/audio/mp3_index.hpp"
#include "vantrel_decoder/error.hpp"

namespace vantrel_decoder::audio {

template <class T>
using DecodeResult = vantrel_common::Result<T, DecodeError>;

}  // namespace vantrel_decoder::audio

namespace vantrel_decoder::audio::playback {

class AudioSource {
 public:
  AudioSource(AudioSource&&) noexcept;
  AudioSource& operator=(AudioSource&&) noexcept;
  ~AudioSource();

  // Output-frame index of the next frame a read returns; absent until a decoded
  // frame's timestamp establishes it. After a seek, a position beyond the target
  // tells how many frames the stream cannot deliver there (its audio starts later).
  std::optional<int64_t> position() const noexcept;
  uint32_t output_rate() const noexcept;
  // Packets of a damaged stream skipped so far (each costs its own samples).
  uint64_t damaged_packets() const noexcept;

  struct State;

 private:
  explicit AudioSource(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;

  friend DecodeResult<AudioSource> open_audio_source(const std::filesystem::path& path, uint32_t output_rate);
  friend DecodeResult<void> seek_audio(AudioSource& source, int64_t target);
  friend DecodeResult<std::size_t> read_audio_samples(AudioSource& source, std::span<float> buffer);
};

DecodeResult<AudioSource> open_audio_source(const std::filesystem::path& path, uint32_t output_rate);

// Afterwards the next read starts at the target frame, or at the first frame the
// stream can deliver after it. Negative targets count as 0.
DecodeResult<void> seek_audio(AudioSource& source, int64_t target);

// Fills whole stereo frames (an odd trailing sample is left untouched) and
// returns how many; fewer than asked only at the end of the stream.
DecodeResult<std::size_t> read_audio_samples(AudioSource& source, std::span<float> buffer);

}  // namespace vantrel_decoder::audio::playback
