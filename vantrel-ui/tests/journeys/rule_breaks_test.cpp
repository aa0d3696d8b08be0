// The timeline's rules on projects as users have them: the pairs of V1 and
// A1 with an overlay on V2 (clip 7, above clip 2), music on A2 (clip 8),
// Cross Fades at V1's cuts, link groups of three, locked tracks; edits from
// the assistant and the window, a step that changes nothing, and the Magnet
// turned back on over a gap. After each, the saved file keeps V1 whole and
// first, every pair together and in step, no transition gone without a
// word, every track's name its own, and undo, redo and reopen give the
// files back.

#include "timeline_rules.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

namespace journeys {
namespace {

// Why two tracks of `project` share a name; "" when none do.
std::string name_fault(const json& project) {
  std::map<std::string, int> seen;
  for (const auto& t : project["timeline"]["tracks"]) {
    const std::string name = t.at(1).value("name", "");
    if (seen.count(name)) return "tracks " + std::to_string(seen[name]) + " and " + t.at(0).dump() + " are both " + name;
    seen[name] = t.at(0).get<int>();
  }
  return "";
}

// How each clip is retimed, by id: its speed, direction and ramp.
std::map<std::int64_t, json> retimes_of(const json& project) {
  std::map<std::int64_t, json> out;
  for (const auto& t : project["timeline"]["tracks"]) {
    for (const auto& c : t.at(1).value("clips", json::array())) {
      const json& clip = c.at(1);
      json speed = clip.value("speed", json());
      if (speed == json{{"num", 1}, {"den", 1}}) speed = nullptr;
      out[clip["id"].get<std::int64_t>()] = {speed, clip.value("reversed", false), clip.value("speed_curve", json())};
    }
  }
  return out;
}
// Why two clips of one link group, retimed alike before, are not after;
// "" when every such pair still is.
std::string retime_fault(const json& before, const json& after) {
  const auto b = retimes_of(before), a = retimes_of(after);
  const auto lb = links_of(before), la = links_of(after);
  for (const auto& [x, gx] : lb) {
    for (const auto& [y, gy] : lb) {
      if (x >= y || gx.is_null() || gx != gy || !la.count(x) || !la.count(y) || la.at(x) != la.at(y)) continue;
      if (b.at(x) == b.at(y) && a.at(x) != a.at(y))
        return "clips " + std::to_string(x) + " and " + std::to_string(y) + " were retimed alike and are now " +
               a.at(x).dump() + " and " + a.at(y).dump();
    }
  }
  return "";
}

void add_overlay(json& project) {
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
  overlay.erase("transitions");
  tracks.push_back(json::array({3, overlay}));
  project["timeline"]["clip_index"].push_back(json::array({7, 3}));
}

void add_music(json& project) {
  json& tracks = project["timeline"]["tracks"];
  json music = tracks.at(1).at(1);
  json clip = music["clips"].at(0).at(1);
  clip["id"] = 8;
  clip["link"] = nullptr;
  clip["timeline"]["start"] = ticks_at_30(15);
  clip["timeline"]["duration"] = ticks_at_30(60);
  clip["content"]["Media"]["source"]["duration"] = ticks_at_30(60);
  music["id"] = 4;
  music["name"] = "Audio 2";
  music["clips"] = json::array({json::array({8, clip})});
  tracks.push_back(json::array({4, music}));
  project["timeline"]["clip_index"].push_back(json::array({8, 4}));
}

void add_fades(json& project) {
  for (auto& t : project["timeline"]["tracks"]) {
    if (t.at(0) != 1) continue;
    t.at(1)["transitions"] = json::array({{{"left", 1}, {"right", 2}, {"transition_id", "crossfade"}, {"duration", 10}},
                                          {{"left", 2}, {"right", 3}, {"transition_id", "crossfade"}, {"duration", 10}}});
  }
}

class RuleBreaks : public TimelineRules {
 protected:
  // The pairs, with the overlay, the music and the fades as asked; the
  // order V1, V2, A1, A2.
  void open_mixed(bool overlay, bool music, bool fades) {
    ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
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
  }
  // Every rule read from `before` to `after`, the step's words `said`.
  void expect_kept(const json& before, const json& after, const std::string& said) {
    expect_rules(after);
    EXPECT_EQ(name_fault(after), "") << said;
    if (!cut_pairs_) {
      EXPECT_EQ(link_offset_fault(before, after), "") << said;
      EXPECT_EQ(sync_fault(before, after), "") << said;
      EXPECT_EQ(retime_fault(before, after), "") << said;
    }
    EXPECT_EQ(split_source_fault(before, after), "") << said;
    EXPECT_EQ(lost_transition(before, after, said), "") << said;
    for (const auto& [id, place] : places_of(after)) EXPECT_GE(place[1], 0) << "clip " << id << "; " << said;
  }
  bool mouse(const char* kind, double x, double y) {
    json m{{"op", "mouse"}, {"pos", {x, y}}, {"kind", kind}};
    if (std::string(kind) != "move") m["button"] = "left";
    return app().call(m).value("ok", false);
  }
  // Clip `id` held by its middle and let go with its start at `tick`,
  // `lanes` lanes down from its own (negative: up).
  void drag_clip(const std::string& id, double tick, int lanes = 0) {
    const json tracks = app().global("Session", "project")["timeline"]["tracks"];
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      for (const auto& c : tracks[i].value("clips", json::array())) {
        if (c.value("id", "") != id) continue;
        const Rect r = app().rect("track_lane:" + std::to_string(i));
        const double zoom = app().global("TimelineState", "zoom").get<double>();
        const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
        const double start = c.value("start", 0LL), length = c.value("duration", 0LL);
        const double x0 = r.x + (start + length / 2) * zoom - scroll, y0 = r.y + r.h / 2;
        const double x1 = x0 + (tick - start) * zoom, y1 = y0 + lanes * r.h;
        ASSERT_TRUE(mouse("press", x0, y0));
        for (int k = 1; k <= 8; ++k) ASSERT_TRUE(mouse("move", x0 + (x1 - x0) * k / 8, y0 + (y1 - y0) * k / 8));
        ASSERT_TRUE(mouse("release", x1, y1));
        return;
      }
    }
    FAIL() << "no clip " << id << " is shown";
  }
  // Done, or refused with its reason; true when done.
  bool changed_or_said(std::string& notice) {
    EXPECT_TRUE(app().wait_for([&] {
      notice = app().text("passing_notice_text");
      return app().global("Session", "dirty") == true || !notice.empty();
    })) << "nothing changed and nothing was said";
    return app().global("Session", "dirty") == true;
  }
};

// ---- Plans on mixed projects --------------------------------------------------------

struct MixedPlan {
  const char* name;
  std::vector<std::pair<std::string, json>> setup;  // a plan of its own first
  std::vector<std::pair<std::string, json>> calls;
  bool overlay = false, music = false, fades = false;
  bool link = true;
};

class MixedPlans : public RuleBreaks, public ::testing::WithParamInterface<MixedPlan> {};

TEST_P(MixedPlans, KeepTheRules) {
  const MixedPlan& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(p.overlay, p.music, p.fades));
  if (!p.setup.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(p.setup));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  // The music linked to a pair is longer than it: its lead may be cut at
  // the start of the timeline, in step all the same.
  bool music_linked = false;
  for (const auto& [tool, args] : p.setup) {
    if (tool == "link_clips") music_linked |= std::find(args["clips"].begin(), args["clips"].end(), 8) != args["clips"].end();
  }
  cut_pairs_ = !p.link || music_linked;
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(p.link));
  ASSERT_NO_FATAL_FAILURE(plan(p.calls));
  const json after = saved();
  std::cout << said_;
  ASSERT_NO_FATAL_FAILURE(expect_kept(before, after, said_));
  if (music_linked) {
    EXPECT_EQ(sync_fault(before, after), "") << said_;
  }
  EXPECT_EQ(unnamed(before, after, said_), "") << said_;
  if (after == before) {
    // Refused: the line says why.
    EXPECT_NE(said_.find("error"), std::string::npos) << "nothing changed and nothing was said: " << said_;
    return;
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const MixedPlan kMixedPlans[] = {
    // Clip 2, its sound and the overlay above it in one link group.
    {"TripleSlow", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}}, {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}},
     true},
    {"TripleFast", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}}, {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}},
     true},
    {"TripleRippleFirst", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}}, {{"ripple_delete", {{"clip", 1}}}}, true},
    {"TripleToStart", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}},
     {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 0}}}}, true},
    {"TripleTrimHead", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}},
     {{"trim_clip", {{"clip", 2}, {"start", 1.5}, {"duration", 0.5}}}}, true},
    {"TripleSplit", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}}, {{"split_clip", {{"clip", 2}, {"at", 1.5}}}},
     true},
    {"TripleRemove", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}}, {{"remove_clip", {{"clip", 2}}}}, true},
    // The overlay moved in at V1's cut with a fade.
    {"OverlayInAtAFade", {}, {{"move_clip", {{"clip", 7}, {"to_track", 1}, {"start", 2}}}}, true, false, true},
    // A ramp on a pair between long fades, and beside the music.
    {"LongFadeThenRamp", {{"set_transition", {{"clip", 1}, {"seconds", 10}}}, {"set_transition", {{"clip", 2}, {"seconds", 10}}}},
     {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}, false, false, true},
    {"RampBesideMusic", {}, {{"set_speed_curve", {{"clip", 2}, {"preset", "ramp_up"}}}}, true, true},
    {"RampThenRippleFirst", {{"set_speed_curve", {{"clip", 2}, {"preset", "hero"}}}}, {{"ripple_delete", {{"clip", 1}}}},
     true, true, true},
    // Generated pictures put onto the main track.
    {"ShapeIntoV1",
     {},
     {{"add_generated",
       {{"track", 1},
        {"generator", {{"type", "shape"}, {"shape", "ellipse"}, {"rgba", json::array({255, 0, 0, 255})}}},
        {"start", 1.4},
        {"duration", 1}}}},
     true, true, true},
    {"SolidAtTheStart",
     {},
     {{"add_generated",
       {{"track", 1}, {"generator", {{"type", "solid"}, {"rgba", json::array({0, 0, 0, 255})}}}, {"start", 0}, {"duration", 1}}}},
     true, true, true},
    // With the sound track locked, ripples of the pictures above it.
    {"LockedRipple", {{"set_track_locked", {{"track", 2}, {"locked", true}}}}, {{"ripple_delete", {{"clip", 1}}}}},
    {"LockedSpeed", {{"set_track_locked", {{"track", 2}, {"locked", true}}}}, {{"set_clip_speed", {{"clip", 1}, {"speed", 2.0}}}}},
    {"LockedRemoveLinkOff", {{"set_track_locked", {{"track", 2}, {"locked", true}}}}, {{"remove_clip", {{"clip", 1}}}},
     false, false, false, false},
    // The group of three retimed from its sound, and reversed.
    {"TripleSoundFast", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}}, {{"set_clip_speed", {{"clip", 5}, {"speed", 2.0}}}},
     true},
    {"TripleReverse", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}},
     {{"set_clip_speed", {{"clip", 2}, {"reversed", true}}}}, true},
    {"TripleRamp", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}},
     {{"set_speed_curve", {{"clip", 2}, {"preset", "montage"}}}}, true},
    {"TripleOverlayFast", {{"link_clips", {{"clips", json::array({2, 5, 7})}}}},
     {{"set_clip_speed", {{"clip", 7}, {"speed", 2.0}}}}, true},
    // A long plan of mixed edits, undone as one step.
    {"LongMix",
     {},
     {{"split_clip", {{"clip", 2}, {"at", 1.5}}},
      {"set_clip_speed", {{"clip", 9}, {"speed", 2.0}}},
      {"set_speed_curve", {{"clip", 3}, {"preset", "montage"}}},
      {"ripple_delete", {{"clip", 1}}},
      {"add_transition", {{"clip", 2}, {"transition", "crossfade"}}},
      {"move_clip", {{"clip", 7}, {"to_track", 1}, {"start", 0}}}},
     true, true, true},
    // The music linked to clip 2 and its sound, starting half a second
    // before them: a ripple before the group would take it past the start.
    {"MusicLinkedRipple", {{"link_clips", {{"clips", json::array({2, 5, 8})}}}}, {{"ripple_delete", {{"clip", 1}}}}, false,
     true},
    {"MusicLinkedRemove", {{"link_clips", {{"clips", json::array({2, 5, 8})}}}}, {{"remove_clip", {{"clip", 1}}}}, false,
     true},
    {"MusicLinkedTrim", {{"link_clips", {{"clips", json::array({2, 5, 8})}}}},
     {{"trim_clip", {{"clip", 1}, {"start", 0}, {"duration", 0.4}}}}, false, true},
    {"MusicLinkedToStart", {{"link_clips", {{"clips", json::array({3, 6, 8})}}}},
     {{"move_clip", {{"clip", 3}, {"to_track", 1}, {"start", 0}}}}, false, true},
    // A plan whose middle call is refused: the others go in as one step.
    {"PartlyRefused",
     {},
     {{"split_clip", {{"clip", 2}, {"at", 1.5}}}, {"move_clip", {{"clip", 99}, {"to_track", 1}, {"start", 0}}},
      {"ripple_delete", {{"clip", 1}}}},
     true, true, true},
    // The music moved onto the main track: it goes to a sound track.
    {"MusicOntoV1", {}, {{"move_clip", {{"clip", 8}, {"to_track", 1}, {"start", 0}}}}, true, true},
    {"MusicOntoA1", {}, {{"move_clip", {{"clip", 8}, {"to_track", 2}, {"start", 1}}}}, true, true},
    // The overlay's track locked, the overlay linked to the pair below it.
    {"LockedOverlayRipple",
     {{"link_clips", {{"clips", json::array({2, 5, 7})}}}, {"set_track_locked", {{"track", 3}, {"locked", true}}}},
     {{"ripple_delete", {{"clip", 1}}}}, true},
};

