#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "vantrel_common/log.hpp"
#include "vantrel_decoder/audio/playback.hpp"
#include "vantrel_models/clip.hpp"
#include "vantrel_ui/audio/output.hpp"
#include "vantrel_ui/audio/span_cache.hpp"

using namespace vantrel_ui::audio;
using namespace std::chrono_literals;
namespace vm = vantrel_models;

namespace {

// Sound whose every frame tells where it came from: frame f of a file holds
// (L, R) = (level * w(f), -level * w(f)), w(f) = (f % 1000 + 1) / 1000.
float wave(std::int64_t f) { return static_cast<float>(f % 1000 + 1) / 1000.0f; }

struct FakeMedia final : MixerMedia {
  struct Log {
    std::mutex mutex;
    std::vector<std::int64_t> seeks;
    int opens = 0;
    int renders = 0;
  };
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::map<std::string, float> levels;             // file -> level; missing files fail to open
  std::map<std::string, std::int64_t> first_frame;  // audio that starts late
  std::chrono::milliseconds render_delay{0};
  bool render_fails = false;
  bool nan_sound = false;

  class Source final : public MixSource {
   public:
    Source(float level, std::int64_t first, std::shared_ptr<Log> log, bool nan)
        : level_(level), first_(first), log_(std::move(log)), nan_(nan) {}
    std::optional<std::int64_t> position() const override { return pos_; }
    vantrel_common::Result<void, std::string> seek(std::int64_t f) override {
      {
        std::lock_guard l(log_->mutex);
        log_->seeks.push_back(f);
      }
      pos_ = std::max(f, first_);
      return {};
    }
    vantrel_common::Result<std::size_t, std::string> read(std::span<float> buf) override {
      const std::size_t n = buf.size() / 2;
      for (std::size_t i = 0; i < n; ++i) {
        const float v = nan_ ? NAN : level_ * wave(pos_ + static_cast<std::int64_t>(i));
        buf[2 * i] = v;
        buf[2 * i + 1] = -v;
      }
      pos_ += static_cast<std::int64_t>(n);
      return n;
    }

   private:
    float level_;
    std::int64_t first_;
    std::int64_t pos_ = 0;
    std::shared_ptr<Log> log_;
    bool nan_;
  };

  vantrel_common::Result<std::unique_ptr<MixSource>, std::string> open(const std::filesystem::path& p,
                                                                       std::uint32_t) override {
    std::lock_guard l(log->mutex);
    ++log->opens;
    auto it = levels.find(p.string());
    if (it == levels.end()) return vantrel_common::Err{"could not open " + p.string()};
    const auto ff = first_frame.count(p.string()) ? first_frame.at(p.string()) : 0;
    return std::unique_ptr<MixSource>(std::make_unique<Source>(it->second, ff, log, nan_sound));
  }

  vantrel_common::Result<std::vector<float>, std::string> render_span(const SpanKey& k, std::uint32_t) override {
    {
      std::lock_guard l(log->mutex);
      ++log->renders;
    }
    std::this_thread::sleep_for(render_delay);
    if (render_fails) return vantrel_common::Err{std::string("stretch failed")};
    std::vector<float> out(2 * static_cast<std::size_t>(k.output_frames), 0.5f);
    return out;
  }
};

AudioMixClip clip(const char* path, std::int64_t start, std::int64_t end) {
  AudioMixClip c;
  c.path = path;
  c.timeline_start = start;
  c.timeline_end = end;
  c.source_rate = {48000, 1};
  c.source_duration = end - start;
  return c;
}

// Pulls device buffers until `frames` frames of the current request have come
// out; a pull that finds the ring empty (the clock counts an underrun or, while
// scrubbing, nothing) is retried after a moment, so only rendered sound is kept.
std::vector<float> pull_frames(FakeAudioHost& host, const PlaybackClock& clock, std::size_t frames,
                               std::chrono::milliseconds limit = 3000ms) {
  std::vector<float> out;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (out.size() < 2 * frames && std::chrono::steady_clock::now() < deadline) {
    const auto before = clock.frames_played.load();
    const auto starved = clock.underruns.load();
    auto buf = host.pull(2 * 256);
    if (clock.playing.load()) {
      const auto got = clock.frames_played.load() - before;
      buf.resize(2 * got);
      if (clock.underruns.load() != starved || got == 0) std::this_thread::sleep_for(1ms);
    }
    out.insert(out.end(), buf.begin(), buf.end());
  }
  out.resize(2 * frames);
  return out;
}

// Waits until the mixer has queued at least n blocks.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 3000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return pred();
}

