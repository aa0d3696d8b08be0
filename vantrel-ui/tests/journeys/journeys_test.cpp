// The main journeys through the built program: import, edit, save, restore,
// export and the ways typed values and gestures end.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace journeys {
namespace {

// New project, import, drop, seek, see the frame, scale in the inspector,
// split, undo, redo.
TEST_F(Journey, EditsAClipFromImportToRedo) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));

  // At the start the preview shows the red half.
  ASSERT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); }))
      << "preview at 0 s shows " << describe(preview_centre());
  // Three quarters in: the blue half.
  ASSERT_NO_FATAL_FAILURE(seek_to(0.75));
  ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() > 2.2; }))
      << "the playhead is at " << app().text("toolbar_timecode");
  const double split_at = playhead_seconds();
  EXPECT_LT(split_at, 4.0);
  ASSERT_TRUE(app().wait_for([&] { return near(preview_centre(), kBlue); }))
      << "preview after the seek shows " << describe(preview_centre());

  // Select the clip and set its scale to 50 in the inspector: the picture
  // shrinks to the middle of the frame, the corners go dark.
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("transform_scale/value_input")) << "the inspector shows no scale";
  ASSERT_TRUE(near(preview_corner(), kBlue)) << describe(preview_corner());
  ASSERT_TRUE(app().double_click("transform_scale/value_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("50"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] {
    const auto clips = projection_clips();
    return clips.size() == 1 && clips[0].value("scale", 0.0) == 0.5;
  })) << "the scale did not reach the project";
  ASSERT_TRUE(app().wait_for([&] { return dark(preview_corner()) && near(preview_centre(), kBlue); }))
      << "preview after scaling: corner " << describe(preview_corner()) << ", centre " << describe(preview_centre());

  // Split at the playhead: two clips meeting there, both scaled; undo: the
  // one whole clip; redo: the two again.
  const json playhead = app().global("TimelineState", "playhead");
  const auto whole = projection_clips();
  ASSERT_TRUE(app().click("toolbar_split"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "Split did not make two clips";
  const auto halves = projection_clips();
  EXPECT_EQ(halves[0]["duration"], playhead);
  EXPECT_EQ(halves[1]["start"], playhead);
  EXPECT_EQ(halves[1].value("scale", 0.0), 0.5);
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "Undo did not join the clips";
  EXPECT_EQ(projection_clips()[0]["duration"], whole[0]["duration"]);
  ASSERT_TRUE(app().click("toolbar_redo"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "Redo did not split again";
  EXPECT_EQ(projection_clips()[1]["start"], playhead);

  // With a clip selected, Escape closes the media card's menu and nothing
  // else; once the menu is gone the next Escape clears the selection.
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  const json selected = app().global("TimelineState", "selected_clip");
  ASSERT_TRUE(app().click("media_card_*", {0.5, 0.5}, "right"));
  ASSERT_TRUE(app().wait_shown("menu_panel")) << "no menu on a right click";
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("menu_panel"); })) << "Escape left the menu open";
  EXPECT_EQ(app().global("TimelineState", "selected_clip"), selected);
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == ""; }))
      << "the keys did not reach the shortcuts after the menu closed";
}

// A scale typed and not confirmed, then the toolbar's Undo: the typed value
// goes in first as its own step, so the Undo takes it back, the drop before
// it stays, and Redo brings the typed value back.
TEST_F(Journey, TheToolbarsUndoTakesBackWhatWasTyped) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("transform_scale/value_input")) << "the inspector shows no scale";
  ASSERT_TRUE(app().double_click("transform_scale/value_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("50"));
  ASSERT_TRUE(app().click("toolbar_undo"));
  const auto scale = [&] {
    const auto clips = projection_clips();
    return clips.size() == 1 ? clips[0].value("scale", -1.0) : -1.0;
  };
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "can_redo") == true; }))
      << "nothing to redo after the Undo";
  EXPECT_EQ(scale(), 1.0) << "the Undo did not take the typed scale back";
  EXPECT_EQ(app().global("Session", "can_undo"), true) << "the Undo took back more than the typed value";
  // A click elsewhere sends nothing more: the history stays as it is.
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  EXPECT_EQ(app().global("Session", "can_redo"), true);
  ASSERT_TRUE(app().click("toolbar_redo"));
  ASSERT_TRUE(app().wait_for([&] { return scale() == 0.5; })) << "Redo did not bring the typed scale back";
}

// Save, close to home, reopen from the recent list.
TEST_F(Journey, SavedProjectReopensFromTheRecentList) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path project = root_ / "projects" / "Holiday.vantrel";
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  EXPECT_EQ(saved_clips(read_json(project)).size(), 1u) << read_file(project);

  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_TRUE(app().wait_shown("RecentList")) << "closing the editor did not show the recent list";
  EXPECT_EQ(app().text("RecentCountLabel"), "1");
  ASSERT_TRUE(app().wait_for([&] { return app().text("RecentList/name_label") == "Holiday"; }))
      << "the recent list shows " << app().text("RecentList/name_label");
  EXPECT_EQ(app().text("RecentList/path_label"), project.string());

  ASSERT_TRUE(app().click("RecentList/name_label"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "the recent project did not open";
  ASSERT_TRUE(app().wait_for([&] { return app().text("top_bar_title").find("Holiday") != std::string::npos; }))
      << "title: " << app().text("top_bar_title");
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the reopened project has no clip";
  EXPECT_EQ(app().text("media_card_*/media_caption"), clip_.filename().string());
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); }))
      << "preview of the reopened project shows " << describe(preview_centre());
}