INSTANTIATE_TEST_SUITE_P(Mixed, MixedPlans, ::testing::ValuesIn(kMixedPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A step that changes nothing ---------------------------------------------------

struct NoopPlan {
  const char* name;
  std::vector<std::pair<std::string, json>> calls;
  bool fades = false;
};

class NoopPlans : public RuleBreaks, public ::testing::WithParamInterface<NoopPlan> {};

// After a split (one undo step), a plan that asks for what the project
// already is: the line says nothing changed, nothing is applied, and one
// Undo takes back the split.
TEST_P(NoopPlans, AddNoUndoStep) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(true, true, GetParam().fades));
  const json opened = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 3}, {"at", 2.5}}}}));
  const json split = saved();
  ASSERT_NE(split, opened);
  ASSERT_NO_FATAL_FAILURE(plan(GetParam().calls));
  std::cout << said_;
  EXPECT_EQ(said_.find("applied:"), std::string::npos) << said_;
  EXPECT_NE(said_.find("Nothing changed"), std::string::npos) << said_;
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(read_json(project_), split) << said_;
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  EXPECT_EQ(saved(), opened) << "one Undo did not take back the split: " << said_;
}

const NoopPlan kNoopPlans[] = {
    {"MoveToItsPlace", {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 1}}}}},
    {"MoveOverlayToItsPlace", {{"move_clip", {{"clip", 7}, {"to_track", 3}, {"start", 1}}}}},
    {"TrimToItsRange", {{"trim_clip", {{"clip", 2}, {"start", 1}, {"duration", 1}}}}},
    {"SpeedItHas", {{"set_clip_speed", {{"clip", 1}, {"speed", 1.0}}}}},
    {"NoRampToClear", {{"set_speed_curve", {{"clip", 1}}}}},
    {"VolumeItHas", {{"set_clip_audio", {{"clip", 8}, {"volume", 1.0}}}}},
    {"ShiftNothing", {{"shift_clips", {{"track", 4}, {"from", 9}, {"delta", 1}}}}},
    {"UnlockUnlocked", {{"set_track_locked", {{"track", 2}, {"locked", false}}}}},
    {"OpacityItHas", {{"set_clip_transform", {{"clip", 7}, {"opacity", 1.0}}}}},
    {"FadeItHas", {{"set_transition", {{"clip", 1}, {"seconds", 10.0 / 30}}}}, true},
    // The pair linked again into the group it already is, and the fade a
    // cut has asked for again.
    {"LinkThePair", {{"link_clips", {{"clips", json::array({2, 5})}}}}},
    {"SameFadeAgain", {{"add_transition", {{"clip", 1}, {"transition", "crossfade"}}}}, true},
};

