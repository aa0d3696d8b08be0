#pragma once
// Autosave slots: a copy of the open project in the autosave folder, and a
// sidecar that says which project file (if any) it belongs to and which
// process wrote it. The preview worker writes and removes slots when it
// handles an autosave; at start-up the shell looks for slots left behind and
// offers the newest for restoring. Qt-free.
//
// Slot names: a saved project's slot is the 64-bit FNV-1a hash of its path's
// text in 16 hex digits + ".vantrel" (one slot per project across runs); an
// unsaved project's slot is "unsaved-<pid>-<start time>.vantrel", so a later
// run that happens to get the same process id never takes it over. While
// another run's slot holds a project's unanswered work, this run's work on
// that project goes to a slot of its own beside it, "<hash>-<pid>-<start
// time>.vantrel": both are kept and both are offered. The sidecar is the
// slot's file name + ".meta.json".

#include <vantrel_common/files.hpp>
#include <vantrel_common/result.hpp>
#include <vantrel_models/project.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_ui::autosave {

namespace fs = std::filesystem;

// app_data_dir() / "autosave".
fs::path autosave_dir();

std::uint64_t fnv1a64(std::string_view bytes);
// The slot of a project: by its path, or this process's unsaved slot.
fs::path slot_path(const fs::path& folder, const std::optional<fs::path>& project);
// This run's own slot beside `slot`, for when another run's work holds it.
fs::path own_slot_beside(const fs::path& slot);
fs::path sidecar_path(const fs::path& slot);
inline fs::path meta_path(const fs::path& slot) { return sidecar_path(slot); }

struct SlotMeta {
  std::optional<std::string> source;   // the project file's path text; none: never saved
  std::optional<std::string> session;  // the writing process (platform::session_tag)
  bool operator==(const SlotMeta&) const = default;
};

// Compact JSON, members in ascending key order: {"base":...,"session":...,
// "source":...}. A project path that is not valid UTF-8 is written as null.
// `base`, when given, is the hash of the project file's text the work was
// made from (vantrel_models::persist::FileStamp), as 16 lower-case hex digits.
std::string slot_meta_text(const std::optional<fs::path>& project, std::string_view session,
                           std::optional<std::uint64_t> base = std::nullopt);
// Accepts whitespace around the value; the object form (a string or null
// `source`, other members ignored, a missing `source` read as null) and the
// array form holding only the source. Rejects a second `source`.
std::optional<SlotMeta> parse_slot_meta(std::string_view text);

// Writes the sidecar atomically, replacing whatever stands at its name (a
// link is never followed); on failure what is in the way (a folder at its
// name) in a sentence that names it, else the system error's text.
vantrel_common::Result<void, std::string> write_slot_meta(const fs::path& slot,
                                                          const std::optional<fs::path>& project,
                                                          std::optional<std::uint64_t> base = std::nullopt);
// The sidecar's `base`: nothing when the sidecar has none (an older one, work
// on a file not read) or cannot be read.
std::optional<std::uint64_t> read_slot_base(const fs::path& slot);
// The sidecar's source: nothing when the sidecar cannot be read or parsed; an
// inner nothing for work that had no path.
std::optional<std::optional<fs::path>> read_slot_meta(const fs::path& slot);
// Writes the project into the slot and then its sidecar, each atomically and
// each as the program's own file: whatever stands at their names (a link to a
// user's file or to nothing, a pipe, a device) is replaced by a new regular
// file, never followed or written through. This is the autosave's writer. On
// failure, the cause in words for the user: what is in the way (a folder at
// the slot's name, a link to nothing in the autosave folder's place) named
// with what to do, else the system's words. `base` as in slot_meta_text.
vantrel_common::Result<void, std::string> write_slot(const vantrel_models::Project& project, const fs::path& slot,
                                                     const std::optional<fs::path>& project_path,
                                                     std::optional<std::uint64_t> base = std::nullopt);
