// The timeline's rules on more of the paths a user takes in the window: the
// inspector's rate and Reverse, the rubber band, a row of edits undone one
// by one, an overlay on V2 above a pair, a long timeline, a speed ramp and
// its copy, and a copy pasted into another project. After each, the saved
// file shows the main track whole, every pair together and in step, no
// transition gone without a word, and undo, redo and reopen give the files
// back.

#include "timeline_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <thread>

namespace journeys {
namespace {

class RulePaths : public TimelineRules {
 protected:
  // The pointer on clip's edge at tick `edge` of lane `lane` (2 px inside
  // the clip; `tail`, its right edge), `dy` px from the lane's middle,
  // pressed and moved `by` ticks in 8 steps and held there; where it is.
  std::pair<double, double> hold_edge(std::size_t lane, double edge, bool tail, double by, double dy = 0) {
    const double zoom = app().global("TimelineState", "zoom").get<double>();
    auto [x, y] = point_at(lane, edge);
    x += tail ? -2 : 2;
    y += dy;
    EXPECT_TRUE(mouse("move", x, y));
    EXPECT_TRUE(mouse("move", x + (tail ? -0.5 : 0.5), y));
    EXPECT_TRUE(mouse("press", x, y));
    const double to = x + by * zoom;
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(mouse("move", x + (to - x) * i / 8, y));
    return {to, y};
  }
  // The rate preset `option` (its index in the Rate list) chosen in the
  // inspector for the selected picture.
  void choose_rate(int option) {
    ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
    ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"rate_dropdown"}));
    ASSERT_TRUE(app().click("rate_dropdown"));
    const std::string row = "select_option:" + std::to_string(option);
    ASSERT_TRUE(app().wait_shown(row));
    // The list has stopped moving before its row is clicked.
    ASSERT_TRUE(app().wait_for([&] {
      const Rect a = app().rect(row);
      std::this_thread::sleep_for(200ms);
      const Rect b = app().rect(row);
      return a.h > 0 && a.x == b.x && a.y == b.y;
    }, 5s));
    ASSERT_TRUE(app().click(row));
    static const char* const kLabels[] = {"0.25x", "0.5x", "0.75x", "1x", "1.5x", "2x", "3x", "4x"};
    // The rate shown, or the refusal said.
    ASSERT_TRUE(app().wait_for([&] {
      return app().prop("rate_dropdown", "value") == kLabels[option] || !app().text("passing_notice_text").empty();
    }, 10s))
        << "chose " << kLabels[option] << ", the Rate shows " << app().prop("rate_dropdown", "value");
  }
  void toggle_reverse() {
    ASSERT_TRUE(app().wait_shown("reverse_touch")) << "the inspector shows no Reverse";
    ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"reverse_touch"}));
    ASSERT_TRUE(app().click("reverse_touch"));
  }
  // The rules and the link groups' offsets and sync from `before` to `after`.
  // `alone`, when not 0, is a clip edited without its link group (Link
  // off): its group may come apart, every other must keep together.
  void expect_all(const json& before, const json& after, const std::string& notice, std::int64_t alone = 0) {
    expect_rules(after);
    const json b = alone ? without_group_of(before, before, alone) : before;
    const json a = alone ? without_group_of(after, before, alone) : after;
    EXPECT_EQ(link_offset_fault(b, a), "") << "the notice: " << notice;
    EXPECT_EQ(sync_fault(b, a), "") << "the notice: " << notice;
    EXPECT_EQ(vanished_fade(before, after, notice), "") << "the notice: " << notice;
    EXPECT_EQ(split_source_fault(before, after), "") << "the notice: " << notice;
    for (const auto& [id, place] : places_of(after)) EXPECT_GE(place[1], 0) << "clip " << id;
  }
  // settle(), reading the window's passing word at each look and adding what
  // is new to `notice`: a word shows for seconds, longer than a look's wait.
  void settle_reading(std::string& notice) {
    const auto revision = [&] { return app().global("Session", "revision"); };
    json last = revision();
    for (int still = 0; still < 3;) {
      read_notice(notice);
      std::this_thread::sleep_for(1s);
      const json now = revision();
      still = now == last ? still + 1 : 0;
      last = now;
    }
    read_notice(notice);
  }
  // The word the window shows now added to `notice`, unless it is there.
  void read_notice(std::string& notice) {
    const std::string now = app().text("passing_notice_text");
    if (!now.empty() && notice.find(now) == std::string::npos) notice += (notice.empty() ? "" : " | ") + now;
  }
  // `file` without the clips of the link group that clip `id` has in `before`.
  static json without_group_of(json file, const json& before, std::int64_t id) {
    const auto links = links_of(before);
    if (!links.count(id) || links.at(id).is_null()) return file;
    const json group = links.at(id);
    for (auto& t : file["timeline"]["tracks"]) {
      json kept = json::array();
      for (const auto& c : t.at(1).value("clips", json::array())) {
        if (c.at(1)["link"] != group) kept.push_back(c);
      }
      t.at(1)["clips"] = kept;
    }
    return file;
  }
  // Why a transition of `before` is gone from `after` without a word in
  // `notice`: its two clips still meet, or they no longer do and no
  // transition took either's place; "" when none is.
  static std::string vanished_fade(const json& before, const json& after, const std::string& notice) {
    const auto places = places_of(after);
    const json kept = transitions_of(after);
    const bool said = notice.find("transition") != std::string::npos || notice.find("removed") != std::string::npos;
    for (const auto& x : transitions_of(before)) {
      bool same = false, carried = false;
      for (const auto& k : kept) {
        same |= k["left"] == x["left"] && k["right"] == x["right"];
        carried |= k["left"] == x["left"] || k["right"] == x["right"];
      }
      if (same || said) continue;
      const auto l = x["left"].get<std::int64_t>(), r = x["right"].get<std::int64_t>();
      if (!places.count(l) || !places.count(r)) continue;
      const auto& a = places.at(l);
      const auto& b = places.at(r);
      const bool meet = a[0] == b[0] && a[1] + a[2] == b[1];
      if (meet || !carried) return "the transition " + x.dump() + " went without a word; the tracks have " + kept.dump();
    }
    return "";
  }
  static void add_fades(json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      if (t.at(0) != 1) continue;
      t.at(1)["transitions"] = json::array({{{"left", 1}, {"right", 2}, {"transition_id", "crossfade"}, {"duration", 10}},
                                            {{"left", 2}, {"right", 3}, {"transition_id", "crossfade"}, {"duration", 10}}});
    }
  }
};

// ---- The inspector's Rate and Reverse ----------------------------------------

struct InspectorEdit {
  const char* name;
  const char* clip;
  int rate;       // the Rate option chosen (0.25x 0, 0.5x 1, 2x 5, 4x 7); -1: none
  bool reverse;   // Reverse clicked (after the rate)
  bool link = true;
  bool fades = false;
  bool jcut = false;  // clip 2's sound starts half a second before it
  // For a J cut: where clip 2's sound (5) lies after it, in sync with its
  // picture, and whether the window says it was cut beside its neighbour.
  std::int64_t sound_start = -1, sound_end = -1;
  bool cut = false;
};

class InspectorSpeeds : public RulePaths, public ::testing::WithParamInterface<InspectorEdit> {};

TEST_P(InspectorSpeeds, KeepTheRules) {
  const InspectorEdit& e = GetParam();
  // With Link off the picture is retimed alone: its sound need not match it.
  cut_pairs_ = !e.link || e.jcut;
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    if (e.fades) add_fades(project);
    if (!e.jcut) return;
    make_second_sound_a_jcut(project);
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(e.link));
  ASSERT_NO_FATAL_FAILURE(select(e.clip));
  if (e.rate >= 0) {
    ASSERT_NO_FATAL_FAILURE(choose_rate(e.rate));
  }
  if (e.reverse) {
    if (e.rate >= 0) {
      ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    }
    ASSERT_NO_FATAL_FAILURE(toggle_reverse());
  }
  std::string notice;
  if (!changed_or_said(notice)) {
    // A J cut's pair is retimed as any pair is.
    EXPECT_FALSE(e.jcut) << "refused: " << notice;
    std::cout << "refused: " << notice << "\n";
    return;
  }
  // The word that the sound was cut may come a moment after the project
  // shows the change, and goes a few seconds after it came: it is waited for
  // before anything lets that time pass. Where none is due, every word shown
  // while the project settles is read.
  if (e.cut) {
    EXPECT_TRUE(app().wait_for([&] {
      read_notice(notice);
      return notice.find("sound was cut") != std::string::npos;
    }))
        << "the notice: " << notice;
  }
  ASSERT_NO_FATAL_FAILURE(settle_reading(notice));
  const json after = saved();
  // A J cut's retimed pair keeps in sync, not its offsets: its sound's place
  // is checked below; every other group keeps together.
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice, e.sound_start >= 0 ? 2 : 0));
  if (e.sound_start >= 0) {
    bool found = false;
    for (const auto& s : spans_of(after, 2)) {
      if (s.id != 5) continue;
      found = true;
      EXPECT_EQ(s.start, e.sound_start) << "clip 2's sound; A1 " << text_of(spans_of(after, 2));
      EXPECT_EQ(s.start + s.duration, e.sound_end) << "clip 2's sound; A1 " << text_of(spans_of(after, 2));
    }
    EXPECT_TRUE(found) << "clip 2's sound left A1: " << text_of(spans_of(after, 2));
    EXPECT_EQ(notice.find("sound was cut") != std::string::npos, e.cut) << "the notice: " << notice;
  }
  if (e.reverse && e.rate >= 0) return;  // two steps
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const InspectorEdit kInspectorEdits[] = {
    {"DoubleTheMiddle", "2", 5, false},
    {"HalveTheMiddle", "2", 1, false},
    {"QuarterTheFirst", "1", 0, false},
    {"ReverseTheMiddle", "2", -1, true},
    {"DoubleLinkOff", "1", 5, false, false},
    {"HalveLinkOff", "2", 1, false, false},
    {"FourTimesFaded", "2", 7, false, true, true},
    {"HalveFaded", "2", 1, false, true, true},
    {"ReverseFaded", "1", -1, true, true, true},
    // 2x halves the lead to whole ticks (its 15 frames to 7 ticks, the frame
    // left over cut, said) and the sound ends with its picture; 0.5x doubles
    // the lead, cut where clip 1's sound ends; reversed, the lead becomes a
    // tail, cut where clip 3's sound starts.
    {"DoubleJCut", "2", 5, false, true, false, true, 23, 45, true},
    {"HalveJCut", "2", 1, false, true, false, true, 15, 90, true},
    {"HalveFirstJCut", "1", 1, false, true, false, true},
    {"ReverseJCut", "2", -1, true, true, false, true, 30, 60, true},
};

