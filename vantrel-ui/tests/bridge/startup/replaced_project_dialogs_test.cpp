// The program's handlers with their dialogs bound as start-up binds them:
// every dialog opened for a project closes as cancelled once the window shows
// another, and its answer, even one given before it closed, sends nothing to
// the project now open; the window's own dialogs of the project close too.
// A request made behind a request's dialog brings that dialog to the front.

#include "installed_shell.hpp"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vantrel_ui {
namespace {

struct Opener {
  const char* name;
  std::function<void(UiGlobals&)> open;
  bool file;  // a file dialog, else a question
};

const std::vector<Opener>& openers() {
  static const std::vector<Opener> list = {
      {"Save As", [](UiGlobals& g) { g.session()->save_project(true); }, true},
      {"Import", [](UiGlobals& g) { g.session()->import_media(); }, true},
      {"Locate", [](UiGlobals& g) { g.session()->relink_media(QStringLiteral("1")); }, true},
      {"Locate folder", [](UiGlobals& g) { g.session()->relink_folder(); }, true},
      {"the export's Browse", [](UiGlobals& g) { g.export_state()->browse(); }, true},
      {"Open", [](UiGlobals& g) { g.session()->open_project(); }, true},
      {"the question before a new project",
       [](UiGlobals& g) {
         g.session()->set_dirty(true);
         g.session()->new_project();
       },
       false},
      {"the question about a file changed on disk", [](UiGlobals& g) { g.session()->project_file_changed(QString()); }, false},
  };
  return list;
}

class ReplacedProject : public testing::InstalledShellTest {
 protected:
  void install(const std::string& name) {
    install_shell(name);
    session()->set_shown_session(1);
  }
  Session* session() { return shell.globals().session(); }
  // As a projection of another project does: its session first, then, once
  // it shows whole, the epoch.
  void begin_showing_another() { session()->set_shown_session(2); }
  void end_showing() { session()->advance_session_epoch(); }
  // A window of its own for `o`, whose dialog is open; nothing sent yet.
  void open_in_a_fresh_window(const std::string& test, const Opener& o, std::size_t n);
  std::size_t open_dialogs() const { return fake_dialogs->files.size() + fake_dialogs->messages.size(); }
  // What the commands sent that reaches a project's files or media.
  std::vector<std::string> project_commands() const {
    std::vector<std::string> out;
    for (const auto& c : commands->sent) {
      for (const char* name : {"save(", "import_media(", "relink(", "relink_folder(", "open(", "new_session("}) {
        if (c.rfind(name, 0) == 0) out.push_back(c);
      }
    }
    return out;
  }
};

void ReplacedProject::open_in_a_fresh_window(const std::string& test, const Opener& o, std::size_t n) {
  install("replaced-" + test + "-" + std::to_string(n));
  o.open(shell.globals());
  ASSERT_EQ(open_dialogs(), 1u);
  commands->sent.clear();
}

TEST_F(ReplacedProject, EveryDialogOfTheProjectClosesOnceAnotherShows) {
  for (std::size_t n = 0; n < openers().size(); ++n) {
    const Opener& o = openers()[n];
    SCOPED_TRACE(o.name);
    ASSERT_NO_FATAL_FAILURE(open_in_a_fresh_window("closes", o, n));
    const QString destination = shell.globals().export_state()->destination();
    begin_showing_another();
    end_showing();
    EXPECT_EQ(open_dialogs(), 0u) << "the dialog stayed open over the other project";
    EXPECT_EQ(session_dialogs->waiting(), 0u);
    EXPECT_EQ(project_commands(), std::vector<std::string>{});
    EXPECT_EQ(shell.globals().export_state()->destination(), destination);
    TearDown();
  }
}

TEST_F(ReplacedProject, AnAnswerGivenAsAnotherProjectShowsSendsNothing) {
  for (std::size_t n = 0; n < openers().size(); ++n) {
    const Opener& o = openers()[n];
    SCOPED_TRACE(o.name);
    ASSERT_NO_FATAL_FAILURE(open_in_a_fresh_window("refused", o, n));
    const QString destination = shell.globals().export_state()->destination();
    begin_showing_another();
    if (o.file) {
      fake_dialogs->answer_file(dir / "Acopy.vantrel");
    } else {
      fake_dialogs->answer_message(0);
    }
    end_showing();
    EXPECT_EQ(project_commands(), std::vector<std::string>{});
    EXPECT_EQ(shell.globals().export_state()->destination(), destination);
    EXPECT_EQ(open_dialogs(), 0u) << "the answer opened another dialog";
    TearDown();
  }
}

// The same answers for the project still shown go through: the binding keeps
// nothing from the project it was asked for.
TEST_F(ReplacedProject, AnAnswerForTheProjectShownGoesThrough) {
  install("replaced-shown");
  session()->save_project(true);
  session()->import_media();
  ASSERT_EQ(fake_dialogs->files.size(), 2u);
  fake_dialogs->answer_file(dir / "Cut");
  fake_dialogs->answer_file(dir / "clip.mp4");
  EXPECT_EQ(project_commands(),
            (std::vector<std::string>{"save(" + (dir / "Cut.vantrel").string() + ")",
                                      "import_media(" + (dir / "clip.mp4").string() + ")"}));
}

TEST_F(ReplacedProject, TheWindowsOwnDialogsOfTheProjectClose) {
  install("replaced-window-dialogs");
  AppState* app = shell.globals().app_state();
  ExportState* exports = shell.globals().export_state();
  app->set_show_canvas_dialog(true);
  app->set_show_remove_media_dialog(true);
  app->set_show_export_dialog(true);
  app->set_show_settings_dialog(true);
  exports->set_status_message(QStringLiteral("Export finished"));
  begin_showing_another();
  end_showing();
  EXPECT_FALSE(app->show_canvas_dialog());
  EXPECT_FALSE(app->show_remove_media_dialog());
  EXPECT_FALSE(app->show_export_dialog());
  EXPECT_EQ(exports->status_message(), QString()) << "the export dialog's last job stayed";
  // The settings are the program's, not the project's.
  EXPECT_TRUE(app->show_settings_dialog());

  // A running export keeps its dialog: the job goes on, and its progress with it.
  app->set_show_export_dialog(true);
  exports->set_running(true);
  session()->set_shown_session(3);
  end_showing();
  EXPECT_TRUE(app->show_export_dialog());
}

// The editor's close to the home screen leaves the project: every dialog
// opened for it closes as cancelled, and so do the window's own dialogs that
// act on it, a running export's file dialog too; its answers send nothing.
// The settings stay, and so does a running export's own dialog, which shows
// its progress over the home screen.
TEST_F(ReplacedProject, TheEditorsCloseClosesTheDialogsOfTheProjectItLeaves) {
  const std::vector<std::string> from_the_editor{"Import", "Locate", "Locate folder", "the export's Browse"};
  for (std::size_t n = 0; n < openers().size(); ++n) {
    const Opener& o = openers()[n];
    if (std::find(from_the_editor.begin(), from_the_editor.end(), o.name) == from_the_editor.end()) continue;
    SCOPED_TRACE(o.name);
    install("left-" + std::to_string(n));
    AppState* app = shell.globals().app_state();
    ExportState* exports = shell.globals().export_state();
    app->set_show_home(false);
    app->set_show_canvas_dialog(true);
    app->set_show_relink_dialog(true);
    app->set_show_remove_media_dialog(true);
    app->set_show_export_dialog(true);
    app->set_show_settings_dialog(true);
    exports->set_running(n % 2 == 0);
    o.open(shell.globals());
    ASSERT_EQ(open_dialogs(), 1u);
    commands->sent.clear();
    const QString destination = exports->destination();

    // The desktop's close of the window, which a dialog open over it does
    // not hold.
    QCloseEvent close;
    QCoreApplication::sendEvent(shell.window->window(), &close);
    // The close goes on once its autosave has answered, on a later turn.
    for (int turn = 0; turn < 50 && !app->show_home(); ++turn) QCoreApplication::processEvents();
    ASSERT_TRUE(app->show_home()) << "the editor did not close";
    EXPECT_EQ(open_dialogs(), 0u) << "the dialog stayed open over the home screen";
    EXPECT_EQ(session_dialogs->waiting(), 0u);
    EXPECT_FALSE(app->show_canvas_dialog());
    EXPECT_FALSE(app->show_relink_dialog());
    EXPECT_FALSE(app->show_remove_media_dialog());
    EXPECT_EQ(app->show_export_dialog(), n % 2 == 0) << "the export dialog is shown only while its export runs";
    EXPECT_EQ(exports->running(), n % 2 == 0) << "the running export was stopped";
    EXPECT_TRUE(app->show_settings_dialog());
    EXPECT_EQ(project_commands(), std::vector<std::string>{});
    EXPECT_EQ(exports->destination(), destination);
    TearDown();
  }
}

TEST_F(ReplacedProject, ARequestBehindARequestsDialogBringsItToTheFront) {
  install("replaced-raise");
  session()->set_dirty(true);
  session()->new_project();
  ASSERT_EQ(fake_dialogs->messages.size(), 1u);
  EXPECT_EQ(fake_dialogs->raised, 0);
  session()->open_project();
  EXPECT_EQ(fake_dialogs->raised, 1);
  session()->open_recent(QStringLiteral("/p/b.vantrel"));
  session()->save_project(true);
  EXPECT_EQ(fake_dialogs->raised, 3);
  EXPECT_EQ(open_dialogs(), 1u) << "a request behind the question opened a dialog";
  EXPECT_EQ(project_commands(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantrel_ui
