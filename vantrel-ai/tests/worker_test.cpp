#include "fake_server.hpp"
#include "project_fixture.hpp"

#include "vantrel_ai/worker.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_settings/settings.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>

namespace {
using namespace vantrel_ai;
using worker::AgentRequest;
using worker::PanelUpdate;
using json = nlohmann::json;

// The session: a real engine answered on the test's behalf. Its editor
// session is `open`; a call for another one is refused, as the editor's is.
class FakeSession : public worker::SessionPort {
 public:
  vantrel_engine::Engine engine;
  fixture::Ids ids = fixture::build(engine);
  bool gone = false;
  std::atomic<std::uint64_t> open{1};
  // Another project replaces the open one right after the next snapshot.
  std::atomic<bool> replace_after_snapshot{false};
  std::optional<worker::SessionCopy> snapshot_project(worker::EditorSession session) override {
    if (gone || replaced(session)) return std::nullopt;
    if (replace_after_snapshot.exchange(false)) ++open;
    return worker::SessionCopy{engine.project(), engine.edit_rules()};
  }
  std::optional<worker::PlanAnswer> apply_agent_plan(std::vector<validate::AppliedCommand> plan,
                                                     worker::EditorSession session) override {
    if (gone) return std::nullopt;
    if (replaced(session)) return worker::PlanAnswer(vantrel_common::Err(std::string("replaced")));
    return validate::replay_plan(engine, plan);
  }
  bool replaced(worker::EditorSession session) override { return session && *session != open.load(); }
};

// Records every post as a short line.
class RecordingPanel : public worker::PanelPort {
 public:
  void post(PanelUpdate u) override {
    std::string line = std::visit(
        [](const auto& v) -> std::string {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, PanelUpdate::StartState>) return "start " + std::to_string(v.configured);
          else if constexpr (std::is_same_v<T, PanelUpdate::RequestStarted>) return "busy";
          else if constexpr (std::is_same_v<T, PanelUpdate::RequestEnded>) return "idle";
          else if constexpr (std::is_same_v<T, PanelUpdate::Configured>) return "configured " + std::to_string(v.configured);
          else if constexpr (std::is_same_v<T, PanelUpdate::PlanState>) return "plan " + std::to_string(v.labels.size()) + " " + std::to_string(v.pending);
          else if constexpr (std::is_same_v<T, PanelUpdate::PlanClosed>) return "plan closed";
          else if constexpr (std::is_same_v<T, PanelUpdate::PlanApplied>) return "plan applied";
          else if constexpr (std::is_same_v<T, PanelUpdate::Row>) return v.kind + ": " + v.text;
          else return "fragment: " + v.text;
        },
        u.value);
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Waits until `count` "idle" lines have been posted.
  bool wait_idle(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::count(lines_.begin(), lines_.end(), "idle") >= count;
    });
  }
  // Waits until `line` has been posted.
  bool wait_line(const std::string& line) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

std::string call_chunk(const std::string& name, const json& args) {
  return fake_server::data(
      json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({json{
                                        {"index", 0}, {"id", "c"}, {"function", json{{"name", name}, {"arguments", args.dump()}}}}})}}}}})}}
          .dump());
}

fake_server::Response add_track_turn() {
  return fake_server::stream({call_chunk("add_track", json{{"kind", "video"}, {"name", "B"}}), "data: [DONE]\n"});
}
fake_server::Response answer_turn(const std::string& text) {
  return fake_server::stream({fake_server::text_chunk(text), "data: [DONE]\n"});
}

