#include "vantrel_ai/validate.hpp"

#include "../agent/format.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_engine/action/arrange.hpp"

#include <algorithm>
#include <concepts>
#include <map>
#include <regex>
#include <tuple>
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

// An accepted command's change, whether the magnet took the clip an
// add_clip or move_clip put onto the main track in at a cut, and the clips
// the edit cut to keep a sound in step with its picture.
struct Checked {
  TimelineChange change;
  bool at_a_cut = false;
  std::vector<vm::ClipId> cut = {};
};

// A refusal: the text the model reads, and the engine's error where the
// engine refused (the gate's own refusals have none).
struct Refused {
  std::string text;
  std::optional<vantrel_engine::EngineError> error;
};

// The ids of `lent` still set aside go to what the command makes.
vantrel_common::Result<Checked, Refused> apply_checked(vantrel_engine::Engine& engine, const WireCommand& command,
                                                       const std::optional<vm::NextIds>& lent = {}) {
  auto action = validate_command(command, engine.project(), engine.edit_rules());
  if (!action) return Err{Refused{action.error(), std::nullopt}};
  bool at_a_cut =
      std::holds_alternative<wire::MoveClip>(command.value) && action->is<vantrel_engine::Action::InsertMove>();
  if (action->is<vantrel_engine::Action::RippleInsert>()) {
    // Under the magnet a clip put onto the main lane goes in at a cut.
    const bool onto_main = engine.edit_rules().magnet &&
                           vantrel_engine::action::arrange::main_lane(engine.project().timeline) ==
                               std::get<vantrel_engine::Action::RippleInsert>(action->kind).track;
    at_a_cut = std::holds_alternative<wire::AddClip>(command.value) ||
               (std::holds_alternative<wire::RippleInsert>(command.value) && onto_main);
  }
  (void)engine.take_cut_sounds();
  auto outcome = lent ? engine.apply_lent(std::move(action).value(), *lent) : engine.apply(std::move(action).value());
  // What the model reads names tracks as their headers show them.
  if (!outcome) return Err{Refused{outcome.error().to_string(engine.project().timeline), outcome.error()}};
  if (!outcome->is<ActionOutcome::Edited>())
    return Err{Refused{"unexpected engine outcome: " + outcome->debug_string(), std::nullopt}};
  return Checked{outcome->as<ActionOutcome::Edited>().change, at_a_cut, engine.take_cut_sounds()};
}

// The tracks, transitions and clips before an edit, to tell what it moved
// and took away.
struct Before {
  std::vector<vm::TrackId> order;
  vm::TrackTransitions transitions;
  std::unordered_map<vm::ClipId, vm::TimeRange> clips;
  std::unordered_map<vm::ClipId, vm::TrackId> track_of;
};