// Which files the slot and its sidecar are and how they stood (size, last
// change) just after they were written, so that a later autosave can tell
// whether they are still those files: anything put at either name since (a
// link, a copy, nothing at all) holds work nobody can rely on being this
// run's.
struct SlotStamp {
  vantrel_common::files::Info slot;
  vantrel_common::files::Info sidecar;
};
// The stamp of the slot as it stands; nothing when the slot or its sidecar is
// no regular file (a link, a pipe, missing).
std::optional<SlotStamp> slot_stamp(const fs::path& slot);
// Whether the slot and its sidecar are still the files `stamp` was taken of,
// unchanged since.
bool still_as_stamped(const fs::path& slot, const SlotStamp& stamp);
// Deletes the slot, then its sidecar; failures (a missing file, a folder at
// either name, which is left as it is) are ignored.
void remove_slot(const fs::path& slot);
// Moves the slot and its sidecar to a name of their own beside it, one that
// no project of this run autosaves to, so that the work it holds stays for
// the next start's offer while another project takes its name. Returns the
// new name, or why the slot could not be moved (it is left where it was).
vantrel_common::Result<fs::path, std::string> set_aside_slot(const fs::path& slot);

// This run's marker in the autosave folder: present while the program runs,
// removed by a clean shut-down. A slot whose writer's marker is still there
// while that process is gone was left by a crash.
fs::path session_marker(const fs::path& folder, std::string_view session);
void mark_session_running(const fs::path& folder);
void mark_session_ended(const fs::path& folder);
// Removes the marker of a session whose process is gone once no slot but
// `answered` (whose recovery offer was just answered) names it as its writer:
// it has nothing left to tell apart. The markers of running sessions, this
// run's among them, stay.
void release_session_marker(const fs::path& folder, std::string_view session, const fs::path& answered);
// Removes every marker of a session whose process is gone and that no slot
// names as its writer.
void remove_stale_session_markers(const fs::path& folder);

// Whether a slot file is there (a regular file, not a link) and was written
// by another run: its sidecar
// names another writer, or none, or cannot be read. Such a slot holds work
// whose recovery offer has not been answered (or another instance's live
// work): an autosave of this run neither replaces nor removes it.
bool held_by_another_run(const fs::path& slot);

// Removes, with their sidecars, the slots of runs that are gone whose saved
// project file is at least as new and holds the same project: nothing of
// them would be lost. A slot whose project differs from its file's (it may
// hold work the file lacks), or either of which cannot be read, stays.
// Returns how many went.
std::size_t remove_superseded_slots(const fs::path& folder);

// Why a slot is offered.
enum class Leftover {
  Crash,          // the writing process ended without shutting down
  UnsavedAtQuit,  // the program quit normally with this work unsaved
  Unknown,        // no sidecar, or one without a writer: treated as a crash
};

struct Candidate {
  fs::path slot;
  std::optional<std::string> source;
  fs::file_time_type modified;
  Leftover why = Leftover::Unknown;
  std::optional<std::string> session;  // the writer the sidecar names
  bool operator==(const Candidate&) const = default;
};

// The slot to offer at start-up, or none. Slots whose project file is at
// least as new and holds the same project are skipped, as are slots written
// by a process that still runs (another instance's live work); a slot whose
// file was saved later with other work is offered until it is answered. A
// slot without a readable sidecar is still offered (its work exists nowhere
// else). The newest wins; on equal times the first listed.
std::optional<Candidate> find_recovery_candidate(const fs::path& folder);
// The same, among the slots that belong to the project file `project`: what
// opening that project offers.
std::optional<Candidate> find_recovery_candidate(const fs::path& folder, const fs::path& project);

// Whether the slot reads as a project; the reader's error text otherwise. A
// slot that cannot be read is offered for discarding, never restored, so a
// broken slot cannot bring the same failure back at every start.
std::optional<std::string> slot_load_error(const fs::path& slot);

// "an unsaved project" or the source's file name without its extension.
std::string display_name(const std::optional<std::string>& source);

}  // namespace vantrel_ui::autosave
