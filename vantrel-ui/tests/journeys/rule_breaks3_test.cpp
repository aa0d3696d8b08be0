// The timeline's rules on the paths next to the latest changes: pictures
// deleted together with Link off (their sounds sent aside with their fades),
// J and L cuts split, retimed and ramped, parts of retimed clips split, the
// Magnet's pack over a J cut, tracks named as the program names them, a plan
// that changes nothing, and the keys after a box closes. After each step the
// saved file keeps V1 whole and first, every link group playing its sources
// in step, no transition gone without a word, every track's name its own,
// and undo, redo and reopen give the files back.

#include "mixed_pairs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <thread>

namespace journeys {
namespace {

class RuleBreaks3 : public MixedPairs {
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
    for (const auto& [id, place] : places_of(after)) EXPECT_GE(place[1], 0) << "clip " << id << "; " << said;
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
  // more with Ctrl), dragged (to a tick, lanes down) and keys pressed.
  double playhead = -1;
  const char* clip = nullptr;
  const char* also = nullptr;
  double to = -1;
  int lanes = 0;
  std::vector<const char*> keys = {};
  bool link = true;
  // The Magnet turned off before the window's step and on after it: the
  // pack is part of the step.
  bool magnet_cycle = false;
  bool short_names = false;  // the tracks named V1, A1, ...
};

// Each track named as the program names its lanes: V1, V2 / A1, A2 by
// place in the order.
void name_lanes_short(json& project) {
  std::map<std::string, int> seen;
  std::map<int, std::string> name;
  for (const auto& id : project["timeline"]["order"]) {
    for (const auto& t : project["timeline"]["tracks"]) {
      if (t.at(0) != id) continue;
      const std::string kind = t.at(1).value("kind", "");
      name[id.get<int>()] = std::string(1, kind[0]) + std::to_string(++seen[kind]);
    }
  }
  for (auto& t : project["timeline"]["tracks"]) t.at(1)["name"] = name[t.at(0).get<int>()];
}

class Steps3 : public RuleBreaks3, public ::testing::WithParamInterface<Step> {};

TEST_P(Steps3, KeepTheRules) {
  const Step& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      open_mixed(p.overlay, p.music, p.fades, p.cut, [&](json& project) {
        if (p.sound_fades) add_sound_fades(project);
        if (p.short_names) {
          json order = json::array({1});
          if (p.overlay) order.push_back(3);
          order.push_back(2);
          if (p.music) order.push_back(4);
          project["timeline"]["order"] = order;
          name_lanes_short(project);
        }
      }));
  if (!p.setup.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(p.setup));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  const json before = read_json(project_);
  std::cout << "before: " << said_ << "V1 " << text_of(spans_of(before, 1)) << "; A1 " << text_of(spans_of(before, 2))
            << "; fades " << transitions_of(before).dump() << "\n";
  ASSERT_NO_FATAL_FAILURE(set_link(p.link));
  std::string words;
  if (!p.calls.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(p.calls));
    words = said_;
  } else {
    if (p.magnet_cycle) {
      ASSERT_NO_FATAL_FAILURE(set_magnet(false));
    }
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
    if (p.magnet_cycle) {
      ASSERT_NO_FATAL_FAILURE(save());
      ASSERT_NO_FATAL_FAILURE(set_magnet(true));
      ASSERT_NO_FATAL_FAILURE(settle());
      words += " | " + notice_after_change();
    }
  }
  const json after = saved();
  std::cout << p.name << ": " << words << "\norder " << after["timeline"]["order"].dump() << "; V1 "
            << text_of(spans_of(after, 1)) << "; A1 " << text_of(spans_of(after, 2)) << "; fades "
            << transitions_of(after).dump() << "\n";
  for (const auto& t : after["timeline"]["tracks"])
    std::cout << "track " << t.at(0) << " " << t.at(1).value("name", "") << ": " << text_of(spans_of(after, t.at(0).get<int>()))
              << "\n";
  ASSERT_NO_FATAL_FAILURE(expect_kept(before, after, words));
  EXPECT_EQ(lane_names_fault(after), "") << words;
  if (!p.calls.empty()) {
    EXPECT_EQ(unnamed(before, after, words), "") << words;
  }
  if (after == before) {
    EXPECT_NE(words, "") << "nothing changed and nothing was said";
    return;
  }
  if (p.magnet_cycle) return;  // two steps: undone one by one elsewhere
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const Step kSteps[] = {
    // With Link off, pictures deleted together: their sounds go aside, the
    // fades between them with them.
    {.name = "TwoPicturesLinkOff", .sound_fades = true, .clip = "2", .also = "3", .keys = {"Delete"}, .link = false},
    {.name = "FirstTwoLinkOff", .sound_fades = true, .clip = "1", .also = "2", .keys = {"Delete"}, .link = false},
    {.name = "TwoPicturesLinkOffFaded", .fades = true, .sound_fades = true, .clip = "2", .also = "3", .keys = {"Delete"},
     .link = false},
    {.name = "FirstAndLastLinkOff", .sound_fades = true, .clip = "1", .also = "3", .keys = {"Delete"}, .link = false},
    {.name = "TwoPairsLinkOn", .fades = true, .sound_fades = true, .clip = "2", .also = "3", .keys = {"Delete"}},
    {.name = "TwoPicturesDupLinkOff", .sound_fades = true, .clip = "1", .also = "2", .keys = {"Ctrl+D"}, .link = false},
    // An L cut's sound split in its tail, then a ripple before the pair.
    {.name = "LSplitTailThenRipple", .cut = 'L', .setup = {{"split_clip", {{"clip", 5}, {"at", 2.25}}}},
     .calls = {{"ripple_delete", {{"clip", 1}}}}},
    {.name = "JSplitLeadThenRipple", .cut = 'J', .setup = {{"split_clip", {{"clip", 5}, {"at", 0.6}}}},
     .calls = {{"ripple_delete", {{"clip", 1}}}}},
    {.name = "JSplitUnderPicture", .cut = 'J', .calls = {{"split_clip", {{"clip", 5}, {"at", 1.5}}}}},
    // Ctrl+B over both of a J cut's clips, and over its lead with Link off.
    {.name = "JCtrlBOverBoth", .cut = 'J', .playhead = 45, .clip = "2", .keys = {"Ctrl+B"}},
    {.name = "LCtrlBOverBoth", .cut = 'L', .playhead = 45, .clip = "2", .keys = {"Ctrl+B"}},
    // J and L cuts at other speeds.
    {.name = "JTriple", .cut = 'J', .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 3.0}}}}},
    {.name = "JOneAndHalf", .cut = 'J', .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 1.5}}}}},
    {.name = "JThreeQuarter", .cut = 'J', .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 0.75}}}}},
    {.name = "LTriple", .cut = 'L', .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 3.0}}}}},
    {.name = "JSoundDouble", .cut = 'J', .calls = {{"set_clip_speed", {{"clip", 5}, {"speed", 2.0}}}}},
    {.name = "JDoubleThenBack", .cut = 'J', .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}},
     .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 1.0}}}}},
    // A ramp on a J cut cleared, and a ramp on a J cut with fades.
    {.name = "JRampCleared", .cut = 'J', .setup = {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}},
     .calls = {{"set_speed_curve", {{"clip", 2}, {"preset", "none"}}}}},
    {.name = "KRamp", .cut = 'K', .calls = {{"set_speed_curve", {{"clip", 3}, {"preset", "montage"}}}}},
    {.name = "JRampOnSound", .cut = 'J', .calls = {{"set_speed_curve", {{"clip", 5}, {"preset", "montage"}}}}},
    // Parts of sped-up or trimmed clips split, by the keys and the tool.
    {.name = "SplitFastTrimmedKeys", .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}},
                                               {"trim_clip", {{"clip", 2}, {"start", 1.1}, {"duration", 0.3}}}},
     .playhead = 34, .clip = "2", .keys = {"Ctrl+B"}},
    {.name = "SplitSlowTool", .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}},
     .calls = {{"split_clip", {{"clip", 2}, {"at", 1.7}}}}},
    {.name = "SplitReversedFastKeys", .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}, {"reversed", true}}}},
     .playhead = 37, .clip = "2", .keys = {"Ctrl+B"}},
    {.name = "SplitPartAgain", .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}, {"split_clip", {{"clip", 2}, {"at", 1.25}}}},
     .calls = {{"split_clip", {{"clip", 2}, {"at", 1.1}}}}},
    // The Magnet off for a delete before a J cut under the next clip, on
    // again: the pack cuts the lead in step.
    {.name = "KDeleteThenPack", .cut = 'K', .clip = "2", .keys = {"Delete"}, .magnet_cycle = true},
    {.name = "JDeleteFirstThenPack", .cut = 'J', .clip = "1", .keys = {"Delete"}, .magnet_cycle = true},
    {.name = "JDragFirstToEndThenPack", .cut = 'J', .clip = "1", .to = 120, .magnet_cycle = true},
    // Two faded pairs sent up together onto V2, dragged to the end together,
    // and their sounds dragged onto A2.
    {.name = "TwoFadedUpLinkOn", .overlay = true, .fades = true, .clip = "2", .also = "3", .to = 120, .lanes = -1,
     .short_names = true},
    {.name = "TwoFadedToTheEnd", .fades = true, .sound_fades = true, .clip = "1", .also = "2", .to = 60},
    {.name = "TwoPairsOntoA2", .overlay = true, .music = true, .sound_fades = true, .clip = "5", .also = "6", .to = 90,
     .lanes = 1, .short_names = true},
    {.name = "LRampFaded", .cut = 'L', .fades = true, .calls = {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}},
    {.name = "JDoubleReversed", .cut = 'J', .calls = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}, {"reversed", true}}}}},
    {.name = "JSoundDupLinkOff", .cut = 'J', .clip = "5", .keys = {"Ctrl+D"}, .link = false},
    {.name = "JDupAtDouble", .cut = 'J', .fades = true, .setup = {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}},
     .clip = "2", .keys = {"Ctrl+D"}},
    // Names the program gives typed by the assistant.
    {.name = "TypedV2ThenNew", .calls = {{"add_track", {{"kind", "video"}, {"name", "V2"}}}, {"add_track", {{"kind", "video"}, {"name", ""}}}}},
    {.name = "TypedV3ThenNew", .calls = {{"add_track", {{"kind", "video"}, {"name", "V3"}}}, {"add_track", {{"kind", "video"}, {"name", ""}}}}},
    {.name = "TypedA2ThenNew", .calls = {{"add_track", {{"kind", "audio"}, {"name", "A2"}}}, {"add_track", {{"kind", "audio"}, {"name", ""}}}}},
    // Tracks named as the program names them, one typed among them.
    {.name = "ShortTypedV3Below", .overlay = true, .calls = {{"add_track", {{"kind", "video"}, {"name", "V3"}, {"index", 0}}}},
     .short_names = true},
    {.name = "ShortTypedV2", .calls = {{"add_track", {{"kind", "video"}, {"name", "V2"}}}}, .short_names = true},
    {.name = "ShortTypedA1", .calls = {{"add_track", {{"kind", "audio"}, {"name", "A1"}}}}, .short_names = true},
    {.name = "ShortTypedA3ThenNew", .music = true,
     .calls = {{"add_track", {{"kind", "audio"}, {"name", "A3"}}}, {"add_track", {{"kind", "audio"}, {"name", ""}}}},
     .short_names = true},
    {.name = "ShortTypedV2OnAudio", .overlay = true, .calls = {{"add_track", {{"kind", "audio"}, {"name", "V2"}}}},
     .short_names = true},
    {.name = "ShortTypedV3ThenRemoveV2", .overlay = true,
     .setup = {{"add_track", {{"kind", "video"}, {"name", "V3"}}}}, .calls = {{"remove_track", {{"track", 3}}}},
     .short_names = true},
    {.name = "ShortTypedV3ThenOverlayUp", .overlay = true, .setup = {{"add_track", {{"kind", "video"}, {"name", "V3"}}}},
     .clip = "7", .to = 30, .lanes = -2, .short_names = true},
    {.name = "ShortMusicDownEmptiesA2", .overlay = true, .music = true, .clip = "8", .to = 15, .lanes = 1, .short_names = true},
    {.name = "TypedV3ThenOverlayUp", .overlay = true, .setup = {{"add_track", {{"kind", "video"}, {"name", "V3"}}}},
     .clip = "7", .to = 30, .lanes = -2},    // Ctrl+B with the playhead off the selected clip (over clip 1, clip 2
    // selected; with Link off, over a J cut's lead with its picture alone
    // selected) splits nothing and says why.
    {.name = "CtrlBOffTheSelection", .playhead = 10, .clip = "2", .keys = {"Ctrl+B"}},
    {.name = "JCtrlBLeadLinkOff", .cut = 'J', .playhead = 22, .clip = "2", .keys = {"Ctrl+B"}, .link = false},
    // A track typed "A1" beside "Audio 1", or "V1" beside "Video 1", by the
    // assistant's add_track: refused, as two tracks would read as A1 (V1).
    {.name = "TypedA1", .calls = {{"add_track", {{"kind", "audio"}, {"name", "A1"}}}}},
    {.name = "TypedV1", .calls = {{"add_track", {{"kind", "video"}, {"name", "V1"}}}}},
};

