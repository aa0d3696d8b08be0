// What the window is told when it refuses the user's command: a short notice
// in the user's words, tracks named as their headers show them.
#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "refusals.hpp"

namespace vantrel_ui::preview_worker {

namespace {

// Turns what an edit refused or quietly changed into sentences for the window. refusal_reason maps
// an engine error to a reason, reading the command and the project to name clips and tracks the
// way the user knows them, and refusal_notice picks an opening by command type and joins the two
// with a colon. refuse and tell only store text in the WorkerState: the first refusal wins, while
// notices add up. The two transition functions compare a snapshot taken before the edit with the
// engine's project as it is now, so they have to run after the edit.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Deduces the base types from the lambdas in the braces, so a visitor can be written as
// Overloaded{...} without naming closure types.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

using C = WorkerCommand;

// The clips the command names: the ones the user acted on.
std::vector<vm::ClipId> named_clips(const WorkerCommand& command, const vm::Project& project) {
  // Ids are gathered as text first, since commands carry them that way, and parsed in one place
  // below.
  std::vector<std::string> ids;
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        // A group move keeps its ids inside its moves, so it needs a branch of its own. The other
        // branches go by field name: a command type with clip_ids or clip_id is picked up without
        // being listed here, and one with neither names no clip.
        if constexpr (std::is_same_v<T, C::MoveClipGroup>) {
          for (const auto& m : c.moves) ids.push_back(m.clip_id);
        } else if constexpr (requires { c.clip_ids; }) {
          ids = c.clip_ids;
        } else if constexpr (requires { c.clip_id; }) {
          ids.push_back(c.clip_id);
        }
      },
      command.value);
  std::vector<vm::ClipId> out;
  for (const auto& text : ids) {
    // Text that does not parse is dropped, so the result can be shorter than the command's own
    // list.
    if (auto id = parse_id<vm::ClipId>(text)) out.push_back(*id);
  }
  // A media's removal acts on every clip that uses it.
  if (const auto* d = std::get_if<C::DeleteMedia>(&command.value)) {
    if (auto media = parse_id<vm::MediaId>(d->media_id)) {
      for (const auto& [id, track] : project.timeline.tracks) {
        for (const vm::Clip* clip : track.sorted_clips()) {
          // A clip whose content has no media gives null here and cannot be using the removed one.
          const auto* m = clip->content.media();
          if (m && m->media == *media) out.push_back(clip->id);
        }
      }
    }
  }
  return out;
}

// The kind of the track that holds the clip.
std::optional<vm::TrackKind> kind_of(const vm::Project& project, vm::ClipId clip) {
  // Empty when the clip is on no track, which callers compare like any other kind.
  const auto track = project.timeline.track_of_clip(clip);
  const vm::Track* t = track ? project.timeline.track(*track) : nullptr;
  return t ? std::optional(t->kind) : std::nullopt;
}

// The clips named are one clip to the user: a clip alone, or a clip and the
// partners linked to it (as a click selects them).
bool one_clip(const std::vector<vm::ClipId>& named, const vm::Project& project) {
  // An empty list counts as one clip too, so the notice then stays in the singular.
  if (named.size() <= 1) return true;
  const vm::Clip* first = project.clip(named.front());
  // With two or more clips named, a first clip that is gone or unlinked settles it: they cannot
  // all share one link.
  if (!first || !first->link) return false;
  return std::all_of(named.begin(), named.end(), [&](vm::ClipId id) {
    const vm::Clip* c = project.clip(id);
    return c && c->link == first->link;
  });
}

