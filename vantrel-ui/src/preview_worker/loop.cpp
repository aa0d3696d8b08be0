#include <chrono>
#include <cmath>
#include "dispatch.hpp"
#include "publish.hpp"
#include "transform.hpp"
#include "project_files.hpp"
#include <system_error>

#include <utility>

#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";
using vantrel_common::Receiver;
using vantrel_common::RecvError;

// Takes the next queued command the target admits without blocking; nothing
// when the queue is empty or closed.
std::optional<WorkerCommand> try_take(Receiver<WorkerCommand>& rx, LoopTarget& t) {
  for (;;) {
    auto r = rx.try_recv();
    auto* c = std::get_if<WorkerCommand>(&r);
    if (!c) return std::nullopt;
    if (t.admit(*c)) return std::move(*c);
  }
}

std::int64_t add_ticks(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return INT64_MAX;
  return r;
}

void render_ahead(Receiver<WorkerCommand>& rx, LoopTarget& t, std::int64_t frame_tick) {
  const std::int64_t duration = t.timeline_duration();
  for (std::int64_t k = 1; k <= 4; ++k) {
    const std::int64_t tick = add_ticks(frame_tick, k);
    if (tick >= duration) return;
    if (rx.pending() > 0) return;
    t.render_still(tick);
  }
}

void frame_drain(Receiver<WorkerCommand>& rx, LoopTarget& t, std::int64_t& frame_tick) {
  while (auto next = try_take(rx, t)) {
    if (next->is<WorkerCommand::RequestFrame>()) {
      frame_tick = next->as<WorkerCommand::RequestFrame>().tick;
    } else if (next->is<WorkerCommand::PreviewTransform>()) {
      frame_tick = next->as<WorkerCommand::PreviewTransform>().tick;
      t.apply_transform_override(next->as<WorkerCommand::PreviewTransform>());
    } else {
      t.dispatch(std::move(*next));
    }
  }
  t.render_frame(frame_tick);
  render_ahead(rx, t, frame_tick);
}

std::int64_t tick_of_override(const WorkerCommand& c) {
  if (c.is<WorkerCommand::PreviewTransform>()) return c.as<WorkerCommand::PreviewTransform>().tick;
  if (c.is<WorkerCommand::PreviewShapeSize>()) return c.as<WorkerCommand::PreviewShapeSize>().tick;
  return c.as<WorkerCommand::PreviewGenerator>().tick;
}

void apply_override(LoopTarget& t, const WorkerCommand& c) {
  if (c.is<WorkerCommand::PreviewTransform>()) {
    t.apply_transform_override(c.as<WorkerCommand::PreviewTransform>());
  } else if (c.is<WorkerCommand::PreviewShapeSize>()) {
    t.apply_shape_override(c.as<WorkerCommand::PreviewShapeSize>());
  } else {
    t.apply_generator_override(c.as<WorkerCommand::PreviewGenerator>());
  }
}

void override_drain(Receiver<WorkerCommand>& rx, LoopTarget& t, std::int64_t& frame_tick, WorkerCommand first) {
  const std::size_t kind = first.index();
  frame_tick = tick_of_override(first);
  std::optional<WorkerCommand> pending = std::move(first);
  while (auto next = try_take(rx, t)) {
    if (next->is<WorkerCommand::RequestFrame>()) {
      frame_tick = next->as<WorkerCommand::RequestFrame>().tick;
    } else if (next->index() == kind) {
      frame_tick = tick_of_override(*next);
      pending = std::move(*next);  // the earlier one is never applied
    } else if (next->is<WorkerCommand::PreviewTransform>()) {
      frame_tick = next->as<WorkerCommand::PreviewTransform>().tick;
      t.apply_transform_override(next->as<WorkerCommand::PreviewTransform>());
    } else {
      if (pending) {
        apply_override(t, *pending);
        pending.reset();
      }
      t.dispatch(std::move(*next));
    }
  }
  if (pending) apply_override(t, *pending);
  t.render_frame(frame_tick);
}
}  // namespace

