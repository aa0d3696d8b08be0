// What is typed in the inspector and not sent yet reaches the project before
// a project command reads or replaces it: the real main window with the
// program's own handlers, the preview worker's commands recorded in the order
// they go out, and the dialogs answered by the test. The field keeps the
// keyboard focus while the shortcut or the close control runs, as it does for
// a user.

#include "installed_shell.hpp"
#include "two_clips.hpp"

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"
#include "vantrel_ui/bridge/startup/ports.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/projection/session_rows.hpp"

#include <vantrel_common/channel.hpp>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;
namespace vm = vantrel_models;
using testing::Shown;
using testing::two_clips;
using testing::two_clips_project;

class TypedValues : public testing::InstalledShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(install_shell("typed-values"));

    UiGlobals& g = shell.globals();
    show();
    g.app_state()->set_show_home(false);
    g.timeline_state()->set_selected_clips({QStringLiteral("7")});
    g.timeline_state()->set_selected_track("3");
    g.timeline_state()->set_selected_clip("7");

    ASSERT_NO_FATAL_FAILURE(show_window());
  }

  // A new version of the project, as the program reports it: what the
  // inspector sent before is in it, or was refused.
  void show(const Shown& shown = {}) {
    handlers::SessionFacts facts;
    facts.has_path = true;
    facts.file_stem = "trip";
    facts.path = (dir / "trip.vantrel").string();
    facts.can_undo = true;
    facts.can_redo = true;
    handlers::apply_projection(*shell.globals().session(), two_clips(shown), facts, {});
    QCoreApplication::processEvents();
  }
  // Types `text` over the field's whole text, with the keyboard focus in it.
  void type_into(QQuickItem* input, const char* text) {
    input->forceActiveFocus();
    QMetaObject::invokeMethod(input, "selectAll");
    for (const char* c = text; *c; ++c) QTest::keyClick(window(), *c);
    ASSERT_TRUE(input->hasActiveFocus());
  }
  // Where the first line sent that starts with `prefix` and contains `part`
  // stands, or -1.
  long index_of(const std::string& prefix, const std::string& part = "") {
    const auto& sent = commands->sent;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (sent[i].rfind(prefix, 0) == 0 && sent[i].find(part) != std::string::npos) return static_cast<long>(i);
    }
    return -1;
  }
  std::string sent_text() { return testing::RecordingCommands::list(commands->sent); }
  // The lines sent that start with `prefix`.
  std::vector<std::string> sent_starting(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : commands->sent) {
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
  }

};

// A field of the text inspector, what is typed into it, and the edit that
// carries it.
struct Field {
  const char* what;
  const char* name;
  const char* inner;
  const char* typed;
  const char* command;  // the edit's name
  const char* part;     // a piece of the recorded edit that shows the typed value
};

const Field kFields[] = {
    {"the text box", "content_input", nullptr, "bye", "set_generator(7,", "text:bye:"},
    {"a spacing field", "letter_spacing_field", "number_input", "4", "set_generator(7,", "text:hi:"},
    {"a transform field", "scale_slider", "value_input", "150", "set_transform(7,", ",1.5,"},
};

TEST_F(TypedValues, SaveShortcutSavesWhatIsTyped) {
  for (const Field& f : kFields) {
    show();
    commands->sent.clear();
    QQuickItem* input = item(f.name, f.inner);
    ASSERT_NE(input, nullptr) << f.what;
    type_into(input, f.typed);
    ASSERT_EQ(commands->sent, std::vector<std::string>{}) << f.what << ": nothing goes out while typing";
    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
    const long edit = index_of(f.command, f.part);
    const long save = index_of("save(");
    EXPECT_GE(edit, 0) << f.what << ": " << sent_text();
    EXPECT_GT(save, edit) << f.what << ": " << sent_text();
    // The field then losing the focus sends nothing more.
    const std::size_t count = commands->sent.size();
    shell.globals().app_state()->request_focus();
    QCoreApplication::processEvents();
    EXPECT_EQ(commands->sent.size(), count) << f.what << ": " << sent_text();
  }
}

TEST_F(TypedValues, NewProjectShortcutAsksAboutWhatIsTyped) {
  for (const Field& f : kFields) {
    show();
    commands->sent.clear();
    fake_dialogs->messages.clear();
    QQuickItem* input = item(f.name, f.inner);
    ASSERT_NE(input, nullptr) << f.what;
    type_into(input, f.typed);
    // The project shows no unsaved change yet: the typed value is what makes it.
    ASSERT_FALSE(shell.globals().session()->dirty());
    QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_GE(index_of(f.command, f.part), 0) << f.what << ": " << sent_text();
    EXPECT_EQ(index_of("new_session("), -1) << f.what << ": the new project waits for the answer";
    ASSERT_EQ(fake_dialogs->messages.size(), 1u) << f.what;
    EXPECT_EQ(fake_dialogs->messages.front().spec.title, startup::kUnsavedTitle);
    fake_dialogs->answer_message(2);  // Cancel: the typed value stays in the project
    EXPECT_EQ(index_of("new_session("), -1) << f.what;
  }
}