// Killed after an autosave, started again, the work is restored.
TEST_F(Journey, WorkIsRestoredAfterAKill) {
  autosave_every_5s();
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_FALSE(wait_slot_with(1).empty()) << "no autosave with the clip in " << autosave_folder();
  app().kill_now(SIGKILL);

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "no offer to restore after the kill";
  EXPECT_NE(app().message_text().find("didn't shut down cleanly"), std::string::npos) << app().message_text();
  ASSERT_TRUE(app().press_button("Restore"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "restoring did not open the editor";
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the restored work has no clip";
  EXPECT_EQ(app().text("media_card_*/media_caption"), clip_.filename().string());
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); }))
      << "preview of the restored work shows " << describe(preview_centre());
}

// The restore prompt answered with Escape, or closed, gives no answer: the
// work stays on disk and is offered again at the next start. Only a click
// on "Discard" removes it.
TEST_F(Journey, TheRestorePromptLeftUnansweredKeepsTheWork) {
  autosave_every_5s();
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path slot = wait_slot_with(1);
  ASSERT_FALSE(slot.empty()) << "no autosave with the clip in " << autosave_folder();
  // The companion is written after the slot: a kill between the two leaves a
  // slot of an unknown project, which is offered differently.
  const fs::path sidecar = fs::path(slot.string() + ".meta.json");
  ASSERT_TRUE(app().wait_for([&] { return fs::exists(sidecar); })) << "no companion beside " << slot;
  app().kill_now(SIGKILL);
  const std::string kept = read_file(slot);

  for (const std::string way : {"Escape", "close"}) {
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_message()) << "no offer to restore (" << way << ")";
    ASSERT_NE(app().message_text().find("Restore it?"), std::string::npos) << app().message_text();
    ASSERT_TRUE(way == "Escape" ? app().dialog_key("Escape") : app().close_dialog());
    ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); })) << way << " left the prompt open";
    EXPECT_TRUE(app().shown("NewProjectCard")) << way;
    EXPECT_EQ(read_file(slot), kept) << way << " changed or removed the unsaved work";
    EXPECT_TRUE(fs::exists(sidecar)) << way;
    app().kill_now(SIGKILL);
  }

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "the work was not offered again";
  ASSERT_TRUE(app().press_button("Discard"));
  EXPECT_TRUE(app().wait_for([&] { return !fs::exists(slot) && !fs::exists(sidecar); }))
      << "Discard left the slot";
}

// The restore prompt closed unanswered, then the same project opened from the
// recent list: opening it offers the work again. Left unanswered once more,
// the work stays, and this run's edits are autosaved beside it: after a kill
// both are there. Restored on opening, the work is back and this run
// autosaves into its slot as usual.
TEST_F(Journey, UnansweredWorkSurvivesOpeningItsProject) {
  autosave_every_5s();
  fs::path project, slot;
  ASSERT_NO_FATAL_FAILURE(kill_after_an_unsaved_split(project, slot));
  auto open_from_recent = [&] { open_offering_its_work("Holiday"); };
  const std::string older = read_file(slot);

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "no offer to restore";
  ASSERT_NO_FATAL_FAILURE(leave_unanswered());
  ASSERT_NO_FATAL_FAILURE(open_from_recent());
  ASSERT_NO_FATAL_FAILURE(leave_unanswered());
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the saved file was not opened";
  // This run's edits: the clip split in three (the opened project shows the
  // whole clip in the first quarter of the lane).
  ASSERT_NO_FATAL_FAILURE(split_at(0.15, 0.1, 2));
  ASSERT_NO_FATAL_FAILURE(split_at(0.07, 0.08, 3));
  const fs::path newer = wait_slot_with(3);
  ASSERT_FALSE(newer.empty()) << "this run's edits were not autosaved";
  EXPECT_NE(newer, slot);
  EXPECT_EQ(read_file(slot), older) << "an autosave of this run changed the unsaved work";
  ASSERT_NO_FATAL_FAILURE(wait_companion(newer));
  app().kill_now(SIGKILL);
  ASSERT_EQ(slots().size(), 2u);

  // The newest is offered first; discarded, opening the project offers the older.
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "this run's work was not offered";
  ASSERT_TRUE(app().press_button("Discard"));
  ASSERT_TRUE(app().wait_for([&] { return !fs::exists(newer); })) << "Discard left the newer slot";
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
  ASSERT_NO_FATAL_FAILURE(open_from_recent());
  ASSERT_TRUE(app().press_button("Restore"));
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "the restored work lacks the split";
  // The slot is this run's now: the next edit is autosaved into it.
  ASSERT_NO_FATAL_FAILURE(split_at(0.07, 0.08, 3));
  EXPECT_TRUE(app().wait_for([&] { return slots().size() == 1u && slots()[0].first == slot && slots()[0].second == 3u; },
                             30s))
      << "the edit after the restore was not autosaved into the project's slot";
}