class Harness {
 public:
  explicit Harness(const std::string& base_url) {
    folder_ = std::filesystem::temp_directory_path() /
              ("vantrel-worker-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(folder_);
    config_.settings_path = folder_ / "config.toml";
    if (!base_url.empty()) {
      vantrel_settings::Settings s;
      s.base_url = base_url;
      s.model = "m";
      EXPECT_TRUE(vantrel_settings::save(config_.settings_path, s).ok());
    }
    auto [tx, rx] = vantrel_common::unbounded_channel<AgentRequest>();
    sender_.emplace(std::move(tx));
    thread_ = std::thread([this, rx = std::move(rx)]() mutable {
      worker::agent_worker(session, panel, std::move(rx), stop, config_);
    });
  }
  ~Harness() {
    sender_.reset();
    thread_.join();
    std::filesystem::remove_all(folder_);
  }
  void send(AgentRequest r) { sender_->send(std::move(r)); }
  void prompt(const std::string& text, bool dry_run, worker::EditorSession session = std::nullopt) {
    send(AgentRequest{AgentRequest::Prompt{text, dry_run, {}, session}});
  }
  std::size_t track_count() { return session.engine.project().timeline.order.size(); }

  FakeSession session;
  RecordingPanel panel;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  const std::filesystem::path& folder() const { return folder_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path folder_;
  worker::WorkerConfig config_;
  std::optional<vantrel_common::Sender<AgentRequest>> sender_;
  std::thread thread_;
};

TEST(Worker, RequestWithoutPreviewIsAppliedAtOnce) {
  fake_server::Server server({add_track_turn(), answer_turn("Done.")});
  Harness h(server.base_url());
  const auto before = h.track_count();
  h.prompt("add a track", false);
  ASSERT_TRUE(h.panel.wait_idle(1));
  auto lines = h.panel.lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "start 1");
  EXPECT_EQ(lines[1], "busy");
  EXPECT_EQ(lines[2], "user: add a track");
  EXPECT_EQ(lines[3], "configured 1");
  // The row names the track as its header shows it, and its id.
  const auto made = h.session.engine.project().timeline.order.back().value;
  EXPECT_EQ(lines[4], "action: added video track 'B' (track " + std::to_string(made) + ")");
  EXPECT_EQ(lines[5], "fragment: Done.");
  EXPECT_EQ(lines[6], "applied: Applied 1 edit as one undo step.");
  EXPECT_EQ(lines[7], "plan applied");
  EXPECT_EQ(lines[8], "plan 0 0");
  EXPECT_EQ(lines[9], "idle");
  EXPECT_EQ(h.track_count(), before + 1);
  ASSERT_TRUE(h.session.engine.undo());
  EXPECT_EQ(h.track_count(), before);
}

// A turn of several tool calls, each a tool's name and its arguments.
fake_server::Response calls_turn(const std::vector<std::pair<std::string, json>>& calls) {
  json list = json::array();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    list.push_back({{"index", i}, {"id", std::string("c").append(std::to_string(i))},
                    {"function", {{"name", calls[i].first}, {"arguments", calls[i].second.dump()}}}});
  }
  return fake_server::stream(
      {fake_server::data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", list}}}}})}}.dump()),
       "data: [DONE]\n"});
}

// The user sees each call the program refused, where it was made among the
// steps that went in, in the words the window gives its own refusals; what
// went in is applied as before.
TEST(Worker, ARefusedCallIsShownToTheUserBesideWhatWasApplied) {
  fake_server::Server server({calls_turn({{"remove_clip", {{"clip", 424242}}},
                                          {"add_track", {{"kind", "video"}, {"name", "B"}}},
                                          {"set_track_locked", {{"track", 424243}, {"locked", true}}}}),
                              answer_turn("Done.")});
  Harness h(server.base_url());
  const auto before = h.track_count();
  h.prompt("tidy up", false);
  ASSERT_TRUE(h.panel.wait_idle(1));
  const auto lines = h.panel.lines();
  ASSERT_GE(lines.size(), 9u);
  const auto made = h.session.engine.project().timeline.order.back().value;
  const std::vector<std::string> rows(lines.begin() + 4, lines.begin() + 9);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "error: Couldn't delete: clip 424242 does not exist",
                      "action: added video track 'B' (track " + std::to_string(made) + ")",
                      "error: Couldn't change the track: track 424243 does not exist",
                      "fragment: Done.",
                      "applied: Applied 1 edit as one undo step.",
                  }));
  EXPECT_EQ(h.track_count(), before + 1);
}