INSTANTIATE_TEST_SUITE_P(Round3, Steps3, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A plan that changes nothing keeps the last plan's Undo ------------------------------

// A split by the assistant, then plans that change nothing (the speed clip
// 1 has; a move there and back): each says so, and one Undo after them
// takes back the split, a second the project as opened.
TEST_F(RuleBreaks3, APlanThatChangesNothingKeepsTheLastUndo) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, true, 'J'));
  const json opened = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 3}, {"at", 2.5}}}}));
  const json split = saved();
  ASSERT_NE(split, opened) << said_;
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_speed", {{"clip", 1}, {"speed", 1.0}}}}));
  std::cout << "same speed: " << said_ << "\n";
  EXPECT_NE(said_.find("Nothing changed"), std::string::npos) << said_;
  ASSERT_NO_FATAL_FAILURE(plan({{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 1}}},
                                {"set_clip_speed", {{"clip", 2}, {"speed", 1.0}}}}));
  std::cout << "two that change nothing: " << said_ << "\n";
  EXPECT_NE(said_.find("Nothing changed"), std::string::npos) << said_;
  const json now = saved();
  EXPECT_EQ(now, split) << said_;
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  EXPECT_EQ(saved(), opened) << "one Undo after the plans that changed nothing did not take back the split";
}

