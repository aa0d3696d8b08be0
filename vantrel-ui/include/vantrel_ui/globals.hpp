/*
 * Turns GlobalBase subclasses into QML singletons with VANTREL_GLOBAL and fills them with
 * properties and callbacks from global_macros.hpp. State reaches the markup through `set_` calls,
 * whose change signals make bindings run again. Requests travel the other way: the markup calls an
 * invokable, which hands its arguments to the installed handler or, without one, yields the
 * default result. The classes hold no links to one another, so values such as zoom, playhead or
 * the timeline are passed in as arguments each time. Lists that change often sit behind RowModel
 * pointers that stay fixed while their rows change.
 */
#pragma once
// The UI globals: singletons through which the markup and the program share
// state. The program writes properties and installs handlers on callbacks
// (`<callback>_handler.set(...)`); the markup reads the properties and invokes
// the callbacks. Everything here is touched on the UI thread only; other
// threads hold a WeakHandle (see ui_thread.hpp) and post closures.

#include "vantrel_ui/global_macros.hpp"
#include "vantrel_ui/records.hpp"
#include "vantrel_ui/row_model.hpp"
#include "vantrel_ui/ui_thread.hpp"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Pointers to the two engine types appear only in the create() declarations, so forward
// declarations are enough here.
class QQmlEngine;
class QJSEngine;

namespace vantrel_ui {

// Both types are named here only by pointer or reference. Code that calls into either one has to
// include its full definition itself.
class UiGlobals;
class MainWindow;

// What every global shares: the weak link back to its UiGlobals.
class GlobalBase : public QObject {
  Q_OBJECT
 public:
  // Takes a plain pointer but keeps it in a QPointer, so constructing a global neither extends the
  // life of the UiGlobals nor takes ownership of it.
  explicit GlobalBase(UiGlobals* globals);
  // The link behind this is weak, so code that may run during or after teardown has to allow for a
  // null result.
  UiGlobals* globals() const;

 private:
  // Typed as QObject because UiGlobals is only forward declared here, so globals() has to convert
  // it back. A QPointer reads as null once the QObject destructor of its target has begun. While
  // the derived destructor body is still running it is not yet null, although the members may
  // already be going away.
  QPointer<QObject> globals_;
};

// Declares three functions without defining them, so each class that uses the macro needs its own
// constructor, create() and get(). The QML engine looks for a static create() with exactly this
// signature. It cannot construct the singleton by itself, since the only constructor wants a
// UiGlobals. An object returned from create() belongs to the engine unless its ownership is set to
// CppOwnership. The macro ends in a private section, so a hand-written public member after it
// needs its own `public:`.
#define VANTREL_GLOBAL(Name)                                       \
  QML_ELEMENT                                                      \
  QML_SINGLETON                                                    \
 public:                                                           \
  explicit Name(UiGlobals* globals);                               \
  static Name* create(QQmlEngine* engine, QJSEngine* js_engine);   \
  static Name* get(const MainWindow& window);                      \
                                                                   \
 private:

// Holds the assistant panel's state and its five commands. `busy`, `plan_pending` and
// `plan_applied` are separate flags: each setter stores and announces only its own, so the program
// has to move them together. A slot on the first signal still sees the old value of the others.
// `plan_actions` is replaced as a whole list and compared element by element on each write, while
// messages live in a RowModel that can change row by row. Only send_prompt carries data; the other
// commands take no arguments.
class AssistantState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(AssistantState)
  VANTREL_PROPERTY(QString, prompt_text)
  VANTREL_PROPERTY(bool, provider_configured, true)
  VANTREL_PROPERTY(bool, preview_before_applying, true)
  VANTREL_PROPERTY(QVariantList, plan_actions)
  VANTREL_PROPERTY(bool, plan_pending, false)
  VANTREL_PROPERTY(bool, busy, false)
  VANTREL_PROPERTY(bool, plan_applied, false)
  VANTREL_PROPERTY(QString, config_path)
  Q_PROPERTY(vantrel_ui::RowModel* messages READ messages CONSTANT)
  VANTREL_CALLBACK(void, apply_plan, (), ())
  VANTREL_CALLBACK(void, stop_prompt, (), ())
  VANTREL_CALLBACK(void, discard_plan, (), ())
  VANTREL_CALLBACK(void, send_prompt, (const QString& text), (text))
  VANTREL_CALLBACK(void, reset_conversation, (), ())
 public:
  // Declared CONSTANT, so QML reads the pointer once and does not watch it. Changes to the
  // conversation must go through the rows of this model, as swapping the model for another would
  // go unnoticed.
  RowModel* messages() const { return messages_; }
  // Work on another thread keeps this handle in place of a pointer to the global, and touches the
  // properties only inside a closure posted to the UI thread.
  WeakHandle<AssistantState> as_weak();

 private:
  // Has no initialiser, so the constructor must set it before messages() can be read.
  RowModel* messages_;
};

// Gathers window-wide state: which dialogs are open, what is being dragged out of the library, and
// the window's layout flags. Each setter emits at once, so the order of writes matters. Set
// `remove_media_id`, `remove_media_name` and `remove_media_clip_count` before
// `show_remove_media_dialog`, or whatever reacts to the flag reads the previous item. The dialog
// flags are independent, and setting one does not clear another. `interaction_counter` stops at
// the int maximum, where request_focus() no longer changes it and so has no change to announce.
class AppState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(AppState)
  VANTREL_PROPERTY(bool, assistant_visible, true)
  VANTREL_PROPERTY(bool, show_canvas_dialog, false)
  VANTREL_PROPERTY(int, remove_media_clip_count, 0)
  VANTREL_PROPERTY(QString, remove_media_id)
  VANTREL_PROPERTY(QString, remove_media_name)
  VANTREL_PROPERTY(bool, show_remove_media_dialog, false)
  VANTREL_PROPERTY(bool, show_export_dialog, false)
  VANTREL_PROPERTY(bool, root_window_flag, false)
  VANTREL_PROPERTY(bool, native_window_buttons, false)
  VANTREL_PROPERTY(bool, show_menu_bar, false)
  VANTREL_PROPERTY(bool, show_home, true)
  VANTREL_PROPERTY(bool, library_drag_active, false)
  VANTREL_PROPERTY(double, library_drag_x, 0.0)
  VANTREL_PROPERTY(double, library_drag_y, 0.0)
  VANTREL_PROPERTY(int, library_drag_duration_ticks, 0)
  VANTREL_PROPERTY(QString, library_drag_media_id)
  VANTREL_PROPERTY(double, library_drag_height, 0.0)
  VANTREL_PROPERTY(double, library_drag_width, 0.0)
  VANTREL_PROPERTY(bool, library_drag_is_audio, false)
  VANTREL_PROPERTY(QString, library_drag_generator_key)
  VANTREL_PROPERTY(bool, library_drag_over_timeline, false)
  VANTREL_PROPERTY(double, library_drag_grab_x, 0.0)
  VANTREL_PROPERTY(double, library_drag_grab_y, 0.0)
  VANTREL_PROPERTY(bool, preview_expanded, false)
  VANTREL_PROPERTY(bool, show_relink_dialog, false)
  VANTREL_PROPERTY(bool, show_settings_dialog, false)
  VANTREL_PROPERTY(int, interaction_counter, 0)
 public:
  // A widget hands keyboard focus back to the window: +1, saturating.
  Q_INVOKABLE void request_focus();
};

