#pragma once
// The preview worker: the one thread ("vantrel-preview") that owns the
// editing engine. Every editor command reaches it over one unbounded channel;
// it answers only through the UiPort (projection, frames, statuses, messages).
//
// Threads:
// - PreviewWorker::spawn is called once, on the UI thread, and blocks until
//   the worker reports ready (or failed to start).
// - sender() clones are used from any thread (UI thread, native-dialog
//   threads, the assistant's worker); sending never blocks.
// - snapshot_project and apply_agent_plan block the calling thread until the
//   worker answers: call them from the assistant's worker, never from the UI
//   thread.
// - The worker thread ends when every sender is gone and the queue is empty.
//   shutdown() ends the channel for every clone at once (their sends fail
//   from then on), lets the worker run what is queued, and joins it and a
//   running export job; the destructor first cancels an export still running
//   (it removes its unfinished file), then shuts down.
//
// The loop: every command it takes passes the target's `admit` first (one of
// a replaced editor session is dropped there). A frame request, a live
// transform override, a live shape-size
// override or a live generator override starts a drain that takes every
// queued command without blocking. Frame requests and overrides of the kind
// drained fold into one (the latest wins), a transform override met in
// another drain is applied at once, every other command is dispatched in
// arrival order; the drain ends with exactly one frame at the last requested
// tick. A frame drain is then followed by a render-ahead of up to 4 stills that
// stops at the end of the timeline and gives way to any queued command. Any
// other command is dispatched alone; when renders_after(command) holds it owes
// one frame at the last requested tick, rendered as soon as the queue is empty
// (so a burst of edits renders once, after its last edit).
//
// Start-up of the Qt side: build a UiPort implementation, start the thumbnail
// and strip workers, then PreviewWorker::spawn({engine options, port, their
// senders, app data dir}); keep the PreviewWorker for the session and hand
// sender() clones to every callback handler. At exit call shutdown() (or
// destroy the handle) before what the port reaches is freed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vantrel_ai/worker.hpp"
#include "vantrel_common/channel.hpp"
#include "vantrel_common/result.hpp"
#include "vantrel_engine/engine.hpp"
#include "vantrel_ui/preview_worker/commands.hpp"
#include "vantrel_ui/preview_worker/state.hpp"
#include "vantrel_ui/preview_worker/port.hpp"

namespace vantrel_ui::preview_worker {

// What the worker loop needs of its owner of the engine; the real one wraps the
// engine and the handlers, tests give a recording one.
class LoopTarget {
 public:
  virtual ~LoopTarget() = default;
  // Whether the loop acts on a command it took (it drops one refused here).
  virtual bool admit(WorkerCommand& command) {
    (void)command;
    return true;
  }
  virtual void dispatch(WorkerCommand command) = 0;
  virtual void apply_transform_override(const WorkerCommand::PreviewTransform& c) = 0;
  virtual void apply_shape_override(const WorkerCommand::PreviewShapeSize& c) = 0;
  virtual void apply_generator_override(const WorkerCommand::PreviewGenerator& c) = 0;
  virtual void render_frame(std::int64_t tick) = 0;
  virtual void render_still(std::int64_t tick) = 0;
  // The timeline's end tick, read afresh.
  virtual std::int64_t timeline_duration() = 0;
  // The queue is empty and the loop is about to wait.
  virtual void idle() {}
  // Whether a look at the media files since the last frame drawn found one
  // changed, so the frame on screen may be stale; asking clears it.
  virtual bool take_picture_changed() { return false; }
};

// Runs the loop until every sender is gone and the queue is drained.
void run_loop(vantrel_common::Receiver<WorkerCommand>& commands, LoopTarget& target);

// The real target: the engine, the worker state and the handlers.
class EngineTarget final : public LoopTarget {
 public:
  explicit EngineTarget(WorkerState& state) : w_(state) {}
  bool admit(WorkerCommand& command) override;
  void dispatch(WorkerCommand command) override;
  void apply_transform_override(const WorkerCommand::PreviewTransform& c) override;
  void apply_shape_override(const WorkerCommand::PreviewShapeSize& c) override;
  void apply_generator_override(const WorkerCommand::PreviewGenerator& c) override;
  void render_frame(std::int64_t tick) override;
  void render_still(std::int64_t tick) override;
  std::int64_t timeline_duration() override;
  void idle() override;
  bool take_picture_changed() override;

