// The lines start-up logs while the preview worker comes up, under the filters
// a user sets in SPDLOG_LEVEL: each text with its level, target and fields, or
// nothing where the filter hides it.

#include "vantrel_ui/bridge/startup/shell.hpp"

#include "../../platform/temp_dir.hpp"
#include "../../qt_app.hpp"
#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"

#include <vantrel_common/log.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel_ui::startup {
namespace {

namespace log = vantrel_common::log;

// What follows the timestamp of each line.
constexpr const char* kReady =
    "DEBUG vantrel_ui::preview_worker: preview worker ready (empty project) duration_ticks=0 tl_rate=24/1";
constexpr const char* kSpawned = "DEBUG vantrel_ui: preview worker spawned (empty session) duration_ticks=0 tl_rate=24/1";

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(" " + text); });
}

TEST(StartupLog, PreviewWorkerLinesUnderEachFilter) {
  testing::app();
  testing::TempDir dir;
  auto created = MainWindow::create();
  ASSERT_TRUE(created.ok()) << created.error();
  std::unique_ptr<MainWindow> window = std::move(created).value();

  const struct {
    const char* filter;
    bool ready, spawned;
  } rows[] = {
      {"debug", true, true},
      {"info", false, false},
      {"warn,vantrel_ui=debug", true, true},
      {"info,vantrel_ui::preview_worker=debug", true, false},
      {"debug,vantrel_ui::preview_worker=info", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.filter);
    auto filter = log::Filter::parse(row.filter);
    ASSERT_TRUE(filter);
    std::vector<std::string> lines;
    {
      log::Capture capture(*filter);
      Shell shell;
      shell.window = std::move(window);
      WorkerFactories factories;
      make_workers(factories);
      vantrel_engine::EngineOptions options;
      options.cache_dir = dir / "cache";
      const StepResult spawned = factories.preview(shell, options);
      // The worker's thread ends once every sender is gone.
      shell.session_port.reset();
      shell.editor.reset();
      shell.commands.reset();
      if (shell.preview) std::static_pointer_cast<preview_worker::PreviewWorker>(shell.preview)->shutdown();
      shell.preview.reset();
      window = std::move(shell.window);
      ASSERT_TRUE(spawned) << spawned.error();
      lines = capture.lines();
    }
    EXPECT_EQ(has_line(lines, kReady), row.ready);
    EXPECT_EQ(has_line(lines, kSpawned), row.spawned);
    // The worker is ready before start-up says it was spawned.
    if (row.ready && row.spawned) {
      const auto at = [&](const char* text) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(text); });
      };
      EXPECT_LT(at(kReady), at(kSpawned));
    }
  }
}

}  // namespace
}  // namespace vantrel_ui::startup
