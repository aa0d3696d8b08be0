// A locked track holds on every path that can change its clips: the
// assistant's plans, and the edits of a clip whose linked partner lies on it.

#include "journey.hpp"

#include "../../../vantrel-ai/tests/fake_server.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace journeys {
namespace {

// The tracks of the program's projection.
json shown_tracks(RunningApp& app) { return app.global("Session", "project")["timeline"].value("tracks", json::array()); }

// The place in the track list of the first track of `kind` (0 video, 1 audio
// in the projection's numbering), or -1.
int lane_of_kind(RunningApp& app, int kind) {
  const json tracks = shown_tracks(app);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].value("kind", -1) == kind) return static_cast<int>(i);
  }
  return -1;
}

// How often the program's log says `text`.
std::size_t log_mentions(RunningApp& app, const std::string& text) {
  const std::string log = read_file(app.home() / "vantrel.log");
  std::size_t n = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

std::string tool_call(const std::string& id, const std::string& name, const json& args) {
  return fake_server::data(
      json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({json{
                                        {"index", 0}, {"id", id}, {"function", json{{"name", name}, {"arguments", args.dump()}}}}})}}}}})}}
          .dump());
}

class LockJourney : public Journey {
 protected:
  // Clicks the lock of the track at `lane` and waits until the program shows
  // it locked.
  void lock_lane(int lane) {
    ASSERT_GE(lane, 0);
    ASSERT_TRUE(app().click("track_header:" + std::to_string(lane) + "/lock_toggle"));
    ASSERT_TRUE(app().wait_for([&] { return shown_tracks(app())[lane].value("locked", false); }))
        << "the track did not lock";
  }
};

// A track locked, the lock undone, its clip selected and the lock redone:
// the clip stays selected on the locked track and keeps its frame on the
// canvas, but shows no handle to take; Up asks it to move all the same and
// the window says why it stays, while Right steps the playhead as it does
// when no clip can be moved. Nothing of the clip changes.
TEST_F(LockJourney, AClipOnALockedTrackOffersNoHandleAndANudgeSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const std::string id = projection_clips().at(0).value("id", "");
  const int lane = lane_of_kind(app(), 0);
  const auto locked = [&] { return shown_tracks(app())[lane].value("locked", false); };
  ASSERT_NO_FATAL_FAILURE(lock_lane(lane));
  ASSERT_TRUE(app().key("Ctrl+Z"));
  ASSERT_TRUE(app().wait_for([&] { return !locked(); })) << "the undo left the lock";
  ASSERT_TRUE(click_track(0.02));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == id; }));
  ASSERT_TRUE(app().wait_shown("gizmo_corner_0")) << "the clip shows no handles before the lock";
  ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
  ASSERT_TRUE(app().wait_for(locked)) << "the redo did not lock the track";
  ASSERT_EQ(app().global("TimelineState", "selected_clip"), id) << "the redo took the selection";
  EXPECT_TRUE(app().wait_for([&] { return !app().shown("gizmo_corner_0") && !app().shown("gizmo_rotation_handle"); }))
      << "the locked clip still offers its handles";
  EXPECT_TRUE(app().shown("gizmo_outline")) << "the locked clip lost its frame";
  const json before = projection_clips();

  ASSERT_TRUE(app().key("Up"));
  EXPECT_TRUE(app().wait_text("passing_notice_text",
                              "Couldn't change the clip's position and size: the clip is on the locked track V1"))
      << "the window said nothing: " << app().text("passing_notice_text");
  const json playhead = app().global("TimelineState", "playhead");
  ASSERT_TRUE(app().key("Right"));
  EXPECT_TRUE(app().wait_for([&] { return app().global("TimelineState", "playhead") != playhead; }))
      << "Right did not step the playhead";
  EXPECT_EQ(projection_clips(), before) << "the locked clip changed";
  EXPECT_FALSE(app().shown("ErrorDialog"));
}

