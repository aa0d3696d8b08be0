/*
 * Keeps the timeline's state in Qt properties that markup can bind to, and offers calls that turn
 * pixels, ticks and lanes into one another. TimelineState holds what lasts between gestures, and
 * TimelineInteraction holds the values of a gesture in progress. A drag can go from those pixel
 * values through TimelineMath, which gives ticks, lanes and a threshold, to TimelineSnap, which
 * takes them with the playhead and answers with a result map. TimelineMath's invokables are plain
 * arithmetic on their arguments, while the declared queries are left to handlers.
 */
#pragma once
// The timeline: playhead, selection and toggles, gesture state, and the
// helpers its markup asks (snapping, timecode, ruler, selection lookups, strips).

#include "vantrel_ui/globals/base.hpp"

namespace vantrel_ui {

// Lasting timeline state. Most properties come from the macro; playhead and selected_clip are
// written out by hand because their setters have work to do before the value changes.
class TimelineState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TimelineState)
  VANTREL_PROPERTY(bool, linkage_enabled, true)
  VANTREL_PROPERTY(bool, loop_enabled, false)
  VANTREL_PROPERTY(bool, magnet_enabled, true)
  VANTREL_PROPERTY(int, play_speed_divisor, 1)
  VANTREL_PROPERTY(int, play_speed, 1)
  VANTREL_PROPERTY(bool, playing, false)
  // A value typed in the inspector for a keyframed parameter belongs to the
  // frame it was typed at: before the playhead moves (by the user, not by
  // playback), what was typed goes out at the old position.
  Q_PROPERTY(qint64 playhead READ playhead WRITE set_playhead NOTIFY playhead_changed)
 public:
  qint64 playhead() const { return playhead_; }
  // The order inside matters: typed values must go out while playhead_ still holds the old tick.
  // Moving from 100 to 250 with a value typed at 100, an assignment made first would put that
  // value at 250.
  void set_playhead(qint64 value);
  Q_SIGNAL void playhead_changed();

 private:
  // In ticks. Bindings reread the playhead when playhead_changed fires, so a direct write here
  // without the signal leaves the view showing the old position.
  qint64 playhead_ = 0;
  // Here and in out_point, -1 means that no point is set. Tick 0 is a valid point, so test for a
  // negative value, not for zero; `editor_view` likewise treats a negative point as absent.
  VANTREL_PROPERTY(qint64, in_point, -1)
  VANTREL_PROPERTY(qint64, out_point, -1)
  // Before the selection moves, what was typed in the inspector for the clip
  // selected so far goes to that clip (`AppState::commit_typed_values`).
  Q_PROPERTY(QString selected_clip READ selected_clip WRITE set_selected_clip NOTIFY selected_clip_changed)
 public:
  // Returns a reference to the member, not a copy. Code that needs the old id after calling
  // set_selected_clip must copy it first, since the reference then reads the new one.
  const QString& selected_clip() const { return selected_clip_; }
  // The commit has to come before the assignment. With clip A selected and B clicked,
  // selected_clip_ must still name A while the typed values are sent, or they would be applied to
  // B.
  void set_selected_clip(const QString& value);
  Q_SIGNAL void selected_clip_changed();

 private:
  QString selected_clip_;
  // A separate property from selected_clip, with nothing in the declarations tying the two
  // together. Code that changes the selection has to keep both in step; the ModelLookup queries
  // take the list and the primary id as separate arguments.
  VANTREL_PROPERTY(QVariantList, selected_clips)
  VANTREL_PROPERTY(QString, selected_track)
  VANTREL_PROPERTY(bool, snap_enabled, true)
  VANTREL_PROPERTY(double, zoom, 3.0)
  VANTREL_CALLBACK(void, add_marker, (const QString& label, qint64 tick, const QString& colour),
                   (label, tick, colour))
  VANTREL_CALLBACK(void, remove_marker, (const QString& marker_id), (marker_id))
};