TEST_F(TypedValues, CloseControlAutosavesWhatIsTyped) {
  for (const Field& f : kFields) {
    show();
    commands->sent.clear();
    UiGlobals& g = shell.globals();
    g.app_state()->set_show_home(false);
    QCoreApplication::processEvents();
    QQuickItem* input = item(f.name, f.inner);
    ASSERT_NE(input, nullptr) << f.what;
    type_into(input, f.typed);
    QQuickItem* close = item("top_bar_close");
    ASSERT_NE(close, nullptr);
    const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_TRUE(g.app_state()->show_home()) << f.what;
    const long edit = index_of(f.command, f.part);
    EXPECT_GE(edit, 0) << f.what << ": " << sent_text();
    EXPECT_GT(index_of("autosave("), edit) << f.what << ": " << sent_text();
    // The inspector that went with the editor sends nothing more.
    const std::size_t count = commands->sent.size();
    QTest::qWait(20);
    EXPECT_EQ(commands->sent.size(), count) << f.what << ": " << sent_text();
  }
}

// Splitting, deleting and copying read or replace the clip: what was typed for
// it goes out first, from a toolbar button and from a key, so both halves of a
// split carry it and an undone delete brings the clip back with it.
TEST_F(TypedValues, ClipCommandsSendWhatIsTypedFirst) {
  struct Command {
    const char* what;
    const char* button;  // a toolbar button, or null for the key below
    int key;
    const char* sent;
  };
  const Command commands_run[] = {
      {"the Split button", "toolbar_split", 0, "split_clip(7,150)"},
      {"the Delete button", "toolbar_delete", 0, "delete_clips([7])"},
      {"Ctrl+B", nullptr, Qt::Key_B, "split_clip(7,150)"},
  };
  UiGlobals& g = shell.globals();
  for (const Command& c : commands_run) {
    for (const Field& f : kFields) {
      show();
      g.timeline_state()->set_playhead(150);
      g.timeline_state()->set_selected_clips({QStringLiteral("7")});
      g.timeline_state()->set_selected_track("3");
      g.timeline_state()->set_selected_clip("7");
      QCoreApplication::processEvents();
      commands->sent.clear();
      QQuickItem* input = item(f.name, f.inner);
      ASSERT_NE(input, nullptr) << f.what;
      type_into(input, f.typed);
      if (c.button) {
        QQuickItem* button = item(c.button);
        ASSERT_NE(button, nullptr) << c.what;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
      } else {
        QTest::keyClick(window(), static_cast<Qt::Key>(c.key), Qt::ControlModifier);
      }
      QCoreApplication::processEvents();
      const long edit = index_of(f.command, f.part);
      EXPECT_GE(edit, 0) << c.what << ", " << f.what << ": " << sent_text();
      EXPECT_GT(index_of(c.sent), edit) << c.what << ", " << f.what << ": " << sent_text();
    }
  }
}

// A value typed for a keyframed parameter belongs to the frame it was typed at:
// a click on the ruler moves the playhead only after it has gone out there.
TEST_F(TypedValues, SeekingSendsWhatIsTypedAtTheOldPosition) {
  UiGlobals& g = shell.globals();
  g.timeline_state()->set_playhead(30);
  QCoreApplication::processEvents();
  commands->sent.clear();
  QQuickItem* input = item("scale_slider", "value_input");
  ASSERT_NE(input, nullptr);
  type_into(input, "150");
  QQuickItem* ruler = item("ruler_pointer_area");
  ASSERT_NE(ruler, nullptr);
  const QPointF at = ruler->mapToScene(QPointF(ruler->width() / 2, ruler->height() / 2));
  QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
  QCoreApplication::processEvents();
  const qint64 moved = g.timeline_state()->playhead();
  ASSERT_NE(moved, 30);
  EXPECT_GE(index_of("set_transform(7,30,", ",1.5,"), 0) << sent_text();
  EXPECT_EQ(index_of(fmt::format("set_transform(7,{},", moved)), -1) << sent_text();
}

