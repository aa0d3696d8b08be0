#include "vantrel_ui/audio/clock.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

namespace vantrel_ui::audio {
namespace {
const auto kProcessStart = std::chrono::steady_clock::now();

std::int64_t clamp_i64(__int128 v) {
  constexpr __int128 lo = std::numeric_limits<std::int64_t>::min();
  constexpr __int128 hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Wall-time ticks elapsed over `elapsed_ms` at the timeline rate and playback speed;
// 0 for an invalid rate or speed.
__int128 wall_ticks(std::int64_t elapsed_ms, std::int32_t rn, std::int32_t rd, std::int32_t sn, std::int32_t sd) {
  if (rn <= 0 || rd <= 0 || sn == 0 || sd <= 0) return 0;
  if (elapsed_ms < 0) elapsed_ms = 0;
  const __int128 num = static_cast<__int128>(elapsed_ms) * rn * sn;
  const __int128 den = static_cast<__int128>(rd) * sd * 1000;
  return num / den;  // truncates toward zero
}
}  // namespace

std::int64_t process_time_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProcessStart)
      .count();
}

std::int64_t process_time_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - kProcessStart)
      .count();
}

std::uint64_t heard_frames(const PlaybackClock& clock, std::uint32_t sample_rate, std::int64_t now_us) {
  // frames_played is stored after last_callback_us: reading it again after
  // the time tells a pair from one callback.
  std::uint64_t handed = clock.frames_played.load();
  std::int64_t at = clock.last_callback_us.load();
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t again = clock.frames_played.load();
    if (again == handed) break;
    handed = again;
    at = clock.last_callback_us.load();
  }
  const std::uint64_t held = std::min<std::uint64_t>(clock.latency_frames.load(), handed);
  std::uint64_t moved = 0;
  // A callback that has not stamped its time (none yet) moves nothing on.
  if (held > 0 && at > 0 && sample_rate > 0 && now_us > at) {
    const unsigned __int128 f = static_cast<unsigned __int128>(now_us - at) * sample_rate / 1000000u;
    moved = f > held ? held : static_cast<std::uint64_t>(f);
  }
  return handed - held + moved;
}

std::int64_t frames_to_ticks(std::uint64_t frames, std::uint32_t sample_rate, std::int32_t num, std::int32_t den) {
  if (num <= 0 || den <= 0 || sample_rate == 0) return 0;
  const unsigned __int128 q = static_cast<unsigned __int128>(frames) * static_cast<unsigned>(num) /
                              (static_cast<unsigned __int128>(sample_rate) * static_cast<unsigned>(den));
  constexpr auto max = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(q > max ? max : q);
}

std::int64_t derive_playhead(const PlaybackClock& clock, bool has_device, std::uint32_t sample_rate,
                             const PlayheadQuery& q) {
  const bool speed_one = q.speed_num == q.speed_den && q.speed_num > 0;
  if (has_device && speed_one && !clock.device_lost.load()) {
    const std::int64_t start = clock.start_tick.load();
    const std::uint64_t frames = clock.frames_played.load();
    std::int64_t now_us = 0;
    if (__builtin_mul_overflow(q.now_ms, std::int64_t{1000}, &now_us)) {
      now_us = q.now_ms < 0 ? 0 : std::numeric_limits<std::int64_t>::max();
    }
    const std::int64_t played =
        frames_to_ticks(heard_frames(clock, sample_rate, now_us), sample_rate, q.rate_num, q.rate_den);
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t audio_tick = played > max - start ? max : start + played;
    if (!clock.playing.load()) return clamp_i64(audio_tick);
    // A mixer that stopped delivering must not freeze the playhead: a short
    // starvation holds it (it never runs ahead of the sound), a longer one lets it
    // move on in wall time from where the sound stopped.
    const std::int64_t last = frames == 0 ? q.ui_start_ms : clock.last_delivery_ms.load();
    const std::int64_t stalled = q.now_ms - last;
    if (stalled > kStallFallbackMs) {
      return clamp_i64(static_cast<__int128>(audio_tick) + wall_ticks(stalled, q.rate_num, q.rate_den, 1, 1));
    }
    return clamp_i64(audio_tick);
  }
  return clamp_i64(static_cast<__int128>(q.ui_start_tick) +
                   wall_ticks(q.now_ms - q.ui_start_ms, q.rate_num, q.rate_den, q.speed_num, q.speed_den));
}

}  // namespace vantrel_ui::audio
