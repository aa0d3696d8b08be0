#pragma once
// The playback clock shared by the UI thread, the mixer thread and the audio
// device's callback, and the playhead derived from it.

#include <atomic>
#include <cstdint>

namespace vantrel_ui::audio {

// Every field is atomic; nothing here is locked.
struct PlaybackClock {
  // Latest play or scrub request; every rendered block carries the generation it was made for.
  std::atomic<std::uint64_t> generation{0};
  // Timeline tick at which the current playback began.
  std::atomic<std::int64_t> start_tick{0};
  // Frames handed to the device since the last play, counted only while playing.
  // They are heard later: the device plays what it holds first.
  std::atomic<std::uint64_t> frames_played{0};
  // Process time (us) of the last callback that handed frames of this playback;
  // written before frames_played, so a reader never pairs new frames with an
  // old time.
  std::atomic<std::int64_t> last_callback_us{0};
  // The device's output latency: the frames it holds between a callback and
  // the loudspeaker (its buffer). Set once when the stream opens.
  std::atomic<std::uint32_t> latency_frames{0};
  // Device callbacks that ran out of blocks while playing; never reset.
  std::atomic<std::uint64_t> underruns{0};
  std::atomic<bool> playing{false};
  std::atomic<bool> scrubbing{false};

  // Liveness of the sound path, so the playhead never freezes on a dead device or
  // a mixer that stopped delivering: the process time (ms) of the last callback
  // that delivered frames of the current playback, and a lost-device flag set by
  // the stream's error callback.
  std::atomic<std::int64_t> last_delivery_ms{0};
  std::atomic<bool> device_lost{false};
};

// Milliseconds since this process started, from a monotonic clock. 64-bit, so it
// neither wraps nor depends on the wall clock.
std::int64_t process_time_ms();
// The same clock in microseconds.
std::int64_t process_time_us();

// The frames of the current playback heard by `now_us`: those handed to the
// device less its output latency, moved on at the sample rate by the time
// since the last callback, never past what was handed.
std::uint64_t heard_frames(const PlaybackClock& clock, std::uint32_t sample_rate, std::int64_t now_us);

// How long playback may go without a delivered frame before the playhead stops
// following the device and runs on wall time.
inline constexpr std::int64_t kStallFallbackMs = 250;

struct PlayheadQuery {
  std::int64_t ui_start_tick = 0;
  std::int64_t ui_start_ms = 0;
  std::int64_t now_ms = 0;
  std::int32_t rate_num = 0, rate_den = 0;    // timeline ticks per second = num / den
  std::int32_t speed_num = 1, speed_den = 1;  // playback speed
};

// The playhead tick for the UI's playback timer, clamped to the signed 64-bit range.
// With a device (`has_device`) and speed exactly 1/1 it follows the sound as heard
// (heard_frames at q.now_ms); otherwise, or once the device is lost or has delivered nothing for
// kStallFallbackMs while playing, it runs on wall time.
std::int64_t derive_playhead(const PlaybackClock& clock, bool has_device, std::uint32_t sample_rate,
                             const PlayheadQuery& q);

// Ticks covered by `frames` device frames: frames * num / (sample_rate * den), truncated,
// saturated at the largest signed 64-bit value; 0 for an invalid rate.
std::int64_t frames_to_ticks(std::uint64_t frames, std::uint32_t sample_rate, std::int32_t num, std::int32_t den);

}  // namespace vantrel_ui::audio
