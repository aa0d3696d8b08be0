/*
 * Drives run_agent with scripted model turns and checks how the run ends, what the model was sent
 * and which calls reached the host. A test queues turns in ScriptedProvider, hands it to the loop
 * with a host, then compares the outcome, the events and the recorded messages. RecordingHost logs
 * the calls that open, fill and close an edit group, so commit and rollback can be told apart by
 * the last log entry. One test uses a SandboxHost over a real engine instead, because its messages
 * depend on real effects, clips and tracks.
 */
#include "project_fixture.hpp"

#include "vantrel_ai/agent.hpp"
#include "vantrel_ai/validate.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace {
using namespace vantrel_ai::agent;
using json = nlohmann::json;

// Replays scripted turns and records what it was sent.
class ScriptedProvider : public Provider {
 public:
  // A test has to queue as many turns as the run will take, since stream_turn takes the front
  // without checking for an empty queue.
  std::deque<vantrel_common::Result<TurnReply, ProviderError>> turns;
  // One full copy of the message list per turn, so seen[1] holds what the model read on its second
  // turn, including the results of its first calls.
  std::vector<std::vector<ChatMessage>> seen;
  std::size_t tool_count = 0;
  // Ignores the cancel flag and hands over the text in one piece before returning. A failed turn
  // or one with empty text sends nothing to on_text.
  vantrel_common::Result<TurnReply, ProviderError> stream_turn(const std::vector<ChatMessage>& messages,
                                                               const std::vector<ToolSpec>& tools,
                                                               const std::atomic<bool>&, const TextSink& on_text) override {
    seen.push_back(messages);
    tool_count = tools.size();
    // Moved out first, because pop_front destroys the element.
    auto t = std::move(turns.front());
    turns.pop_front();
    if (t.ok() && !t->content.empty()) on_text(t->content);
    return t;
  }
};

// Accepts every command except remove_clip, which it refuses.
class RecordingHost : public AgentHost {
 public:
  // Calls in the order they arrived. Tests compare it whole or look at its last entry;
  // track_titles leaves no trace here.
  std::vector<std::string> log;
  ProjectView snapshot() override {
    log.push_back("snapshot");
    return ProjectView{json{{"name", "p"}}};
  }
  // Uses the same id, 7, that apply reports for a created track.
  TrackTitles track_titles() override { return {{7, "B-Roll"}}; }
  // Logs before it decides, so refused commands are in the log too; the edit cap test counts them
  // there.
  vantrel_common::Result<Applied, std::string> apply(const WireCommand& c) override {
    log.push_back("apply " + std::string(c.tool_name()));
    if (c.tool_name() == "remove_clip") return vantrel_common::Err{std::string("clip 9 does not exist")};
    return Applied{vantrel_engine::TimelineChange{vantrel_engine::TimelineChange::CreatedTrack{vantrel_models::TrackId{7}}}, {}};
  }
  // Succeeds without a value. No track id comes back, which is why the dry-run summary has no
  // "(track 7)" at its end.
  vantrel_common::Result<void, std::string> dry_run(const WireCommand& c) override {
    log.push_back("dry_run " + std::string(c.tool_name()));
    return {};
  }
  void begin_group() override { log.push_back("begin"); }
  void commit_group() override { log.push_back("commit"); }
  void rollback_group() override { log.push_back("rollback"); }
};

// Arguments default to an empty object. Passing nullptr gives JSON null instead, which one test
// uses as unreadable arguments.
ToolCall call(std::string id, std::string name, json args = json::object()) {
  return ToolCall{std::move(id), std::move(name), std::move(args)};
}
TurnReply tools_turn(std::vector<ToolCall> calls, std::string text = "", FinishReason f = FinishReason::ToolCalls) {
  return TurnReply{std::move(text), std::move(calls), f};
}
TurnReply answer(std::string text, FinishReason f = FinishReason::Stop) { return TurnReply{std::move(text), {}, f}; }
const json kAddTrack = json{{"kind", "video"}, {"name", "B-Roll"}};

struct Run {
  AgentOutcome outcome;
  std::vector<AgentEvent> events;
};
// The cancel flag stays false throughout, so the cancelled case in StopReasons comes from the
// provider's error and not from this flag. Events are copied into r while run_agent is running.
Run run(ScriptedProvider& p, RecordingHost& h, AgentOptions o = {}, std::vector<ChatMessage> history = {}) {
  std::atomic<bool> cancel{false};
  Run r;
  r.outcome = run_agent(p, h, EditorView{}, history, "do it", o, cancel, [&](AgentEvent e) { r.events.push_back(e); });
  return r;
}
// std::get throws if the message is not a tool result, so a wrong index fails the test. The
// reference points into m, which must outlive it.
const std::string& tool_result(const ChatMessage& m) { return std::get<ChatMessage::Tool>(m.value).content; }

