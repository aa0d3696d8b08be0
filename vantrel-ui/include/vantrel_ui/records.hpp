#pragma once
// Records that cross the boundary between the markup and the program, as
// QVariantMaps. The functions below give each record with every field at its
// zero value: the result of a record-returning callback without a handler, and
// the starting values of record properties.

#include <QVariantMap>

namespace vantrel_ui::records {

// The projection before the first snapshot: no media, tracks or markers, a
// 1920 x 1080 opaque black canvas at 24/1, so that no zero rate or zero canvas
// reaches timecode, ruler or fit arithmetic.
QVariantMap empty_project();
QVariantMap empty_timeline();

QVariantMap timeline_end();        // {rate_den, rate_num, end_tick}
QVariantMap selection_result();    // {clip_id, track_id, clip_ids}
QVariantMap clip_lookup();         // {clip, track_kind, found}
QVariantMap gizmo_transform();     // nine floats and four flags
QVariantMap viewport_state();      // {pan_x, pan_y, zoom}
QVariantMap clip_hit();            // {clip_id, track_id}
QVariantMap gizmo_bounds();        // twelve floats and valid
QVariantMap keyframe_info();       // {easing, next_tick, prev_tick, has_keyframes, at_tick}
QVariantMap param_value_at();      // value + keyframe info
QVariantMap transform_at();        // seven floats + five keyframe infos
QVariantMap placement();           // {x, y}
QVariantMap span_snap();           // {target, start, snapped}
QVariantMap clip_move_result();
QVariantMap trim_result();
QVariantMap group_move_result();
QVariantMap drop_result();

}  // namespace vantrel_ui::records
