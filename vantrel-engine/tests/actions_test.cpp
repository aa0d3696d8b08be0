// Every timeline action through the dispatcher: apply, undo, redo, undo again,
// comparing the whole project with its state before and after; then the
// refusals, which must change nothing.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <fmt/format.h>

#include "test_support.hpp"

namespace vantrel_engine::testing {
namespace {

using TC = TimelineChange;
using AO = ActionOutcome;

// One row of the table that two tests share. The outcome is compared only as a prefix because the
// text goes on with ids and details that the row can't know beforehand.
struct RoundTrip {
  const char* name;
  // Builds the action; may first apply the edits it needs.
  std::function<Action(Session&)> make;
  // The beginning of the outcome's debug text.
  const char* outcome;
};

// An id far above those a fresh session hands out, so lookups of it fail. Error texts print it as
// ClipId#999999999.
vm::ClipId unknown_clip() { return vm::ClipId{999'999'999}; }

// Returned by value, so the result stays usable when the outcome was a temporary, as it is in
// add_marker.
ActionOutcome::Edited edited(const ActionOutcome& o) { return o.as<AO::Edited>(); }

// Goes through the dispatcher like any other edit, so it leaves its own undo entry and raises the
// revision. The tests therefore take their baseline after a row's make has run. The id is read
// from the outcome because the engine assigns it.
vm::MarkerId add_marker(Session& s, int64_t tick) {
  return edited(apply_ok(s.engine, Action::AddMarker{at(tick), "m", std::nullopt}))
      .change.as<TC::CreatedMarker>()
      .marker;
}

// A new row is run by the undo test and by the locked-track test. If its action leaves clips
// alone, its name also has to be added to the set of free actions there, spelled the same way.
// Each row gets a fresh session, so rows don't see each other's edits.
std::vector<RoundTrip> round_trips() {
  return {
      {"AddTrack", [](Session&) { return Action(Action::AddTrack{vm::TrackKind::Video, "V2", 0}); },
       "Edited(CreatedTrack(TrackId("},
      {"AddClip",
       [](Session& s) { return Action(Action::AddClip{s.video, s.media, span(500, 24), at(300)}); },
       "Edited(Created(ClipId("},
      {"AddGenerated",
       [](Session& s) { return Action(Action::AddGenerated{text_generator("Later"), s.text, span(100, 10)}); },
       "Edited(Created(ClipId("},
      {"SetGenerator", [](Session& s) { return Action(Action::SetGenerator{s.title, text_generator("Bye")}); },
       "Edited(Updated(ClipId("},
      {"SetClipTransform",
       [](Session& s) {
         // The values have to differ from those the clip has; a transform equal to the present one
         // would be no step and leave nothing to undo.
         vm::TransformSample sample;
         sample.scale = 2.0f;
         sample.rotation = 45.0f;
         return Action(Action::SetClipTransform{s.a, sample, std::nullopt});
       },
       "Edited(Updated("},
      {"SetParamKeyframe",
       [](Session& s) {
         return Action(Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(10), 2.0f, vm::Easing::ease_in()});
       },
       "Edited(Updated("},
      {"RemoveParamKeyframe",
       [](Session& s) {
         // Two keyframes, so that the property is still keyframed after the one at 10 is removed,
         // and undo has to put that one back beside the one at 20.
         apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(10), 2.0f, {}});
         apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(20), 3.0f, {}});
         return Action(Action::RemoveParamKeyframe{s.a, vm::ClipParam::scale(), at(10)});
       },
       "Edited(Updated("},
      {"SetParamConstant",
       [](Session& s) { return Action(Action::SetParamConstant{s.a, vm::ClipParam::opacity(), 0.5f}); },
       "Edited(Updated("},
      {"SetClipSpeed", [](Session& s) { return Action(Action::SetClipSpeed{s.c, {2, 1}, true}); },
       "Edited(Updated("},
      {"SetSpeedCurve",
       [](Session& s) {
         // The curve rises from normal speed at 0 to double speed at 1000.
         vm::ScalarParam curve = vm::ScalarParam::constant(1.0f);
         curve.set_keyframe(0, 1.0f, {});
         curve.set_keyframe(1000, 2.0f, {});
         return Action(Action::SetSpeedCurve{s.c, curve});
       },
       "Edited(Updated("},
      {"SetClipPitch", [](Session& s) { return Action(Action::SetClipPitch{s.a, false}); }, "Edited(Updated("},
      {"SetClipCrop",
       [](Session& s) { return Action(Action::SetClipCrop{s.a, {0.1f, 0.1f, 0.5f, 0.5f}, true, false}); },
       "Edited(Updated("},
      {"SetClipAudio", [](Session& s) { return Action(Action::SetClipAudio{s.sound, 0.5f, at(10), at(5)}); },
       "Edited(Updated("},
      {"SetDenoise", [](Session& s) { return Action(Action::SetDenoise{s.sound, true}); }, "Edited(Updated("},
      {"AddEffect", [](Session& s) { return Action(Action::AddEffect{s.a, "vignette"}); }, "Edited(Updated("},
      {"RemoveEffect",
       [](Session& s) {
         // With two effects, undoing the removal of index 0 has to put the glow back in front of
         // the grain; appending it at the end would fail the comparison.
         apply_ok(s.engine, Action::AddEffect{s.a, "glow"});
         apply_ok(s.engine, Action::AddEffect{s.a, "grain"});
         return Action(Action::RemoveEffect{s.a, 0});
       },
       "Edited(Updated("},
      {"SetEffectParam",
       [](Session& s) {
         // The first number picks the effect in the clip's list, the second the parameter within
         // that effect.
         apply_ok(s.engine, Action::AddEffect{s.a, "glow"});
         return Action(Action::SetEffectParam{s.a, 0, 1, 2.5f});
       },
       "Edited(Updated("},
      {"AddTransition", [](Session& s) { return Action(Action::AddTransition{s.a, "crossfade"}); },
       "Edited(Updated("},
      {"RemoveTransition",
       [](Session& s) {
         apply_ok(s.engine, Action::AddTransition{s.a, "slide"});
         return Action(Action::RemoveTransition{s.a});
       },
       "Edited(Updated("},
      {"SetTransition",
       [](Session& s) {
         // The transition has to be there first: setting the length of a missing one is refused,
         // as a row in refusals() checks.
         apply_ok(s.engine, Action::AddTransition{s.a, "slide"});
         return Action(Action::SetTransition{s.a, 10});
       },
       "Edited(Updated("},
      {"SplitClip", [](Session& s) { return Action(Action::SplitClip{s.a, at(20)}); }, "Edited(Created("},
      {"TrimClip", [](Session& s) { return Action(Action::TrimClip{s.c, span(130, 20)}); }, "Edited(Updated("},
      {"MoveClip", [](Session& s) { return Action(Action::MoveClip{s.c, s.video, at(400)}); }, "Edited(Updated("},
      {"RemoveClip", [](Session& s) { return Action(Action::RemoveClip{s.b}); }, "Edited(Removed("},
      // Nameless tracks of the new lane's kind are named as their headers read.
      {"MoveToNewLane",
       [](Session& s) {
         // The names are cleared in a copy of the project that then replaces the engine's own.
         // Whatever the replacement does to history and revision is part of the baseline, since
         // the test reads both afterwards.
         vm::Project nameless = s.project();
         nameless.timeline.track(s.video)->name.clear();
         s.engine.replace_project(std::move(nameless));
         return Action(Action::MoveToNewLane{s.b, 0, at(400)});
       },
       "Edited(CreatedTrack(TrackId("},
      {"AddCopies",
       [](Session& s) {
         // The copy starts as the whole of clip a and then gets its own speed, place and fade, so
         // that values carried by the clip itself are tested. At double speed its 24 ticks run
         // through 48 ticks of media.
         vm::Clip copy = s.clip(s.a);
         copy.speed = vm::Rational{2, 1};
         copy.timeline = span(400, 24);
         copy.fade_in = 6;
         return Action(Action::AddCopies{{{s.video, copy}}, true});
       },
       "Edited(Created(ClipId("},
      {"RemoveTrack", [](Session& s) { return Action(Action::RemoveTrack{s.video}); }, "Edited(RemovedTrack("},
      {"SetTrackEnabled", [](Session& s) { return Action(Action::SetTrackEnabled{s.video, false}); },
       "Edited(UpdatedTrack("},
      {"SetTrackMuted", [](Session& s) { return Action(Action::SetTrackMuted{s.audio, true}); },
       "Edited(UpdatedTrack("},
      {"SetTrackLocked", [](Session& s) { return Action(Action::SetTrackLocked{s.text, true}); },
       "Edited(UpdatedTrack("},
      {"SetTrackDuckSource", [](Session& s) { return Action(Action::SetTrackDuckSource{s.audio, true}); },
       "Edited(UpdatedTrack("},
      {"RippleDelete", [](Session& s) { return Action(Action::RippleDelete{s.a}); }, "Edited(Removed("},
      {"ShiftClips", [](Session& s) { return Action(Action::ShiftClips{s.video, at(100), at(-10)}); },
       "Edited(ShiftedTrack("},
      {"RippleInsert",
       [](Session& s) { return Action(Action::RippleInsert{s.video, s.media, span(1000, 30), at(48)}); },
       "Edited(Created("},
      {"LinkClips", [](Session& s) { return Action(Action::LinkClips{{s.a, s.sound}}); }, "Edited(Updated("},
      {"ClearBeats",
       [](Session& s) {
         // Beats are written straight into a copy of the project, because clearing a clip that has
         // none changes nothing and would be no step.
         vm::Project marked = s.project();
         marked.clip(s.sound)->beats = {12, 36};
         s.engine.replace_project(std::move(marked));
         return Action(Action::ClearBeats{s.sound});
       },
       "Edited(Updated("},
      {"AddMarker", [](Session&) { return Action(Action::AddMarker{at(30), "cue", std::nullopt}); },
       "Edited(CreatedMarker(MarkerId("},
      {"RemoveMarker",
       [](Session& s) {
         // The marker at 5 stays behind, so undo has to bring the removed one back into a list
         // that isn't empty.
         add_marker(s, 5);
         return Action(Action::RemoveMarker{add_marker(s, 10)});
       },
       "Edited(RemovedMarker("},
      {"SetMarker",
       [](Session& s) {
         // Moving the first marker from 5 to 20 takes it past the one at 10. Undo has to restore
         // their order in time as well as the name and colour.
         const vm::MarkerId first = add_marker(s, 5);
         add_marker(s, 10);
         return Action(Action::SetMarker{first, at(20), "moved", vm::MarkerColor::red});
       },
       "Edited(UpdatedMarker("},
      {"SetCanvas",
       [](Session&) { return Action(Action::SetCanvas{{vm::CanvasAspect::Tall9x16, {10, 20, 30}}}); },
       "Edited(UpdatedCanvas"},
  };
}