Before before_edit(const vm::Project& p) {
  Before out{p.timeline.order, p.snapshot_transitions(), {}, {}};
  for (const auto& [id, track] : p.timeline.tracks) {
    for (const vm::Clip* c : track.sorted_clips()) {
      out.clips.emplace(c->id, c->timeline);
      out.track_of.emplace(c->id, id);
    }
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
  std::map<std::uint64_t, std::vector<std::uint64_t>> relaid;
  std::vector<std::tuple<std::uint64_t, int64_t, bool>> resized;
  for (const auto& [id, track] : after.timeline.tracks) {
    for (const vm::Clip* c : track.sorted_clips()) {
      // A sound kept in step with its picture: cut where it would run onto
      // the clip beside it (a retime, a ripple), to a ramped picture's span,
      // or to the whole ticks of a retimed lead.
      const bool cut = std::find(done.cut.begin(), done.cut.end(), c->id) != done.cut.end();
      if (theirs(c->id)) {
        if (c->id == own && cut) out.own_cut = true;
        continue;
      }
      const auto was = before.clips.find(c->id);
      if (was == before.clips.end()) {
        out.made.push_back(c->id.value);
        continue;
      }
      if (before.track_of.at(c->id) != id) relaid[id.value].push_back(c->id.value);
      if (const int64_t by = c->timeline.start.value - was->second.start.value; by != 0) {
        moved[by].push_back(c->id.value);
      }
      if (c->timeline.duration.value != was->second.duration.value) {
        resized.emplace_back(c->id.value, c->timeline.duration.value, cut);
      }
    }
  }
  for (auto& [by, ids] : moved) {
    std::sort(ids.begin(), ids.end());
    out.moved.push_back({std::move(ids), detail::seconds(by, rate)});
  }
  for (auto& [track, ids] : relaid) {
    std::sort(ids.begin(), ids.end());
    out.relaid.push_back({std::move(ids), track});
  }
  std::sort(resized.begin(), resized.end());
  for (const auto& [id, length, cut] : resized) out.resized.push_back({id, detail::seconds(length, rate), cut});
  std::sort(out.made.begin(), out.made.end());
  // The clips a removed track held are its line's own; a partner elsewhere
  // that went with one of them is said as removed with it.
  const auto* removed_track = std::get_if<wire::RemoveTrack>(&command.value);
  for (const auto& [id, range] : before.clips) {
    if (theirs(id) || after.clip(id) != nullptr) continue;
    if (removed_track && before.track_of.at(id).value == removed_track->track) {
      out.track_clips.push_back(id.value);
    } else {
      out.removed.push_back(id.value);
    }
  }
  std::sort(out.track_clips.begin(), out.track_clips.end());
  std::sort(out.removed.begin(), out.removed.end());
}

// The place a command asks for the clip it puts, trims or moves, in ticks:
// its start, and its length where the command gives one; none for the other
// commands.
struct Asked {
  int64_t start = 0;
  std::optional<int64_t> length;
};
std::optional<Asked> asked_place(const WireCommand& command, vm::Rational rate) {
  const auto ticks = [&](double seconds) { return seconds_to_ticks(rate.num, rate.den, seconds, "start"); };
  const auto at = [&](double start, std::optional<double> length) -> std::optional<Asked> {
    auto s = ticks(start);
    if (!s) return std::nullopt;
    Asked out{*s, std::nullopt};
    if (length) {
      auto l = ticks(*length);
      if (!l) return std::nullopt;
      out.length = *l;
    }
    return out;
  };
  return std::visit(
      [&](const auto& c) -> std::optional<Asked> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, wire::AddClip> || std::is_same_v<T, wire::MoveClip>) {
          return at(c.start, std::nullopt);
        } else if constexpr (std::is_same_v<T, wire::AddGenerated> || std::is_same_v<T, wire::TrimClip>) {
          return at(c.start, c.duration);
        } else if constexpr (std::is_same_v<T, wire::RippleInsert>) {
          return at(c.at, std::nullopt);
        } else {
          return std::nullopt;
        }
      },
      command.value);
}

