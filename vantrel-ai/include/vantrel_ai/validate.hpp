#pragma once
// The gate between the chat model and the editing engine: a parsed tool call is
// checked against a project and becomes an engine action, or is refused with a
// text that tells the model what to fix. Also the sandbox host through which an
// agent run edits a private copy of the project, recording a replayable plan.

#include "vantrel_ai/agent.hpp"
#include "vantrel_engine/action.hpp"
#include "vantrel_engine/engine.hpp"
#include "vantrel_models/project.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vantrel_ai::validate {

using wire::WireCommand;
namespace vm = vantrel_models;

template <class T>
using Checked = vantrel_common::Result<T, std::string>;

// `rules`: the switches the edit is made under. Under the magnet a clip put
// onto the main lane (add_clip, move_clip) goes in at a cut, as the window's
// library drop and drag put it there (arrange::magnet_landing).
Checked<vantrel_engine::Action> validate_command(const WireCommand& command, const vm::Project& project,
                                                 const vantrel_engine::EditRules& rules = {});

// Shared helpers, exposed for their own tests.
Checked<int64_t> seconds_to_ticks(int32_t num, int32_t den, double seconds, std::string_view field);
Checked<vm::Rational> check_speed(double factor);
std::string id_list_text(std::vector<uint64_t> ids);

// What an accepted edit created, with its sandbox id.
struct CreatedEntity {
  enum class Kind : std::uint8_t { Nothing, Clip, Track, Marker };
  Kind kind = Kind::Nothing;
  uint64_t id = 0;
  bool operator==(const CreatedEntity&) const = default;
};

struct AppliedCommand {
  CreatedEntity created;
  WireCommand command;
  // The ids the project the sandbox copies set aside for this edit, when it
  // lent them (IdLender): the same edit there gets the ones it used.
  std::optional<vm::NextIds> lent{};
  // The switches the sandbox made it under: the same edit made on the
  // session follows them, whatever its switches say by then, so that it
  // gives what the preview showed.
  vantrel_engine::EditRules rules{};
  bool operator==(const AppliedCommand&) const = default;
};

// The project a sandbox copies, lending it the ids of what each edit makes,
// so that the plan names the ids the project gives the same edits later,
// though other edits are made there in between (Engine::lend_ids).
class IdLender {
 public:
  virtual ~IdLender() = default;
  // The ids the next edit may give what it makes, each at least
  // `at_least`; nothing: the sandbox gives its own.
  virtual std::optional<vm::NextIds> lend_ids(const vm::NextIds& at_least) {
    (void)at_least;
    return std::nullopt;
  }
  // After that edit, with the sandbox's counters at `after`: the lent ids it
  // did not use go back.
  virtual void settle_ids(const vm::NextIds& lent, const vm::NextIds& after) {
    (void)lent;
    (void)after;
  }
};

// The agent's host over a sandbox engine; every accepted edit is appended to
// the plan list, which outlives the host. With a lender, each edit takes the
// ids it lends. `shown`: the names on the headers the user sees while the
// plan is made (the session's project, which the sandbox copied before the
// plan's edits); none: the sandbox's own at the host's start.
class SandboxHost final : public agent::AgentHost {
 public:
  SandboxHost(vantrel_engine::Engine& engine, std::vector<AppliedCommand>& plan, IdLender* lender = nullptr,
              std::optional<agent::TrackTitles> shown = std::nullopt);

  agent::ProjectView snapshot() override;
  agent::TrackTitles track_titles() override;
  agent::TrackTitles shown_titles() override { return shown_; }
  std::string last_refusal_said() override { return said_; }
  vantrel_common::Result<agent::Applied, std::string> apply(const WireCommand& command) override;
  vantrel_common::Result<void, std::string> dry_run(const WireCommand& command) override;
  void begin_group() override { engine_.begin_group(); }
  void commit_group() override { engine_.commit_group(); }
  void rollback_group() override { engine_.rollback_group(); }

 private:
  vantrel_engine::Engine& engine_;
  std::vector<AppliedCommand>& plan_;
  IdLender* lender_;
  agent::TrackTitles shown_;
  std::string said_;  // why the last call was refused, in the user's words
};

// Why a call was refused, in the user's words: what the gate or the engine
// found, without the lists and hints its text gives the model; tracks named
// as `shown` has them.
std::string refusal_said(const std::string& text, const std::optional<vantrel_engine::EngineError>& error,
                         const WireCommand& command, const vm::Project& project, const agent::TrackTitles& shown);

// Replays a plan on an engine as one undo step: each command has the ids made
// earlier in the plan rewritten, is validated again and applied with the ids
// the engine lent it and under the rules it was made under; the first refusal
// rolls the whole group back and is returned. True when the plan changed
// the project (an undo step was recorded).
vantrel_common::Result<bool, std::string> replay_plan(vantrel_engine::Engine& engine,
                                                      const std::vector<AppliedCommand>& plan);

// Sets the engine's rules for as long as it lives, then puts back the ones it
// had.
class RulesFor {
 public:
  RulesFor(vantrel_engine::Engine& engine, vantrel_engine::EditRules rules)
      : engine_(engine), kept_(engine.edit_rules()) {
    engine_.set_edit_rules(rules);
  }
  ~RulesFor() { engine_.set_edit_rules(kept_); }
  RulesFor(const RulesFor&) = delete;
  RulesFor& operator=(const RulesFor&) = delete;

 private:
  vantrel_engine::Engine& engine_;
  vantrel_engine::EditRules kept_;
};

}  // namespace vantrel_ai::validate
