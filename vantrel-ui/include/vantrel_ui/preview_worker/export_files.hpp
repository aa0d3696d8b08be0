#pragma once
// The files an export leaves while it runs, and their removal at the next
// start after a run that was killed (the shell calls it before the worker
// starts).
//
// Threads: any; the files are named per run.

#include <cstddef>
#include <filesystem>

namespace vantrel_ui::preview_worker {

// While an export runs, a record in the folder "exports" of the data folder
// names the temporary file it writes, so that a start after the program was
// killed can remove the unfinished file the export left. This run's record:
std::filesystem::path export_record(const std::filesystem::path& data_dir);
// Removes the unfinished file that each export of a run that is gone left,
// then those runs' records. Only the file a record names is removed, and only
// when nobody holds it: never another file of a like name, nor one a running
// export still writes. A record of another form names nothing. Returns how
// many files went.
std::size_t remove_dead_export_files(const std::filesystem::path& data_dir);

}  // namespace vantrel_ui::preview_worker
