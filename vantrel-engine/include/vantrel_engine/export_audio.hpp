#pragma once
// The export's sound: a 48 kHz interleaved stereo mix of every clip whose own
// sound is heard, rendered block by block alongside the video frames. The clips
// and their samples come from the same plan and span renderer as playback's
// (vantrel_audio), so the file sounds as the editor did. What is particular to
// export is the delivery: blocks are pulled offline in order, normal-speed clips
// stream from a source kept open across blocks, and retimed or denoised clips are
// rendered whole on first use and kept in the plan.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <vantrel_audio/plan.hpp>
#include <vantrel_audio/render.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine::export_audio {

inline constexpr uint32_t kExportRate = 48000;

// One heard clip at 48 kHz and what the export holds for it.
struct ExportAudioEntry {
  vantrel_audio::Span span;
  std::unique_ptr<vantrel_audio::SpanSource> source;  // streamed spans, opened on first use
  std::optional<std::vector<float>> rendered;         // whole spans, rendered on first use
  bool exhausted = false;  // the streamed source ended; the entry contributes nothing more
};

struct ExportAudioPlan {
  std::vector<ExportAudioEntry> entries;
  std::vector<float> scratch;
  std::shared_ptr<vantrel_audio::SpanMedia> media;
};

// What each heard clip needs; none when no clip is heard (the export then has
// no sound track). `media` defaults to the decoder's. The clips of the media
// `left_out` (whose sound is lost) are not heard.
std::optional<ExportAudioPlan> plan_export_audio(const vantrel_models::Project& project,
                                                 std::shared_ptr<vantrel_audio::SpanMedia> media = nullptr,
                                                 const std::set<vantrel_models::MediaId>& left_out = {});

// Mixes the block of buffer.size() / 2 frames starting at `first_frame` into
// `buffer`. Blocks are expected in order and without gaps.
EngineResult<void> render_export_audio(ExportAudioPlan& plan, int64_t first_frame, std::span<float> buffer);

}  // namespace vantrel_engine::export_audio