void run_loop(Receiver<WorkerCommand>& commands, LoopTarget& target) {
  std::int64_t frame_tick = 0;
  bool frame_owed = false;
  // No frame is drawn unasked before the window has asked for one.
  bool frame_shown = false;
  for (;;) {
    if (commands.pending() == 0) {
      // A frame owed by the edits just handled shows their sum; a command
      // that is already waiting would only make it stale.
      if (frame_owed) target.render_frame(frame_tick);
      frame_owed = false;
      target.idle();
      // The projection just posted looked at the media files, and one that
      // turned missing (or back) must not keep its old picture on screen.
      if (target.take_picture_changed() && frame_shown) target.render_frame(frame_tick);
    }
    auto received = commands.recv();
    if (!received) break;
    WorkerCommand& c = *received;
    if (!target.admit(c)) continue;
    if (c.is<WorkerCommand::RequestFrame>()) {
      frame_tick = c.as<WorkerCommand::RequestFrame>().tick;
      frame_drain(commands, target, frame_tick);
      frame_owed = false;
      frame_shown = true;
    } else if (c.is<WorkerCommand::PreviewTransform>() || c.is<WorkerCommand::PreviewShapeSize>() ||
               c.is<WorkerCommand::PreviewGenerator>()) {
      override_drain(commands, target, frame_tick, std::move(c));
      frame_owed = false;
      frame_shown = true;
    } else {
      const bool renders = renders_after(c);
      target.dispatch(std::move(c));
      // Whichever command's look at the media files found a change.
      const bool changed = target.take_picture_changed();
      if (renders || (changed && frame_shown)) frame_owed = true;
    }
  }
}

// ---- the engine target ----

bool EngineTarget::admit(WorkerCommand& command) { return preview_worker::admit(w_, command); }

void EngineTarget::dispatch(WorkerCommand command) { preview_worker::dispatch(w_, std::move(command)); }

void EngineTarget::apply_transform_override(const WorkerCommand::PreviewTransform& c) {
  set_transform_preview(w_.engine, c.clip_id, c.transform);
}

void EngineTarget::apply_shape_override(const WorkerCommand::PreviewShapeSize& c) {
  if (auto content = shape_content_with_size(w_.engine, c.clip_id, c.width, c.height)) {
    set_generator_preview(w_.engine, c.clip_id, std::move(*content));
  }
}

void EngineTarget::apply_generator_override(const WorkerCommand::PreviewGenerator& c) {
  set_generator_preview(w_.engine, c.clip_id, c.content);
}

void EngineTarget::render_frame(std::int64_t tick) {
  // A frame that would reach the screen after its sound is not drawn (nor its
  // pictures decoded): the next one asked for is.
  if (!w_.ui().frame_worth_drawing(tick, draw_us_)) {
    VLOG_DEBUG(kTarget, "preview frame skipped: it would be late", {"tick", tick}, {"draw_us", draw_us_});
    return;
  }
  // The frame drawn now shows the files as last looked at.
  w_.picture_changed = false;
  const auto t0 = std::chrono::steady_clock::now();
  deliver_preview_frame(w_.engine, w_.rate(), w_.ui(), tick);
  const auto took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  // Frames drawn one after another cost much the same; the first of a
  // project (its decoders opened, its textures made) is not counted.
  if (std::exchange(first_drawn_, true)) draw_us_ += (took - draw_us_) / 4;
  // A layer drawn as missing because its picture could not be read: its file
  // may have changed under the project, and its tile says so once it has.
  if (!w_.engine.unreadable_media().empty() && look_at_media_files(w_)) publish_projection(w_);
}

void EngineTarget::render_still(std::int64_t tick) {
  // Nor is a picture decoded ahead once its sound has gone by.
  if (!w_.ui().frame_worth_drawing(tick, draw_us_)) return;
  (void)w_.engine.prefetch_frame(w_.at(tick));
}

std::int64_t EngineTarget::timeline_duration() { return w_.engine.project().timeline.duration().value; }

void EngineTarget::idle() { flush_projection(w_); }

bool EngineTarget::take_picture_changed() { return std::exchange(w_.picture_changed, false); }

// ---- the thread ----

