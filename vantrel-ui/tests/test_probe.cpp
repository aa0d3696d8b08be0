/*
 * Fills the UI globals' handlers with lambdas that write a command's name and arguments to the
 * call log, so a test can drive the markup and then read what it sent. Query and geometry handlers
 * are the real ones, so geometry and lookups behave as in the program. In the other direction,
 * small methods push state into the same globals: frames, lists, revisions, command counts. A last
 * group reaches controls through the window's accessibility tree. Between test cases fresh_globals
 * puts state, clock and log back while the handlers stay in place.
 */
#include "test_probe.hpp"

#include <QAccessible>
#include <QQuickWindow>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJSEngine>
#include <QJSValue>
#include <QKeyEvent>
#include <QQuickItem>

#include "vantrel_ui/bridge/base/user_input.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"

namespace vantrel_ui::testing {

// The lambdas hold the probe by address, so it has to be alive whenever the markup can still call
// one. The globals are held through a QPointer, which does not own them.
Probe::Probe(UiGlobals* g) : globals_(g) {
  // The program's own answers to the pure questions (geometry, gizmo, view
  // limits, the timeline's end and its timecodes, inspector
  // queries); what follows records the commands.
  handlers::install_properties_query_handlers(*g);
  handlers::install_geometry_handlers(*g);
  Session* s = g->session();
  s->undo_handler.set([this] { record("undo", {}); });
  s->import_media_handler.set([this] { record("import_media", {}); });
  s->delete_media_handler.set(
      [this](const QString& id, bool remove_clips) { record("delete_media", {id, remove_clips}); });
  s->relink_media_handler.set([this](const QString& id) { record("relink_media", {id}); });
  g->effects_state()->add_effect_handler.set(
      [this](const QString& clip, const QString& id) { record("add_effect", {clip, id}); });
  g->effects_state()->add_transition_handler.set(
      [this](const QString& clip, const QString& id) { record("add_transition", {clip, id}); });
  s->redo_handler.set([this] { record("redo", {}); });
  s->new_project_handler.set([this] { record("new_project", {}); });
  s->open_project_handler.set([this] { record("open_project", {}); });
  s->open_recent_handler.set([this](const QString& path) { record("open_recent", {path}); });
  WindowChrome* w = g->window_chrome();
  w->minimize_handler.set([this] { record("minimize", {}); });
  w->toggle_maximize_handler.set([this] { record("toggle_maximize", {}); });
  w->close_handler.set([this] { record("close", {}); });
  w->drag_window_handler.set([this] { record("drag_window", {}); });
  s->save_project_handler.set([this](bool as) { record("save_project", {as}); });
  s->split_clip_handler.set([this](const QString& c, qint64 t) { record("split_clip", {c, t}); });
  s->copy_clips_handler.set([this](const QVariant& ids) { record("copy_clips", {ids}); });
  s->paste_handler.set([this](qint64 t) { record("paste", {t}); });
  s->duplicate_clips_handler.set([this](const QVariant& ids) { record("duplicate_clips", {ids}); });
  s->delete_clips_handler.set([this](const QVariant& ids) { record("delete_clips", {ids}); });
  s->request_frame_handler.set([this](qint64 t) { record("request_frame", {t}); });
  // The clip is entry 0 of the recorded list and the tick entry 8; tests that read by position
  // rely on this order.
  s->set_transform_handler.set([this](const QString& c, double px, double py, double ax, double ay,
                                      double sc, double rot, double op, qint64 t) {
    record("set_transform", {c, px, py, ax, ay, sc, rot, op, t});
  });
  // Both values are reduced to plain ones a script can compare: the aspect to its enum number, the
  // colour to text with alpha first, so opaque red is kept as "#ffff0000".
  g->canvas_actions()->apply_canvas_handler.set([this](kinds::CanvasAspect aspect, const QColor& c) {
    record("apply_canvas", {static_cast<int>(aspect), c.name(QColor::HexArgb)});
  });
  g->clip_inspector()->set_param_keyframe_handler.set(
      [this](const QString& clip, const QString& param, qint64 tick, double v, double v2,
             kinds::KeyframeEasing easing) {
        record("set_param_keyframe", {clip, param, tick, v, v2, static_cast<int>(easing)});
      });
  g->settings_state()->save_handler.set([this] { record("save_settings", {}); });
  g->settings_state()->test_connection_handler.set([this] { record("test_connection", {}); });
  g->settings_state()->reveal_cache_handler.set([this] { record("reveal_cache", {}); });
  g->settings_state()->reveal_config_handler.set([this] { record("reveal_config", {}); });
  s->relink_folder_handler.set([this] { record("relink_folder", {}); });
  // Besides recording, this answers at once with a lone ellipsis as the size text, so the page has
  // a changed value to show. fromUtf8 needs the literal's bytes to be UTF-8.
  g->settings_state()->measure_cache_handler.set([this] {
    record("measure_cache", {});
    globals_->settings_state()->set_cache_size(QString::fromUtf8("\u2026"));
  });
  PlaybackState* p = g->playback_state();
  p->play_handler.set([this](qint64 t, int sp, int dv) { record("play", {t, sp, dv}); });
  p->pause_handler.set([this] { record("pause", {}); });
  p->playback_ended_handler.set([this] { record("playback_ended", {}); });
  // The arguments are recorded but play no part in the answer. clock_tick_ is read when the call
  // comes, so a test can move the clock between two calls.
  p->current_tick_handler.set([this](qint64 st, qint64 sm, qint64 nm, int rn, int rd, int sp, int dv) {
    record("current_tick", {st, sm, nm, rn, rd, sp, dv});
    return clock_tick_;
  });
  g->timeline_state()->add_marker_handler.set([this](const QString& l, qint64 t, const QString& c) {
    record("add_marker", {l, t, c});
  });
  g->window_chrome()->set_maximized_handler.set([this](bool m) { record("set_maximized", {m}); });
  g->window_chrome()->drag_window_handler.set([this] { record("drag_window", {}); });
  g->window_chrome()->toggle_maximize_handler.set([this] { record("toggle_maximize", {}); });
  g->window_chrome()->minimize_handler.set([this] { record("minimize", {}); });
  g->window_chrome()->close_handler.set([this] { record("close", {}); });
  s->open_recent_handler.set([this](const QString& path) { record("open_recent", {path}); });
  g->assistant_state()->reset_conversation_handler.set([this] { record("reset_conversation", {}); });
  ExportState* e = g->export_state();
  // Export commands are logged with an "export_" prefix, so the log name differs from the
  // handler's: a test looks for "export_start", not "start".
  e->start_handler.set([this](const QString& d, int r, int f, int q) { record("export_start", {d, r, f, q}); });
  e->cancel_handler.set([this] { record("export_cancel", {}); });
  e->reveal_handler.set([this] { record("export_reveal", {}); });
  e->browse_handler.set([this] { record("export_browse", {}); });
  s->delete_media_handler.set([this](const QString& id, bool clips) { record("delete_media", {id, clips}); });
  g->assistant_state()->send_prompt_handler.set([this](const QString& t) { record("send_prompt", {t}); });
  g->assistant_state()->stop_prompt_handler.set([this] { record("stop_prompt", {}); });
  g->assistant_state()->apply_plan_handler.set([this] { record("apply_plan", {}); });
  g->assistant_state()->discard_plan_handler.set([this] { record("discard_plan", {}); });
  g->assistant_state()->undo_plan_handler.set([this] { record("undo_plan", {}); });
  install_timeline_handlers(g);
  // Takes no argument and reads globals_, which the initialiser list has already set.
  install_preview_recorders();
}

void Probe::install_preview_recorders() {
  Session* s = globals_->session();
  // Same argument order as set_transform, under another name, so a test can compare the two
  // entries yet tell a preview from the commit.
  s->preview_transform_handler.set([this](const QString& c, double px, double py, double ax,
                                          double ay, double sc, double rot, double op, qint64 t) {
    record("preview_transform", {c, px, py, ax, ay, sc, rot, op, t});
  });
  s->clear_transform_preview_handler.set(
      [this](qint64 t) { record("clear_transform_preview", {t}); });
  record_text_inspector();
}

// The text inspector's commands; a style record is kept as a plain map.
void Probe::record_text_inspector() {
  // A style built in script can arrive as a QJSValue inside the variant and is unwrapped first; a
  // plain map takes the second path. A value that is no map is recorded as an empty one.
  auto map_of = [](const QVariant& v) {
    if (v.userType() == qMetaTypeId<QJSValue>()) return QVariant(v.value<QJSValue>().toVariant().toMap());
    return QVariant(v.toMap());
  };
  ClipInspector* ci = globals_->clip_inspector();
  // map_of is captured by copy because the handler runs long after this method's locals are gone.
  ci->set_generator_handler.set([this, map_of](const QString& id, const QString& text, const QVariant& style) {
    record("set_generator", {id, text, map_of(style)});
  });
  ci->preview_generator_handler.set(
      [this, map_of](const QString& id, const QString& text, const QVariant& style, qint64 tick) {
        record("preview_generator", {id, text, map_of(style), tick});
      });
  ci->clear_text_preview_handler.set([this](qint64 tick) { record("clear_text_preview", {tick}); });
  ci->remove_param_keyframe_handler.set([this](const QString& id, const QString& param, qint64 tick) {
    record("remove_param_keyframe", {id, param, tick});
  });
}

// The format stores channels multiplied by alpha, and fill converts: red 255 at alpha 128 is held
// as red of about 128. A zero width or height gives a null image, the same as publish_no_frame.
void Probe::publish_frame(int width, int height, const QColor& colour) {
  QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
  frame.fill(colour);
  globals_->preview_state()->set_frame(frame);
}

void Probe::publish_no_frame() { globals_->preview_state()->set_frame(QImage()); }

// An action that is not callable yields undefined and so passes silently.
void Probe::as_user(const QJSValue& action) {
  // The event is not sent to any window; it only gives the delivery an input to point at. It is
  // declared first so that it outlives the delivery.
  const QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
  const UserInput::Delivery delivery(&key);
  const QJSValue result = action.call();
  // call() hands a script error back as a value instead of raising it. Throwing it again in the
  // engine makes the failure surface in the test that called as_user.
  if (!result.isError()) return;
  if (QJSEngine* engine = qjsEngine(this)) engine->throwError(result);
}

void Probe::fresh_globals() {
  globals_->reset_to_defaults();
  // No command counted: the next version holds what a pane sent.
  globals_->app_state()->command_sent(0);
  globals_->app_state()->version_in(0);
  clock_tick_ = 0;
  globals_->preview_state()->set_frame(QImage());
  // Emptied last, so commands that the resets above may set off do not show up in the next test's
  // log.
  clear();
}

void Probe::apply_project(const QVariantMap& record) { globals_->session()->apply_project(record); }
void Probe::replace_project() { globals_->app_state()->drop_typed_values(); }
void Probe::advance_revision() { globals_->session()->advance_revision(); }
void Probe::advance_session_epoch() { globals_->session()->advance_session_epoch(); }
// The cast is unsigned: pass zero or more, since -1 would become 18446744073709551615.
void Probe::command_sent(int seq) { globals_->app_state()->command_sent(static_cast<std::uint64_t>(seq)); }
void Probe::version_in(int done) {
  // The count goes in before the revision moves, so whatever reacts to the new revision already
  // sees which commands it holds.
  globals_->app_state()->version_in(static_cast<std::uint64_t>(done));
  globals_->session()->advance_revision();
}
void Probe::set_messages(const QVariantList& rows) { globals_->assistant_state()->messages()->sync(rows); }
void Probe::set_recent_projects(const QVariantList& rows) { globals_->session()->recent_projects()->sync(rows); }
void Probe::set_catalogue(const QVariantList& effects, const QVariantList& transitions) {
  globals_->effects_state()->effects()->sync(effects);
  globals_->effects_state()->transitions()->sync(transitions);
}
// Opening for writing truncates, so asking twice for one name leaves a single one-byte file. The
// file is closed before the caller receives the path. Files outlast fresh_globals, as the folder
// belongs to the probe.
QString Probe::temp_file(const QString& name) {
  const QString path = temp_dir_.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write("x");
  return path;
}
namespace {
// The first node with a value that a client meets walking the window's tree
// down to `item` and below it. Nodes a client never sees (an ignored item) are
// passed over, as the client passes over them.
QAccessibleInterface* value_below(QAccessibleInterface* node, const QQuickItem* item) {
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    auto* child_item = child ? qobject_cast<QQuickItem*>(child->object()) : nullptr;
    // A child without a Quick item behind it cannot be placed relative to the target, so it is
    // skipped with all below it.
    if (!child_item) continue;
    const bool inside = child_item == item || item->isAncestorOf(child_item);
    // Branches that neither lead to the target nor lie in it are cut. Above the target the walk
    // therefore follows only its ancestors.
    if (!inside && !child_item->isAncestorOf(item)) continue;
    // An ancestor with a value of its own does not count: for a slider inside a scrollable list,
    // the list is walked through and the slider returned. A node is tested before its children, so
    // the outermost value wins.
    if (inside && child->valueInterface()) return child;
    if (QAccessibleInterface* found = value_below(child, item)) return found;
  }
  return nullptr;
}
QAccessibleInterface* value_holder(QObject* object) {
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item || !item->window()) return nullptr;
  // The walk starts at the window because asking for the item's own interface would bypass the
  // tree a client sees, including which items are ignored there.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(item->window());
  return window ? value_below(window, item) : nullptr;
}
QAccessibleValueInterface* value_node(QObject* object) {
  QAccessibleInterface* node = value_holder(object);
  return node ? node->valueInterface() : nullptr;
}
}  // namespace

