// The timeline's rules on more of the projects users have: J and L cuts
// retimed, reversed, split in their lead and trimmed; fades at the cuts a
// copy or an insert goes into; tracks added, removed and named; the music
// dragged onto the main track; and a row of edits by the window and the
// assistant undone and redone, then exported. After each step the saved
// file keeps V1 whole and first, every link group playing its sources in
// step, no transition gone without a word, every track's name its own, and
// undo, redo and reopen give the files back.

#include "mixed_pairs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <thread>

namespace journeys {
namespace {

class RuleBreaks2 : public TimelineRules {
 protected:
  // The pairs, with the overlay, the music, the fades and the cut as asked;
  // the order V1, V2, A1, A2.
  void open_mixed(bool overlay, bool music, bool fades, char cut = '-') {
    ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
      if (cut == 'J') make_second_sound_a_jcut(project);
      if (cut == 'L') make_second_sound_an_lcut(project);
      if (cut == 'K') make_third_sound_a_jcut(project);
      json order = json::array({1});
      if (overlay) {
        add_overlay(project);
        order.push_back(3);
      }
      order.push_back(2);
      if (music) {
        add_music(project);
        order.push_back(4);
      }
      if (fades) add_fades(project);
      project["timeline"]["order"] = order;
    }));
    cut_pairs_ = cut != '-';
  }
  // Every rule read from `before` to `after`, the step's words `said`.
  void expect_kept(const json& before, const json& after, const std::string& said, bool in_step = true) {
    expect_rules(after);
    EXPECT_EQ(name_fault(after), "") << said;
    if (in_step) {
      EXPECT_EQ(step_fault(before, after), "") << said;
    }
    EXPECT_EQ(split_source_fault(before, after), "") << said;
    EXPECT_EQ(kept_transitions_fault(before, after, said), "") << said;
    for (const auto& [id, place] : places_of(after)) EXPECT_GE(place[1], 0) << "clip " << id << "; " << said;
  }
  // A transition gone without a word, unless it went with one of its
  // clips to the cut a copy put in (still joining the same two pictures).
  static std::string kept_transitions_fault(const json& before, const json& after, const std::string& said) {
    const std::string lost = lost_transition(before, after, said);
    if (lost.empty()) return "";
    for (const auto& x : transitions_of(before)) {
      bool found = false;
      for (const auto& k : transitions_of(after))
        found |= (k["left"] == x["left"] || k["right"] == x["right"]) && k["duration"] == x["duration"] &&
                 k["transition_id"] == x["transition_id"];
      if (!found && lost.find(x.dump()) != std::string::npos) return lost;
    }
    return "";
  }
  // Why two saved tracks' names read alike ("Video 1" reads as V1, as
  // "V1" does); "" when each reads as its own. A typed name may stay when
  // the tracks before it go.
  static std::string lane_names_fault(const json& project) {
    std::map<std::string, std::string> read;
    for (const auto& t : project["timeline"]["tracks"]) {
      const std::string kind = t.at(1).value("kind", ""), name = t.at(1).value("name", "");
      std::smatch m;
      std::string as = name;
      if (std::regex_match(name, m, std::regex("(Video|Audio|V|A) ?([0-9]+)")) && m[1].str()[0] == kind[0])
        as = std::string(1, kind[0]) + m[2].str();
      if (read.count(as)) return "tracks named '" + read[as] + "' and '" + name + "' both read as " + as;
      read[as] = name;
    }
    return "";
  }
  // The playhead put on tick `tick` by a click on the ruler.
  void playhead_to(double tick) {
    const Rect ruler = app().rect("ruler_pointer_area");
    const auto [x, y] = point_at(0, tick + 0.5);
    (void)y;
    ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
    ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - tick / 30) < 0.04; }))
        << "the playhead is at " << app().text("toolbar_timecode");
  }
  // The notice of a window step, waited for a moment after the change.
  std::string notice_after_change() {
    std::string notice = app().text("passing_notice_text");
    if (notice.empty()) app().wait_for([&] { return !(notice = app().text("passing_notice_text")).empty(); }, 2s);
    return notice;
  }
};

// ---- One step on a mixed project, by the assistant or the window ------------------------

struct Break {
  const char* name;
  char cut = '-';  // '-', 'J' or 'L': clip 2's sound; 'K': clip 3's a J cut
  bool overlay = false, music = false, fades = false;
  std::vector<std::pair<std::string, json>> setup = {};  // a plan of its own first
  std::vector<std::pair<std::string, json>> calls = {};  // the assistant's step
  // Or the window's: the playhead put on a tick, a clip clicked, dragged
  // (to a tick, lanes down) and keys pressed.
  double playhead = -1;
  const char* clip = nullptr;
  double to = -1;
  int lanes = 0;
  std::vector<const char*> keys = {};
  bool link = true;
};

class Breaks : public RuleBreaks2, public ::testing::WithParamInterface<Break> {};

