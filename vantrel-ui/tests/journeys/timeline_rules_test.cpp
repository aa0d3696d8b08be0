// The timeline's rules, tried through the assistant's tools on a project of
// three pictures on V1, each with its sound on A1 in a link group of its own:
// after each plan the saved file is read, and under the magnet the main track
// has no gap and no overlap, every pair keeps its picture and sound together,
// transitions are no longer than their clips, and undo gives the file back.

#include "timeline_rules.hpp"

#include <gtest/gtest.h>

#include <iostream>

namespace journeys {
namespace {

// Each plan makes one edit through the assistant under the magnet; whatever
// it does, V1 stays whole and every pair stays together (or the plan is
// refused with its reason).
struct RulePlan {
  const char* name;
  std::vector<std::pair<std::string, json>> calls;
  bool link = true;  // the Link toggle
  bool fades = false;  // a Cross Fade of 10 ticks at both cuts of V1
  // 'J': clip 2's sound starts half a second before its picture (clip 1's
  // sound ends there); 'L': it ends half a second after (clip 3's starts
  // there).
  char cut = 0;
  // Calls made first, in a plan of their own; the rules are read from the
  // file as it stands after them.
  std::vector<std::pair<std::string, json>> setup = {};
  bool magnet = true;  // the Magnet toggle
  bool setup_link = true;  // the Link toggle for the setup's plan
  bool done = false;  // the plan is done, not refused
};

class EveryPlanKeepsTheRules : public TimelineRules, public ::testing::WithParamInterface<RulePlan> {};

TEST_P(EveryPlanKeepsTheRules, OnTheSavedFile) {
  // A sound moved off its picture with Link off lies apart from it; two
  // clips of V1 linked together are spread by a ripple between them (what
  // follows the edit moves, what lies before it stays).
  const bool apart = !GetParam().setup.empty() && !GetParam().setup_link;
  bool spread = false;
  for (const auto& [tool, args] : GetParam().setup) spread |= tool == "link_clips";
  // With Link off a picture the plan names is edited alone: its pair lies
  // apart after it, and only the other pairs keep together.
  const bool alone = !GetParam().link && GetParam().cut == 0 && !apart && !spread;
  cut_pairs_ = GetParam().cut != 0 || apart || alone;
  ASSERT_NO_FATAL_FAILURE(open_pairs([](json& project) {
    const auto place = [&](int id, std::int64_t start, std::int64_t length) {
      for (auto& t : project["timeline"]["tracks"]) {
        for (auto& c : t.at(1)["clips"]) {
          if (c.at(0) != id) continue;
          c.at(1)["timeline"]["start"] = ticks_at_30(start);
          c.at(1)["timeline"]["duration"] = ticks_at_30(length);
          c.at(1)["content"]["Media"]["source"]["start"] = ticks_at_30(start);
          c.at(1)["content"]["Media"]["source"]["duration"] = ticks_at_30(length);
        }
      }
    };
    if (GetParam().cut == 'J') {
      place(4, 0, 15);
      place(5, 15, 45);
    } else if (GetParam().cut == 'L') {
      place(5, 30, 45);
      place(6, 75, 15);
    }
    for (auto& t : project["timeline"]["tracks"]) {
      if (!GetParam().fades || t.at(0) != 1) continue;
      t.at(1)["transitions"] = json::array({{{"left", 1}, {"right", 2}, {"transition_id", "crossfade"}, {"duration", 10}},
                                            {{"left", 2}, {"right", 3}, {"transition_id", "crossfade"}, {"duration", 10}}});
    }
  }));
  if (!GetParam().setup.empty()) {
    ASSERT_NO_FATAL_FAILURE(set_link(GetParam().setup_link));
    ASSERT_NO_FATAL_FAILURE(plan(GetParam().setup));
    ASSERT_NO_FATAL_FAILURE(save());
  }
  const json before = read_json(project_);
  ASSERT_NO_FATAL_FAILURE(set_link(GetParam().link));
  ASSERT_NO_FATAL_FAILURE(set_magnet(GetParam().magnet));
  ASSERT_NO_FATAL_FAILURE(plan(GetParam().calls));
  const json project = saved();
  ASSERT_TRUE(project.is_object());
  std::cout << said_;
  if (GetParam().magnet) {
    expect_rules(project);
  } else {
    EXPECT_EQ(transition_fault(project), "") << said_;
  }
  // The file without the link groups of the clips the plan names.
  const auto without_named = [&](json file) {
    std::set<json> groups;
    const auto links = links_of(before);
    for (const auto& [tool, args] : GetParam().calls) {
      if (!args.contains("clip") || !links.count(args["clip"].get<std::int64_t>())) continue;
      if (const json& link = links.at(args["clip"].get<std::int64_t>()); !link.is_null()) groups.insert(link);
    }
    for (auto& t : file["timeline"]["tracks"]) {
      json kept = json::array();
      for (const auto& c : t.at(1).value("clips", json::array())) {
        if (!groups.count(c.at(1)["link"])) kept.push_back(c);
      }
      t.at(1)["clips"] = kept;
    }
    return file;
  };
  if (alone) {
    const json others = without_named(project);
    EXPECT_EQ(pair_fault(others, 1, 2), "") << said_;
    EXPECT_EQ(link_offset_fault(without_named(before), others), "") << said_;
    EXPECT_EQ(sync_fault(without_named(before), others), "") << said_;
  }
  // No clip starts before the timeline does.
  for (const auto& [id, place] : places_of(project)) EXPECT_GE(place[1], 0) << "clip " << id << "; " << said_;
  // A split part plays on from where the part before it stopped, over the
  // same source the clip had.
  EXPECT_EQ(split_source_fault(before, project), "") << said_;
  // A J cut's lead that no longer fits may be cut off; its sound keeps in
  // step with its picture all the same.
  if (GetParam().cut == 0 && !spread && !alone) {
    EXPECT_EQ(link_offset_fault(before, project), "") << said_;
  }
  if (!spread && !alone) {
    EXPECT_EQ(sync_fault(before, project), "") << said_;
  }
  // What the plan changed is named in its lines, which the model reads.
  EXPECT_EQ(unnamed(before, project, said_), "") << said_;
  EXPECT_EQ(lost_transition(before, project, said_), "") << said_;
  // A link group on V1 blocks no edit between its clips, nor a sound its
  // picture left with Link off the ripple after it: the edit is done.
  if (spread || GetParam().done) {
    EXPECT_NE(project, before) << "refused: " << said_;
  }
  if (project == before) return;
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(before, project));
}

const RulePlan kPlans[] = {
    // The sounds of clips 2 and 3 a second later: their pictures come along
    // (Link is on), and V1 must not keep the hole behind them.
    {"ShiftOnTheSoundTrack", {{"shift_clips", {{"track", 2}, {"from", 1}, {"delta", 1}}}}},
    // Room made on A1 for an inserted sound: its pictures follow, no hole.
    // Clip 2 at double speed: half as long, and clip 3 closes up.
    {"DoubleSpeedInTheMiddle", {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}},
    // Clip 2 at half speed: twice as long, and clip 3 makes room.
    {"HalfSpeedInTheMiddle", {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}},
    // Clip 2's tail trimmed off by half a second.
    {"TrimTheMiddleShorter", {{"trim_clip", {{"clip", 2}, {"start", 1}, {"duration", 0.5}}}}},
    // Clip 2's head trimmed by half a second.
    {"TrimTheMiddlesHead", {{"trim_clip", {{"clip", 2}, {"start", 1.5}, {"duration", 0.5}}}}},
    // The sound of clip 2 deleted with a ripple on A1: the picture goes with
    // it, or stays; either way V1 is whole and clip 3 keeps its sound.
    {"RippleDeleteOfASound", {{"ripple_delete", {{"clip", 5}}}}},
    // Clip 2's sound removed (with its picture, Link being on).
    {"RemoveASound", {{"remove_clip", {{"clip", 5}}}}},
    // Clip 2's sound moved a second later on A1: the picture moves as its
    // own would on the main track.
    {"MoveASoundLater", {{"move_clip", {{"clip", 5}, {"to_track", 2}, {"start", 2}}}}},
    // Clip 3's sound moved to the start of A1.
    {"MoveASoundToTheStart", {{"move_clip", {{"clip", 6}, {"to_track", 2}, {"start", 0}}}}},
    // A split of clip 2, then its second part at double speed.
    {"SplitThenSpeed", {{"split_clip", {{"clip", 2}, {"at", 1.5}}}, {"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}},
    // Clips 1 and 3 linked together, then clip 2 removed between them.
    {"RemoveBetweenLinkedClips", {{"link_clips", {{"clips", json::array({1, 3})}}}, {"remove_clip", {{"clip", 2}}}}},
    // V1 itself shifted from its second clip: refused, or done as an insert.
    {"ShiftTheMainTrack", {{"shift_clips", {{"track", 1}, {"from", 1}, {"delta", 1}}}}},
    {"ShiftTheMainTrackBack", {{"shift_clips", {{"track", 1}, {"from", 2}, {"delta", -0.5}}}}},
    // Media added to V1 past its end, inside a clip, and at its start.
    {"AddAClipPastTheEnd",
     {{"add_clip", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"start", 10}}}}},
    {"AddAClipInsideAClip",
     {{"add_clip", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"start", 1.4}}}}},
    {"RippleInsertPastTheEnd",
     {{"ripple_insert", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"at", 8}}}}},
    {"MoveTheFirstPastTheEnd", {{"move_clip", {{"clip", 1}, {"to_track", 1}, {"start", 9}}}}},
    // A sound's own speed, trim and split: its picture keeps with it.
    {"DoubleSpeedOfASound", {{"set_clip_speed", {{"clip", 5}, {"speed", 2.0}}}}},
    {"TrimASound", {{"trim_clip", {{"clip", 5}, {"start", 1}, {"duration", 0.5}}}}},
    {"SplitASoundThenRemoveItsTail", {{"split_clip", {{"clip", 5}, {"at", 1.5}}}, {"remove_clip", {{"clip", 7}}}}},
    // With Link off: what a ripple moves takes its partners along, and the
    // sound of the picture edited alone goes aside where they land on it
    // (the edit is done, the picture shrinking as growing).
    {"RemoveAPictureLinkOff", {{"remove_clip", {{"clip", 1}}}}, false, false, 0, {}, true, true, true},
    {"RippleDeleteAPictureLinkOff", {{"ripple_delete", {{"clip", 2}}}}, false, false, 0, {}, true, true, true},
    {"DoubleSpeedLinkOff", {{"set_clip_speed", {{"clip", 1}, {"speed", 2.0}}}}, false, false, 0, {}, true, true, true},
    {"HalfSpeedLinkOff", {{"set_clip_speed", {{"clip", 1}, {"speed", 0.5}}}}, false, false, 0, {}, true, true, true},
    {"TrimTheFirstLinkOff", {{"trim_clip", {{"clip", 1}, {"start", 0}, {"duration", 0.5}}}}, false, false, 0, {}, true,
     true, true},
    {"MoveAPictureLaterLinkOff", {{"move_clip", {{"clip", 1}, {"to_track", 1}, {"start", 2.2}}}}, false, false, 0, {},
     true, true, true},
    // An insert on the sound track would push the main track's pictures
    // open: refused, as a shift of them is.
    {"RippleInsertOnTheSoundTrack",
     {{"ripple_insert", {{"track", 2}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"at", 1}}}}},
};