// ---- Keys after a box closes ---------------------------------------------------------------

// With clip 2 selected, the settings box and the canvas box opened and
// closed by Escape: Ctrl+D and then Delete on the timeline work with no
// click elsewhere first.
TEST_F(RuleBreaks3, TimelineKeysAfterTheSettingsAndCanvasBoxes) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, true));
  ASSERT_NO_FATAL_FAILURE(select("2"));
  struct Box {
    const char* name;
    const char* shown;
    std::function<bool(RunningApp&)> open;
  };
  const Box boxes[] = {
      {"settings", "settings_dialog", [](RunningApp& a) { return a.click("top_bar_settings_button"); }},
      {"canvas", "CanvasDialog",
       [](RunningApp& a) {
         return a.click("top_bar_file_button") && a.wait_shown("file_canvas_settings") && a.click("file_canvas_settings");
       }},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.name);
    const std::size_t clips = clip_count();
    ASSERT_TRUE(b.open(app()));
    ASSERT_TRUE(app().wait_shown(b.shown));
    ASSERT_TRUE(app().key("Escape"));
    ASSERT_TRUE(app().wait_for([&] { return !app().shown(b.shown); }, 5s));
    ASSERT_TRUE(app().key("Ctrl+D"));
    EXPECT_TRUE(app().wait_for([&] { return clip_count() == clips + 2; }, 5s))
        << "Ctrl+D after the box closed did nothing; the keys are with '"
        << app().call({{"op", "focus"}}).value("name", std::string()) << "'";
    ASSERT_TRUE(app().key("Ctrl+Z"));
    EXPECT_TRUE(app().wait_for([&] { return clip_count() == clips; }, 5s)) << "Ctrl+Z did nothing";
  }
  expect_rules(saved());
}

