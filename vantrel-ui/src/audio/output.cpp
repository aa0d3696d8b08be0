/*
 * Connects the device callback, the mixer thread and the calls that control playback. Play and
 * scrub raise a generation number and send it along with the command; the mixer stamps it on its
 * blocks, and the callback drops blocks with any other number, so old sound is not heard after a
 * jump. The clock's atomics are shared by all sides and carry the playing state and the count of
 * frames delivered. The output that started the mixer owns the stream and the thread, while clones
 * share the channel, clock and pacer.
 */
#include "vantrel_ui/audio/output.hpp"

#include <algorithm>
#include <utility>

#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_ui/audio/mixer.hpp"

namespace vantrel_ui::audio {

using vantrel_common::Err;
using vantrel_common::Result;

namespace {
constexpr const char* kTarget = "vantrel_ui::audio";
}

void fill_output_buffer(CallbackState& st, std::span<float> buffer, std::int64_t now_us) {
  // Silence comes first, so an early return or an underrun leaves no stale samples in the rest of
  // the buffer.
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  BlockRing& ring = *st.ring;
  PlaybackClock& clock = *st.clock;
  const bool playing = clock.playing.load();
  const bool scrubbing = clock.scrubbing.load();
  if (!playing && !scrubbing) {
    // Silence; whatever block was half-read is dropped.
    if (st.read_position > 0 && ring.front()) ring.pop();
    st.read_position = 0;
    return;
  }
  const std::uint64_t generation = clock.generation.load();
  // At least one channel, as the count is divided by below.
  const std::size_t channels = std::max<std::size_t>(st.channels, 1);
  if (buffer.size() < channels) return;
  const std::size_t frames = buffer.size() / channels;

  std::size_t written = 0;
  bool underrun = false;
  while (written < frames) {
    const AudioBlock* block = ring.front();
    // Skip blocks of older requests and used-up blocks.
    while (block && (block->generation != generation || st.read_position >= kBlockSamples)) {
      ring.pop();
      st.read_position = 0;
      block = ring.front();
    }
    if (!block) {
      underrun = true;
      break;
    }
    // read_position counts samples, two to a frame. With 100 frames to write and 60 samples left
    // in the block, k is 30 and the loop goes on with the next block.
    const std::size_t k = std::min(frames - written, (kBlockSamples - st.read_position) / 2);
    const float* src = block->samples.data() + st.read_position;
    float* dst = buffer.data() + written * channels;
    if (channels == 1) {
      // A mono device gets the mean of left and right.
      for (std::size_t i = 0; i < k; ++i) dst[i] = (src[2 * i] + src[2 * i + 1]) * 0.5f;
    } else {
      for (std::size_t i = 0; i < k; ++i) {
        // Left and right go to the first two channels; on a six-channel device the other four keep
        // their silence.
        dst[i * channels] = src[2 * i];
        dst[i * channels + 1] = src[2 * i + 1];
      }
    }
    st.read_position += 2 * k;
    written += k;
    if (st.read_position >= kBlockSamples) {
      // A used-up block is given back at once, so the mixer can fill its slot before the next
      // callback.
      ring.pop();
      st.read_position = 0;
    }
  }
  // Scrubbing moves neither the frame count nor the underrun count. A scrub ends when its few
  // blocks run out, which is no starvation.
  if (playing) {
    if (written > 0) {
      // The time first: a reader pairing frames with a time never sees
      // frames newer than it.
      clock.last_callback_us.store(now_us);
      clock.frames_played.fetch_add(written);
      clock.last_delivery_ms.store(now_us / 1000);
    }
    if (underrun) clock.underruns.fetch_add(1);
  }
}

AudioOutput AudioOutput::start() {
  auto host = default_host();
  return start(*host);
}

// Does not report failure to the caller: without a usable device it logs the reason and returns an
// output with no command channel. Play and stop on that one still set the clock, while scrub and
// set_mix do nothing.
AudioOutput AudioOutput::start(AudioHost& host, MixerOptions mixer) {
  auto attempt = [&]() -> Result<AudioOutput, std::string> {
    auto device = host.default_output_device();
    if (!device) return Err{std::string("no default output device")};
    auto config = device->default_output_config();
    if (!config) return Err{config.error()};
    // The callback writes floats straight into the device buffer, so another sample format is
    // refused, not converted.
    if (config->format != SampleFormat::F32) {
      return Err{"default output format " + std::string(sample_format_name(config->format)) + " is not f32"};
    }
    AudioOutput out;
    auto [tx, rx] = vantrel_common::unbounded_channel<AudioCommand>();
    auto ring = std::make_shared<BlockRing>();
    auto state = std::make_shared<CallbackState>();
    state->ring = ring;
    state->clock = out.clock_;
    state->channels = config->channels;
    auto clock = out.clock_;
    // The callback state lives as long as the stream; when the stream is dropped the
    // mixer sees the consumer gone and ends.
    struct Guard {
      std::shared_ptr<CallbackState> s;
      ~Guard() {
        if (s) s->ring->consumer_alive.store(false);
      }
    };
    auto guard = std::make_shared<Guard>();
    guard->s = state;
    auto stream = device->build_output_stream(
        *config, [guard](std::span<float> buf) { fill_output_buffer(*guard->s, buf); },
        [clock](const std::string& e) {
          clock->device_lost.store(true);
          VLOG_WARN(kTarget, "audio stream error: " + e);
        });
    // From here the callback alone keeps the guard alive, which ties the consumer flag to the life
    // of the stream and not to this function.
    guard.reset();
    if (!stream) return Err{stream.error()};
    out.clock_->latency_frames.store((*stream)->latency_frames());
    if (auto r = (*stream)->play(); !r) return Err{r.error()};
    // Creating a thread can throw; the exception becomes an error like the others, and the stream,
    // still held locally, is dropped on the way out.
    try {
      out.mixer_ = std::make_unique<std::thread>(vantrel_common::spawn_named(
          "vantrel-audio-mixer",
          [rx = std::move(rx), ring, clock, rate = config->sample_rate, mixer = std::move(mixer)]() mutable {
            mixer_thread(std::move(rx), *ring, *clock, rate, std::move(mixer));
          }));
    } catch (const std::system_error& e) {
      return Err{std::string(e.what())};
    }
    // Handed over after the mixer thread exists, so an output with a channel also has a reader
    // behind it.
    out.commands_ = std::move(tx);
    out.sample_rate_ = config->sample_rate;
    out.pacer_->attach(config->sample_rate);
    out.stream_ = std::move(*stream);
    VLOG_INFO(kTarget, "audio output ready", {"sample_rate", out.sample_rate_}, {"device_channels", config->channels},
              {"latency_frames", out.clock_->latency_frames.load()});
    return out;
  };
  auto r = attempt();
  if (r) return std::move(r).value();
  VLOG_WARN(kTarget, "audio output unavailable, playback clock falls back to wall time: " + r.error());
  return AudioOutput();
}

AudioOutput::~AudioOutput() { end(); }

AudioOutput& AudioOutput::operator=(AudioOutput&& other) noexcept {
  if (this == &other) return *this;
  // The old stream and thread must be finished before their members are overwritten, because
  // destroying a std::thread that is still joinable terminates the program.
  end();
  commands_ = std::move(other.commands_);
  clock_ = std::move(other.clock_);
  pacer_ = std::move(other.pacer_);
  sample_rate_ = other.sample_rate_;
  stream_ = std::move(other.stream_);
  mixer_ = std::move(other.mixer_);
  return *this;
}

void AudioOutput::end() {
  // The device stops calling back first, then the mixer is told to end,
  // whoever else holds the channel, and waited for: nothing of the output
  // runs on once its owner is gone.
  stream_.reset();
  // A clone has the channel but no mixer_, so its end leaves playback running; the owner closes
  // the channel even while clones still hold it.
  if (commands_ && mixer_) commands_->close(vantrel_common::Sender<AudioCommand>::Queued::Discard);
  if (mixer_ && mixer_->joinable()) mixer_->join();
  mixer_.reset();
}

// The copy can control playback but owns neither stream nor thread, so its sends go nowhere once
// the owner has ended.
AudioOutput AudioOutput::clone() const {
  AudioOutput c;
  c.commands_ = commands_;
  c.clock_ = clock_;
  c.pacer_ = pacer_;
  c.sample_rate_ = sample_rate_;
  return c;
}

void AudioOutput::play(std::int64_t tick) {
  // fetch_add returns the old value, so the one sent is the number now in force. Blocks already in
  // the ring go out of date at this point, before the mixer has seen the command.
  const std::uint64_t generation = clock_->generation.fetch_add(1) + 1;
  clock_->start_tick.store(tick);
  clock_->frames_played.store(0);
  clock_->scrubbing.store(false);
  // Stored after the start tick and the zeroed count, so a callback that finds playback newly on
  // counts from the new start.
  clock_->playing.store(true);
  if (commands_) commands_->send(Play{tick, generation});
}

void AudioOutput::stop() {
  // The flags silence the callback on its next run, without waiting for the mixer to take up the
  // command.
  clock_->playing.store(false);
  clock_->scrubbing.store(false);
  if (commands_) commands_->send(Stop{});
}

void AudioOutput::scrub(std::int64_t tick) {
  // Without a mixer there is nothing to hear, so the clock and its generation are left untouched.
  if (!commands_) return;
  const std::uint64_t generation = clock_->generation.fetch_add(1) + 1;
  clock_->playing.store(false);
  // Stays set after the scrubbed blocks have played, until play or stop clears it; the callback
  // delivers silence meanwhile.
  clock_->scrubbing.store(true);
  commands_->send(Scrub{tick, generation});
}

void AudioOutput::set_mix(std::vector<AudioMixClip> clips, vantrel_models::Rational frame_rate) {
  if (!commands_) return;
  commands_->send(SetMix{std::move(clips), frame_rate});
}

}  // namespace vantrel_ui::audio