INSTANTIATE_TEST_SUITE_P(Plans, EveryPlanKeepsTheRules, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// The same rules with a Cross Fade at both cuts of V1: each stays, no
// longer than its clips, or the line says what became of it.
const RulePlan kFadePlans[] = {
    {"DoubleSpeedInTheMiddle", {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}, true, true},
    // A split 0.1 s into clip 2 cuts the fade after clip 1 to the part it
    // now joins, and the line says so.
    {"LongFadeThenSplit", {{"set_transition", {{"clip", 1}, {"seconds", 10}}}, {"split_clip", {{"clip", 2}, {"at", 1.1}}}},
     true, true},
    {"LongFadeThenDoubleSpeed",
     {{"set_transition", {{"clip", 2}, {"seconds", 10}}}, {"set_clip_speed", {{"clip", 2}, {"speed", 4.0}}}}, true, true},
    {"LongFadeThenTrim",
     {{"set_transition", {{"clip", 1}, {"seconds", 10}}}, {"trim_clip", {{"clip", 2}, {"start", 1}, {"duration", 0.2}}}},
     true, true},
    {"SplitTheMiddle", {{"split_clip", {{"clip", 2}, {"at", 1.5}}}}, true, true},
    {"RemoveTheFirst", {{"remove_clip", {{"clip", 1}}}}, true, true},
    {"RippleDeleteTheFirstSound", {{"ripple_delete", {{"clip", 4}}}}, true, true},
    {"MoveTheLastToTheStart", {{"move_clip", {{"clip", 3}, {"to_track", 1}, {"start", 0}}}}, true, true},
    {"MoveTheFirstToTheEnd", {{"move_clip", {{"clip", 1}, {"to_track", 1}, {"start", 5}}}}, true, true},
    {"ReverseTheMiddle", {{"set_clip_speed", {{"clip", 2}, {"reversed", true}}}}, true, true},
    {"HalfSpeedOfTheFirstSound", {{"set_clip_speed", {{"clip", 4}, {"speed", 0.5}}}}, true, true},
    {"AddAClipAtTheMiddleCut",
     {{"add_clip", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"start", 1}}}}, true, true},
    {"RippleInsertAtTheSecondCut",
     {{"ripple_insert", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"at", 2}}}}, true, true},
};

