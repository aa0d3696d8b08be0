#pragma once
// Actions: every change to a project and every project-level operation is one
// Action value handed to Engine::apply, which passes it to dispatch. dispatch
// runs the action's handler and returns what happened (ActionOutcome) with the
// inverse command to record in the history.
//
// A new kind of action is added in these places: its payload struct below (in
// its place in the list, the list order is the kind's index), one `handle`
// overload in src/action/dispatch.cpp (`handle_project` for a ProjectAction),
// for a structural edit that can separate clips joined by a transition, the
// list in is_structural(), and, for an edit that changes clips or tracks other
// than the one its `clip` field names, its rule in src/action/lock.cpp. An
// edit that moves clips or changes their lengths goes through
// action/arrange.hpp, which brings link partners along and checks every clip
// it touches against the locks. A new
// outcome needs its debug text in src/action/outcome.cpp and, when it bumps
// the revision counters, its branch in Engine::apply.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <vantrel_engine/error.hpp>
#include <vantrel_engine/history.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine {

namespace vm = vantrel_models;

// Project-level operations; only some are undoable.
struct ProjectAction {
  // Probes a file and adds it to the media pool (undoable).
  struct Import {
    std::filesystem::path path;
  };
  // Takes a media source out of the pool (undoable).
  struct RemoveMedia {
    vm::MediaId media;
  };
  // Writes the project file. A file this engine read or wrote at the path that
  // holds something else now is replaced only with `replace_changed`.
  struct Save {
    std::filesystem::path path;
    bool replace_changed = false;
  };
  // Opens a project file; every video file it uses must exist.
  struct Open {
    std::filesystem::path path;
  };
  // Opens a project file, keeping media whose files are missing for relinking.
  struct Load {
    std::filesystem::path path;
  };
  // Points a media source at another file.
  struct Relink {
    std::filesystem::path path;
    vm::MediaId media;
  };

  // Renders the whole timeline into a video file with the engine's own GPU
  // objects and decoders; cannot be cancelled. Records nothing.
  struct Export {
    std::filesystem::path path;
  };

  using Variant = std::variant<Import, RemoveMedia, Save, Open, Load, Relink, Export>;
  Variant kind;

  template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
             (!std::is_same_v<std::remove_cvref_t<V>, ProjectAction>)
  ProjectAction(V&& v) : kind(std::forward<V>(v)) {}
};

