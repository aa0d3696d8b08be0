// The export job: a thread "vantrel-export" per accepted export, kept in the
// export slot, working on its own copy of the project; it shares only the
// running and cancel flags with the preview worker.
#include <fstream>
#include <iterator>
#include <system_error>

#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_common/temp_file.hpp"
#include "vantrel_engine/export.hpp"
#include "vantrel_ui/platform/folders.hpp"
#include "publish.hpp"
#include "project_files.hpp"
#include "export_job.hpp"
#include "vantrel_ui/preview_worker/export_files.hpp"

namespace vantrel_ui::preview_worker {

namespace fs = std::filesystem;

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";

struct JobEnv {
  fs::path path;
  fs::path record;
  vm::Project project;
  ve::export_::ExportOptions options;
  bool cpu_yuv = false;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<std::atomic<bool>> running;
  std::shared_ptr<WorkerQueue> worker;
  std::shared_ptr<UiPort> ui;
  // The visual clips exported without their own sound, which their files no
  // longer hold; said with the result, as nothing else shows it.
  std::string unheard;
};

ExportStatus failed_status(std::string message) { return ExportStatus{std::move(message), 0, 0, false, false, true}; }

// Two names of one file: the same file on disk when both exist, else the same
// path once made absolute and normalised.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    const bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  const fs::path na = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path nb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return na.lexically_normal() == nb.lexically_normal();
}

constexpr std::string_view kRecordExtension = ".export";
constexpr std::string_view kRecordWhat = "export record";
// The first line of a record; the rest is the path of the one temporary file
// the export writes. Records without it (older ones named the destination)
// name nothing to remove.
constexpr std::string_view kRecordHeader = "temporary file\n";

void export_job(JobEnv env) {
  VLOG_INFO(kTarget, "export job started", {"path", env.path.string()});
  if (!env.record.empty()) {
    // Written once the file exists and before the encoder writes to it.
    env.options.temporary_created = [record = env.record](const fs::path& temporary) {
      std::error_code dir_ec;
      fs::create_directories(record.parent_path(), dir_ec);
      const std::string text = std::string(kRecordHeader) + fs::absolute(temporary, dir_ec).native();
      if (auto e = platform::atomic_write(record, text)) platform::own_file_not_written(kRecordWhat, record, *e);
    };
  }
  ExportProgress progress(env.cancel, env.ui);
  auto result = ve::export_::export_project(env.project, env.path, env.cpu_yuv, env.options,
                                            [&](std::uint64_t done, std::uint64_t total) { return progress(done, total); });
  ExportStatus status;
  if (result) {
    const auto& s = result.value();
    VLOG_INFO(kTarget, "export job finished", {"frames", s.frames}, {"width", s.width}, {"height", s.height},
              {"path", env.path.string()});
    status = ExportStatus{fmt::format("Saved {}\u00d7{}, {} frames to {}", s.width, s.height, s.frames, env.path.string()),
                          s.frames, s.frames, false, true, false};
    if (!env.unheard.empty()) {
      status.message += ", without the sound these clips' files no longer hold: " + env.unheard + ".";
    }
  } else if (result.error().is<ve::EngineError::ExportCancelled>()) {
    // The engine wrote to a temporary file that it has already removed; the
    // destination, when there was one, was never touched and stays as it was.
    VLOG_INFO(kTarget, "export job cancelled", {"path", env.path.string()});
    status = failed_status("Export cancelled");
  } else {
    VLOG_ERROR(kTarget, "export job failed: " + result.error().to_string(), {"path", env.path.string()});
    // "Export failed" says what failed: the engine's own "export: " would say it twice.
    const auto* own = std::get_if<ve::EngineError::Export>(&result.error().detail);
    status = failed_status("Export failed: " + (own ? own->message : result.error().to_string()));
  }
  const bool failed = !result && !result.error().is<ve::EngineError::ExportCancelled>();
  publish_export_state(*env.ui, std::move(status));
  // A file that went away or changed while the export read it stopped the
  // export: the worker looks at the files again, so its tile shows it missing
  // and a relink is offered now, not at the next look. A failure for another
  // reason (sound that could not be read is not told apart from a full disk)
  // costs that look a file status per media.
  if (failed && env.worker) env.worker->send(WorkerCommand::CheckMedia{});
  if (!env.record.empty()) platform::remove_own_file(kRecordWhat, env.record);
  env.running->exchange(false);
}

}  // namespace

fs::path export_record(const fs::path& data_dir) {
  return data_dir / "exports" / (platform::session_tag() + std::string(kRecordExtension));
}

