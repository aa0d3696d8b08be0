#pragma once
// A list model of records (one QVariantMap per row) that a new snapshot updates
// in place: rows are matched by their key field ("id", else "clip_id"; by
// position when the rows carry neither), so a row that survives a snapshot
// keeps its delegate, and only the fields that changed are reported. A field
// holding a list of records becomes a child RowModel that is itself kept and
// updated in place across snapshots.

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <functional>

#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class RowModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("rows come from the program")
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  explicit RowModel(QObject* parent = nullptr);

  // Brings the rows to `rows` (a list of QVariantMap) in place.
  void sync(const QVariantList& rows);
  // The same for a new snapshot in which only the rows in `changed` are new
  // or differ from what the model holds: `keys` are the key values of every
  // row in the new order; a key in `changed` takes that record, as `sync`
  // would, and every other row stays as it is, unannounced. Returns false,
  // changing nothing, when the model is not keyed, `keys` repeats a key or a
  // key is neither held nor in `changed`: the caller then syncs the whole list.
  bool sync_changed(const QStringList& keys, const QHash<QString, QVariantMap>& changed);
  // Adds `rows` after the last row in one insertion, as `sync` would bring
  // the model to its rows followed by these. Returns false, changing
  // nothing, when the model holds rows without keys, or a row has no key,
  // repeats one or has one the model holds. Costs what the new rows cost,
  // however many rows the model holds.
  bool append(const QVector<QVariantMap>& rows);
  // Removes every row after the first `count` in one removal.
  void keep_first(int count);

  int count() const { return static_cast<int>(rows_.size()); }
  // The row as a record; nested row lists appear as their RowModel.
  Q_INVOKABLE QVariantMap get(int index) const;
  Q_INVOKABLE int index_of(const QString& key) const;
  // Whether rows are known by a key field (index_of finds them).
  bool keyed() const { return !key_.isEmpty(); }
  // The rows as plain records, nested models expanded (for helpers that take a
  // whole list).
  Q_INVOKABLE QVariantList to_list() const;
  // One row as a plain record, nested models expanded; empty out of range.
  QVariantMap plain(int index) const;
  // The model a list field of the row holds (kept across snapshots), or null
  // when the field holds no rows model.
  RowModel* child(int index, const QString& field) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void count_changed();

 private:
  static QString key_field(const QVariantList& rows);
  int role_for(const QString& field);
  // Converts an incoming row, reusing `previous`'s child models.
  QVariantMap adopt(const QVariantMap& incoming, const QVariantMap* previous);
  QString key_of(const QVariantMap& row) const;
  // Replaces row i by `next` and reports the fields that differ.
  void replace_row(int i, QVariantMap next);
  // Removes, from the bottom up, the rows whose key is not wanted.
  void drop_unwanted(const QSet<QString>& wanted);
  // Brings the row keyed `key` to row i from further down; false when no
  // row at or below i has that key.
  bool bring_to(int i, const QString& key);
  // Brings the held rows (all of them wanted) to the order of `keys`: a held
  // row is moved into place and updated from `incoming(i)` when that gives a
  // record; each run of new rows is made from their records and inserted at
  // once.
  void walk(const QStringList& keys, const std::function<const QVariantMap*(int)>& incoming);
  // Key to row, rebuilt on first use after the rows moved.
  const QHash<QString, int>& positions() const;

  QVector<QVariantMap> rows_;
  QVector<QString> keys_;  // each row's key, read once as the row comes in or changes
  QString key_;
  mutable QHash<QString, int> positions_;
  mutable bool positions_stale_ = true;
  QHash<int, QByteArray> roles_;
  QHash<QString, int> role_of_;
  QVector<QString> fields_;  // by role, from the first
};

// True when `value` is a list whose entries are all records.
bool is_record_list(const QVariant& value);

}  // namespace vantrel_ui
