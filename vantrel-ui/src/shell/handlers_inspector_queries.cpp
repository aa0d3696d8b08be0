// The inspectors' questions that need no geometry: which row is the selected
// clip, whether another track can be the voice for ducking, which options match
// a typed query.

#include "vantrel_ui/shell/handlers.hpp"

#include <QPointer>
#include <QVariantList>

#include "convert.hpp"
#include "vantrel_ui/inspector/audio.hpp"
#include "vantrel_ui/records.hpp"
#include "vantrel_ui/row_model.hpp"
#include "vantrel_ui/ui_globals.hpp"

namespace vantrel_ui::shell {

namespace {

// A list field of a record, whether it arrives as a list or as a row model.
QVariantList rows_of(const QVariant& value) {
  if (auto* model = qobject_cast<RowModel*>(value.value<QObject*>())) return model->to_list();
  return value.toList();
}

// The fields of a clip record that its volume needs: span, constant volume
// and volume keyframes (their bezier values in the row's order 1st, 3rd, 2nd,
// 4th of the model's list).
timeline::ClipRow volume_row(const QVariant& value) {
  QVariantMap m = value.toMap();
  if (m.isEmpty() && value.userType() == qMetaTypeId<QJSValue>()) m = value.value<QJSValue>().toVariant().toMap();
  timeline::ClipRow row;
  row.start = m.value("start").toInt();
  row.duration = m.value("duration").toInt();
  row.volume = m.contains("volume") ? m.value("volume").toFloat() : 1.0f;
  for (const QVariant& kv : convert::list_of(m.value("volume_keyframes"))) {
    const QVariantMap k = kv.toMap();
    timeline::KeyframeRow key;
    key.tick = k.value("tick").toInt();
    key.x = k.value("value").toFloat();
    key.easing = k.value("easing").toInt();
    key.controls = {k.value("x1").toFloat(), k.value("x2").toFloat(), k.value("y1").toFloat(),
                    k.value("y2").toFloat()};
    row.volume_keys.push_back(key);
  }
  return row;
}

}  // namespace

void install_audio_query_handlers(UiGlobals& globals) {
  ClipInspector* ci = globals.clip_inspector();
  QPointer<UiGlobals> weak(&globals);
  ci->param_value_at_handler.set([](const QVariant& clip, qint64 tick) {
    const inspector::VolumeState s = inspector::volume_state(volume_row(clip), tick);
    QVariantMap out = records::param_value_at();
    out["value"] = static_cast<double>(s.value);
    out["easing"] = s.easing;
    out["next_tick"] = qint64{s.next_tick};
    out["prev_tick"] = qint64{s.prev_tick};
    out["has_keyframes"] = s.has_keyframes;
    out["at_tick"] = s.at_tick;
    return out;
  });

  // Whether another audio track is a voice track that music can duck under.
  ci->clip_beats_handler.set([weak](const QString& track_id) {
    UiGlobals* g = weak.data();
    if (!g) return false;
    const QVariantMap timeline = g->session()->project().value("timeline").toMap();
    for (const QVariant& t : rows_of(timeline.value("tracks"))) {
      const QVariantMap track = t.toMap();
      if (track.value("kind").toInt() == 1 && track.value("duck_source").toBool() &&
          track.value("id").toString() != track_id) {
        return true;
      }
    }
    return false;
  });
}

void install_inspector_query_handlers(UiGlobals& globals) {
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

  install_audio_query_handlers(globals);

  inspector->filter_options_handler.set([](const QString& query, const QVariant& options) {
    const QString needle = query.toLower();
    QVariantList kept;
    for (const QVariant& o : rows_of(options)) {
      if (needle.isEmpty() || o.toString().toLower().contains(needle)) kept.push_back(o);
    }
    return kept;
  });
}

}  // namespace vantrel_ui::shell
