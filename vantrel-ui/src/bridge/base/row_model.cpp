#include "vantrel_ui/bridge/base/row_model.hpp"

#include <QSet>

#include <algorithm>
#include <utility>

namespace vantrel_ui {

namespace {
constexpr int kFirstRole = Qt::UserRole + 1;
}

bool is_record_list(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantList) return false;
  const QVariantList list = value.toList();
  if (list.isEmpty()) return false;
  for (const QVariant& v : list) {
    if (v.typeId() != QMetaType::QVariantMap) return false;
  }
  return true;
}

RowModel::RowModel(QObject* parent) : QAbstractListModel(parent) {}

QString RowModel::key_field(const QVariantList& rows) {
  for (const char* candidate : {"id", "clip_id"}) {
    const QString name = QString::fromLatin1(candidate);
    QSet<QString> seen;
    bool usable = !rows.isEmpty();
    for (const QVariant& v : rows) {
      const QVariantMap row = v.toMap();
      auto it = row.constFind(name);
      if (it == row.constEnd()) { usable = false; break; }
      const QString key = it->toString();
      if (seen.contains(key)) { usable = false; break; }  // ambiguous: fall back
      seen.insert(key);
    }
    if (usable) return name;
  }
  return {};
}

int RowModel::role_for(const QString& field) {
  auto it = role_of_.constFind(field);
  if (it != role_of_.constEnd()) return *it;
  const int role = kFirstRole + static_cast<int>(role_of_.size());
  role_of_.insert(field, role);
  roles_.insert(role, field.toUtf8());
  fields_.push_back(field);
  return role;
}

QString RowModel::key_of(const QVariantMap& row) const {
  return key_.isEmpty() ? QString() : row.value(key_).toString();
}

QVariantMap RowModel::adopt(const QVariantMap& incoming, const QVariantMap* previous) {
  // The row shares the incoming record; only a list of records becomes (or
  // goes on in) a child model.
  QVariantMap out = incoming;
  for (auto it = incoming.constBegin(); it != incoming.constEnd(); ++it) {
    role_for(it.key());
    if (it->typeId() != QMetaType::QVariantList) continue;
    RowModel* child = nullptr;
    if (previous) {
      const auto was = previous->constFind(it.key());
      if (was != previous->constEnd()) child = qobject_cast<RowModel*>(was->value<QObject*>());
    }
    if (!child && !is_record_list(*it)) continue;
    if (!child) child = new RowModel(this);
    child->sync(it->toList());
    out.insert(it.key(), QVariant::fromValue(static_cast<QObject*>(child)));
  }
  return out;
}

void RowModel::drop_unwanted(const QSet<QString>& wanted) {
  // Runs of neighbouring rows go in one removal each: a view told of a
  // thousand rows at once reads them once, not once per row.
  for (int end = count() - 1; end >= 0;) {
    if (wanted.contains(keys_[end])) {
      --end;
      continue;
    }
    int first = end;
    while (first > 0 && !wanted.contains(keys_[first - 1])) --first;
    beginRemoveRows({}, first, end);
    rows_.remove(first, end - first + 1);
    keys_.remove(first, end - first + 1);
    positions_stale_ = true;
    endRemoveRows();
    end = first - 1;
  }
}

bool RowModel::bring_to(int i, const QString& key) {
  int at = -1;
  for (int j = i; j < count(); ++j) {
    if (keys_[j] == key) {
      at = j;
      break;
    }
  }
  if (at < 0) return false;
  if (at != i) {
    beginMoveRows({}, at, at, {}, i);
    QVariantMap moved = std::move(rows_[at]);
    rows_.remove(at);
    rows_.insert(i, std::move(moved));
    keys_.move(at, i);
    positions_stale_ = true;
    endMoveRows();
  }
  return true;
}

void RowModel::walk(const QStringList& keys, const std::function<const QVariantMap*(int)>& incoming) {
  // The rows held now (every one of them wanted, see drop_unwanted): a key
  // not among them is a new row.
  QSet<QString> held;
  held.reserve(count());
  for (const QString& k : keys_) held.insert(k);
  const int n = static_cast<int>(keys.size());
  for (int i = 0; i < n;) {
    if (held.contains(keys[i]) && bring_to(i, keys[i])) {
      if (const QVariantMap* in = incoming(i)) replace_row(i, adopt(*in, &rows_[i]));
      ++i;
      continue;
    }
    // A run of new rows goes in as one insertion; a row not held comes with
    // the rows given (the callers make sure of it).
    int end = i + 1;
    while (end < n && !held.contains(keys[end])) ++end;
    beginInsertRows({}, i, end - 1);
    rows_.insert(i, end - i, QVariantMap());
    keys_.insert(i, end - i, QString());
    for (int k = i; k < end; ++k) {
      if (const QVariantMap* in = incoming(k)) rows_[k] = adopt(*in, nullptr);
      keys_[k] = key_of(rows_[k]);
    }
    positions_stale_ = true;
    endInsertRows();
    i = end;
  }
}