 private:
  WorkerState& w_;
  // How long a preview frame has been taking to draw (us), learnt as drawn.
  std::int64_t draw_us_ = 20'000;
  bool first_drawn_ = false;
};

struct WorkerReady {
  std::int64_t duration_ticks = 0;
  vm::Rational tl_rate;
  // The rate as the log fields give it, e.g. "24/1".
  std::string rate_text() const { return std::to_string(tl_rate.num) + "/" + std::to_string(tl_rate.den); }
};

struct WorkerConfig {
  ve::EngineOptions engine;
  std::shared_ptr<UiPort> ui;
  std::optional<vantrel_common::Sender<thumbnails::ThumbnailRequest>> thumbnails;
  std::optional<vantrel_common::Sender<strips::StripRequest>> strips;
  std::filesystem::path data_dir;
  // How the engine is made; Engine::create (with GPU and media) when unset.
  std::function<ve::EngineResult<ve::Engine>(ve::EngineOptions)> make_engine;
};

class PreviewWorker {
 public:
  // Starts the thread and waits for its ready report; the error text when the
  // engine could not be made or the thread could not start.
  static vantrel_common::Result<PreviewWorker, std::string> spawn(WorkerConfig config);

  PreviewWorker(PreviewWorker&&) noexcept = default;
  PreviewWorker& operator=(PreviewWorker&&) noexcept = default;
  ~PreviewWorker();

  const WorkerReady& ready() const { return ready_; }
  // The worker's editor session, as it stands (WorkerState::session).
  std::shared_ptr<const std::atomic<std::uint64_t>> open_session() const { return open_session_; }
  vantrel_common::Sender<WorkerCommand> sender() const { return *sender_; }
  // False when the worker has ended.
  bool send(WorkerCommand command) const {
    if (!sender_) return false;
    vantrel_common::Sender<WorkerCommand> s = *sender_;
    return s.send(std::move(command));
  }
  // Ends the channel for every sender, lets the worker run what is queued and
  // waits for its thread and for an export job still running.
  void shutdown();
  // Cancels the running export, if any, and waits up to `within` for its job
  // to end (its unfinished file is then removed); true when none runs now.
  bool end_export(std::chrono::milliseconds within);

 private:
  PreviewWorker() = default;
  // Shared with the worker, whose export jobs hold clones of the flags.
  ExportSlot export_slot_;
  std::shared_ptr<std::atomic<std::uint64_t>> open_session_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<vantrel_common::Sender<WorkerCommand>> sender_;
  std::unique_ptr<std::thread> thread_;
  WorkerReady ready_;
};

// The assistant's round trips; each blocks the calling thread until the worker
// answers and give nothing when it has ended or dropped the reply.
// Each is made for the editor session `session` (none: any): refused once
// another project has replaced that one.
std::optional<vm::Project> snapshot_project(const vantrel_common::Sender<WorkerCommand>& sender,
                                            std::optional<std::uint64_t> session = std::nullopt);
// The project with the switches its edits follow.
std::optional<vantrel_ai::worker::SessionCopy> snapshot_session(const vantrel_common::Sender<WorkerCommand>& sender,
                                                                 std::optional<std::uint64_t> session = std::nullopt);
// Unchanged: a plan found the project already as it makes it (no undo step).
enum class ReplayOutcomeKind { Applied, Unchanged, Failed, NoReply };
struct ReplayOutcome {
  ReplayOutcomeKind kind = ReplayOutcomeKind::NoReply;
  std::string message;
};
ReplayOutcome apply_agent_plan(const vantrel_common::Sender<WorkerCommand>& sender, std::vector<ReplayStep> steps,
                               std::optional<std::uint64_t> session = std::nullopt);
// The last applied plan's "Undo"; Applied when it was stepped back.
ReplayOutcome undo_agent_plan(const vantrel_common::Sender<WorkerCommand>& sender);

// The assistant worker's SessionPort over the preview worker's channel;
// `open_session` is the worker's (PreviewWorker::open_session).
class AgentSession final : public vantrel_ai::worker::SessionPort {
 public:
  AgentSession(vantrel_common::Sender<WorkerCommand> sender,
               std::shared_ptr<const std::atomic<std::uint64_t>> open_session = nullptr)
      : sender_(std::move(sender)), open_session_(std::move(open_session)) {}
  std::optional<vantrel_ai::worker::SessionCopy> snapshot_project(vantrel_ai::worker::EditorSession session) override;
  std::optional<vantrel_ai::worker::PlanAnswer> apply_agent_plan(std::vector<vantrel_ai::validate::AppliedCommand> plan,
                                                                 vantrel_ai::worker::EditorSession session) override;
  std::optional<vantrel_common::Result<void, std::string>> undo_agent_plan() override;
  bool replaced(vantrel_ai::worker::EditorSession session) override;
  std::optional<vm::NextIds> lend_ids(const vm::NextIds& at_least, vantrel_ai::worker::EditorSession session) override;
  void settle_ids(const vm::NextIds& lent, const vm::NextIds& after, vantrel_ai::worker::EditorSession session) override;

 private:
  vantrel_common::Sender<WorkerCommand> sender_;
  std::shared_ptr<const std::atomic<std::uint64_t>> open_session_;
};

}  // namespace vantrel_ui::preview_worker
