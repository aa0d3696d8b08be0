// The project actions never drop unsaved work silently, the window closes in
// two stages, the autosave timer keeps its floor, and the recovery prompt
// tells a crash from a quit with unsaved work.

#include "vantrel_ui/bridge/startup/project_actions.hpp"

#include "../../platform/temp_dir.hpp"
#include "../../qt_app.hpp"
#include "fakes.hpp"
#include "vantrel_ui/autosave/autosave.hpp"
#include "vantrel_ui/platform/folders.hpp"

#include <vantrel_models/persist.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>

namespace vantrel_ui::startup {
namespace {

using testing::FakeDialogs;
using testing::FakeEditor;
using Sent = std::vector<std::string>;

struct Actions {
  // Where opening a project looks for work an ended run left; none: nowhere.
  explicit Actions(fs::path autosave_folder = {}) : folder(std::move(autosave_folder)) {}
  fs::path folder;
  FakeDialogs dialogs;
  FakeEditor editor;
  bool unsaved = false;
  bool has_path = false;
  std::string name;
  // Text typed in the inspector and not sent yet: sending it is recorded
  // with the editor's commands, in order.
  bool typed = false;
  // The autosave a close waits for, until the test tells its outcome.
  std::function<void(const autosave::Outcome&)> autosaved;
  void autosave_leaves(const autosave::Outcome& outcome) {
    ASSERT_TRUE(autosaved) << "no autosave is waited for";
    std::exchange(autosaved, nullptr)(outcome);
  }
  ProjectActions actions{dialogs, editor,
                         SessionView{[this] { return unsaved; }, [this] { return has_path; }, [this] { return name; },
                                     [this] {
                                       if (!typed) return false;
                                       typed = false;
                                       editor.sent.push_back("typed");
                                       return true;
                                     },
                                     [this](std::function<void(const autosave::Outcome&)> done) {
                                       editor.sent.push_back("autosave then");
                                       autosaved = std::move(done);
                                     }},
                         folder};
};

const autosave::Outcome kUnkept{false, "Autosave couldn't keep a copy of your unsaved work in \xE2\x80\x9C/data/autosave"
                                       "\xE2\x80\x9D: No space left on device."};

// What is typed goes out before any project action; a new or opened project
// then asks, because the edit just sent is not in the projection yet.
TEST(ProjectActions, TypedValuesGoFirstAndCountAsUnsaved) {
  {
    Actions a;
    a.typed = true;
    a.has_path = true;
    a.actions.save_project(false);
    EXPECT_EQ(a.editor.sent, (Sent{"typed", "save:"}));
  }
  for (ProjectRequest request : {ProjectRequest{ProjectRequest::New{}}, ProjectRequest{ProjectRequest::OpenDialog{}},
                                 ProjectRequest{ProjectRequest::OpenPath{"/p/b.vantrel"}}}) {
    Actions a;
    a.typed = true;
    a.actions.project_action(request);
    EXPECT_EQ(a.editor.sent, (Sent{"typed"}));
    ASSERT_EQ(a.dialogs.messages.size(), 1u);
    EXPECT_EQ(a.dialogs.messages.front().spec.title, kUnsavedTitle);
    EXPECT_TRUE(a.dialogs.files.empty());
  }
  // Nothing typed and nothing unsaved: the project is replaced at once.
  Actions a;
  a.actions.project_action({ProjectRequest::New{}});
  EXPECT_EQ(a.editor.sent, (Sent{"autosave", "new if saved"}));
}

TEST(ProjectActions, CleanProjectsAreReplacedAtOnce) {
  Actions a;
  a.actions.project_action({ProjectRequest::New{}});
  a.actions.project_action({ProjectRequest::OpenPath{"/p/b.vantrel"}});
  EXPECT_EQ(a.editor.sent, (Sent{"autosave", "new if saved", "autosave", "open if saved:/p/b.vantrel"}));
  EXPECT_TRUE(a.dialogs.messages.empty());
}

TEST(ProjectActions, UnsavedWorkAsksFirst) {
  struct Case {
    const char* name;
    ProjectRequest request;
    bool has_path;
    std::optional<int> answer;  // 0 Save, 1 Discard, 2 Cancel
    std::optional<std::optional<fs::path>> save_dialog;  // answer of the save dialog, when one opens
    std::optional<bool> save_ok;                          // the save's outcome, when one was sent
    Sent want;
  } cases[] = {
      {"cancel keeps everything", {ProjectRequest::New{}}, true, 2, {}, {}, {}},
      {"closing the question keeps everything", {ProjectRequest::New{}}, true, std::nullopt, {}, {}, {}},
      {"discard goes on", {ProjectRequest::New{}}, true, 1, {}, {}, {"autosave", "new"}},
      {"save in place, then go on", {ProjectRequest::OpenPath{"/p/b.vantrel"}}, true, 0, {}, true,
       {"save:", "autosave", "open if saved:/p/b.vantrel"}},
      {"a failed save stops", {ProjectRequest::New{}}, true, 0, {}, false, {"save:"}},
      {"save through the dialog, then go on", {ProjectRequest::New{}}, false, 0, fs::path("/films/cut"), true,
       {"save:/films/cut.vantrel", "autosave", "new if saved"}},
      {"save dialog cancelled stops", {ProjectRequest::New{}}, false, 0, std::optional<fs::path>(), true, {}},
  };
  for (const auto& c : cases) {
    Actions a;
    a.unsaved = true;
    a.has_path = c.has_path;
    a.name = "Trip";
    a.actions.project_action(c.request);
    ASSERT_EQ(a.dialogs.messages.size(), 1u) << c.name;
    EXPECT_EQ(a.dialogs.messages.front().spec.buttons, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
    EXPECT_NE(a.dialogs.messages.front().spec.text.find("\xE2\x80\x9CTrip\xE2\x80\x9D"), std::string::npos);
    EXPECT_TRUE(a.editor.sent.empty()) << c.name << ": nothing before the answer";
    a.dialogs.answer_message(c.answer);
    if (c.save_dialog) {
      ASSERT_EQ(a.dialogs.files.size(), 1u) << c.name;
      EXPECT_EQ(a.dialogs.files.front().spec.file_name, "Trip.vantrel");
      a.dialogs.answer_file(*c.save_dialog);
    }
    // A save's snapshot comes in before its end.
    if (c.save_ok == true) a.unsaved = false;
    if (c.save_ok) a.actions.save_finished(*c.save_ok);
    EXPECT_EQ(a.editor.sent, c.want) << c.name;
    // A later save (of anything) does not bring a dropped request back.
    a.actions.save_finished(true);
    EXPECT_EQ(a.editor.sent, c.want) << c.name;
  }
}

// A close lets unsaved work go once the autosave it sends says the slot
// holds it; when the autosave could not keep it, the user is asked first,
// told why and where, and the close goes on only after a save that
// succeeded or a discard.
TEST(ProjectActions, AClosePastAFailingAutosaveAsksFirst) {
  struct Case {
    const char* name;
    bool has_path;
    std::optional<int> answer;                           // 0 Save, 1 Discard, 2 Cancel; none: the slot held it
    std::optional<std::optional<fs::path>> save_dialog;  // answer of the save dialog, when one opens
    std::optional<bool> save_ok;                         // the save's outcome, when one was sent
    bool gone;                                           // the close went on
    Sent want;
  } cases[] = {
      {"the slot holds the work", true, std::nullopt, {}, {}, true, {"autosave then"}},
      {"cancel keeps the project", true, 2, {}, {}, false, {"autosave then"}},
      {"closing the question keeps the project", true, std::optional<int>(), {}, {}, false, {"autosave then"}},
      // The discarded work's slot goes, and no later autosave writes it.
      {"discard goes on", true, 1, {}, {}, true, {"autosave then", "let go"}},
      {"save in place, then go on", true, 0, {}, true, true, {"autosave then", "save:", "autosave then"}},
      {"a failed save stays", true, 0, {}, false, false, {"autosave then", "save:"}},
      {"save through the dialog, then go on", false, 0, fs::path("/films/cut"), true, true,
       {"autosave then", "save:/films/cut.vantrel", "autosave then"}},
      {"save dialog cancelled stays", false, 0, std::optional<fs::path>(), {}, false, {"autosave then"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Actions a;
    a.unsaved = true;
    a.has_path = c.has_path;
    a.name = "Trip";
    int gone = 0;
    a.actions.let_work_go([&] { ++gone; });
    EXPECT_EQ(gone, 0) << "gone before the autosave was handled";
    const bool held = std::string(c.name) == "the slot holds the work";
    a.autosave_leaves(held ? autosave::Outcome{} : kUnkept);
    if (!held) {
      ASSERT_EQ(a.dialogs.messages.size(), 1u);
      const MessageSpec& asked = a.dialogs.messages.front().spec;
      EXPECT_EQ(asked.title, kUnsavedTitle);
      EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
      EXPECT_EQ(asked.text, unkept_question("Trip", kUnkept.failure));
      EXPECT_NE(asked.text.find("No space left on device"), std::string::npos) << asked.text;
      EXPECT_NE(asked.text.find("\xE2\x80\x9C/data/autosave\xE2\x80\x9D"), std::string::npos) << asked.text;
      a.dialogs.answer_message(c.answer);
    }
    if (c.save_dialog) {
      ASSERT_EQ(a.dialogs.files.size(), 1u);
      EXPECT_EQ(a.dialogs.files.front().spec.file_name, "Trip.vantrel");
      a.dialogs.answer_file(*c.save_dialog);
    }
    if (c.save_ok == true) a.unsaved = false;
    if (c.save_ok) a.actions.save_finished(*c.save_ok);
    // After the save, the close checks again: the saved project has nothing unkept.
    if (c.save_ok == true) a.autosave_leaves({});
    EXPECT_EQ(gone, c.gone ? 1 : 0);
    EXPECT_EQ(a.editor.sent, c.want);
    EXPECT_TRUE(a.dialogs.messages.empty());
    // Whatever the answer, the actions take the next request.
    a.actions.project_action({ProjectRequest::New{}});
    EXPECT_FALSE(a.dialogs.messages.empty() && a.editor.sent == c.want) << "the next request was not taken";
  }
}

// Work the user agreed to lose at the editor's close is not asked about
// again by the home screen's close, nor by a new or opened project; the next
// project's work is asked about afresh. While the close waits for its
// autosave, another close or request is not taken.
TEST(ProjectActions, WorkLetGoAtACloseIsNotAskedAboutAgain) {
  Actions a;
  a.unsaved = true;
  a.has_path = true;
  int gone = 0;
  a.actions.let_work_go([&] { ++gone; });
  a.actions.let_work_go([&] { gone += 10; });
  a.actions.project_action({ProjectRequest::New{}});
  EXPECT_TRUE(a.dialogs.messages.empty()) << "asked while the close waited for its autosave";
  EXPECT_EQ(a.dialogs.raised, 2);
  a.autosave_leaves(kUnkept);
  a.dialogs.answer_message(1);
  EXPECT_EQ(gone, 1);

  a.actions.let_work_go([&] { ++gone; });
  EXPECT_EQ(gone, 2);
  EXPECT_TRUE(a.dialogs.messages.empty()) << "the quit asked again about the work let go";
  a.actions.project_action({ProjectRequest::OpenPath{"/p/b.vantrel"}});
  EXPECT_TRUE(a.dialogs.messages.empty());
  EXPECT_EQ(a.editor.sent, (Sent{"autosave then", "let go", "autosave", "autosave", "open:/p/b.vantrel"}));

  // Another project shows, with unsaved work of its own.
  a.actions.project_shown("/p/b.vantrel");
  a.actions.let_work_go([&] { ++gone; });
  a.autosave_leaves(kUnkept);
  EXPECT_EQ(a.dialogs.messages.size(), 1u) << "the next project's work was let go unasked";
  EXPECT_EQ(gone, 2);
}

// A close whose autosave kept the work leaves the project: a new or opened
// project then replaces it without a question, its slot kept for the next
// start, whatever the project behind the home screen still holds; the next
// project's own work is asked about again.
TEST(ProjectActions, WorkKeptAtACloseLeavesTheProject) {
  struct Case {
    const char* what;
    ProjectRequest request;
    Sent want;
  };
  const std::vector<Case> cases = {
      {"new", {ProjectRequest::New{}}, {"autosave then", "keep left", "new"}},
      {"open recent", {ProjectRequest::OpenPath{"/p/b.vantrel"}}, {"autosave then", "keep left", "open:/p/b.vantrel"}},
      {"open dialog", {ProjectRequest::OpenDialog{}}, {"autosave then", "keep left", "open:/p/b.vantrel"}},
  };
  for (const Case& c : cases) {
    Actions a;
    a.unsaved = true;
    a.name = "A";
    int gone = 0;
    a.actions.let_work_go([&] { ++gone; });
    a.autosave_leaves({});
    ASSERT_EQ(gone, 1) << c.what;
    a.actions.project_action(c.request);
    if (!a.dialogs.files.empty()) a.dialogs.answer_file(fs::path("/p/b.vantrel"));
    EXPECT_TRUE(a.dialogs.messages.empty()) << c.what << ": asked about the closed project: "
                                            << (a.dialogs.messages.empty() ? "" : a.dialogs.messages.front().spec.text);
    EXPECT_EQ(a.editor.sent, c.want) << c.what;

    // The next project shows, with unsaved work of its own: that is asked about.
    a.actions.project_shown("/p/b.vantrel");
    a.name = "B";
    a.actions.project_action({ProjectRequest::New{}});
    ASSERT_EQ(a.dialogs.messages.size(), 1u) << c.what << ": the next project's work was let go unasked";
    EXPECT_EQ(a.dialogs.messages.front().spec.text, unsaved_question("B")) << c.what;
  }
}

TEST(ProjectActions, OpenDialogSendsNothingUntilAFileIsChosen) {
  Actions a;
  a.actions.project_action({ProjectRequest::OpenDialog{}});
  ASSERT_EQ(a.dialogs.files.size(), 1u);
  EXPECT_EQ(a.dialogs.files.front().spec.filters, (std::vector<FileFilter>{{"Vantrel project", {"vantrel"}}}));
  a.dialogs.answer_file(std::nullopt);
  EXPECT_TRUE(a.editor.sent.empty());  // not even the autosave
  a.actions.project_action({ProjectRequest::OpenDialog{}});
  a.dialogs.answer_file(fs::path("/p/a.vantrel"));
  EXPECT_EQ(a.editor.sent, (Sent{"autosave", "open if saved:/p/a.vantrel"}));
}

// Changes made after the question was answered with Save, or after a clean
// project was let go, are asked about before the project goes; changes the
// user chose to discard are not asked about again.
TEST(ProjectActions, ChangesAfterTheCheckAreAskedAbout) {
  {
    // An edit sent while the save ran is in the project when the save ends.
    Actions a;
    a.unsaved = true;
    a.has_path = true;
    a.actions.project_action({ProjectRequest::New{}});
    a.dialogs.answer_message(0);
    a.actions.save_finished(true);
    ASSERT_EQ(a.dialogs.messages.size(), 1u) << "the edit after the save was not asked about";
    EXPECT_EQ(a.dialogs.messages.front().spec.title, kUnsavedTitle);
    EXPECT_EQ(a.editor.sent, (Sent{"save:"}));
    a.dialogs.answer_message(0);
    a.unsaved = false;
    a.actions.save_finished(true);
    EXPECT_EQ(a.editor.sent, (Sent{"save:", "save:", "autosave", "new if saved"}));
  }
  for (const int answer : {0, 1}) {
    // The project changes while the open dialog is up.
    Actions a;
    a.unsaved = true;
    a.has_path = true;
    a.actions.project_action({ProjectRequest::OpenDialog{}});
    a.dialogs.answer_message(answer);
    if (answer == 0) {
      a.unsaved = false;
      a.actions.save_finished(true);
    }
    ASSERT_EQ(a.dialogs.files.size(), 1u) << answer;
    a.unsaved = true;
    a.dialogs.answer_file(fs::path("/p/b.vantrel"));
    if (answer == 1) {
      EXPECT_TRUE(a.dialogs.messages.empty()) << "discarded changes were asked about again";
      EXPECT_EQ(a.editor.sent, (Sent{"autosave", "open:/p/b.vantrel"}));
      continue;
    }
    ASSERT_EQ(a.dialogs.messages.size(), 1u) << "the file chosen opened over the changes";
    EXPECT_EQ(a.editor.sent, (Sent{"save:"}));
    a.dialogs.answer_message(0);
    a.unsaved = false;
    a.actions.save_finished(true);
    EXPECT_TRUE(a.dialogs.files.empty()) << "the file was asked for twice";
    EXPECT_EQ(a.editor.sent, (Sent{"save:", "save:", "autosave", "open if saved:/p/b.vantrel"}));
  }
  {
    // The worker kept the project: an edit reached it before the replacement.
    Actions a;
    a.has_path = true;
    a.actions.project_action({ProjectRequest::OpenPath{"/p/b.vantrel"}});
    a.unsaved = true;
    a.actions.replacement_held();
    a.actions.replacement_held();
    ASSERT_EQ(a.dialogs.messages.size(), 1u);
    EXPECT_EQ(a.dialogs.messages.front().spec.title, kUnsavedTitle);
    a.dialogs.answer_message(1);
    EXPECT_EQ(a.editor.sent, (Sent{"autosave", "open if saved:/p/b.vantrel", "autosave", "open:/p/b.vantrel"}));
    // Nothing was held back since: nothing to ask.
    a.actions.replacement_held();
    EXPECT_TRUE(a.dialogs.messages.empty());
  }
}

// The window stays usable behind the dialogs of a request, so another new,
// open or recent project (or a save dialog) can be asked for meanwhile: it
// is not taken until the first request is through, so there is never a
// second question, and no dialog acts on a project it was not opened for.
TEST(ProjectActions, OneRequestIsAnsweredAtATime) {
  const ProjectRequest later[] = {{ProjectRequest::New{}}, {ProjectRequest::OpenDialog{}},
                                  {ProjectRequest::OpenPath{"/p/c.vantrel"}}};
  {
    // The question, then the save dialog its Save opens, then the save.
    Actions a;
    a.unsaved = true;
    a.actions.project_action({ProjectRequest::OpenPath{"/p/b.vantrel"}});
    for (const auto& r : later) a.actions.project_action(r);
    ASSERT_EQ(a.dialogs.messages.size(), 1u) << "a second question while the first is up";
    a.dialogs.answer_message(0);
    ASSERT_EQ(a.dialogs.files.size(), 1u);
    for (const auto& r : later) a.actions.project_action(r);
    a.actions.save_project(true);
    EXPECT_TRUE(a.dialogs.messages.empty()) << "a question beside the save dialog";
    ASSERT_EQ(a.dialogs.files.size(), 1u) << "a second dialog beside the save dialog";
    EXPECT_TRUE(a.editor.sent.empty()) << "a project replaced under the save dialog";
    a.dialogs.answer_file(fs::path("/films/cut"));
    for (const auto& r : later) a.actions.project_action(r);
    EXPECT_TRUE(a.dialogs.messages.empty() && a.dialogs.files.empty());
    a.unsaved = false;
    a.actions.save_finished(true);
    EXPECT_EQ(a.editor.sent, (Sent{"save:/films/cut.vantrel", "autosave", "open if saved:/p/b.vantrel"}));
    // Through: the next request is taken.
    a.actions.project_action({ProjectRequest::New{}});
    EXPECT_EQ(a.editor.sent.back(), "new if saved");
  }
  for (const bool cancel : {false, true}) {
    // The open dialog; a replacement held back meanwhile asks nothing.
    Actions a;
    a.actions.project_action({ProjectRequest::OpenPath{"/p/b.vantrel"}});
    a.actions.project_action({ProjectRequest::OpenDialog{}});
    a.unsaved = true;
    a.actions.replacement_held();
    for (const auto& r : later) a.actions.project_action(r);
    EXPECT_TRUE(a.dialogs.messages.empty());
    ASSERT_EQ(a.dialogs.files.size(), 1u) << "a second open dialog";
    a.dialogs.answer_file(cancel ? std::nullopt : std::optional<fs::path>("/p/d.vantrel"));
    EXPECT_EQ(a.editor.sent, (Sent{"autosave", "open if saved:/p/b.vantrel"}));
    // The chosen file is asked about; after a cancel nothing is pending.
    if (!cancel) {
      ASSERT_EQ(a.dialogs.messages.size(), 1u);
      a.dialogs.answer_message(2);
    }
    a.actions.project_action({ProjectRequest::New{}});
    EXPECT_EQ(a.dialogs.messages.size(), 1u) << "the next request was not taken";
  }
  {
    // A failed save, or a cancelled save dialog, ends the request.
    for (const bool has_path : {true, false}) {
      Actions a;
      a.unsaved = true;
      a.has_path = has_path;
      a.actions.project_action({ProjectRequest::New{}});
      a.dialogs.answer_message(0);
      if (has_path) {
        a.actions.save_finished(false);
      } else {
        a.dialogs.answer_file(std::nullopt);
      }
      a.actions.project_action({ProjectRequest::New{}});
      EXPECT_EQ(a.dialogs.messages.size(), 1u) << has_path;
    }
  }
}

TEST(ProjectActions, SaveInPlaceOrThroughTheDialog) {
  Actions a;
  a.has_path = true;
  a.actions.save_project(false);
  EXPECT_EQ(a.editor.sent, (Sent{"save:"}));
  a.actions.save_project(true);  // save as
  ASSERT_EQ(a.dialogs.files.size(), 1u);
  EXPECT_EQ(a.dialogs.files.front().spec.file_name, "Untitled.vantrel");
  a.dialogs.answer_file(fs::path("/f/film"));
  EXPECT_EQ(a.editor.sent.back(), "save:/f/film.vantrel");
}

// A save held back because the project's file changed on disk asks once;
// "Replace" saves over the file, anything else ends the save as failed, so a
// request waiting for it is dropped.
TEST(ProjectActions, AFileChangedOnDiskIsReplacedOnlyWhenTheUserSaysSo) {
  struct Case {
    const char* name;
    std::optional<int> answer;  // 0 Replace, 1 Cancel
    Sent want;
  } cases[] = {
      {"replace saves over it, then goes on", 0, {"save:", "replace:", "autosave", "new if saved"}},
      {"cancel stops", 1, {"save:"}},
      {"closing the question stops", std::nullopt, {"save:"}},
  };
  for (const auto& c : cases) {
    Actions a;
    a.unsaved = true;
    a.has_path = true;
    a.name = "Trip v1.2";
    a.actions.project_action({ProjectRequest::New{}});
    a.dialogs.answer_message(0);  // save first
    // The worker held the save back; two saves sent together ask once.
    a.actions.file_changed_on_disk();
    a.actions.file_changed_on_disk();
    ASSERT_EQ(a.dialogs.messages.size(), 1u) << c.name;
    const MessageSpec& spec = a.dialogs.messages.front().spec;
    EXPECT_EQ(spec.text, "\xE2\x80\x9CTrip v1.2\xE2\x80\x9D changed on disk since it was opened here. Replace it?");
    EXPECT_EQ(spec.buttons, (std::vector<std::string>{"Replace", "Cancel"}));
    EXPECT_EQ(spec.dismiss, Dismiss::LastButton);
    a.dialogs.answer_message(c.answer);
    if (c.answer == 0) {
      a.unsaved = false;
      a.actions.save_finished(true);
    }
    EXPECT_EQ(a.editor.sent, c.want) << c.name;
    // Asked again for a later save.
    a.actions.file_changed_on_disk();
    EXPECT_EQ(a.dialogs.messages.size(), 1u) << c.name;
  }
}

// The project's path leads to another file now (a link put in its place):
// the question names the file that Replace would overwrite.
TEST(ChangedOnDisk, TheQuestionNamesTheFileThePathLeadsToNow) {
  Actions a;
  a.has_path = true;
  a.name = "Trip v1.2";
  a.actions.save_project(false);
  a.actions.file_changed_on_disk("/home/u/Work/Other.vantrel");
  ASSERT_EQ(a.dialogs.messages.size(), 1u);
  EXPECT_EQ(a.dialogs.messages.front().spec.text,
            "\xE2\x80\x9CTrip v1.2\xE2\x80\x9D changed on disk since it was opened here: its path now leads to "
            "another file, /home/u/Work/Other.vantrel. Replace that file?");
  // Replace is for that file, and no other the path may lead to by then.
  a.dialogs.answer_message(0);
  EXPECT_EQ(a.editor.sent, (Sent{"save:", "replace: over /home/u/Work/Other.vantrel"}));
}

// Every dot typed stays in the name: only the extension is added.
TEST(Dialogs, ProjectAndExportExtensions) {
  struct Case {
    const char* chosen;
    const char* project;
    const char* video;
  } cases[] = {{"/f/film.vantrel", "/f/film.vantrel", "/f/film.vantrel.mp4"},
               {"/f/film.mp4", "/f/film.mp4.vantrel", "/f/film.mp4"},
               {"/f/film", "/f/film.vantrel", "/f/film.mp4"},
               {"/f/film.VANTREL", "/f/film.vantrel", "/f/film.VANTREL.mp4"},
               {"/f/CLIP.MP4", "/f/CLIP.MP4.vantrel", "/f/CLIP.MP4"},
               {"/f/Trip v1.2", "/f/Trip v1.2.vantrel", "/f/Trip v1.2.mp4"},
               {"/f/Mr. Smith", "/f/Mr. Smith.vantrel", "/f/Mr. Smith.mp4"},
               {"/f/Wedding 12.06.2024", "/f/Wedding 12.06.2024.vantrel", "/f/Wedding 12.06.2024.mp4"},
               {"/f/.vantrel", "/f/Untitled.vantrel", "/f/.vantrel.mp4"},
               {"/f/", "/f/Untitled.vantrel", "/f/untitled.mp4"}};
  for (const auto& c : cases) {
    EXPECT_EQ(with_project_extension(c.chosen), fs::path(c.project)) << c.chosen;
    EXPECT_EQ(with_export_extension(c.chosen), fs::path(c.video)) << c.chosen;
  }
}

// The file dialog asked about the name typed; a file under the name the
// extension makes is asked about before it is replaced, and the save that
// waits for it (Save before New) goes on or stops with the answer.
TEST(Dialogs, SavingOverAFileTheDialogDidNotAskAbout) {
  vantrel_ui::testing::TempDir dir;
  std::ofstream(dir / "Trip v1.vantrel") << "other project";
  std::ofstream(dir / "Trip v1.2.vantrel") << "same name";
  struct Case {
    const char* typed;
    std::optional<std::optional<int>> question;  // the answer, when one is asked
    bool saved;
  } cases[] = {
      {"Trip v1.2", std::optional<int>(1), false},            // Cancel
      {"Trip v1.2", std::optional<int>(), false},             // closed without an answer
      {"Trip v1.2", std::optional<int>(0), true},             // Replace
      {"Trip v1.2.vantrel", std::nullopt, true},              // the dialog asked already
      {"Trip v1.3", std::nullopt, true},                      // nothing there
  };
  for (const auto& c : cases) {
    FakeDialogs dialogs;
    FakeEditor editor;
    std::optional<bool> after;
    save_project_dialog(dialogs, editor, "Trip v1", [&after](bool chosen) { after = chosen; });
    dialogs.answer_file(dir / c.typed);
    const fs::path target = with_project_extension(dir / c.typed);
    if (c.question) {
      ASSERT_EQ(dialogs.messages.size(), 1u) << c.typed;
      EXPECT_EQ(dialogs.messages.front().spec.buttons, (std::vector<std::string>{"Replace", "Cancel"}));
      EXPECT_NE(dialogs.messages.front().spec.text.find("\xE2\x80\x9CTrip v1.2.vantrel\xE2\x80\x9D already exists in"),
                std::string::npos)
          << dialogs.messages.front().spec.text;
      EXPECT_TRUE(editor.sent.empty()) << c.typed << ": nothing before the answer";
      EXPECT_FALSE(after);
      dialogs.answer_message(*c.question);
    } else {
      EXPECT_TRUE(dialogs.messages.empty()) << c.typed;
    }
    EXPECT_EQ(editor.sent, c.saved ? Sent{"save:" + target.string()} : Sent{}) << c.typed;
    EXPECT_EQ(after, c.saved) << c.typed;
  }
}

// Which dialogs share the folder they open in: importing and relinking one
// file look in the same places; opening and saving projects, exporting and
// picking a folder each keep their own.
TEST(Dialogs, KindsOfDialogForTheirStartingFolder) {
  FakeDialogs dialogs;
  FakeEditor editor;
  import_media_dialog(dialogs, editor);
  relink_media_dialog(dialogs, editor, "3");
  choose_project_file(dialogs, {});
  save_project_dialog(dialogs, editor, "film");
  relink_folder_dialog(dialogs, editor);
  export_path_dialog(dialogs, "", {});
  ASSERT_EQ(dialogs.files.size(), 6u);
  std::vector<std::string> kinds;
  for (const auto& f : dialogs.files) kinds.push_back(dialog_kind(f.spec));
  EXPECT_EQ(kinds[0], kinds[1]);
  for (std::size_t i = 1; i < kinds.size(); ++i)
    for (std::size_t j = i + 1; j < kinds.size(); ++j) EXPECT_NE(kinds[i], kinds[j]) << i << " " << j;
}

// Every file chosen in one import dialog is imported, each by its own
// command, in the dialog's order; a cancel imports nothing.
TEST(Dialogs, ImportTakesEveryChosenFile) {
  FakeDialogs dialogs;
  FakeEditor editor;
  import_media_dialog(dialogs, editor);
  ASSERT_TRUE(dialogs.files.front().done_several) << "the import dialog takes several files";
  dialogs.answer_files({"/m/clipB.mp4", "/m/clipC.mp4", "/m/tone.wav"});
  import_media_dialog(dialogs, editor);
  dialogs.answer_file(std::nullopt);
  EXPECT_EQ(editor.sent, (Sent{"import:/m/clipB.mp4", "import:/m/clipC.mp4", "import:/m/tone.wav"}));
}

TEST(Dialogs, MediaDialogsAndTheirCommands) {
  FakeDialogs dialogs;
  FakeEditor editor;
  import_media_dialog(dialogs, editor);
  EXPECT_EQ(dialogs.files.front().spec.filters.size(), 4u);
  EXPECT_EQ(dialogs.files.front().spec.filters[0].extensions.size(), 15u);
  dialogs.answer_file(fs::path("/m/a.mov"));
  relink_media_dialog(dialogs, editor, "42");
  dialogs.answer_file(fs::path("/m/b.webp"));
  relink_folder_dialog(dialogs, editor);
  EXPECT_EQ(dialogs.files.front().spec.kind, FileDialogSpec::Kind::PickFolder);
  dialogs.answer_file(std::nullopt);
  EXPECT_EQ(editor.sent, (Sent{"import:/m/a.mov", "relink:42:/m/b.webp"}));
}

TEST(Dialogs, ExportDestinationStartsWhereTheCurrentOneIs) {
  vantrel_ui::testing::TempDir dir;
  FakeDialogs dialogs;
  export_path_dialog(dialogs, (dir / "a.mp4").string(), {});
  EXPECT_EQ(dialogs.files.front().spec.start_folder, dir.path);
  EXPECT_EQ(dialogs.files.front().spec.file_name, "a.mp4");
  dialogs.answer_file(fs::path("/x/y.mp4"));  // the export state is gone: dropped
  export_path_dialog(dialogs, "/gone/folder/a.mp4", {});
  EXPECT_EQ(dialogs.files.front().spec.start_folder, std::nullopt);
  EXPECT_EQ(dialogs.files.front().spec.file_name, "a.mp4");
  dialogs.answer_file(std::nullopt);
  export_path_dialog(dialogs, "", {});
  EXPECT_EQ(dialogs.files.front().spec.file_name, "untitled.mp4");
}

TEST(AutosaveTimer, FloorOfFiveSecondsAndSwitch) {
  vantrel_ui::testing::app();
  FakeEditor editor;
  AutosaveTimer timer(editor);
  struct Case {
    std::uint64_t secs;
    long want;
  } cases[] = {{0, 5}, {1, 5}, {5, 5}, {6, 6}, {300, 300}};
  for (const auto& c : cases) {
    timer.start(true, c.secs);
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(timer.interval(), std::chrono::seconds(c.want)) << c.secs;
  }
  timer.start(false, 30);
  EXPECT_FALSE(timer.running());
  timer.start(true, 30);
  EXPECT_TRUE(timer.running());
  // An interval beyond what the timer can count is held at a day.
  EXPECT_EQ(autosave_interval(UINT64_MAX), std::chrono::seconds(86'400));
}

// ---- The recovery prompt ----------------------------------------------------

struct Leftovers {
  vantrel_ui::testing::TempDir dir;
  fs::path folder = dir / "autosave";
  Leftovers() { fs::create_directories(folder); }
  fs::path slot(const std::string& name, const std::string& meta, bool readable = true) {
    const fs::path p = folder / name;
    if (readable) {
      EXPECT_TRUE(vantrel_models::persist::save_project(vantrel_models::Project::new_("r", 30, 1), p));
    } else {
      std::ofstream(p) << "{ torn";
    }
    std::ofstream(autosave::sidecar_path(p)) << meta;
    return p;
  }
};
const std::string kGone = "999999-1";

TEST(RecoveryPrompt, CrashRestoreDiscardOrLater) {
  for (std::optional<int> answer : {std::optional<int>(0), std::optional<int>(1), std::optional<int>()}) {
    Leftovers l;
    const auto slot = l.slot("unsaved-" + kGone + ".vantrel", R"({"session":")" + kGone + R"(","source":null})");
    std::ofstream(autosave::session_marker(l.folder, kGone));
    FakeDialogs dialogs;
    FakeEditor editor;
    offer_recovery(dialogs, editor, l.folder);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const auto& spec = dialogs.messages.front().spec;
    EXPECT_EQ(spec.title, "Restore unsaved work?");
    EXPECT_EQ(spec.text,
              "Vantrel didn't shut down cleanly, and unsaved work for \xE2\x80\x9C" "an unsaved project"
              "\xE2\x80\x9D was recovered. Restore it?");
    EXPECT_EQ(spec.buttons, (std::vector<std::string>{"Restore", "Discard"}));
    // Escape or closing the prompt is no answer: only a click discards.
    EXPECT_EQ(spec.dismiss, Dismiss::NoAnswer);
    dialogs.answer_message(answer);
    if (answer == 0) {
      EXPECT_EQ(editor.sent, (Sent{"restore:" + slot.filename().string() + ":null"}));
      EXPECT_TRUE(fs::exists(slot));  // the worker removes it once the work is saved
    } else {
      EXPECT_TRUE(editor.sent.empty());
      EXPECT_EQ(fs::exists(slot), !answer.has_value());
      EXPECT_EQ(fs::exists(autosave::sidecar_path(slot)), !answer.has_value());
    }
    // Answered, the crashed run's marker goes; asked again later, it stays.
    EXPECT_EQ(fs::exists(autosave::session_marker(l.folder, kGone)), !answer.has_value());
  }
}

// "Restore" replaces the open project: with unsaved work open, it asks
// first, as a new or opened project does, and restores after "Discard" only.
TEST(RecoveryPrompt, ARestoreAsksAboutTheOpenProjectsUnsavedWork) {
  for (const bool unsaved : {false, true}) {
    SCOPED_TRACE(unsaved ? "unsaved work open" : "nothing unsaved");
    Leftovers l;
    const auto slot = l.slot("unsaved-" + kGone + ".vantrel", R"({"session":")" + kGone + R"(","source":null})");
    std::ofstream(autosave::session_marker(l.folder, kGone));
    Actions a;
    a.unsaved = unsaved;
    a.name = "Trip";
    offer_recovery(a.dialogs, a.editor, l.folder, [&](const fs::path& s, const std::optional<std::string>& source) {
      a.actions.project_action({ProjectRequest::Restore{s, source}});
    });
    a.dialogs.answer_message(0);
    const Sent restored{"restore:" + slot.filename().string() + ":null"};
    if (!unsaved) {
      EXPECT_EQ(a.editor.sent, restored);
      continue;
    }
    ASSERT_EQ(a.dialogs.messages.size(), 1u) << "the restore replaced unsaved work unasked";
    EXPECT_EQ(a.dialogs.messages.front().spec.title, kUnsavedTitle);
    EXPECT_TRUE(a.editor.sent.empty());
    a.dialogs.answer_message(1);
    EXPECT_EQ(a.editor.sent, restored);
  }
}

// Markers of runs that are gone go once nothing is left for them to tell:
// those that name no slot at the offer, and the one whose last slot is
// answered. Markers of running processes stay, and so does a marker whose
// run left a second slot.
TEST(RecoveryPrompt, MarkersOfGoneRunsAreRemoved) {
  Leftovers l;
  const std::string gone[] = {"999991-1", "999992-1", "999993-1", "999994-1", "999995-1"};
  for (const auto& g : gone) std::ofstream(autosave::session_marker(l.folder, g));
  const auto parent = vantrel_ui::platform::session_tag_of(static_cast<long>(::getppid()));
  ASSERT_TRUE(parent);
  std::ofstream(autosave::session_marker(l.folder, *parent));  // another instance, running
  std::ofstream(l.folder / "notes.running");
  // The last of the gone runs left two slots.
  const std::string meta = R"({"session":")" + kGone + R"(","source":null})";
  std::ofstream(autosave::session_marker(l.folder, kGone));
  const auto first = l.slot("1111111111111111.vantrel", meta);
  const auto second = l.slot("2222222222222222.vantrel", meta);
  fs::last_write_time(second, fs::file_time_type::clock::now() - std::chrono::seconds(60));

  FakeDialogs dialogs;
  FakeEditor editor;
  offer_recovery(dialogs, editor, l.folder);
  for (const auto& g : gone) EXPECT_FALSE(fs::exists(autosave::session_marker(l.folder, g))) << g;
  EXPECT_TRUE(fs::exists(autosave::session_marker(l.folder, *parent)));
  EXPECT_TRUE(fs::exists(l.folder / "notes.running"));
  EXPECT_TRUE(fs::exists(autosave::session_marker(l.folder, kGone)));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages.front().spec.text.find("didn't shut down cleanly"), std::string::npos);
  dialogs.answer_message(1);  // the newest discarded; the other slot still needs the marker
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(autosave::session_marker(l.folder, kGone)));

  offer_recovery(dialogs, editor, l.folder);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages.front().spec.text.find("didn't shut down cleanly"), std::string::npos);
  dialogs.answer_message(0);
  EXPECT_EQ(editor.sent, (Sent{"restore:" + second.filename().string() + ":null"}));
  EXPECT_FALSE(fs::exists(autosave::session_marker(l.folder, kGone)));
}

// A slot whose saved file is at least as new and holds its very project goes,
// with its sidecar and its run's marker; a slot that may hold work the file
// lacks stays and is offered, however new the file, and another running
// instance's stays untouched.
TEST(RecoveryPrompt, SlotsTheirSavedFileHoldsAreRemoved) {
  const auto parent = vantrel_ui::platform::session_tag_of(static_cast<long>(::getppid()));
  ASSERT_TRUE(parent);
  struct Case {
    const char* name;
    std::string session;
    const char* saved_name;  // the saved file's project's name; the slot's is "r"
    int saved_age;           // seconds; the slot is 60 s old
    bool slot_stays;
    bool offered;
  } cases[] = {
      {"saved after the autosave, the same project", kGone, "r", 0, false, false},
      {"saved after the autosave, another project", kGone, "other", 0, true, true},
      {"saved at the autosave's very time", kGone, "r", 60, false, false},
      {"a running instance's slot", *parent, "r", 0, true, false},
      {"saved before the autosave", kGone, "r", 120, true, true},
  };
  for (const auto& c : cases) {
    Leftovers l;
    const fs::path saved = l.dir / "Trip.vantrel";
    const auto slot =
        l.slot("0123456789abcdef.vantrel", R"({"session":")" + c.session + R"(","source":")" + saved.string() + "\"}");
    // The file holds the slot's project, or that project renamed.
    auto project = vantrel_models::persist::load_project(slot);
    ASSERT_TRUE(project);
    project->name = c.saved_name;
    ASSERT_TRUE(vantrel_models::persist::save_project(*project, saved));
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(slot, now - std::chrono::seconds(60));
    fs::last_write_time(saved, now - std::chrono::seconds(c.saved_age));
    std::ofstream(autosave::session_marker(l.folder, c.session));
    FakeDialogs dialogs;
    FakeEditor editor;
    offer_recovery(dialogs, editor, l.folder);
    EXPECT_EQ(fs::exists(slot), c.slot_stays) << c.name;
    EXPECT_EQ(fs::exists(autosave::sidecar_path(slot)), c.slot_stays) << c.name;
    EXPECT_EQ(fs::exists(autosave::session_marker(l.folder, c.session)), c.slot_stays) << c.name;
    EXPECT_EQ(dialogs.messages.size(), c.offered ? 1u : 0u) << c.name;
    EXPECT_TRUE(fs::exists(saved)) << c.name;
  }
}

TEST(RecoveryPrompt, QuitWithUnsavedWorkIsToldApart) {
  Leftovers l;
  l.slot("0123456789abcdef.vantrel", R"({"session":")" + kGone + R"(","source":"/gone/Trip.vantrel"})");
  FakeDialogs dialogs;
  FakeEditor editor;
  offer_recovery(dialogs, editor, l.folder);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages.front().spec.text,
            "Vantrel was closed while \xE2\x80\x9CTrip\xE2\x80\x9D had unsaved changes. Restore them?");
  dialogs.answer_message(0);
  EXPECT_EQ(editor.sent, (Sent{"restore:0123456789abcdef.vantrel:/gone/Trip.vantrel"}));
}

TEST(RecoveryPrompt, AnUnreadableSlotIsOnlyOfferedForDiscarding) {
  Leftovers l;
  const auto slot = l.slot("unsaved-" + kGone + ".vantrel", R"({"session":")" + kGone + R"(","source":null})", false);
  std::ofstream(autosave::session_marker(l.folder, kGone));
  FakeDialogs dialogs;
  FakeEditor editor;
  offer_recovery(dialogs, editor, l.folder);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages.front().spec.buttons, (std::vector<std::string>{"Discard", "Keep"}));
  EXPECT_NE(dialogs.messages.front().spec.text.find("cannot be read"), std::string::npos);
  dialogs.answer_message(1);  // keep: asked again next time, never restored
  EXPECT_TRUE(fs::exists(slot));
  EXPECT_TRUE(fs::exists(autosave::session_marker(l.folder, kGone)));
  offer_recovery(dialogs, editor, l.folder);
  dialogs.answer_message(0);
  EXPECT_FALSE(fs::exists(slot));
  EXPECT_FALSE(fs::exists(autosave::session_marker(l.folder, kGone)));
  EXPECT_TRUE(editor.sent.empty());
  offer_recovery(dialogs, editor, l.folder);
  EXPECT_TRUE(dialogs.messages.empty());
}

// A project opened from the recent list or the open dialog offers the work
// on it that an ended run left unanswered, with the start-up prompt and its
// answers, however new the saved file (saved after the offer was left
// unanswered, or by another copy of the program). Work of a running instance,
// of another project, or that the newer file holds as it is, is not offered,
// and nothing of it changes.
TEST(RecoveryPrompt, OpeningAProjectOffersItsUnansweredWork) {
  const auto parent = vantrel_ui::platform::session_tag_of(static_cast<long>(::getppid()));
  ASSERT_TRUE(parent);
  struct Case {
    const char* name;
    std::string session;
    bool other_project;
    bool older_than_file;
    bool beside;      // the slot a run wrote beside another run's
    bool file_holds;  // the file holds the slot's very project
    bool offered;
  } cases[] = {
      {"a crashed run's slot", kGone, false, false, false, false, true},
      {"a crashed run's slot beside another", kGone, false, false, true, false, true},
      {"a running instance's slot", *parent, false, false, false, false, false},
      {"another project's slot", kGone, true, false, false, false, false},
      {"a slot older than the file saved since", kGone, false, true, false, false, true},
      {"a slot beside another, older than the file saved since", kGone, false, true, true, false, true},
      {"a slot older than the file that holds it", kGone, false, true, false, true, false},
  };
  for (const bool from_dialog : {false, true}) {
    for (const auto& c : cases) {
      for (std::optional<int> answer : {std::optional<int>(0), std::optional<int>(1), std::optional<int>()}) {
        const std::string what = std::string(c.name) + (from_dialog ? ", open dialog" : ", recent list");
        Leftovers l;
        const fs::path file = l.dir / "Trip.vantrel";
        const fs::path other = l.dir / "Other.vantrel";
        ASSERT_TRUE(vantrel_models::persist::save_project(vantrel_models::Project::new_("t", 30, 1), file));
        fs::path name = autosave::slot_path(l.folder, c.other_project ? other : file).filename();
        if (c.beside) name = "0123456789abcdef-" + kGone + ".vantrel";
        const auto slot = l.slot(name.string(), R"({"session":")" + c.session + R"(","source":")" +
                                                    (c.other_project ? other : file).string() + "\"}");
        if (c.file_holds) fs::copy_file(slot, file, fs::copy_options::overwrite_existing);
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(file, now - std::chrono::seconds(60));
        fs::last_write_time(slot, now - std::chrono::seconds(c.older_than_file ? 120 : 0));
        const std::string kept_meta = [&] {
          std::ifstream in(autosave::sidecar_path(slot));
          return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }();
        Actions a(l.folder);
        if (from_dialog) {
          a.actions.project_action({ProjectRequest::OpenDialog{}});
          a.dialogs.answer_file(file);
        } else {
          a.actions.project_action({ProjectRequest::OpenPath{file}});
        }
        // Nothing is offered before the project shows.
        EXPECT_TRUE(a.dialogs.messages.empty()) << what;
        a.actions.project_shown(file);
        const Sent opened{"autosave", "open if saved:" + file.string()};
        if (!c.offered) {
          EXPECT_TRUE(a.dialogs.messages.empty()) << what;
          EXPECT_EQ(a.editor.sent, opened) << what;
          EXPECT_TRUE(fs::exists(slot)) << what;
          std::ifstream in(autosave::sidecar_path(slot));
          EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), kept_meta)
              << what;
          continue;
        }
        ASSERT_EQ(a.dialogs.messages.size(), 1u) << what;
        const auto& spec = a.dialogs.messages.front().spec;
        EXPECT_EQ(spec.title, "Restore unsaved work?");
        EXPECT_EQ(spec.text, "Vantrel was closed while \xE2\x80\x9CTrip\xE2\x80\x9D had unsaved changes. Restore them?");
        EXPECT_EQ(spec.buttons, (std::vector<std::string>{"Restore", "Discard"}));
        EXPECT_EQ(spec.dismiss, Dismiss::NoAnswer);
        a.dialogs.answer_message(answer);
        Sent want = opened;
        if (answer == 0) want.push_back("restore:" + slot.filename().string() + ":" + file.string());
        EXPECT_EQ(a.editor.sent, want) << what;
        EXPECT_EQ(fs::exists(slot), answer != 1) << what;
        EXPECT_EQ(fs::exists(autosave::sidecar_path(slot)), answer != 1) << what;
      }
    }
  }
}

// The offer comes once the opened project shows, never over another one: an
// open that came to nothing (another project shows next) offers nothing, and
// nothing later brings the offer back.
TEST(RecoveryPrompt, TheOfferWaitsForItsProjectToShow) {
  Leftovers l;
  const fs::path file = l.dir / "Trip.vantrel";
  ASSERT_TRUE(vantrel_models::persist::save_project(vantrel_models::Project::new_("t", 30, 1), file));
  (void)l.slot(autosave::slot_path(l.folder, file).filename().string(),
               R"({"session":")" + kGone + R"(","source":")" + file.string() + "\"}");
  Actions a(l.folder);
  a.actions.project_action({ProjectRequest::OpenPath{file}});
  a.actions.project_shown(l.dir / "Other.vantrel");
  a.actions.project_shown(file);
  EXPECT_TRUE(a.dialogs.messages.empty());
  // Opened again and shown, it is offered.
  a.actions.project_action({ProjectRequest::OpenPath{file}});
  a.actions.project_shown(l.dir / "." / "Trip.vantrel");
  EXPECT_EQ(a.dialogs.messages.size(), 1u);
}

}  // namespace
}  // namespace vantrel_ui::startup
