#include "vantrel_ai/worker.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_cache/diskcache/cache.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_settings/settings.hpp"

#include <system_error>

namespace vantrel_ai::worker {
namespace {
using agent::ChatMessage;
using providers::openai_compat::OpenAiCompatProvider;
using providers::openai_compat::resolve_api_key;
using Update = PanelUpdate;

constexpr const char* kTarget = "vantrel_ui::agent";

std::size_t message_size(const ChatMessage& m) {
  return std::visit(
      [](const auto& v) -> std::size_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ChatMessage::System> || std::is_same_v<T, ChatMessage::User>) {
          return v.text.size();
        } else if constexpr (std::is_same_v<T, ChatMessage::Tool>) {
          return v.content.size();
        } else {
          std::size_t n = v.content.size();
          for (const auto& c : v.tool_calls)
            n += c.name.size() + c.arguments.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
          return n;
        }
      },
      m.value);
}

// The settings as far as the file can be read: a line elsewhere in it that
// cannot be read (named to the user at start-up) does not stop the assistant.
vantrel_common::Result<vantrel_settings::Settings, std::string> readable_settings(const std::filesystem::path& path) {
  auto read = vantrel_settings::read(path);
  if (!read) return vantrel_common::Err{read.error()};
  return std::move(read->settings);
}

void row(PanelPort& panel, std::string kind, std::string text) {
  panel.post(Update{Update::Row{std::move(kind), std::move(text)}});
}

// A request whose project was replaced ends as a stopped one does.
void stopped(PanelPort& panel) { row(panel, "error", "Stopped \xE2\x80\x94 nothing was applied."); }

// The ids the session lent the steps from `from` on.
std::vector<vantrel_models::NextIds> lent_to(const std::vector<validate::AppliedCommand>& steps, std::size_t from = 0) {
  std::vector<vantrel_models::NextIds> out;
  for (std::size_t i = from; i < steps.size(); ++i)
    if (steps[i].lent) out.push_back(*steps[i].lent);
  return out;
}

// The ids the project of `session` lent steps that will never reach it go
// back, newest first, so that its next edits get them.
void give_back_ids(SessionPort& port, const std::vector<vantrel_models::NextIds>& lent, EditorSession session) {
  for (auto it = lent.rbegin(); it != lent.rend(); ++it) port.settle_ids(*it, *it, session);
}

// The session's project lending a request's sandbox the ids of its edits.
class SessionLender final : public validate::IdLender {
 public:
  SessionLender(SessionPort& port, EditorSession session) : port_(port), session_(session) {}
  std::optional<vantrel_models::NextIds> lend_ids(const vantrel_models::NextIds& at_least) override {
    return port_.lend_ids(at_least, session_);
  }
  void settle_ids(const vantrel_models::NextIds& lent, const vantrel_models::NextIds& after) override {
    port_.settle_ids(lent, after, session_);
  }

 private:
  SessionPort& port_;
  EditorSession session_;
};

// The sandbox engine and its private cache folder, removed when the worker ends.
struct Sandbox {
  std::optional<vantrel_engine::Engine> engine;
  std::filesystem::path folder;
  ~Sandbox() {
    engine.reset();
    if (!folder.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  }
};

// The panel as the request being handled reaches it: every update names
// the project the request was made in.
class ProjectPanel final : public PanelPort {
 public:
  explicit ProjectPanel(PanelPort& panel) : panel_(panel) {}
  void serve(EditorSession session) { session_ = session; }
  void post(PanelUpdate update) override {
    update.session = session_;
    panel_.post(std::move(update));
  }

 private:
  PanelPort& panel_;
  EditorSession session_;
};

class Worker {
 public:
  Worker(SessionPort& session, PanelPort& panel, std::shared_ptr<std::atomic<bool>> stop, WorkerConfig config)
      : session_(session), panel_(panel), stop_(std::move(stop)), config_(std::move(config)) {}

  void start() {
    auto settings = readable_settings(config_.settings_path);
    const bool configured = settings.ok() && settings->ai_configured();
    panel_.post(Update{Update::StartState{config_.settings_path.string(), configured}});
  }