// Unanswered work stays offered once its project is saved again: the prompt
// closed at start and on opening the project, the project edited and saved,
// the newer file does not hold that work. Opening the project offers it, and
// so does the next start, until it is answered.
TEST_F(Journey, UnansweredWorkIsStillOfferedOnceItsProjectIsSaved) {
  autosave_every_5s();
  fs::path project, slot;
  ASSERT_NO_FATAL_FAILURE(kill_after_an_unsaved_split(project, slot));
  const std::string unanswered = read_file(slot);

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "no offer to restore";
  ASSERT_NO_FATAL_FAILURE(leave_unanswered());
  ASSERT_NO_FATAL_FAILURE(open_offering_its_work("Holiday"));
  ASSERT_NO_FATAL_FAILURE(leave_unanswered());
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the saved file was not opened";
  // Other work, saved: the file is newer than the slot.
  ASSERT_NO_FATAL_FAILURE(split_at(0.15, 0.05, 2));
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == false; })) << "the project was not saved";
  ASSERT_TRUE(app().wait_for([&] { return fs::last_write_time(project) > fs::last_write_time(slot); }));
  EXPECT_EQ(read_file(slot), unanswered);

  // Closed and opened again, the project offers the work.
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_TRUE(app().wait_shown("RecentList")) << "closing the editor did not show the recent list";
  ASSERT_NO_FATAL_FAILURE(open_offering_its_work("Holiday"));
  ASSERT_NO_FATAL_FAILURE(leave_unanswered());
  // Quit normally: the next start offers it too, and it is restored.
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_shown("RecentList"));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return !app().running(); })) << "the program did not quit";
  EXPECT_EQ(slots().size(), 1u) << "only the unanswered work is left";
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "the next start did not offer the unanswered work";
  EXPECT_EQ(app().message_text(), "Vantrel didn't shut down cleanly, and unsaved work for \xE2\x80\x9CHoliday"
                                  "\xE2\x80\x9D was recovered. Restore it?");
  ASSERT_TRUE(app().press_button("Restore"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "restoring did not open the editor";
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "the restored work lacks its split";
  EXPECT_EQ(app().global("Session", "dirty"), true) << "the restored work counts as saved";
}

// The restore prompt takes all input until it is answered: a click on "New
// project" behind it does nothing, so no work is begun there for the restore
// to replace.
TEST_F(Journey, TheRestorePromptTakesAllInputUntilAnswered) {
  autosave_every_5s();
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path slot = wait_slot_with(1);
  ASSERT_FALSE(slot.empty()) << "no autosave with the clip in " << autosave_folder();
  ASSERT_NO_FATAL_FAILURE(wait_companion(slot));
  app().kill_now(SIGKILL);

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "no offer to restore after the kill";
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  ASSERT_TRUE(app().click("NewProjectCard"));
  ASSERT_TRUE(app().key("Ctrl+N"));
  EXPECT_FALSE(app().wait_shown("lanes_area", 2s)) << "the editor opened behind the restore prompt";
  EXPECT_NE(app().message_text().find("Restore it?"), std::string::npos) << app().message_text();
  ASSERT_TRUE(app().press_button("Restore"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "restoring did not open the editor";
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the restored work has no clip";
  EXPECT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
}

// A project whose media moved: the relink dialog opens, and relinking by
// folder brings the clip back.
TEST_F(Journey, MovedMediaIsRelinkedByFolder) {
  const fs::path project = root_ / "Moving.vantrel";
  const fs::path moved = root_ / "moved" / clip_.filename();
  ASSERT_NO_FATAL_FAILURE(save_close_and_move_the_clip(project, moved));

  ASSERT_TRUE(app().click("RecentList/name_label"));
  ASSERT_TRUE(app().wait_shown("RelinkMediaDialog")) << "the relink dialog did not open";
  EXPECT_EQ(app().text("RelinkMediaDialog/missing_name"), clip_.filename().string());
  EXPECT_EQ(app().text("RelinkMediaDialog/missing_path"), clip_.string());
  EXPECT_TRUE(app().shown("media_card_*/missing_badge")) << "the media card shows no Missing badge";

  ASSERT_TRUE(app().click("RelinkMediaDialog/locate_folder"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no folder dialog after Locate folder";
  ASSERT_TRUE(app().choose_file(moved.parent_path()));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("RelinkMediaDialog"); })) << "the relink dialog stayed open";
  EXPECT_TRUE(app().wait_for([&] { return app().global("Session", "missing_media_count") == 0; }));
  EXPECT_FALSE(app().shown("media_card_*/missing_badge"));
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); }))
      << "preview after relinking shows " << describe(preview_centre());

  // Saved again, the project names the new place.
  ASSERT_TRUE(app().key("Ctrl+S"));
  auto saved_media_path = [&] {
    const json saved = read_json(project);
    if (!saved.is_object() || saved.value("media", json::array()).size() != 1) return std::string();
    return saved["media"][0].at(1).value("path", std::string());
  };
  ASSERT_TRUE(app().wait_for([&] { return saved_media_path() == moved.string(); })) << read_file(project);
}