// Each state is compared twice, as saved text and as a project value, so that a difference seen by
// only one of the two still fails the test.
TEST(Actions, EveryActionUndoesAndRedoesExactly) {
  for (const RoundTrip& row : round_trips()) {
    SCOPED_TRACE(row.name);
    Session s;
    // This has to come before the snapshots: the setup edits in make are real steps, and they
    // would otherwise be counted with the action under test.
    Action action = row.make(s);
    const vm::Project before = s.project();
    const std::string before_text = saved_text(s.engine);
    const uint64_t revision = s.engine.revision();
    const std::size_t undo_len = s.engine.history().undo_len();

    const ActionOutcome outcome = apply_ok(s.engine, std::move(action));
    EXPECT_TRUE(outcome.debug_string().starts_with(row.outcome)) << outcome.debug_string();
    const vm::Project after = s.project();
    const std::string after_text = saved_text(s.engine);
    // Without this an action that did nothing would pass all the undo and redo comparisons below.
    EXPECT_NE(after_text, before_text);
    // One action is one step, also when it touches several clips, as a ripple delete does: one
    // revision more and one undo entry more.
    EXPECT_EQ(s.engine.revision(), revision + 1);
    EXPECT_EQ(s.engine.history().undo_len(), undo_len + 1);

    // The second round starts from a redone state, which shows that redo leaves an entry that can
    // be undone again. A failed undo or redo ends the test, as the comparisons after it would mean
    // nothing.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(s.engine.undo());
      EXPECT_EQ(saved_text(s.engine), before_text);
      EXPECT_EQ(s.project(), before);
      ASSERT_TRUE(s.engine.redo());
      EXPECT_EQ(saved_text(s.engine), after_text);
      EXPECT_EQ(s.project(), after);
    }
    // Undo and redo raise the revision too, they don't take it back: 1 for the action plus 2
    // rounds of 2 steps makes 5.
    EXPECT_EQ(s.engine.revision(), revision + 5);
  }
}

