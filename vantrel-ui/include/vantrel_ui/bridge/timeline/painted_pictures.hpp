#pragma once
// What the timeline's painting layers share: small pictures (texts, icons,
// rounded ends) drawn once with a painter at the fraction of a pixel where an
// item would put them, and laid out as scene-graph picture nodes whose
// textures live as long as some node shows them.
//
// UI thread (the scene-graph nodes are built while the UI thread waits).

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSGNode>
#include <QSGTexture>
#include <QString>
#include <QVector>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class QQuickWindow;

namespace vantrel_ui::painted {

// A picture laid at `at` (its top-left, on a whole pixel: the picture itself
// carries the fraction), and what it shows (for tests).
struct Picture {
  QPointF at;
  QImage image;
  QString text;
};

// A part of a picture over a rectangle, in item pixels.
struct Tile {
  QRectF target;
  QRectF source;
  QImage image;
};

// A text's width as a text item measures it (its laid-out line, which can
// reach past the advance of its last glyph).
double natural_width(const QString& text, const QFont& font);

// Pictures and text widths, remembered: a layer asks for the same ones at
// every zoom step, for every clip in view, so a question that was asked
// before costs a lookup only.
class PictureBook {
 public:
  // A `width` x `height` picture drawn by `draw`, placed at x, y; made once
  // per `key`, fraction of a pixel each way and device pixel ratio.
  Picture picture_at(const QString& key, double width, double height, const std::function<void(QPainter&)>& draw,
                     double x, double y, const QString& label, double ratio);
  // The fraction of a pixel a picture placed at `v` carries, in sixteenths.
  static double fraction(double v) { return std::round((v - std::floor(v)) * 16.0) / 16.0; }
  // Fonts are told apart cheaply when the caller keeps its font objects.
  double width_of(const QString& text, const QFont& font);
  // `text` cut short with an ellipsis to fit `width`, as a text item cuts it.
  QString elided(const QString& text, const QFont& font, double width);

 private:
  struct Key {
    QString key;
    int fx = 0, fy = 0;  // sixteenths of a pixel
    double height = 0.0, ratio = 1.0;
    bool operator==(const Key&) const = default;
  };
  friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.key, k.fx, k.fy, k.height, k.ratio); }
  QHash<Key, QImage> images_;
  // What is remembered of one font.
  struct Shelf {
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, double> widths;
    QHash<std::pair<QString, int>, QString> elided;  // by text and sixteenths of a pixel
  };
  Shelf& shelf_of(const QFont& font);
  std::vector<std::unique_ptr<Shelf>> shelves_;
};

// Brings `group`'s children to `n` nodes made by `make`, reusing the ones it
// has in order, and has `set` fill each. A new node is filled before it joins
// the tree: the software renderer reads it (its texture too) on joining.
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

// The root of a painting layer's node tree: fixed groups, drawn in the order
// they are made, whose children are the layer's nodes, and the textures of
// the pictures they show.
class GroupedNode : public QSGNode {
 public:
  ~GroupedNode() override { drop_groups(); }

 protected:
  template <class Node = QSGNode>
  Node* group() {
    auto* n = new Node;
    groups_.push_back(n);
    appendChildNode(n);
    return n;
  }
  // The groups and their nodes go before anything they point at (a layer
  // deleting textures of its own calls this first).
  void drop_groups() {
    removeAllChildNodes();
    qDeleteAll(groups_);
    groups_.clear();
  }

 private:
  QVector<QSGNode*> groups_;
};

// The textures of one node tree, one per picture shown. Between `begin` and
// `end` a layer asks for the textures it shows; `end` gives up the others,
// which are freed only once the nodes no longer point at them (the software
// renderer reads a node's texture as soon as the node changes).
class TextureShelf {
 public:
  ~TextureShelf();
  void begin(QQuickWindow* window);
  QSGTexture* texture_of(const QImage& image);
  // Every node of `group` a tile of `tiles` at `filtering`.
  void sync_tiles(QSGNode* group, const QVector<Tile>& tiles, bool smooth);
  // Every node of `group` a picture of `pictures` at its own size, pixel for
  // pixel.
  void sync_pictures(QSGNode* group, const QVector<Picture>& pictures);
  // Keeps `texture` (one the layer made itself) until the end of this pass.
  void drop(QSGTexture* texture);
  void end();

 private:
  QQuickWindow* window_ = nullptr;
  QHash<qint64, QSGTexture*> textures_;
  QHash<qint64, bool> used_;
  std::vector<std::unique_ptr<QSGTexture>> dropped_;
};

}  // namespace vantrel_ui::painted
