#include "vantrel_ui/bridge/timeline/clip_window_model.hpp"

#include <QSet>

#include <cmath>

#include "vantrel_ui/globals/kinds.hpp"

namespace vantrel_ui {

ClipWindowModel::ClipWindowModel(QObject* parent) : QAbstractListModel(parent) {}

QVariant ClipWindowModel::source() const {
  return QVariant::fromValue(static_cast<QObject*>(source_.data()));
}

void ClipWindowModel::set_source(const QVariant& source) {
  auto* model = qobject_cast<QAbstractItemModel*>(source.value<QObject*>());
  if (model == source_) return;
  beginResetModel();
  attach(model);
  keys_.clear();
  source_rows_.clear();
  endResetModel();
  refilter();
  emit source_changed();
}

void ClipWindowModel::attach(QAbstractItemModel* model) {
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  source_ = model;
  facts_stale_ = true;
  sync_roles();
  if (!model) return;
  auto structural = [this] {
    facts_stale_ = true;
    refilter();
  };
  connections_ << connect(model, &QAbstractItemModel::rowsInserted, this, structural)
               << connect(model, &QAbstractItemModel::rowsRemoved, this, structural)
               << connect(model, &QAbstractItemModel::rowsMoved, this, structural)
               << connect(model, &QAbstractItemModel::layoutChanged, this, structural)
               << connect(model, &QAbstractItemModel::modelReset, this, structural)
               << connect(model, &QAbstractItemModel::dataChanged, this,
                          &ClipWindowModel::source_data_changed)
               << connect(model, &QObject::destroyed, this, [this] {
                    beginResetModel();
                    connections_.clear();
                    keys_.clear();
                    source_rows_.clear();
                    facts_.clear();
                    endResetModel();
                    if (!painted_.isEmpty()) {
                      painted_.clear();
                      emit painted_changed();
                    }
                    emit count_changed();
                    emit source_changed();
                  });
}

void ClipWindowModel::sync_roles() {
  to_source_.clear();
  from_source_.clear();
  id_role_ = start_role_ = duration_role_ = -1;
  if (!source_) return;
  const QHash<int, QByteArray> names = source_->roleNames();
  for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
    auto own = role_of_.constFind(it.value());
    int role = 0;
    if (own == role_of_.constEnd()) {
      role = Qt::UserRole + 1 + static_cast<int>(roles_.size());
      roles_.insert(role, it.value());
      role_of_.insert(it.value(), role);
    } else {
      role = *own;
    }
    to_source_.insert(role, it.key());
    from_source_.insert(it.key(), role);
    if (it.value() == "id") id_role_ = it.key();
    if (it.value() == "base_start") start_role_ = it.key();
    if (it.value() == "duration") duration_role_ = it.key();
  }
}

QList<int> ClipWindowModel::own_roles(const QList<int>& source_roles) const {
  QList<int> out;
  for (int r : source_roles) {
    auto it = from_source_.constFind(r);
    if (it != from_source_.constEnd()) out << *it;
  }
  return out;
}

void ClipWindowModel::set_scroll_x(double v) {
  if (v == scroll_x_) return;
  scroll_x_ = v;
  emit view_changed();
  update_window();
}

void ClipWindowModel::set_view_width(double v) {
  if (v == view_width_) return;
  view_width_ = v;
  emit view_changed();
  update_window();
}

void ClipWindowModel::set_zoom(double v) {
  if (v == zoom_) return;
  zoom_ = v;
  emit view_changed();
  const timeline::TickWindow before = window_;
  update_window();
  // Clip widths follow the zoom, and with them which clips are painted.
  if (window_ == before && paint_plain_) refilter();
}

void ClipWindowModel::set_paint_plain(bool v) {
  if (v == paint_plain_) return;
  paint_plain_ = v;
  emit compact_changed();
  refilter();
}

void ClipWindowModel::set_track_kind(int v) {
  if (v == track_kind_) return;
  track_kind_ = v;
  emit compact_changed();
  refilter();
}

void ClipWindowModel::set_whole(const QStringList& ids) {
  if (ids == whole_) return;
  whole_ = ids;
  emit compact_changed();
  if (paint_plain_) refilter();
}

