// The timeline's rules on paths the other rounds leave out: the assistant's
// ripple tools inside a clip, over a J or L cut and with Link off; clips
// linked across tracks shifted, inserted before and dragged; clips dragged
// across track kinds; J and L cuts copied at a cut; parts given back their
// speed and direction; a copy pasted after its original changed, into a
// project that holds its media, and edited; splits compared in the export;
// plans that change nothing. After each step the saved file keeps V1 whole
// and first, every link group playing its sources in step, no transition
// gone or shortened without a word, every track's name its own, and undo,
// redo and reopen give the files back.

#include "mixed_pairs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

namespace journeys {
namespace {

class RuleBreaks4 : public MixedPairs {
 protected:
  // Every rule read from `before` to `after`, the step's words `said`.
  void expect_kept(const json& before, const json& after, const std::string& said, bool in_step = true) {
    expect_rules(after);
    EXPECT_EQ(name_fault(after), "") << said;
    if (in_step) {
      EXPECT_EQ(step_fault(before, after), "") << said;
    }
    EXPECT_EQ(split_source_fault(before, after), "") << said;
    EXPECT_EQ(kept_transitions_fault(before, after, said), "") << said;
    EXPECT_EQ(unsaid_shortening(before, after, said), "") << said;
    for (const auto& [id, place] : places_of(after)) EXPECT_GE(place[1], 0) << "clip " << id << "; " << said;
  }
  // A transition that an edit made shorter without a word of its new
  // length ("0.20 s"); "" when each one shortened is said.
  static std::string unsaid_shortening(const json& before, const json& after, const std::string& said) {
    const json was = transitions_of(before);
    for (const auto& x : transitions_of(after)) {
      for (const auto& w : was) {
        if (w["transition_id"] != x["transition_id"] || (w["left"] != x["left"] && w["right"] != x["right"])) continue;
        if (x["duration"].get<std::int64_t>() >= w["duration"].get<std::int64_t>()) continue;
        char length[32];
        std::snprintf(length, sizeof length, "%.2f", x["duration"].get<double>() / 30);
        if (said.find(std::string(length) + " s") == std::string::npos && said.find(std::string(length) + "s") == std::string::npos)
          return "the transition " + w.dump() + " is now " + x.dump() + ", and its " + length + " s is not said";
      }
    }
    return "";
  }
};

// Cross Fades between the sounds of A1 (track 2): 4 into 5 and 5 into 6.
void add_sound_fades(json& project) {
  for (auto& t : project["timeline"]["tracks"]) {
    if (t.at(0) != 2) continue;
    t.at(1)["transitions"] = json::array({{{"left", 4}, {"right", 5}, {"transition_id", "crossfade"}, {"duration", 10}},
                                          {{"left", 5}, {"right", 6}, {"transition_id", "crossfade"}, {"duration", 10}}});
  }
}

// ---- One step on a mixed project, by the assistant or the window ------------------------

struct Step {
  const char* name;
  char cut = '-';  // '-', 'J' or 'L': clip 2's sound; 'K': clip 3's a J cut
  bool overlay = false, music = false, fades = false, sound_fades = false;
  std::vector<std::pair<std::string, json>> setup = {};  // a plan of its own first
  std::vector<std::pair<std::string, json>> calls = {};  // the assistant's step
  // Or the window's: the playhead put on a tick, a clip clicked (and one
  // more with Shift), dragged (to a tick, lanes down) and keys pressed.
  double playhead = -1;
  const char* clip = nullptr;
  const char* also = nullptr;
  double to = -1;
  int lanes = 0;
  std::vector<const char*> keys = {};
  bool link = true;
  // The Magnet off for the step and on after it: the pack is part of it.
  bool magnet_cycle = false;
  // The step gives back what the setup changed: the file is the one opened.
  bool back_to_opened = false;
  // Every link group keeps its clips as far apart as they were.
  bool offsets = false;
  // Link groups of more than a pair: each picture keeps its own sound's
  // place beside it, whatever the group's other clips do.
  bool group = false;
};

class Steps4 : public RuleBreaks4, public ::testing::WithParamInterface<Step> {};

TEST_P(Steps4, KeepTheRules) {
  const Step& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(p.overlay, p.music, p.fades, p.cut, [&](json& project) {
    if (p.sound_fades) add_sound_fades(project);
  }));
  const json opened = read_json(project_);
  if (!p.setup.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(p.setup));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  const json before = read_json(project_);
  std::cout << "before: " << said_ << "V1 " << text_of(spans_of(before, 1)) << "; A1 " << text_of(spans_of(before, 2))
            << "; fades " << transitions_of(before).dump() << "\n";
  ASSERT_NO_FATAL_FAILURE(set_link(p.link));
  if (p.magnet_cycle) {
    ASSERT_NO_FATAL_FAILURE(set_magnet(false));
  }
  std::string words;
  if (!p.calls.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(p.calls));
    words = said_;
  } else {
    if (p.playhead >= 0) {
      ASSERT_NO_FATAL_FAILURE(playhead_to(p.playhead));
    }
    ASSERT_NO_FATAL_FAILURE(select(p.clip));
    if (p.also) {
      ASSERT_NO_FATAL_FAILURE(add_to_selection(p.also));
    }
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
  if (p.magnet_cycle) {
    // The Magnet turned on again packs V1, or stays off and says why.
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_TRUE(app().click("toolbar_magnet"));
    std::string notice;
    app().wait_for([&] {
      if (const std::string now = app().text("passing_notice_text"); !now.empty()) notice = now;
      return app().global("TimelineState", "magnet_enabled") == true || app().shown("error_ok") || !notice.empty();
    }, 10s);
    ASSERT_NO_FATAL_FAILURE(settle());
    if (notice.empty()) notice = notice_after_change();
    if (app().shown("error_ok")) notice += " [note] " + app().global("Session", "notice_message").dump();
    words += " | " + notice;
    if (app().global("TimelineState", "magnet_enabled") != true) {
      std::cout << "the Magnet stays off: " << words << "\n";
      EXPECT_NE(notice, "") << "the Magnet stayed off and nothing was said";
      return;
    }
  }
  const json after = saved();
  std::cout << p.name << ": " << words << "\norder " << after["timeline"]["order"].dump() << "; fades "
            << transitions_of(after).dump() << "\n";
  for (const auto& t : after["timeline"]["tracks"])
    std::cout << "track " << t.at(0) << " " << t.at(1).value("name", "") << ": "
              << text_of(spans_of(after, t.at(0).get<int>())) << "\n";
  if (p.group) cut_pairs_ = true;
  ASSERT_NO_FATAL_FAILURE(expect_kept(before, after, words, !p.group));
  if (p.group) {
    const auto b = places_of(before), a = places_of(after);
    for (std::int64_t n = 1; n <= 3; ++n) {
      if (!a.count(n) || !a.count(n + 3)) continue;
      EXPECT_EQ(a.at(n)[1] - a.at(n + 3)[1], b.at(n)[1] - b.at(n + 3)[1]) << "picture " << n << " left its sound; " << words;
    }
  }
  EXPECT_EQ(lane_names_fault(after), "") << words;
  if (!p.calls.empty()) {
    EXPECT_EQ(unnamed(before, after, words), "") << words;
    // A call that did other than asked is no "already as asked".
    EXPECT_FALSE(words.find("already was as asked") != std::string::npos && words.find("(asked for") != std::string::npos)
        << words;
  }
  if (p.offsets) {
    EXPECT_EQ(link_offset_fault(before, after), "") << words;
  }
  if (p.back_to_opened) {
    // The pictures come back as they were; a sound cut to keep in step
    // (said) may stay shorter.
    const auto main_of = [](const json& project) {
      for (const auto& t : project["timeline"]["tracks"])
        if (t.at(0) == 1) return t.at(1)["clips"];
      return json();
    };
    EXPECT_EQ(main_of(after), main_of(opened)) << "given back, the pictures differ: " << words;
  }
  if (after == before) {
    EXPECT_NE(words, "") << "nothing changed and nothing was said";
    return;
  }
  if (p.magnet_cycle) return;  // two steps
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

json insert_at(int track, double at, double duration = 0.5, double from = 0) {
  return {{"track", track}, {"media", 1}, {"source_start", from}, {"source_duration", duration}, {"at", at}};
}

const Step kSteps[] = {
    // The assistant's ripple tools inside a clip, at J and L cuts, with Link
    // off, past the media, on other tracks, with the Magnet off and on again.
    {.name = "InsertInsideClip", .calls = {{"ripple_insert", insert_at(1, 1.5)}}},
    {.name = "InsertInsideClipFaded", .fades = true, .calls = {{"ripple_insert", insert_at(1, 1.5)}}},
    {.name = "InsertLinkOff", .sound_fades = true, .calls = {{"ripple_insert", insert_at(1, 1)}}, .link = false},
    {.name = "InsertAtStartLinkOff", .calls = {{"ripple_insert", insert_at(1, 0)}}, .link = false},
    {.name = "JInsertAtCut", .cut = 'J', .calls = {{"ripple_insert", insert_at(1, 1)}}},
    {.name = "JInsertAtCutLinkOff", .cut = 'J', .calls = {{"ripple_insert", insert_at(1, 1)}}, .link = false},
    {.name = "JInsertOnA1", .cut = 'J', .calls = {{"ripple_insert", insert_at(2, 1)}}},
    {.name = "JInsertInLead", .cut = 'J', .calls = {{"ripple_insert", insert_at(1, 0.75)}}},
    {.name = "LInsertAtCut", .cut = 'L', .calls = {{"ripple_insert", insert_at(1, 2)}}},
    {.name = "LInsertInTail", .cut = 'L', .calls = {{"ripple_insert", insert_at(1, 2.25)}}},
    {.name = "KInsertAtCut", .cut = 'K', .calls = {{"ripple_insert", insert_at(1, 2)}}},
    {.name = "KInsertLinkOff", .cut = 'K', .calls = {{"ripple_insert", insert_at(1, 2)}}, .link = false},
    {.name = "InsertPastMedia", .calls = {{"ripple_insert", insert_at(1, 1, 1, 3.5)}}},
    {.name = "InsertOnOverlay", .overlay = true, .calls = {{"ripple_insert", insert_at(3, 0)}}},
    {.name = "InsertOnMusic", .music = true, .calls = {{"ripple_insert", insert_at(4, 0)}}},
    {.name = "InsertMagnetOff", .calls = {{"ripple_insert", insert_at(1, 1.5)}}, .magnet_cycle = true},
    {.name = "ShiftV1BackLinkOff", .calls = {{"shift_clips", {{"track", 1}, {"from", 1}, {"delta", -0.5}}}}, .link = false},
    {.name = "ShiftV1OnLinkOff", .calls = {{"shift_clips", {{"track", 1}, {"from", 1}, {"delta", 0.5}}}}, .link = false},
    {.name = "ShiftA1Back", .calls = {{"shift_clips", {{"track", 2}, {"from", 1}, {"delta", -0.5}}}}},
    {.name = "ShiftA1BackLinkOff", .calls = {{"shift_clips", {{"track", 2}, {"from", 1}, {"delta", -0.5}}}}, .link = false},
    {.name = "ShiftZero", .calls = {{"shift_clips", {{"track", 1}, {"from", 1}, {"delta", 0}}}}},
    {.name = "JShiftA1Lead", .cut = 'J', .calls = {{"shift_clips", {{"track", 2}, {"from", 0.5}, {"delta", 0.5}}}}},
    {.name = "ShiftOverlay", .overlay = true, .calls = {{"shift_clips", {{"track", 3}, {"from", 0}, {"delta", 1}}}}},
    {.name = "ShiftV1MagnetOff", .calls = {{"shift_clips", {{"track", 1}, {"from", 1}, {"delta", 1}}}}, .magnet_cycle = true},
    {.name = "RippleDeleteJSoundLinkOff", .cut = 'J', .calls = {{"ripple_delete", {{"clip", 5}}}}, .link = false},
    {.name = "RippleDeleteLPictureLinkOff", .cut = 'L', .calls = {{"ripple_delete", {{"clip", 2}}}}, .link = false},
    // Parts given back their speed and direction.
    {.name = "JRevDoubleBack", .cut = 'J', .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}, {"reversed", true}}}},
     .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 1.0}, {"reversed", false}}}}, .back_to_opened = true},
    {.name = "LRampBack", .cut = 'L', .setup = {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}},
     .calls = {{"set_speed_curve", {{"clip", 2}}}}, .back_to_opened = true},
    {.name = "LHalfBack", .cut = 'L', .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}},
     .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 1.0}}}}, .back_to_opened = true},
    {.name = "KTripleBack", .cut = 'K', .setup = {{"set_clip_speed", {{"clip", 3}, {"speed", 3.0}}}},
     .calls = {{"set_clip_speed", {{"clip", 3}, {"speed", 1.0}}}}, .back_to_opened = true},
    {.name = "FadedDoubleBack", .fades = true, .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}},
     .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 1.0}}}}},
    {.name = "FadedRevBack", .fades = true, .setup = {{"set_clip_speed", {{"clip", 2}, {"reversed", true}}}},
     .calls = {{"set_clip_speed", {{"clip", 2}, {"reversed", false}}}}, .back_to_opened = true},
    {.name = "JSoundDoubleBack", .cut = 'J', .setup = {{"set_clip_speed", {{"clip", 5}, {"speed", 2.0}}}},
     .calls = {{"set_clip_speed", {{"clip", 5}, {"speed", 1.0}}}}, .back_to_opened = true},
    // The window: drags across track kinds, J and L cuts copied at a cut and
    // pasted at the ends, a J cut's picture deleted with Link off.
    {.name = "PictureDownLinkOff", .clip = "2", .to = 30, .lanes = 1, .link = false},
    {.name = "JPictureDownOntoA1", .cut = 'J', .clip = "2", .to = 30, .lanes = 1},
    {.name = "OverlayDownOntoA1", .overlay = true, .clip = "7", .to = 90, .lanes = 2},
    {.name = "LPasteAtCut", .cut = 'L', .fades = true, .playhead = 30, .clip = "2", .keys = {"Ctrl+C", "Ctrl+V"}},
    {.name = "KPasteAtCut", .cut = 'K', .playhead = 30, .clip = "3", .keys = {"Ctrl+C", "Ctrl+V"}},
    {.name = "KDupThird", .cut = 'K', .fades = true, .clip = "3", .keys = {"Ctrl+D"}},
    {.name = "JSoundCopyEnd", .cut = 'J', .clip = "5", .keys = {"Ctrl+C", "End", "Ctrl+V"}},
    {.name = "LSoundCopyStart", .cut = 'L', .clip = "5", .keys = {"Ctrl+C", "Home", "Ctrl+V"}},
    {.name = "JDeleteLinkOffPack", .cut = 'J', .clip = "2", .keys = {"Delete"}, .link = false},
    {.name = "JTwoDup", .cut = 'J', .clip = "2", .also = "3", .keys = {"Ctrl+D"}},
    {.name = "LTwoPasteStart", .cut = 'L', .clip = "1", .also = "2", .keys = {"Ctrl+C", "Home", "Ctrl+V"}},
    {.name = "JCutPasteMid", .cut = 'J', .playhead = 75, .clip = "2", .keys = {"Ctrl+C", "Ctrl+V"}},
    // With Link off a picture copied alone and pasted at a cut: the pairs
    // after it move whole.
    {.name = "LinkOffPasteAtCut", .playhead = 30, .clip = "2", .keys = {"Ctrl+C", "Ctrl+V"}, .link = false},
    {.name = "JLinkOffPasteAtCut", .cut = 'J', .playhead = 30, .clip = "3", .keys = {"Ctrl+C", "Ctrl+V"}, .link = false},
    {.name = "LLinkOffPasteAtCut", .cut = 'L', .playhead = 60, .clip = "1", .keys = {"Ctrl+C", "Ctrl+V"}, .link = false},
    // Pictures 1 and 2 with their sounds in one group: a copy pasted into
    // the group's cut, an insert there, clip 3 moved in there.
    {.name = "GroupPasteInside", .setup = {{"link_clips", {{"clips", json::array({1, 2, 4, 5})}}}}, .playhead = 30,
     .clip = "3", .keys = {"Ctrl+C", "Ctrl+V"}, .group = true},
    {.name = "GroupInsertInside", .setup = {{"link_clips", {{"clips", json::array({1, 2, 4, 5})}}}},
     .calls = {{"ripple_insert", insert_at(1, 1)}}, .group = true},
    {.name = "GroupMoveInside", .setup = {{"link_clips", {{"clips", json::array({1, 2, 4, 5})}}}},
     .calls = {{"move_clip", {{"clip", 3}, {"to_track", 1}, {"start", 1}}}}, .group = true},
    {.name = "GroupDragInside", .setup = {{"link_clips", {{"clips", json::array({1, 2, 4, 5})}}}}, .clip = "3", .to = 28, .group = true},
    {.name = "GroupDupLast", .setup = {{"link_clips", {{"clips", json::array({1, 2, 4, 5})}}}}, .clip = "3", .keys = {"Ctrl+D"}, .group = true},
    // Fades: the first picture dragged to the end, the middle moved first.
    {.name = "FadedFirstToEnd", .fades = true, .clip = "1", .to = 90},
    {.name = "FadedMiddleFirst", .fades = true, .calls = {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 0}}}}},
    {.name = "FadedInsertAtSecondCut", .fades = true, .calls = {{"ripple_insert", insert_at(1, 2)}}},
    // The Magnet off, an L cut's picture deleted with Link off, the Magnet on.
    {.name = "LDeleteLinkOffPack", .cut = 'L', .clip = "2", .keys = {"Delete"}, .link = false, .magnet_cycle = true},
    {.name = "DragLinkOffPack", .clip = "2", .to = 120, .link = false, .magnet_cycle = true},
    // Plans that build on what they make.
    {.name = "InsertThenFast", .calls = {{"ripple_insert", insert_at(1, 1)}, {"set_clip_speed", {{"clip", 7}, {"speed", 2.0}}}}},
    {.name = "InsertFadeThenFast", .calls = {{"ripple_insert", insert_at(1, 1)}, {"add_transition", {{"clip", 1}, {"transition", "crossfade"}}},
                                             {"set_transition", {{"clip", 1}, {"seconds", 0.4}}},
                                             {"set_clip_speed", {{"clip", 7}, {"speed", 4.0}}}}},
    {.name = "InsertThenRippleOut", .calls = {{"ripple_insert", insert_at(1, 1)}, {"ripple_delete", {{"clip", 7}}}}},
    // Clips linked across tracks (the overlay to a picture of V1, a sound to
    // another pair's picture, the music to clip 1) moved, retimed, shifted,
    // trimmed: together, or refused with the reason.
    {.name = "LinkOverlayMoveOn", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({3, 7})}}}},
     .calls = {{"move_clip", {{"clip", 7}, {"to_track", 3}, {"start", 0}}}}},
    {.name = "LinkOverlayFast", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({2, 7})}}}},
     .calls = {{"set_clip_speed", {{"clip", 7}, {"speed", 2.0}}}}},
    {.name = "LinkOverlayShiftMid", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({2, 7})}}}},
     .calls = {{"shift_clips", {{"track", 3}, {"from", 0}, {"delta", -0.5}}}}, .offsets = true},
    {.name = "LinkSoundShiftBack", .setup = {{"link_clips", {{"clips", json::array({1, 6})}}}},
     .calls = {{"shift_clips", {{"track", 2}, {"from", 1.5}, {"delta", -0.5}}}}, .offsets = true, .group = true},
    // Fades on both sides of a clip made shorter than them.
    {.name = "FadedFourTimes", .fades = true, .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 4.0}}}}},
    {.name = "FadedTrimShort", .fades = true, .calls = {{"trim_clip", {{"clip", 2}, {"start", 1.3}, {"duration", 0.2}}}}},
    {.name = "FadedSplitTool", .fades = true, .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}},
     .calls = {{"split_clip", {{"clip", 2}, {"at", 1.3}}}}},
    {.name = "FadedCtrlBPlain", .fades = true, .playhead = 38, .clip = "2", .keys = {"Ctrl+B"}},
    {.name = "FadedBullet", .fades = true, .calls = {{"set_speed_curve", {{"clip", 2}, {"preset", "bullet"}}}}},
    // The overlay alone dragged to the start.
    {.name = "OverlayDragToStart", .overlay = true, .clip = "7", .to = 0},
    {.name = "LinkMusicTrim", .music = true, .setup = {{"link_clips", {{"clips", json::array({1, 8})}}}},
     .calls = {{"trim_clip", {{"clip", 8}, {"start", 0.5}, {"duration", 1}}}}, .group = true},
    // Ctrl+B in a 2x clip between two fades shortens both, and says both.
    {.name = "FadedCtrlB", .fades = true, .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}, .playhead = 39,
     .clip = "2", .keys = {"Ctrl+B"}},
    // The overlay linked to clip 1 moved before it, by the assistant or by a
    // drag, or dragged a little later: clip 1 can go neither way, and the
    // move is refused with why.
    {.name = "LinkOverlayMoveBack", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({1, 7})}}}},
     .calls = {{"move_clip", {{"clip", 7}, {"to_track", 3}, {"start", 0}}}}},
    {.name = "LinkOverlayDragBack", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({1, 7})}}}}, .clip = "7",
     .to = 0},
    {.name = "LinkOverlayDragLater", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({1, 7})}}}}, .clip = "7",
     .to = 45, .offsets = true},
};