TEST(AgentLoop, PlainAnswerCommitsAndKeepsUserAndAnswer) {
  ScriptedProvider p;
  p.turns.push_back(answer("Nothing to do."));
  RecordingHost h;
  auto r = run(p, h, {}, {ChatMessage{ChatMessage::User{"earlier"}}});
  EXPECT_EQ(r.outcome.end.kind, AgentEnd::Kind::Committed);
  EXPECT_EQ(r.outcome.reply, "Nothing to do.");
  // Two messages, although the model was sent three: the system message and the earlier history
  // are left out of what the run returns.
  ASSERT_EQ(r.outcome.messages.size(), 2u);
  EXPECT_EQ(r.outcome.messages[0], ChatMessage{ChatMessage::User{"do it"}});
  EXPECT_EQ(r.outcome.messages[1], (ChatMessage{ChatMessage::Assistant{"Nothing to do.", {}}}));
  // The whole log is compared, so the snapshot must come before the group opens, and an answer
  // without edits still opens and commits one.
  EXPECT_EQ(h.log, (std::vector<std::string>{"snapshot", "begin", "commit"}));
  // system, the history, then the request; 38 edit tools and describe_project
  ASSERT_EQ(p.seen[0].size(), 3u);
  EXPECT_TRUE(std::holds_alternative<ChatMessage::System>(p.seen[0][0].value));
  EXPECT_EQ(p.tool_count, 39u);
}

TEST(AgentLoop, EditsRejectionsAndDescribeProject) {
  ScriptedProvider p;
  // One turn mixes two project descriptions, an accepted edit and three kinds of refusal: by the
  // host (clip 9), for a name that differs only in case, and for null arguments.
  p.turns.push_back(tools_turn({call("d1", "describe_project"), call("a", "add_track", kAddTrack),
                                call("b", "remove_clip", json{{"clip", 9}}), call("c", "Add_Track", kAddTrack),
                                call("d", "move_clip", nullptr), call("d2", "describe_project")}));
  p.turns.push_back(answer("Added a track."));
  RecordingHost h;
  auto r = run(p, h);
  ASSERT_EQ(r.outcome.end.kind, AgentEnd::Kind::Committed);
  // Only the accepted edit becomes a step; descriptions and refusals do not.
  ASSERT_EQ(r.outcome.steps.size(), 1u);
  EXPECT_EQ(r.outcome.steps[0].summary, "added video track 'B-Roll' (track 7)");
  // The step, each refused call as the user reads it, then the answer's text.
  ASSERT_EQ(r.events.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<AgentEvent::Step>(r.events[0].value));
  std::vector<std::string> refused;
  for (const auto& e : r.events) {
    if (const auto* said = std::get_if<AgentEvent::Refused>(&e.value)) refused.push_back(said->text);
  }
  // These are the sentences for the user. The model gets other words for the same refusals,
  // checked below as "rejected: ...".
  EXPECT_EQ(refused, (std::vector<std::string>{
                         "Couldn't delete: clip 9 does not exist",
                         "The assistant asked for an edit the editor does not have ('Add_Track')",
                         "Couldn't move the clip: the assistant's request could not be read",
                     }));
  // what the model saw on its second turn
  const auto& sent = p.seen[1];
  // System, request, the assistant's message with its calls, then six results in call order: 3 + 6
  // = 9, with the results at indexes 3 to 8.
  ASSERT_EQ(sent.size(), 9u);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
  EXPECT_EQ(tool_result(sent[3]).rfind("{\"editor\":", 0), 0u);
  EXPECT_EQ(tool_result(sent[4]), "ok: added video track 'B-Roll' (track 7)");
  EXPECT_EQ(tool_result(sent[5]), "rejected: clip 9 does not exist");
  EXPECT_EQ(tool_result(sent[6]).rfind("rejected: unknown tool 'Add_Track'; available tools: add_track, add_clip,", 0), 0u);
  EXPECT_EQ(tool_result(sent[7]), "rejected: invalid arguments for move_clip: invalid type: null, expected struct MoveClip");
  // what is kept: describe results replaced by the placeholder
  const auto& kept = r.outcome.messages;
  // Also nine, but the system message is gone and the final answer is added, so each result sits
  // one place earlier: the descriptions at 3 and 8 above are at 2 and 7 here.
  ASSERT_EQ(kept.size(), 9u);
  EXPECT_EQ(tool_result(kept[2]), kDescribeProjectPlaceholder);
  EXPECT_EQ(tool_result(kept[7]), kDescribeProjectPlaceholder);
  EXPECT_EQ(tool_result(kept[3]), "ok: added video track 'B-Roll' (track 7)");
  // Three refusals in the turn do not keep the accepted edit from being committed.
  EXPECT_EQ(h.log.back(), "commit");
}