// Playback restarting at the end of a looped range is the program's own doing:
// "1" typed for a Scale of 150 stays in its box, unsent, however often the
// loop comes round, and Enter after "50" sends the one edit meant.
TEST_F(TypedValues, ALoopRestartLeavesWhatIsBeingTypedInItsBox) {
  UiGlobals& g = shell.globals();
  TimelineState* t = g.timeline_state();
  t->set_loop_enabled(true);
  t->set_in_point(0);
  t->set_out_point(3);  // a tenth of a second: the loop comes round quickly
  int restarts = 0;
  qint64 last = t->playhead();
  QObject::connect(t, &TimelineState::playhead_changed, [&] {
    if (t->playhead() < last) ++restarts;
    last = t->playhead();
  });
  window()->contentItem()->forceActiveFocus();
  QTest::keyClick(window(), Qt::Key_Space);
  ASSERT_TRUE(t->playing());
  commands->sent.clear();
  QQuickItem* input = item("scale_slider", "value_input");
  ASSERT_NE(input, nullptr);
  type_into(input, "1");
  // The sound device plays on, which moves the playback clock past the
  // range's end, again and again.
  const int before = restarts;
  for (int i = 0; i < 300 && restarts < before + 2; ++i) {
    host.pull(2 * 1600);
    QTest::qWait(10);
  }
  ASSERT_GE(restarts, before + 2) << "the loop did not come round";
  EXPECT_EQ(sent_starting("set_transform("), std::vector<std::string>{}) << sent_text();
  EXPECT_TRUE(input->hasActiveFocus());
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("1"));
  QTest::keyClick(window(), '5');
  QTest::keyClick(window(), '0');
  QTest::keyClick(window(), Qt::Key_Return);
  const auto edits = sent_starting("set_transform(");
  ASSERT_EQ(edits.size(), 1u) << sent_text();
  EXPECT_NE(edits[0].find(",1.5,"), std::string::npos) << edits[0];
  t->set_playing(false);
}

// A value typed while another project opens belongs to the project it was
// typed for: the new project, as the program posts it, holds a clip with the
// same id, and nothing typed reaches it, neither as it arrives nor when its
// resets run or the box lets the keys go.
TEST_F(TypedValues, ANewProjectGetsNothingTypedForTheOneItReplaced) {
  UiGlobals& g = shell.globals();
  const std::shared_ptr<preview_worker::UiPort> port = startup::ui_port(g, nullptr, nullptr);
  for (const Field& f : kFields) {
    show();
    select("7", "3");
    commands->sent.clear();
    QQuickItem* input = item(f.name, f.inner);
    ASSERT_NE(input, nullptr) << f.what;
    type_into(input, f.typed);
    auto next = std::make_shared<preview_worker::ProjectProjection>();
    next->project = two_clips_project(Shown{});
    next->new_session = true;
    ASSERT_EQ(port->publish_projection(next), std::nullopt);
    ASSERT_EQ(port->bump_session_epoch(), std::nullopt);
    // The projection is posted to the UI thread: a loaded machine may take
    // more than a few milliseconds to run it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.timeline_state()->selected_clip().isEmpty(); }, 5000)) << f.what;
    g.app_state()->request_focus();
    QCoreApplication::processEvents();
    EXPECT_EQ(sent_starting(f.command), std::vector<std::string>{}) << f.what << ": " << sent_text();
  }
}

// Ctrl+Z in a box first undoes the box's own typing; once the box shows its
// value again Ctrl+Z undoes the project. Ctrl+Shift+Z there redoes the box's
// own typing first, and while the box holds it again stays the box's: the
// project's step waits for the toolbar or for the keys outside the box.
TEST_F(TypedValues, HistoryKeysInABoxBackAtItsValueReachTheProject) {
  struct Box {
    const char* what;
    const char* name;
    const char* inner;
  };
  const Box boxes[] = {
      {"the Rotation box", "plane_rotation_slider", "value_input"},
      {"a spacing field", "letter_spacing_field", "number_input"},
      {"the font size box", "font_size_input", nullptr},
  };
  for (const Box& b : boxes) {
    for (const bool redo : {false, true}) {
      show();
      select("7", "3");
      QQuickItem* input = item(b.name, b.inner);
      ASSERT_NE(input, nullptr) << b.what;
      const QString shown = input->property("text").toString();
      commands->sent.clear();
      type_into(input, "45");
      const Qt::KeyboardModifiers keys = redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
      QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
      for (int i = 0; i < 2; ++i) QTest::keyClick(window(), Qt::Key_Z, keys);
      const std::string where = std::string(b.what) + (redo ? ", redo" : ", undo") + ": " + sent_text();
      EXPECT_EQ(input->property("text").toString(), redo ? QString("45") : shown) << where;
      const auto history = std::count(commands->sent.begin(), commands->sent.end(), redo ? "redo()" : "undo()");
      if (redo) {
        EXPECT_EQ(history, 0) << where;
      } else {
        EXPECT_GE(history, 1) << where;
      }
      EXPECT_EQ(sent_starting("set_"), std::vector<std::string>{}) << where;
      // The typing put back is dropped, as Escape drops it.
      if (redo) QTest::keyClick(window(), Qt::Key_Escape);
    }
  }
}