INSTANTIATE_TEST_SUITE_P(Round4, Steps4, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// Steps that break a rule today.
const Step kFaultSteps[] = {
    // The overlay linked to a picture of V1, shifted or pushed by an insert on
    // V2: the picture stays, the group comes apart in silence.
    {.name = "LinkOverlayShiftOn", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({1, 7})}}}},
     .calls = {{"shift_clips", {{"track", 3}, {"from", 0}, {"delta", 0.5}}}}, .offsets = true},
    {.name = "LinkOverlayShiftBack", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({1, 7})}}}},
     .calls = {{"shift_clips", {{"track", 3}, {"from", 0}, {"delta", -0.5}}}}, .offsets = true},
    {.name = "LinkOverlayRippleInsert", .overlay = true, .setup = {{"link_clips", {{"clips", json::array({3, 7})}}}},
     .calls = {{"ripple_insert", insert_at(3, 0)}}, .offsets = true},
};

INSTANTIATE_TEST_SUITE_P(DISABLED_Faults, Steps4, ::testing::ValuesIn(kFaultSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A plan that changes nothing --------------------------------------------------------

struct Noop {
  const char* name;
  std::vector<std::pair<std::string, json>> calls;
  bool fades = false;
};

class Noops4 : public RuleBreaks4, public ::testing::WithParamInterface<Noop> {};

// After a split (one undo step), a plan that asks for what the project
// already is: the line says nothing changed (or why it cannot be done),
// nothing is applied, and one Undo takes back the split.
TEST_P(Noops4, AddNoUndoStep) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(true, true, GetParam().fades));
  const json opened = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 3}, {"at", 2.5}}}}));
  const json split = saved();
  ASSERT_NE(split, opened);
  ASSERT_NO_FATAL_FAILURE(plan(GetParam().calls));
  std::cout << said_;
  EXPECT_EQ(said_.find("applied:"), std::string::npos) << said_;
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(read_json(project_), split) << said_;
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  EXPECT_EQ(saved(), opened) << "one Undo did not take back the split: " << said_;
}

