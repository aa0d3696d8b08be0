#pragma once
// The export's sound: a 48 kHz interleaved stereo mix of every clip whose own
// sound is heard, rendered block by block alongside the video frames.
// Normal-speed clips stream from a source kept open across blocks; stretched,
// reversed, ramped or noise-reduced clips are rendered whole on first use and
// kept in the plan.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include <vantrel_decoder/audio/playback.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine::export_audio {

inline constexpr uint32_t kExportRate = 48000;

// One heard clip; times are 48 kHz frames.
struct ExportAudioEntry {
  std::optional<vantrel_decoder::audio::playback::AudioSource> source;
  std::filesystem::path path;
  vantrel_models::ScalarParam volume = vantrel_models::ScalarParam::constant(1.0f);  // keyframes in frames
  std::optional<std::vector<float>> rendered;
  std::optional<vantrel_models::ScalarParam> speed_curve;  // none for the constant 1.0
  int64_t start = 0, end = 0;
  int64_t source_start = 0, source_length = 0;
  int64_t fade_in = 0, fade_out = 0;
  float pitch_ratio = 1.0f;
  bool stretched = false;
  bool reversed = false;
  bool denoise = false;
  bool exhausted = false;
};

struct ExportAudioPlan {
  std::vector<ExportAudioEntry> entries;
  std::vector<float> scratch;
};

// What each heard clip needs; none when no clip is heard (the export then has
// no sound track).
std::optional<ExportAudioPlan> plan_export_audio(const vantrel_models::Project& project);

// Mixes the block of buffer.size() / 2 frames starting at `first_frame` into
// `buffer`. Blocks are expected in order and without gaps.
EngineResult<void> render_export_audio(ExportAudioPlan& plan, int64_t first_frame, std::span<float> buffer);

// ticks x den x 48000 / num in 128 bits, truncated, saturated; 0 for a rate
// with a part below 1.
int64_t ticks_to_export_frames(int64_t ticks, vantrel_models::Rational rate);

}  // namespace vantrel_engine::export_audio
