#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action {
namespace {

struct LockRule {
  const vm::Project& project;

  const vm::Track* locked_track(vm::TrackId id) const {
    const vm::Track* t = project.timeline.track(id);
    return t != nullptr && t->locked ? t : nullptr;
  }

  // A clip the handler cannot find is the handler's to refuse.
  std::optional<EngineError> clip(vm::ClipId id) const {
    const auto track = project.timeline.track_of_clip(id);
    if (!track || locked_track(*track) == nullptr) return std::nullopt;
    return EngineError(EngineError::Locked{id, *track});
  }

  std::optional<EngineError> clips(const std::vector<vm::ClipId>& ids) const {
    for (vm::ClipId id : ids) {
      if (auto refused = clip(id)) return refused;
    }
    return std::nullopt;
  }

  // A clip put onto the track.
  std::optional<EngineError> receiving(vm::TrackId id) const {
    if (locked_track(id) == nullptr) return std::nullopt;
    return EngineError(EngineError::Locked{std::nullopt, id});
  }

  // The earliest clip that a shift of the track from `from` would move.
  std::optional<EngineError> shifted(vm::TrackId id, vm::RationalTime from) const {
    const vm::Track* t = locked_track(id);
    if (t == nullptr) return std::nullopt;
    for (const vm::Clip* c : t->sorted_clips()) {
      if (c->timeline.start.value >= from.value) return EngineError(EngineError::Locked{c->id, id});
    }
    return std::nullopt;
  }

  // Removing an empty locked track loses nothing.
  std::optional<EngineError> removed(vm::TrackId id) const {
    const vm::Track* t = locked_track(id);
    if (t == nullptr || t->clips.empty()) return std::nullopt;
    return EngineError(EngineError::Locked{std::nullopt, id});
  }

  std::optional<EngineError> operator()(const Action::AddClip& a) const { return receiving(a.track); }
  std::optional<EngineError> operator()(const Action::AddGenerated& a) const { return receiving(a.track); }
  std::optional<EngineError> operator()(const Action::RippleInsert& a) const { return receiving(a.track); }
  std::optional<EngineError> operator()(const Action::MoveClip& a) const {
    if (auto refused = clip(a.clip)) return refused;
    return receiving(a.track);
  }
  std::optional<EngineError> operator()(const Action::MoveClips& a) const {
    for (const auto& m : a.moves) {
      if (auto refused = clip(m.clip)) return refused;
      if (auto refused = receiving(m.track)) return refused;
    }
    return std::nullopt;
  }
  std::optional<EngineError> operator()(const Action::InsertMove& a) const {
    if (auto refused = clip(a.clip)) return refused;
    return receiving(a.track);
  }
  std::optional<EngineError> operator()(const Action::MoveToNewLane& a) const { return clip(a.clip); }
  std::optional<EngineError> operator()(const Action::AddCopies& a) const {
    for (const auto& copy : a.copies) {
      if (auto refused = receiving(copy.track)) return refused;
    }
    return std::nullopt;
  }
  std::optional<EngineError> operator()(const Action::DeleteClips& a) const { return clips(a.clips); }
  std::optional<EngineError> operator()(const Action::ShiftClips& a) const { return shifted(a.track, a.position); }
  std::optional<EngineError> operator()(const Action::RemoveTrack& a) const { return removed(a.track); }
  std::optional<EngineError> operator()(const Action::LinkClips& a) const { return clips(a.clips); }
  // The voice is only listened to; the music's volume changes.
  std::optional<EngineError> operator()(const Action::Duck& a) const { return clips(a.music); }

  // Every other edit of one clip names it in `clip`; the rest (tracks and
  // their flags, markers, the canvas, project actions) touch no clip.
  template <class A>
  std::optional<EngineError> operator()(const A& a) const {
    if constexpr (requires { { a.clip } -> std::convertible_to<vm::ClipId>; }) {
      return clip(a.clip);
    } else {
      return std::nullopt;
    }
  }
};

}  // namespace

std::optional<EngineError> locked_refusal(const vm::Project& project, const Action& action) {
  return std::visit(LockRule{project}, action.kind);
}

}  // namespace vantrel_engine::action
