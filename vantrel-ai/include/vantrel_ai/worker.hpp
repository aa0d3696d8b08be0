#pragma once
// The assistant's worker thread: runs each typed request against a sandbox
// copy of the session's project, keeps the conversation and a previewed plan,
// has accepted plans replayed on the session as one undo step, and reports
// everything to the assistant panel through posted updates.

#include "vantrel_ai/agent.hpp"
#include "vantrel_ai/validate.hpp"
#include "vantrel_common/channel.hpp"
#include "vantrel_settings/settings.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantrel_ai::worker {

// The editor session a request was made in: the project the window showed
// then. What the request reads and changes belongs to that project alone.
// None: the request is bound to no project.
using EditorSession = std::optional<std::uint64_t>;

struct AgentRequest {
  struct Prompt {
    std::string text;
    bool dry_run = false;  // "Preview before applying"
    agent::EditorView editor;
    EditorSession session{};
  };
  struct ApplyPlan {};
  struct DiscardPlan {};
  struct ClearConversation {};
  // The "Undo" of the newest applied plan: that plan's undo step only.
  struct UndoPlan {};
  // The settings the requests use from now on in place of the settings file
  // (chosen in the open program but not saved); none: the file again.
  struct UseSettings { std::optional<vantrel_settings::Settings> settings; };
  std::variant<Prompt, ApplyPlan, DiscardPlan, ClearConversation, UndoPlan, UseSettings> value;
};

// One change of the assistant panel's state, applied on the UI thread in the
// order posted.
struct PanelUpdate {
  struct StartState { std::string config_path; bool configured = false; };
  struct RequestStarted {};
  struct RequestEnded {};
  struct Configured { bool configured = false; };
  // Labels and pending flag; an empty label list with pending false closes the card.
  struct PlanState { std::vector<std::string> labels; bool pending = false; };
  struct PlanClosed {};
  struct PlanApplied {};
  struct Row { std::string kind; std::string text; };
  // Appended to the last row when it is an "assistant" row, else a new one.
  struct AnswerFragment { std::string text; };
  std::variant<StartState, RequestStarted, RequestEnded, Configured, PlanState, PlanClosed, PlanApplied, Row,
               AnswerFragment>
      value;
  // The project of the request the update reports on; none: of no project
  // (the worker's own state). The panel shows what belongs to the project
  // it shows.
  EditorSession session{};
};

// Where the worker's reports go: the UI posts each onto its event loop and
// drops it when the panel is gone.
class PanelPort {
 public:
  virtual ~PanelPort() = default;
  virtual void post(PanelUpdate update) = 0;
};

// The session's project as it stands, with the switches its edits follow:
// the assistant's copy makes its edits under the same ones.
struct SessionCopy {
  vantrel_models::Project project;
  vantrel_engine::EditRules rules;
};

// The session's engine, owned by another thread; each call blocks until that
// thread answers, and gives nothing when it is gone. A call names the editor
// session of its request: once another project has replaced that one, the
// call is refused (the snapshot gives nothing, the plan is not applied, no id
// is lent) and `replaced` says so.
// A plan applied: whether it changed the project (one undo step) or found
// the project already as the plan makes it (no step); or why it did not go in.
using PlanAnswer = vantrel_common::Result<bool, std::string>;

class SessionPort {
 public:
  virtual ~SessionPort() = default;
  virtual std::optional<SessionCopy> snapshot_project(EditorSession session) = 0;
  virtual std::optional<PlanAnswer> apply_agent_plan(std::vector<validate::AppliedCommand> plan,
                                                     EditorSession session) = 0;
  // Whether another project has replaced the one `session` was made for.
  virtual bool replaced(EditorSession session) {
    (void)session;
    return false;
  }
  // The ids the sandbox gives what its next edit makes, lent by the project
  // of `session` (Engine::lend_ids), so that the rows and what the model is
  // told name the ids the plan gets on Apply, whatever the user makes
  // meanwhile; nothing: the sandbox gives its own.
  virtual std::optional<vantrel_models::NextIds> lend_ids(const vantrel_models::NextIds& at_least,
                                                          EditorSession session) {
    (void)at_least;
    (void)session;
    return std::nullopt;
  }
  // After that edit, with the sandbox's counters at `after`: the lent ids it
  // did not use go back.
  virtual void settle_ids(const vantrel_models::NextIds& lent, const vantrel_models::NextIds& after,
                          EditorSession session) {
    (void)lent;
    (void)after;
    (void)session;
  }
  // Steps back the undo step of the plan applied last, and only while it is
  // still the newest one: after any later change the session refuses with the
  // reason and changes nothing. A session that cannot do it gives nothing.
  virtual std::optional<vantrel_common::Result<void, std::string>> undo_agent_plan() { return std::nullopt; }
};

struct PendingPlan {
  std::vector<validate::AppliedCommand> steps;
  std::vector<std::string> labels;
  std::optional<std::vector<agent::ChatMessage>> conversation_snapshot;
  EditorSession session;  // of the request that made it
  void clear() {
    steps.clear();
    labels.clear();
    conversation_snapshot.reset();
    session.reset();
  }
};

inline constexpr std::size_t kConversationBudgetBytes = 24'000;

// Drops whole exchanges, oldest first, while the conversation's text exceeds
// the budget; the latest exchange always stays.
void trim_conversation(std::vector<agent::ChatMessage>& conversation);

struct WorkerConfig {
  // The settings file, read at every request unless settings were given in
  // its place (AgentRequest::UseSettings).
  std::filesystem::path settings_path;
  // Set by the owner as the program ends: a request taken after it is
  // stopped as it starts, as the stop flag stops one already running (a
  // request clears the stop flag as it starts; this one it never clears).
  std::shared_ptr<const std::atomic<bool>> ending;
};

// The thread body; returns when every sender of `requests` is gone.
void agent_worker(SessionPort& session, PanelPort& panel, vantrel_common::Receiver<AgentRequest> requests,
                  std::shared_ptr<std::atomic<bool>> stop, WorkerConfig config);

// Replays a plan made in the editor session `made_in` on the session and
// reports the result; a plan of a replaced project is stopped, as a running
// request is at the opening of another project.
void apply_pending_plan(SessionPort& session, PanelPort& panel, std::vector<validate::AppliedCommand> plan,
                        EditorSession made_in);

// Asks the session to undo the plan applied last; a refusal or a silent
// session is reported as an "error" row, a success adds nothing.
void undo_applied_plan(SessionPort& session, PanelPort& panel);

// The connection test of the settings dialog: the text to show and whether it
// is a success.
struct ConnectionResult {
  bool ok = false;
  std::string message;
};
ConnectionResult test_provider_job(const std::string& base_url, const std::string& model,
                                   const std::optional<std::string>& api_key,
                                   const std::optional<std::string>& api_key_env);

}  // namespace vantrel_ai::worker
