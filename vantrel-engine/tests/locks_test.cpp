// A locked track: every edit that would change one of its clips, put a clip
// on it or take its clips away is refused by the engine, naming what is
// locked; its flags, the other tracks and the history before the lock work
// as ever.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_support.hpp"

namespace vantrel_engine::testing {
namespace {

// The two refusals the engine words by id. An edit that touches a clip already on the track names
// the clip, and one aimed at the track itself names the track, as the table below pairs them.
std::string on_locked(vm::ClipId clip) { return "clip " + std::to_string(clip.value) + " is on a locked track"; }
std::string locked(vm::TrackId track) { return "track " + std::to_string(track.value) + " is locked"; }
// The same refusal as a user or the model reads it: the track named as its
// header shows it (these tracks have no names: V1, A1, T1 by their kinds).
std::string as_read(std::string text, const std::string& track) {
  // Clip 7 on V1: "clip 7 is on a locked track" becomes "clip 7 is on the locked track V1", with
  // the clip's id kept. The other wording, "track 3 is locked", is rebuilt whole as "track V1 is
  // locked", so the track's id goes.
  const std::string on = " is on a locked track", is = " is locked";
  if (auto at = text.find(on); at != std::string::npos) return text.replace(at, on.size(), " is on the locked track " + track);
  return "track " + track + is;
}

// Holds for the outcome of an AddTrack; both callers pass one straight from apply_ok.
vm::TrackId created_track(const ActionOutcome& o) {
  return o.as<ActionOutcome::Edited>().change.as<TimelineChange::CreatedTrack>().track;
}

TEST(Locks, EditsOfALockedTrackAreRefusedWithWhatIsLocked) {
  struct Case {
    const char* name;
    // A pointer to member and functions of the session rather than plain ids: each case runs in a
    // session of its own, so the ids exist only once that session is made.
    vm::TrackId Session::*locked_track;
    std::function<Action(Session&)> make;
    std::function<std::string(Session&)> text;
  };
  // Where several clips are listed, as in linking a and the sound, the refusal names the one on
  // the locked track, not the first in the list.
  const std::vector<Case> cases = {
      {"remove a clip", &Session::video, [](Session& s) { return Action(Action::RemoveClip{s.a}); },
       [](Session& s) { return on_locked(s.a); }},
      {"change its opacity", &Session::video,
       [](Session& s) {
         vm::TransformSample half;
         half.opacity = 0.5f;
         return Action(Action::SetClipTransform{s.a, half, std::nullopt});
       },
       [](Session& s) { return on_locked(s.a); }},
      {"move it to another track", &Session::video,
       [](Session& s) {
         // The destination is a new, unlocked track, so the refusal can come only from the track
         // the clip leaves, and it names the clip. Moving the sound onto the locked track is the
         // opposite case and names the track.
         const vm::TrackId free = created_track(apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Video, "V2", {}}));
         return Action(Action::MoveClip{s.a, free, at(0)});
       },
       [](Session& s) { return on_locked(s.a); }},
      {"move a clip onto it", &Session::video,
       [](Session& s) { return Action(Action::MoveClip{s.sound, s.video, at(400)}); },
       [](Session& s) { return locked(s.video); }},
      {"add a clip to it", &Session::video,
       [](Session& s) { return Action(Action::AddClip{s.video, s.media, span(0, 24), at(400)}); },
       [](Session& s) { return locked(s.video); }},
      {"add a title to it", &Session::text,
       [](Session& s) { return Action(Action::AddGenerated{text_generator("Later"), s.text, span(100, 10)}); },
       [](Session& s) { return locked(s.text); }},
      {"shift its clips: the first that would move is named", &Session::video,
       [](Session& s) { return Action(Action::ShiftClips{s.video, at(40), at(10)}); },
       [](Session& s) { return on_locked(s.b); }},
      {"ripple-insert into it", &Session::video,
       [](Session& s) { return Action(Action::RippleInsert{s.video, s.media, span(0, 12), at(200)}); },
       [](Session& s) { return locked(s.video); }},
      {"remove it with its clips", &Session::video, [](Session& s) { return Action(Action::RemoveTrack{s.video}); },
       [](Session& s) { return locked(s.video); }},
      {"link its clip", &Session::audio, [](Session& s) { return Action(Action::LinkClips{{s.a, s.sound}}); },
       [](Session& s) { return on_locked(s.sound); }},
      {"duck its music", &Session::audio,
       [](Session& s) { return Action(Action::Duck{{s.a}, {s.sound}, -30.0f, 0.5f, 0.1f, 0.3f}); },
       [](Session& s) { return on_locked(s.sound); }},
      {"detect its beats", &Session::audio, [](Session& s) { return Action(Action::DetectBeats{s.sound}); },
       [](Session& s) { return on_locked(s.sound); }},
      {"join it to its neighbour", &Session::video,
       [](Session& s) { return Action(Action::AddTransition{s.a, "crossfade"}); },
       [](Session& s) { return on_locked(s.a); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    // Made before the lock and before the values below are read: making an action may itself edit
    // the project, as the case that adds V2 does.
    Action action = c.make(s);
    apply_ok(s.engine, Action::SetTrackLocked{s.*c.locked_track, true});
    // Read after the lock, which is itself an edit with a history step, so that any difference
    // later comes from the refused action.
    const std::string before = saved_text(s.engine);
    const uint64_t revision = s.engine.revision();
    const std::size_t undo_len = s.engine.history().undo_len();
    // The action is passed as it is and kept, since the dry run below takes the same one and moves
    // it away.
    EXPECT_EQ(apply_error(s.engine, action), c.text(s));
    // Ends the test here when no refusal was kept, as it is dereferenced below.
    ASSERT_TRUE(s.engine.last_refusal());
    // The locked track is the first of its kind in each case, so its header's number is 1; V2
    // comes after it.
    const vm::TrackKind kind = s.project().timeline.track(s.*c.locked_track)->kind;
    const std::string header = kind == vm::TrackKind::Video ? "V1" : kind == vm::TrackKind::Audio ? "A1" : "T1";
    EXPECT_EQ(s.engine.last_refusal()->to_string(s.project().timeline), as_read(c.text(s), header));
    // The text alone would not show an entry left on the undo stack, so the revision and the
    // stack's length are compared too.
    EXPECT_EQ(saved_text(s.engine), before);
    EXPECT_EQ(s.engine.revision(), revision);
    EXPECT_EQ(s.engine.history().undo_len(), undo_len);
    // A dry run meets the same rule.
    auto dry = s.engine.dry_run(std::move(action));
    ASSERT_FALSE(dry);
    EXPECT_EQ(dry.error().to_string(), c.text(s));
  }
}

TEST(Locks, ALockedTracksFlagsAndEveryOtherTrackStayEditable) {
  struct Case {
    const char* name;
    std::function<Action(Session&)> make;
  };
  // Shifting from 500 is accepted because no clip would move, while the shift from 40 in the test
  // above is refused for b.
  const std::vector<Case> cases = {
      {"mute it", [](Session& s) { return Action(Action::SetTrackMuted{s.video, true}); }},
      {"hide it", [](Session& s) { return Action(Action::SetTrackEnabled{s.video, false}); }},
      {"make it the duck source", [](Session& s) { return Action(Action::SetTrackDuckSource{s.video, true}); }},
      {"unlock it", [](Session& s) { return Action(Action::SetTrackLocked{s.video, false}); }},
      {"shift it where no clip starts", [](Session& s) { return Action(Action::ShiftClips{s.video, at(500), at(5)}); }},
      {"trim the sound", [](Session& s) { return Action(Action::TrimClip{s.sound, span(0, 50)}); }},
      {"split the title", [](Session& s) { return Action(Action::SplitClip{s.title, at(20)}); }},
      {"move the sound", [](Session& s) { return Action(Action::MoveClip{s.sound, s.audio, at(200)}); }},
      {"mark the timeline", [](Session&) { return Action(Action::AddMarker{at(30), "cue", std::nullopt}); }},
      {"remove an empty locked track",
       [](Session& s) {
         // A second track is needed because the session's video track holds clips, and removing
         // that one while locked is refused.
         const vm::TrackId empty = created_track(apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Video, "V2", {}}));
         apply_ok(s.engine, Action::SetTrackLocked{empty, true});
         return Action(Action::RemoveTrack{empty});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    apply_ok(s.engine, Action::SetTrackLocked{s.video, true});
    // Here the action is made after the lock, so any track it adds is added while the video track
    // is locked.
    apply_ok(s.engine, c.make(s));
  }
}

// The lock is a step of the history like any edit: undo walks back through
// it before it reaches the edits made before it, so those come back on an
// unlocked track, and redo locks it again after them.
TEST(Locks, UndoAndRedoOfEditsFromBeforeTheLockPassThroughIt) {
  Session s;
  apply_ok(s.engine, Action::RemoveClip{s.b});
  apply_ok(s.engine, Action::SetTrackLocked{s.video, true});
  // A refused edit leaves no history step: the stack still holds the removal of b with the lock on
  // top.
  EXPECT_EQ(apply_error(s.engine, Action::RemoveClip{s.a}), on_locked(s.a));

  // The first undo takes off the lock alone, so b is still gone; the second brings b back.
  ASSERT_TRUE(s.engine.undo());
  EXPECT_FALSE(s.project().timeline.track(s.video)->locked);
  EXPECT_EQ(s.project().clip(s.b), nullptr);
  ASSERT_TRUE(s.engine.undo());
  EXPECT_NE(s.project().clip(s.b), nullptr);

  // Redo replays in the order of the edits: b is removed while the track is unlocked, then the
  // lock returns.
  ASSERT_TRUE(s.engine.redo());
  EXPECT_EQ(s.project().clip(s.b), nullptr);
  ASSERT_TRUE(s.engine.redo());
  EXPECT_TRUE(s.project().timeline.track(s.video)->locked);
  // Clip a is still there after two undos and two redos, so its refused removal was not replayed.
  EXPECT_NE(s.project().clip(s.a), nullptr);
}

}  // namespace
}  // namespace vantrel_engine::testing