  void handle(AgentRequest request) {
    std::visit(
        [this](auto& r) {
          using T = std::decay_t<decltype(r)>;
          // A request about the pending plan reports on the plan's project.
          panel_.serve(std::is_same_v<T, AgentRequest::ApplyPlan> || std::is_same_v<T, AgentRequest::DiscardPlan>
                           ? plan_.session
                           : EditorSession{});
          if constexpr (std::is_same_v<T, AgentRequest::Prompt>) {
            panel_.serve(r.session);
            prompt(r);
          } else if constexpr (std::is_same_v<T, AgentRequest::ApplyPlan>) {
            auto steps = std::move(plan_.steps);
            const EditorSession made_in = plan_.session;
            plan_.clear();
            panel_.post(Update{Update::PlanClosed{}});
            if (!steps.empty()) apply_or_say(std::move(steps), made_in);
          } else if constexpr (std::is_same_v<T, AgentRequest::DiscardPlan>) {
            if (!plan_.steps.empty()) {
              give_back_ids(session_, lent_to(plan_.steps), plan_.session);
              if (plan_.conversation_snapshot) conversation_ = *plan_.conversation_snapshot;
              plan_.clear();
              row(panel_, "status", "Plan discarded \xE2\x80\x94 nothing was applied.");
            }
            panel_.post(Update{Update::PlanClosed{}});
          } else if constexpr (std::is_same_v<T, AgentRequest::UndoPlan>) {
            undo_applied_plan(session_, panel_);
          } else if constexpr (std::is_same_v<T, AgentRequest::UseSettings>) {
            chosen_ = std::move(r.settings);
          } else {
            conversation_.clear();
            give_back_ids(session_, lent_to(plan_.steps), plan_.session);
            plan_.clear();
          }
        },
        request.value);
  }

 private:
  void prompt(const AgentRequest::Prompt& p) {
    stop_->store(false);
    // The owner sets `ending`, then the stop flag: read after the clear
    // above, one of the two is seen.
    if (config_.ending && config_.ending->load()) stop_->store(true);
    if (p.dry_run && plan_.steps.empty()) {
      plan_.conversation_snapshot = conversation_;
    } else if (!p.dry_run && !plan_.steps.empty()) {
      give_back_ids(session_, lent_to(plan_.steps), plan_.session);
      if (plan_.conversation_snapshot) conversation_ = *plan_.conversation_snapshot;
      plan_.clear();
      row(panel_, "status", "Pending preview discarded.");
    }
    panel_.post(Update{Update::RequestStarted{}});
    row(panel_, "user", p.text);
    run(p);
    panel_.post(Update{Update::RequestEnded{}});
  }

