/*
 * Builds blank records as Qt variant maps, with their fields already present at starting values. A
 * handler can take one, overwrite what it knows and return it, so a failed lookup still answers
 * with the expected fields. Each call makes a new map, so changing one result leaves later ones
 * untouched. The literals fix the variant types: 0.0 stores a double, 0 an int.
 */
#include "vantrel_ui/records.hpp"

#include <QColor>
#include <QVariantList>

namespace vantrel_ui::records {

// Some defaults here are deliberately usable rather than zero: a rate of 24/1 and a 1920 by 1080
// canvas with an opaque black background.
QVariantMap empty_timeline() {
  return {
      {"timeline_id", QString()},
      {"timeline_name", QString()},
      {"rate_den", 1},
      {"rate_num", 24},
      {"markers", QVariantList()},
      {"tracks", QVariantList()},
      {"aspect", 0},
      {"background", QColor(0, 0, 0, 255)},
      {"canvas_height", 1080.0},
      {"canvas_width", 1920.0},
      {"drop_frame", false},
  };
}

QVariantMap empty_project() {
  return {
      {"media", QVariantList()},
      {"audio_media", QVariantList()},
      {"project_id", QString()},
      {"project_name", QString()},
      {"timeline", empty_timeline()},
  };
}

// The rate is 0/0 here, unlike in empty_timeline, so a reader must check the denominator before
// dividing.
QVariantMap timeline_end() { return {{"rate_den", 0}, {"rate_num", 0}, {"end_tick", 0}}; }

QVariantMap selection_result() {
  return {{"clip_id", QString()}, {"track_id", QString()}, {"clip_ids", QVariantList()}};
}

// `found` tells a hit from a miss. The clip lookup handler also adds a `track_id`, which the blank
// record doesn't have.
QVariantMap clip_lookup() { return {{"clip", QVariantMap()}, {"track_kind", 0}, {"found", false}}; }

// Scale and opacity start at 0 too, so the numbers mean nothing until `valid` is true.
QVariantMap gizmo_transform() {
  QVariantMap m;
  for (const char* f : {"anchor_x", "anchor_y", "guide_x", "guide_y", "opacity", "position_x",
                        "position_y", "rotation", "scale"}) {
    m.insert(f, 0.0);
  }
  for (const char* f : {"changed", "snapped_y", "snapped_x", "valid"}) m.insert(f, false);
  return m;
}

QVariantMap viewport_state() { return {{"pan_x", 0.0}, {"pan_y", 0.0}, {"zoom", 0.0}}; }

QVariantMap clip_hit() { return {{"clip_id", QString()}, {"track_id", QString()}}; }

QVariantMap gizmo_bounds() {
  QVariantMap m;
  for (const char* f : {"anchor_x", "anchor_y", "handle_x", "handle_y", "corner_x0", "corner_x1",
                        "corner_x2", "corner_x3", "corner_y0", "corner_y1", "corner_y2",
                        "corner_y3"}) {
    m.insert(f, 0.0);
  }
  m.insert("valid", false);
  return m;
}

QVariantMap keyframe_info() {
  return {{"easing", 0}, {"next_tick", 0}, {"prev_tick", 0}, {"has_keyframes", false},
          {"at_tick", false}};
}

// Extends keyframe_info, so a field added there appears here and in the per-property records of
// transform_at.
QVariantMap param_value_at() {
  QVariantMap m = keyframe_info();
  m.insert("value", 0.0);
  return m;
}

QVariantMap transform_at() {
  QVariantMap m;
  for (const char* f : {"anchor_x", "anchor_y", "opacity", "position_x", "position_y", "rotation",
                        "scale"}) {
    m.insert(f, 0.0);
  }
  for (const char* f : {"anchor_keys", "opacity_keys", "position_keys", "rotation_keys",
                        "scale_keys"}) {
    // Each property gets its own nested record, because one may have a keyframe at the tick while
    // another has none.
    m.insert(f, keyframe_info());
  }
  return m;
}

QVariantMap placement() { return {{"x", 0.0}, {"y", 0.0}}; }

QVariantMap span_snap() { return {{"target", 0}, {"start", 0}, {"snapped", false}}; }

// A blank result is neither valid nor unchanged; the two flags are separate and have to be set
// separately.
QVariantMap clip_move_result() {
  return {{"track_id", QString()}, {"insert_tick", 0}, {"duration", 0}, {"start", 0},
          {"snap_target", 0}, {"lane", 0}, {"snapped", false}, {"insert", false},
          {"new_track", false}, {"unchanged", false}, {"valid", false}};
}

QVariantMap trim_result() {
  return {{"linked", QVariantList()}, {"duration", 0}, {"start", 0}, {"snap_target", 0},
          {"snapped", false}, {"unchanged", false}, {"valid", false}};
}

QVariantMap group_move_result() {
  return {{"ghosts", QVariantList()}, {"moves", QVariantList()}, {"delta", 0},
          {"lane_offset", 0}, {"snap_target", 0}, {"snapped", false}, {"unchanged", false},
          {"valid", false}};
}

// Has no `valid` or `unchanged` field, unlike the move and trim results above.
QVariantMap drop_result() {
  return {{"track_id", QString()}, {"insert_tick", 0}, {"start", 0}, {"snap_target", 0},
          {"lane", 0}, {"snapped", false}, {"insert", false}};
}

}  // namespace vantrel_ui::records
