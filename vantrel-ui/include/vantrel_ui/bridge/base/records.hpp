#pragma once
// Records that cross the boundary between the markup and the program, as
// QVariantMaps. Each record's fields are listed once, below, as
// `F(field, zero)`: the zero's type is the field's type (ticks are qint64,
// kinds are the int values of the enumerations in globals/kinds.hpp). The
// functions give each record with every field at its zero: the result of a
// record-returning callback without a handler, and the starting values of
// record properties. A handler fills the same fields.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#define VANTREL_RECORD_TIMELINE_END(F) F(rate_den, 0) F(rate_num, 0) F(end_tick, qint64{0})

// ModelLookup's selection answers.
#define VANTREL_RECORD_SELECTION_RESULT(F) \
  F(clip_id, QString()) F(track_id, QString()) F(clip_ids, QVariantList())

// ClipInspector.clip_rows: the clip's row, its track's kind (kinds::TrackKind)
// and its track's id (where the clip is now, which the selection may not know).
#define VANTREL_RECORD_CLIP_LOOKUP(F) \
  F(clip, QVariantMap()) F(track_kind, 0) F(found, false) F(track_id, QString())

#define VANTREL_RECORD_GIZMO_TRANSFORM(F)                                                    \
  F(anchor_x, 0.0) F(anchor_y, 0.0) F(guide_x, 0.0) F(guide_y, 0.0) F(opacity, 0.0)          \
  F(position_x, 0.0) F(position_y, 0.0) F(rotation, 0.0) F(scale, 0.0) F(changed, false)     \
  F(snapped_x, false) F(snapped_y, false) F(valid, false) F(locked, false)

#define VANTREL_RECORD_VIEWPORT_STATE(F) F(pan_x, 0.0) F(pan_y, 0.0) F(zoom, 0.0)

#define VANTREL_RECORD_CLIP_HIT(F) F(clip_id, QString()) F(track_id, QString())

#define VANTREL_RECORD_GIZMO_BOUNDS(F)                                                       \
  F(anchor_x, 0.0) F(anchor_y, 0.0) F(handle_x, 0.0) F(handle_y, 0.0) F(corner_x0, 0.0)      \
  F(corner_x1, 0.0) F(corner_x2, 0.0) F(corner_x3, 0.0) F(corner_y0, 0.0) F(corner_y1, 0.0)  \
  F(corner_y2, 0.0) F(corner_y3, 0.0) F(valid, false) F(locked, false)

// `easing` is a kinds::KeyframeEasing value.
#define VANTREL_RECORD_KEYFRAME_INFO(F)                                                      \
  F(easing, 0) F(next_tick, qint64{0}) F(prev_tick, qint64{0}) F(has_keyframes, false)       \
  F(at_tick, false)

#define VANTREL_RECORD_PARAM_VALUE_AT(F) VANTREL_RECORD_KEYFRAME_INFO(F) F(value, 0.0)

// The sampled transform, and per animated group its keyframe info.
#define VANTREL_RECORD_TRANSFORM_AT(F)                                                       \
  F(anchor_x, 0.0) F(anchor_y, 0.0) F(opacity, 0.0) F(position_x, 0.0) F(position_y, 0.0)    \
  F(rotation, 0.0) F(scale, 0.0) F(anchor_keys, keyframe_info())                             \
  F(opacity_keys, keyframe_info()) F(position_keys, keyframe_info())                         \
  F(rotation_keys, keyframe_info()) F(scale_keys, keyframe_info())

#define VANTREL_RECORD_PLACEMENT(F) F(x, 0.0) F(y, 0.0)

#define VANTREL_RECORD_SPAN_SNAP(F) F(target, qint64{0}) F(start, qint64{0}) F(snapped, false)

#define VANTREL_RECORD_CLIP_MOVE_RESULT(F)                                                   \
  F(track_id, QString()) F(insert_tick, qint64{0}) F(duration, qint64{0}) F(start, qint64{0})\
  F(snap_target, qint64{0}) F(lane, 0) F(snapped, false) F(insert, false) F(new_track, false)\
  F(unchanged, false) F(valid, false) F(held, false) F(sent, qint64{-1})

#define VANTREL_RECORD_TRIM_RESULT(F)                                                        \
  F(linked, QVariantList()) F(duration, qint64{0}) F(start, qint64{0}) F(ghost_start, qint64{0}) \
  F(snap_target, qint64{0}) F(snapped, false) F(unchanged, false) F(valid, false) F(locked, false) \
  F(blocked, QString())

#define VANTREL_RECORD_GROUP_MOVE_RESULT(F)                                                  \
  F(ghosts, QVariantList()) F(moves, QVariantList()) F(delta, qint64{0}) F(lane_offset, 0)   \
  F(snap_target, qint64{0}) F(snapped, false) F(unchanged, false) F(valid, false) F(locked, false)

#define VANTREL_RECORD_DROP_RESULT(F)                                                        \
  F(track_id, QString()) F(insert_tick, qint64{0}) F(start, qint64{0})                       \
  F(snap_target, qint64{0}) F(lane, 0) F(snapped, false) F(insert, false)

namespace vantrel_ui::records {

// The projection before the first snapshot: no media, tracks or markers, a
// 1920 x 1080 opaque black canvas at 24/1, so that no zero rate or zero canvas
// reaches timecode, ruler or fit arithmetic.
QVariantMap empty_project();
QVariantMap empty_timeline();

QVariantMap timeline_end();
QVariantMap selection_result();
QVariantMap clip_lookup();
QVariantMap gizmo_transform();
QVariantMap viewport_state();
QVariantMap clip_hit();
QVariantMap gizmo_bounds();
QVariantMap keyframe_info();
QVariantMap param_value_at();
QVariantMap transform_at();
QVariantMap placement();
QVariantMap span_snap();
QVariantMap clip_move_result();
QVariantMap trim_result();
QVariantMap group_move_result();
QVariantMap drop_result();

}  // namespace vantrel_ui::records
