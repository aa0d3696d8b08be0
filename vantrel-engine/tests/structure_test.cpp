// Details of the structural, track, marker and link actions beyond the plain
// round trip: transition pruning and its restore, ids kept across undo and
// redo, gap lengths, orders and colours.

#include <gtest/gtest.h>

#include <vantrel_engine/action/edit.hpp>
#include <vantrel_engine/debug.hpp>

#include "test_support.hpp"

namespace vantrel_engine::testing {
namespace {

using TC = TimelineChange;
using AO = ActionOutcome;

// Works for outcomes whose change is Created, which SplitClip and RippleInsert yield here; for a
// split that is the id of the new right part.
vm::ClipId created_clip(const ActionOutcome& o) { return o.as<AO::Edited>().change.as<TC::Created>().clip; }
vm::TrackId created_track(const ActionOutcome& o) {
  return o.as<AO::Edited>().change.as<TC::CreatedTrack>().track;
}

// The result refers into the session's project, so the checks call this again after each action
// instead of holding on to the reference.
const std::vector<vm::Transition>& transitions(const Session& s) {
  return s.project().timeline.tracks.at(s.video).transitions;
}

// In a fresh session a covers [0,48) and b starts at 48, so a transition can join them. Each case
// parts the two clips in a different way, and the transition has to go with the cut.
TEST(Transitions, StructuralEditsDropDanglingTransitionsAndUndoBringsThemBack) {
  struct Case {
    const char* name;
    // A function rather than a ready Action, because the clip, track and media ids exist only once
    // the case's own Session has been built.
    std::function<Action(Session&)> make;
  };
  // How each case breaks the cut at 48: b goes to 300; a ends at 40 and leaves a gap of 8; b is
  // gone; b moves to 52; a new clip of 12 ticks pushes b to 60.
  const std::vector<Case> cases = {
      {"move the right clip away", [](Session& s) { return Action(Action::MoveClip{s.b, s.video, at(300)}); }},
      {"trim the left clip", [](Session& s) { return Action(Action::TrimClip{s.a, span(0, 40)}); }},
      {"remove the right clip", [](Session& s) { return Action(Action::RemoveClip{s.b}); }},
      {"shift the right clip", [](Session& s) { return Action(Action::ShiftClips{s.video, at(48), at(4)}); }},
      {"ripple-insert between them",
       [](Session& s) { return Action(Action::RippleInsert{s.video, s.media, span(0, 12), at(48)}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    // Only the left clip is named; the right one is whichever clip abuts its end, here b.
    apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"});
    ASSERT_EQ(transitions(s).size(), 1u);
    const vm::Project before = s.project();
    apply_ok(s.engine, c.make(s));
    EXPECT_TRUE(transitions(s).empty());
    const vm::Project after = s.project();
    ASSERT_TRUE(s.engine.undo());  // one step brings back the clip and the transition
    EXPECT_EQ(s.project(), before);
    // Redo has to drop the transition again, not just repeat the edit. In the insert case the new
    // clip must also match the one made first, since whole projects are compared.
    ASSERT_TRUE(s.engine.redo());
    EXPECT_EQ(s.project(), after);
  }
}

// Neither edit touches a or b: c moves from 120 to 400, and deleting it closes up only what lies
// behind it. The cut at 48 stays, and so must its transition.
TEST(Transitions, EditsThatKeepClipsTogetherKeepTheTransition) {
  Session s;
  apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"});
  apply_ok(s.engine, Action::MoveClip{s.c, s.video, at(400)});
  apply_ok(s.engine, Action::RippleDelete{s.c});
  EXPECT_EQ(transitions(s).size(), 1u);
}

// The left part of a split keeps the clip's id; the transitions stay at the
// cuts they joined: one at the clip's right end moves to the right part. A
// part shorter than a transition it takes part in cuts it to its length.
TEST(Transitions, ASplitKeepsEveryCutsTransition) {
  struct Case {
    const char* name;
    int64_t at;  // inside b [48,96)
    int64_t left, right;  // the two transitions' lengths after the split
  };
  // Both transitions start out 24 ticks long, and each is cut to the part it now touches. At 70
  // the parts of b are 22 and 26 ticks, giving 22 and 24; at 50 they are 2 and 46, giving 2 and
  // 24; at 94 they are 46 and 2, giving 24 and 2.
  for (const Case& c : {Case{"well inside", 70, 22, 24}, Case{"inside the left transition", 50, 2, 24},
                        Case{"inside the right transition", 94, 24, 2}}) {
    SCOPED_TRACE(c.name);
    Session s;
    // c starts at 120, which leaves a gap after b's end at 96. Closing it gives b a right
    // neighbour, without which the second transition would have no cut to sit on.
    apply_ok(s.engine, Action::MoveClip{s.c, s.video, at(96)});  // a | b | c abut
    apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"});
    apply_ok(s.engine, Action::AddTransition{s.b, "slide"});
    const std::string before = saved_text(s.engine);
    const vm::ClipId right = created_clip(apply_ok(s.engine, Action::SplitClip{s.b, at(c.at)}));
    ASSERT_EQ(transitions(s).size(), 2u);
    EXPECT_EQ(transitions(s)[0], (vm::Transition{s.a, s.b, "crossfade", c.left}));
    // b now ends at the split point and no longer touches c, so the transition's left clip has to
    // become the new right part.
    EXPECT_EQ(transitions(s)[1], (vm::Transition{right, s.c, "slide", c.right}));
    const std::string after = saved_text(s.engine);
    // Shows that the saved text does include transitions; otherwise the text comparisons here
    // could pass with one lost.
    EXPECT_NE(after.find("\"slide\""), std::string::npos);
    ASSERT_TRUE(s.engine.undo());
    EXPECT_EQ(saved_text(s.engine), before);
    ASSERT_TRUE(s.engine.redo());
    EXPECT_EQ(saved_text(s.engine), after);
    // A second undo checks that redo left behind a working inverse, not just the right project.
    ASSERT_TRUE(s.engine.undo());
    EXPECT_EQ(saved_text(s.engine), before);
  }
}

TEST(Transitions, AddReplacesAndDurationsAreAtLeastOneTick) {
  Session s;
  apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"});
  // 40 differs from the 24 ticks a new transition gets in this session, so the check below can
  // tell a kept length from a default one.
  apply_ok(s.engine, Action::SetTransition{s.a, 40});
  apply_ok(s.engine, Action::AddTransition{s.a, "slide"});
  ASSERT_EQ(transitions(s).size(), 1u);
  EXPECT_EQ(transitions(s)[0].transition_id, "slide");
  // The replacement keeps the length the user gave the cut.
  EXPECT_EQ(transitions(s)[0].duration, 40);
  // Zero and negative lengths are not refused: the action succeeds and the length is raised to 1.
  for (int64_t asked : {0, -5}) {
    apply_ok(s.engine, Action::SetTransition{s.a, asked});
    EXPECT_EQ(transitions(s)[0].duration, 1);
  }
}

TEST(Split, RedoGivesTheRightPartItsIdBack) {
  Session s;
  const vm::Clip before = s.clip(s.a);
  const vm::ClipId right = created_clip(apply_ok(s.engine, Action::SplitClip{s.a, at(20)}));
  // Both parts are copied before the undo, because afterwards the right one can no longer be
  // looked up.
  const vm::Clip left_after = s.clip(s.a);
  const vm::Clip right_after = s.clip(right);
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.clip(s.a), before);
  EXPECT_EQ(s.project().clip(right), nullptr);
  ASSERT_TRUE(s.engine.redo());
  EXPECT_EQ(s.clip(s.a), left_after);
  EXPECT_EQ(s.clip(right), right_after);
  // The lookup from clip to track has to be restored along with the clip itself.
  EXPECT_EQ(s.project().timeline.track_of_clip(right), s.video);
}

// It changes nothing, so it is no step to undo.
TEST(Shift, AfterTheLastClipMovesNothingAndIsNoStep) {
  Session s;
  const vm::Project before = s.project();
  const std::size_t entries = s.engine.history().undo_len();
  // The last clip starts at 120, so nothing lies at or after 1000. The action still succeeds and
  // reports the track as shifted; only the history shows that no step was recorded.
  const auto outcome = apply_ok(s.engine, Action::ShiftClips{s.video, at(1000), at(-5)});
  EXPECT_EQ(outcome.debug_string(), "Edited(ShiftedTrack(TrackId(" + std::to_string(s.video.value) + ")))");
  EXPECT_EQ(s.project(), before);
  EXPECT_EQ(s.engine.history().undo_len(), entries);
}

TEST(Shift, UndoMovesBackExactlyTheMovedClips) {
  Session s;
  // b starts at 48, before the given tick, and stays. It ends at 96, so c still fits when it lands
  // on 100.
  apply_ok(s.engine, Action::ShiftClips{s.video, at(100), at(-20)});  // only c moves, to 100
  EXPECT_EQ(s.clip(s.c).timeline.start, at(100));
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.clip(s.c).timeline.start, at(120));
  EXPECT_EQ(s.clip(s.b).timeline.start, at(48));
}

// The gap is ticks / source rate x timeline rate, rounded to whole timeline ticks and never less
// than 1, so that an insert opens some room even for a very short source.
TEST(RippleInsert, GapIsTheSourceLengthAtTheTimelineRate) {
  struct Case {
    int64_t ticks;
    vm::Rational source_rate;
    int64_t gap;
  };
  // At 24 fps, 5 ticks of a 48 fps source last 5/48 s, or 2.5 timeline ticks, hence 3. The last
  // case is 1001 x 1001 / 30000 x 24 = 801.6, hence 802. A rate of 0 has no duration to convert
  // and falls back to the minimum.
  const std::vector<Case> cases = {
      {30, {24, 1}, 30},   // same rate
      {5, {48, 1}, 3},     // 2.5 rounds away from zero
      {3, {48, 1}, 2},     // 1.5
      {1, {48, 1}, 1},     // 0.5 rounds up to 1
      {1, {96, 1}, 1},     // 0.25 rounds to 0, at least 1
      {100, {0, 1}, 1},    // unusable rate: at least 1
      {1001, {30000, 1001}, 802},  // 801.6
  };
  for (const Case& c : cases) {
    const vm::TimeRange source{{0, c.source_rate}, {c.ticks, c.source_rate}};
    EXPECT_EQ(action::edit::ripple_gap_ticks(source, {24, 1}), c.gap) << c.ticks << " at " << c.source_rate.num;
  }
}

TEST(RippleInsert, OpensTheGapInsertsAndUndoClosesIt) {
  Session s;
  vm::Project project = s.project();
  vm::MediaSource fast;
  fast.id = vm::MediaId::next();
  fast.path = "/media/fast.mp4";
  fast.frame_rate = {48, 1};
  fast.duration = {480, {48, 1}};
  fast.width = 640;
  fast.height = 360;
  const vm::MediaId media = project.insert_media(fast);
  s.engine.replace_project(std::move(project));
  // Taken after the new media went into the pool, since undoing the insert removes the clip and
  // the gap but leaves the media there.
  const vm::Project before = s.project();

  const vm::ClipId added = created_clip(
      apply_ok(s.engine, Action::RippleInsert{s.video, media, {{0, {48, 1}}, {5, {48, 1}}}, at(48)}));
  // Five ticks at 48 fps give a gap of 3, so b goes from 48 to 51 and c from 120 to 123. a ends
  // where the gap opens and does not move.
  EXPECT_EQ(s.clip(s.b).timeline.start, at(51));
  EXPECT_EQ(s.clip(s.c).timeline.start, at(123));
  EXPECT_EQ(s.clip(s.a).timeline.start, at(0));
  EXPECT_EQ(s.clip(added).timeline.start, at(48));
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.project(), before);
}

TEST(Tracks, NewTracksAreOrderedWithAudioFirst) {
  Session s;  // order: A1, V1, T1
  const vm::TrackId past = created_track(apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Video, "end", 99}));
  const vm::TrackId sound = created_track(apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Audio, "A2", 99}));
  const vm::TrackId front = created_track(apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Text, "T0", 0}));
  // An index past the end is clamped, and audio tracks stay ahead of the others. "end" goes last;
  // A2 also asks for 99 but stops behind A1; T0 asks for 0 but lands after both audio tracks, in
  // front of V1.
  const std::vector<vm::TrackId> expected{s.audio, sound, front, s.video, s.text, past};
  EXPECT_EQ(s.project().timeline.order, expected);
  const vm::Track& t = s.project().timeline.tracks.at(past);
  EXPECT_TRUE(t.enabled);
  EXPECT_FALSE(t.muted || t.locked || t.duck_source);
  EXPECT_TRUE(t.clips.empty());
}