// A plan previewed in two requests: while it waits, the headers the user
// sees are the session's, so the second request's rows name the user's
// nameless V1 as "V1", though the first request put a video track below it
// (V1 in the plan), and say which clip goes with it.
TEST(Worker, APendingPlansRowsNameTracksAsTheSessionShowsThem) {
  fake_server::Server server({calls_turn({{"add_track", {{"kind", "video"}, {"name", ""}, {"index", 0}}}}),
                              answer_turn("Added.")});
  Harness h(server.base_url());
  vantrel_models::Project nameless = h.session.engine.project();
  for (auto& [id, track] : nameless.timeline.tracks) track.name.clear();
  h.session.engine.replace_project(std::move(nameless));
  h.prompt("a track below", true);
  ASSERT_TRUE(h.panel.wait_idle(1));
  auto lines = h.panel.lines();
  const auto added = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("action: ", 0) == 0; });
  ASSERT_NE(added, lines.end());
  EXPECT_EQ(added->rfind("action: added video track (track ", 0), 0u) << *added;
  // The nameless V1 keeps its header: the new track below it is V2.
  EXPECT_EQ(added->substr(added->size() - std::string(", to be shown as V2)").size()), ", to be shown as V2)") << *added;

  fake_server::Server second({calls_turn({{"remove_track", {{"track", h.session.ids.video}}}}), answer_turn("Removed.")});
  vantrel_settings::Settings settings;
  settings.base_url = second.base_url();
  settings.model = "m";
  h.send(AgentRequest{AgentRequest::UseSettings{settings}});
  h.panel.clear();
  h.prompt("and remove V1", true);
  ASSERT_TRUE(h.panel.wait_idle(1));
  lines = h.panel.lines();
  const std::string removed = "action: removed track V1 and its clip " + std::to_string(h.session.ids.clip);
  EXPECT_NE(std::find(lines.begin(), lines.end(), removed), lines.end()) << ::testing::PrintToString(lines);
}

// A request belongs to the project the window showed as it was typed: made
// for one another project has replaced, it is stopped before it runs; when
// the project is replaced while it runs, or between its preview and the
// Apply, its plan is not applied. Either way it ends as a stopped request
// does, and nothing changes.
TEST(Worker, ARequestForAReplacedProjectIsStopped) {
  const std::string stopped = "error: Stopped \xE2\x80\x94 nothing was applied.";
  struct Case {
    const char* what;
    std::function<void(Harness&)> act;
    bool asked;  // the provider was asked
  };
  const Case cases[] = {
      {"typed for a project replaced since", [](Harness& h) {
         h.session.open = 2;
         h.prompt("add a track", false, 1);
       }, false},
      {"replaced while it ran", [](Harness& h) {
         h.session.replace_after_snapshot = true;
         h.prompt("add a track", false, 1);
       }, true},
      {"previewed, replaced, then applied", [](Harness& h) {
         h.prompt("add a track", true, 1);
         ASSERT_TRUE(h.panel.wait_idle(1));
         h.session.open = 2;
         h.panel.clear();
         h.send(AgentRequest{AgentRequest::ApplyPlan{}});
         h.prompt("", false, 2);  // marks the end: the server has no answer left
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_server::Server server({add_track_turn(), answer_turn("Done.")});
    Harness h(server.base_url());
    const auto before = h.track_count();
    c.act(h);
    ASSERT_TRUE(h.panel.wait_idle(1));
    const auto lines = h.panel.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), stopped), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "plan applied"), lines.end());
    EXPECT_EQ(h.track_count(), before);
    EXPECT_EQ(!server.requests().empty(), c.asked);
  }
}

TEST(Worker, PreviewThenDiscardThenApplyNothing) {
  fake_server::Server server({add_track_turn(), answer_turn("Previewed.")});
  Harness h(server.base_url());
  const auto before = h.track_count();
  h.prompt("add a track", true);
  ASSERT_TRUE(h.panel.wait_idle(1));
  auto lines = h.panel.lines();
  EXPECT_EQ(lines[lines.size() - 2], "plan 1 1");
  EXPECT_EQ(h.track_count(), before);
  h.panel.clear();
  h.send(AgentRequest{AgentRequest::DiscardPlan{}});
  h.send(AgentRequest{AgentRequest::ApplyPlan{}});
  h.prompt("again", false);  // the server is done: the request fails, which marks the end
  ASSERT_TRUE(h.panel.wait_idle(1));
  lines = h.panel.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "status: Plan discarded \xE2\x80\x94 nothing was applied.");
  EXPECT_EQ(lines[1], "plan closed");
  EXPECT_EQ(lines[2], "plan closed");
  EXPECT_EQ(h.track_count(), before);
}