INSTANTIATE_TEST_SUITE_P(Fades, EveryPlanKeepsTheRules, ::testing::ValuesIn(kFadePlans),
                         [](const auto& info) { return std::string(info.param.name); });

// The same rules where clip 2 and its sound make a J cut or an L cut.
const RulePlan kCutPlans[] = {
    {"JRemoveTheFirst", {{"remove_clip", {{"clip", 1}}}}, true, false, 'J'},
    {"JRippleDeleteTheFirstSound", {{"ripple_delete", {{"clip", 4}}}}, true, false, 'J'},
    {"JMoveThePairToTheStart", {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 0}}}}, true, false, 'J'},
    {"JMoveItsSoundToTheStart", {{"move_clip", {{"clip", 5}, {"to_track", 2}, {"start", 0}}}}, true, false, 'J'},
    {"JDoubleSpeedOfTheFirst", {{"set_clip_speed", {{"clip", 1}, {"speed", 2.0}}}}, true, false, 'J'},
    {"JTrimTheFirst", {{"trim_clip", {{"clip", 1}, {"start", 0}, {"duration", 0.3}}}}, true, false, 'J'},
    {"JSplitThePicture", {{"split_clip", {{"clip", 2}, {"at", 1.5}}}}, true, false, 'J'},
    {"JDoubleSpeedOfThePair", {{"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}}, true, false, 'J'},
    {"JRemoveTheFirstLinkOff", {{"remove_clip", {{"clip", 1}}}}, false, false, 'J'},
    {"LRemoveTheLast", {{"remove_clip", {{"clip", 3}}}}, true, false, 'L'},
    {"LMoveTheLastToTheStart", {{"move_clip", {{"clip", 3}, {"to_track", 1}, {"start", 0}}}}, true, false, 'L'},
    {"LMoveThePairToTheEnd", {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 5}}}}, true, false, 'L'},
    {"LHalfSpeedOfThePair", {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}, true, false, 'L'},
    {"LTrimThePairsTail", {{"trim_clip", {{"clip", 2}, {"start", 1}, {"duration", 0.5}}}}, true, false, 'L'},
    {"LSplitItsSound", {{"split_clip", {{"clip", 5}, {"at", 2.2}}}}, true, false, 'L'},
};