TEST(Tracks, RemovedTrackComesBackInItsPlaceWithItsClips) {
  Session s;
  const std::vector<vm::TrackId> order = s.project().timeline.order;
  apply_ok(s.engine, Action::RemoveTrack{s.video});
  // Removing a track takes its clips along, both from lookup by id and from the clip-to-track
  // lookup; undo has to rebuild both.
  EXPECT_EQ(s.project().clip(s.a), nullptr);
  EXPECT_FALSE(s.project().timeline.track_of_clip(s.b));
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.project().timeline.order, order);
  for (vm::ClipId id : {s.a, s.b, s.c}) EXPECT_EQ(s.project().timeline.track_of_clip(id), s.video);
}

TEST(Tracks, SettingAFlagToItsValueRecordsNoStep) {
  Session s;
  apply_ok(s.engine, Action::SetTrackMuted{s.audio, true});
  const std::size_t entries = s.engine.history().undo_len();
  apply_ok(s.engine, Action::SetTrackMuted{s.audio, true});
  EXPECT_EQ(s.engine.history().undo_len(), entries);
  // Each flag action touches only its own flag; undo restores all four.
  apply_ok(s.engine, Action::SetTrackLocked{s.audio, true});
  const vm::Track& t = s.project().timeline.tracks.at(s.audio);
  EXPECT_TRUE(t.muted && t.locked && t.enabled && !t.duck_source);
  // One undo takes back the lock alone. The mute came from an earlier step and has to survive, and
  // the repeated mute left no step in between.
  ASSERT_TRUE(s.engine.undo());
  EXPECT_FALSE(s.project().timeline.tracks.at(s.audio).locked);
  EXPECT_TRUE(s.project().timeline.tracks.at(s.audio).muted);
}

