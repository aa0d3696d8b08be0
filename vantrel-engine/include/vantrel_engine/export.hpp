#pragma once
// The export job: a whole project rendered frame by frame through the export
// frame path, its sound mixed alongside, encoded to H.264/AAC. Frames are made
// (decoded, composited) on a thread of their own while the calling thread
// encodes the ones before; a frame that is one plain video clip goes from the
// decoder to the encoder without the compositor. The file appears
// at its destination only when the export succeeded; until then it is written
// beside it under a temporary name, which a failure or a cancel removes. Files
// that a killed export left are not looked for here: only the caller knows
// which file was its own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <vantrel_decoder/ffmpeg.hpp>
#include <vantrel_encoder/export.hpp>
#include <vantrel_engine/decoder_pool.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_engine/media_check.hpp>
#include <vantrel_engine/preview.hpp>
#include <vantrel_models/project.hpp>

// `export` is a keyword, so the module's namespace carries a trailing underscore;
// its log target is "vantrel_engine::export".
namespace vantrel_engine::export_ {

struct ExportOptions {
  std::optional<std::uint32_t> target_height;                    // the short side; canvas size when absent
  std::optional<std::pair<std::int32_t, std::int32_t>> frame_rate_override;  // timeline rate when absent
  std::optional<std::uint8_t> crf;                               // 18 when absent
  // Told the path of the temporary file once it exists and before anything
  // is written to it, so that a caller can name it in a record of its own.
  std::function<void(const std::filesystem::path&)> temporary_created;
  // What the caller's last look at the media files saw (Engine::media_seen):
  // the export's own look before its first frame then probes only the files
  // changed since, so an unchanged project starts at once. Without it every
  // file the export reads is probed.
  std::optional<media_check::MediaCheck> media_seen;
};

// Called with (frames done, frames total); answers false to cancel.
using ProgressCallback = std::function<bool(std::uint64_t, std::uint64_t)>;

EngineResult<vantrel_encoder::EncoderSettings> export_encoder_settings(const vantrel_models::Project& project,
                                                                       const ExportOptions& options);

// With the caller's decoder pool, compositor and GPU context.
EngineResult<vantrel_encoder::ExportStats> run_export(const vantrel_models::Project& project, DecoderPool& pool,
                                                      const preview::GpuSide& gpu,
                                                      const std::filesystem::path& path, bool cpu_yuv,
                                                      const ExportOptions& options,
                                                      const ProgressCallback& progress);

// With a GPU context, compositor and decoder pool (automatic hardware decoding)
// of its own, so it can run on a thread beside the engine.
EngineResult<vantrel_encoder::ExportStats> export_project(const vantrel_models::Project& project,
                                                          const std::filesystem::path& path, bool cpu_yuv,
                                                          const ExportOptions& options,
                                                          const ProgressCallback& progress);

// The clip whose picture is, unchanged, the whole frame at `tick` (plus
// `sub_tick`): the only layer there, a video clip whose source has the
// canvas's size, drawn over the whole canvas, opaque, without crop, flip,
// effect, transition or fade. Null when the frame needs the compositor.
const vantrel_models::Clip* plain_frame_clip(const vantrel_models::Project& project, std::int64_t tick,
                                             float sub_tick);

// The decoded picture of such a clip at `tick`, to be encoded as it is: null
// when the decoder's pictures are not what the compositor would give for it
// unchanged (turned or stretched on display, another size, pixel format or a
// full range). Fails as decoding the clip's frame for the compositor would.
EngineResult<vantrel_decoder::ffmpeg::FramePtr> direct_picture(const vantrel_models::Project& project,
                                                               DecoderPool& pool, const vantrel_models::Clip& clip,
                                                               std::int64_t tick);

// Why an export of the project may not start: the clips it reads whose media
// are among `faults` (media_check), each named with its file and what is wrong
// with it; nothing when no clip it reads is at fault. An export makes this
// check itself (with media_check::export_faults, from ExportOptions::media_seen)
// before it writes anything.
std::optional<std::string> unusable_media(const vantrel_models::Project& project,
                                          const media_check::MediaFaults& faults);

// What an export would produce, without writing anything: the checks of an
// export and its frame count and size.
EngineResult<vantrel_encoder::ExportStats> plan_export(const vantrel_models::Project& project,
                                                       const std::filesystem::path& path,
                                                       const ExportOptions& options);

}  // namespace vantrel_engine::export_