struct Action {
  struct AddTrack {
    vm::TrackKind kind;
    std::string name;
    std::optional<std::size_t> index;
    // The name is the user's own (asked of the assistant): kept as it is
    // when the tracks are numbered, even one that reads like "V3".
    bool typed = false;
  };
  struct AddClip {
    vm::TrackId track;
    vm::MediaId media;
    vm::TimeRange source;
    vm::RationalTime position;
  };
  struct AddGenerated {
    vm::Generator generator;
    vm::TrackId track;
    vm::TimeRange range;
  };
  struct SetGenerator {
    vm::ClipId clip;
    vm::Generator generator;
  };
  struct SetClipTransform {
    vm::ClipId clip;
    vm::TransformSample sample;
    std::optional<vm::RationalTime> at;
    // Without `at`: the components the sample sets; the others keep their
    // values and keyframes.
    vm::TransformFields fields = vm::TransformFields::all();
  };
  struct SetParamKeyframe {
    vm::ClipId clip;
    vm::ClipParam param;
    vm::RationalTime tick;
    vm::ParamValue value;
    vm::Easing easing;
  };
  struct RemoveParamKeyframe {
    vm::ClipId clip;
    vm::ClipParam param;
    vm::RationalTime tick;
  };
  struct SetParamConstant {
    vm::ClipId clip;
    vm::ClipParam param;
    vm::ParamValue value;
  };
  struct SetClipSpeed {
    vm::ClipId clip;
    vm::Rational speed;
    bool reversed = false;
  };
  struct SetSpeedCurve {
    vm::ClipId clip;
    std::optional<vm::ScalarParam> curve;
  };
  struct SetClipPitch {
    vm::ClipId clip;
    bool preserve_pitch = true;
  };
  struct SetClipCrop {
    vm::ClipId clip;
    vm::CropRect crop;
    bool flip_h = false;
    bool flip_v = false;
  };
  struct SetClipAudio {
    vm::ClipId clip;
    std::optional<float> volume;
    vm::RationalTime fade_in;
    vm::RationalTime fade_out;
  };
  struct SetDenoise {
    vm::ClipId clip;
    bool denoise = false;
  };
  struct AddEffect {
    vm::ClipId clip;
    std::string effect_id;
  };
  struct RemoveEffect {
    vm::ClipId clip;
    uint64_t index = 0;
  };
  struct SetEffectParam {
    vm::ClipId clip;
    uint32_t index = 0;
    uint64_t param = 0;
    float value = 0;
  };
  struct AddTransition {
    vm::ClipId clip;
    std::string transition_id;
  };
  struct RemoveTransition {
    vm::ClipId clip;
  };
  struct SetTransition {
    vm::ClipId clip;
    int64_t duration = 0;
  };
  struct SplitClip {
    vm::ClipId clip;
    vm::RationalTime position;
  };
  struct TrimClip {
    vm::ClipId clip;
    vm::TimeRange range;
  };
  struct MoveClip {
    vm::ClipId clip;
    vm::TrackId track;
    vm::RationalTime position;
  };
  // Several clips moved together, each to its track and start, checked as
  // they all land (one clip may take another's old place).
  struct MoveClips {
    struct Move {
      vm::ClipId clip;
      vm::TrackId track;
      vm::RationalTime position;
    };
    std::vector<Move> moves;
  };
  // The clip taken out of its place and put at `position` on `track`, the
  // clips from there on making room for it.
  struct InsertMove {
    vm::ClipId clip;
    vm::TrackId track;
    vm::RationalTime position;
  };
  // The clip moved to a new track of its own track's kind, made at `index`
  // of the track order (as AddTrack makes it), at `position`: a move
  // (MoveClip) to that track, under the magnet with the main lane as it was
  // before the new track came.
  struct MoveToNewLane {
    vm::ClipId clip;
    std::size_t index = 0;
    vm::RationalTime position;
  };
  // Copies of clips, each a new clip holding all its clip holds (content,
  // speed and ramp with the whole a retimed part belongs to, keyframes,
  // effects, transform, crop, sound, text style, beats), put on `track` at
  // the start of its range; the copies of the clips of one link group form a
  // group of their own. With `insert`, under the magnet, the clips of the
  // main lane from the earliest copy put there on (with their partners) move
  // right first by the lengths of the copies put there, so that those go in
  // at that cut.
  struct AddCopies {
    struct Copy {
      vm::TrackId track;
      vm::Clip clip;
    };
    std::vector<Copy> copies;
    bool insert = false;
    // The transitions between two of the clips copied, named by the ids
    // `copies` give those clips, each as long as it was in ticks of their
    // rate: each joins the two copies where they meet, as long in time as
    // it was, no longer than the shorter of them.
    std::vector<vm::Transition> transitions = {};
  };
  // The clip taken away, with linkage its link group too; under the magnet
  // the main lane closes up behind it, as a deletion in the window does.
  struct RemoveClip {
    vm::ClipId clip;
  };
  // The clips as the user chose them, taken away together; with linkage
  // each one's link group goes with it, and under the magnet the main lane
  // closes up behind them. Without `partners` only the clips named go (the
  // clips that use a media being removed, whatever they are linked to).
  struct DeleteClips {
    std::vector<vm::ClipId> clips;
    bool partners = true;
  };
  struct RemoveTrack {
    vm::TrackId track;
  };
  struct SetTrackEnabled {
    vm::TrackId track;
    bool enabled = true;
  };
  struct SetTrackMuted {
    vm::TrackId track;
    bool muted = false;
  };
  struct SetTrackLocked {
    vm::TrackId track;
    bool locked = false;
  };
  struct SetTrackDuckSource {
    vm::TrackId track;
    bool duck_source = false;
  };
  struct RippleDelete {
    vm::ClipId clip;
  };
  struct ShiftClips {
    vm::TrackId track;
    vm::RationalTime position;
    vm::RationalTime delta;
  };
  // The track's clips pulled together from tick 0, in their order.
  struct PackTrack {
    vm::TrackId track;
  };
  struct RippleInsert {
    vm::TrackId track;
    vm::MediaId media;
    vm::TimeRange source;
    vm::RationalTime position;
  };
  struct LinkClips {
    std::vector<vm::ClipId> clips;
  };
  // Lowers the music clips' volume wherever a voice clip speaks.
  struct Duck {
    std::vector<vm::ClipId> voice;
    std::vector<vm::ClipId> music;
    float threshold = 0.0f;
    float amount = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
  };
  // Finds the beats of a media clip's sound and stores them on the clip.
  struct DetectBeats {
    vm::ClipId clip;
  };
  struct ClearBeats {
    vm::ClipId clip;
  };
  struct AddMarker {
    vm::RationalTime tick;
    std::string name;
    std::optional<vm::MarkerColor> color;
  };
  struct RemoveMarker {
    vm::MarkerId marker;
  };
  struct SetMarker {
    vm::MarkerId marker;
    vm::RationalTime tick;
    std::string name;
    vm::MarkerColor color;
  };
  struct SetCanvas {
    vm::CanvasSettings canvas;
  };
  struct Project {
    ProjectAction action;
  };

  using Variant =
      std::variant<AddTrack, AddClip, AddGenerated, SetGenerator, SetClipTransform, SetParamKeyframe,
                   RemoveParamKeyframe, SetParamConstant, SetClipSpeed, SetSpeedCurve, SetClipPitch,
                   SetClipCrop, SetClipAudio, SetDenoise, AddEffect, RemoveEffect, SetEffectParam,
                   AddTransition, RemoveTransition, SetTransition, SplitClip, TrimClip, MoveClip, MoveClips,
                   InsertMove, MoveToNewLane, AddCopies, RemoveClip, DeleteClips, RemoveTrack, SetTrackEnabled, SetTrackMuted,
                   SetTrackLocked, SetTrackDuckSource, RippleDelete, ShiftClips, PackTrack, RippleInsert,
                   LinkClips, Duck, DetectBeats,
                   ClearBeats,
                   AddMarker, RemoveMarker, SetMarker, SetCanvas, Project>;
  Variant kind;

