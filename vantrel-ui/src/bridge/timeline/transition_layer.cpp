#include "vantrel_ui/bridge/timeline/transition_layer.hpp"

#include <QFontMetricsF>
#include <QJSValue>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGNode>

#include <algorithm>
#include <cmath>

namespace vantrel_ui {

namespace {

// Blocks are drawn this far beyond the view each way, as clips are: a small
// scroll step brings none in, and a zoom step moves few that are not seen.
constexpr double kViewMargin = 64.0;
constexpr double kMinWidth = 18.0;
constexpr double kHeightShare = 0.62;
const QColor kFill(0xC8, 0x4A, 0x8F, 0xCC);
const QColor kBorder(0xFF, 0xFF, 0xFF, 0x66);
const QColor kButton(0, 0, 0, 0x88);
constexpr double kButtonSize = 13.0;
// The button's place: this far left of the block's right edge, 1 px down.
constexpr double kButtonInset = 14.0;
// How far a block's straight edges reach past the part of it a picture
// shows, so that only the rounded end it is drawn for shows in it.
constexpr double kReach = 8.0;

// A block `width` x `height` with rounded corners and a 1-px border inside
// its edge, at `left`.
void draw_block(QPainter& p, double left, double width, double height, double radius) {
  QPainterPath outer;
  outer.addRoundedRect(QRectF(left, 0, width, height), radius, radius);
  QPainterPath inner;
  const double r = std::max(0.0, radius - 1.0);
  inner.addRoundedRect(QRectF(left + 1.0, 1.0, width - 2.0, height - 2.0), r, r);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.fillPath(outer.subtracted(inner), kBorder);
  p.fillPath(inner, kFill);
}

}  // namespace

QRectF TransitionLayer::block_rect(double at_tick, double duration, double zoom, double height) {
  const double width = std::max(duration * zoom, kMinWidth);
  const double h = kHeightShare * height;
  return QRectF(at_tick * zoom - width / 2.0, (height - h) / 2.0, width, h);
}

TransitionLayer::TransitionLayer(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  connect(this, &QQuickItem::heightChanged, this, &TransitionLayer::changed_look);
}

void TransitionLayer::changed_look() {
  dirty_ = true;
  polish();
}

void TransitionLayer::set_transitions(const QVariant& v) {
  auto* model = qobject_cast<QAbstractItemModel*>(v.value<QObject*>());
  if (model && model == model_) return;
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  model_ = model;
  transitions_ = v;
  if (model) {
    // A snapshot updates the rows in place.
    auto again = [this] { reread(); };
    connections_ << connect(model, &QAbstractItemModel::dataChanged, this, again)
                 << connect(model, &QAbstractItemModel::rowsInserted, this, again)
                 << connect(model, &QAbstractItemModel::rowsRemoved, this, again)
                 << connect(model, &QAbstractItemModel::rowsMoved, this, again)
                 << connect(model, &QAbstractItemModel::modelReset, this, again)
                 << connect(model, &QAbstractItemModel::layoutChanged, this, again);
  }
  emit transitions_changed();
  reread();
}

void TransitionLayer::set_held_durations(const QVariantMap& v) {
  if (v == held_durations_) return;
  held_durations_ = v;
  emit held_durations_changed();
  reread();
}

void TransitionLayer::reread() {
  rows_.clear();
  if (model_) {
    const QHash<int, QByteArray> names = model_->roleNames();
    for (int r = 0; r < model_->rowCount(); ++r) {
      const QModelIndex at = model_->index(r, 0);
      QVariantMap record;
      for (auto it = names.cbegin(); it != names.cend(); ++it)
        record.insert(QString::fromUtf8(it.value()), model_->data(at, it.key()));
      rows_.push_back(row_of(record));
    }
  } else {
    // A list written in a script arrives as a script value.
    const QVariant list =
        transitions_.userType() == qMetaTypeId<QJSValue>() ? transitions_.value<QJSValue>().toVariant() : transitions_;
    for (const QVariant& v : list.toList()) rows_.push_back(row_of(v.toMap()));
  }
  sort_out();
}

void TransitionLayer::set_zoom(double v) {
  if (v == zoom_) return;
  zoom_ = v;
  emit view_changed();
  polish();
}

void TransitionLayer::set_scroll_x(double v) {
  if (v == scroll_x_) return;
  scroll_x_ = v;
  emit view_changed();
  polish();
}

void TransitionLayer::set_view_width(double v) {
  if (v == view_width_) return;
  view_width_ = v;
  emit view_changed();
  polish();
}

void TransitionLayer::set_paint(bool v) {
  if (v == paint_) return;
  paint_ = v;
  sort_out();
}

void TransitionLayer::set_whole(const QString& v) {
  if (v == whole_) return;
  whole_ = v;
  sort_out();
}

void TransitionLayer::set_font(const QFont& f) {
  if (f == font_) return;
  font_ = f;
  emit look_changed();
  changed_look();
}

void TransitionLayer::set_text_color(const QColor& c) {
  if (c == text_color_) return;
  text_color_ = c;
  emit look_changed();
  changed_look();
}

void TransitionLayer::set_radius(double r) {
  if (r == radius_) return;
  radius_ = r;
  emit look_changed();
  changed_look();
}

QStringList TransitionLayer::texts() const {
  QStringList out;
  for (const painted::Picture& p : labels_) out << p.text;
  return out;
}

TransitionLayer::Row TransitionLayer::row_of(const QVariantMap& record) const {
  const QString clip_id = record.value(QStringLiteral("clip_id")).toString();
  const QVariant held = held_durations_.value(clip_id);
  const double duration = (held.isValid() ? held : record.value(QStringLiteral("duration"))).toDouble();
  return Row{clip_id, record.value(QStringLiteral("label")).toString(),
             record.value(QStringLiteral("at_tick")).toDouble(), duration, record};
}

bool TransitionLayer::drawn(const Row& row) const { return paint_ && row.clip_id != whole_; }

// Which transitions are drawn and which get an item; the items are listed at
// once, so that a press can be handed to the item it makes.
void TransitionLayer::sort_out() {
  QVariantList items;
  int painted = 0;
  for (const Row& row : rows_) {
    if (drawn(row)) ++painted;
    else items << row.record;
  }
  const bool changed = items != items_ || painted != painted_count_;
  items_ = items;
  painted_count_ = painted;
  if (changed) emit items_changed();
  changed_look();
}

QString TransitionLayer::at(double x, double y) const {
  for (auto it = rows_.crbegin(); it != rows_.crend(); ++it) {
    if (!drawn(*it)) continue;
    if (block_rect(it->at_tick, it->duration, zoom_, height()).contains(x, y)) return it->clip_id;
  }
  return {};
}

void TransitionLayer::updatePolish() {
  // The blocks in view; a scroll step that brings none in or out changes
  // nothing drawn.
  QVector<Block> blocks;
  const double left = -scroll_x_ - kViewMargin;
  const double right = -scroll_x_ + view_width_ + kViewMargin;
  for (const Row& row : rows_) {
    if (!drawn(row)) continue;
    const QRectF r = block_rect(row.at_tick, row.duration, zoom_, height());
    if (view_width_ > 0.0 && (r.right() < left || r.left() > right)) continue;
    blocks.push_back({row.clip_id, row.label, r});
  }
  const bool same = blocks.size() == blocks_.size() &&
                    std::equal(blocks.cbegin(), blocks.cend(), blocks_.cbegin(), [](const Block& a, const Block& b) {
                      return a.rect == b.rect && a.label == b.label && a.clip_id == b.clip_id;
                    });
  if (same && !dirty_) return;
  dirty_ = false;
  blocks_ = std::move(blocks);
  relayout();
  update();
  emit laid_out();
}

void TransitionLayer::relayout() {
  frames_.clear();
  middles_.clear();
  labels_.clear();
  buttons_.clear();
  const double ratio = QQuickItem::window() ? QQuickItem::window()->effectiveDevicePixelRatio() : 1.0;
  const QFontMetricsF metrics(font_);
  const QColor ink = text_color_;
  const QString text_key = QStringLiteral("%1|%2|").arg(ink.name(QColor::HexArgb), font_.key());
  const QString label_key = QStringLiteral("label|") + text_key;
  const QString button_key = QStringLiteral("button|") + text_key;
  double keyed_radius = -1.0;
  QString left_key, right_key, column_key;
  for (const Block& b : blocks_) {
    const QRectF& r = b.rect;
    // Shapes sit on whole pixels, as rectangle items do; texts keep their
    // fraction, as text items do.
    const double left = std::round(r.x());
    const QRectF whole(left, std::round(r.y()), std::round(r.right()) - left, std::round(r.height()));
    const double h = whole.height();
    // A rectangle's corners are never rounder than half its side.
    const double radius = std::max(0.0, std::min({radius_, whole.width() / 2.0 - 1.0, h / 2.0}));
    if (radius != keyed_radius) {
      keyed_radius = radius;
      const QString look = QString::number(radius);
      left_key = QStringLiteral("left|") + look;
      right_key = QStringLiteral("right|") + look;
      column_key = QStringLiteral("column|") + look;
    }

    // The rounded ends as pictures, and the pixels between them as one
    // column of the block stretched.
    frames_ << book_.picture_at(
        left_key, radius, h, [&](QPainter& p) { draw_block(p, 0.0, radius + kReach, h, radius); },
        whole.x(), whole.y(), QString(), ratio);
    frames_ << book_.picture_at(
        right_key, radius, h,
        [&](QPainter& p) { draw_block(p, -kReach, kReach + radius, h, radius); }, whole.right() - radius, whole.y(),
        QString(), ratio);
    const double from = whole.x() + radius;
    const double to = whole.right() - radius;
    if (to > from) {
      const painted::Picture column = book_.picture_at(
          column_key, 1.0, h,
          [&](QPainter& p) { draw_block(p, -kReach, 2.0 * kReach + 1.0, h, radius); }, 0.0, whole.y(), QString(),
          ratio);
      const QSizeF size(column.image.size());
      middles_.push_back(
          painted::Tile{QRectF(from, whole.y(), to - from, h), QRectF(QPointF(0, 0), size), column.image});
    }

    // The name, centred and cut short to the block's width.
    const QString shown = book_.elided(b.label, font_, r.width());
    if (!shown.isEmpty()) {
      const double width = book_.width_of(shown, font_);
      labels_ << book_.picture_at(
          label_key + shown, width, r.height(),
          [&](QPainter& p) {
            p.setFont(font_);
            p.setPen(ink);
            const double line = std::ceil(metrics.height());
            p.drawText(QRectF(0, (r.height() - line) / 2.0, std::ceil(width) + 1.0, line), Qt::AlignLeft | Qt::AlignTop,
                       shown);
          },
          r.x() + (r.width() - width) / 2.0, r.y(), shown, ratio);
    }

    // The remove button: a dark disc with a cross, in one picture laid from
    // the whole pixel at the button's left. The disc sits on whole pixels (a
    // pixel further each way where the button's place rounds up), the cross
    // keeps its fraction.
    const QPointF button(r.right() - kButtonInset, r.y() + 1.0);
    const QPointF disc(std::round(button.x()) - std::floor(button.x()) - painted::PictureBook::fraction(button.x()),
                       std::round(button.y()) - std::floor(button.y()) - painted::PictureBook::fraction(button.y()));
    buttons_ << book_.picture_at(
        button_key + QString::number(disc.x()) + QLatin1Char('|') + QString::number(disc.y()), kButtonSize + 1.0,
        kButtonSize + 1.0,
        [&](QPainter& p) {
          p.setRenderHint(QPainter::Antialiasing);
          p.setPen(Qt::NoPen);
          p.setBrush(kButton);
          p.drawEllipse(QRectF(disc, QSizeF(kButtonSize, kButtonSize)));
          p.setFont(font_);
          p.setPen(ink);
          const double line = std::ceil(metrics.height());
          p.drawText(QRectF(0, (kButtonSize - line) / 2.0, kButtonSize, line), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("\u00D7"));
        },
        button.x(), button.y(), QStringLiteral("\u00D7"), ratio);
  }
}

QSGNode* TransitionLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QQuickWindow* win = QQuickItem::window();
  if (!win) {
    delete old;
    return nullptr;
  }
  // The blocks' rounded ends, their middles, the names and the remove
  // buttons.
  painted::DrawList list;
  list.pictures(frames_);
  list.tiles(middles_, false);
  list.pictures(labels_);
  list.pictures(buttons_);
  return painted::update_node(old, win, list);
}

}  // namespace vantrel_ui
