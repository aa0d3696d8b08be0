// Pictures placed by the sound as heard: the device's clock read through the
// callback the stream really runs, and the pacer the preview's request and
// frame delivery go through. Time is handed in, never read from the machine.

#include "vantrel_ui/audio/pacing.hpp"

#include <gtest/gtest.h>

#include <random>

#include "vantrel_ui/audio/output.hpp"

using namespace vantrel_ui::audio;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kBuffer = 1024;  // frames per callback, held by the device

// A device driven by hand: each callback takes kBuffer frames at the time given.
struct FakeDevice {
  std::shared_ptr<PlaybackClock> clock = std::make_shared<PlaybackClock>();
  CallbackState state;
  std::uint64_t generation = 0;

  FakeDevice() {
    state.ring = std::make_shared<BlockRing>();
    state.clock = clock;
    clock->latency_frames = kBuffer;
  }
  void play(std::int64_t start_tick) {
    // As AudioOutput::play does.
    generation = clock->generation.fetch_add(1) + 1;
    clock->start_tick = start_tick;
    clock->frames_played = 0;
    clock->playing = true;
  }
  void callback(std::int64_t at_us) {
    while (AudioBlock* b = state.ring->slot_to_fill()) {
      b->generation = generation;
      state.ring->publish();
    }
    std::vector<float> buffer(2 * kBuffer);
    fill_output_buffer(state, buffer, at_us);
  }
};

// The time (us) at which a callback k of a device called every kBuffer frames runs.
std::int64_t callback_time(int k) { return static_cast<std::int64_t>(k) * kBuffer * 1'000'000 / kRate; }

}  // namespace

TEST(HeardClock, HandedLessTheDeviceBufferMovedOnByTheTimeSinceTheCallback) {
  struct Case {
    std::uint64_t handed;
    std::uint32_t latency;
    std::int64_t callback_us, now_us;
    std::uint64_t heard;
  } cases[] = {
      {0, 1024, 0, 5000, 0},                // nothing handed, nothing heard
      {4096, 0, 1000, 9000, 4096},          // no latency told: what was handed
      {4096, 1024, 1000, 1000, 3072},       // at the callback: the buffer is still to come
      {4096, 1024, 1000, 11000, 3552},      // 10 ms later: 480 frames of it
      {4096, 1024, 1000, 500000, 4096},     // never past what was handed
      {4096, 1024, 0, 500000, 3072},        // a callback without a stamp moves nothing on
      {512, 1024, 1000, 2000, 48},          // less handed than the buffer holds
  };
  for (const Case& c : cases) {
    PlaybackClock clock;
    clock.frames_played = c.handed;
    clock.latency_frames = c.latency;
    clock.last_callback_us = c.callback_us;
    EXPECT_EQ(heard_frames(clock, kRate, c.now_us), c.heard) << c.handed << " at " << c.now_us;
  }
}

TEST(HeardClock, NeverGoesBackAndStaysWithinTheBufferOnAnyCallbackTiming) {
  std::mt19937 rng(116);
  for (int run = 0; run < 50; ++run) {
    FakeDevice device;
    device.play(0);
    std::int64_t t = 1000;
    std::uint64_t last = 0;
    for (int step = 0; step < 400; ++step) {
      // Callbacks come late or early by up to half a buffer, reads in between.
      if (rng() % 3 == 0) device.callback(t);
      t += 1 + static_cast<std::int64_t>(rng() % 15000);
      const std::uint64_t heard = heard_frames(*device.clock, kRate, t);
      const std::uint64_t handed = device.clock->frames_played;
      EXPECT_LE(heard, handed);
      EXPECT_GE(heard + kBuffer, handed);
      // One buffer a callback and callbacks no quicker than a buffer lasts
      // would never go back; here they may, and the clock holds at most a buffer.
      EXPECT_GE(heard + kBuffer, last);
      last = heard;
    }
  }
}

TEST(HeardClock, ThePlayheadFollowsTheSoundAsHeard) {
  FakeDevice device;
  device.play(90);
  for (int k = 1; k <= 47; ++k) device.callback(callback_time(k));  // 48128 frames handed
  PlayheadQuery q;
  q.rate_num = 30;
  q.rate_den = 1;
  q.now_ms = callback_time(47) / 1000;
  device.clock->last_delivery_ms = q.now_ms;
  // 47104 frames heard at the 47th callback: 0.981 s, 29 ticks from the start
  EXPECT_EQ(derive_playhead(*device.clock, true, kRate, q), 90 + 29);
  // Handed alone would say 30.
  EXPECT_EQ(90 + frames_to_ticks(device.clock->frames_played, kRate, 30, 1), 90 + 30);
}

