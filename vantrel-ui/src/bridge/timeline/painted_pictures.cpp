#include "vantrel_ui/bridge/timeline/painted_pictures.hpp"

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
  line.setLineWidth(1e6);
  layout.endLayout();
  return line.naturalTextWidth();
}

Picture PictureBook::picture_at(const QString& key, double width, double height,
                                const std::function<void(QPainter&)>& draw, double x, double y, const QString& label,
                                double ratio) {
  const double left = std::floor(x);
  const double top = std::floor(y);
  const double fx = fraction(x);
  const double fy = fraction(y);
  const int x16 = static_cast<int>(fx * 16.0);
  const int y16 = static_cast<int>(fy * 16.0);
  const Key full{key, x16, y16, height, ratio};
  auto it = images_.constFind(full);
  if (it == images_.constEnd()) {
    // The names of a long timeline, at most; a new look starts afresh.
    if (images_.size() > 4096) images_.clear();
    const double w = std::ceil(fx + width);
    const double h = std::ceil(fy + height);
    QImage image(std::max(1, static_cast<int>(std::ceil(w * ratio))),
                 std::max(1, static_cast<int>(std::ceil(h * ratio))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(fx, fy);
    draw(p);
    p.end();
    it = images_.insert(full, image);
  }
  return Picture{QPointF(left, top), *it, label};
}

PictureBook::Shelf& PictureBook::shelf_of(const QFont& font) {
  for (const auto& shelf : shelves_) {
    if (shelf->font == font) return *shelf;
  }
  // A layer uses a font or two; a new look starts afresh.
  if (shelves_.size() > 8) shelves_.clear();
  shelves_.push_back(std::make_unique<Shelf>(Shelf{font, QFontMetricsF(font), {}, {}}));
  return *shelves_.back();
}

double PictureBook::width_of(const QString& text, const QFont& font) {
  QHash<QString, double>& widths = shelf_of(font).widths;
  auto it = widths.constFind(text);
  if (it != widths.constEnd()) return *it;
  if (widths.size() > 8192) widths.clear();
  return *widths.insert(text, natural_width(text, font));
}

QString PictureBook::elided(const QString& text, const QFont& font, double width) {
  if (width_of(text, font) <= width) return text;
  Shelf& shelf = shelf_of(font);
  const std::pair<QString, int> key{text, static_cast<int>(std::floor(width * 16.0))};
  auto it = shelf.elided.constFind(key);
  if (it != shelf.elided.constEnd()) return *it;
  if (shelf.elided.size() > 8192) shelf.elided.clear();
  return *shelf.elided.insert(key, shelf.metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width)));
}

TextureShelf::~TextureShelf() { qDeleteAll(textures_); }

void TextureShelf::begin(QQuickWindow* window) {
  window_ = window;
  used_.clear();
}

QSGTexture* TextureShelf::texture_of(const QImage& image) {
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
        // Only what changed is set: the renderer is told of every change,
        // and a zoom step changes thousands of nodes.
        const Tile& t = tiles[i];
        QSGTexture* texture = texture_of(t.image);
        if (n->texture() != texture) n->setTexture(texture);
        const auto filtering = smooth ? QSGTexture::Linear : QSGTexture::Nearest;
        if (n->filtering() != filtering) n->setFiltering(filtering);
        if (n->rect() != t.target) n->setRect(t.target);
        if (n->sourceRect() != t.source) n->setSourceRect(t.source);
      });
}

void TextureShelf::sync_pictures(QSGNode* group, const QVector<Picture>& pictures) {
  QVector<Tile> tiles;
  tiles.reserve(pictures.size());
  for (const Picture& p : pictures) {
    const QSizeF size(p.image.size());
    tiles.push_back(Tile{QRectF(p.at, size / p.image.devicePixelRatio()), QRectF(QPointF(0, 0), size), p.image});
  }
  sync_tiles(group, tiles, false);
}

void TextureShelf::drop(QSGTexture* texture) {
  if (texture) dropped_.emplace_back(texture);
}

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
