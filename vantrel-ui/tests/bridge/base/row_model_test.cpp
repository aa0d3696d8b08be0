// Snapshots update list models in place: rows are matched by id, so a row that
// survives keeps its place in the model (and with it its delegate, a drag in
// progress or a text being edited), and only what changed is reported.

#include "../../qt_app.hpp"

#include "vantrel_ui/bridge/timeline/ruler_tick_model.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>

namespace vantrel_ui {
namespace {

QVariantMap row(const QString& id, const QString& name, int start = 0) {
  return {{"id", id}, {"name", name}, {"start", start}};
}

QVariantList ids_of(const RowModel& m) {
  QVariantList out;
  for (int i = 0; i < m.count(); ++i) out << m.get(i).value("id");
  return out;
}

struct Spies {
  explicit Spies(RowModel* m)
      : inserted(m, &QAbstractItemModel::rowsInserted),
        removed(m, &QAbstractItemModel::rowsRemoved),
        moved(m, &QAbstractItemModel::rowsMoved),
        changed(m, &QAbstractItemModel::dataChanged),
        reset(m, &QAbstractItemModel::modelReset) {}
  QSignalSpy inserted, removed, moved, changed, reset;
};

class RowModelSync : public ::testing::Test {
 protected:
  void SetUp() override { testing::app(); }
  RowModel model;
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(RowModelSync, UnchangedSnapshotReportsNothing) {
  model.sync({row("1", "a"), row("2", "b")});
  Spies spies(&model);
  model.sync({row("1", "a"), row("2", "b")});
  EXPECT_EQ(spies.inserted.count() + spies.removed.count() + spies.moved.count(), 0);
  EXPECT_EQ(spies.changed.count(), 0);
  EXPECT_EQ(spies.reset.count(), 0);
}

TEST_F(RowModelSync, ChangedFieldIsReportedForItsRowAndRoleOnly) {
  model.sync({row("1", "a", 0), row("2", "b", 10), row("3", "c", 20)});
  Spies spies(&model);
  model.sync({row("1", "a", 0), row("2", "b", 15), row("3", "c", 20)});
  ASSERT_EQ(spies.changed.count(), 1);
  const auto args = spies.changed.first();
  EXPECT_EQ(args.at(0).toModelIndex().row(), 1);
  const auto roles = args.at(2).value<QList<int>>();
  ASSERT_EQ(roles.size(), 1);
  EXPECT_EQ(model.roleNames().value(roles.first()), "start");
  EXPECT_EQ(spies.inserted.count() + spies.removed.count() + spies.moved.count(), 0);
  EXPECT_EQ(model.get(1).value("start").toInt(), 15);
}

TEST_F(RowModelSync, InsertRemoveAndReorderTouchOnlyTheRowsConcerned) {
  model.sync({row("1", "a"), row("2", "b"), row("3", "c")});
  Spies spies(&model);
  // "2" goes, "4" arrives between, "3" and "1" swap places.
  model.sync({row("3", "c"), row("4", "d"), row("1", "a")});
  EXPECT_EQ(ids_of(model), (QVariantList{"3", "4", "1"}));
  EXPECT_EQ(spies.removed.count(), 1);
  EXPECT_EQ(spies.inserted.count(), 1);
  EXPECT_GE(spies.moved.count(), 1);
  EXPECT_EQ(spies.reset.count(), 0);
  EXPECT_EQ(spies.changed.count(), 0);  // no surviving row changed
}

TEST_F(RowModelSync, NestedRowListsKeepTheirModelAcrossSnapshots) {
  auto track = [](const QString& id, QVariantList clips) {
    return QVariantMap{{"id", id}, {"name", "V" + id}, {"clips", clips}};
  };
  model.sync({track("1", {row("10", "x", 0), row("11", "y", 50)})});
  auto* clips = qobject_cast<RowModel*>(model.get(0).value("clips").value<QObject*>());
  ASSERT_NE(clips, nullptr);
  Spies outer(&model);
  Spies inner(clips);
  model.sync({track("1", {row("10", "x", 5), row("11", "y", 50)})});
  EXPECT_EQ(model.get(0).value("clips").value<QObject*>(), clips);
  EXPECT_EQ(outer.changed.count(), 0);  // the track row itself did not change
  EXPECT_EQ(inner.changed.count(), 1);
  EXPECT_EQ(inner.removed.count() + inner.inserted.count(), 0);
  EXPECT_EQ(clips->get(0).value("start").toInt(), 5);
  // to_list gives the plain records back.
  const QVariantList plain = model.to_list();
  EXPECT_EQ(plain.first().toMap().value("clips").toList().size(), 2);
}

TEST_F(RowModelSync, RowsWithoutIdsAreMatchedByPosition) {
  auto entry = [](const QString& kind, const QString& text) {
    return QVariantMap{{"kind", kind}, {"text", text}};
  };
  model.sync({entry("user", "cut the intro")});
  Spies spies(&model);
  model.sync({entry("user", "cut the intro"), entry("assistant", "Done")});
  EXPECT_EQ(spies.changed.count(), 0);
  EXPECT_EQ(spies.inserted.count(), 1);
  EXPECT_EQ(model.count(), 2);
  model.sync({});
  EXPECT_EQ(model.count(), 0);
}

TEST_F(RowModelSync, DuplicateIdsFallBackToPositions) {
  model.sync({row("1", "a"), row("1", "b"), row("2", "c")});
  EXPECT_EQ(model.count(), 3);
  EXPECT_EQ(model.get(1).value("name").toString(), "b");
  model.sync({row("2", "c")});
  EXPECT_EQ(model.count(), 1);
  EXPECT_EQ(model.index_of("2"), 0);
}

TEST_F(RowModelSync, TransitionsAreMatchedByTheirClipId) {
  auto transition = [](const QString& clip, int at) {
    return QVariantMap{{"clip_id", clip}, {"label", "Fade"}, {"at_tick", at}};
  };
  model.sync({transition("5", 10), transition("6", 40)});
  Spies spies(&model);
  model.sync({transition("6", 45)});
  EXPECT_EQ(spies.removed.count(), 1);
  EXPECT_EQ(spies.inserted.count(), 0);
  EXPECT_EQ(model.get(0).value("at_tick").toInt(), 45);
}

// The signals a model gives, in order, as text: what the views see.
struct Recorder {
  explicit Recorder(RowModel* m) {
    QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int a, int b) {
      log << QStringLiteral("insert %1-%2").arg(a).arg(b);
    });
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int a, int b) {
      log << QStringLiteral("remove %1-%2").arg(a).arg(b);
    });
    QObject::connect(m, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int a, int b, const QModelIndex&, int to) {
                       log << QStringLiteral("move %1-%2 to %3").arg(a).arg(b).arg(to);
                     });
    QObject::connect(m, &QAbstractItemModel::dataChanged,
                     [m, this](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
                       QStringList names;
                       for (int r : roles) names << QString::fromUtf8(m->roleNames().value(r));
                       names.sort();
                       log << QStringLiteral("change %1-%2 %3").arg(a.row()).arg(b.row()).arg(names.join(','));
                     });
    QObject::connect(m, &QAbstractItemModel::modelReset, [this] { log << QStringLiteral("reset"); });
  }
  QStringList log;
};