void RowModel::replace_row(int i, QVariantMap next) {
  QList<int> changed;
  for (auto it = next.constBegin(); it != next.constEnd(); ++it) {
    if (rows_[i].value(it.key()) != *it) changed << role_of_.value(it.key());
  }
  for (auto it = rows_[i].constBegin(); it != rows_[i].constEnd(); ++it) {
    if (!next.contains(it.key())) changed << role_of_.value(it.key());
  }
  keys_[i] = key_of(next);
  rows_[i] = std::move(next);
  if (!changed.isEmpty()) emit dataChanged(index(i), index(i), changed);
}

const QHash<QString, int>& RowModel::positions() const {
  if (positions_stale_) {
    positions_.clear();
    if (!key_.isEmpty()) {
      positions_.reserve(count());
      // The first row of a repeated key wins, as a search from the top finds it.
      for (int i = count() - 1; i >= 0; --i) positions_.insert(keys_[i], i);
    }
    positions_stale_ = false;
  }
  return positions_;
}

void RowModel::sync(const QVariantList& incoming) {
  positions_stale_ = true;
  const int old_count = count();
  const QString key = key_field(incoming);
  const bool keyed = !key.isEmpty() && (key_.isEmpty() ? true : key == key_);

  if (!keyed) {
    // Positional update: change rows in place, then trim or extend the tail.
    const int n = static_cast<int>(incoming.size());
    const int common = std::min(n, count());
    for (int i = 0; i < common; ++i) replace_row(i, adopt(incoming[i].toMap(), &rows_[i]));
    if (n < count()) {
      beginRemoveRows({}, n, count() - 1);
      rows_.resize(n);
      keys_.resize(n);
      positions_stale_ = true;
      endRemoveRows();
    } else if (n > count()) {
      beginInsertRows({}, count(), n - 1);
      for (int i = count(); i < n; ++i) {
        rows_.push_back(adopt(incoming[i].toMap(), nullptr));
        keys_.push_back(key_of(rows_.back()));
      }
      positions_stale_ = true;
      endInsertRows();
    }
    if (n > 0 && key_.isEmpty()) key_ = key;
    positions_stale_ = true;
    if (old_count != count()) emit count_changed();
    return;
  }
  if (key_.isEmpty()) {
    // Rows held by place until now are known by the key from here on.
    key_ = key;
    for (int i = 0; i < count(); ++i) keys_[i] = key_of(rows_[i]);
  }
  positions_stale_ = true;

  QSet<QString> wanted;
  for (const QVariant& v : incoming) wanted.insert(v.toMap().value(key_).toString());

  // 1. Rows whose key is gone, from the bottom up.
  drop_unwanted(wanted);
  // 2. Walk the new order: keep, move or insert each row, then update it.
  QVector<QVariantMap> records;
  QStringList keys;
  records.reserve(incoming.size());
  keys.reserve(incoming.size());
  for (const QVariant& v : incoming) {
    records.push_back(v.toMap());
    keys.push_back(records.back().value(key_).toString());
  }
  walk(keys, [&records](int i) { return &records[i]; });
  // Old rows that repeated a key are left over at the end.
  if (count() > incoming.size()) {
    beginRemoveRows({}, static_cast<int>(incoming.size()), count() - 1);
    rows_.resize(incoming.size());
    keys_.resize(incoming.size());
    positions_stale_ = true;
    endRemoveRows();
  }
  if (old_count != count()) emit count_changed();
}

QVariantMap RowModel::get(int i) const {
  if (i < 0 || i >= count()) return {};
  return rows_[i];
}

int RowModel::index_of(const QString& k) const {
  if (key_.isEmpty()) return -1;
  return positions().value(k, -1);
}

