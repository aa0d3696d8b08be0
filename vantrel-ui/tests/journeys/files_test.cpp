// Journeys of the files the program writes and replaces: a save replaces only
// what it wrote (not a project another copy saved since, not the user's files
// of like names), what killed runs left unfinished goes, a relink takes only a
// file that has what the clips use, and a recent project that is gone says so.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace journeys {
namespace {

// The timeline's markers of a saved project.
std::size_t saved_markers(const json& project) {
  if (!project.is_object() || !project.contains("timeline")) return 0;
  return project["timeline"].value("markers", json::array()).size();
}

std::string changed_question(const std::string& name) {
  return "\xE2\x80\x9C" + name + "\xE2\x80\x9D changed on disk since it was opened here. Replace it?";
}

// Two copies of the program on one project: B opened it, A added a marker and
// saved, B deleted the clip and saves. B asks first and, cancelled, leaves A's
// work in the file; told to replace, it writes its own. A, whose file B then
// replaced, asks in turn.
TEST_F(Journey, ASaveAsksBeforeReplacingAProjectAnotherCopySaved) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path project = root_ / "projects" / "Trip v1.2.vantrel";
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));

  VirtualDisplay other_display;
  ASSERT_FALSE(other_display.name().empty());
  RunningApp b(other_display, root_ / "home-b");
  ASSERT_TRUE(b.start()) << b.diagnostics();
  ASSERT_TRUE(b.wait_shown("OpenProjectCard"));
  ASSERT_TRUE(b.click("OpenProjectCard"));
  ASSERT_TRUE(b.wait_file_dialog()) << b.diagnostics();
  ASSERT_TRUE(b.choose_file(project));
  ASSERT_TRUE(b.wait_shown("lanes_area")) << b.diagnostics();
  ASSERT_TRUE(b.wait_for([&] { return b.text("top_bar_title") == "Trip v1.2"; })) << b.text("top_bar_title");

  // A adds a marker and saves.
  ASSERT_TRUE(app().click("toolbar_marker"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for([&] { return saved_markers(read_json(project)) == 1; })) << read_file(project);
  const std::string theirs = read_file(project);

  // B deletes the clip and saves: the question, and A's file stays.
  ASSERT_TRUE(b.click("toolbar_fit"));
  ASSERT_TRUE(b.click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(b.wait_for([&] { return b.global("TimelineState", "selected_clip") != ""; }));
  ASSERT_TRUE(b.click("toolbar_delete"));
  ASSERT_TRUE(b.wait_for([&] { return b.global("Session", "dirty") == true; }));
  ASSERT_TRUE(b.key("Ctrl+S"));
  ASSERT_TRUE(b.wait_message()) << "B saved over A's project without a question\n" << b.diagnostics();
  EXPECT_EQ(b.message_text(), changed_question("Trip v1.2"));
  EXPECT_EQ(read_file(project), theirs);
  ASSERT_TRUE(b.press_button("Cancel"));
  ASSERT_TRUE(b.wait_for([&] { return b.message_text().empty(); }));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(read_file(project), theirs) << "Cancel saved";
  EXPECT_EQ(b.global("Session", "dirty"), true);
  EXPECT_EQ(b.global("Session", "error_message"), "");

  // Asked again, B replaces the file with its project.
  ASSERT_TRUE(b.key("Ctrl+S"));
  ASSERT_TRUE(b.wait_message());
  ASSERT_TRUE(b.press_button("Replace"));
  ASSERT_TRUE(b.wait_for([&] { return b.global("Session", "dirty") == false; })) << b.diagnostics();
  const json replaced = read_json(project);
  EXPECT_EQ(saved_clips(replaced).size(), 0u) << read_file(project);
  EXPECT_EQ(saved_markers(replaced), 0u);
  // Its own file again: the next save asks nothing.
  ASSERT_TRUE(b.click("toolbar_marker"));
  ASSERT_TRUE(b.wait_for([&] { return b.global("Session", "dirty") == true; }));
  ASSERT_TRUE(b.key("Ctrl+S"));
  ASSERT_TRUE(b.wait_for([&] { return b.global("Session", "dirty") == false; })) << b.message_text();
  EXPECT_EQ(saved_markers(read_json(project)), 1u);
  const std::string bs = read_file(project);

  // A's file is B's now: A asks before saving over it.
  ASSERT_NO_FATAL_FAILURE(split_at(0.5, 0.1, 2));
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_message()) << "A saved over B's project without a question";
  EXPECT_EQ(app().message_text(), changed_question("Trip v1.2"));
  EXPECT_EQ(read_file(project), bs);
  if (HasFailure()) std::cerr << b.diagnostics(shot_.parent_path() / "ASaveAsksBeforeReplacing-b-failure.png");
}

