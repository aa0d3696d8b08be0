// The engine object: its lifecycle and counters, undo and redo, history groups,
// and what happens when a step of the history cannot run.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <vantrel_common/log.hpp>
#include <vantrel_models/persist.hpp>

#include "test_support.hpp"

namespace vantrel_engine::testing {
namespace {

namespace fs = std::filesystem;
using TC = TimelineChange;
using AO = ActionOutcome;

Action canvas(uint8_t red) { return Action::SetCanvas{{vm::CanvasAspect::Auto, {red, 0, 0}}}; }
uint8_t red(const Engine& e) { return e.project().timeline.canvas.background[0]; }

TEST(Engine, StartsWithAnEmptyUntitledProject) {
  Engine engine;
  EXPECT_EQ(engine.project().name, "untitled");
  EXPECT_EQ(engine.project().timeline.frame_rate, (vm::Rational{24, 1}));
  EXPECT_TRUE(engine.project().timeline.tracks.empty());
  EXPECT_EQ(engine.revision(), 0u);
  EXPECT_EQ(engine.saved_revision(), 0u);
  EXPECT_FALSE(engine.project_path());
  EXPECT_FALSE(engine.undo());
  EXPECT_FALSE(engine.redo());
  EXPECT_EQ(engine.revision(), 0u);
  EXPECT_EQ(engine.options().history_depth, 100u);
  EXPECT_EQ(engine.options().cache_budget_bytes, 53'687'091'200ull);
}

TEST(Engine, HistoryDepthBoundsTheUndoStack) {
  struct Case {
    uint64_t depth;
    int edits;
    std::size_t kept;
  };
  for (const Case& c : {Case{0, 3, 1}, Case{100, 101, 100}}) {
    Engine engine(EngineOptions{.history_depth = c.depth});
    for (int i = 1; i <= c.edits; ++i) apply_ok(engine, canvas(static_cast<uint8_t>(i)));
    EXPECT_EQ(engine.history().undo_len(), c.kept);
    while (engine.undo()) {
    }
    // The oldest edits can no longer be undone.
    EXPECT_EQ(red(engine), c.edits - c.kept);
  }
}

TEST(Engine, RevisionCountersFollowEditsUndoAndProjectReplacement) {
  Session s;
  const uint64_t start = s.engine.revision();
  EXPECT_TRUE(s.engine.has_unsaved_changes());  // edits since the project was put in

  s.engine.new_project();
  EXPECT_EQ(s.engine.revision(), start + 1);
  EXPECT_FALSE(s.engine.has_unsaved_changes());
  EXPECT_EQ(s.engine.history().undo_len(), 0u);

  apply_ok(s.engine, canvas(1));
  EXPECT_EQ(s.engine.revision(), start + 2);
  EXPECT_TRUE(s.engine.has_unsaved_changes());
  apply_error(s.engine, Action::RemoveTrack{vm::TrackId{999'999'999}});
  EXPECT_EQ(s.engine.revision(), start + 2);
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.engine.revision(), start + 3);
  ASSERT_TRUE(s.engine.redo());
  EXPECT_EQ(s.engine.revision(), start + 4);

  // A group rolled back changed nothing: the revision is the one before it.
  const uint64_t before_group = s.engine.revision();
  s.engine.begin_group();
  apply_ok(s.engine, canvas(2));
  s.engine.rollback_group();
  EXPECT_EQ(s.engine.revision(), before_group);
  EXPECT_EQ(red(s.engine), 1);

  s.engine.replace_project(vm::Project::new_("other", 30, 1));
  EXPECT_FALSE(s.engine.has_unsaved_changes());
  EXPECT_EQ(s.engine.project().name, "other");
  EXPECT_FALSE(s.engine.undo());
}

TEST(Engine, PreviewOverridesSurviveEditsButNotANewProject) {
  Session s;
  s.engine.set_generator_preview(GeneratorPreview{s.title, text_generator("live")});
  s.engine.transform_override() = TransformOverride{s.a, vm::TransformSample{}};
  apply_ok(s.engine, canvas(5));
  ASSERT_TRUE(s.engine.undo());
  EXPECT_TRUE(s.engine.generator_preview());
  EXPECT_TRUE(s.engine.transform_override());
  s.engine.new_project();
  EXPECT_FALSE(s.engine.generator_preview());
  EXPECT_FALSE(s.engine.transform_override());
}

TEST(Engine, ReplacedProjectIdsAreNeverDrawnAgain) {
  vm::Project project = vm::Project::new_("loaded", 24, 1);
  vm::Track track;
  track.id = vm::TrackId{vm::TrackId::next().value + 1000};
  track.kind = vm::TrackKind::Video;
  project.timeline.push_track(track);
  vm::Marker marker{vm::MarkerId{vm::MarkerId::next().value + 1000}, at(3), "m", vm::MarkerColor::blue};
  ASSERT_TRUE(project.timeline.insert_marker(marker));
  Engine engine;
  engine.replace_project(std::move(project));
  const auto added = apply_ok(engine, Action::AddTrack{vm::TrackKind::Video, "new", std::nullopt});
  EXPECT_GT(added.as<AO::Edited>().change.as<TC::CreatedTrack>().track, track.id);
  const auto m = apply_ok(engine, Action::AddMarker{at(4), "n", std::nullopt});
  EXPECT_GT(m.as<AO::Edited>().change.as<TC::CreatedMarker>().marker, marker.id);
}

TEST(Engine, UndoThenNewEditEndsTheRedoLine) {
  Engine engine;
  apply_ok(engine, canvas(1));
  apply_ok(engine, canvas(2));
  ASSERT_TRUE(engine.undo());
  EXPECT_EQ(engine.history().redo_len(), 1u);
  apply_ok(engine, canvas(3));
  EXPECT_EQ(engine.history().redo_len(), 0u);
  EXPECT_FALSE(engine.redo());
}

// A step can be followed through the history: its undo and its redo keep its
// number on the other stack, a group is one step, and an undo followed by a
// new edit ends the step for good.
TEST(Engine, AStepKeepsItsNumberThroughUndoAndRedo) {
  Engine engine;
  apply_ok(engine, canvas(1));
  const uint64_t first = engine.history().newest_undo_step();
  engine.begin_group();
  apply_ok(engine, canvas(2));
  apply_ok(engine, canvas(3));
  engine.commit_group();
  const History& h = engine.history();
  const uint64_t group = h.newest_undo_step();
  ASSERT_NE(first, 0u);
  ASSERT_NE(group, first);
  EXPECT_TRUE(h.undo_holds(first));
  ASSERT_TRUE(engine.undo());
  EXPECT_EQ(h.newest_undo_step(), first);
  EXPECT_EQ(h.newest_redo_step(), group);
  EXPECT_FALSE(h.undo_holds(group));
  ASSERT_TRUE(engine.redo());
  EXPECT_EQ(h.newest_undo_step(), group);
  EXPECT_FALSE(h.redo_holds(group));
  ASSERT_TRUE(engine.undo());
  apply_ok(engine, canvas(4));
  EXPECT_FALSE(h.undo_holds(group));
  EXPECT_FALSE(h.redo_holds(group));
  EXPECT_NE(h.newest_undo_step(), group);
  EXPECT_TRUE(h.undo_holds(first));
}

// A copy of the project (the assistant's sandbox) borrows the ids of what its
// edits make. The same edits here get them though the user made markers in
// between, and an id an edit did not use comes back to the next edit here.
TEST(Engine, IdsLentToACopyGoToTheSameEditsHere) {
  Engine here;
  Engine copy;
  copy.replace_project(here.project());
  auto marker_of = [](const ActionOutcome& o) { return o.as<AO::Edited>().change.as<TC::CreatedMarker>().marker; };
  // An edit on the copy with the ids lent for it; what it made, and the ids.
  auto on_copy = [&](Action action) {
    const vm::NextIds lent = here.lend_ids(copy.project().timeline.next_ids);
    copy.raise_next_ids(lent);
    auto made = copy.apply(std::move(action));
    here.settle_ids(lent, copy.project().timeline.next_ids);
    return std::pair{std::move(made), lent};
  };
  auto [intro, intro_ids] = on_copy(Action::AddMarker{at(1), "Intro", std::nullopt});
  ASSERT_TRUE(intro.ok());
  auto [refused, refused_ids] = on_copy(Action::RemoveTrack{vm::TrackId{999}});
  ASSERT_FALSE(refused.ok());
  const vm::MarkerId mine = marker_of(apply_ok(here, Action::AddMarker{at(2), "Mine", std::nullopt}));
  EXPECT_NE(mine, marker_of(*intro)) << "the user's marker took the id the copy gave its marker";

  here.begin_group();
  const auto replayed = here.apply_lent(Action::AddMarker{at(1), "Intro", std::nullopt}, intro_ids);
  ASSERT_TRUE(replayed.ok());
  EXPECT_EQ(marker_of(*replayed), marker_of(*intro));
  EXPECT_FALSE(here.apply_lent(Action::RemoveTrack{vm::TrackId{999}}, refused_ids).ok());
  here.commit_group();
  // Only the marker used a lent id: the next track, clip and link are the
  // first of their kind, and the next marker follows the user's.
  const vm::NextIds next = here.project().timeline.next_ids;
  EXPECT_EQ(next.track, 1u);
  EXPECT_EQ(next.clip, 1u);
  EXPECT_EQ(next.link, 1u);
  EXPECT_EQ(next.marker, std::max(mine.value, marker_of(*intro).value) + 1);
  // A lent id is given once: the same edit again gets an id of its own.
  const auto again = here.apply_lent(Action::AddMarker{at(5), "Again", std::nullopt}, intro_ids);
  EXPECT_EQ(marker_of(again.value()).value, next.marker);
}

TEST(EngineGroups, AGroupUndoesAndRedoesAsOneStep) {
  Session s;
  const vm::Project before = s.project();
  const std::size_t entries = s.engine.history().undo_len();
  s.engine.begin_group();
  apply_ok(s.engine, Action::MoveClip{s.c, s.video, at(300)});
  apply_ok(s.engine, Action::SetClipPitch{s.c, false});
  apply_ok(s.engine, Action::AddMarker{at(300), "here", std::nullopt});
  EXPECT_EQ(s.engine.history().undo_len(), entries);
  s.engine.commit_group();
  EXPECT_EQ(s.engine.history().undo_len(), entries + 1);
  const vm::Project after = s.project();

  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.project(), before);
  ASSERT_TRUE(s.engine.redo());
  EXPECT_EQ(s.project(), after);
}

TEST(EngineGroups, SplitAndEditOfTheRightPartRedoAsOneStep) {
  Session s;
  s.engine.begin_group();
  const vm::ClipId right = apply_ok(s.engine, Action::SplitClip{s.c, at(140)})
                               .as<AO::Edited>()
                               .change.as<TC::Created>()
                               .clip;
  apply_ok(s.engine, Action::MoveClip{right, s.video, at(500)});
  s.engine.commit_group();
  const vm::Project after = s.project();
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.project().clip(right), nullptr);
  // The right part comes back under its own id, so the move that names it runs.
  ASSERT_TRUE(s.engine.redo());
  EXPECT_EQ(s.project(), after);
  EXPECT_EQ(s.clip(right).timeline.start, at(500));
}