// The palette record is a QVariantMap: colours as QColor, lengths as numbers,
// font styles as {size, weight, italic}.
class Theme : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(Theme)
  Q_PROPERTY(int theme READ theme WRITE set_theme NOTIFY theme_changed)
  Q_PROPERTY(QVariantMap palette READ palette NOTIFY palette_changed)
 public:
  // Returns the index, not the colours; bindings that need colours read `palette`, which has a
  // signal of its own.
  int theme() const { return theme_; }
  // Called by the markup too, as the WRITE function of `theme`. The palette belongs to the index,
  // so a change here has to reach `palette_` as well, or the markup keeps drawing with the old
  // colours.
  void set_theme(int index);
  // The property has no WRITE, so the markup can change colours only by choosing another `theme`.
  // The reference points at the member and shows the new contents after a theme change, so copy
  // the map to keep an old palette.
  const QVariantMap& palette() const { return palette_; }
  // The palette for an index: 0 Graphite, 1 Ember, anything else Dark blue.
  static QVariantMap palette_for(double index);
 signals:
  // Covers the index alone. A binding on `palette` does not listen to it.
  void theme_changed();
  // One signal covers the whole map, so each binding that reads an entry of `palette` is evaluated
  // again, even if its own colour stayed the same.
  void palette_changed();

 private:
  // Index 2 falls under the "anything else" case of palette_for(), so the starting theme is Dark
  // blue.
  int theme_ = 2;
  // Starts as an empty map, in which each lookup from the markup gives undefined. It has to be
  // filled before the first component reads a colour.
  QVariantMap palette_;
};

// Offers one command that sends aspect and background together, so a handler receives both halves
// of the change in a single call.
class CanvasActions : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(CanvasActions)
  VANTREL_CALLBACK(void, apply_canvas, (int aspect, const QColor& background),
                   (aspect, background))
};

// Answers snapping questions during timeline drags. The result's shape is set by the default
// record in each entry and not by the callback's name: snap_tick falls back to
// records::clip_move_result(), for example, and snap_move to records::trim_result(). A handler
// should fill the same keys, because a missing one reads as undefined in the markup.
// snap_candidates has no record and falls back to an empty list. Take care with argument order:
// snap_span takes `threshold` before `playhead`, the other four record callbacks take `playhead`
// first, and a swap of two ints still compiles.
class TimelineSnap : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TimelineSnap)
  VANTREL_CALLBACK(QVariantList, snap_candidates, (const QVariant& timeline, const QVariant& clip_ids),
                   (timeline, clip_ids))
  VANTREL_CALLBACK_DEFAULT(QVariantMap, snap_tick,
                           (const QVariant& timeline, const QString& track_id,
                            const QString& clip_id, int delta_ticks, int target_lane, int playhead,
                            int threshold, bool magnet),
                           (timeline, track_id, clip_id, delta_ticks, target_lane, playhead,
                            threshold, magnet),
                           records::clip_move_result())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, snap_move,
                           (const QVariant& timeline, const QString& track_id,
                            const QString& clip_id, int delta_ticks, int playhead, int threshold,
                            bool from_start, bool linkage, bool magnet),
                           (timeline, track_id, clip_id, delta_ticks, playhead, threshold,
                            from_start, linkage, magnet),
                           records::trim_result())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, group_drop_targets,
                           (const QVariant& timeline, const QVariant& selected_ids,
                            const QString& track_id, const QString& clip_id, int delta_ticks,
                            int target_lane, int playhead, int threshold),
                           (timeline, selected_ids, track_id, clip_id, delta_ticks, target_lane,
                            playhead, threshold),
                           records::group_move_result())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, lane_at,
                           (const QVariant& timeline, int duration_ticks, int pointer_tick,
                            int lane, int playhead, int threshold, bool is_audio, bool magnet),
                           (timeline, duration_ticks, pointer_tick, lane, playhead, threshold,
                            is_audio, magnet),
                           records::drop_result())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, snap_span,
                           (const QVariant& timeline, const QString& skip_track_id,
                            const QString& skip_clip_id, int start, int length, int threshold,
                            int playhead),
                           (timeline, skip_track_id, skip_clip_id, start, length, threshold,
                            playhead),
                           records::span_snap())
};

