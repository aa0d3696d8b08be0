#pragma once
// The four corners of an item outside its rounded outline, filled with the
// colour of what lies behind the item. Qt Quick clips only to rectangles; an
// item that holds content reaching its corners (a clip's filmstrip, the
// timeline panel's rows) puts this over that content, and the content then
// looks cut to the rounded shape, edge smoothing included, as long as what
// lies behind is that one opaque colour (a lane, the window's background).
//
// The radius is limited to half the item's width and height, as a rounded
// rectangle item limits its own.
//
// UI thread (the scene-graph node is built while the UI thread waits).

#include <QColor>
#include <QImage>
#include <QQuickItem>

#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class CornerMask : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY color_changed)
  Q_PROPERTY(double radius READ radius WRITE set_radius NOTIFY radius_changed)

 public:
  explicit CornerMask(QQuickItem* parent = nullptr);

  QColor color() const { return color_; }
  void set_color(const QColor& c);
  double radius() const { return radius_; }
  void set_radius(double r);

  // The radius the corners are drawn with at a size: `radius` within half
  // the width and half the height, never below 0.
  static double shown_radius(double radius, double width, double height);
  // The four corners of a 2r x 2r square outside the circle it holds, in
  // `color` (a transparent circle), at `ratio` device pixels per pixel.
  static QImage corners(const QColor& color, double radius, double ratio);

 signals:
  void color_changed();
  void radius_changed();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& next, const QRectF& last) override;

 private:
  QColor color_ = Qt::transparent;
  double radius_ = 0.0;
  QImage picture_;
  double picture_radius_ = -1.0, picture_ratio_ = 0.0;
  QColor picture_color_;
};

}  // namespace vantrel_ui
