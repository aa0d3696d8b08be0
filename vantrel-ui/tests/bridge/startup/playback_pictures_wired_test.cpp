// Pictures in playback as start-up wires them: the preview worker hands each
// drawn picture to its port, which asks the sound's pacer whether it is worth
// drawing, drops one late for its sound, holds one early until its sound is
// heard, and has a playing picture drawn no larger than the preview shows it
// (a still one at up to twice that). The sound is a device driven by hand; the pictures' due
// times are hundreds of milliseconds apart, far beyond the test's own steps.

#include "wired_fixture.hpp"

#include "vantrel_ui/audio/device.hpp"
#include "vantrel_ui/audio/output.hpp"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace vantrel_ui {
namespace {

constexpr std::uint32_t kRate = 48000;

class PlaybackPicturesWired : public testing::WiredFixture {
 protected:
  PlaybackPicturesWired() : WiredFixture("playback-pictures-wired") {}

  // The port posts through the globals' event loop, which the set-up makes.
  void SetUp() override {
    WiredFixture::SetUp();
    port = startup::ui_port(g, output, tiles);
  }

  // Plays from tick 0 and hands the device `frames` frames of sound; with no
  // latency told, that much is heard from the last callback on.
  void play_and_hand(std::uint64_t frames) {
    output->pacer().set_rate(30, 1);
    output->play(0);
    QElapsedTimer waited;
    waited.start();
    while (output->clock().frames_played.load() < frames && waited.elapsed() < 20'000) {
      // The mixer fills its blocks on its own thread: an underrun hands none.
      const std::uint64_t before = output->clock().frames_played.load();
      (void)host.pull(2 * 480);
      if (output->clock().frames_played.load() == before) QTest::qWait(1);
    }
    ASSERT_GE(output->clock().frames_played.load(), frames);
  }

  static preview_worker::PreviewFrame picture(std::int64_t tick, std::uint8_t grey) {
    return preview_worker::PreviewFrame{std::vector<std::uint8_t>{grey, grey, grey, 255, grey, grey, grey, 255,
                                                                  grey, grey, grey, 255, grey, grey, grey, 255},
                                        2, 2, tick};
  }

  int shown_grey() {
    QCoreApplication::processEvents();
    const QImage& frame = g.preview_state()->frame();
    return frame.isNull() ? -1 : qRed(frame.pixel(0, 0));
  }

  audio::FakeAudioHost host;
  std::shared_ptr<audio::AudioOutput> output = std::make_shared<audio::AudioOutput>(audio::AudioOutput::start(host));
  std::shared_ptr<preview_worker::UiPort> port;
};

TEST_F(PlaybackPicturesWired, APictureLateForItsSoundIsNeitherDrawnNorShownAndAnEarlyOneWaitsForIt) {
  ASSERT_TRUE(output->has_device());
  // One second handed: tick 30's sound is being heard.
  ASSERT_NO_FATAL_FAILURE(play_and_hand(kRate));
  const std::uint64_t handed = output->clock().frames_played.load();
  const std::int64_t heard_tick = static_cast<std::int64_t>(handed * 30 / kRate);

  // Tick 3's sound was heard most of a second ago.
  EXPECT_FALSE(port->frame_worth_drawing(3, 1000));
  EXPECT_EQ(port->show_preview_frame(picture(3, 40)), std::nullopt);
  EXPECT_EQ(shown_grey(), -1) << "a late picture reached the screen";

  // A picture due in 0.8 s is worth drawing if drawing takes less than that.
  const std::int64_t ahead = heard_tick + 24;
  EXPECT_TRUE(port->frame_worth_drawing(ahead, 10'000));
  EXPECT_FALSE(port->frame_worth_drawing(ahead, 2'000'000));
  // Drawn now, it waits for its sound: not on screen at once, on screen later.
  EXPECT_EQ(port->show_preview_frame(picture(ahead, 200)), std::nullopt);
  EXPECT_EQ(shown_grey(), -1) << "an early picture was shown before its sound";
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown_grey() == 200; }, 5000));

  // Stopped: pictures pass straight through, whatever their tick.
  output->stop();
  EXPECT_TRUE(port->frame_worth_drawing(3, 2'000'000));
  EXPECT_EQ(port->show_preview_frame(picture(3, 90)), std::nullopt);
  EXPECT_EQ(shown_grey(), 90);
}

TEST_F(PlaybackPicturesWired, APlayingPictureIsDrawnForItsBoxAndAStillOneAtUpToTwiceIt) {
  using Box = std::pair<std::uint32_t, std::uint32_t>;
  ASSERT_TRUE(output->has_device());
  EXPECT_EQ(port->preview_box(), (Box{0, 0})) << "no box shown yet";
  g.preview_state()->set_shown_box(640, 360);
  EXPECT_EQ(port->preview_box(), (Box{1280, 720}));
  ASSERT_NO_FATAL_FAILURE(play_and_hand(4800));
  ASSERT_TRUE(output->pacer().paces());
  EXPECT_EQ(port->preview_box(), (Box{640, 360}));
  g.preview_state()->set_shown_box(480, 270);
  EXPECT_EQ(port->preview_box(), (Box{480, 270}));
  output->stop();
  EXPECT_EQ(port->preview_box(), (Box{960, 540}));
}

}  // namespace
}  // namespace vantrel_ui