TEST(Worker, PreviewThenApply) {
  fake_server::Server server({add_track_turn(), answer_turn("Previewed.")});
  Harness h(server.base_url());
  const auto before = h.track_count();
  h.prompt("add a track", true);
  ASSERT_TRUE(h.panel.wait_idle(1));
  h.send(AgentRequest{AgentRequest::ApplyPlan{}});
  h.send(AgentRequest{AgentRequest::ClearConversation{}});
  h.prompt("", false);
  ASSERT_TRUE(h.panel.wait_idle(2));
  auto lines = h.panel.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "applied: Applied 1 edit as one undo step."), lines.end());
  EXPECT_EQ(h.track_count(), before + 1);
}

// A plan whose edits cancel out (a clip at 2x and back, a track locked and
// unlocked), applied at once or after its preview, changes nothing: it is
// said, the session gets no undo step, and its project is as it was.
TEST(Worker, APlanThatCancelsOutIsSaidAndAddsNoUndoStep) {
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "previewed, then applied" : "applied at once");
    Harness h("");
    const fixture::Ids& ids = h.session.ids;
    fake_server::Server server(
        {calls_turn({{"set_clip_speed", {{"clip", ids.clip}, {"speed", 2.0}}},
                     {"set_track_locked", {{"track", ids.audio}, {"locked", true}}},
                     {"set_clip_speed", {{"clip", ids.clip}, {"speed", 1.0}}},
                     {"set_track_locked", {{"track", ids.audio}, {"locked", false}}}}),
         answer_turn("Done.")});
    vantrel_settings::Settings settings;
    settings.base_url = server.base_url();
    settings.model = "m";
    h.send(AgentRequest{AgentRequest::UseSettings{settings}});
    const vantrel_models::Project before = h.session.engine.project();
    const std::size_t undo = h.session.engine.history().undo_len();
    const std::uint64_t revision = h.session.engine.revision();
    h.prompt("speed it up and back", preview);
    ASSERT_TRUE(h.panel.wait_idle(1));
    if (preview) h.send(AgentRequest{AgentRequest::ApplyPlan{}});
    const std::string said =
        "status: Nothing changed: the plan's edits cancel each other out, so the project is as it was and no undo "
        "step was added.";
    ASSERT_TRUE(h.panel.wait_line(said));
    const auto lines = h.panel.lines();
    for (const auto& line : lines) {
      EXPECT_EQ(line.rfind("applied:", 0), std::string::npos) << line;
      EXPECT_NE(line, "plan applied");
    }
    EXPECT_EQ(h.session.engine.project(), before);
    EXPECT_EQ(h.session.engine.history().undo_len(), undo);
    EXPECT_EQ(h.session.engine.revision(), revision);
  }
}