// Export to a new file; ffprobe reads what was written.
TEST_F(Journey, ExportsAFileFfprobeReads) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path out = root_ / "exports" / "first.mp4";
  fs::create_directories(out.parent_path());
  ASSERT_NO_FATAL_FAILURE(choose_export_destination(out));
  ASSERT_EQ(app().text("ExportStartButton"), "Export");
  ASSERT_TRUE(app().click("ExportStartButton"));
  ASSERT_TRUE(app().wait_shown("ExportCloseButton", 120s)) << "the export did not end";
  ASSERT_EQ(app().text("ExportCloseButton"), "Done") << app().text("ExportResultText/result_text");

  int status = 1;
  const json probe = json::parse(run_command({"ffprobe", "-v", "error", "-print_format", "json", "-show_format",
                                              "-show_streams", out.string()},
                                             &status),
                                 nullptr, false);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(probe.contains("streams"));
  std::vector<std::string> codecs;
  for (const auto& st : probe["streams"]) codecs.push_back(st.value("codec_name", ""));
  EXPECT_EQ(codecs, (std::vector<std::string>{"h264", "aac"}));
  // The canvas took the first clip's size.
  EXPECT_EQ(probe["streams"][0].value("width", 0), 640);
  EXPECT_EQ(probe["streams"][0].value("height", 0), 360);
  EXPECT_NEAR(std::stod(probe["format"].value("duration", "0")), 4.0, 0.1);
}

// Names as long as the file system takes: an export to a 246-byte name and a
// project saved under a 242-byte one are written whole.
TEST_F(Journey, LongFileNamesExportAndSave) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path out = root_ / "exports" / (std::string(242, 'e') + ".mp4");
  fs::create_directories(out.parent_path());
  ASSERT_NO_FATAL_FAILURE(choose_export_destination(out));
  ASSERT_TRUE(app().click("ExportStartButton"));
  ASSERT_TRUE(app().wait_shown("ExportCloseButton", 120s)) << "the export did not end";
  EXPECT_EQ(app().text("ExportCloseButton"), "Done") << app().text("ExportResultText/result_text");
  EXPECT_TRUE(fs::is_regular_file(out));
  EXPECT_EQ(hidden_temporaries(out.parent_path()), std::vector<std::string>{});
  ASSERT_TRUE(app().click("ExportCloseButton"));

  const fs::path project = root_ / "projects" / (std::string(234, 'p') + ".vantrel");
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  EXPECT_EQ(saved_clips(read_json(project)).size(), 1u);
}