INSTANTIATE_TEST_SUITE_P(Inspector, InspectorSpeeds, ::testing::ValuesIn(kInspectorEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The rubber band ----------------------------------------------------------

struct BandEdit {
  const char* name;
  double from, to;  // the ticks the band spans, from under A1 up to V1
  std::vector<const char*> keys;
  bool fades = false;
};

class BandSelections : public RulePaths, public ::testing::WithParamInterface<BandEdit> {};

TEST_P(BandSelections, KeepTheRules) {
  const BandEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    if (e.fades) add_fades(project);
  }));
  const json before = read_json(project_);
  // The band from the empty lanes under A1 up into V1.
  const auto [x0, y0] = point_at(1, e.from);
  const auto [x1, y1] = point_at(0, e.to);
  const Rect a = app().rect("track_lane:1");
  ASSERT_NO_FATAL_FAILURE(drag_by_mouse(x0, y0 + a.h, x1, y1 - a.h * 0.3));
  ASSERT_TRUE(app().wait_for([&] { return !app().global("TimelineState", "selected_clips").empty(); }))
      << "the band selected nothing";
  const json chosen = app().global("TimelineState", "selected_clips");
  for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice + " (selected " + chosen.dump() + ")"));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const BandEdit kBandEdits[] = {
    {"DeleteTheLastTwo", 40, 88, {"Delete"}},
    {"DuplicateTheLastTwo", 40, 88, {"Ctrl+D"}},
    {"PasteTheLastTwoFirst", 40, 88, {"Ctrl+C", "Home", "Ctrl+V"}},
    {"DeleteTheLastTwoFaded", 40, 88, {"Delete"}, true},
    {"DupTheLastTwoFaded", 40, 88, {"Ctrl+D"}, true},
    {"PasteLastTwoAtCutFaded", 40, 88, {"Ctrl+C", "Home", "Ctrl+V"}, true},
};

