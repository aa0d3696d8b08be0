#pragma once
// The export: its destination, its job and its progress.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

// Why an export may not write to `destination`: no path, or a media file of
// the project (it would be overwritten while it is read). Nothing when it may.
std::optional<std::string> export_destination_error(const vm::Project& project,
                                                    const std::filesystem::path& destination);

void handle_export(WorkerState& w, const WorkerCommand::Export& c);

// The export job's progress callback: false once cancelled; posts the first
// call, the last (done == total) and at most one other per 100 ms.
class ExportProgress {
 public:
  using Clock = std::chrono::steady_clock;
  ExportProgress(std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<UiPort> ui,
                 std::function<Clock::time_point()> now = &Clock::now);
  bool operator()(std::uint64_t done, std::uint64_t total);

 private:
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<UiPort> ui_;
  std::function<Clock::time_point()> now_;
  bool posted_once_ = false;
  Clock::time_point last_;
};

}  // namespace vantrel_ui::preview_worker