// Save As with dots in the name: the name keeps them and gets the project
// extension; a project the added extension names is replaced only after a
// question, and another project whose name the dots seemed to give is never
// touched.
TEST_F(Journey, SaveAsKeepsTheDotsOfTheName) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path folder = root_ / "projects";
  fs::create_directories(folder);
  std::ofstream(folder / "Trip v1.vantrel") << "another project";
  std::ofstream(folder / "Wedding 12.06.2024.vantrel") << "a project of that name";
  auto save_as_typed = [&](const std::string& typed) {
    ASSERT_TRUE(app().key("Ctrl+Shift+S"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Save As";
    ASSERT_TRUE(app().choose_file(folder / typed));
  };

  ASSERT_NO_FATAL_FAILURE(save_as_typed("Trip v1.2"));
  ASSERT_TRUE(app().wait_for([&] { return fs::exists(folder / "Trip v1.2.vantrel") && app().global("Session", "dirty") == false; }))
      << "the project was not saved as Trip v1.2.vantrel";
  EXPECT_EQ(saved_clips(read_json(folder / "Trip v1.2.vantrel")).size(), 1u);
  EXPECT_EQ(read_file(folder / "Trip v1.vantrel"), "another project");
  EXPECT_EQ(app().text("top_bar_title"), "Trip v1.2");

  ASSERT_NO_FATAL_FAILURE(save_as_typed("Wedding 12.06.2024"));
  ASSERT_TRUE(app().wait_message()) << "the project was replaced without a question";
  EXPECT_NE(app().message_text().find("\u201C" "Wedding 12.06.2024.vantrel" "\u201D already exists"), std::string::npos)
      << app().message_text();
  ASSERT_TRUE(app().press_button("Cancel"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
  EXPECT_EQ(read_file(folder / "Wedding 12.06.2024.vantrel"), "a project of that name");

  ASSERT_NO_FATAL_FAILURE(save_as_typed("Wedding 12.06.2024"));
  ASSERT_TRUE(app().wait_message());
  ASSERT_TRUE(app().press_button("Replace"));
  ASSERT_TRUE(app().wait_for([&] {
    return read_file(folder / "Wedding 12.06.2024.vantrel") != "a project of that name";
  })) << "Replace did not save";
  EXPECT_EQ(saved_clips(read_json(folder / "Wedding 12.06.2024.vantrel")).size(), 1u);
  EXPECT_FALSE(fs::exists(folder / "Wedding 12.06.vantrel"));
  EXPECT_FALSE(fs::exists(folder / "Trip v1.2"));
}

// An export name typed without ".mp4" gets it, is asked about when a file
// has that name, and exports.
TEST_F(Journey, AnExportNameWithoutItsExtensionGetsIt) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path folder = root_ / "exports";
  fs::create_directories(folder);
  std::ofstream(folder / "Trip v1.2.mp4") << "an earlier export";
  ASSERT_TRUE(app().click("top_bar_export_button"));
  ASSERT_TRUE(app().wait_shown("ExportDialog"));
  auto browse = [&](const std::string& typed) {
    ASSERT_TRUE(app().click("ExportDialog/browse_button"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Browse";
    ASSERT_TRUE(app().choose_file(folder / typed));
  };

  ASSERT_NO_FATAL_FAILURE(browse("Trip v1.2"));
  ASSERT_TRUE(app().wait_text("ExportDialog/destination_text", (folder / "Trip v1.2.mp4").string()))
      << app().text("ExportDialog/destination_text");
  ASSERT_TRUE(app().click("ExportStartButton"));
  ASSERT_TRUE(app().wait_shown("replace_prompt")) << "no warning that the file exists";
  EXPECT_EQ(app().text("ExportStartButton"), "Replace");

  ASSERT_NO_FATAL_FAILURE(browse("holiday"));
  ASSERT_TRUE(app().wait_text("ExportDialog/destination_text", (folder / "holiday.mp4").string()));
  ASSERT_TRUE(app().click("ExportStartButton"));
  ASSERT_TRUE(app().wait_shown("ExportCloseButton", 120s)) << "the export did not end";
  EXPECT_EQ(app().text("ExportCloseButton"), "Done") << app().text("ExportResultText/result_text");
  EXPECT_TRUE(fs::is_regular_file(folder / "holiday.mp4"));
  EXPECT_FALSE(fs::exists(folder / "holiday"));
  EXPECT_EQ(read_file(folder / "Trip v1.2.mp4"), "an earlier export");
}

// Export over an existing file: the dialog warns, Replace starts the
// export, cancelling it leaves the file as it was.
TEST_F(Journey, ACancelledReplaceKeepsTheOldFile) {
  // A long clip, so the export is still running when it is cancelled.
  const fs::path long_clip = root_ / "media" / "long_clip.mp4";
  ASSERT_NO_FATAL_FAILURE(make_clip(long_clip, 30));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(long_clip));
  const fs::path out = root_ / "exports" / "kept.mp4";
  fs::create_directories(out.parent_path());
  const std::string before = "an earlier export the user keeps";
  std::ofstream(out, std::ios::binary) << before;

  ASSERT_NO_FATAL_FAILURE(choose_export_destination(out));
  ASSERT_TRUE(app().click("ExportStartButton"));
  ASSERT_TRUE(app().wait_shown("replace_prompt")) << "no warning that the file exists";
  EXPECT_EQ(app().text("replace_prompt"), "\u201C" "kept.mp4" "\u201D already exists. Exporting will replace it.");
  ASSERT_EQ(app().text("ExportStartButton"), "Replace");
  ASSERT_TRUE(app().click("ExportStartButton"));
  ASSERT_TRUE(app().wait_shown("ExportAbortButton")) << "the replacing export did not start";
  ASSERT_TRUE(app().click("ExportAbortButton"));
  ASSERT_TRUE(app().wait_shown("ExportCloseButton", 120s)) << "the cancelled export did not end";
  EXPECT_EQ(app().text("ExportCloseButton"), "Close") << "the export finished before it was cancelled";
  EXPECT_EQ(read_file(out), before) << "cancelling changed the existing file";
}

// Quitting while an export runs asks first; "Keep exporting" goes on, and
// quitting stops the export and removes its unfinished file.
TEST_F(Journey, QuittingDuringAnExportAsksAndLeavesNoFile) {
  const fs::path out = root_ / "exports" / "untitled.mp4";
  ASSERT_NO_FATAL_FAILURE(start_long_export(out));

  // The editor closes to the home screen; the export goes on.
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_message()) << "the program quit without asking";
  EXPECT_NE(app().message_text().find("export is still running"), std::string::npos) << app().message_text();
  ASSERT_TRUE(app().press_button("Keep exporting"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
  EXPECT_TRUE(app().running());
  EXPECT_EQ(app().global("ExportState", "running"), true);

  // Closing again while the question is up asks nothing more.
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_message());
  ASSERT_TRUE(app().close_window());
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(message_boxes(), 1u) << "a second question opened";
  const auto log_before = fs::file_size(app().home() / "vantrel.log");
  ASSERT_TRUE(app().press_button("Quit"));
  ASSERT_TRUE(app().wait_for([&] { return !app().running(); })) << "the program did not quit";
  EXPECT_EQ(hidden_temporaries(out.parent_path()), std::vector<std::string>{}) << "the unfinished file stayed";
  EXPECT_FALSE(fs::exists(out));
  // A quit is no failure: it logs no error.
  const std::string after = read_file(app().home() / "vantrel.log").substr(log_before);
  EXPECT_EQ(after.find("ERROR"), std::string::npos) << after;
}

// The question about stopping the export goes when the export ends: there is
// nothing left to stop, and a close after it quits without a question.
TEST_F(Journey, TheStopQuestionGoesWhenTheExportEnds) {
  const fs::path out = root_ / "exports" / "untitled.mp4";
  ASSERT_NO_FATAL_FAILURE(start_long_export(out));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_message());
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return app().global("ExportState", "running") == false; }, 300s))
      << "the export did not end";
  EXPECT_TRUE(app().wait_for([&] { return message_boxes() == 0; }, 5s)) << "the question stayed after the export";
  EXPECT_TRUE(fs::is_regular_file(out));
  EXPECT_TRUE(app().running());
  ASSERT_TRUE(app().close_window());
  EXPECT_TRUE(app().wait_for([&] { return !app().running(); })) << "the program did not quit";
}

