#include <vantrel_engine/engine_media.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/action/arrange.hpp>
#include <vantrel_engine/action/project.hpp>
#include <vantrel_engine/import.hpp>

#include <vantrel_common/log.hpp>
#include <vantrel_models/persist.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace vantrel_engine {
namespace {

constexpr const char* kTarget = "vantrel_engine::engine";

vm::Project untitled() { return vm::Project::new_("untitled", 24, 1); }

// Whether the action can change the project (and so needs the group's base
// kept before it runs).
bool changes_project(const Action& action) {
  if (const auto* p = std::get_if<Action::Project>(&action.kind)) {
    return !std::holds_alternative<ProjectAction::Save>(p->action.kind) &&
           !std::holds_alternative<ProjectAction::Export>(p->action.kind);
  }
  return true;
}

}  // namespace

Engine::Engine(EngineOptions options)
    : project_(untitled()), history_(options.history_depth), options_(std::move(options)) {}

EngineResult<Engine> Engine::create(EngineOptions options) {
  auto media = EngineMedia::create(options);
  if (!media) return vantrel_common::Err{std::move(media).error()};
  Engine engine(std::move(options));
  engine.attach_media(std::move(media).value());
  return engine;
}

EditContext Engine::context(bool dry_run) {
  return EditContext{project_, project_path_, history_, media_.get(), dry_run, options_.cpu_yuv, &project_file_, rules_};
}

void Engine::put_project(vm::Project project) {
  project_ = std::move(project);
  history_.clear();
  cut_sounds_.clear();
  group_ids_.reset();
  group_revision_.reset();
  lent_ = {};
  reset_decoder_pool();
  transform_override_.reset();
  generator_preview_.reset();
  project_path_.reset();
  project_file_.reset();
  revision_ += 1;
  saved_revision_ = revision_;
  magnet_steps_.clear();
  keep_magnet_true();
}

void Engine::new_project() { put_project(untitled()); }

void Engine::replace_project(vm::Project project) {
  // Ids drawn later must not equal ids stored in the project.
  vm::persist::advance_id_counters(project);
  project.timeline.reserve_held_ids();
  put_project(std::move(project));
  // As when a file is opened: without its media registered the frame cache
  // would miss on every frame of this project. Media that cannot be read are
  // skipped, as they are on opening, and stay for relinking.
  if (media_) {
    if (auto r = import::register_project_media(media_->frame_cache(), project_, false); !r) {
      VLOG_WARN(kTarget, "project media not registered with the frame cache", {"error", r.error().to_string()});
    }
  }
}

EngineResult<void> Engine::open_project(const std::filesystem::path& path,
                                        std::optional<std::filesystem::path> remember,
                                        std::optional<std::uint64_t> base) {
  // The same load as the Open and Load actions (lenient: media whose files
  // are missing stay for relinking), so every way in ends in the same state.
  EditContext ctx = context(false);
  if (auto r = action::project::load_project(ctx, path, false); !r) return r;
  after_open();
  // A restored autosave is not on disk under its own name: it stays unsaved
  // until the user saves it.
  const bool restored = remember != std::optional<std::filesystem::path>(path);
  project_path_ = std::move(remember);
  if (restored) {
    revision_ += 1;
    // The work was made from the file as its writer knew it: a file changed
    // since (another copy saved it while this work waited) is not replaced
    // unasked. Without that knowledge, the file as it is now.
    if (!project_path_) {
      project_file_.reset();
    } else if (base) {
      project_file_ = vm::persist::stamp_of(*project_path_, *base);
    } else {
      project_file_ = vm::persist::stamp_file(*project_path_);
    }
  }
  return {};
}

void Engine::after_open() {
  group_ids_.reset();
  group_revision_.reset();
  lent_ = {};
  reset_decoder_pool();
  transform_override_.reset();
  generator_preview_.reset();
  revision_ += 1;
  saved_revision_ = revision_;
  // A file whose main track has a gap opens as it was saved, the magnet off.
  magnet_steps_.clear();
  keep_magnet_true();
}

bool Engine::main_lane_whole() const {
  const auto main = action::arrange::main_lane(project_.timeline);
  if (!main) return true;
  const vm::Track* lane = project_.timeline.track(*main);
  if (lane == nullptr) return true;
  int64_t end = 0;
  for (const vm::Clip* c : lane->sorted_clips()) {
    if (c->timeline.start.value != end) return false;
    end = c->timeline.end_value();
  }
  return true;
}