// A previewed plan whose edit the user then made by hand finds the project
// already as the plan makes it: Apply says that nothing changed, posts no
// "applied", and the session gets no undo step.
TEST(Worker, APlanTheProjectAlreadyHoldsIsSaidAsNothingChanged) {
  Harness h("");
  const fixture::Ids& ids = h.session.ids;
  fake_server::Server server(
      {calls_turn({{"set_clip_speed", {{"clip", ids.clip}, {"speed", 2.0}}}}), answer_turn("Previewed.")});
  vantrel_settings::Settings settings;
  settings.base_url = server.base_url();
  settings.model = "m";
  h.send(AgentRequest{AgentRequest::UseSettings{settings}});
  h.prompt("set the clip to 2x", true);
  ASSERT_TRUE(h.panel.wait_idle(1));
  // The user's own edit, while the preview waits.
  ASSERT_TRUE(h.session.engine.apply(
      vantrel_engine::Action::SetClipSpeed{vantrel_models::ClipId{ids.clip}, vantrel_models::Rational{2, 1}, false}));
  const vantrel_models::Project before = h.session.engine.project();
  const std::size_t undo = h.session.engine.history().undo_len();
  h.panel.clear();
  h.send(AgentRequest{AgentRequest::ApplyPlan{}});
  const std::string said =
      "status: Nothing changed: the project already is what the plan makes it, so no undo step was added.";
  ASSERT_TRUE(h.panel.wait_line(said));
  for (const auto& line : h.panel.lines()) {
    EXPECT_EQ(line.rfind("applied:", 0), std::string::npos) << line;
    EXPECT_NE(line, "plan applied");
  }
  EXPECT_EQ(h.session.engine.project(), before);
  EXPECT_EQ(h.session.engine.history().undo_len(), undo);
}

TEST(Worker, RequestWithoutPreviewDropsAPendingPreview) {
  fake_server::Server server({add_track_turn(), answer_turn("Previewed."), answer_turn("Nothing to do.")});
  Harness h(server.base_url());
  const auto before = h.track_count();
  h.prompt("add a track", true);
  ASSERT_TRUE(h.panel.wait_idle(1));
  h.panel.clear();
  h.prompt("never mind", false);
  ASSERT_TRUE(h.panel.wait_idle(1));
  auto lines = h.panel.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "status: Pending preview discarded.");
  EXPECT_EQ(lines[1], "busy");
  EXPECT_EQ(h.track_count(), before);
  // The preview's exchange is gone from the conversation: system and request only.
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  auto body = json::parse(reqs[2].body);
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][1]["content"], "never mind");
  // and the sandbox was refreshed from the session: no previewed track in the state
  const std::string system = body["messages"][0]["content"];
  EXPECT_EQ(system.find("\"name\":\"B\""), std::string::npos);
}

// The applied entry's "Undo": the session decides; a refusal reaches the
// conversation as an error, a success adds nothing of its own.
TEST(Worker, UndoOfTheAppliedPlanReportsARefusal) {
  using Answer = std::optional<vantrel_common::Result<void, std::string>>;
  struct ScriptedSession : worker::SessionPort {
    Answer answer;
    int asked = 0;
    std::optional<worker::SessionCopy> snapshot_project(worker::EditorSession) override { return std::nullopt; }
    std::optional<worker::PlanAnswer> apply_agent_plan(std::vector<validate::AppliedCommand>,
                                                       worker::EditorSession) override {
      return std::nullopt;
    }
    Answer undo_agent_plan() override {
      ++asked;
      return answer;
    }
  };
  struct Case {
    Answer answer;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {vantrel_common::Result<void, std::string>{}, {}},
      {vantrel_common::Result<void, std::string>(vantrel_common::Err(std::string("later edits were made after it"))),
       {"error: Could not undo the plan: later edits were made after it. Nothing was changed."}},
      {std::nullopt, {"error: The editor engine is not responding."}},
  };
  for (const Case& c : cases) {
    ScriptedSession session;
    session.answer = c.answer;
    RecordingPanel panel;
    worker::undo_applied_plan(session, panel);
    EXPECT_EQ(session.asked, 1);
    EXPECT_EQ(panel.lines(), c.lines);
  }
  // A session that knows nothing of plan undo (the default) counts as silent.
  struct PlainSession : worker::SessionPort {
    std::optional<worker::SessionCopy> snapshot_project(worker::EditorSession) override { return std::nullopt; }
    std::optional<worker::PlanAnswer> apply_agent_plan(std::vector<validate::AppliedCommand>,
                                                       worker::EditorSession) override {
      return std::nullopt;
    }
  } plain;
  RecordingPanel panel;
  worker::undo_applied_plan(plain, panel);
  EXPECT_EQ(panel.lines(), std::vector<std::string>{"error: The editor engine is not responding."});
}