// V1 locked: the assistant's plan to remove its clip, and to fade it, is
// refused in the sandbox; the model is told why, no plan is offered, and the
// clip stays as it was.
TEST_F(LockJourney, TheAssistantCannotEditAClipOnALockedTrack) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const json clip = projection_clips().at(0);
  const std::uint64_t id = std::stoull(clip.value("id", "0"));
  ASSERT_NO_FATAL_FAILURE(lock_lane(lane_of_kind(app(), 0)));
  const std::string before = first_clip_text();

  fake_server::Server model({
      fake_server::stream({tool_call("c1", "remove_clip", {{"clip", id}}), "data: [DONE]\n"}),
      fake_server::stream({tool_call("c2", "set_clip_transform", {{"clip", id}, {"opacity", 0.5}}), "data: [DONE]\n"}),
      fake_server::stream({fake_server::text_chunk("That clip is locked."), "data: [DONE]\n"}),
  });
  fs::create_directories(app().home() / ".vantrel");
  std::ofstream(app().home() / ".vantrel" / "config.toml")
      << "[ai]\nbase_url = \"" << model.base_url() << "\"\nmodel = \"m\"\n";

  if (!app().shown("assistant_composer_input")) {
    ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
  }
  ASSERT_TRUE(app().wait_shown("assistant_composer_input"));
  ASSERT_TRUE(app().click("assistant_composer_input"));
  ASSERT_TRUE(app().type("remove the clip and fade it"));
  ASSERT_TRUE(app().click("ComposerSendButton"));
  ASSERT_TRUE(app().wait_for([&] { return model.requests().size() == 3 && app().global("AssistantState", "busy") == false; }))
      << "the assistant did not finish its three turns";

  const std::string refusal = "rejected: clip " + std::to_string(id) + " is on the locked track V1";
  const auto requests = model.requests();
  for (std::size_t turn = 1; turn < 3; ++turn) {
    std::string told;
    const json body = json::parse(requests[turn].body);
    for (const auto& m : body["messages"]) {
      if (m.value("role", "") == "tool") told = m.value("content", "");
    }
    EXPECT_EQ(told, refusal) << "turn " << turn;
  }
  EXPECT_FALSE(app().global("AssistantState", "plan_pending").get<bool>()) << "a plan was offered";
  EXPECT_FALSE(app().shown("ActionMessageRow")) << "the panel lists a planned edit";
  EXPECT_EQ(first_clip_text(), before) << "the clip changed";
}

