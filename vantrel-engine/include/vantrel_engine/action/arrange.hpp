#pragma once
// The edits that change where clips lie or how long they are, each worked out
// whole before anything changes: the clips it names, the clips a ripple or the
// magnet pushes along their tracks and, with linkage, the link partners of
// every clip it moves, which move by as much. Every clip it touches is checked
// against the lock of the track it lies on and the track it goes to, so a
// locked partner refuses the whole edit, and a clip it would push to before
// the timeline's start refuses it too. After it, a transition whose clips no
// longer meet is gone, and so is a track the edit took its last clip from.
// The window, the assistant and a replayed plan make these edits through the
// same functions, under the engine's EditRules; undo and redo put back every
// clip and track an edit touched as it was.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action::arrange {

// The first Video track in the track order; none without one.
std::optional<vm::TrackId> main_lane(const vm::Timeline& timeline);
// The clip and every clip of its link group: tracks in order, clips by start
// (the clip alone when it has no group or is not on the timeline).
std::vector<vm::ClipId> link_group(const vm::Project& project, vm::ClipId clip);
// A link group's clips that play together: a picture and its own sound. Two
// clips of the group on different tracks belong together when they share a
// moment and each is the clip of the other's track that shares the most time
// with it (a J cut's sound leading into the picture before its own still
// belongs to its own); a clip with no such partner is a moment of its own.
// `members` as link_group gives them; the result numbers each member's
// moment, in the same order.
std::vector<std::size_t> link_moments(const vm::Project& project, const std::vector<vm::ClipId>& members);

// Under the magnet a clip goes into the main lane at a cut: before the first
// clip whose middle lies past the start proposed for it, or after the last
// clip. The clip being moved, when it lies on the lane already, is taken out
// first and the clips after its place close up. Lane [0,40) [40,100), a clip
// of 30 proposed at 50: the middle of [40,100) is 70, past 50, so the cut is
// at 40 and the clip starts there.
struct LaneSpan {
  int64_t start = 0;
  int64_t duration = 0;
};
struct MagnetCut {
  int64_t insert_tick = 0;  // the cut, in the lane as it is
  int64_t start = 0;        // the clip's start once the lane has closed up behind it
  bool same_slot = false;   // the moved clip goes back into its own place
  bool operator==(const MagnetCut&) const = default;
};
// `others`: the lane's clips but the moved one, in any order; `moved`: the
// moved clip's place on the lane, when it lies there.
MagnetCut magnet_cut(std::vector<LaneSpan> others, std::optional<LaneSpan> moved, int64_t proposed);
MagnetCut magnet_cut(const vm::Track& lane, std::optional<vm::ClipId> moved, int64_t proposed);
// Where a clip put onto `track` at `position` starts as the window's drag
// and library drop land it: at its cut (magnet_cut) when the magnet is on
// and `track` is the main lane (`clip` names the clip moved, none a new
// one). A clip with link partners goes in at the cut too, and they move by
// as much (insert_move); only a selection of several clips the user made
// moves as a group, where it is dropped. None when the magnet does not take
// the clip.
std::optional<int64_t> magnet_landing(const vm::Project& project, const EditRules& rules,
                                      std::optional<vm::ClipId> clip, vm::TrackId track, int64_t position);

// One clip to a track at a start; with linkage its partners keep their tracks
// and move by as much in time. Under the magnet a clip moved off the main
// lane leaves no hole there (the later clips close up, bringing their
// partners), and a clip moved with a partner on the main lane, to a track
// other than it, moves as that partner would: the partner goes in at the cut
// of the lane nearest to where the move takes it (magnet_cut), and the clip
// follows it by as much.
EngineResult<CommandPtr> move_clip(EditContext& ctx, vm::ClipId clip, vm::TrackId track,
                                   vm::RationalTime position);
// The clip moved to a new track (Action::MoveToNewLane); the id is the new
// track's.
EngineResult<Created<vm::TrackId>> move_to_new_lane(EditContext& ctx, vm::ClipId clip, std::size_t index,
                                                    vm::RationalTime position);
// Several clips moved together (Action::MoveClips); under the magnet, when
// one of them lies on the main lane or goes there, the lane packs, and a
// picture the group lifts off it keeps its sound as one moved alone does.
EngineResult<CommandPtr> move_clips(EditContext& ctx, const std::vector<Action::MoveClips::Move>& moves);
// The clip taken out of its place and put at `position` on `track`: on its
// own track the clips after its place close up first, then the clips from
// `position` on make room for it; on another track only the room is made.
EngineResult<CommandPtr> insert_move(EditContext& ctx, vm::ClipId clip, vm::TrackId track,
                                     vm::RationalTime position);
