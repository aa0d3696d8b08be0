// The library's painted items: a media thumbnail fills its tile cropped to
// the tile's shape, and an icon is drawn in one colour keeping its alpha.

#include "../../qt_app.hpp"

#include "vantrel_ui/bridge/library/library_items.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

namespace vantrel_ui {
namespace {

QImage render(QQuickPaintedItem& item, int w, int h) {
  item.setSize(QSizeF(w, h));
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  item.paint(&painter);
  painter.end();
  return out;
}

// A wide frame: red and blue bands at the sides, green in the middle half.
QImage banded_frame() {
  QImage frame(200, 100, QImage::Format_RGB32);
  frame.fill(Qt::green);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 50; ++x) {
      frame.setPixel(x, y, qRgb(255, 0, 0));
      frame.setPixel(150 + x, y, qRgb(0, 0, 255));
    }
  return frame;
}

TEST(MediaThumbnail, CoversTheTileAndCropsTheOverflow) {
  testing::app();
  const QImage frame = banded_frame();
  MediaThumbnail thumb;
  thumb.set_image(QVariant::fromValue(frame));
  const QImage out = render(thumb, 100, 100);
  for (const QPoint p : {QPoint(2, 2), QPoint(50, 50), QPoint(97, 97)})
    EXPECT_EQ(QColor(out.pixel(p)), QColor(Qt::green)) << p.x() << "," << p.y();

  // No image: nothing is drawn, the tile's own background shows.
  MediaThumbnail empty;
  empty.set_image(QVariant());
  EXPECT_EQ(qAlpha(render(empty, 100, 100).pixel(50, 50)), 0);
  LibraryLayout layout;
  EXPECT_EQ(layout.image_width(QVariant::fromValue(frame)), 200);
  EXPECT_EQ(layout.image_width(QVariant()), 0);
  EXPECT_EQ(layout.image_width(QVariant(QStringLiteral("not an image"))), 0);
}

// A tile with rounded corners: nothing of the picture outside the corner
// arcs, all of it (still cropped to cover) inside, the edges between
// blended.
TEST(MediaThumbnail, RoundedCornersKeepThePictureInsideTheTile) {
  testing::app();
  const QImage frame = banded_frame();
  MediaThumbnail thumb;
  thumb.set_image(QVariant::fromValue(frame));
  thumb.set_radius(4);
  const QImage out = render(thumb, 100, 100);
  for (const QPoint p : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
    EXPECT_EQ(qAlpha(out.pixel(p)), 0) << "corner " << p.x() << "," << p.y();
  for (const QPoint p : {QPoint(4, 4), QPoint(50, 0), QPoint(0, 50), QPoint(50, 50), QPoint(95, 95), QPoint(97, 50)})
    EXPECT_EQ(QColor(out.pixel(p)), QColor(Qt::green)) << p.x() << "," << p.y();
  // On the arc: partly covered.
  const int edge = qAlpha(out.pixel(1, 1));
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);

  // Stretched, the whole picture shows: red left, blue right, corners cut.
  thumb.set_stretch(true);
  const QImage stretched = render(thumb, 100, 100);
  EXPECT_EQ(QColor(stretched.pixel(10, 50)), QColor(Qt::red));
  EXPECT_EQ(QColor(stretched.pixel(90, 50)), QColor(Qt::blue));
  EXPECT_EQ(qAlpha(stretched.pixel(0, 0)), 0);

  // A radius that is not a number draws square corners.
  thumb.set_radius(std::nan(""));
  EXPECT_EQ(thumb.radius(), 0);
  EXPECT_EQ(QColor(render(thumb, 100, 100).pixel(0, 0)), QColor(Qt::red));
}

TEST(TileImage, DrawsTheCoveringOrTheWholePicture) {
  testing::app();
  struct Case {
    const char* what;
    QSize image;
    QSizeF box;
    bool stretch;
    QRectF source;
  };
  const Case cases[] = {
      {"wide picture in a square: the middle", {200, 100}, {50, 50}, false, {50, 0, 100, 100}},
      {"tall picture in a wide box: the middle band", {100, 200}, {100, 50}, false, {0, 75, 100, 50}},
      {"same shape: all of it", {160, 90}, {32, 18}, false, {0, 0, 160, 90}},
      {"stretched: all of it whatever the box", {200, 100}, {10, 60}, true, {0, 0, 200, 100}},
      {"no picture: nothing", {0, 0}, {50, 50}, false, {}},
      {"no width: nothing", {200, 100}, {0, 50}, false, {}},
  };
  for (const Case& c : cases) {
    TileImage tile;
    QImage picture;
    if (!c.image.isEmpty()) {
      picture = QImage(c.image, QImage::Format_RGB32);
      picture.fill(Qt::green);
    }
    tile.set_image(QVariant::fromValue(picture));
    tile.set_stretch(c.stretch);
    tile.setSize(c.box);
    const QRectF got = tile.source_rect();
    if (c.source.isNull()) {
      EXPECT_TRUE(got.isEmpty()) << c.what;
    } else {
      EXPECT_EQ(got, c.source) << c.what;
    }
  }
  // Something that is not a picture counts as none.
  TileImage tile;
  tile.set_image(QVariant(QStringLiteral("not an image")));
  tile.setSize({50, 50});
  EXPECT_TRUE(tile.source_rect().isEmpty());
}

TEST(TintedIcon, DrawsInItsColourKeepingAlpha) {
  testing::app();
  QTemporaryDir dir;
  const QString path = dir.filePath("half.svg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
             R"(<rect x="0" y="0" width="12" height="24" fill="#ffffff"/>)"
             R"(<rect x="12" y="0" width="12" height="24" fill="#ffffff" fill-opacity="0.5"/></svg>)");
  file.close();
  TintedIcon icon;
  icon.set_source(QUrl::fromLocalFile(path));
  icon.set_color(QColor("#ff00e5c7"));
  const QImage out = render(icon, 24, 24).convertToFormat(QImage::Format_ARGB32);
  const QColor solid = out.pixelColor(4, 12);
  EXPECT_EQ(solid, QColor("#ff00e5c7"));
  const QColor faint = out.pixelColor(20, 12);
  EXPECT_NEAR(faint.alpha(), 128, 2);
  EXPECT_NEAR(faint.green(), 0xe5, 3);
  // A missing file draws nothing rather than failing.
  icon.set_source(QUrl::fromLocalFile(dir.filePath("absent.svg")));
  EXPECT_EQ(qAlpha(render(icon, 24, 24).pixel(4, 12)), 0);
}

}  // namespace
}  // namespace vantrel_ui