// Carries the open project to the markup and the editing commands back. The preview and commit
// calls are separate: preview_transform and set_transform take the same nine arguments in the same
// order, and clear_transform_preview needs only the tick. Commands name clips, tracks and media by
// id, so they do not depend on row positions. Apart from those with no arguments, they carry what
// they act on. The wrapping epochs should be compared for inequality and not by size, since
// 2147483647 is followed by -2147483648. `revision` stays at the maximum instead.
class Session : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(Session)
  VANTREL_PROPERTY(bool, can_redo, false)
  VANTREL_PROPERTY(bool, can_undo, false)
  VANTREL_PROPERTY(int, keyframe_commit_epoch, 0)
  VANTREL_PROPERTY(int, missing_media_count, 0)
  VANTREL_PROPERTY(bool, dirty, false)
  VANTREL_PROPERTY(QString, title)
  VANTREL_PROPERTY(QString, path)
  VANTREL_PROPERTY(bool, has_path, false)
  VANTREL_PROPERTY(int, revision, 0)
  VANTREL_PROPERTY(int, session_epoch, 0)
  VANTREL_PROPERTY(QString, error_message)
  Q_PROPERTY(QVariantMap project READ project NOTIFY project_changed)
  Q_PROPERTY(vantrel_ui::RowModel* recent_projects READ recent_projects CONSTANT)
  VANTREL_CALLBACK(void, drop_media,
                   (const QString& media_id, const QString& track_id, int start_tick, int lane,
                    bool insert),
                   (media_id, track_id, start_tick, lane, insert))
  VANTREL_CALLBACK(void, move_clip,
                   (const QString& clip_id, const QString& track_id, int start_tick, int lane,
                    bool insert),
                   (clip_id, track_id, start_tick, lane, insert))
  VANTREL_CALLBACK(void, split_clip, (const QString& clip_id, int tick), (clip_id, tick))
  VANTREL_CALLBACK(void, set_transform,
                   (const QString& clip_id, double position_x, double position_y, double anchor_x,
                    double anchor_y, double scale, double rotation, double opacity, int tick),
                   (clip_id, position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity,
                    tick))
  VANTREL_CALLBACK(void, trim_clip, (const QString& clip_id, int start_tick, int duration_ticks),
                   (clip_id, start_tick, duration_ticks))
  VANTREL_CALLBACK(void, copy_clips, (const QVariant& clip_ids), (clip_ids))
  VANTREL_CALLBACK(void, delete_clips, (const QVariant& clip_ids), (clip_ids))
  VANTREL_CALLBACK(void, duplicate_clips, (const QVariant& clip_ids), (clip_ids))
  VANTREL_CALLBACK(void, unlink_clips, (const QVariant& clip_ids), (clip_ids))
  VANTREL_CALLBACK(void, drop_generator,
                   (const QString& key, const QString& track_id, int start_tick,
                    int duration_ticks, int lane),
                   (key, track_id, start_tick, duration_ticks, lane))
  VANTREL_CALLBACK(void, move_clip_group, (const QVariant& moves), (moves))
  VANTREL_CALLBACK(void, import_media, (), ())
  VANTREL_CALLBACK(void, set_linkage, (bool on), (on))
  VANTREL_CALLBACK(void, set_magnet, (bool on), (on))
  VANTREL_CALLBACK(void, delete_media, (const QString& media_id, bool remove_clips),
                   (media_id, remove_clips))
  VANTREL_CALLBACK(void, new_project, (), ())
  VANTREL_CALLBACK(void, open_project, (), ())
  VANTREL_CALLBACK(void, open_recent, (const QString& path), (path))
  VANTREL_CALLBACK(void, paste, (int tick), (tick))
  VANTREL_CALLBACK(void, request_frame, (int tick), (tick))
  VANTREL_CALLBACK(void, clear_transform_preview, (int tick), (tick))
  VANTREL_CALLBACK(void, preview_transform,
                   (const QString& clip_id, double position_x, double position_y, double anchor_x,
                    double anchor_y, double scale, double rotation, double opacity, int tick),
                   (clip_id, position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity,
                    tick))
  VANTREL_CALLBACK(void, redo, (), ())
  VANTREL_CALLBACK(void, undo, (), ())
  VANTREL_CALLBACK(void, relink_folder, (), ())
  VANTREL_CALLBACK(void, relink_media, (const QString& media_id), (media_id))
  VANTREL_CALLBACK(void, save_project, (bool save_as), (save_as))
  VANTREL_CALLBACK(void, set_track_flag, (const QString& track_id, const QString& flag, bool value),
                   (track_id, flag, value))
  VANTREL_CALLBACK(void, save_completed, (bool ok), (ok))
 public:
  // Read-only for the markup, so a new snapshot arrives through apply_project() and never by
  // assignment. The reference follows the member, so copy the map to compare one snapshot with the
  // next.
  const QVariantMap& project() const { return project_; }
  // CONSTANT like the other model properties: the list is refreshed by changing rows, not by
  // handing out a new model.
  RowModel* recent_projects() const { return recent_projects_; }

  // Applies a new projection record (fields as records::empty_project()). Every
  // list of records in it is synced into a model that lives as long as the
  // session, so rows keep their identity and their delegates across snapshots.
  Q_INVOKABLE void apply_project(const QVariantMap& record);
  // +1 saturating at the int maximum.
  Q_INVOKABLE void advance_revision();
  // +1 wrapping.
  Q_INVOKABLE void advance_session_epoch();
  Q_INVOKABLE void advance_keyframe_commit_epoch();

  // A file or media job on another thread should keep this handle, since the session may be gone
  // when the job's closure reaches the UI thread.
  WeakHandle<Session> as_weak();
 signals:
  // Stands for the whole record, because a QVariantMap has no signals per field. Row changes
  // inside the lists reach the views through the signals of their models instead.
  void project_changed();

 private:
  // Empty until a record is stored. Fields read from the markup before then are undefined.
  QVariantMap project_;
  // This and the next three models have no accessor or property of their own. They are members so
  // that apply_project() can sync new rows into the same objects; creating a model per snapshot
  // would make the views rebuild their delegates and lose state such as a drag in progress. None
  // has an initialiser, so the constructor must set them before the first sync.
  RowModel* media_;
  RowModel* audio_media_;
  RowModel* tracks_;
  RowModel* markers_;
  // Published through its own property, so the markup can list recent projects without reading
  // `project`.
  RowModel* recent_projects_;
};

