/*
 * Covers the corners of the item's rectangle with one colour, so that what lies beneath looks
 * rounded. Setters and size changes only ask for a repaint; updatePaintNode then limits the
 * radius, remakes the kept picture if its inputs changed, and passes its four quarters to
 * painted::update_node.
 */
#include "vantrel_ui/bridge/timeline/corner_mask.hpp"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "vantrel_ui/bridge/timeline/painted_pictures.hpp"

namespace vantrel_ui {

CornerMask::CornerMask(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void CornerMask::set_color(const QColor& c) {
  if (c == color_) return;
  color_ = c;
  emit color_changed();
  update();
}

void CornerMask::set_radius(double r) {
  if (r == radius_) return;
  radius_ = r;
  emit radius_changed();
  update();
}

void CornerMask::geometryChange(const QRectF& next, const QRectF& last) {
  QQuickItem::geometryChange(next, last);
  // A move alone needs no repaint: the corners are placed relative to the item.
  if (next.size() != last.size()) update();
}

// Half the shorter side is the limit, so corners never overlap: radius 8 on a 100 by 10 item gives
// 5. A negative radius gives 0, which draws nothing.
double CornerMask::shown_radius(double radius, double width, double height) {
  const double r = std::min({radius, width / 2.0, height / 2.0});
  return r > 0.0 ? r : 0.0;
}

QImage CornerMask::corners(const QColor& color, double radius, double ratio) {
  const int side = std::max(1, static_cast<int>(std::ceil(2.0 * radius * ratio)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // Erases by the brush's alpha, so black serves whatever the colour; only what lies outside the
  // circle stays.
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  p.drawEllipse(QRectF(0, 0, 2.0 * radius * ratio, 2.0 * radius * ratio));
  p.end();
  return image;
}

QSGNode* CornerMask::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QQuickWindow* win = window();
  const double r = shown_radius(radius_, width(), height());
  if (!win || r <= 0.0 || color_.alpha() == 0) {
    delete old;
    return nullptr;
  }
  const double ratio = win->effectiveDevicePixelRatio();
  // An unchanged picture keeps its cache key, by which TextureShelf finds the texture already
  // made.
  if (picture_.isNull() || r != picture_radius_ || ratio != picture_ratio_ || color_ != picture_color_) {
    picture_ = corners(color_, r, ratio);
    picture_radius_ = r;
    picture_ratio_ = ratio;
    picture_color_ = color_;
  }
  // Each corner is the quarter of the picture at the same corner.
  const double half = picture_.width() / 2.0;
  const double w = width(), h = height();
  QVector<painted::Tile> tiles;
  tiles.reserve(4);
  for (const bool right : {false, true}) {
    for (const bool bottom : {false, true}) {
      tiles.push_back(painted::Tile{QRectF(right ? w - r : 0.0, bottom ? h - r : 0.0, r, r),
                                    QRectF(right ? half : 0.0, bottom ? half : 0.0, half, half), picture_});
    }
  }
  painted::DrawList list;
  list.tiles(tiles, true);
  return painted::update_node(old, win, list);
}

}  // namespace vantrel_ui