namespace {
using ReadyMessage = vantrel_common::Result<WorkerReady, std::string>;

std::optional<std::string> run(WorkerConfig config, ExportSlot export_slot,
                               std::shared_ptr<std::atomic<std::uint64_t>> open_session,
                               Receiver<WorkerCommand> commands, vantrel_common::Sender<ReadyMessage> ready) {
  auto made = config.make_engine ? config.make_engine(config.engine) : ve::Engine::create(config.engine);
  if (!made) {
    // The start waits for this answer: it says why, rather than only that
    // the worker is gone.
    std::string error = made.error().to_string();
    (void)ready.send(ReadyMessage(vantrel_common::Err{error}));
    return error;
  }
  ve::Engine engine = std::move(made).value();

  WorkerReady report{engine.project().timeline.duration().value, engine.project().timeline.frame_rate};
  VLOG_DEBUG(kTarget, "preview worker ready (empty project)", {"duration_ticks", report.duration_ticks},
             {"tl_rate", report.rate_text()});
  if (!ready.send(ReadyMessage(report))) return std::string("sending on a disconnected channel");
  { auto gone = std::move(ready); }

  WorkerContext ctx{std::move(config.ui),       std::move(config.thumbnails), std::move(config.strips),
                    std::move(config.data_dir), std::move(export_slot),    std::move(open_session)};
  WorkerState state{engine, ctx, std::nullopt, SessionFlags{}, AutosaveRecord{}};
  state.coalesce_projections = true;
  // The UI learns this worker's media epoch before any thumbnail is asked for.
  forget_session(state);
  publish_projection(state);
  EngineTarget target(state);
  run_loop(commands, target);
  return std::nullopt;
}
}  // namespace

vantrel_common::Result<PreviewWorker, std::string> PreviewWorker::spawn(WorkerConfig config) {
  auto [tx, rx] = vantrel_common::make_channel<WorkerCommand>(0);
  auto [ready_tx, ready_rx] = vantrel_common::make_channel<ReadyMessage>(1);
  PreviewWorker worker;
  try {
    worker.thread_ = std::make_unique<std::thread>(vantrel_common::spawn_named(
        "vantrel-preview",
        [config = std::move(config), slot = worker.export_slot_, session = worker.open_session_, rx = std::move(rx),
         ready_tx = std::move(ready_tx)]() mutable {
          if (auto e = run(std::move(config), std::move(slot), std::move(session), std::move(rx),
                           std::move(ready_tx))) {
            VLOG_ERROR(kTarget, "preview worker exited: " + *e);
          }
        }));
  } catch (const std::system_error& e) {
    return vantrel_common::Err(std::string(e.what()));
  }
  auto reply = ready_rx.recv();
  if (!reply || !reply->ok()) {
    worker.thread_->detach();
    worker.thread_.reset();
    if (!reply) return vantrel_common::Err(std::string("receiving on an empty and disconnected channel"));
    return vantrel_common::Err(reply->error());
  }
  worker.ready_ = reply->value();
  worker.export_slot_.worker->open(tx);
  worker.sender_ = std::move(tx);
  return worker;
}

PreviewWorker::~PreviewWorker() {
  // The export job reports through what the process is about to free: ended
  // here, it also removes its unfinished file before the process goes.
  if (thread_ && !end_export(std::chrono::seconds(10))) {
    VLOG_WARN(kTarget, "the export did not end in time; waiting for it to stop");
  }
  shutdown();
}

