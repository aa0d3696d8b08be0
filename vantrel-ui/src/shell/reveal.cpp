// Showing a file in the desktop's file browser. The desktop here has no way to
// select one item, so the browser opens the folder that holds it.

#include "vantrel_ui/shell/handlers.hpp"

#include <QProcess>
#include <QStringList>

#include <fmt/format.h>

#include "vantrel_common/log.hpp"

namespace vantrel_ui::shell {

void reveal_in_file_browser(const std::filesystem::path& path) {
  std::error_code ec;
  const bool is_folder = std::filesystem::is_directory(path, ec);
  std::filesystem::path folder = is_folder ? path : path.parent_path();
  if (folder.empty()) folder = ".";
  // The path is one argument of its own, never parsed by a shell.
  const QString target = QString::fromStdString(folder.string());
  qint64 pid = 0;
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{target}, QString(), &pid)) {
    VLOG_ERROR("vantrel_ui", fmt::format("failed to reveal export in file browser: {}", "xdg-open could not be started"));
  }
}

}  // namespace vantrel_ui::shell