// An export whose program was killed leaves its hidden file; the next start
// removes it, and only it: the user's files of like names, even ones that
// look just like such a file, and the file of an export another copy still
// writes stay.
TEST_F(Journey, AKilledExportsFileGoesAtTheNextStart) {
  const fs::path out = root_ / "exports" / "untitled.mp4";
  ASSERT_NO_FATAL_FAILURE(start_long_export(out));
  // The record naming the file is written just after the file is made: the
  // kill waits for it, or a loaded machine may kill the run between the two.
  const fs::path records = app().home() / ".local/share/Vantrel/exports";
  ASSERT_TRUE(app().wait_for([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(records, ec)) {
      if (e.path().extension() == ".export") return true;
    }
    return false;
  })) << "the running export wrote no record";
  app().kill_now(SIGKILL);
  ASSERT_EQ(hidden_temporaries(out.parent_path()).size(), 1u);

  // Beside it: the user's files, and one that a live export holds locked.
  std::vector<std::string> want;
  for (const char* name : {".untitled.mp4.vtmp-notes", ".untitled.mp4.vtmp-2024-12 backup.mp4",
                           ".untitled.mp4.vtmp-7-7-notes.txt", ".untitled.mp4.vtmp-12-34",
                           ".untitled.mp4.vtmp-1-2.mp4"}) {
    std::ofstream(out.parent_path() / name) << "mine";
    want.push_back(name);
  }
  const fs::path live = out.parent_path() / ".untitled.mp4.vtmp-3-4.mp4";
  const int held = ::open(live.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  want.push_back(live.filename().string());
  std::sort(want.begin(), want.end());

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  // The clean-up is done once the killed run's record is gone.
  EXPECT_TRUE(app().wait_for([&] { return fs::is_empty(app().home() / ".local/share/Vantrel/exports"); }))
      << "the killed run's record stayed";
  auto left = hidden_temporaries(out.parent_path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, want) << "the killed export's file stayed, or another went";
  ::close(held);
}

// Over the preview: Ctrl+wheel zooms, a right drag pans, an arrow key
// nudges the selected clip.
TEST_F(Journey, PreviewZoomsPansAndNudges) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().wait_text("zoom_button_text", "100%"));
  const Rect fitted = app().rect("preview_frame");

  ASSERT_TRUE(app().wheel("preview_canvas_area", 120, {"ctrl"}));
  ASSERT_TRUE(app().wait_for([&] { return app().text("zoom_button_text") != "100%"; }))
      << "Ctrl+wheel did not zoom";
  // The picture grows by the zoom the badge shows.
  const double zoom = app().global("PreviewState", "zoom").get<double>();
  EXPECT_GT(zoom, 1.05);
  EXPECT_EQ(app().text("zoom_button_text"), std::to_string(static_cast<int>(std::lround(zoom * 100))) + "%");
  const Rect zoomed = app().rect("preview_frame");
  EXPECT_NEAR(zoomed.w, fitted.w * zoom, 1.0);

  // A short right drag moves the picture with the pointer.
  const double drag = app().rect("preview_canvas_area").w * 0.1;
  ASSERT_TRUE(app().drag("preview_canvas_area", {0.5, 0.5}, "preview_canvas_area", {0.6, 0.5}, "right"));
  ASSERT_TRUE(app().wait_for([&] { return app().rect("preview_frame").x > zoomed.x + 1; }))
      << "the right drag did not pan";
  EXPECT_NEAR(app().rect("preview_frame").x - zoomed.x, drag, 1.5);

  // Select the clip, then Right nudges it one pixel of the canvas.
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("transform_position_x/value_input"));
  ASSERT_TRUE(app().key("Right"));
  ASSERT_TRUE(app().wait_for([&] {
    const auto clips = projection_clips();
    return clips.size() == 1 && clips[0].value("position_x", 0.0) > 0;
  })) << "Right did not nudge the selected clip";
  EXPECT_TRUE(app().wait_text("transform_position_x/value_input", "1"))
      << "the inspector shows " << app().text("transform_position_x/value_input");
}

// A crop edge typed and not confirmed, then Flip H: the clip ends cropped and
// flipped, the typed edge kept in the flip's edit.
TEST_F(Journey, AFlipKeepsTheCropEdgeTyped) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("crop_left/value_input")) << "the inspector shows no crop";
  // The crop rows lie below the inspector's first screen: the timeline is
  // made lower, so that the crop edge and the flips fit in view together.
  ASSERT_TRUE(app().drag("timeline_splitter", {0.5, 0.5}, "timeline_panel", {0.5, 0.98}));
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"crop_left", "flip_h"}));
  ASSERT_TRUE(app().double_click("crop_left/value_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("20"));
  ASSERT_TRUE(app().click("flip_h"));
  auto cropped_and_flipped = [&] {
    const auto clips = projection_clips();
    return clips.size() == 1 && std::abs(clips[0].value("crop_x", 0.0) - 0.2) < 1e-4 &&
           clips[0].value("flip_h", false);
  };
  ASSERT_TRUE(app().wait_for(cropped_and_flipped)) << "the clip is " << first_clip_text();
  // Nothing later takes the edge back.
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  EXPECT_FALSE(app().wait_for([&] { return !cropped_and_flipped(); }, 1s)) << first_clip_text();
  EXPECT_EQ(app().text("crop_left/value_input"), "20");
}

// Escape in the middle of a move on the preview clears the selection and
// ends the move there: the release commits nothing, and the preview shows the
// clip where the project keeps it.
TEST_F(Journey, EscapeEndsAMoveOnThePreview) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  const Rect frame = app().rect("preview_frame");
  auto mouse = [&](const char* kind, double fx, double fy) {
    return app().call({{"op", "mouse"}, {"kind", kind}, {"button", "left"},
                       {"pos", {frame.x + frame.w * fx, frame.y + frame.h * fy}}}).value("ok", false);
  };
  ASSERT_TRUE(mouse("press", 0.3, 0.3));
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(mouse("move", 0.3 + 0.03 * i, 0.3 + 0.02 * i));
  ASSERT_TRUE(app().wait_for([&] { return app().global("PreviewState", "transform_override_active") == true; }))
      << "the move shows no preview";
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == ""; }))
      << "Escape did not clear the selection";
  ASSERT_TRUE(mouse("move", 0.5, 0.5));
  ASSERT_TRUE(mouse("release", 0.5, 0.5));
  EXPECT_TRUE(app().wait_for([&] { return app().global("PreviewState", "transform_override_active") == false; }))
      << "the preview still shows the move";
  auto moved = [&] {
    const auto clips = projection_clips();
    return clips.size() != 1 || clips[0].value("position_x", 0.0) != 0 || clips[0].value("position_y", 0.0) != 0;
  };
  EXPECT_FALSE(app().wait_for(moved, 2s)) << "the release moved the clip: " << first_clip_text();
}

