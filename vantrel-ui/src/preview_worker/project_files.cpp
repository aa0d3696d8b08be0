// Import, open, save, new session, relink, delete media, autosave and restore.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "vantrel_common/log.hpp"
#include "vantrel_engine/import.hpp"
#include "vantrel_engine/media_check.hpp"
#include "vantrel_models/persist.hpp"
#include "vantrel_ui/autosave/slots.hpp"
#include "dispatch.hpp"
#include "refusals.hpp"
#include "publish.hpp"
#include "project_files.hpp"

namespace vantrel_ui::preview_worker {

namespace fs = std::filesystem;

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";

ve::EngineResult<ve::ActionOutcome> apply_project(ve::Engine& engine, ve::ProjectAction action) {
  return engine.apply(ve::Action::Project{std::move(action)});
}

bool queryable(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  return !ec && fs::exists(path, ec);
}

void send_forget(WorkerState& w, std::optional<vm::MediaId> media) {
  if (w.ctx.strips) {
    (void)w.ctx.strips->try_send(strips::StripRequest{strips::StripRequest::Forget{media, w.media_epoch}});
  }
  if (auto e = w.ui().evict_media_caches(media, w.media_epoch)) {
    VLOG_ERROR(kTarget, "failed to evict media caches: " + *e);
  }
}


void announce_existing_media(WorkerState& w) {
  std::vector<vm::MediaId> ids;
  for (const auto& [id, media] : w.engine.project().media_iter()) {
    if (queryable(media.path)) ids.push_back(id);
  }
  for (vm::MediaId id : ids) announce_media(w, id);
}

// No file is at the path: nothing there, or a link whose file is gone (the
// recent list drops such a path at the next start too).
bool gone(const fs::path& path) {
  std::error_code ec;
  return fs::status(path, ec).type() == fs::file_type::not_found;
}

// Why a project file could not be read: a file that is not there is not an
// invalid one.
std::string read_failure(const fs::path& path, const ve::EngineError& error) {
  return gone(path) ? "file not found" : error.to_string();
}

// The hash of the project's file the open work was made from, kept beside
// its autosave so that a restore knows whether the file changed since.
std::optional<std::uint64_t> known_file(const ve::Engine& engine) {
  if (!engine.project_file()) return std::nullopt;
  return engine.project_file()->hash;
}

vm::MediaId relinked_media(const ve::ActionOutcome& o) { return o.as<ve::ActionOutcome::Relinked>().media; }

// Whether the project about to be replaced was closed with its unsaved
// work in the slot this run wrote: that work stays for the next start.
bool left_work_kept(const WorkerState& w) {
  return w.autosave.kept_left == w.engine.revision() && w.engine.has_unsaved_changes() && w.autosave.slot &&
         w.autosave.revision == w.engine.revision() && w.autosave.let_go != w.engine.revision();
}

// A new or opened project has replaced the one being left, which had no
// unsaved changes or whose changes the user chose to discard: the slot this
// run last wrote of them (the autosave sent just before the command wrote
// it) goes too, or a crash before the next autosave would offer the discarded
// work back as recovered. With `keep` the left project was closed with its
// work kept: the slot is set aside instead, out of reach of the new
// project's autosaves, which would write over it or remove it by its name.
void let_go_of_left_work(WorkerState& w, bool keep) {
  if (w.autosave.slot) {
    if (!keep) {
      autosave::remove_slot(*w.autosave.slot);
    } else if (auto aside = autosave::set_aside_slot(*w.autosave.slot)) {
      VLOG_INFO(kTarget, "the closed project's unsaved work is kept for the next start", {"slot", aside->string()});
    } else {
      VLOG_WARN(kTarget, "the closed project's autosave could not be set aside: " + aside.error(),
                {"slot", w.autosave.slot->string()});
    }
  }
  w.autosave.slot.reset();
  w.autosave.revision = 0;
  w.autosave.stamp.reset();
  w.autosave.kept_left.reset();
}

// The file a save to `target` would replace, when it is not the one the
// engine read or wrote there: the path was made a link to another file (by
// a sync tool, a script), whose content the save would lose.
std::optional<fs::path> leads_elsewhere(const ve::Engine& engine, const fs::path& target) {
  const auto& known = engine.project_file();
  if (!known || engine.project_path() != target) return std::nullopt;
  const fs::path now = vm::persist::stamp_of(target, 0).path;
  if (now == known->path) return std::nullopt;
  return now;
}

// Whether a save to `target` would write into the file the user agreed to
// replace: `asked`, or the file the engine read or wrote there when empty.
bool leads_to_asked(const ve::Engine& engine, const fs::path& target, const fs::path& asked) {
  if (!asked.empty()) return vm::persist::stamp_of(target, 0).path == asked;
  return !leads_elsewhere(engine, target);
}

// Epochs are never reused within the process, so no two workers (nor two
// projects of one) share one.
std::uint64_t next_media_epoch() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}
}  // namespace