TEST_P(Breaks, KeepTheRules) {
  const Break& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(p.overlay, p.music, p.fades, p.cut));
  if (!p.setup.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(p.setup));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  const json before = read_json(project_);
  std::cout << "before: " << said_ << "V1 " << text_of(spans_of(before, 1)) << "; A1 " << text_of(spans_of(before, 2))
            << "\n";
  ASSERT_NO_FATAL_FAILURE(set_link(p.link));
  std::string words;
  if (!p.calls.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(p.calls));
    words = said_;
  } else {
    if (p.playhead >= 0) {
      ASSERT_NO_FATAL_FAILURE(playhead_to(p.playhead));
    }
    ASSERT_NO_FATAL_FAILURE(select(p.clip));
    if (p.to >= 0) {
      ASSERT_NO_FATAL_FAILURE(drag_clip(p.clip, p.to, p.lanes));
    }
    for (const char* k : p.keys) ASSERT_TRUE(app().key(k));
    if (!changed_or_said(words)) {
      std::cout << "refused: " << words << "\n";
      EXPECT_EQ(saved(), before);
      return;
    }
    ASSERT_NO_FATAL_FAILURE(settle());
    words = notice_after_change();
  }
  const json after = saved();
  std::cout << p.name << ": " << words << "\norder " << after["timeline"]["order"].dump() << "; V1 "
            << text_of(spans_of(after, 1)) << "; A1 " << text_of(spans_of(after, 2)) << "; fades "
            << transitions_of(after).dump() << "\n";
  // With Link off the steps here aim at no pair: every pair stays in step.
  ASSERT_NO_FATAL_FAILURE(expect_kept(before, after, words));
  EXPECT_EQ(lane_names_fault(after), "") << words;
  if (!p.calls.empty()) {
    EXPECT_EQ(unnamed(before, after, words), "") << words;
  }
  if (after == before) {
    EXPECT_NE(words, "") << "nothing changed and nothing was said";
    return;
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const Break kBreaks[] = {
    // A J cut or an L cut retimed or reversed: its sound plays in step with
    // its picture.
    {"JReverse", 'J', false, false, false, {}, {{"set_clip_speed", {{"clip", 2}, {"reversed", true}}}}},
    {"LReverse", 'L', false, false, false, {}, {{"set_clip_speed", {{"clip", 2}, {"reversed", true}}}}},
    {"LDouble", 'L', false, false, false, {}, {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}},
    // A J cut at 2x whose lead (15 source ticks) takes no whole number of
    // ticks: the lead is rounded, the sound in step and ending with its picture.
    {"JDouble", 'J', false, false, false, {}, {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}},
    {"JRamp", 'J', false, false, true, {}, {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}},
    {"LRamp", 'L', false, false, false, {}, {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}},
    {"LHalf", 'L', false, false, false, {}, {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}},
    // A J cut's sound split in its lead, and its head pulled out over the
    // sound before it.
    {"JSplitLead", 'J', false, false, false, {}, {{"split_clip", {{"clip", 5}, {"at", 0.75}}}}},
    {"JSoundHeadOut", 'J', false, false, false, {}, {{"trim_clip", {{"clip", 5}, {"start", 0.25}, {"duration", 1.75}}}}},
    // Tracks added, removed and named: each name its own.
    {"NamesAfterRemove", '-', true, false, false, {{"add_track", {{"kind", "video"}, {"name", ""}}}},
     {{"remove_track", {{"track", 3}}}, {"add_track", {{"kind", "video"}, {"name", ""}}}}},
    {"NamedLikeV2", '-', true, false, false, {}, {{"add_track", {{"kind", "video"}, {"name", "Video 2"}}}}},
    {"AudioNamedLikeA1", '-', false, true, false, {}, {{"add_track", {{"kind", "audio"}, {"name", "Audio 1"}}}}},
    // Inserts at a faded cut and inside a clip.
    {"RippleInsertAtFade", '-', false, false, true, {},
     {{"ripple_insert", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"at", 1}}}}},
    {"AddClipInsideFaded", '-', false, false, true, {},
     {{"add_clip", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"start", 1.5}}}}},
    // The first picture moved up onto the overlay's track.
    {"FirstOntoV2", '-', true, false, true, {}, {{"move_clip", {{"clip", 1}, {"to_track", 3}, {"start", 0}}}}},
    // Window: a J cut with fades deleted before, duplicated, pasted at the
    // end.
    {"JDelFirstFaded", 'J', false, false, true, {}, {}, -1, "1", -1, 0, {"Delete"}},
    {"JDupFaded", 'J', false, false, true, {}, {}, -1, "2", -1, 0, {"Ctrl+D"}},
    {"JPasteEndFaded", 'J', false, false, true, {}, {}, -1, "2", -1, 0, {"Ctrl+C", "End", "Ctrl+V"}},
    // With Link off, the picture before a J cut deleted: the ripple moves
    // the pair whole.
    {"JDelFirstLinkOff", 'J', false, false, false, {}, {}, -1, "1", -1, 0, {"Delete"}, false},
    {"LDupLinkOff", 'L', false, false, false, {}, {}, -1, "1", -1, 0, {"Ctrl+D"}, false},
    // A J cut copied into a faded cut, deleted between fades, its head
    // trimmed in, dragged up onto the overlay's track.
    {"JPasteAtFadedCut", 'J', false, false, true, {}, {}, 60, "2", -1, 0, {"Ctrl+C", "Ctrl+V"}},
    {"JDeleteFaded", 'J', false, false, true, {}, {}, -1, "2", -1, 0, {"Delete"}},
    {"JHeadIn", 'J', false, false, true, {}, {{"trim_clip", {{"clip", 2}, {"start", 1.2}, {"duration", 0.8}}}}},
    {"JPairUpToV2", 'J', true, false, false, {}, {}, -1, "2", 90, -1, {}},
    // Clip 3's sound a J cut under clip 2: clip 2 deleted, duplicated,
    // pasted at the end, slowed, split; clip 1 duplicated.
    {"NextJDelete", 'K', false, false, true, {}, {}, -1, "2", -1, 0, {"Delete"}},
    {"NextJDup", 'K', false, false, true, {}, {}, -1, "2", -1, 0, {"Ctrl+D"}},
    {"NextJPasteEnd", 'K', false, false, false, {}, {}, -1, "2", -1, 0, {"Ctrl+C", "End", "Ctrl+V"}},
    {"NextJSlow", 'K', false, false, false, {}, {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}},
    {"NextJFast", 'K', false, false, false, {}, {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}},
    {"NextJTrimTail", 'K', false, false, false, {}, {{"trim_clip", {{"clip", 2}, {"start", 1}, {"duration", 0.4}}}}},
    {"NextJRemove", 'K', false, false, false, {}, {{"remove_clip", {{"clip", 2}}}}},
    {"NextJSplitDelete", 'K', false, false, false, {}, {{"split_clip", {{"clip", 2}, {"at", 1.8}}}, {"ripple_delete", {{"clip", 2}}}}},
    // Clips moved to new lanes, emptying their own, and a track removed:
    // each track's name reads as its own.
    {"OverlayUpEmptiesV2", '-', true, true, false, {}, {}, -1, "7", 30, -1, {}},
    {"OverlayMoveToNewTool", '-', true, true, false, {{"add_track", {{"kind", "video"}, {"name", ""}}}},
     {{"move_clip", {{"clip", 7}, {"to_track", 5}, {"start", 1}}}}},
    // The assistant's edits aimed at the sound tracks under the Magnet.
    {"ShiftSounds", '-', false, true, false, {}, {{"shift_clips", {{"track", 2}, {"from", 1}, {"delta", 1}}}}},
    {"RippleDeleteSound", '-', false, true, false, {}, {{"ripple_delete", {{"clip", 5}}}}},
    {"RippleInsertMusic", '-', false, true, false, {},
     {{"ripple_insert", {{"track", 4}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"at", 0}}}}},
    {"SoundTailOut", '-', false, true, false, {}, {{"trim_clip", {{"clip", 5}, {"start", 1}, {"duration", 1.5}}}}},
    {"RemoveA1", '-', false, true, false, {}, {{"remove_track", {{"track", 2}}}}},
    {"SoundOntoA2", '-', false, true, false, {}, {{"move_clip", {{"clip", 5}, {"to_track", 4}, {"start", 3}}}}},
    // With A1 locked, the window's copies and deletes on V1.
    {"LockedA1Dup", '-', false, false, false, {{"set_track_locked", {{"track", 2}, {"locked", true}}}}, {}, -1, "2", -1, 0,
     {"Ctrl+D"}},
    {"LockedA1Paste", '-', false, false, false, {{"set_track_locked", {{"track", 2}, {"locked", true}}}}, {}, 30, "1", -1, 0,
     {"Ctrl+C", "Ctrl+V"}},
    {"LockedA1DelFirst", '-', false, false, false, {{"set_track_locked", {{"track", 2}, {"locked", true}}}}, {}, -1, "1", -1,
     0, {"Delete"}},
    // Clips 1 and 3 in one link group, with fades: clip 2 duplicated.
    {"LinkedACDupB", '-', false, false, true, {{"link_clips", {{"clips", json::array({1, 3})}}}}, {}, -1, "2", -1, 0,
     {"Ctrl+D"}},
    // A split asked for at a cut.
    {"LinkedACDupBPlain", '-', false, false, false, {{"link_clips", {{"clips", json::array({1, 3})}}}}, {}, -1, "2", -1, 0,
     {"Ctrl+D"}},
    {"LinkedACPasteB", '-', false, false, false, {{"link_clips", {{"clips", json::array({1, 3})}}}}, {}, 60, "2", -1, 0,
     {"Ctrl+C", "Ctrl+V"}},
    {"SplitAtACut", '-', false, false, true, {}, {{"split_clip", {{"clip", 2}, {"at", 1.0}}}}},
    // Ctrl+B with the playhead over the selected pair's sound but not its
    // picture (a J cut's lead, an L cut's tail): the sound is split.
    {"JSplitInLead", 'J', false, false, false, {}, {}, 22, "2", -1, 0, {"Ctrl+B"}},
    {"LSplitInTail", 'L', false, false, false, {}, {}, 67, "2", -1, 0, {"Ctrl+B"}},
    // A sound dragged to a new lane beside a sound track named "Audio 1"
    // (the music onto V1 or down below A2, emptying A2; a sound with Link
    // off below A2): the new lane reads as no other, not as A1.
    {"MusicDraggedOntoV1", '-', false, true, true, {}, {}, -1, "8", 30, -2, {}},
    {"MusicDownEmptiesA2", '-', true, true, false, {}, {}, -1, "8", 15, 1, {}},
    {"SoundDownLinkOff", '-', true, true, false, {}, {}, -1, "6", 60, 2, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Steps, Breaks, ::testing::ValuesIn(kBreaks),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- Clips 1 and 3 with their sounds in one link group, from the file ------------------------

// Two linked clips on the main track block nothing: with pictures 1 and 3
// and their sounds 4 and 6 in one link group (as a file may hold them),
// clip 2 duplicated, pasted at the cut after it, an insert at that cut,
// deleted: done as without the group, clip 1 and its sound staying, and
// every pair still in step.
struct GroupStep {
  const char* name;
  std::vector<std::pair<std::string, json>> calls = {};
  double playhead = -1;
  std::vector<const char*> keys = {};
};

class LinkedOnTheMainTrack : public RuleBreaks2, public ::testing::WithParamInterface<GroupStep> {};

TEST_P(LinkedOnTheMainTrack, BlocksNothing) {
  const GroupStep& g = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      for (auto& c : t.at(1)["clips"]) {
        const auto id = c.at(0).get<int>();
        if (id == 1 || id == 3 || id == 4 || id == 6) c.at(1)["link"] = 1;
      }
    }
  }));
  const json before = read_json(project_);
  std::string words;
  if (!g.calls.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(g.calls));
    words = said_;
  } else {
    if (g.playhead >= 0) {
      ASSERT_NO_FATAL_FAILURE(playhead_to(g.playhead));
    }
    ASSERT_NO_FATAL_FAILURE(select("2"));
    for (const char* k : g.keys) ASSERT_TRUE(app().key(k));
    ASSERT_TRUE(changed_or_said(words)) << "nothing changed and nothing was said";
    ASSERT_NO_FATAL_FAILURE(settle());
    words = notice_after_change();
  }
  const json after = saved();
  std::cout << g.name << ": " << words << "\nV1 " << text_of(spans_of(after, 1)) << "; A1 " << text_of(spans_of(after, 2))
            << "\n";
  EXPECT_NE(after, before) << "refused: " << words;
  cut_pairs_ = true;  // four clips share a group: each pair is checked below
  expect_rules(after);
  EXPECT_EQ(name_fault(after), "");
  // Clip 1 and its sound stay where they were; 3 and 6 keep together.
  const auto b = places_of(before), a = places_of(after);
  EXPECT_EQ(a.at(1), b.at(1)) << words;
  EXPECT_EQ(a.at(4), b.at(4)) << words;
  if (a.count(3) && a.count(6)) {
    EXPECT_EQ(a.at(3)[1], a.at(6)[1]) << words;
  }
  EXPECT_EQ(sync_fault(before, after).find("clips 3 and 6"), std::string::npos) << sync_fault(before, after);
  if (after != before) {
    ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
  }
}