// An edit that changes nothing (a value set to what it is, a search that
// finds nothing where nothing was) succeeds as a step that is none: no undo
// entry, the revision and so the unsaved state as they were, alone or in a
// group (a transform written at a tick where every property already has its
// value adds no keyframe). One that changes anything is a step.
TEST(Actions, AnEditThatChangesNothingIsNoStep) {
  // Rows expect no change unless they say otherwise. The last row sets the flag, to show that the
  // same checks do notice an edit that counts.
  struct Case {
    const char* name;
    std::function<Action(Session&)> make;
    bool changes = false;
  };
  // Reads the transform at tick 0 just before the action is built. In the keyframed rows it also
  // holds for tick 20, because the keys on both sides have the same value.
  const auto same_sample = [](Session& s) {
    const vm::Clip& a = s.clip(s.a);
    return a.transform.sample_at_tick(0);
  };
  const std::vector<Case> cases{
      {"beats cleared where there were none", [](Session& s) { return Action(Action::ClearBeats{s.sound}); }},
      {"a flag set to its value", [](Session& s) { return Action(Action::SetTrackMuted{s.audio, false}); }},
      {"a shift after the last clip", [](Session& s) { return Action(Action::ShiftClips{s.video, at(1000), at(-5)}); }},
      {"a clip moved to where it is",
       [](Session& s) { return Action(Action::MoveClip{s.c, s.video, s.clip(s.c).timeline.start}); }},
      {"a packed track packed", [](Session& s) {
         // The first pack closes the gaps on the track, so the second finds nothing to move
         // whatever the session's clips look like.
         apply_ok(s.engine, Action::PackTrack{s.video});
         return Action(Action::PackTrack{s.video});
       }},
      {"a transform set to what it is",
       [&](Session& s) { return Action(Action::SetClipTransform{s.a, same_sample(s), std::nullopt}); }},
      {"a constant set to its value",
       [](Session& s) { return Action(Action::SetParamConstant{s.a, vm::ClipParam::opacity(), 1.0f}); }},
      {"the sound set as it is",
       [](Session& s) {
         // The fades are read from the clip rather than written as numbers, so the row still holds
         // when the session's sound clip changes.
         const vm::Clip& sound = s.clip(s.sound);
         return Action(Action::SetClipAudio{s.sound, std::nullopt, at(sound.fade_in), at(sound.fade_out)});
       }},
      {"the speed it has", [](Session& s) { return Action(Action::SetClipSpeed{s.c, {1, 1}, false}); }},
      {"noise reduction as it is", [](Session& s) { return Action(Action::SetDenoise{s.sound, false}); }},
      {"an effect value set to what it is",
       [](Session& s) {
         // The value is first set to 2.5 and then set to 2.5 again, so the row doesn't depend on
         // the default of the parameter.
         apply_ok(s.engine, Action::AddEffect{s.a, "glow"});
         apply_ok(s.engine, Action::SetEffectParam{s.a, 0, 1, 2.5f});
         return Action(Action::SetEffectParam{s.a, 0, 1, 2.5f});
       }},
      {"a transition's length as it is",
       [](Session& s) {
         apply_ok(s.engine, Action::AddTransition{s.a, "slide"});
         apply_ok(s.engine, Action::SetTransition{s.a, 10});
         return Action(Action::SetTransition{s.a, 10});
       }},
      {"a marker set as it is",
       [](Session& s) {
         // Time, name and colour are all read back from the marker. It also sits at its own tick,
         // which must not count as a clash with another marker.
         const vm::MarkerId m = add_marker(s, 5);
         const vm::Marker& there = *s.project().timeline.marker(m);
         return Action(Action::SetMarker{m, there.tick, there.name, there.color});
       }},
      {"the canvas it has", [](Session& s) { return Action(Action::SetCanvas{s.project().timeline.canvas}); }},
      {"the value it has, at a tick of a keyframed property between its keys",
       [&](Session& s) {
         // Both keys hold 1.0, so the scale at tick 20 between them is 1.0 as well. Writing that
         // value there must not add a third key.
         apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(0), 1.0f, {}});
         apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(40), 1.0f, {}});
         return Action(Action::SetClipTransform{s.a, same_sample(s), at(20)});
       }},
      {"another value at a tick of a keyframed property: a keyframe more",
       [&](Session& s) {
         apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(0), 1.0f, {}});
         apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(40), 1.0f, {}});
         // The same keys as in the row before, but 1.5 is written where the curve gives 1.0, so a
         // keyframe has to be added and the edit is a step.
         vm::TransformSample bigger = same_sample(s);
         bigger.scale = 1.5f;
         return Action(Action::SetClipTransform{s.a, bigger, at(20)});
       },
       true},
  };
  for (const Case& c : cases) {
    // Every case runs alone and inside a group, since committing a group whose only edit changed
    // nothing must not leave an empty undo entry.
    for (const bool grouped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (grouped ? ", in a group" : ""));
      Session s;
      Action action = c.make(s);
      TempDir dir;
      // Saving comes after make, so the setup edits count as saved and has_unsaved_changes at the
      // end speaks of this one action only.
      apply_ok(s.engine, Action::Project{ProjectAction::Save{dir.path() / "saved.vantrel"}});
      const vm::Project before = s.project();
      const uint64_t revision = s.engine.revision();
      const std::size_t undo_len = s.engine.history().undo_len();
      // The group opens after the setup and holds just the action, so a real change still adds
      // exactly one undo entry.
      if (grouped) s.engine.begin_group();
      apply_ok(s.engine, std::move(action));
      if (grouped) s.engine.commit_group();
      EXPECT_EQ(s.project() != before, c.changes);
      EXPECT_EQ(s.engine.revision() != revision, c.changes);
      EXPECT_EQ(s.engine.history().undo_len(), undo_len + (c.changes ? 1 : 0));
      EXPECT_EQ(s.engine.has_unsaved_changes(), c.changes);
    }
  }
}