void forget_session(WorkerState& w) {
  w.session_replaced = true;
  ++w.session;
  w.ctx.open_session->store(w.session);
  // The clipboard outlives the project: its clips carry their files, which
  // a paste brings into the next project's pool.
  w.media_epoch = next_media_epoch();
  send_forget(w, std::nullopt);
}

void announce_media(WorkerState& w, vm::MediaId media) {
  const vm::MediaSource* source = w.engine.project().media_source(media);
  if (!source) return;
  if (w.ctx.thumbnails) {
    (void)w.ctx.thumbnails->try_send(
        thumbnails::ThumbnailRequest{source->path, media, thumbnails::kind_of(*source), w.media_epoch});
  }
  if (w.ctx.strips) (void)w.ctx.strips->try_send(strips::StripRequest{strips::StripRequest::Register{media, source->path}});
}

void handle_import(WorkerState& w, const WorkerCommand::Import& c) {
  auto r = apply_project(w.engine, ve::ProjectAction::Import{c.path});
  if (!r) {
    VLOG_ERROR(kTarget, "import failed: " + r.error().to_string(), {"path", c.path.string()});
    // The user chose this file: say why nothing came of it.
    publish_session_error(w.ui(), "Couldn't import " + c.path.string() + ": " + r.error().to_string());
    return;
  }
  if (!r->is<ve::ActionOutcome::Imported>()) {
    VLOG_ERROR(kTarget, "unexpected import outcome: " + r->debug_string(), {"path", c.path.string()});
    return;
  }
  const vm::MediaId media = r->as<ve::ActionOutcome::Imported>().media;
  VLOG_INFO(kTarget, "imported media into pool", {"media", media.value}, {"path", c.path.string()},
            {"pool", w.engine.project().media.size()});
  announce_media(w, media);
  publish_projection(w);
}

void handle_open(WorkerState& w, const WorkerCommand::Open& c) {
  if (holds_unsaved_work(w, c.if_saved)) return;
  const bool keep = left_work_kept(w);
  publish_opening(w.ui(), c.path.stem().string());
  auto r = apply_project(w.engine, ve::ProjectAction::Load{c.path});
  if (!r) {
    const std::string why = read_failure(c.path, r.error());
    VLOG_ERROR(kTarget, "open failed: " + why, {"path", c.path.string()});
    publish_session_error(w.ui(), "Couldn't open " + c.path.string() + ": " + why);
    // A recent project is one that can be opened.
    if (gone(c.path)) forget_recent_project(w, c.path);
    publish_opening(w.ui(), std::nullopt);
    return;
  }
  if (!r->is<ve::ActionOutcome::Loaded>()) {
    VLOG_ERROR(kTarget, "unexpected open outcome: " + r->debug_string(), {"path", c.path.string()});
    publish_opening(w.ui(), std::nullopt);
    return;
  }
  VLOG_INFO(kTarget, "opened project", {"path", c.path.string()}, {"pool", w.engine.project().media.size()});
  let_go_of_left_work(w, keep);
  forget_session(w);
  announce_existing_media(w);
  publish_recent_projects(w, c.path);
  publish_projection(w);
  bump_session_epoch(w.ui());
}

