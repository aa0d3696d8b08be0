// The assistant end to end, wired as start-up wires it: the panel's globals,
// their handlers, the assistant worker talking to a scripted chat server, and
// the preview worker holding the session. A prompt streams its answer and a
// plan into the globals; applying the plan changes the project the UI sees;
// the applied entry's "Undo" takes it back, or says why it cannot.

#include "chat_turns.hpp"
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
#include "vantrel_engine/engine.hpp"
#include "vantrel_models/persist.hpp"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;
namespace ve = vantrel_engine;
namespace vm = vantrel_models;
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

    // The assistant edits tracks: no picture is needed.
    preview = spawn_preview_without_pictures();
    ASSERT_TRUE(preview);
    commands = handlers::worker_commands(preview->sender());
    handlers::install_editing_handlers(g, commands, nullptr);
  }

  // The assistant as start-up starts it, against the given chat server.
  void start_assistant(const std::string& base_url) {
    ASSERT_NO_FATAL_FAILURE(point_settings_at(base_url));
    start_assistant_on(dir / "config.toml");
  }
  // The settings file names this endpoint: the next request asks it.
  void point_settings_at(const std::string& base_url) {
    vantrel_settings::Settings settings;
    settings.base_url = base_url;
    settings.model = "m";
    ASSERT_TRUE(vantrel_settings::save(dir / "config.toml", settings).ok());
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

  // The session's project as the preview worker holds it.
  vm::Project session_project() {
    auto p = preview_worker::snapshot_project(preview->sender());
    EXPECT_TRUE(p.has_value()) << "the preview worker did not answer";
    return p ? std::move(*p) : vm::Project{};
  }
  void send_to_session(preview_worker::WorkerCommand command) { (void)preview->sender().send(std::move(command)); }
  // A new empty project in place of the open one, shown in the window: what
  // is asked from now on is asked of it.
  void show_a_new_project() {
    const auto shown = g.session()->shown_session();
    send_to_session(preview_worker::WorkerCommand::NewSession{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.session()->shown_session() != shown && track_rows().empty(); }, 20000))
        << "the new project did not show";
  }

  // Sends a request and waits until its plan is in the project: at once, or
  // from the plan card when it is previewed first.
  void request_applied(const QString& prompt, bool preview_first) {
    AssistantState& a = *g.assistant_state();
    a.set_preview_before_applying(preview_first);
    a.set_plan_applied(false);
    const auto entries = rows().size();
    a.send_prompt(prompt);
    if (preview_first) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() > entries && a.plan_pending() && !a.busy(); }, 20000))
          << "no plan to apply; last entry: " << last_text().toStdString();
      a.apply_plan();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() > entries && a.plan_applied() && !a.busy(); }, 20000))
        << "the plan was not applied; last entry: " << last_text().toStdString();
  }

  std::optional<preview_worker::PreviewWorker> preview;
  std::optional<startup::AgentWorkerHandle> agent;
};

using testing::answer_turn;
using testing::tool_turn;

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

// A project whose clips are animated in every way a clip can be: the video
// clip's five transform properties, its speed ramp and an effect parameter,
// the sound clip's volume, the title's scale and rotation.
struct AnimatedProject {
  vm::Project project;
  std::uint64_t video = 0, sound = 0, title = 0;
};

