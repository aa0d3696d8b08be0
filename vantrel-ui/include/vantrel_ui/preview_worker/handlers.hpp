#pragma once
// The preview worker's state and the handler of every editor command.
//
// Threads: everything here runs on the preview worker thread, which owns the
// engine, the clipboard, the session switches and the autosave record; nothing
// is locked. The export slot's two flags are the only state shared with
// another thread (the export job), and they are atomics.
//
// Conventions of every handler: ids are parsed with parse_id; refusals found
// before anything changes are logged as "<short name> ignored: <reason>" and
// change nothing; a command of more than one engine action runs in one undo
// group (rolled back at the first failure), so one command is one undo step;
// a change that went through publishes the projection, and the dispatcher
// publishes it after an edit of clips the engine refused. Ticks are read at
// the project's current frame rate (never a rate remembered earlier).

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel_common/channel.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_engine/engine.hpp"
#include "vantrel_ui/audio/mix.hpp"
#include "vantrel_ui/preview_worker/commands.hpp"
#include "vantrel_ui/preview_worker/port.hpp"
#include "vantrel_ui/strips/requests.hpp"
#include "vantrel_ui/thumbnails/requests.hpp"

namespace vantrel_ui::preview_worker {

namespace ve = vantrel_engine;

// The worker's own queue as its handle lends it to the export jobs, for as
// long as the handle lives: a job that failed asks the worker through it to
// look at the media files again. The handle closes it before it lets the
// worker end, so a job never keeps the worker's loop running.
class WorkerQueue {
 public:
  void open(vantrel_common::Sender<WorkerCommand> sender) {
    std::lock_guard lock(mutex_);
    sender_ = std::move(sender);
  }
  void close() {
    std::lock_guard lock(mutex_);
    sender_.reset();
  }
  // False once closed, or when the worker has ended.
  bool send(WorkerCommand command) {
    std::lock_guard lock(mutex_);
    return sender_ && sender_->send(std::move(command));
  }

 private:
  std::mutex mutex_;
  std::optional<vantrel_common::Sender<WorkerCommand>> sender_;
};

// The export job slot: both flags false at start; the job holds clones. The
// job's thread is kept in `thread` so that the worker's owner waits for it
// (PreviewWorker::shutdown) before what it reports through is freed.
struct ExportSlot {
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<WorkerQueue> worker = std::make_shared<WorkerQueue>();
  std::shared_ptr<vantrel_common::JobThreads> thread = std::make_shared<vantrel_common::JobThreads>();
};

// One copied clip: its content only; every other property of a copy made from
// it starts at its default.
struct ClipboardEntry {
  std::optional<vm::LinkId> link;
  vm::ClipSource content;
  vm::TrackId track;
  std::int64_t length = 0;
  std::int64_t offset = 0;  // start minus the block's origin
  vm::TrackKind kind = vm::TrackKind::Video;
};

struct ClipboardBlock {
  std::int64_t origin = 0;
  std::vector<ClipboardEntry> entries;  // by start; equal starts keep the selection's order
};

// The slot the worker last wrote completely and the engine revision it holds.
struct AutosaveRecord {
  std::optional<std::filesystem::path> slot;
  std::uint64_t revision = 0;
  // What the user was told when autosaves began to fail, until one is
  // written again; it outlives the slot (a new or opened project).
  std::optional<std::string> failing;
};

struct SessionFlags {
  bool magnet = true;   // keep the main lane free of gaps
  bool linkage = true;  // edits reach the clip's link group
};

// What the worker is lent by its owner for its whole life.
struct WorkerContext {
  std::shared_ptr<UiPort> ui;
  std::optional<vantrel_common::Sender<thumbnails::ThumbnailRequest>> thumbnails;
  std::optional<vantrel_common::Sender<strips::StripRequest>> strips;
  // The per-user data folder: "autosave/" and "recent.json" live in it.
  std::filesystem::path data_dir;
  ExportSlot export_slot;
  // WorkerState::session, for the threads that ask whether a session was
  // replaced (the assistant's).
  std::shared_ptr<std::atomic<std::uint64_t>> open_session = std::make_shared<std::atomic<std::uint64_t>>(0);
};

struct WorkerState {
  ve::Engine& engine;
  WorkerContext& ctx;
  std::optional<std::vector<ClipboardEntry>> clipboard;
  SessionFlags flags;
  AutosaveRecord autosave;
  // When set (the worker thread sets it), a projection is not built at every
  // change but owed, and built once before anything else is posted or the
  // worker goes idle: a burst of edits costs one snapshot, and the UI still
  // sees every projection before the frames and messages that follow it.
  bool coalesce_projections = false;
  bool projection_owed = false;
  // A look at the media files found one changed or turned missing (or back):
  // the frame on screen may show it as it was, and the loop draws it again.
  bool picture_changed = false;
  // Projections posted or owed so far: dispatch tells from it whether an
  // edit's handler published.
  std::uint64_t projections = 0;
  // The assistant's last applied plan: its step in the engine's history and
  // the project it changed (the media epoch then); unset when that plan left
  // no step. The plan's own "Undo" runs only while that step is the newest
  // undo entry of that project, so it can never step back a later edit.
  struct AgentPlan {
    std::uint64_t step = 0;
    std::uint64_t epoch = 0;
  };
  std::optional<AgentPlan> agent_plan{};
  // Raised each time the open project is replaced (open, new, restore): the
  // media workers' results carry the epoch they were asked under, so a late
  // one of an earlier project is told apart from the open project's.
  std::uint64_t media_epoch = 0;
  // The open project was replaced and no projection of the new one has been
  // posted yet: the next one says so (ProjectProjection::new_session).
  bool session_replaced = false;
  // The last of the editor's commands (`WorkerCommand::seq`) whose change is
  // in the project, or which changed nothing; the projections posted carry
  // it. The one being handled counts once it has made its change (its
  // handler owes a projection) or has ended.
  std::uint64_t commands_done = 0;
  std::uint64_t running_command = 0;
  // The editor session: raised each time the open project is replaced (and
  // at start). Every projection carries it, and the window stamps it on the
  // commands it makes while it shows that projection's project.
  std::uint64_t session = 0;
  // Why the command being handled was refused, in the user's words, when its
  // handler found the reason itself (`refuse`); the engine's refusals are
  // read from the engine.
  std::optional<std::string> refusal{};
  // What the user is told of the command being handled that was done but
  // did not give what they asked for (`tell`).
  std::optional<std::string> told{};

