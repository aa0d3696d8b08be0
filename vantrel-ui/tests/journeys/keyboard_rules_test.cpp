// The timeline's rules under the keys a user presses on a project of
// picture and sound pairs (V1 clips 1, 2, 3; A1 their sounds 4, 5, 6): a
// Delete or a Ctrl+D, with Link on or off, on a plain pair, a J cut or an L
// cut, and next to transitions. After each, the saved file shows the main
// track whole, every link group's clips as far apart as before, and no
// transition gone without a word.

#include "timeline_rules.hpp"

#include <gtest/gtest.h>

#include <iostream>

namespace journeys {
namespace {

struct KeyEdit {
  const char* name;
  const char* clip;  // the clip clicked
  bool link;         // Link on
  const char* key;
};

class KeysKeepThePairs : public TimelineRules, public ::testing::WithParamInterface<KeyEdit> {};

// One key on one clip; the rules after it.
TEST_P(KeysKeepThePairs, OnTheSavedFile) {
  const KeyEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(e.link));
  ASSERT_NO_FATAL_FAILURE(select(e.clip));
  ASSERT_TRUE(app().key(e.key));
  // Done, or refused with its reason.
  std::string notice;
  ASSERT_TRUE(app().wait_for([&] {
    notice = app().text("passing_notice_text");
    return app().global("Session", "dirty") == true || !notice.empty();
  })) << "nothing changed and nothing was said";
  if (app().global("Session", "dirty") != true) return;
  const json after = saved();
  expect_rules(after);
  EXPECT_EQ(link_offset_fault(before, after), "") << "the notice: " << app().text("passing_notice_text");
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const KeyEdit kKeyEdits[] = {
    {"DeleteFirstPictureLinkOff", "1", false, "Delete"},
    {"DuplicateFirstPictureLinkOff", "1", false, "Ctrl+D"},
    {"DeleteFirstSoundLinkOff", "4", false, "Delete"},
    {"DuplicateFirstSoundLinkOff", "4", false, "Ctrl+D"},
    {"DuplicateMiddlePictureLinkOn", "2", true, "Ctrl+D"},
    {"DuplicateMiddleSoundLinkOn", "5", true, "Ctrl+D"},
    {"DeleteMiddleSoundLinkOn", "5", true, "Delete"},
    {"DeleteMiddlePictureLinkOff", "2", false, "Delete"},
    {"DeleteLastPictureLinkOff", "3", false, "Delete"},
    {"DuplicateMiddlePictureLinkOff", "2", false, "Ctrl+D"},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeysKeepThePairs, ::testing::ValuesIn(kKeyEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// A J cut (the sound of clip 2 starts half a second before its picture) and
// an L cut (it ends half a second after), duplicated with Ctrl+D: the copy
// goes in as a pair, after clip 2, and what follows moves by as much.
struct Cut {
  const char* name;
  std::int64_t sound_start, sound_duration;
};

class CutPairsDuplicate : public TimelineRules, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutPairsDuplicate, AsAPair) {
  const Cut& cut = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    // Only clip 2 keeps a sound, so the cut's sound overlaps nothing on A1.
    for (auto& t : project["timeline"]["tracks"]) {
      if (t.at(0) != 2) continue;
      json kept = json::array();
      for (auto& c : t.at(1)["clips"]) {
        if (c.at(0) != 5) continue;
        c.at(1)["timeline"]["start"] = ticks_at_30(cut.sound_start);
        c.at(1)["timeline"]["duration"] = ticks_at_30(cut.sound_duration);
        c.at(1)["content"]["Media"]["source"]["start"] = ticks_at_30(cut.sound_start);
        c.at(1)["content"]["Media"]["source"]["duration"] = ticks_at_30(cut.sound_duration);
        kept.push_back(c);
      }
      t.at(1)["clips"] = kept;
    }
    json index = json::array();
    for (const auto& e : project["timeline"]["clip_index"]) {
      if (e.at(0) != 4 && e.at(0) != 6) index.push_back(e);
    }
    project["timeline"]["clip_index"] = index;
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+D"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 6; }))
      << "the pair was not copied; the notice: " << app().text("passing_notice_text");
  const json after = saved();
  EXPECT_EQ(main_track_fault(after, 1), "");
  EXPECT_EQ(link_offset_fault(before, after), "");
  const auto pictures = spans_of(after, 1), sounds = spans_of(after, 2);
  ASSERT_EQ(pictures.size(), 4u) << text_of(pictures);
  ASSERT_EQ(sounds.size(), 2u) << text_of(sounds);
  // The copy after clip 2; its sound lies within it, none overlapping another.
  EXPECT_EQ(pictures[2].start, 60) << text_of(pictures);
  EXPECT_EQ(pictures[3].id, 3) << text_of(pictures);
  EXPECT_LE(sounds[0].start + sounds[0].duration, sounds[1].start) << text_of(sounds);
  EXPECT_FALSE(pictures[2].link.is_null());
  EXPECT_EQ(sounds[1].link, pictures[2].link) << text_of(sounds);
  EXPECT_GE(sounds[1].start, pictures[2].start) << text_of(sounds);
  EXPECT_LE(sounds[1].start + sounds[1].duration, pictures[2].start + pictures[2].duration) << text_of(sounds);
}

// The same pair copied and pasted at the playhead, at the start of V1: it
// goes in there as a pair, its sound no longer than its picture (none of
// it before the timeline's start). Then undo, redo, and the file reopened.
class CutPairsPaste : public CutPairsDuplicate {};

TEST_P(CutPairsPaste, AtTheStartAsAPairAndUndone) {
  const Cut& cut = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      if (t.at(0) != 2) continue;
      json kept = json::array();
      for (auto& c : t.at(1)["clips"]) {
        if (c.at(0) != 5) continue;
        c.at(1)["timeline"]["start"] = ticks_at_30(cut.sound_start);
        c.at(1)["timeline"]["duration"] = ticks_at_30(cut.sound_duration);
        c.at(1)["content"]["Media"]["source"]["start"] = ticks_at_30(cut.sound_start);
        c.at(1)["content"]["Media"]["source"]["duration"] = ticks_at_30(cut.sound_duration);
        kept.push_back(c);
      }
      t.at(1)["clips"] = kept;
    }
    json index = json::array();
    for (const auto& e : project["timeline"]["clip_index"]) {
      if (e.at(0) != 4 && e.at(0) != 6) index.push_back(e);
    }
    project["timeline"]["clip_index"] = index;
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Ctrl+C"));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() == 0; })) << app().text("toolbar_timecode");
  ASSERT_TRUE(app().key("Ctrl+V"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 6; }))
      << "the pair was not pasted; the notice: " << app().text("passing_notice_text");
  const json after = saved();
  EXPECT_EQ(main_track_fault(after, 1), "");
  EXPECT_EQ(link_offset_fault(before, after), "");
  const auto pictures = spans_of(after, 1), sounds = spans_of(after, 2);
  ASSERT_EQ(pictures.size(), 4u) << text_of(pictures);
  ASSERT_EQ(sounds.size(), 2u) << text_of(sounds);
  EXPECT_EQ(pictures[0].start, 0) << text_of(pictures);
  EXPECT_LE(sounds[0].start + sounds[0].duration, sounds[1].start) << text_of(sounds);
  EXPECT_FALSE(pictures[0].link.is_null());
  EXPECT_EQ(sounds[0].link, pictures[0].link) << text_of(sounds);
  EXPECT_GE(sounds[0].start, pictures[0].start) << text_of(sounds);
  EXPECT_LE(sounds[0].start + sounds[0].duration, pictures[0].start + pictures[0].duration) << text_of(sounds);