struct Rig {
  FakeAudioHost host;
  std::shared_ptr<FakeMedia> media = std::make_shared<FakeMedia>();
  std::optional<AudioOutput> out;
  void start(std::size_t budget = kRenderedSpanBudget) {
    host.config.sample_rate = 48000;
    out.emplace(AudioOutput::start(host, MixerOptions{media, budget}));
  }
};

}  // namespace

TEST(Mixer, PlayStartsAtTheTicksFrameAndMixesWithGain) {
  Rig rig;
  rig.media->levels["a.wav"] = 0.5f;
  rig.start();
  // 30 ticks per second: tick 90 is 3 s = frame 144000.
  auto a = clip("a.wav", 0, 300);  // 10 s
  a.source_rate = {30, 1};
  a.source_start = 0;
  a.fade_in = 30;  // 1 s fade in
  a.volume = vm::ScalarParam::keyframed({{0, 1.0f, vm::Easing::linear()}, {300, 0.0f, vm::Easing::linear()}});
  rig.out->set_mix({a}, {30, 1});
  rig.out->play(90);
  const auto got = pull_frames(rig.host, rig.out->clock(), 2048);
  {
    std::lock_guard l(rig.media->log->mutex);
    ASSERT_FALSE(rig.media->log->seeks.empty());
    EXPECT_EQ(rig.media->log->seeks.front(), 144000);
  }
  // reference: the volume's keyframe ticks in frames, the same gain function
  vm::ScalarParam vol = vm::ScalarParam::keyframed({{0, 1.0f, vm::Easing::linear()}, {480000, 0.0f, vm::Easing::linear()}});
  for (std::size_t i = 0; i < 2048; i += 97) {
    const std::int64_t local = 144000 + static_cast<std::int64_t>(i);
    const float g = vm::clip_gain_at(local, 480000, vol, 48000, 0);
    EXPECT_NEAR(got[2 * i], 0.5f * wave(local) * g, 1e-6) << i;
    EXPECT_NEAR(got[2 * i + 1], -0.5f * wave(local) * g, 1e-6) << i;
  }
  EXPECT_GE(rig.out->clock().frames_played.load(), 2048u);
}

// A mix and a play or scrub that reach the mixer together are one batch: the
// mix is in force before the tick is converted, so the first block starts at
// the tick's frame under the mix's rate, not at frame 0 as before any mix.
// Both commands wait in the channel before the thread starts, so its first
// wake always takes them together.
TEST(Mixer, PlayOrScrubAfterAMixInTheSameBatchUsesTheMixRate) {
  const std::pair<const char*, AudioCommand> cases[] = {{"play", Play{91, 7}}, {"scrub", Scrub{91, 7}}};
  for (const auto& [name, command] : cases) {
    SCOPED_TRACE(name);
    auto media = std::make_shared<FakeMedia>();
    media->levels["a.wav"] = 1.0f;
    auto a = clip("a.wav", 0, 300);  // 10 s at 30 ticks per second
    a.source_rate = {30, 1};
    BlockRing ring;
    PlaybackClock clock;
    std::optional<vantrel_common::Sender<AudioCommand>> commands;
    auto [tx, rx] = vantrel_common::unbounded_channel<AudioCommand>();
    commands.emplace(std::move(tx));
    ASSERT_TRUE(commands->send(SetMix{{a}, {30, 1}}));
    ASSERT_TRUE(commands->send(command));
    std::thread mixer([&ring, &clock, media, rx = std::move(rx)]() mutable {
      mixer_thread(std::move(rx), ring, clock, 48000, MixerOptions{media});
    });
    const bool rendered = eventually([&] { return ring.queued() > 0; });
    commands.reset();  // the mixer ends once every sender is gone
    mixer.join();
    ASSERT_TRUE(rendered);
    // Tick 91 at 30 per second is frame 145600 at 48 kHz.
    ASSERT_FALSE(media->log->seeks.empty());
    EXPECT_EQ(media->log->seeks.front(), 145600);
    const AudioBlock* first = ring.front();
    EXPECT_EQ(first->generation, 7u);
    EXPECT_NEAR(first->samples[0], wave(145600), 1e-6);
    EXPECT_NEAR(first->samples[1], -wave(145600), 1e-6);
  }
}