TEST(Markers, ColoursCycleWhenNoneIsGiven) {
  Session s;
  std::vector<vm::MarkerColor> colours;
  // Nine markers over eight colours, so the ninth starts the cycle again at teal. Their ticks
  // ascend, so the stored order is also the order in which they were added.
  for (int i = 0; i < 9; ++i) apply_ok(s.engine, Action::AddMarker{at(10 * i), "m", std::nullopt});
  for (const vm::Marker& m : s.project().timeline.markers) colours.push_back(m.color);
  using C = vm::MarkerColor;
  EXPECT_EQ(colours, (std::vector<C>{C::teal, C::blue, C::purple, C::pink, C::red, C::orange, C::yellow, C::green,
                                     C::teal}));
  apply_ok(s.engine, Action::AddMarker{at(5), "given", C::red});
  // Markers are kept in tick order: the one at 5 lands between those at 0 and 10, at index 1,
  // though it was added last.
  EXPECT_EQ(s.project().timeline.markers[1].color, C::red);
}

TEST(Markers, RemovedMarkerComesBackWithItsIdAndASetReplacesAllThree) {
  Session s;
  const vm::MarkerId id =
      apply_ok(s.engine, Action::AddMarker{at(10), "one", std::nullopt}).as<AO::Edited>().change.as<TC::CreatedMarker>().marker;
  apply_ok(s.engine, Action::SetMarker{id, at(30), "two", vm::MarkerColor::green});
  const vm::Marker* m = s.project().timeline.marker(id);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->tick, at(30));
  EXPECT_EQ(m->name, "two");
  EXPECT_EQ(m->color, vm::MarkerColor::green);
  apply_ok(s.engine, Action::RemoveMarker{id});
  ASSERT_TRUE(s.engine.undo());
  // Looked up afresh, as the pointer taken before the removal may no longer be valid. Finding it
  // by the old id shows that undo did not create a new marker.
  ASSERT_NE(s.project().timeline.marker(id), nullptr);
  EXPECT_EQ(s.project().timeline.marker(id)->name, "two");
}