// Lists the available effects and transitions and sends commands about those on a clip. The four
// macro callbacks forward directly. The two about a single effect are written by hand because they
// check the index before calling their handler, which the macro's invokable does not do. Their
// handlers are therefore declared without the initialisers the macro would add.
class EffectsState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(EffectsState)
  Q_PROPERTY(vantrel_ui::RowModel* effects READ effects CONSTANT)
  Q_PROPERTY(vantrel_ui::RowModel* transitions READ transitions CONSTANT)
  VANTREL_CALLBACK(void, add_effect, (const QString& clip_id, const QString& effect_id),
                   (clip_id, effect_id))
  VANTREL_CALLBACK(void, add_transition, (const QString& clip_id, const QString& transition_id),
                   (clip_id, transition_id))
  VANTREL_CALLBACK(void, remove_transition, (const QString& clip_id), (clip_id))
  VANTREL_CALLBACK(void, set_transition_duration, (const QString& clip_id, int duration_ticks),
                   (clip_id, duration_ticks))
 public:
  // Commands about one effect carry its index and its id as the UI saw them,
  // so the program can refuse a command whose effect has moved or gone. A
  // negative index is refused here.
  ::vantrel_ui::Callback<void(const QString&, int, const QString&)> remove_effect_handler;
  ::vantrel_ui::Callback<void(const QString&, int, const QString&, const QString&, double)>
      set_effect_param_handler;
  // An index of -1, which index lookups commonly return for "not found", stops here, while 0 goes
  // on to the handler. The handler still has to check that the effect at `index` has the id
  // `effect_id`: if effects 0 and 1 were swapped after the click, the index alone would name the
  // wrong one.
  Q_INVOKABLE void remove_effect(const QString& clip_id, int index, const QString& effect_id);
  // Refuses a negative index just as remove_effect does. `param_id` picks the parameter within the
  // effect, and each value travels as a double, so a handler for a whole-number or on/off
  // parameter has to convert it.
  Q_INVOKABLE void set_effect_param(const QString& clip_id, int index, const QString& effect_id,
                                    const QString& param_id, double value);
  // CONSTANT, so bindings read the pointer once; later changes must be made to the rows.
  RowModel* effects() const { return effects_; }
  RowModel* transitions() const { return transitions_; }

 private:
  // Neither pointer has an initialiser. Both must be set in the constructor, before the markup can
  // read the CONSTANT properties.
  RowModel* effects_;
  RowModel* transitions_;
};

// Mirrors one export job for the dialog. `running`, `finished` and `failed` are three plain flags
// with no rule between them in their setters, so the program must keep them consistent, and
// reset_job() should come before a new job so that no old outcome shows. Progress is the ratio of
// the counts: 150 of 600 frames gives 0.25, 700 of 600 is held at 1.0, and a total of 0 gives 0 in
// place of a division by zero. `start` carries the choices as arguments, while `cancel`, `browse`
// and `reveal` carry none.
class ExportState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(ExportState)
  VANTREL_PROPERTY(bool, finished, false)
  VANTREL_PROPERTY(bool, failed, false)
  VANTREL_PROPERTY(int, frames_done, 0)
  VANTREL_PROPERTY(int, frames_total, 0)
  VANTREL_PROPERTY(QString, destination)
  VANTREL_PROPERTY(double, progress, 0.0)
  VANTREL_PROPERTY(bool, running, false)
  VANTREL_PROPERTY(QString, status_message)
  VANTREL_CALLBACK(void, browse, (), ())
  VANTREL_CALLBACK(void, cancel, (), ())
  VANTREL_CALLBACK(void, reveal, (), ())
  VANTREL_CALLBACK(void, start,
                   (const QString& destination, int resolution, int frame_rate, int quality),
                   (destination, resolution, frame_rate, quality))
 public:
  // Back to idle: not running, no progress, no counts, no outcome, no text.
  Q_INVOKABLE void reset_job();
  // Frame counts as the job reports them: each clamped to the int range, the
  // progress done / total within 0..1 (0 while the total is 0).
  void set_frame_counts(qint64 done, qint64 total);
  // The export job reports from its own thread through this handle, with set_frame_counts() called
  // inside the posted closure.
  WeakHandle<ExportState> as_weak();
};

// Serves the panel that shows and edits the selected clip. Calls that return something are queries
// which the markup may make from bindings, so their handlers should be quick and change no state.
// Several edits come as a pair: preview_shape_size and preview_generator take a tick for the frame
// to show, while set_shape_size and set_generator do not. set_clip_fades leaves the volume out, so
// a caller that changes only fades need not know it; set_clip_audio sends all three values.
// Without a handler, filter_options returns an empty list and not the options it was given.
class ClipInspector : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(ClipInspector)
  VANTREL_PROPERTY(QVariantList, font_families)
  VANTREL_CALLBACK(bool, clip_beats, (const QVariant& timeline, const QString& track_id),
                   (timeline, track_id))
  VANTREL_CALLBACK(void, clear_beats, (const QString& clip_id), (clip_id))
  VANTREL_CALLBACK(void, clear_shape_preview, (int tick), (tick))
  VANTREL_CALLBACK(void, clear_text_preview, (int tick), (tick))
  VANTREL_CALLBACK_DEFAULT(QVariantMap, clip_placement,
                           (const QVariant& timeline, const QVariant& clip, int tick,
                            double anchor_x, double anchor_y, double scale, double rotation),
                           (timeline, clip, tick, anchor_x, anchor_y, scale, rotation),
                           records::placement())
  VANTREL_CALLBACK(void, detect_beats, (const QString& clip_id), (clip_id))
  VANTREL_CALLBACK(void, duck_under_voice, (const QString& clip_id), (clip_id))
  VANTREL_CALLBACK(QVariantList, filter_options, (const QString& query, const QVariant& options),
                   (query, options))
  VANTREL_CALLBACK(void, fit_fill, (const QString& clip_id, bool fill, int tick),
                   (clip_id, fill, tick))
  VANTREL_CALLBACK(void, preview_shape_size,
                   (const QString& clip_id, double width, double height, int tick),
                   (clip_id, width, height, tick))
  VANTREL_CALLBACK(void, preview_generator,
                   (const QString& clip_id, const QString& text, const QVariant& style, int tick),
                   (clip_id, text, style, tick))
  VANTREL_CALLBACK(void, remove_param_keyframe,
                   (const QString& clip_id, const QString& param, int tick), (clip_id, param, tick))
  VANTREL_CALLBACK_DEFAULT(QVariantMap, clip_rows,
                           (const QVariant& timeline, const QString& track_id,
                            const QString& clip_id),
                           (timeline, track_id, clip_id), records::clip_lookup())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, param_value_at, (const QVariant& clip, int tick),
                           (clip, tick), records::param_value_at())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, transform_at, (const QVariant& clip, int tick),
                           (clip, tick), records::transform_at())
  VANTREL_CALLBACK(void, set_clip_audio,
                   (const QString& clip_id, double volume, double fade_in_s, double fade_out_s),
                   (clip_id, volume, fade_in_s, fade_out_s))
  VANTREL_CALLBACK(void, set_crop,
                   (const QString& clip_id, double left, double top, double right, double bottom,
                    bool flip_h, bool flip_v),
                   (clip_id, left, top, right, bottom, flip_h, flip_v))
  VANTREL_CALLBACK(void, set_clip_fades,
                   (const QString& clip_id, double fade_in_s, double fade_out_s),
                   (clip_id, fade_in_s, fade_out_s))
  VANTREL_CALLBACK(void, set_pitch, (const QString& clip_id, bool preserve), (clip_id, preserve))
  VANTREL_CALLBACK(void, set_speed, (const QString& clip_id, int num, int den, bool reversed),
                   (clip_id, num, den, reversed))
  VANTREL_CALLBACK(void, set_denoise, (const QString& clip_id, bool on), (clip_id, on))
  VANTREL_CALLBACK(void, set_param_keyframe,
                   (const QString& clip_id, const QString& param, int tick, double value,
                    double second_value, int easing),
                   (clip_id, param, tick, value, second_value, easing))
  VANTREL_CALLBACK(void, set_shape_size, (const QString& clip_id, double width, double height),
                   (clip_id, width, height))
  VANTREL_CALLBACK(void, apply_speed_preset, (const QString& clip_id, const QString& preset),
                   (clip_id, preset))
  VANTREL_CALLBACK(void, set_speed_point, (const QString& clip_id, int index, double value),
                   (clip_id, index, value))
  VANTREL_CALLBACK(void, set_generator,
                   (const QString& clip_id, const QString& text, const QVariant& style),
                   (clip_id, text, style))
};