// A video clip linked to its sound on a locked audio track: Delete and Split
// change neither clip nor the selection, the log names the locked one, the
// window says why in a notice that goes by itself, not in the box of a
// failure, and the project saved with the lock stays saved; once the track is
// unlocked, Split cuts both and Delete takes the pair and its selection.
TEST_F(LockJourney, ALockedSoundHoldsTheVideoLinkedToIt) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path sound = root_ / "media" / "sound.wav";
  ASSERT_NO_FATAL_FAILURE(make_tone(sound, 330));
  ASSERT_TRUE(app().click("import_button"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
  ASSERT_TRUE(app().choose_file(sound));
  ASSERT_TRUE(app().wait_text("media_card_*:1/media_caption", sound.filename().string()));
  ASSERT_TRUE(app().drag("media_card_*:1", {0.03, 0.5}, "lanes_area", {0.003, 0.08}));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "the sound did not land";

  // No gesture links clips; a project file can.
  const fs::path project = root_ / "Linked.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  auto file = nlohmann::ordered_json::parse(read_file(project));
  for (auto& track : file["timeline"]["tracks"]) {
    for (auto& clip : track.at(1)["clips"]) clip.at(1)["link"] = 4242;
  }
  std::ofstream(project) << file.dump();
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Open";
  ASSERT_TRUE(app().choose_file(project));
  ASSERT_TRUE(app().wait_for([&] {
    const auto clips = projection_clips();
    return clips.size() == 2 && !clips[0].value("link_id", "").empty() &&
           clips[0].value("link_id", "") == clips[1].value("link_id", "");
  })) << "the linked project did not open";

  const int video = lane_of_kind(app(), 0), audio = lane_of_kind(app(), 1);
  ASSERT_NO_FATAL_FAILURE(lock_lane(audio));
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == false; })) << "the lock was not saved";
  const std::string sound_id = shown_tracks(app())[audio]["clips"].at(0).value("id", "");
  const std::string refusal = "clip " + sound_id + " is on the locked track A1";
  const auto placed = clip_spans();

  ASSERT_TRUE(app().click("track_lane:" + std::to_string(video), {0.1, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  const json selected = app().global("TimelineState", "selected_clips");
  ASSERT_EQ(selected.size(), 2u) << selected.dump();
  ASSERT_TRUE(app().key("Delete"));
  ASSERT_TRUE(app().wait_for([&] { return log_mentions(app(), refusal) == 1; })) << "Delete was not refused";
  EXPECT_EQ(clip_spans(), placed) << "Delete changed the clips";
  EXPECT_TRUE(app().wait_text("passing_notice_text", "Couldn't delete: its sound is on the locked track A1"))
      << "the window said nothing: " << app().text("passing_notice_text");
  // The clips are still there, and so is their selection.
  EXPECT_EQ(app().global("TimelineState", "selected_clips"), selected) << "the refused Delete cleared the selection";
  EXPECT_FALSE(app().shown("ErrorDialog")) << "a refusal opened the box of a failure";
  EXPECT_FALSE(app().wait_for([&] { return app().global("Session", "dirty") == true; }, 2s))
      << "the refused Delete marked the project unsaved";

  ASSERT_NO_FATAL_FAILURE(seek_to(0.25));
  ASSERT_TRUE(app().click("track_lane:" + std::to_string(video), {0.1, 0.5}));
  ASSERT_TRUE(app().click("toolbar_split"));
  ASSERT_TRUE(app().wait_for([&] { return log_mentions(app(), refusal) == 2; })) << "Split was not refused";
  EXPECT_EQ(clip_spans(), placed) << "Split changed the clips";
  EXPECT_TRUE(app().wait_text("passing_notice_text", "Couldn't split: its sound is on the locked track A1"))
      << "the window said nothing: " << app().text("passing_notice_text");
  EXPECT_TRUE(app().wait_for([&] { return !app().shown("passing_notice_text"); }, 15s)) << "the notice did not go";
  EXPECT_FALSE(app().shown("ErrorDialog"));
  EXPECT_FALSE(app().wait_for([&] { return app().global("Session", "dirty") == true; }, 2s))
      << "the refused Split marked the project unsaved";

  // A drag of the pair and a trim of the picture, held by the lock as the
  // window shows them: let go, each says why where it was made. (Without the
  // magnet: under it the picture, alone on the main track, would only go
  // back into its own place.)
  ASSERT_TRUE(app().click("toolbar_magnet"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "magnet_enabled") == false; }));
  const std::string picture = "track_lane:" + std::to_string(video) + "/timeline_clip";
  ASSERT_TRUE(app().click("track_lane:" + std::to_string(video), {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown(picture + "/body_zone")) << "the picture is not selected";
  ASSERT_TRUE(app().drag(picture + "/body_zone", {0.3, 0.5}, picture + "/body_zone", {0.6, 0.5}));
  EXPECT_TRUE(app().wait_text("passing_notice_text", "Couldn't move the clip: its sound is on the locked track A1"))
      << "the drag said nothing: " << app().text("passing_notice_text");
  EXPECT_EQ(clip_spans(), placed) << "the drag moved the clips";
  ASSERT_TRUE(app().drag(picture + "/right_trim_zone", {0.5, 0.5}, picture + "/body_zone", {0.5, 0.5}, "left", 2));
  EXPECT_TRUE(app().wait_text("passing_notice_text", "Couldn't trim the clip: its sound is on the locked track A1"))
      << "the trim said nothing: " << app().text("passing_notice_text");
  EXPECT_EQ(clip_spans(), placed) << "the trim changed the clips";
  EXPECT_FALSE(app().shown("ErrorDialog"));

  ASSERT_TRUE(app().click("track_header:" + std::to_string(audio) + "/lock_toggle"));
  ASSERT_TRUE(app().wait_for([&] { return !shown_tracks(app())[audio].value("locked", true); }));
  ASSERT_TRUE(app().click("track_lane:" + std::to_string(video), {0.1, 0.5}));
  ASSERT_TRUE(app().click("toolbar_split"));
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 4; })) << "Split of the unlocked pair did not cut both";

  // A Delete that lands takes the clips and their selection.
  ASSERT_TRUE(app().click("track_lane:" + std::to_string(video), {0.1, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clips").size() == 2; }));
  ASSERT_TRUE(app().key("Delete"));
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "Delete of the unlocked pair did not land";
  EXPECT_TRUE(app().wait_for([&] {
    return app().global("TimelineState", "selected_clip") == "" && app().global("TimelineState", "selected_clips").empty();
  })) << "the selection outlived its clips";
}

}  // namespace
}  // namespace journeys