INSTANTIATE_TEST_SUITE_P(Cuts, EveryPlanKeepsTheRules, ::testing::ValuesIn(kCutPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// Plans that make a track: undone, the file comes back with its order; and
// a picture moved off V1 names the sound it takes to a new audio track and
// that track.
const RulePlan kNewTrackPlans[] = {
    {"AddAPictureTrackBelow", {{"add_track", {{"kind", "video"}, {"name", "Below"}, {"index", 0}}}}},
    {"MoveTheLastOntoANewPictureTrack",
     {{"add_track", {{"kind", "video"}, {"name", "Top"}}}, {"move_clip", {{"clip", 3}, {"to_track", 3}, {"start", 5}}}}},
    {"MoveAPictureOntoTheSoundTrack", {{"move_clip", {{"clip", 2}, {"to_track", 2}, {"start", 1}}}}},
    {"MoveTheFirstOntoANewPictureTrack",
     {{"add_track", {{"kind", "video"}, {"name", "Top"}}}, {"move_clip", {{"clip", 1}, {"to_track", 3}, {"start", 0}}}}},
    {"MoveAPictureOffLinkOff", {{"move_clip", {{"clip", 1}, {"to_track", 2}, {"start", 0}}}}, false},
};

// Paths a user takes after a first edit, and with the Magnet off.
const RulePlan kLaterPlans[] = {
    // Clips 1 and 3 of V1 linked together: what lies between them is
    // edited, and only what follows the edit moves.
    {"LinkedRippleMid", {{"ripple_delete", {{"clip", 2}}}}, true, false, 0, {{"link_clips", {{"clips", json::array({1, 3})}}}}},
    {"LinkedTrimMid", {{"trim_clip", {{"clip", 2}, {"start", 1}, {"duration", 0.4}}}}, true, false, 0,
     {{"link_clips", {{"clips", json::array({1, 3})}}}}},
    {"LinkedSlowMid", {{"set_clip_speed", {{"clip", 2}, {"speed", 0.5}}}}, true, false, 0,
     {{"link_clips", {{"clips", json::array({1, 3})}}}}},
    {"LinkedSplitFirst", {{"split_clip", {{"clip", 1}, {"at", 0.5}}}, {"ripple_delete", {{"clip", 2}}}}, true, false, 0,
     {{"link_clips", {{"clips", json::array({1, 3})}}}}},
    // Clip 3's sound, in no group now, makes way as clip 3 closes up.
    {"LinkedMoveMid", {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 3}}}}, true, false, 0,
     {{"link_clips", {{"clips", json::array({1, 3})}}}}},
    {"LinkedMoveLastFirst", {{"move_clip", {{"clip", 3}, {"to_track", 1}, {"start", 0}}}}, true, false, 0,
     {{"link_clips", {{"clips", json::array({1, 3})}}}}},
    // The same edits without the link group.
    {"MoveMidLater", {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 3}}}}},
    // Clip 2's sound moved off its picture with Link off, then a ripple
    // before the pair: both move, as far apart as they now are.
    {"ApartThenRipple", {{"remove_clip", {{"clip", 1}}}}, false, false, 0,
     {{"move_clip", {{"clip", 5}, {"to_track", 2}, {"start", 3.5}}}}, true, false},
    {"ApartThenRippleOn", {{"ripple_delete", {{"clip", 1}}}}, true, false, 0,
     {{"move_clip", {{"clip", 5}, {"to_track", 2}, {"start", 3.5}}}}, true, false},
    {"ApartThenSlow", {{"set_clip_speed", {{"clip", 1}, {"speed", 0.5}}}}, false, false, 0,
     {{"move_clip", {{"clip", 5}, {"to_track", 2}, {"start", 3.5}}}}, true, false},
    // A J cut's lead cut by a ripple with the Magnet off.
    {"JRippleMagnetOff", {{"ripple_delete", {{"clip", 1}}}}, true, false, 'J', {}, false},
    {"JRippleSoundMagOff", {{"ripple_delete", {{"clip", 4}}}}, true, false, 'J', {}, false},
    {"JTrimFirstMagOff", {{"trim_clip", {{"clip", 1}, {"start", 0}, {"duration", 0.2}}}}, true, false, 'J', {}, false},
    // The last clip lengthened past its range, then split at its first and
    // last frames, at its own speed, slowed, sped up and reversed.
    {"LongerSplitFirst", {{"split_clip", {{"clip", 3}, {"at", 2.0 + 1.0 / 30}}}}, true, false, 0,
     {{"trim_clip", {{"clip", 3}, {"start", 2}, {"duration", 1.5}}}}},
    {"LongerSplitLast", {{"split_clip", {{"clip", 3}, {"at", 3.5 - 1.0 / 30}}}}, true, false, 0,
     {{"trim_clip", {{"clip", 3}, {"start", 2}, {"duration", 1.5}}}}},
    {"HalfLongerSplit", {{"split_clip", {{"clip", 3}, {"at", 4.5 - 1.0 / 30}}}}, true, false, 0,
     {{"set_clip_speed", {{"clip", 3}, {"speed", 0.5}}}, {"trim_clip", {{"clip", 3}, {"start", 2}, {"duration", 2.5}}}}},
    {"DoubleLongerSplit", {{"split_clip", {{"clip", 3}, {"at", 2.0 + 1.0 / 30}}}}, true, false, 0,
     {{"set_clip_speed", {{"clip", 3}, {"speed", 2.0}}}, {"trim_clip", {{"clip", 3}, {"start", 2}, {"duration", 0.8}}}}},
    {"RevLongerSplit", {{"split_clip", {{"clip", 3}, {"at", 3.5 - 1.0 / 30}}}}, true, false, 0,
     {{"set_clip_speed", {{"clip", 3}, {"reversed", true}}}, {"trim_clip", {{"clip", 3}, {"start", 2}, {"duration", 1.5}}}}},
    // Tracks made and taken away: undone, the order comes back.
    {"RemoveTheSoundTrack", {{"remove_track", {{"track", 2}}}}},
    {"AddThenRemoveTrack", {{"add_track", {{"kind", "video"}, {"name", "Top"}}}, {"remove_track", {{"track", 3}}}}},
    {"RemoveAMadeTrack", {{"remove_track", {{"track", 3}}}}, true, false, 0,
     {{"add_track", {{"kind", "audio"}, {"name", "Music"}, {"index", 0}}}}},
};