INSTANTIATE_TEST_SUITE_P(Noop, NoopPlans, ::testing::ValuesIn(kNoopPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// A plan whose two calls cancel out (clip 1 at 2x, then back to 1x) after
// a split: the project is as it was, the panel says nothing changed, and
// one Undo takes back the split.
TEST_F(RuleBreaks, ACancellingPlanAddsNoUndoStep) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(true, true, false));
  const json opened = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 3}, {"at", 2.5}}}}));
  const json split = saved();
  ASSERT_NO_FATAL_FAILURE(
      plan({{"set_clip_speed", {{"clip", 1}, {"speed", 2.0}}}, {"set_clip_speed", {{"clip", 1}, {"speed", 1.0}}}}));
  std::cout << said_;
  EXPECT_EQ(said_.find("applied:"), std::string::npos) << said_;
  EXPECT_NE(said_.find("Nothing changed"), std::string::npos) << said_;
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(app().global("Session", "dirty"), false) << "a plan that changed nothing marked the project changed";
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(read_json(project_), split) << said_;
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }, 5s))
      << "Undo changed nothing: the plan that changed nothing took an undo step. " << said_;
  EXPECT_EQ(saved(), opened) << "one Undo did not take back the split: " << said_;
}

// The pair of clip 2 copied, a new project made by Ctrl+N, and the copy
// pasted: it comes as a pair, with its media, V1 and A1 made for it, its
// sound in step with its picture. The pair plain ('-'), as a J cut ('J':
// its sound half a second early) or an L cut ('L': half a second late).
class NewProjectPastes : public RuleBreaks, public ::testing::WithParamInterface<char> {};