QVariantMap track(const QString& id, int start, const QVariantList& clips = {}) {
  return {{"id", id}, {"start", start}, {"clips", clips}};
}

// A snapshot handed over as its changed rows only brings a model to what the
// whole list would, telling the views the same, and leaves the rows it was
// not given as they were (not even copied).
TEST(RowModelChanges, ChangedRowsAloneGiveWhatTheWholeListGives) {
  testing::app();
  const QVariantList before{track("1", 0, {row("a", "x")}), track("2", 10), track("3", 20), track("4", 30)};
  struct Case {
    const char* what;
    QVariantList after;
    QStringList changed;  // the keys whose records are handed over
  } cases[] = {
      {"nothing changed", before, {}},
      {"one field of one row", {before[0], track("2", 11), before[2], before[3]}, {"2"}},
      {"two rows far apart", {before[0], track("2", 12), before[2], track("4", 31)}, {"4", "2"}},
      {"a row removed, one added", {before[0], track("5", 5), before[2], before[3]}, {"5"}},
      {"rows reordered", {before[3], before[0], before[2], before[1]}, {}},
      {"a nested list changed", {track("1", 0, {row("a", "y"), row("b", "z")}), before[1], before[2], before[3]},
       {"1"}},
      {"everything gone", {}, {}},
      {"all new", {track("7", 1), track("8", 2)}, {"7", "8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RowModel whole, changes;
    whole.sync(before);
    changes.sync(before);
    QVector<QVariantMap> kept;
    for (int i = 0; i < changes.count(); ++i) kept << changes.get(i);
    QStringList keys;
    QHash<QString, QVariantMap> given;
    for (const QVariant& v : c.after) {
      const QVariantMap r = v.toMap();
      keys << r.value("id").toString();
      if (c.changed.contains(keys.back())) given.insert(keys.back(), r);
    }
    Recorder whole_log(&whole), changes_log(&changes);
    QAbstractItemModelTester tester(&changes, QAbstractItemModelTester::FailureReportingMode::Fatal);
    whole.sync(c.after);
    ASSERT_TRUE(changes.sync_changed(keys, given));
    EXPECT_EQ(changes_log.log, whole_log.log);
    EXPECT_EQ(changes.to_list(), whole.to_list());
    EXPECT_EQ(changes.to_list(), c.after);
    // A row that was not handed over is the row it was.
    for (int i = 0; i < changes.count(); ++i) {
      const QVariantMap now = changes.get(i);
      if (given.contains(now.value("id").toString())) continue;
      const auto was = std::find_if(kept.begin(), kept.end(),
                                    [&](const QVariantMap& k) { return k.value("id") == now.value("id"); });
      ASSERT_NE(was, kept.end());
      EXPECT_TRUE(now.isSharedWith(*was)) << now.value("id").toString().toStdString();
    }
    EXPECT_EQ(changes.index_of("3"), keys.indexOf("3"));
  }
}

// Rows that come or go side by side are one insertion or one removal, so a
// view over a long list reads them once, not once per row; rows added at the
// end, or cut from it, give what the whole list gives, and what cannot be
// added there is refused whole.
TEST(RowModelRuns, NeighbouringRowsComeAndGoAsOne) {
  testing::app();
  auto rows = [](int from, int to) {
    QVariantList out;
    for (int i = from; i < to; ++i) out << row(QString::number(i), "r");
    return out;
  };
  const struct Case {
    const char* what;
    QVariantList before, after;
    QStringList log;
  } cases[] = {
      {"a thousand rows after one", rows(0, 1), rows(0, 1000), {"insert 1-999"}},
      {"all but one go", rows(0, 1000), rows(0, 1), {"remove 1-999"}},
      {"runs between kept rows", rows(0, 3), QVariantList{row("0", "r"), row("a", "r"), row("b", "r"), row("1", "r"),
                                                          row("c", "r"), row("2", "r")},
       {"insert 1-2", "insert 4-4"}},
      {"runs gone between kept rows", rows(0, 8), QVariantList{row("0", "r"), row("3", "r"), row("7", "r")},
       {"remove 4-6", "remove 1-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RowModel m;
    m.sync(c.before);
    Recorder log(&m);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.sync(c.after);
    EXPECT_EQ(log.log, c.log);
    EXPECT_EQ(m.to_list(), c.after);
  }

  RowModel m, whole;
  m.sync(rows(0, 3));
  Recorder log(&m);
  QVector<QVariantMap> more;
  for (const QVariant& v : rows(3, 6)) more << v.toMap();
  ASSERT_TRUE(m.append(more));
  whole.sync(rows(0, 6));
  EXPECT_EQ(m.to_list(), whole.to_list());
  EXPECT_EQ(m.index_of("5"), 5);
  EXPECT_EQ(log.log, QStringList{"insert 3-5"});
  m.keep_first(2);
  EXPECT_EQ(m.to_list(), rows(0, 2));
  EXPECT_EQ(m.index_of("4"), -1);
  EXPECT_EQ(log.log, (QStringList{"insert 3-5", "remove 2-5"}));
  const QVariantList kept = m.to_list();
  EXPECT_FALSE(m.append({row("1", "again")}));               // a key held
  EXPECT_FALSE(m.append({row("7", "a"), row("7", "b")}));    // a key twice
  EXPECT_FALSE(m.append({QVariantMap{{"name", "no key"}}}));  // no key
  EXPECT_EQ(m.to_list(), kept);
  RowModel positional;
  positional.sync({QVariantMap{{"name", "a"}}});
  EXPECT_FALSE(positional.append({row("1", "a")}));
}

// Changes the model cannot take as changes are refused whole, so the caller
// syncs the whole list instead.
TEST(RowModelChanges, WhatCannotBeMatchedIsRefusedAndChangesNothing) {
  testing::app();
  RowModel m;
  m.sync({row("1", "a"), row("2", "b")});
  const QVariantList before = m.to_list();
  EXPECT_FALSE(m.sync_changed({"1", "1"}, {}));                      // a key twice
  EXPECT_FALSE(m.sync_changed({"1", "2", "3"}, {}));                 // a new key without its record
  EXPECT_FALSE(m.sync_changed({"1"}, {{"2", row("2", "c")}}));       // a record for no key
  EXPECT_FALSE(m.sync_changed({"1", "2"}, {{"2", row("9", "c")}}));  // a record under another key
  EXPECT_EQ(m.to_list(), before);
  RowModel positional;
  positional.sync({QVariantMap{{"name", "a"}}});
  EXPECT_FALSE(positional.sync_changed({}, {}));
}

TEST(SessionSnapshots, ModelsAndRowsKeepTheirIdentityAcrossSnapshots) {
  testing::app();
  UiGlobals g;
  Session* s = g.session();
  auto project = [](int clip_start) {
    QVariantMap clip{{"id", "7"}, {"name", "clip"}, {"start", clip_start}};
    QVariantMap track{{"id", "1"}, {"name", "V1"}, {"clips", QVariantList{clip}}};
    QVariantMap timeline{{"tracks", QVariantList{track}}, {"rate_num", 30}, {"rate_den", 1}};
    return QVariantMap{{"project_id", "9"}, {"timeline", timeline}};
  };
  s->apply_project(project(0));
  const QVariantMap first = s->project();
  auto* tracks = qobject_cast<RowModel*>(first.value("timeline").toMap().value("tracks").value<QObject*>());
  ASSERT_NE(tracks, nullptr);
  QObject* clips = tracks->get(0).value("clips").value<QObject*>();
  ASSERT_NE(clips, nullptr);

  QSignalSpy project_spy(s, &Session::project_changed);
  s->apply_project(project(24));
  EXPECT_EQ(project_spy.count(), 1);  // every snapshot is announced
  const QVariantMap second = s->project();
  EXPECT_EQ(second.value("timeline").toMap().value("tracks").value<QObject*>(), tracks);
  EXPECT_EQ(tracks->get(0).value("clips").value<QObject*>(), clips);
  EXPECT_EQ(qobject_cast<RowModel*>(clips)->get(0).value("start").toInt(), 24);
  // Fields the snapshot leaves out keep their empty-project values.
  EXPECT_EQ(second.value("timeline").toMap().value("canvas_width").toDouble(), 1920.0);
  EXPECT_EQ(second.value("timeline").toMap().value("rate_num").toInt(), 30);
}

// The ruler's marks move at every zoom step: the views are told in runs of
// neighbouring changed rows, each with the roles any of its rows changed, and
// every row reads its new values.
TEST(RulerTicks, ChangedRowsAreToldInRuns) {
  testing::app();
  RulerTickModel m;
  using Row = RulerTickModel::Row;
  m.update({Row{0, "0s", true}, Row{10, ""}, Row{20, ""}, Row{30, "1s", true}, Row{40, ""}});
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

  // Every mark moves, one gets a label: one signal over all of them.
  m.update({Row{0, "0s", true}, Row{12, ""}, Row{24, "1s", true}, Row{36, ""}, Row{48, ""}});
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 4);
  auto roles = changed[0][2].value<QList<int>>();
  std::sort(roles.begin(), roles.end());
  EXPECT_EQ(roles, (QList<int>{RulerTickModel::OffsetRole, RulerTickModel::LabelRole, RulerTickModel::MajorRole}));
  EXPECT_EQ(m.data(m.index(2), RulerTickModel::LabelRole).toString(), "1s");
  EXPECT_EQ(m.data(m.index(4), RulerTickModel::OffsetRole).toDouble(), 48.0);

  // A row that stays splits the runs; fewer marks hide the rest in one run.
  changed.clear();
  m.update({Row{1, "0s", true}, Row{12, ""}, Row{25, "1s", true}});
  ASSERT_EQ(changed.size(), 2);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 0);
  EXPECT_EQ(changed[1][0].toModelIndex().row(), 2);
  EXPECT_EQ(changed[1][1].toModelIndex().row(), 4);
  EXPECT_EQ(m.count(), 5);
  EXPECT_FALSE(m.data(m.index(4), RulerTickModel::ShownRole).toBool());
  EXPECT_TRUE(m.data(m.index(2), RulerTickModel::ShownRole).toBool());
}

}  // namespace
}  // namespace vantrel_ui