// A copy cut off at 5% of a 10 s file, its index still at the front: its data
// ends before the poster's time, and its card shows the picture nearest it.
TEST_F(Journey, AVideoCutOffBeforeItsPosterTimeGetsAThumbnail) {
  const fs::path whole = root_ / "whole.mp4", cut = root_ / "media" / "cut_copy.mp4";
  int status = 1;
  const std::string out = run_command(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
       "testsrc2=size=320x240:rate=30", "-t", "10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30", "-bf", "3",
       "-movflags", "+faststart", "-threads", "1", "-fflags", "+bitexact", whole.string()},
      &status);
  ASSERT_EQ(status, 0) << "ffmpeg could not make " << whole << ": " << out;
  const std::string bytes = read_file(whole);
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 5 / 100);
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_NO_FATAL_FAILURE(import_clip(cut));
  EXPECT_TRUE(app().wait_for([&] { return app().prop("media_card_*/media_thumbnail", "active") == true; }))
      << "the card of the cut-off copy shows no picture";
}

// With the magnet on, a clip of the main lane set to 0.5x pushes the next clip
// along to its new end, and the cross-fade between them stays: on the
// timeline and in the saved file. Undo and redo bring back each state, and
// the redone project saves to the same bytes.
TEST_F(Journey, ASlowerClipOnTheMainLaneKeepsItsCrossFadeUnderTheMagnet) {
  ASSERT_NO_FATAL_FAILURE(start_with_two_clips_on_the_main_lane());
  auto spans = [&] { return clip_spans(); };
  auto transitions = [&] {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& t : app().global("Session", "project")["timeline"].value("tracks", json::array())) {
      for (const auto& x : t.value("transitions", json::array()))
        out.emplace_back(x.value("transition_id", ""), x.value("duration", -1LL));
    }
    return out;
  };
  auto saved_transitions = [&](const fs::path& file) {
    std::vector<std::string> out;
    const json saved = read_json(file);
    if (!saved.is_object() || !saved.contains("timeline")) return out;
    for (const auto& track : saved["timeline"].value("tracks", json::array())) {
      for (const auto& x : track.at(1).value("transitions", json::array())) out.push_back(x.value("transition_id", ""));
    }
    return out;
  };
  const auto placed = spans();

  // A cross-fade at the first clip's end.
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
  ASSERT_TRUE(app().click("tab_transitions"));
  ASSERT_TRUE(app().wait_shown("catalogue_tile_crossfade"));
  ASSERT_TRUE(app().click("catalogue_tile_crossfade"));
  ASSERT_TRUE(app().wait_for([&] { return transitions().size() == 1; })) << "no cross-fade was added";
  const auto faded = transitions();
  ASSERT_EQ(faded[0].first, "crossfade");

  // 0.5x: twice as long, the second clip right after it, the cross-fade kept.
  ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"rate_dropdown"}));
  ASSERT_TRUE(app().click("rate_dropdown"));
  ASSERT_TRUE(app().wait_shown("select_option:1"));
  ASSERT_TRUE(app().click("select_option:1"));
  ASSERT_TRUE(app().wait_for([&] { return spans()[0].second == placed[0].second * 2; })) << "0.5x did not slow the clip";
  const auto slowed = spans();
  EXPECT_EQ(slowed[1].first, slowed[0].first + slowed[0].second) << "the next clip does not follow the slower one";
  EXPECT_EQ(transitions(), faded) << "the cross-fade was lost";
  const fs::path project = root_ / "Slow.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  EXPECT_EQ(saved_transitions(project), std::vector<std::string>{"crossfade"}) << "the saved file lost the cross-fade";
  const std::string bytes = read_file(project);

  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return spans() == placed; })) << "undo did not restore the clips";
  EXPECT_EQ(transitions(), faded);
  ASSERT_TRUE(app().click("toolbar_redo"));
  ASSERT_TRUE(app().wait_for([&] { return spans() == slowed; })) << "redo did not slow the clip again";
  EXPECT_EQ(transitions(), faded);
  fs::remove(project);
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for([&] { return fs::exists(project) && app().global("Session", "dirty") == false; }))
      << "Ctrl+S did not save";
  EXPECT_TRUE(read_file(project) == bytes) << "the redone project saves differently";
}