TEST(Mixer, ClipStartingInsideABlockAndLateAudio) {
  Rig rig;
  rig.media->levels["a.wav"] = 1.0f;
  rig.media->first_frame["a.wav"] = 10;  // the file's audio begins 10 frames late
  rig.start();
  rig.out->set_mix({clip("a.wav", 1000, 1500)}, {48000, 1});
  rig.out->play(0);
  const auto got = pull_frames(rig.host, rig.out->clock(), 1600);
  for (int f = 0; f < 1010; ++f) ASSERT_EQ(got[2 * f], 0.0f) << f;
  EXPECT_NEAR(got[2 * 1010], wave(10), 1e-6);
  EXPECT_NEAR(got[2 * 1499], wave(499), 1e-6);
  EXPECT_EQ(got[2 * 1500], 0.0f);
}

TEST(Mixer, OverlappingClipsClipHardAndNanBecomesSilence) {
  Rig rig;
  rig.media->levels["a.wav"] = 1.0f;
  rig.media->levels["b.wav"] = 1.0f;
  rig.start();
  rig.out->set_mix({clip("a.wav", 0, 48000), clip("b.wav", 0, 48000)}, {48000, 1});
  rig.out->play(0);
  const auto got = pull_frames(rig.host, rig.out->clock(), 1024);
  EXPECT_EQ(got[2 * 999], 1.0f);  // 2 * 1.0 clamped
  EXPECT_EQ(got[2 * 999 + 1], -1.0f);
  for (float v : got) ASSERT_LE(std::fabs(v), 1.0f);

  Rig nan;
  nan.media->levels["n.wav"] = 1.0f;
  nan.media->nan_sound = true;
  nan.start();
  nan.out->set_mix({clip("n.wav", 0, 48000)}, {48000, 1});
  nan.out->play(0);
  for (float v : pull_frames(nan.host, nan.out->clock(), 1024)) ASSERT_EQ(v, 0.0f);
}

TEST(Mixer, ScrubRendersExactlyFourBlocks) {
  Rig rig;
  rig.media->levels["a.wav"] = 1.0f;
  rig.start();
  rig.out->set_mix({clip("a.wav", 0, 480000)}, {48000, 1});
  // The fake device is not pulled yet: the ring fills with the scrub's blocks only.
  rig.out->scrub(4800);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard l(rig.media->log->mutex);
    return rig.media->log->seeks.size() >= 4;
  }));
  std::this_thread::sleep_for(50ms);
  {
    std::lock_guard l(rig.media->log->mutex);
    ASSERT_EQ(rig.media->log->seeks.size(), 4u);
    EXPECT_EQ(rig.media->log->seeks[0], 4800);
    EXPECT_EQ(rig.media->log->seeks[3], 4800 + 3 * 1024);
  }
  const auto got = pull_frames(rig.host, rig.out->clock(), 4096, 500ms);
  EXPECT_NEAR(got[0], wave(4800), 1e-6);
  EXPECT_EQ(rig.out->clock().frames_played, 0u);
  EXPECT_EQ(rig.out->clock().underruns, 0u);  // the snippet's end is not a starvation
}

TEST(Mixer, SlowRenderingNeverStarvesTheDevice) {
  Rig rig;
  rig.media->levels["a.wav"] = 0.25f;
  rig.media->render_delay = 400ms;
  rig.start();
  auto slow = clip("s.wav", 0, 480000);
  slow.retimed = true;
  slow.pitch_ratio = 1.0f;
  rig.out->set_mix({clip("a.wav", 0, 480000), slow}, {48000, 1});
  rig.out->play(0);
  // While the retimed clip is being rendered, the direct clip keeps sounding.
  const auto early = pull_frames(rig.host, rig.out->clock(), 2048, 300ms);
  EXPECT_NEAR(early[2 * 100], 0.25f * wave(100), 1e-6);
  // Once rendered, the retimed clip joins the mix.
  ASSERT_TRUE(eventually([&] {
    auto buf = rig.host.pull(2 * 256);
    return !buf.empty() && buf[0] > 0.5f;
  }));
}

