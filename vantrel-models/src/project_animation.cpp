// Keyframe, effect and transition edits of Project.

#include <vantrel_models/project.hpp>

#include "project_checks.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel_models {
namespace {

// Inclusive upper bound on volume; 0 and 10 themselves both pass volume_value.
constexpr float kVolumeMax = 10.0f;
// Length in ticks for a transition on a cut that has none yet; transition_room may still shorten
// it.
constexpr int64_t kTransitionDefault = 24;

// The kind of edit decides which pointers edit_param may dereference: Constant comes with `value`
// only, Remove with `at` only, and Keyframe with `at`, `value` and `easing`.
enum class Edit { Constant, Keyframe, Remove };

ProjectResult<float> volume_value(const ParamValue& value) {
  const float* v = std::get_if<float>(&value);
  if (!v) return invalid_parameter("effect parameters take a scalar value");
  // NaN and infinity are refused here, so neither can reach the stored volume as a constant or a
  // keyframe.
  if (!(std::isfinite(*v) && *v >= 0.0f && *v <= kVolumeMax))
    return invalid_parameter("volume must be between 0 and " + format_f32(kVolumeMax));
  return *v;
}

}  // namespace

// Turns a timeline position into the clip-local tick that keyframes are stored under. For a clip
// starting at 100 whose end_value() is 150, position 100 gives 0 and 149 gives 49, while 99 and
// 150 are refused because the end is exclusive.
ProjectResult<int64_t> Project::check_keyframe_position(ClipId clip_id, RationalTime at) const {
  if (at.rate != timeline.frame_rate) return project_error(ProjectError::RateMismatch{timeline.frame_rate, at.rate});
  const Clip* clip = timeline.clip(clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  // The clip's own start must share the rate as well, since the code below compares and subtracts
  // bare tick counts.
  if (clip->timeline.start.rate != at.rate)
    return project_error(ProjectError::RateMismatch{at.rate, clip->timeline.start.rate});
  const int64_t start = clip->timeline.start.value;
  if (at.value < start || at.value >= clip->timeline.end_value())
    return invalid_parameter("keyframe position " + std::to_string(at.value) + " is outside clip " +
                             clip_id.display());
  return at.value - start;
}

namespace {

// One parameter edit; `at`, `easing` and `value` are used as the edit needs.
ProjectResult<void> edit_param(Project& project, ClipId clip_id, const ClipParam& param, Edit edit,
                               const RationalTime* at, const ParamValue* value, const Easing* easing) {
  Timeline& tl = project.timeline;
  // Volume belongs to the clip itself and needs media behind it, so this branch has no track kind
  // test; the other parameters, handled further down, are refused on audio tracks. The easing and
  // the value are checked before the clip is looked up, so a bad value is reported even when the
  // clip is unknown.
  if (param.kind == ClipParamKind::Volume) {
    float v = 0.0f;
    if (edit != Edit::Remove) {
      if (edit == Edit::Keyframe) {
        if (auto r = easing->validate(); !r) return r;
      }
      auto checked = volume_value(*value);
      if (!checked) return project_error(checked.error());
      v = *checked;
    }
    Clip* clip = clip_keeping_range(tl, clip_id);
    if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
    if (!clip->content.media()) return invalid_parameter("volume requires a media-backed clip");
    if (edit == Edit::Constant) {
      clip->volume.set_constant(v);
      return {};
    }
    // `at` is null for a Constant edit, which has already returned above; only Keyframe and Remove
    // get here.
    auto tick = project.check_keyframe_position(clip_id, *at);
    if (!tick) return project_error(tick.error());
    if (edit == Edit::Keyframe) {
      clip->volume.set_keyframe(*tick, v, *easing);
      return {};
    }
    // Removing a keyframe that is not there is an error, not a silent success. The message gives
    // the timeline position the caller passed, not the clip-local tick.
    if (!clip->volume.remove_keyframe(*tick))
      return invalid_parameter("no volume keyframe at " + std::to_string(at->value) + " to remove");
    return {};
  }

  auto track_id = tl.track_of_clip(clip_id);
  if (!track_id) return project_error(ProjectError::UnknownClip{clip_id});
  Track* track = tl.track(*track_id);
  if (!track) return project_error(ProjectError::UnknownTrack{*track_id});
  if (track->kind == TrackKind::Audio) return project_error(ProjectError::TrackKindMismatch{*track_id, TrackKind::Audio});
  // Stays 0 for a Constant edit, whose calls below take no tick.
  int64_t tick = 0;
  if (edit != Edit::Constant) {
    auto local = project.check_keyframe_position(clip_id, *at);
    if (!local) return project_error(local.error());
    tick = *local;
  }
  Clip* clip = track->clips.find_keeping_range(clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});

  // Transform parameters hand the untouched ParamValue to the transform, which returns the result
  // itself. Each edit returns from the switch, so the code after it deals with effect parameters.
  if (param.kind != ClipParamKind::Effect) {
    switch (edit) {
      case Edit::Constant: return clip->transform.set_property_constant(param, *value);
      case Edit::Keyframe: return clip->transform.set_property_keyframe(param, tick, *value, *easing);
      case Edit::Remove: return clip->transform.remove_property_keyframe(param, tick);
    }
  }
  const float* scalar = nullptr;
  // Remove passes a null `value`, for which std::get_if also returns null; without this condition
  // every removal would be refused as non-scalar.
  if (edit != Edit::Remove) {
    scalar = std::get_if<float>(value);
    if (!scalar) return invalid_parameter("effect parameters take a scalar value");
  }
  // Must come before the reference is taken below; with an empty effect list even index 0 is
  // refused.
  if (param.effect >= clip->effects.size())
    return invalid_parameter("effect index " + std::to_string(param.effect) + " out of range");
  EffectInstance& effect = clip->effects[param.effect];
  switch (edit) {
    case Edit::Constant: return effect.set_param_constant(param.param, *scalar);
    case Edit::Keyframe: return effect.set_param_keyframe(param.param, tick, *scalar, *easing);
    case Edit::Remove: return effect.remove_param_keyframe(param.param, tick);
  }
  return {};
}

}  // namespace