TEST(EngineGroups, RedoLineIsEndedOnlyByACommittedNonEmptyGroup) {
  for (bool commit : {true, false}) {
    Engine engine;
    apply_ok(engine, canvas(1));
    apply_ok(engine, canvas(2));
    ASSERT_TRUE(engine.undo());
    engine.begin_group();
    apply_ok(engine, canvas(7));
    EXPECT_EQ(engine.history().redo_len(), 1u) << "kept while the group is open";
    if (commit) {
      engine.commit_group();
      EXPECT_EQ(engine.history().redo_len(), 0u);
    } else {
      engine.rollback_group();
      EXPECT_EQ(engine.history().redo_len(), 1u);
      EXPECT_EQ(red(engine), 1);
    }
  }
}

TEST(EngineGroups, RollbackUndoesTheGroupNewestFirst) {
  Session s;
  const vm::Project before = s.project();
  s.engine.begin_group();
  apply_ok(s.engine, Action::RemoveClip{s.b});
  apply_ok(s.engine, Action::MoveClip{s.a, s.video, at(48)});
  apply_ok(s.engine, Action::RemoveTrack{s.text});
  s.engine.rollback_group();
  EXPECT_EQ(s.project(), before);
  EXPECT_FALSE(s.engine.history().group_open());
  EXPECT_EQ(s.engine.history().redo_len(), 0u);
  // Nothing to roll back or commit afterwards.
  s.engine.rollback_group();
  s.engine.commit_group();
  EXPECT_EQ(s.project(), before);
}

