/*
 * Presents a stretch of another item model as a flat list: source rows that meet the current tick
 * window, plus pinned ones, become rows here, while clips plain enough go into a separate painted
 * list. Source signals and property setters lead to refilter, which refreshes the role map, the
 * cached row facts and the index over them, in that order, and then edits the shown rows to match.
 * Stale flags keep this lazy, so a handler that cannot patch a cache marks it and leaves the
 * rereading to refilter. Only placement and painting use the cached facts; data reads through to
 * the source.
 */
#include "vantrel_ui/bridge/timeline/clip_window_model.hpp"

#include <QSet>

#include <algorithm>
#include <cmath>

#include "vantrel_ui/globals/kinds.hpp"

namespace vantrel_ui {

ClipWindowModel::ClipWindowModel(QObject* parent) : QAbstractListModel(parent) {}

// The cast to QObject* matters: it stores the same pointer type that set_source unpacks from its
// variant.
QVariant ClipWindowModel::source() const {
  return QVariant::fromValue(static_cast<QObject*>(source_.data()));
}

// Anything that is not an item model casts to null, which detaches the current source and leaves
// the list empty.
void ClipWindowModel::set_source(const QVariant& source) {
  auto* model = qobject_cast<QAbstractItemModel*>(source.value<QObject*>());
  if (model == source_) return;
  beginResetModel();
  // This runs inside the reset because attach can add role names, and views read those again when
  // the reset ends. The old keys and source rows go in the same reset, since they refer to the
  // previous source; refilter then inserts into an empty list.
  attach(model);
  keys_.clear();
  source_rows_.clear();
  endResetModel();
  refilter();
  emit source_changed();
}

// Replaces the connections and marks the caches for rereading, but places no rows itself:
// set_source must call refilter afterwards.
void ClipWindowModel::attach(QAbstractItemModel* model) {
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  source_ = model;
  facts_stale_ = true;
  // Emptying the map forces sync_roles to map again. Otherwise a new source with as many roles as
  // the old one would pass its size check and keep the old role numbers.
  to_source_.clear();
  sync_roles();
  if (!model) return;
  // A layout change or reset does not say which rows went where, so the facts cannot be patched
  // and are all read again.
  auto structural = [this] {
    facts_stale_ = true;
    refilter();
  };
  connections_ << connect(model, &QAbstractItemModel::rowsInserted, this,
                          [this](const QModelIndex& parent, int first, int last) {
                            // Only top-level rows are mirrored here; a valid parent means the
                            // change was among children and is ignored.
                            if (!parent.isValid()) source_rows_inserted(first, last);
                          })
               << connect(model, &QAbstractItemModel::rowsRemoved, this,
                          [this](const QModelIndex& parent, int first, int last) {
                            if (!parent.isValid()) source_rows_removed(first, last);
                          })
               << connect(model, &QAbstractItemModel::rowsMoved, this,
                          [this](const QModelIndex& parent, int first, int last, const QModelIndex& to_parent,
                                 int to) {
                            if (!parent.isValid() && !to_parent.isValid()) source_rows_moved(first, last, to);
                          })
               << connect(model, &QAbstractItemModel::layoutChanged, this, structural)
               << connect(model, &QAbstractItemModel::modelReset, this, structural)
               << connect(model, &QAbstractItemModel::dataChanged, this,
                          &ClipWindowModel::source_data_changed)
               << connect(model, &QObject::destroyed, this, [this] {
                    // By the time destroyed is emitted, the source is no more than a QObject and
                    // its rows cannot be read. The lists are therefore emptied directly inside a
                    // reset, without going through refilter.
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

// Maps the source's role numbers to this model's own by name. Entries in roles_ are added and not
// taken out, so a name keeps its number when the source changes. Qt::UserRole is 256, so the first
// name met gets 257 and the third 259.
void ClipWindowModel::sync_roles() {
  if (!source_) {
    to_source_.clear();
    from_source_.clear();
    id_role_ = start_role_ = duration_role_ = -1;
    return;
  }
  const QHash<int, QByteArray> names = source_->roleNames();
  // A source's roles only grow (new fields): nothing new, nothing to map.
  if (names.size() == to_source_.size() && !to_source_.isEmpty()) return;
  to_source_.clear();
  from_source_.clear();
  id_role_ = start_role_ = duration_role_ = -1;
  FactRoles facts;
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
    const QByteArray& name = it.value();
    if (name == "id") id_role_ = it.key();
    if (name == "base_start") start_role_ = it.key();
    if (name == "duration") duration_role_ = it.key();
    if (name == "media_id") facts.media = it.key();
    if (name == "kind") facts.kind = it.key();
    if (name == "source_start_seconds") facts.source_start = it.key();
    if (name == "speed") facts.speed = it.key();
    if (name == "has_audio") facts.audio = it.key();
    if (name == "beat_ticks") facts.beats = it.key();
    if (name == "fade_in") facts.fade_in = it.key();
    if (name == "fade_out") facts.fade_out = it.key();
    if (name == "name") facts.name = it.key();
    if (name == "duration_text") facts.duration_text = it.key();
    if (name == "volume") facts.volume = it.key();
    if (name == "volume_keyframed") facts.keyed = it.key();
    if (name == "speed_text") facts.speed_text = it.key();
    if (name == "duration_rate_num") facts.duration_num = it.key();
    if (name == "duration_rate_den") facts.duration_den = it.key();
  }
  // A field that arrived is read from every row again.
  if (!(facts == fact_roles_)) {
    fact_roles_ = facts;
    facts_stale_ = true;
  }
}

// Roles without a mapping are dropped, so the result can be empty even when the input was not;
// source_data_changed relies on telling those two cases apart.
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

// Besides moving the window, zoom changes clip widths. A clip with beats and duration 100 is 20
// wide at zoom 0.2 and may be painted, but 25 wide at 0.25 and needs an item.
void ClipWindowModel::set_zoom(double v) {
  if (v == zoom_) return;
  zoom_ = v;
  emit view_changed();
  // The copy shows whether update_window has already refiltered. Without it, a zoom that also
  // changes the window would run refilter twice.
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
  // place_of looks at whole_ only while plain painting is on, and set_paint_plain refilters when
  // it is switched on, so a change made in the meantime is not lost.
  if (paint_plain_) refilter();
}

// Tells whether a clip can be painted without an item of its own. Width is duration times zoom,
// the same unit as the x of painted_at. The answer depends only on the arguments, so the same
// facts give the same place until zoom or track kind changes.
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
  // The limits are exclusive: a clip with beats is still plain at width 24, and one with keyed
  // volume on an audio track is still plain at width 40. Keyed volume on a video track does not
  // count here.
  if (width > 24.0 && row.has_beats) return false;
  if (width > 40.0 && audio && row.volume_keyed) return false;
  return true;
}

// Hit test over the painted clips; the right edge is excluded so that touching clips do not both
// match. With zoom 0.5, start 100 and duration 40 the clip covers 50 up to but not including 70.
// Where clips overlap, the first in source order wins, and a miss gives an empty string.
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

// Small scrolls that leave the tick window equal stop here, which spares the refilter. The current
// window is passed in along with the view values.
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

// Collects everything placement and painting need from one source row, so that neither has to
// query the source again. Missing roles give invalid variants, and numbers that are unreadable or
// not finite take the fallback.
ClipWindowModel::RowFacts ClipWindowModel::read_row(int r) const {
  const FactRoles& roles = fact_roles_;
  auto number = [](const QVariant& v, double fallback) {
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok && std::isfinite(n) ? n : fallback;
  };
  const QModelIndex at = source_->index(r, 0);
  auto field = [&](int role) { return role >= 0 ? source_->data(at, role) : QVariant(); };
  RowFacts f;
  f.key = key_at(r);
  bool start_ok = false, duration_ok = false;
  f.start = start_role_ >= 0 ? source_->data(at, start_role_).toDouble(&start_ok) : 0.0;
  f.duration = duration_role_ >= 0 ? source_->data(at, duration_role_).toDouble(&duration_ok) : 0.0;
  // Both numbers must be present and finite. A row that fails this is kept as an item whatever the
  // window is, and it also turns off the ordered search in refilter.
  f.placed = start_ok && duration_ok && std::isfinite(f.start) && std::isfinite(f.duration);
  f.media_id = field(roles.media).toString();
  f.kind = field(roles.kind).toString();
  f.source_start_s = number(field(roles.source_start), 0.0);
  const QVariant s = field(roles.speed);
  f.speed = s.isValid() ? number(s, 1.0) : 1.0;
  f.has_audio = field(roles.audio).toBool();
  const QVariant b = field(roles.beats);
  // Beats may arrive as an item model or as a plain list; only whether there are any is kept.
  if (auto* list = qobject_cast<QAbstractItemModel*>(b.value<QObject*>())) {
    f.has_beats = list->rowCount() > 0;
  } else {
    f.has_beats = !b.toList().isEmpty();
  }
  f.fade_in = number(field(roles.fade_in), 0.0);
  f.fade_out = number(field(roles.fade_out), 0.0);
  f.has_fades = f.fade_in > 0.0 || f.fade_out > 0.0;
  const double rate_num = number(field(roles.duration_num), 0.0);
  // The rate is a fraction, so seconds are duration times denominator over numerator: 300 at
  // 30000/1001 gives 10.01. A missing or non-positive numerator gives 0 and avoids the division.
  f.duration_seconds = rate_num > 0.0 ? f.duration * number(field(roles.duration_den), 0.0) / rate_num : 0.0;
  f.name = field(roles.name).toString();
  f.duration_text = field(roles.duration_text).toString();
  f.volume_keyed = field(roles.keyed).toBool();
  // As the clip item reads it: no volume is full volume, an unreadable one
  // none.
  const QVariant v = field(roles.volume);
  f.volume = v.isValid() && !v.isNull() ? number(v, 0.0) : 1.0;
  f.speed_text = field(roles.speed_text).toString();
  return f;
}

void ClipWindowModel::read_facts() {
  if (!facts_stale_) return;
  facts_stale_ = false;
  // New facts can change order, keys and row numbers, so the index must be rebuilt after them.
  index_stale_ = true;
  facts_.clear();
  if (!source_) return;
  const int n = source_->rowCount();
  facts_.resize(n);
  for (int r = 0; r < n; ++r) facts_[r] = read_row(r);
}

// Patches the cached facts instead of reading the whole source. The size check proves the cache
// lags by exactly this insertion: with 10 cached rows and rows 4 to 6 inserted, the source must
// now have 13. Any other count means a full reread.
void ClipWindowModel::source_rows_inserted(int first, int last) {
  sync_roles();
  if (!facts_stale_ && first >= 0 && first <= facts_.size() &&
      facts_.size() + (last - first + 1) == source_->rowCount()) {
    QVector<RowFacts> rows;
    rows.reserve(last - first + 1);
    for (int r = first; r <= last; ++r) rows.push_back(read_row(r));
    // Rows added at the end leave earlier row numbers alone, so the index can simply be extended.
    // An insertion further up shifts the rows behind it, and their entries in key_rows_ would
    // point to the wrong places.
    const bool at_end = first == facts_.size();
    facts_.insert(first, rows.size(), RowFacts{});
    std::move(rows.begin(), rows.end(), facts_.begin() + first);
    if (at_end && !index_stale_) {
      index_appended(first);
    } else {
      index_stale_ = true;
    }
  } else {
    facts_stale_ = true;
  }
  refilter();
}

void ClipWindowModel::source_rows_removed(int first, int last) {
  if (!facts_stale_ && first >= 0 && last < facts_.size() && facts_.size() - (last - first + 1) == source_->rowCount()) {
    // Rows that go from the end leave an ordered, uniquely keyed rest as it
    // was: only their keys leave the index (the longest clip may stay longer
    // than it is now, which only widens what refilter looks at).
    const bool at_end = last == facts_.size() - 1 && !index_stale_ && by_start_ && unique_keys_;
    // Unique keys are required here because key_rows_ holds one row per key: removing a shared key
    // would also drop the entry of a row that stays.
    if (at_end) {
      for (int r = first; r <= last; ++r) key_rows_.remove(facts_[r].key);
    }
    facts_.remove(first, last - first + 1);
    if (!at_end) index_stale_ = true;
  } else {
    facts_stale_ = true;
  }
  refilter();
}

void ClipWindowModel::source_rows_moved(int first, int last, int to) {
  const int n = last - first + 1;
  if (!facts_stale_ && first >= 0 && last < facts_.size() && to >= 0 && to <= facts_.size() &&
      facts_.size() == source_->rowCount()) {
    // The rows first..last now stand before what was row `to`.
    QVector<RowFacts> moved(facts_.begin() + first, facts_.begin() + last + 1);
    facts_.remove(first, n);
    // `to` counts rows as they were before the move, so it shrinks by the removed rows when the
    // target lies below them. Moving rows 1 to 2 of A B C D E F to 5 leaves A D E F, inserts at 3
    // and gives A D E B C F.
    const int at = to > last ? to - n : to;
    facts_.insert(at, n, RowFacts{});
    std::move(moved.begin(), moved.end(), facts_.begin() + at);
    index_stale_ = true;
  } else {
    facts_stale_ = true;
  }
  refilter();
}

// The order of the tests sets the precedence: a pinned clip is an item even outside the window,
// while one listed in whole_ is spared painting but can still fall out of the window.
ClipWindowModel::Place ClipWindowModel::place_of(const RowFacts& f) const {
  if (pinned_.contains(f.key)) return Place::Item;
  // A row the window cannot place (no numbers) is kept: better drawn than lost.
  if (f.placed && !timeline::meets_window(window_, f.start, f.duration)) return Place::Out;
  if (paint_plain_ && !whole_.contains(f.key) && paints_plain(f, track_kind_, f.duration * zoom_)) {
    return Place::Painted;
  }
  return Place::Item;
}

// Extends the index from row `first` on. Comparing with the row before also checks the seam
// between old and new rows. The two flags are only ever lowered here; index_facts raises them
// again when it rebuilds.
void ClipWindowModel::index_appended(int first) {
  for (int r = first; r < facts_.size(); ++r) {
    const RowFacts& f = facts_[r];
    if (!f.placed || (r > 0 && f.start < facts_[r - 1].start)) by_start_ = false;
    longest_ = std::max(longest_, f.duration);
    if (key_rows_.contains(f.key)) unique_keys_ = false;
    key_rows_.insert(f.key, r);
  }
}

void ClipWindowModel::index_facts() {
  if (!index_stale_) return;
  index_stale_ = false;
  by_start_ = true;
  longest_ = 0.0;
  unique_keys_ = true;
  key_rows_.clear();
  key_rows_.reserve(facts_.size());
  index_appended(0);
}

// Recomputes which rows are shown and painted, then turns the current list into the wanted one
// through remove, move and insert steps, so views keep the delegates of rows that stay. Without a
// source the wanted list is empty and every row is removed.
void ClipWindowModel::refilter() {
  struct Wanted {
    QString key;
    int row;
  };
  QVector<Wanted> wanted;
  QVector<Painted> painted;
  QVector<int> painted_rows;
  if (source_) {
    sync_roles();
    read_facts();
    index_facts();
    const int n = static_cast<int>(facts_.size());
    auto take = [&](int r) {
      const RowFacts& f = facts_[r];
      switch (place_of(f)) {
        case Place::Out:
          break;
        case Place::Item:
          wanted.push_back({f.key, r});
          break;
        case Place::Painted:
          painted.push_back(f);
          painted_rows.push_back(r);
          break;
      }
    };
    if (by_start_ && unique_keys_) {
      // A track's clips come in order of start: only the rows from the
      // longest clip's length before the window to its end can meet it, and
      // the pinned ones, wherever they are. The rest of a long track is not
      // looked at.
      auto start_below = [](const RowFacts& f, double t) { return f.start < t; };
      // With a window from 1000 to 2000 and a longest clip of 300, the search starts at the first
      // clip starting at 700 or later and stops before the first one starting after 2000. The
      // range is only a candidate list: take still asks place_of about each row in it.
      const int from = static_cast<int>(
          std::lower_bound(facts_.cbegin(), facts_.cend(), window_.first - longest_, start_below) - facts_.cbegin());
      const int to = static_cast<int>(
          std::upper_bound(facts_.cbegin(), facts_.cend(), window_.last,
                           [](double t, const RowFacts& f) { return t < f.start; }) -
          facts_.cbegin());
      QVector<int> before, after;
      for (const QString& key : pinned_) {
        const auto it = key_rows_.constFind(key);
        if (it == key_rows_.constEnd()) continue;
        if (*it < from) before.push_back(*it);
        // Should `to` come out below `from`, the larger bound keeps a pinned row between them from
        // landing in both lists.
        if (*it >= std::max(from, to)) after.push_back(*it);
      }
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      // pinned_ may name a clip twice, and a repeated row would be wanted twice.
      before.erase(std::unique(before.begin(), before.end()), before.end());
      after.erase(std::unique(after.begin(), after.end()), after.end());
      // Taking the three groups in this order keeps wanted and painted_rows ascending by source
      // row, which the binary search in source_data_changed depends on.
      for (int r : before) take(r);
      for (int r = from; r < to; ++r) take(r);
      for (int r : after) take(r);
    } else {
      for (int r = 0; r < n; ++r) take(r);
    }
  }
  // Updated even when the painted clips compare equal, because their source rows may have shifted
  // while their contents stayed the same.
  painted_rows_ = std::move(painted_rows);
  if (painted != painted_) {
    painted_ = std::move(painted);
    emit painted_changed();
  }
  const int old_count = count();

  // 1. Rows no longer wanted, in runs from the bottom up.
  QSet<QString> wanted_keys;
  for (const Wanted& w : wanted) wanted_keys.insert(w.key);
  // Going upwards keeps the indexes still to be visited valid. With A B C D shown and A D wanted,
  // D stays, B and C leave as one run, and the loop goes on at A.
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
  // Rows before i already match the wanted order. From B C to A C B: A is inserted at 0, giving A
  // B C, then C moves from 2 to 1, and B is already in place.
  for (int i = 0; i < wanted.size();) {
    const Wanted& w = wanted[i];
    if (i < count() && keys_[i] == w.key) {
      // A kept row may have a new source row after insertions or removals above it, and data would
      // otherwise read the wrong clip.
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
  sync_roles();
  if (facts_stale_ || top.row() < 0 || bottom.row() >= facts_.size()) {
    facts_stale_ = true;
    refilter();
  } else {
    // Only the rows that changed are read again; the rows here change only
    // when one of them moves between the window, an item and the painting.
    bool replace = false, repaint = false;
    for (int r = top.row(); r <= bottom.row(); ++r) {
      RowFacts now = read_row(r);
      if (now == facts_[r]) continue;
      // The old place must be taken before the facts are overwritten, since it is worked out from
      // them.
      const Place was = place_of(facts_[r]);
      const bool same_key = now.key == facts_[r].key;
      facts_[r] = std::move(now);
      index_stale_ = true;
      if (!same_key || place_of(facts_[r]) != was) {
        replace = true;
      } else if (was == Place::Painted) {
        // Painted entries run parallel to painted_rows_. With painted rows 4, 7 and 9, a change in
        // row 7 replaces entry 1 in place, and no refilter is needed.
        const auto it = std::lower_bound(painted_rows_.cbegin(), painted_rows_.cend(), r);
        if (it != painted_rows_.cend() && *it == r) {
          painted_[static_cast<int>(it - painted_rows_.cbegin())] = facts_[r];
          repaint = true;
        } else {
          replace = true;
        }
      }
    }
    if (replace) {
      refilter();
    } else if (repaint) {
      emit painted_changed();
    }
  }
  const QList<int> changed = roles.isEmpty() ? QList<int>{} : own_roles(roles);
  // An empty role list in dataChanged means that all roles changed, so a change limited to
  // unmapped roles must return here and not be passed on as an empty list.
  if (!roles.isEmpty() && changed.isEmpty()) return;
  // Runs of rows shown here that lie in the changed range.
  for (int i = 0; i < count();) {
    if (source_rows_[i] < top.row() || source_rows_[i] > bottom.row()) {
      ++i;
      continue;
    }
    int end = i;
    // Runs are counted in rows shown here, not in source rows. With source rows 2, 3 and 8 shown
    // and a change to 3 through 8, one signal covers shown rows 1 to 2.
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

// Translates both row and role and asks the source each time, so values are not cached here. A
// role the present source lacks gives an invalid variant, even if an earlier source had it.
QVariant ClipWindowModel::data(const QModelIndex& idx, int role) const {
  if (!source_ || !idx.isValid() || idx.row() >= count()) return {};
  auto it = to_source_.constFind(role);
  if (it == to_source_.constEnd()) return {};
  return source_->data(source_->index(source_rows_[idx.row()], 0), *it);
}

QHash<int, QByteArray> ClipWindowModel::roleNames() const { return roles_; }

}  // namespace vantrel_ui