// Pointer-gesture state shared by the timeline's own components.
class TimelineInteraction : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TimelineInteraction)
  VANTREL_PROPERTY(double, clip_drag_dx, 0.0)
  VANTREL_PROPERTY(double, clip_drag_dy, 0.0)
  VANTREL_PROPERTY(bool, clip_drag_group, false)
  VANTREL_PROPERTY(bool, clip_drag_commit, false)
  VANTREL_PROPERTY(QString, clip_drag_clip)
  VANTREL_PROPERTY(QString, clip_drag_track)
  VANTREL_PROPERTY(QColor, clip_drag_color)
  VANTREL_PROPERTY(qint64, clip_drag_duration, 0)
  VANTREL_PROPERTY(int, clip_drag_lane, 0)
  VANTREL_PROPERTY(qint64, clip_drag_start, 0)
  VANTREL_PROPERTY(QString, clip_drag_label)
  VANTREL_PROPERTY(double, pointer_x, 0.0)
  VANTREL_PROPERTY(double, pointer_y, 0.0)
  VANTREL_PROPERTY(bool, marquee_active, false)
  VANTREL_PROPERTY(double, marquee_start_x, 0.0)
  VANTREL_PROPERTY(double, marquee_start_y, 0.0)
  VANTREL_PROPERTY(double, marquee_end_x, 0.0)
  VANTREL_PROPERTY(double, marquee_end_y, 0.0)
  VANTREL_PROPERTY(double, scroll_x, 0.0)
  VANTREL_PROPERTY(double, scroll_y, 0.0)
  VANTREL_PROPERTY(double, trim_delta, 0.0)
  VANTREL_PROPERTY(bool, trim_commit, false)
  VANTREL_PROPERTY(QString, trim_clip)
  VANTREL_PROPERTY(qint64, trim_duration, 0)
  VANTREL_PROPERTY(bool, trim_from_start, false)
  VANTREL_PROPERTY(QString, trim_track)
  VANTREL_PROPERTY(QColor, trim_color)
  VANTREL_PROPERTY(int, trim_lane, 0)
  VANTREL_PROPERTY(double, lanes_width, 0.0)
};

// Each query returning a map names a default record, which tells what kind of answer it gives
// better than its name does: snap_tick answers a clip move, snap_move a trim (hence from_start),
// lane_at a drop and snap_span a span. Deltas, thresholds and the playhead are all in ticks, so
// pixel distances must be converted first.
class TimelineSnap : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TimelineSnap)
  VANTREL_QUERY(QVariantList, snap_candidates, (const QVariant& clip_ids),
                (clip_ids))
  VANTREL_QUERY_DEFAULT(QVariantMap, snap_tick,
                        (const QString& track_id,
                         const QString& clip_id, qint64 delta_ticks, int target_lane, qint64 playhead,
                         qint64 threshold, bool magnet),
                        (track_id, clip_id, delta_ticks, target_lane, playhead,
                         threshold, magnet),
                        records::clip_move_result())
  VANTREL_QUERY_DEFAULT(QVariantMap, snap_move,
                        (const QString& track_id,
                         const QString& clip_id, qint64 delta_ticks, qint64 playhead, qint64 threshold,
                         bool from_start, bool linkage, bool magnet),
                        (track_id, clip_id, delta_ticks, playhead, threshold,
                         from_start, linkage, magnet),
                        records::trim_result())
  VANTREL_QUERY_DEFAULT(QVariantMap, group_drop_targets,
                        (const QVariant& selected_ids,
                         const QString& track_id, const QString& clip_id, qint64 delta_ticks,
                         int target_lane, qint64 playhead, qint64 threshold),
                        (selected_ids, track_id, clip_id, delta_ticks, target_lane,
                         playhead, threshold),
                        records::group_move_result())
  VANTREL_QUERY_DEFAULT(QVariantMap, lane_at,
                        (qint64 duration_ticks, qint64 pointer_tick,
                         int lane, qint64 playhead, qint64 threshold, int track_kind, bool magnet),
                        (duration_ticks, pointer_tick, lane, playhead, threshold,
                         track_kind, magnet),
                        records::drop_result())
  VANTREL_QUERY_DEFAULT(QVariantMap, snap_span,
                        (const QString& skip_track_id,
                         const QString& skip_clip_id, qint64 start, qint64 length, qint64 threshold,
                         qint64 playhead),
                        (skip_track_id, skip_clip_id, start, length, threshold,
                         playhead),
                        records::span_snap())
};