TEST_P(NewProjectPastes, AsAPair) {
  const char cut = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    if (cut == 'J') make_second_sound_a_jcut(project);
    for (auto& t : project["timeline"]["tracks"]) {
      for (auto& c : t.at(1)["clips"]) {
        if (cut != 'L') continue;
        const auto place = [&](std::int64_t start, std::int64_t length) {
          c.at(1)["timeline"]["start"] = ticks_at_30(start);
          c.at(1)["timeline"]["duration"] = ticks_at_30(length);
          c.at(1)["content"]["Media"]["source"]["start"] = ticks_at_30(start);
          c.at(1)["content"]["Media"]["source"]["duration"] = ticks_at_30(length);
        };
        if (c.at(0) == 5) place(30, 45);
        if (c.at(0) == 6) place(75, 15);
      }
    }
  }));
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+C"));
  ASSERT_TRUE(app().key("Ctrl+N"));
  ASSERT_TRUE(app().wait_for([&] { return app().shown("lanes_area") && clip_count() == 0; }))
      << "the new project did not open";
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().key("Ctrl+V"));
  std::string notice;
  const bool pasted = app().wait_for([&] {
    notice = app().text("passing_notice_text");
    return clip_count() == 2 || !notice.empty();
  });
  ASSERT_TRUE(pasted) << "Ctrl+V in the new project did nothing and said nothing";
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_EQ(clip_count(), 2u) << "the pair was not pasted: " << notice;
  cut_pairs_ = cut != '-';
  project_ = root_ / "projects" / "New.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project_));
  const json after = read_json(project_);
  const auto pictures = tracks_of_kind(after, "Video"), sounds = tracks_of_kind(after, "Audio");
  ASSERT_EQ(pictures.size(), 1u) << after["timeline"].dump();
  ASSERT_EQ(sounds.size(), 1u) << after["timeline"].dump();
  EXPECT_EQ(main_track_fault(after, pictures.front()), "");
  if (!cut_pairs_) {
    EXPECT_EQ(pair_fault(after, pictures.front(), sounds.front()), "");
  }
  const auto v = spans_of(after, pictures.front()), a = spans_of(after, sounds.front());
  const auto offsets = source_offsets(after);
  if (v.size() == 1 && a.size() == 1) {
    EXPECT_EQ(offsets.at(v[0].id), offsets.at(a[0].id)) << "the pasted sound is out of step: " << after["timeline"].dump();
    EXPECT_GE(a[0].start, 0);
  }
  ASSERT_EQ(v.size(), 1u);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_FALSE(v[0].link.is_null()) << "the pasted picture lost its sound";
  EXPECT_EQ(v[0].link, a[0].link);
  bool has_media = false;
  for (const auto& m : after["media"]) has_media |= m.at(1)["path"] == clip_.string();
  EXPECT_TRUE(has_media) << "the pasted clips' media is not in the pool: " << after["media"].dump();
  EXPECT_EQ(name_fault(after), "");
}

INSTANTIATE_TEST_SUITE_P(New, NewProjectPastes, ::testing::Values('-', 'J', 'L'), [](const auto& info) {
  return std::string(info.param == '-' ? "Plain" : info.param == 'J' ? "JCut" : "LCut");
});

// The media's card dragged from the library onto V1 of the pairs (with
// fades), at a cut or inside a clip: under the Magnet it goes in at a cut
// with its sound, the rest moves on, and no fade goes without a word.
class LibraryDrops : public RuleBreaks, public ::testing::WithParamInterface<double> {};

TEST_P(LibraryDrops, KeepTheRules) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, true, true));
  const json before = read_json(project_);
  ASSERT_TRUE(app().wait_shown("media_card_*")) << "the library shows no media card";
  // The shown lane of V1 (the one that holds clip 1).
  std::string v1;
  const json shown = app().global("Session", "project")["timeline"]["tracks"];
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (const auto& c : shown[i].value("clips", json::array()))
      if (c.value("id", "") == "1") v1 = "track_lane:" + std::to_string(i);
  }
  ASSERT_FALSE(v1.empty());
  const std::size_t clips = clip_count();
  const Rect lane = app().rect(v1);
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
  const double x = (GetParam() * zoom - scroll) / lane.w;
  ASSERT_TRUE(app().drag("media_card_*", {0.03, 0.5}, v1, {x, 0.5}));
  std::string notice;
  ASSERT_TRUE(app().wait_for([&] {
    notice = app().text("passing_notice_text");
    return app().global("Session", "dirty") == true || !notice.empty();
  })) << "nothing changed and nothing was said";
  ASSERT_NO_FATAL_FAILURE(settle());
  // The notice may come a moment after the change.
  if (notice.empty()) {
    app().wait_for([&] { return !(notice = app().text("passing_notice_text")).empty(); }, 2s);
  }
  const json after = saved();
  std::cout << "notice: " << notice << "; V1 " << text_of(spans_of(after, 1)) << "; A1 " << text_of(spans_of(after, 2))
            << "; fades " << transitions_of(after).dump() << "\n";
  if (after == before) return;
  EXPECT_GT(clip_count(), clips) << "the drop added no clip";
  ASSERT_NO_FATAL_FAILURE(expect_kept(before, after, notice));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryDrops, ::testing::Values(60.0, 45.0, 0.0, 85.0), [](const auto& info) {
  return std::string(info.param == 60.0 ? "AtAFadedCut" : info.param == 45.0 ? "InsideAClip" : info.param == 0.0 ? "AtTheStart" : "IntoTheLast");
});

// ---- A part of a clip of media at another rate, retimed and given back -----------------

struct PartTrip {
  const char* name;
  const char* rate;  // as ffmpeg takes it; "vfr": a variable-rate file
  std::vector<std::pair<std::string, json>> away;  // the part retimed
  std::vector<std::pair<std::string, json>> back;  // given back its whole's
  std::vector<std::pair<std::string, json>> whole = {};  // clip 2 retimed before the split
};

class PartTrips : public RuleBreaks, public ::testing::WithParamInterface<PartTrip> {
 protected:
  // The pairs, their media a 4 s file at `rate_text` (picture and a tone),
  // the clips' sources counted at that rate; the timeline at 30.
  void open_at_rate(const std::string& rate_text) {
    const fs::path media = root_ / "media" / "rate.mp4";
    const bool vfr = rate_text == "vfr";
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  std::string("testsrc2=s=320x180:d=4:r=") + (vfr ? "30" : rate_text), "-f", "lavfi",
                                  "-i", "sine=frequency=440:sample_rate=48000:duration=4"};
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
        }
      }
    }));
  }
};

