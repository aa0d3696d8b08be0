// The timeline's and the canvas dialog's edits: each gesture becomes one
// editor command for the preview worker. Ids travel as the UI's text; the
// worker parses and checks them.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QPointer>

#include "convert.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/handler_rules/editing.hpp"

namespace vantrel_ui::handlers {

namespace vm = vantrel_models;
using convert::utf8;

namespace {

constexpr const char* kTarget = "vantrel_ui";

vm::TransformSample sample(double px, double py, double ax, double ay, double scale, double rotation,
                           double opacity) {
  vm::TransformSample t;
  t.position_x = static_cast<float>(px);
  t.position_y = static_cast<float>(py);
  t.anchor_x = static_cast<float>(ax);
  t.anchor_y = static_cast<float>(ay);
  t.scale = static_cast<float>(scale);
  t.rotation = static_cast<float>(rotation);
  t.opacity = static_cast<float>(opacity);
  return t;
}

}  // namespace

void install_editing_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands,
                              std::shared_ptr<audio::AudioOutput> audio) {
  Session* s = globals.session();
  const auto c = std::move(commands);
  QPointer<UiGlobals> weak(&globals);

  s->drop_media_handler.set([c](const QString& media_id, const QString& track_id, qint64 start, int row, bool insert) {
    c->drop_media(utf8(media_id), utf8(track_id), start, row, insert);
  });
  s->drop_generator_handler.set(
      [c](const QString& key, const QString& track_id, qint64 start, qint64 duration, int row) {
        auto content = handler_rules::generator_for_key(utf8(key));
        if (!content) {
          VLOG_WARN(kTarget, "ignoring drop of unknown generator key", {"generator", utf8(key)});
          return;
        }
        c->drop_generator(utf8(track_id), std::move(*content), start, duration, row);
      });
  s->move_clip_handler.set([c](const QString& clip_id, const QString& track_id, qint64 start, int row, bool insert) {
    c->move_clip(utf8(clip_id), utf8(track_id), row, start, insert);
  });
  s->move_clip_group_handler.set([c](const QVariant& moves) { c->move_clip_group(convert::moves_of(moves)); });
  s->trim_clip_handler.set(
      [c](const QString& clip_id, qint64 start, qint64 duration) { c->trim_clip(utf8(clip_id), start, duration); });
  s->delete_clips_handler.set([c](const QVariant& ids) { c->delete_clips(convert::texts_of(ids)); });
  s->copy_clips_handler.set([c](const QVariant& ids) { c->copy(convert::texts_of(ids)); });
  s->duplicate_clips_handler.set([c](const QVariant& ids) { c->duplicate(convert::texts_of(ids)); });
  s->unlink_clips_handler.set([c](const QVariant& ids) { c->unlink(convert::texts_of(ids)); });
  s->paste_handler.set([c](qint64 tick) { c->paste(tick); });
  s->split_clip_handler.set([c](const QString& clip_id, qint64 tick) { c->split_clip(utf8(clip_id), tick); });
  s->preview_transform_handler.set([c](const QString& clip_id, double px, double py, double ax, double ay,
                                       double scale, double rotation, double opacity, qint64 tick) {
    c->preview_transform(utf8(clip_id), tick, sample(px, py, ax, ay, scale, rotation, opacity));
  });
  s->set_transform_handler.set([c](const QString& clip_id, double px, double py, double ax, double ay, double scale,
                                   double rotation, double opacity, qint64 tick) {
    c->set_transform(utf8(clip_id), tick, sample(px, py, ax, ay, scale, rotation, opacity));
  });
  s->clear_transform_preview_handler.set([c](qint64 tick) { c->clear_transform_preview(tick); });
  s->undo_handler.set([c] { c->undo(); });
  s->redo_handler.set([c] { c->redo(); });
  s->set_magnet_handler.set([c](bool on) { c->set_magnet(on); });
  s->set_linkage_handler.set([c](bool on) { c->set_linkage(on); });
  s->set_track_flag_handler.set([c](const QString& track_id, const QString& flag, bool value) {
    const auto code = handler_rules::track_flag_code(utf8(flag));
    if (!code) {
      VLOG_ERROR(kTarget, "ignoring unknown track flag", {"flag", utf8(flag)});
      return;
    }
    c->set_track_flag(utf8(track_id), value, *code);
  });
  if (audio) audio->pacer().set_settle([c](std::int64_t tick) { c->request_frame(tick); });
  s->request_frame_handler.set([c, audio, weak](qint64 tick) {
    // While the sound plays, the picture asked for is the one heard when it
    // can be on screen.
    c->request_frame(audio ? audio->pacer().request(tick, audio::process_time_us()) : tick);
    // During playback the sound follows playback, not the playhead's jumps.
    if (UiGlobals* g = weak.data(); g && g->timeline_state()->playing()) return;
    if (audio) audio->scrub(tick);
  });
  // A still picture is drawn for the box it shows in: once the preview
  // grows (the window, a zoom), the playhead's picture is drawn again for it,
  // without a scrub's sound. A playing one is replaced soon enough, and a
  // project still opening draws its first picture for the box as it is then.
  QObject::connect(globals.preview_state(), &PreviewState::shown_box_grew, globals.preview_state(), [c, weak] {
    UiGlobals* g = weak.data();
    if (!g || g->timeline_state()->playing() || g->session()->opening() || g->preview_state()->frame().isNull()) {
      return;
    }
    c->request_frame(g->timeline_state()->playhead());
  });

  TimelineState* t = globals.timeline_state();
  t->add_marker_handler.set([c](const QString& label, qint64 tick, const QString& colour) {
    c->add_marker(utf8(label), utf8(colour), tick);
  });
  t->remove_marker_handler.set([c](const QString& marker_id) { c->remove_marker(utf8(marker_id)); });

  globals.canvas_actions()->apply_canvas_handler.set([c](kinds::CanvasAspect aspect, const QColor& background) {
    // The alpha of the background is not part of the canvas.
    c->set_canvas(static_cast<std::uint32_t>(aspect), static_cast<std::uint8_t>(background.red()),
                  static_cast<std::uint8_t>(background.green()), static_cast<std::uint8_t>(background.blue()));
  });
}

}  // namespace vantrel_ui::handlers