// Whatever sends a command, what is typed goes out first, to its clip: the
// paths that once went around the list of commands that sent it, each with a
// value typed in the text box, in a transform box and in an effect's box.
TEST_F(TypedValues, EveryCommandSendsWhatIsTypedFirst) {
  shell.globals().timeline_state()->set_playhead(150);
  struct Typed {
    const char* what;
    const char* clip;
    const char* track;
    const char* name;
    const char* inner;
    const char* typed;
    const char* command;
    const char* part;
    const char* diamond;  // the Scale row of the pane this field is in
  };
  const Typed fields[] = {
      {"the text box", "7", "3", "content_input", nullptr, "bye", "set_generator(7,", "text:bye:", "scale_slider"},
      {"a transform box", "7", "3", "scale_slider", "value_input", "150", "set_transform(7,", ",1.5,",
       "scale_slider"},
      {"an effect's box", "9", "4", "EffectsList", "value_input", "0.25", "set_effect_param(9,0,glitch,amount,0.25)",
       "", "transform_scale"},
  };
  UiGlobals& g = shell.globals();
  g.export_state()->set_destination(QString::fromStdString((dir / "out.mp4").string()));
  g.assistant_state()->apply_plan_handler.set([this] { commands->sent.push_back("apply_plan()"); });

  struct Path {
    const char* what;
    // Runs the path for a field; the line the command leaves.
    std::function<std::string(const Typed&)> run;
  };
  const Path paths[] = {
      {"Export",
       [&](const Typed&) {
         click(item("top_bar_export_button"));
         click(item("ExportStartButton"));
         return std::string("export(");
       }},
      {"the toolbar's Undo",
       [&](const Typed&) {
         click(item("toolbar_undo"));
         return std::string("undo()");
       }},
      {"the toolbar's Redo",
       [&](const Typed&) {
         click(item("toolbar_redo"));
         return std::string("redo()");
       }},
      {"the plan's Apply",
       [&](const Typed&) {
         g.assistant_state()->set_plan_actions({QStringLiteral("Trim the intro")});
         g.assistant_state()->set_plan_pending(true);
         QCoreApplication::processEvents();
         click(item("plan_apply_touch"));
         return std::string("apply_plan()");
       }},
      {"the keyframe diamond",
       [&](const Typed& f) {
         click(item(f.diamond, "diamond_touch"));
         return fmt::format("set_param_keyframe({},", f.clip);
       }},
      // Nothing follows: the typed value must go out as the editor goes.
      {"the preview's expand control",
       [&](const Typed&) {
         // The offscreen window is narrower than the editor's side panels:
         // the assistant makes room for the preview's control.
         g.app_state()->set_assistant_visible(false);
         QCoreApplication::processEvents();
         click(item("expand_area"));
         EXPECT_TRUE(g.app_state()->preview_expanded());
         g.app_state()->set_assistant_visible(true);
         return std::string();
       }},
  };
  for (const Path& path : paths) {
    for (const Typed& f : fields) {
      g.app_state()->set_preview_expanded(false);
      g.app_state()->set_show_export_dialog(false);
      g.assistant_state()->set_plan_pending(false);
      g.export_state()->reset_job();
      show(Shown{});
      select(f.clip, f.track);
      commands->sent.clear();
      QQuickItem* input = item(f.name, f.inner);
      ASSERT_NE(input, nullptr) << f.what;
      type_into(input, f.typed);
      const std::string command = path.run(f);
      const std::string where = std::string(path.what) + ", " + f.what + ": " + sent_text();
      if (std::string(path.what) == "the keyframe diamond" && std::string(f.name) == "scale_slider") {
        // The typed scale is the keyframe's value, in that one edit.
        EXPECT_EQ(sent_starting("set_transform("), std::vector<std::string>{}) << where;
        EXPECT_EQ(sent_starting("set_param_keyframe("), std::vector<std::string>{
                                                            "set_param_keyframe(7,Scale,150,1.5,linear)"})
            << where;
        continue;
      }
      const long edit = index_of(f.command, f.part);
      EXPECT_GE(edit, 0) << where;
      if (edit < 0) continue;
      if (!command.empty()) {
        EXPECT_GT(index_of(command), edit) << where;
      }
      // Sent once: nothing of it goes out again after the command.
      EXPECT_EQ(std::count_if(commands->sent.begin(), commands->sent.end(),
                              [&](const std::string& l) { return l.rfind(f.command, 0) == 0; }),
                1)
          << where;
    }
  }
}