// Removes, moves and lists a clip's keyframes by tick. The commands take the clip's id, but
// keyframe_ticks takes the clip record itself, so a binding on it follows the record it is given.
// Without a handler the list is empty.
class KeyframeActions : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(KeyframeActions)
  VANTREL_CALLBACK(void, remove_keyframes, (const QString& clip_id, int tick), (clip_id, tick))
  VANTREL_CALLBACK(void, retime_keyframes, (const QString& clip_id, int from_tick, int to_tick),
                   (clip_id, from_tick, to_tick))
  VANTREL_CALLBACK(QVariantList, keyframe_ticks, (const QVariant& clip), (clip))
};

// "viewport" below is view_width, view_height, zoom, pan_x, pan_y.
class TransformGizmo : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TransformGizmo)
  VANTREL_CALLBACK_DEFAULT(QVariantMap, clamp_pan,
                           (double canvas_w, double canvas_h, double view_w, double view_h,
                            double zoom, double pan_x, double pan_y),
                           (canvas_w, canvas_h, view_w, view_h, zoom, pan_x, pan_y),
                           records::viewport_state())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, pan_by,
                           (double canvas_w, double canvas_h, double view_w, double view_h,
                            double zoom, double pan_x, double pan_y, double dx, double dy),
                           (canvas_w, canvas_h, view_w, view_h, zoom, pan_x, pan_y, dx, dy),
                           records::viewport_state())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, zoom_at_point,
                           (double canvas_w, double canvas_h, double view_w, double view_h,
                            double zoom, double pan_x, double pan_y, double point_x,
                            double point_y, double new_zoom),
                           (canvas_w, canvas_h, view_w, view_h, zoom, pan_x, pan_y, point_x,
                            point_y, new_zoom),
                           records::viewport_state())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, gizmo_handles,
                           (const QVariant& timeline, int tick, double x, double y, double view_w,
                            double view_h, double zoom, double pan_x, double pan_y),
                           (timeline, tick, x, y, view_w, view_h, zoom, pan_x, pan_y),
                           records::clip_hit())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, nudge_transform,
                           (const QVariant& timeline, const QString& clip_id, int tick, double dx,
                            double dy),
                           (timeline, clip_id, tick, dx, dy), records::gizmo_transform())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, gizmo_scale,
                           (const QVariant& timeline, const QString& clip_id, int tick,
                            double press_x, double press_y, double x, double y, double view_w,
                            double view_h, double zoom, double pan_x, double pan_y),
                           (timeline, clip_id, tick, press_x, press_y, x, y, view_w, view_h, zoom,
                            pan_x, pan_y),
                           records::gizmo_transform())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, gizmo_move,
                           (const QVariant& timeline, const QString& clip_id, int tick,
                            double press_x, double press_y, double x, double y, double view_w,
                            double view_h, double zoom, double pan_x, double pan_y,
                            double snap_distance),
                           (timeline, clip_id, tick, press_x, press_y, x, y, view_w, view_h, zoom,
                            pan_x, pan_y, snap_distance),
                           records::gizmo_transform())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, gizmo_rotate,
                           (const QVariant& timeline, const QString& clip_id, int tick,
                            double press_x, double press_y, double x, double y, double view_w,
                            double view_h, double zoom, double pan_x, double pan_y,
                            double snap_angle),
                           (timeline, clip_id, tick, press_x, press_y, x, y, view_w, view_h, zoom,
                            pan_x, pan_y, snap_angle),
                           records::gizmo_transform())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, gizmo_anchor,
                           (const QVariant& timeline, const QString& clip_id, int tick,
                            double press_x, double press_y, double x, double y, double view_w,
                            double view_h, double zoom, double pan_x, double pan_y),
                           (timeline, clip_id, tick, press_x, press_y, x, y, view_w, view_h, zoom,
                            pan_x, pan_y),
                           records::gizmo_transform())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, gizmo_bounds,
                           (const QVariant& timeline, const QString& clip_id, int tick,
                            double view_w, double view_h, double zoom, double pan_x, double pan_y,
                            bool override_present, const QVariant& override_transform),
                           (timeline, clip_id, tick, view_w, view_h, zoom, pan_x, pan_y,
                            override_present, override_transform),
                           records::gizmo_bounds())
  VANTREL_CALLBACK(bool, gizmo_contains,
                   (const QVariant& timeline, const QString& clip_id, int tick, double x,
                    double y, double view_w, double view_h, double zoom, double pan_x,
                    double pan_y),
                   (timeline, clip_id, tick, x, y, view_w, view_h, zoom, pan_x, pan_y))
};

