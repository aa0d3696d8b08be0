#pragma once
// A timeline at 30 fps whose media are WAV files generated for the test, and
// its export mix rendered block by block.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <vantrel_engine/export_audio.hpp>

#include "../../vantrel-decoder/tests/audio/sound_fixtures.hpp"
#include "test_support.hpp"

namespace vantrel_engine::testing {

struct SoundSession {
  sound_test::TempDir dir;
  Engine engine;
  vm::TrackId audio, video, text;

  SoundSession() {
    engine.replace_project(vm::Project::new_("sound", 30, 1));
    audio = add_track(vm::TrackKind::Audio, "A1");
    video = add_track(vm::TrackKind::Video, "V1");
    text = add_track(vm::TrackKind::Text, "T1");
  }

  vm::TrackId add_track(vm::TrackKind kind, const char* name) {
    return apply_ok(engine, Action::AddTrack{kind, name, std::nullopt})
        .as<ActionOutcome::Edited>()
        .change.as<TimelineChange::CreatedTrack>()
        .track;
  }

  // A stereo WAV in the pool, at 48 kHz unless `rate` says; its ticks count at
  // 30 fps.
  vm::MediaId add_media(const std::string& name, const std::vector<float>& stereo, bool has_audio = true,
                        int64_t duration_ticks = -1, uint32_t rate = 48000) {
    const auto path = dir / name;
    sound_test::write_wav(path, rate, 2, stereo);
    return add_media_file(path, duration_ticks >= 0 ? duration_ticks : static_cast<int64_t>(stereo.size() / 2 * 30 / rate) + 1,
                          has_audio);
  }

  // The sound file at `path` in the pool, `duration_ticks` long at 30 fps.
  vm::MediaId add_media_file(const std::filesystem::path& path, int64_t duration_ticks, bool has_audio = true) {
    vm::Project project = engine.project();
    vm::MediaSource source;
    source.id = vm::MediaId::next();
    source.path = path;
    source.frame_rate = {30, 1};
    source.duration = {duration_ticks, {30, 1}};
    source.has_audio = has_audio;
    const vm::MediaId id = project.insert_media(source);
    engine.replace_project(std::move(project));
    return id;
  }

  // A clip of `duration` ticks from source tick `source_start`, at timeline tick `start`.
  vm::ClipId add_clip(vm::TrackId track, vm::MediaId media, int64_t source_start, int64_t start, int64_t duration) {
    return apply_ok(engine, Action::AddClip{track, media, {{source_start, {30, 1}}, {duration, {30, 1}}},
                                            {start, {30, 1}}})
        .as<ActionOutcome::Edited>()
        .change.as<TimelineChange::Created>()
        .clip;
  }

  const vm::Clip& clip(vm::ClipId id) const { return *engine.project().clip(id); }
};

constexpr int64_t kBlock = 1600;  // one video frame at 30 fps

// The whole mix from frame 0 to `frames`, rendered in consecutive blocks.
inline std::vector<float> render_all(export_audio::ExportAudioPlan& plan, int64_t frames, int64_t block = kBlock) {
  std::vector<float> mix(static_cast<std::size_t>(frames) * 2);
  for (int64_t b = 0; b < frames; b += block) {
    const int64_t n = std::min(block, frames - b);
    auto r = export_audio::render_export_audio(
        plan, b, std::span(mix).subspan(static_cast<std::size_t>(b) * 2, static_cast<std::size_t>(n) * 2));
    EXPECT_TRUE(r.ok()) << r.error().to_string();
  }
  return mix;
}

}  // namespace vantrel_engine::testing