void Engine::keep_magnet_true() {
  if (rules_.magnet && !main_lane_whole()) {
    VLOG_INFO(kTarget, "magnet turned off: the main lane has a gap");
    rules_.magnet = false;
  }
}

EngineResult<void> Engine::set_magnet(bool on) {
  if (!on || rules_.magnet) {
    rules_.magnet = on;
    return {};
  }
  const auto main = action::arrange::main_lane(project_.timeline);
  if (!main || main_lane_whole()) {
    rules_.magnet = true;
    return {};
  }
  const std::size_t depth = history_.undo_len();
  const uint64_t newest = history_.newest_undo_step();
  rules_.magnet = true;
  auto packed = apply(Action::PackTrack{*main});
  if (!packed) {
    rules_.magnet = false;
    return vantrel_common::Err<EngineError>{std::move(packed).error()};
  }
  // Inside an open group the pack is part of a larger step, whose undo
  // leaves the gap for keep_magnet_true to find.
  if (!history_.group_open() && (history_.undo_len() != depth || history_.newest_undo_step() != newest)) {
    magnet_steps_.insert(history_.newest_undo_step());
  }
  return {};
}

EngineResult<ActionOutcome> Engine::apply(Action action) { return apply_with(std::move(action), false); }

EngineResult<ActionOutcome> Engine::dry_run(Action action) { return apply_with(std::move(action), true); }

std::optional<EngineError> Engine::unheard_analysis(const Action& action) const {
  // An analysis reads the sound of its clips' files: one whose sound is lost
  // (gone, changed, unreadable) would give marks or a ducking curve of
  // another recording, or of none.
  std::vector<vm::ClipId> read;
  if (const auto* beats = std::get_if<Action::DetectBeats>(&action.kind)) read.push_back(beats->clip);
  if (const auto* duck = std::get_if<Action::Duck>(&action.kind)) read = duck->voice;
  for (const vm::ClipId id : read) {
    const vm::Clip* clip = project_.clip(id);
    if (!clip) continue;
    if (auto refused = media_check::unheard_clip(project_, media_check_.faults(), *clip)) return refused;
  }
  return std::nullopt;
}

EngineResult<ActionOutcome> Engine::apply_with(Action action, bool dry_run) {
  if (auto refused = unheard_analysis(action)) {
    if (!dry_run) {
      ++refusals_;
      last_refusal_ = *refused;
    }
    return vantrel_common::Err<EngineError>{std::move(*refused)};
  }
  const bool edit = changes_project(action);
  if (history_.group_open() && edit) history_.keep_group_base(project_);
  // A step is judged by what it leaves against the project it found. Inside
  // a group the group is judged as a whole when it ends, against the project
  // it began with, so a gesture's many edits copy nothing each.
  const bool judged = edit && !dry_run && !history_.group_open();
  const auto main_before = action::arrange::main_lane(project_.timeline);
  EditContext ctx = context(dry_run);
  std::vector<vm::ClipId> cut;
  if (!dry_run) ctx.cut_sounds = &cut;
  auto dispatched = dispatch(std::move(action), ctx);
  if (!dispatched) {
    if (!dry_run) {
      ++refusals_;
      last_refusal_ = dispatched.error();
    }
    return vantrel_common::Err<EngineError>{std::move(dispatched).error()};
  }
  Dispatched& done = dispatched.value();
  const uint64_t revision_before = revision_;
  // An edit that changed nothing is no step and no change of the project.
  if (done.inverse && !done.inverse->changes(project_)) done.inverse.reset();
  // An inverse sure to change more than link numbers tells the step apart
  // from what it found without a copy of the project: most edits of a long
  // timeline move clips, and a copy would cost as much as the edit.
  if (done.inverse && judged && done.inverse->may_give_back(project_) && leaves_as_found(*done.inverse)) {
    done.inverse.reset();
  }

  std::visit(
      [&](const auto& outcome) {
        using O = std::decay_t<decltype(outcome)>;
        if constexpr (std::is_same_v<O, ActionOutcome::Imported>) {
          // A file already in the pool gives back its media and changes nothing.
          if (done.inverse) revision_ += 1;
        } else if constexpr (std::is_same_v<O, ActionOutcome::Relinked>) {
          revision_ += 1;
        } else if constexpr (std::is_same_v<O, ActionOutcome::Edited>) {
          if (done.inverse) {
            revision_ += 1;
            prune_decoder_pool();
          }
        } else if constexpr (std::is_same_v<O, ActionOutcome::RemovedMedia>) {
          revision_ += 1;
          prune_decoder_pool();
        } else if constexpr (std::is_same_v<O, ActionOutcome::Saved>) {
          if (!dry_run) saved_revision_ = revision_;
        } else if constexpr (std::is_same_v<O, ActionOutcome::Opened> || std::is_same_v<O, ActionOutcome::Loaded>) {
          after_open();
        }
      },
      done.outcome.kind);

  // A change with no inverse stays when the group is rolled back: the
  // project is then not the one the group began with.
  if (history_.group_open() && revision_ != revision_before && !done.inverse) group_revision_.reset();
  if (done.inverse) {
    cut_sounds_.insert(cut_sounds_.end(), cut.begin(), cut.end());
    history_.record(std::move(done.inverse));
  }
  // An edit that leaves another track the main lane (the first one
  // removed, or emptied and taken away) may leave a lane with gaps there.
  // Inside a group the edits that follow still run under the magnet the
  // group began with; the group's end looks.
  if (!history_.group_open() && action::arrange::main_lane(project_.timeline) != main_before) keep_magnet_true();
  return std::move(done.outcome);
}