// A tool name of any size comes back to the model cut to about 500 bytes.
TEST(AgentLoop, AnUnknownToolsNameIsCutInTheRefusal) {
  ScriptedProvider p;
  const std::string name = "x" + std::string(100'000, 'y');
  p.turns.push_back(tools_turn({call("c", name, kAddTrack)}));
  p.turns.push_back(answer("Sorry."));
  RecordingHost h;
  auto r = run(p, h);
  ASSERT_EQ(r.outcome.end.kind, AgentEnd::Kind::Committed);
  const std::string& refusal = tool_result(p.seen[1].back());
  // 'x' and 499 times 'y' make the 500 bytes that are kept; the three bytes after them are the
  // UTF-8 ellipsis.
  EXPECT_EQ(refusal.rfind("rejected: unknown tool 'x" + std::string(499, 'y') + "\xE2\x80\xA6'; available tools: add_track,", 0),
            0u)
      << refusal.substr(0, 200);
  // Leaves room for the list of tools after the quoted name, while a name of 100,001 bytes quoted
  // in full would break it.
  EXPECT_LT(refusal.size(), 1'200u);
}

// Every message that quotes back a name or text the model sent cuts it to
// about 500 bytes, at a character boundary: the refusals of names and values
// it got wrong, and the line of a step made with a long name or title (shown
// in the panel and answered to the model).
TEST(AgentLoop, NamesAndTextsTheModelSentAreCutWhereverTheyAreQuoted) {
  std::string ascii(100'001, 'y');
  ascii[0] = 'x';
  std::string accented = "x";
  // Each of these characters takes two bytes and follows the single 'x', so they start at odd
  // offsets. The one at 499 covers bytes 499 and 500, so a cut at 500 would split it; the cut
  // falls back to 499 = 1 + 2 * 249.
  for (int i = 0; i < 50'000; ++i) accented += "\xC3\xA9";
  const std::string cut = ascii.substr(0, 500) + "\xE2\x80\xA6";
  const std::string accented_cut = accented.substr(0, 499) + "\xE2\x80\xA6";
  vantrel_engine::Engine engine;
  const auto ids = fixture::build(engine);
  const json clip = ids.clip;
  struct Case {
    std::vector<ToolCall> calls;  // the last one's answer is checked
    std::string answer;           // its start
  };
  // The parameter case adds gaussian_blur first, so that an effect exists at index 0 to be asked
  // about. The text case cuts its content to 60,001 bytes, 'x' and 30,000 whole characters, which
  // stays under the 65,536 bytes the generator accepts; a longer one would be refused before a
  // step could quote it.
  const std::vector<Case> cases{
      {{call("a", "add_track", {{"kind", ascii}, {"name", "B"}})},
       "rejected: invalid arguments for add_track: unknown variant `xyyy"},
      {{call("a", "add_generated", {{"track", ids.text}, {"start", 0}, {"duration", 1}, {"generator", {{"type", ascii}}}})},
       "rejected: invalid arguments for add_generated: unknown variant `xyyy"},
      {{call("a", "move_clip", {{"clip", ascii}, {"to_track", ids.video}, {"start", 0}})},
       "rejected: invalid arguments for move_clip: invalid type: string \"xyyy"},
      {{call("a", "add_effect", {{"clip", clip}, {"effect", ascii}})},
       "rejected: unknown effect '" + cut + "'; available effects: "},
      {{call("a", "add_effect", {{"clip", clip}, {"effect", accented}})},
       "rejected: unknown effect '" + accented_cut + "'; available effects: "},
      {{call("a", "add_effect", {{"clip", clip}, {"effect", "gaussian_blur"}}),
        call("b", "set_effect_param", {{"clip", clip}, {"index", 0}, {"param", ascii}, {"value", 1}})},
       "rejected: effect 'gaussian_blur' has no parameter '" + cut + "'; parameters: "},
      {{call("a", "add_transition", {{"clip", clip}, {"transition", ascii}})},
       "rejected: unknown transition '" + cut + "'; available transitions: "},
      {{call("a", "set_speed_curve", {{"clip", clip}, {"preset", ascii}})},
       "rejected: unknown speed ramp preset '" + cut + "'; choose one of: "},
      {{call("a", "add_track", {{"kind", "audio"}, {"name", ascii}})}, "ok: added audio track '" + cut + "'"},
      {{call("a", "add_generated", {{"track", ids.text}, {"start", 0}, {"duration", 1},
                                    {"generator", {{"type", "text"}, {"content", accented.substr(0, 60'001)}}}})},
       "ok: added text '" + accented_cut + "' at 0.00s for 1.00s"},
      {{call("a", "add_marker", {{"at", 1}, {"name", ascii}})}, "ok: added marker '" + cut + "' at 1.00s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.substr(0, 60));
    ScriptedProvider p;
    p.turns.push_back(tools_turn(c.calls));
    p.turns.push_back(answer("Done."));
    std::vector<vantrel_ai::validate::AppliedCommand> plan;
    vantrel_ai::validate::SandboxHost host(engine, plan);
    std::vector<AgentEvent> events;
    std::atomic<bool> cancel{false};
    run_agent(p, host, EditorView{}, {}, "do it", AgentOptions{32, 16, false}, cancel,
              [&](AgentEvent e) { events.push_back(std::move(e)); });
    // Stops here if there was no second turn, as the next line indexes it.
    ASSERT_EQ(p.seen.size(), 2u);
    // The last message sent is the result of the case's last call; earlier calls only prepare the
    // project.
    const std::string& result = tool_result(p.seen[1].back());
    EXPECT_EQ(result.rfind(c.answer, 0), 0u) << result.substr(0, 700);
    EXPECT_LT(result.size(), 1'200u);
    // Needed for the cases whose expected start ends at "xyyy": there the ellipsis is what shows
    // that the text was cut.
    EXPECT_NE(result.find("\xE2\x80\xA6"), std::string::npos);
    // The step's summary goes to the panel by its own path, so its length is checked apart from
    // the model's answer.
    for (const auto& e : events) {
      if (const auto* step = std::get_if<AgentEvent::Step>(&e.value)) {
        EXPECT_LT(step->step.summary.size(), 1'000u);
      }
    }
  }
}

TEST(AgentLoop, EditCapStopsOnTheCallPastIt) {
  ScriptedProvider p;
  std::vector<ToolCall> calls;
  // Call 0 is accepted and the other 32 are refused by the host. Refused edits count towards the
  // cap: 1 + 31 reach the host, and the 33rd call ends the run.
  for (int i = 0; i < 33; ++i) calls.push_back(call(std::to_string(i), i == 0 ? "add_track" : "remove_clip",
                                                    i == 0 ? kAddTrack : json{{"clip", 9}}));
  p.turns.push_back(tools_turn(calls));
  RecordingHost h;
  auto r = run(p, h, AgentOptions{32, 16, false});
  EXPECT_EQ(r.outcome.end.kind, AgentEnd::Kind::Stopped);
  EXPECT_EQ(r.outcome.end.reason, "exceeded the 32-edit cap for one prompt");
  // The accepted step is still reported although its group is rolled back, while the messages and
  // the reply come back empty.
  EXPECT_EQ(r.outcome.steps.size(), 1u);
  EXPECT_TRUE(r.outcome.messages.empty());
  EXPECT_TRUE(r.outcome.reply.empty());
  EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "apply remove_clip"), 31);
  EXPECT_EQ(h.log.back(), "rollback");
}

TEST(AgentLoop, TurnCapStopsAfterTheLastTurnsCalls) {
  ScriptedProvider p;
  // Exactly as many turns as the default cap allows; a seventeenth request would find the queue
  // empty.
  for (int i = 0; i < 16; ++i) p.turns.push_back(tools_turn({call("d", "describe_project")}));
  RecordingHost h;
  auto r = run(p, h);
  EXPECT_EQ(r.outcome.end.reason, "exceeded the 16-turn cap for one prompt");
  EXPECT_EQ(p.seen.size(), 16u);
  EXPECT_EQ(h.log.back(), "rollback");
}

// A provider's error stops the run with a sentence for the user, its own
// message where it gave one; the raw body and the parser's words are kept
// for the log only.
TEST(AgentLoop, StopReasons) {
  // reason is the sentence shown to the user, detail the text for the log. Both are compared
  // whole, so a change of wording has to be made here too.
  struct Case {
    vantrel_common::Result<TurnReply, ProviderError> turn;
    std::string reason, detail;
  };
  const std::string body = R"({"error": {"message": "Invalid API key", "type": "auth"}})";
  // The pairs show what changes the user's sentence: HTTP 500 without a provider message and 503
  // with one, 401 with and without one, and an answer broken off after status 200 or with status
  // 0. The last turn is no error at all: text cut off by the token limit, with no calls, also
  // stops the run and has no detail.
  std::vector<Case> cases{
      {vantrel_common::Err{ProviderError::cancelled()}, "cancelled", ""},
      {vantrel_common::Err{ProviderError::http(500, "boom")},
       "The AI provider failed to answer (HTTP 500); try again later", "the AI provider returned HTTP 500: boom"},
      {vantrel_common::Err{ProviderError::http(503, R"({"error": "model crashed"})", "model crashed")},
       "The AI provider failed to answer (HTTP 503): model crashed",
       R"(the AI provider returned HTTP 503: {"error": "model crashed"})"},
      {vantrel_common::Err{ProviderError::broken_off("stream read failed: transfer closed", 200)},
       "The answer of the AI provider broke off before it was complete; try again",
       "the answer of the AI provider broke off: stream read failed: transfer closed"},
      {vantrel_common::Err{ProviderError::broken_off("stream read failed: no data from the server for 2 seconds", 0)},
       "The AI provider did not answer in time; try again later",
       "the answer of the AI provider broke off: stream read failed: no data from the server for 2 seconds"},
      {vantrel_common::Err{ProviderError::http(401, body, "Invalid API key")},
       "The AI provider refused the request (HTTP 401): Invalid API key", "the AI provider returned HTTP 401: " + body},
      {vantrel_common::Err{ProviderError::http(401, "<html>no</html>")},
       "The AI provider did not accept the API key (HTTP 401)", "the AI provider returned HTTP 401: <html>no</html>"},
      {vantrel_common::Err{ProviderError::bad_response("bad SSE chunk: parse error at line 1: {no")},
       "The AI provider sent an answer that could not be read (the log has the details)",
       "unexpected response from the AI provider: bad SSE chunk: parse error at line 1: {no"},
      {vantrel_common::Err{ProviderError::bad_response("the stream reported an error: overloaded", "overloaded")},
       "The AI provider reported an error: overloaded",
       "unexpected response from the AI provider: the stream reported an error: overloaded"},
      {vantrel_common::Err{ProviderError::stream_error("the stream reported an error: (no message)", "")},
       "The AI provider reported an error",
       "unexpected response from the AI provider: the stream reported an error: (no message)"},
      {answer("half", FinishReason::Length), "the model ran out of tokens mid-answer", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.reason);
    ScriptedProvider p;
    p.turns.push_back(c.turn);
    RecordingHost h;
    auto r = run(p, h);
    EXPECT_EQ(r.outcome.end.kind, AgentEnd::Kind::Stopped);
    EXPECT_EQ(r.outcome.end.reason, c.reason);
    EXPECT_EQ(r.outcome.end.detail, c.detail);
    // Whatever the reason, the group that was opened must be rolled back.
    EXPECT_EQ(h.log.back(), "rollback");
  }
}

TEST(AgentLoop, DryRunValidatesWithoutGroups) {
  ScriptedProvider p;
  p.turns.push_back(tools_turn({call("a", "add_track", kAddTrack)}, "", FinishReason::Length));  // calls handled even so
  p.turns.push_back(answer(""));
  RecordingHost h;
  auto r = run(p, h, AgentOptions{32, 16, true});
  EXPECT_EQ(r.outcome.end.kind, AgentEnd::Kind::Validated);
  // The whole log again: no begin, commit or rollback, and the edit goes to dry_run instead of
  // apply.
  EXPECT_EQ(h.log, (std::vector<std::string>{"snapshot", "dry_run add_track"}));
  EXPECT_EQ(tool_result(p.seen[1].back()), "validated (dry run, not yet applied): added video track 'B-Roll'");
  EXPECT_EQ(r.outcome.messages.size(), 3u);  // user, assistant with the call, tool; no empty answer
}

}  // namespace