QVariantMap Probe::accessible_value(QObject* item) const {
  QAccessibleValueInterface* node = value_node(item);
  if (!node) return {};
  return {{"value", node->currentValue()},
          {"minimum", node->minimumValue()},
          {"maximum", node->maximumValue()},
          {"step", node->minimumStepSize()}};
}

// Does nothing when no node is found and reports nothing back; read the result with
// accessible_value.
void Probe::accessible_set_value(QObject* item, const QVariant& value) const {
  if (QAccessibleValueInterface* node = value_node(item)) node->setCurrentValue(value);
}

// The node is searched for by its value, so a control that offers actions but holds no value gives
// false.
bool Probe::accessible_action(QObject* item, const QString& action) const {
  QAccessibleInterface* node = value_holder(item);
  QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
  if (!actions) return false;
  // The two lower-case words are translated to Qt's own action names; any other text is passed on
  // as it stands and must match an offered name exactly.
  const QString name = action == QLatin1String("increase")   ? QAccessibleActionInterface::increaseAction()
                       : action == QLatin1String("decrease") ? QAccessibleActionInterface::decreaseAction()
                                                             : action;
  // doAction returns nothing, so the offer is checked beforehand. True means the action was
  // offered and run, not that the value moved: a slider already at its maximum can still accept an
  // increase.
  if (!actions->actionNames().contains(name)) return false;
  actions->doAction(name);
  return true;
}

void Probe::store_maximized(bool maximized) { globals_->window_chrome()->store_maximized(maximized); }

}  // namespace vantrel_ui::testing
