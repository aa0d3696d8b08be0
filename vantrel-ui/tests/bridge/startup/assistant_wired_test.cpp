// The assistant end to end, wired as start-up wires it: the panel's globals,
// their handlers, the assistant worker talking to a scripted chat server, and
// the preview worker holding the session. A prompt streams its answer and a
// plan into the globals; applying the plan changes the project the UI sees;
// the applied entry's "Undo" takes it back, or says why it cannot.

#include "../../../../vantrel-ai/tests/fake_server.hpp"
#include "wired_fixture.hpp"
#include "vantrel_settings/settings.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/bridge/startup/ports.hpp"
#include "vantrel_ui/bridge/startup/posted.hpp"
#include "vantrel_ui/bridge/startup/shell.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/strips/worker.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/base/ui_thread.hpp"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;
namespace ve = vantrel_engine;
using json = nlohmann::json;

// The model asks for one tool call, then answers in two streamed fragments.
std::vector<fake_server::Response> add_track_script() {
  const std::string call = fake_server::data(
      json{{"choices",
            json::array({json{{"delta",
                               json{{"tool_calls",
                                     json::array({json{{"index", 0},
                                                       {"id", "c"},
                                                       {"function", json{{"name", "add_track"},
                                                                         {"arguments", json{{"kind", "video"}, {"name", "B"}}.dump()}}}}})}}}}})}}
          .dump());
  return {fake_server::stream({call, "data: [DONE]\n"}),
          fake_server::stream({fake_server::text_chunk("Added "), fake_server::text_chunk("track B."), "data: [DONE]\n"},
                              20)};
}

class AssistantWired : public testing::WiredFixture {
 protected:
  AssistantWired() : WiredFixture("vantrel-assistant-wired") {}

  void SetUp() override {
    WiredFixture::SetUp();

    preview_worker::WorkerConfig config;
    config.engine.cache_dir = dir / "cache";
    config.ui = startup::ui_port(g, nullptr, tiles);
    config.data_dir = dir / "data";
    // The session's engine without media resources: the assistant edits
    // tracks, no picture is needed.
    config.make_engine = [](ve::EngineOptions o) { return ve::EngineResult<ve::Engine>(ve::Engine(o)); };
    auto worker = preview_worker::PreviewWorker::spawn(std::move(config));
    ASSERT_TRUE(worker) << worker.error();
    preview.emplace(std::move(worker).value());
    commands = handlers::worker_commands(preview->sender());
    handlers::install_editing_handlers(g, commands, nullptr);
  }

  // The assistant as start-up starts it, against the given chat server.
  void start_assistant(const std::string& base_url) {
    vantrel_settings::Settings settings;
    settings.base_url = base_url;
    settings.model = "m";
    ASSERT_TRUE(vantrel_settings::save(dir / "config.toml", settings).ok());
    start_assistant_on(dir / "config.toml");
  }
  // The assistant reading the settings file at `path`, whatever it holds.
  void start_assistant_on(const fs::path& path) {
    AssistantState* a = g.assistant_state();
    a->messages()->sync({});
    auto panel = std::make_shared<posted::AssistantPanel>(a->as_weak());
    auto session = std::make_shared<preview_worker::AgentSession>(preview->sender());
    auto handle = startup::spawn_agent_worker(session, panel, path);
    ASSERT_TRUE(handle) << handle.error();
    agent.emplace(std::move(handle).value());
    handlers::install_assistant_handlers(g, {agent->requests, agent->stop});
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->config_path() == QString::fromStdString(path.string()); }, 10000));
  }

  void TearDown() override {
    // Every handler holds a sender: the globals go first, then the agent's
    // own, so the assistant thread leaves and lets the preview worker end.
    drop_ui();
    agent.reset();
    if (preview) preview->shutdown();
  }

  QVariantList rows() { return g.assistant_state()->messages()->to_list(); }
  QString kind(int i) { return rows().value(i).toMap().value("kind").toString(); }
  QString text(int i) { return rows().value(i).toMap().value("text").toString(); }
  QString last_kind() { return kind(static_cast<int>(rows().size()) - 1); }
  QString last_text() { return text(static_cast<int>(rows().size()) - 1); }

  // The click on the applied entry's "Undo", as the panel makes it.
  void click_undo() {
    g.assistant_state()->set_plan_applied(false);
    g.assistant_state()->undo_plan();
  }

  std::optional<preview_worker::PreviewWorker> preview;
  std::optional<startup::AgentWorkerHandle> agent;
};

