#pragma once
// Copy, paste, duplicate, split and unlink.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

std::optional<ClipboardBlock> handle_copy(const ve::Engine& engine, const std::vector<std::string>& ids);
void handle_paste(WorkerState& w, const std::vector<ClipboardEntry>& entries, std::int64_t tick);
struct Placement {
  vm::TrackId track;
  std::int64_t start = 0;
  const ClipboardEntry* entry = nullptr;
};
// Adds the copies at the first common shift where all fit and re-links the
// copies of linked clips; the error text of the first failing step. The
// shift taken goes to `shifted` when given.
std::optional<std::string> plan_block_placement(ve::Engine& engine, const std::vector<Placement>& placements,
                                                std::int64_t* shifted = nullptr);
void handle_duplicate(WorkerState& w, const WorkerCommand::Duplicate& c);
void handle_split_clip(WorkerState& w, const WorkerCommand::SplitClip& c);
void handle_unlink(WorkerState& w, const WorkerCommand::Unlink& c);

}  // namespace vantrel_ui::preview_worker
