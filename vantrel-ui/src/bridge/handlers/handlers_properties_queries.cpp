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
  // The open project's track rows, as the panels see them (read in place:
  // a clip's row is copied only when it is the one asked for).
  auto tracks_of = [weak]() -> RowModel* {
    UiGlobals* g = weak.data();
    return g ? g->session()->tracks_model() : nullptr;
  };

  inspector->clip_rows_handler.set([tracks_of](const QString& track_id, const QString& clip_id) {
    // By the clip's id alone: a clip moved to another track, by a drag or an
    // undo, stays the one inspected. The track id the panel passes is not needed.
    (void)track_id;
    QVariantMap out = records::clip_lookup();
    RowModel* tracks = tracks_of();
    if (clip_id.isEmpty() || !tracks) return out;
    for (int t = 0; t < tracks->count(); ++t) {
      const QVariantMap track = tracks->get(t);
      QVariantMap clip;
      if (RowModel* clips = tracks->child(t, QStringLiteral("clips"))) {
        int at = clips->index_of(clip_id);
        // Rows without unique ids are not known by key: looked through in order.
        for (int i = 0; at < 0 && !clips->keyed() && i < clips->count(); ++i) {
          if (clips->get(i).value("id").toString() == clip_id) at = i;
        }
        clip = clips->plain(at);
      } else {
        for (const QVariant& c : rows_of(track.value("clips"))) {
          if (c.toMap().value("id").toString() == clip_id) {
            clip = c.toMap();
            break;
          }
        }
      }
      if (clip.isEmpty() || clip.value("id").toString() != clip_id) continue;
      out["clip"] = clip;
      out["track_kind"] = track.value("kind").toInt();
      out["track_id"] = track.value("id").toString();
      out["found"] = true;
      return out;
    }
    return out;
  });

  inspector->clip_beats_handler.set([tracks_of](const QString& track_id) {
    RowModel* tracks = tracks_of();
    for (int t = 0; tracks && t < tracks->count(); ++t) {
      const QVariantMap track = tracks->get(t);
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