QVariantMap RowModel::plain(int i) const {
  if (i < 0 || i >= count()) return {};
  const QVariantMap& row = rows_[i];
  QVariantMap out;
  for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
    if (auto* child = qobject_cast<RowModel*>(it->value<QObject*>())) {
      out.insert(it.key(), child->to_list());
    } else {
      out.insert(it.key(), *it);
    }
  }
  return out;
}

RowModel* RowModel::child(int i, const QString& field) const {
  if (i < 0 || i >= count()) return nullptr;
  return qobject_cast<RowModel*>(rows_[i].value(field).value<QObject*>());
}

QVariantList RowModel::to_list() const {
  QVariantList out;
  out.reserve(count());
  for (int i = 0; i < count(); ++i) out.push_back(plain(i));
  return out;
}

bool RowModel::sync_changed(const QStringList& keys, const QHash<QString, QVariantMap>& changed) {
  if (key_.isEmpty()) return false;
  if (keys.isEmpty()) {
    // No rows: as the empty list goes.
    if (!changed.isEmpty()) return false;
    sync({});
    return true;
  }
  const QHash<QString, int>& held = positions();
  // Only a model whose keys are unique is matched by key (see sync).
  if (held.size() != count()) return false;
  if (keys.size() == count() && std::equal(keys.cbegin(), keys.cend(), keys_.cbegin())) {
    // The rows held, in the order held (a version that changed rows in
    // place, as most edits do): only the changed ones are touched, with no
    // sets of keys made for the walk, and the positions stay true.
    QVector<std::pair<int, const QVariantMap*>> rows;
    rows.reserve(changed.size());
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) {
      const auto at = held.constFind(it.key());
      if (at == held.constEnd() || it->value(key_).toString() != it.key()) return false;
      rows.push_back({*at, &*it});
    }
    // In the order of the rows, as the walk below tells them.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [i, in] : rows) replace_row(i, adopt(*in, &rows_[i]));
    return true;
  }
  QSet<QString> wanted;
  wanted.reserve(keys.size());
  for (const QString& k : keys) {
    if (wanted.contains(k)) return false;
    if (!held.contains(k) && !changed.contains(k)) return false;
    wanted.insert(k);
  }
  for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) {
    if (!wanted.contains(it.key()) || it->value(key_).toString() != it.key()) return false;
  }
  positions_stale_ = true;
  const int old_count = count();
  // As sync: rows whose key is gone, from the bottom up; then the new order,
  // keeping, moving or inserting each row and updating the changed ones.
  drop_unwanted(wanted);
  walk(keys, [&](int i) -> const QVariantMap* {
    const auto in = changed.constFind(keys[i]);
    return in != changed.constEnd() ? &*in : nullptr;
  });
  if (old_count != count()) emit count_changed();
  return true;
}

bool RowModel::append(const QVector<QVariantMap>& rows) {
  if (rows.isEmpty()) return true;
  const QString key = count() == 0 ? key_field(QVariantList(rows.begin(), rows.end())) : key_;
  if (key.isEmpty() || (!key_.isEmpty() && key != key_)) return false;
  const QHash<QString, int>& held = positions();
  if (held.size() != count()) return false;  // rows without keys, or repeated ones: matched by place
  QSet<QString> added;
  added.reserve(rows.size());
  for (const QVariantMap& r : rows) {
    const auto it = r.constFind(key);
    if (it == r.constEnd()) return false;
    const QString k = it->toString();
    if (held.contains(k) || added.contains(k)) return false;
    added.insert(k);
  }
  key_ = key;
  const int first = count();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  for (const QVariantMap& r : rows) {
    rows_.push_back(adopt(r, nullptr));
    keys_.push_back(key_of(rows_.back()));
    // The rows before keep their places: the positions stay true.
    positions_.insert(keys_.back(), count() - 1);
  }
  endInsertRows();
  emit count_changed();
  return true;
}

void RowModel::keep_first(int n) {
  n = std::max(n, 0);
  if (n >= count()) return;
  beginRemoveRows({}, n, count() - 1);
  rows_.resize(n);
  keys_.resize(n);
  positions_stale_ = true;
  endRemoveRows();
  emit count_changed();
}

int RowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant RowModel::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid() || idx.row() >= count()) return {};
  const int field = role - kFirstRole;
  if (field < 0 || field >= fields_.size()) return {};
  return rows_[idx.row()].value(fields_[field]);
}

QHash<int, QByteArray> RowModel::roleNames() const { return roles_; }

}  // namespace vantrel_ui
