#include "vantrel_ui/bridge/timeline/ruler_tick_model.hpp"

#include "vantrel_ui/ruler/ruler.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QQmlEngine>

#include <cmath>

namespace vantrel_ui {
namespace {

}  // namespace

RulerTickModel::RulerTickModel(QObject* parent) : QAbstractListModel(parent) {}

void RulerTickModel::refresh(double origin, double width, double zoom, int rate_num, int rate_den) {
  QQmlEngine* engine = qmlEngine(this);
  UiGlobals* globals = engine ? UiGlobals::for_engine(engine) : nullptr;
  QVector<Row> marks;
  RulerMath* math = globals ? globals->ruler_math() : nullptr;
  if (math && math->ruler_ticks_handler.installed()) {
    const QVariantList rows = math->ruler_ticks(origin, width, zoom, rate_num, rate_den);
    marks.reserve(rows.size());
    for (const QVariant& v : rows) {
      const QVariantMap r = v.toMap();
      marks.push_back({r.value("x").toDouble() - origin, r.value("label").toString(),
                       r.value("major").toBool()});
    }
  } else {
    // The marks are plain arithmetic of the view: without a program handler
    // the ruler still has its scale.
    for (const ruler::TickRow& r : ruler::layout(origin, width, zoom, rate_num, rate_den)) {
      marks.push_back({static_cast<double>(r.x) - origin, QString::fromStdString(r.label), r.major});
    }
  }
  update(marks);
}

void RulerTickModel::update(const QVector<Row>& marks) {
  const int old_count = count();
  // Changed rows are told in runs, one signal for each run of neighbours
  // with the roles any of them changed: a zoom step moves every mark, and a
  // signal per mark costs the views more than the marks themselves.
  int run_first = -1, run_last = -1;
  QList<int> run_roles;
  auto flush = [&] {
    if (run_first >= 0) emit dataChanged(index(run_first), index(run_last), run_roles);
    run_first = run_last = -1;
    run_roles.clear();
  };
  auto set_row = [&](int i, const Row& r) {
    Row& old = rows_[i];
    QList<int> changed;
    if (old.offset != r.offset) changed << OffsetRole;
    if (old.label != r.label) changed << LabelRole;
    if (old.major != r.major) changed << MajorRole;
    if (old.shown != r.shown) changed << ShownRole;
    old = r;
    if (changed.isEmpty()) {
      flush();
      return;
    }
    if (run_first < 0) run_first = i;
    run_last = i;
    for (int role : changed) {
      if (!run_roles.contains(role)) run_roles << role;
    }
  };
  // Rows are rewritten where they are and never dropped: a row that is not
  // needed now is hidden and waits for the next scale. Creating and destroying
  // mark items as the view scrolls costs far more than moving them.
  const int n = static_cast<int>(marks.size());
  const int common = std::min(n, count());
  for (int i = 0; i < common; ++i) set_row(i, marks[i]);
  for (int i = common; i < count(); ++i) {
    if (rows_[i].shown) set_row(i, Row{rows_[i].offset, rows_[i].label, rows_[i].major, false});
    else flush();
  }
  flush();
  if (n > count()) {
    beginInsertRows({}, count(), n - 1);
    for (int i = count(); i < n; ++i) rows_.push_back(marks[i]);
    endInsertRows();
  }
  if (old_count != count()) emit count_changed();
}

int RulerTickModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant RulerTickModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const Row& r = rows_[index.row()];
  switch (role) {
    case OffsetRole: return r.offset;
    case LabelRole: return r.label;
    case MajorRole: return r.major;
    case ShownRole: return r.shown;
    default: return {};
  }
}

QHash<int, QByteArray> RulerTickModel::roleNames() const {
  return {{OffsetRole, "offset"},
          {LabelRole, "tick_label"},
          {MajorRole, "tick_major"},
          {ShownRole, "shown"}};
}

}  // namespace vantrel_ui
