/*
 * Backs the library panel with sizing helpers, two ways of showing a picture and a tinted icon.
 * The layout methods hand their numbers to the grid functions and keep no state. MediaThumbnail
 * paints its picture with QPainter, while TileImage hands it to the scene graph as a texture; both
 * crop through cover_source_rect unless stretching is on. Setters return early on an unchanged
 * value, otherwise they store it, signal the change and ask for a repaint.
 */
#include "vantrel_ui/bridge/library/library_items.hpp"

#include "vantrel_ui/library_grid/grid.hpp"

#include <QImageReader>
#include <QPainter>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cmath>

namespace vantrel_ui {

namespace grid = library_grid;

int LibraryLayout::columns(double width, double gap) const { return grid::columns(width, gap); }
int LibraryLayout::rows(int count, int columns) const { return grid::rows(count, columns); }
double LibraryLayout::content_length(int count, double gap, double padding) const {
  return grid::content_length(count, gap, padding);
}
QPointF LibraryLayout::tile_position(int index, int columns, double padding, double gap) const {
  const auto p = grid::tile_position(index, columns, padding, gap);
  return {p.x, p.y};
}
qint64 LibraryLayout::seconds_to_ticks(double seconds, int rate_num, int rate_den) const {
  return grid::seconds_to_ticks(seconds, rate_num, rate_den);
}
qint64 LibraryLayout::media_drag_ticks(qint64 duration_ticks, bool is_image, int rate_num, int rate_den) const {
  return grid::media_drag_ticks(duration_ticks, is_image, rate_num, rate_den);
}
double LibraryLayout::clamp_panel_width(double width, double minimum, double maximum) const {
  return grid::clamp_panel_width(width, minimum, maximum);
}

MediaThumbnail::MediaThumbnail(QQuickItem* parent) : QQuickPaintedItem(parent) {}

// A value that holds no image gives 0, the same as an empty image.
int LibraryLayout::image_width(const QVariant& value) const {
  return value.canConvert<QImage>() ? value.value<QImage>().width() : 0;
}

void MediaThumbnail::set_image(const QVariant& value) {
  // Anything that is not an image becomes a null one, which clears the thumbnail.
  QImage next = value.canConvert<QImage>() ? value.value<QImage>() : QImage();
  if (next == image_) return;
  image_ = next;
  emit image_changed();
  update();
}

void MediaThumbnail::set_stretch(bool stretch) {
  if (stretch == stretch_) return;
  stretch_ = stretch;
  emit stretch_changed();
  update();
}

void MediaThumbnail::set_radius(double radius) {
  // Negative, infinite and NaN radii all become 0, so paint() takes its square-cornered path for
  // them.
  const double next = std::isfinite(radius) ? std::max(radius, 0.0) : 0.0;
  if (next == radius_) return;
  radius_ = next;
  emit radius_changed();
  update();
}

// Finds the centred part of the image that fills the box without distortion. For a 400x300 image
// in a 100x100 box the scale is max(0.25, 0.333), so the part is 300x300 at x = 50, y = 0.
QRectF cover_source_rect(const QSizeF& image, const QSizeF& box) {
  // An empty size would lead to a division by zero below; callers get an empty rectangle instead.
  if (image.isEmpty() || box.isEmpty()) return {};
  const double scale = std::max(box.width() / image.width(), box.height() / image.height());
  const double w = box.width() / scale;
  const double h = box.height() / scale;
  return {(image.width() - w) / 2, (image.height() - h) / 2, w, h};
}

void MediaThumbnail::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, width(), height());
  const QRectF source = stretch_ ? QRectF(QPointF(0, 0), QSizeF(image_.size()))
                                 : cover_source_rect(QSizeF(image_.size()), size());
  if (radius_ <= 0) {
    painter->drawImage(box, image_, source);
    return;
  }
  // The picture as a brush mapped from `source` onto the box, filling a
  // rounded rectangle: the corners are cut with antialiased edges, which a
  // clip path would leave jagged.
  QTransform to_box;
  // The calls apply to a point in reverse order: the source corner first moves to the origin, then
  // the result is scaled to the box.
  to_box.scale(box.width() / source.width(), box.height() / source.height());
  to_box.translate(-source.x(), -source.y());
  QBrush brush(image_);
  brush.setTransform(to_box);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(brush);
  painter->drawRoundedRect(box, radius_, radius_);
}

TileImage::TileImage(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void TileImage::set_image(const QVariant& value) {
  QImage next = value.canConvert<QImage>() ? value.value<QImage>() : QImage();
  if (next == image_) return;
  image_ = next;
  // Tells updatePaintNode that the texture it holds shows the previous picture.
  image_dirty_ = true;
  emit image_changed();
  update();
}

void TileImage::set_stretch(bool stretch) {
  if (stretch == stretch_) return;
  stretch_ = stretch;
  emit stretch_changed();
  update();
}

QRectF TileImage::source_rect() const {
  if (image_.isNull()) return {};
  if (stretch_) return QRectF(QPointF(0, 0), QSizeF(image_.size()));
  return cover_source_rect(QSizeF(image_.size()), size());
}

// Runs on the render thread while the GUI thread waits, so the members can be read without a lock.
QSGNode* TileImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  const QRectF source = source_rect();
  if (source.isEmpty() || !window()) {
    delete node;
    image_dirty_ = true;
    return nullptr;
  }
  // A new picture gets a new node, which owns (and frees) its texture.
  if (node && image_dirty_) {
    delete node;
    node = nullptr;
  }
  if (!node) {
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setTexture(window()->createTextureFromImage(image_));
    node->setFiltering(QSGTexture::Linear);
    image_dirty_ = false;
  }
  // Set on every pass, since a new size or stretch setting changes the rectangles while the
  // texture is kept.
  node->setRect(QRectF(0, 0, width(), height()));
  node->setSourceRect(source);
  return node;
}

TintedIcon::TintedIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void TintedIcon::set_source(const QUrl& source) {
  if (source == source_) return;
  source_ = source;
  emit source_changed();
  update();
}

void TintedIcon::set_color(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  emit color_changed();
  update();
}

void TintedIcon::paint(QPainter* painter) {
  // Rounded to whole pixels, so an item under half a pixel wide or high draws nothing.
  const QSize size(qRound(width()), qRound(height()));
  if (source_.isEmpty() || size.isEmpty()) return;
  // A relative source is relative to the markup that set it, as for Image.
  QUrl url = source_;
  if (url.isRelative()) {
    if (const QQmlContext* context = qmlContext(this)) url = context->resolvedUrl(url);
  }
  // QImageReader takes file names, not URLs: "qrc:/a/b.svg" becomes ":/a/b.svg", and a file URL
  // its local path.
  const QString path = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
  QImageReader reader(path);
  // Set before read(), so a vector icon is rendered at this size instead of being scaled
  // afterwards.
  reader.setScaledSize(size);
  QImage icon = reader.read();
  if (icon.isNull()) return;
  icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter tint(&icon);
  // SourceIn replaces the icon's colours but keeps its alpha: a half-covered edge pixel gets the
  // tint at half strength.
  tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
  tint.fillRect(icon.rect(), color_);
  tint.end();
  painter->drawImage(QPointF(0, 0), icon);
}

}  // namespace vantrel_ui