void handle_save(WorkerState& w, const WorkerCommand::Save& c) {
  std::optional<fs::path> target = c.path ? c.path : w.engine.project_path();
  if (!target) {
    VLOG_ERROR(kTarget, "save requested with no target path and no current project path");
    notify_save_completed(w.ui(), false);
    return;
  }
  bool replace = c.replace_changed;
  if (replace && !leads_to_asked(w.engine, *target, c.replacing)) {
    // The path was pointed at yet another file while the question was open:
    // that file is not the one the user agreed to replace.
    VLOG_WARN(kTarget, "replace held back: the project's path leads to another file than the one asked about",
              {"path", target->string()}, {"asked", c.replacing.string()});
    replace = false;
  }
  auto r = apply_project(w.engine, ve::ProjectAction::Save{*target, replace});
  if (!r && r.error().is<ve::EngineError::ChangedOnDisk>()) {
    // Someone else's work is in the file now: the user decides, and the save
    // ends with the answer.
    VLOG_WARN(kTarget, "save held back: the project file changed on disk", {"path", target->string()});
    ask_replace_changed_file(w.ui(), leads_elsewhere(w.engine, *target));
    return;
  }
  if (!r) {
    VLOG_ERROR(kTarget, "save failed: " + r.error().to_string(), {"path", target->string()});
    publish_session_error(w.ui(),
                          "Couldn't save the project to " + target->string() + ": " + r.error().to_string());
    notify_save_completed(w.ui(), false);
    return;
  }
  if (!r->is<ve::ActionOutcome::Saved>()) {
    VLOG_ERROR(kTarget, "unexpected save outcome: " + r->debug_string(), {"path", target->string()});
    notify_save_completed(w.ui(), false);
    return;
  }
  VLOG_INFO(kTarget, "project saved", {"path", target->string()});
  // The file holds this run's work now. Its slot goes at once: left until
  // the next autosave, a crash meanwhile would leave a copy older than the
  // file to be offered as unsaved work.
  handle_autosave(w);
  publish_recent_projects(w, *target);
  publish_projection(w);
  notify_save_completed(w.ui(), true);
}

void handle_new_session(WorkerState& w, const WorkerCommand::NewSession& c) {
  if (holds_unsaved_work(w, c.if_saved)) return;
  const bool keep = left_work_kept(w);
  // Little is left to do here, but the window may have many rows to let go.
  publish_opening(w.ui(), std::string());
  w.engine.new_project();
  VLOG_INFO(kTarget, "new session");
  let_go_of_left_work(w, keep);
  forget_session(w);
  publish_projection(w);
  bump_session_epoch(w.ui());
}

void handle_relink(WorkerState& w, const WorkerCommand::Relink& c) {
  auto media = parse_id<vm::MediaId>(c.media_id);
  if (!media) {
    VLOG_ERROR(kTarget, "relink ignored: unparsable media id", {"media", c.media_id});
    return;
  }
  // Taken out of the project while Locate… was open (an undo of its import):
  // nothing is left to relink.
  if (!w.engine.project().media_source(*media)) {
    VLOG_WARN(kTarget, "relink ignored: the media is no longer in the project", {"media", media->value});
    publish_session_error(w.ui(), "Couldn't relink to " + c.path.string() + ": the media is no longer in the project");
    return;
  }
  // The file picked is held to what a folder relink asks of a file of the
  // missing name: another take or a shorter render would put the wrong
  // footage under every clip, and a relink cannot be undone.
  if (auto why = relink_refusal(w.engine.project(), *media, c.path)) {
    VLOG_WARN(kTarget, "relink refused a different file: " + *why, {"path", c.path.string()});
    publish_session_error(w.ui(), "Couldn't relink to " + c.path.string() + ": " + *why);
    return;
  }
  auto r = apply_project(w.engine, ve::ProjectAction::Relink{c.path, *media});
  if (!r) {
    VLOG_ERROR(kTarget, "relink failed: " + r.error().to_string(), {"path", c.path.string()});
    publish_session_error(w.ui(), "Couldn't relink to " + c.path.string() + ": " + said(w.engine, r.error()));
    return;
  }
  if (!r->is<ve::ActionOutcome::Relinked>()) {
    VLOG_ERROR(kTarget, "unexpected relink outcome: " + r->debug_string(), {"path", c.path.string()});
    return;
  }
  const vm::MediaId id = relinked_media(*r);
  VLOG_INFO(kTarget, "relinked media", {"media", id.value}, {"path", c.path.string()});
  send_forget(w, id);
  announce_media(w, id);
  publish_projection(w);
}