TEST(Worker, NotConfigured) {
  Harness h("");
  h.prompt("hello", false);
  ASSERT_TRUE(h.panel.wait_idle(1));
  auto lines = h.panel.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "start 0");
  EXPECT_EQ(lines[1], "busy");
  EXPECT_EQ(lines[2], "user: hello");
  EXPECT_EQ(lines[3], "configured 0");
  EXPECT_EQ(lines[4].rfind("error: No AI provider configured. Add an endpoint and model in Settings (or an [ai] table in ", 0), 0u);
  EXPECT_EQ(lines[5], "idle");
}

// A line of the settings file that cannot be read, outside the [ai] table:
// the assistant still reaches its endpoint.
TEST(Worker, ABrokenSettingsLineElsewhereLeavesTheAssistantWorking) {
  fake_server::Server server({answer_turn("Hello.")});
  Harness h(server.base_url());
  std::ofstream(h.folder() / "config.toml", std::ios::app) << "[general]\nthis line is broken\n";
  h.prompt("hello", false);
  ASSERT_TRUE(h.panel.wait_idle(1));
  const auto lines = h.panel.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "fragment: Hello."), lines.end()) << ::testing::PrintToString(lines);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(Worker, StopDuringAStalledAnswerRollsBack) {
  fake_server::Server server({fake_server::stream({fake_server::text_chunk("thinking")}, 0, 10'000)});
  Harness h(server.base_url());
  const auto before = h.session.engine.project();
  h.prompt("slow", false);
  // Stop is offered once the request shows as running; here its answer has
  // begun and then stalls.
  ASSERT_TRUE(h.panel.wait_line("fragment: thinking"));
  const auto raised = std::chrono::steady_clock::now();
  h.stop->store(true);
  ASSERT_TRUE(h.panel.wait_idle(1));
  EXPECT_LT(std::chrono::steady_clock::now() - raised, std::chrono::seconds(1));
  auto lines = h.panel.lines();
  EXPECT_EQ(lines[lines.size() - 3], "error: Stopped \xE2\x80\x94 nothing was applied.");
  EXPECT_EQ(h.session.engine.project(), before);
}

TEST(Worker, SandboxFolderIsPrivate) {
  fake_server::Server server({answer_turn("Hi.")});
  Harness h(server.base_url());
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", h.folder().c_str(), 1);
  h.prompt("hi", false);
  ASSERT_TRUE(h.panel.wait_idle(1));
  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  int found = 0;
  for (const auto& e : std::filesystem::directory_iterator(h.folder())) {
    if (e.path().filename().string().rfind("vantrel-agent-sandbox", 0) != 0) continue;
    ++found;
    struct stat st {};
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(e.path().filename().string(), "vantrel-agent-sandbox");
  }
  EXPECT_EQ(found, 1);
}

TEST(Worker, ConversationTrimDropsOldestExchanges) {
  using agent::ChatMessage;
  std::vector<ChatMessage> c{ChatMessage{ChatMessage::User{std::string(15000, 'a')}},
                             ChatMessage{ChatMessage::Assistant{"x", {}}},
                             ChatMessage{ChatMessage::User{std::string(15000, 'b')}},
                             ChatMessage{ChatMessage::Tool{"id", "y"}}};
  worker::trim_conversation(c);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(std::get<ChatMessage::User>(c[0].value).text[0], 'b');
  std::vector<ChatMessage> one{ChatMessage{ChatMessage::User{std::string(30000, 'a')}}};
  worker::trim_conversation(one);
  EXPECT_EQ(one.size(), 1u);
}

// The settings' connection test says what the provider did in a sentence,
// with its own message; its raw body goes to the log.
TEST(Worker, AFailedConnectionTestIsSaidInASentence) {
  vantrel_common::log::Capture capture;
  fake_server::Server server(
      {fake_server::plain(401, R"({"error": {"message": "Invalid API key provided.", "type": "invalid_request_error"}})")});
  auto r = worker::test_provider_job(server.base_url(), "m", std::nullopt, std::nullopt);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "The AI provider refused the request (HTTP 401): Invalid API key provided.");
  const auto logged = capture.lines();
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& l) {
    return l.find("connection test failed") != std::string::npos && l.find("invalid_request_error") != std::string::npos;
  })) << "the log lacks the raw body";
}