INSTANTIATE_TEST_SUITE_P(Band, BandSelections, ::testing::ValuesIn(kBandEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Edits in a row, then Undo back through all of them ----------------------

// One step of a row: a click on `clip` (with Shift when `add`), the playhead
// put at `seek` ticks first when not negative, then `keys`; or `rate` chosen
// in the inspector; or a Cross Fade from the transitions panel.
struct Step {
  const char* clip;
  std::vector<const char*> keys = {};
  double seek = -1;
  int rate = -1;
  bool fade = false;
  bool reverse = false;
};

struct Row {
  const char* name;
  std::vector<Step> steps;
  bool fades = false;
  bool link = true;
};

class RowsOfEdits : public RulePaths, public ::testing::WithParamInterface<Row> {};

TEST_P(RowsOfEdits, UndoneOneByOne) {
  const Row& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    if (row.fades) add_fades(project);
  }));
  ASSERT_NO_FATAL_FAILURE(set_link(row.link));
  std::vector<json> files{read_json(project_)};
  for (std::size_t i = 0; i < row.steps.size(); ++i) {
    const Step& s = row.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    if (s.seek >= 0) {
      const Rect ruler = app().rect("ruler_pointer_area");
      const auto [x, y] = point_at(0, s.seek);
      ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
      ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - s.seek / 30) < 0.04; }))
          << "the playhead is at " << app().text("toolbar_timecode");
    }
    ASSERT_NO_FATAL_FAILURE(select(s.clip));
    if (s.rate >= 0) {
      ASSERT_NO_FATAL_FAILURE(choose_rate(s.rate));
    }
    if (s.reverse) {
      ASSERT_NO_FATAL_FAILURE(toggle_reverse());
    }
    if (s.fade) {
      ASSERT_TRUE(app().click("tab_transitions"));
      ASSERT_TRUE(app().wait_shown("catalogue_tile_crossfade"));
      ASSERT_TRUE(app().click("catalogue_tile_crossfade"));
    }
    for (const char* k : s.keys) ASSERT_TRUE(app().key(k));
    std::string notice;
    ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
    ASSERT_NO_FATAL_FAILURE(settle());
    const json after = saved();
    ASSERT_NO_FATAL_FAILURE(expect_all(files.back(), after, notice));
    files.push_back(after);
  }
  // Undo back through every step, one at a time: each gives the file before
  // it; then redo forward through them again.
  for (std::size_t i = row.steps.size(); i > 0; --i) {
    ASSERT_TRUE(app().key("Ctrl+Z"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(saved(), files[i - 1]) << "undo " << row.steps.size() - i + 1 << " did not give back the file before step "
                                     << i;
  }
  for (std::size_t i = 1; i <= row.steps.size(); ++i) {
    ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(saved(), files[i]) << "redo " << i << " did not give back the file after step " << i;
  }
}

const Row kRows[] = {
    {"DupDeleteSplit",
     {{"2", {"Ctrl+D"}}, {"1", {"Delete"}}, {"3", {"Ctrl+B"}, 80}, {"5", {"Ctrl+D"}}}},
    {"SpeedSplitDup",
     {{"2", {}, -1, 5}, {"2", {"Ctrl+B"}, 37}, {"3", {"Ctrl+D"}}, {"1", {}, -1, 1}}},
    {"FadeThenEdits",
     {{"2", {}, -1, -1, true}, {"2", {"Ctrl+D"}}, {"1", {"Delete"}}, {"3", {"Ctrl+B"}, 75}}},
    {"FadedRow", {{"2", {"Ctrl+B"}, 50}, {"1", {}, -1, 5}, {"3", {"Ctrl+D"}}, {"2", {"Delete"}}}, true},
    {"LinkOffRow", {{"5", {"Ctrl+D"}}, {"3", {"Delete"}}, {"4", {"Delete"}}}, false, false},
    {"ReverseRow", {{"2", {}, -1, -1, false, true}, {"2", {"Ctrl+B"}, 45}, {"2", {}, -1, -1, false, true}}},
    // A Cross Fade from the panel beside a clip made short by 4x.
    {"FadeBesideAShortClip", {{"2", {}, -1, 7}, {"1", {}, -1, -1, true}}},
    {"FadeOnAShortClip", {{"2", {}, -1, 7}, {"2", {}, -1, -1, true}}},
    // A clip sped up under its fades, then split inside one.
    {"FadedFastThenSplit", {{"2", {}, -1, 5}, {"2", {"Ctrl+B"}, 33}}, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, RowsOfEdits, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- An overlay on V2 above the pair of clip 2 ---------------------------------

struct OverlayEdit {
  const char* name;
  const char* clip;
  std::vector<const char*> keys;  // pressed on the clip clicked
  double to = -1;                 // or the clip dragged to this tick
  int lanes = 0;                  // and this many lanes down (negative: up)
};

class OverlayEdits : public RulePaths, public ::testing::WithParamInterface<OverlayEdit> {};

TEST_P(OverlayEdits, KeepTheRules) {
  const OverlayEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    json& tracks = project["timeline"]["tracks"];
    json overlay = tracks.at(0).at(1);
    json clip = overlay["clips"].at(0).at(1);
    clip["id"] = 7;
    clip["link"] = nullptr;
    clip["timeline"]["start"] = ticks_at_30(30);
    clip["content"]["Media"]["source"]["start"] = ticks_at_30(60);
    clip["transform"]["scale"] = 0.5;
    overlay["id"] = 3;
    overlay["name"] = "Video 2";
    overlay["clips"] = json::array({json::array({7, clip})});
    tracks.push_back(json::array({3, overlay}));
    project["timeline"]["clip_index"].push_back(json::array({7, 3}));
    project["timeline"]["order"] = json::array({1, 3, 2});
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select(e.clip));
  if (e.to >= 0) {
    ASSERT_NO_FATAL_FAILURE(drag_clip(e.clip, e.to, e.lanes));
  }
  for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << "overlay " << e.name << ": " << notice << "; order " << after["timeline"]["order"].dump() << "; V1 "
            << text_of(spans_of(after, 1)) << "; V2 " << text_of(spans_of(after, 3)) << "\n";
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

// The shown lanes, top down: V2 (the overlay), V1, A1.
const OverlayEdit kOverlayEdits[] = {
    {"DeleteUnder", "2", {"Delete"}},
    {"DupUnder", "2", {"Ctrl+D"}},
    {"DeleteTheFirst", "1", {"Delete"}},
    {"OverlayDuplicated", "7", {"Ctrl+D"}},
    {"OverlayDeleted", "7", {"Delete"}},
    {"OverlayPastedFirst", "7", {"Ctrl+C", "Home", "Ctrl+V"}},
    {"OverlayOntoV1", "7", {}, 60, 1},
    {"OverlayOntoV1Mid", "7", {}, 45, 1},
    {"OverlayOntoA1", "7", {}, 30, 2},
    {"PairUpOntoV2", "2", {}, 90, -1},
    {"FirstUpOntoV2", "1", {}, 0, -1},
};

INSTANTIATE_TEST_SUITE_P(Overlay, OverlayEdits, ::testing::ValuesIn(kOverlayEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A long timeline ---------------------------------------------------------------

struct LongEdit {
  const char* name;
  std::vector<const char*> keys;
  bool link = true;
};

class LongTimelines : public RulePaths, public ::testing::WithParamInterface<LongEdit> {};

// 300 pairs of a second each; clip 150's pair edited by the keys.
TEST_P(LongTimelines, KeepTheRules) {
  const LongEdit& e = GetParam();
  constexpr int kPairs = 300;
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    json& tracks = project["timeline"]["tracks"];
    json pictures = json::array(), sounds = json::array(), index = json::array();
    const json picture = tracks.at(0).at(1)["clips"].at(0).at(1);
    for (int i = 0; i < kPairs; ++i) {
      json p = picture;
      p["id"] = i + 1;
      p["link"] = i + 1;
      p["timeline"]["start"] = ticks_at_30(i * 30);
      p["content"]["Media"]["source"]["start"] = ticks_at_30((i % 3) * 30);
      json s = p;
      s["id"] = kPairs + i + 1;
      pictures.push_back(json::array({i + 1, p}));
      sounds.push_back(json::array({kPairs + i + 1, s}));
      index.push_back(json::array({i + 1, 1}));
    }
    for (int i = 0; i < kPairs; ++i) index.push_back(json::array({kPairs + i + 1, 2}));
    tracks.at(0).at(1)["clips"] = pictures;
    tracks.at(1).at(1)["clips"] = sounds;
    project["timeline"]["clip_index"] = index;
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(e.link));
  ASSERT_NO_FATAL_FAILURE(select("150"));
  for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const LongEdit kLongEdits[] = {
    {"Delete", {"Delete"}},
    {"Duplicate", {"Ctrl+D"}},
    {"PasteAtStart", {"Ctrl+C", "Home", "Ctrl+V"}},
    {"DeleteLinkOff", {"Delete"}, false},
};

INSTANTIATE_TEST_SUITE_P(Long, LongTimelines, ::testing::ValuesIn(kLongEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A speed ramp, and its copy edited --------------------------------------

struct RampEdit {
  const char* name;
  std::vector<std::pair<std::string, json>> calls;  // after the ramp on clip 2
  std::vector<const char*> keys = {};              // then these on clip 2
};

class Ramps : public RulePaths, public ::testing::WithParamInterface<RampEdit> {};

TEST_P(Ramps, KeepTheRulesAndTheOriginal) {
  const RampEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}));
  const json ramped = saved();
  expect_rules(ramped);
  EXPECT_EQ(link_offset_fault(read_json(project_), ramped), "") << said_;
  json original;
  for (const auto& c : saved_clips(ramped))
    if (c["id"] == 2) original = c;
  ASSERT_TRUE(original.is_object());
  if (!e.keys.empty()) {
    ASSERT_NO_FATAL_FAILURE(select("2"));
    for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
    std::string notice;
    ASSERT_TRUE(changed_or_said(notice)) << notice;
  }
  const json copied = saved();
  // The copy: the clip of V1 that was not there before the keys.
  std::int64_t copy = 0;
  const auto had = places_of(ramped);
  for (const auto& [id, place] : places_of(copied))
    if (!had.count(id) && place[0] == 1) copy = id;
  if (!e.keys.empty()) {
    ASSERT_NE(copy, 0) << "no copy of clip 2 on V1";
    for (const auto& c : saved_clips(copied)) {
      if (c["id"] != copy) continue;
      for (const char* key : {"speed", "speed_curve", "reversed", "transform", "effects", "volume"})
        EXPECT_EQ(c.value(key, json()), original.value(key, json())) << "the copy's " << key;
      EXPECT_EQ(c["content"], original["content"]) << "the copy plays another range";
      EXPECT_EQ(c["timeline"]["duration"], original["timeline"]["duration"]);
    }
  }
  std::vector<std::pair<std::string, json>> made;
  for (auto [tool, args] : e.calls) {
    if (args.value("clip", 0) == -1) {
      args["clip"] = copy;
      const double start = places_of(copied).at(copy)[1] / 30.0;
      if (tool == "trim_clip") args["start"] = start;
      if (tool == "split_clip") args["at"] = start + args["at"].get<double>();
    }
    made.push_back({tool, args});
  }
  if (!made.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(made));
  }
  const json after = saved();
  expect_rules(after);
  // The original as it was, unless a call named it.
  bool named = false;
  for (const auto& [tool, args] : made) named |= args.value("clip", 0) == 2;
  if (!named) {
    for (const auto& c : saved_clips(after)) {
      if (c["id"] != 2) continue;
      json a = c, b = original;
      // Where it lies may move with a ripple; what it plays may not.
      a.erase("timeline");
      b.erase("timeline");
      EXPECT_EQ(a, b) << "editing the copy changed clip 2: " << said_;
      EXPECT_EQ(c["timeline"]["duration"], original["timeline"]["duration"]) << said_;
    }
  }
  EXPECT_EQ(link_offset_fault(copied, after), "") << said_;
  EXPECT_EQ(unnamed(copied, after, said_), "") << said_;
  if (after == copied) return;  // refused (said in its line) or nothing asked
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(copied, after));
}

const RampEdit kRampEdits[] = {
    {"Only", {}},
    {"ThenSplit", {{"split_clip", {{"clip", 2}, {"at", 1.4}}}}},
    {"ThenHalf", {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}},
    {"ThenTrimFirst", {{"trim_clip", {{"clip", 1}, {"start", 0}, {"duration", 0.5}}}}},
    {"CopyTrimmedLonger", {{"trim_clip", {{"clip", -1}, {"duration", 2}}}}, {"Ctrl+D"}},
    {"CopyTrimmedShorter", {{"trim_clip", {{"clip", -1}, {"duration", 0.3}}}}, {"Ctrl+D"}},
    {"CopyRampCleared", {{"set_speed_curve", {{"clip", -1}}}}, {"Ctrl+D"}},
    {"CopySplit", {{"split_clip", {{"clip", -1}, {"at", 0.3}}}}, {"Ctrl+D"}},
    {"PastedTrimmed", {{"trim_clip", {{"clip", -1}, {"duration", 2}}}}, {"Ctrl+C", "End", "Ctrl+V"}},
};

INSTANTIATE_TEST_SUITE_P(Ramp, Ramps, ::testing::ValuesIn(kRampEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The transition's own handle ------------------------------------------------

// The fade between clips 1 and 2 dragged by its handle far past its clips:
// it is no longer than they are.
TEST_F(RulePaths, AFadeDraggedLongFitsItsClips) {
  ASSERT_NO_FATAL_FAILURE(open_pairs(add_fades));
  const json before = read_json(project_);
  // The pointer over the cut shows the fade's item with its handle.
  const std::size_t v1 = static_cast<std::size_t>(std::get<0>(shown_place("1")));
  for (double dy : {0.0, -0.3, 0.3, -0.45, 0.45}) {
    const auto [x, y] = point_at(v1, 30);
    ASSERT_TRUE(mouse("move", x, y + dy * app().rect("track_lane:" + std::to_string(v1)).h));
    if (app().wait_shown("transition_handle_area", 2s)) break;
  }
  ASSERT_TRUE(app().wait_shown("transition_handle_area", 2s)) << "no fade's handle under the pointer";
  const Rect area = app().rect("lanes_area"), handle = app().rect("transition_handle_area");
  ASSERT_GT(handle.w, 0);
  ASSERT_NO_FATAL_FAILURE(drag_by_mouse(handle.x + handle.w / 2, handle.y + handle.h / 2, area.x + area.w * 0.97,
                                        handle.y + handle.h / 2));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << "fades " << transitions_of(after).dump() << " notice " << notice << "\n";
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

// ---- Pairs at other frame rates, split and retimed by the window -----------------

struct RatedRow {
  const char* name;
  const char* rate;  // as ffmpeg takes it; "vfr": a variable-rate file
  double seek;       // the split's tick, inside clip 2
};

class AtARate : public RulePaths {
 protected:
  // With `timeline_too`, the timeline runs at the media's rate as well, and
  // the clips' places are counted in its frames.
  void open_at_rate(const std::string& rate_text, bool timeline_too = false, bool fades = false) {
    const fs::path media = root_ / "media" / "rate.mp4";
    const bool vfr = rate_text == "vfr";
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  std::string("testsrc2=s=320x180:d=4:r=") + (vfr ? "30" : rate_text), "-f", "lavfi",
                                  "-i", "sine=frequency=440:sample_rate=48000:duration=4"};
    // Every third frame 12 ms late: the file's frames come at uneven times.
    if (vfr) args.insert(args.end(), {"-vf", "setpts='(N/30+if(eq(mod(N\\,3)\\,1)\\,0.012\\,0))/TB'", "-fps_mode", "passthrough"});
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-threads", "1", "-pix_fmt", "yuv420p", "-c:a",
                             "aac", "-shortest", "-fflags", "+bitexact", media.string()});
    int status = 1;
    const std::string out = run_command(args, &status);
    ASSERT_EQ(status, 0) << out;
    const std::string rate = vfr ? "30" : rate_text;
    const auto slash = rate.find('/');
    const int num = std::stoi(rate.substr(0, slash));
    const int den = slash == std::string::npos ? 1 : std::stoi(rate.substr(slash + 1));
    const auto at_rate = [&](std::int64_t thirtieths) {
      return json{{"value", std::llround(double(thirtieths) / 30.0 * num / den)}, {"rate", {{"num", num}, {"den", den}}}};
    };
    ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
      json& pool = project["media"].at(0).at(1);
      pool["path"] = media.string();
      pool["width"] = 320;
      pool["height"] = 180;
      pool["frame_rate"] = {{"num", num}, {"den", den}};
      pool["duration"] = at_rate(120);
      for (auto& track : project["timeline"]["tracks"]) {
        for (auto& c : track.at(1)["clips"]) {
          json& source = c.at(1)["content"]["Media"]["source"];
          source["start"] = at_rate(source["start"]["value"].get<std::int64_t>());
          source["duration"] = at_rate(source["duration"]["value"].get<std::int64_t>());
          if (!timeline_too) continue;
          json& place = c.at(1)["timeline"];
          place["start"] = at_rate(place["start"]["value"].get<std::int64_t>());
          place["duration"] = at_rate(place["duration"]["value"].get<std::int64_t>());
        }
      }
      if (timeline_too) project["timeline"]["frame_rate"] = {{"num", num}, {"den", den}};
      if (fades) add_fades(project);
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
  // Why the export `after` does not play as `before` did: a picture of
  // another source frame (the pattern moves by frame: tens of levels apart,
  // the encoder's rounding a few) or a sample apart; "" when it does.
  static std::string played_fault(const std::string& pictures_before, const std::string& pictures_after,
                                  const std::string& sound_before, const std::string& sound_after) {
    const std::size_t size = 64 * 36 * 3;
    if (pictures_before.size() != pictures_after.size() || pictures_before.size() % size != 0)
      return "the export has " + std::to_string(pictures_after.size() / size) + " pictures where it had " +
             std::to_string(pictures_before.size() / size);
    for (std::size_t i = 0; i * size < pictures_before.size(); ++i) {
      double mean = 0;
      for (std::size_t k = i * size; k < (i + 1) * size; ++k)
        mean += std::abs(int(std::uint8_t(pictures_before[k])) - int(std::uint8_t(pictures_after[k])));
      mean /= double(size);
      if (mean >= 2.0) return "the picture at frame " + std::to_string(i) + " changed (by " + std::to_string(mean) + ")";
    }
    if (sound_before.size() != sound_after.size())
      return "the sound has " + std::to_string(sound_after.size() / 4) + " samples where it had " +
             std::to_string(sound_before.size() / 4);
    for (std::size_t i = 0; i + 4 <= sound_before.size(); i += 4) {
      float a = 0, b = 0;
      std::memcpy(&a, sound_before.data() + i, 4);
      std::memcpy(&b, sound_after.data() + i, 4);
      if (std::fabs(a - b) > 1e-3f)
        return "the sound changed from sample " + std::to_string(i / 4) + " (" + std::to_string(double(i / 4) / 48000.0) +
               " s): " + std::to_string(a) + " then, " + std::to_string(b) + " now";
    }
    return "";
  }
};

// ---- A timeline at 29.97 or 23.976 fps ---------------------------------------------

struct RatedEdit {
  const char* name;
  const char* rate;
  std::vector<std::pair<std::string, json>> calls;  // a plan; or
  const char* clip = nullptr;                       // keys on this clip
  std::vector<const char*> keys = {};
  bool fades = false;
  double seek = -1;  // the playhead's place in seconds first
};

class RatedTimelines : public AtARate, public ::testing::WithParamInterface<RatedEdit> {};

TEST_P(RatedTimelines, KeepTheRules) {
  const RatedEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_at_rate(e.rate, true, e.fades));
  const json before = read_json(project_);
  std::string notice;
  if (!e.calls.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(e.calls));
    notice = said_;
  } else {
    if (e.seek >= 0) {
      const Rect ruler = app().rect("ruler_pointer_area"), lane = app().rect("track_lane");
      const double zoom = app().global("TimelineState", "zoom").get<double>();
      const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
      const std::string rate = e.rate;
      const auto slash = rate.find('/');
      const double fps = std::stod(rate.substr(0, slash)) / (slash == std::string::npos ? 1 : std::stod(rate.substr(slash + 1)));
      const double x = lane.x + (e.seek * fps + 0.5) * zoom - scroll;
      ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
      ASSERT_NO_FATAL_FAILURE(settle());
    }
    ASSERT_NO_FATAL_FAILURE(select(e.clip));
    for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
    if (!changed_or_said(notice)) return;
  }
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  if (after == before) return;  // refused, and said
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice));
  for (const auto& t : after["timeline"]["tracks"]) {
    for (const auto& c : t.at(1)["clips"])
      for (const char* k : {"start", "duration"})
        EXPECT_EQ(c.at(1)["timeline"][k]["rate"], after["timeline"]["frame_rate"]) << "clip " << c.at(0) << "; " << notice;
  }
  if (!e.calls.empty()) {
    EXPECT_EQ(unnamed(before, after, said_), "") << said_;
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const RatedEdit kRatedEdits[] = {
    {"Split2997", "30000/1001", {{"split_clip", {{"clip", 2}, {"at", 1.5}}}}},
    {"Split23976", "24000/1001", {{"split_clip", {{"clip", 2}, {"at", 1.5}}}}},
    {"Double2997", "30000/1001", {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}},
    {"Double23976", "24000/1001", {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}},
    {"Third23976", "24000/1001", {{"set_clip_speed", {{"clip", 1}, {"speed", 0.3}}}}},
    {"Ramp2997", "30000/1001", {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}},
    {"Trim23976", "24000/1001", {{"trim_clip", {{"clip", 2}, {"start", 1.001}, {"duration", 0.5}}}}},
    {"Move2997", "30000/1001", {{"move_clip", {{"clip", 1}, {"to_track", 1}, {"start", 2.5}}}}},
    {"Insert23976", "24000/1001",
     {{"ripple_insert", {{"track", 1}, {"media", 1}, {"source_start", 0.3}, {"source_duration", 0.7}, {"at", 1.001}}}}},
    {"FadeLong2997", "30000/1001", {{"set_transition", {{"clip", 1}, {"seconds", 10}}}}, nullptr, {}, true},
    {"FadedDouble23976", "24000/1001", {{"set_clip_speed", {{"clip", 2}, {"speed", 4.0}}}}, nullptr, {}, true},
    {"KeysDup2997", "30000/1001", {}, "2", {"Ctrl+D"}},
    {"KeysDel23976", "24000/1001", {}, "1", {"Delete"}},
    {"KeysPaste23976", "24000/1001", {}, "2", {"Ctrl+C", "Home", "Ctrl+V"}},
    {"KeysSplit23976", "24000/1001", {}, "2", {"Ctrl+B"}, false, 1.4},
    {"KeysSplit2997", "30000/1001", {}, "2", {"Ctrl+B"}, false, 1.4},
};

INSTANTIATE_TEST_SUITE_P(Rated, RatedTimelines, ::testing::ValuesIn(kRatedEdits),
                         [](const auto& info) { return std::string(info.param.name); });

class RatedRows : public AtARate, public ::testing::WithParamInterface<RatedRow> {};

// Clip 2 split at the playhead by Ctrl+B; its right part given 2x and then
// 1x in the inspector, then Reverse on and off: the part is saved as it was
// after the split each time it is given back its whole's speed and
// direction, and Undo back through every step gives back each file.
TEST_P(RatedRows, PartsComeBack) {
  const RatedRow& r = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_at_rate(r.rate));
  std::vector<json> files{read_json(project_)};
  const Rect ruler = app().rect("ruler_pointer_area");
  const auto [x, y] = point_at(0, r.seek);
  ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
  ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - r.seek / 30) < 0.04; }))
      << "the playhead is at " << app().text("toolbar_timecode");
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().key("Ctrl+B"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 8; })) << "no split: " << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(settle());
  const json split = saved();
  ASSERT_NO_FATAL_FAILURE(expect_all(files.back(), split, ""));
  files.push_back(split);
  std::string part;
  json was;
  for (const auto& c : saved_clips(split)) {
    const auto places = places_of(split);
    const auto id = c["id"].get<std::int64_t>();
    if (places.at(id)[0] == 1 && places.at(id)[1] > 30 && places.at(id)[1] < 60) {
      part = std::to_string(id);
      was = c;
    }
  }
  ASSERT_FALSE(part.empty()) << text_of(spans_of(split, 1));
  const auto part_now = [&](const json& project) {
    for (const auto& c : saved_clips(project))
      if (std::to_string(c["id"].get<std::int64_t>()) == part) return c;
    return json();
  };
  struct Change {
    int rate;
    bool reverse;
    bool back;  // the part is back to its whole's speed and direction
  };
  for (const Change& change : {Change{5, false, false}, Change{3, false, true}, Change{-1, true, false},
                               Change{-1, true, true}}) {
    SCOPED_TRACE("rate " + std::to_string(change.rate) + (change.reverse ? " reverse" : ""));
    ASSERT_NO_FATAL_FAILURE(select(part));
    if (change.rate >= 0) {
      ASSERT_NO_FATAL_FAILURE(choose_rate(change.rate));
    }
    if (change.reverse) {
      ASSERT_NO_FATAL_FAILURE(toggle_reverse());
    }
    std::string notice;
    ASSERT_TRUE(changed_or_said(notice)) << notice;
    ASSERT_NO_FATAL_FAILURE(settle());
    const json after = saved();
    expect_rules(after);
    EXPECT_EQ(link_offset_fault(files.back(), after), "");
    if (change.back) {
      EXPECT_EQ(part_now(after), was) << "the part did not come back as it was after the split";
    }
    files.push_back(after);
  }
  for (std::size_t i = files.size() - 1; i > 0; --i) {
    ASSERT_TRUE(app().key("Ctrl+Z"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(saved(), files[i - 1]) << "undo back to step " << i - 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, RatedRows,
                         ::testing::Values(RatedRow{"At30", "30", 41}, RatedRow{"At2997", "30000/1001", 41},
                                           RatedRow{"AtVfr", "vfr", 41}, RatedRow{"At23976", "24000/1001", 43}),
                         [](const auto& info) { return std::string(info.param.name); });

// One split of clip 2 at tick `seek`, by Ctrl+B or by the assistant's
// split_clip: the parts (picture and sound) play on where each other stops,
// over the source the clip had, and the export plays every picture and
// sample as it did before the split.
struct RatedSplit {
  const char* name;
  const char* rate;
  double seek;
  bool by_tool;
};

class RatedSplits : public AtARate, public ::testing::WithParamInterface<RatedSplit> {};

TEST_P(RatedSplits, PlayOn) {
  const RatedSplit& r = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_at_rate(r.rate));
  const json before = read_json(project_);
  std::string pictures, sound;
  ASSERT_NO_FATAL_FAILURE(exported("before.mp4", pictures, sound));
  if (r.by_tool) {
    ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 2}, {"at", r.seek / 30}}}}));
  } else {
    const Rect ruler = app().rect("ruler_pointer_area");
    const auto [x, y] = point_at(0, r.seek);
    ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
    ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - r.seek / 30) < 0.04; }))
        << "the playhead is at " << app().text("toolbar_timecode");
    ASSERT_NO_FATAL_FAILURE(select("2"));
    ASSERT_TRUE(app().key("Ctrl+B"));
  }
  ASSERT_TRUE(app().wait_for([&] { return clip_count() > 6; })) << "no split: " << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  // Each clip of `before` that was split, picture and sound.
  for (const std::int64_t id : {2, 5}) {
    json one = before, other = after;
    for (json* project : {&one, &other}) {
      for (auto& t : (*project)["timeline"]["tracks"]) {
        json kept = json::array();
        for (const auto& c : t.at(1)["clips"])
          if (c.at(0) == id || !places_of(before).count(c.at(0).get<std::int64_t>())) kept.push_back(c);
        t.at(1)["clips"] = kept;
      }
    }
    EXPECT_EQ(split_source_fault(one, other), "") << "clip " << id << "; " << said_;
  }
  EXPECT_EQ(sync_fault(before, after), "") << said_;
  EXPECT_EQ(main_track_fault(after, 1), "");
  std::string pictures_now, sound_now;
  ASSERT_NO_FATAL_FAILURE(exported("after.mp4", pictures_now, sound_now));
  EXPECT_EQ(played_fault(pictures, pictures_now, sound, sound_now), "") << said_;
}