bool ClipWindowModel::paints_plain(const RowFacts& row, int track_kind, double width) {
  using kinds::TrackKind;
  if (!row.placed || !std::isfinite(width)) return false;
  const bool audio = track_kind == static_cast<int>(TrackKind::Audio);
  if (track_kind != static_cast<int>(TrackKind::Video) && !audio) return false;
  if (row.media_id.isEmpty()) return false;
  if (row.kind == QLatin1String("solid") || row.kind == QLatin1String("rect") ||
      row.kind == QLatin1String("ellipse")) {
    return false;
  }
  if (width > 24.0 && row.has_beats) return false;
  if (width > 40.0 && audio && row.volume_keyed) return false;
  return true;
}

QString ClipWindowModel::painted_at(double x) const {
  for (const Painted& p : painted_) {
    const double left = p.start * zoom_;
    if (x >= left && x < left + p.duration * zoom_) return p.key;
  }
  return {};
}

void ClipWindowModel::set_pinned(const QStringList& ids) {
  if (ids == pinned_) return;
  pinned_ = ids;
  emit pinned_changed();
  refilter();
}

void ClipWindowModel::update_window() {
  const timeline::TickWindow next = timeline::clip_window(window_, scroll_x_, view_width_, zoom_);
  if (next == window_) return;
  window_ = next;
  emit window_changed();
  refilter();
}

QString ClipWindowModel::key_at(int source_row) const {
  const QString id = id_role_ >= 0 ? source_->data(source_->index(source_row, 0), id_role_).toString()
                                   : QString();
  // Rows without an id are known by their place.
  return id.isEmpty() ? QStringLiteral("#%1").arg(source_row) : id;
}

int ClipWindowModel::role_named(const char* name) const {
  if (!source_) return -1;
  const QHash<int, QByteArray> names = source_->roleNames();
  for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
    if (it.value() == name) return it.key();
  }
  return -1;
}

void ClipWindowModel::read_facts() {
  if (!facts_stale_) return;
  facts_stale_ = false;
  facts_.clear();
  if (!source_) return;
  const int media = role_named("media_id"), kind = role_named("kind"),
            source_start = role_named("source_start_seconds"), speed = role_named("speed"),
            audio = role_named("has_audio"), beats = role_named("beat_ticks"), fade_in = role_named("fade_in"),
            fade_out = role_named("fade_out"), name = role_named("name"), duration_text = role_named("duration_text"),
            volume = role_named("volume"), keyed = role_named("volume_keyframed"),
            speed_text = role_named("speed_text"), duration_num = role_named("duration_rate_num"),
            duration_den = role_named("duration_rate_den");
  auto number = [](const QVariant& v, double fallback) {
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok && std::isfinite(n) ? n : fallback;
  };
  const int n = source_->rowCount();
  facts_.resize(n);
  for (int r = 0; r < n; ++r) {
    const QModelIndex at = source_->index(r, 0);
    auto field = [&](int role) { return role >= 0 ? source_->data(at, role) : QVariant(); };
    RowFacts& f = facts_[r];
    f.key = key_at(r);
    bool start_ok = false, duration_ok = false;
    f.start = start_role_ >= 0 ? source_->data(at, start_role_).toDouble(&start_ok) : 0.0;
    f.duration = duration_role_ >= 0 ? source_->data(at, duration_role_).toDouble(&duration_ok) : 0.0;
    f.placed = start_ok && duration_ok && std::isfinite(f.start) && std::isfinite(f.duration);
    f.media_id = field(media).toString();
    f.kind = field(kind).toString();
    f.source_start_s = number(field(source_start), 0.0);
    const QVariant s = field(speed);
    f.speed = s.isValid() ? number(s, 1.0) : 1.0;
    f.has_audio = field(audio).toBool();
    const QVariant b = field(beats);
    if (auto* list = qobject_cast<QAbstractItemModel*>(b.value<QObject*>())) {
      f.has_beats = list->rowCount() > 0;
    } else {
      f.has_beats = !b.toList().isEmpty();
    }
    f.fade_in = number(field(fade_in), 0.0);
    f.fade_out = number(field(fade_out), 0.0);
    f.has_fades = f.fade_in > 0.0 || f.fade_out > 0.0;
    const double rate_num = number(field(duration_num), 0.0);
    f.duration_seconds = rate_num > 0.0 ? f.duration * number(field(duration_den), 0.0) / rate_num : 0.0;
    f.name = field(name).toString();
    f.duration_text = field(duration_text).toString();
    f.volume_keyed = field(keyed).toBool();
    // As the clip item reads it: no volume is full volume, an unreadable one
    // none.
    const QVariant v = field(volume);
    f.volume = v.isValid() && !v.isNull() ? number(v, 0.0) : 1.0;
    f.speed_text = field(speed_text).toString();
  }
}

