// The main window at 1280 x 800: where the home host and the editor page's
// panels land, checked on the rendered window and on the items' geometry.

#include "qt_app.hpp"

#include "vantrel_ui/bridge/base/main_window.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

struct Rect {
  double x, y, w, h;
};

class WindowGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    auto created = MainWindow::create();
    ASSERT_TRUE(created.ok()) << created.error();
    window_ = std::move(created.value());
    window_->window()->resize(1280, 800);
    window_->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->window()));
  }

  // Searches the visual item tree (items made by a Loader are not QObject
  // children of anything).
  static QQuickItem* find(QQuickItem* from, const QString& name) {
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems()) {
      if (QQuickItem* found = find(child, name)) return found;
    }
    return nullptr;
  }
  QQuickItem* item(const char* name) {
    return find(window_->window()->contentItem(), QString::fromLatin1(name));
  }

  Rect rect_of(const char* name) {
    QQuickItem* it = item(name);
    if (!it) return {-1, -1, -1, -1};
    const QPointF p = it->mapToScene(QPointF(0, 0));
    return {p.x(), p.y(), it->width(), it->height()};
  }

  QImage shot(const char* file) {
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QImage image = window_->window()->grabWindow();
    image.save(QStringLiteral(VANTREL_UI_SHOT_DIR "/") + QString::fromLatin1(file));
    return image;
  }

  std::unique_ptr<MainWindow> window_;
};

void expect_rect(const Rect& actual, const Rect& expected, const char* what) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x) << what << " x";
  EXPECT_DOUBLE_EQ(actual.y, expected.y) << what << " y";
  EXPECT_DOUBLE_EQ(actual.w, expected.w) << what << " width";
  EXPECT_DOUBLE_EQ(actual.h, expected.h) << what << " height";
}

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST_F(WindowGeometry, HomeHostFillsTheWindowAndNothingElseExists) {
  const QImage image = shot("home-1280x800.png");
  ASSERT_EQ(image.size(), QSize(1280, 800));
  expect_rect(rect_of("home_screen"), {0, 0, 1280, 800}, "home host");
  EXPECT_EQ(item("editor_workspace"), nullptr);
  EXPECT_EQ(item("editor_shell"), nullptr);
  EXPECT_EQ(item("error_dialog"), nullptr);
  // The empty home host shows the window's background (Dark blue by default).
  const QColor surface = QColor::fromRgba(0xFF12161F);
  for (QPoint p : {QPoint(0, 0), QPoint(640, 400), QPoint(1279, 799)}) {
    EXPECT_EQ(pixel(image, p.x(), p.y()), surface) << p.x() << "," << p.y();
  }
}

TEST_F(WindowGeometry, EmptyEditorPlacesPanelsSplittersAndGaps) {
  AppState::get(*window_)->set_show_home(false);
  const QImage image = shot("editor-1280x800.png");
  ASSERT_EQ(image.size(), QSize(1280, 800));
  EXPECT_EQ(item("home_screen"), nullptr);

  // Row of 1264 px at x 8: library 350, splitter 5, preview absorbs the rest,
  // splitter 5, inspector 350, and with the assistant shown splitter 5 and 350.
  // Body below the 40-px top bar: upper row 800 - 40 - 8 - 5 - 400 = 347 high.
  expect_rect(rect_of("top_bar"), {0, 0, 1280, 40}, "top bar");
  expect_rect(rect_of("library_panel"), {8, 40, 350, 347}, "library");
  expect_rect(rect_of("library_splitter"), {358, 40, 5, 347}, "library splitter");
  expect_rect(rect_of("preview_panel"), {363, 40, 199, 347}, "preview");
  expect_rect(rect_of("inspector_splitter"), {562, 40, 5, 347}, "inspector splitter");
  expect_rect(rect_of("inspector_panel"), {567, 40, 350, 347}, "inspector");
  expect_rect(rect_of("assistant_splitter"), {917, 40, 5, 347}, "assistant splitter");
  expect_rect(rect_of("assistant_panel"), {922, 40, 350, 347}, "assistant");
  expect_rect(rect_of("timeline_splitter"), {8, 387, 1264, 5}, "timeline splitter");
  expect_rect(rect_of("timeline_panel"), {8, 392, 1264, 400}, "timeline");

  // Rendered: panel frames in surface_alt, gaps and splitters at rest in the
  // window's surface colour, the library's tab strip in border colour.
  const QColor surface = QColor::fromRgba(0xFF12161F);
  const QColor frame = QColor::fromRgba(0xFF1A2030);
  const QColor strip = QColor::fromRgba(0xFF222A3A);
  EXPECT_EQ(pixel(image, 4, 200), surface) << "left gap";
  EXPECT_EQ(pixel(image, 1276, 200), surface) << "right gap";
  EXPECT_EQ(pixel(image, 360, 200), surface) << "library splitter";
  EXPECT_EQ(pixel(image, 200, 300), frame) << "library body";
  EXPECT_EQ(pixel(image, 300, 60), strip) << "library tab strip";
  EXPECT_EQ(pixel(image, 700, 300), frame) << "inspector";
  EXPECT_EQ(pixel(image, 640, 796), surface) << "gap below the timeline";

  // Showing the assistant took 355 px from the preview; hiding gives them back.
  AppState::get(*window_)->set_assistant_visible(false);
  shot("editor-no-assistant-1280x800.png");
  expect_rect(rect_of("preview_panel"), {363, 40, 554, 347}, "preview without assistant");
  expect_rect(rect_of("inspector_panel"), {922, 40, 350, 347}, "inspector without assistant");
  EXPECT_EQ(item("assistant_panel_frame"), nullptr);
}

TEST_F(WindowGeometry, ResizingMovesOnlyWhatAbsorbsTheChange) {
  AppState::get(*window_)->set_show_home(false);
  window_->window()->resize(1380, 900);
  shot("editor-1380x900.png");
  expect_rect(rect_of("library_panel"), {8, 40, 350, 447}, "library");
  expect_rect(rect_of("preview_panel"), {363, 40, 299, 447}, "preview");
  expect_rect(rect_of("timeline_splitter"), {8, 487, 1364, 5}, "timeline splitter");
  expect_rect(rect_of("timeline_panel"), {8, 492, 1364, 400}, "timeline");
}

}  // namespace
}  // namespace vantrel_ui
