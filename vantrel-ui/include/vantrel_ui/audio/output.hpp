#pragma once
// The audio output: the default output device, the handle the UI and the preview
// worker use to play, stop, scrub and hand over the mix, and the device callback
// that copies rendered blocks into the device buffer.
//
// Threads: the UI thread (play, stop, scrub, reading the clock), the preview worker
// (set_mix), the mixer thread "vantrel-audio-mixer" and the device's callback thread.
// They share only the command channel, the block ring and the clock's atomics.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "vantrel_common/channel.hpp"
#include "vantrel_ui/audio/block_ring.hpp"
#include "vantrel_ui/audio/clock.hpp"
#include "vantrel_ui/audio/device.hpp"
#include "vantrel_ui/audio/mix.hpp"
#include "vantrel_ui/audio/mixer.hpp"
#include "vantrel_ui/audio/pacing.hpp"

namespace vantrel_ui::audio {


// What the device callback keeps between calls.
struct CallbackState {
  std::shared_ptr<BlockRing> ring;
  std::shared_ptr<PlaybackClock> clock;
  std::uint16_t channels = 2;
  std::size_t read_position = 0;  // in samples, into the ring's front block
};

// Fills the device's interleaved buffer from the ring. Never waits, never allocates.
// `now_us` stamps the call on the clock (process time; the device's callback
// passes the time it is called at).
void fill_output_buffer(CallbackState& state, std::span<float> buffer, std::int64_t now_us);
inline void fill_output_buffer(CallbackState& state, std::span<float> buffer) {
  fill_output_buffer(state, buffer, process_time_us());
}

class AudioOutput {
 public:
  // Opens the platform's default output device and starts the mixer thread. Never
  // fails: without a usable device the handle is silent and the playhead runs on
  // wall time.
  static AudioOutput start();
  static AudioOutput start(AudioHost& host, MixerOptions mixer = {});

  // A handle sharing the command channel and the clock; it does not own the
  // stream or the mixer thread, and its commands go nowhere once the handle
  // start() returned is gone.
  AudioOutput clone() const;

  void play(std::int64_t tick);
  void stop();
  void scrub(std::int64_t tick);
  void set_mix(std::vector<AudioMixClip> clips, vantrel_models::Rational frame_rate);

  bool has_device() const { return commands_.has_value(); }
  const PlaybackClock& clock() const { return *clock_; }
  // The preview's pictures placed by this output's sound; shared by clones.
  PicturePacer& pacer() const { return *pacer_; }
  std::uint32_t sample_rate() const { return sample_rate_; }

  // The playhead for the UI's playback timer (speed, rate and times from the UI).
  std::int64_t current_tick(const PlayheadQuery& q) const {
    return derive_playhead(*clock_, has_device(), sample_rate_, q);
  }

  AudioOutput(AudioOutput&&) noexcept = default;
  AudioOutput& operator=(AudioOutput&& other) noexcept;
  ~AudioOutput();

 private:
  AudioOutput() : clock_(std::make_shared<PlaybackClock>()), pacer_(std::make_shared<PicturePacer>(clock_)) {}
  void end();
  std::optional<vantrel_common::Sender<AudioCommand>> commands_;
  std::shared_ptr<PlaybackClock> clock_;
  std::shared_ptr<PicturePacer> pacer_;
  std::uint32_t sample_rate_ = 0;
  std::unique_ptr<OutputStream> stream_;  // only in the handle start() returns
  // The mixer thread, only in the handle start() returns: its destructor stops
  // the stream, ends the command channel for every clone and waits for it.
  std::unique_ptr<std::thread> mixer_;
};

}  // namespace vantrel_ui::audio