// A refused edit (its group rolled back) leaves the project saved when it
// was saved and unsaved when it was not, under the revision it had; one that
// an undo or redo under the group changed keeps a new revision.
TEST(EngineGroups, ARolledBackGroupLeavesTheRevisionAndTheSavedState) {
  struct Case {
    const char* name;
    bool saved_first;
    std::function<void(Session&)> in_group;
    bool same_revision;
  };
  const std::vector<Case> cases = {
      {"a saved project, one edit", true, [](Session& s) { apply_ok(s.engine, canvas(7)); }, true},
      {"a saved project, three edits of clips and tracks", true,
       [](Session& s) {
         apply_ok(s.engine, Action::RemoveClip{s.b});
         apply_ok(s.engine, Action::MoveClip{s.a, s.video, at(48)});
         apply_ok(s.engine, Action::RemoveTrack{s.text});
       },
       true},
      {"an unsaved project, one edit", false, [](Session& s) { apply_ok(s.engine, canvas(7)); }, true},
      {"a refused first edit", true,
       [](Session& s) { apply_error(s.engine, Action::RemoveTrack{vm::TrackId{999'999'999}}); }, true},
      {"an undo under the group", true,
       [](Session& s) {
         apply_ok(s.engine, canvas(7));
         ASSERT_TRUE(s.engine.undo());
         ASSERT_TRUE(s.engine.undo());
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir temp;
    Session s;
    if (c.saved_first) apply_ok(s.engine, Action::Project{ProjectAction::Save{temp.path() / "p.vantrel"}});
    const uint64_t revision = s.engine.revision();
    const bool unsaved = s.engine.has_unsaved_changes();
    s.engine.begin_group();
    c.in_group(s);
    s.engine.rollback_group();
    if (c.same_revision) {
      EXPECT_EQ(s.engine.revision(), revision);
      EXPECT_EQ(s.engine.has_unsaved_changes(), unsaved);
    } else {
      EXPECT_NE(s.engine.revision(), revision);
      EXPECT_TRUE(s.engine.has_unsaved_changes());
    }
    // The next edit is an edit of the project as it stands.
    apply_ok(s.engine, canvas(8));
    EXPECT_TRUE(s.engine.has_unsaved_changes());
  }
}

// A step whose edits leave the project as the step found it records no undo
// step, keeps the redo line, and leaves the revision and the saved state as
// they were; one whose edits change something is one step as before. Made
// one by one, each edit is judged alone.
TEST(EngineGroups, AStepThatLeavesTheProjectAsItWasIsNoStep) {
  struct Case {
    const char* name;
    std::function<void(Session&)> edits;
    bool changes;           // as one group
    std::size_t alone = 0;  // undo steps, one by one
  };
  const std::vector<Case> cases = {
      {"a speed and back",
       [](Session& s) {
         apply_ok(s.engine, Action::SetClipSpeed{s.c, {2, 1}, false});
         apply_ok(s.engine, Action::SetClipSpeed{s.c, {1, 1}, false});
       },
       false, 2},
      {"a move and back",
       [](Session& s) {
         apply_ok(s.engine, Action::MoveClip{s.c, s.video, at(300)});
         apply_ok(s.engine, Action::MoveClip{s.c, s.video, at(120)});
       },
       false, 2},
      {"a marker added and taken away",
       [](Session& s) {
         const vm::MarkerId m = apply_ok(s.engine, Action::AddMarker{at(10), "here", std::nullopt})
                                    .as<AO::Edited>()
                                    .change.as<TC::CreatedMarker>()
                                    .marker;
         apply_ok(s.engine, Action::RemoveMarker{m});
       },
       false, 2},
      // The sound, alone in its group once the picture left it, linked alone
      // again changes nothing.
      {"the pair unlinked and linked again under a new number",
       [](Session& s) {
         apply_ok(s.engine, Action::LinkClips{{s.a}});
         apply_ok(s.engine, Action::LinkClips{{s.sound}});
         apply_ok(s.engine, Action::LinkClips{{s.a, s.sound}});
       },
       false, 2},
      {"the pair linked again as it is", [](Session& s) { apply_ok(s.engine, Action::LinkClips{{s.sound, s.a}}); },
       false, 0},
      {"the pair linked again, named twice",
       [](Session& s) { apply_ok(s.engine, Action::LinkClips{{s.a, s.sound, s.a}}); }, false, 0},
      {"the transition it has asked for again",
       [](Session& s) { apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"}); }, false, 0},
      {"a speed and another",
       [](Session& s) {
         apply_ok(s.engine, Action::SetClipSpeed{s.c, {2, 1}, false});
         apply_ok(s.engine, Action::SetClipSpeed{s.c, {1, 2}, false});
       },
       true, 2},
      {"the picture linked with another clip",
       [](Session& s) { apply_ok(s.engine, Action::LinkClips{{s.a, s.b}}); }, true, 1},
      {"another kind of transition at the cut",
       [](Session& s) { apply_ok(s.engine, Action::AddTransition{s.a, "wipe_up"}); }, true, 1},
  };
  for (const bool grouped : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (grouped ? ", as one group" : ", one by one"));
      const TempDir temp;
      Session s;
      const uint8_t first = red(s.engine);
      apply_ok(s.engine, Action::LinkClips{{s.a, s.sound}});
      apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"});
      apply_ok(s.engine, Action::SetTransition{s.a, 10});
      apply_ok(s.engine, canvas(3));
      apply_ok(s.engine, canvas(4));
      ASSERT_TRUE(s.engine.undo());
      apply_ok(s.engine, Action::Project{ProjectAction::Save{temp.path() / "p.vantrel"}});
      const vm::Project before = s.project();
      const std::string file = saved_text(s.engine);
      const uint64_t revision = s.engine.revision();
      const std::size_t undo = s.engine.history().undo_len();
      if (grouped) s.engine.begin_group();
      c.edits(s);
      if (grouped) {
        EXPECT_EQ(s.engine.commit_group(), c.changes);
      }
      const std::size_t steps = grouped ? (c.changes ? 1 : 0) : c.alone;
      EXPECT_EQ(s.engine.history().undo_len(), undo + steps);
      if (steps > 0) {
        EXPECT_TRUE(s.engine.has_unsaved_changes());
        EXPECT_EQ(s.engine.history().redo_len(), 0u);
        continue;
      }
      EXPECT_EQ(s.project(), before);
      EXPECT_EQ(saved_text(s.engine), file) << "the link groups keep their numbers";
      EXPECT_EQ(s.engine.revision(), revision);
      EXPECT_FALSE(s.engine.has_unsaved_changes());
      EXPECT_EQ(s.engine.history().redo_len(), 1u) << "the redo line is kept";
      // One undo takes back the step before.
      ASSERT_TRUE(s.engine.undo());
      EXPECT_EQ(red(s.engine), first);
    }
  }
}

// Another kind of transition asked for at a cut keeps the length the user
// gave the one there, fitted to the clips it joins; undo gives the old one
// back.
TEST(EngineGroups, AnotherTransitionAtACutKeepsItsLength) {
  for (const int64_t length : {10, 30, 48}) {
    SCOPED_TRACE(length);
    Session s;
    apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"});
    apply_ok(s.engine, Action::SetTransition{s.a, length});
    const vm::Project before = s.project();
    apply_ok(s.engine, Action::AddTransition{s.a, "slide"});
    const vm::Transition* t = s.project().timeline.track(s.video)->transition_from(s.a);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->transition_id, "slide");
    EXPECT_EQ(t->duration, std::min<int64_t>(length, 48));
    ASSERT_TRUE(s.engine.undo());
    EXPECT_EQ(s.project(), before);
  }
}

TEST(EngineGroups, ANewProjectClosesTheOpenGroup) {
  Engine engine;
  engine.begin_group();
  apply_ok(engine, canvas(1));
  engine.new_project();
  EXPECT_FALSE(engine.history().group_open());
  engine.commit_group();
  EXPECT_EQ(engine.history().undo_len(), 0u);
}

// A history step that cannot run: the clip it names was removed inside an
// open group, out of the history's order.
TEST(EngineMends, FailedUndoKeepsTheEntryAndTheProject) {
  Session s;
  const std::size_t entries = s.engine.history().undo_len();  // the newest adds the title
  s.engine.begin_group();
  apply_ok(s.engine, Action::RemoveClip{s.title});
  const vm::Project before = s.project();
  const uint64_t revision = s.engine.revision();
  vantrel_common::log::Capture log;
  EXPECT_FALSE(s.engine.undo());
  EXPECT_EQ(s.project(), before);
  EXPECT_EQ(s.engine.revision(), revision);
  EXPECT_EQ(s.engine.history().undo_len(), entries);
  EXPECT_TRUE(log.contains("undo failed"));
  // The log names the clip by its number, as the user reads it.
  EXPECT_TRUE(log.contains("unknown clip: " + std::to_string(s.title.value)));
  // Once the clip is back, the same entry runs.
  s.engine.rollback_group();
  EXPECT_TRUE(s.engine.undo());
  EXPECT_EQ(s.project().clip(s.title), nullptr);
}

TEST(EngineMends, CompositeFailingHalfWayLeavesTheProjectAsItWas) {
  for (bool undo : {true, false}) {
    SCOPED_TRACE(undo ? "undo" : "redo");
    Session s;
    // Entry: marker added, then c moved. Its undo removes the marker first,
    // then moves c back, which fails once c is gone.
    s.engine.begin_group();
    apply_ok(s.engine, Action::MoveClip{s.c, s.video, at(300)});
    apply_ok(s.engine, Action::AddMarker{at(7), "m", std::nullopt});
    s.engine.commit_group();
    if (!undo) {
      ASSERT_TRUE(s.engine.undo());
      // Redo adds the marker back only after moving c, which fails.
    }
    const std::size_t undo_len = s.engine.history().undo_len();
    const std::size_t redo_len = s.engine.history().redo_len();
    s.engine.begin_group();
    apply_ok(s.engine, Action::RemoveClip{s.c});
    const vm::Project before = s.project();
    vantrel_common::log::Capture log;
    EXPECT_FALSE(undo ? s.engine.undo() : s.engine.redo());
    EXPECT_EQ(s.project(), before);
    EXPECT_EQ(s.engine.history().undo_len(), undo_len);
    EXPECT_EQ(s.engine.history().redo_len(), redo_len);
    EXPECT_TRUE(log.contains(undo ? "undo failed" : "redo failed"));
  }
}

TEST(EngineMends, UndoStepsThatCannotFinishChangeNothing) {
  struct Case {
    const char* name;
    // The committed edit whose undo is attempted.
    std::function<Action(Session&)> edit;
    // Out of order, inside an open group: what makes that undo fail late.
    // Gets the clip the edit created, if any.
    std::function<Action(Session&, vm::ClipId)> spoil;
  };
  const std::vector<Case> cases = {
      // Reopening the gap moves c, then b cannot be placed: a now covers it.
      {"ripple delete", [](Session& s) { return Action(Action::RippleDelete{s.b}); },
       [](Session& s, vm::ClipId) { return Action(Action::TrimClip{s.a, span(0, 60)}); }},
      // The left part is there, the right part is gone.
      {"split", [](Session& s) { return Action(Action::SplitClip{s.c, at(140)}); },
       [](Session&, vm::ClipId right) { return Action(Action::RemoveClip{right}); }},
      // The removed clip cannot go back: another clip took its place.
      {"remove clip", [](Session& s) { return Action(Action::RemoveClip{s.c}); },
       [](Session& s, vm::ClipId) { return Action(Action::AddClip{s.video, s.media, span(0, 10), at(125)}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    const ActionOutcome done = apply_ok(s.engine, c.edit(s));
    const TC& change = done.as<AO::Edited>().change;
    const vm::ClipId created = change.is<TC::Created>() ? change.as<TC::Created>().clip : vm::ClipId{};
    const std::size_t entries = s.engine.history().undo_len();
    s.engine.begin_group();
    apply_ok(s.engine, c.spoil(s, created));
    const vm::Project before = s.project();
    EXPECT_FALSE(s.engine.undo());
    EXPECT_EQ(s.project(), before);
    EXPECT_EQ(s.engine.history().undo_len(), entries);
    s.engine.rollback_group();
    EXPECT_TRUE(s.engine.undo());
  }
}

TEST(EngineMends, FailedRollbackReturnsToTheStateBeforeTheGroup) {
  Session s;
  // The newest committed entry adds the title; the group adds a marker, moves
  // the title and adds another marker, and then the title's addition is
  // undone under the open group. Rolling back stops at the move, before the
  // first marker is removed.
  const std::size_t entries = s.engine.history().undo_len();
  vm::Project expected = s.project();  // before the group, without the title
  ASSERT_TRUE(expected.remove_clip(s.title));
  s.engine.begin_group();
  apply_ok(s.engine, Action::AddMarker{at(9), "m", std::nullopt});
  apply_ok(s.engine, Action::MoveClip{s.title, s.text, at(200)});
  apply_ok(s.engine, Action::AddMarker{at(11), "n", std::nullopt});
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.project().clip(s.title), nullptr);

  vantrel_common::log::Capture log;
  s.engine.rollback_group();
  EXPECT_TRUE(log.contains("history group rollback failed"));
  EXPECT_TRUE(log.contains(s.title.display()));
  EXPECT_FALSE(s.engine.history().group_open());
  EXPECT_TRUE(s.project().timeline.markers.empty());
  EXPECT_EQ(s.project().clip(s.title), nullptr);
  EXPECT_EQ(s.project(), expected);
  // The history still fits the project: redo puts the title back.
  EXPECT_EQ(s.engine.history().undo_len(), entries - 1);
  ASSERT_TRUE(s.engine.redo());
  EXPECT_NE(s.project().clip(s.title), nullptr);
}

TEST(Engine, SaveWritesTheFileAndMarksTheProjectSaved) {
  const TempDir temp;
  const fs::path& folder = temp.path();
  Session s;
  const fs::path file = folder / "p.vantrel";
  const uint64_t revision = s.engine.revision();
  EXPECT_TRUE(apply_ok(s.engine, Action::Project{ProjectAction::Save{file}}).is<AO::Saved>());
  EXPECT_EQ(s.engine.project_path(), file);
  EXPECT_EQ(s.engine.revision(), revision);
  EXPECT_FALSE(s.engine.has_unsaved_changes());
  auto loaded = vm::persist::load_project(file);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(vm::persist::project_to_text(loaded.value()), saved_text(s.engine));
  // Saving is not an edit: nothing to undo for it.
  EXPECT_EQ(s.engine.history().redo_len(), 0u);
  apply_ok(s.engine, canvas(9));
  EXPECT_TRUE(s.engine.has_unsaved_changes());

  // A path that cannot be written: the system's text, nothing else changes.
  const uint64_t saved = s.engine.saved_revision();
  const std::string error =
      apply_error(s.engine, Action::Project{ProjectAction::Save{folder / "no such folder" / "p.vantrel"}});
  EXPECT_NE(error.find(std::error_code(ENOENT, std::generic_category()).message()), std::string::npos) << error;
  EXPECT_EQ(s.engine.project_path(), file);
  EXPECT_EQ(s.engine.saved_revision(), saved);
  EXPECT_TRUE(s.engine.has_unsaved_changes());
}

TEST(EngineMends, DryRunWritesNoFile) {
  const TempDir temp;
  const fs::path& folder = temp.path();
  Session s;
  const uint64_t saved = s.engine.saved_revision();
  auto outcome = s.engine.dry_run(Action::Project{ProjectAction::Save{folder / "p.vantrel"}});
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_TRUE(outcome.value().is<AO::Saved>());
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(s.engine.project_path());
  EXPECT_EQ(s.engine.saved_revision(), saved);

  auto refused = s.engine.dry_run(Action::Project{ProjectAction::Save{folder / "missing" / "p.vantrel"}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is<EngineError::Io>());

  // An edit in a dry run works on the engine's own project as usual.
  ASSERT_TRUE(s.engine.dry_run(Action::RemoveClip{s.b}));
  EXPECT_EQ(s.project().clip(s.b), nullptr);
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace vantrel_engine::testing