// The project's file was made a link to another project while it was open
// (a sync tool, a script): the question before the save names that project,
// which Replace would overwrite, and Cancel leaves it as it was.
TEST_F(Journey, TheChangedOnDiskQuestionNamesTheFileItWouldReplace) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path project = root_ / "projects" / "Trip.vantrel";
  const fs::path other = root_ / "projects" / "Other.vantrel";
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  write_project(other, "Other", clip_, 3);
  const std::string theirs = read_file(other);
  fs::remove(project);
  fs::create_symlink(other, project);

  ASSERT_TRUE(app().click("toolbar_marker"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_message()) << "the save replaced another project without a question";
  EXPECT_EQ(app().message_text(), "\xE2\x80\x9CTrip\xE2\x80\x9D changed on disk since it was opened here: its path "
                                  "now leads to another file, " + fs::canonical(other).string() +
                                      ". Replace that file?");
  ASSERT_TRUE(app().press_button("Cancel"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
  EXPECT_EQ(read_file(other), theirs);
  EXPECT_EQ(app().global("Session", "dirty"), true);
}

// Beside the project, the user's files whose names begin like the save's
// unfinished file stay through a save; the unfinished file a killed save of
// this project left goes.
TEST_F(Journey, ASaveLeavesTheUsersFilesOfLikeNames) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path folder = root_ / "projects";
  fs::create_directories(folder);
  const fs::path project = folder / "journey.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project));

  std::vector<std::string> users{".journey.vantrel.vtmp-2024-12 backup.vantrel", ".journey.vantrel.vtmp-7-7-notes.txt",
                                 ".journey.vantrel.vtmp-1-2.vantrel", ".journey.vantrel.vtmp-notes",
                                 ".other.vantrel.vtmp-1-2"};
  for (const auto& name : users) std::ofstream(folder / name) << "mine";
  // What a save killed mid-write left: the exact name, held by nobody.
  const std::string leftover = ".journey.vantrel.vtmp-4242-918273645512";
  std::ofstream(folder / leftover) << "half a project";
  // And one another copy is writing now.
  const fs::path live = folder / ".journey.vantrel.vtmp-4243-5";
  const int held = ::open(live.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_NO_FATAL_FAILURE(split_at(0.5, 0.1, 2));
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for([&] { return saved_clips(read_json(project)).size() == 2; })) << read_file(project);

  for (const auto& name : users) EXPECT_EQ(read_file(folder / name), "mine") << name << " was removed";
  EXPECT_TRUE(fs::exists(live)) << "a live writer's file was removed";
  EXPECT_FALSE(fs::exists(folder / leftover)) << "the killed save's file stayed";
  ::close(held);
}

// What killed runs left unfinished in the program's own folders (an autosave
// slot, the recent list) goes at the next start; a live run's file and the
// user's files of like names stay.
TEST_F(Journey, TheStartRemovesWhatKilledRunsLeftUnfinished) {
  const fs::path data = app().home() / ".local/share/Vantrel";
  const fs::path autosave = data / "autosave";
  fs::create_directories(autosave);
  const std::vector<fs::path> dead{autosave / ".Holiday-5f3a.vantrel.vtmp-4242-918273645512",
                                   autosave / ".Holiday-5f3a.vantrel.meta.json.vtmp-4242-7",
                                   data / ".recent.json.vtmp-4242-8"};
  for (const fs::path& f : dead) std::ofstream(f) << std::string(1 << 20, 'x');
  const std::vector<fs::path> kept{autosave / ".Holiday-5f3a.vantrel.vtmp-7-7-notes.txt",
                                   data / ".recent.json.vtmp-2024-12 backup"};
  for (const fs::path& f : kept) std::ofstream(f) << "mine";
  const fs::path live = autosave / ".Other-1b2c.vantrel.vtmp-4243-5";
  const int held = ::open(live.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  EXPECT_TRUE(app().wait_for([&] {
    return std::none_of(dead.begin(), dead.end(), [](const fs::path& f) { return fs::exists(f); });
  })) << "a killed run's unfinished file stayed";
  for (const fs::path& f : kept) EXPECT_EQ(read_file(f), "mine") << f;
  EXPECT_TRUE(fs::exists(live));
  ::close(held);
}

// A missing video relinked by a slip to a sound file is refused with what it
// lacks, and stays missing; the right file is then taken.
TEST_F(Journey, ARelinkRefusesAFileWithoutAPicture) {
  const fs::path moved = root_ / "moved" / clip_.filename();
  ASSERT_NO_FATAL_FAILURE(save_close_and_move_the_clip(root_ / "Relinked.vantrel", moved));
  const fs::path tone = root_ / "moved" / "tone.wav";
  int status = 1;
  run_command({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=48000:duration=4", tone.string()},
              &status);
  ASSERT_EQ(status, 0);

  ASSERT_TRUE(app().click("RecentList/name_label"));
  ASSERT_TRUE(app().wait_shown("RelinkMediaDialog")) << "the relink dialog did not open";
  ASSERT_TRUE(app().click("RelinkMediaDialog/locate_button"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Locate";
  ASSERT_TRUE(app().choose_file(tone));
  ASSERT_TRUE(app().wait_shown("ErrorDialog")) << "the sound file was taken without a word";
  EXPECT_EQ(app().text("ErrorDialog/error_message"),
            "Couldn't relink to " + tone.string() + ": the file has no picture for this media's video clips");
  EXPECT_EQ(app().global("Session", "missing_media_count"), 1);
  EXPECT_EQ(app().text("media_card_*/media_caption"), clip_.filename().string());
  EXPECT_TRUE(app().shown("media_card_*/missing_badge"));
  ASSERT_TRUE(app().click("ErrorDialog/error_ok"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ErrorDialog"); }));

  ASSERT_TRUE(app().shown("RelinkMediaDialog")) << "the relink dialog went with the media still missing";
  ASSERT_TRUE(app().click("RelinkMediaDialog/locate_button"));
  ASSERT_TRUE(app().wait_file_dialog());
  ASSERT_TRUE(app().choose_file(moved));
  EXPECT_TRUE(app().wait_for([&] { return app().global("Session", "missing_media_count") == 0; }));
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); }))
      << "preview after relinking shows " << describe(preview_centre());
}

// A recent project whose file is gone says it was not found, and its row
// leaves the list; the other rows stay.
TEST_F(Journey, ARecentProjectThatIsGoneIsNotFoundAndLeavesTheList) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path kept = root_ / "projects" / "kept.vantrel";
  const fs::path gone = root_ / "projects" / "reopen.vantrel";
  fs::create_directories(kept.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(kept));
  ASSERT_NO_FATAL_FAILURE(save_as(gone));
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_TRUE(app().wait_shown("RecentList"));
  ASSERT_TRUE(app().wait_for([&] { return app().text("RecentCountLabel") == "2"; }));
  ASSERT_EQ(app().text("RecentList/name_label"), "reopen");
  fs::remove(gone);

  ASSERT_TRUE(app().click("RecentList/name_label"));
  ASSERT_TRUE(app().wait_shown("ErrorDialog")) << "opening a gone project said nothing";
  EXPECT_EQ(app().text("ErrorDialog/error_message"), "Couldn't open " + gone.string() + ": file not found");
  EXPECT_TRUE(app().wait_for([&] { return app().text("RecentCountLabel") == "1"; }))
      << "the gone project's row stayed";
  EXPECT_EQ(app().text("RecentList/name_label"), "kept");
  ASSERT_TRUE(app().click("ErrorDialog/error_ok"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ErrorDialog"); }));
  EXPECT_TRUE(app().shown("NewProjectCard")) << "the home screen went";
  const std::string list = read_file(app().home() / ".local/share/Vantrel/recent.json");
  EXPECT_EQ(list.find("reopen"), std::string::npos) << list;
  EXPECT_NE(list.find("kept.vantrel"), std::string::npos) << list;
}

}  // namespace
}  // namespace journeys
