/*
 * Turns a media file into a source record and registers video files with the disk frame cache
 * under a fingerprint and a frame size. A new file is probed first, while media already in a
 * project go by the size and image flag in their record. Stills and files of width 0 have no
 * frames to register and pass through. The cache may be null, which skips only the registration.
 */
#include <vantrel_engine/import.hpp>

#include <vantrel_common/files.hpp>
#include <vantrel_common/log.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/frame.hpp>
#include <vantrel_models/persist_json.hpp>

namespace vantrel_engine::import {

namespace fs = std::filesystem;
namespace dc = vantrel_cache::diskcache;
using vantrel_common::Err;

namespace {
constexpr const char* kTarget = "vantrel_engine::import";

dc::FrameSpec spec_for(std::uint32_t width, std::uint32_t height) {
  const auto [w, h] = frame::cache_frame_size(width, height);
  return dc::FrameSpec{w, h, "yuv420p"};
}
}  // namespace

EngineResult<void> check_storable_path(const fs::path& path) {
  if (vantrel_models::persist::is_valid_utf8(path.native())) return {};
  return engine_error(EngineError(EngineError::NameNotText{path.string()}));
}

EngineResult<vantrel_models::MediaSource> import_media(const fs::path& path, const dc::FrameCache* cache) {
  auto probe = vantrel_decoder::probe_media(path);
  if (!probe) return engine_error(EngineError(probe.error()));
  if (probe->width != 0 && !probe->is_still) {
    // Taken even without a cache, so a file that can't be fingerprinted fails the import either
    // way.
    auto fingerprint = dc::SourceFingerprint::of_path(path);
    if (!fingerprint) return engine_error(EngineError(EngineError::Io::from(fingerprint.error())));
    if (cache) {
      auto key = cache->register_source(std::move(*fingerprint), spec_for(probe->width, probe->height));
      if (!key) return engine_error(EngineError(key.error()));
    }
  }
  vantrel_models::MediaSource source = vantrel_decoder::new_media_source(*probe, path);
  VLOG_DEBUG(kTarget, "imported media", {"path", path.string()}, {"width", source.width}, {"height", source.height},
             {"duration_ticks", source.duration.value}, {"has_audio", source.has_audio},
             {"is_image", source.is_image}, {"codec", probe->codec});
  return source;
}

EngineResult<void> register_project_media(const dc::FrameCache* cache, const vantrel_models::Project& project,
                                          bool strict) {
  for (const auto& [id, media] : project.media_iter()) {
    std::error_code missing;
    // A failed status of whatever cause counts as missing: strict stops at the first such file,
    // otherwise it is skipped.
    if (!vantrel_common::files::status(media.path, missing)) {
      if (strict) return engine_error(EngineError(EngineError::MediaNotFound{media.path.string()}));
      continue;
    }
    // Errors here end the loop even when not strict, and media registered before them stay
    // registered.
    if (auto r = register_media(cache, media); !r) return r;
  }
  return {};
}

EngineResult<void> register_media(const dc::FrameCache* cache, const vantrel_models::MediaSource& media) {
  if (media.is_image || media.width == 0) return {};
  auto fingerprint = dc::SourceFingerprint::of_path(media.path);
  if (!fingerprint) return engine_error(EngineError(EngineError::Io::from(fingerprint.error())));
  if (!cache) return {};
  auto key = cache->register_source(std::move(*fingerprint), spec_for(media.width, media.height));
  // Reports the cache's failure as an Io error, where import_media passes the cache error on as it
  // is.
  if (!key) return engine_error(EngineError(EngineError::Io::from(key.error().io())));
  return {};
}

}  // namespace vantrel_engine::import