// With every track locked, an action either leaves every clip as it is (a
// track's flags, a new track, markers, the canvas) or is refused whole.
TEST(Actions, OnLockedTracksOnlyTheEditsThatLeaveClipsAloneRun) {
  // Matched against the row names. SetTrackLocked has to be among them, or a locked track could
  // never be unlocked. MoveToNewLane is not: its target is new, but the clip leaves a track that
  // is locked.
  const std::set<std::string> free = {"AddTrack",  "SetTrackEnabled", "SetTrackMuted", "SetTrackLocked",
                                      "SetTrackDuckSource", "AddMarker", "RemoveMarker", "SetMarker", "SetCanvas"};
  for (const RoundTrip& row : round_trips()) {
    SCOPED_TRACE(row.name);
    Session s;
    Action action = row.make(s);
    // Locked only now, because the setup edits in make would themselves be refused on locked
    // tracks. The locks belong to the baseline taken next.
    for (vm::TrackId t : {s.video, s.audio, s.text}) apply_ok(s.engine, Action::SetTrackLocked{t, true});
    const vm::Project before = s.project();
    const std::size_t undo_len = s.engine.history().undo_len();
    auto result = s.engine.apply(std::move(action));
    // Only success is asked for here, not a change: the SetTrackLocked row locks a track that is
    // locked already, which succeeds without being a step.
    if (free.contains(row.name)) {
      EXPECT_TRUE(result) << result.error().to_string();
      continue;
    }
    // Has to stop the test, as the error read in the next line exists only when the action was
    // refused.
    ASSERT_FALSE(result) << result->debug_string();
    EXPECT_TRUE(result.error().is<EngineError::Locked>()) << result.error().to_string();
    // Refused whole: an action that works on several clips or tracks must not have carried out a
    // part of its edit before it met the lock.
    EXPECT_EQ(s.project(), before);
    EXPECT_EQ(s.engine.history().undo_len(), undo_len);
  }
}

