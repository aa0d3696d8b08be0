/*
 * Checks audio output at two levels without real hardware. The DeviceCallback tests queue
 * hand-made blocks in a ring, set the clock's flags directly and call fill_output_buffer, then
 * compare the samples and counters it leaves behind. The other tests start an AudioOutput on a
 * FakeAudioHost and watch the clock, the captured log and whether the stream is still alive. The
 * two levels meet in the clock's generation: play and scrub raise it, and the callback skips
 * blocks stamped with an older one.
 */
#include "vantrel_ui/audio/output.hpp"

#include <gtest/gtest.h>

#include "vantrel_common/log.hpp"

using namespace vantrel_ui::audio;

namespace {

// Each call makes a new ring and clock, so no queued block, flag or count carries over from one
// case to the next.
CallbackState callback_state(std::uint16_t channels) {
  CallbackState s;
  s.ring = std::make_shared<BlockRing>();
  s.clock = std::make_shared<PlaybackClock>();
  s.channels = channels;
  return s;
}

// Queues a block whose frame i holds (L, R) = (base + i, -(base + i)) scaled small.
void queue_block(BlockRing& ring, std::uint64_t generation, float base) {
  // The slot is filled and stamped before publish() hands it to the reader. The ASSERT below
  // leaves only this helper on a full ring; the calling test runs on.
  AudioBlock* b = ring.slot_to_fill();
  ASSERT_NE(b, nullptr);
  for (std::size_t i = 0; i < kBlockFrames; ++i) {
    b->samples[2 * i] = (base + static_cast<float>(i)) * 1e-4f;
    b->samples[2 * i + 1] = -(base + static_cast<float>(i)) * 1e-4f;
  }
  b->generation = generation;
  ring.publish();
}

}  // namespace

TEST(DeviceCallback, SilentWhenNeitherPlayingNorScrubbing) {
  auto st = callback_state(2);
  // Base 1 makes every queued left sample non-zero and the buffer starts at 7, so zeros can only
  // come from the callback writing silence.
  queue_block(*st.ring, 0, 1);
  std::vector<float> buf(64, 7.0f);
  fill_output_buffer(st, buf);
  for (float v : buf) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(st.clock->frames_played, 0u);
  EXPECT_EQ(st.clock->underruns, 0u);
}

TEST(DeviceCallback, StereoCopiesCountsFramesAndSkipsOldGenerations) {
  auto st = callback_state(2);
  st.clock->playing = true;
  st.clock->generation = 2;
  queue_block(*st.ring, 1, 5000);  // an older request: never heard
  queue_block(*st.ring, 2, 0);
  // Ten stereo frames: frame 9 sits at indices 18 and 19 and holds 9e-4 and -9e-4. Had the older
  // block been played, buf[0] would be 0.5.
  std::vector<float> buf(2 * 10);
  fill_output_buffer(st, buf);
  EXPECT_FLOAT_EQ(buf[0], 0.0f);
  EXPECT_FLOAT_EQ(buf[2 * 9], 9e-4f);
  EXPECT_FLOAT_EQ(buf[2 * 9 + 1], -9e-4f);
  EXPECT_EQ(st.clock->frames_played, 10u);
  EXPECT_EQ(st.clock->underruns, 0u);
  EXPECT_GT(st.clock->last_delivery_ms.load(), -1);
  // the rest of the block continues where the last call stopped
  fill_output_buffer(st, buf);
  EXPECT_FLOAT_EQ(buf[0], 10e-4f);
}

TEST(DeviceCallback, StarvedCallbackPlaysWhatItHasAndCountsOneUnderrun) {
  auto st = callback_state(2);
  st.clock->playing = true;
  queue_block(*st.ring, 0, 0);
  // Asks for 100 frames more than the single queued block holds. Only the real frames count as
  // played, and the shortfall is one underrun per callback, not one per missing frame.
  std::vector<float> buf(2 * (kBlockFrames + 100), 3.0f);
  fill_output_buffer(st, buf);
  EXPECT_EQ(st.clock->frames_played, kBlockFrames);
  EXPECT_EQ(st.clock->underruns, 1u);
  EXPECT_EQ(buf[2 * kBlockFrames], 0.0f);  // the starved tail is silent
}

TEST(DeviceCallback, ScrubSoundsButCountsNothing) {
  auto st = callback_state(2);
  st.clock->scrubbing = true;
  queue_block(*st.ring, 0, 1);
  // Eight frames more than are queued: the same shortage that counts as an underrun while playing.
  std::vector<float> buf(2 * (kBlockFrames + 8));
  fill_output_buffer(st, buf);
  EXPECT_NE(buf[0], 0.0f);
  EXPECT_EQ(st.clock->frames_played, 0u);
  EXPECT_EQ(st.clock->underruns, 0u);
}