// A pane's control clicked while a value typed in a box of the same record is
// not sent yet: the typed value goes out first and the control's command is
// built from what it sent, so the clip ends with both (the flips carry the
// crop; Fit and Fill are sized by the program from the clip it holds then).
TEST_F(TypedValues, ControlsBuildOnTheValueTypedInTheirRecord) {
  struct Case {
    const char* what;
    const char* row;  // the box typed into
    const char* typed;
    const char* control;
    const char* prefix;              // the lines compared
    std::vector<std::string> sent;  // in order
  };
  const Case cases[] = {
      {"Flip H after a crop edge", "crop_left", "20", "flip_h", "set_clip_crop(",
       {"set_clip_crop(9,0.2,0,0.8,1,false,false)", "set_clip_crop(9,0.2,0,0.8,1,true,false)"}},
      {"Flip V after a crop edge", "crop_left", "20", "flip_v", "set_clip_crop(",
       {"set_clip_crop(9,0.2,0,0.8,1,false,false)", "set_clip_crop(9,0.2,0,0.8,1,false,true)"}},
      {"Fit after a rotation", "transform_rotation", "30", "fit_chip", "",
       {"set_transform(9,0,0,0,0.5,0.5,1,30,1)", "fit_fill(9,false,0)"}},
      {"Fill after a rotation", "transform_rotation", "30", "fill_chip", "",
       {"set_transform(9,0,0,0,0.5,0.5,1,30,1)", "fit_fill(9,true,0)"}},
  };
  for (const Case& c : cases) {
    show();
    select("9", "4");
    commands->sent.clear();
    QQuickItem* input = item(c.row, "value_input");
    ASSERT_NE(input, nullptr) << c.what;
    reveal(input);
    type_into(input, c.typed);
    click(item(c.control));
    std::vector<std::string> lines = sent_starting(c.prefix);
    std::erase_if(lines, [](const std::string& l) { return l.rfind("request_frame(", 0) == 0; });
    EXPECT_EQ(lines, c.sent) << c.what << ": " << sent_text();
    // The box then losing the focus sends nothing more.
    const std::size_t count = commands->sent.size();
    shell.globals().app_state()->request_focus();
    QTest::qWait(20);
    EXPECT_EQ(commands->sent.size(), count) << c.what << ": " << sent_text();
  }
}

// An effect's value typed, then a version whose chain has another length
// (its rows are made again): the value goes to the effect it was typed for.
TEST_F(TypedValues, RowsMadeAgainSendTheEffectValueTyped) {
  select("9", "4");
  commands->sent.clear();
  QQuickItem* input = item("EffectsList", "value_input");
  ASSERT_NE(input, nullptr);
  type_into(input, "0.25");
  Shown two;
  two.effects = 2;
  show(two);
  QTest::qWait(20);
  EXPECT_EQ(sent_starting("set_effect_param("), std::vector<std::string>{"set_effect_param(9,0,glitch,amount,0.25)"})
      << sent_text();
}

// Until the clip's next version comes in, a command or a drag the inspector
// starts begins from what it last sent for the clip: the clip holds "hi",
// "bye" is typed, and the versions come in order only after every click.
TEST_F(TypedValues, EditsBeforeTheVersionBuildOnWhatWasSent) {
  shell.globals().timeline_state()->set_playhead(150);
  UiGlobals& g = shell.globals();
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> sent;  // set_generator and set_transform lines, in order
    std::vector<Shown> versions;    // what the program then reports, in order
  };
  auto type_bye = [&] { type_into(item("content_input"), "bye"); };
  Shown bye;
  bye.text = "bye";
  Shown bye_bold = bye;
  bye_bold.bold = true;
  Shown bye_bold_italic = bye_bold;
  bye_bold_italic.italic = true;
  Shown scaled;
  scaled.scale = 1.5f;
  const Case cases[] = {
      {"B then I",
       [&] {
         type_bye();
         click(item("bold_box"));
         click(item("italic_box"));
       },
       {"set_generator(7,text:bye:size=90:bold)", "set_generator(7,text:bye:size=90:bold:italic)"},
       {bye_bold, bye_bold_italic}},
      {"commit then B",
       [&] {
         type_bye();
         g.app_state()->commit_typed_values();
         click(item("bold_box"));
       },
       {"set_generator(7,text:bye:size=90)", "set_generator(7,text:bye:size=90:bold)"},
       {bye, bye_bold}},
      {"focus leaves then B",
       [&] {
         type_bye();
         g.app_state()->request_focus();
         QCoreApplication::processEvents();
         click(item("bold_box"));
       },
       {"set_generator(7,text:bye:size=90)", "set_generator(7,text:bye:size=90:bold)"},
       {bye, bye_bold}},
      {"typed Scale then a Rotation drag",
       [&] {
         type_into(item("scale_slider", "value_input"), "150");
         QQuickItem* track = item("plane_rotation_slider", "track_touch");
         ASSERT_NE(track, nullptr);
         reveal(track);
         const QPoint from = track->mapToScene(QPointF(track->width() * 0.25, 14)).toPoint();
         QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
         QTest::mouseMove(window(), from + QPoint(20, 0));
         QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(20, 0));
         QCoreApplication::processEvents();
       },
       {},
       {scaled}},
  };
  for (const Case& c : cases) {
    show(Shown{});
    select("7", "3");
    commands->sent.clear();
    c.run();
    if (c.sent.empty()) {
      // Every transform sent, live or committed, carries the typed scale.
      const auto transforms = sent_starting("set_transform(7,");
      EXPECT_EQ(transforms.size(), 2u) << c.what << ": " << sent_text();
      for (const std::string& line : commands->sent) {
        if (line.find("transform(7,") == std::string::npos) continue;
        EXPECT_NE(line.find(",1.5,"), std::string::npos) << c.what << ": " << line << " in " << sent_text();
      }
    } else {
      EXPECT_EQ(sent_starting("set_generator("), c.sent) << c.what << ": " << sent_text();
    }
    for (const Shown& v : c.versions) show(v);
    // Once the versions are in, the next click builds on the last of them.
    commands->sent.clear();
    click(item("underline_box"));
    const Shown& last = c.versions.back();
    const std::string expected = fmt::format("set_generator(7,text:{}:size=90{}{}:underline)", last.text,
                                             last.bold ? ":bold" : "", last.italic ? ":italic" : "");
    EXPECT_EQ(sent_starting("set_generator("), std::vector<std::string>{expected}) << c.what << ": " << sent_text();
  }
}


