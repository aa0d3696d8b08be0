/*
 * Holds the state behind the canvas, export and settings dialogs, chiefly an export job's
 * progress, and answers questions about its destination and output size.
 */
#include "vantrel_ui/globals/dialogs.hpp"

#include "counters.hpp"
#include "vantrel_ui/handler_rules/session_io.hpp"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantrel_ui {
using namespace detail;

CanvasActions::CanvasActions(UiGlobals* g) : GlobalBase(g) {}
ExportState::ExportState(UiGlobals* g) : GlobalBase(g) {}

void ExportState::reset_job() {
  set_running(false);
  set_progress(0.0);
  set_frames_done(0);
  set_frames_total(0);
  set_finished(false);
  set_failed(false);
  set_status_message(QString());
}

bool ExportState::destination_exists(const QString& path) const {
  if (path.isEmpty()) return false;
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as an
  // existing destination. A failed lookup counts as not existing.
  const auto status = std::filesystem::symlink_status(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
  return !ec && std::filesystem::exists(status);
}

QString ExportState::output_size(int aspect, double canvas_width, double canvas_height, int resolution) const {
  const auto [w, h] = handler_rules::export_size(aspect, canvas_width, canvas_height, resolution);
  return QStringLiteral("%1 \u00D7 %2").arg(w).arg(h);
}

void ExportState::set_frame_counts(qint64 done, qint64 total) {
  set_frames_done(clamp_to_int(done));
  set_frames_total(clamp_to_int(total));
  double progress = 0.0;
  // Uses the full 64-bit counts, not the clamped ones, so the ratio stays right for huge totals.
  // 50 of 200 gives 0.25, 250 of 200 gives 1.0, and a total of zero leaves 0.0.
  if (total > 0 && done > 0) progress = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  set_progress(progress);
}
WeakHandle<ExportState> ExportState::as_weak() { return weak_of(this); }

SettingsState::SettingsState(UiGlobals* g) : GlobalBase(g) {}

}  // namespace vantrel_ui
