#include <set>
#include <system_error>
#include <utility>

#include "vantrel_common/log.hpp"
#include "publish.hpp"
#include "project_files.hpp"
#include "session_edits.hpp"
#include "vantrel_ui/projection/generator_previews.hpp"
#include "vantrel_ui/recent/recent.hpp"

namespace vantrel_ui::preview_worker {

namespace fs = std::filesystem;

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";

void log_post(const PostError& e, const char* what) {
  if (e) VLOG_ERROR(kTarget, std::string(what) + *e);
}

}  // namespace

std::vector<audio::AudioMixClip> build_audio_mix(const vm::Project& project,
                                                 const ve::media_check::MediaFaults& faults) {
  // A media whose sound is lost is not heard: its file may still hold sound
  // (another take of that name, a shortened render), but not the sound its
  // clips were cut to. One that lost only its picture still is.
  return vantrel_audio::plan_sound(project, ve::media_check::sound_lost(faults)).clips;
}

ProjectProjection build_projection(ve::Engine& engine) {
  ProjectProjection p;
  p.project = engine.project();
  if (const auto& path = engine.project_path()) {
    p.path = path->string();
    p.title = path->stem().string();
    p.has_path = true;
  }
  std::vector<projection::GeneratorEntry> generators;
  for (vm::TrackId id : p.project.timeline.order) {
    const vm::Track* track = p.project.timeline.track(id);
    if (!track) continue;
    for (const vm::Clip* clip : track->sorted_clips()) {
      if (const auto* g = clip->content.generated()) generators.push_back({clip->id, g->generator});
    }
  }
  projection::GeneratorPreviewMap sizes;
  projection::generator_previews(std::move(generators), engine, sizes);
  p.generator_sizes.insert(sizes.begin(), sizes.end());
  // A file gone, or one that no longer holds what its clips take from it
  // (shortened, or replaced by another kind of file), is missing media: its
  // tile says so and the relink dialog offers it.
  for (const auto& [id, fault] : engine.media_faults()) {
    p.missing_media.insert(id);
    if (!fault.gone) p.missing_why.emplace(id, fault.why);
  }
  p.can_undo = engine.history().undo_len() > 0;
  p.can_redo = engine.history().redo_len() > 0;
  p.dirty = engine.revision() != engine.saved_revision();
  p.revision = engine.revision();
  return p;
}

namespace {
void publish_now(WorkerState& w) {
  w.projection_owed = false;
  UiPort& ui = *w.ctx.ui;
  // Every projection says which media are missing as their files are now,
  // and the mix leaves them out as the picture does.
  (void)look_at_media_files(w);
  ui.set_mix(build_audio_mix(w.engine.project(), w.engine.media_faults()), w.engine.project().timeline.frame_rate);
  ProjectProjection built = build_projection(w.engine);
  built.new_session = std::exchange(w.session_replaced, false);
  built.commands_done = w.commands_done;
  built.session = w.session;
  built.plan_undoable = agent_plan_undoable(w);
  auto projection = std::make_shared<const ProjectProjection>(std::move(built));
  log_post(ui.publish_projection(std::move(projection)), "failed to publish project projection to UI: ");
}
}  // namespace

UiPort& WorkerState::ui() {
  if (projection_owed) publish_now(*this);
  return *ctx.ui;
}

void publish_projection(WorkerState& w) {
  // The command being handled has made its change.
  if (w.running_command != 0) w.commands_done = w.running_command;
  ++w.projections;
  if (w.coalesce_projections) {
    w.projection_owed = true;
    return;
  }
  publish_now(w);
}

void flush_projection(WorkerState& w) {
  if (w.projection_owed) publish_now(w);
}

void deliver_preview_frame(ve::Engine& engine, vm::Rational rate, UiPort& ui, std::int64_t tick) {
  const auto [box_w, box_h] = ui.preview_box();
  auto frame = engine.preview_frame(vm::RationalTime{tick, rate}, box_w, box_h);
  if (!frame) {
    VLOG_ERROR(kTarget, "preview frame failed: " + frame.error().to_string(), {"tick", tick});
    return;
  }
  PreviewFrame out{std::move(frame->pixels), frame->width, frame->height, tick};
  log_post(ui.show_preview_frame(std::move(out)), "failed to deliver preview frame to UI: ");
}

void publish_session_error(UiPort& ui, std::string message) {
  log_post(ui.publish_session_error(std::move(message)), "failed to publish session error: ");
}

void bump_session_epoch(UiPort& ui) { log_post(ui.bump_session_epoch(), "failed to bump session epoch: "); }

void publish_opening(UiPort& ui, std::optional<std::string> title) {
  log_post(ui.publish_opening(std::move(title)), "failed to publish the opening project: ");
}

namespace {

// The recent list could not be written: said once, naming what is in the
// way, until it is written again (the log says every attempt).
void recent_written(WorkerState& w, std::optional<std::string> unwritten) {
  if (!unwritten) {
    if (w.recent_failing) (void)w.ui().withdraw_notice(*std::exchange(w.recent_failing, std::nullopt));
    return;
  }
  if (w.recent_failing) return;
  std::string text = "The list of recent projects couldn't be written: " + *unwritten +
                     ". Until it can, the next start does not list the projects saved or opened now.";
  log_post(w.ui().publish_notice(text), "failed to publish a notice: ");
  w.recent_failing = std::move(text);
}

}  // namespace

void publish_recent_projects(WorkerState& w, const fs::path& path) {
  std::optional<std::string> unwritten;
  auto list = recent::push_recent(w.ctx.data_dir / "recent.json", path, &unwritten);
  recent_written(w, std::move(unwritten));
  if (!list) {
    VLOG_WARN(kTarget, list.error());
    return;
  }
  log_post(w.ui().publish_recent_projects(std::move(list).value()), "failed to publish recent projects: ");
}

void forget_recent_project(WorkerState& w, const fs::path& path) {
  std::optional<std::string> unwritten;
  auto list = recent::forget_recent(w.ctx.data_dir / "recent.json", path, &unwritten);
  recent_written(w, std::move(unwritten));
  log_post(w.ui().publish_recent_projects(std::move(list)), "failed to publish recent projects: ");
}

void notify_save_completed(UiPort& ui, bool success) {
  log_post(ui.notify_save_completed(success), "failed to notify save completion: ");
}

void ask_replace_changed_file(UiPort& ui, std::optional<fs::path> elsewhere) {
  log_post(ui.ask_replace_changed_file(std::move(elsewhere)), "failed to ask about the changed project file: ");
}

bool holds_unsaved_work(WorkerState& w, bool if_saved) {
  if (!if_saved || !w.engine.has_unsaved_changes()) return false;
  VLOG_INFO(kTarget, "project kept: it changed after the replacement was asked for");
  // The window sees those changes before it asks about them.
  log_post(w.ui().ask_about_unsaved_changes(), "failed to ask about the unsaved changes: ");
  return true;
}

void publish_export_state(UiPort& ui, ExportStatus status) {
  log_post(ui.publish_export_state(std::move(status)), "failed to publish export state to UI: ");
}

}  // namespace vantrel_ui::preview_worker
