#pragma once
// The transitions of one track, drawn by one item: a block per transition
// centred on its cut, as wide as the transition at the current zoom (at least
// 18 px), with its name centred and cut short with an ellipsis, and the round
// remove button at its top right. A timeline holds hundreds of transitions,
// and an item per transition, with its bindings following the zoom, costs
// the UI thread a good part of a frame at every zoom step.
//
// The transition the pointer is over (`whole`) is left out of the drawing and
// listed in `items` instead, for the track to give it a transition item: its
// strip, button and cursors are the item's own. With `paint` off every
// transition is listed there.
//
// UI thread (the scene-graph node is built while the UI thread waits).

#include <QAbstractItemModel>
#include <QColor>
#include <QPointer>
#include <QFont>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <QtQml/qqmlregistration.h>

#include "vantrel_ui/bridge/timeline/painted_pictures.hpp"

namespace vantrel_ui {

class TransitionLayer : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The track's transition records (a row model, or a list): label,
  // clip_id (the left clip), at_tick (the cut) and duration in ticks.
  Q_PROPERTY(QVariant transitions READ transitions WRITE set_transitions NOTIFY transitions_changed)
  // Durations in ticks, by left clip, drawn instead of the records' own: the
  // ones sent that the records do not hold yet.
  Q_PROPERTY(QVariantMap held_durations READ held_durations WRITE set_held_durations NOTIFY held_durations_changed)
  Q_PROPERTY(double zoom READ zoom WRITE set_zoom NOTIFY view_changed)
  // The lanes content's x (zero or less) and the visible width; with no
  // width every transition is drawn.
  Q_PROPERTY(double scroll_x READ scroll_x WRITE set_scroll_x NOTIFY view_changed)
  Q_PROPERTY(double view_width READ view_width WRITE set_view_width NOTIFY view_changed)
  Q_PROPERTY(bool paint READ paint WRITE set_paint NOTIFY items_changed)
  Q_PROPERTY(QString whole READ whole WRITE set_whole NOTIFY items_changed)
  // The records that get an item, in track order.
  Q_PROPERTY(QVariantList items READ items NOTIFY items_changed)
  // How many transitions are drawn here, in view or not.
  Q_PROPERTY(int painted_count READ painted_count NOTIFY items_changed)
  Q_PROPERTY(QFont font READ font WRITE set_font NOTIFY look_changed)
  Q_PROPERTY(QColor text_color READ text_color WRITE set_text_color NOTIFY look_changed)
  Q_PROPERTY(double radius READ radius WRITE set_radius NOTIFY look_changed)
  // The names the last layout drew, in order (for tests).
  Q_PROPERTY(QStringList texts READ texts NOTIFY laid_out)

 public:
  // A block in layer pixels.
  struct Block {
    QString clip_id;
    QString label;
    QRectF rect;
  };
  // Where a transition's block lies in a layer `height` high.
  static QRectF block_rect(double at_tick, double duration, double zoom, double height);

  explicit TransitionLayer(QQuickItem* parent = nullptr);

  QVariant transitions() const { return transitions_; }
  void set_transitions(const QVariant& v);
  QVariantMap held_durations() const { return held_durations_; }
  void set_held_durations(const QVariantMap& v);
  double zoom() const { return zoom_; }
  void set_zoom(double v);
  double scroll_x() const { return scroll_x_; }
  void set_scroll_x(double v);
  double view_width() const { return view_width_; }
  void set_view_width(double v);
  bool paint() const { return paint_; }
  void set_paint(bool v);
  QString whole() const { return whole_; }
  void set_whole(const QString& v);
  QVariantList items() const { return items_; }
  int painted_count() const { return painted_count_; }
  QFont font() const { return font_; }
  void set_font(const QFont& f);
  QColor text_color() const { return text_color_; }
  void set_text_color(const QColor& c);
  double radius() const { return radius_; }
  void set_radius(double r);
  QStringList texts() const;

  // The left clip of the drawn transition at x, y (the topmost where blocks
  // overlap), or an empty text.
  Q_INVOKABLE QString at(double x, double y) const;

 signals:
  void transitions_changed();
  void held_durations_changed();
  void view_changed();
  void items_changed();
  void look_changed();
  void laid_out();

 protected:
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  // A record as read, with the fields the drawing asks for at every step.
  struct Row {
    QString clip_id, label;
    double at_tick = 0.0, duration = 0.0;
    QVariantMap record;
  };
  Row row_of(const QVariantMap& record) const;
  bool drawn(const Row& row) const;
  // Reads the records again from the model or list.
  void reread();
  void sort_out();
  void relayout();
  void changed_look();

  QVariant transitions_;
  QPointer<QAbstractItemModel> model_;
  QList<QMetaObject::Connection> connections_;
  QVector<Row> rows_;
  QVariantMap held_durations_;
  double zoom_ = 1.0;
  double scroll_x_ = 0.0;
  double view_width_ = 0.0;
  bool paint_ = true;
  QString whole_;
  QVariantList items_;
  int painted_count_ = 0;
  QFont font_;
  QColor text_color_ = QColor(0xE6, 0xE6, 0xE6);
  double radius_ = 4.0;

  // The last layout: the blocks in view and their pictures.
  QVector<Block> blocks_;
  QVector<painted::Picture> frames_;
  QVector<painted::Tile> middles_;
  QVector<painted::Picture> labels_;
  QVector<painted::Picture> buttons_;
  painted::PictureBook book_;
  bool dirty_ = true;
};

}  // namespace vantrel_ui
