/*
 * Paints small pictures once, keeps them by their look, and shows them as scene graph nodes with
 * textures reused between frames. PictureBook caches the images and text widths, and TextureShelf
 * holds a texture for each image. A frame must run begin, then the sync calls, then end: begin
 * sets the window that makes the textures and clears the use marks, texture_of marks what is
 * shown, and end lets go of the rest.
 */
#include "vantrel_ui/painted_pictures.hpp"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vantrel_ui::painted {

double natural_width(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return 0.0;
  }
  // Wide enough that ordinary text does not wrap, so the natural width is that of the whole text.
  line.setLineWidth(1e6);
  layout.endLayout();
  return line.naturalTextWidth();
}

Picture PictureBook::picture_at(const QString& key, double width, double height,
                                const std::function<void(QPainter&)>& draw, double x, double y,
                                const QString& label, double ratio) {
  const double left = std::floor(x);
  const double top = std::floor(y);
  // The whole part of the position goes into the returned point and the rest, in sixteenths, into
  // the image: x = 10.3 gives left 10 and fx 0.3125. This bounds the number of variants of one
  // picture.
  const double fx = std::round((x - left) * 16.0) / 16.0;
  const double fy = std::round((y - top) * 16.0) / 16.0;
  // Width is not part of the cache key, so `key` must tell apart everything else that changes the
  // drawing, width included.
  const QString full = QStringLiteral("%1|%2|%3|%4|%5").arg(fx).arg(fy).arg(height).arg(ratio).arg(key);
  auto it = images_.constFind(full);
  if (it == images_.constEnd()) {
    // The names of a long timeline, at most; a new look starts afresh.
    if (images_.size() > 4096) images_.clear();
    const double w = std::ceil(fx + width);
    const double h = std::ceil(fy + height);
    // At least one pixel each way, as a painter cannot open on an empty image.
    QImage image(std::max(1, static_cast<int>(std::ceil(w * ratio))),
                 std::max(1, static_cast<int>(std::ceil(h * ratio))), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that draw works in logical units at any ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(fx, fy);
    draw(p);
    p.end();
    it = images_.insert(full, image);
  }
  // QImage shares its data, so pictures already handed out survive a later clearing of the cache.
  return Picture{QPointF(left, top), *it, label};
}

double PictureBook::width_of(const QString& text, const QFont& font) {
  const QString key = QStringLiteral("%1|%2|%3|").arg(font.pixelSize()).arg(font.weight()).arg(font.family()) + text;
  auto it = widths_.constFind(key);
  if (it != widths_.constEnd()) return *it;
  if (widths_.size() > 8192) widths_.clear();
  return *widths_.insert(key, natural_width(text, font));
}

TextureShelf::~TextureShelf() { qDeleteAll(textures_); }

void TextureShelf::begin(QQuickWindow* window) {
  window_ = window;
  used_.clear();
}

QSGTexture* TextureShelf::texture_of(const QImage& image) {
  // Copies of one unchanged image share this key, so a picture from the cache finds its texture
  // again in the next frame.
  const qint64 key = image.cacheKey();
  used_.insert(key, true);
  QSGTexture*& t = textures_[key];
  if (!t) t = window_->createTextureFromImage(image);
  return t;
}

void TextureShelf::sync_tiles(QSGNode* group, const QVector<Tile>& tiles, bool smooth) {
  sync_children<QSGImageNode>(
      group, static_cast<int>(tiles.size()), [&] { return window_->createImageNode(); },
      [&](QSGImageNode* n, int i) {
        const Tile& t = tiles[i];
        // Image nodes do not own their texture by default, so freeing it stays with the shelf.
        n->setTexture(texture_of(t.image));
        n->setFiltering(smooth ? QSGTexture::Linear : QSGTexture::Nearest);
        n->setRect(t.target);
        n->setSourceRect(t.source);
      });
}

void TextureShelf::sync_pictures(QSGNode* group, const QVector<Picture>& pictures) {
  QVector<Tile> tiles;
  tiles.reserve(pictures.size());
  for (const Picture& p : pictures) {
    // The image size is in device pixels and the target in logical ones: 200 by 40 at ratio 2
    // fills 100 by 20.
    const QSizeF size(p.image.size());
    tiles.push_back(Tile{QRectF(p.at, size / p.image.devicePixelRatio()), QRectF(QPointF(0, 0), size), p.image});
  }
  sync_tiles(group, tiles, false);
}

// Only set aside here, since nodes may still show the texture; end() lets it go.
void TextureShelf::drop(QSGTexture* texture) {
  if (texture) dropped_.emplace_back(texture);
}

// Must come after the frame's sync calls: by then the nodes have moved to the marked textures and
// nothing shown uses the others.
void TextureShelf::end() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (used_.contains(it.key())) {
      ++it;
    } else {
      dropped_.emplace_back(it.value());
      it = textures_.erase(it);
    }
  }
  dropped_.clear();
}

}  // namespace vantrel_ui::painted