TEST(DeviceCallback, ChannelLayouts) {
  {
    auto st = callback_state(1);  // mono hears (L + R) / 2
    st.clock->playing = true;
    // Only frame 0 is written, so only buf[0] is checked: (0.5 + 0.25) / 2 = 0.375.
    auto* b = st.ring->slot_to_fill();
    b->samples[0] = 0.5f;
    b->samples[1] = 0.25f;
    st.ring->publish();
    std::vector<float> buf(4);
    fill_output_buffer(st, buf);
    EXPECT_FLOAT_EQ(buf[0], 0.375f);
  }
  {
    auto st = callback_state(6);  // L and R first, silence on the others
    st.clock->playing = true;
    queue_block(*st.ring, 0, 100);
    std::vector<float> buf(6 * 4, 9.0f);
    fill_output_buffer(st, buf);
    // With six channels, frame 1 starts at index 6 and carries 100 + 1, scaled to 101e-4.
    EXPECT_FLOAT_EQ(buf[6], 101e-4f);
    EXPECT_FLOAT_EQ(buf[7], -101e-4f);
    for (int c = 2; c < 6; ++c) EXPECT_EQ(buf[6 + c], 0.0f);
    EXPECT_EQ(st.clock->frames_played, 4u);
  }
  {
    auto st = callback_state(6);  // a buffer shorter than one frame stays silent
    st.clock->playing = true;
    queue_block(*st.ring, 0, 1);
    std::vector<float> buf(5, 9.0f);
    fill_output_buffer(st, buf);
    for (float v : buf) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(st.clock->frames_played, 0u);
    EXPECT_EQ(st.clock->underruns, 0u);
  }
}

TEST(AudioOutputStart, WithoutDeviceRunsSilentOnWallTime) {
  FakeAudioHost host;
  host.has_device = false;
  // Must exist before start(), which logs the warning while it runs.
  vantrel_common::log::Capture capture;
  auto out = AudioOutput::start(host);
  EXPECT_FALSE(out.has_device());
  EXPECT_EQ(out.sample_rate(), 0u);
  EXPECT_TRUE(capture.contains(
      "WARN vantrel_ui::audio: audio output unavailable, playback clock falls back to wall time: no default output device"));
  out.play(300);  // the clock's flags still follow
  EXPECT_TRUE(out.clock().playing);
  EXPECT_EQ(out.clock().start_tick, 300);
  out.stop();
  EXPECT_FALSE(out.clock().playing);
  // Read after play and stop, so the comparison below isolates what scrub does.
  const auto gen = out.clock().generation.load();
  out.scrub(10);  // nothing at all without a device
  EXPECT_EQ(out.clock().generation, gen);
  EXPECT_FALSE(out.clock().scrubbing);
}

TEST(AudioOutputStart, FailuresOfTheDeviceAreReportedAndSilent) {
  // Each case breaks one stage of opening the device; the lambdas capture nothing, so they convert
  // to plain function pointers.
  struct Case {
    const char* why;
    void (*setup)(FakeAudioHost&);
    const char* text;
  } cases[] = {
      {"format", [](FakeAudioHost& h) { h.config.format = SampleFormat::I16; }, "default output format I16 is not f32"},
      {"config", [](FakeAudioHost& h) { h.config_error = "no config"; }, "no config"},
      {"build", [](FakeAudioHost& h) { h.build_error = "cannot build"; }, "cannot build"},
      {"play", [](FakeAudioHost& h) { h.play_error = "cannot start"; }, "cannot start"},
  };
  for (const auto& c : cases) {
    FakeAudioHost host;
    c.setup(host);
    vantrel_common::log::Capture capture;
    auto out = AudioOutput::start(host);
    EXPECT_FALSE(out.has_device()) << c.why;
    EXPECT_TRUE(capture.contains(std::string("playback clock falls back to wall time: ") + c.text)) << c.why;
    // Checked while `out` is still in scope, so the stream must be gone because start failed, not
    // because the handle was destroyed.
    EXPECT_FALSE(host.stream_alive()) << c.why;
  }
}

TEST(AudioOutputStart, ReadyDeviceLogsAndStreamErrorMarksTheDeviceLost) {
  FakeAudioHost host;
  host.config.sample_rate = 44100;
  host.config.channels = 2;
  vantrel_common::log::Capture capture;
  {
    auto out = AudioOutput::start(host);
    ASSERT_TRUE(out.has_device());
    EXPECT_EQ(out.sample_rate(), 44100u);
    EXPECT_TRUE(capture.contains("INFO vantrel_ui::audio: audio output ready sample_rate=44100 device_channels=2"));
    host.fail("device unplugged");
    EXPECT_TRUE(capture.contains("WARN vantrel_ui::audio: audio stream error: device unplugged"));
    EXPECT_TRUE(out.clock().device_lost);
    auto c = out.clone();
    // Losing the device is flagged on the shared clock; has_device() stays true, even on a clone
    // made afterwards.
    EXPECT_TRUE(c.has_device());
    EXPECT_EQ(&c.clock(), &out.clock());
  }
  EXPECT_FALSE(host.stream_alive());  // dropping the owning handle stops the device
}

TEST(AudioOutputOps, PlayStopScrubUpdateTheClock) {
  FakeAudioHost host;
  auto out = AudioOutput::start(host);
  ASSERT_TRUE(out.has_device());
  out.play(90);
  // The new generation makes blocks queued for an earlier request stale.
  EXPECT_EQ(out.clock().generation, 1u);
  EXPECT_TRUE(out.clock().playing);
  EXPECT_FALSE(out.clock().scrubbing);
  EXPECT_EQ(out.clock().start_tick, 90);
  out.stop();
  EXPECT_EQ(out.clock().generation, 1u);  // stop starts no new generation
  EXPECT_FALSE(out.clock().playing);
  out.scrub(5);
  EXPECT_EQ(out.clock().generation, 2u);
  EXPECT_TRUE(out.clock().scrubbing);
  EXPECT_EQ(out.clock().start_tick, 90);  // a scrub leaves the playback start alone
}
