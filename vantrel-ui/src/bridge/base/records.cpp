/*
 * Supplies the default value maps for the UI's records, so that a reader finds each field present
 * with a value of the right type before real data arrives. The project and timeline defaults are
 * written out by hand, the timeline nested in the project. The other records are generated by a
 * macro from their field lists, which keeps the names and zeros in one place.
 */
#include "vantrel_ui/bridge/base/records.hpp"

#include <QColor>
#include <QVariantList>

namespace vantrel_ui::records {

// Not all zeros: the rate is 24/1, so a division by rate_den is valid, and the canvas is 1920 by
// 1080 in doubles, with an opaque black background.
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

// Each record's zero, from its field list in records.hpp.
#define VANTREL_RECORD_ZERO_FIELD(name, zero) m.insert(QStringLiteral(#name), QVariant::fromValue(zero));
// FIELDS is itself a macro that applies the one it is given to each field. An entry (x, 0.0) would
// become an insert of "x" holding a double, while a zero of 0 would hold an int, so the literal's
// type matters.
#define VANTREL_RECORD_ZERO(function, FIELDS) \
  QVariantMap function() {                    \
    QVariantMap m;                            \
    FIELDS(VANTREL_RECORD_ZERO_FIELD)         \
    return m;                                 \
  }

VANTREL_RECORD_ZERO(timeline_end, VANTREL_RECORD_TIMELINE_END)
VANTREL_RECORD_ZERO(selection_result, VANTREL_RECORD_SELECTION_RESULT)
VANTREL_RECORD_ZERO(clip_lookup, VANTREL_RECORD_CLIP_LOOKUP)
VANTREL_RECORD_ZERO(gizmo_transform, VANTREL_RECORD_GIZMO_TRANSFORM)
VANTREL_RECORD_ZERO(viewport_state, VANTREL_RECORD_VIEWPORT_STATE)
VANTREL_RECORD_ZERO(clip_hit, VANTREL_RECORD_CLIP_HIT)
VANTREL_RECORD_ZERO(gizmo_bounds, VANTREL_RECORD_GIZMO_BOUNDS)
VANTREL_RECORD_ZERO(keyframe_info, VANTREL_RECORD_KEYFRAME_INFO)
VANTREL_RECORD_ZERO(param_value_at, VANTREL_RECORD_PARAM_VALUE_AT)
VANTREL_RECORD_ZERO(transform_at, VANTREL_RECORD_TRANSFORM_AT)
VANTREL_RECORD_ZERO(placement, VANTREL_RECORD_PLACEMENT)
VANTREL_RECORD_ZERO(span_snap, VANTREL_RECORD_SPAN_SNAP)
VANTREL_RECORD_ZERO(clip_move_result, VANTREL_RECORD_CLIP_MOVE_RESULT)
VANTREL_RECORD_ZERO(trim_result, VANTREL_RECORD_TRIM_RESULT)
VANTREL_RECORD_ZERO(group_move_result, VANTREL_RECORD_GROUP_MOVE_RESULT)
VANTREL_RECORD_ZERO(drop_result, VANTREL_RECORD_DROP_RESULT)

#undef VANTREL_RECORD_ZERO
#undef VANTREL_RECORD_ZERO_FIELD

}  // namespace vantrel_ui::records