// A clip the refusal is about as the user knows it beside the clips they
// acted on: the clip itself, its linked sound or picture (beside a clip of
// another kind), or `other`: another clip the edit moves.
std::string clip_as_known(const vm::Project& project, vm::ClipId locked, const WorkerCommand& command,
                          const char* other) {
  const std::vector<vm::ClipId> named = named_clips(command, project);
  const vm::Clip* clip = project.clip(locked);
  // A clip can be at fault without being named, for example the linked sound of a picture the user
  // dragged, or a clip pushed along by the edit.
  const bool is_named = std::find(named.begin(), named.end(), locked) != named.end();
  // The user picked a media here, not clips, so "the clip" would refer to nothing they know of.
  // The clip is described by its use of that media.
  if (is_named && command.is<C::DeleteMedia>()) return "a clip that uses it";
  const auto kind = kind_of(project, locked);
  bool partner = false, other_kind = false;
  for (vm::ClipId id : named) {
    const vm::Clip* n = project.clip(id);
    // A partner is another named clip with the same link as the one at fault. Clips that are gone
    // or unlinked are skipped, so two unlinked clips are never taken for partners by both having
    // an empty link.
    if (id == locked || !n || !clip || !clip->link || n->link != clip->link) continue;
    partner = true;
    // One partner of another kind is enough for the clip to be called by its kind, sound or
    // picture.
    other_kind = other_kind || kind_of(project, id) != kind;
  }
  if (!partner) {
    if (!is_named) return other;
    // The count is of the clips the command named: with one, "the clip" is plain; with several,
    // the wording admits that only one of them is at fault.
    return named.size() == 1 ? "the clip" : "one of the clips";
  }
  // Example: the command names video clip 3, and audio clip 4, linked to it, is on a locked track.
  // Clip 3 is a partner of another kind and clip 4 is on an audio track, so the answer is "its
  // sound".
  if (other_kind && kind == vm::TrackKind::Audio) return "its sound";
  if (other_kind && kind == vm::TrackKind::Video) return "its picture";
  // Reached when the partners are of the same kind, or the track is neither audio nor video, where
  // sound or picture would not tell them apart.
  return "its linked clip";
}

// A model message without the name of the value it is about, which the
// notice's opening already gives: "crop: kept region ..." reads "kept region
// ...".
std::string plain_message(const std::string& message) {
  const auto colon = message.find(": ");
  // Without a separator, or with nothing before it, there is no name to take off and the message
  // is passed on whole.
  if (colon == std::string::npos || colon == 0) return message;
  // Only lower-case letters and underscores count as a value's name. A prefix with a space, digit
  // or capital is taken as part of the sentence and kept.
  const bool one_word = std::all_of(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(colon),
                                    [](char ch) { return (ch >= 'a' && ch <= 'z') || ch == '_'; });
  // The 2 skips the colon and the space after it.
  return one_word ? message.substr(colon + 2) : message;
}

std::string model_reason(const vm::ProjectError& error, const WorkerCommand& command, const vm::Timeline& timeline) {
  using E = vm::ProjectError;
  // The branches must all return std::string for std::visit, hence the explicit conversions. A
  // detail with no branch of its own falls to the generic lambda at the end, which uses the
  // error's own text; a named branch is preferred over it when both match.
  return std::visit(
      Overloaded{
          [&](const E::ClipOverlap& e) { return "it would overlap another clip on track " + timeline.track_title(e.track); },
          [&](const E::TrackKindMismatch& e) {
            // The same mismatch means different things by command: for an effect or a placement
            // the clip stays on its track and lacks a picture, while for other commands the track
            // is the wrong place for the clip. The general wording would mislead in the first two
            // cases.
            if (command.is<C::AddEffect>() && e.kind == vm::TrackKind::Audio) {
              return std::string("effects change the picture, and a clip on an audio track has none");
            }
            // Its place, size or look: the clip is where it may be, and has
            // no picture.
            if ((command.is<C::SetTransform>() || command.is<C::SetParamKeyframe>() ||
                 command.is<C::RemoveParamKeyframe>() || command.is<C::RetimeKeyframes>() ||
                 command.is<C::RemoveKeyframes>()) &&
                e.kind == vm::TrackKind::Audio) {
              return std::string("a clip on an audio track has no picture to place");
            }
            return "track " + timeline.track_title(e.track) + " cannot hold this kind of clip";
          },
          [](const E::SourceOutOfBounds&) { return std::string("it would run past the end of its media"); },
          [](const E::InvalidTimeRange&) { return std::string("it would leave the clip no length"); },
          [](const E::MediaInUse&) { return std::string("clips still use it"); },
          [](const E::UnknownClip&) { return std::string("the clip is no longer in the project"); },
          [](const E::UnknownTrack&) { return std::string("the track is no longer in the project"); },
          [](const E::UnknownMedia&) { return std::string("the media is no longer in the project"); },
          [](const E::UnknownMarker&) { return std::string("the marker is no longer there"); },
          [](const E::InvalidParameter& e) { return plain_message(e.message); },
          [](const E::InvalidTransform& e) { return plain_message(e.message); },
          [&](const auto&) { return error.to_string(timeline); },
      },
      error.detail);
}