// The numbers a recorded edit carries, after its clip id.
std::vector<double> numbers_of(const std::string& line) {
  std::vector<double> out;
  std::size_t at = line.find(',');
  while (at != std::string::npos) {
    out.push_back(std::stod(line.substr(at + 1)));
    at = line.find(',', at + 1);
  }
  return out;
}
// set_transform's numbers: tick, position x and y, anchor x and y, scale,
// rotation, opacity.
enum TransformField { kTick, kPositionX, kPositionY, kAnchorX, kAnchorY, kScale, kRotation, kOpacity };

// Up and Down in a value box step what it holds (the number typed, else its
// value) and send it once, at the key's release; Left and Right at the ends
// of its text stay in it. None of these keys reaches the canvas nudge, which
// would send the clip's transform as it stood before the typed value.
TEST_F(TypedValues, ArrowKeysInABoxStayInIt) {
  UiGlobals& g = shell.globals();
  struct Case {
    const char* what;
    const char* name;
    const char* inner;
    const char* typed;  // "" for none
    std::vector<int> keys;
    const char* command;  // the edit expected for each Up or Down
    int field;            // of set_transform, or -1
    double value;         // that field's value in the last edit, or the size sent
  };
  const Case cases[] = {
      {"Up after a rotation", "plane_rotation_slider", "value_input", "45", {Qt::Key_Up}, "set_transform(", kRotation,
       46},
      {"Up after a scale", "scale_slider", "value_input", "150", {Qt::Key_Up}, "set_transform(", kScale, 1.51},
      {"Down with nothing typed", "plane_rotation_slider", "value_input", "", {Qt::Key_Down}, "set_transform(",
       kRotation, -1},
      {"Up twice, then Left at the start", "plane_rotation_slider", "value_input", "45",
       {Qt::Key_Up, Qt::Key_Up, Qt::Key_Home, Qt::Key_Left}, "set_transform(", kRotation, 47},
      {"Up in a position field", "position_row", "number_input", "45", {Qt::Key_Up}, "set_transform(", kPositionX,
       46},
      {"Up in the font size box", "font_size_input", nullptr, "45", {Qt::Key_Up}, "set_generator(", -1, 46},
  };
  for (const Case& c : cases) {
    show();
    select("7", "3");
    g.timeline_state()->set_playhead(30);
    QCoreApplication::processEvents();
    commands->sent.clear();
    QQuickItem* input = item(c.name, c.inner);
    ASSERT_NE(input, nullptr) << c.what;
    reveal(input);
    if (*c.typed) {
      type_into(input, c.typed);
    } else {
      input->forceActiveFocus();
    }
    for (int key : c.keys) QTest::keyClick(window(), static_cast<Qt::Key>(key));
    // Right at the end of the text, and the keys leaving the box, send
    // nothing more.
    QTest::keyClick(window(), Qt::Key_End);
    QTest::keyClick(window(), Qt::Key_Right);
    g.app_state()->request_focus();
    QCoreApplication::processEvents();
    const std::string where = std::string(c.what) + ": " + sent_text();
    EXPECT_EQ(g.timeline_state()->playhead(), 30) << where;
    const auto steps = std::count_if(c.keys.begin(), c.keys.end(), [](int k) { return k == Qt::Key_Up || k == Qt::Key_Down; });
    const std::vector<std::string> edits = sent_starting("set_");
    ASSERT_EQ(edits.size(), static_cast<std::size_t>(steps)) << where;
    for (const std::string& line : edits) EXPECT_EQ(line.rfind(c.command, 0), 0u) << where;
    if (c.field < 0) {
      EXPECT_EQ(edits.back(), fmt::format("set_generator(7,text:hi:size={:g})", c.value)) << where;
      continue;
    }
    const std::vector<double> n = numbers_of(edits.back());
    ASSERT_EQ(n.size(), 8u) << where;
    const double canvas = g.session()->project().value("timeline").toMap().value("canvas_width").toDouble();
    const double expected = c.field == kPositionX ? c.value / canvas : c.value;
    EXPECT_NEAR(n[c.field], expected, 1e-5) << where;
    EXPECT_NEAR(n[kPositionY], 0, 1e-9) << where << ": not nudged";
  }
}