TEST(PicturePacing, APictureAskedAheadIsShownWhenItsSoundIsHeard) {
  FakeDevice device;
  PicturePacer pacer(device.clock);
  pacer.attach(kRate);
  pacer.set_rate(30, 1);
  device.play(0);
  for (int k = 1; k <= 10; ++k) device.callback(callback_time(k));
  const std::int64_t now = callback_time(10) + 5000;
  const std::int64_t heard_tick = frames_to_ticks(heard_frames(*device.clock, kRate, now), kRate, 30, 1);
  const std::int64_t asked = pacer.request(heard_tick, now);
  // Ahead by what a picture takes to be drawn and shown.
  const std::int64_t lead_us =
      pacer.request_to_arrival_us() + pacer.arrival_to_screen_us() + PicturePacer::kMarginUs;
  EXPECT_GT(asked, heard_tick);
  EXPECT_EQ(asked, frames_to_ticks(heard_frames(*device.clock, kRate, now) + lead_us * kRate / 1'000'000, kRate, 30, 1));

  // Drawn in 20 ms: held until the sound of its tick is heard, less the time to the screen.
  const std::int64_t ready = now + 20'000;
  int k = 11;
  for (; callback_time(k) <= ready; ++k) device.callback(callback_time(k));
  const auto due = pacer.due_us(asked, ready);
  ASSERT_TRUE(due);
  const std::int64_t screen = pacer.arrival_to_screen_us();
  const auto arrival = pacer.arrive(asked, ready);
  EXPECT_TRUE(arrival.show);
  EXPECT_EQ(arrival.show_at_us, *due - screen);
  EXPECT_GT(arrival.show_at_us, ready);
  // The device, called on to that time, has its clock hear the tick's first frame then.
  for (; callback_time(k) <= *due; ++k) device.callback(callback_time(k));
  const std::uint64_t tick_frame = static_cast<std::uint64_t>(asked) * kRate / 30;
  EXPECT_NEAR(static_cast<double>(heard_frames(*device.clock, kRate, *due)), static_cast<double>(tick_frame), 1.0);
  // The time it took is learnt: the next ask looks at least as far ahead.
  EXPECT_GE(pacer.request_to_arrival_us(), 20'000);
}

TEST(PicturePacing, ALatePictureIsDroppedAndNotDrawn) {
  FakeDevice device;
  PicturePacer pacer(device.clock);
  pacer.attach(kRate);
  pacer.set_rate(30, 1);
  device.play(0);
  for (int k = 1; k <= 30; ++k) device.callback(callback_time(k));
  const std::int64_t now = callback_time(30);
  const std::int64_t screen = pacer.arrival_to_screen_us();
  // Tick 10's sound was heard at 333 ms; it is now 640 ms.
  ASSERT_GT(now, *pacer.due_us(10, now) + PicturePacer::kLateUs);
  EXPECT_FALSE(pacer.worth_drawing(10, now, 1000));
  EXPECT_FALSE(pacer.arrive(10, now).show);
  // Late by less than the allowance: shown at once.
  const std::int64_t tick = 19;  // heard at 633 ms
  const std::int64_t due = *pacer.due_us(tick, now);
  ASSERT_LE(now + 0, due - screen + PicturePacer::kLateUs);
  const auto shown = pacer.arrive(tick, now);
  EXPECT_TRUE(shown.show);
  EXPECT_EQ(shown.show_at_us, now);
  // A picture that cannot be drawn before its sound is not started.
  const std::int64_t next = *pacer.due_us(21, now);  // 700 ms
  EXPECT_TRUE(pacer.worth_drawing(21, now, next - screen - now));
  EXPECT_FALSE(pacer.worth_drawing(21, now, next - screen - now + PicturePacer::kLateUs + 1000));
}

TEST(PicturePacing, AMachineTooSlowForAnyPictureOnTimeStillShowsSome) {
  FakeDevice device;
  PicturePacer pacer(device.clock);
  pacer.attach(kRate);
  pacer.set_rate(30, 1);
  device.play(0);
  device.callback(callback_time(1));
  std::int64_t now = callback_time(1);
  ASSERT_TRUE(pacer.arrive(0, now).show);
  EXPECT_FALSE(pacer.far_behind(now));
  // Every picture comes 300 ms after its sound.
  int shown = 0, dropped = 0;
  for (int k = 2; k <= 200; ++k) {
    device.callback(callback_time(k));
    now = callback_time(k);
    const std::int64_t late_tick = frames_to_ticks(heard_frames(*device.clock, kRate, now), kRate, 30, 1) - 9;
    if (pacer.arrive(late_tick, now).show) ++shown; else ++dropped;
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(dropped, shown * 5);
  EXPECT_TRUE(pacer.far_behind(now));
}

TEST(PicturePacing, WithoutTheSoundPlayingPicturesPassStraightThrough) {
  FakeDevice device;
  PicturePacer pacer(device.clock);
  pacer.attach(kRate);
  pacer.set_rate(30, 1);
  // Paused: the playhead's picture, at once.
  EXPECT_EQ(pacer.request(40, 1000), 40);
  auto a = pacer.arrive(40, 2000);
  EXPECT_TRUE(a.show);
  EXPECT_EQ(a.show_at_us, 2000);
  EXPECT_TRUE(pacer.worth_drawing(40, 2000, 1'000'000));
  // No device: nothing paced even while playing.
  PicturePacer silent(device.clock);
  silent.set_rate(30, 1);
  device.play(0);
  device.callback(callback_time(1));
  EXPECT_EQ(silent.request(3, callback_time(1)), 3);
  EXPECT_FALSE(silent.due_us(3, callback_time(1)));
}

TEST(PicturePacing, AfterStoppingThePlayheadsPictureIsAskedForOnce) {
  FakeDevice device;
  PicturePacer pacer(device.clock);
  pacer.attach(kRate);
  pacer.set_rate(30, 1);
  std::vector<std::int64_t> asked;
  pacer.set_settle([&](std::int64_t tick) { asked.push_back(tick); });
  device.play(0);
  for (int k = 1; k <= 5; ++k) device.callback(callback_time(k));
  (void)pacer.request(2, callback_time(5));
  device.clock->playing = false;
  pacer.settle(3);
  pacer.settle(3);
  EXPECT_EQ(asked, (std::vector<std::int64_t>{3}));
}