// A keyframe is set where the playhead stands: one that reaches the worker
// after the playhead left the clip (it plays on while the click travels) is
// refused for where the playhead is, not for a tick the user never typed.
std::optional<std::string> keyframe_off_clip(const WorkerCommand& command, const vm::Project& project) {
  const auto* c = std::get_if<C::SetParamKeyframe>(&command.value);
  if (!c) return std::nullopt;
  const auto id = parse_id<vm::ClipId>(c->clip_id);
  const vm::Clip* clip = id ? project.clip(*id) : nullptr;
  // The clip's range includes its start and excludes its end: for a clip from 100 to 150, tick 149
  // is on it and tick 150 is off. When the clip is not found nothing is returned, and the caller
  // words the model's error instead.
  if (!clip || (c->tick >= clip->timeline.start.value && c->tick < clip->timeline.end_value())) return std::nullopt;
  return std::string("the playhead is no longer on the clip");
}

}  // namespace

// The first reason given is kept and later ones are dropped, so the notice tells of the cause
// found first.
void refuse(WorkerState& w, std::string reason) {
  if (!w.refusal) w.refusal = std::move(reason);
}

void tell(WorkerState& w, std::string notice) {
  // Everything the edit did that the user is told of is said, each once: a
  // later word (the Magnet going off) is not lost behind an earlier one.
  if (!w.told) {
    w.told = std::move(notice);
  } else if (w.told->find(notice) == std::string::npos) {
    *w.told += ". " + notice;
  }
}

void tell_fitted_transitions(WorkerState& w, const vm::TrackTransitions& before) {
  const vm::Project& p = w.engine.project();
  const vm::Rational rate = p.timeline.frame_rate;
  std::vector<std::string> lengths;
  for (const auto& [id, list] : before) {
    const vm::Track* t = p.timeline.track(id);
    // A track the edit removed has no transitions left to measure.
    if (t == nullptr) continue;
    for (const vm::Transition& was : list) {
      // Known by the clip it leads into: a split hands it on to the part
      // that now meets its cut.
      const vm::Transition* now = nullptr;
      for (const vm::Transition& n : t->transitions) {
        if (n.right == was.right) now = &n;
      }
      // Only a transition that still exists and got shorter is reported. A vanished one is the
      // concern of tell_lost_transitions, and an unchanged or longer one is no news.
      if (now == nullptr || now->duration >= was.duration) continue;
      // Durations are in frames, so seconds are frames times den over num: 15 frames at 30000/1001
      // is 15 * 1001 / 30000, shown as "0.50 s". The test on num keeps a zero rate from dividing.
      const double seconds = rate.num > 0 ? static_cast<double>(now->duration) * rate.den / rate.num : 0.0;
      lengths.push_back(fmt::format("{:.2f} s", seconds));
    }
  }
  if (lengths.empty()) return;
  if (lengths.size() == 1) {
    tell(w, "The transition was shortened to " + lengths.front() + ": it lasts no longer than the clips it joins");
    return;
  }
  std::string all;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    // Puts " and " before the last length and commas between the others: three lengths read "0.50
    // s, 0.40 s and 0.25 s".
    all += (i == 0 ? "" : i + 1 == lengths.size() ? " and " : ", ") + lengths[i];
  }
  tell(w, "The transitions were shortened to " + all + ": they last no longer than the clips they join");
}