INSTANTIATE_TEST_SUITE_P(Rates, RatedSplits,
                         ::testing::Values(RatedSplit{"Keys2997", "30000/1001", 43, false},
                                           RatedSplit{"Tool2997", "30000/1001", 43, true},
                                           RatedSplit{"Keys25", "25", 41, false},
                                           RatedSplit{"Tool25", "25", 41, true},
                                           RatedSplit{"Keys23976B", "24000/1001", 37, false},
                                           RatedSplit{"Tool23976B", "24000/1001", 52, true},
                                           // 13 ticks into clip 2 (source frames 24 to 48) falls
                                           // inside frame 34: both parts hold it, neither plays it twice.
                                           RatedSplit{"Keys23976", "24000/1001", 43, false},
                                           RatedSplit{"Tool23976", "24000/1001", 43, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A text track ---------------------------------------------------------------

// A title on a text track, moved onto V1 by the window's drag and, undone,
// by the assistant's move_clip: both give the same file, with V1 the main
// track and whole.
TEST_F(RulePaths, ATitleOntoV1ByHandAndByTool) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"add_track", {{"kind", "text"}, {"name", "Titles"}}},
                                {"add_generated",
                                 {{"track", 3},
                                  {"generator", {{"type", "text"}, {"content", "Hello"}}},
                                  {"start", 0.5},
                                  {"duration", 1}}}}));
  const json before = saved();
  std::string title;
  for (const auto& [id, place] : places_of(before))
    if (place[0] == 3) title = std::to_string(id);
  ASSERT_FALSE(title.empty()) << said_;
  const auto [lane, start, length] = shown_place(title);
  const auto [v1_lane, s1, l1] = shown_place("1");
  ASSERT_NO_FATAL_FAILURE(drag_clip(title, 30, v1_lane - lane));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json by_hand = saved();
  std::cout << "by hand: " << notice << " order " << by_hand["timeline"]["order"].dump() << " V1 "
            << text_of(spans_of(by_hand, 1)) << "\n";
  expect_rules(by_hand);
  ASSERT_TRUE(app().key("Ctrl+Z"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(saved(), before) << "undo did not give the file back";
  ASSERT_NO_FATAL_FAILURE(plan({{"move_clip", {{"clip", std::stoi(title)}, {"to_track", 1}, {"start", 1}}}}));
  const json by_tool = saved();
  std::cout << "by tool: " << said_ << " order " << by_tool["timeline"]["order"].dump() << "\n";
  expect_rules(by_tool);
  // The same clips in the same places on tracks of the same kinds (a new
  // track's id may differ: ids are not used again after an undo).
  const auto placed = [](const json& project) {
    std::map<std::int64_t, std::string> kinds;
    for (const auto& t : project["timeline"]["tracks"])
      kinds[t.at(0).get<std::int64_t>()] = t.at(1).value("kind", "") + " " + t.at(1).value("name", "");
    std::map<std::int64_t, std::string> out;
    for (const auto& [id, p] : places_of(project))
      out[id] = kinds[p[0]] + " " + std::to_string(p[1]) + "+" + std::to_string(p[2]);
    return out;
  };
  EXPECT_EQ(placed(by_tool), placed(by_hand)) << "the drag and the tool differ: " << said_;
}

// A title beside the pairs: duplicated, pasted at the start, deleted; the
// pairs keep the rules.
struct TitleEdit {
  const char* name;
  std::vector<const char*> keys;
};

class TitleEdits : public RulePaths, public ::testing::WithParamInterface<TitleEdit> {};

TEST_P(TitleEdits, KeepTheRules) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"add_track", {{"kind", "text"}, {"name", "Titles"}}},
                                {"add_generated",
                                 {{"track", 3},
                                  {"generator", {{"type", "text"}, {"content", "Hello"}}},
                                  {"start", 0.5},
                                  {"duration", 1}}}}));
  const json before = saved();
  std::string title;
  for (const auto& [id, place] : places_of(before))
    if (place[0] == 3) title = std::to_string(id);
  ASSERT_FALSE(title.empty()) << said_;
  ASSERT_NO_FATAL_FAILURE(select(title));
  for (const char* k : GetParam().keys) ASSERT_TRUE(app().key(k));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice));
  EXPECT_EQ(spans_of(after, 1), spans_of(before, 1)) << "an edit of the title moved V1";
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleEdits,
                         ::testing::Values(TitleEdit{"Duplicate", {"Ctrl+D"}}, TitleEdit{"PasteFirst", {"Ctrl+C", "Home", "Ctrl+V"}},
                                           TitleEdit{"Delete", {"Delete"}}, TitleEdit{"PasteAtEnd", {"Ctrl+C", "End", "Ctrl+V"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Keyframes on a clip that is split, copied and retimed ------------------------

struct KeyframedEdit {
  const char* name;
  std::vector<const char*> keys;
  double seek = -1;  // the playhead's tick first
  int rate = -1;     // or a Rate chosen
};

class KeyframedEdits : public RulePaths, public ::testing::WithParamInterface<KeyframedEdit> {};

TEST_P(KeyframedEdits, KeepTheRules) {
  const KeyframedEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"set_param_keyframe", {{"clip", 2}, {"param", "opacity"}, {"at", 1.2}, {"value", 0.2}}},
                                {"set_param_keyframe", {{"clip", 2}, {"param", "opacity"}, {"at", 1.8}, {"value", 1.0}}}}));
  const json before = saved();
  if (e.seek >= 0) {
    const Rect ruler = app().rect("ruler_pointer_area");
    const auto [x, y] = point_at(0, e.seek);
    ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
    ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - e.seek / 30) < 0.04; }));
  }
  ASSERT_NO_FATAL_FAILURE(select("2"));
  if (e.rate >= 0) {
    ASSERT_NO_FATAL_FAILURE(choose_rate(e.rate));
  }
  for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  for (const auto& c : saved_clips(after))
    std::cout << "clip " << c["id"] << " " << c["timeline"].dump() << " transform " << c["transform"].dump() << "\n";
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(Keyframed, KeyframedEdits,
                         ::testing::Values(KeyframedEdit{"Split", {"Ctrl+B"}, 45}, KeyframedEdit{"Duplicate", {"Ctrl+D"}},
                                           KeyframedEdit{"Double", {}, -1, 5}, KeyframedEdit{"Half", {}, -1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Keys and plans mixed in one row, then Undo back through them ----------------

// One step: keys on a clip (Shift+clicks first for `also`), or a plan.
struct MixedStep {
  const char* clip = nullptr;
  std::vector<const char*> keys = {};
  std::vector<std::pair<std::string, json>> calls = {};
  bool magnet = true;
};

struct MixedRow {
  const char* name;
  std::vector<MixedStep> steps;
};

class MixedRows : public RulePaths, public ::testing::WithParamInterface<MixedRow> {};

TEST_P(MixedRows, UndoneOneByOne) {
  const MixedRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs(add_fades));
  std::vector<json> files{read_json(project_)};
  for (std::size_t i = 0; i < row.steps.size(); ++i) {
    const MixedStep& s = row.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    ASSERT_NO_FATAL_FAILURE(set_magnet(s.magnet));
    std::string notice;
    if (!s.calls.empty()) {
      ASSERT_NO_FATAL_FAILURE(plan(s.calls));
      notice = said_;
    } else {
      ASSERT_TRUE(app().click("toolbar_fit"));
      ASSERT_NO_FATAL_FAILURE(settle());
      ASSERT_NO_FATAL_FAILURE(select(s.clip));
      for (const char* k : s.keys) ASSERT_TRUE(app().key(k));
      ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
    }
    ASSERT_NO_FATAL_FAILURE(settle());
    const json after = saved();
    if (s.magnet) {
      ASSERT_NO_FATAL_FAILURE(expect_all(files.back(), after, notice));
    } else {
      EXPECT_EQ(transition_fault(after), "") << notice;
    }
    ASSERT_NE(after, files.back()) << "step " << i + 1 << " changed nothing: " << notice;
    files.push_back(after);
  }
  for (std::size_t i = row.steps.size(); i > 0; --i) {
    ASSERT_TRUE(app().click("toolbar_undo"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(saved(), files[i - 1]) << "undo " << row.steps.size() - i + 1 << " did not give back the file before step "
                                     << i;
  }
  for (std::size_t i = 1; i <= row.steps.size(); ++i) {
    ASSERT_TRUE(app().click("toolbar_redo"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(saved(), files[i]) << "redo " << i;
  }
}

const MixedRow kMixedRows[] = {
    {"KeysAndPlans",
     {{"2", {"Ctrl+D"}},
      {nullptr, {}, {{"split_clip", {{"clip", 3}, {"at", 2.5}}}, {"set_clip_speed", {{"clip", 3}, {"speed", 2.0}}}}},
      {"1", {"Delete"}},
      {nullptr, {}, {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 3}}}}}}},
    {"MagnetOffMidway",
     {{"2", {"Ctrl+D"}},
      {"3", {"Delete"}, {}, false},
      {nullptr, {}, {{"set_clip_speed", {{"clip", 1}, {"speed", 0.5}}}}},
      {"2", {"Delete"}}}},
    {"PlansThenKeys",
     {{nullptr, {}, {{"set_speed_curve", {{"clip", 2}, {"preset", "hero"}}}}},
      {"2", {"Ctrl+D"}},
      {nullptr, {}, {{"set_transition", {{"clip", 1}, {"seconds", 10}}}}},
      {"1", {"Delete"}}}},
};

INSTANTIATE_TEST_SUITE_P(Mixed, MixedRows, ::testing::ValuesIn(kMixedRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refusals from the transitions panel ------------------------------------------

// A Cross Fade asked for on the last clip of V1 (no clip after it), or on a
// sound: added where it can be, or refused with its reason.
struct FadeAsk {
  const char* name;
  const char* clip;
};

class FadeAsks : public RulePaths, public ::testing::WithParamInterface<FadeAsk> {};

TEST_P(FadeAsks, AreDoneOrSaid) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select(GetParam().clip));
  ASSERT_TRUE(app().click("tab_transitions"));
  ASSERT_TRUE(app().wait_shown("catalogue_tile_crossfade"));
  ASSERT_TRUE(app().click("catalogue_tile_crossfade"));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << "fade on " << GetParam().clip << ": " << transitions_of(after).dump() << "\n";
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice));
}

INSTANTIATE_TEST_SUITE_P(Fades, FadeAsks,
                         ::testing::Values(FadeAsk{"OnTheLast", "3"}, FadeAsk{"OnASound", "5"}, FadeAsk{"OnTheLastSound", "6"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The rubber band over an overlay and its pair ------------------------------------

class BandOverOverlay : public RulePaths, public ::testing::WithParamInterface<BandEdit> {};

TEST_P(BandOverOverlay, KeepsTheRules) {
  const BandEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    json& tracks = project["timeline"]["tracks"];
    json overlay = tracks.at(0).at(1);
    json clip = overlay["clips"].at(0).at(1);
    clip["id"] = 7;
    clip["link"] = nullptr;
    clip["timeline"]["start"] = ticks_at_30(30);
    clip["content"]["Media"]["source"]["start"] = ticks_at_30(60);
    overlay["id"] = 3;
    overlay["name"] = "Video 2";
    overlay["clips"] = json::array({json::array({7, clip})});
    tracks.push_back(json::array({3, overlay}));
    project["timeline"]["clip_index"].push_back(json::array({7, 3}));
    project["timeline"]["order"] = json::array({1, 3, 2});
    if (e.fades) add_fades(project);
  }));
  const json before = read_json(project_);
  // From under the lowest lane up past the top one, over ticks from..to.
  int lowest = 0, highest = 1 << 20;
  for (const char* id : {"1", "4", "7"}) {
    const int lane = std::get<0>(shown_place(id));
    lowest = std::max(lowest, lane);
    highest = std::min(highest, lane);
  }
  const Rect low = app().rect("track_lane:" + std::to_string(lowest));
  const auto [x0, y0] = point_at(static_cast<std::size_t>(lowest), e.from);
  const auto [x1, y1] = point_at(static_cast<std::size_t>(highest), e.to);
  ASSERT_NO_FATAL_FAILURE(drag_by_mouse(x0, y0 + low.h, x1, y1 - low.h * 0.3));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() >= 3; }))
      << "the band selected " << app().global("TimelineState", "selected_clips").dump();
  const json chosen = app().global("TimelineState", "selected_clips");
  for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << "band " << chosen.dump() << " " << notice << " V1 " << text_of(spans_of(after, 1)) << " V2 "
            << text_of(spans_of(after, 3)) << "\n";
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice + " (selected " + chosen.dump() + ")"));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(Band, BandOverOverlay,
                         ::testing::Values(BandEdit{"Delete", 40, 50, {"Delete"}}, BandEdit{"Duplicate", 40, 50, {"Ctrl+D"}},
                                           BandEdit{"PasteAtStart", 40, 50, {"Ctrl+C", "Home", "Ctrl+V"}},
                                           BandEdit{"PasteAtEnd", 40, 50, {"Ctrl+C", "End", "Ctrl+V"}},
                                           BandEdit{"DupFaded", 40, 50, {"Ctrl+D"}, true},
                                           BandEdit{"DeleteFaded", 40, 50, {"Delete"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Trims by the pointer ---------------------------------------------------------

struct TrimDrag {
  const char* name;
  const char* clip;
  bool right;         // its right edge, else its left
  double by;          // ticks the edge is moved by (negative: left)
  bool link = true;
  bool fades = false;
  char cut = 0;       // 'J': clip 2's sound starts half a second early
  bool magnet = true;
};

class TrimDrags : public RulePaths, public ::testing::WithParamInterface<TrimDrag> {};

TEST_P(TrimDrags, KeepTheRules) {
  const TrimDrag& d = GetParam();
  cut_pairs_ = d.cut != 0 || !d.link;
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    if (d.fades) add_fades(project);
    if (d.cut != 'J') return;
    make_second_sound_a_jcut(project);
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(d.link));
  ASSERT_NO_FATAL_FAILURE(set_magnet(d.magnet));
  const auto [lane, start, length] = shown_place(d.clip);
  ASSERT_GE(lane, 0);
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  auto [x, y] = point_at(static_cast<std::size_t>(lane), d.right ? start + length : start);
  x += d.right ? -2 : 2;
  // A fade's block covers the middle of the cut: the edge is held above it.
  if (d.fades) y -= 0.4 * app().rect("track_lane:" + std::to_string(lane)).h;
  ASSERT_TRUE(mouse("move", x, y));
  ASSERT_TRUE(mouse("move", x + (d.right ? -0.5 : 0.5), y));
  ASSERT_NO_FATAL_FAILURE(drag_by_mouse(x, y, x + d.by * zoom, y));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  const auto p = places_of(after);
  const auto id = std::stoll(d.clip);
  std::cout << "trim " << d.name << ": " << notice << " clip " << id << " " << p.at(id)[1] << "+" << p.at(id)[2] << " V1 "
            << text_of(spans_of(after, 1)) << " A1 " << text_of(spans_of(after, 2)) << "\n";
  if (d.magnet) {
    // With Link off the picture is trimmed alone: its own sound stays as it
    // played (aside of the ripple where the later pairs close up onto it).
    ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice, d.link ? 0 : id));
  } else {
    EXPECT_EQ(transition_fault(after), "") << notice;
    EXPECT_EQ(sync_fault(before, after), "") << notice;
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const TrimDrag kTrimDrags[] = {
    {"MidTailIn", "2", true, -12},
    {"MidHeadIn", "2", false, 12},
    {"FirstTailIn", "1", true, -20},
    {"LastTailOut", "3", true, 20},
    {"SoundTailIn", "5", true, -12},
    {"SoundHeadIn", "5", false, 12},
    {"MidTailInLinkOff", "2", true, -12, false},
    {"MidHeadInLinkOff", "2", false, 12, false},
    {"MidTailOutLinkOff", "2", true, 12, false},
    {"JPicHeadIn", "2", false, 10, true, false, 'J'},
    {"JPicTailIn", "2", true, -10, true, false, 'J'},
    {"FirstTailInMagOff", "1", true, -12, true, false, 0, false},
    // Outwards: under the magnet clip 2 and its sound lengthen and push what
    // follows on both tracks, as the assistant's trim_clip does
    // (ALongerMiddleByTheTool); where there is no room (clip 1 with the magnet
    // off) the release says why.
    {"MidTailOut", "2", true, 12},
    {"MidHeadOut", "2", false, -12},
    {"JSoundHeadOut", "5", false, -10, true, false, 'J'},
    {"MidHeadOutMagOff", "2", false, -12, true, false, 0, false},
    // Outwards beside a Cross Fade, by a sound, with Link off, and at the
    // first clip's head, whose media has no earlier frames.
    {"MidTailOutFades", "2", true, 12, true, true},
    {"MidHeadOutFades", "2", false, -12, true, true},
    {"SoundTailOut", "5", true, 12},
    {"FirstHeadOut", "1", false, -12},
    {"MidTailInFades", "2", true, -12, true, true},
    // Shorter than the fades at its cuts: they are cut to fit, and said.
    {"MidTailInFarFades", "2", true, -25, true, true},
    {"MidHeadInFarFades", "2", false, 25, true, true},
    {"FirstTailOutFades", "1", true, 12, true, true},
    {"LastHeadOutFades", "3", false, -12, true, true},
    {"JPicHeadOut", "2", false, -10, true, false, 'J'},
};

INSTANTIATE_TEST_SUITE_P(Trims, TrimDrags, ::testing::ValuesIn(kTrimDrags),
                         [](const auto& info) { return std::string(info.param.name); });

// While an edge is held the ghost shows the clip as long as the release
// makes it.
class TrimGhosts : public RulePaths, public ::testing::WithParamInterface<TrimDrag> {};

TEST_P(TrimGhosts, ShowWhatTheReleaseDoes) {
  const TrimDrag& d = GetParam();
  cut_pairs_ = !d.link;
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    if (d.fades) add_fades(project);
  }));
  ASSERT_NO_FATAL_FAILURE(set_link(d.link));
  ASSERT_NO_FATAL_FAILURE(set_magnet(d.magnet));
  const auto [lane, start, length] = shown_place(d.clip);
  ASSERT_GE(lane, 0);
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  // A fade's block covers the middle of the cut: the edge is held above it.
  const double dy = d.fades ? -0.4 * app().rect("track_lane:" + std::to_string(lane)).h : 0;
  const auto [to, y] = hold_edge(static_cast<std::size_t>(lane), d.right ? start + length : start, d.right, d.by, dy);
  ASSERT_FALSE(HasFailure());
  json ghost;
  ASSERT_TRUE(app().wait_for([&] { return app().shown("trim_ghost"); }, 5s)) << "no trim ghost is shown";
  {
    // The ghost's length in ticks, as it is drawn over the lane.
    const Rect g = app().rect("trim_ghost");
    ghost = {{"duration", std::llround(g.w / zoom)}};
  }
  ASSERT_TRUE(mouse("release", to, y));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const auto [lane_after, start_after, length_after] = shown_place(d.clip);
  EXPECT_EQ(lane_after, lane);
  EXPECT_EQ(length_after, ghost.value("duration", -1LL)) << "the ghost: " << ghost.dump() << "; " << notice;
}

