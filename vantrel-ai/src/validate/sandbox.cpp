#include "vantrel_ai/validate.hpp"

#include "../agent/format.hpp"

#include <algorithm>
#include <concepts>
#include <map>
#include <unordered_map>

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

// The tracks, transitions and clips before an edit, to tell what it moved
// and took away.
struct Before {
  std::vector<vm::TrackId> order;
  vm::TrackTransitions transitions;
  std::unordered_map<vm::ClipId, vm::TimeRange> clips;
};

Before before_edit(const vm::Project& p) {
  Before out{p.timeline.order, p.snapshot_transitions(), {}};
  for (const auto& [id, track] : p.timeline.tracks) {
    for (const vm::Clip* c : track.sorted_clips()) out.clips.emplace(c->id, c->timeline);
  }
  return out;
}

// The clip the command names, whose own change its phrase says.
std::optional<vm::ClipId> named_clip(const WireCommand& command) {
  return std::visit(
      [](const auto& c) -> std::optional<vm::ClipId> {
        if constexpr (requires { { c.clip } -> std::convertible_to<std::uint64_t>; }) {
          return vm::ClipId{c.clip};
        } else {
          return std::nullopt;
        }
      },
      command.value);
}

// The clips besides the named and the created one that the edit moved, made,
// gave another length or took away; a removed track's own clips are its
// line's.
void other_clips(const Before& before, const vm::Project& after, const WireCommand& command, const Checked& done,
                 agent::Aftermath& out) {
  const vm::Rational rate = after.timeline.frame_rate;
  std::optional<vm::ClipId> own = named_clip(command);
  std::optional<vm::ClipId> created;
  if (done.change.is<TimelineChange::Created>()) created = done.change.as<TimelineChange::Created>().clip;
  const auto theirs = [&](vm::ClipId id) { return id == own || id == created; };
  std::map<int64_t, std::vector<std::uint64_t>> moved;
  std::vector<std::pair<std::uint64_t, int64_t>> resized;
  for (const auto& [id, track] : after.timeline.tracks) {
    for (const vm::Clip* c : track.sorted_clips()) {
      if (theirs(c->id)) continue;
      const auto was = before.clips.find(c->id);
      if (was == before.clips.end()) {
        out.made.push_back(c->id.value);
        continue;
      }
      if (const int64_t by = c->timeline.start.value - was->second.start.value; by != 0) {
        moved[by].push_back(c->id.value);
      }
      if (c->timeline.duration.value != was->second.duration.value) {
        resized.emplace_back(c->id.value, c->timeline.duration.value);
      }
    }
  }
  for (auto& [by, ids] : moved) {
    std::sort(ids.begin(), ids.end());
    out.moved.push_back({std::move(ids), detail::seconds(by, rate)});
  }
  std::sort(resized.begin(), resized.end());
  for (const auto& [id, length] : resized) out.resized.push_back({id, detail::seconds(length, rate)});
  std::sort(out.made.begin(), out.made.end());
  if (!std::holds_alternative<wire::RemoveTrack>(command.value)) {
    for (const auto& [id, range] : before.clips) {
      if (!theirs(id) && after.clip(id) == nullptr) out.removed.push_back(id.value);
    }
    std::sort(out.removed.begin(), out.removed.end());
  }
}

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
  other_clips(before, after, command, done, out);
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
        out.transitions.push_back({tr.left.value, std::nullopt, std::nullopt});
      } else if (kept->left != tr.left) {
        out.transitions.push_back({tr.left.value, std::nullopt, kept->left.value});
      } else if (kept->duration < tr.duration) {
        out.transitions.push_back({tr.left.value, detail::seconds(kept->duration, rate), std::nullopt});
      }
    }
  }
  return out;
}

}  // namespace

agent::ProjectView SandboxHost::snapshot() { return agent::ProjectView::capture(engine_.project()); }

agent::TrackTitles SandboxHost::track_titles() {
  const vm::Timeline& timeline = engine_.project().timeline;
  agent::TrackTitles out;
  for (vm::TrackId id : timeline.order) out.emplace(id.value, timeline.track_title(id));
  return out;
}

vantrel_common::Result<agent::Applied, std::string> SandboxHost::apply(const WireCommand& command) {
  const std::optional<vm::NextIds> lent = lender_ ? lender_->lend_ids(engine_.project().timeline.next_ids) : std::nullopt;
  if (lent) engine_.raise_next_ids(*lent);
  const Before before = before_edit(engine_.project());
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
