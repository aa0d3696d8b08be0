// What the user hears while editing is what the export writes: the playback
// mixer thread and the export mix, run on the same project with the decoder's
// own media services, deliver the same samples for the same frames.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "../../../vantrel-decoder/tests/audio/sound_fixtures.hpp"
#include "vantrel_audio/plan.hpp"
#include "vantrel_engine/engine.hpp"
#include "vantrel_engine/export_audio.hpp"
#include "vantrel_ui/audio/mixer.hpp"

namespace {

using namespace std::chrono_literals;
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
namespace ua = vantrel_ui::audio;
using ve::Action;

constexpr std::uint32_t kRate = 48000;

// The decoder's media, counting finished whole-span renderings so the test can
// start playback once they are in the mixer's cache.
struct CountingMedia final : vantrel_audio::SpanMedia {
  std::shared_ptr<vantrel_audio::SpanMedia> inner = vantrel_audio::decoder_media();
  std::atomic<int> rendered{0};
  vantrel_common::Result<std::unique_ptr<vantrel_audio::SpanSource>, std::string> open(
      const std::filesystem::path& path, std::uint32_t rate) override {
    return inner->open(path, rate);
  }
  vantrel_common::Result<std::vector<float>, std::string> render_span(const vantrel_audio::SpanKey& k,
                                                                      std::uint32_t rate) override {
    auto r = inner->render_span(k, rate);
    ++rendered;
    return r;
  }
};

// A 30 fps project whose media are float WAV files written for the test.
struct Project {
  sound_test::TempDir dir;
  ve::Engine engine;

  Project() { engine.replace_project(vm::Project::new_("sound path", 30, 1)); }

  ve::ActionOutcome apply(Action a) {
    auto r = engine.apply(std::move(a));
    EXPECT_TRUE(r.ok()) << r.error().to_string();
    return std::move(r).value();
  }
  vm::TrackId track(const std::string& name) {
    return apply(Action::AddTrack{vm::TrackKind::Audio, name, std::nullopt})
        .as<ve::ActionOutcome::Edited>()
        .change.as<ve::TimelineChange::CreatedTrack>()
        .track;
  }
  vm::MediaId media(const std::string& name, const std::vector<float>& stereo) {
    const auto path = dir / name;
    sound_test::write_wav(path, kRate, 2, stereo);
    vm::Project p = engine.project();
    vm::MediaSource m;
    m.id = vm::MediaId::next();
    m.path = path;
    m.frame_rate = {30, 1};
    m.duration = {static_cast<int64_t>(stereo.size() / 2 / 1600), {30, 1}};
    m.has_audio = true;
    const vm::MediaId id = p.insert_media(m);
    engine.replace_project(std::move(p));
    return id;
  }
  // `duration` ticks of source from `source_start`, at timeline tick `start`.
  vm::ClipId clip(vm::MediaId m, int64_t source_start, int64_t start, int64_t duration) {
    const vm::TrackId on = track(fmt::format("A{}", ++tracks));
    return apply(Action::AddClip{on, m, {{source_start, {30, 1}}, {duration, {30, 1}}}, {start, {30, 1}}})
        .as<ve::ActionOutcome::Edited>()
        .change.as<ve::TimelineChange::Created>()
        .clip;
  }
  int tracks = 0;
};

std::vector<float> export_mix(const vm::Project& project, int64_t from, int64_t frames) {
  auto plan = ve::export_audio::plan_export_audio(project);
  EXPECT_TRUE(plan.has_value());
  if (!plan) return {};
  std::vector<float> mix(static_cast<std::size_t>(from + frames) * 2);
  // Blocks of one video frame, as the export job asks for them.
  for (int64_t b = 0; b < from + frames; b += 1600) {
    const int64_t n = std::min<int64_t>(1600, from + frames - b);
    auto r = ve::export_audio::render_export_audio(
        *plan, b, std::span(mix).subspan(static_cast<std::size_t>(b) * 2, static_cast<std::size_t>(n) * 2));
    EXPECT_TRUE(r.ok()) << r.error().to_string();
  }
  mix.erase(mix.begin(), mix.begin() + from * 2);
  return mix;
}

// The playback mixer thread, driven through its command channel, with the test
// standing in for the device callback.
struct Playback {
  std::shared_ptr<CountingMedia> media = std::make_shared<CountingMedia>();
  ua::BlockRing ring;
  ua::PlaybackClock clock;
  std::optional<vantrel_common::Sender<ua::AudioCommand>> tx;
  std::thread thread;

