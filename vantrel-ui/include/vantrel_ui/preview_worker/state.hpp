#pragma once
// The preview worker's state: what its handlers (one header per feature,
// beside their sources in src/preview_worker/) read and change.
//
// Threads: everything here runs on the preview worker thread, which owns the
// engine, the clipboard, the session switches and the autosave record; nothing
// is locked. The export slot's two flags are the only state shared with
// another thread (the export job), and they are atomics.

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
#include "vantrel_ui/autosave/autosave.hpp"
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

// A copied clip: all of it, so that its copies play, look and sound as it
// did (speed, keyframes, effects, sound, style).
struct ClipboardEntry {
  vm::Clip clip;
  vm::TrackId track;
  std::int64_t length = 0;
  std::int64_t offset = 0;  // start minus the block's origin
  vm::TrackKind kind = vm::TrackKind::Video;
  // The file a media clip reads, as the pool held it at the copy: a paste
  // into another project finds it there or brings it into that pool.
  std::optional<vm::MediaSource> media{};
  // The transition from this clip into another clip copied with it (its
  // length in ticks of the clip's rate): the copies come with it.
  std::optional<vm::Transition> fade{};
};

struct ClipboardBlock {
  std::int64_t origin = 0;
  std::vector<ClipboardEntry> entries;  // by start; equal starts keep the selection's order
};

// The slot the worker last wrote completely and the engine revision it holds.
struct AutosaveRecord {
  std::optional<std::filesystem::path> slot;
  std::uint64_t revision = 0;
  // The slot's files as written; an autosave of an unchanged revision is
  // skipped only while they are still these.
  std::optional<autosave::SlotStamp> stamp;
  // What the user was told when autosaves began to fail, until one is
  // written again; it outlives the slot (a new or opened project).
  std::optional<std::string> failing;
  // The revision whose unsaved work the user chose to lose: no autosave
  // writes it, and what this run wrote of it is gone.
  std::optional<std::uint64_t> let_go;
  // The revision the user left at a close with its work kept: the project
  // that replaces it sets that work's slot aside for the next start.
  std::optional<std::uint64_t> kept_left;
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
  // What the user was told when the recent list could not be written, until
  // it is written again.
  std::optional<std::string> recent_failing{};

  // The timeline rate every command tick is read at, taken afresh each time.
  vm::Rational rate() const { return engine.project().timeline.frame_rate; }
  vm::RationalTime at(std::int64_t tick) const { return vm::RationalTime{tick, rate()}; }
  // The port, after any owed projection has been posted.
  UiPort& ui();
};

}  // namespace vantrel_ui::preview_worker