const GroupStep kGroupSteps[] = {
    {"Delete", {}, -1, {"Delete"}},
    {"Dup", {}, -1, {"Ctrl+D"}},
    {"PasteAtCut", {}, 60, {"Ctrl+C", "Ctrl+V"}},
    {"Insert", {{"ripple_insert", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"at", 2}}}}},
    {"Slow", {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}},
    {"Split", {{"split_clip", {{"clip", 2}, {"at", 1.5}}}}},
};

INSTANTIATE_TEST_SUITE_P(Group, LinkedOnTheMainTrack, ::testing::ValuesIn(kGroupSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The Magnet and Link toggled mid-edit -------------------------------------------------

// With the Magnet off, clip 2's pair (a J cut, with fades) duplicated and
// clip 1 dragged to the end; the Magnet turned on again packs V1 whole with
// every sound in step; two Undos give back the files before.
TEST_F(RuleBreaks2, TheMagnetOffMidEditThenOn) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, true, true, 'J'));
  const json opened = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_magnet(false));
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_NO_FATAL_FAILURE(notice_gone());
  ASSERT_TRUE(app().key("Ctrl+D"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json duplicated = saved();
  std::cout << "Ctrl+D, the Magnet off: " << notice_after_change() << "\nV1 " << text_of(spans_of(duplicated, 1)) << "\nA1 "
            << text_of(spans_of(duplicated, 2)) << "\n";
  EXPECT_EQ(step_fault(opened, duplicated), "");
  ASSERT_NO_FATAL_FAILURE(select("1"));
  ASSERT_NO_FATAL_FAILURE(drag_clip("1", 200));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; })) << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(settle());
  const json dragged = saved();
  std::cout << "dragged: V1 " << text_of(spans_of(dragged, 1)) << "\nA1 " << text_of(spans_of(dragged, 2)) << "\n";
  ASSERT_NO_FATAL_FAILURE(set_magnet(true));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_NO_FATAL_FAILURE(settle());
  const std::string packed_notice = notice_after_change();
  const json packed = saved();
  std::cout << "packed: " << packed_notice << "\nV1 " << text_of(spans_of(packed, 1)) << "\nA1 "
            << text_of(spans_of(packed, 2)) << "\nfades " << transitions_of(packed).dump() << "\n";
  expect_rules(packed);
  EXPECT_EQ(step_fault(dragged, packed), "");
  EXPECT_EQ(name_fault(packed), "");
  for (const auto& [id, place] : places_of(packed)) EXPECT_GE(place[1], 0) << "clip " << id;
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(saved(), dragged);
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(saved(), duplicated);
}

