#pragma once
// The real main window with the program's own handlers installed and fakes in
// the workers' place: the preview worker's commands recorded, a sound output
// on a device the test drives, and the strip and assistant workers' queues
// held by the test.

#include "../../qt_app.hpp"
#include "../handlers/recording_commands.hpp"
#include "fakes.hpp"

#include "vantrel_ui/audio/device.hpp"
#include "vantrel_ui/audio/output.hpp"
#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/bridge/startup/session_dialogs.hpp"
#include "vantrel_ui/bridge/startup/shell.hpp"

#include <vantrel_common/channel.hpp>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel_ui::testing {

class InstalledShellTest : public ::testing::Test {
 protected:
  // Builds the window in a fresh folder named after `name` and installs the
  // window controls and every handler. The editor's commands are recorded,
  // or go where `editor` (given the window's globals) sends them.
  using EditorFactory = std::function<std::shared_ptr<handlers::EditorCommands>(UiGlobals&)>;
  void install_shell(const std::string& name, const EditorFactory& editor = {}) {
    app();
    dir = std::filesystem::temp_directory_path() / ("vantrel-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto window = MainWindow::create();
    ASSERT_TRUE(window) << window.error();
    shell.window = std::move(window).value();
    auto dialogs = std::make_unique<FakeDialogs>();
    fake_dialogs = dialogs.get();
    // Bound to the shown project as start-up binds the platform's.
    auto bound = startup::session_dialogs(std::move(dialogs), shell.globals(), shell.window->window());
    session_dialogs = bound.get();
    shell.dialogs = std::move(bound);
    shell.settings_path = dir / "config.toml";
    shell.cache_dir = dir / "cache";
    shell.autosave_dir = dir / "autosave";
    commands = std::make_shared<RecordingCommands>();
    shell.commands = editor ? editor(shell.globals()) : commands;
    shell.editor = shell.commands;
    shell.audio = std::make_shared<audio::AudioOutput>(audio::AudioOutput::start(host));
    auto [strip_tx, strip_rx] = vantrel_common::unbounded_channel<strips::StripRequest>();
    shell.strip_requests.emplace(std::move(strip_tx));
    strip_queue.emplace(std::move(strip_rx));
    auto [agent_tx, agent_rx] = vantrel_common::unbounded_channel<vantrel_ai::worker::AgentRequest>();
    shell.agent = startup::AgentWorkerHandle{std::move(agent_tx), std::make_shared<std::atomic<bool>>(false)};
    agent_queue.emplace(std::move(agent_rx));
    startup::install_window_controls(shell);
    startup::install_handlers(shell);
  }

  // What holds a handler goes before the window that calls it.
  void TearDown() override {
    shell.actions.reset();
    shell.agent.reset();
    shell.editor.reset();
    shell.commands.reset();
    shell.audio.reset();
    shell.dialogs.reset();
    shell.window.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // ---- The window, as a user meets it ----
  QQuickWindow* window() { return shell.window->window(); }
  // Shows the window at 1600 x 1000 and gives it the keys.
  void show_window() {
    QQuickWindow* w = window();
    w->resize(1600, 1000);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->requestActivate();
    QTest::qWait(50);
  }
  // Scrolls every view that holds `it` so that it is in sight.
  static void reveal(QQuickItem* it) {
    for (QQuickItem* p = it->parentItem(); p; p = p->parentItem()) {
      if (!p->inherits("QQuickFlickable")) continue;
      auto* content = p->property("contentItem").value<QQuickItem*>();
      if (!content) continue;
      const QPointF at = it->mapToItem(content, QPointF(0, 0));
      p->setProperty("contentY", std::max(0.0, at.y() - 20));
    }
    QCoreApplication::processEvents();
  }
  // The first item named `name` in the window's item tree (under it, the
  // first named `inner`).
  static QQuickItem* named(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
      if (QQuickItem* found = named(child, name)) return found;
    }
    return nullptr;
  }
  QQuickItem* item(const char* name, const char* inner = nullptr) {
    QQuickItem* found = named(window()->contentItem(), QString::fromUtf8(name));
    return found && inner ? named(found, QString::fromUtf8(inner)) : found;
  }
  void select(const char* clip, const char* track) {
    TimelineState* t = shell.globals().timeline_state();
    t->set_selected_clips({QString::fromUtf8(clip)});
    t->set_selected_track(QString::fromUtf8(track));
    t->set_selected_clip(QString::fromUtf8(clip));
    QCoreApplication::processEvents();
  }
  // A click at the middle of `it`, brought into sight first.
  void click(QQuickItem* it) {
    ASSERT_NE(it, nullptr);
    reveal(it);
    const QPointF centre = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
  }

  std::filesystem::path dir;
  audio::FakeAudioHost host;
  startup::Shell shell;
  FakeDialogs* fake_dialogs = nullptr;
  startup::SessionDialogs* session_dialogs = nullptr;
  std::shared_ptr<RecordingCommands> commands;
  std::optional<vantrel_common::Receiver<strips::StripRequest>> strip_queue;
  std::optional<vantrel_common::Receiver<vantrel_ai::worker::AgentRequest>> agent_queue;
};

}  // namespace vantrel_ui::testing
