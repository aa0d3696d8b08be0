// Reaching the UI thread from workers: weak handles upgrade only on their own
// thread and only while their object lives; posting fails once the loop is gone.

#include "../../qt_app.hpp"

#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <atomic>
#include <thread>

// Checks how short-lived worker threads reach objects that belong to the UI thread. The fixture
// ties a loop to a receiver object and gives it to a set of globals; tests take weak handles from
// those, use them on threads joined at once, then pump events so that posted closures run. Two
// further tests build a real main window, one to post while its loop runs and after it returned,
// one to check the window's properties.
Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

// processEvents returns once nothing is pending, so this never waits; later rounds pick up events
// that earlier ones queued.
void drain() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class UiThread : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    receiver = std::make_unique<QObject>();
    loop = UiLoop::create(receiver.get());
    globals = std::make_unique<UiGlobals>();
    globals->set_loop(loop);
  }
  void TearDown() override {
    loop->close();
    drain();
  }
  // Members are destroyed in reverse order, so the receiver, declared first, outlives the globals
  // and the fixture's hold on the loop.
  std::unique_ptr<QObject> receiver;
  std::shared_ptr<UiLoop> loop;
  std::unique_ptr<UiGlobals> globals;
};

TEST_F(UiThread, HandleUpgradesOnlyOnItsOwnThread) {
  WeakHandle<Session> handle = globals->session()->as_weak();
  EXPECT_EQ(handle.upgrade(), globals->session());
  // A non-null start value: the null expected below must have been written by the worker.
  Session* from_worker = reinterpret_cast<Session*>(1);
  std::thread([&] { from_worker = handle.upgrade(); }).join();
  EXPECT_EQ(from_worker, nullptr);
}

TEST_F(UiThread, WorkerPostRunsOnTheUiThread) {
  WeakHandle<ExportState> handle = globals->export_state()->as_weak();
  std::thread::id ran_on;
  bool posted = false;
  std::thread([&] {
    posted = handle
                 .post([&](ExportState& e) {
                   ran_on = std::this_thread::get_id();
                   e.set_frame_counts(3, 4);
                 })
                 .ok();
  }).join();
  EXPECT_TRUE(posted);
  EXPECT_EQ(globals->export_state()->frames_done(), 0);  // not before the loop runs
  // The closure holds references to this test's locals, so it has to run before the test returns.
  drain();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(globals->export_state()->frames_done(), 3);
}

TEST_F(UiThread, ClosurePostedForAGoneGlobalDoesNothing) {
  WeakHandle<Session> handle = globals->session()->as_weak();
  std::atomic<int> ran{0};
  std::thread([&] {
    ASSERT_TRUE(handle.post([&](Session&) { ++ran; }).ok());
  }).join();
  globals.reset();  // the window released its globals before the loop ran
  drain();
  EXPECT_EQ(ran.load(), 0);
  // This upgrade is on the handle's own thread, so null here means the object is gone, not that
  // the thread is wrong.
  EXPECT_EQ(handle.upgrade(), nullptr);
}

TEST_F(UiThread, PostingAfterTheLoopClosedFailsAndNeverRuns) {
  loop->close();
  WeakHandle<PreviewState> handle = globals->preview_state()->as_weak();
  std::atomic<int> ran{0};
  bool ok = true;
  std::string error;
  std::thread([&] {
    auto result = handle.post([&](PreviewState&) { ++ran; });
    ok = result.ok();
    if (!ok) error = result.error();
  }).join();
  drain();
  EXPECT_FALSE(ok);
  // rfind from position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(error.rfind("failed to", 0), 0u) << error;
  EXPECT_EQ(ran.load(), 0);
}

TEST(MainWindowLoop, PostingAfterRunReturnedFails) {
  testing::app();
  auto created = MainWindow::create();
  ASSERT_TRUE(created.ok()) << created.error();
  auto window = std::move(created.value());
  WeakHandle<MainWindow> handle = window->as_weak();
  // A closure posted while the loop runs reaches the window; the loop quits.
  std::atomic<bool> reached{false};
  // The timer fires once run() is processing events. The UI thread then blocks in join(), so post
  // has to return without waiting for its closure.
  QTimer::singleShot(0, [&] {
    std::thread([&] {
      ASSERT_TRUE(handle.post([&](MainWindow&) {
        reached = true;
        QCoreApplication::quit();
      }).ok());
    }).join();
  });
  ASSERT_TRUE(window->run().ok());
  EXPECT_TRUE(reached.load());
  EXPECT_FALSE(window->window()->isVisible());
  bool ok = true;
  std::thread([&] { ok = handle.post([](MainWindow&) {}).ok(); }).join();
  EXPECT_FALSE(ok);
}

TEST(MainWindowLoop, WindowOpensAt1280By800TitledVantrel) {
  testing::app();
  auto created = MainWindow::create();
  ASSERT_TRUE(created.ok()) << created.error();
  QQuickWindow* w = created.value()->window();
  EXPECT_EQ(w->width(), 1280);
  EXPECT_EQ(w->height(), 800);
  EXPECT_EQ(w->title(), "Vantrel");
  EXPECT_FALSE(w->icon().isNull());
  EXPECT_FALSE(w->flags().testFlag(Qt::FramelessWindowHint));
  // The frame is removed by this call, not by create().
  created.value()->apply_window_chrome();
  EXPECT_TRUE(w->flags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace
}  // namespace vantrel_ui