  // One undo gives the file back; a redo the paste; the saved file reopened
  // shows the same timeline.
  ASSERT_TRUE(app().key("Ctrl+Z"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 4; }));
  EXPECT_EQ(saved(), before);
  ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 6; }));
  EXPECT_EQ(saved(), after);
  const json shown = app().global("Session", "project")["timeline"];
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(project_));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false && clip_count() == 6; }));
  EXPECT_EQ(app().global("Session", "project")["timeline"], shown);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutPairsDuplicate,
                         ::testing::Values(Cut{"JCut", 15, 45}, Cut{"LCut", 30, 45}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Cuts, CutPairsPaste, ::testing::Values(Cut{"JCut", 15, 45}, Cut{"LCut", 30, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

// A | B | C with a Cross Fade at both cuts; a key on one clip. A fade whose
// two pictures still meet stays; one that no longer does is named in the
// notice.
struct FadeEdit {
  const char* name;
  const char* clip;
  const char* key;
  const char* also = nullptr;  // a clip added to the selection by a Shift+click
  std::vector<const char*> then = {};  // keys pressed after `key`
};

class FadesStay : public TimelineRules, public ::testing::WithParamInterface<FadeEdit> {};

TEST_P(FadesStay, OrAreNamed) {
  const FadeEdit& e = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      if (t.at(0) != 1) continue;
      t.at(1)["transitions"] = json::array({{{"left", 1}, {"right", 2}, {"transition_id", "crossfade"}, {"duration", 10}},
                                            {{"left", 2}, {"right", 3}, {"transition_id", "crossfade"}, {"duration", 10}}});
    }
  }));
  const json before = read_json(project_);
  ASSERT_EQ(transitions_of(before).size(), 2u) << before["timeline"].dump();
  ASSERT_NO_FATAL_FAILURE(select(e.clip));
  if (e.also) {
    ASSERT_NO_FATAL_FAILURE(select(e.also, {"shift"}));
  }
  ASSERT_TRUE(app().key(e.key));
  for (const char* k : e.then) ASSERT_TRUE(app().key(k));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }))
      << "nothing changed; the notice: " << app().text("passing_notice_text");
  const std::string notice = app().text("passing_notice_text");
  const json after = saved();
  expect_rules(after);
  // Each fade whose two clips are still there and still meet is kept.
  const auto pictures = spans_of(after, 1);
  const json kept = transitions_of(after);
  for (const auto& x : transitions_of(before)) {
    const auto l = std::find_if(pictures.begin(), pictures.end(), [&](const Span& s) { return s.id == x["left"]; });
    const auto r = std::find_if(pictures.begin(), pictures.end(), [&](const Span& s) { return s.id == x["right"]; });
    if (l == pictures.end() || r == pictures.end()) continue;
    if (l->start + l->duration != r->start) {
      bool carried = false;
      for (const auto& k : kept) carried |= k["right"] == x["right"] || k["left"] == x["left"];
      EXPECT_TRUE(carried || notice.find("removed") != std::string::npos)
          << "the fade " << x.dump() << " went without a word: " << kept.dump() << " notice " << notice;
      continue;
    }
    bool found = false;
    for (const auto& k : kept) found |= k["left"] == x["left"] && k["right"] == x["right"];
    EXPECT_TRUE(found) << "the fade " << x.dump() << " went; the track has " << kept.dump() << " notice " << notice;
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

const FadeEdit kFadeEdits[] = {
    {"DeleteTheFirst", "1", "Delete"},
    {"DuplicateTheFirst", "1", "Ctrl+D"},
    {"DuplicateTheMiddle", "2", "Ctrl+D"},
    {"DuplicateTheLast", "3", "Ctrl+D"},
    {"DeleteTheLast", "3", "Delete"},
    // The pairs of clips 1 and 2, with the fade between them, copied.
    {"DupTwoWithTheirFade", "1", "Ctrl+D", "2"},
    {"DupLastTwo", "2", "Ctrl+D", "3"},
    {"PasteTwoAtTheStart", "1", "Ctrl+C", "2", {"Home", "Ctrl+V"}},
    {"PasteTwoAtTheEnd", "2", "Ctrl+C", "3", {"End", "Ctrl+V"}},
    {"PasteOneAtTheStart", "2", "Ctrl+C", nullptr, {"Home", "Ctrl+V"}},
};

INSTANTIATE_TEST_SUITE_P(Fades, FadesStay, ::testing::ValuesIn(kFadeEdits),
                         [](const auto& info) { return std::string(info.param.name); });


// A one-second Cross Fade at the cut between clips 1 and 2, and the window's
// split (Ctrl+B) a tenth of a second into clip 2: no transition is left
// longer than the clips it joins, and the export shows no black picture.
TEST_F(TimelineRules, AWindowSplitInsideAFadeKeepsItWithinItsClips) {
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      if (t.at(0) != 1) continue;
      t.at(1)["transitions"] = json::array({{{"left", 1}, {"right", 2}, {"transition_id", "crossfade"}, {"duration", 30}}});
    }
  }));
  const Rect lane = app().rect("track_lane"), ruler = app().rect("ruler_pointer_area");
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
  const double x = lane.x + 34.5 * zoom - scroll;
  ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
  ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - 34.0 / 30) < 0.04; }))
      << "the playhead is at " << app().text("toolbar_timecode");
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_TRUE(app().key("Ctrl+B"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 8; })) << "no split; " << app().text("passing_notice_text");
  const std::string notice = app().text("passing_notice_text");
  const json after = saved();
  EXPECT_EQ(transition_fault(after), "") << "the notice: " << notice;
  EXPECT_EQ(main_track_fault(after, 1), "");
  std::int64_t end = 0;
  for (const auto& s : spans_of(after, 1)) end = std::max(end, s.start + s.duration);
  const fs::path file = root_ / "out" / "split.mp4";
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