  Playback() {
    auto [s, r] = vantrel_common::unbounded_channel<ua::AudioCommand>();
    tx.emplace(std::move(s));
    thread = std::thread([this, r = std::move(r)]() mutable {
      ua::mixer_thread(std::move(r), ring, clock, kRate, ua::MixerOptions{media});
    });
  }
  ~Playback() {
    ring.consumer_alive.store(false);
    tx.reset();
    thread.join();
  }

  // Sends the project's mix and waits until its whole spans are rendered.
  void set_mix(const vm::Project& project, int whole_spans) {
    const auto plan = vantrel_audio::plan_sound(project);
    tx->send(ua::SetMix{plan.clips, plan.frame_rate});
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (media->rendered.load() < whole_spans && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(media->rendered.load(), whole_spans);
    // The helper thread hands a finished rendering on right after counting it;
    // the mixer collects it before its next block.
    std::this_thread::sleep_for(300ms);
  }

  // The blocks of one play or scrub request, `frames` frames of them.
  std::vector<float> take(std::uint64_t generation, std::size_t frames) {
    std::vector<float> out;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (out.size() < 2 * frames && std::chrono::steady_clock::now() < deadline) {
      const ua::AudioBlock* b = ring.front();
      if (b == nullptr) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      if (b->generation == generation) out.insert(out.end(), b->samples.begin(), b->samples.end());
      ring.pop();
    }
    out.resize(2 * frames);
    return out;
  }
};

// Index of the first sample that differs, or -1.
int64_t first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return static_cast<int64_t>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<int64_t>(std::min(a.size(), b.size()));
}

std::vector<float> scaled(std::vector<float> v, float g) {
  for (float& x : v) x *= g;
  return v;
}

TEST(SoundPath, PlaybackDeliversWhatTheExportWrites) {
  Project p;
  const auto tone = sound_test::to_stereo(sound_test::sine(440, kRate, 6 * kRate, 0.1f));
  const auto low = sound_test::to_stereo(sound_test::sine(220, kRate, 6 * kRate, 0.1f));
  // A voice that speaks from 1 s to 2 s (a tone in the speech band).
  auto voice_mono = sound_test::sine(1000, kRate, 6 * kRate, 0.1f);
  for (std::size_t i = 0; i < voice_mono.size(); ++i) {
    if (i < kRate || i >= 2 * kRate) voice_mono[i] = 0.0f;
  }
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
  auto noisy = tone;
  for (float& x : noisy) x += noise(rng);

  const auto t = p.media("tone.wav", tone);
  const auto l = p.media("low.wav", low);
  const auto v = p.media("voice.wav", sound_test::to_stereo(voice_mono));
  const auto n = p.media("noisy.wav", noisy);

  p.clip(t, 0, 0, 60);  // plain
  const auto faded = p.clip(l, 10, 20, 90);
  p.apply(Action::SetClipAudio{faded, 0.8f, {15, {30, 1}}, {30, {30, 1}}});
  const auto keyed = p.clip(t, 30, 5, 100);
  // Keyframes at timeline ticks inside the clip [5, 105).
  p.apply(Action::SetParamKeyframe{keyed, vm::ClipParam::volume(), {5, {30, 1}}, 1.0f, {}});
  p.apply(Action::SetParamKeyframe{keyed, vm::ClipParam::volume(), {45, {30, 1}}, 0.2f, {}});
  p.apply(Action::SetParamKeyframe{keyed, vm::ClipParam::volume(), {95, {30, 1}}, 0.7f, {}});
  const auto slow = p.clip(l, 0, 12, 40);
  p.apply(Action::SetClipSpeed{slow, {1, 2}, false});  // pitch kept by default
  const auto ramped = p.clip(t, 0, 0, 90);
  p.apply(Action::SetSpeedCurve{ramped, vm::speed_curve_preset("ramp_up")});
  const auto denoised = p.clip(n, 0, 25, 80);
  p.apply(Action::SetDenoise{denoised, true});
  const auto voice = p.clip(v, 0, 0, 150);
  const auto music = p.clip(l, 0, 0, 150);
  p.apply(Action::Duck{{voice}, {music}, 0.025f, 0.66f, 0.08f, 0.32f});

  const vm::Project& project = p.engine.project();
  ASSERT_TRUE(project.clip(slow)->preserve_pitch);
  ASSERT_NE(project.clip(music)->volume.keyframes(), nullptr) << "the music is ducked";
  const auto spans = vantrel_audio::spans_at(vantrel_audio::plan_sound(project), kRate);
  ASSERT_EQ(spans.size(), 8u);
  const int whole = static_cast<int>(std::count_if(spans.begin(), spans.end(), [](const auto& s) {
    return s.whole.has_value();
  }));
  ASSERT_EQ(whole, 3) << "the slowed, ramped and denoised clips are rendered whole";

  const int64_t frames = 5 * kRate;
  const auto exported = export_mix(project, 0, frames);
  ASSERT_GT(sound_test::rms(exported.data(), exported.size()), 0.05);

  Playback playback;
  playback.set_mix(project, whole);
  playback.tx->send(ua::Play{0, 1});
  const auto played = playback.take(1, static_cast<std::size_t>(frames));
  // Both sum the same spans in the same order from the same renderings, and a
  // frame's gain does not depend on where a block begins: equal to the bit.
  EXPECT_EQ(first_difference(played, exported), -1);

  // A scrub snippet is cut from the same sound: 4 blocks from tick 45 (1.5 s).
  playback.tx->send(ua::Scrub{45, 2});
  const auto snippet = playback.take(2, 4 * ua::kBlockFrames);
  const auto there = export_mix(project, 72000, 4 * ua::kBlockFrames);
  EXPECT_EQ(first_difference(snippet, there), -1);
  playback.tx->send(ua::Stop{});
}

TEST(SoundPath, ALoudSourceTurnedDownIsNotClipped) {
  Project p;
  // Peaks at 1.5, beyond full scale: a float file holds it.
  const auto loud = sound_test::to_stereo(sound_test::sine(440, kRate, 2 * kRate, 1.5f));
  const auto c = p.clip(p.media("loud.wav", loud), 0, 0, 30);
  const float minus_6db = std::pow(10.0f, -6.0f / 20.0f);
  p.apply(Action::SetClipAudio{c, minus_6db, {0, {30, 1}}, {0, {30, 1}}});
  const auto expected = scaled(std::vector<float>(loud.begin(), loud.begin() + 2 * kRate), minus_6db);

  const auto exported = export_mix(p.engine.project(), 0, kRate);
  Playback playback;
  playback.set_mix(p.engine.project(), 0);
  playback.tx->send(ua::Play{0, 1});
  const auto played = playback.take(1, kRate);

  for (const auto* mix : {&exported, &played}) {
    float peak = 0.0f, worst = 0.0f;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      peak = std::max(peak, std::fabs((*mix)[i]));
      worst = std::max(worst, std::fabs((*mix)[i] - expected[i]));
    }
    EXPECT_NEAR(peak, 1.5f * minus_6db, 1e-3f) << "the sine's crest survives";
    EXPECT_LT(worst, 1e-6f);
  }
}

}  // namespace