// Copies of clips, each a new clip as its clip is but for its id, track and
// start, the copies of one link group linked anew (Action::AddCopies); with
// `insert`, under the magnet, the main lane makes room for the copies put on
// it at the earliest one's start. A transition between two of the clips
// copied (`transitions`, by their ids) joins their copies. The id is the
// first copy's.
EngineResult<Created<vm::ClipId>> add_copies(EditContext& ctx, const std::vector<Action::AddCopies::Copy>& copies,
                                             bool insert, const std::vector<vm::Transition>& transitions = {});
// The clip and, with linkage, its partners get the trim's change of start and
// length, limited so that no partner starts before 0 or loses all its length.
// Under the magnet, when one of them lies on the main lane, each keeps its
// start and the later clips of its track follow its end.
EngineResult<CommandPtr> trim_clip(EditContext& ctx, vm::ClipId clip, vm::TimeRange range);

// Which tracks close up behind the clips a deletion takes away.
enum class Ripple {
  Named,     // the tracks of the clips named
  MainLane,  // under the magnet, the main lane (without it the holes stay)
};
// Takes away the clips (with `groups` and linkage, their link groups too); a
// clip named twice, or not on the timeline, refuses the whole deletion.
EngineResult<CommandPtr> delete_clips(EditContext& ctx, const std::vector<vm::ClipId>& clips, bool groups,
                                      Ripple ripple);
EngineResult<CommandPtr> shift_clips(EditContext& ctx, vm::TrackId track, vm::RationalTime position,
                                     vm::RationalTime delta);
EngineResult<Created<vm::ClipId>> ripple_insert(EditContext& ctx, vm::TrackId track, vm::MediaId media,
                                                vm::TimeRange source, vm::RationalTime position);
// Pulls the track's clips together from tick 0, in their order.
EngineResult<CommandPtr> pack_track(EditContext& ctx, vm::TrackId track);

// A retime of the clip and, with linkage, its partners (Project::retimed_clip
// and reramped_clip give each one's new form); under the magnet, when one of
// them lies on the main lane, the later clips of each one's track follow its
// end.
EngineResult<CommandPtr> set_clip_speed(EditContext& ctx, vm::ClipId clip, vm::Rational speed, bool reversed);
EngineResult<CommandPtr> set_speed_curve(EditContext& ctx, vm::ClipId clip, std::optional<vm::ScalarParam> curve);
// Splits the clip and, with linkage, every partner that spans the tick, and
// links the right parts; the id is the clip's right part (the first right
// part when the clip itself does not span the tick).
EngineResult<Created<vm::ClipId>> split_clip(EditContext& ctx, vm::ClipId clip, vm::RationalTime position);
// A property edit of the clip and, with linkage, of each partner.
EngineResult<CommandPtr> linked_property(EditContext& ctx, vm::ClipId clip,
                                         const std::function<vm::ProjectResult<void>(vm::Project&, vm::ClipId)>& op);
// Volume and fades of the clip that plays the sound: the clip itself when it
// plays its own, else each partner that does (linkage or not). A fade is at most
// as long as the clip it is on.
EngineResult<CommandPtr> set_clip_audio(EditContext& ctx, vm::ClipId clip, std::optional<float> volume,
                                        vm::RationalTime fade_in, vm::RationalTime fade_out);

// The inverse of every edit here: takes out the clips the edit left (each
// must be there; it fails otherwise and changes nothing), puts back each clip
// it holds on its track as it was, and the transitions as they were; returns
// the command that goes forward again.
class RestoreClipsCommand final : public EditCommand {
 public:
  using Placed = std::vector<std::pair<vm::TrackId, vm::Clip>>;
  // `present`: the clips as they go back; `before`: the clips the edit left.
  RestoreClipsCommand(Placed present, std::vector<vm::ClipId> before, std::optional<vm::TrackTransitions> transitions)
      : present_(std::move(present)), before_(std::move(before)), transitions_(std::move(transitions)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;
  // Whether a clip would go back other than it is, on another track, or one
  // be taken out for good, or a transition put back otherwise.
  bool changes(const vm::Project& project) const override;
  // Whether every clip would go back as it is, on its track, but for its
  // link group, and every transition as it is.
  bool may_give_back(const vm::Project& project) const override;

 private:
  Placed present_;
  std::vector<vm::ClipId> before_;
  std::optional<vm::TrackTransitions> transitions_;
};

}  // namespace vantrel_engine::action::arrange