void ClipWindowModel::refilter() {
  struct Wanted {
    QString key;
    int row;
  };
  QVector<Wanted> wanted;
  QVector<Painted> painted;
  if (source_) {
    sync_roles();
    read_facts();
    const int n = static_cast<int>(facts_.size());
    wanted.reserve(n);
    for (int r = 0; r < n; ++r) {
      const RowFacts& f = facts_[r];
      if (pinned_.contains(f.key)) {
        wanted.push_back({f.key, r});
        continue;
      }
      // A row the window cannot place (no numbers) is kept: better drawn
      // than lost.
      if (f.placed && !timeline::meets_window(window_, f.start, f.duration)) continue;
      if (paint_plain_ && !whole_.contains(f.key) && paints_plain(f, track_kind_, f.duration * zoom_)) {
        painted.push_back(f);
        continue;
      }
      wanted.push_back({f.key, r});
    }
  }
  if (painted != painted_) {
    painted_ = std::move(painted);
    emit painted_changed();
  }
  const int old_count = count();

  // 1. Rows no longer wanted, in runs from the bottom up.
  QSet<QString> wanted_keys;
  for (const Wanted& w : wanted) wanted_keys.insert(w.key);
  for (int i = count() - 1; i >= 0;) {
    if (wanted_keys.contains(keys_[i])) {
      --i;
      continue;
    }
    int first = i;
    while (first > 0 && !wanted_keys.contains(keys_[first - 1])) --first;
    beginRemoveRows({}, first, i);
    keys_.remove(first, i - first + 1);
    source_rows_.remove(first, i - first + 1);
    endRemoveRows();
    i = first - 1;
  }

  // 2. The wanted order: keep, move or insert (new rows in runs).
  QSet<QString> present(keys_.cbegin(), keys_.cend());
  for (int i = 0; i < wanted.size();) {
    const Wanted& w = wanted[i];
    if (i < count() && keys_[i] == w.key) {
      source_rows_[i] = w.row;
      ++i;
      continue;
    }
    if (present.contains(w.key)) {
      const int from = static_cast<int>(keys_.indexOf(w.key, i));
      beginMoveRows({}, from, from, {}, i);
      keys_.move(from, i);
      source_rows_.move(from, i);
      endMoveRows();
      source_rows_[i] = w.row;
      ++i;
      continue;
    }
    int end = i;
    while (end < wanted.size() && !present.contains(wanted[end].key)) ++end;
    beginInsertRows({}, i, end - 1);
    for (int k = i; k < end; ++k) {
      keys_.insert(k, wanted[k].key);
      source_rows_.insert(k, wanted[k].row);
      present.insert(wanted[k].key);
    }
    endInsertRows();
    i = end;
  }
  if (old_count != count()) emit count_changed();
}

void ClipWindowModel::source_data_changed(const QModelIndex& top, const QModelIndex& bottom,
                                          const QList<int>& roles) {
  facts_stale_ = true;
  // With painting on, any field can decide between painting and an item.
  const bool placing = roles.isEmpty() || roles.contains(start_role_) || roles.contains(duration_role_) ||
                       roles.contains(id_role_) || start_role_ < 0 || duration_role_ < 0 || id_role_ < 0 ||
                       paint_plain_;
  if (placing) {
    refilter();
  } else {
    sync_roles();
  }
  const QList<int> changed = roles.isEmpty() ? QList<int>{} : own_roles(roles);
  if (!roles.isEmpty() && changed.isEmpty()) return;
  // Runs of rows shown here that lie in the changed range.
  for (int i = 0; i < count();) {
    if (source_rows_[i] < top.row() || source_rows_[i] > bottom.row()) {
      ++i;
      continue;
    }
    int end = i;
    while (end + 1 < count() && source_rows_[end + 1] >= top.row() && source_rows_[end + 1] <= bottom.row()) {
      ++end;
    }
    emit dataChanged(index(i), index(end), changed);
    i = end + 1;
  }
}

int ClipWindowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant ClipWindowModel::data(const QModelIndex& idx, int role) const {
  if (!source_ || !idx.isValid() || idx.row() >= count()) return {};
  auto it = to_source_.constFind(role);
  if (it == to_source_.constEnd()) return {};
  return source_->data(source_->index(source_rows_[idx.row()], 0), *it);
}

QHash<int, QByteArray> ClipWindowModel::roleNames() const { return roles_; }

}  // namespace vantrel_ui