TEST(Worker, ConnectionTestWithUnsetKeyVariableMakesNoRequest) {
  ::unsetenv("VANTREL_TEST_NO_SUCH_KEY");
  auto r = worker::test_provider_job("http://127.0.0.1:1", "m", std::nullopt, std::string("VANTREL_TEST_NO_SUCH_KEY"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "api_key_env points at 'VANTREL_TEST_NO_SUCH_KEY' but that environment variable is unset");
}

// Arguments nested far beyond what anything downstream could walk: the
// worker's turn fails, the panel says the answer could not be read, the log
// quotes them cut short, and the worker stays usable.
TEST(Worker, DeeplyNestedArgumentsEndTheTurnWithAnError) {
  vantrel_common::log::Capture capture;
  const std::string args = R"({"kind":"video","name":"B","x":)" + std::string(60000, '[') + std::string(60000, ']') + "}";
  const std::string chunk = fake_server::data(
      json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({json{
                                     {"index", 0}, {"id", "c"}, {"function", json{{"name", "add_track"}, {"arguments", args}}}}})}}}}})}}
          .dump());
  fake_server::Server server({fake_server::stream({chunk, "data: [DONE]\n"}), answer_turn("Fine.")});
  Harness h(server.base_url());
  const auto before = h.track_count();
  h.prompt("add a track", false);
  ASSERT_TRUE(h.panel.wait_idle(1));
  auto lines = h.panel.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "error: The AI provider sent an answer that could not be read (the log has the details) "
                      "\xE2\x80\x94 nothing was applied."),
            lines.end());
  for (const auto& l : lines) EXPECT_EQ(l.find("nesting deeper"), std::string::npos) << l.substr(0, 200);
  // About 500 bytes of the arguments with an ellipsis, not all 120 KB (the
  // log writes their quotes escaped; the brackets after them stand as sent).
  const std::string quoted = args.substr(31, 469) + "\xE2\x80\xA6";
  ASSERT_EQ(quoted, std::string(469, '[') + "\xE2\x80\xA6");
  bool logged = false;
  for (const auto& l : capture.lines()) {
    EXPECT_LT(l.size(), 2000u) << l.substr(0, 200);
    if (l.find("nesting deeper than 512 levels") != std::string::npos) logged = l.find(quoted) != std::string::npos;
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(h.track_count(), before);
  h.prompt("again", false);
  ASSERT_TRUE(h.panel.wait_idle(2));
  lines = h.panel.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "fragment: Fine."), lines.end());
}

// A refused streamed call quotes the tool's name cut to about 500 bytes, at a
// character boundary, in the log line; the panel's error row says in a
// sentence that the answer could not be read.
TEST(Worker, ARefusedCallsNameIsCutInTheRowTheLogAndTheStopReason) {
  std::string ascii(100'001, 'y');
  ascii[0] = 'x';
  std::string accented = "x";
  for (int i = 0; i < 50'000; ++i) accented += "\xC3\xA9";  // two bytes each: byte 500 falls inside one
  struct Case {
    const char* what;
    std::string name, arguments, kept, why;
  };
  const std::string deep = R"({"kind":)" + std::string(600, '[') + std::string(600, ']') + "}";
  const std::vector<Case> cases{
      {"unparseable", ascii, R"({"kind":)", ascii.substr(0, 500), "has unparseable arguments: "},
      {"nested too deep", ascii, deep, ascii.substr(0, 500), "has unparseable arguments: nesting deeper than 512"},
      {"multibyte name", accented, R"({"kind":)", accented.substr(0, 499), "has unparseable arguments: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vantrel_common::log::Capture capture;
    const std::string chunk = fake_server::data(
        json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({json{
                                       {"index", 0}, {"id", "c"}, {"function", json{{"name", c.name}, {"arguments", c.arguments}}}}})}}}}})}}
            .dump());
    fake_server::Server server({fake_server::stream({chunk, "data: [DONE]\n"})});
    Harness h(server.base_url());
    h.prompt("add a track", false);
    ASSERT_TRUE(h.panel.wait_idle(1));
    const std::string reason =
        "unexpected response from the AI provider: tool call '" + c.kept + "\xE2\x80\xA6' " + c.why;
    const auto lines = h.panel.lines();
    const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("error: ", 0) == 0; });
    ASSERT_NE(row, lines.end());
    EXPECT_EQ(*row, "error: The AI provider sent an answer that could not be read (the log has the details) "
                    "\xE2\x80\x94 nothing was applied.");
    // The log line carries the provider's words.
    bool logged = false;
    for (const auto& l : capture.lines()) {
      EXPECT_LT(l.size(), 1'500u) << l.substr(0, 200);
      if (l.find("agent prompt aborted") != std::string::npos) logged = l.find("detail=\"" + reason) != std::string::npos;
    }
    EXPECT_TRUE(logged);
  }
}