void tell_lost_transitions(WorkerState& w, const vm::TrackTransitions& before) {
  const vm::Project& p = w.engine.project();
  for (const auto& [id, list] : before) {
    const vm::Track* t = p.timeline.track(id);
    for (const vm::Transition& was : list) {
      // When either clip has left the project, the loss of the transition needs no explaining, so
      // nothing is said.
      if (p.clip(was.left) == nullptr || p.clip(was.right) == nullptr) continue;
      // On its track, or on the track its two clips went to together.
      const auto still = [&](const vm::Track* on) {
        // One matching side is enough, because a split or copy can replace the clip on the other
        // side while the transition lives on.
        return on != nullptr && std::ranges::any_of(on->transitions, [&](const vm::Transition& now) {
          return now.left == was.left || now.right == was.right;
        });
      };
      // The left clip shows where the pair went. Its present track is searched only when it
      // differs from the old one, which was searched already.
      const auto went = p.timeline.track_of_clip(was.left);
      const bool kept = still(t) || (went && *went != id && still(p.timeline.track(*went)));
      if (kept) continue;
      tell(w, "The transition between the two clips was removed: they no longer meet");
      // Stops at the first loss, so an edit that removes several transitions gives one notice.
      return;
    }
  }
}

std::string refusal_reason(const ve::EngineError& error, const WorkerCommand& command, const vm::Project& project) {
  const vm::Timeline& timeline = project.timeline;
  if (error.is<ve::EngineError::Locked>()) {
    const auto& locked = error.as<ve::EngineError::Locked>();
    const std::string track = timeline.track_title(locked.track);
    // A lock error without a clip is about the track itself, so no clip is described.
    if (!locked.clip) return "track " + track + " is locked";
    // Reads for instance "its sound is on the locked track A1". The fallback wording is for a clip
    // the user did not name but the edit would have moved.
    return clip_as_known(project, *locked.clip, command, "a clip it would move") + " is on the locked track " + track;
  }
  if (error.is<ve::EngineError::BeforeStart>()) {
    const auto& early = error.as<ve::EngineError::BeforeStart>();
    return "it would move " + clip_as_known(project, early.clip, command, "a clip") + " on track " +
           timeline.track_title(early.track) + " before the start of the timeline";
  }
  if (error.is<ve::EngineError::HeldAtCut>()) {
    const auto& held = error.as<ve::EngineError::HeldAtCut>();
    return "the magnet keeps " + clip_as_known(project, held.clip, command, "a clip") + " in its place on track " +
           timeline.track_title(held.track) + ", the nearest cut to where it would go";
  }
  if (error.is<vm::ProjectError>()) {
    const auto& model = error.as<vm::ProjectError>();
    // Only an invalid parameter can stand for a playhead that left the clip. The other model
    // errors go straight to model_reason, even for a keyframe command.
    if (model.is<vm::ProjectError::InvalidParameter>()) {
      if (auto off = keyframe_off_clip(command, project)) return *off;
    }
    return model_reason(model, command, timeline);
  }
  // Engine errors without wording of their own here keep the engine's text.
  return error.to_string(timeline);
}