namespace {

std::string streams_text(const vm::MediaSource& m) {
  if (m.is_image) return "a picture";
  const bool video = m.width > 0 && m.height > 0;
  if (video && m.has_audio) return "video with sound";
  if (video) return "video without sound";
  if (m.has_audio) return "audio only";
  return "no streams";
}

}  // namespace

std::optional<std::string> relink_mismatch(const vm::MediaSource& missing, const vm::MediaSource& found) {
  // Another length is no mismatch: a longer render of the same footage, or a
  // shorter one that still holds every clip (relink_refusal asks that), is
  // what a user relinks to; the media takes the file's own length.
  const std::string expected = streams_text(missing);
  const std::string got = streams_text(found);
  if (expected != got) return fmt::format("it holds {}, the missing file {}", got, expected);
  return std::nullopt;
}

std::optional<std::string> relink_refusal(const vm::Project& project, vm::MediaId media, const fs::path& path) {
  const vm::MediaSource* missing = project.media_source(media);
  if (!missing) return std::nullopt;
  auto probed = ve::import::import_media(path, nullptr);
  if (!probed) {
    VLOG_ERROR(kTarget, "relink candidate cannot be read: " + probed.error().to_string(), {"path", path.string()});
    return std::string("it cannot be read");
  }
  const auto uses = ve::media_check::media_uses(project);
  if (const auto use = uses.find(media); use != uses.end()) {
    if (auto lacks = ve::media_check::lacking(use->second, *missing, *probed)) return ve::EngineError(*lacks).to_string();
  }
  if (auto mismatch = relink_mismatch(*missing, *probed)) return mismatch;
  // Every clip must still lie in the file: relinked, the media would be
  // missing again at once.
  return ve::media_check::ends_too_soon(project, media, *probed);
}

namespace {
// The media whose file gives the project nothing now (gone, cut short, of
// another kind): no tile or strip is drawn from it. A media relinked since
// the look that found it so is not among them: its new file was announced.
std::set<vm::MediaId> not_drawn_from(const ve::Engine& engine) {
  std::set<vm::MediaId> out;
  for (const auto& [id, fault] : engine.media_faults()) {
    const vm::MediaSource* source = engine.project().media_source(id);
    if (source && source->path == fault.path && fault.picture_lost && fault.sound_lost) out.insert(id);
  }
  return out;
}
}  // namespace

bool look_at_media_files(WorkerState& w) {
  const std::set<vm::MediaId> before = not_drawn_from(w.engine);
  const std::uint64_t revision = w.engine.revision();
  const ve::Engine::MediaLook look = w.engine.check_media();
  const std::set<vm::MediaId> now = not_drawn_from(w.engine);
  // What was made of a file that is another one now, or that the project no
  // longer draws from, goes; it is made again only from a file it draws from.
  std::set<vm::MediaId> redo(look.files_changed.begin(), look.files_changed.end());
  std::vector<vm::MediaId> turned;
  std::set_symmetric_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(turned));
  // Nothing was drawn of a file that is not there and did not just go.
  for (const vm::MediaId id : turned) {
    const vm::MediaSource* source = w.engine.project().media_source(id);
    if (source && queryable(source->path)) redo.insert(id);
  }
  for (const vm::MediaId id : redo) {
    send_forget(w, id);
    const vm::MediaSource* source = w.engine.project().media_source(id);
    if (source && queryable(source->path) && !now.contains(id)) announce_media(w, id);
  }
  // The frame on screen may show a file as it was: it is drawn again.
  if (look.faults_changed || !redo.empty()) w.picture_changed = true;
  // A media that took its file's new length is another project to show.
  return look.faults_changed || w.engine.revision() != revision;
}

void handle_check_media(WorkerState& w) {
  if (look_at_media_files(w)) publish_projection(w);
}