TEST(Mixer, FailedOpenIsLoggedOncePerMix) {
  Rig rig;
  rig.start();
  vantrel_common::log::Capture capture;
  auto count = [&] {
    int n = 0;
    for (const auto& l : capture.lines()) n += l.find("audio open failed: could not open missing.wav") != std::string::npos;
    return n;
  };
  rig.out->set_mix({clip("missing.wav", 0, 480000)}, {48000, 1});
  rig.out->play(0);
  ASSERT_TRUE(eventually([&] { return count() >= 1; }, 10000ms));
  pull_frames(rig.host, rig.out->clock(), 4096);  // many more blocks of the same mix
  EXPECT_EQ(count(), 1);
  rig.out->set_mix({clip("missing.wav", 0, 480000)}, {48000, 1});  // a new mix tries again
  ASSERT_TRUE(eventually([&] { return count() >= 2; }, 10000ms));
  pull_frames(rig.host, rig.out->clock(), 4096);
  EXPECT_EQ(count(), 2);
}

TEST(Mixer, FailedRenderIsLoggedAndTheClipStaysSilent) {
  Rig rig;
  rig.media->render_fails = true;
  rig.start();
  vantrel_common::log::Capture capture;
  auto c = clip("d.wav", 0, 48000);
  c.denoise = true;
  rig.out->set_mix({c}, {48000, 1});
  rig.out->play(0);
  ASSERT_TRUE(eventually([&] { return capture.contains("audio render failed: stretch failed path=d.wav"); }));
  for (float v : pull_frames(rig.host, rig.out->clock(), 2048)) ASSERT_EQ(v, 0.0f);
  std::lock_guard l(rig.media->log->mutex);
  EXPECT_EQ(rig.media->log->renders, 1);  // not retried within the same mix
}

TEST(SpanCache, EvictsLeastRecentlyUsedBeyondTheBudget) {
  auto key = [](std::int64_t start) {
    SpanKey k;
    k.path = "d.wav";
    k.source_start_frame = start;
    k.output_frames = 100;
    return k;
  };
  auto buf = [] { return std::make_shared<const std::vector<float>>(200, 0.5f); };  // 800 bytes
  SpanCache cache(2 * 800);
  cache.put(key(0), buf());
  cache.put(key(1), buf());
  ASSERT_NE(cache.get(key(0)), nullptr);  // 0 is now the most recently used
  cache.put(key(2), buf());
  EXPECT_EQ(cache.bytes(), 1600u);
  EXPECT_EQ(cache.get(key(1)), nullptr);
  EXPECT_NE(cache.get(key(0)), nullptr);
  EXPECT_NE(cache.get(key(2)), nullptr);
  // a single rendering larger than the budget is still kept while it is the newest
  cache.put(key(3), std::make_shared<const std::vector<float>>(1000, 0.f));
  EXPECT_NE(cache.get(key(3)), nullptr);
  EXPECT_EQ(cache.bytes(), 4000u);
  cache.retain_if([&](const SpanKey& k) { return k == key(0); });
  EXPECT_EQ(cache.bytes(), 0u);
}

TEST(Mixer, RealMediaWithVolumeAndFadesMatchesAReference) {
  const std::string path = std::string(VANTREL_TEST_MEDIA_DIR) + "/tone_stereo_48000.wav";
  FakeAudioHost host;
  host.config.sample_rate = 48000;
  auto out = AudioOutput::start(host);  // the decoder's own media services
  auto c = clip(path.c_str(), 0, 48000);
  c.fade_in = 4800;
  c.fade_out = 9600;
  c.volume = vm::ScalarParam::keyframed({{0, 0.8f, vm::Easing::ease_in()}, {48000, 0.2f, vm::Easing::linear()}});
  out.set_mix({c}, {48000, 1});
  out.play(0);
  const auto got = pull_frames(host, out.clock(), 48000, 10000ms);

  auto src = vantrel_decoder::audio::playback::open_audio_source(path, 48000);
  ASSERT_TRUE(src);
  std::vector<float> ref(2 * 48000);
  ASSERT_TRUE(vantrel_decoder::audio::playback::read_audio_samples(*src, ref));
  double worst = 0;
  for (std::int64_t f = 0; f < 48000; ++f) {
    const float g = vm::clip_gain_at(f, 48000, c.volume, 4800, 9600);
    worst = std::max(worst, static_cast<double>(std::fabs(got[2 * f] - ref[2 * f] * g)));
    worst = std::max(worst, static_cast<double>(std::fabs(got[2 * f + 1] - ref[2 * f + 1] * g)));
  }
  EXPECT_LT(worst, 1e-6);
  double energy = 0;
  for (std::size_t i = 2 * 20000; i < 2 * 21000; ++i) energy += got[i] * got[i];
  EXPECT_GT(energy, 1.0);  // sound, not silence
}
