#include "vantrel_ai/validate.hpp"

#include "../agent/format.hpp"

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

// An accepted command's change, and whether the magnet took the clip an
// add_clip or move_clip put onto the main track in at a cut.
struct Checked {
  TimelineChange change;
  bool at_a_cut = false;
};

// The ids of `lent` still set aside go to what the command makes.
vantrel_common::Result<Checked, std::string> apply_checked(vantrel_engine::Engine& engine, const WireCommand& command,
                                                           const std::optional<vm::NextIds>& lent = {}) {
  auto action = validate_command(command, engine.project(), engine.edit_rules());
  if (!action) return Err{action.error()};
  const bool at_a_cut = (std::holds_alternative<wire::AddClip>(command.value) &&
                         action->is<vantrel_engine::Action::RippleInsert>()) ||
                        (std::holds_alternative<wire::MoveClip>(command.value) &&
                         action->is<vantrel_engine::Action::InsertMove>());
  auto outcome = lent ? engine.apply_lent(std::move(action).value(), *lent) : engine.apply(std::move(action).value());
  // What the model reads names tracks as their headers show them.
  if (!outcome) return Err{outcome.error().to_string(engine.project().timeline)};
  if (!outcome->is<ActionOutcome::Edited>())
    return Err{"unexpected engine outcome: " + outcome->debug_string()};
  return Checked{outcome->as<ActionOutcome::Edited>().change, at_a_cut};
}

// The tracks and transitions before an edit, to tell what it took away.
struct Before {
  std::vector<vm::TrackId> order;
  vm::TrackTransitions transitions;
};

// What the edit did beyond what the command names.
agent::Aftermath aftermath_of(const Before& before, const vm::Project& after, const WireCommand& command,
                              const Checked& done) {
  agent::Aftermath out;
  const vm::Rational rate = after.timeline.frame_rate;
  if (done.at_a_cut) {
    std::optional<vm::ClipId> placed;
    double asked = 0.0;
    if (const auto* move = std::get_if<wire::MoveClip>(&command.value)) {
      placed = vm::ClipId{move->clip};
      asked = move->start;
    }
    if (const auto* add = std::get_if<wire::AddClip>(&command.value)) asked = add->start;
    if (done.change.is<TimelineChange::Created>()) placed = done.change.as<TimelineChange::Created>().clip;
    const auto asked_ticks = seconds_to_ticks(rate.num, rate.den, asked, "start");
    const vm::Clip* clip = placed ? after.clip(*placed) : nullptr;
    if (clip && (!asked_ticks || *asked_ticks != clip->timeline.start.value)) {
      out.landed_seconds = detail::seconds(clip->timeline.start.value, rate);
    }
  }
  // A track the command itself removes is its line's own, and so is a
  // transition it names.
  if (!std::holds_alternative<wire::RemoveTrack>(command.value)) {
    for (vm::TrackId id : before.order) {
      if (after.timeline.track(id) == nullptr) out.tracks_removed.push_back(id.value);
    }
  }
  if (std::holds_alternative<wire::AddTransition>(command.value) ||
      std::holds_alternative<wire::RemoveTransition>(command.value) ||
      std::holds_alternative<wire::SetTransition>(command.value)) {
    return out;
  }
  // A transition is known by the clip it leads into: a split of its left
  // clip hands it on to the right part, which does not make it another.
  for (const auto& [id, list] : before.transitions) {
    const vm::Track* now = after.timeline.track(id);
    for (const vm::Transition& tr : list) {
      const vm::Transition* kept = nullptr;
      if (now != nullptr) {
        for (const vm::Transition& n : now->transitions) {
          if (n.right == tr.right) kept = &n;
        }
      }
      if (kept == nullptr) {
        out.transitions.push_back({tr.left.value, std::nullopt});
      } else if (kept->duration < tr.duration) {
        out.transitions.push_back({tr.left.value, detail::seconds(kept->duration, rate)});
      }
    }
  }
  return out;
}

}  // namespace

agent::ProjectView SandboxHost::snapshot() { return agent::ProjectView::capture(engine_.project()); }

vantrel_common::Result<agent::Applied, std::string> SandboxHost::apply(const WireCommand& command) {
  const std::optional<vm::NextIds> lent = lender_ ? lender_->lend_ids(engine_.project().timeline.next_ids) : std::nullopt;
  if (lent) engine_.raise_next_ids(*lent);
  const Before before{engine_.project().timeline.order, engine_.project().snapshot_transitions()};
  auto done = apply_checked(engine_, command);
  if (lent) lender_->settle_ids(*lent, engine_.project().timeline.next_ids);
  if (!done) return Err{done.error()};
  plan_.push_back(AppliedCommand{created_from(done->change), command, lent, engine_.edit_rules()});
  return agent::Applied{done->change, aftermath_of(before, engine_.project(), command, *done)};
}

vantrel_common::Result<void, std::string> SandboxHost::dry_run(const WireCommand& command) {
  auto action = validate_command(command, engine_.project(), engine_.edit_rules());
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
    auto done = apply_checked(engine, command, step.lent);
    if (!done) {
      engine.rollback_group();
      return Err{done.error()};
    }
    const CreatedEntity now = created_from(done->change);
    if (now.kind != CreatedEntity::Kind::Nothing && now.kind == step.created.kind) {
      auto& map = now.kind == CreatedEntity::Kind::Clip ? clips : now.kind == CreatedEntity::Kind::Track ? tracks : markers;
      map[step.created.id] = now.id;
    }
  }
  engine.commit_group();
  return {};
}

}  // namespace vantrel_ai::validate