// The expected text is a function of the session because some messages name ids that are known
// only once the session exists and make has run.
struct Refusal {
  const char* name;
  std::function<Action(Session&)> make;
  std::function<std::string(Session&)> text;
};

// For messages that don't depend on the session. The string is captured by copy, since the
// returned function outlives the argument.
std::function<std::string(Session&)> text(std::string t) {
  return [t](Session&) { return t; };
}

// Shared by several refusals besides ranges: negative marker ticks, an empty list of clips to
// link, a shift by 0 and a split on a clip's edge.
const char* kInvalidRange = "invalid time range (negative or zero duration where positive required)";

// The rows lean on the session's layout. Clip a covers ticks 0 to 48 with b right after it, so a
// split at 0 or 48 would leave an empty half, while 20 works in round_trips(). At half speed a
// would need 96 ticks and run into b. A shift by -30 from tick 100 overlaps where -10 fits, so the
// gap there is at least 10 and less than 30 ticks.
std::vector<Refusal> refusals() {
  return {
      {"property edit of an unknown clip, whatever the payload",
       [](Session&) {
         // The negative scale goes along with an unknown clip, and the message expected is the one
         // about the clip: the lookup has to come before any check of the values.
         vm::TransformSample bad;
         bad.scale = -1.0f;
         return Action(Action::SetClipTransform{unknown_clip(), bad, std::nullopt});
       },
       text("unknown clip: ClipId#999999999")},
      {"split of an unknown clip", [](Session&) { return Action(Action::SplitClip{unknown_clip(), at(3)}); },
       text("unknown clip: ClipId#999999999")},
      {"move of an unknown clip",
       [](Session& s) { return Action(Action::MoveClip{unknown_clip(), s.video, at(3)}); },
       text("unknown clip: ClipId#999999999")},
      {"remove of an unknown clip", [](Session&) { return Action(Action::RemoveClip{unknown_clip()}); },
       text("unknown clip: ClipId#999999999")},
      {"ripple delete of an unknown clip", [](Session&) { return Action(Action::RippleDelete{unknown_clip()}); },
       text("unknown clip: ClipId#999999999")},
      {"remove an unknown track", [](Session&) { return Action(Action::RemoveTrack{vm::TrackId{999'999'999}}); },
       text("unknown track: TrackId#999999999")},
      {"flag an unknown track",
       [](Session&) { return Action(Action::SetTrackMuted{vm::TrackId{999'999'999}, true}); },
       text("unknown track: TrackId#999999999")},
      {"remove an unknown marker",
       [](Session&) { return Action(Action::RemoveMarker{vm::MarkerId{999'999'999}}); },
       text("unknown marker: MarkerId#999999999")},
      {"change an unknown marker",
       [](Session&) { return Action(Action::SetMarker{vm::MarkerId{999'999'999}, at(1), "x", {}}); },
       text("unknown marker: MarkerId#999999999")},
      {"marker at a negative tick", [](Session&) { return Action(Action::AddMarker{at(-1), "x", std::nullopt}); },
       text(kInvalidRange)},
      {"a second marker where one is",
       [](Session& s) {
         add_marker(s, 7);
         return Action(Action::AddMarker{at(7), "again", std::nullopt});
       },
       [](Session& s) {
         // The message names the marker already in place, not the one being added. The refused add
         // leaves that marker last in the list.
         return "invalid parameter: marker " + std::to_string(s.engine.project().timeline.markers.back().id.value) +
                " is at that time already";
       }},
      {"a marker moved onto another",
       [](Session& s) {
         // The marker at 9 is asked to move to 7. The one in its way is the first in the list, and
         // its id is the one expected in the text.
         add_marker(s, 7);
         return Action(Action::SetMarker{add_marker(s, 9), at(7), "x", {}});
       },
       [](Session& s) {
         return "invalid parameter: marker " + std::to_string(s.engine.project().timeline.markers.front().id.value) +
                " is at that time already";
       }},
      {"marker moved to a negative tick",
       [](Session& s) { return Action(Action::SetMarker{add_marker(s, 4), at(-1), "x", {}}); },
       text(kInvalidRange)},
      {"link nothing", [](Session&) { return Action(Action::LinkClips{{}}); }, text(kInvalidRange)},
      {"link with an unknown clip",
       [](Session& s) { return Action(Action::LinkClips{{s.a, unknown_clip(), s.b}}); },
       text("unknown clip: ClipId#999999999")},
      {"split at the clip's start", [](Session& s) { return Action(Action::SplitClip{s.a, at(0)}); },
       text(kInvalidRange)},
      {"split at the clip's end", [](Session& s) { return Action(Action::SplitClip{s.a, at(48)}); },
       text(kInvalidRange)},
      {"move onto a track of another kind",
       [](Session& s) { return Action(Action::MoveClip{s.a, s.text, at(300)}); },
       [](Session& s) { return fmt::format("track {} (Text) cannot hold this clip", s.text.display()); }},
      {"slower clip runs into its neighbour", [](Session& s) { return Action(Action::SetClipSpeed{s.a, {1, 2}, false}); },
       [](Session& s) { return fmt::format("clip overlaps an existing clip on {}", s.video.display()); }},
      {"transition without a neighbour", [](Session& s) { return Action(Action::AddTransition{s.b, "crossfade"}); },
       text("invalid parameter: clip has no abutting clip to its right")},
      {"transition of an unknown kind", [](Session& s) { return Action(Action::AddTransition{s.a, "spin"}); },
       text("invalid parameter: unknown transition 'spin'")},
      {"change a missing transition", [](Session& s) { return Action(Action::SetTransition{s.a, 5}); },
       text("invalid parameter: clip has no transition at its right junction")},
      {"remove a missing transition", [](Session& s) { return Action(Action::RemoveTransition{s.a}); },
       text("invalid parameter: clip has no transition at its right junction")},
      {"shift by nothing", [](Session& s) { return Action(Action::ShiftClips{s.video, at(0), at(0)}); },
       text(kInvalidRange)},
      {"shift left past the gap", [](Session& s) { return Action(Action::ShiftClips{s.video, at(100), at(-30)}); },
       [](Session& s) { return fmt::format("clip overlaps an existing clip on {}", s.video.display()); }},
      {"ripple insert into the middle of a clip",
       [](Session& s) { return Action(Action::RippleInsert{s.video, s.media, span(0, 10), at(24)}); },
       [](Session& s) { return fmt::format("clip overlaps an existing clip on {}", s.video.display()); }},
      {"clear beats of a generated clip", [](Session& s) { return Action(Action::ClearBeats{s.title}); },
       text("invalid parameter: beats require a media-backed clip")},
      {"trim to nothing", [](Session& s) { return Action(Action::TrimClip{s.c, span(120, 0)}); },
       text(kInvalidRange)},
  };
}