// What the edit did beyond what the command names.
agent::Aftermath aftermath_of(const Before& before, const vm::Project& after, const WireCommand& command,
                              const Checked& done, const vantrel_engine::EditRules& rules) {
  agent::Aftermath out;
  const vm::Rational rate = after.timeline.frame_rate;
  // The clip the command put, trimmed or moved, where the project holds it:
  // said when that is not the place asked for, with why.
  if (const auto asked = asked_place(command, rate)) {
    std::optional<vm::ClipId> placed = named_clip(command);
    if (done.change.is<TimelineChange::Created>()) placed = done.change.as<TimelineChange::Created>().clip;
    const vm::Clip* clip = placed ? after.clip(*placed) : nullptr;
    if (clip && (asked->start != clip->timeline.start.value ||
                 (asked->length && *asked->length != clip->timeline.duration.value))) {
      using Why = agent::Aftermath::Place::Why;
      Why why = Why::Other;
      if (done.at_a_cut) {
        why = Why::AtACut;
      } else if (rules.magnet && after.timeline.track_of_clip(clip->id) ==
                                     vantrel_engine::action::arrange::main_lane(after.timeline)) {
        why = Why::GapClosed;
      }
      out.placed = agent::Aftermath::Place{detail::seconds(clip->timeline.start.value, rate),
                                           detail::seconds(clip->timeline.end_value(), rate), why};
    }
  }
  // A retime gives the clip another length, and the magnet may move it:
  // its place is said wherever it changed.
  if (std::holds_alternative<wire::SetClipSpeed>(command.value) ||
      std::holds_alternative<wire::SetSpeedCurve>(command.value)) {
    const std::optional<vm::ClipId> retimed = named_clip(command);
    const vm::Clip* clip = retimed ? after.clip(*retimed) : nullptr;
    const auto was = retimed ? before.clips.find(*retimed) : before.clips.end();
    if (clip && was != before.clips.end() &&
        (was->second.start.value != clip->timeline.start.value ||
         was->second.duration.value != clip->timeline.duration.value)) {
      out.placed = agent::Aftermath::Place{detail::seconds(clip->timeline.start.value, rate),
                                           detail::seconds(clip->timeline.end_value(), rate),
                                           agent::Aftermath::Place::Why::Other};
    }
  }
  if (done.change.is<TimelineChange::CreatedTrack>()) {
    const vm::TrackId made = done.change.as<TimelineChange::CreatedTrack>().track;
    // A track the command gave no name of its own is named by the engine.
    const auto* added = std::get_if<wire::AddTrack>(&command.value);
    if (after.timeline.track(made) != nullptr &&
        (!added || added->name.find_first_not_of(" \t") == std::string::npos)) {
      out.made_track_header = after.timeline.track_title(made);
    }
  }
  if (const auto* effect = std::get_if<wire::AddEffect>(&command.value)) {
    const vm::Clip* clip = after.clip(vm::ClipId{effect->clip});
    if (clip && !clip->effects.empty()) out.effect_index = clip->effects.size() - 1;
  }
  other_clips(before, after, command, done, out);
  // A track the command itself removes is its line's own, and so is a
  // transition it names.
  if (!std::holds_alternative<wire::RemoveTrack>(command.value)) {
    for (vm::TrackId id : before.order) {
      if (after.timeline.track(id) == nullptr) out.tracks_removed.push_back(id.value);
    }
  }
  // A track made besides the one the change names (a partner's lane of its
  // own kind) is said too, so that the next call can name it.
  std::optional<vm::TrackId> made_by_change;
  if (done.change.is<TimelineChange::CreatedTrack>()) made_by_change = done.change.as<TimelineChange::CreatedTrack>().track;
  for (vm::TrackId id : after.timeline.order) {
    if (id == made_by_change || std::find(before.order.begin(), before.order.end(), id) != before.order.end()) continue;
    out.tracks_made.push_back({id.value, after.timeline.track_title(id)});
  }
  std::sort(out.tracks_made.begin(), out.tracks_made.end(),
            [](const agent::Aftermath::MadeTrack& a, const agent::Aftermath::MadeTrack& b) { return a.track < b.track; });
  // A length asked longer than the clips allow is set to what they allow.
  if (const auto* set = std::get_if<wire::SetTransition>(&command.value)) {
    const auto track = after.timeline.track_of_clip(vm::ClipId{set->clip});
    const vm::Track* t = track ? after.timeline.track(*track) : nullptr;
    const vm::Transition* now = t ? t->transition_from(vm::ClipId{set->clip}) : nullptr;
    const double half_tick = rate.num > 0 ? 0.5 * rate.den / rate.num : 0.0;
    if (now != nullptr && detail::seconds(now->duration, rate) + half_tick < set->seconds) {
      out.transitions.push_back({set->clip, detail::seconds(now->duration, rate), std::nullopt});
    }
    return out;
  }
  if (std::holds_alternative<wire::AddTransition>(command.value) ||
      std::holds_alternative<wire::RemoveTransition>(command.value)) {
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
        std::optional<double> shortened;
        if (kept->duration < tr.duration) shortened = detail::seconds(kept->duration, rate);
        out.transitions.push_back({tr.left.value, shortened, kept->left.value});
      } else if (kept->duration < tr.duration) {
        out.transitions.push_back({tr.left.value, detail::seconds(kept->duration, rate), std::nullopt});
      }
    }
  }
  return out;
}

}  // namespace

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A track as the user sees it: the header's name before the plan, or the
// track's own name, or its number when it has neither (a track the plan
// made).
std::string shown_track(const agent::TrackTitles& shown, const vm::Timeline& timeline, vm::TrackId id) {
  if (const auto found = shown.find(id.value); found != shown.end()) {
    return providers::openai_compat::quoted_model_text(found->second);
  }
  const vm::Track* track = timeline.track(id);
  if (track && track->name.find_first_not_of(" \t") != std::string::npos) {
    return providers::openai_compat::quoted_model_text(track->name);
  }
  return std::to_string(id.value);
}

// The model's text up to its first hint: what follows "; " or " — " lists
// ids or tells the model which call to make instead.
std::string fault_of(const std::string& text) {
  std::size_t cut = text.find("; ");
  cut = std::min(cut, text.find(" \xE2\x80\x94 "));
  return cut == std::string::npos ? text : text.substr(0, cut);
}