std::size_t remove_dead_export_files(const fs::path& data_dir) {
  std::size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(data_dir / "exports", ec);
  if (ec) return 0;
  std::vector<fs::path> records;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path record = it->path();
    if (record.extension() != kRecordExtension) continue;
    // A record is a file of the program's own; a folder of that name is not.
    std::error_code e1;
    if (it->symlink_status(e1).type() == fs::file_type::directory) continue;
    const std::string session = record.stem().string();
    if (session == platform::session_tag() || platform::session_alive(session)) continue;
    records.push_back(record);
  }
  for (const fs::path& record : records) {
    // A pipe or a device put at a record's name is not read.
    const std::string text = platform::read_own_file(record).value_or(std::string());
    if (text.size() > kRecordHeader.size() && text.compare(0, kRecordHeader.size(), kRecordHeader) == 0) {
      if (vantrel_common::temp_file::remove_if_unheld(fs::path(text.substr(kRecordHeader.size())))) ++removed;
    }
    platform::remove_own_file(kRecordWhat, record);
  }
  return removed;
}

ExportProgress::ExportProgress(std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<UiPort> ui,
                               std::function<Clock::time_point()> now)
    : cancel_(std::move(cancel)), ui_(std::move(ui)), now_(std::move(now)), last_(now_()) {}

bool ExportProgress::operator()(std::uint64_t done, std::uint64_t total) {
  if (cancel_->load()) return false;
  const auto now = now_();
  if (done != total && posted_once_ && now - last_ < std::chrono::milliseconds(100)) return true;
  posted_once_ = true;
  last_ = now;
  publish_export_state(*ui_, ExportStatus{{}, done, total, true, false, false});
  return true;
}

std::optional<std::string> export_destination_error(const vm::Project& project, const fs::path& destination) {
  if (destination.empty()) return "Export failed: no destination was chosen.";
  for (const auto& [id, media] : project.media_iter()) {
    if (same_file(media.path, destination)) {
      return "Export refused: " + destination.string() +
             " is a media file of this project and would be overwritten while it is read. Choose another "
             "destination.";
    }
  }
  return std::nullopt;
}

void handle_export(WorkerState& w, const WorkerCommand::Export& c) {
  ExportSlot& slot = w.ctx.export_slot;
  // Checked before the job starts: the export writes its file while it still
  // reads every source, so a source as destination would be destroyed.
  std::optional<std::string> error = export_destination_error(w.engine.project(), c.path);
  if (!error) {
    // A clip whose file went away or changed would stop the export part way
    // (or leave a gap in it): each is named now, and its tile shows it missing.
    if (look_at_media_files(w)) publish_projection(w);
    if (auto refused = ve::export_::unusable_media(w.engine.project(), w.engine.media_faults())) {
      error = "Export refused: " + *refused;
    }
  }
  if (error) {
    if (slot.running->load()) {
      VLOG_WARN(kTarget, "export refused: a job is already running");
      return;
    }
    VLOG_ERROR(kTarget, "export refused: " + *error, {"path", c.path.string()});
    publish_export_state(w.ui(), failed_status(*error));
    return;
  }
  if (slot.running->exchange(true)) {
    VLOG_WARN(kTarget, "export refused: a job is already running");
    return;
  }
  slot.cancel->exchange(false);
  JobEnv env;
  env.path = c.path;
  if (!w.ctx.data_dir.empty()) env.record = export_record(w.ctx.data_dir);
  env.project = w.engine.project();
  env.cpu_yuv = w.engine.options().cpu_yuv;
  env.options.target_height = c.target_height;
  if (c.frame_rate) env.options.frame_rate_override = std::pair<std::int32_t, std::int32_t>{*c.frame_rate, 1};
  env.options.crf = c.crf;
  // Just looked at: the job's own look before its first frame probes only
  // what changes meanwhile.
  env.options.media_seen = w.engine.media_seen();
  env.cancel = slot.cancel;
  env.running = slot.running;
  env.worker = slot.worker;
  env.ui = w.ctx.ui;
  env.unheard = ve::media_check::unheard_clips_text(w.engine.project(), w.engine.media_faults());
  publish_export_state(w.ui(), ExportStatus{{}, 0, 0, true, false, false});
  if (!slot.thread->start("vantrel-export", [env = std::move(env)]() mutable { export_job(std::move(env)); })) {
    VLOG_ERROR(kTarget, "failed to spawn export thread");
    slot.running->exchange(false);
    publish_export_state(w.ui(), failed_status("Export failed to start: no thread could be started"));
  }
}

}  // namespace vantrel_ui::preview_worker