// Clip 2 split by the assistant at 1.37 s; its right part (clip 7, with its
// sound 8) retimed, then given back its whole's speed: both parts are
// saved as they were after the split, and every pair keeps together.
TEST_P(PartTrips, ComeBackAsTheyWere) {
  const PartTrip& t = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_at_rate(t.rate));
  if (!t.whole.empty()) {
    ASSERT_NO_FATAL_FAILURE(plan(t.whole));
  }
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 2}, {"at", 41.0 / 30}}}}));
  const json split = saved();
  ASSERT_EQ(places_of(split).count(7), 1u) << said_;
  ASSERT_NO_FATAL_FAILURE(plan(t.away));
  const json away = saved();
  ASSERT_NE(away, split) << "the part was not retimed: " << said_;
  expect_rules(away);
  ASSERT_NO_FATAL_FAILURE(plan(t.back));
  const json back = saved();
  std::cout << said_;
  expect_rules(back);
  const auto clips_of = [](const json& project) {
    std::map<std::int64_t, json> out;
    for (const auto& c : saved_clips(project)) out[c["id"].get<std::int64_t>()] = c;
    return out;
  };
  const auto was = clips_of(split), now = clips_of(back);
  for (std::int64_t id : {2, 5, 7, 8}) {
    EXPECT_EQ(now.at(id), was.at(id)) << "clip " << id << " did not come back as it was after the split; " << said_;
  }
  EXPECT_EQ(back, split) << said_;
}

const PartTrip kPartTrips[] = {
    {"Triple25", "25", {{"set_clip_speed", {{"clip", 7}, {"speed", 3.0}}}}, {{"set_clip_speed", {{"clip", 7}, {"speed", 1.0}}}}},
    {"Half25", "25", {{"set_clip_speed", {{"clip", 7}, {"speed", 0.5}}}}, {{"set_clip_speed", {{"clip", 7}, {"speed", 1.0}}}}},
    {"Rev25", "25", {{"set_clip_speed", {{"clip", 7}, {"reversed", true}}}},
     {{"set_clip_speed", {{"clip", 7}, {"reversed", false}}}}},
    {"Ramp25", "25", {{"set_speed_curve", {{"clip", 7}, {"preset", "montage"}}}}, {{"set_speed_curve", {{"clip", 7}}}}},
    {"Triple2997", "30000/1001", {{"set_clip_speed", {{"clip", 7}, {"speed", 3.0}}}},
     {{"set_clip_speed", {{"clip", 7}, {"speed", 1.0}}}}},
    {"Ramp2997", "30000/1001", {{"set_speed_curve", {{"clip", 7}, {"preset", "hero"}}}}, {{"set_speed_curve", {{"clip", 7}}}}},
    {"Half23976", "24000/1001", {{"set_clip_speed", {{"clip", 7}, {"speed", 0.5}}}},
     {{"set_clip_speed", {{"clip", 7}, {"speed", 1.0}}}}},
    {"RampVfr", "vfr", {{"set_speed_curve", {{"clip", 7}, {"preset", "ramp_up"}}}}, {{"set_speed_curve", {{"clip", 7}}}}},
    {"TripleVfr", "vfr", {{"set_clip_speed", {{"clip", 7}, {"speed", 3.0}}}}, {{"set_clip_speed", {{"clip", 7}, {"speed", 1.0}}}}},
    // Parts of a retimed whole: the part's own retime taken off again.
    {"RevDoubleOffOn25", "25", {{"set_clip_speed", {{"clip", 7}, {"reversed", false}}}},
     {{"set_clip_speed", {{"clip", 7}, {"reversed", true}}}}, {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}, {"reversed", true}}}}},
    {"DoubleOneTwo2997", "30000/1001", {{"set_clip_speed", {{"clip", 7}, {"speed", 1.0}}}},
     {{"set_clip_speed", {{"clip", 7}, {"speed", 2.0}}}}, {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}},
    {"HalfOneHalfVfr", "vfr", {{"set_clip_speed", {{"clip", 7}, {"speed", 1.0}}}},
     {{"set_clip_speed", {{"clip", 7}, {"speed", 0.5}}}}, {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}},
    {"Half30", "30", {{"set_clip_speed", {{"clip", 7}, {"speed", 0.5}}}}, {{"set_clip_speed", {{"clip", 7}, {"speed", 1.0}}}}},
};