// Holds what the preview shows: the latest frame, the zoom and pan, and a temporary transform
// during a gesture. `transform_override` starts as records::gizmo_transform(), the same record the
// gizmo callbacks fall back to, so its keys exist before the first drag. Set
// `transform_override_clip` and `transform_override` before `transform_override_active`, because
// each setter emits at once and a binding on the flag would otherwise combine it with the previous
// clip. `zoom`, `pan_x` and `pan_y` are the values TransformGizmo's callbacks expect as arguments.
class PreviewState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(PreviewState)
  VANTREL_PROPERTY(bool, transform_override_active, false)
  VANTREL_PROPERTY(QString, transform_override_clip)
  VANTREL_PROPERTY(bool, transform_commit_pending, false)
  VANTREL_PROPERTY(QVariantMap, transform_override, records::gizmo_transform())
  VANTREL_PROPERTY(double, pan_x, 0.0)
  VANTREL_PROPERTY(double, pan_y, 0.0)
  VANTREL_PROPERTY(double, zoom, 1.0)
  // The latest frame is served to Image elements through the "vantrel" image
  // provider; `frame_url` changes with every frame so that they reload.
  Q_PROPERTY(QString frame_url READ frame_url NOTIFY frame_changed)
 public:
  // Not a property, so only C++ code such as the image provider can reach it. Copying the result
  // is cheap, as QImage shares its pixels until one copy is written to. It is a null image until
  // the first set_frame().
  const QImage& frame() const { return frame_; }
  // The image and the serial have to change together, ahead of the signal. With a new image and an
  // old URL, an Image element sees the same source and keeps the picture it has.
  void set_frame(const QImage& frame);
  // Built on each call and returned by value. It is the only part of the frame that QML can see,
  // and the pixels are fetched later through the provider.
  QString frame_url() const;
  WeakHandle<PreviewState> as_weak();
 signals:
  // Notifies `frame_url`, so it must be emitted after the URL has changed. Emitted earlier, it
  // would make bindings read the old URL and miss the frame.
  void frame_changed();

 private:
  // Only the latest frame is kept. A frame that is replaced before an Image element asks for it is
  // never shown, so a slow view drops frames and does not queue them.
  QImage frame_;
  // Unsigned, so passing 4294967295 wraps to 0 without undefined behaviour. Only the difference
  // from the previous value matters, not the size.
  quint32 frame_serial_ = 0;
};

// Asks the handler for the ruler's marks over a stretch of `width` pixels. The frame rate comes as
// a fraction, so 30000/1001 can be passed exactly. Without a handler the list is empty and no
// marks are drawn.
class RulerMath : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(RulerMath)
  VANTREL_CALLBACK(QVariantList, ruler_ticks,
                   (double origin_x, double width, double px_per_tick, int rate_num, int rate_den),
                   (origin_x, width, px_per_tick, rate_num, rate_den))
};

// Answers questions about ids and selections. The two bool callbacks answer false without a
// handler, and the other four share records::selection_result(), so the markup can treat their
// answers alike. In rows_matching the ticks are ints but the lanes are doubles, which lets an area
// begin or end partway through a lane; TimelineMath::lane_at_y() returns such a value. replace_row
// differs from update_row in also taking the current `clip_ids`.
class ModelLookup : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(ModelLookup)
  VANTREL_CALLBACK(bool, contains_id, (const QVariant& ids, const QString& id), (ids, id))
  VANTREL_CALLBACK(bool, selection_has_links, (const QVariant& timeline, const QVariant& clip_ids),
                   (timeline, clip_ids))
  VANTREL_CALLBACK_DEFAULT(QVariantMap, row_index,
                           (const QVariant& timeline, const QVariant& clip_ids,
                            const QString& primary_clip_id),
                           (timeline, clip_ids, primary_clip_id), records::selection_result())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, rows_matching,
                           (const QVariant& timeline, int first_tick, int last_tick,
                            double top_lane, double bottom_lane, bool linked),
                           (timeline, first_tick, last_tick, top_lane, bottom_lane, linked),
                           records::selection_result())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, update_row,
                           (const QVariant& timeline, const QString& track_id,
                            const QString& clip_id, bool linked),
                           (timeline, track_id, clip_id, linked), records::selection_result())
  VANTREL_CALLBACK_DEFAULT(QVariantMap, replace_row,
                           (const QVariant& timeline, const QVariant& clip_ids,
                            const QString& track_id, const QString& clip_id, bool linked),
                           (timeline, clip_ids, track_id, clip_id, linked),
                           records::selection_result())
};

// Backs the settings dialog. `save`, `test_connection` and `measure_cache` carry no arguments, so
// a handler has to read the fields from the properties, and the markup must have written its edits
// to them before the call. `cache_size` is display text, not a number, and shows a dash until a
// size has been written. Results come back through properties too: for a connection test, set
// `connection_ok` and `connection_message` before clearing `testing_connection`, so that the
// outcome is in place when the busy state ends.
class SettingsState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(SettingsState)
  VANTREL_PROPERTY(QString, ai_api_key)
  VANTREL_PROPERTY(QString, ai_api_key_env)
  VANTREL_PROPERTY(QString, ai_base_url)
  VANTREL_PROPERTY(QString, ai_model)
  VANTREL_PROPERTY(bool, connection_ok, false)
  VANTREL_PROPERTY(QString, connection_message)
  VANTREL_PROPERTY(bool, testing_connection, false)
  VANTREL_PROPERTY(bool, autosave_enabled, true)
  VANTREL_PROPERTY(int, autosave_interval, 30)
  VANTREL_PROPERTY(double, cache_limit_gb, 50.0)
  VANTREL_PROPERTY(QString, cache_location)
  VANTREL_PROPERTY(QString, cache_size, QStringLiteral("\u2014"))
  VANTREL_PROPERTY(QString, config_path)
  VANTREL_CALLBACK(void, measure_cache, (), ())
  VANTREL_CALLBACK(void, reveal_cache, (), ())
  VANTREL_CALLBACK(void, reveal_config, (), ())
  VANTREL_CALLBACK(void, save, (), ())
  VANTREL_CALLBACK(void, test_connection, (), ())
};