AnimatedProject animated_project(const fs::path& media_path) {
  ve::Engine engine;
  vm::Project p = vm::Project::new_("animated", 30, 1);
  vm::MediaSource media;
  media.id = vm::MediaId{1};
  media.path = media_path;
  media.width = 1920;
  media.height = 1080;
  media.frame_rate = {30, 1};
  media.duration = {300, {30, 1}};
  media.has_audio = true;
  p.insert_media(media);
  engine.replace_project(std::move(p));
  using A = ve::Action;
  const vm::Rational r{30, 1};
  auto at = [&](std::int64_t t) { return vm::RationalTime{t, r}; };
  auto made = [&](A action) -> std::uint64_t {
    auto o = engine.apply(std::move(action));
    EXPECT_TRUE(o.ok()) << (o.ok() ? "" : o.error().to_string());
    if (!o.ok()) return 0;
    const auto& c = o->as<ve::ActionOutcome::Edited>().change;
    if (c.is<ve::TimelineChange::CreatedTrack>()) return c.as<ve::TimelineChange::CreatedTrack>().track.value;
    if (c.is<ve::TimelineChange::Created>()) return c.as<ve::TimelineChange::Created>().clip.value;
    return 0;
  };
  auto key = [&](std::uint64_t clip, vm::ClipParam param, std::int64_t tick, vm::ParamValue v,
                 vm::Easing e = vm::Easing::linear()) { made(A::SetParamKeyframe{vm::ClipId{clip}, param, at(tick), v, e}); };
  const vm::TrackId v{made(A::AddTrack{vm::TrackKind::Video, "V", std::nullopt})};
  const vm::TrackId s{made(A::AddTrack{vm::TrackKind::Audio, "A", std::nullopt})};
  const vm::TrackId t{made(A::AddTrack{vm::TrackKind::Text, "T", std::nullopt})};
  AnimatedProject out;
  out.video = made(A::AddClip{v, media.id, {at(0), at(180)}, at(0)});
  out.sound = made(A::AddClip{s, media.id, {at(0), at(180)}, at(0)});
  out.title = made(A::AddGenerated{vm::Generator::Text{"HELLO", {}}, t, {at(0), at(90)}});
  for (auto [tick, x, y] : {std::tuple{0, -0.2f, 0.1f}, {60, 0.0f, -0.1f}, {120, 0.3f, 0.2f}})
    key(out.video, vm::ClipParam::position(), tick, vm::Vec2{x, y});
  key(out.video, vm::ClipParam::anchor_point(), 0, vm::Vec2{0.4f, 0.5f});
  key(out.video, vm::ClipParam::anchor_point(), 90, vm::Vec2{0.6f, 0.5f});
  for (auto [tick, value] : {std::pair{0, 1.0f}, {30, 1.2f}, {60, 0.8f}, {90, 1.5f}, {150, 1.1f}})
    key(out.video, vm::ClipParam::scale(), tick, value, tick == 60 ? vm::Easing::ease_out() : vm::Easing::linear());
  key(out.video, vm::ClipParam::rotation(), 10, 5.0f);
  key(out.video, vm::ClipParam::rotation(), 100, 45.0f);
  key(out.video, vm::ClipParam::opacity(), 0, 0.2f);
  key(out.video, vm::ClipParam::opacity(), 60, 1.0f);
  made(A::AddEffect{vm::ClipId{out.video}, "glow"});
  key(out.video, vm::ClipParam::effect_param(0, 1), 0, 0.5f);
  key(out.video, vm::ClipParam::effect_param(0, 1), 120, 3.0f);
  made(A::SetSpeedCurve{vm::ClipId{out.video}, vm::speed_curve_preset("montage")});
  key(out.sound, vm::ClipParam::volume(), 0, 0.2f);
  key(out.sound, vm::ClipParam::volume(), 45, 1.0f);
  key(out.sound, vm::ClipParam::volume(), 150, 0.5f);
  key(out.title, vm::ClipParam::scale(), 0, 0.5f);
  key(out.title, vm::ClipParam::scale(), 60, 1.0f, vm::Easing::ease_in_out());
  key(out.title, vm::ClipParam::rotation(), 0, -10.0f);
  key(out.title, vm::ClipParam::rotation(), 80, 10.0f);
  out.project = engine.project();
  return out;
}

