#include "clip_probe.hpp"

#include "vantrel_ui/records.hpp"
#include "vantrel_ui/row_model.hpp"
#include "vantrel_ui/shell/handlers.hpp"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QJSValue>
#include <QUrl>

#include <algorithm>

namespace vantrel_ui::testing {
namespace {

QVariantList list_of(const QVariant& v) {
  if (auto* model = qobject_cast<RowModel*>(v.value<QObject*>())) return model->to_list();
  if (v.canConvert<QJSValue>()) return v.value<QJSValue>().toVariant().toList();
  return v.toList();
}

QStringList ids_of(const QVariant& v) {
  QStringList out;
  for (const QVariant& x : list_of(v)) out << x.toString();
  return out;
}

}  // namespace

ClipProbe::ClipProbe(UiGlobals* g) : globals_(g) { reset(); }

void ClipProbe::reset() {
  clear();
  tile_image_ = QVariant();
  waveform_image_ = QVariant();
  move_answer_ = records::clip_move_result();
  trim_answer_ = records::trim_result();
  group_answer_ = records::group_move_result();
  drop_answer_ = records::drop_result();
  candidates_.clear();
  install();
}

QVariant ClipProbe::picture(const QString&, const QString& colour, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(colour));
  return QVariant::fromValue(image);
}

void ClipProbe::deliver_tiles() { globals_->strip_renderer()->advance_strip_revision(); }

// Tiles of `w` px laid from the clip's start over the visible chunks with one
// tile of margin, as the program lays them (no source offset here).
QVariantList ClipProbe::tiles(const QString& kind, const QString& media_id, qint64 duration,
                              double px_per_tick, int first, int last, const QVariant& image) {
  QVariantList out;
  bool numeric = false;
  media_id.toLongLong(&numeric);
  if (!numeric || duration <= 0 || px_per_tick <= 0) return out;
  const double w = kind == QLatin1String("filmstrip") ? 64.0 : 128.0;
  const double left = std::max(first * 256.0 - w, 0.0);
  const double right = std::min((last + 1) * 256.0 + w, duration * px_per_tick);
  if (right <= left) return out;
  for (int i = static_cast<int>(left / w); i * w < right && out.size() < 256; ++i) {
    out << QVariantMap{{"image", image}, {"x", i * w}, {"width", w}};
  }
  return out;
}

void ClipProbe::install() {
  UiGlobals* g = globals_;
  // The program's own answers to the pure questions (selection by link
  // group, keyframe ticks); what follows records the commands.
  shell::install_properties_query_handlers(*g);
  shell::install_geometry_handlers(*g);
  g->clip_inspector()->set_clip_fades_handler.set(
      [this](const QString& clip, double in, double out) { record("set_clip_fades", {clip, in, out}); });
  KeyframeActions* keys = g->keyframe_actions();
  keys->remove_keyframes_handler.set(
      [this](const QString& clip, qint64 tick) { record("remove_keyframes", {clip, tick}); });
  keys->retime_keyframes_handler.set([this](const QString& clip, qint64 from, qint64 to) {
    record("retime_keyframes", {clip, from, to});
  });
  StripRenderer* strips = g->strip_renderer();
  strips->filmstrip_tile_handler.set([this](const QString& media, double, qint64 duration, int, int,
                                            double, double px, int first, int last, int revision) {
    record("filmstrip_tile", {media, duration, px, first, last, revision});
    return tiles("filmstrip", media, duration, px, first, last, tile_image_);
  });
  strips->waveform_tile_handler.set([this](const QString& media, double, qint64 duration, int, int,
                                           double, double px, int first, int last, int revision) {
    record("waveform_tile", {media, duration, px, first, last, revision});
    return tiles("waveform", media, duration, px, first, last, waveform_image_);
  });
  Session* s = g->session();
  s->set_track_flag_handler.set([this](const QString& track, const QString& flag, bool value) {
    record("set_track_flag", {track, flag, value});
  });
  TimelineSnap* snap = g->timeline_snap();
  snap->snap_tick_handler.set([this](const QString& track, const QString& clip, qint64 delta, int lane,
                                     qint64 playhead, qint64 threshold, bool magnet) {
    record("snap_tick", {track, clip, delta, lane, playhead, threshold, magnet});
    return move_answer_;
  });
  snap->snap_move_handler.set([this](const QString& track, const QString& clip, qint64 delta,
                                     qint64 playhead, qint64 threshold, bool from_start, bool linkage,
                                     bool magnet) {
    record("snap_move", {track, clip, delta, playhead, threshold, from_start, linkage, magnet});
    return trim_answer_;
  });
  snap->group_drop_targets_handler.set([this](const QVariant& ids, const QString& track,
                                              const QString& clip, qint64 delta, int lane,
                                              qint64 playhead, qint64 threshold) {
    record("group_drop_targets", {ids_of(ids), track, clip, delta, lane, playhead, threshold});
    return group_answer_;
  });
  snap->lane_at_handler.set([this](qint64 duration, qint64 tick, int lane, qint64 playhead,
                                   qint64 threshold, bool is_audio, bool magnet) {
    record("lane_at", {duration, tick, lane, playhead, threshold, is_audio, magnet});
    return drop_answer_;
  });
  snap->snap_candidates_handler.set([this](const QVariant& ids) {
    record("snap_candidates", {ids_of(ids)});
    return candidates_;
  });
}

}  // namespace vantrel_ui::testing