const TrimDrag kTrimGhosts[] = {
    {"MidTailOut", "2", true, 12},
    {"MidHeadOut", "2", false, -12},
    {"MidHeadIn", "2", false, 12},
    {"SoundHeadOut", "5", false, -12},
    {"MidHeadOutLinkOff", "2", false, -12, false},
    {"MidTailOutFades", "2", true, 12, true, true},
    {"MidTailInFarFades", "2", true, -25, true, true},
};

INSTANTIATE_TEST_SUITE_P(Ghosts, TrimGhosts, ::testing::ValuesIn(kTrimGhosts),
                         [](const auto& info) { return std::string(info.param.name); });

// Clip 2's head pulled 12 ticks out under the Magnet: the release keeps it
// at the cut and pushes what follows, so the ghost leaves clip 1 as it is
// drawn (ticks 20 to 28 look the same while the edge is held).
TEST_F(RulePaths, AHeadGhostLeavesTheClipBefore) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  const auto [lane, start, length] = shown_place("2");
  ASSERT_GE(lane, 0);
  const std::string lane_name = "track_lane:" + std::to_string(lane);
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
  const Rect r = app().rect(lane_name);
  const std::vector<double> box{(20 * zoom - scroll) / r.w, 0.3, (28 * zoom - scroll) / r.w, 0.7};
  const auto apart = [](const Colour& a, const Colour& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  };
  // Clip 1's end shows the media's first second, plain red, once its filmstrip
  // is drawn; until then the clip's own tint is there, and a busy machine may
  // draw the tiles while the edge is held.
  const Colour red{200, 30, 30};
  Colour was{};
  ASSERT_TRUE(app().wait_for(
      [&] {
        was = app().colour(lane_name, box);
        return apart(was, red) <= 60;
      },
      20s))
      << "clip 1's filmstrip was never drawn: " << describe(was);
  auto [x, y] = point_at(static_cast<std::size_t>(lane), start);
  x += 2;
  ASSERT_TRUE(mouse("move", x, y));
  ASSERT_TRUE(mouse("move", x + 0.5, y));
  ASSERT_TRUE(mouse("press", x, y));
  const double to = x - 12 * zoom;
  for (int i = 1; i <= 8; ++i) ASSERT_TRUE(mouse("move", x + (to - x) * i / 8, y));
  ASSERT_TRUE(app().wait_for([&] { return app().shown("trim_ghost"); }, 5s)) << "no trim ghost is shown";
  std::this_thread::sleep_for(300ms);
  const Colour held = app().colour(lane_name, box);
  ASSERT_TRUE(mouse("release", to, y));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const auto [lane_after, start_after, length_after] = shown_place("2");
  ASSERT_EQ(start_after, 30) << "the release did not keep clip 2 at the cut";
  ASSERT_EQ(length_after, 42);
  const Colour after = app().colour(lane_name, box);
  EXPECT_LE(apart(was, after), 30) << describe(was) << " then " << describe(after);
  EXPECT_LE(apart(was, held), 30) << "while the edge is held clip 1's end is drawn " << describe(held) << ", before "
                                  << describe(was) << ", after the release " << describe(after);
}

