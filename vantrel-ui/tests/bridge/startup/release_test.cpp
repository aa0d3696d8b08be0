// The program's end: release_shell stops every thread start-up made and waits
// for it, also while copies of the workers' senders are still held where the
// handlers hold them, so nothing runs on into what the release frees.

#include "vantrel_ui/bridge/startup/shell.hpp"

#include "../../platform/temp_dir.hpp"
#include "../../qt_app.hpp"
#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/startup/posted.hpp"
#include "vantrel_ui/globals/all.hpp"

#include <gtest/gtest.h>

#include <vantrel_common/log.hpp>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace vantrel_ui::startup {
namespace {

namespace fs = std::filesystem;

// How many threads of this process carry each of the program's own names.
std::map<std::string, int> program_threads() {
  std::map<std::string, int> names;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    std::getline(in, name);
    if (name.starts_with("vantrel-") || name.starts_with("frame-cache")) ++names[name];
  }
  return names;
}

// Every name's count now is at most what it was `before` (other tests of this
// binary may leave threads that end on their own meanwhile).
::testing::AssertionResult none_left_beyond(const std::map<std::string, int>& before) {
  std::string left;
  for (const auto& [name, count] : program_threads()) {
    const auto at = before.find(name);
    if (count > (at == before.end() ? 0 : at->second)) left += " " + name;
  }
  if (left.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "still running:" << left;
}

TEST(Release, NoThreadStartUpMadeRunsPastIt) {
  // A sound device that takes what it is given, so the mixer thread runs.
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The software renderer's own threads take the name of the thread that
  // first draws and stay for the process; without them every thread with one
  // of the program's names is the program's.
  ::setenv("LP_NUM_THREADS", "0", 1);
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  vantrel_ui::testing::app();
  vantrel_ui::testing::TempDir dir;
  // The log's writer is the process's own, from its first line to its end,
  // as in the program, whose start-up logs first: running before the count.
  VLOG_INFO("vantrel_ui", "the release's threads are counted");
  const auto before = program_threads();

  auto created = MainWindow::create();
  ASSERT_TRUE(created.ok()) << created.error();
  Shell shell;
  shell.window = std::move(created).value();
  {
    WorkerFactories factories;
    make_workers(factories);
    ASSERT_TRUE(factories.thumbnails(shell));
    ASSERT_TRUE(factories.strips(shell));
    factories.audio(shell);
    vantrel_engine::EngineOptions options;
    options.cache_dir = dir / "cache";
    ASSERT_TRUE(factories.preview(shell, options));
  }
  auto panel = std::make_shared<posted::AssistantPanel>(shell.globals().assistant_state()->as_weak());
  auto agent = spawn_agent_worker(shell.session_port, panel, dir / "config.toml");
  ASSERT_TRUE(agent) << agent.error();
  shell.agent = std::move(agent).value();

  // Work under way in every worker as the release starts: media imported
  // (thumbnail and strips asked for), a job still running.
  shell.editor->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4");
  std::atomic<bool> job_ended{false};
  ASSERT_TRUE(shell.jobs->start("vantrel-test-job", [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    job_ended = true;
  }));
  // Copies of the senders held elsewhere, as the handlers and the assistant
  // hold them: the release does not wait for them to go.
  const auto held_commands = shell.commands;
  auto held_editor = shell.editor;
  auto held_requests = shell.agent->requests;
  auto held_strips = *shell.strip_requests;

  release_shell(shell);

  EXPECT_TRUE(job_ended) << "the release did not wait for the job";
  EXPECT_TRUE(none_left_beyond(before));
  EXPECT_FALSE(shell.window);
  // The held copies are cut off: a late send goes nowhere.
  EXPECT_FALSE(held_requests.is_connected());
  EXPECT_FALSE(held_strips.is_connected());
  held_editor->autosave();
}

// A start-up that failed half-way releases what it made, in the same order.
TEST(Release, HalfAStartUpIsReleasedToo) {
  vantrel_ui::testing::app();
  const auto before = program_threads();
  for (int made = 0; made <= 2; ++made) {
    SCOPED_TRACE(made);
    Shell shell;
    if (made >= 1) {
      auto created = MainWindow::create();
      ASSERT_TRUE(created.ok()) << created.error();
      shell.window = std::move(created).value();
    }
    if (made >= 2) {
      WorkerFactories factories;
      make_workers(factories);
      ASSERT_TRUE(factories.thumbnails(shell));
      ASSERT_TRUE(factories.strips(shell));
    }
    release_shell(shell);
    EXPECT_TRUE(none_left_beyond(before));
  }
}

}  // namespace
}  // namespace vantrel_ui::startup