const Noop kNoops[] = {
    {"UnmuteUnmuted", {{"set_track_muted", {{"track", 2}, {"muted", false}}}}},
    {"ShowShown", {{"set_track_enabled", {{"track", 1}, {"enabled", true}}}}},
    {"CanvasItHas", {{"set_canvas", {{"aspect", "auto"}}}}},
    {"NoCrop", {{"set_clip_crop", {{"clip", 2}, {"left", 0}, {"right", 0}, {"top", 0}, {"bottom", 0}}}}},
    {"DenoiseOff", {{"set_denoise", {{"clip", 2}, {"denoise", false}}}}},
    {"PitchKept", {{"set_clip_pitch", {{"clip", 2}, {"preserve_pitch", true}}}}},
    {"OpacityConstant", {{"set_param_constant", {{"clip", 2}, {"param", "opacity"}, {"value", 1.0}}}}},
    {"NoFadesIn", {{"set_clip_audio", {{"clip", 5}, {"fade_in", 0}, {"fade_out", 0}}}}},
    {"SoundToItsPlace", {{"move_clip", {{"clip", 5}, {"to_track", 2}, {"start", 1}}}}},
    {"ShiftByZero", {{"shift_clips", {{"track", 1}, {"from", 1}, {"delta", 0}}}}},
    {"SplitAtItsStart", {{"split_clip", {{"clip", 2}, {"at", 1}}}}},
    {"RemoveNoTransition", {{"remove_transition", {{"clip", 2}}}}},
    {"TimeNoTransition", {{"set_transition", {{"clip", 2}, {"seconds", 0.3}}}}},
    {"LinkMusicAlone", {{"link_clips", {{"clips", json::array({8})}}}}},
    {"TrimSoundToItsRange", {{"trim_clip", {{"clip", 5}, {"start", 1}, {"duration", 1}}}}},
};