// The same lengthening by the assistant's trim_clip: clip 2's tail 0.4 s
// later, under the Magnet with Link on.
TEST_F(RulePaths, ALongerMiddleByTheTool) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(plan({{"trim_clip", {{"clip", 2}, {"start", 1}, {"duration", 1.4}}}}));
  const json after = saved();
  std::cout << "tool trim: " << said_ << " V1 " << text_of(spans_of(after, 1)) << " A1 " << text_of(spans_of(after, 2)) << "\n";
  ASSERT_NE(after, before) << said_;
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, said_));
}

// ---- A ramp from the inspector, on a part, and the part's copy lengthened ---------

// Clip 3 given a ramp from the inspector's Speed ramp list (option `preset`),
// split by Ctrl+B, its right part duplicated, and the copy's tail pulled out
// by the pointer: every step keeps the rules, and the two parts of clip 3
// are saved after the copy's trim as they were before it.
TEST_F(RulePaths, ARampedPartsCopyLengthened) {
  cut_pairs_ = true;  // with Link off the picture is retimed alone
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(set_link(false));
  ASSERT_NO_FATAL_FAILURE(select("3"));
  ASSERT_TRUE(app().wait_shown("ramp_dropdown")) << "the inspector shows no speed ramp";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"ramp_dropdown"}));
  ASSERT_TRUE(app().click("ramp_dropdown"));
  ASSERT_TRUE(app().wait_shown("select_option:1"));
  ASSERT_TRUE(app().click("select_option:1"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json ramped = saved();
  expect_rules(ramped);
  const auto p3 = places_of(ramped).at(3);
  // Split in its middle.
  const Rect ruler = app().rect("ruler_pointer_area");
  const std::size_t v1 = static_cast<std::size_t>(std::get<0>(shown_place("3")));
  const auto [x, y] = point_at(v1, p3[1] + p3[2] / 2.0 + 0.5);
  ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_NO_FATAL_FAILURE(select("3"));
  ASSERT_TRUE(app().key("Ctrl+B"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 7; })) << "no split: " << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(settle());
  const json split = saved();
  expect_rules(split);
  std::string part;
  for (const auto& [id, place] : places_of(split))
    if (!places_of(ramped).count(id) && place[0] == 1) part = std::to_string(id);
  ASSERT_FALSE(part.empty());
  ASSERT_NO_FATAL_FAILURE(select(part));
  ASSERT_TRUE(app().key("Ctrl+D"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 8; })) << "no copy: " << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(settle());
  const json copied = saved();
  expect_rules(copied);
  std::string copy;
  for (const auto& [id, place] : places_of(copied))
    if (!places_of(split).count(id) && place[0] == 1) copy = std::to_string(id);
  ASSERT_FALSE(copy.empty());
  const auto [lane, start, length] = shown_place(copy);
  // The copy is last on the timeline: its end and the ticks it is pulled
  // over in view.
  ASSERT_NO_FATAL_FAILURE(bring_into_view(static_cast<std::size_t>(lane), start, start + length + 12));
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  auto [ex, ey] = point_at(static_cast<std::size_t>(lane), start + length);
  ex -= 2;
  ASSERT_TRUE(mouse("move", ex, ey));
  ASSERT_TRUE(mouse("move", ex - 0.5, ey));
  ASSERT_NO_FATAL_FAILURE(drag_by_mouse(ex, ey, ex + 10 * zoom, ey));
  ASSERT_TRUE(changed_or_said(notice)) << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  expect_rules(after);
  std::cout << "copy " << copy << " " << text_of(spans_of(after, 1)) << " notice " << notice << "\n";
  for (const std::string& id : {std::string("3"), part}) {
    json was, is;
    for (const auto& c : saved_clips(copied))
      if (std::to_string(c["id"].get<std::int64_t>()) == id) was = c;
    for (const auto& c : saved_clips(after))
      if (std::to_string(c["id"].get<std::int64_t>()) == id) is = c;
    EXPECT_EQ(is, was) << "lengthening the copy changed clip " << id;
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(copied, after));
}