// Every tool whose edit carries a whole record changes only the fields the
// call names: each field it omits keeps its value and its keyframes, with the
// plan applied at once or from the plan card; the toolbar's Undo brings back
// the project as it was.
TEST_F(AssistantWired, APlanChangesOnlyTheFieldsItsCallsName) {
  const AnimatedProject animated = animated_project(dir / "footage.mp4");
  const fs::path file = dir / "animated.vantrel";
  ASSERT_TRUE(vm::persist::save_project(animated.project, file).ok());
  const std::uint64_t video = animated.video, sound = animated.sound, title = animated.title;
  struct Case {
    const char* what;
    std::uint64_t clip;
    const char* tool;
    json arguments;
    bool preview;
    std::function<void(vm::Clip&)> changes;  // what the call names, and nothing else
  };
  const std::vector<Case> cases{
      {"opacity over keyframed scale, rotation, position and anchor", video, "set_clip_transform",
       {{"clip", video}, {"opacity", 0.5}}, true,
       [](vm::Clip& c) { c.transform.opacity = vm::ScalarParam::constant(0.5f); }},
      {"the same without the preview", video, "set_clip_transform", {{"clip", video}, {"opacity", 0.5}}, false,
       [](vm::Clip& c) { c.transform.opacity = vm::ScalarParam::constant(0.5f); }},
      {"scale and rotation over a keyframed opacity", video, "set_clip_transform",
       {{"clip", video}, {"scale", 2.0}, {"rotation", 30.0}}, false,
       [](vm::Clip& c) {
         c.transform.scale = vm::ScalarParam::constant(2.0f);
         c.transform.rotation = vm::ScalarParam::constant(30.0f);
       }},
      {"one half of a keyframed position keeps the other's animation", video, "set_clip_transform",
       {{"clip", video}, {"position_x", 0.25}}, true,
       [](vm::Clip& c) {
         for (auto& k : *c.transform.position.keyframes()) k.v.x = 0.25f;
       }},
      {"the anchor of a title over its keyframed scale", title, "set_clip_transform",
       {{"clip", title}, {"anchor_x", 0.0}, {"anchor_y", 1.0}}, false,
       [](vm::Clip& c) { c.transform.anchor_point = vm::Vec2Param::constant({0.0f, 1.0f}); }},
      {"one property made constant", video, "set_param_constant", {{"clip", video}, {"param", "scale"}, {"value", 1.5}},
       false, [](vm::Clip& c) { c.transform.scale = vm::ScalarParam::constant(1.5f); }},
      {"a crop edge", video, "set_clip_crop", {{"clip", video}, {"left", 0.25}}, false,
       [](vm::Clip& c) { c.crop = vm::CropRect{0.25f, 0.0f, 0.75f, 1.0f}; }},
      {"a fade over a keyframed volume", sound, "set_clip_audio", {{"clip", sound}, {"fade_in", 0.5}}, true,
       [](vm::Clip& c) { c.fade_in = 15; }},
      {"reversed over a speed ramp", video, "set_clip_speed", {{"clip", video}, {"reversed", true}}, false,
       [](vm::Clip& c) { c.reversed = true; }},
      {"a title's text keeps its style and animation", title, "set_generator",
       {{"clip", title}, {"generator", {{"type", "text"}, {"content", "BYE"}}}}, false,
       [](vm::Clip& c) { c.content.generated()->generator.get_if<vm::Generator::Text>()->content = "BYE"; }},
      {"one effect parameter beside a keyframed one", video, "set_effect_param",
       {{"clip", video}, {"index", 0}, {"param", "threshold"}, {"value", 0.25}}, false,
       [](vm::Clip& c) { c.effects[0].params["threshold"] = vm::ScalarParam::constant(0.25f); }},
  };
  std::vector<fake_server::Response> script;
  for (const Case& c : cases) {
    script.push_back(tool_turn(c.tool, c.arguments));
    script.push_back(answer_turn("Done."));
  }
  fake_server::Server server(std::move(script));
  start_assistant(server.base_url());
  send_to_session(preview_worker::WorkerCommand::Open{file});
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 3; }, 20000)) << "the project did not open";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const vm::Project before = session_project();
    ASSERT_NO_FATAL_FAILURE(request_applied(QString::fromStdString(c.what), c.preview));
    EXPECT_NE(last_kind(), "error") << last_text().toStdString();
    vm::Project want = before;
    ASSERT_NE(want.clip(vm::ClipId{c.clip}), nullptr);
    c.changes(*want.clip(vm::ClipId{c.clip}));
    const vm::Project after = session_project();
    ASSERT_NE(after.clip(vm::ClipId{c.clip}), nullptr);
    EXPECT_EQ(after.clip(vm::ClipId{c.clip})->transform, want.clip(vm::ClipId{c.clip})->transform);
    EXPECT_EQ(after, want) << "the plan changed more than its call names";
    g.session()->undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_project() == before; }, 20000)) << "the Undo did not bring it back";
  }
}