bool Engine::undo() { return step(true); }
bool Engine::redo() { return step(false); }

bool Engine::step(bool undo) {
  // The entry that takes its place on the other stack is of the same step.
  const uint64_t step = undo ? history_.newest_undo_step() : history_.newest_redo_step();
  CommandPtr entry = undo ? history_.pop_undo() : history_.pop_redo();
  if (!entry) return false;
  // A composite that fails half-way reverts what it ran; the copy makes sure
  // of it even if that revert cannot run.
  std::optional<vm::Project> before;
  if (dynamic_cast<const CompositeCommand*>(entry.get()) != nullptr) before = project_;

  EditContext ctx = context();
  ctx.rules = {};
  auto ran = entry->run(ctx);
  if (!ran) {
    if (before) project_ = std::move(*before);
    VLOG_ERROR(kTarget, undo ? "undo failed; the entry is kept" : "redo failed; the entry is kept",
               {"error", ran.error().to_string(project_.timeline)});
    if (undo) {
      history_.push_undo(std::move(entry), step);
    } else {
      history_.push_redo(std::move(entry), step);
    }
    return false;
  }
  if (undo) {
    history_.push_redo(std::move(ran).value(), step);
  } else {
    history_.push_undo(std::move(ran).value(), step);
  }
  // An undo or redo inside an open group changes what the group would roll
  // back to: make the same step on the kept base, or forget the base when the
  // step does not apply there.
  if (vm::Project* base = history_.group_base()) {
    EditContext on_base{*base, project_path_, history_, nullptr, true};
    if (!entry->run(on_base)) history_.drop_group_base();
  }
  // The group's rollback leaves this step made.
  if (history_.group_open()) group_revision_.reset();
  revision_ += 1;
  prune_decoder_pool();
  // The step that turned the magnet on with its pack takes it back off, and
  // brings it on again; any other step that gives the main lane a gap
  // back turns it off.
  if (magnet_steps_.contains(step)) rules_.magnet = !undo;
  keep_magnet_true();
  return true;
}

void Engine::begin_group() {
  if (!history_.group_open()) {
    group_ids_ = project_.timeline.next_ids;
    group_revision_ = revision_;
    group_main_ = action::arrange::main_lane(project_.timeline);
  }
  history_.begin_group();
}

bool Engine::leaves_as_found(const EditCommand& inverse) {
  vm::Project found = project_;
  EditContext on_found{found, project_path_, history_, nullptr, true};
  if (!inverse.run(on_found)) return false;
  return leaves_as_found(found);
}

bool Engine::leaves_as_found(vm::Project& found) {
  if (project_ == found) return true;
  if (!vm::same_but_link_numbers(project_, found)) return false;
  // Only the numbers of link groups differ: the project is given back as it
  // was, so that the file and later undo steps meet the groups they knew.
  // The id counters stay where the edit left them.
  const vm::NextIds ids = project_.timeline.next_ids;
  project_ = std::move(found);
  project_.timeline.next_ids = ids;
  return true;
}

bool Engine::commit_group() {
  std::optional<uint64_t> revision = std::exchange(group_revision_, std::nullopt);
  group_ids_.reset();
  vm::Project* base = history_.group_base();
  if (history_.group_len() > 0 && base != nullptr && leaves_as_found(*base)) {
    // Edits that cancel out are no step: the project is as the group found
    // it, and so is its unsaved state when nothing outside the group's
    // edits changed it meanwhile.
    history_.take_group();
    history_.drop_group_base();
    if (revision) revision_ = *revision;
    prune_decoder_pool();
    return false;
  }
  const bool recorded = history_.commit_group();
  if (action::arrange::main_lane(project_.timeline) != group_main_) keep_magnet_true();
  return recorded;
}