// Supplies filmstrip and waveform pieces for clips on the timeline. Both callbacks take the same
// ten arguments and return an empty list without a handler. A binding that passes `strip_revision`
// as `revision` depends on that property, so it runs again each time a tile is delivered and picks
// up what was not ready before. If the argument were dropped from the markup, late tiles would
// stay invisible until something else changed. The counter wraps, so test it for change and not
// for order.
class StripRenderer : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(StripRenderer)
  VANTREL_PROPERTY(int, strip_revision, 0)
  VANTREL_CALLBACK(QVariantList, filmstrip_tile,
                   (const QString& media_id, double source_start_s, int duration_ticks,
                    int rate_num, int rate_den, double speed, double px_per_tick, int first_chunk,
                    int last_chunk, int revision),
                   (media_id, source_start_s, duration_ticks, rate_num, rate_den, speed,
                    px_per_tick, first_chunk, last_chunk, revision))
  VANTREL_CALLBACK(QVariantList, waveform_tile,
                   (const QString& media_id, double source_start_s, int duration_ticks,
                    int rate_num, int rate_den, double speed, double px_per_tick, int first_chunk,
                    int last_chunk, int revision),
                   (media_id, source_start_s, duration_ticks, rate_num, rate_den, speed,
                    px_per_tick, first_chunk, last_chunk, revision))
 public:
  // +1 wrapping, once per delivered tile.
  void advance_strip_revision();
  // A thread that produces tiles posts its result through this handle and then advances the
  // revision on the UI thread, once the tile can be found.
  WeakHandle<StripRenderer> as_weak();
};

// Combines two callbacks that need the project with arithmetic that does not. The arithmetic
// methods are const and take all they need as arguments, so a binding on them follows exactly the
// properties it passes in. Pixel positions, zoom and scroll are doubles, while ticks are mostly
// ints, so small drags can round to no change at all.
class TimelineMath : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TimelineMath)
  VANTREL_CALLBACK(QString, format_timecode, (int tick, int rate_num, int rate_den, bool drop_frame),
                   (tick, rate_num, rate_den, drop_frame))
  VANTREL_CALLBACK_DEFAULT(QVariantMap, timeline_end_tick, (const QVariant& timeline), (timeline),
                           records::timeline_end())
 public:
  // The timeline view's arithmetic (timeline/viewport.hpp), answered here
  // rather than by a handler: it needs nothing of the project.
  Q_INVOKABLE int px_to_ticks(double px, double zoom) const;
  // The result is in ticks and fits the `threshold` argument of the TimelineSnap callbacks. Zoom
  // is an argument because a fixed distance in pixels covers fewer ticks the further the view is
  // zoomed in.
  Q_INVOKABLE int snap_threshold(double zoom, bool enabled) const;
  // The first step of a seek: turns a pointer position into a tick. Snapping and then seek_clamp()
  // follow.
  Q_INVOKABLE int seek_tick(double x, double origin, double scale) const;
  // Comes after snapping and not before it, since snapping may move the tick past the end again.
  Q_INVOKABLE int seek_clamp(int snapped, int end) const;
  // Forms a pair with position_to_zoom(), for a control whose position is not the zoom itself.
  Q_INVOKABLE double zoom_to_position(double zoom) const;
  Q_INVOKABLE double position_to_zoom(double position) const;
  // Works on a control position and not on a zoom. To step a zoom, convert it with
  // zoom_to_position(), step it, and convert the result with position_to_zoom().
  Q_INVOKABLE double step_position(double position, double step) const;
  // Returns the new zoom only. The scroll has to be worked out with zoom_about(), or the content
  // under the pointer shifts.
  Q_INVOKABLE double wheel_zoom(double zoom, double delta_y) const;
  // Needs the timeline's last tick, which the timeline_end_tick callback can supply. An empty
  // project can make `end_tick` 0.
  Q_INVOKABLE double fit_zoom(int end_tick, double view_width) const;
  // {zoom, scroll_x} after zooming to `requested` about tick `anchor`.
  Q_INVOKABLE QVariantMap zoom_about(double zoom, double scroll_x, double requested,
                                     double anchor) const;
  // Gives an anchor for zoom_about() when there is no pointer position to use, as with a zoom
  // button or a key. It is a double, so the anchor may lie between two ticks.
  Q_INVOKABLE double focus_anchor(int playhead, double zoom, double scroll_x,
                                  double view_width) const;
  // The pointer's counterpart to focus_anchor(). Compute it with the scroll and zoom from before
  // the change, because zoom_about() needs the tick that is under the pointer now.
  Q_INVOKABLE double anchor_under(double pointer_x, double scroll_x, double zoom) const;
  // The lower bound is passed in, so call min_scroll() first with the current view and content
  // sizes. A bound from before a zoom or resize belongs to the old content width.
  Q_INVOKABLE double clamp_scroll(double value, double min_scroll) const;
  // Its result feeds both clamp_scroll() and autoscroll_step(), whose parameters of the same name
  // hide this method inside their bodies.
  Q_INVOKABLE double min_scroll(double view, double content) const;
  // The first half of scrolling during a drag: it finds a speed from where the pointer is along a
  // view that starts at `origin` and is `extent` long. autoscroll_step() then applies it.
  Q_INVOKABLE double autoscroll_speed(double pointer, double origin, double extent) const;
  // Makes one step and returns the new scroll, so a timer has to call it again with the result for
  // as long as the drag lasts.
  Q_INVOKABLE double autoscroll_step(double scroll, double speed, double min_scroll) const;
  // Works from the lane where the drag began and the total `dy` since then. Adding up results from
  // move to move would accumulate rounding.
  Q_INVOKABLE int drag_target_lane(int origin_lane, double dy, double row_height,
                                   double lane_pitch) const;
  // `pointer_x` and `lanes_x` must be in the same coordinate system, since only their difference
  // gives a place within the lanes. The int result fits the `start_tick` of the Session drop
  // commands.
  Q_INVOKABLE int drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom) const;
  // The vertical counterpart of drop_tick(), with the same need for shared coordinates. It returns
  // a whole lane, as the drop commands expect, where lane_at_y() keeps the fraction.
  Q_INVOKABLE int drop_lane(double pointer_y, double lanes_y, double scroll_y,
                            double lane_pitch) const;
  // Takes the frame rate as a fraction beside the end tick. Its result is the `content` that
  // min_scroll() needs, so recompute both when the zoom changes.
  Q_INVOKABLE double content_width(int end_tick, int rate_num, int rate_den, double zoom) const;
  // `tracks` is a count and not an index.
  Q_INVOKABLE double rows_height(int tracks, double row_height, double spacing) const;
  // Starts from the duration at the press and the whole pointer movement, so repeated calls in one
  // drag do not build up rounding errors. The int result suits
  // EffectsState::set_transition_duration.
  Q_INVOKABLE int transition_drag_duration(int start_duration, double press_x, double pointer_x,
                                           double zoom) const;
  // Tells a real drag from a click that moved slightly, so a click need not begin a selection
  // rectangle. The four arguments match the marquee start and end properties of
  // TimelineInteraction.
  Q_INVOKABLE bool marquee_started(double start_x, double start_y, double end_x,
                                   double end_y) const;
  // Returns a double so that a selection rectangle can cover part of a lane; use drop_lane() where
  // a whole lane is needed.
  Q_INVOKABLE double lane_at_y(double y, double lane_pitch) const;
};