// Keys typed into the assistant's composer while a request runs stay in it,
// for the next request: none reaches the editor's one-key shortcuts (a
// marker, deleting the selected title, playback, in and out, a nudge).
TEST_F(TypedValues, TheComposerKeepsWhatIsTypedWhileARequestRuns) {
  UiGlobals& g = shell.globals();
  select("7", "3");
  g.assistant_state()->set_busy(true);
  QCoreApplication::processEvents();
  commands->sent.clear();
  QQuickItem* input = item("assistant_composer_input");
  ASSERT_NE(input, nullptr);
  input->forceActiveFocus();
  ASSERT_TRUE(input->hasActiveFocus());
  QTest::keyClick(window(), 'm');
  for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Space, Qt::Key_L, Qt::Key_I, Qt::Key_O, Qt::Key_Up, Qt::Key_Down,
                      Qt::Key_Left, Qt::Key_Return}) {
    QTest::keyClick(window(), key);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(g.assistant_state()->prompt_text(), QStringLiteral(" lio"));
  EXPECT_EQ(g.timeline_state()->selected_clip(), QStringLiteral("7"));
  EXPECT_FALSE(g.timeline_state()->playing());
  EXPECT_EQ(g.timeline_state()->in_point(), -1);
  EXPECT_EQ(g.timeline_state()->out_point(), -1);
  EXPECT_EQ(sent_starting("add_marker("), std::vector<std::string>{}) << sent_text();
  EXPECT_EQ(sent_starting("delete_clips("), std::vector<std::string>{}) << sent_text();
  EXPECT_EQ(sent_starting("set_"), std::vector<std::string>{}) << sent_text();
  EXPECT_TRUE(input->hasActiveFocus());
  g.assistant_state()->set_busy(false);
}

// Escape in a box that holds typing puts the clip's value back and sends
// nothing; the next Escape clears the selection, still sending nothing.
TEST_F(TypedValues, EscapeDropsWhatIsTyped) {
  struct Box {
    const char* what;
    const char* name;
    const char* inner;
    const char* typed;
  };
  const Box boxes[] = {
      {"the Rotation box", "plane_rotation_slider", "value_input", "77"},
      {"a spacing field", "letter_spacing_field", "number_input", "7"},
      {"the font size box", "font_size_input", nullptr, "77"},
      {"the text box", "content_input", nullptr, "bye"},
  };
  UiGlobals& g = shell.globals();
  for (const Box& b : boxes) {
    Shown rotated;
    rotated.rotation = 55;
    show(rotated);
    select("7", "3");
    // The box goes with the pane when the selection is cleared.
    const QPointer<QQuickItem> input = item(b.name, b.inner);
    ASSERT_NE(input, nullptr) << b.what;
    reveal(input);
    const QString shown = input->property("text").toString();
    commands->sent.clear();
    type_into(input, b.typed);
    QTest::keyClick(window(), Qt::Key_Escape);
    const std::string where = std::string(b.what) + ": " + sent_text();
    ASSERT_TRUE(input) << where;
    EXPECT_EQ(input->property("text").toString(), shown) << where;
    EXPECT_EQ(g.timeline_state()->selected_clip(), QStringLiteral("7")) << where;
    QTest::keyClick(window(), Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_EQ(g.timeline_state()->selected_clip(), QString()) << where;
    EXPECT_EQ(sent_starting("set_"), std::vector<std::string>{}) << where;
  }
}

// A value the user types is sent when it differs from the clip's, though it
// reads as the rounded value the box showed.
TEST_F(TypedValues, TypingTheRoundedValueShownSendsIt) {
  struct Case {
    const char* what;
    Shown shown;
    const char* name;
    const char* inner;
    const char* typed;
    int field;  // of set_transform, or -1 for the size sent
    double value;
  };
  Shown nearly_whole;
  nearly_whole.scale = 0.996f;
  Shown off_centre;
  off_centre.position_x = 0.0001f;
  Shown odd_size;
  odd_size.size = 47.6f;
  const Case cases[] = {
      {"99.6 % as 100", nearly_whole, "scale_slider", "value_input", "100", kScale, 1},
      {"a fraction of a pixel as 0", off_centre, "field_x", "number_input", "0", kPositionX, 0},
      {"size 47.6 as 48", odd_size, "font_size_input", nullptr, "48", -1, 48},
  };
  for (const Case& c : cases) {
    show(c.shown);
    select("7", "3");
    QQuickItem* input = item(c.name, c.inner);
    ASSERT_NE(input, nullptr) << c.what;
    reveal(input);
    ASSERT_EQ(input->property("text").toString(), QString::fromUtf8(c.typed)) << c.what << ": the box rounds";
    commands->sent.clear();
    type_into(input, c.typed);
    QTest::keyClick(window(), Qt::Key_Return);
    QCoreApplication::processEvents();
    const std::vector<std::string> edits = sent_starting("set_");
    ASSERT_EQ(edits.size(), 1u) << c.what << ": " << sent_text();
    if (c.field < 0) {
      EXPECT_EQ(edits[0], fmt::format("set_generator(7,text:hi:size={:g})", c.value)) << c.what;
      continue;
    }
    const std::vector<double> n = numbers_of(edits[0]);
    ASSERT_EQ(n.size(), 8u) << edits[0];
    EXPECT_NEAR(n[c.field], c.value, 1e-6) << c.what << ": " << edits[0];
  }
}

// A gesture begun before the version that holds a typed value builds on what
// was sent: a scale typed and not entered, then at once a drag on the canvas
// (the title's anchor at the centre, the solid moved by a press off it), or
// entered and then two nudges, end with the typed scale in every edit they
// send; the second nudge moves what the first sent.
TEST_F(TypedValues, GesturesBeforeTheVersionBuildOnWhatWasSent) {
  UiGlobals& g = shell.globals();
  // A left-button drag on the preview, from `offset` off the canvas's centre.
  auto flick = [&](QPointF offset) {
    QQuickItem* canvas = item("preview_canvas_area");
    ASSERT_NE(canvas, nullptr);
    ASSERT_GT(canvas->width(), 100);
    const QPoint from = canvas->mapToScene(QPointF(canvas->width() / 2, canvas->height() / 2) + offset).toPoint();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(window(), from + QPoint(12, 0));
    QTest::mouseMove(window(), from + QPoint(25, 0));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(25, 0));
  };
  auto nudge_twice = [&] {
    QTest::keyClick(window(), Qt::Key_Return);
    g.app_state()->request_focus();
    QCoreApplication::processEvents();
    QTest::keyClick(window(), Qt::Key_Right);
    QTest::keyClick(window(), Qt::Key_Right);
  };
  struct Case {
    const char* what;
    const char* clip;
    const char* track;
    const char* box;
    std::function<void()> gesture;
    std::size_t edits;
  };
  const Case cases[] = {
      {"the title's anchor dragged", "7", "3", "scale_slider", [&] { flick({0, 0}); }, 2},
      {"the solid moved", "9", "4", "transform_scale", [&] { flick({20, 5}); }, 2},
      {"the title nudged twice", "7", "3", "scale_slider", nudge_twice, 3},
      {"the solid nudged twice", "9", "4", "transform_scale", nudge_twice, 3},
  };
  // The offscreen window is narrower than the editor's side panels: the
  // assistant and the inspector make room for the preview.
  g.app_state()->set_assistant_visible(false);
  item("main_content_root")->setProperty("inspector_panel_width", 250);
  const double canvas = g.session()->project().value("timeline").toMap().value("canvas_width").toDouble();
  for (const Case& c : cases) {
    show();
    select(c.clip, c.track);
    commands->sent.clear();
    type_into(item(c.box, "value_input"), "120");
    c.gesture();
    QCoreApplication::processEvents();
    const std::vector<std::string> edits = sent_starting(fmt::format("set_transform({},", c.clip));
    ASSERT_EQ(edits.size(), c.edits) << c.what << ": " << sent_text();
    for (const std::string& line : edits) EXPECT_NEAR(numbers_of(line)[kScale], 1.2, 1e-6) << c.what << ": " << line;
    const double moved = numbers_of(edits.back())[kPositionX];
    EXPECT_GT(moved, 0) << c.what << ": " << sent_text();
    if (c.edits == 3) {
      EXPECT_NEAR(moved, 2 / canvas, 1e-6) << c.what << ": " << sent_text();
    }
  }
  g.app_state()->set_assistant_visible(true);
}