TEST_F(AssistantWired, PromptPreviewApplyAndUndo) {
  fake_server::Server server(add_track_script());
  start_assistant(server.base_url());
  AssistantState& a = *g.assistant_state();
  ASSERT_TRUE(a.preview_before_applying());  // on by default: a plan card first
  const auto before = track_rows().size();

  a.send_prompt("add a track");
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.plan_pending() && !a.busy(); }, 20000));
  ASSERT_EQ(rows().size(), 3);
  EXPECT_EQ(kind(0), "user");
  EXPECT_EQ(text(0), "add a track");
  EXPECT_EQ(kind(1), "action");
  EXPECT_TRUE(text(1).startsWith("added video track")) << text(1).toStdString();
  // Both streamed fragments landed in one answer row.
  EXPECT_EQ(kind(2), "assistant");
  EXPECT_EQ(text(2), "Added track B.");
  ASSERT_EQ(a.plan_actions().size(), 1);
  EXPECT_EQ(a.plan_actions().at(0).toString(), text(1));
  EXPECT_EQ(track_rows().size(), before);  // only previewed so far
  EXPECT_FALSE(a.plan_applied());

  a.apply_plan();
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.plan_applied() && track_rows().size() == before + 1; }, 20000));
  EXPECT_FALSE(a.plan_pending());
  EXPECT_EQ(last_kind(), "applied");
  EXPECT_EQ(last_text(), "Applied 1 edit as one undo step.");
  EXPECT_EQ(track_rows().back().toMap().value("name").toString(), "B");
  EXPECT_TRUE(g.session()->can_undo());

  const auto entries = rows().size();
  click_undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return track_rows().size() == before; }, 20000));
  // A successful undo says nothing more in the conversation.
  QTest::qWait(300);
  EXPECT_EQ(rows().size(), entries);
  EXPECT_FALSE(a.plan_applied());
}

// A later edit makes the plan's "Undo" refuse: the user reads why, and both
// the plan and the later edit stay.
TEST_F(AssistantWired, UndoAfterALaterEditIsRefusedWithAMessage) {
  fake_server::Server server(add_track_script());
  start_assistant(server.base_url());
  AssistantState& a = *g.assistant_state();
  a.set_preview_before_applying(false);
  const auto before = track_rows().size();

  a.send_prompt("add a track");
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.plan_applied() && !a.busy() && track_rows().size() == before + 1; }, 20000));
  const QString track = track_rows().back().toMap().value("id").toString();

  g.session()->set_track_flag(track, "muted", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return track_rows().back().toMap().value("muted").toBool(); }, 20000));

  const auto entries = rows().size();
  click_undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == entries + 1; }, 20000));
  EXPECT_EQ(last_kind(), "error");
  EXPECT_EQ(last_text(), "Could not undo the plan: later edits were made after it. Nothing was changed.");
  QTest::qWait(200);
  ASSERT_EQ(track_rows().size(), before + 1);
  EXPECT_EQ(track_rows().back().toMap().value("id").toString(), track);
  EXPECT_TRUE(track_rows().back().toMap().value("muted").toBool());

  // The editor's own undo still steps back the later edit alone.
  g.session()->undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !track_rows().back().toMap().value("muted").toBool(); }, 20000));
  EXPECT_EQ(track_rows().size(), before + 1);
}

// A save that fails still leaves the open program on what the user chose, the
// assistant included, and the message says exactly that: the assistant, which
// reads the settings file at every prompt, answers from the chosen endpoint
// and model, and only a changed cache limit (read from the file at start-up
// alone) is named as not taking effect.
TEST_F(AssistantWired, AFailedSaveStillGivesTheAssistantTheChosenProvider) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> lay_out;  // the settings file's path
    bool change_limit;
  } cases[] = {
      {"a folder that is a file",
       [](const fs::path& d) {
         std::ofstream(d / "blocker") << "not a folder";
         return d / "blocker" / "config.toml";
       },
       false},
      {"a folder in the file's place, and a new cache limit",
       [](const fs::path& d) {
         fs::create_directories(d / "folder.toml");
         return d / "folder.toml";
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_server::Server server({fake_server::stream({fake_server::text_chunk("Hello."), "data: [DONE]\n"})});
    const fs::path path = c.lay_out(dir);
    start_assistant_on(path);
    handlers::SettingsWiring wiring;
    wiring.settings_path = path;
    wiring.cache_folder = dir / "cache";
    wiring.assistant = agent->requests;
    handlers::install_settings_handlers(g, std::move(wiring));

    SettingsState& st = *g.settings_state();
    st.set_ai_base_url(QString::fromStdString(server.base_url()));
    st.set_ai_model("chosen-model");
    st.set_cache_limit_gb(c.change_limit ? 20.0 : 50.0);
    g.session()->set_error_message("");
    st.save();
    const auto on_disk = vantrel_settings::load(path);
    ASSERT_FALSE(on_disk.ok() && on_disk->model == "chosen-model") << "the save did not fail";
    const QString said = g.session()->error_message();
    EXPECT_TRUE(said.startsWith("Couldn't save the settings: ")) << said.toStdString();
    EXPECT_TRUE(said.endsWith(c.change_limit ? ". They apply until the program closes, except the new cache limit, "
                                               "which takes effect only from a saved file at the next start."
                                             : ". They apply until the program closes."))
        << said.toStdString();
    EXPECT_TRUE(g.assistant_state()->provider_configured());

    // "They apply": the assistant asks the chosen endpoint for the chosen model.
    AssistantState& a = *g.assistant_state();
    a.set_preview_before_applying(false);
    a.send_prompt("hello");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() >= 2 && !a.busy(); }, 20000));
    EXPECT_EQ(last_kind().toStdString(), "assistant");
    EXPECT_EQ(last_text().toStdString(), "Hello.");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(json::parse(requests[0].body).value("model", ""), "chosen-model");
  }
}

}  // namespace
}  // namespace vantrel_ui
