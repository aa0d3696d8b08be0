// The program's side of the timeline panel for the markup tests: the snap,
// selection and edit callbacks record their arguments and answer with what the
// test set; `snap_span` follows the program's rule so that seeking snaps.

#include "test_probe.hpp"

#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/ruler/ruler.hpp"

#include <QVariant>

#include <cstdlib>
#include <limits>

namespace vantrel_ui::testing {
namespace {

QVariantList rows_of(const QVariant& list) {
  if (auto* model = qobject_cast<RowModel*>(list.value<QObject*>())) return model->to_list();
  return list.toList();
}

// Candidates in order: tick 0, the extra tick, then each clip's start and end;
// the first within the threshold wins unless a later one is strictly closer.
QVariantMap span_snap(const QVariant& timeline, const QString& skip_track, const QString& skip_clip,
                      qint64 start, qint64 length, qint64 threshold, qint64 extra) {
  QVariantMap out{{"target", start}, {"start", start}, {"snapped", false}};
  if (threshold <= 0) return out;
  QList<qint64> candidates{0, extra};
  for (const QVariant& t : rows_of(timeline.toMap().value("tracks"))) {
    const QVariantMap track = t.toMap();
    for (const QVariant& c : rows_of(track.value("clips"))) {
      const QVariantMap clip = c.toMap();
      if (track.value("id").toString() == skip_track && clip.value("id").toString() == skip_clip &&
          !skip_clip.isEmpty())
        continue;
      const qint64 s = clip.value("start").toLongLong();
      candidates << s << s + clip.value("duration").toLongLong();
    }
  }
  bool taken = false;
  qint64 best = 0;
  for (qint64 c : candidates) {
    for (int edge = 0; edge < 2; ++edge) {
      const qint64 d = std::llabs(start + (edge ? length : 0) - c);
      if (d <= threshold && (!taken || d < best)) {
        taken = true;
        best = d;
        out["target"] = c;
        out["start"] = edge ? c - length : c;
        out["snapped"] = true;
      }
    }
  }
  return out;
}

}  // namespace

void Probe::reset_timeline_answers() {
  ticks_.clear();
  move_preview_ = records::clip_move_result();
  trim_preview_ = records::trim_result();
  group_preview_ = records::group_move_result();
  drop_target_ = records::drop_result();
  has_links_ = false;
}

void Probe::install_timeline_handlers(UiGlobals* g) {
  reset_timeline_answers();

  // The test's marks when it set some, else the ruler module's.
  g->ruler_math()->ruler_ticks_handler.set(
      [this](double origin, double width, double zoom, int num, int den) {
        record("ruler_ticks", {origin, width, zoom, num, den});
        if (!ticks_.isEmpty()) return ticks_;
        QVariantList rows;
        for (const ruler::TickRow& r : ruler::layout(origin, width, zoom, num, den)) {
          rows.push_back(QVariantMap{
              {"label", QString::fromStdString(r.label)}, {"x", r.x}, {"major", r.major}});
        }
        return rows;
      });
  TimelineSnap* snap = g->timeline_snap();
  snap->snap_span_handler.set([this](const QString& track, const QString& clip, qint64 start,
                                     qint64 length, qint64 threshold, qint64 extra) {
    record("snap_span", {track, clip, start, length, threshold, extra});
    return span_snap(globals_->session()->project().value("timeline"), track, clip, start, length,
                     threshold, extra);
  });
  snap->snap_tick_handler.set([this](const QString& track, const QString& clip, qint64 delta,
                                     int lane, qint64 playhead, qint64 threshold, bool magnet) {
    record("snap_tick", {track, clip, delta, lane, playhead, threshold, magnet});
    return move_preview_;
  });
  snap->snap_move_handler.set([this](const QString& track, const QString& clip, qint64 delta,
                                     qint64 playhead, qint64 threshold, bool from_start,
                                     bool linkage, bool magnet) {
    record("snap_move", {track, clip, delta, playhead, threshold, from_start, linkage, magnet});
    return trim_preview_;
  });
  snap->group_drop_targets_handler.set([this](const QVariant& ids, const QString& track,
                                              const QString& clip, qint64 delta, int lane,
                                              qint64 playhead, qint64 threshold) {
    record("group_drop_targets", {ids, track, clip, delta, lane, playhead, threshold});
    return group_preview_;
  });
  snap->lane_at_handler.set([this](qint64 duration, qint64 tick, int lane, qint64 playhead,
                                   qint64 threshold, bool is_audio, bool magnet) {
    record("lane_at", {duration, tick, lane, playhead, threshold, is_audio, magnet});
    return drop_target_;
  });
  g->model_lookup()->rows_matching_handler.set([this](qint64 first, qint64 last, double top,
                                                      double bottom, bool linked) {
    record("rows_matching", {first, last, top, bottom, linked});
    return selection_;
  });
  g->model_lookup()->selection_has_links_handler.set(
      [this](const QVariant& ids) {
        record("selection_has_links", {ids});
        return has_links_;
      });

  g->timeline_state()->remove_marker_handler.set(
      [this](const QString& id) { record("remove_marker", {id}); });
  EffectsState* fx = g->effects_state();
  fx->set_transition_duration_handler.set(
      [this](const QString& clip, qint64 d) { record("set_transition_duration", {clip, d}); });
  fx->remove_transition_handler.set([this](const QString& clip) { record("remove_transition", {clip}); });
  Session* s = g->session();
  s->unlink_clips_handler.set([this](const QVariant& ids) { record("unlink_clips", {ids}); });
  s->set_linkage_handler.set([this](bool on) { record("set_linkage", {on}); });
  s->set_magnet_handler.set([this](bool on) { record("set_magnet", {on}); });
  s->move_clip_handler.set([this](const QString& clip, const QString& track, qint64 start,
                                  int lane, bool insert) {
    record("move_clip", {clip, track, start, lane, insert});
  });
  s->move_clip_group_handler.set([this](const QVariant& moves) { record("move_clip_group", {moves}); });
  s->trim_clip_handler.set([this](const QString& clip, qint64 start, qint64 duration) {
    record("trim_clip", {clip, start, duration});
  });
  s->drop_media_handler.set([this](const QString& media, const QString& track, qint64 start,
                                   int lane, bool insert) {
    record("drop_media", {media, track, start, lane, insert});
  });
  s->drop_generator_handler.set([this](const QString& key, const QString& track, qint64 start,
                                       qint64 duration, int lane) {
    record("drop_generator", {key, track, start, duration, lane});
  });
  s->set_track_flag_handler.set([this](const QString& track, const QString& flag, bool value) {
    record("set_track_flag", {track, flag, value});
  });
}

}  // namespace vantrel_ui::testing