ProjectResult<void> Project::set_param_constant(ClipId clip, ClipParam param, ParamValue value) {
  return edit_param(*this, clip, param, Edit::Constant, nullptr, &value, nullptr);
}

ProjectResult<void> Project::set_param_keyframe(ClipId clip, ClipParam param, RationalTime at, ParamValue value,
                                                Easing easing) {
  return edit_param(*this, clip, param, Edit::Keyframe, &at, &value, &easing);
}

ProjectResult<void> Project::remove_param_keyframe(ClipId clip, ClipParam param, RationalTime at) {
  return edit_param(*this, clip, param, Edit::Remove, &at, nullptr, nullptr);
}

// Appends the effect with no parameters set and returns its index, the handle that later parameter
// edits and remove_effect use. On a clip with two effects the new one gets index 2.
ProjectResult<uint64_t> Project::add_effect(ClipId clip_id, std::string effect_id) {
  EffectInstance instance{std::move(effect_id), {}};
  // Validated before the timeline is touched, so a rejected effect leaves the clip as it was.
  if (auto r = instance.validate(); !r) return project_error(r.error());
  auto track_id = timeline.track_of_clip(clip_id);
  if (!track_id) return project_error(ProjectError::UnknownClip{clip_id});
  Track* track = timeline.track(*track_id);
  if (!track) return project_error(ProjectError::UnknownTrack{*track_id});
  if (track->kind == TrackKind::Audio) return project_error(ProjectError::TrackKindMismatch{*track_id, TrackKind::Audio});
  Clip* clip = track->clips.find_keeping_range(clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  clip->effects.push_back(std::move(instance));
  return static_cast<uint64_t>(clip->effects.size() - 1);
}

ProjectResult<void> Project::remove_effect(ClipId clip_id, uint64_t index) {
  Clip* clip = clip_keeping_range(timeline, clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  if (index >= clip->effects.size()) return invalid_parameter("effect index " + std::to_string(index) + " out of range");
  // Later effects move down by one: after removing index 1 of three, the former index 2 is index
  // 1, so indexes a caller held past the removed one no longer match.
  clip->effects.erase(clip->effects.begin() + static_cast<std::ptrdiff_t>(index));
  return {};
}

// Takes a plain float, so the scalar check that edit_param makes on a ParamValue is not needed
// here.
ProjectResult<void> Project::set_effect_param(ClipId clip_id, uint32_t effect, uint64_t param, float value) {
  Clip* clip = clip_keeping_range(timeline, clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  if (effect >= clip->effects.size()) return invalid_parameter("effect index " + std::to_string(effect) + " out of range");
  return clip->effects[effect].set_param_constant(param, value);
}

namespace {
// A transition is drawn across its cut, half on either side: no longer than
// the shorter clip it joins (longer, it would blend that clip whole), and
// at least a tick.
int64_t transition_room(const Track& track, ClipId left, ClipId right, int64_t asked) {
  int64_t room = asked;
  for (ClipId id : {left, right}) {
    // A clip that is not on the track sets no limit.
    if (const Clip* c = track.clip(id)) room = std::min(room, c->timeline.duration.value);
  }
  // The floor is applied last and so wins over the other limits. Asking 24 between clips of 10 and
  // 40 ticks gives 10; asking 0 or -5 gives 1.
  return std::max<int64_t>(room, 1);
}
}  // namespace

// Puts a transition on the cut at the clip's right end, or changes the one there. Transitions are
// identified by their left clip, so `clip_id` always names the clip before the cut.
ProjectResult<void> Project::add_transition(ClipId clip_id, std::string transition_id) {
  if (!transition_def(transition_id)) return invalid_parameter("unknown transition '" + transition_id + "'");
  auto track_id = timeline.track_of_clip(clip_id);
  if (!track_id) return project_error(ProjectError::UnknownClip{clip_id});
  Track* track = timeline.track(*track_id);
  if (!track) return project_error(ProjectError::UnknownTrack{*track_id});
  const Clip* clip = std::as_const(*track).clip(clip_id);
  std::optional<ClipId> neighbour;
  if (clip) {
    const int64_t end = clip->timeline.end_value();
    for (const auto& [id, other] : std::as_const(track->clips)) {
      // Only an exact meeting counts: for a clip ending at 150 the neighbour must start at 150,
      // and one starting at 151 leaves a gap.
      if (id != clip_id && other.timeline.start.value == end) {
        // With several candidates (only a broken file can hold them), take the
        // lowest id so the choice does not depend on the map's order.
        if (!neighbour || id < *neighbour) neighbour = id;
      }
    }
  }
  if (!neighbour) return invalid_parameter("clip has no abutting clip to its right");
  // Rewriting the entry in place keeps this call from adding a second transition with the same
  // left clip.
  for (auto& t : track->transitions) {
    if (t.left == clip_id) {
      // Another kind at a cut that has one keeps the length the user gave
      // it, fitted to what its clips allow; the same kind asked for again
      // leaves it as it is.
      t.transition_id = std::move(transition_id);
      // The neighbour was looked up afresh above and may differ from the clip stored when the
      // transition was made.
      t.right = *neighbour;
      t.duration = transition_room(*track, clip_id, *neighbour, t.duration);
      return {};
    }
  }
  const int64_t duration = transition_room(*track, clip_id, *neighbour, kTransitionDefault);
  track->transitions.push_back(Transition{clip_id, *neighbour, std::move(transition_id), duration});
  return {};
}

namespace {

// Matches the left clip only, so the clip after a cut does not find that cut's transition. The
// returned track pointer and index hold only until the track's transition list changes.
ProjectResult<std::pair<Track*, size_t>> find_transition(Timeline& tl, ClipId clip_id) {
  auto track_id = tl.track_of_clip(clip_id);
  if (!track_id) return project_error(ProjectError::UnknownClip{clip_id});
  Track* track = tl.track(*track_id);
  if (!track) return project_error(ProjectError::UnknownTrack{*track_id});
  for (size_t i = 0; i < track->transitions.size(); ++i)
    if (track->transitions[i].left == clip_id) return std::pair{track, i};
  return invalid_parameter("clip has no transition at its right junction");
}

}  // namespace

ProjectResult<void> Project::remove_transition(ClipId clip_id) {
  auto found = find_transition(timeline, clip_id);
  if (!found) return project_error(found.error());
  auto& list = found->first->transitions;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(found->second));
  return {};
}

// An unsuitable length is fitted, not refused: 500 between clips of 48 and 90 ticks is stored as
// 48, and a negative one as 1.
ProjectResult<void> Project::set_transition_duration(ClipId clip_id, int64_t duration) {
  auto found = find_transition(timeline, clip_id);
  if (!found) return project_error(found.error());
  Transition& t = found->first->transitions[found->second];
  t.duration = transition_room(*found->first, t.left, t.right, duration);
  return {};
}

TrackTransitions Project::snapshot_transitions() const {
  TrackTransitions out;
  // Tracks without transitions are recorded too, with an empty list, so that restoring also clears
  // transitions added to them since.
  for (TrackId id : timeline.order)
    if (const Track* t = timeline.track(id)) out.emplace_back(id, t->transitions);
  return out;
}

void Project::restore_transitions(TrackTransitions snapshot) {
  // A track that no longer exists is skipped, and a track absent from the snapshot keeps its
  // current list.
  for (auto& [id, list] : snapshot)
    if (Track* t = timeline.track(id)) t->transitions = std::move(list);
}

bool Project::prune_transitions() {
  bool changed = false;
  const std::vector<TrackId> order = timeline.order;
  // Two clips an edit took together onto another track of the same kind,
  // where they still meet, keep the transition that joins them: it goes
  // with them, unless a transition already leads out of or into them there.
  for (TrackId id : order) {
    Track* t = timeline.track(id);
    if (t == nullptr) continue;
    for (auto it = t->transitions.begin(); it != t->transitions.end();) {
      const auto to = timeline.track_of_clip(it->left);
      // Both clips must now be on the same track, and that track must not be this one. This also
      // means `there` has a separate list, so the push_back below cannot invalidate `it`.
      Track* there = to && *to != id && timeline.track_of_clip(it->right) == to ? timeline.track(*to) : nullptr;
      const bool joined = there != nullptr && there->kind == t->kind && there->clips_abut(it->left, it->right) &&
                          std::none_of(there->transitions.begin(), there->transitions.end(), [&](const Transition& x) {
                            return x.left == it->left || x.right == it->right;
                          });
      if (!joined) {
        // Left in place for the second pass to judge.
        ++it;
        continue;
      }
      // Copied before the erase, which destroys the element and yields the next iterator.
      there->transitions.push_back(*it);
      it = t->transitions.erase(it);
      changed = true;
    }
  }
  // Runs after all the moves, so a transition that can follow its clips has left before its old
  // track is pruned. The call stands left of `||` so that every track is pruned even once
  // `changed` is true.
  for (TrackId id : order)
    if (Track* t = timeline.track(id)) changed = t->prune_transitions() || changed;
  return changed;
}

}  // namespace vantrel_models