void handle_relink_folder(WorkerState& w, const WorkerCommand::RelinkFolder& c) {
  // Every file found here would be refused for the folder's name alone: say
  // so once, about the folder.
  std::error_code ec;
  if (const fs::path folder = fs::canonical(c.folder, ec); !ec) {
    if (auto storable = ve::import::check_storable_path(folder); !storable) {
      VLOG_ERROR(kTarget, "folder relink refused: " + storable.error().to_string(), {"folder", c.folder.string()});
      publish_session_error(w.ui(), "Couldn't relink from " + c.folder.string() + ": " + storable.error().to_string());
      return;
    }
  }
  // Missing: a file gone, or one that no longer holds what its clips take.
  if (look_at_media_files(w)) publish_projection(w);
  std::vector<std::pair<vm::MediaId, fs::path>> candidates;
  for (const auto& [id, media] : w.engine.project().media_iter()) {
    if (!w.engine.media_faults().contains(id)) continue;
    if (!media.path.has_filename()) continue;
    fs::path candidate = c.folder / media.path.filename();
    if (queryable(candidate)) candidates.emplace_back(id, candidate);
  }
  if (candidates.empty()) {
    publish_session_error(w.ui(), "No missing media files were found in " + c.folder.string() +
                                      ". Pick individual files or choose a folder that contains them.");
    return;
  }
  std::size_t count = 0;
  std::vector<std::string> refused;
  for (const auto& [id, path] : candidates) {
    // A file that only shares the name (another take, a still of the same
    // name) would silently put the wrong footage under every clip.
    if (auto why = relink_refusal(w.engine.project(), id, path)) {
      VLOG_WARN(kTarget, "folder relink skipped a different file: " + *why, {"path", path.string()});
      refused.push_back(fmt::format("{} ({})", path.filename().string(), *why));
      continue;
    }
    auto r = apply_project(w.engine, ve::ProjectAction::Relink{path, id});
    if (!r) {
      VLOG_ERROR(kTarget, "folder relink failed: " + r.error().to_string(), {"path", path.string()});
      refused.push_back(fmt::format("{} ({})", path.filename().string(), r.error().to_string()));
    } else if (!r->is<ve::ActionOutcome::Relinked>()) {
      VLOG_ERROR(kTarget, "unexpected relink outcome: " + r->debug_string(), {"path", path.string()});
    } else {
      ++count;
      send_forget(w, relinked_media(*r));
      announce_media(w, relinked_media(*r));
    }
  }
  if (count > 0) {
    VLOG_INFO(kTarget, "relinked media from folder", {"count", count}, {"folder", c.folder.string()});
    publish_projection(w);
  }
  if (!refused.empty()) {
    std::string list;
    for (const auto& r : refused) list += (list.empty() ? "" : "; ") + r;
    publish_session_error(w.ui(), fmt::format("Some files in {} were not relinked because they do not match the "
                                              "missing media: {}.",
                                              c.folder.string(), list));
  }
}