INSTANTIATE_TEST_SUITE_P(Trips, PartTrips, ::testing::ValuesIn(kPartTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The Magnet turned on over a gap on V1 ----------------------------------------------

struct Packing {
  const char* name;
  bool link;          // the Link toggle when the Magnet goes back on
  bool lock_sounds;   // A1 locked first
  bool fades = false;
  bool jcut = false;  // clip 2's sound starts half a second before it
};

class MagnetPacks : public RuleBreaks, public ::testing::WithParamInterface<Packing> {};

// With the Magnet off, clip 2 and its sound moved a second past the end
// (a hole on V1 from 1 s to 2 s); the Magnet turned back on from the
// toolbar closes the hole and takes the sounds along, or says why not.
TEST_P(MagnetPacks, CloseTheHole) {
  const Packing& p = GetParam();
  if (p.jcut) {
    ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
      make_second_sound_a_jcut(project);
      add_music(project);
      project["timeline"]["order"] = json::array({1, 2, 4});
    }));
  } else {
    ASSERT_NO_FATAL_FAILURE(open_mixed(false, true, p.fades));
  }
  ASSERT_NO_FATAL_FAILURE(set_magnet(false));
  // A J cut's lead would fall on clip 3's sound at 3 s.
  ASSERT_NO_FATAL_FAILURE(plan({{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", p.jcut ? 4 : 3}}}}));
  if (p.lock_sounds) {
    ASSERT_NO_FATAL_FAILURE(plan({{"set_track_locked", {{"track", 2}, {"locked", true}}}}));
  }
  const json before = saved();
  ASSERT_NE(main_track_fault(before, 1), "") << "the move left no hole: " << text_of(spans_of(before, 1));
  ASSERT_NO_FATAL_FAILURE(set_link(p.link));
  // Refused, the Magnet goes back off.
  ASSERT_TRUE(app().click("toolbar_magnet"));
  std::string notice;
  ASSERT_TRUE(app().wait_for([&] {
    notice = app().text("passing_notice_text");
    return app().global("Session", "dirty") == true || !notice.empty();
  }, 10s)) << "the Magnet went on over the hole: nothing changed and nothing was said";
  ASSERT_NO_FATAL_FAILURE(settle());
  // The notice may come a moment after the change.
  if (notice.empty()) {
    app().wait_for([&] { return !(notice = app().text("passing_notice_text")).empty(); }, 2s);
  }
  const json after = saved();
  std::cout << "notice: " << notice << "; V1 " << text_of(spans_of(after, 1)) << "; A1 " << text_of(spans_of(after, 2))
            << "\n";
  EXPECT_EQ(app().global("TimelineState", "magnet_enabled"), after != before) << notice;
  if (after == before) return;  // refused, and said
  cut_pairs_ = p.jcut;
  ASSERT_NO_FATAL_FAILURE(expect_kept(before, after, notice));
  if (p.jcut) {
    EXPECT_EQ(sync_fault(before, after), "") << notice;
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(Packs, MagnetPacks,
                         ::testing::Values(Packing{"LinkOn", true, false}, Packing{"LinkOff", false, false},
                                           Packing{"LinkOffFades", false, false, true},
                                           Packing{"Locked", true, true},
                                           Packing{"JCut", true, false, false, true},
                                           Packing{"JCutLinkOff", false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Magnet turned on over a hole on V1 while A1 is locked is refused and
// said, and its button shows it off; A1 unlocked, a Delete of clip 1 then
// leaves no hole under the Magnet.
TEST_F(RuleBreaks, ARefusedPackLeavesNoHoleUnderTheMagnet) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, true, false));
  ASSERT_NO_FATAL_FAILURE(set_magnet(false));
  ASSERT_NO_FATAL_FAILURE(plan({{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 3}}}}));
  ASSERT_NO_FATAL_FAILURE(plan({{"set_track_locked", {{"track", 2}, {"locked", true}}}}));
  ASSERT_NO_FATAL_FAILURE(save());
  ASSERT_TRUE(app().click("toolbar_magnet"));
  std::string notice;
  ASSERT_TRUE(app().wait_for([&] { return !(notice = app().text("passing_notice_text")).empty(); }, 10s))
      << "the refused pack was not said";
  std::cout << "notice: " << notice << "; the Magnet " << app().global("TimelineState", "magnet_enabled").dump() << "\n";
  EXPECT_NE(notice.find("Couldn't close the gaps of the main track"), std::string::npos) << notice;
  EXPECT_EQ(app().global("TimelineState", "magnet_enabled"), false) << "the Magnet shows on over the hole";
  ASSERT_NO_FATAL_FAILURE(plan({{"set_track_locked", {{"track", 2}, {"locked", false}}}}));
  ASSERT_NO_FATAL_FAILURE(select("1"));
  ASSERT_TRUE(app().key("Delete"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 5; })) << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << "V1 " << text_of(spans_of(after, 1)) << "; the Magnet "
            << app().global("TimelineState", "magnet_enabled").dump() << "\n";
  if (app().global("TimelineState", "magnet_enabled") == true) {
    EXPECT_EQ(main_track_fault(after, 1), "") << "a hole on V1 under the Magnet";
  }
}

// The same with the pack done and then undone: Undo gives the hole back and
// turns the Magnet off with it, Redo packs again with the Magnet on; undone
// again, a Delete of clip 1 leaves no hole under the Magnet.
TEST_F(RuleBreaks, AnUndonePackLeavesNoHoleUnderTheMagnet) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, true, false));
  ASSERT_NO_FATAL_FAILURE(set_magnet(false));
  ASSERT_NO_FATAL_FAILURE(plan({{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 3}}}}));
  ASSERT_NO_FATAL_FAILURE(save());
  ASSERT_NO_FATAL_FAILURE(set_magnet(true));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_EQ(main_track_fault(saved(), 1), "");
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_NO_FATAL_FAILURE(settle());
  const json undone = saved();
  std::cout << "undone: V1 " << text_of(spans_of(undone, 1)) << "; the Magnet "
            << app().global("TimelineState", "magnet_enabled").dump() << "\n";
  EXPECT_NE(main_track_fault(undone, 1), "") << "the undo did not give the hole back";
  EXPECT_TRUE(app().wait_for([&] { return app().global("TimelineState", "magnet_enabled") == false; }))
      << "the Magnet shows on over the hole the undo gave back";
  ASSERT_TRUE(app().click("toolbar_redo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "magnet_enabled") == true; }))
      << "the redo of the pack left the Magnet off";
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(main_track_fault(saved(), 1), "");
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "magnet_enabled") == false; }));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(saved(), undone);
  ASSERT_NO_FATAL_FAILURE(select("1"));
  ASSERT_TRUE(app().key("Delete"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 5; })) << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  std::cout << "V1 " << text_of(spans_of(after, 1)) << "; the Magnet "
            << app().global("TimelineState", "magnet_enabled").dump() << "\n";
  if (app().global("TimelineState", "magnet_enabled") == true) {
    EXPECT_EQ(main_track_fault(after, 1), "") << "a hole on V1 under the Magnet";
  }
}

// A file whose V1 has a hole (clips 2 and 3 and their sounds a second
// later), opened with the Magnet on: it opens as it was saved, the Magnet
// off and said. The assistant's remove_clip of clip 1 then leaves no hole
// under the Magnet, and the Magnet turned on closes V1.
TEST_F(RuleBreaks, AHoleFromTheFileOpensWithTheMagnetOff) {
  magnet_after_open_ = false;
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      for (auto& c : t.at(1)["clips"]) {
        const auto id = c.at(0).get<int>();
        if (id == 2 || id == 3 || id == 5 || id == 6) {
          c.at(1)["timeline"]["start"]["value"] = c.at(1)["timeline"]["start"]["value"].get<std::int64_t>() + 30;
        }
      }
    }
  }));
  const json before = read_json(project_);
  ASSERT_NE(main_track_fault(before, 1), "") << "the open changed the file";
  ASSERT_NO_FATAL_FAILURE(plan({{"remove_clip", {{"clip", 1}}}}));
  const json after = saved();
  std::cout << said_ << "V1 " << text_of(spans_of(after, 1)) << "\n";
  if (app().global("TimelineState", "magnet_enabled") == true) {
    EXPECT_EQ(main_track_fault(after, 1), "") << "a hole on V1 under the Magnet: " << said_;
  }
  ASSERT_NO_FATAL_FAILURE(set_magnet(true));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(main_track_fault(saved(), 1), "") << "the Magnet turned on left a hole on V1";
}