// A pair copied with Link on, then Link turned off and the copy pasted at
// the end: what was copied comes, a pair in step; and a picture copied
// alone with Link off, Link turned on, pasted at the start: the picture
// alone, V1 whole.
TEST_F(RuleBreaks2, LinkToggledBetweenCopyAndPaste) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, true));
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+C"));
  ASSERT_NO_FATAL_FAILURE(set_link(false));
  const json before = read_json(project_);
  ASSERT_TRUE(app().key("End"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json pasted = saved();
  std::cout << "pasted with Link off: " << notice_after_change() << "\nV1 " << text_of(spans_of(pasted, 1)) << "\nA1 "
            << text_of(spans_of(pasted, 2)) << "\n";
  expect_rules(pasted);
  EXPECT_EQ(saved_clips(pasted).size(), saved_clips(before).size() + 2) << "the pair copied did not come whole";
  ASSERT_NO_FATAL_FAILURE(select("3"));
  ASSERT_TRUE(app().key("Ctrl+C"));
  ASSERT_NO_FATAL_FAILURE(set_link(true));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json again = saved();
  std::cout << "pasted with Link on: " << notice_after_change() << "\nV1 " << text_of(spans_of(again, 1)) << "\nA1 "
            << text_of(spans_of(again, 2)) << "\n";
  cut_pairs_ = true;  // the picture pasted alone has no sound
  expect_rules(again);
  EXPECT_EQ(step_fault(pasted, again), "");
  EXPECT_EQ(saved_clips(again).size(), saved_clips(pasted).size() + 1) << "the picture copied alone did not come alone";
}

// ---- A copy of a part edited -------------------------------------------------------------

// Clip 2 retimed as a whole, split at 1.25 s, its right part (clip 7, with
// its sound 8) duplicated by Ctrl+D, and the copy edited by the assistant:
// the original parts and their sounds are saved as they were.
struct CopyEdit {
  const char* name;
  json whole;  // set_clip_speed's arguments for clip 2
  std::vector<std::pair<std::string, json>> edit;  // "copy" stands for the copy's id
};

class CopyEdits : public RuleBreaks2, public ::testing::WithParamInterface<CopyEdit> {};

TEST_P(CopyEdits, LeaveTheOriginal) {
  const CopyEdit& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, false));
  json whole = c.whole;
  whole["clip"] = 2;
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_speed", whole}}));
  const json retimed = saved();
  const auto r = places_of(retimed);
  const double cut = (r.at(2)[1] + r.at(2)[2] / 2.0 + 0.25) / 30;
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 2}, {"at", cut}}}}));
  const json split = saved();
  std::int64_t part = 0;
  for (const auto& [id, place] : places_of(split))
    if (!r.count(id) && place[0] == 1) part = id;
  ASSERT_NE(part, 0) << said_;
  ASSERT_NO_FATAL_FAILURE(select(std::to_string(part)));
  ASSERT_TRUE(app().key("Ctrl+D"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json duplicated = saved();
  std::int64_t copy = 0;
  for (const auto& [id, place] : places_of(duplicated))
    if (!places_of(split).count(id) && place[0] == 1) copy = id;
  ASSERT_NE(copy, 0);
  std::vector<std::pair<std::string, json>> calls = c.edit;
  for (auto& [tool, args] : calls) {
    if (args.value("clip", json()) == "copy") args["clip"] = copy;
  }
  ASSERT_NO_FATAL_FAILURE(plan(calls));
  const json after = saved();
  std::cout << said_ << "V1 " << text_of(spans_of(after, 1)) << "\nA1 " << text_of(spans_of(after, 2)) << "\n";
  const auto clips_of = [](const json& project) {
    std::map<std::int64_t, json> out;
    for (const auto& x : saved_clips(project)) out[x["id"].get<std::int64_t>()] = x;
    return out;
  };
  const auto was = clips_of(duplicated), now = clips_of(after);
  for (const auto& [id, clip] : was) {
    if (id == copy || links_of(duplicated).at(id) == links_of(duplicated).at(copy)) continue;
    json a = now.count(id) ? now.at(id) : json(), b = clip;
    // A ripple may move a clip after the copy; what it plays stays.
    if (a.is_object() && places_of(duplicated).at(id)[1] > places_of(duplicated).at(copy)[1]) {
      a["timeline"].erase("start");
      b["timeline"].erase("start");
    }
    EXPECT_EQ(a, b) << "clip " << id << " changed with its copy's edit: " << said_;
  }
  expect_rules(after);
}

const CopyEdit kCopyEdits[] = {
    {"RevDoubleTrimOut", {{"speed", 2.0}, {"reversed", true}}, {{"trim_clip", {{"clip", "copy"}, {"start", 1.4}, {"duration", 1.0}}}}},
    {"RevDoubleForward", {{"speed", 2.0}, {"reversed", true}}, {{"set_clip_speed", {{"clip", "copy"}, {"reversed", false}}}}},
    {"HalfTrimOut", {{"speed", 0.5}}, {{"trim_clip", {{"clip", "copy"}, {"start", 2.3}, {"duration", 2.0}}}}},
    {"HalfToOne", {{"speed", 0.5}}, {{"set_clip_speed", {{"clip", "copy"}, {"speed", 1.0}}}}},
    {"RevSplitCopy", {{"reversed", true}}, {{"split_clip", {{"clip", "copy"}, {"at", 2.5}}}}},
};

INSTANTIATE_TEST_SUITE_P(Copies, CopyEdits, ::testing::ValuesIn(kCopyEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Keys after a box closes ---------------------------------------------------------------

// The export box closed by its Done button, then a refused paste's notice,
// then the Save As box cancelled: after each, Delete, Ctrl+D and Ctrl+Z on
// the timeline work without a click elsewhere first.
TEST_F(RuleBreaks2, KeysWorkAfterEachBoxCloses) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, true));
  ASSERT_NO_FATAL_FAILURE(select("2"));
  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(root_ / "out" / "keys.mp4", 0, rgb));
  ASSERT_TRUE(app().click("ExportCloseButton"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ExportDialog"); }));
  const std::size_t clips = clip_count();
  ASSERT_TRUE(app().key("Ctrl+D"));
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == clips + 2; }, 5s))
      << "Ctrl+D after the export box closed did nothing: " << app().text("passing_notice_text");
  ASSERT_TRUE(app().key("Ctrl+Z"));
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == clips; }, 5s)) << "Ctrl+Z after the export box did nothing";
  // Save As opened and cancelled by Escape.
  ASSERT_TRUE(app().key("Ctrl+Shift+S"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().dialog_key("Escape"));
  std::this_thread::sleep_for(500ms);
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().key("Delete"));
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == clips - 2; }, 5s))
      << "Delete after the Save As box closed did nothing: " << app().text("passing_notice_text");
  const json after = saved();
  expect_rules(after);
}