void handle_delete_media(WorkerState& w, const WorkerCommand::DeleteMedia& c) {
  auto media = parse_id<vm::MediaId>(c.media_id);
  if (!media) {
    VLOG_ERROR(kTarget, "delete-media ignored: unparsable media id", {"media", c.media_id});
    return;
  }
  if (!w.engine.project().media_source(*media)) {
    VLOG_ERROR(kTarget, "delete-media ignored: not in the pool", {"media_id", media->value});
    refuse(w, "the media is no longer in the project");
    return;
  }
  auto evict = [&] {
    if (auto e = w.ui().evict_media_caches(*media, w.media_epoch)) {
      VLOG_ERROR(kTarget, "failed to evict thumbnail on delete: " + *e);
    }
  };
  if (!c.remove_clips) {
    auto r = apply_project(w.engine, ve::ProjectAction::RemoveMedia{*media});
    if (!r) {
      // The dispatcher tells the user why.
      VLOG_ERROR(kTarget, "remove media failed: " + said(w.engine, r.error()), {"media_id", media->value});
      return;
    }
    if (!r->is<ve::ActionOutcome::RemovedMedia>()) {
      VLOG_ERROR(kTarget, "unexpected remove-media outcome: " + r->debug_string(), {"media_id", media->value});
      return;
    }
    VLOG_INFO(kTarget, "removed media from pool", {"media", media->value});
    evict();
    publish_projection(w);
    return;
  }
  std::vector<vm::ClipId> referencing;
  const vm::Timeline& tl = w.engine.project().timeline;
  for (vm::TrackId tid : tl.order) {
    const vm::Track* t = tl.track(tid);
    if (!t) continue;
    for (const vm::Clip* clip : t->sorted_clips()) {
      const auto* m = clip->content.media();
      if (!m || m->media != *media) continue;
      referencing.push_back(clip->id);
    }
  }
  const std::size_t removed = referencing.size();
  // Under the magnet the clips after the removed ones on the main lane close
  // up, as they do when those clips are deleted.
  w.engine.begin_group();
  if (!referencing.empty()) {
    if (auto failed = apply_action(w.engine, ve::Action::DeleteClips{std::move(referencing), false})) {
      VLOG_ERROR(kTarget, "remove referencing clip failed: " + *failed, {"media_id", media->value});
      // The user asked for the clips to go: the dispatcher names the clip
      // that stays (on a locked track), as it does for a refused removal
      // without them.
      w.engine.rollback_group();
      publish_projection(w);
      return;
    }
  }
  if (auto e = apply_action(w.engine, ve::Action::Project{ve::ProjectAction::RemoveMedia{*media}})) {
    VLOG_ERROR(kTarget, "remove media failed after clearing clips: " + *e, {"media_id", media->value});
    w.engine.rollback_group();
    publish_projection(w);
    return;
  }
  w.engine.commit_group();
  VLOG_INFO(kTarget, "removed media and its referencing clips", {"media_id", media->value},
            {"clips", removed});
  evict();
  publish_projection(w);
}

namespace {

std::string quoted_folder(const fs::path& folder) { return "\xE2\x80\x9C" + folder.string() + "\xE2\x80\x9D"; }

// An autosave could not be written: said once, naming the folder and the
// cause, until one is written again. The log says every attempt.
void autosave_failed(WorkerState& w, const fs::path& folder, const std::string& cause) {
  if (w.autosave.failing) return;
  std::string text = "Autosave couldn't keep a copy of your unsaved work in " + quoted_folder(folder) + ": " + cause +
                     ". Until it can, a crash loses the changes made since; saving the project keeps them.";
  if (auto e = w.ui().publish_notice(text)) VLOG_ERROR(kTarget, "failed to publish a notice: " + *e);
  w.autosave.failing = std::move(text);
}

void autosave_written(WorkerState& w, const fs::path& folder) {
  if (!w.autosave.failing) return;
  const std::string told = *std::exchange(w.autosave.failing, std::nullopt);
  VLOG_INFO(kTarget, "autosave works again", {"dir", folder.string()});
  (void)w.ui().withdraw_notice(told);
  if (auto e = w.ui().publish_passing_notice("Autosave works again: your unsaved work is kept in " +
                                             quoted_folder(folder) + ".")) {
    VLOG_ERROR(kTarget, "failed to publish a notice: " + *e);
  }
}

}  // namespace