INSTANTIATE_TEST_SUITE_P(Round4, Noops4, ::testing::ValuesIn(kNoops),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- The clipboard and the clip it was copied from ------------------------------------------

// Every field of a clip but its id, its place and its link group.
json clip_body(json c) {
  for (const char* k : {"id", "link"}) c.erase(k);
  c["timeline"].erase("start");
  return c;
}
std::map<std::int64_t, json> clips_by_id(const json& project) {
  std::map<std::int64_t, json> out;
  for (const auto& c : saved_clips(project)) out[c["id"].get<std::int64_t>()] = c;
  return out;
}

// Clip 2's pair copied, then clip 2 changed by the assistant (sped up,
// scaled, its sound louder) before Ctrl+V at the end: what comes is what was
// copied, not the clip as it is now.
TEST_F(RuleBreaks4, APasteIsWhatWasCopiedNotWhatTheOriginalBecame) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, false));
  const json copied = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+C"));
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_transform", {{"clip", 2}, {"scale", 0.5}}},
                                {"set_clip_audio", {{"clip", 5}, {"volume", 2.0}}},
                                {"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}));
  const json before = saved();
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_TRUE(app().key("End"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << said_ << "V1 " << text_of(spans_of(after, 1)) << "\nA1 " << text_of(spans_of(after, 2)) << "\n";
  const auto was = clips_by_id(copied), had = clips_by_id(before), now = clips_by_id(after);
  std::size_t pasted = 0;
  for (const auto& [id, c] : now) {
    if (had.count(id)) continue;
    ++pasted;
    const bool as_copied = clip_body(c) == clip_body(was.at(2)) || clip_body(c) == clip_body(was.at(5));
    EXPECT_TRUE(as_copied) << "the pasted clip " << c.dump() << " is not what was copied";
  }
  EXPECT_EQ(pasted, 2u);
  expect_rules(after);
}

// Clip 2's pair copied, another project holding the same media file opened
// and the copy pasted at its end twice: the copies play that media, which
// the pool holds once.
TEST_F(RuleBreaks4, APasteIntoAProjectWithItsMediaAddsItOnce) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, false));
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+C"));
  const fs::path other = root_ / "projects" / "Other.vantrel";
  write_project(other, "Other", clip_, 2);
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(other));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false && clip_count() == 2; }));
  project_ = other;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
    ASSERT_TRUE(app().key("End"));
    const std::size_t clips = clip_count();
    ASSERT_TRUE(app().key("Ctrl+V"));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == clips + 2; })) << app().text("passing_notice_text");
    ASSERT_NO_FATAL_FAILURE(settle());
  }
  const json after = saved();
  std::cout << "media " << after["media"].dump() << "\n";
  EXPECT_EQ(after["media"].size(), 1u) << "the pool holds the one file more than once: " << after["media"].dump();
  for (const auto& c : saved_clips(after)) EXPECT_EQ(c["content"]["Media"]["media"], 1) << c.dump();
  cut_pairs_ = true;  // the clips of the file opened have no sound
  expect_rules(after);
}