// A message of the model without the name of the value it is about.
std::string plain_message(const std::string& message) {
  const auto colon = message.find(": ");
  if (colon == std::string::npos || colon == 0) return message;
  const bool one_word = std::all_of(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(colon),
                                    [](char ch) { return (ch >= 'a' && ch <= 'z') || ch == '_'; });
  return one_word ? message.substr(colon + 2) : message;
}

// The track a command puts a clip on, or moves one to.
std::optional<vm::TrackId> target_track(const WireCommand& command) {
  return std::visit(
      [](const auto& c) -> std::optional<vm::TrackId> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, wire::AddClip> || std::is_same_v<T, wire::AddGenerated> ||
                      std::is_same_v<T, wire::RippleInsert>) {
          return vm::TrackId{c.track};
        } else if constexpr (std::is_same_v<T, wire::MoveClip>) {
          return vm::TrackId{c.to_track};
        } else {
          return std::nullopt;
        }
      },
      command.value);
}

// A refusal of the gate in the words the window gives the same refusal: the
// gate speaks to the model of "lanes" and of the calls to make instead, and
// names tracks by the headers of the plan's copy, which the user does not
// see while the plan is made.
std::string gate_said(const std::string& text, const WireCommand& command, const vm::Project& project,
                      const agent::TrackTitles& shown) {
  const vm::Timeline& timeline = project.timeline;
  std::smatch m;
  // "track V1 is a video lane; ..." and "clip 3 cannot live on track T1 (text lane)".
  static const std::regex kind_mismatch("^(?:track (.+) is an? \\w+ lane; .*|clip \\d+ cannot live on track (.+) \\(\\w+ lane\\))$");
  if (std::regex_match(text, m, kind_mismatch)) {
    const std::string header = m[1].matched ? m[1].str() : m[2].str();
    std::optional<vm::TrackId> track = target_track(command);
    if (!track || timeline.track_title(*track) != header) {
      track.reset();
      for (vm::TrackId id : timeline.order) {
        if (timeline.track_title(id) == header) track = id;
      }
    }
    return "track " + (track ? shown_track(shown, timeline, *track) : header) + " cannot hold this kind of clip";
  }
  static const std::regex no_picture("^clip \\d+ is on an audio lane; (effects|transitions|there is no frame).*$");
  if (std::regex_match(text, m, no_picture)) {
    if (m[1] == "there is no frame") return "a clip on an audio track has no picture to crop";
    return m[1].str() + " change the picture, and a clip on an audio track has none";
  }
  static const std::regex sound_elsewhere("^clip \\d+ is not on an audio lane; its audio plays through linked clip (\\d+).*$");
  if (std::regex_match(text, m, sound_elsewhere)) return "its sound is on its linked clip " + m[1].str();
  static const std::regex no_sound("^clip \\d+ is not on an audio lane and has no linked audio companion.*$");
  if (std::regex_match(text, no_sound)) return "the clip has no sound";
  return fault_of(text);
}

}  // namespace