// ---- Copies pasted into a project at another rate --------------------------------------------

// Pictures 1 and 2 with their sounds (touching, a fade between the pictures)
// copied, a project at another frame rate opened (V1 of two clips) and
// Ctrl+V pressed at its end: the copies come touching, V1 stays whole and
// its main track, the sounds with their pictures.
struct Rate {
  const char* name;
  int num, den, second;  // the timeline's rate and a second's ticks at it
  bool at_start = false;  // pasted at the start (Home), else at the end (End)
};

class RatePastes : public RuleBreaks3, public ::testing::WithParamInterface<Rate> {};

TEST_P(RatePastes, KeepCopiesTouching) {
  const Rate& r = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, true));
  ASSERT_NO_FATAL_FAILURE(select("1"));
  ASSERT_NO_FATAL_FAILURE(add_to_selection("2"));
  ASSERT_TRUE(app().key("Ctrl+C"));
  const fs::path other_media = root_ / "media" / "other.mp4";
  ASSERT_NO_FATAL_FAILURE(make_clip(other_media, 2));
  const fs::path other = root_ / "projects" / "Other.vantrel";
  write_project(other, "Other", other_media, 2);
  json project = read_json(other);
  const json rate = {{"num", r.num}, {"den", r.den}};
  project["timeline"]["frame_rate"] = rate;
  std::int64_t at = 0;
  for (auto& c : project["timeline"]["tracks"].at(0).at(1)["clips"]) {
    c.at(1)["timeline"]["start"] = {{"value", at}, {"rate", rate}};
    c.at(1)["timeline"]["duration"] = {{"value", r.second}, {"rate", rate}};
    at += r.second;
  }
  std::ofstream(other) << project.dump();
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(other));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false && clip_count() == 2; }));
  project_ = other;
  ASSERT_NO_FATAL_FAILURE(save());
  const json before = read_json(project_);
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_TRUE(app().key(r.at_start ? "Home" : "End"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  notice = notice_after_change();
  const json after = saved();
  std::cout << r.name << ": " << notice << "\norder " << after["timeline"]["order"].dump() << "\n";
  for (const auto& t : after["timeline"]["tracks"])
    std::cout << "  track " << t.at(0) << " " << t.at(1).value("kind", "") << " '" << t.at(1).value("name", "") << "': "
              << text_of(spans_of(after, t.at(0).get<int>())) << "; fades " << t.at(1).value("transitions", json()).dump()
              << "\n";
  const auto pictures = tracks_of_kind(after, "Video");
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.front(), 1) << after["timeline"]["order"].dump();
  EXPECT_EQ(main_track_fault(after, 1), "") << notice;
  EXPECT_EQ(transition_fault(after), "") << notice;
  EXPECT_EQ(name_fault(after), "") << notice;
  for (int audio : tracks_of_kind(after, "Audio")) {
    const auto sounds = spans_of(after, audio);
    for (std::size_t i = 0; i + 1 < sounds.size(); ++i)
      EXPECT_EQ(sounds[i].start + sounds[i].duration, sounds[i + 1].start)
          << "the pasted sounds do not touch: " << text_of(sounds) << notice;
    EXPECT_EQ(pair_fault(after, 1, audio), "") << notice;
  }
  EXPECT_EQ(spans_of(after, 1).size(), 4u) << notice;
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const Rate kRates[] = {
    {"At25", 25, 1, 25},
    {"At23976", 24000, 1001, 24},
    {"At2997", 30000, 1001, 30},
    {"At25AtStart", 25, 1, 25, true},
    {"At2997AtStart", 30000, 1001, 30, true},
};

INSTANTIATE_TEST_SUITE_P(AnotherRate, RatePastes, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journeys

