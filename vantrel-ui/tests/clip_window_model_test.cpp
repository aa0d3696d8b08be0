// A lane's clips near the view: rows come and go as the window moves, rows
// that stay keep their place, pinned clips stay wherever they are, and the
// source's own changes (a clip moved out of view, removed, added) follow.

#include "qt_app.hpp"

#include "vantrel_ui/clip_window_model.hpp"
#include "vantrel_ui/row_model.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace vantrel_ui {
namespace {

QVariantMap clip(const QString& id, int start, int duration) {
  return {{"id", id}, {"name", "Clip " + id}, {"base_start", start}, {"duration", duration}};
}

class ClipWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    // Ten 90-tick clips, 100 ticks apart: 0, 100, ... 900.
    QVariantList rows;
    for (int i = 0; i < 10; ++i) rows << clip(QString::number(i), i * 100, 90);
    source.sync(rows);
    window.set_source(QVariant::fromValue(static_cast<QObject*>(&source)));
    // At 1 px per tick a 100-px view spans 100 ticks: the window is the view
    // and 100 ticks either side.
    window.set_zoom(1.0);
    window.set_view_width(100.0);
  }
  QStringList ids() const { return window.keys(); }

  RowModel source;
  ClipWindowModel window;
  QAbstractItemModelTester tester{&window, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(ClipWindow, ShowsTheClipsThatMeetTheWindowIncludingPartlyCoveredOnes) {
  // Window -100 .. 200: clip 2 starts on the right edge.
  EXPECT_EQ(window.first_tick(), -100.0);
  EXPECT_EQ(window.last_tick(), 200.0);
  EXPECT_EQ(ids(), (QStringList{"0", "1", "2"}));
  // Every field of the source reads through.
  const QHash<int, QByteArray> roles = window.roleNames();
  EXPECT_EQ(window.data(window.index(1), roles.key("name")).toString(), "Clip 1");
  EXPECT_EQ(window.data(window.index(2), roles.key("base_start")).toInt(), 200);
}

TEST_F(ClipWindow, ScrollingBringsClipsInAndLetsFarOnesGoKeepingTheRest) {
  QSignalSpy inserted(&window, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&window, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&window, &QAbstractItemModel::modelReset);
  window.set_scroll_x(-20.0);  // within the slack: nothing moves
  EXPECT_EQ(ids(), (QStringList{"0", "1", "2"}));
  EXPECT_EQ(inserted.count(), 0);
  window.set_scroll_x(-450.0);  // view 450 .. 550, window 350 .. 650
  EXPECT_EQ(ids(), (QStringList{"3", "4", "5", "6"}));
  EXPECT_EQ(reset.count(), 0);
  window.set_scroll_x(-500.0);  // right margin 50 < 75: window 400 .. 700
  EXPECT_EQ(ids(), (QStringList{"3", "4", "5", "6", "7"}));
  // Only the new clip was inserted; the others kept their rows.
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_GE(removed.count(), 1);
}

TEST_F(ClipWindow, PinnedClipsStayOutsideTheWindow) {
  window.set_pinned({"1"});  // being dragged
  window.set_scroll_x(-800.0);
  EXPECT_EQ(ids(), (QStringList{"1", "7", "8", "9"}));
  window.set_pinned({""});  // released
  EXPECT_EQ(ids(), (QStringList{"7", "8", "9"}));
}

TEST_F(ClipWindow, FollowsTheSourceMovesAdditionsAndRemovals) {
  QSignalSpy changed(&window, &QAbstractItemModel::dataChanged);
  QVariantList rows;
  for (int i = 0; i < 10; ++i) rows << clip(QString::number(i), i * 100, 90);
  // Clip 1 moves far away, clip 9 moves into view, clip 0 is renamed, a new
  // clip lands in view and clip 2 is removed.
  rows[1] = clip("1", 5000, 90);
  rows[9] = clip("9", 150, 20);
  rows[0] = QVariantMap{{"id", "0"}, {"name", "Renamed"}, {"base_start", 0}, {"duration", 90}};
  rows.removeAt(2);
  rows.insert(1, clip("new", 50, 10));
  source.sync(rows);
  EXPECT_EQ(ids(), (QStringList{"0", "new", "9"}));
  EXPECT_GE(changed.count(), 1);
  const int name = window.roleNames().key("name");
  EXPECT_EQ(window.data(window.index(0), name).toString(), "Renamed");
}

TEST_F(ClipWindow, WithoutAViewEveryClipIsShown) {
  window.set_view_width(0.0);
  EXPECT_EQ(window.count(), 10);
  window.set_source(QVariant());
  EXPECT_EQ(window.count(), 0);
}

}  // namespace
}  // namespace vantrel_ui
