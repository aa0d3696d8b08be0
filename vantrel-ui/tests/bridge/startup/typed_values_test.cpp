// What is typed in the inspector and not sent yet reaches the project before
// a project command reads or replaces it: the real main window with the
// program's own handlers, the preview worker's commands recorded in the order
// they go out, and the dialogs answered by the test. The field keeps the
// keyboard focus while the shortcut or the close control runs, as it does for
// a user.

#include "installed_shell.hpp"

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/projection/session_rows.hpp"

#include <vantrel_common/channel.hpp>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;
namespace vm = vantrel_models;

// One text clip (id 7, "hi" at size 90) on a text track, through the
// projection the program uses.
projection::ProjectRows one_text_clip() {
  vm::Project p;
  p.id = 1;
  p.timeline.frame_rate = {30, 1};
  vm::Track t;
  t.id = vm::TrackId{3};
  t.kind = vm::TrackKind::Text;
  vm::Clip c;
  c.id = vm::ClipId{7};
  vm::TextStyle style;
  style.size = 90;
  c.content = vm::ClipSource::Generated{vm::Generator{vm::Generator::Text{"hi", style}}};
  c.timeline = {{0, {30, 1}}, {300, {30, 1}}};
  t.clips.insert(c);
  p.timeline.clip_index[c.id] = t.id;
  p.timeline.order.push_back(t.id);
  p.timeline.tracks[t.id] = t;
  return projection::to_session_record(p, {}, {});
}

class TypedValues : public testing::InstalledShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(install_shell("typed-values"));

    UiGlobals& g = shell.globals();
    handlers::SessionFacts facts;
    facts.has_path = true;
    facts.file_stem = "trip";
    facts.path = (dir / "trip.vantrel").string();
    handlers::apply_projection(*g.session(), one_text_clip(), facts, {});
    g.app_state()->set_show_home(false);
    g.timeline_state()->set_selected_clips({QStringLiteral("7")});
    g.timeline_state()->set_selected_track("3");
    g.timeline_state()->set_selected_clip("7");

    QQuickWindow* w = shell.window->window();
    w->resize(1600, 1000);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->requestActivate();
    QTest::qWait(50);
  }

  QQuickWindow* window() { return shell.window->window(); }
  // The first item named `name` in the window's item tree (under it, the
  // first named `inner`).
  static QQuickItem* named(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
      if (QQuickItem* found = named(child, name)) return found;
    }
    return nullptr;
  }
  QQuickItem* item(const char* name, const char* inner = nullptr) {
    QQuickItem* found = named(window()->contentItem(), QString::fromUtf8(name));
    return found && inner ? named(found, QString::fromUtf8(inner)) : found;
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

}  // namespace
}  // namespace vantrel_ui
