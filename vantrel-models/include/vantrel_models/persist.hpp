#pragma once
// Project files: saving a project as one pretty JSON text and loading it back,
// with the schema header, its versions and the older wrapped layout.
//
// Saving never damages the last good file: the text is built in memory, written
// to a temporary file beside the target, synced, and renamed over the target.
// Loading either returns a complete project or a ProjectError and builds nothing
// that outlives the failure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <vantrel_common/result.hpp>
#include <vantrel_common/temp_file.hpp>

#include "vantrel_models/error.hpp"
#include "vantrel_models/file_stamp.hpp"
#include "vantrel_models/persist_json.hpp"
#include "vantrel_models/persist_read.hpp"
#include "vantrel_models/project.hpp"
#include "vantrel_models/schema.hpp"

namespace vantrel_models::persist {

// Files above this size are refused before anything is read into memory.
inline constexpr uint64_t kMaxProjectFileBytes = uint64_t{256} << 20;

// A failed save. An empty code is the kind "other" (the document could not be
// written as JSON); otherwise the platform's error. `message` is the text shown.
struct IoError {
  std::error_code code;
  std::string message;
  const std::string& to_string() const { return message; }
};

// The stamp of the file at `path` as it is now; nothing when it cannot be read.
std::optional<FileStamp> stamp_file(const std::filesystem::path& path);
// Whether the file the stamp names holds another text now: false when it is
// gone or holds the same text (touched, or copied back); true when it cannot
// be read.
bool changed_on_disk(const FileStamp& stamp);

// The code of a save that found its target changed on disk.
const std::error_category& save_category();
std::error_code changed_on_disk_error();

// How a save treats a file already at its target.
struct ReplaceGuard {
  // The file this run read or last wrote there: a target that holds something
  // else now is left as it is, and the save fails with changed_on_disk_error().
  // A target elsewhere, or no stamp, is replaced as asked.
  std::optional<FileStamp> expected;
  // The save goes to the path `expected` was read or written at. Whatever
  // that path names now (a link pointed at another file, a link replaced by
  // a file) must hold the expected text, or be gone.
  bool same_path = false;
  // Set by a save that succeeded: the stamp of the file it wrote.
  std::optional<FileStamp> written;
};

// Whose file a save replaces. A user's file (one the user chose) may be a
// link the user made: it is followed and the file it names replaced beside
// itself. One of the program's own files (an autosave slot) is replaced at
// its own name: a link, a pipe or a device found there is replaced by the new
// file, never followed or written through.
enum class SaveTarget { UsersFile, OwnFile };

// Writes `text` and one line feed to `path` atomically: a temporary file in the
// same folder is written, flushed to the device and renamed over `path`. On
// failure the temporary file is removed and an existing file at `path` is left
// as it was. A symbolic link is followed and its target replaced; something at
// the target that is not a regular file is refused, and so is a file this
// user may not write or made read-only (for the superuser too), which is left
// as it is; a replaced file keeps its mode. Temporary files that
// crashed saves of the same file left behind are removed first. `guard`, when
// given, is checked just before the rename. `writer` replaces write(2) in tests.
vantrel_common::Result<void, IoError> write_file_atomically(const std::filesystem::path& path,
                                                            std::string_view text,
                                                            vantrel_common::temp_file::Writer writer = nullptr,
                                                            ReplaceGuard* guard = nullptr,
                                                            SaveTarget whose = SaveTarget::UsersFile);

// Reads a whole project file, refusing files above the size limit and anything
// that is not a regular file (a device, a pipe) before reading. Whether the
// text is UTF-8 is checked by project_from_text. With `stamp`, the stamp of
// the file read is stored there.
ProjectResult<std::string> read_project_text(const std::filesystem::path& path, FileStamp* stamp = nullptr);

// Parses the text as one JSON value; the error carries line and column.
ProjectResult<Document> parse_project_text(std::string text);

// Rewrites the wrapped layout {"version": N, "project": {...}} into the
// project document itself. Any other document is left unchanged.
void normalize_legacy_layout(Document& doc);

// The schema of a parsed document ("schema", else "schema_version"); the kind
// is not yet defaulted.
ProjectResult<ProjectSchema> read_schema(const Document& doc);

// Accepts kind "vantrel.project" with version 1 or 2.
ProjectResult<bool> check_schema(const ProjectSchema& schema);

// Saves the project: the whole text is built first, so a value that cannot be
// written (a media path that is not UTF-8, a number that is not finite) fails
// with an error of kind "other" before any file is touched; then the file is
// replaced atomically. The project is not changed.
vantrel_common::Result<void, IoError> save_project(const Project& project, const std::filesystem::path& path,
                                                   ReplaceGuard* guard = nullptr,
                                                   SaveTarget whose = SaveTarget::UsersFile);

// Loads a project file. Besides the format, the loaded project must keep the
// invariants every edit relies on (see check_project). On success the id
// counters are raised past every id in the project, so ids drawn later never
// collide with loaded ones.
// With `stamp`, the stamp of the file read is stored there.
ProjectResult<Project> load_project(const std::filesystem::path& path, FileStamp* stamp = nullptr);

// The document text of a project, without the final line feed. Throws
// WriteError when a value cannot be written.
std::string project_to_text(const Project& project);

// Everything of loading after the file was read: UTF-8, JSON, layout, schema,
// the project record and its invariants. Leaves the id counters alone.
ProjectResult<Project> project_from_text(std::string text);

// The first broken invariant of a project as read from a file, described for
// the "invalid project file: ..." message; empty when the project is sound.
std::string check_project(const Project& project);

// The first number of the project that is not finite, described; empty when
// every number is finite.
std::string find_non_finite(const Project& project);

// Raises the six id counters past every id the project holds.
void advance_id_counters(const Project& project);

}  // namespace vantrel_models::persist