// Clip 2's pair copied, the project closed to the home screen and another
// opened from there: the copy pastes with its media.
TEST_F(RuleBreaks4, TheClipboardOutlivesTheHomeScreen) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, false));
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+C"));
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  const fs::path other_media = root_ / "media" / "other.mp4";
  ASSERT_NO_FATAL_FAILURE(make_clip(other_media, 2));
  const fs::path other = root_ / "projects" / "Other.vantrel";
  write_project(other, "Other", other_media, 2);
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(other));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false && clip_count() == 2; }));
  project_ = other;
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_TRUE(app().key("End"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << "media " << after["media"].dump() << "\nV1 " << text_of(spans_of(after, 1)) << "\n";
  EXPECT_EQ(saved_clips(after).size(), 4u) << notice;
  bool has = false;
  for (const auto& m : after["media"]) has |= m.at(1)["path"] == clip_.string();
  EXPECT_TRUE(has) << "the copy came without its media: " << after["media"].dump();
  cut_pairs_ = true;
  expect_rules(after);
}




// ---- A copy edited leaves its original ------------------------------------------------------

// Clip 2 given a blur, an opacity animation and a quieter sound, duplicated
// by Ctrl+D (or copied and pasted at the end), and the copy edited by the
// assistant: clip 2 and its sound are saved as they were.
struct CopyChange {
  const char* name;
  std::vector<std::pair<std::string, json>> edit;  // "copy" stands for the copy's picture, "sound" its sound
  bool paste = false;
};

class CopyChanges : public RuleBreaks4, public ::testing::WithParamInterface<CopyChange> {};

TEST_P(CopyChanges, LeaveTheOriginal) {
  const CopyChange& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, false));
  ASSERT_NO_FATAL_FAILURE(plan({{"add_effect", {{"clip", 2}, {"effect", "gaussian_blur"}}},
                                {"set_param_keyframe", {{"clip", 2}, {"param", "opacity"}, {"at", 1.2}, {"value", 0.5}}},
                                {"set_param_keyframe", {{"clip", 2}, {"param", "opacity"}, {"at", 1.8}, {"value", 1.0}}},
                                {"set_clip_audio", {{"clip", 5}, {"volume", 0.5}, {"fade_in", 0.2}}}}));
  const json dressed = saved();
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  if (c.paste) {
    ASSERT_TRUE(app().key("Ctrl+C"));
    ASSERT_TRUE(app().key("End"));
    ASSERT_TRUE(app().key("Ctrl+V"));
  } else {
    ASSERT_TRUE(app().key("Ctrl+D"));
  }
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json copied = saved();
  std::int64_t copy = 0, sound = 0;
  for (const auto& [id, place] : places_of(copied)) {
    if (places_of(dressed).count(id)) continue;
    (place[0] == 1 ? copy : sound) = id;
  }
  ASSERT_NE(copy, 0);
  ASSERT_NE(sound, 0);
  const auto was = clips_by_id(copied);
  EXPECT_EQ(clip_body(was.at(copy)), clip_body(was.at(2))) << "the copy is not the clip";
  std::vector<std::pair<std::string, json>> calls = c.edit;
  for (auto& [tool, args] : calls) {
    if (args.value("clip", json()) == "copy") args["clip"] = copy;
    if (args.value("clip", json()) == "sound") args["clip"] = sound;
  }
  ASSERT_NO_FATAL_FAILURE(plan(calls));
  const json after = saved();
  std::cout << said_;
  const auto now = clips_by_id(after);
  for (const std::int64_t id : {2, 5}) {
    ASSERT_TRUE(now.count(id));
    EXPECT_EQ(clip_body(now.at(id)), clip_body(was.at(id))) << "clip " << id << " changed with its copy's edit: " << said_;
  }
  EXPECT_NE(clip_body(now.at(copy)).dump() + clip_body(now.at(sound)).dump(),
            clip_body(was.at(copy)).dump() + clip_body(was.at(sound)).dump())
      << "the copy's edit changed nothing: " << said_;
}