  template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
             (!std::is_same_v<std::remove_cvref_t<V>, Action>)
  Action(V&& v) : kind(std::forward<V>(v)) {}

  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(kind); }
};

// What an edit did to the timeline.
struct TimelineChange {
  struct Created { vm::ClipId clip; bool operator==(const Created&) const = default; };
  struct CreatedTrack { vm::TrackId track; bool operator==(const CreatedTrack&) const = default; };
  struct Updated { vm::ClipId clip; bool operator==(const Updated&) const = default; };
  struct Removed { vm::ClipId clip; bool operator==(const Removed&) const = default; };
  struct RemovedTrack { vm::TrackId track; bool operator==(const RemovedTrack&) const = default; };
  struct ShiftedTrack { vm::TrackId track; bool operator==(const ShiftedTrack&) const = default; };
  struct UpdatedTrack { vm::TrackId track; bool operator==(const UpdatedTrack&) const = default; };
  struct CreatedMarker { vm::MarkerId marker; bool operator==(const CreatedMarker&) const = default; };
  struct UpdatedMarker { vm::MarkerId marker; bool operator==(const UpdatedMarker&) const = default; };
  struct RemovedMarker { vm::MarkerId marker; bool operator==(const RemovedMarker&) const = default; };
  struct UpdatedCanvas { bool operator==(const UpdatedCanvas&) const = default; };

  using Variant = std::variant<Created, CreatedTrack, Updated, Removed, RemovedTrack, ShiftedTrack,
                               UpdatedTrack, CreatedMarker, UpdatedMarker, RemovedMarker, UpdatedCanvas>;
  Variant kind;

  template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
             (!std::is_same_v<std::remove_cvref_t<V>, TimelineChange>)
  TimelineChange(V&& v) : kind(std::forward<V>(v)) {}

  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(kind); }
  template <class V>
  const V& as() const { return std::get<V>(kind); }

  // "Created(ClipId(3))", "UpdatedCanvas": for log lines.
  std::string debug_string() const;
  bool operator==(const TimelineChange&) const = default;
};

// What a successful action did.
struct ActionOutcome {
  struct Imported { vm::MediaId media; bool operator==(const Imported&) const = default; };
  struct RemovedMedia { vm::MediaId media; bool operator==(const RemovedMedia&) const = default; };
  struct Saved { bool operator==(const Saved&) const = default; };
  struct Opened { bool operator==(const Opened&) const = default; };
  struct Loaded { bool operator==(const Loaded&) const = default; };
  struct Relinked { vm::MediaId media; bool operator==(const Relinked&) const = default; };
  struct Edited { TimelineChange change; bool operator==(const Edited&) const = default; };
  struct Exported {
    vantrel_encoder::ExportStats stats;
    bool operator==(const Exported& o) const {
      return stats.frames == o.stats.frames && stats.width == o.stats.width && stats.height == o.stats.height;
    }
  };

  using Variant = std::variant<Imported, RemovedMedia, Saved, Opened, Loaded, Relinked, Edited, Exported>;
  Variant kind;

  template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
             (!std::is_same_v<std::remove_cvref_t<V>, ActionOutcome>)
  ActionOutcome(V&& v) : kind(std::forward<V>(v)) {}

  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(kind); }
  template <class V>
  const V& as() const { return std::get<V>(kind); }

  // "Imported { media: MediaId(4) }", "Saved", "Edited(Updated(ClipId(3)))".
  std::string debug_string() const;
  bool operator==(const ActionOutcome&) const = default;
};

// The outcome of dispatch: what happened and the command that undoes it.
struct Dispatched {
  ActionOutcome outcome;
  CommandPtr inverse;
};

// A handler's success: an optional new id and the inverse to record.
template <class Id>
struct Created {
  Id id;
  CommandPtr inverse;
};

// Runs the action's handler. Called by Engine::apply.
EngineResult<Dispatched> dispatch(Action action, EditContext& ctx);

namespace action {

// Why the action may not run: it would change a clip of a locked track (its
// content, place, links, beats or transitions), put a clip there, or remove
// such a track with its clips. None when it leaves every locked track as it
// is; a track's own flags can always change. dispatch asks before any handler
// runs, so every path that edits through the engine meets the same rule.
std::optional<EngineError> locked_refusal(const vm::Project& project, const Action& action);

// True for the edits that can leave a transition between clips that no longer
// touch; dispatch snapshots the transitions around them.
bool is_structural(const Action& action);

// After a structural edit: drops transitions whose clips no longer abut (a
// transition's length is the user's, whatever its clips' lengths). When
// any was dropped, the returned inverse also restores them (undo puts the
// transition lists back first, then runs the edit's own inverse).
CommandPtr prune_transitions_after(vm::Project& project,
                                   std::optional<vm::TrackTransitions> snapshot,
                                   CommandPtr inverse);


}  // namespace action
}  // namespace vantrel_engine
