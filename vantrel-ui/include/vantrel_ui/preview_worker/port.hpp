#pragma once
// What the preview worker hands to the UI: the project projection after every
// change, preview frames, export statuses, messages for the user and a few
// notifications. The worker knows nothing of Qt; the UI side implements
// UiPort by posting each call onto the UI event loop, where it writes the UI
// globals (Session, PreviewState, ExportState) after checking that they still
// exist.
//
// Threads: every method is called on the preview worker thread, except
// publish_export_state, which the export job also calls from its own thread
// "vantrel-export"; an implementation must therefore accept concurrent calls
// of that one method. No method may block on the UI thread. A method returns
// the toolkit's error text when the post could not be made (the event loop is
// gone), which the worker logs; nullopt when the post was queued.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vantrel_engine/engine.hpp"
#include "vantrel_models/project.hpp"
#include "vantrel_ui/audio/mix.hpp"

namespace vantrel_ui::preview_worker {

namespace vm = vantrel_models;

using PostError = std::optional<std::string>;

// The immutable snapshot of the open project posted after every change.
struct ProjectProjection {
  vm::Project project;  // deep copy
  std::string title;    // the project path's file stem; empty without a path
  std::string path;     // the project path; empty without one
  // Where each generated clip drawn at the canvas size shows; clips the
  // engine cannot draw are absent.
  std::unordered_map<vm::ClipId, vantrel_engine::GeneratorFootprint> generator_sizes;
  // Pool entries whose file is gone or no longer holds what their clips take.
  std::set<vm::MediaId> missing_media;
  // Of those, the ones whose file is still at its path: what changed in it,
  // as a clause after "This file" ("now lasts 3.0 s where its clips read up
  // to 8.0 s").
  std::map<vm::MediaId, std::string> missing_why;
  bool can_undo = false;
  bool can_redo = false;
  bool dirty = false;  // the engine's revision differs from its saved revision
  bool has_path = false;
  std::uint64_t revision = 0;  // the engine revision this snapshot shows
  // The assistant's last applied plan is still in the undo history.
  bool plan_undoable = false;
  // The first snapshot of a project that replaced the open one (open, new,
  // restore): what the UI holds for the project it replaced goes first.
  bool new_session = false;
  // The last of the editor's commands (`WorkerCommand::seq`) handled before
  // this snapshot was taken: the snapshot holds it and every one before it.
  std::uint64_t commands_done = 0;
  // The editor session of the project (WorkerState::session).
  std::uint64_t session = 0;
};

// One rendered preview frame: straight-alpha RGBA, rows top first.
struct PreviewFrame {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t tick = 0;
};

// The export job's state for the export dialog.
struct ExportStatus {
  std::string message;  // empty while running
  std::uint64_t frames_done = 0;
  std::uint64_t frames_total = 0;
  bool running = false;
  bool finished = false;
  bool failed = false;
  bool operator==(const ExportStatus&) const = default;
};

class UiPort {
 public:
  virtual ~UiPort() = default;

  // The sound of the timeline, handed to the audio output at once (not through
  // the UI thread): the Qt side forwards it to AudioOutput::set_mix.
  virtual void set_mix(std::vector<audio::AudioMixClip> clips, vm::Rational frame_rate) = 0;
  // Session.project and its flags; Session.revision += 1.
  virtual PostError publish_projection(std::shared_ptr<const ProjectProjection> projection) = 0;
  // PreviewState.frame.
  virtual PostError show_preview_frame(PreviewFrame frame) = 0;
  // Whether a frame of `tick`, taking about `draw_us` to draw from now, can
  // still be on screen in time; one that cannot is not drawn.
  virtual bool frame_worth_drawing(std::int64_t /*tick*/, std::int64_t /*draw_us*/) { return true; }
  // The box, in device pixels, the preview is shown in; frames are drawn no
  // larger. 0 x 0 while nothing shows one.
  virtual std::pair<std::uint32_t, std::uint32_t> preview_box() { return {0, 0}; }
  // Session.recent_projects (newest first).
  virtual PostError publish_recent_projects(std::vector<std::filesystem::path> recent) = 0;
  // Invokes Session.save_completed with the flag.
  virtual PostError notify_save_completed(bool success) = 0;
  // Invokes Session.project_file_changed: a save left the project's file as
  // it was, since it changed on disk after this run read or wrote it; the
  // user is asked whether to replace it. `elsewhere`: the file the project's
  // path leads to now, when it is another one than the file read there.
  virtual PostError ask_replace_changed_file(std::optional<std::filesystem::path> elsewhere) = 0;
  // Invokes Session.replacement_held: a new or opened project asked for
  // while the open project had no unsaved changes found changes made since;
  // the project stays open, and the user is asked about them.
  virtual PostError ask_about_unsaved_changes() { return std::nullopt; }
  // ExportState; may be called from the export thread.
  virtual PostError publish_export_state(ExportStatus status) = 0;
  // Session.error_message: a failure, shown in a box the user closes.
  virtual PostError publish_session_error(std::string message) = 0;
  // Session.passing_notice: a short word that goes by itself without stopping the
  // work, why the user's own command was refused ("Couldn't delete: its
  // sound is on the locked track A1").
  virtual PostError publish_passing_notice(std::string text) = 0;
  // Session.notice_message (the "Please note" box): what the program's own
  // work could not do and the user is to know of, kept until it is closed;
  // added below what the box shows already.
  virtual PostError publish_notice(std::string text) = 0;
  // Takes `text` out of the "Please note" box when it still shows there: it
  // no longer holds.
  virtual PostError withdraw_notice(std::string text) = 0;
  // Session.session_epoch += 1 (the open project was replaced).
  virtual PostError bump_session_epoch() = 0;
  // Session.opening: the project `title` (its file's name without extension,
  // empty for one without a file) is being opened; nothing: the opening ended
  // and the project stays. A project that is opened ends the opening once the
  // window shows it.
  virtual PostError publish_opening(std::optional<std::string> title) {
    (void)title;
    return std::nullopt;
  }
  // TimelineState.magnet_enabled: the magnet is on or off other than the
  // window last asked (its pack refused, the step that turned it on undone
  // or redone, a project opened with a gap on its main track).
  virtual PostError publish_magnet(bool on) {
    (void)on;
    return std::nullopt;
  }
  // Session.keyframe_commit_epoch += 1 (a transform commit wrote keyframes).
  virtual PostError bump_keyframe_commit_epoch() = 0;
  // Drops the UI-side caches keyed by media id (thumbnail, waveform and
  // filmstrip tiles): of one media item, or of every item when none is given.
  // `epoch` is the open project's media epoch: thumbnails asked for under
  // another one are dropped from then on.
  virtual PostError evict_media_caches(std::optional<vm::MediaId> media, std::uint64_t epoch) = 0;
};

}  // namespace vantrel_ui::preview_worker