// The note of a hole on V1 as the file opens closed by Return, by Escape or
// by its OK: the keys are the window's again, with no click on it (checked
// as the file opens), and the Magnet, turned on by its button, closes V1.
class NoteClosed : public RuleBreaks, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoteClosed, GivesTheKeysBack) {
  magnet_after_open_ = false;
  note_closed_by_ = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      for (auto& c : t.at(1)["clips"]) {
        const auto id = c.at(0).get<int>();
        if (id == 3 || id == 6) {
          c.at(1)["timeline"]["start"]["value"] = c.at(1)["timeline"]["start"]["value"].get<std::int64_t>() + 30;
        }
      }
    }
  }));
  // A key that edits: M puts a marker at the playhead, Ctrl+Z takes it back.
  const auto markers = [&] { return app().global("Session", "project")["timeline"]["markers"].size(); };
  ASSERT_TRUE(app().key("m"));
  EXPECT_TRUE(app().wait_for([&] { return markers() == 1; }, 5s)) << "M went nowhere";
  ASSERT_TRUE(app().key("Ctrl+Z"));
  EXPECT_TRUE(app().wait_for([&] { return markers() == 0; }, 5s)) << "Ctrl+Z went nowhere";
}

INSTANTIATE_TEST_SUITE_P(Keys, NoteClosed, ::testing::Values("Return", "Escape", ""),
                         [](const auto& info) { return std::string(*info.param ? info.param : "OK"); });

// A hole on V1 before a J cut's picture, whose sound leads it by half a
// second onto the end of the sound before: the Magnet turned on packs V1, the
// sound follows its picture in sync, and the lead that would run onto the
// sound before is cut there, which the window says as it does for a retime.
TEST_F(RuleBreaks, AMagnetPackThatCutsAJCutsLeadSaysSo) {
  magnet_after_open_ = false;
  cut_pairs_ = true;
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      for (auto& c : t.at(1)["clips"]) {
        const auto place = [&](std::int64_t start, std::int64_t length, std::int64_t from) {
          c.at(1)["timeline"]["start"] = ticks_at_30(start);
          c.at(1)["timeline"]["duration"] = ticks_at_30(length);
          c.at(1)["content"]["Media"]["source"]["start"] = ticks_at_30(from);
          c.at(1)["content"]["Media"]["source"]["duration"] = ticks_at_30(length);
        };
        const auto id = c.at(0).get<int>();
        if (id == 2) place(45, 30, 30);
        if (id == 3 || id == 6) place(75, 30, 60);
        if (id == 5) place(30, 45, 15);
      }
    }
  }));
  ASSERT_NO_FATAL_FAILURE(set_magnet(true));
  std::string notice;
  EXPECT_TRUE(app().wait_for([&] {
    notice = app().text("passing_notice_text");
    return notice.find("sound was cut") != std::string::npos;
  })) << "the notice: " << notice;
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  EXPECT_EQ(main_track_fault(after, 1), "") << "the Magnet turned on left a hole on V1";
  bool found = false;
  for (const auto& s : spans_of(after, 2)) {
    if (s.id != 5) continue;
    found = true;
    EXPECT_EQ(s.start, 30) << "the lead was not cut where the sound before ends: " << text_of(spans_of(after, 2));
    EXPECT_EQ(s.duration, 30) << text_of(spans_of(after, 2));
  }
  EXPECT_TRUE(found) << "clip 2's sound left A1: " << text_of(spans_of(after, 2));
  expect_sounds_apart(after);
}

// ---- Window steps that change nothing ------------------------------------------------

// After a split by the assistant, the Rate given the 1x a clip has in the
// inspector, and the Magnet turned off and on over a whole V1: nothing
// changes, and one Undo takes back the split.
TEST_F(RuleBreaks, WindowNoopsAddNoUndoStep) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(true, true, false));
  const json opened = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 3}, {"at", 2.5}}}}));
  const json split = saved();
  ASSERT_NO_FATAL_FAILURE(set_magnet(false));
  ASSERT_NO_FATAL_FAILURE(set_magnet(true));
  // Clip 2 held, dragged half a second to the right and back, let go where
  // it was.
  ASSERT_NO_FATAL_FAILURE(select("2"));
  {
    const json tracks = app().global("Session", "project")["timeline"]["tracks"];
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      for (const auto& c : tracks[i].value("clips", json::array())) {
        if (c.value("id", "") != "2") continue;
        const Rect r = app().rect("track_lane:" + std::to_string(i));
        const double zoom = app().global("TimelineState", "zoom").get<double>();
        const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
        const double x0 = r.x + 45 * zoom - scroll, y0 = r.y + r.h / 2;
        ASSERT_TRUE(mouse("press", x0, y0));
        for (int k = 1; k <= 6; ++k) ASSERT_TRUE(mouse("move", x0 + 15 * zoom * k / 6, y0));
        for (int k = 5; k >= 0; --k) ASSERT_TRUE(mouse("move", x0 + 15 * zoom * k / 6, y0));
        ASSERT_TRUE(mouse("release", x0, y0));
      }
    }
  }
  ASSERT_NO_FATAL_FAILURE(settle());
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(app().global("Session", "dirty"), false) << "a drag let go where it began marked the project changed";
  ASSERT_NO_FATAL_FAILURE(select("1"));
  ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"rate_dropdown"}));
  ASSERT_TRUE(app().click("rate_dropdown"));
  ASSERT_TRUE(app().wait_shown("select_option:3"));
  ASSERT_TRUE(app().wait_for([&] {
    const Rect a = app().rect("select_option:3");
    std::this_thread::sleep_for(200ms);
    const Rect b = app().rect("select_option:3");
    return a.h > 0 && a.x == b.x && a.y == b.y;
  }, 5s));
  ASSERT_TRUE(app().click("select_option:3"));
  ASSERT_NO_FATAL_FAILURE(settle());
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(app().global("Session", "dirty"), false) << "a step that changed nothing marked the project changed";
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(read_json(project_), split);
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  EXPECT_EQ(saved(), opened) << "one Undo did not take back the split";
}