// A provider's error is said in a sentence in the error row, with the
// provider's own message where it gave one (the "error.message" of a JSON
// body, an error inside a stream that began as a success); its raw body and
// the parser's words go to the log only.
TEST(Worker, AProvidersErrorIsSaidInASentenceWithItsOwnMessage) {
  const std::string body = R"({"error": {"message": "Invalid API key provided.", "type": "invalid_request_error"}})";
  struct Case {
    const char* what;
    fake_server::Response response;
    std::string row, logged;
  };
  const std::vector<Case> cases{
      {"a refusal with a JSON body", fake_server::plain(401, body),
       "The AI provider refused the request (HTTP 401): Invalid API key provided.", "invalid_request_error"},
      {"a refusal with a page", fake_server::plain(404, "<html>Not Found</html>", "text/html"),
       "The AI provider has no such address or model (HTTP 404); check them in Settings", "Not Found"},
      {"an error inside the stream",
       fake_server::stream({fake_server::data(R"({"error":{"message":"The server had an error."}})")}),
       "The AI provider reported an error: The server had an error.", "the stream reported an error"},
      {"an error inside the stream without a message", fake_server::stream({fake_server::data(R"({"error":{"code":5}})")}),
       "The AI provider reported an error", "(no message)"},
      {"an answer whose stream closes without [DONE] or a finish reason",
       fake_server::stream({fake_server::text_chunk("Sure, I will add")}),
       "The answer of the AI provider broke off before it was complete; try again", "no [DONE] and no finish_reason"},
      {"a chunk that is not JSON", fake_server::stream({"data: {no\n"}),
       "The AI provider sent an answer that could not be read (the log has the details)", "bad SSE chunk: "},
      {"a failure with a JSON body", fake_server::plain(500, R"({"error": "model crashed", "id": "req-7"})"),
       "The AI provider failed to answer (HTTP 500): model crashed", "req-7"},
      {"a line that is not text", fake_server::stream({"data: \xFF\xFE\n"}),
       "The AI provider sent an answer that could not be read (the log has the details)", "valid UTF-8"},
      {"a stream cut off part-way",
       fake_server::Response{
           {{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n", 0},
            {"400\r\ndata: {\"choices\"", 5}},
           0},
       "The answer of the AI provider broke off before it was complete; try again", "stream read failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vantrel_common::log::Capture capture;
    fake_server::Server server({c.response});
    Harness h(server.base_url());
    h.prompt("add a track", false);
    ASSERT_TRUE(h.panel.wait_idle(1));
    const auto lines = h.panel.lines();
    const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("error: ", 0) == 0; });
    ASSERT_NE(row, lines.end());
    EXPECT_EQ(*row, "error: " + c.row + " \xE2\x80\x94 nothing was applied.");
    EXPECT_EQ(row->find(c.logged), std::string::npos) << "the row shows the raw text";
    for (const auto& l : lines) EXPECT_EQ(l.rfind("applied:", 0), std::string::npos) << l;
    const auto logged = capture.lines();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& l) {
      return l.find("agent prompt aborted") != std::string::npos && l.find(c.logged) != std::string::npos;
    })) << "the log lacks the raw text";
  }
}

}  // namespace
