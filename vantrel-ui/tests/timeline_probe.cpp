// The program's side of the timeline panel for the markup tests: the edit
// callbacks record their arguments; the move, trim, drop and marquee
// questions answer with what the test set. The ruler's marks and the seek's
// snapping are the program's own (installed by the probe).

#include "test_probe.hpp"

#include <QVariant>

namespace vantrel_ui::testing {

// Replaces the four canned answers with default-constructed ones, so a result set earlier cannot
// reach the next question. The selection_ answer that rows_matching gives is not among them and
// keeps its value.
void Probe::reset_timeline_answers() {
  move_preview_ = records::clip_move_result();
  trim_preview_ = records::trim_result();
  group_preview_ = records::group_move_result();
  drop_target_ = records::drop_result();
}

// Resets the answers first, so a test has to set its own after this call, not before. Each handler
// captures this, so the probe must stay alive for as long as the globals can still call them.
void Probe::install_timeline_handlers(UiGlobals* g) {
  reset_timeline_answers();

  TimelineSnap* snap = g->timeline_snap();
  // The answer is read from the member when the question is asked, not when the handler is
  // installed, so a test can change it between two calls without installing again.
  snap->snap_tick_handler.set([this](const QString& track, const QString& clip, qint64 delta,
                                     int lane, qint64 playhead, qint64 threshold, bool magnet) {
    record("snap_tick", {track, clip, delta, lane, playhead, threshold, magnet});
    return move_preview_;
  });
  // The pairing is easy to mix up: snap_move answers with trim_preview_, while snap_tick above
  // answers with move_preview_.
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
  // The bounds are recorded but not applied: selection_ comes back whole whatever range was asked
  // for.
  g->model_lookup()->rows_matching_handler.set([this](qint64 first, qint64 last, double top,
                                                      double bottom, bool linked) {
    record("rows_matching", {first, last, top, bottom, linked});
    return selection_;
  });
  // From here on the handlers only record and return nothing. No project data changes, so a test
  // checks the recorded name and arguments, not a new state.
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
  // Arguments are recorded in parameter order, and here the clip comes before the track, the
  // reverse of snap_tick. Moving clip "10" to track "1" at 300 in lane 0 without insert records
  // {"10", "1", 300, 0, false}.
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
  // Unlike drop_media, the duration sits between start and lane, and there is no insert flag, so
  // the two recorded lists differ from the fourth entry on.
  s->drop_generator_handler.set([this](const QString& key, const QString& track, qint64 start,
                                       qint64 duration, int lane) {
    record("drop_generator", {key, track, start, duration, lane});
  });
  s->set_track_flag_handler.set([this](const QString& track, const QString& flag, bool value) {
    record("set_track_flag", {track, flag, value});
  });
}

}  // namespace vantrel_ui::testing