// The rows of a plan and the results the model reads name the ids the project
// has once the plan is applied, a name as it was given, and a track as its
// header shows it: the next request builds on them.
TEST_F(AssistantWired, ThePlansRowsAndTheModelNameTheIdsTheProjectGets) {
  fake_server::Server first({
      fake_server::stream({fake_server::data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({
                               json{{"index", 0}, {"id", "t"}, {"function", json{{"name", "add_track"},
                                   {"arguments", json{{"kind", "text"}, {"name", "Titles"}}.dump()}}}},
                               json{{"index", 1}, {"id", "m"}, {"function", json{{"name", "add_marker"},
                                   {"arguments", json{{"at", 1}, {"name", "Intro"}}.dump()}}}}})}}}}})}}.dump()),
                           "data: [DONE]\n"}),
      answer_turn("Added."),
  });
  start_assistant(first.base_url());
  AssistantState& a = *g.assistant_state();
  ASSERT_NO_FATAL_FAILURE(request_applied("a titles track and an intro marker", true));
  std::smatch m;
  const std::string track_row = text(1).toStdString(), marker_row = text(2).toStdString();
  ASSERT_TRUE(std::regex_match(track_row, m, std::regex(R"(added text track 'Titles' \(track (\d+)\))"))) << track_row;
  const std::uint64_t told_track = std::stoull(m[1]);
  ASSERT_TRUE(std::regex_match(marker_row, m, std::regex(R"(added marker 'Intro' at 1\.00s \(marker (\d+)\))")))
      << marker_row;
  const std::uint64_t marker = std::stoull(m[1]);
  vm::Project project = session_project();
  std::uint64_t track = 0;
  for (vm::TrackId id : project.timeline.order) {
    if (project.timeline.track_title(id) == "Titles") track = id.value;
  }
  ASSERT_NE(track, 0u) << "the project has no track Titles";
  EXPECT_EQ(track, told_track);
  ASSERT_NE(project.timeline.marker(vm::MarkerId{marker}), nullptr) << "the project has no marker " << marker;
  EXPECT_EQ(project.timeline.marker(vm::MarkerId{marker})->name, "Intro");

  // The next request, answered by a model that read those rows, puts a title
  // on that track.
  fake_server::Server second({
      tool_turn("add_generated", {{"track", track}, {"start", 0}, {"duration", 2},
                                  {"generator", {{"type", "text"}, {"content", "HELLO PLAN"}}}}),
      answer_turn("Titled."),
  });
  ASSERT_NO_FATAL_FAILURE(point_settings_at(second.base_url()));
  const auto entries = rows().size();
  ASSERT_NO_FATAL_FAILURE(request_applied("a title on it", false));
  const std::string clip_row = text(static_cast<int>(entries) + 1).toStdString();
  const std::string placed = "added text 'HELLO PLAN' at 0.00s for 2.00s on track Titles (new clip ";
  ASSERT_EQ(clip_row.rfind(placed, 0), 0u) << clip_row;
  const std::uint64_t clip = std::stoull(clip_row.substr(placed.size()));
  project = session_project();
  EXPECT_EQ(project.timeline.track_of_clip(vm::ClipId{clip}), vm::TrackId{track}) << "the project has no clip " << clip;
  // What the model was told of the first plan named the same ids.
  const auto sent = second.requests();
  ASSERT_FALSE(sent.empty());
  const std::string history = json::parse(sent[0].body)["messages"].dump();
  EXPECT_NE(history.find("ok: added text track 'Titles' (track " + std::to_string(track) + ")\""), std::string::npos)
      << history;
  EXPECT_NE(history.find("(marker " + std::to_string(marker) + ")"), std::string::npos) << history;
  EXPECT_FALSE(a.busy());
}

