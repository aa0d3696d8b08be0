// The inspectors' questions that need no geometry: which row is the selected
// clip, whether another track can be the voice for ducking, which options match
// a typed query.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QPointer>
#include <QVariantList>

#include "vantrel_ui/bridge/base/records.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

namespace vantrel_ui::handlers {

namespace {

// A list field of a record, whether it arrives as a list or as a row model.
QVariantList rows_of(const QVariant& value) {
  if (auto* model = qobject_cast<RowModel*>(value.value<QObject*>())) return model->to_list();
  return value.toList();
}

}  // namespace

void install_properties_query_handlers(UiGlobals& globals) {
  ClipInspector* inspector = globals.clip_inspector();
  QPointer<UiGlobals> weak(&globals);
  // The open project's timeline, as the panels see it.
  auto timeline_of = [weak]() -> QVariantMap {
    UiGlobals* g = weak.data();
    return g ? g->session()->project().value("timeline").toMap() : QVariantMap();
  };

  inspector->clip_rows_handler.set([timeline_of](const QString& track_id, const QString& clip_id) {
    // By the clip's id alone: a clip moved to another track, by a drag or an
    // undo, stays the one inspected. The track id the panel passes is not needed.
    (void)track_id;
    QVariantMap out = records::clip_lookup();
    if (clip_id.isEmpty()) return out;
    for (const QVariant& t : rows_of(timeline_of().value("tracks"))) {
      const QVariantMap track = t.toMap();
      for (const QVariant& c : rows_of(track.value("clips"))) {
        const QVariantMap clip = c.toMap();
        if (clip.value("id").toString() == clip_id) {
          out["clip"] = clip;
          out["track_kind"] = track.value("kind").toInt();
          out["track_id"] = track.value("id").toString();
          out["found"] = true;
          return out;
        }
      }
    }
    return out;
  });

  inspector->clip_beats_handler.set([timeline_of](const QString& track_id) {
    for (const QVariant& t : rows_of(timeline_of().value("tracks"))) {
      const QVariantMap track = t.toMap();
      if (track.value("kind").toInt() == 1 && track.value("duck_source").toBool() &&
          track.value("id").toString() != track_id) {
        return true;
      }
    }
    return false;
  });

  inspector->filter_options_handler.set([](const QString& query, const QVariant& options) {
    const QString needle = query.toLower();
    QVariantList kept;
    for (const QVariant& o : rows_of(options)) {
      if (needle.isEmpty() || o.toString().toLower().contains(needle)) kept.push_back(o);
    }
    return kept;
  });
}

}  // namespace vantrel_ui::handlers
