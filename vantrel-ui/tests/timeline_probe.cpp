// The program's side of the timeline panel for the markup tests: the edit
// callbacks record their arguments. Every question the panel asks (where a
// moved, trimmed or dropped clip lands, the ruler's marks, the seek's
// snapping, the rubber band's selection) is answered by the program's own
// handlers, which the probe installs.

#include "test_probe.hpp"


#include <QVariant>

namespace vantrel_ui::testing {

void Probe::install_timeline_handlers(UiGlobals* g) {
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
