#pragma once
// The window and its screens: which screen and dialog show, the library drag
// in flight, the focus-return counter, and the window buttons.

#include "vantrel_ui/globals/base.hpp"

#include <QHash>
#include <QJSValue>
#include <QQuickItem>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

namespace vantrel_ui {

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
  // The editor was closed while a project opened: the project that comes in
  // stays behind the home screen. Cleared when the next opening begins.
  VANTREL_PROPERTY(bool, home_while_opening, false)
  VANTREL_PROPERTY(bool, library_drag_active, false)
  VANTREL_PROPERTY(double, library_drag_x, 0.0)
  VANTREL_PROPERTY(double, library_drag_y, 0.0)
  VANTREL_PROPERTY(qint64, library_drag_duration_ticks, 0)
  VANTREL_PROPERTY(QString, library_drag_media_id)
  VANTREL_PROPERTY(double, library_drag_height, 0.0)
  VANTREL_PROPERTY(double, library_drag_width, 0.0)
  // The kind of track the dragged item lands on (kinds::TrackKind).
  VANTREL_PROPERTY(int, library_drag_track_kind, 0)
  VANTREL_PROPERTY(QString, library_drag_generator_key)
  VANTREL_PROPERTY(bool, library_drag_over_timeline, false)
  VANTREL_PROPERTY(double, library_drag_grab_x, 0.0)
  VANTREL_PROPERTY(double, library_drag_grab_y, 0.0)
  VANTREL_PROPERTY(bool, preview_expanded, false)
  VANTREL_PROPERTY(bool, show_relink_dialog, false)
  VANTREL_PROPERTY(bool, show_settings_dialog, false)
  VANTREL_PROPERTY(int, interaction_counter, 0)
  // Changes whenever what `sent` answers may have changed (`keep_sent`,
  // `drop_sent`, a version that holds what was kept): a binding that reads
  // `sent` reads this too, and follows them, and is not asked again by a
  // version that changes nothing it kept. `sent_changed` says the same with
  // the kind of record, for the readers of one kind.
  VANTREL_PROPERTY(int, sent_count, 0)
 public:
  // A widget hands keyboard focus back to the window: +1, saturating.
  Q_INVOKABLE void request_focus();
  // Ends the presses and drags under way in the window of `item`, the
  // mouse's and the fingers' alike: the item that holds the pointer hears it
  // as cancelled (it puts back what it showed and sends nothing), and the
  // moves and the release that follow reach no one. For when the project
  // they were made for is about to be replaced.
  Q_INVOKABLE void end_gesture(QQuickItem* item);
  // Values typed in the inspector and not sent yet go out now, each to the
  // clip it was typed for: called before anything reads or replaces that
  // clip's state (every command passes here, see `before_command`; a change
  // of selection; a pane that goes). The fields and panes answer
  // `typed_values_due` at once, inside this call. A call made while they go
  // out (their own commands pass the gate too) does nothing.
  Q_INVOKABLE void commit_typed_values();
  // The gate of every command (`CallbackOwner::before_command`): what is
  // typed goes out before the command; a command sent by that commit is one
  // of theirs.
  void before_command();
  // Typed values went out and the project shown does not hold them yet: from
  // their commit until the next version (`Session.revision`) comes in.
  bool typed_values_in_flight() const;
  // Runs `action` (a function of the markup) as the program's own doing, not
  // the user's: the commands it invokes pass no gate, so what the user is
  // typing stays in its box (a loop's restart, the resets of a new session).
  // What `action` throws goes on to the caller.
  Q_INVOKABLE void run_ungated(const QJSValue& action);
  // Whether what runs now is the user's doing: no `run_ungated` action is
  // under way.
  bool gated() const { return ungated_ == 0; }
  // A key, click, wheel or touch of the user's is being delivered now: what
  // opens now, the user opened. What opens otherwise opened by itself (a
  // notice of the program's, a worker's result).
  Q_INVOKABLE bool user_acting() const;
  // A box that takes typing holds the keys of the window of `item`: what
  // opens by itself shows without taking them (DialogLayer).
  Q_INVOKABLE bool box_holds_keys(QQuickItem* item) const;
  // A mouse button is held down: what opens by itself waits for its release
  // rather than take the pointer from the press under way.
  Q_INVOKABLE bool button_held() const;
  // The project the values were typed for is being replaced: they are
  // dropped, never sent into the next one. The fields and panes answer
  // `typed_values_dropped` at once, inside this call, and show their values
  // again. What was sent for it (`sent`) is forgotten too.
  void drop_typed_values();