bool PreviewWorker::end_export(std::chrono::milliseconds within) {
  if (!export_slot_.running || !export_slot_.running->load()) return true;
  export_slot_.cancel->store(true);
  const auto until = std::chrono::steady_clock::now() + within;
  while (export_slot_.running->load()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void PreviewWorker::shutdown() {
  if (export_slot_.worker) export_slot_.worker->close();
  // No sender is heard from any more, whoever holds one (a handler, the
  // assistant): what is queued still runs, the close flow's last autosave
  // among it, and the thread then ends.
  if (sender_) sender_->close();
  sender_.reset();
  if (thread_ && thread_->joinable()) thread_->join();
  thread_.reset();
  // An export still running reports through the port: it is waited for too.
  if (export_slot_.thread) export_slot_.thread->join_all();
}

// ---- assistant round trips ----

namespace {

// Sends the command `make` builds around the sending side of a reply channel,
// made for `session`, and waits for the worker's one answer; nothing when the
// worker has ended or dropped the reply.
template <class Reply, class Make>
std::optional<Reply> round_trip(const vantrel_common::Sender<WorkerCommand>& sender,
                                std::optional<std::uint64_t> session, Make make) {
  auto [tx, rx] = vantrel_common::make_channel<Reply>(1);
  WorkerCommand command = make(std::move(tx));
  command.session = session;
  vantrel_common::Sender<WorkerCommand> s = sender;
  if (!s.send(std::move(command))) return std::nullopt;
  return rx.recv();
}

ReplayOutcome replay_outcome(const std::optional<ReplayResult>& reply) {
  if (!reply) return {};
  if (reply->ok()) return {ReplayOutcomeKind::Applied, {}};
  return {ReplayOutcomeKind::Failed, reply->error()};
}

ReplayOutcome replay_outcome(const std::optional<PlanReplayResult>& reply) {
  if (!reply) return {};
  if (reply->ok()) return {reply->value() ? ReplayOutcomeKind::Applied : ReplayOutcomeKind::Unchanged, {}};
  return {ReplayOutcomeKind::Failed, reply->error()};
}

}  // namespace

std::optional<vantrel_ai::worker::SessionCopy> snapshot_session(const vantrel_common::Sender<WorkerCommand>& sender,
                                                                 std::optional<std::uint64_t> session) {
  return round_trip<vantrel_ai::worker::SessionCopy>(sender, session,
                                                    [](auto tx) { return WorkerCommand::SnapshotProject{std::move(tx)}; });
}

std::optional<vm::Project> snapshot_project(const vantrel_common::Sender<WorkerCommand>& sender,
                                            std::optional<std::uint64_t> session) {
  auto copy = snapshot_session(sender, session);
  if (!copy) return std::nullopt;
  return std::move(copy->project);
}

ReplayOutcome apply_agent_plan(const vantrel_common::Sender<WorkerCommand>& sender, std::vector<ReplayStep> steps,
                               std::optional<std::uint64_t> session) {
  return replay_outcome(round_trip<PlanReplayResult>(sender, session, [&steps](auto tx) {
    return WorkerCommand::ApplyAgentPlan{std::move(steps), std::move(tx)};
  }));
}

ReplayOutcome undo_agent_plan(const vantrel_common::Sender<WorkerCommand>& sender) {
  return replay_outcome(round_trip<ReplayResult>(sender, std::nullopt,
                                                 [](auto tx) { return WorkerCommand::UndoAgentPlan{std::move(tx)}; }));
}

std::optional<vantrel_ai::worker::SessionCopy> AgentSession::snapshot_project(vantrel_ai::worker::EditorSession session) {
  return snapshot_session(sender_, session);
}

std::optional<vm::NextIds> AgentSession::lend_ids(const vm::NextIds& at_least,
                                                   vantrel_ai::worker::EditorSession session) {
  return round_trip<vm::NextIds>(sender_, session,
                                 [&at_least](auto tx) { return WorkerCommand::LendAgentIds{at_least, std::move(tx)}; });
}

void AgentSession::settle_ids(const vm::NextIds& lent, const vm::NextIds& after,
                              vantrel_ai::worker::EditorSession session) {
  vantrel_common::Sender<WorkerCommand> s = sender_;
  WorkerCommand command = WorkerCommand::SettleAgentIds{lent, after};
  command.session = session;
  (void)s.send(std::move(command));
}

std::optional<vantrel_ai::worker::PlanAnswer> AgentSession::apply_agent_plan(
    std::vector<vantrel_ai::validate::AppliedCommand> plan, vantrel_ai::worker::EditorSession session) {
  using vantrel_ai::worker::PlanAnswer;
  auto outcome = preview_worker::apply_agent_plan(sender_, std::move(plan), session);
  switch (outcome.kind) {
    case ReplayOutcomeKind::Applied: return PlanAnswer{true};
    case ReplayOutcomeKind::Unchanged: return PlanAnswer{false};
    case ReplayOutcomeKind::Failed: return PlanAnswer(vantrel_common::Err(outcome.message));
    case ReplayOutcomeKind::NoReply: break;
  }
  return std::nullopt;
}

bool AgentSession::replaced(vantrel_ai::worker::EditorSession session) {
  return session && open_session_ && *session != open_session_->load();
}

std::optional<vantrel_common::Result<void, std::string>> AgentSession::undo_agent_plan() {
  auto outcome = preview_worker::undo_agent_plan(sender_);
  switch (outcome.kind) {
    case ReplayOutcomeKind::Applied:
    case ReplayOutcomeKind::Unchanged: return vantrel_common::Result<void, std::string>{};
    case ReplayOutcomeKind::Failed: return vantrel_common::Result<void, std::string>(vantrel_common::Err(outcome.message));
    case ReplayOutcomeKind::NoReply: break;
  }
  return std::nullopt;
}

}  // namespace vantrel_ui::preview_worker
