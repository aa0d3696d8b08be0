/*
 * Keeps a row list of strip tiles for QML views and changes it in place as the view moves.
 * refresh() stores the view's numbers as a Query and ask() passes them to the engine's
 * StripRenderer, as filmstrip or waveform. update() then compares the returned tiles with the rows
 * held and signals just the differences. The setters repeat the stored query, so they ask for
 * nothing until a first refresh() has supplied one.
 */
#include "vantrel_ui/bridge/timeline/tile_strip_model.hpp"

#include <QQmlEngine>

#include "vantrel_ui/bridge/base/ui_globals.hpp"

namespace vantrel_ui {

TileStripModel::TileStripModel(QObject* parent) : QAbstractListModel(parent) {}

void TileStripModel::set_filmstrip(bool v) {
  if (v == filmstrip_) return;
  filmstrip_ = v;
  emit filmstrip_changed();
  if (asked_) ask();
}

void TileStripModel::set_media_id(const QString& v) {
  if (v == media_id_) return;
  media_id_ = v;
  emit media_id_changed();
  if (asked_) ask();
}

int TileStripModel::refresh(double source_start_s, qint64 duration_ticks, int rate_num, int rate_den,
                            double speed, double px_per_tick, int first_chunk, int last_chunk,
                            int revision, int epoch) {
  const Query next{source_start_s, duration_ticks, rate_num, rate_den, speed,
                   px_per_tick, first_chunk, last_chunk, revision, epoch};
  // The media id and the filmstrip flag are not in the Query because their setters ask again
  // themselves. The epoch is not handed to the renderer, so it acts only through this comparison.
  if (asked_ && next == query_) return count();
  query_ = next;
  asked_ = true;
  ask();
  return count();
}

void TileStripModel::ask() {
  QQmlEngine* engine = qmlEngine(this);
  UiGlobals* globals = engine ? UiGlobals::for_engine(engine) : nullptr;
  StripRenderer* renderer = globals ? globals->strip_renderer() : nullptr;
  // Without an engine or a renderer the rows are emptied, so no tiles of an earlier answer stay on
  // view.
  if (!renderer) {
    update({});
    return;
  }
  const Query& q = query_;
  update(filmstrip_ ? renderer->filmstrip_tile(media_id_, q.source_start_s, q.duration_ticks, q.rate_num,
                                               q.rate_den, q.speed, q.px_per_tick, q.first_chunk,
                                               q.last_chunk, q.revision)
                    : renderer->waveform_tile(media_id_, q.source_start_s, q.duration_ticks, q.rate_num,
                                              q.rate_den, q.speed, q.px_per_tick, q.first_chunk,
                                              q.last_chunk, q.revision));
}

void TileStripModel::update(const QVariantList& tiles) {
  const int old_count = count();
  const int n = static_cast<int>(tiles.size());
  const int common = std::min(n, old_count);
  // Tiles are matched by position: with 5 rows held and 3 tiles arriving, rows 0 to 2 are compared
  // here and rows 3 to 4 are removed below.
  for (int i = 0; i < common; ++i) {
    const QVariantMap t = tiles[i].toMap();
    const Row next{t.value("x").toDouble(), t.value("width").toDouble(), t.value("image")};
    Row& old = rows_[i];
    QList<int> changed;
    if (old.x != next.x) changed << XRole;
    if (old.width != next.width) changed << WidthRole;
    if (old.image != next.image) changed << ImageRole;
    // Stored before the signal, since views read data() while handling dataChanged.
    old = next;
    if (!changed.isEmpty()) emit dataChanged(index(i), index(i), changed);
  }
  if (n < old_count) {
    beginRemoveRows({}, n, old_count - 1);
    rows_.resize(n);
    endRemoveRows();
  } else if (n > old_count) {
    // Both ends are inclusive: growing from 3 to 5 announces rows 3 to 4.
    beginInsertRows({}, old_count, n - 1);
    for (int i = old_count; i < n; ++i) {
      const QVariantMap t = tiles[i].toMap();
      rows_.push_back(Row{t.value("x").toDouble(), t.value("width").toDouble(), t.value("image")});
    }
    endInsertRows();
  }
  if (old_count != count()) emit count_changed();
}

int TileStripModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant TileStripModel::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid() || idx.row() >= count()) return {};
  const Row& r = rows_[idx.row()];
  switch (role) {
    case XRole: return r.x;
    case WidthRole: return r.width;
    case ImageRole: return r.image;
    default: return {};
  }
}

QHash<int, QByteArray> TileStripModel::roleNames() const {
  return {{XRole, "tile_x"}, {WidthRole, "tile_width"}, {ImageRole, "image"}};
}

}  // namespace vantrel_ui