std::optional<std::string> refusal_notice(const WorkerCommand& command, const vm::Project& project,
                                          const std::string& reason) {
  // Null for an id that does not parse or a clip no longer in the project, so the branches that
  // look at the clip test it first.
  const auto clip_of = [&](const std::string& text) -> const vm::Clip* {
    auto id = parse_id<vm::ClipId>(text);
    return id ? project.clip(*id) : nullptr;
  };
  // A null opening marks a command the window is not told about. The generic branch spells out its
  // return type because nullptr alone would deduce another type than the string literals, and
  // std::visit needs one type.
  const char* what = std::visit(
      Overloaded{
          [](const C::DropMedia&) { return "Couldn't add the clip"; },
          [](const C::DropGenerator&) { return "Couldn't add the clip"; },
          [](const C::MoveClip&) { return "Couldn't move the clip"; },
          [&](const C::MoveClipGroup&) {
            // Linked partners moved together are one clip to the user, so a picture and its sound
            // still read "the clip".
            return one_clip(named_clips(command, project), project) ? "Couldn't move the clip" : "Couldn't move the clips";
          },
          [](const C::TrimClip&) { return "Couldn't trim the clip"; },
          [](const C::DeleteClips&) { return "Couldn't delete"; },
          [](const C::SetGenerator&) { return "Couldn't change the clip"; },
          [](const C::SetShapeSize&) { return "Couldn't resize the shape"; },
          [&](const C::SetClipSpeed& c) {
            const vm::Clip* clip = clip_of(c.clip_id);
            // One command carries both speed and direction. A direction that differs from the
            // clip's present one means a reversal was asked for; since a refused edit changed
            // nothing, the clip still shows the old direction.
            return clip && clip->reversed != c.reversed ? "Couldn't reverse the clip" : "Couldn't change the speed";
          },
          [](const C::SetClipPitch&) { return "Couldn't change the pitch"; },
          [](const C::SetDenoise&) { return "Couldn't change the noise reduction"; },
          [](const C::SetSpeedCurve&) { return "Couldn't change the speed ramp"; },
          [](const C::SetSpeedCurvePoint&) { return "Couldn't change the speed ramp"; },
          [](const C::SetClipAudio&) { return "Couldn't change the sound"; },
          [](const C::DuckUnderVoice&) { return "Couldn't duck the music"; },
          [](const C::DetectBeats&) { return "Couldn't detect the beats"; },
          [](const C::ClearBeats&) { return "Couldn't clear the beats"; },
          [&](const C::SetClipCrop& c) {
            const vm::Clip* clip = clip_of(c.clip_id);
            // The same command also flips the clip. When the crop asked for equals the one the
            // clip has, the flip is what was wanted; with the clip gone, the notice speaks of
            // cropping.
            const bool same_crop = clip && clip->crop == vm::CropRect{c.x, c.y, c.w, c.h};
            return same_crop ? "Couldn't flip the clip" : "Couldn't crop the clip";
          },
          [](const C::AddEffect&) { return "Couldn't add the effect"; },
          [](const C::RemoveEffect&) { return "Couldn't remove the effect"; },
          [](const C::SetEffectParam&) { return "Couldn't change the effect"; },
          [](const C::AddTransition&) { return "Couldn't add the transition"; },
          [](const C::RemoveTransition&) { return "Couldn't remove the transition"; },
          [](const C::SetTransitionDuration&) { return "Couldn't change the transition"; },
          [](const C::SetCanvas&) { return "Couldn't change the canvas"; },
          [](const C::FitFill& c) { return c.fill ? "Couldn't fill the frame with the clip" : "Couldn't fit the clip"; },
          [](const C::SetTransform&) { return "Couldn't change the clip's position and size"; },
          [](const C::SetParamKeyframe&) { return "Couldn't set the keyframe"; },
          [](const C::RemoveParamKeyframe&) { return "Couldn't remove the keyframe"; },
          [](const C::RetimeKeyframes&) { return "Couldn't move the keyframes"; },
          [](const C::RemoveKeyframes&) { return "Couldn't remove the keyframes"; },
          [](const C::SplitClip&) { return "Couldn't split"; },
          [](const C::AddMarker&) { return "Couldn't add the marker"; },
          [](const C::RemoveMarker&) { return "Couldn't remove the marker"; },
          [](const C::Paste&) { return "Couldn't paste"; },
          [](const C::Duplicate&) { return "Couldn't duplicate"; },
          [](const C::Unlink&) { return "Couldn't unlink"; },
          [](const C::SetMagnet&) { return "Couldn't close the gaps of the main track"; },
          [](const C::SetTrackFlag&) { return "Couldn't change the track"; },
          [](const C::DeleteMedia&) { return "Couldn't remove the media"; },
          [](const auto&) -> const char* { return nullptr; },
      },
      command.value);
  if (!what) return std::nullopt;
  return std::string(what) + ": " + reason;
}

}  // namespace vantrel_ui::preview_worker