const CopyChange kCopyChanges[] = {
    {"BlurRadius", {{"set_effect_param", {{"clip", "copy"}, {"index", 0}, {"param", "radius"}, {"value", 12.0}}}}},
    {"BlurRemoved", {{"remove_effect", {{"clip", "copy"}, {"index", 0}}}}},
    {"KeyMoved", {{"set_param_keyframe", {{"clip", "copy"}, {"param", "opacity"}, {"at", 2.3}, {"value", 0.2}}}}},
    {"KeyRemovedPasted", {{"remove_param_keyframe", {{"clip", "copy"}, {"param", "opacity"}, {"at", 3.2}}}}, true},
    {"OpacityConstant", {{"set_param_constant", {{"clip", "copy"}, {"param", "opacity"}, {"value", 0.7}}}}},
    {"SoundLouder", {{"set_clip_audio", {{"clip", "sound"}, {"volume", 1.5}, {"fade_in", 0}}}}},
    {"CropPasted", {{"set_clip_crop", {{"clip", "copy"}, {"left", 0.1}, {"flip_h", true}}}}, true},
    {"SecondBlur", {{"add_effect", {{"clip", "copy"}, {"effect", "vignette"}}}}},
};

INSTANTIATE_TEST_SUITE_P(Round4, CopyChanges, ::testing::ValuesIn(kCopyChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The main track removed ---------------------------------------------------------------

// V1 removed by the assistant's remove_track while the overlay (clip 7 from
// 1 s) is on V2: the picture track left first is the main track, and under
// the Magnet it has no gap (no black before the overlay), or the Magnet is
// off and that is said.
TEST_F(RuleBreaks4, RemovingTheMainTrackLeavesNoHoleUnderTheMagnet) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(true, false, false));
  ASSERT_NO_FATAL_FAILURE(plan({{"remove_track", {{"track", 1}}}}));
  const json after = saved();
  std::cout << said_ << "order " << after["timeline"]["order"].dump() << "\n";
  const auto pictures = tracks_of_kind(after, "Video");
  ASSERT_FALSE(pictures.empty()) << said_;
  ASSERT_NO_FATAL_FAILURE(settle());
  const bool magnet = app().global("TimelineState", "magnet_enabled") == true;
  std::cout << "V" << pictures.front() << " " << text_of(spans_of(after, pictures.front())) << "; Magnet "
            << (magnet ? "on" : "off") << "\n";
  if (magnet) {
    EXPECT_EQ(main_track_fault(after, pictures.front()), "")
        << "the Magnet is on over a main track with a gap; the plan said:\n" << said_;
  } else {
    const json note = app().global("Session", "notice_message");
    const std::string said = app().text("passing_notice_text") + (note.is_string() ? note.get<std::string>() : "");
    std::cout << "the Magnet is off: " << said << "\n";
    EXPECT_NE(said, "") << "the Magnet went off without a word";
  }
}