INSTANTIATE_TEST_SUITE_P(Later, EveryPlanKeepsTheRules, ::testing::ValuesIn(kLaterPlans),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(NewTracks, EveryPlanKeepsTheRules, ::testing::ValuesIn(kNewTrackPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// With Link off, sounds sent aside by edits of their pictures alone: two in
// a row (the second finds the first aside where it would go), and a picture
// given back its speed or its place after its sound went aside.
const RulePlan kAsidePlans[] = {
    {"AsideTwice", {{"set_clip_speed", {{"clip", 1}, {"speed", 2.0}}}, {"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}}},
     false, false, 0, {}, true, true, true},
    {"DeleteTwo", {{"remove_clip", {{"clip", 1}}}, {"remove_clip", {{"clip", 2}}}}, false, false, 0, {}, true, true, true},
    {"AsideThenSpeedBack", {{"set_clip_speed", {{"clip", 1}, {"speed", 1.0}}}}, false, false, 0,
     {{"set_clip_speed", {{"clip", 1}, {"speed", 2.0}}}}, true, false, true},
    {"AsideThenLinkOnMove", {{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 0}}}}, true, false, 0,
     {{"set_clip_speed", {{"clip", 1}, {"speed", 2.0}}}}, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Aside, EveryPlanKeepsTheRules, ::testing::ValuesIn(kAsidePlans),
                         [](const auto& info) { return std::string(info.param.name); });


// A part given a speed or a direction and then given back its whole's is
// saved as it was after the split: same source, same place, same length.
struct RoundTrip {
  const char* name;
  const char* rate;  // the media's frame rate, as ffmpeg takes it
  json there, back;  // set_clip_speed's arguments, beside the clip
};

// The pairs, their media a file of `rate_text` frames a second (as ffmpeg
// takes it) and the clips' source ranges at that rate.
class PairsAtARate : public TimelineRules {
 protected:
  void open_at_rate(const std::string& rate_text) {
    const fs::path media = root_ / "media" / "rate.mp4";
    int status = 1;
    const std::string out = run_command(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
         std::string("testsrc2=s=320x180:d=4:r=") + rate_text, "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=48000:duration=4", "-c:v", "libx264", "-preset", "ultrafast", "-threads", "1",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-fflags", "+bitexact", media.string()},
        &status);
    ASSERT_EQ(status, 0) << out;
    // The pool and the clips' source ranges at the file's own rate.
    const std::string rate = rate_text;
    const auto slash = rate.find('/');
    const int num = std::stoi(rate.substr(0, slash));
    const int den = slash == std::string::npos ? 1 : std::stoi(rate.substr(slash + 1));
    const auto at_rate = [&](std::int64_t thirtieths) {
      return json{{"value", std::llround(double(thirtieths) / 30.0 * num / den)},
                  {"rate", {{"num", num}, {"den", den}}}};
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

class APartComesBack : public PairsAtARate, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(APartComesBack, AsItWas) {
  const RoundTrip& t = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_at_rate(t.rate));
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 2}, {"at", 1.5}}}}));
  const json split = saved();
  std::int64_t part = 0;
  for (const auto& s : spans_of(split, 1)) {
    if (s.start == 45) part = s.id;
  }
  ASSERT_NE(part, 0) << text_of(spans_of(split, 1)) << said_;
  json there = t.there, back = t.back;
  there["clip"] = part;
  back["clip"] = part;
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_speed", there}}));
  ASSERT_NO_FATAL_FAILURE(plan({{"set_clip_speed", back}}));
  const json after = saved();
  json was, is;
  for (const auto& c : saved_clips(split)) {
    if (c["id"] == part) was = c;
  }
  for (const auto& c : saved_clips(after)) {
    if (c["id"] == part) is = c;
  }
  EXPECT_EQ(is, was) << said_;
  expect_rules(after);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, APartComesBack,
    ::testing::Values(RoundTrip{"DoubleAndBackAt30", "30", {{"speed", 2.0}}, {{"speed", 1.0}}},
                      RoundTrip{"DoubleAndBackAt2997", "30000/1001", {{"speed", 2.0}}, {{"speed", 1.0}}},
                      RoundTrip{"DoubleAndBackAt23976", "24000/1001", {{"speed", 2.0}}, {{"speed", 1.0}}},
                      RoundTrip{"ThirdAndBackAt25", "25", {{"speed", 0.3}}, {{"speed", 1.0}}},
                      RoundTrip{"ReversedAndBackAt2997", "30000/1001", {{"reversed", true}}, {{"reversed", false}}},
                      RoundTrip{"SevenAndBackAt30", "30", {{"speed", 7.0}}, {{"speed", 1.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last clip lengthened at its tail past its own range, at a speed or
// reversed, then split a frame from either end: the parts play on where
// each other stops, over the source the lengthened clip had.
struct LongerSplit {
  const char* name;
  const char* rate;
  json speed;      // set_clip_speed's arguments, beside the clip; null: none
  double seconds;  // the clip's length after the trim
  bool at_first;   // the split a frame after its start, else a frame before its end
};

class LongerSplits : public PairsAtARate, public ::testing::WithParamInterface<LongerSplit> {};

TEST_P(LongerSplits, PlayOn) {
  const LongerSplit& t = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_at_rate(t.rate));
  std::vector<std::pair<std::string, json>> calls;
  if (!t.speed.is_null()) {
    json speed = t.speed;
    speed["clip"] = 3;
    calls.push_back({"set_clip_speed", speed});
  }
  calls.push_back({"trim_clip", {{"clip", 3}, {"start", 2}, {"duration", t.seconds}}});
  ASSERT_NO_FATAL_FAILURE(plan(calls));
  const json longer = saved();
  const auto places = places_of(longer);
  ASSERT_TRUE(places.count(3));
  const std::string rate = t.rate;
  const auto slash = rate.find('/');
  const double frame = slash == std::string::npos ? 1.0 / std::stod(rate)
                                                  : std::stod(rate.substr(slash + 1)) / std::stod(rate.substr(0, slash));
  const double at = t.at_first ? 2 + frame : (places.at(3)[1] + places.at(3)[2]) / 30.0 - frame;
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 3}, {"at", at}}}}));
  const json after = saved();
  expect_rules(after);
  EXPECT_EQ(split_source_fault(longer, after), "") << said_;
  EXPECT_EQ(sync_fault(longer, after), "") << said_;
  EXPECT_EQ(unnamed(longer, after, said_), "") << said_;
  ASSERT_NO_FATAL_FAILURE(expect_undo_redo_reopen(longer, after));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, LongerSplits,
    ::testing::Values(LongerSplit{"First2997", "30000/1001", nullptr, 1.5, true},
                      LongerSplit{"Last2997", "30000/1001", nullptr, 1.5, false},
                      LongerSplit{"First23976", "24000/1001", nullptr, 1.5, true},
                      LongerSplit{"Last23976", "24000/1001", nullptr, 1.5, false},
                      LongerSplit{"HalfLast23976", "24000/1001", {{"speed", 0.5}}, 2.5, false},
                      LongerSplit{"HalfFirst2997", "30000/1001", {{"speed", 0.5}}, 2.5, true},
                      LongerSplit{"DoubleLast2997", "30000/1001", {{"speed", 2.0}}, 0.8, false},
                      LongerSplit{"DoubleFirst23976", "24000/1001", {{"speed", 2.0}}, 0.8, true},
                      LongerSplit{"RevFirst2997", "30000/1001", {{"reversed", true}}, 1.5, true},
                      LongerSplit{"RevLast23976", "24000/1001", {{"reversed", true}}, 1.5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Edits of every kind on the pairs, then the export: no picture of the main
// track's length is black.
TEST_F(TimelineRules, AnExportAfterManyEditsShowsNoBlack) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 2}, {"at", 1.5}}},
                                {"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}},
                                {"trim_clip", {{"clip", 3}, {"start", 1.6}, {"duration", 0.6}}},
                                {"add_transition", {{"clip", 1}, {"transition", "crossfade"}}},
                                {"set_transition", {{"clip", 1}, {"seconds", 5}}},
                                {"move_clip", {{"clip", 6}, {"to_track", 2}, {"start", 0}}},
                                {"set_clip_speed", {{"clip", 1}, {"speed", 0.5}}}}));
  const json project = saved();
  expect_rules(project);
  std::int64_t end = 0;
  for (const auto& s : spans_of(project, 1)) end = std::max(end, s.start + s.duration);
  ASSERT_GT(end, 0);
  const fs::path file = root_ / "out" / "many.mp4";
  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(file, 0, rgb));
  int status = 1;
  const std::string frames = run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", file.string(),
                                          "-vf", "scale=64:36", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                                         &status);
  ASSERT_EQ(status, 0);
  const std::size_t size = 64 * 36 * 3, count = frames.size() / size;
  EXPECT_GE(count, static_cast<std::size_t>(end) - 1) << "the export is shorter than the main track";
  std::vector<std::size_t> black;
  for (std::size_t i = 0; i < count && i < static_cast<std::size_t>(end); ++i) {
    if (dark(box_colour(frames.substr(i * size, size), 64, 36, {0.3, 0.3, 0.7, 0.7}))) black.push_back(i);
  }
  EXPECT_TRUE(black.empty()) << black.size() << " black pictures, the first at " << black.front() << "; " << said_
                             << text_of(spans_of(project, 1));
}