// ---- A J cut's sound split in its lead, and a J cut ramped -----------------------------------

// Clip 2's sound (clip 5, a J cut: its lead from 0.5 s, its picture from
// 1 s) split at 0.75 s, inside its lead, by the assistant (false) or by
// Ctrl+B on the clicked sound (true): the part that plays under the picture
// stays in the picture's link group, so a ripple before the pair (clip 1
// deleted) takes it along in step.
class LeadSplits : public RuleBreaks2, public ::testing::WithParamInterface<bool> {};

TEST_P(LeadSplits, KeepTheSoundWithItsPicture) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, false, 'J'));
  if (GetParam()) {
    ASSERT_NO_FATAL_FAILURE(playhead_to(22));
    ASSERT_NO_FATAL_FAILURE(select("5"));
    ASSERT_TRUE(app().key("Ctrl+B"));
    std::string notice;
    ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
    ASSERT_NO_FATAL_FAILURE(settle());
  } else {
    ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 5}, {"at", 0.75}}}}));
  }
  const json split = saved();
  std::cout << said_ << "V1 " << text_of(spans_of(split, 1)) << "\nA1 " << text_of(spans_of(split, 2)) << "\n";
  // The sound under the middle of picture 2.
  const auto under = [](const json& project, std::int64_t tick) {
    for (const auto& s : spans_of(project, 2))
      if (s.start <= tick && tick < s.start + s.duration) return s;
    return Span{};
  };
  const auto picture = [](const json& project) {
    for (const auto& s : spans_of(project, 1))
      if (s.id == 2) return s;
    return Span{};
  };
  const Span p = picture(split), s = under(split, p.start + p.duration / 2);
  EXPECT_EQ(s.link, p.link) << "the sound under picture 2 (clip " << s.id << ") left its link group: A1 "
                            << text_of(spans_of(split, 2));
  ASSERT_NO_FATAL_FAILURE(plan({{"ripple_delete", {{"clip", 1}}}}));
  const json after = saved();
  std::cout << said_ << "V1 " << text_of(spans_of(after, 1)) << "\nA1 " << text_of(spans_of(after, 2)) << "\n";
  const Span p2 = picture(after), s2 = under(after, p2.start + p2.duration / 2);
  const auto offsets = source_offsets(after);
  ASSERT_TRUE(offsets.count(p2.id));
  ASSERT_TRUE(offsets.count(s2.id)) << "no sound under picture 2: A1 " << text_of(spans_of(after, 2));
  EXPECT_EQ(offsets.at(s2.id), offsets.at(p2.id))
      << "the sound under picture 2 (clip " << s2.id << ") plays out of step with it: " << said_;
}