TEST(Links, UndoGivesEveryClipItsFormerLink) {
  Session s;
  apply_ok(s.engine, Action::LinkClips{{s.a, s.sound}});
  const auto first = s.clip(s.a).link;
  ASSERT_TRUE(first);
  EXPECT_EQ(s.clip(s.sound).link, first);
  // b joins a new group with a; a leaves its old one.
  apply_ok(s.engine, Action::LinkClips{{s.b, s.a, s.b}});
  EXPECT_NE(s.clip(s.a).link, first);
  EXPECT_EQ(s.clip(s.a).link, s.clip(s.b).link);
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.clip(s.a).link, first);
  EXPECT_FALSE(s.clip(s.b).link);  // named twice, still back to none
  // The second undo takes back the first grouping, after which neither a nor the sound clip has a
  // link.
  ASSERT_TRUE(s.engine.undo());
  EXPECT_FALSE(s.clip(s.a).link);
  EXPECT_FALSE(s.clip(s.sound).link);
}

TEST(ClipProperties, TransformWithoutPositionDropsKeyframesAndUndoBringsThemBack) {
  Session s;
  apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(0), 1.0f, {}});
  apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::scale(), at(40), 3.0f, {}});
  const vm::Clip keyframed = s.clip(s.a);
  vm::TransformSample sample;
  sample.scale = 2.0f;
  // A single sample replaces the whole scale curve with a constant, so both keyframes are lost.
  // Undo therefore needs the former parameter, not just a former value.
  apply_ok(s.engine, Action::SetClipTransform{s.a, sample, std::nullopt});
  EXPECT_EQ(s.clip(s.a).transform.scale, vm::ScalarParam::constant(2.0f));
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.clip(s.a), keyframed);
}