// A J cut's picture (clip 2, its sound half a second early) dragged along V1
// under the magnet, by the mouse: in at a cut, V1 whole, the sounds on A1
// overlapping none and playing in step with their pictures.
struct Drag {
  const char* name;
  const char* clip;
  std::int64_t to;  // the tick the clip's start is let go at
};

class CutPairDrags : public TimelineRules, public ::testing::WithParamInterface<Drag> {};

TEST_P(CutPairDrags, KeepTheRules) {
  const Drag& d = GetParam();
  cut_pairs_ = true;
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    make_second_sound_a_jcut(project);
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select(d.clip));
  ASSERT_NO_FATAL_FAILURE(drag_clip(d.clip, d.to));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  const json after = saved();
  expect_rules(after);
  EXPECT_EQ(sync_fault(before, after), "");
  expect_sounds_apart(after);
  const auto sounds = spans_of(after, 2);
  ASSERT_FALSE(sounds.empty());
  EXPECT_GE(sounds[0].start, 0) << text_of(sounds);
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(Drags, CutPairDrags,
                         ::testing::Values(Drag{"ThePairToTheStart", "2", 0}, Drag{"TheLastBeforeThePair", "3", 28},
                                           Drag{"TheFirstAfterThePair", "1", 62}, Drag{"ThePairToTheEnd", "2", 95}),
                         [](const auto& info) { return std::string(info.param.name); });