// The user's own edits between a plan's start and its Apply take none of the
// ids the plan's rows and the model were told: made before Apply while the
// plan waits on its card, or while the model is still answering, a track, a
// title and a marker of the user's get later ids. The next request, which
// removes what the model was told it made, leaves the user's work alone.
TEST_F(AssistantWired, TheUsersEditsBeforeApplyTakeNoIdThePlanNamed) {
  struct Case {
    const char* what;
    bool preview;
    // The track the plan's track gets: the user's edits come after the
    // plan's when it waits on its card, before them when the model is slow.
    std::uint64_t plan_track;
  };
  for (const Case& c : {Case{"previewed, edits before Apply", true, 1}, Case{"applied at once, edits while the model answers", false, 2}}) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(show_a_new_project());
    // The model's turn comes late enough for the user's edits to go first.
    const int pause_ms = c.preview ? 5 : 1500;
    const json calls = json::array(
        {json{{"index", 0}, {"id", "t"},
              {"function", {{"name", "add_track"}, {"arguments", json{{"kind", "text"}, {"name", "Titles"}}.dump()}}}},
         json{{"index", 1}, {"id", "g"},
              {"function", {{"name", "add_generated"},
                            {"arguments", json{{"track", c.plan_track}, {"start", 0}, {"duration", 2},
                                               {"generator", {{"type", "text"}, {"content", "PLAN"}}}}
                                              .dump()}}}},
         json{{"index", 2}, {"id", "m"},
              {"function", {{"name", "add_marker"}, {"arguments", json{{"at", 1}, {"name", "Intro"}}.dump()}}}}});
    fake_server::Server first(
        {fake_server::stream({fake_server::data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", calls}}}}})}}.dump()),
                              "data: [DONE]\n"},
                             pause_ms),
         answer_turn("Added.")});
    if (!agent) {
      start_assistant(first.base_url());
    } else {
      ASSERT_NO_FATAL_FAILURE(point_settings_at(first.base_url()));
    }
    AssistantState& a = *g.assistant_state();
    a.set_preview_before_applying(c.preview);
    a.set_plan_applied(false);
    const auto entries = rows().size();
    auto users_edits = [&] {
      send_to_session(preview_worker::WorkerCommand::DropGenerator{vm::Generator::Text{"MINE", {}}, "", 0, 30, 0});
      send_to_session(preview_worker::WorkerCommand::AddMarker{"Mine", "", 60});
      ASSERT_TRUE(QTest::qWaitFor([&] { return session_project().timeline.markers.size() == 1; }, 20000));
    };
    a.send_prompt("a titles track with a title, and an intro marker");
    if (c.preview) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return a.plan_pending() && !a.busy(); }, 20000)) << last_text().toStdString();
      ASSERT_NO_FATAL_FAILURE(users_edits());
      a.apply_plan();
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !first.requests().empty(); }, 20000)) << "the model was not asked";
      ASSERT_NO_FATAL_FAILURE(users_edits());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.plan_applied() && !a.busy(); }, 20000)) << last_text().toStdString();

    // What each row says the plan made is in the project.
    std::smatch m;
    const std::string track_row = text(static_cast<int>(entries) + 1).toStdString();
    const std::string clip_row = text(static_cast<int>(entries) + 2).toStdString();
    const std::string marker_row = text(static_cast<int>(entries) + 3).toStdString();
    ASSERT_EQ(track_row, "added text track 'Titles' (track " + std::to_string(c.plan_track) + ")");
    ASSERT_TRUE(std::regex_search(clip_row, m, std::regex(R"(\(new clip (\d+)\)$)"))) << clip_row;
    const vm::ClipId clip{std::stoull(m[1])};
    ASSERT_TRUE(std::regex_search(marker_row, m, std::regex(R"(\(marker (\d+)\)$)"))) << marker_row;
    const vm::MarkerId marker{std::stoull(m[1])};
    vm::Project project = session_project();
    ASSERT_NE(project.timeline.track(vm::TrackId{c.plan_track}), nullptr);
    EXPECT_EQ(project.timeline.track(vm::TrackId{c.plan_track})->name, "Titles");
    ASSERT_NE(project.clip(clip), nullptr) << clip_row;
    EXPECT_EQ(project.timeline.track_of_clip(clip), vm::TrackId{c.plan_track});
    ASSERT_NE(project.timeline.marker(marker), nullptr) << marker_row;
    EXPECT_EQ(project.timeline.marker(marker)->name, "Intro");
    EXPECT_EQ(project.timeline.order.size(), 2u);
    EXPECT_EQ(project.timeline.markers.size(), 2u);

    // The next request removes what the model was told the plan made.
    fake_server::Server second({fake_server::stream({fake_server::data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({
                                    json{{"index", 0}, {"id", "c"}, {"function", {{"name", "remove_clip"}, {"arguments", json{{"clip", clip.value}}.dump()}}}},
                                    json{{"index", 1}, {"id", "m"}, {"function", {{"name", "remove_marker"}, {"arguments", json{{"marker", marker.value}}.dump()}}}},
                                    json{{"index", 2}, {"id", "t"}, {"function", {{"name", "remove_track"}, {"arguments", json{{"track", c.plan_track}}.dump()}}}}})}}}}})}}.dump()),
                                                      "data: [DONE]\n"}),
                                answer_turn("Removed.")});
    ASSERT_NO_FATAL_FAILURE(point_settings_at(second.base_url()));
    ASSERT_NO_FATAL_FAILURE(request_applied("remove what you added", false));
    project = session_project();
    ASSERT_EQ(project.timeline.order.size(), 1u) << "the user's track went";
    const vm::Track* mine = project.timeline.track(project.timeline.order[0]);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->clips.size(), 1u) << "the user's title went";
    EXPECT_EQ(mine->sorted_clips()[0]->content.generated()->generator.get_if<vm::Generator::Text>()->content, "MINE");
    ASSERT_EQ(project.timeline.markers.size(), 1u);
    EXPECT_EQ(project.timeline.markers[0].name, "Mine") << "the user's marker went";
  }
}