// Two picture tracks (1 and 3, one clip on track 3) and a sound track, in
// either order: a plan that adds a track, undone, leaves the order and the
// main track as they were.
class UndoneTracks : public TimelineRules, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(UndoneTracks, LeaveTheOrderAsItWas) {
  const std::vector<int> order = GetParam();
  // Track 3 first: its one clip at 5 s makes a main track with a gap, which
  // opens with the Magnet off.
  magnet_after_open_ = order.front() != 3;
  ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
    json& tracks = project["timeline"]["tracks"];
    json overlay = tracks.at(0).at(1);
    json clip = overlay["clips"].at(0).at(1);
    clip["id"] = 7;
    clip["link"] = nullptr;
    clip["timeline"]["start"] = ticks_at_30(150);
    overlay["id"] = 3;
    overlay["name"] = "Video 2";
    overlay["clips"] = json::array({json::array({7, clip})});
    tracks.push_back(json::array({3, overlay}));
    project["timeline"]["clip_index"].push_back(json::array({7, 3}));
    project["timeline"]["order"] = order;
  }));
  const int main = tracks_of_kind(read_json(project_), "Video").front();
  const json before = read_json(project_);
  for (const auto& [kind, name] : std::vector<std::pair<std::string, std::string>>{{"video", "Top"}, {"audio", "Music"}}) {
    ASSERT_NO_FATAL_FAILURE(plan({{"add_track", {{"kind", kind}, {"name", name}}}}));
    ASSERT_TRUE(app().click("toolbar_undo"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    const json undone = saved();
    EXPECT_EQ(tracks_of_kind(undone, "Video").front(), main) << "the main track changed with the undo of a new "
                                                           << kind << " track: " << undone["timeline"]["order"].dump();
    EXPECT_EQ(undone["timeline"]["order"], before["timeline"]["order"]) << kind;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, UndoneTracks,
                         ::testing::Values(std::vector<int>{1, 3, 2}, std::vector<int>{3, 1, 2}, std::vector<int>{1, 2, 3}));

// A transition set far longer than its clips is no longer than the shorter.
TEST_F(TimelineRules, ATransitionIsNoLongerThanItsClips) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"add_transition", {{"clip", 2}, {"transition", "crossfade"}}},
                                {"set_transition", {{"clip", 2}, {"seconds", 10}}}}));
  const json project = saved();
  json found;
  std::int64_t tick_rate = 0;
  for (const auto& t : project["timeline"]["tracks"]) {
    for (const auto& x : t.at(1).value("transitions", json::array())) found = x;
    for (const auto& c : t.at(1).value("clips", json::array()))
      tick_rate = c.at(1)["timeline"]["duration"]["rate"]["num"].get<std::int64_t>();
  }
  ASSERT_TRUE(found.is_object()) << "no transition: " << said_;
  EXPECT_LE(found["duration"].get<std::int64_t>(), tick_rate) << found.dump() << "\n" << said_;
  expect_rules(project);
}