INSTANTIATE_TEST_SUITE_P(Splits, LeadSplits, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ByTheKeys" : "ByTheTool"); });

// A J cut (clip 2's sound from 0.5 s, its picture from 1 s, both ending at
// 2 s on the same source tick) given the montage ramp: the sound still ends
// with its picture, on the same source tick.
TEST_F(RuleBreaks2, ARampedJCutEndsWithItsPicture) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, false, 'J'));
  ASSERT_NO_FATAL_FAILURE(plan({{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}));
  const json after = saved();
  std::cout << said_ << "V1 " << text_of(spans_of(after, 1)) << "\nA1 " << text_of(spans_of(after, 2)) << "\n";
  const auto places = places_of(after);
  EXPECT_EQ(places.at(5)[1] + places.at(5)[2], places.at(2)[1] + places.at(2)[2])
      << "the sound ends at " << places.at(5)[1] + places.at(5)[2] << ", its picture at "
      << places.at(2)[1] + places.at(2)[2] << ": " << said_;
  expect_rules(after);
}

// ---- A copy pasted into another project ----------------------------------------------------

// A clip of the mixed project (the overlay, the music, a ramped pair, a
// reversed pair) copied, another project at the same rate opened (V1 of two
// clips, other media, no other track) and Ctrl+V pressed with the playhead
// at `at`: V1 stays its main track and whole, the copy is the clip (speed,
// direction, ramp, transform), every pair pasted plays in step, every track
// its own name.
struct CrossPaste {
  const char* name;
  const char* clip;
  std::vector<std::pair<std::string, json>> setup = {};
  double at = 0;  // the playhead, in ticks
};