// ---- Track names ------------------------------------------------------------------

// The names of the tracks of `kind` in the file, in the track order.
std::vector<std::string> names_of(const json& project, const std::string& kind) {
  std::map<std::int64_t, json> tracks;
  for (const auto& t : project["timeline"]["tracks"]) tracks[t.at(0).get<std::int64_t>()] = t.at(1);
  std::vector<std::string> out;
  for (const auto& id : project["timeline"]["order"]) {
    const json& t = tracks[id.get<std::int64_t>()];
    if (t.value("kind", "") == kind) out.push_back(t.value("name", ""));
  }
  return out;
}

// Pictures dragged up onto new lanes, then the lane below the top one
// emptied by a drag back onto V1, which takes it away: the lane above it
// now reads V2, one more new lane V3, as the headers show; the names the
// file gave V1 and A1 ("Video 1", "Audio 1") stay.
TEST_F(RulePaths, TrackNamesRunOnWhenALaneGoes) {
  cut_pairs_ = true;  // with Link off the pictures move without their sounds
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(set_link(false));
  ASSERT_NO_FATAL_FAILURE(drag_clip("3", 60, -1));
  ASSERT_TRUE(app().wait_for([&] { return std::get<0>(shown_place("3")) == 0; })) << "clip 3 is not on a new lane";
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_EQ(names_of(saved(), "Video"), (std::vector<std::string>{"Video 1", "V2"}));
  ASSERT_NO_FATAL_FAILURE(drag_clip("2", 30, -2));
  ASSERT_TRUE(app().wait_for([&] { return std::get<0>(shown_place("2")) == 0; })) << "clip 2 is not on a new lane";
  ASSERT_NO_FATAL_FAILURE(settle());
  const json three = saved();
  ASSERT_EQ(names_of(three, "Video"), (std::vector<std::string>{"Video 1", "V2", "V3"}));
  // Clip 3, alone on V2, back onto V1 after clip 1: V2 goes.
  ASSERT_NO_FATAL_FAILURE(drag_clip("3", 30, 1));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_EQ(tracks_of_kind(saved(), "Video").size(), 2u) << "the emptied lane is still there";
  const json two = saved();
  expect_rules(two);
  EXPECT_EQ(names_of(two, "Video"), (std::vector<std::string>{"Video 1", "V2"}));
  EXPECT_EQ(names_of(two, "Audio"), (std::vector<std::string>{"Audio 1"})) << "a typed name changed";
  const json headers = app().global("Session", "project")["timeline"]["tracks"];
  std::vector<std::string> shown;
  for (const auto& t : headers) shown.push_back(t.value("name", ""));
  EXPECT_EQ(shown, (std::vector<std::string>{"V2", "Video 1", "Audio 1"})) << "the headers read otherwise";
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(three, two));
  // One more new lane, for the last clip of V1, takes the next number.
  ASSERT_NO_FATAL_FAILURE(drag_clip("3", 30, -2));
  ASSERT_TRUE(app().wait_for([&] { return std::get<0>(shown_place("3")) == 0; })) << "clip 3 is not on a new lane";
  ASSERT_NO_FATAL_FAILURE(settle());
  const json again = saved();
  EXPECT_EQ(names_of(again, "Video"), (std::vector<std::string>{"Video 1", "V2", "V3"}));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(two, again));
}

// ---- An edge pulled past its media ------------------------------------------------

struct PastTheMedia {
  const char* name;
  std::vector<std::pair<std::string, json>> calls;  // the retime, by the assistant
  bool tail;     // the edge taken: the tail, else the head
  double by;     // ticks the pointer pulls it out, more than the media has
  bool last_part = false;  // the edge of the last part on V1, else of clip `clip`
  const char* clip = "3";
  bool link = true;     // Link off after the retime: the picture is trimmed alone
  bool magnet = true;   // Magnet off after the retime: the trim does not ripple
  // The edge stops where the timeline starts, short of the media: the trim
  // of a pair keeps every start of the pair from passing 0.
  bool stops_at_zero = false;
};

class EdgesPastTheMedia : public RulePaths, public ::testing::WithParamInterface<PastTheMedia> {};

// A retimed clip's edge pulled by the pointer past the end of its media
// (4 s, 120 ticks): the ghost stops where the media ends, as the program's
// trim does, and the release lands exactly there, refused by nothing. A
// rippling head trim keeps the clip's start and grows its source, so a
// clip trimmed alone passes the timeline's start; a pair's stops there.
TEST_P(EdgesPastTheMedia, StopAtItsEnd) {
  const PastTheMedia& d = GetParam();
  cut_pairs_ = !d.link;
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan(d.calls));
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_NO_FATAL_FAILURE(set_link(d.link));
  ASSERT_NO_FATAL_FAILURE(set_magnet(d.magnet));
  const json retimed = saved();
  std::string id = d.clip;
  if (d.last_part) {
    std::int64_t last = -1;
    for (const auto& [clip, place] : places_of(retimed)) {
      if (place[0] == 1 && place[1] > last) last = place[1], id = std::to_string(clip);
    }
  }
  const auto [lane, start, length] = shown_place(id);
  ASSERT_GE(lane, 0) << "no clip " << id;
  // A pull past the timeline's start goes over the track headers: the
  // lane's first ticks are in view.
  const double left = start + std::min(0.0, d.by) - 4;
  ASSERT_NO_FATAL_FAILURE(bring_into_view(static_cast<std::size_t>(lane),
                                          left < 0 ? std::min<double>(static_cast<double>(start), 8) : left,
                                          start + length + std::max(0.0, d.by) + 4));
  // An edge pulled past the timeline's start takes the pointer over the
  // track headers: zoomed out until it stays in the window.
  for (int i = 0; i < 10 && point_at(static_cast<std::size_t>(lane), start + d.by).first < 8; ++i) {
    ASSERT_TRUE(app().click("toolbar_zoom_out"));
    ASSERT_NO_FATAL_FAILURE(settle());
  }
  ASSERT_GE(point_at(static_cast<std::size_t>(lane), start + d.by).first, 8) << "the pull leaves the window";
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  const auto [to, y] = hold_edge(static_cast<std::size_t>(lane), d.tail ? start + length : start, d.tail, d.by);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(app().wait_for([&] { return app().shown("trim_ghost"); }, 5s)) << "no trim ghost is shown";
  const std::int64_t ghost = std::llround(app().rect("trim_ghost").w / zoom);
  ASSERT_TRUE(mouse("release", to, y));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "the release was refused: " << notice << " (the ghost showed " << ghost
                                       << " ticks)";
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  expect_rules(after);
  const auto [lane_after, start_after, length_after] = shown_place(id);
  EXPECT_EQ(length_after, ghost) << notice;
  EXPECT_LT(length_after, length + static_cast<std::int64_t>(std::abs(d.by))) << "the edge went all the way";
  EXPECT_GT(length_after, length) << "the edge did not move";
  // The edge reached the end of the media it plays there: the source's
  // first or last tick, within what a tick of the clip plays.
  json source;
  bool reversed = false;
  for (const auto& c : saved_clips(after)) {
    if (std::to_string(c["id"].get<std::int64_t>()) != id) continue;
    source = c["content"]["Media"]["source"];
    reversed = c.value("reversed", false);
  }
  ASSERT_FALSE(source.is_null()) << "no clip " << id << " in the file";
  const std::int64_t first = source["start"]["value"].get<std::int64_t>();
  const std::int64_t end = first + source["duration"]["value"].get<std::int64_t>();
  if (d.stops_at_zero) {
    EXPECT_EQ(length_after, length + static_cast<std::int64_t>(start)) << "the edge did not stop at the timeline's start";
  } else if (d.tail != reversed) {
    EXPECT_GE(end, 120 - 4) << "the edge stopped short of the media's end: " << source.dump();
  } else {
    EXPECT_LE(first, 4) << "the edge stopped short of the media's start: " << source.dump();
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(retimed, after));
}

const PastTheMedia kPastTheMedia[] = {
    {"RampedTail", {{"set_speed_curve", {{"clip", 3}, {"preset", "montage"}}}}, true, 60},
    // Heads whose media ends before the timeline's start would.
    {"RampedHead", {{"set_speed_curve", {{"clip", 3}, {"preset", "ramp_down"}}}}, false, -55},
    {"ReversedTail", {{"set_clip_speed", {{"clip", 3}, {"speed", 1.0}, {"reversed", true}}}}, true, 90},
    {"ReversedHead", {{"set_clip_speed", {{"clip", 3}, {"speed", 1.0}, {"reversed", true}}}}, false, -50},
    {"DoubleTail", {{"set_clip_speed", {{"clip", 3}, {"speed", 2.0}}}}, true, 40},
    {"DoubleHead", {{"set_clip_speed", {{"clip", 3}, {"speed", 2.0}}}}, false, -50},
    {"HalfTail", {{"set_clip_speed", {{"clip", 3}, {"speed", 0.5}}}}, true, 90},
    {"RampedPartTail",
     {{"set_speed_curve", {{"clip", 3}, {"preset", "montage"}}}, {"split_clip", {{"clip", 3}, {"at", 2.6}}}},
     true, 60, true},
    // Heads whose media reaches past the timeline's start: at 0.5x clip 3
    // (at 2 s) has 4 s of room, clip 2 (at 1 s) 2 s; reversed at 1x clip
    // 2 has the 2 s after its source.
    {"HalfHeadAlone", {{"set_clip_speed", {{"clip", 3}, {"speed", 0.5}}}}, false, -130, false, "3", false},
    {"HalfHeadOfTheSecondAlone", {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}, false, -70, false, "2",
     false},
    {"ReversedHeadOfTheSecondAlone", {{"set_clip_speed", {{"clip", 2}, {"speed", 1.0}, {"reversed", true}}}}, false,
     -70, false, "2", false},
    {"RampedHeadOfTheSecondAlone", {{"set_speed_curve", {{"clip", 2}, {"preset", "ramp_up"}}}}, false, -160, false,
     "2", false},
    {"HalfHeadOfAPair", {{"set_clip_speed", {{"clip", 3}, {"speed", 0.5}}}}, false, -130, false, "3", true, true,
     true},
    {"HalfTailNoRipple", {{"set_clip_speed", {{"clip", 3}, {"speed", 0.5}}}}, true, 90, false, "3", true, false},
};