TEST(ClipProperties, ClearingTheRampRestoresTheConstantSpeedDuration) {
  Session s;
  vm::ScalarParam ramp = vm::ScalarParam::constant(1.0f);
  // Both keyframes hold 2, so the clip runs at double speed throughout and its 48 ticks shrink to
  // 24. Clearing the curve must bring back 48 as well as a constant speed of 1.
  ramp.set_keyframe(0, 2.0f, {});
  ramp.set_keyframe(1000, 2.0f, {});
  apply_ok(s.engine, Action::SetSpeedCurve{s.c, ramp});
  EXPECT_EQ(s.clip(s.c).timeline.duration, at(24));
  apply_ok(s.engine, Action::SetSpeedCurve{s.c, std::nullopt});
  EXPECT_EQ(s.clip(s.c).timeline.duration, at(48));
  EXPECT_EQ(s.clip(s.c).speed_curve, vm::ScalarParam::constant(1.0f));
}

TEST(Dispatch, InverseIsWrappedOnlyWhenATransitionWasDropped) {
  Session s;
  apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"});
  vm::Project project = s.project();
  // The command is never applied; it only stands in for an inverse whose identity can be followed
  // through the call.
  auto probe = [](vm::Project&) { return std::make_unique<action::edit::RemoveClipCommand>(vm::ClipId{}); };

  CommandPtr plain = probe(project);
  // The address is noted before ownership moves into the call; getting the same pointer back
  // proves that the command was passed through unwrapped.
  EditCommand* raw = plain.get();
  EXPECT_EQ(action::prune_transitions_after(project, std::nullopt, std::move(plain)).get(), raw);

  plain = probe(project);
  raw = plain.get();
  // This snapshot matches the project's transitions, so nothing was dropped and no wrapper is
  // needed, just as with no snapshot at all.
  EXPECT_EQ(action::prune_transitions_after(project, project.snapshot_transitions(), std::move(plain)).get(), raw);

  // The move is made on the local copy only. The session's project still has b at 48, so its
  // snapshot serves as the state before the edit.
  ASSERT_TRUE(project.move_clip(s.b, s.video, at(300)));
  CommandPtr wrapped = action::prune_transitions_after(project, s.project().snapshot_transitions(), probe(project));
  // With a transition lost, the inverse has two things to undo, the edit and the pruning, so it
  // comes back as a composite.
  EXPECT_NE(dynamic_cast<CompositeCommand*>(wrapped.get()), nullptr);
  EXPECT_TRUE(project.timeline.tracks.at(s.video).transitions.empty());
}

