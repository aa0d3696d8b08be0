#include "vantrel_ui/bridge/timeline/painted_pictures.hpp"

#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vantrel_ui::painted {

namespace {

// Brings `group`'s children to `n` nodes made by `make`, reusing the ones it
// has in order, and has `set` fill each. A new node is filled before it joins
// the tree.
template <class Node, class Make, class Set>
void sync_children(QSGNode* group, int n, Make make, Set set) {
  QSGNode* child = group->firstChild();
  for (int i = 0; i < n; ++i) {
    if (child) {
      set(static_cast<Node*>(child), i);
      child = child->nextSibling();
      continue;
    }
    Node* made = make();
    set(made, i);
    group->appendChildNode(made);
  }
  while (child) {
    QSGNode* next = child->nextSibling();
    group->removeChildNode(child);
    delete child;
    child = next;
  }
}

}  // namespace

// The textures of one node tree, one per picture shown. Between `begin` and
// `end` a layer asks for the textures it shows and points its nodes at them;
// `end` frees the others, which no node points at any more.
class TextureShelf {
 public:
  ~TextureShelf();
  void begin(QQuickWindow* window);
  QSGTexture* texture_of(const QImage& image);
  void end();

 private:
  QQuickWindow* window_ = nullptr;
  QHash<qint64, QSGTexture*> textures_;
  QHash<qint64, bool> used_;
};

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
  if (!t) t = window_->createTextureFromImage(image, QQuickWindow::TextureCanUseAtlas);
  return t;
}

namespace {

QVector<Tile> tiles_of(const QVector<Picture>& pictures) {
  QVector<Tile> tiles;
  tiles.reserve(pictures.size());
  for (const Picture& p : pictures) {
    const QSizeF size(p.image.size());
    tiles.push_back(Tile{QRectF(p.at, size / p.image.devicePixelRatio()), QRectF(QPointF(0, 0), size), p.image});
  }
  return tiles;
}

// Rectangles of one colour, or parts of one texture, as one geometry node:
// the batching renderer compares every blended node with the ones after it,
// so a zoomed-out lane's thousands of small nodes cost it more than their
// drawing. The triangles are those the rectangle and image nodes would have
// made (two per rectangle, the same corners and texture coordinates), so the
// pixels are the same.
class QuadsNode : public QSGGeometryNode {
 public:
  explicit QuadsNode(bool textured)
      : geometry_(textured ? QSGGeometry::defaultAttributes_TexturedPoint2D()
                           : QSGGeometry::defaultAttributes_Point2D(),
                  0) {
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    setGeometry(&geometry_);
    if (textured) {
      setMaterial(&blended_);
      setOpaqueMaterial(&opaque_);
    } else {
      setMaterial(&flat_);
    }
  }
  void set_color(const QColor& color) {
    if (flat_.color() == color) return;
    flat_.setColor(color);
    markDirty(DirtyMaterial);
  }
  void set_texture(QSGTexture* texture, bool smooth) {
    const auto filtering = smooth ? QSGTexture::Linear : QSGTexture::Nearest;
    if (opaque_.texture() == texture && opaque_.filtering() == filtering) return;
    for (QSGOpaqueTextureMaterial* m : {static_cast<QSGOpaqueTextureMaterial*>(&opaque_),
                                        static_cast<QSGOpaqueTextureMaterial*>(&blended_)}) {
      m->setTexture(texture);
      m->setFiltering(filtering);
    }
    markDirty(DirtyMaterial);
  }
  // The corners of each rectangle as a triangle strip gives them (top left,
  // bottom left, top right, bottom right), laid out as two triangles.
  template <class Vertex, class Fill>
  void set_quads(int count, Fill fill) {
    if (geometry_.vertexCount() != 6 * count) geometry_.allocate(6 * count);
    auto* v = static_cast<Vertex*>(geometry_.vertexData());
    for (int i = 0; i < count; ++i) {
      Vertex corners[4];
      fill(i, corners);
      Vertex* q = v + 6 * i;
      q[0] = corners[0];
      q[1] = corners[1];
      q[2] = corners[2];
      q[3] = corners[2];
      q[4] = corners[1];
      q[5] = corners[3];
    }
    markDirty(DirtyGeometry);
  }