std::string refusal_said(const std::string& text, const std::optional<vantrel_engine::EngineError>& error,
                         const WireCommand& command, const vm::Project& project, const agent::TrackTitles& shown) {
  using vantrel_engine::EngineError;
  if (!error) return gate_said(text, command, project, shown);
  const vm::Timeline& timeline = project.timeline;
  const auto track = [&](vm::TrackId id) { return shown_track(shown, timeline, id); };
  const std::optional<vm::ClipId> named = named_clip(command);
  // The clip the command names is "the clip"; another one (a partner, a clip
  // the edit would push) by its number.
  const auto clip = [&](vm::ClipId id) { return id == named ? std::string("the clip") : "clip " + std::to_string(id.value); };
  if (error->is<EngineError::Locked>()) {
    const auto& locked = error->as<EngineError::Locked>();
    if (!locked.clip) return "track " + track(locked.track) + " is locked";
    return clip(*locked.clip) + " is on the locked track " + track(locked.track);
  }
  if (error->is<EngineError::BeforeStart>()) {
    const auto& early = error->as<EngineError::BeforeStart>();
    return "it would move " + clip(early.clip) + " on track " + track(early.track) + " before the start of the timeline";
  }
  if (error->is<EngineError::HeldAtCut>()) {
    const auto& held = error->as<EngineError::HeldAtCut>();
    return "the magnet keeps " + clip(held.clip) + " in its place on track " + track(held.track) +
           ", the nearest cut to where it would go";
  }
  if (!error->is<vm::ProjectError>()) return text;
  using E = vm::ProjectError;
  return std::visit(
      Overloaded{
          [&](const E::ClipOverlap& e) { return "it would overlap another clip on track " + track(e.track); },
          [&](const E::TrackKindMismatch& e) {
            // A sound clip asked for a place, size or look of its picture:
            // the clip is where it may be, and has no picture.
            const bool picture = std::holds_alternative<wire::SetClipTransform>(command.value) ||
                                 std::holds_alternative<wire::SetParamKeyframe>(command.value) ||
                                 std::holds_alternative<wire::RemoveParamKeyframe>(command.value) ||
                                 std::holds_alternative<wire::SetParamConstant>(command.value);
            if (picture && e.kind == vm::TrackKind::Audio) {
              return std::string("a clip on an audio track has no picture to place");
            }
            return "track " + track(e.track) + " cannot hold this kind of clip";
          },
          [](const E::SourceOutOfBounds&) { return std::string("it would run past the end of its media"); },
          [](const E::InvalidTimeRange&) { return std::string("it would leave the clip no length"); },
          [](const E::MediaInUse&) { return std::string("clips still use it"); },
          [&](const E::UnknownClip& e) { return "clip " + std::to_string(e.id.value) + " is not in the project"; },
          [&](const E::UnknownTrack& e) { return "track " + std::to_string(e.id.value) + " is not in the project"; },
          [&](const E::UnknownMedia& e) { return "media " + std::to_string(e.id.value) + " is not in the project"; },
          [&](const E::UnknownMarker& e) { return "marker " + std::to_string(e.id.value) + " is not there"; },
          [](const E::InvalidParameter& e) { return plain_message(e.message); },
          [](const E::InvalidTransform& e) { return plain_message(e.message); },
          [&](const auto&) { return text; },
      },
      error->as<vm::ProjectError>().detail);
}

SandboxHost::SandboxHost(vantrel_engine::Engine& engine, std::vector<AppliedCommand>& plan, IdLender* lender,
                         std::optional<agent::TrackTitles> shown)
    : engine_(engine), plan_(plan), lender_(lender) {
  shown_ = shown ? std::move(*shown) : track_titles();
}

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
  said_.clear();
  const std::uint64_t revision = engine_.revision();
  const bool magnet = engine_.edit_rules().magnet;
  const auto main = vantrel_engine::action::arrange::main_lane(engine_.project().timeline);
  auto done = apply_checked(engine_, command);
  if (lent) lender_->settle_ids(*lent, engine_.project().timeline.next_ids);
  if (!done) {
    said_ = refusal_said(done.error().text, done.error().error, command, engine_.project(), shown_);
    return Err{std::move(done.error().text)};
  }
  // A command that changed nothing is no step of the plan: applied, it
  // would add no undo step, and the plan's count would name one.
  const bool unchanged = engine_.revision() == revision;
  if (!unchanged) plan_.push_back(AppliedCommand{created_from(done->change), command, lent, engine_.edit_rules()});
  agent::Aftermath aftermath = aftermath_of(before, engine_.project(), command, *done, engine_.edit_rules());
  // The engine turns the magnet off over a gap of a main track the edit
  // changed: at once, or inside the plan's group when the group ends.
  aftermath.magnet_off =
      magnet && (!engine_.edit_rules().magnet ||
                 (vantrel_engine::action::arrange::main_lane(engine_.project().timeline) != main &&
                  !engine_.main_lane_whole()));
  return agent::Applied{done->change, std::move(aftermath), unchanged};
}

vantrel_common::Result<void, std::string> SandboxHost::dry_run(const WireCommand& command) {
  said_.clear();
  auto action = validate_command(command, engine_.project(), engine_.edit_rules());
  if (!action) {
    said_ = refusal_said(action.error(), std::nullopt, command, engine_.project(), shown_);
    return Err{action.error()};
  }
  return {};
}

vantrel_common::Result<bool, std::string> replay_plan(vantrel_engine::Engine& engine,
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
      return Err{std::move(done.error().text)};
    }
    const CreatedEntity now = created_from(done->change);
    if (now.kind != CreatedEntity::Kind::Nothing && now.kind == step.created.kind) {
      auto& map = now.kind == CreatedEntity::Kind::Clip ? clips : now.kind == CreatedEntity::Kind::Track ? tracks : markers;
      map[step.created.id] = now.id;
    }
  }
  return engine.commit_group();
}

}  // namespace vantrel_ai::validate