class CrossPastes : public RuleBreaks2, public ::testing::WithParamInterface<CrossPaste> {};

TEST_P(CrossPastes, KeepTheRules) {
  const CrossPaste& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(true, true, false));
  if (!p.setup.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(p.setup));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  const json source = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select(p.clip));
  ASSERT_TRUE(app().key("Ctrl+C"));
  const fs::path other_media = root_ / "media" / "other.mp4";
  ASSERT_NO_FATAL_FAILURE(make_clip(other_media, 2));
  const fs::path other = root_ / "projects" / "Other.vantrel";
  write_project(other, "Other", other_media, 2);
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(other));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false && clip_count() == 2; }));
  project_ = other;
  ASSERT_NO_FATAL_FAILURE(save());
  const json before = read_json(project_);
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_NO_FATAL_FAILURE(playhead_to(p.at));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  if (!changed_or_said(notice)) {
    std::cout << "refused: " << notice << "\n";
    return;
  }
  ASSERT_NO_FATAL_FAILURE(settle());
  notice = notice_after_change();
  const json after = saved();
  std::cout << p.name << ": " << notice << "\norder " << after["timeline"]["order"].dump() << "\n";
  for (const auto& t : after["timeline"]["tracks"])
    std::cout << "  track " << t.at(0) << " " << t.at(1).value("kind", "") << " '" << t.at(1).value("name", "") << "': "
              << text_of(spans_of(after, t.at(0).get<int>())) << "\n";
  const auto pictures = tracks_of_kind(after, "Video");
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.front(), 1) << "V1 is no longer the main track: " << after["timeline"]["order"].dump();
  EXPECT_EQ(main_track_fault(after, 1), "") << notice;
  EXPECT_EQ(name_fault(after), "") << notice;
  EXPECT_EQ(transition_fault(after), "") << notice;
  // The copies keep what the clips were: every field but the id, the place
  // and the link group.
  const auto clips_of = [](const json& project) {
    std::map<std::int64_t, json> out;
    for (const auto& c : saved_clips(project)) out[c["id"].get<std::int64_t>()] = c;
    return out;
  };
  const auto was = clips_of(source), had = clips_of(before), now = clips_of(after);
  const auto strip = [](json c) {
    for (const char* k : {"id", "timeline", "link"}) c.erase(k);
    c["content"].erase("Media");
    return c;
  };
  std::set<std::int64_t> copied{std::stoll(p.clip)};
  const auto links = links_of(source);
  if (!links.at(std::stoll(p.clip)).is_null()) {
    for (const auto& [id, g] : links)
      if (g == links.at(std::stoll(p.clip))) copied.insert(id);
  }
  std::size_t pasted = 0;
  for (const auto& [id, c] : now) {
    if (had.count(id)) continue;
    ++pasted;
    bool matched = false;
    for (std::int64_t o : copied) {
      const json& w = was.at(o);
      matched |= strip(c) == strip(w) && c["timeline"]["duration"] == w["timeline"]["duration"] &&
                 c["content"]["Media"]["source"] == w["content"]["Media"]["source"];
    }
    EXPECT_TRUE(matched) << "the pasted clip " << c.dump() << " is none of the clips copied";
  }
  EXPECT_EQ(pasted, copied.size()) << "not every clip copied was pasted: " << notice;
  EXPECT_EQ(step_fault(source, after), "");
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const CrossPaste kCrossPastes[] = {
    {"Overlay", "7"},
    {"OverlayMid", "7", {}, 45},
    {"Music", "8"},
    {"MusicAtCut", "8", {}, 30},
    {"RampedPair", "2", {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}, 30},
    {"ReversedPair", "2", {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}, {"reversed", true}}}}, 30},
    {"PairInsideAClip", "2", {}, 45},
};

