// The editor page's top bar as drawn: the product mark, the File button, the
// title, the action buttons and the window controls at the places the bar's
// layout gives them, checked on the rendered window.

#include "qt_app.hpp"

#include "vantrel_ui/bridge/base/main_window.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace vantrel_ui {
namespace {

QQuickItem* find(QQuickItem* from, const QString& name) {
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems()) {
    if (QQuickItem* found = find(child, name)) return found;
  }
  return nullptr;
}

// Pixels of `area` that differ clearly from `background`: where something is drawn.
int drawn_pixels(const QImage& image, const QRect& area, QColor background) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue());
      if (d > 60) ++n;
    }
  }
  return n;
}

int distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

bool near(QColor a, QColor b, int tolerance) { return distance(a, b) <= tolerance; }

TEST(TopBarScreenshot, ControlsWhereTheBarPlacesThem) {
  testing::app();
  auto created = MainWindow::create();
  ASSERT_TRUE(created.ok()) << created.error();
  auto window = std::move(created.value());
  window->window()->resize(1280, 800);
  window->window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
  AppState::get(*window)->set_show_home(false);
  Session::get(*window)->set_title(QStringLiteral("holiday"));
  Session::get(*window)->set_dirty(true);
  QTest::qWait(100);
  const QImage image = window->window()->grabWindow();
  image.save(QStringLiteral(VANTREL_UI_SHOT_DIR "/editor-top-bar.png"));

  QQuickItem* root = window->window()->contentItem();
  auto rect = [&](const char* name) {
    QQuickItem* it = find(root, QString::fromLatin1(name));
    EXPECT_TRUE(it) << name;
    if (!it) return QRect();
    return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())).toAlignedRect();
  };
  const QColor surface = QColor::fromRgba(0xFF12161F);
  const QColor highlight = QColor::fromRgba(0xFFD4A017);
  const QColor accent = QColor::fromRgba(0xFF5B8DEF);

  // The bar's own fill between its groups.
  EXPECT_EQ(image.pixelColor(400, 3), surface);
  EXPECT_EQ(image.pixelColor(900, 36), surface);

  // Product mark: the gradient square 10 px from the left, then the name.
  const QRect logo = rect("top_bar_logo");
  EXPECT_EQ(logo, QRect(10, 11, 18, 18));
  // The gradient runs from the highlight at the top-left to the accent at the bottom-right.
  const QColor top_left = image.pixelColor(logo.left() + 3, logo.top() + 3);
  const QColor bottom_right = image.pixelColor(logo.right() - 3, logo.bottom() - 3);
  EXPECT_LT(distance(top_left, highlight), distance(top_left, accent)) << "logo starts in the highlight";
  EXPECT_LT(distance(bottom_right, accent), distance(bottom_right, highlight)) << "logo ends in the accent";
  const QRect name = rect("top_bar_product_name");
  EXPECT_EQ(name.left(), logo.right() + 1 + 8);
  EXPECT_GT(drawn_pixels(image, name, surface), 20) << "product name";

  // File button: a bordered quiet button with its label.
  const QRect file = rect("top_bar_file_button");
  EXPECT_EQ(file.top(), 7);
  EXPECT_EQ(file.height(), 26);
  EXPECT_NE(image.pixelColor(file.left(), file.center().y()), surface) << "File border";
  EXPECT_GT(drawn_pixels(image, file.adjusted(2, 2, -2, -2), surface), 10) << "File label";

  // Title centred on the bar, with the unsaved marker.
  QQuickItem* title = find(root, QStringLiteral("top_bar_title"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), QString::fromUtf8("\u25CF holiday"));
  const QRect t = rect("top_bar_title");
  EXPECT_NEAR(t.center().x(), 640, 1);
  EXPECT_GT(drawn_pixels(image, t, surface), 20) << "title text";

  // The Export button is the bar's only accent-filled button.
  const QRect exp = rect("top_bar_export_button");
  EXPECT_TRUE(near(image.pixelColor(exp.left() + 3, exp.top() + 3), highlight, 4)) << "export fill";
  EXPECT_FALSE(near(image.pixelColor(file.left() + 3, file.top() + 3), highlight, 40));

  // Window controls end the bar; the close glyph is drawn inside its cell.
  const QRect minimise = rect("top_bar_minimize");
  const QRect close = rect("top_bar_close");
  EXPECT_EQ(close.right(), 1279);
  EXPECT_EQ(close.size(), QSize(44, 40));
  EXPECT_EQ(minimise.left() - (exp.right() + 1), 26);
  EXPECT_GT(drawn_pixels(image, close, surface), 5) << "close glyph";
  EXPECT_GT(drawn_pixels(image, rect("top_bar_settings_button"), surface), 5) << "gear glyph";
  EXPECT_GT(drawn_pixels(image, rect("top_bar_assistant_toggle").adjusted(2, 2, -2, -2), surface), 10);
}

}  // namespace
}  // namespace vantrel_ui