  // What a pane or a gesture last sent for a clip and the project shown does
  // not hold yet, by the kind of record it belongs to ("transform", "audio"
  // ...): whatever builds the next command for that record starts from it.
  // It is kept with the command just sent (`command_sent`; so kept right
  // after the command that sends it) and stands until
  // a version that holds that command comes in (`version_in`; a version
  // taken before the worker got to it, an earlier command's, leaves it), or
  // the sender drops it; `sent` answers nothing (undefined) after that.
  // Without commands counted (0), the next version holds it.
  Q_INVOKABLE void keep_sent(const QString& kind, const QString& clip_id, const QVariant& values);
  Q_INVOKABLE QVariant sent(const QString& kind, const QString& clip_id) const;
  // Every record of `kind` that `sent` answers, by clip id: for a view that
  // draws many clips' records at once and asks only of the few sent.
  Q_INVOKABLE QVariantMap sent_of(const QString& kind) const;
  Q_INVOKABLE void drop_sent(const QString& kind, const QString& clip_id);
  // Drops what was kept for the clip once the version shown holds it: a
  // pane's clip got a new record, of this version or of an earlier one.
  Q_INVOKABLE void drop_held(const QString& kind, const QString& clip_id);
  // Drops what was kept for the clip, every kind of record (for every clip
  // when `clip_id` is empty): a command the worker builds from its own
  // project (an undo, a fit, a keyframe removed) went out after it. Until a
  // version that holds that command shows, the window's keys wait
  // (`keys_wait`): what the version shown says of the clip is what the
  // command changes, so a step or a nudge made from it would start from a
  // value the command takes away.
  void drop_sent_for(const QString& clip_id);
  // The window's keys wait for the version of a command the worker builds
  // from its own project (`drop_sent_for`); `keys_go` says when they may go
  // on. They go on too when the project is replaced, and after
  // `keys_wait_limit_ms` in which no version comes in, so that a worker that
  // never answers leaves no dead keyboard; a worker still busy with the
  // commands before it (a long timeline on a slow machine) keeps them
  // waiting, as each of its versions shows it is alive.
  bool keys_wait() const { return keys_wait_for_ != 0; }
  static constexpr int keys_wait_limit_ms = 10000;
  void set_keys_wait_limit(std::chrono::milliseconds limit);
  // Forgets everything kept (the globals put back to their defaults).
  void forget_sent();
  // The editor's command `seq` has gone to the worker.
  void command_sent(std::uint64_t seq) { last_command_ = seq; }
  // A version comes in that holds the editor's commands up to `done`; its
  // revision follows.
  void version_in(std::uint64_t done);
  // The version's revision is in (Session.revision moved on): what it holds
  // is let go, and the bindings that read it are told.
  void version_shown();
 signals:
  void typed_values_due();
  void typed_values_dropped();
  // What `sent` answers for records of `kind` (of every kind when empty) may
  // have changed; `sent_count` moved on with it.
  void sent_changed(const QString& kind);
  // The keys that waited may go on (`keys_wait` is false now).
  void keys_go();

 private:
  int ungated_ = 0;
  bool committing_ = false;
  bool sent_while_committing_ = false;
  std::optional<int> typed_sent_at_revision_;
  struct Sent {
    int revision = 0;
    std::uint64_t command = 0;
    QVariant values;
  };
  QHash<QString, Sent> sent_;
  std::uint64_t last_command_ = 0;
  std::uint64_t shown_done_ = 0;
  // The command whose version the keys wait for; 0 when they do not wait.
  std::uint64_t keys_wait_for_ = 0;
  QTimer* keys_wait_limit_ = nullptr;
  void release_keys();
  int shown_revision() const;
  bool held(const Sent& entry) const;
  // Moves `sent_count` on and tells the readers of `kind` (every kind when
  // empty).
  void sent_moved(const QString& kind);
  // Drops the entries `drop(key, entry)` picks and tells the readers of
  // their kinds, and of `also` (a kind just kept) even when none went.
  template <class Drop>
  void drop_sent_where(const Drop& drop, const QString& also);
};

class WindowChrome : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(WindowChrome)
  // Written by the maximise handlers only (`store_maximized`).
  Q_PROPERTY(bool maximized READ maximized NOTIFY maximized_changed)
  VANTREL_QUERY(void, drag_window, (), ())
  VANTREL_CALLBACK(void, close, (), ())
  VANTREL_QUERY(void, minimize, (), ())
  VANTREL_QUERY(void, toggle_maximize, (), ())
  VANTREL_QUERY(void, set_maximized, (bool maximized), (maximized))
 public:
  bool maximized() const { return maximized_; }
  void store_maximized(bool maximized);
 signals:
  void maximized_changed();

 private:
  bool maximized_ = false;
};

}  // namespace vantrel_ui
