// The window's keys wait while a command the worker builds from its own
// project (an undo) is on its way, and go on in the order pressed once the
// version that holds it shows.

#include "../../qt_app.hpp"

#include "vantrel_ui/bridge/base/held_keys.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QWindow>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace vantrel_ui {
namespace {

// A window that writes down the keys it is handed: "+Up" pressed, "-Up" let go.
class KeyLog : public QQuickWindow {
 public:
  std::string log;
  std::function<void(int)> on_press;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    write('+', e);
    if (on_press) on_press(e->key());
  }
  void keyReleaseEvent(QKeyEvent* e) override { write('-', e); }

 private:
  void write(char sign, const QKeyEvent* e) {
    log.push_back(sign);
    log.append(QKeySequence(e->key()).toString().toStdString());
    log.push_back(' ');
  }
};

class HeldKeysTest : public ::testing::Test {
 protected:
  // Before the globals and the window of the fixture are made.
  static void SetUpTestSuite() { testing::app(); }
  void press(Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &up);
  }
  // The worker's own command `seq` (an undo) goes out.
  void undo_sent(std::uint64_t seq) {
    app->command_sent(seq);
    app->drop_sent_for(QString());
  }
  void version_of(std::uint64_t done) {
    app->version_in(done);
    g.session()->advance_revision();
  }
  void settle() { QCoreApplication::processEvents(); }

  UiGlobals g;
  AppState* app = g.app_state();
  KeyLog window;
  HeldKeys keys{&window, app};
};

TEST_F(HeldKeysTest, KeysPassWhileNothingIsOnItsWay) {
  app->command_sent(3);  // an edit the panes built: what they sent stands
  press(Qt::Key_Up);
  EXPECT_EQ(window.log, "+Up -Up ");
  EXPECT_FALSE(app->keys_wait());
}

// Up, Up, Up, undo, Up: the Up after the undo waits for the undo's version,
// through a version of an earlier command, and then goes on; so does a key
// pressed after that version and before the held ones went on.
TEST_F(HeldKeysTest, KeysAfterAnUndoWaitForItsVersionAndKeepTheirOrder) {
  press(Qt::Key_Up);
  undo_sent(4);
  ASSERT_TRUE(app->keys_wait());
  press(Qt::Key_Up);
  press(Qt::Key_Down);
  EXPECT_EQ(window.log, "+Up -Up ");
  EXPECT_EQ(keys.held(), 4u);
  version_of(3);
  settle();
  EXPECT_EQ(window.log, "+Up -Up ") << "a version from before the undo let the keys go";
  version_of(4);
  EXPECT_FALSE(app->keys_wait());
  press(Qt::Key_Left);
  EXPECT_EQ(window.log, "+Up -Up ") << "a key jumped the queue";
  settle();
  EXPECT_EQ(window.log, "+Up -Up +Up -Up +Down -Down +Left -Left ");
  EXPECT_EQ(keys.held(), 0u);
  press(Qt::Key_Right);
  EXPECT_EQ(window.log, "+Up -Up +Up -Up +Down -Down +Left -Left +Right -Right ");
}

// A held key that sends another undo holds the keys after it again.
TEST_F(HeldKeysTest, AHeldKeyThatUndoesHoldsTheRest) {
  window.on_press = [&](int key) {
    if (key == Qt::Key_Z) undo_sent(2);
  };
  undo_sent(1);
  press(Qt::Key_Z);
  press(Qt::Key_Up);
  version_of(1);
  settle();
  EXPECT_EQ(window.log, "+Z ");
  EXPECT_TRUE(app->keys_wait());
  version_of(2);
  settle();
  EXPECT_EQ(window.log, "+Z -Z +Up -Up ");
}

// A held key opens a question that takes all input: the keys after it
// reach the window no more, as they would not from the desktop.
TEST_F(HeldKeysTest, KeysAfterAQuestionOpensGoNowhere) {
  QWindow question;
  window.on_press = [&](int key) {
    if (key != Qt::Key_O) return;
    question.setModality(Qt::ApplicationModal);
    question.show();
  };
  undo_sent(1);
  press(Qt::Key_O);
  press(Qt::Key_Up);
  version_of(1);
  settle();
  EXPECT_EQ(window.log, "+O ");
  EXPECT_EQ(keys.held(), 0u);
}

// A worker slow with the commands before the undo (each version seconds
// apart on a long timeline) keeps the keys waiting past the limit, since
// each version shows it is alive; one that falls silent for the limit lets
// them go.
TEST_F(HeldKeysTest, KeysWaitForABusyWorkerAndGoWhenItFallsSilent) {
  using namespace std::chrono_literals;
  app->set_keys_wait_limit(300ms);
  auto wait = [&](std::chrono::milliseconds d) {
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(5ms);
    }
  };
  undo_sent(6);
  press(Qt::Key_Up);
  for (std::uint64_t done = 2; done <= 5; ++done) {
    wait(200ms);
    version_of(done);
  }
  wait(150ms);  // 950 ms since the undo: three limits, none of them silent
  EXPECT_TRUE(app->keys_wait());
  EXPECT_EQ(window.log, "");
  wait(400ms);
  EXPECT_FALSE(app->keys_wait());
  settle();
  EXPECT_EQ(window.log, "+Up -Up ");
}

// A project that replaces the one shown brings no version of the undo: the
// keys go on.
TEST_F(HeldKeysTest, ReplacingTheProjectLetsTheKeysGo) {
  undo_sent(7);
  press(Qt::Key_Up);
  app->drop_typed_values();
  EXPECT_FALSE(app->keys_wait());
  settle();
  EXPECT_EQ(window.log, "+Up -Up ");
}

}  // namespace
}  // namespace vantrel_ui
