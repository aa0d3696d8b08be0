// The timeline's, ruler's and inspectors' pure questions: each handler reads
// the open project's timeline from the session record, asks the Qt-free
// helper and answers with the record the panel reads. Nothing is sent and
// nothing is kept.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QColor>
#include <QPointer>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <limits>

#include "convert.hpp"
#include "vantrel_ui/gizmo/gizmo.hpp"
#include "vantrel_ui/properties/properties.hpp"
#include "vantrel_ui/bridge/base/records.hpp"
#include "vantrel_ui/ruler/ruler.hpp"
#include "vantrel_ui/snap/snap.hpp"
#include "vantrel_ui/timecode/timecode.hpp"
#include "vantrel_ui/timeline/rows.hpp"
#include "vantrel_ui/timeline/selection.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/handler_rules/properties.hpp"

namespace vantrel_ui::handlers {

namespace tl = timeline;
using convert::list_of;
using convert::utf8;

namespace {

// Reads the bytes as UTF-8, so text that is not plain ASCII survives the trip back to the panels.
QString text(const std::string& s) { return QString::fromStdString(s); }

// Makes one row per list entry, in the list's order, without sorting or dropping. An entry that is
// not a map converts to an empty one and still yields a row, with its tick and values at zero.
std::vector<tl::KeyframeRow> keys_of(const QVariant& v) {
  std::vector<tl::KeyframeRow> out;
  for (const QVariant& kv : list_of(v)) {
    const QVariantMap k = kv.toMap();
    tl::KeyframeRow row;
    // The order is x1, x2, y1, y2, not point by point. projection_keys unpacks the same four by
    // index, so the two must change together; a swap would still compile.
    row.controls = {k.value("x1").toFloat(), k.value("x2").toFloat(), k.value("y1").toFloat(), k.value("y2").toFloat()};
    row.easing = k.value("easing").toInt();
    row.tick = k.value("tick").toLongLong();
    row.x = k.value("value").toFloat();
    // A channel with a single value can leave second_value out: it then reads as 0.
    row.y = k.value("second_value").toFloat();
    out.push_back(row);
  }
  return out;
}

// The keyframe rule helper takes its own row type, so the inspector's answers pass through this
// copy. Indices 0 to 3 follow the order that keys_of packed: both x controls first, then both y
// controls.
std::vector<projection::KeyframeRow> projection_keys(const std::vector<tl::KeyframeRow>& keys) {
  std::vector<projection::KeyframeRow> out;
  for (const auto& k : keys) {
    projection::KeyframeRow r;
    r.x1 = k.controls[0];
    r.x2 = k.controls[1];
    r.y1 = k.controls[2];
    r.y2 = k.controls[3];
    r.easing = k.easing;
    r.tick = k.tick;
    r.value = k.x;
    r.second_value = k.y;
    out.push_back(r);
  }
  return out;
}

// Serves both the clips inside a timeline and the single clip an inspector hands over. An absent
// key reads as zero, false or empty text unless a default is given, so even an empty map gives a
// visible, untransformed clip: centred anchor, scale 1, opacity 1, volume 1 and the full crop.
tl::ClipRow clip_of(const QVariant& value) {
  QVariantMap m = value.toMap();
  tl::ClipRow c;
  c.id = utf8(m.value("id").toString());
  c.link_group = utf8(m.value("link_id").toString());
  // Decided once, because it also settles further down which size fields the content size belongs
  // to.
  const bool has_media = !m.value("media_id").toString().isEmpty();
  c.media_path = has_media ? utf8(m.value("media_id").toString()) : std::string();
  c.kind = utf8(m.value("kind").toString());
  c.start = m.value("start").toLongLong();
  c.start_rate = {m.value("start_rate_num").toInt(), m.value("start_rate_den").toInt()};
  c.duration = m.value("duration").toLongLong();
  c.duration_rate = {m.value("duration_rate_num").toInt(), m.value("duration_rate_den").toInt()};
  c.head_room = m.value("head_room").toLongLong();
  c.tail_room = m.value("tail_room").toLongLong();
  for (const QVariant& b : list_of(m.value("beat_ticks"))) c.beats.push_back(b.toLongLong());
  c.position_keys = keys_of(m.value("position_keyframes"));
  c.anchor_keys = keys_of(m.value("anchor_keyframes"));
  c.scale_keys = keys_of(m.value("scale_keyframes"));
  c.rotation_keys = keys_of(m.value("rotation_keyframes"));
  c.opacity_keys = keys_of(m.value("opacity_keyframes"));
  c.volume_keys = keys_of(m.value("volume_keyframes"));
  // Filled by position: anchor, opacity, position, rotation, scale. All seven are floats, so a
  // swapped pair would compile unnoticed; the placement handler at the end fills the same struct
  // in the same order. The defaults matter, since a scale or opacity read as 0 would make the clip
  // vanish.
  c.transform = {m.value("anchor_x", 0.5).toFloat(), m.value("anchor_y", 0.5).toFloat(),
                 m.value("opacity", 1.0).toFloat(),  m.value("position_x").toFloat(),
                 m.value("position_y").toFloat(),    m.value("rotation").toFloat(),
                 m.value("scale", 1.0).toFloat()};
  c.volume = m.value("volume", 1.0).toFloat();
  // The order is x, y, width, height, as fractions of the picture: 0, 0, 1, 1 keeps all of it.
  // Without the two defaults of 1 a clip with no crop fields would be cropped to nothing.
  c.crop = {m.value("crop_x").toFloat(), m.value("crop_y").toFloat(), m.value("crop_w", 1.0).toFloat(),
            m.value("crop_h", 1.0).toFloat()};
  const float w = m.value("content_width").toFloat(), h = m.value("content_height").toFloat();
  // The same two markup fields mean different things: with media they are the source's size,
  // without it the clip's own size. Layer size and ink offset are read just for a clip without
  // media, and the members of the branch not taken keep the row's initial values.
  if (has_media) {
    c.source_width = w;
    c.source_height = h;
  } else {
    c.own_width = w;
    c.own_height = h;
    c.layer_width = m.value("layer_width").toFloat();
    c.layer_height = m.value("layer_height").toFloat();
    c.ink_x = m.value("ink_x").toFloat();
    c.ink_y = m.value("ink_y").toFloat();
  }
  c.flip_h = m.value("flip_h").toBool();
  c.flip_v = m.value("flip_v").toBool();
  return c;
}

// Walks each track, clip and keyframe, which is too much work for a pointer move; the record
// lookup below therefore keeps the result in the session. An empty map gives a 24/1 timeline of
// 1920 by 1080 with no tracks. Tracks keep the markup's order.
tl::TimelineRecord timeline_of(const QVariantMap& t) {
  tl::TimelineRecord r;
  r.rate = {t.value("rate_num", 24).toInt(), t.value("rate_den", 1).toInt()};
  r.canvas_width = t.value("canvas_width", 1920.0).toFloat();
  r.canvas_height = t.value("canvas_height", 1080.0).toFloat();
  for (const QVariant& tv : list_of(t.value("tracks"))) {
    const QVariantMap m = tv.toMap();
    tl::TrackRow track;
    track.id = utf8(m.value("id").toString());
    // Packed with its alpha as one 32-bit value, the form that ghosts turns back into a QColor.
    track.colour = m.value("color").value<QColor>().rgba();
    track.kind = static_cast<std::uint8_t>(m.value("kind").toInt());
    track.locked = m.value("locked").toBool();
    // A track that does not say counts as enabled, while a missing locked reads as false: the
    // defaults leave a track usable.
    track.enabled = m.value("enabled", true).toBool();
    for (const QVariant& cv : list_of(m.value("clips"))) track.clips.push_back(clip_of(cv));
    r.tracks.push_back(std::move(track));
  }
  return r;
}

QVariantList id_list(const std::vector<std::string>& ids) {
  QVariantList out;
  for (const auto& id : ids) out.push_back(text(id));
  return out;
}

// Like the other record builders here, it starts from the shared blank record and overwrites by
// key. A key spelt differently would not fail but be added beside the blank one, and the panel
// would go on reading the blank value.
QVariantMap selection(const tl::SelectionState& s) {
  QVariantMap r = records::selection_result();
  r["clip_id"] = text(s.clip_id);
  r["track_id"] = text(s.track_id);
  r["clip_ids"] = id_list(s.clip_ids);
  return r;
}

// The braces round the ticks turn std::int64_t into qint64 explicitly. The two can be different
// types of the same width (long and long long), and QVariant needs the Qt one; braces would also
// refuse a narrowing.
QVariantList ghosts(const std::vector<snap::GhostRow>& rows) {
  QVariantList out;
  for (const auto& g : rows) {
    out.push_back(QVariantMap{{"color", QColor::fromRgba(g.colour)},
                              {"duration", qint64{g.duration}},
                              {"lane", g.lane},
                              {"start", qint64{g.start}}});
  }
  return out;
}

// Describes one channel's keyframes around a tick. The volume answer extends this record with a
// value, and the transform answer nests five of them, one per channel.
QVariantMap info_record(const handler_rules::KeyframeInfo& i) {
  QVariantMap r = records::keyframe_info();
  r["easing"] = i.easing;
  r["next_tick"] = qint64{i.next_tick};
  r["prev_tick"] = qint64{i.prev_tick};
  r["has_keyframes"] = i.has_keyframes;
  r["at_tick"] = i.at_tick;
  return r;
}

// The fields are filled by position: width, height, zoom, then pan. The casts are needed because
// braces refuse an implicit double to float.
gizmo::Viewport viewport(double w, double h, double zoom, double pan_x, double pan_y) {
  return {static_cast<float>(w), static_cast<float>(h), static_cast<float>(zoom), static_cast<float>(pan_x),
          static_cast<float>(pan_y)};
}

gizmo::Point point(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// Widening a float to double is exact, so when the panel sends these numbers back, viewport
// narrows them to the very same floats and the view does not creep from rounding.
QVariantMap view_record(const gizmo::ViewState& v) {
  QVariantMap r = records::viewport_state();
  r["pan_x"] = static_cast<double>(v.pan_x);
  r["pan_y"] = static_cast<double>(v.pan_y);
  r["zoom"] = static_cast<double>(v.zoom);
  return r;
}

// Shared by nudge, move, scale, rotate and anchor. The full transform goes out whichever gesture
// ran, so the caller need not merge a single changed value into the rest.
QVariantMap gizmo_record(const gizmo::GizmoResult& g) {
  QVariantMap r = records::gizmo_transform();
  r["anchor_x"] = g.anchor_x;
  r["anchor_y"] = g.anchor_y;
  r["guide_x"] = g.guide_x;
  r["guide_y"] = g.guide_y;
  r["opacity"] = g.opacity;
  r["position_x"] = g.position_x;
  r["position_y"] = g.position_y;
  r["rotation"] = g.rotation;
  r["scale"] = g.scale;
  r["changed"] = g.changed;
  r["snapped_x"] = g.snapped_x;
  r["snapped_y"] = g.snapped_y;
  r["valid"] = g.valid;
  r["locked"] = g.locked;
  return r;
}

}  // namespace

// The two lookups below are copied into the handlers that need them. Each holds a QPointer, which
// turns null once the globals are destroyed; a lookup made after that answers with an empty result
// instead of following a dead pointer.
void install_geometry_handlers(UiGlobals& globals) {
  QPointer<UiGlobals> weak(&globals);
  // The open project's timeline, borrowed from the session: these questions
  // are asked on every pointer move, so none of them copies or converts the
  // rows. A record the session took from the markup is converted once, by
  // the first question after it.
  auto record = [weak]() -> const tl::TimelineRecord& {
    // The lookup returns a reference, so the case without globals needs an object that outlives
    // the call.
    static const tl::TimelineRecord none;
    UiGlobals* g = weak.data();
    if (!g) return none;
    Session* session = g->session();
    // A null record means that nothing has been converted since the session last took a project.
    // The session owns the result, so a handler should use the reference within its own call and
    // not keep it: a new project can replace the record behind it.
    if (!session->timeline_record()) {
      session->set_timeline_record(
          std::make_unique<tl::TimelineRecord>(timeline_of(session->project().value("timeline").toMap())));
    }
    return *session->timeline_record();
  };
  // What the inspector or a gesture last sent for the clip's transform at
  // the tick, which the record does not hold until the next version: a drag
  // or a nudge begun meanwhile starts from it.
  auto sent = [weak](const QString& clip, qint64 tick) {
    // Each field is optional and starts empty. An empty field means that nothing was sent for it,
    // which differs from a sent 0.
    gizmo::SentTransform out;
    UiGlobals* g = weak.data();
    if (!g) return out;
    const QVariantMap kept = g->app_state()->sent(QStringLiteral("transform"), clip).toMap();
    // The tick must match exactly, because an animated transform has other values a tick away:
    // what was sent at 120 says nothing about 121.
    if (kept.isEmpty() || kept.value("tick").toLongLong() != tick) return out;
    const QVariantMap values = kept.value("values").toMap();
    // A missing value, text that is no number, NaN and infinity all leave the field empty. With
    // just scale sent as 1.5, scale holds 1.5 and the other six stay unset.
    const auto take = [&values](const char* name, std::optional<float>& into) {
      bool ok = false;
      const float v = values.value(QLatin1String(name)).toFloat(&ok);
      if (ok && std::isfinite(v)) into = v;
    };
    take("anchor_x", out.anchor_x);
    take("anchor_y", out.anchor_y);
    take("opacity", out.opacity);
    take("position_x", out.position_x);
    take("position_y", out.position_y);
    take("rotation", out.rotation);
    take("scale", out.scale);
    return out;
  };

  TimelineMath* math = globals.timeline_math();
  math->format_timecode_handler.set([](qint64 tick, int num, int den, bool drop) {
    // A rate needs both parts above zero, so 30000/1001 is formatted while 30/0 gives empty text
    // before the formatter is asked.
    if (num <= 0 || den <= 0) return QString();
    return text(timecode::format(tick, num, den, drop));
  });
  math->timeline_end_tick_handler.set([record] {
    const tl::EndTick e = tl::end_tick(record());
    QVariantMap r = records::timeline_end();
    r["rate_den"] = e.rate_den;
    r["rate_num"] = e.rate_num;
    r["end_tick"] = qint64{e.end_tick};
    return r;
  });

  globals.ruler_math()->ruler_ticks_handler.set(
      [](double origin, double width, double px_per_tick, int num, int den) {
        QVariantList out;
        // Kept in double: far into a long timeline a float origin would drift.
        for (const auto& row : ruler::layout(origin, width, px_per_tick, num, den)) {
          out.push_back(QVariantMap{{"label", text(row.label)}, {"x", row.x}, {"major", row.major}});
        }
        return out;
      });

  ModelLookup* lookup = globals.model_lookup();
  lookup->contains_id_handler.set([](const QVariant& ids, const QString& id) {
    return tl::contains_id(convert::texts_of(ids), utf8(id));
  });
  lookup->selection_has_links_handler.set(
      [record](const QVariant& ids) { return tl::selection_has_links(record(), convert::texts_of(ids)); });
  lookup->split_target_handler.set([record](const QVariant& ids, const QString& primary, qint64 tick) {
    return text(tl::split_target(record(), convert::texts_of(ids), utf8(primary), tick));
  });
  // Answers with a whole selection, not an index: the ids and the primary one are reconciled with
  // the record as it is now, for instance after an edit removed a clip.
  lookup->row_index_handler.set([record](const QVariant& ids, const QString& primary) {
    return selection(tl::reconcile_selection(record(), convert::texts_of(ids), utf8(primary)));
  });
  // Ticks stay 64-bit integers, so long timelines lose no precision; just the vertical extent is
  // narrowed to float.
  lookup->rows_matching_handler.set([record](qint64 first, qint64 last, double top, double bottom, bool linked) {
    return selection(tl::select_in_rect(record(), first, last, static_cast<float>(top),
                                        static_cast<float>(bottom), linked));
  });
  // Changes no row. It answers with the selection that a plain click on the clip makes; the
  // earlier ids are not passed in, so they cannot affect it.
  lookup->update_row_handler.set([record](const QString& track, const QString& clip, bool linked) {
    return selection(tl::select_clip(record(), utf8(track), utf8(clip), linked));
  });
  // The toggling counterpart of the handler above. It needs the current ids as input because no
  // selection is held on this side, and the caller has to store the one that comes back.
  lookup->replace_row_handler.set([record](const QVariant& ids, const QString& track, const QString& clip, bool linked) {
    return selection(tl::toggle_clip(record(), convert::texts_of(ids), utf8(track), utf8(clip), linked));
  });

  TimelineSnap* snaps = globals.timeline_snap();
  snaps->snap_candidates_handler.set(
      [record](const QVariant& ids) { return ghosts(snap::selection_ghosts(record(), convert::texts_of(ids))); });
  TimelineState* state = globals.timeline_state();
  snaps->snap_tick_handler.set([record, state](const QString& track, const QString& clip, qint64 delta, int lane,
                                               qint64 playhead, qint64 threshold, bool magnet) {
    // Linkage is read from the timeline state on each call, so switching it during a drag counts
    // from the next pointer move. The trim handler below gets it as an argument instead.
    const auto m = snap::resolve_move(record(), utf8(track), utf8(clip), delta, lane, playhead,
                                      threshold, magnet, state->linkage_enabled());
    QVariantMap r = records::clip_move_result();
    r["track_id"] = text(m.track_id);
    r["insert_tick"] = qint64{m.insert_tick};
    r["duration"] = qint64{m.duration};
    r["start"] = qint64{m.start};
    r["snap_target"] = qint64{m.snap_target};
    r["lane"] = m.lane;
    r["snapped"] = m.snapped;
    r["insert"] = m.insert;
    r["sent"] = qint64{m.sent};
    r["new_track"] = m.new_track;
    r["unchanged"] = m.unchanged;
    r["valid"] = m.valid;
    r["held"] = m.held;
    return r;
  });
  // Answers for a trim, with from_start choosing the edge. The resolver wants from_start ahead of
  // delta, while this signature has it after threshold; integers and bools convert into each other
  // silently, so check the order by hand when either side changes.
  snaps->snap_move_handler.set([record](const QString& track, const QString& clip, qint64 delta, qint64 playhead,
                                        qint64 threshold, bool from_start, bool linkage, bool magnet) {
    const auto t = snap::resolve_trim(record(), utf8(track), utf8(clip), from_start, delta,
                                      playhead, threshold, linkage, magnet);
    QVariantMap r = records::trim_result();
    r["linked"] = ghosts(t.linked);
    r["duration"] = qint64{t.duration};
    r["start"] = qint64{t.start};
    r["ghost_start"] = qint64{t.ghost_start};
    r["snap_target"] = qint64{t.snap_target};
    r["snapped"] = t.snapped;
    r["unchanged"] = t.unchanged;
    r["valid"] = t.valid;
    r["locked"] = t.locked;
    r["blocked"] = text(t.blocked);
    return r;
  });
  // Moves several clips by one shared delta and lane offset, worked out from the clip that is
  // dragged. Neither magnet nor linkage is an input here, unlike in the single clip's move.
  snaps->group_drop_targets_handler.set([record](const QVariant& ids, const QString& track, const QString& clip,
                                                 qint64 delta, int lane, qint64 playhead, qint64 threshold) {
    const auto gm = snap::resolve_group_move(record(), convert::texts_of(ids), utf8(track), utf8(clip),
                                             delta, lane, playhead, threshold);
    QVariantMap r = records::group_move_result();
    r["ghosts"] = ghosts(gm.ghosts);
    QVariantList moves;
    // Moves name the clip, its target track and its start, while the ghosts above carry colour,
    // lane and length for drawing. The two lists serve different readers.
    for (const auto& m : gm.moves) {
      moves.push_back(QVariantMap{{"clip_id", text(m.clip_id)}, {"track_id", text(m.track_id)}, {"start", qint64{m.start}}});
    }
    r["moves"] = moves;
    r["delta"] = qint64{gm.delta};
    r["lane_offset"] = gm.lane_offset;
    r["snap_target"] = qint64{gm.snap_target};
    r["snapped"] = gm.snapped;
    r["unchanged"] = gm.unchanged;
    r["valid"] = gm.valid;
    r["locked"] = gm.locked;
    return r;
  });
  snaps->lane_at_handler.set([record](qint64 duration, qint64 pointer_tick, int lane, qint64 playhead,
                                      qint64 threshold, int track_kind, bool magnet) {
    // Any kind outside the known range is taken as video. The test runs on the int, before
    // narrowing: cut to eight bits first, 257 would become 1 and could pass for a real kind.
    const auto kind = track_kind >= tl::kVideo && track_kind <= tl::kAdjustment ? static_cast<std::uint8_t>(track_kind)
                                                                                : std::uint8_t{tl::kVideo};
    const auto d = snap::resolve_drop(record(), kind, duration,
                                      pointer_tick, lane, playhead, threshold, magnet);
    QVariantMap r = records::drop_result();
    r["track_id"] = text(d.track_id);
    r["insert_tick"] = qint64{d.insert_tick};
    r["start"] = qint64{d.start};
    r["snap_target"] = qint64{d.snap_target};
    r["lane"] = d.lane;
    r["snapped"] = d.snapped;
    r["insert"] = d.insert;
    return r;
  });
  snaps->snap_span_handler.set([record](const QString& skip_track, const QString& skip_clip, qint64 start,
                                        qint64 length, qint64 threshold, qint64 playhead) {
    // Needs just the tracks, since the span is given by its start and length and need not be a
    // clip of the record.
    const auto s = snap::snap_span(record().tracks, utf8(skip_track), utf8(skip_clip), start, length,
                                   threshold, playhead);
    QVariantMap r = records::span_snap();
    r["target"] = qint64{s.target};
    r["start"] = qint64{s.start};
    r["snapped"] = s.snapped;
    return r;
  });

  ClipInspector* ci = globals.clip_inspector();
  // Works on the clip handed in, not on the session's record, so the answer matches what the
  // inspector holds. Volume is the channel it reads.
  ci->param_value_at_handler.set([](const QVariant& clip, qint64 tick) {
    const tl::ClipRow row = clip_of(clip);
    QVariantMap r = info_record(handler_rules::keyframe_info(projection_keys(row.volume_keys), tick));
    r["value"] = static_cast<double>(properties::volume_at(row, tick));
    return r;
  });
  // The clip is converted once, and the values and all five keyframe records come from that one
  // row at the same tick, so they agree with each other.
  ci->transform_at_handler.set([](const QVariant& clip, qint64 tick) {
    const tl::ClipRow row = clip_of(clip);
    const auto t = properties::transform_at(row, tick);
    QVariantMap r = records::transform_at();
    r["anchor_x"] = t.anchor_x;
    r["anchor_y"] = t.anchor_y;
    r["opacity"] = t.opacity;
    r["position_x"] = t.position_x;
    r["position_y"] = t.position_y;
    r["rotation"] = t.rotation;
    r["scale"] = t.scale;
    const std::int64_t at = tick;
    // Each channel has keyframes of its own: a tick can sit on a scale key while rotation has
    // none, so no single record could answer for all five.
    r["anchor_keys"] = info_record(handler_rules::keyframe_info(projection_keys(row.anchor_keys), at));
    r["opacity_keys"] = info_record(handler_rules::keyframe_info(projection_keys(row.opacity_keys), at));
    r["position_keys"] = info_record(handler_rules::keyframe_info(projection_keys(row.position_keys), at));
    r["rotation_keys"] = info_record(handler_rules::keyframe_info(projection_keys(row.rotation_keys), at));
    r["scale_keys"] = info_record(handler_rules::keyframe_info(projection_keys(row.scale_keys), at));
    return r;
  });
  TransformGizmo* gz = globals.transform_gizmo();
  // The view handlers keep no view. Current zoom and pan come in and the new ones go out, so the
  // caller must pass the last answer into its next call.
  gz->clamp_pan_handler.set([](double cw, double ch, double w, double h, double zoom, double pan_x, double pan_y) {
    return view_record(gizmo::clamp_pan(static_cast<float>(cw), static_cast<float>(ch),
                                        viewport(w, h, zoom, pan_x, pan_y)));
  });
  gz->pan_by_handler.set([](double cw, double ch, double w, double h, double zoom, double pan_x, double pan_y,
                            double dx, double dy) {
    return view_record(gizmo::pan_by(static_cast<float>(cw), static_cast<float>(ch), viewport(w, h, zoom, pan_x, pan_y),
                                     static_cast<float>(dx), static_cast<float>(dy)));
  });
  // Takes two zooms: the one inside the viewport is in force now, new_zoom is the one wanted.
  gz->zoom_at_point_handler.set([](double cw, double ch, double w, double h, double zoom, double pan_x, double pan_y,
                                   double x, double y, double new_zoom) {
    return view_record(gizmo::zoom_at_point(static_cast<float>(cw), static_cast<float>(ch),
                                            viewport(w, h, zoom, pan_x, pan_y), point(x, y),
                                            static_cast<float>(new_zoom)));
  });
  // Takes both the record and the sent values. If the record says 0.10 and a first nudge has sent
  // 0.11, a second one starts from 0.11; from the record alone it would repeat the first step.
  gz->nudge_transform_handler.set([record, sent](const QString& clip, qint64 tick, double dx, double dy) {
    return gizmo_record(gizmo::nudge_transform(record(), utf8(clip), tick, static_cast<float>(dx),
                                               static_cast<float>(dy), sent(clip, tick)));
  });
  gz->gizmo_handles_handler.set([record, sent](qint64 tick, double x, double y, double w, double h, double zoom,
                                               double pan_x, double pan_y) {
    // Which clip is hit is not known beforehand, so the sent values go in as a callback that is
    // asked by clip id. It borrows tick by reference and is meant for use during this call.
    const auto hit = gizmo::pick_clip_at(record(), tick, point(x, y), viewport(w, h, zoom, pan_x, pan_y),
                                         [&](const std::string& clip) { return sent(text(clip), tick); });
    return QVariantMap{{"clip_id", text(hit.clip_id)}, {"track_id", text(hit.track_id)}};
  });
  gz->gizmo_contains_handler.set([record, sent](const QString& clip, qint64 tick, double x, double y, double w,
                                                double h, double zoom, double pan_x, double pan_y) {
    return gizmo::clip_box_contains(record(), utf8(clip), tick, point(x, y), viewport(w, h, zoom, pan_x, pan_y),
                                    sent(clip, tick));
  });
  // Nothing of the drag is kept here between calls: both points, the view and the snap distance
  // arrive each time, and the sent transform is looked up anew.
  gz->gizmo_move_handler.set([record, sent](const QString& clip, qint64 tick, double px, double py, double x,
                                            double y, double w, double h, double zoom, double pan_x, double pan_y,
                                            double snap) {
    return gizmo_record(gizmo::gizmo_move(record(), utf8(clip), tick, point(px, py), point(x, y),
                                          viewport(w, h, zoom, pan_x, pan_y), static_cast<float>(snap),
                                          sent(clip, tick)));
  });
  gz->gizmo_scale_handler.set([record, sent](const QString& clip, qint64 tick, double px, double py, double x,
                                             double y, double w, double h, double zoom, double pan_x, double pan_y) {
    return gizmo_record(gizmo::scale_by_corner(record(), utf8(clip), tick, point(px, py), point(x, y),
                                               viewport(w, h, zoom, pan_x, pan_y), sent(clip, tick)));
  });
  gz->gizmo_rotate_handler.set([record, sent](const QString& clip, qint64 tick, double px, double py, double x,
                                              double y, double w, double h, double zoom, double pan_x, double pan_y,
                                              double snap) {
    return gizmo_record(gizmo::gizmo_rotate(record(), utf8(clip), tick, point(px, py), point(x, y),
                                            viewport(w, h, zoom, pan_x, pan_y), static_cast<float>(snap),
                                            sent(clip, tick)));
  });
  // Takes the same leading arguments as the other gestures, but the first point is left unnamed:
  // the anchor depends on the second point alone.
  gz->gizmo_anchor_handler.set([record, sent](const QString& clip, qint64 tick, double, double, double x, double y,
                                              double w, double h, double zoom, double pan_x, double pan_y) {
    return gizmo_record(gizmo::move_anchor(record(), utf8(clip), tick, point(x, y),
                                           viewport(w, h, zoom, pan_x, pan_y), sent(clip, tick)));
  });
  gz->gizmo_bounds_handler.set([record, sent](const QString& clip, qint64 tick, double w, double h, double zoom,
                                              double pan_x, double pan_y, bool live_present, const QVariant& live) {
    // Filled even when there is no live drag, and then simply not passed on. Missing keys read as
    // 0 here, scale and opacity included, so a caller that sets live_present has to supply all
    // seven values.
    gizmo::GizmoResult override_values;
    const QVariantMap m = live.toMap();
    override_values.anchor_x = m.value("anchor_x").toFloat();
    override_values.anchor_y = m.value("anchor_y").toFloat();
    override_values.position_x = m.value("position_x").toFloat();
    override_values.position_y = m.value("position_y").toFloat();
    override_values.rotation = m.value("rotation").toFloat();
    override_values.scale = m.value("scale").toFloat();
    override_values.opacity = m.value("opacity").toFloat();
    // The live map is not asked for this flag; live_present has already said that the values
    // count.
    override_values.valid = true;
    // Without a drag's override the box stands where the transform last sent
    // puts it, where the next drag starts from.
    const auto b = gizmo::gizmo_bounds(record(), utf8(clip), tick, viewport(w, h, zoom, pan_x, pan_y),
                                       live_present ? &override_values : nullptr,
                                       live_present ? gizmo::SentTransform{} : sent(clip, tick));
    QVariantMap r = records::gizmo_bounds();
    r["anchor_x"] = b.anchor_x;
    r["anchor_y"] = b.anchor_y;
    r["handle_x"] = b.handle_x;
    r["handle_y"] = b.handle_y;
    // The corners go out as flat keys, corner_x0 to corner_x3 and corner_y0 to corner_y3, in the
    // order the helper gives them.
    for (int i = 0; i < 4; ++i) {
      r[QStringLiteral("corner_x%1").arg(i)] = b.corner_x[i];
      r[QStringLiteral("corner_y%1").arg(i)] = b.corner_y[i];
    }
    r["valid"] = b.valid;
    r["locked"] = b.locked;
    return r;
  });

  // The position that keeps the clip's box where it is while its anchor (and
  // scale or rotation) changes.
  ci->clip_placement_handler.set([record](const QVariant& clip, qint64 tick, double anchor_x, double anchor_y,
                                          double scale, double rotation) {
    const tl::TimelineRecord& t = record();
    // Whole pixels and at least 1, because both sizes are divisors below: 1919.6 becomes 1920, and
    // 0 becomes 1.
    const float W = std::max(1.0f, std::round(t.canvas_width));
    const float H = std::max(1.0f, std::round(t.canvas_height));
    tl::ClipRow row = clip_of(clip);
    // The transform is evaluated while the row is still as handed in, and only then overwritten.
    // The box is thus laid out with the present anchor and position but the new rotation and
    // scale; the new anchor enters in the lines after it.
    const auto at = properties::transform_at(row, tick);
    row.transform = {at.anchor_x, at.anchor_y, at.opacity, at.position_x, at.position_y,
                     static_cast<float>(rotation), static_cast<float>(scale)};
    const auto box = gizmo::layer_placement(row, W, H);
    // Rotation is in degrees; the factor is pi / 180.
    const double theta = rotation * 0.017453292;
    // The way from the new anchor to the box's centre before rotation. For a box 400 wide, an
    // anchor of 0.25 gives 100 and a centred one gives 0.
    const double u = box.width * (0.5 - anchor_x);
    const double v = box.height * (0.5 - anchor_y);
    QVariantMap r = records::placement();
    // Turns that offset by the rotation and takes it off the centre, which gives the anchor's
    // place on the canvas, then expresses it as a fraction from the canvas centre. On a 1920 wide
    // canvas with a 400 wide box centred at 960, anchor 0 and no rotation, this is (960 - 200 -
    // 960) / 1920, about -0.104.
    r["x"] = (box.center_x - (std::cos(theta) * u - std::sin(theta) * v) - W * 0.5) / W;
    // The same turn for the other axis, divided by the height. With that box turned by 90 degrees
    // and centred on a 1080 high canvas, the 200 moves into this line: -200 / 1080, about -0.185.
    r["y"] = (box.center_y - (v * std::cos(theta) + u * std::sin(theta)) - H * 0.5) / H;
    return r;
  });

  // Reads the clip handed in, so it works without an open project's record.
  globals.keyframe_actions()->keyframe_ticks_handler.set([](const QVariant& clip) {
    QVariantList out;
    for (std::int64_t t : properties::keyframe_ticks(clip_of(clip))) out.push_back(qint64{t});
    return out;
  });
}

}  // namespace vantrel_ui::handlers
