#pragma once
// Pictures placed by the sound as heard. While the sound plays, the preview
// asks for the picture that will be heard when it can be on screen (ahead of
// the playhead by what a picture has been taking), holds a picture that comes
// early until its sound is heard, and drops one that would come late rather
// than show it late. When the sound does not play (paused, scrubbing, no
// device, another speed) pictures pass straight through.
//
// Threads: the UI thread asks and learns the draw time, the preview worker
// hands pictures in and asks whether one is worth drawing; one lock.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "vantrel_ui/audio/clock.hpp"

namespace vantrel_ui::audio {

class PicturePacer {
 public:
  // A picture later than its sound by more than this is dropped.
  static constexpr std::int64_t kLateUs = 20'000;
  // Without a picture shown for this long, the next one shows however late,
  // so a machine too slow for any picture on time still shows some.
  static constexpr std::int64_t kStarvedUs = 400'000;
  // The largest lead a request takes over the sound.
  static constexpr std::int64_t kMaxLeadUs = 500'000;
  // What is added to the measured times before a request, for the timer's
  // step and their spread.
  static constexpr std::int64_t kMarginUs = 10'000;

  explicit PicturePacer(std::shared_ptr<const PlaybackClock> clock) : clock_(std::move(clock)) {}

  // The device's sample rate; 0 (no device) paces nothing.
  void attach(std::uint32_t sample_rate);
  // The timeline's rate (ticks per second = num / den), from the playback step.
  void set_rate(std::int32_t num, std::int32_t den);

  // The tick to draw for a playhead at `tick`, asked at `now_us`: while the
  // sound plays, the tick heard when a picture asked now can be on screen.
  std::int64_t request(std::int64_t tick, std::int64_t now_us);

  struct Arrival {
    bool show = true;
    // When to put it on screen (process time, us); now or later.
    std::int64_t show_at_us = 0;
  };
  // A picture of `tick` drawn and ready at `now_us`.
  Arrival arrive(std::int64_t tick, std::int64_t now_us);

  // Whether drawing a picture of `tick` from `now_us`, which takes about
  // `draw_us`, can still bring it on screen in time.
  bool worth_drawing(std::int64_t tick, std::int64_t now_us, std::int64_t draw_us);

  // Whether pictures are placed by the sound now (it plays).
  bool paces();

  // A shown picture reached the screen `after_us` after it was handed over.
  void drawn(std::int64_t after_us);

  // Playback falls far behind: over the last two seconds fewer than a third
  // of the pictures came in time, or none for a second.
  bool far_behind(std::int64_t now_us);

  // The process time (us) at which `tick` is heard, seen from `now_us`; none
  // when the sound does not play.
  std::optional<std::int64_t> due_us(std::int64_t tick, std::int64_t now_us);

  // After playback stops, what to ask for so that the picture shown is the
  // playhead's and not one asked ahead: `ask` is handed the playhead tick.
  void set_settle(std::function<void(std::int64_t)> ask);
  void settle(std::int64_t tick);

  // How long a picture has taken from its request to its arrival, and from
  // its arrival to the screen (us), as now learnt.
  std::int64_t request_to_arrival_us();
  std::int64_t arrival_to_screen_us();

 private:
  bool pacing_locked();
  void renew_locked(std::int64_t now_us);
  std::optional<std::int64_t> due_locked(std::int64_t tick, std::int64_t now_us) const;
  void note_locked(std::int64_t now_us, bool shown);

  std::shared_ptr<const PlaybackClock> clock_;
  std::mutex mutex_;
  std::uint32_t sample_rate_ = 0;
  std::int32_t rate_num_ = 0, rate_den_ = 1;
  std::uint64_t generation_ = 0;
  // Learnt times (us): request to arrival, arrival to screen.
  std::int64_t cost_us_ = 50'000;
  std::int64_t screen_us_ = 15'000;
  std::int64_t last_shown_us_ = 0;
  bool asked_ahead_ = false;
  // Pictures of this playback shown and dropped.
  std::uint64_t shown_ = 0, dropped_ = 0;
  struct Asked {
    std::int64_t tick;
    std::int64_t at_us;
  };
  std::deque<Asked> asked_;
  struct Outcome {
    std::int64_t at_us;
    bool shown;
  };
  std::deque<Outcome> outcomes_;
  std::function<void(std::int64_t)> settle_;
};

}  // namespace vantrel_ui::audio