TEST(Outcomes, DebugTextsNameVariantsAndFields) {
  // Three shapes of text: named fields stand in braces, a single wrapped value in parentheses, and
  // a variant without fields is just its name.
  EXPECT_EQ(ActionOutcome(AO::Imported{vm::MediaId{4}}).debug_string(), "Imported { media: MediaId(4) }");
  EXPECT_EQ(ActionOutcome(AO::Saved{}).debug_string(), "Saved");
  EXPECT_EQ(ActionOutcome(AO::Edited{TC::Updated{vm::ClipId{3}}}).debug_string(), "Edited(Updated(ClipId(3)))");
  EXPECT_EQ(ActionOutcome(AO::Edited{TC::UpdatedCanvas{}}).debug_string(), "Edited(UpdatedCanvas)");
  EXPECT_EQ(EngineError(EngineError::MediaNotFound{"/x.mp4"}).to_string(), "media file not found: /x.mp4");
  EXPECT_EQ(EngineError(EngineError::Preview{"no gpu"}).to_string(), "preview: no gpu");
  EXPECT_EQ(EngineError(EngineError::Export{"x"}).to_string(), "export: x");
  EXPECT_EQ(EngineError(EngineError::ExportCancelled{}).to_string(), "export cancelled");
}

TEST(Outcomes, GeneratorDebugTextsUseTheModelsNames) {
  vm::Generator::Shape shape{vm::Shape::Ellipse, {255, 0, 0, 255}, 200.0f, 80.5f};
  EXPECT_EQ(debug_string(vm::Generator(shape)),
            "Shape { shape: Ellipse, rgba: [255, 0, 0, 255], width: 200.0, height: 80.5 }");
  // A generator without fields prints as its bare name, with no braces.
  EXPECT_EQ(debug_string(vm::Generator(vm::Generator::Adjustment{})), "Adjustment");
  vm::TextStyle style;
  style.font = "Inter";
  style.size = 48.0f;
  style.shadow = vm::TextShadow{{0, 0, 0, 128}, 4.0f, 2.5f};
  // The quotes inside the content have to come out escaped, so that the printed string still has a
  // clear end.
  const std::string text = debug_string(vm::Generator(vm::Generator::Text{"Say \"hi\"", style}));
  EXPECT_TRUE(text.starts_with("Text { content: \"Say \\\"hi\\\"\", style: TextStyle { font: \"Inter\", size: 48.0,"))
      << text;
  // Optional parts print as None or Some(...). Only the start and this tail are compared, so the
  // style fields between size and stroke are not checked here.
  EXPECT_NE(text.find("stroke: None, background: None, shadow: Some(TextShadow { rgba: [0, 0, 0, 128], blur: 4.0, "
                      "distance: 2.5 }) } }"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace vantrel_engine::testing