// A plan, undone: the file saved after it is the file as it opened.
TEST_F(TimelineRules, UndoGivesTheFileBack) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  ASSERT_NO_FATAL_FAILURE(plan({{"split_clip", {{"clip", 2}, {"at", 1.5}}},
                                {"set_clip_speed", {{"clip", 2}, {"speed", 2.0}}},
                                {"add_transition", {{"clip", 1}, {"transition", "crossfade"}}}}));
  ASSERT_NO_FATAL_FAILURE(save());
  const std::string after = read_file(project_);
  ASSERT_NE(json::parse(after), json::parse(opened_)) << "the plan changed nothing: " << said_;
  ASSERT_TRUE(app().click("lanes_area", {0.9, 0.95}));
  ASSERT_TRUE(app().key("Ctrl+Z"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(read_json(project_), json::parse(opened_)) << said_;
  ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(read_json(project_), json::parse(after)) << said_;
}

// Tracks added and removed keep one name each.
TEST_F(TimelineRules, EveryTrackKeepsANameOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(open_pairs());
  // Tracks made by moves onto a track of the other kind, one of them left
  // empty again.
  ASSERT_NO_FATAL_FAILURE(plan({{"move_clip", {{"clip", 2}, {"to_track", 2}, {"start", 1}}},
                                {"move_clip", {{"clip", 4}, {"to_track", 1}, {"start", 0}}},
                                {"move_clip", {{"clip", 3}, {"to_track", 2}, {"start", 4}}}}));
  ASSERT_NO_FATAL_FAILURE(plan({{"move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 0}}}}));
  const json project = saved();
  std::map<std::string, int> names;
  for (const auto& t : project["timeline"]["tracks"]) ++names[t.at(1).value("name", "")];
  for (const auto& [name, n] : names) EXPECT_EQ(n, 1) << "two tracks named " << name << ": " << said_;
  const json shown = app().global("Session", "project")["timeline"]["tracks"];
  std::map<std::string, int> labels;
  for (const auto& t : shown) ++labels[t.value("name", "")];
  for (const auto& [name, n] : labels) EXPECT_EQ(n, 1) << "two tracks show " << name << ": " << shown.dump();
  // And the names the track headers show.
  std::map<std::string, int> headers;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string name = app().text("track_header:" + std::to_string(i) + "/track_name");
    if (!name.empty()) ++headers[name];
  }
  EXPECT_EQ(headers.size(), shown.size()) << "the headers show " << testing::PrintToString(headers);
  for (const auto& [name, n] : headers) EXPECT_EQ(n, 1) << "two headers show " << name;
  expect_rules(project);
}

}  // namespace
}  // namespace journeys
