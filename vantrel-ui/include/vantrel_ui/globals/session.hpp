#pragma once
// The open project: its projection, undo state, and the commands that edit it.

#include "vantrel_ui/globals/base.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vantrel_ui/timeline/rows.hpp"

namespace vantrel_ui::projection {
struct ProjectRows;
}

namespace vantrel_ui {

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
  // Something the user is to be told that is no failure (a start that could
  // not take every setting, say): shown in the same box as an error, under a
  // title of its own, while no error is shown.
  VANTREL_PROPERTY(QString, notice_message)
  // A short word for the user that goes by itself without stopping the work
  // (why the user's own command was refused); empty while none shows.
  // `passing_notice_count` moves with each one shown, so the same words said
  // again show for their full time again.
  VANTREL_PROPERTY(QString, passing_notice)
  VANTREL_PROPERTY(int, passing_notice_count, 0)
  // A project is being opened (open, recent, new, restore): from the
  // worker's word that it began until the window shows the new project, or
  // until the opening failed. `opening_title` is its file's name without
  // extension, empty for a project without a file.
  VANTREL_PROPERTY(bool, opening, false)
  VANTREL_PROPERTY(QString, opening_title)
  Q_PROPERTY(QVariantMap project READ project NOTIFY project_changed)
  Q_PROPERTY(vantrel_ui::RowModel* recent_projects READ recent_projects CONSTANT)
  VANTREL_CALLBACK(void, drop_media,
                   (const QString& media_id, const QString& track_id, qint64 start_tick, int lane,
                    bool insert),
                   (media_id, track_id, start_tick, lane, insert))
  VANTREL_CALLBACK(void, move_clip,
                   (const QString& clip_id, const QString& track_id, qint64 start_tick, int lane,
                    bool insert),
                   (clip_id, track_id, start_tick, lane, insert))
  VANTREL_CALLBACK(void, split_clip, (const QString& clip_id, qint64 tick), (clip_id, tick))
  VANTREL_CALLBACK(void, set_transform,
                   (const QString& clip_id, double position_x, double position_y, double anchor_x,
                    double anchor_y, double scale, double rotation, double opacity, qint64 tick),
                   (clip_id, position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity,
                    tick))
  VANTREL_CALLBACK(void, trim_clip, (const QString& clip_id, qint64 start_tick, qint64 duration_ticks),
                   (clip_id, start_tick, duration_ticks))
  VANTREL_CALLBACK(void, copy_clips, (const QVariant& clip_ids), (clip_ids))
  VANTREL_CALLBACK(void, delete_clips, (const QVariant& clip_ids), (clip_ids))
  VANTREL_CALLBACK(void, duplicate_clips, (const QVariant& clip_ids), (clip_ids))
  VANTREL_CALLBACK(void, unlink_clips, (const QVariant& clip_ids), (clip_ids))
  VANTREL_CALLBACK(void, drop_generator,
                   (const QString& key, const QString& track_id, qint64 start_tick,
                    qint64 duration_ticks, int lane),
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
  VANTREL_CALLBACK(void, paste, (qint64 tick), (tick))
  VANTREL_QUERY(void, request_frame, (qint64 tick), (tick))
  VANTREL_QUERY(void, clear_transform_preview, (qint64 tick), (tick))
  VANTREL_QUERY(void, preview_transform,
                (const QString& clip_id, double position_x, double position_y, double anchor_x,
                 double anchor_y, double scale, double rotation, double opacity, qint64 tick),
                (clip_id, position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity,
                 tick))
  VANTREL_CALLBACK(void, redo, (), ())
  VANTREL_CALLBACK(void, undo, (), ())
  VANTREL_CALLBACK(void, relink_folder, (), ())
  VANTREL_CALLBACK(void, relink_media, (const QString& media_id), (media_id))
  VANTREL_CALLBACK(void, save_project, (bool save_as), (save_as))
  VANTREL_CALLBACK(void, set_track_flag, (const QString& track_id, const QString& flag, bool value),
                   (track_id, flag, value))
  VANTREL_QUERY(void, save_completed, (bool ok), (ok))
  // A save found the project's file changed on disk since this run read or
  // wrote it, and left it as it was: the program asks whether to replace it.
  // `elsewhere`: the file the project's path leads to now, when that is
  // another file than the one read there (empty otherwise).
  VANTREL_QUERY(void, project_file_changed, (const QString& elsewhere), (elsewhere))
  // A new or opened project asked for while the project had no unsaved
  // changes found some made since, and the project stayed: the program asks
  // about them.
  VANTREL_QUERY(void, replacement_held, (), ())
 public:
  const QVariantMap& project() const { return project_; }
  RowModel* recent_projects() const { return recent_projects_; }

  // Applies a new projection record (fields as records::empty_project()). Every
  // list of records in it is synced into a model that lives as long as the
  // session, so rows keep their identity and their delegates across snapshots.
  Q_INVOKABLE void apply_project(const QVariantMap& record);
  // The program's way in for a new project version: `record` as for
  // apply_project, except that its timeline's tracks are left to
  // `update_tracks`, which brings the tracks model to the version in place.
  // `timeline` is the timeline record built from the same version and `rows`
  // the rows both were made from, kept to compare the next version with.
  void apply_version(const QVariantMap& record, const std::function<void(RowModel& tracks)>& update_tracks,
                     std::unique_ptr<timeline::TimelineRecord> timeline,
                     std::shared_ptr<const projection::ProjectRows> rows);
  // The open project's timeline as the handlers of the timeline's, the
  // selection's and the gizmo's questions read it: made once per version,
  // beside the rows of the models, and borrowed by every question. Null
  // until made: a record from apply_project leaves it to the first handler
  // that asks (set_timeline_record).
  const timeline::TimelineRecord* timeline_record() const { return timeline_.get(); }
  void set_timeline_record(std::unique_ptr<timeline::TimelineRecord> timeline);
  // Hands the record over to be made into the next version's (what did not
  // change is taken from it); the session holds none until the next version.
  std::unique_ptr<timeline::TimelineRecord> take_timeline_record();
  // The rows the program last brought the models to; null when the last
  // record came from apply_project.
  const std::shared_ptr<const projection::ProjectRows>& shown_rows() const { return shown_rows_; }
  // The model of the timeline's track rows (Session.project.timeline.tracks).
  RowModel* tracks_model() const { return tracks_; }
  // Shows `text` as the passing notice, for its full time.
  Q_INVOKABLE void show_passing_notice(const QString& text);
  // Adds `text` to the "Please note" box, below what it shows already (once:
  // words it shows already are not said twice).
  Q_INVOKABLE void add_notice(const QString& text);
  // Takes `text` out of the "Please note" box, which closes when nothing is
  // left in it; nothing changes when it does not show `text`.
  Q_INVOKABLE void withdraw_notice(const QString& text);
  // +1 saturating at the int maximum.
  Q_INVOKABLE void advance_revision();
  // +1 wrapping.
  Q_INVOKABLE void advance_session_epoch();
  Q_INVOKABLE void advance_keyframe_commit_epoch();

  // The editor session of the project the window shows, as the projections
  // name it (the preview worker's): the commands made now carry it. None
  // before the first projection.
  const std::optional<std::uint64_t>& shown_session() const { return shown_session_; }
  void set_shown_session(std::uint64_t session) { shown_session_ = session; }

  // A new project is being brought into the models over several turns of the
  // event loop (see handlers::apply_projection): what the worker posted after
  // it waits until the whole project shows.
  bool showing() const { return showing_; }
  void begin_showing() { showing_ = true; }
  // The project shows whole: what waited runs now, in the order it came (a
  // step that begins showing another project leaves the rest waiting again).
  void end_showing();
  // Runs `step` now, or once the project being shown shows whole.
  void after_shown(std::function<void(Session&)> step);

  WeakHandle<Session> as_weak();
 signals:
  void project_changed();

 private:
  std::optional<std::uint64_t> shown_session_;
  bool showing_ = false;
  std::vector<std::function<void(Session&)>> waiting_;
  QVariantMap project_;
  std::unique_ptr<timeline::TimelineRecord> timeline_;
  std::shared_ptr<const projection::ProjectRows> shown_rows_;
  RowModel* media_;
  RowModel* audio_media_;
  RowModel* tracks_;
  RowModel* markers_;
  RowModel* recent_projects_;
};

}  // namespace vantrel_ui
