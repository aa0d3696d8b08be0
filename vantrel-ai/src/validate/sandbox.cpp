#include "vantrel_ai/validate.hpp"

namespace vantrel_ai::validate {
namespace {
using vantrel_common::Err;
using vantrel_engine::ActionOutcome;
using vantrel_engine::TimelineChange;

CreatedEntity created_from(const TimelineChange& change) {
  if (change.is<TimelineChange::Created>())
    return {CreatedEntity::Kind::Clip, change.as<TimelineChange::Created>().clip.value};
  if (change.is<TimelineChange::CreatedTrack>())
    return {CreatedEntity::Kind::Track, change.as<TimelineChange::CreatedTrack>().track.value};
  if (change.is<TimelineChange::CreatedMarker>())
    return {CreatedEntity::Kind::Marker, change.as<TimelineChange::CreatedMarker>().marker.value};
  return {};
}

// The ids of `lent` still set aside go to what the command makes.
vantrel_common::Result<TimelineChange, std::string> apply_checked(vantrel_engine::Engine& engine,
                                                                  const WireCommand& command,
                                                                  const std::optional<vm::NextIds>& lent = {}) {
  auto action = validate_command(command, engine.project());
  if (!action) return Err{action.error()};
  auto outcome = lent ? engine.apply_lent(std::move(action).value(), *lent) : engine.apply(std::move(action).value());
  // What the model reads names tracks as their headers show them.
  if (!outcome) return Err{outcome.error().to_string(engine.project().timeline)};
  if (!outcome->is<ActionOutcome::Edited>())
    return Err{"unexpected engine outcome: " + outcome->debug_string()};
  return outcome->as<ActionOutcome::Edited>().change;
}

}  // namespace

agent::ProjectView SandboxHost::snapshot() { return agent::ProjectView::capture(engine_.project()); }

agent::TrackTitles SandboxHost::track_titles() {
  const vm::Timeline& timeline = engine_.project().timeline;
  agent::TrackTitles out;
  for (vm::TrackId id : timeline.order) out.emplace(id.value, timeline.track_title(id));
  return out;
}

vantrel_common::Result<TimelineChange, std::string> SandboxHost::apply(const WireCommand& command) {
  const std::optional<vm::NextIds> lent = lender_ ? lender_->lend_ids(engine_.project().timeline.next_ids) : std::nullopt;
  if (lent) engine_.raise_next_ids(*lent);
  auto change = apply_checked(engine_, command);
  if (lent) lender_->settle_ids(*lent, engine_.project().timeline.next_ids);
  if (change) plan_.push_back(AppliedCommand{created_from(*change), command, lent, engine_.edit_rules()});
  return change;
}

vantrel_common::Result<void, std::string> SandboxHost::dry_run(const WireCommand& command) {
  auto action = validate_command(command, engine_.project());
  if (!action) return Err{action.error()};
  return {};
}

vantrel_common::Result<void, std::string> replay_plan(vantrel_engine::Engine& engine,
                                                      const std::vector<AppliedCommand>& plan) {
  wire::IdMap clips, tracks, markers;
  engine.begin_group();
  for (const AppliedCommand& step : plan) {
    WireCommand command = step.command;
    command.remap_ids(clips, tracks, markers);
    const RulesFor rules(engine, step.rules);
    auto change = apply_checked(engine, command, step.lent);
    if (!change) {
      engine.rollback_group();
      return Err{change.error()};
    }
    const CreatedEntity now = created_from(*change);
    if (now.kind != CreatedEntity::Kind::Nothing && now.kind == step.created.kind) {
      auto& map = now.kind == CreatedEntity::Kind::Clip ? clips : now.kind == CreatedEntity::Kind::Track ? tracks : markers;
      map[step.created.id] = now.id;
    }
  }
  engine.commit_group();
  return {};
}

}  // namespace vantrel_ai::validate