// Ticks cross into markup as JavaScript numbers, which are exact only up to 2^53 - 1. Many
// arguments are neighbouring doubles, so a swapped pair still compiles; check the order at each
// call.
class TimelineMath : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TimelineMath)
  VANTREL_QUERY(QString, format_timecode, (qint64 tick, int rate_num, int rate_den, bool drop_frame),
                (tick, rate_num, rate_den, drop_frame))
  VANTREL_QUERY_DEFAULT(QVariantMap, timeline_end_tick, (), (),
                        records::timeline_end())
 public:
  // The timeline view's arithmetic (vantrel_ui/timeline/viewport.hpp),
  // answered here rather than by a handler: it needs nothing of the project.
  Q_INVOKABLE qint64 px_to_ticks(double px, double zoom) const;
  // The result is a tick count, the unit of the `threshold` arguments in TimelineSnap. It depends
  // on the zoom, so it must be asked for again after the zoom changes.
  Q_INVOKABLE qint64 snap_threshold(double zoom, bool enabled) const;
  Q_INVOKABLE qint64 seek_tick(double x, double origin, double scale) const;
  // Takes the tick after snapping, because a snap can itself move the tick; clamping first would
  // leave the final value unchecked.
  Q_INVOKABLE qint64 seek_clamp(qint64 snapped, qint64 end) const;
  // Converts to the scale that step_position works on. A zoom step goes through zoom_to_position,
  // step_position and position_to_zoom, in that order.
  Q_INVOKABLE double zoom_to_position(double zoom) const;
  Q_INVOKABLE double position_to_zoom(double position) const;
  Q_INVOKABLE double step_position(double position, double step) const;
  // Gives a zoom, not a position, so the result can go to zoom_about as `requested` without
  // conversion.
  Q_INVOKABLE double wheel_zoom(double zoom, double delta_y) const;
  Q_INVOKABLE double fit_zoom(qint64 end_tick, double view_width) const;
  // {zoom, scroll_x} after zooming to `requested` about tick `anchor`.
  Q_INVOKABLE QVariantMap zoom_about(double zoom, double scroll_x, double requested,
                                     double anchor) const;
  // Gives an anchor for zoom_about when no pointer position is at hand; anchor_under is the
  // counterpart for a pointer. Both return a double, so an anchor may lie between two ticks.
  Q_INVOKABLE double focus_anchor(qint64 playhead, double zoom, double scroll_x,
                                  double view_width) const;
  Q_INVOKABLE double anchor_under(double pointer_x, double scroll_x, double zoom) const;
  // `min_scroll` is the limit that the method of that name works out from view and content. Inside
  // a definition the parameter hides the method.
  Q_INVOKABLE double clamp_scroll(double value, double min_scroll) const;
  Q_INVOKABLE double min_scroll(double view, double content) const;
  Q_INVOKABLE double autoscroll_speed(double pointer, double origin, double extent) const;
  // No elapsed time is passed, so the distance scrolled over a second depends on how often this is
  // called.
  Q_INVOKABLE double autoscroll_step(double scroll, double speed, double min_scroll) const;
  // Works from the lane where the drag began and the movement since, whereas drop_lane works from
  // an absolute pointer position.
  Q_INVOKABLE int drag_target_lane(int origin_lane, double dy, double row_height,
                                   double lane_pitch) const;
  Q_INVOKABLE qint64 drop_tick(double pointer_x, double lanes_x, double scroll_x,
                               double zoom) const;
  // Takes no track count, so the result cannot be checked here against the lanes that exist.
  Q_INVOKABLE int drop_lane(double pointer_y, double lanes_y, double scroll_y,
                            double lane_pitch) const;
  Q_INVOKABLE double content_width(qint64 end_tick, int rate_num, int rate_den,
                                   double zoom) const;
  Q_INVOKABLE double rows_height(int tracks, double row_height, double spacing) const;
  // Works from the duration and pointer position at the press, not from the previous move, so
  // rounding does not build up over a long drag.
  Q_INVOKABLE qint64 transition_drag_duration(qint64 start_duration, double press_x,
                                              double pointer_x, double zoom) const;
  Q_INVOKABLE bool marquee_started(double start_x, double start_y, double end_x,
                                   double end_y) const;
  // Returns a fractional lane, unlike drop_lane, which suits the double `top_lane` and
  // `bottom_lane` of ModelLookup's rows_matching.
  Q_INVOKABLE double lane_at_y(double y, double lane_pitch) const;
};