// With Link off a picture dragged along V1 by the mouse moves alone: in at a
// cut, V1 whole, its sound left where it was or sent aside, every other pair
// together; undo, redo and reopen give the files back.
class LinkOffDrags : public TimelineRules, public ::testing::WithParamInterface<Drag> {};

TEST_P(LinkOffDrags, MoveThePictureAlone) {
  const Drag& d = GetParam();
  cut_pairs_ = true;
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(false));
  ASSERT_NO_FATAL_FAILURE(select(d.clip));
  ASSERT_NO_FATAL_FAILURE(drag_clip(d.clip, d.to));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  const json after = saved();
  expect_rules(after);
  std::cout << "link off drag " << d.name << ": V1 " << text_of(spans_of(after, 1)) << " A1 " << text_of(spans_of(after, 2))
            << "\n";
  expect_sounds_apart(after);
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(LinkOff, LinkOffDrags,
                         ::testing::Values(Drag{"FirstLater", "1", 62}, Drag{"LastFirst", "3", 0},
                                           Drag{"MidToEnd", "2", 95}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sound lands on a new audio track, whose undo leaves the order as the
// file had it.
INSTANTIATE_TEST_SUITE_P(SoundDrags, CutPairDrags, ::testing::Values(Drag{"ItsSoundToTheStart", "5", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Clips 1 and 3 of V1 in one link group (clip 3's sound in none now, as
// link_clips leaves it): clip 2, clicked (with its sound) and dragged by
// the mouse along V1 to the end, goes in there with its sound; clip 3
// closes up, clip 3's sound makes way under it, and clip 1 stays.
TEST_F(TimelineRules, APairDraggedPastTwoLinkedClipsOfV1GoesInAtTheEnd) {
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    for (auto& t : project["timeline"]["tracks"]) {
      for (auto& c : t.at(1)["clips"]) {
        if (c.at(0) == 3) c.at(1)["link"] = 1;
        if (c.at(0) == 4 || c.at(0) == 6) c.at(1)["link"] = nullptr;
      }
    }
  }));
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(select("2"));
  ASSERT_NO_FATAL_FAILURE(drag_clip("2", 95));
  std::string notice;
  ASSERT_TRUE(changed_or_said(notice)) << "refused: " << notice;
  const json after = saved();
  expect_rules(after);
  const auto places = places_of(after);
  // Track, start and length of each clip, in ticks at 30 fps.
  const std::map<std::int64_t, std::array<std::int64_t, 3>> expected = {
      {1, {1, 0, 30}}, {3, {1, 30, 30}}, {2, {1, 60, 30}}, {4, {2, 0, 30}}, {6, {2, 30, 30}}, {5, {2, 60, 30}}};
  for (const auto& [id, place] : expected) {
    ASSERT_TRUE(places.count(id)) << "clip " << id;
    EXPECT_EQ(places.at(id), place) << "clip " << id;
  }
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

// Two pairs selected together (a click, then a Shift+click) and dragged by
// the mouse along V1, onto the sound track, or above V1: the main track is
// whole, each pair keeps its sound with it and in step, and undo, redo and
// reopen give the files back.
struct GroupDrag {
  const char* name;
  const char* first;
  const char* second;
  std::int64_t to;  // the tick the grabbed clip's start is let go at
  int lanes;        // lanes down from V1 it is let go on (-1: above V1)
  bool link = true;  // with Link off only the two clips clicked are dragged
};

class GroupDrags : public TimelineRules, public ::testing::WithParamInterface<GroupDrag> {
 protected:
  // Each shown track's clips, as id@start.
  std::string shown() {
    std::string out;
    // Held here: a range over a part of the read's temporary would outlive it.
    const json project = app().global("Session", "project");
    for (const auto& t : project["timeline"].value("tracks", json::array())) {
      out += "[";
      for (const auto& c : t.value("clips", json::array()))
        out += c.value("id", "") + "@" + std::to_string(c.value("start", 0LL)) + " ";
      out += "] ";
    }
    return out;
  }
};

TEST_P(GroupDrags, KeepTheRules) {
  const GroupDrag& d = GetParam();
  cut_pairs_ = !d.link;
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(d.link));
  ASSERT_NO_FATAL_FAILURE(select(d.first));
  ASSERT_NO_FATAL_FAILURE(select(d.second, {"shift"}));
  const std::size_t selected = d.link ? 4 : 2;
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == selected; }))
      << "the two pairs were not selected together: " << app().global("TimelineState", "selected_clips").dump();
  const std::string was = shown();
  ASSERT_NE(was.find(d.first), std::string::npos) << "the timeline could not be read: " << was;
  ASSERT_NO_FATAL_FAILURE(drag_clip(d.first, static_cast<double>(d.to), d.lanes));
  std::string notice;
  ASSERT_TRUE(app().wait_for([&] {
    notice = app().text("passing_notice_text");
    return app().global("Session", "dirty") == true || !notice.empty();
  })) << "nothing changed and nothing was said; the timeline shows " << shown();
  if (app().global("Session", "dirty") != true) {
    // Refused, with its reason: the window still answers, and shows every
    // clip where it was.
    EXPECT_EQ(shown(), was) << notice;
    return;
  }
  const json after = saved();
  expect_rules(after);
  if (d.link) {
    EXPECT_EQ(link_offset_fault(before, after), "") << notice;
    EXPECT_EQ(sync_fault(before, after), "") << notice;
  }
  for (const auto& [id, place] : places_of(after)) EXPECT_GE(place[1], 0) << "clip " << id;
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, after));
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupDrags,
                         ::testing::Values(GroupDrag{"ToTheEnd", "1", "2", 95, 0},
                                           GroupDrag{"ToTheStart", "2", "3", 0, 0},
                                           GroupDrag{"IntoTheFirst", "2", "3", 14, 0},
                                           GroupDrag{"OntoTheSound", "1", "2", 40, 1},
                                           GroupDrag{"AboveV1", "1", "2", 90, -1},
                                           // The last two pairs later: the magnet closes V1
                                           // up as it was, and the drop says so.
                                           GroupDrag{"AboveV1Late", "2", "3", 75, -1},
                                           // Along V1 a little later, and the first two a
                                           // little later, within themselves.
                                           GroupDrag{"AlongV1Late", "2", "3", 75, 0},
                                           GroupDrag{"FirstTwoLater", "1", "2", 10, 0},
                                           GroupDrag{"OntoTheSoundLate", "2", "3", 75, 1},
                                           // With Link off, the two pictures alone.
                                           GroupDrag{"LateLinkOff", "2", "3", 75, 0, false},
                                           GroupDrag{"ToTheStartLinkOff", "2", "3", 0, 0, false},
                                           GroupDrag{"ToTheEndLinkOff", "1", "2", 95, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journeys
