#pragma once
// Bringing media files into a project: probing them, and registering their
// video with the frame cache at the cache frame size.

#include <filesystem>

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_models/media.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine::import {

// Whether a project file can store the path: its text fields are UTF-8, so a
// name that is not (a file made with another system's encoding) fails with
// NameNotText, whose text asks the user to rename the file. Checked where a
// path enters the project, so that a project can always be saved.
EngineResult<void> check_storable_path(const std::filesystem::path& path);

// Probes the file, registers video with the cache (when one is given) and
// builds its media record with a fresh id.
EngineResult<vantrel_models::MediaSource> import_media(const std::filesystem::path& path,
                                                       const vantrel_cache::diskcache::FrameCache* cache);

// Registers every video source of a loaded project with the cache. Strict: a
// media file that cannot be found fails with "media file not found: {}";
// otherwise such media are skipped and stay in the pool for relinking.
EngineResult<void> register_project_media(const vantrel_cache::diskcache::FrameCache* cache,
                                          const vantrel_models::Project& project, bool strict);
// The same for one media whose file is there (a still or a sound registers nothing).
EngineResult<void> register_media(const vantrel_cache::diskcache::FrameCache* cache,
                                  const vantrel_models::MediaSource& media);

}  // namespace vantrel_engine::import