// A keyframe arrow clicked while a value is typed: the value goes out at the
// tick it was typed for, and only then does the playhead jump.
TEST_F(TypedValues, AKeyframeArrowSendsWhatIsTypedWhereItWasTyped) {
  UiGlobals& g = shell.globals();
  for (const bool playing : {false, true}) {
    Shown keyed;
    keyed.scale_keys = true;
    show(keyed);
    select("7", "3");
    g.timeline_state()->set_playhead(100);
    QCoreApplication::processEvents();
    commands->sent.clear();
    type_into(item("scale_slider", "value_input"), "170");
    if (playing) {
      // Playback runs on while the value is typed; the arrow is clicked at
      // whatever tick it has reached.
      g.timeline_state()->set_playing(true);
      QTest::qWait(30);
    }
    const qint64 typed_at = g.timeline_state()->playhead();
    click(item("scale_slider", "next_keyframe"));
    g.timeline_state()->set_playing(false);
    const std::string where = std::string(playing ? "playing: " : "paused: ") + sent_text();
    EXPECT_EQ(sent_starting("set_transform(7,200,"), std::vector<std::string>{}) << where;
    const std::vector<std::string> edits = sent_starting("set_transform(");
    ASSERT_EQ(edits.size(), 1u) << where;
    EXPECT_GE(numbers_of(edits[0])[kTick], 100) << where;
    EXPECT_LE(numbers_of(edits[0])[kTick], typed_at + 30) << where;
    EXPECT_NEAR(numbers_of(edits[0])[kScale], 1.7, 1e-6) << where;
  }
}

}  // namespace
}  // namespace vantrel_ui