// ---- A split keeps what plays -------------------------------------------------------------

// A moving pattern with a tone, 4 s at 30 fps: every picture differs from
// the next.
class PlayedSplits4 : public RuleBreaks4 {
 protected:
  void open_pattern(char cut, bool fades) {
    const fs::path media = root_ / "media" / "pattern.mp4";
    int status = 1;
    const std::string out = run_command(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:d=4:r=30",
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-c:v", "libx264", "-preset", "ultrafast",
         "-threads", "1", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-fflags", "+bitexact", media.string()},
        &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, fades, cut, [&](json& project) {
      json& pool = project["media"].at(0).at(1);
      pool["path"] = media.string();
      pool["width"] = 320;
      pool["height"] = 180;
    }));
  }
  // What the project plays, by its export through the export dialog: every
  // picture at 64 x 36 and the sound as 48 kHz mono floats.
  void exported(const std::string& name, std::string& pictures, std::string& sound) {
    const fs::path file = root_ / "out" / name;
    std::string rgb;
    ASSERT_NO_FATAL_FAILURE(export_and_read_frame(file, 0, rgb));
    ASSERT_TRUE(app().click("ExportCloseButton"));
    ASSERT_TRUE(app().wait_for([&] { return !app().shown("ExportDialog"); }));
    int status = 1;
    pictures = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", file.string(), "-vf",
                            "scale=64:36", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                           &status);
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(pictures.empty()) << "no picture in " << file;
    sound = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", file.string(), "-vn", "-ac",
                         "1", "-ar", "48000", "-f", "f32le", "-"},
                        &status);
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(sound.empty()) << "no sound in " << file;
  }
  // Why the export `after` does not play as `before` did: a picture apart
  // (by more than the encoder's rounding) or a sample apart; "" when it
  // does.
  static std::string played_fault(const std::string& pictures_before, const std::string& pictures_after,
                                  const std::string& sound_before, const std::string& sound_after) {
    const std::size_t size = 64 * 36 * 3;
    std::string out;
    if (pictures_before.size() != pictures_after.size() || pictures_before.size() % size != 0)
      return "the export has " + std::to_string(pictures_after.size() / size) + " pictures where it had " +
             std::to_string(pictures_before.size() / size);
    for (std::size_t i = 0; i * size < pictures_before.size(); ++i) {
      double mean = 0;
      for (std::size_t k = i * size; k < (i + 1) * size; ++k)
        mean += std::abs(int(std::uint8_t(pictures_before[k])) - int(std::uint8_t(pictures_after[k])));
      mean /= double(size);
      if (mean >= 2.0) {
        out += "the picture at frame " + std::to_string(i) + " changed (by " + std::to_string(mean) + "); ";
        break;
      }
    }
    if (sound_before.size() != sound_after.size())
      return out + "the sound has " + std::to_string(sound_after.size() / 4) + " samples where it had " +
             std::to_string(sound_before.size() / 4);
    float worst = 0;
    std::size_t first = 0, at = 0;
    for (std::size_t i = 0; i + 4 <= sound_before.size(); i += 4) {
      float a = 0, b = 0;
      std::memcpy(&a, sound_before.data() + i, 4);
      std::memcpy(&b, sound_after.data() + i, 4);
      if (std::fabs(a - b) > 1e-3f && first == 0) first = i / 4;
      if (std::fabs(a - b) > worst) {
        worst = std::fabs(a - b);
        at = i / 4;
      }
    }
    if (first != 0)
      out += "the sound changed from sample " + std::to_string(first) + " (" + std::to_string(double(first) / 48000.0) +
             " s), by up to " + std::to_string(worst) + " at " + std::to_string(double(at) / 48000.0) + " s";
    return out;
  }
};

