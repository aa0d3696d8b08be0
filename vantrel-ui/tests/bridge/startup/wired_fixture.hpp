#pragma once
// What the wired tests share: UI globals with a UI event loop of their own (so
// the workers' ports can post into them), a scratch folder, the UI thread's
// strip tiles, and readers of the session record's rows.

#include "../../qt_app.hpp"

#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/handlers/editor_commands.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/bridge/startup/ports.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "vantrel_ui/strips/worker.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/base/ui_thread.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vantrel_ui::testing {

class WiredFixture : public ::testing::Test {
 protected:
  explicit WiredFixture(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~WiredFixture() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void SetUp() override {
    app();
    loop = UiLoop::create(&receiver);
    g.set_loop(loop);
  }

  // Every handler holds a worker's sender: the commands and the globals go
  // first, so the workers' channels can close and their threads end.
  void drop_ui() {
    commands.reset();
    globals.reset();
    loop->close();
  }

  // The preview worker's set-up as start-up makes it: its cache and data in
  // the scratch folder, posting into these globals through the port.
  preview_worker::WorkerConfig preview_config() {
    preview_worker::WorkerConfig config;
    config.engine.cache_dir = dir / "cache";
    config.ui = startup::ui_port(g, nullptr, tiles);
    config.data_dir = dir / "data";
    return config;
  }
  std::optional<preview_worker::PreviewWorker> spawn_preview(preview_worker::WorkerConfig config) {
    auto worker = preview_worker::PreviewWorker::spawn(std::move(config));
    EXPECT_TRUE(worker) << worker.error();
    if (!worker) return std::nullopt;
    return std::move(worker).value();
  }
  // The same with an engine without media resources (no picture is made).
  std::optional<preview_worker::PreviewWorker> spawn_preview_without_pictures() {
    preview_worker::WorkerConfig config = preview_config();
    config.make_engine = [](vantrel_engine::EngineOptions o) {
      return vantrel_engine::EngineResult<vantrel_engine::Engine>(vantrel_engine::Engine(o));
    };
    return spawn_preview(std::move(config));
  }

  // A preview worker without pictures (`editor`), the editor's commands over
  // its channel as start-up wires them (each stamped with the session shown,
  // counted for what the panes sent, a gesture's with the places of the
  // clips it was planned on), and the handlers of the timeline, the
  // inspector and the effects on them. `editor` is shut down by the caller.
  void wire_editor() {
    editor = spawn_preview_without_pictures();
    ASSERT_TRUE(editor);
    commands = handlers::worker_commands(editor->sender(), handlers::shown_session(*g.session()), g.app_state(),
                                         handlers::shown_placements(*g.session()));
    handlers::install_editing_handlers(g, commands, nullptr);
    handlers::install_clip_properties_handlers(g, commands);
    handlers::install_effect_handlers(g, commands);
    handlers::install_geometry_handlers(g);
  }

  static QVariantList rows_of(const QVariant& model) {
    auto* rows = qobject_cast<RowModel*>(model.value<QObject*>());
    return rows ? rows->to_list() : QVariantList{};
  }
  QVariantList media_rows() { return rows_of(g.session()->project().value("media")); }
  QVariantList track_rows() { return rows_of(g.session()->project().value("timeline").toMap().value("tracks")); }
  QVariantList clip_rows() {
    QVariantList out;
    for (const QVariant& t : track_rows()) out += t.toMap().value("clips").toList();
    return out;
  }

  QObject receiver;
  std::shared_ptr<UiLoop> loop;
  std::unique_ptr<UiGlobals> globals = std::make_unique<UiGlobals>();
  UiGlobals& g = *globals;
  std::filesystem::path dir;
  std::shared_ptr<strips::TileCache> tiles = std::make_shared<strips::TileCache>();
  std::shared_ptr<handlers::EditorCommands> commands;
  std::optional<preview_worker::PreviewWorker> editor;
};

}  // namespace vantrel_ui::testing