// A plan that never goes in leaves the ids it named to the user's next edits:
// discarded from its card, or stopped while the model still answers.
TEST_F(AssistantWired, APlanThatNeverGoesInLeavesItsIdsToTheNextEdits) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "discarded");
    ASSERT_NO_FATAL_FAILURE(show_a_new_project());
    // Stopped: the model's next turn comes too late.
    fake_server::Server server({tool_turn("add_marker", {{"at", 1}, {"name", "Intro"}}),
                                stop ? fake_server::stream({"data: [DONE]\n"}, 20000) : answer_turn("Added.")});
    if (!agent) {
      start_assistant(server.base_url());
    } else {
      ASSERT_NO_FATAL_FAILURE(point_settings_at(server.base_url()));
    }
    AssistantState& a = *g.assistant_state();
    a.set_preview_before_applying(!stop);
    const auto entries = rows().size();
    a.send_prompt("an intro marker");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() > entries + 1; }, 20000)) << last_text().toStdString();
    EXPECT_EQ(text(static_cast<int>(entries) + 1), "added marker 'Intro' at 1.00s (marker 1)");
    if (stop) {
      a.stop_prompt();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !a.busy(); }, 20000));
      EXPECT_EQ(last_text(), QString::fromUtf8("Stopped \xE2\x80\x94 nothing was applied."));
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return a.plan_pending() && !a.busy(); }, 20000));
      a.discard_plan();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !a.plan_pending(); }, 20000));
    }
    send_to_session(preview_worker::WorkerCommand::AddMarker{"Mine", "", 60});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_project().timeline.markers.size() == 1; }, 20000));
    EXPECT_EQ(session_project().timeline.markers[0].id, vm::MarkerId{1});
  }
}

// The plan's own Undo follows its step in the history: once the toolbar's
// Undo took the plan back it is not offered and says so when asked; a Redo
// brings it back; a later edit stops it until that edit is undone too.
TEST_F(AssistantWired, ThePlansUndoFollowsItsStepInTheHistory) {
  fake_server::Server server(add_track_script());
  start_assistant(server.base_url());
  AssistantState& a = *g.assistant_state();
  const auto before = track_rows().size();
  ASSERT_NO_FATAL_FAILURE(request_applied("add a track", false));
  ASSERT_EQ(track_rows().size(), before + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.plan_undoable(); }, 20000)) << "the plan's Undo is not offered";

  auto undo_plan_says = [&](const QString& said) {
    const auto entries = rows().size();
    click_undo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows().size() == entries + 1; }, 20000)) << "no answer to the Undo";
    EXPECT_EQ(last_text(), said);
  };
  g.session()->undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return track_rows().size() == before && !a.plan_undoable(); }, 20000))
      << "the plan's Undo is still offered after the toolbar's Undo took the plan back";
  undo_plan_says("Could not undo the plan: it was already undone. Nothing was changed.");
  EXPECT_EQ(track_rows().size(), before);

  g.session()->redo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return track_rows().size() == before + 1 && a.plan_undoable(); }, 20000))
      << "the Redo did not bring the plan and its Undo back";
  const QString track = track_rows().back().toMap().value("id").toString();
  g.session()->set_track_flag(track, "muted", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return track_rows().back().toMap().value("muted").toBool(); }, 20000));
  undo_plan_says("Could not undo the plan: later edits were made after it. Nothing was changed.");
  g.session()->undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !track_rows().back().toMap().value("muted").toBool(); }, 20000));
  const auto entries = rows().size();
  click_undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return track_rows().size() == before; }, 20000))
      << "the plan's Undo did not run once the later edit was undone";
  QTest::qWait(200);
  EXPECT_EQ(rows().size(), entries) << last_text().toStdString();
}

// Another project in place of the one a plan changed: its Undo goes, and
// says why when asked.
TEST_F(AssistantWired, ThePlansUndoGoesWithItsProject) {
  fake_server::Server server(add_track_script());
  start_assistant(server.base_url());
  AssistantState& a = *g.assistant_state();
  ASSERT_NO_FATAL_FAILURE(request_applied("add a track", false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.plan_undoable(); }, 20000));
  send_to_session(preview_worker::WorkerCommand::NewSession{});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a.plan_undoable(); }, 20000))
      << "the plan's Undo is still offered for a project that was closed";
  const auto entries = rows().size();
  click_undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == entries + 1; }, 20000));
  EXPECT_EQ(last_text(), "Could not undo the plan: the project it changed was closed. Nothing was changed.");
}

}  // namespace
}  // namespace vantrel_ui