  // The timeline rate every command tick is read at, taken afresh each time.
  vm::Rational rate() const { return engine.project().timeline.frame_rate; }
  vm::RationalTime at(std::int64_t tick) const { return vm::RationalTime{tick, rate()}; }
  // The port, after any owed projection has been posted.
  UiPort& ui();
};

// ---- dispatch and publishing ----

// Whether the loop may act on a command: one made in an editor session that
// another project has replaced since is refused, logged and answered (a save
// as failed, the assistant's round trips with a refusal) and changes nothing;
// a magnet switched there still sets the flag but packs no track of a project
// it was not switched for. Commands bound to no project pass in any session:
// the autosave (of whatever is open), an export's cancel, the linkage switch
// and a look at the media files; so do commands that carry no session.
bool admit(WorkerState& w, WorkerCommand& command);
// The refusal the assistant's round trips get in a replaced session.
inline constexpr std::string_view kSessionReplaced = "the project it was made for is no longer open";
// Runs one command's handler (and the inline arms: copy, paste, magnet,
// linkage, cancel-export, snapshot, plan). Frame requests and live transform
// overrides never get here: the loop folds them into its drains.
// A command that asks for an edit of clips leaves a projection behind when
// the engine refused it.
void dispatch(WorkerState& w, WorkerCommand command);
// Engine::apply with the outcome dropped; on failure the error's text as the
// log shows it (`said`).
std::optional<std::string> apply_action(ve::Engine& engine, ve::Action action);
// An engine error as the log and the assistant read it: tracks named as
// their headers show them, against the project as it stands.
std::string said(const ve::Engine& engine, const ve::EngineError& error);

// ---- refusals the window is told of ----

// The user's command being handled was done but gave nothing to show ("No
// beats were found in the clip's sound"): the window is told so, as of a
// refusal, once the command ends, when the command is the user's.
void tell(WorkerState& w, std::string notice);
// The command being handled is refused for `reason`, in the user's words
// ("the clip is no longer in the project"): for a refusal its handler finds
// itself, before the engine is asked. The dispatcher tells the window of it
// once the command ends, when the command is the user's.
void refuse(WorkerState& w, std::string reason);
// The reason of a command made for a clip gone since (deleted by an earlier
// command), as the user reads it.
inline constexpr std::string_view kClipGone = "the clip is no longer in the project";
// An engine refusal of `command` in the user's words, against the project as
// it stands (a refused edit leaves it as it was): "its sound is on the locked
// track A1".
std::string refusal_reason(const ve::EngineError& error, const WorkerCommand& command, const vm::Project& project);
// What the window says of the user's `command` refused for `reason`:
// "Couldn't delete: " and the reason. None for a command that is no edit the
// window tells of (frames, previews, files, the assistant's round trips).
std::optional<std::string> refusal_notice(const WorkerCommand& command, const vm::Project& project,
                                          const std::string& reason);

ProjectProjection build_projection(ve::Engine& engine);
// The heard clips of the project, without those of the media at fault (drawn
// as missing).
std::vector<audio::AudioMixClip> build_audio_mix(const vm::Project& project,
                                                 const ve::media_check::MediaFaults& faults);
// Hands the audio mix to the output, then posts the projection (or owes it,
// see WorkerState::coalesce_projections).
void publish_projection(WorkerState& w);
// Posts an owed projection now.
void flush_projection(WorkerState& w);
// Renders the preview at the tick and posts it; logs a failed render.
void deliver_preview_frame(ve::Engine& engine, vm::Rational rate, UiPort& ui, std::int64_t tick);
void publish_session_error(UiPort& ui, std::string message);
void bump_session_epoch(UiPort& ui);
// The window says that the project `title` is being opened (nothing: the
// opening ended without replacing the project).
void publish_opening(UiPort& ui, std::optional<std::string> title);
// Records the path in data_dir/recent.json and posts the list.
void publish_recent_projects(WorkerState& w, const std::filesystem::path& path);
// Takes `path` out of the recent-projects list (a project that cannot be
// found) and publishes the list.
void forget_recent_project(WorkerState& w, const std::filesystem::path& path);
void notify_save_completed(UiPort& ui, bool success);
// `elsewhere`: the file the project's path leads to now, when that is
// another file than the one read or written there (a link put in its place).
void ask_replace_changed_file(UiPort& ui, std::optional<std::filesystem::path> elsewhere);
// True when a replacement asked for on the condition that the project has no
// unsaved changes (`if_saved`) must wait: the project has some by now, and
// the user is asked about them.
bool holds_unsaved_work(WorkerState& w, bool if_saved);
void publish_export_state(UiPort& ui, ExportStatus status);

// ---- lanes and drops ----

// The first Video track in the track order, found anew on every call.
std::optional<vm::TrackId> main_lane(const vm::Project& project);
// The engine's rules for the session's switches.
ve::EditRules edit_rules(const SessionFlags& flags);
vm::TrackKind lane_kind_of_media(const vm::MediaSource& media);
vm::TrackKind lane_kind_of_generator(const vm::Generator& generator);
// The earliest start at or after `desired` where `length` ticks are free.
std::int64_t first_fit(const vm::Track& track, std::int64_t desired, std::int64_t length);
vantrel_common::Result<vm::TrackId, std::string> create_lane(ve::Engine& engine, vm::TrackKind kind,
                                                              std::int64_t lane_pos);
vantrel_common::Result<vm::ClipId, std::string> add_content_clip(ve::Engine& engine, vm::TrackId track,
                                                                  const vm::ClipSource& content,
                                                                  std::int64_t duration, std::int64_t start);
void handle_drop_media(WorkerState& w, const WorkerCommand::DropMedia& c);
void handle_drop_generator(WorkerState& w, const WorkerCommand::DropGenerator& c);

// ---- move, trim, delete ----

// The clip and every clip of its link group, tracks in order, clips by start.
std::vector<vm::ClipId> linked_targets(const ve::Engine& engine, vm::ClipId clip);
void handle_move_clip(WorkerState& w, const WorkerCommand::MoveClip& c);
void handle_move_clip_group(WorkerState& w, const WorkerCommand::MoveClipGroup& c);
void handle_trim_clip(WorkerState& w, const WorkerCommand::TrimClip& c);
void handle_delete_clips(WorkerState& w, const WorkerCommand::DeleteClips& c);
void pack_main_track(WorkerState& w);

// ---- clipboard, split, duplicate, unlink ----

std::optional<ClipboardBlock> handle_copy(const ve::Engine& engine, const std::vector<std::string>& ids);
void handle_paste(WorkerState& w, const std::vector<ClipboardEntry>& entries, std::int64_t tick);
struct Placement {
  vm::TrackId track;
  std::int64_t start = 0;
  const ClipboardEntry* entry = nullptr;
};
// Adds the copies at the first common shift where all fit and re-links the
// copies of linked clips; the error text of the first failing step.
std::optional<std::string> plan_block_placement(ve::Engine& engine, const std::vector<Placement>& placements);
void handle_duplicate(WorkerState& w, const WorkerCommand::Duplicate& c);
void handle_split_clip(WorkerState& w, const WorkerCommand::SplitClip& c);
void handle_unlink(WorkerState& w, const WorkerCommand::Unlink& c);

// ---- clip properties ----

void handle_set_clip_speed(WorkerState& w, const WorkerCommand::SetClipSpeed& c);
void handle_set_clip_pitch(WorkerState& w, const WorkerCommand::SetClipPitch& c);
void handle_set_speed_curve(WorkerState& w, const WorkerCommand::SetSpeedCurve& c);
void handle_set_speed_curve_point(WorkerState& w, const WorkerCommand::SetSpeedCurvePoint& c);
void handle_set_denoise(WorkerState& w, const WorkerCommand::SetDenoise& c);
void handle_set_clip_audio(WorkerState& w, const WorkerCommand::SetClipAudio& c);
// Seconds to ticks at num/den, rounded half away from zero; negative or NaN
// gives 0, too large gives the largest tick.
std::int64_t fade_seconds_to_ticks(float seconds, vm::Rational rate);
void handle_duck_under_voice(WorkerState& w, const WorkerCommand::DuckUnderVoice& c);
void handle_detect_beats(WorkerState& w, const WorkerCommand::DetectBeats& c);
void handle_clear_beats(WorkerState& w, const WorkerCommand::ClearBeats& c);
void handle_set_clip_crop(WorkerState& w, const WorkerCommand::SetClipCrop& c);
void handle_add_effect(WorkerState& w, const WorkerCommand::AddEffect& c);
void handle_remove_effect(WorkerState& w, const WorkerCommand::RemoveEffect& c);
void handle_set_effect_param(WorkerState& w, const WorkerCommand::SetEffectParam& c);
void handle_add_transition(WorkerState& w, const WorkerCommand::AddTransition& c);
void handle_remove_transition(WorkerState& w, const WorkerCommand::RemoveTransition& c);
void handle_set_transition_duration(WorkerState& w, const WorkerCommand::SetTransitionDuration& c);

// ---- transform, keyframes, live previews ----

void handle_set_transform(WorkerState& w, const std::string& clip_id, const ClipTransform& transform,
                          std::int64_t tick);
void handle_fit_fill(WorkerState& w, const WorkerCommand::FitFill& c);
void handle_set_param_keyframe(WorkerState& w, const WorkerCommand::SetParamKeyframe& c);
void handle_remove_param_keyframe(WorkerState& w, const WorkerCommand::RemoveParamKeyframe& c);
struct KeyframeEntry {
  vm::ClipParam param;
  vm::ParamValue value;
  vm::Easing easing;
};
std::vector<KeyframeEntry> keyframes_at_tick(const vm::AnimatedTransform& transform, std::int64_t local_tick);
void handle_retime_keyframes(WorkerState& w, const WorkerCommand::RetimeKeyframes& c);
void handle_remove_keyframes(WorkerState& w, const WorkerCommand::RemoveKeyframes& c);
void handle_set_generator(WorkerState& w, const std::string& clip_id, vm::Generator content);
std::optional<vm::Generator> shape_content_with_size(const ve::Engine& engine, const std::string& clip_id,
                                                     float width, float height);
void set_generator_preview(ve::Engine& engine, const std::string& clip_id, vm::Generator content);
void set_transform_preview(ve::Engine& engine, const std::string& clip_id, const ClipTransform& transform);

// ---- project files, autosave ----

void announce_media(WorkerState& w, vm::MediaId media);
// The open project is replaced (and at start): a new editor session begins,
// the clipboard is emptied, a fresh media epoch begins, and the media caches of the UI and the strip
// worker are dropped, since the next project's media ids can name other files.
void forget_session(WorkerState& w);
void handle_import(WorkerState& w, const WorkerCommand::Import& c);
void handle_open(WorkerState& w, const WorkerCommand::Open& c);
void handle_save(WorkerState& w, const WorkerCommand::Save& c);
void handle_new_session(WorkerState& w, const WorkerCommand::NewSession& c);
void handle_relink(WorkerState& w, const WorkerCommand::Relink& c);
// Why an export may not write to `destination`: no path, or a media file of
// the project (it would be overwritten while it is read). Nothing when it may.
std::optional<std::string> export_destination_error(const vm::Project& project,
                                                    const std::filesystem::path& destination);
// While an export runs, a record in the folder "exports" of the data folder
// names the temporary file it writes, so that a start after the program was
// killed can remove the unfinished file the export left. This run's record:
std::filesystem::path export_record(const std::filesystem::path& data_dir);
// Removes the unfinished file that each export of a run that is gone left,
// then those runs' records. Only the file a record names is removed, and only
// when nobody holds it: never another file of a like name, nor one a running
// export still writes. A record of another form names nothing. Returns how
// many files went.
std::size_t remove_dead_export_files(const std::filesystem::path& data_dir);
// A relink (of one file or by folder) accepts a file only when it is the same
// kind of media as the missing one: the same streams (picture, video, audio).
// Its length may differ (relink_refusal asks that every clip still lies in
// it). Returns why `found` does not stand in for `missing`, or nothing when
// it does.
std::optional<std::string> relink_mismatch(const vm::MediaSource& missing, const vm::MediaSource& found);
// Why the file at `path` cannot stand in for the media's file, in the words
// both ways of relinking use ("Locate…" and "Locate folder"): it cannot be
// read, it lacks what the media's clips take from it, it is another kind
// of media (relink_mismatch), or it ends before what the clips read
// of it. Nothing when it can.
std::optional<std::string> relink_refusal(const vm::Project& project, vm::MediaId media,
                                          const std::filesystem::path& path);
// Looks at the media files again (Engine::check_media); the pictures the
// media workers made of a file that is another one now, or that the project
// no longer draws from, are dropped and asked for again only from a file it
// draws from; the preview is owed a frame (WorkerState::picture_changed).
// True when what is missing changed, or a media took its file's new length.
bool look_at_media_files(WorkerState& w);
// look_at_media_files, and the projection published when what is missing changed.
void handle_check_media(WorkerState& w);
void handle_relink_folder(WorkerState& w, const WorkerCommand::RelinkFolder& c);
void handle_delete_media(WorkerState& w, const WorkerCommand::DeleteMedia& c);
void handle_autosave(WorkerState& w);
void handle_restore_autosave(WorkerState& w, const WorkerCommand::RestoreAutosave& c);

// ---- history, assistant, canvas, markers, flags ----

void handle_history_step(WorkerState& w, bool redo);
ReplayResult handle_apply_agent_plan(WorkerState& w, std::vector<ReplayStep> steps);
// Undoes the last applied plan's step while it is the newest undo entry;
// otherwise refuses with the reason and changes nothing.
ReplayResult handle_undo_agent_plan(WorkerState& w);
// Whether the last applied plan can still be undone (it may need later edits
// undone first): its step is in the open project's undo history.
bool agent_plan_undoable(const WorkerState& w);
void handle_set_canvas(WorkerState& w, const WorkerCommand::SetCanvas& c);
void handle_add_marker(WorkerState& w, const WorkerCommand::AddMarker& c);
void handle_remove_marker(WorkerState& w, const WorkerCommand::RemoveMarker& c);
void handle_set_track_flag(WorkerState& w, const WorkerCommand::SetTrackFlag& c);

// ---- export ----

void handle_export(WorkerState& w, const WorkerCommand::Export& c);

// The export job's progress callback: false once cancelled; posts the first
// call, the last (done == total) and at most one other per 100 ms.
class ExportProgress {
 public:
  using Clock = std::chrono::steady_clock;
  ExportProgress(std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<UiPort> ui,
                 std::function<Clock::time_point()> now = &Clock::now);
  bool operator()(std::uint64_t done, std::uint64_t total);

 private:
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<UiPort> ui_;
  std::function<Clock::time_point()> now_;
  bool posted_once_ = false;
  Clock::time_point last_;
};

}  // namespace vantrel_ui::preview_worker