void Engine::rollback_group() {
  cut_sounds_.clear();
  std::optional<vm::Project> base = history_.take_group_base();
  std::vector<CommandPtr> commands = history_.take_group();
  const std::optional<vm::NextIds> ids = std::exchange(group_ids_, std::nullopt);
  std::optional<uint64_t> revision = std::exchange(group_revision_, std::nullopt);
  EditContext ctx = context();
  ctx.rules = {};
  for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
    auto ran = (*it)->run(ctx);
    if (ran) continue;
    if (base) {
      project_ = std::move(*base);
      VLOG_ERROR(kTarget, "history group rollback failed; restored the project from before the group",
                 {"error", ran.error().to_string()});
    } else {
      // Neither the state before the group nor the one it made.
      revision.reset();
      revision_ += 1;
      VLOG_ERROR(kTarget, "history group rollback failed; state may be partial", {"error", ran.error().to_string()});
    }
    break;
  }
  // A refused edit changed nothing: the project is as it was before the
  // group, under the revision it had, saved if it was saved then.
  if (revision) revision_ = *revision;
  // What the group made is gone, and so are the ids it used: the next edits
  // get the ids they would have got without it, from the project restored
  // as from the one undone.
  if (ids) project_.timeline.next_ids = *ids;
  prune_decoder_pool();
}

namespace {
// The timeline's id counters, in the order of the engine's lent ids.
constexpr std::array<uint64_t vm::NextIds::*, 4> kIdKinds{&vm::NextIds::clip, &vm::NextIds::track,
                                                          &vm::NextIds::marker, &vm::NextIds::link};
}  // namespace

vm::NextIds Engine::lend_ids(const vm::NextIds& at_least) {
  vm::NextIds& next = project_.timeline.next_ids;
  vm::NextIds lent = next;
  for (std::size_t k = 0; k < kIdKinds.size(); ++k) {
    const auto kind = kIdKinds[k];
    const uint64_t id = std::max(next.*kind, at_least.*kind);
    lent.*kind = id;
    // The largest id has none past it: it is not set aside.
    if (id == UINT64_MAX) continue;
    next.*kind = id + 1;
    lent_[k].insert(id);
  }
  return lent;
}

void Engine::settle_ids(const vm::NextIds& lent, const vm::NextIds& after) {
  vm::NextIds& next = project_.timeline.next_ids;
  for (std::size_t k = 0; k < kIdKinds.size(); ++k) {
    const auto kind = kIdKinds[k];
    const uint64_t id = lent.*kind;
    if (after.*kind > id || lent_[k].erase(id) == 0) continue;
    if (next.*kind == id + 1) next.*kind = id;
  }
}

EngineResult<ActionOutcome> Engine::apply_lent(Action action, const vm::NextIds& lent) {
  const vm::NextIds before = project_.timeline.next_ids;
  std::array<bool, kIdKinds.size()> given{};
  for (std::size_t k = 0; k < kIdKinds.size(); ++k) {
    const auto kind = kIdKinds[k];
    given[k] = lent_[k].contains(lent.*kind);
    if (given[k]) project_.timeline.next_ids.*kind = lent.*kind;
  }
  auto outcome = apply(std::move(action));
  vm::NextIds& next = project_.timeline.next_ids;
  for (std::size_t k = 0; k < kIdKinds.size(); ++k) {
    if (!given[k]) continue;
    const auto kind = kIdKinds[k];
    if (next.*kind > lent.*kind) lent_[k].erase(lent.*kind);
    next.*kind = std::max(next.*kind, before.*kind);
  }
  return outcome;
}

void Engine::raise_next_ids(const vm::NextIds& at_least) {
  for (const auto kind : kIdKinds) {
    uint64_t& next = project_.timeline.next_ids.*kind;
    next = std::max(next, at_least.*kind);
  }
}

void Engine::set_generator_preview(std::optional<GeneratorPreview> preview) {
  generator_preview_ = std::move(preview);
}

void Engine::prune_decoder_pool() {
  if (media_) media_->prune_decoders(project_);
}

void Engine::reset_decoder_pool() {
  if (media_) media_->reset_decoders();
  // The files of another project are looked at afresh.
  media_check_.clear();
  unreadable_.clear();
  unreadable_told_.clear();
}

}  // namespace vantrel_engine