 private:
  QSGGeometry geometry_;
  QSGFlatColorMaterial flat_;
  QSGOpaqueTextureMaterial opaque_;
  QSGTextureMaterial blended_;
};

// A group of nodes per run of the list.
class ListNode : public QSGNode {
 public:
  ~ListNode() override {
    // The nodes go before the textures they show.
    removeAllChildNodes();
    qDeleteAll(groups);
  }
  std::vector<QSGOpacityNode*> groups;
  TextureShelf shelf;
};

// The whole list, painted with the software scene graph's painter.
class PainterNode : public QSGRenderNode {
 public:
  explicit PainterNode(QQuickWindow* window) : window_(window) {}
  StateFlags changedStates() const override { return {}; }
  RenderingFlags flags() const override { return BoundedRectRendering; }
  QRectF rect() const override { return bounds; }
  void render(const RenderState* state) override {
    auto* p = static_cast<QPainter*>(
        window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
    if (!p) return;
    // The region is what this node may paint of the frame, in window pixels
    // (the part of the frame being repainted, within the views that clip
    // the node); it goes before the transform. An empty one leaves nothing
    // to paint: a layer scrolled out of its view must not paint over what
    // lies beside the view.
    const QRegion* clip = state->clipRegion();
    if (clip && clip->isEmpty()) return;
    if (clip) p->setClipRegion(*clip, Qt::ReplaceClip);
    p->setTransform(matrix()->toTransform());
    const double inherited = inheritedOpacity();
    // As the software rectangle node fills (with the renderer's
    // antialiasing) and its picture node draws (filtered as asked, without
    // antialiasing).
    for (const DrawList::Run& run : list.runs) {
      p->setOpacity(inherited * run.opacity);
      if (run.fill) {
        for (const QRectF& r : run.rects) p->fillRect(r, run.color);
        continue;
      }
      p->save();
      p->setRenderHint(QPainter::SmoothPixmapTransform, run.smooth);
      p->setRenderHint(QPainter::Antialiasing, false);
      for (const Tile& t : run.tiles) p->drawImage(t.target, t.image, t.source);
      p->restore();
    }
  }
  DrawList list;
  QRectF bounds;

 private:
  QQuickWindow* window_;
};

}  // namespace

void DrawList::fill(const QVector<QRectF>& rects, const QColor& color) {
  Run run;
  run.fill = true;
  run.color = color;
  run.rects = rects;
  runs.push_back(std::move(run));
}

void DrawList::tiles(const QVector<Tile>& tiles, bool smooth, double opacity) {
  Run run;
  run.tiles = tiles;
  run.smooth = smooth;
  run.opacity = opacity;
  runs.push_back(std::move(run));
}

void DrawList::pictures(const QVector<Picture>& pictures, double opacity) {
  tiles(tiles_of(pictures), false, opacity);
}

QRectF DrawList::bounds() const {
  QRectF all;
  for (const Run& run : runs) {
    for (const QRectF& r : run.rects) all |= r;
    for (const Tile& t : run.tiles) all |= t.target;
  }
  return all;
}

QSGNode* update_node(QSGNode* old, QQuickWindow* window, const DrawList& list) {
  if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
    auto* node = static_cast<PainterNode*>(old);
    if (!node) node = new PainterNode(window);
    node->list = list;
    // The renderer repaints and flushes what this covers (and what it
    // covered before): what is drawn, wherever the item's own edges are.
    node->bounds = list.bounds();
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
  }
  auto* root = static_cast<ListNode*>(old);
  if (!root) root = new ListNode;
  while (root->groups.size() < list.runs.size()) {
    root->groups.push_back(new QSGOpacityNode);
    root->appendChildNode(root->groups.back());
  }
  root->shelf.begin(window);
  for (std::size_t i = 0; i < root->groups.size(); ++i) {
    QSGOpacityNode* group = root->groups[i];
    if (i >= list.runs.size()) {
      sync_children<QSGNode>(group, 0, [] { return nullptr; }, [](QSGNode*, int) {});
      continue;
    }
    const DrawList::Run& run = list.runs[i];
    if (group->opacity() != run.opacity) group->setOpacity(run.opacity);
    if (run.fill) {
      QSGGeometry corners(QSGGeometry::defaultAttributes_Point2D(), 4);
      const int n = run.rects.isEmpty() ? 0 : 1;
      sync_children<QuadsNode>(group, n, [] { return new QuadsNode(false); }, [&](QuadsNode* node, int) {
        node->set_color(run.color);
        node->set_quads<QSGGeometry::Point2D>(static_cast<int>(run.rects.size()), [&](int k, auto* c) {
          QSGGeometry::updateRectGeometry(&corners, run.rects[k]);
          std::copy_n(corners.vertexDataAsPoint2D(), 4, c);
        });
      });
      continue;
    }
    // One node per stretch of tiles from one texture, in order (they may
    // overlap): tiles of one picture in a row (a filmstrip's, the bodies'
    // ends) share a node, each other picture has one of its own.
    struct Stretch {
      QSGTexture* texture;
      int first, count;
    };
    QVector<Stretch> stretches;
    for (int k = 0; k < run.tiles.size(); ++k) {
      QSGTexture* texture = root->shelf.texture_of(run.tiles[k].image);
      if (!stretches.isEmpty() && stretches.back().texture == texture) {
        ++stretches.back().count;
      } else {
        stretches.push_back({texture, k, 1});
      }
    }
    QSGGeometry corners(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4);
    sync_children<QuadsNode>(
        group, static_cast<int>(stretches.size()), [] { return new QuadsNode(true); },
        [&](QuadsNode* node, int k) {
          const Stretch& st = stretches[k];
          node->set_texture(st.texture, run.smooth);
          node->set_quads<QSGGeometry::TexturedPoint2D>(st.count, [&](int m, auto* c) {
            const Tile& t = run.tiles[st.first + m];
            QSGImageNode::rebuildGeometry(&corners, st.texture, t.target, t.source, QSGImageNode::NoTransform);
            std::copy_n(corners.vertexDataAsTexturedPoint2D(), 4, c);
          });
        });
  }
  // Pictures no node shows any more.
  root->shelf.end();
  return root;
}

void TextureShelf::end() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (used_.contains(it.key())) {
      ++it;
    } else {
      delete it.value();
      it = textures_.erase(it);
    }
  }
}

}  // namespace vantrel_ui::painted