TEST(Actions, RefusalsChangeNothing) {
  for (const Refusal& row : refusals()) {
    SCOPED_TRACE(row.name);
    Session s;
    // The action is built first and applied last. The canvas edit in between touches no clip,
    // track or marker, so the ids and ticks in the action still fit.
    Action action = row.make(s);
    // One entry on the redo stack too, to see that a refusal keeps it.
    apply_ok(s.engine, Action::SetCanvas{{vm::CanvasAspect::Square1x1, {1, 2, 3}}});
    // The canvas edit has to change something; as no step it would leave no entry, and this undo
    // would take back a setup edit from make instead.
    ASSERT_TRUE(s.engine.undo());
    const vm::Project before = s.project();
    const uint64_t revision = s.engine.revision();
    const std::size_t undo_len = s.engine.history().undo_len();
    const std::size_t redo_len = s.engine.history().redo_len();

    // The order in which the two arguments are evaluated isn't fixed. The expected text may be
    // read before or after the attempt, and it is the same either way because a refusal leaves the
    // project alone.
    EXPECT_EQ(apply_error(s.engine, std::move(action)), row.text(s));
    EXPECT_EQ(s.project(), before);
    EXPECT_EQ(s.engine.revision(), revision);
    EXPECT_EQ(s.engine.history().undo_len(), undo_len);
    // A successful edit would drop the undone canvas change; a refused one has to leave it ready
    // for redo.
    EXPECT_EQ(s.engine.history().redo_len(), redo_len);
  }
}

}  // namespace
}  // namespace vantrel_engine::testing
