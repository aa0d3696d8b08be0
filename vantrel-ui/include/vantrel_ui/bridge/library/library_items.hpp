#pragma once
// bridge/library: the library panel's Qt items: the grid arithmetic for the
// markup, the media thumbnail painter and the tinted icon. UI thread; the
// thumbnail is painted while the UI thread waits for the scene graph.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class LibraryLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE int columns(double width, double gap) const;
  Q_INVOKABLE int rows(int count, int columns) const;
  Q_INVOKABLE double content_length(int count, double gap, double padding) const;
  Q_INVOKABLE QPointF tile_position(int index, int columns, double padding, double gap) const;
  Q_INVOKABLE qint64 seconds_to_ticks(double seconds, int rate_num, int rate_den) const;
  Q_INVOKABLE qint64 media_drag_ticks(qint64 duration_ticks, bool is_image, int rate_num, int rate_den) const;
  Q_INVOKABLE double clamp_panel_width(double width, double minimum, double maximum) const;
  // Width of the image a media row carries; 0 when it carries none.
  Q_INVOKABLE int image_width(const QVariant& value) const;
};

// A picture carried in a row as a QImage (a media thumbnail, a timeline strip
// tile), scaled to cover the item and cropped to its aspect ratio, or
// stretched to fill it. With a radius its corners are rounded (antialiased),
// so it keeps within a rounded tile.
class MediaThumbnail : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant image READ image WRITE set_image NOTIFY image_changed)
  Q_PROPERTY(bool stretch READ stretch WRITE set_stretch NOTIFY stretch_changed)
  Q_PROPERTY(double radius READ radius WRITE set_radius NOTIFY radius_changed)
 public:
  explicit MediaThumbnail(QQuickItem* parent = nullptr);
  QVariant image() const { return QVariant::fromValue(image_); }
  void set_image(const QVariant& value);
  bool stretch() const { return stretch_; }
  void set_stretch(bool stretch);
  double radius() const { return radius_; }
  void set_radius(double radius);
  void paint(QPainter* painter) override;
 signals:
  void image_changed();
  void stretch_changed();
  void radius_changed();

 private:
  QImage image_;
  bool stretch_ = false;
  double radius_ = 0;
};

// The part of an image that covers a box of the given size: the image scaled
// until both sides fill the box, the overflow cut evenly from both ends. An
// empty image or box gives an empty rectangle.
QRectF cover_source_rect(const QSizeF& image, const QSizeF& box);

// The same picture as MediaThumbnail (cover or stretch), drawn as a texture
// of the scene graph instead of painted: its texture is made when the image
// changes, not at every resize, and an item without a picture has no node at
// all. For the timeline's tiles, which are many and change width at every
// zoom step.
class TileImage : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant image READ image WRITE set_image NOTIFY image_changed)
  Q_PROPERTY(bool stretch READ stretch WRITE set_stretch NOTIFY stretch_changed)
 public:
  explicit TileImage(QQuickItem* parent = nullptr);
  QVariant image() const { return QVariant::fromValue(image_); }
  void set_image(const QVariant& value);
  bool stretch() const { return stretch_; }
  void set_stretch(bool stretch);
  // The part of the image drawn over the whole item.
  QRectF source_rect() const;
 signals:
  void image_changed();
  void stretch_changed();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  QImage image_;
  bool stretch_ = false;
  bool image_dirty_ = true;
};

// An outline icon drawn in one colour: every pixel takes `color` and keeps
// its own alpha, so the icon follows the theme and the item's state.
class TintedIcon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QUrl source READ source WRITE set_source NOTIFY source_changed)
  Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY color_changed)
 public:
  explicit TintedIcon(QQuickItem* parent = nullptr);
  QUrl source() const { return source_; }
  void set_source(const QUrl& source);
  QColor color() const { return color_; }
  void set_color(const QColor& color);
  void paint(QPainter* painter) override;
 signals:
  void source_changed();
  void color_changed();

 private:
  QUrl source_;
  QColor color_ = Qt::white;
};

}  // namespace vantrel_ui