// The Cross Fade tile clicked for a cut that already has a Cross Fade of
// 10 ticks: the fade stays as it is, the notice says nothing changed, and
// the project is not marked changed.
TEST_F(RuleBreaks, WindowSameFadeAgain) {
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, true));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select("1"));
  ASSERT_TRUE(app().click("tab_transitions"));
  ASSERT_TRUE(app().wait_shown("catalogue_tile_crossfade"));
  ASSERT_TRUE(app().click("catalogue_tile_crossfade"));
  std::string notice;
  app().wait_for([&] {
    notice = app().text("passing_notice_text");
    return app().global("Session", "dirty") == true || !notice.empty();
  }, 5s);
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_NE(notice.find("Nothing changed"), std::string::npos) << "the notice: " << notice;
  EXPECT_EQ(app().global("Session", "dirty"), false) << "a step that changed nothing marked the project changed";
  const json after = saved();
  std::cout << "notice: " << notice << "; " << transitions_of(after).dump() << "\n";
  EXPECT_EQ(transitions_of(after), transitions_of(before)) << "the notice: " << notice;
}

// Another kind of transition at a cut that has a Cross Fade of 10 ticks,
// by the window's tile (true) and by the assistant (false): it takes the cut
// with the length the user gave the fade, and one Undo gives the fade back.
class OtherTransitions : public RuleBreaks, public ::testing::WithParamInterface<bool> {};

TEST_P(OtherTransitions, KeepTheFadesLength) {
  const bool window = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(false, false, true));
  const json before = read_json(project_);
  if (window) {
    ASSERT_NO_FATAL_FAILURE(select("1"));
    ASSERT_TRUE(app().click("tab_transitions"));
    ASSERT_TRUE(app().wait_shown("catalogue_tile_wipe_left"));
    ASSERT_TRUE(app().click("catalogue_tile_wipe_left"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }, 5s)) << "nothing changed";
  } else {
    ASSERT_NO_FATAL_FAILURE(plan({{"add_transition", {{"clip", 1}, {"transition", "wipe_left"}}}}));
  }
  ASSERT_NO_FATAL_FAILURE(settle());
  const json after = saved();
  json expected = transitions_of(before);
  for (auto& t : expected) {
    if (t["left"] == 1) t["transition_id"] = "wipe_left";
  }
  EXPECT_EQ(transitions_of(after), expected) << said_;
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }, 5s));
  EXPECT_EQ(saved(), before);
}

INSTANTIATE_TEST_SUITE_P(Transitions, OtherTransitions, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ByTheWindow" : "ByTheAssistant"); });

// ---- Window edits on mixed projects ----------------------------------------------------

struct WindowEdit {
  const char* name;
  bool triple;  // clips 2, 5 and 7 in one link group (by the assistant)
  bool fades;
  const char* clip;
  std::vector<const char*> keys;  // pressed on the clip clicked
  double to = -1;                 // or the clip dragged to this tick
  int lanes = 0;                  // and this many lanes down (negative: up)
  bool link = true;
};

class WindowEdits : public RuleBreaks, public ::testing::WithParamInterface<WindowEdit> {};

// The shown lanes, top down: V2 (the overlay), V1, A1, A2 (the music).
TEST_P(WindowEdits, KeepTheRules) {
  const WindowEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_mixed(true, true, e.fades));
  if (e.triple) {
    ASSERT_NO_FATAL_FAILURE(plan({{"link_clips", {{"clips", json::array({2, 5, 7})}}}}));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(e.link));
  cut_pairs_ = !e.link;
  ASSERT_NO_FATAL_FAILURE(select(e.clip));
  if (e.to >= 0) {
    ASSERT_NO_FATAL_FAILURE(drag_clip(e.clip, e.to, e.lanes));
  }
  for (const char* k : e.keys) ASSERT_TRUE(app().key(k));
  std::string notice;
  if (!changed_or_said(notice)) {
    std::cout << "refused: " << notice << "\n";
    return;
  }
  ASSERT_NO_FATAL_FAILURE(settle());
  if (notice.empty()) {
    app().wait_for([&] { return !(notice = app().text("passing_notice_text")).empty(); }, 2s);
  }
  const json after = saved();
  std::cout << e.name << ": " << notice << "; order " << after["timeline"]["order"].dump() << "; V1 "
            << text_of(spans_of(after, 1)) << "; V2 " << text_of(spans_of(after, 3)) << "; A1 " << text_of(spans_of(after, 2))
            << "\n";
  ASSERT_NO_FATAL_FAILURE(expect_kept(before, after, notice));
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const WindowEdit kWindowEdits[] = {
    {"TripleDup", true, false, "2", {"Ctrl+D"}},
    {"TripleDelFirst", true, false, "1", {"Delete"}},
    {"TripleDelete", true, false, "2", {"Delete"}},
    {"TriplePasteStart", true, false, "2", {"Ctrl+C", "Home", "Ctrl+V"}},
    {"TripleToEnd", true, false, "2", {}, 90, 0},
    {"TriplePasteEnd", true, true, "2", {"Ctrl+C", "End", "Ctrl+V"}},
    {"OverlayInAtAFade", false, true, "7", {}, 60, 1},
    {"OverlayInAtFirstFade", false, true, "7", {}, 30, 1},
    {"FirstUnderTheMusic", false, true, "1", {}, 60, 0},
    // With Link off, a ripple before the group of three moves all of it.
    {"TripleDelFirstOff", true, false, "1", {"Delete"}, -1, 0, false},
    {"TripleDupFirstOff", true, false, "1", {"Ctrl+D"}, -1, 0, false},
    {"FirstSoundDelOff", true, true, "4", {"Delete"}, -1, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Window, WindowEdits, ::testing::ValuesIn(kWindowEdits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journeys