struct PlayedSplit {
  const char* name;
  char cut = '-';
  bool fades = false;
  std::vector<std::pair<std::string, json>> setup = {};
  double seek = 40;             // the split's tick
  const char* clip = "2";       // the clip selected for Ctrl+B
  bool by_tool = false;         // split_clip on `clip` instead
};

class PlayedSplitRows : public PlayedSplits4, public ::testing::WithParamInterface<PlayedSplit> {};

// Clip 2 (retimed, ramped, faded, a J cut as the row says) split at tick
// `seek` by Ctrl+B or by the assistant: the export plays every picture and
// every sample as it did before the split.
TEST_P(PlayedSplitRows, KeepWhatPlays) {
  const PlayedSplit& r = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pattern(r.cut, r.fades));
  if (!r.setup.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(r.setup));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  const json before = read_json(project_);
  std::cout << "before: " << said_ << "V1 " << text_of(spans_of(before, 1)) << "; A1 " << text_of(spans_of(before, 2))
            << "\n";
  std::string pictures, sound;
  ASSERT_NO_FATAL_FAILURE(exported("before.mp4", pictures, sound));
  const std::size_t clips = clip_count();
  std::string words;
  if (r.by_tool) {
    ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", std::stoi(r.clip)}, {"at", r.seek / 30}}}}));
    words = said_;
  } else {
    ASSERT_NO_FATAL_FAILURE(playhead_to(r.seek));
    ASSERT_NO_FATAL_FAILURE(select(r.clip));
    ASSERT_TRUE(app().key("Ctrl+B"));
  }
  ASSERT_TRUE(app().wait_for([&] { return clip_count() > clips; })) << "no split: " << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(settle());
  if (words.empty()) words = notice_after_change();
  const json after = saved();
  std::cout << r.name << ": " << words << "\nV1 " << text_of(spans_of(after, 1)) << "; A1 " << text_of(spans_of(after, 2))
            << "; fades " << transitions_of(before).dump() << " then " << transitions_of(after).dump() << "\n";
  expect_rules(after);
  std::string pictures_now, sound_now;
  ASSERT_NO_FATAL_FAILURE(exported("after.mp4", pictures_now, sound_now));
  EXPECT_EQ(played_fault(pictures, pictures_now, sound, sound_now), "") << words;
}

const PlayedSplit kPlayedSplits[] = {
    {.name = "Plain"},
    {.name = "Double", .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}, .seek = 37},
    {.name = "DoubleTool", .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}, .seek = 37, .by_tool = true},
    {.name = "Half", .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}, .seek = 55},
    {.name = "Reversed", .setup = {{"set_clip_speed", {{"clip", 2}, {"reversed", true}}}}},
    {.name = "DoubleReversed", .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}, {"reversed", true}}}}, .seek = 37},
    {.name = "Ramp", .setup = {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}, .seek = 41},
    {.name = "RampTool", .setup = {{"set_speed_curve", {{"clip", 2}, {"preset", "hero"}}}}, .seek = 41, .by_tool = true},
    {.name = "Faded", .fades = true},
    {.name = "FadedRamp", .fades = true, .setup = {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}, .seek = 41},
    {.name = "JPicture", .cut = 'J'},
    {.name = "JLead", .cut = 'J', .seek = 22, .clip = "5"},
    {.name = "JDoubleLead", .cut = 'J', .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}, .seek = 26, .clip = "5"},
    {.name = "LTail", .cut = 'L', .seek = 67, .clip = "5"},
    {.name = "LDouble", .cut = 'L', .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}, .seek = 38},
};

INSTANTIATE_TEST_SUITE_P(Round4, PlayedSplitRows, ::testing::ValuesIn(kPlayedSplits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journeys