// The frame rate is a fraction, so 29.97 frames per second can be given exactly as 30000 over
// 1001.
class RulerMath : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(RulerMath)
  VANTREL_QUERY(QVariantList, ruler_ticks,
                (double origin_x, double width, double px_per_tick, int rate_num, int rate_den),
                (origin_x, width, px_per_tick, rate_num, rate_den))
};

// The four map queries all fall back to a selection record, row_index included, so read their
// result as a selection and not as a row or an index. They differ in their input: the current ids,
// a range of ticks and lanes, one clip alone, or one clip with the current ids.
class ModelLookup : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(ModelLookup)
  VANTREL_QUERY(bool, contains_id, (const QVariant& ids, const QString& id), (ids, id))
  VANTREL_QUERY(bool, selection_has_links, (const QVariant& clip_ids),
                (clip_ids))
  VANTREL_QUERY(QString, split_target, (const QVariant& clip_ids, const QString& primary_clip_id, qint64 tick),
                (clip_ids, primary_clip_id, tick))
  VANTREL_QUERY_DEFAULT(QVariantMap, row_index,
                        (const QVariant& clip_ids,
                         const QString& primary_clip_id),
                        (clip_ids, primary_clip_id), records::selection_result())
  VANTREL_QUERY_DEFAULT(QVariantMap, rows_matching,
                        (qint64 first_tick, qint64 last_tick,
                         double top_lane, double bottom_lane, bool linked),
                        (first_tick, last_tick, top_lane, bottom_lane, linked),
                        records::selection_result())
  VANTREL_QUERY_DEFAULT(QVariantMap, update_row,
                        (const QString& track_id,
                         const QString& clip_id, bool linked),
                        (track_id, clip_id, linked), records::selection_result())
  VANTREL_QUERY_DEFAULT(QVariantMap, replace_row,
                        (const QVariant& clip_ids,
                         const QString& track_id, const QString& clip_id, bool linked),
                        (clip_ids, track_id, clip_id, linked),
                        records::selection_result())
};

// A binding does not notice by itself that a tile has arrived. Passing strip_revision as
// `revision` makes it depend on that property, so each advance has the strip queried again;
// without the argument, strips would stay as first drawn. As the counter wraps, compare revisions
// for equality, not for order.
class StripRenderer : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(StripRenderer)
  VANTREL_PROPERTY(int, strip_revision, 0)
  VANTREL_QUERY(QVariantList, filmstrip_tile,
                (const QString& media_id, double source_start_s, qint64 duration_ticks,
                 int rate_num, int rate_den, double speed, double px_per_tick, int first_chunk,
                 int last_chunk, int revision),
                (media_id, source_start_s, duration_ticks, rate_num, rate_den, speed,
                 px_per_tick, first_chunk, last_chunk, revision))
  VANTREL_QUERY(QVariantList, waveform_tile,
                (const QString& media_id, double source_start_s, qint64 duration_ticks,
                 int rate_num, int rate_den, double speed, double px_per_tick, int first_chunk,
                 int last_chunk, int revision),
                (media_id, source_start_s, duration_ticks, rate_num, rate_den, speed,
                 px_per_tick, first_chunk, last_chunk, revision))
 public:
  // +1 wrapping, once per delivered tile.
  void advance_strip_revision();
  WeakHandle<StripRenderer> as_weak();
};

}  // namespace vantrel_ui