// Keeps the timeline's selection, playhead and switches for the components that share them.
// `in_point` and `out_point` start at -1, which cannot be mistaken for tick 0, a valid position,
// so test for a negative value and not for zero. `selected_clip` and `selected_clips` are stored
// apart, and writing one does not update the other, so code that changes the selection must write
// both as well as `selected_track`. `play_speed` and `play_speed_divisor` are passed on separately
// as ints to PlaybackState::play, and both start at 1.
class TimelineState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(TimelineState)
  VANTREL_PROPERTY(bool, linkage_enabled, true)
  VANTREL_PROPERTY(bool, loop_enabled, false)
  VANTREL_PROPERTY(bool, magnet_enabled, true)
  VANTREL_PROPERTY(int, play_speed_divisor, 1)
  VANTREL_PROPERTY(int, play_speed, 1)
  VANTREL_PROPERTY(int, playhead, 0)
  VANTREL_PROPERTY(bool, playing, false)
  VANTREL_PROPERTY(int, in_point, -1)
  VANTREL_PROPERTY(int, out_point, -1)
  VANTREL_PROPERTY(QString, selected_clip)
  VANTREL_PROPERTY(QVariantList, selected_clips)
  VANTREL_PROPERTY(QString, selected_track)
  VANTREL_PROPERTY(bool, snap_enabled, true)
  VANTREL_PROPERTY(double, zoom, 3.0)
  VANTREL_CALLBACK(void, add_marker, (const QString& label, int tick, const QString& colour),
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
  VANTREL_PROPERTY(int, clip_drag_duration, 0)
  VANTREL_PROPERTY(int, clip_drag_lane, 0)
  VANTREL_PROPERTY(int, clip_drag_start, 0)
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
  VANTREL_PROPERTY(int, trim_duration, 0)
  VANTREL_PROPERTY(bool, trim_from_start, false)
  VANTREL_PROPERTY(QString, trim_track)
  VANTREL_PROPERTY(QColor, trim_color)
  VANTREL_PROPERTY(int, trim_lane, 0)
  VANTREL_PROPERTY(double, lanes_width, 0.0)
};

// Starts and stops playback and works out the tick for the current time. current_tick starts from
// a fixed tick and a fixed time, so a late timer call causes no lasting drift: the next call
// computes the position afresh from the same start. The times are int milliseconds, which reach
// only about 24.8 days, so measure them from a recent start and not from the 1970 epoch. Without a
// handler it returns 0, which is also a valid tick.
class PlaybackState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(PlaybackState)
  VANTREL_CALLBACK(int, current_tick,
                   (int start_tick, int start_ms, int now_ms, int rate_num, int rate_den,
                    int speed, int speed_divisor),
                   (start_tick, start_ms, now_ms, rate_num, rate_den, speed, speed_divisor))
  VANTREL_CALLBACK(void, playback_ended, (), ())
  VANTREL_CALLBACK(void, pause, (), ())
  VANTREL_CALLBACK(void, play, (int tick, int speed, int speed_divisor), (tick, speed, speed_divisor))
};

// Passes window commands from the markup to the program and reports back whether the window is
// maximized. `maximized` is written out by hand because the property macro would generate a setter
// called `set_maximized`, and a call to it would be ambiguous with the callback of that name.
// Asking for a state and recording it therefore stay apart: set_maximized() only calls the
// handler, and store_maximized() records the outcome.
class WindowChrome : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(WindowChrome)
  // Written by the maximise handlers only (`store_maximized`).
  Q_PROPERTY(bool maximized READ maximized NOTIFY maximized_changed)
  VANTREL_CALLBACK(void, drag_window, (), ())
  VANTREL_CALLBACK(void, close, (), ())
  VANTREL_CALLBACK(void, minimize, (), ())
  VANTREL_CALLBACK(void, toggle_maximize, (), ())
  VANTREL_CALLBACK(void, set_maximized, (bool maximized), (maximized))
 public:
  // Shows the last state recorded, not the last one asked for, so it may lag behind a
  // set_maximized() call.
  bool maximized() const { return maximized_; }
  // Neither invokable nor a WRITE function, so the markup cannot reach it. Call it when the
  // window's state has really changed, so that the maximize button matches the window even if a
  // request had no effect.
  void store_maximized(bool maximized);
 signals:
  // Bindings on `maximized` follow only this signal, so a change to the member without it would
  // leave the button showing the old state.
  void maximized_changed();

 private:
  // Assumes a normal window at start. If the window opens maximized, store_maximized(true) is
  // needed before the markup shows the right state.
  bool maximized_ = false;
};

// Remembers which library tab and which media and audio sources are chosen, as plain strings that
// the setters compare for equality but do not check against a list.
class LibraryState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(LibraryState)
  VANTREL_PROPERTY(QString, active_tab, QStringLiteral("media"))
  VANTREL_PROPERTY(QString, audio_source, QStringLiteral("local"))
  VANTREL_PROPERTY(QString, media_source, QStringLiteral("local"))
};

#undef VANTREL_GLOBAL

}  // namespace vantrel_ui
