#include "vantrel_ui/bridge/base/row_model.hpp"

#include <QSet>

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
  return role;
}

QString RowModel::key_of(const QVariantMap& row) const {
  return key_.isEmpty() ? QString() : row.value(key_).toString();
}

QVariantMap RowModel::adopt(const QVariantMap& incoming, const QVariantMap* previous) {
  QVariantMap out;
  for (auto it = incoming.constBegin(); it != incoming.constEnd(); ++it) {
    const bool list_field = it->typeId() == QMetaType::QVariantList;
    RowModel* child = nullptr;
    if (previous) {
      child = qobject_cast<RowModel*>(previous->value(it.key()).value<QObject*>());
    }
    if (list_field && (child || is_record_list(*it))) {
      if (!child) child = new RowModel(this);
      child->sync(it->toList());
      out.insert(it.key(), QVariant::fromValue(static_cast<QObject*>(child)));
    } else {
      out.insert(it.key(), *it);
    }
    role_for(it.key());
  }
  return out;
}

void RowModel::sync(const QVariantList& incoming) {
  const int old_count = count();
  const QString key = key_field(incoming);
  const bool keyed = !key.isEmpty() && (key_.isEmpty() ? true : key == key_);

  if (!keyed) {
    // Positional update: change rows in place, then trim or extend the tail.
    const int n = static_cast<int>(incoming.size());
    const int common = std::min(n, count());
    for (int i = 0; i < common; ++i) {
      QVariantMap next = adopt(incoming[i].toMap(), &rows_[i]);
      QList<int> changed;
      for (auto it = next.constBegin(); it != next.constEnd(); ++it) {
        if (rows_[i].value(it.key()) != *it) changed << role_of_.value(it.key());
      }
      for (auto it = rows_[i].constBegin(); it != rows_[i].constEnd(); ++it) {
        if (!next.contains(it.key())) changed << role_of_.value(it.key());
      }
      rows_[i] = std::move(next);
      if (!changed.isEmpty()) emit dataChanged(index(i), index(i), changed);
    }
    if (n < count()) {
      beginRemoveRows({}, n, count() - 1);
      rows_.resize(n);
      endRemoveRows();
    } else if (n > count()) {
      beginInsertRows({}, count(), n - 1);
      for (int i = count(); i < n; ++i) rows_.push_back(adopt(incoming[i].toMap(), nullptr));
      endInsertRows();
    }
    if (n > 0 && key_.isEmpty()) key_ = key;
    if (old_count != count()) emit count_changed();
    return;
  }
  if (key_.isEmpty()) key_ = key;

  QSet<QString> wanted;
  for (const QVariant& v : incoming) wanted.insert(v.toMap().value(key_).toString());

  // 1. Rows whose key is gone, from the bottom up.
  for (int i = count() - 1; i >= 0; --i) {
    if (!wanted.contains(key_of(rows_[i]))) {
      beginRemoveRows({}, i, i);
      rows_.remove(i);
      endRemoveRows();
    }
  }
  // 2. Walk the new order: keep, move or insert each row, then update it.
  for (int i = 0; i < incoming.size(); ++i) {
    const QVariantMap in = incoming[i].toMap();
    const QString k = in.value(key_).toString();
    int at = -1;
    for (int j = i; j < count(); ++j) {
      if (key_of(rows_[j]) == k) { at = j; break; }
    }
    if (at < 0) {
      beginInsertRows({}, i, i);
      rows_.insert(i, adopt(in, nullptr));
      endInsertRows();
      continue;
    }
    if (at != i) {
      beginMoveRows({}, at, at, {}, i);
      QVariantMap moved = std::move(rows_[at]);
      rows_.remove(at);
      rows_.insert(i, std::move(moved));
      endMoveRows();
    }
    QVariantMap next = adopt(in, &rows_[i]);
    QList<int> changed;
    for (auto it = next.constBegin(); it != next.constEnd(); ++it) {
      if (rows_[i].value(it.key()) != *it) changed << role_of_.value(it.key());
    }
    for (auto it = rows_[i].constBegin(); it != rows_[i].constEnd(); ++it) {
      if (!next.contains(it.key())) changed << role_of_.value(it.key());
    }
    rows_[i] = std::move(next);
    if (!changed.isEmpty()) emit dataChanged(index(i), index(i), changed);
  }
  // Old rows that repeated a key are left over at the end.
  if (count() > incoming.size()) {
    beginRemoveRows({}, static_cast<int>(incoming.size()), count() - 1);
    rows_.resize(incoming.size());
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
  for (int i = 0; i < count(); ++i) {
    if (key_of(rows_[i]) == k) return i;
  }
  return -1;
}

QVariantList RowModel::to_list() const {
  QVariantList out;
  out.reserve(count());
  for (const QVariantMap& row : rows_) {
    QVariantMap plain;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
      if (auto* child = qobject_cast<RowModel*>(it->value<QObject*>())) {
        plain.insert(it.key(), child->to_list());
      } else {
        plain.insert(it.key(), *it);
      }
    }
    out.push_back(plain);
  }
  return out;
}

int RowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant RowModel::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid() || idx.row() >= count()) return {};
  auto it = roles_.constFind(role);
  if (it == roles_.constEnd()) return {};
  return rows_[idx.row()].value(QString::fromUtf8(*it));
}

QHash<int, QByteArray> RowModel::roleNames() const { return roles_; }

}  // namespace vantrel_ui