INSTANTIATE_TEST_SUITE_P(Other, CrossPastes, ::testing::ValuesIn(kCrossPastes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A row of edits undone, redone and exported ------------------------------------------

// The pairs with a J cut, the overlay, the music and fades, edited in a row
// by the window and the assistant (clip 3 slowed, clip 2 duplicated, clip 1
// split, clip 4's sound deleted with Link off, clip 2 rippled out): each
// step keeps the rules; Undo back through all of them (keys and toolbar in
// turn) gives each file back exactly, Redo forward each result; an edit after
// two undos leaves nothing to redo; the export shows no black picture on the
// main track.
TEST_F(RuleBreaks2, ARowUndoneRedoneAndExported) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(true, true, true, 'J'));
  std::vector<json> states{read_json(project_)};
  std::vector<std::string> words{""};
  const auto record = [&](const std::string& w) {
    states.push_back(saved());
    words.push_back(w);
    std::cout << "step " << states.size() - 1 << ": " << w << "\n  V1 " << text_of(spans_of(states.back(), 1))
              << "\n  A1 " << text_of(spans_of(states.back(), 2)) << "\n  fades " << transitions_of(states.back()).dump()
              << "\n";
    expect_kept(states[states.size() - 2], states.back(), w);
  };
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_speed", {{"clip", 3}, {"speed", 0.5}}}}));
  ASSERT_NO_FATAL_FAILURE(record(said_));
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().key("Ctrl+D"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_NO_FATAL_FAILURE(record(notice_after_change()));
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 1}, {"at", 0.5}}}}));
  ASSERT_NO_FATAL_FAILURE(record(said_));
  ASSERT_NO_FATAL_FAILURE(set_link(false));
  ASSERT_NO_FATAL_FAILURE(select("4"));
  ASSERT_NO_FATAL_FAILURE(notice_gone());
  ASSERT_TRUE(app().key("Delete"));
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_NO_FATAL_FAILURE(record(notice_after_change()));
  ASSERT_NO_FATAL_FAILURE(set_link(true));
  ASSERT_NO_FATAL_FAILURE(plan({{"ripple_delete", {{"clip", 2}}}}));
  ASSERT_NO_FATAL_FAILURE(record(said_));
  const std::size_t last = states.size() - 1;
  for (std::size_t i = last; i > 0; --i) {
    if (i % 2) {
      ASSERT_TRUE(app().key("Ctrl+Z"));
    } else {
      ASSERT_TRUE(app().click("toolbar_undo"));
    }
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(saved(), states[i - 1]) << "undo of step " << i << " (" << words[i] << ")";
  }
  for (std::size_t i = 1; i <= last; ++i) {
    if (i % 2) {
      ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
    } else {
      ASSERT_TRUE(app().click("toolbar_redo"));
    }
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(saved(), states[i]) << "redo of step " << i << " (" << words[i] << ")";
  }
  // Two undone, then a new edit: nothing is left to redo.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(app().click("toolbar_undo"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  ASSERT_EQ(read_json(project_), states[last - 2]);
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_speed", {{"clip", 10}, {"speed", 2.0}}}}));
  const json sped = saved();
  expect_kept(states[last - 2], sped, said_);
  ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
  std::this_thread::sleep_for(1s);
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(app().global("Session", "dirty"), false) << "a redo after a new edit changed the project";
  EXPECT_EQ(saved(), sped);
  // The export: no black picture where V1 has clips.
  std::int64_t end = 0;
  for (const auto& s : spans_of(sped, 1)) end = std::max(end, s.start + s.duration);
  const fs::path file = root_ / "out" / "row.mp4";
  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(file, 0, rgb));
  int status = 1;
  const std::string frames = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", file.string(),
                                          "-vf", "scale=64:36", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                                         &status);
  ASSERT_EQ(status, 0);
  const std::size_t size = 64 * 36 * 3, count = frames.size() / size;
  std::vector<std::size_t> black;
  for (std::size_t i = 0; i < count && i < static_cast<std::size_t>(end); ++i) {
    if (dark(box_colour(frames.substr(i * size, size), 64, 36, {0.3, 0.3, 0.7, 0.7}))) black.push_back(i);
  }
  EXPECT_TRUE(black.empty()) << black.size() << " black pictures, the first at " << black.front();
}

}  // namespace
}  // namespace journeys