void handle_autosave(WorkerState& w) {
  const fs::path folder = w.ctx.data_dir / "autosave";
  // A slot another run left (its recovery offer not answered, or another
  // instance's live work) belongs to that run: it is never removed or
  // replaced here. This run's work goes to a slot of its own beside it, so
  // that a crash loses neither.
  const fs::path project_slot = autosave::slot_path(folder, w.engine.project_path());
  const fs::path current = autosave::held_by_another_run(project_slot) ? autosave::own_slot_beside(project_slot)
                                                                       : project_slot;
  const std::optional<fs::path> stale =
      w.autosave.slot && *w.autosave.slot != current ? w.autosave.slot : std::nullopt;
  // Unsaved work the user let go is no longer kept: its slot goes as that of
  // a project with no unsaved changes.
  const bool let_go = w.autosave.let_go == w.engine.revision();
  if (!w.engine.has_unsaved_changes() || let_go) {
    if (stale) autosave::remove_slot(*stale);
    autosave::remove_slot(current);
    w.autosave.slot.reset();
    w.autosave.revision = 0;
    w.autosave.stamp.reset();
    return;
  }
  // The slot this run wrote may have been deleted or had its name given to
  // something else since (a clean-up script, a sync tool): then the work it
  // held is written again, or a quit now would leave nothing to restore.
  if (w.autosave.slot == current && w.autosave.revision == w.engine.revision() && w.autosave.stamp &&
      autosave::still_as_stamped(current, *w.autosave.stamp)) {
    return;
  }
  // Written as the program's own file: a link, a pipe or a device put at the
  // slot's name is replaced, never written through.
  auto written = autosave::write_slot(w.engine.project(), current, w.engine.project_path(), known_file(w.engine));
  if (!written) {
    VLOG_WARN(kTarget, "autosave failed: " + written.error(), {"slot", current.string()});
    autosave_failed(w, folder, written.error());
    return;
  }
  // Only now that the new slot is complete may the previous one go.
  if (stale) autosave::remove_slot(*stale);
  w.autosave.slot = current;
  w.autosave.revision = w.engine.revision();
  w.autosave.stamp = autosave::slot_stamp(current);
  autosave_written(w, folder);
}

void handle_restore_autosave(WorkerState& w, const WorkerCommand::RestoreAutosave& c) {
  publish_opening(w.ui(), c.source ? c.source->stem().string() : std::string());
  auto r = w.engine.open_project(c.slot, c.source, autosave::read_slot_base(c.slot));
  if (!r) {
    const std::string why = read_failure(c.slot, r.error());
    VLOG_ERROR(kTarget, "restore failed: " + why, {"autosave", c.slot.string()});
    publish_session_error(w.ui(), "Couldn't restore the recovered project " + c.slot.string() + ": " + why);
    publish_opening(w.ui(), std::nullopt);
    return;
  }
  VLOG_INFO(kTarget, "restored autosave", {"autosave", c.slot.string()}, {"pool", w.engine.project().media.size()});
  forget_session(w);
  announce_existing_media(w);
  // The restored work replaces what this run had autosaved of the work it
  // left (beside the restored slot, or of another project): that work was
  // saved, discarded or had no unsaved changes when the restore was asked
  // for, and a slot of it left behind would be offered at the next start.
  if (w.autosave.slot && *w.autosave.slot != c.slot) autosave::remove_slot(*w.autosave.slot);
  // The slot's work is this run's now: its sidecar says so, so that a crash
  // of this run is told as one while the crashed run's marker is gone.
  if (auto meta = autosave::write_slot_meta(c.slot, w.engine.project_path(), known_file(w.engine)); !meta) {
    VLOG_WARN(kTarget, "autosave meta write failed: " + meta.error(), {"slot", c.slot.string()});
  }
  w.autosave.slot = c.slot;
  w.autosave.revision = w.engine.revision();
  w.autosave.stamp = autosave::slot_stamp(c.slot);
  publish_projection(w);
  bump_session_epoch(w.ui());
}

void keep_left_work(WorkerState& w) {
  // Only work the autosave just put in the slot is kept; work it could not
  // write was asked about at the close.
  if (w.engine.has_unsaved_changes() && w.autosave.slot && w.autosave.revision == w.engine.revision()) {
    w.autosave.kept_left = w.engine.revision();
  } else {
    w.autosave.kept_left.reset();
  }
}

void let_unsaved_work_go(WorkerState& w) {
  VLOG_INFO(kTarget, "the unsaved work was discarded: its autosave goes", {"revision", w.engine.revision()});
  w.autosave.let_go = w.engine.revision();
}

autosave::Outcome autosave_outcome(const WorkerState& w) {
  // Right after an autosave of unsaved work, the failure state is that
  // autosave's own: it tried to write (and the state says whether it could),
  // or it found the slot written at this revision, which only a write that
  // cleared the state leaves.
  if (!w.engine.has_unsaved_changes() || !w.autosave.failing || w.autosave.let_go == w.engine.revision()) return {};
  return {false, *w.autosave.failing};
}

}  // namespace vantrel_ui::preview_worker