  void run(const AgentRequest::Prompt& p) {
    // Typed while another project was on its way in: that project never saw
    // it, and the one it was typed for is gone.
    if (session_.replaced(p.session)) {
      stopped(panel_);
      return;
    }
    auto settings = chosen_ ? vantrel_common::Result<vantrel_settings::Settings, std::string>(*chosen_)
                            : readable_settings(config_.settings_path);
    if (!settings) {
      row(panel_, "error", settings.error());
      return;
    }
    if (!settings->ai_configured()) {
      panel_.post(Update{Update::Configured{false}});
      row(panel_, "error",
          "No AI provider configured. Add an endpoint and model in Settings (or an [ai] table in " +
              config_.settings_path.string() + "), then send again.");
      return;
    }
    auto key = resolve_api_key(settings->api_key, settings->api_key_env);
    if (!key) {
      row(panel_, "error", key.error());
      return;
    }
    panel_.post(Update{Update::Configured{true}});
    OpenAiCompatProvider provider(settings->base_url, settings->model, std::move(key).value());

    bool built_now = false;
    if (!sandbox_.engine) {
      // A folder of its own, only this user can enter, never a fixed shared name.
      auto folder = vantrel_cache::diskcache::make_private_temp_folder("vantrel-agent-sandbox");
      if (!folder) {
        row(panel_, "error", "agent sandbox engine failed to start: " + folder.error().to_string());
        return;
      }
      vantrel_engine::EngineOptions options;
      options.cache_dir = *folder;
      options.cache_budget_bytes = 16u << 20;
      sandbox_.folder = *folder;
      sandbox_.engine.emplace(options);
      built_now = true;
    }
    if (built_now || plan_.steps.empty()) {
      auto copy = session_.snapshot_project(p.session);
      if (!copy) {
        if (session_.replaced(p.session)) {
          stopped(panel_);
        } else {
          row(panel_, "error", "The editor engine is not responding.");
        }
        return;
      }
      // The headers the user sees while the plan is made and waits on its
      // card: the session's, before any edit of the plan.
      shown_titles_.clear();
      for (vantrel_models::TrackId id : copy->project.timeline.order) {
        shown_titles_.emplace(id.value, copy->project.timeline.track_title(id));
      }
      sandbox_.engine->replace_project(std::move(copy->project));
      sandbox_.engine->set_edit_rules(copy->rules);
      plan_base_ = sandbox_.engine->project();
      plan_.steps.clear();
      plan_.labels.clear();
    }

    std::vector<validate::AppliedCommand> run_plan = plan_.steps;
    SessionLender lender(session_, p.session);
    validate::SandboxHost host(*sandbox_.engine, run_plan, &lender, shown_titles_);
    VLOG_INFO(kTarget, "agent prompt started", {"prompt", p.text}, {"dry_run", p.dry_run ? "true" : "false"});
    auto sink = [this](agent::AgentEvent e) {
      if (auto* d = std::get_if<agent::AgentEvent::TextDelta>(&e.value)) {
        panel_.post(Update{Update::AnswerFragment{std::move(d->text)}});
      } else if (auto* refused = std::get_if<agent::AgentEvent::Refused>(&e.value)) {
        // The user sees each call the program refused, not only the model.
        row(panel_, "error", std::move(refused->text));
      } else {
        row(panel_, "action", std::get<agent::AgentEvent::Step>(e.value).step.summary);
      }
    };
    agent::AgentOptions options{32, 16, false};
    agent::AgentOutcome outcome =
        agent::run_agent(provider, host, p.editor, conversation_, p.text, options, *stop_, sink);

    if (outcome.end.kind == agent::AgentEnd::Kind::Stopped) {
      VLOG_WARN(kTarget, "agent prompt aborted", {"reason", outcome.end.reason}, {"detail", outcome.end.detail});
      give_back_ids(session_, lent_to(run_plan, plan_.steps.size()), p.session);
      row(panel_, "error",
          outcome.end.reason == "cancelled" ? std::string("Stopped \xE2\x80\x94 nothing was applied.")
                                            : outcome.end.reason + " \xE2\x80\x94 nothing was applied.");
    } else {
      VLOG_INFO(kTarget, "agent prompt completed", {"actions", std::to_string(run_plan.size())});
      for (auto& m : outcome.messages) conversation_.push_back(std::move(m));
      trim_conversation(conversation_);
      if (p.dry_run) {
        plan_.steps = std::move(run_plan);
        plan_.session = p.session;
        for (const auto& s : outcome.steps) plan_.labels.push_back(s.summary);
      } else if (!run_plan.empty()) {
        apply_or_say(std::move(run_plan), p.session);
      }
    }
    panel_.post(Update{Update::PlanState{plan_.steps.empty() ? std::vector<std::string>{} : plan_.labels,
                                         !plan_.steps.empty()}});
  }

  // A plan whose edits leave the project as it was when the plan began (they
  // cancel out) changes nothing: it is said, and it is not sent to the
  // session, where it would be an undo step that undoes nothing.
  void apply_or_say(std::vector<validate::AppliedCommand> plan, EditorSession made_in) {
    if (plan_base_ && sandbox_.engine &&
        vantrel_models::same_but_link_numbers(sandbox_.engine->project(), *plan_base_)) {
      VLOG_INFO(kTarget, "agent plan not applied: its edits cancel out", {"actions", std::to_string(plan.size())});
      give_back_ids(session_, lent_to(plan), made_in);
      row(panel_, "status",
          "Nothing changed: the plan's edits cancel each other out, so the project is as it was and no undo step "
          "was added.");
      return;
    }
    apply_pending_plan(session_, panel_, std::move(plan), made_in);
  }

