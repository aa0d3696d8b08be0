#pragma once
// What the timeline's painting layers share: small pictures (texts, icons,
// rounded ends) drawn once with a painter at the fraction of a pixel where an
// item would put them, and what a layer draws (runs of filled rectangles and
// of pictures) shown as scene-graph nodes whose textures live as long as some
// node shows them, or, with the software scene graph, painted by one node.
//
// UI thread (the scene-graph nodes are built while the UI thread waits).

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSGNode>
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

// What a layer draws, in order: runs of rectangles filled with one colour and
// runs of pictures, each run at its own opacity.
struct DrawList {
  struct Run {
    bool fill = false;
    QColor color;           // a fill's colour
    QVector<QRectF> rects;  // a fill's rectangles
    QVector<Tile> tiles;    // the pictures
    bool smooth = false;    // pictures scaled with filtering
    double opacity = 1.0;
  };
  std::vector<Run> runs;
  void fill(const QVector<QRectF>& rects, const QColor& color);
  void tiles(const QVector<Tile>& tiles, bool smooth, double opacity = 1.0);
  // Pictures at their own size, pixel for pixel.
  void pictures(const QVector<Picture>& pictures, double opacity = 1.0);
  // What all of it covers.
  QRectF bounds() const;
};

// The node showing `list` (in item pixels), made from `old` (what it
// returned for the item last time, or nothing).
//
// The software scene graph draws each node on its own and keeps, for each,
// the region it dirties and the region it hides; with the thousands of
// rectangles and pictures of a zoomed-out timeline, that bookkeeping costs
// many times the drawing. There one node paints the whole list, with the
// painter calls the rectangle and picture nodes would have made, so the
// pixels are the same. Elsewhere a geometry node per run of rectangles (per
// stretch of pictures from one texture), under a group per run.
QSGNode* update_node(QSGNode* old, QQuickWindow* window, const DrawList& list);

}  // namespace vantrel_ui::painted