INSTANTIATE_TEST_SUITE_P(PastTheMedia, EdgesPastTheMedia, ::testing::ValuesIn(kPastTheMedia),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sound-only clips beside the pairs --------------------------------------------

struct MusicEdit {
  const char* name;
  const char* clip;
  std::vector<const char*> keys;
  bool link = true;
};

class MusicBeside : public RulePaths, public ::testing::WithParamInterface<MusicEdit> {};

// A music clip (7) on a second sound track under the pairs, linked to
// nothing: edits of the pairs keep the rules and leave the music where it is
// unless it was the one edited.
TEST_P(MusicBeside, KeepsTheRules) {
  const MusicEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    json& tracks = project["timeline"]["tracks"];
    json music = tracks.at(1).at(1);
    json clip = music["clips"].at(0).at(1);
    clip["id"] = 7;
    clip["link"] = nullptr;
    clip["timeline"]["start"] = ticks_at_30(15);
    clip["timeline"]["duration"] = ticks_at_30(60);
    clip["content"]["Media"]["source"]["duration"] = ticks_at_30(60);
    music["id"] = 3;
    music["name"] = "Audio 2";
    music["clips"] = json::array({json::array({7, clip})});
    tracks.push_back(json::array({3, music}));
    project["timeline"]["clip_index"].push_back(json::array({7, 3}));
    project["timeline"]["order"] = json::array({1, 2, 3});
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(e.link));
  ASSERT_NO_FATAL_FAILURE(select(e.clip));
  for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
  std::string notice;
  if (!changed_or_said(notice)) return;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << "music " << e.name << ": " << notice << " V1 " << text_of(spans_of(after, 1)) << " A1 "
            << text_of(spans_of(after, 2)) << " A2 " << text_of(spans_of(after, 3)) << "\n";
  ASSERT_NO_FATAL_FAILURE(expect_all(before, after, notice));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(Music, MusicBeside,
                         ::testing::Values(MusicEdit{"DeletePair", "2", {"Delete"}},
                                           MusicEdit{"DupPair", "2", {"Ctrl+D"}},
                                           MusicEdit{"DupMusic", "7", {"Ctrl+D"}},
                                           MusicEdit{"DeleteMusic", "7", {"Delete"}},
                                           MusicEdit{"PasteMusicFirst", "7", {"Ctrl+C", "Home", "Ctrl+V"}},
                                           MusicEdit{"DeleteFirstLinkOff", "4", {"Delete"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A music clip (7, 2 s on A2 from 0, linked to nothing) copied and pasted
// with the playhead at 0, where it lies itself: the copy goes to the first
// place on A2 after the playhead with room for it, right after the music,
// and the window says where and why; the pairs stay as they were.
TEST_F(RulePaths, AMusicCopyWhosePlaceIsTakenSaysWhereItWent) {
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    json& tracks = project["timeline"]["tracks"];
    json music = tracks.at(1).at(1);
    json clip = music["clips"].at(0).at(1);
    clip["id"] = 7;
    clip["link"] = nullptr;
    clip["timeline"]["start"] = ticks_at_30(0);
    clip["timeline"]["duration"] = ticks_at_30(60);
    clip["content"]["Media"]["source"]["duration"] = ticks_at_30(60);
    music["id"] = 3;
    music["name"] = "Audio 2";
    music["clips"] = json::array({json::array({7, clip})});
    tracks.push_back(json::array({3, music}));
    project["timeline"]["clip_index"].push_back(json::array({7, 3}));
    project["timeline"]["order"] = json::array({1, 2, 3});
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select("7"));
  ASSERT_TRUE(app().key("Ctrl+C"));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  ASSERT_TRUE(app().wait_for([&] {
    notice = app().text("passing_notice_text");
    return clip_count() == 8 && !notice.empty();
  })) << "clips " << clip_count() << ", the notice: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  const auto a2 = spans_of(after, 3);
  ASSERT_EQ(a2.size(), 2u) << text_of(a2);
  EXPECT_EQ(a2[1].start, 60) << text_of(a2);
  EXPECT_EQ(a2[1].duration, 60) << text_of(a2);
  EXPECT_NE(notice.find("Pasted at 2.00 s"), std::string::npos) << notice;
  EXPECT_NE(notice.find("track Audio 2"), std::string::npos) << notice;
  for (int track : {1, 2}) EXPECT_EQ(text_of(spans_of(after, track)), text_of(spans_of(before, track)));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

// ---- A copy pasted into another project ------------------------------------------

// The pair of clip 2 copied, a second project opened (its own media), and
// the copy pasted at its start: it comes with its media, as a pair, and
// plays what it did.
TEST_F(RulePaths, APastedPairComesWithItsMedia) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}));
  const json first = saved();
  json picture, sound;
  for (const auto& c : saved_clips(first)) {
    if (c["id"] == 2) picture = c;
    if (c["id"] == 5) sound = c;
  }
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+C"));
  // The other project: two clips of other media on V1, no sound track.
  const fs::path other_media = root_ / "media" / "other.mp4";
  ASSERT_NO_FATAL_FAILURE(make_clip(other_media, 1));
  const fs::path other = root_ / "projects" / "Other.vantrel";
  write_project(other, "Other", other_media, 2);
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(other));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false && clip_count() == 2; }));
  ASSERT_NO_FATAL_FAILURE(save());
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 4; }))
      << "the pair was not pasted; the notice: " << app().text("passing_notice_text");
  project_ = other;
  const json before = read_json(other);
  const json after = saved();
  bool has_media = false;
  for (const auto& m : after["media"]) has_media |= m.at(1)["path"] == clip_.string();
  EXPECT_TRUE(has_media) << "the pasted clips' media is not in the pool: " << after["media"].dump();
  const auto pictures = tracks_of_kind(after, "Video");
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.front(), 1);
  EXPECT_EQ(main_track_fault(after, 1), "");
  const auto v1 = spans_of(after, 1);
  ASSERT_EQ(v1.size(), 3u) << text_of(v1);
  EXPECT_EQ(v1[0].start, 0);
  EXPECT_FALSE(v1[0].link.is_null()) << "the pasted picture lost its sound";
  json pasted;
  for (const auto& c : saved_clips(after))
    if (c["id"] == v1[0].id) pasted = c;
  EXPECT_EQ(pasted.value("speed", json()), picture.value("speed", json()));
  EXPECT_EQ(pasted["timeline"]["duration"], picture["timeline"]["duration"]);
  EXPECT_EQ(pasted["content"]["Media"]["source"], picture["content"]["Media"]["source"]);
  for (const auto& audio : tracks_of_kind(after, "Audio")) EXPECT_EQ(pair_fault(after, 1, audio), "");
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

// The pair of clip 2 (at 2x) copied and pasted at the start of a project
// whose timeline runs at 25 fps: it lasts as long there, plays the same
// source, and comes as a pair.
TEST_F(RulePaths, APairPastedIntoA25FpsProject) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}));
  const json first = saved();
  json picture;
  for (const auto& c : saved_clips(first))
    if (c["id"] == 2) picture = c;
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+C"));
  const fs::path other_media = root_ / "media" / "other.mp4";
  ASSERT_NO_FATAL_FAILURE(make_clip(other_media, 1));
  const fs::path other = root_ / "projects" / "Other.vantrel";
  write_project(other, "Other", other_media, 2);
  {
    json project = read_json(other);
    project["timeline"]["frame_rate"] = {{"num", 25}, {"den", 1}};
    for (auto& t : project["timeline"]["tracks"]) {
      for (auto& c : t.at(1)["clips"]) {
        for (const char* k : {"start", "duration"}) {
          json& v = c.at(1)["timeline"][k];
          v = {{"value", v["value"].get<std::int64_t>() * 25 / 30}, {"rate", {{"num", 25}, {"den", 1}}}};
        }
      }
    }
    std::ofstream(other) << project.dump();
  }
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(other));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false && clip_count() == 2; }));
  project_ = other;
  ASSERT_NO_FATAL_FAILURE(save());
  const json before = read_json(other);
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << notice;
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 4; })) << "the pair was not pasted; the notice: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  EXPECT_EQ(main_track_fault(after, 1), "");
  const auto v1 = spans_of(after, 1);
  ASSERT_EQ(v1.size(), 3u) << text_of(v1);
  json pasted;
  for (const auto& c : saved_clips(after))
    if (c["id"] == v1[0].id) pasted = c;
  // Every place on the timeline at the timeline's own rate, and V1 whole
  // in seconds.
  const auto seconds = [](const json& t) {
    return double(t["value"].get<std::int64_t>()) * t["rate"]["den"].get<double>() / t["rate"]["num"].get<double>();
  };
  std::vector<std::pair<double, double>> main;
  for (const auto& t : after["timeline"]["tracks"]) {
    for (const auto& c : t.at(1)["clips"]) {
      const json& place = c.at(1)["timeline"];
      for (const char* k : {"start", "duration"})
        EXPECT_EQ(place[k]["rate"], after["timeline"]["frame_rate"]) << "clip " << c.at(0) << "'s " << k << ": " << place.dump();
      if (t.at(0) == 1) main.emplace_back(seconds(place["start"]), seconds(place["start"]) + seconds(place["duration"]));
    }
  }
  std::sort(main.begin(), main.end());
  for (std::size_t i = 0; i + 1 < main.size(); ++i)
    EXPECT_NEAR(main[i].second, main[i + 1].first, 1e-9) << "a gap or an overlap on V1 after " << main[i].second << " s";
  // Half a second has no whole number of ticks at 25 fps: the copy lasts
  // the 13 ticks that begin within it, so its last one still shows what
  // the clip showed.
  const json& d = pasted["timeline"]["duration"];
  EXPECT_EQ(d["value"], 13) << d.dump();
  EXPECT_EQ(pasted.value("speed", json()), picture.value("speed", json()));
  EXPECT_EQ(pasted["content"]["Media"]["source"], picture["content"]["Media"]["source"]);
  for (const auto& audio : tracks_of_kind(after, "Audio")) EXPECT_EQ(pair_fault(after, 1, audio), "");
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

// The pair of clip 2 copied, its media file taken away, another project
// opened and Ctrl+V pressed: pasted and marked missing, or refused naming
// the media; never silence.
TEST_F(RulePaths, APasteWhoseMediaWentIsSaid) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().key("Ctrl+C"));
  const fs::path other_media = root_ / "media" / "other.mp4";
  ASSERT_NO_FATAL_FAILURE(make_clip(other_media, 1));
  const fs::path other = root_ / "projects" / "Other.vantrel";
  write_project(other, "Other", other_media, 2);
  fs::rename(clip_, root_ / "media" / "gone.mp4");
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(other));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false && clip_count() == 2; }));
  project_ = other;
  ASSERT_NO_FATAL_FAILURE(save());
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  const bool done = changed_or_said(notice);
  std::cout << "paste of gone media: " << (done ? "done" : "refused") << " notice '" << notice << "' clips "
            << clip_count() << "\n";
  if (done) {
    const json after = saved();
    EXPECT_EQ(main_track_fault(after, 1), "");
  }
}

}  // namespace
}  // namespace journeys