  SessionPort& session_;
  ProjectPanel panel_;
  std::shared_ptr<std::atomic<bool>> stop_;
  WorkerConfig config_;
  std::optional<vantrel_settings::Settings> chosen_;  // in place of the file
  std::vector<ChatMessage> conversation_;
  PendingPlan plan_;
  Sandbox sandbox_;
  agent::TrackTitles shown_titles_;  // of the project the sandbox copied last
  // The project the sandbox copied last, as the plan made on it began.
  std::optional<vantrel_models::Project> plan_base_;
};

}  // namespace

void trim_conversation(std::vector<ChatMessage>& conversation) {
  auto size = [&] {
    std::size_t n = 0;
    for (const auto& m : conversation) n += message_size(m);
    return n;
  };
  while (size() > kConversationBudgetBytes) {
    auto it = std::find_if(conversation.begin() + (conversation.empty() ? 0 : 1), conversation.end(),
                           [](const ChatMessage& m) { return std::holds_alternative<ChatMessage::User>(m.value); });
    if (it == conversation.end()) return;
    conversation.erase(conversation.begin(), it);
  }
}

void apply_pending_plan(SessionPort& session, PanelPort& panel, std::vector<validate::AppliedCommand> plan,
                        EditorSession made_in) {
  const std::size_t n = plan.size();
  const auto lent = lent_to(plan);
  auto answer = session.apply_agent_plan(std::move(plan), made_in);
  // A plan that did not go in leaves the ids it was lent to the session.
  if (!answer || !*answer) give_back_ids(session, lent, made_in);
  if (!answer) {
    row(panel, "error", "The editor engine is not responding.");
    return;
  }
  if (!*answer && session.replaced(made_in)) {
    VLOG_WARN(kTarget, "agent plan not applied: its project was replaced", {"error", answer->error()});
    stopped(panel);
    return;
  }
  if (!*answer) {
    VLOG_ERROR(kTarget, "agent plan replay failed", {"error", answer->error()});
    row(panel, "error", "Could not apply the plan: " + answer->error() + ". Nothing was changed.");
    return;
  }
  if (!answer->value()) {
    // The project already was what the plan makes it (an edit by hand since
    // the plan was made): no undo step, and the last plan's Undo stays.
    VLOG_INFO(kTarget, "agent plan changed nothing", {"actions", std::to_string(n)});
    row(panel, "status",
        "Nothing changed: the project already is what the plan makes it, so no undo step was added.");
    return;
  }
  row(panel, "applied", "Applied " + std::to_string(n) + " edit" + (n == 1 ? "" : "s") + " as one undo step.");
  panel.post(Update{Update::PlanApplied{}});
}

void undo_applied_plan(SessionPort& session, PanelPort& panel) {
  auto answer = session.undo_agent_plan();
  if (!answer) {
    row(panel, "error", "The editor engine is not responding.");
    return;
  }
  if (!*answer) {
    VLOG_WARN(kTarget, "agent plan undo refused", {"reason", answer->error()});
    row(panel, "error", "Could not undo the plan: " + answer->error() + ". Nothing was changed.");
    return;
  }
  VLOG_INFO(kTarget, "agent plan undone");
}

void agent_worker(SessionPort& session, PanelPort& panel, vantrel_common::Receiver<AgentRequest> requests,
                  std::shared_ptr<std::atomic<bool>> stop, WorkerConfig config) {
  Worker worker(session, panel, std::move(stop), std::move(config));
  worker.start();
  while (auto request = requests.recv()) worker.handle(std::move(*request));
}

ConnectionResult test_provider_job(const std::string& base_url, const std::string& model,
                                   const std::optional<std::string>& api_key,
                                   const std::optional<std::string>& api_key_env) {
  auto key = resolve_api_key(api_key, api_key_env);
  if (!key) return {false, key.error()};
  OpenAiCompatProvider provider(base_url, model, std::move(key).value());
  auto r = provider.test_connection();
  if (!r) {
    // The dialog says what happened; the raw body goes to the log.
    VLOG_WARN(kTarget, "connection test failed", {"detail", r.error().to_string()});
    std::string said = r.error().sentence();
    if (said.find_last_of(".!?") != said.size() - 1) said += '.';
    return {false, said};
  }
  return {true, r.value()};
}

}  // namespace vantrel_ai::worker