// With the magnet on, the main lane keeps no gap: a clip set to 2x pulls the
// next clip up to its new end, and removing a media whose clip starts the
// lane ("Delete anyway") pulls the rest to the start; each undo restores the
// timeline and the media's tile gets its picture back. Importing the same
// file again changes nothing and leaves the saved project saved.
TEST_F(Journey, TheMagnetLeavesNoGapOnTheMainLane) {
  ASSERT_NO_FATAL_FAILURE(start_with_two_clips_on_the_main_lane());
  auto spans = [&] { return clip_spans(); };
  const auto placed = spans();

  // The saved project stays saved when its file is imported again.
  const fs::path project = root_ / "Magnet.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  const json revision = app().global("Session", "revision");
  ASSERT_TRUE(app().click("import_button"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
  ASSERT_TRUE(app().choose_file(clip_));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "revision") != revision; }));
  EXPECT_EQ(app().global("Session", "dirty"), false) << "importing a file of the project marked it unsaved";
  EXPECT_FALSE(app().shown("media_card_*:2")) << "the file was added twice";

  // 2x on the first clip: half as long, and the second clip follows its end.
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"rate_dropdown"}));
  ASSERT_TRUE(app().click("rate_dropdown"));
  ASSERT_TRUE(app().wait_shown("select_option:5"));
  ASSERT_TRUE(app().click("select_option:5"));
  ASSERT_TRUE(app().wait_for([&] { return spans()[0].second == placed[0].second / 2; })) << "2x did not halve the clip";
  EXPECT_EQ(spans()[1].first, spans()[0].second) << "a gap was left after the faster clip";
  // Just after the faster clip's end the second clip's red start shows, not
  // the black of a gap.
  ASSERT_TRUE(app().click("toolbar_fit"));
  ASSERT_NO_FATAL_FAILURE(seek_to(0.55));
  const json rate = app().global("Session", "project")["timeline"];
  const double fps = rate.value("rate_num", 0.0) / std::max(1.0, rate.value("rate_den", 1.0));
  ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() > 0; }));
  const double at = playhead_seconds();
  ASSERT_GT(at, spans()[0].second / fps);
  ASSERT_LT(at, spans()[0].second / fps + 1.0);
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); }))
      << "at " << at << " s the preview shows " << describe(preview_centre());
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return spans() == placed; })) << "undo did not restore the two clips";

  // Removing the first media and its clip: the second clip moves to 0.
  ASSERT_TRUE(app().wait_for([&] { return app().prop("media_card_*/media_thumbnail", "active") == true; }));
  ASSERT_TRUE(app().click("media_card_*", {0.5, 0.5}, "right"));
  ASSERT_TRUE(app().wait_shown("remove_entry")) << "no menu on a right click";
  ASSERT_TRUE(app().click("remove_entry"));
  ASSERT_TRUE(app().wait_shown("remove_media_confirm")) << "no question before removing a used media";
  ASSERT_TRUE(app().click("remove_media_confirm"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the media's clip stayed";
  EXPECT_EQ(spans()[0], (std::pair<std::int64_t, std::int64_t>{0, placed[1].second}))
      << "the removed clip left its hole at the start of the lane";
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return spans() == placed; })) << "undo did not bring the clip back";
  EXPECT_TRUE(app().wait_for([&] { return app().prop("media_card_*/media_thumbnail", "active") == true; }))
      << "the media's tile stays black after the undo";
}

// Tab from the timeline reaches the zoom slider, and the keyboard can leave
// it again: Tab and Shift+Tab go on to the next control, and Escape hands the
// keys back to the timeline, where Left and Right step the playhead again
// instead of zooming.
TEST_F(Journey, TheKeyboardLeavesTheZoomSlider) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  auto focused = [&] { return app().call({{"op", "focus"}}).value("name", std::string()); };
  auto on_slider = [&] { return focused() == "toolbar_zoom_slider"; };
  auto zoom = [&] { return app().global("TimelineState", "zoom"); };
  auto playhead = [&] { return app().global("TimelineState", "playhead").get<double>(); };
  ASSERT_TRUE(app().wait_for([&] { return focused() == "key_scope"; })) << focused();
  for (const std::string leave : {"Tab", "Shift+Tab"}) {
    SCOPED_TRACE(leave);
    ASSERT_TRUE(app().key("Tab"));
    ASSERT_TRUE(app().wait_for(on_slider)) << "Tab went to " << focused();
    ASSERT_TRUE(app().key(leave));
    EXPECT_TRUE(app().wait_for([&] { return !on_slider(); }, 5s)) << leave << " left the keys on the slider";
    ASSERT_TRUE(app().key("Escape"));
    ASSERT_TRUE(app().wait_for([&] { return focused() == "key_scope"; })) << focused();
  }

  // On the slider Right zooms; after Escape it steps the playhead, and the
  // zoom stays.
  ASSERT_TRUE(app().key("Tab"));
  ASSERT_TRUE(app().wait_for(on_slider));
  const json before = zoom();
  ASSERT_TRUE(app().key("Right"));
  ASSERT_TRUE(app().wait_for([&] { return zoom() != before; })) << "Right on the slider did not zoom";
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return focused() == "key_scope"; })) << "Escape left the keys with " << focused();
  const json zoomed = zoom();
  const double at = playhead();
  ASSERT_TRUE(app().key("Right"));
  EXPECT_TRUE(app().wait_for([&] { return playhead() > at; })) << "Right did not step the playhead";
  EXPECT_EQ(zoom(), zoomed);
  ASSERT_TRUE(app().key("Left"));
  EXPECT_TRUE(app().wait_for([&] { return playhead() == at; })) << "Left did not step back";
}

}  // namespace
}  // namespace journeys
