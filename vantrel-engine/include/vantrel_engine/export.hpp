#pragma once
// The export job: a whole project rendered frame by frame through the export
// frame path, its sound mixed alongside, encoded to H.264/AAC. The file appears
// at its destination only when the export succeeded; until then it is written
// beside it under a temporary name, which a failure or a cancel removes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include <vantrel_encoder/export.hpp>
#include <vantrel_engine/decoder_pool.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_engine/preview.hpp>
#include <vantrel_models/project.hpp>

// `export` is a keyword, so the module's namespace carries a trailing underscore;
// its log target is "vantrel_engine::export".
namespace vantrel_engine::export_ {

struct ExportOptions {
  std::optional<std::uint32_t> target_height;                    // canvas size when absent
  std::optional<std::pair<std::int32_t, std::int32_t>> frame_rate_override;  // timeline rate when absent
  std::optional<std::uint8_t> crf;                               // 18 when absent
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

// What an export would produce, without writing anything: the checks of an
// export and its frame count and size.
EngineResult<vantrel_encoder::ExportStats> plan_export(const vantrel_models::Project& project,
                                                       const std::filesystem::path& path,
                                                       const ExportOptions& options);

}  // namespace vantrel_engine::export_
