#pragma once
// Engine: the one object through which the rest of the system edits a project.
// It owns the open project, its undo history, the path it was saved to or
// opened from, two live preview overrides and two revision counters. An engine
// is used by one thread at a time and starts no thread of its own.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vantrel_compositor/compositor/request.hpp>
#include <vantrel_engine/action.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_engine/generator_raster.hpp>
#include <vantrel_engine/history.hpp>
#include <vantrel_engine/media.hpp>
#include <vantrel_engine/media_check.hpp>
#include <vantrel_models/file_stamp.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine {

struct EngineOptions {
  std::filesystem::path cache_dir = ".vantrel/cache";
  // False: no frame cache on disk (cache_dir is not used); every frame is decoded.
  bool disk_cache = true;
  uint64_t cache_budget_bytes = 53'687'091'200ull;  // 50 GiB
  uint64_t history_depth = 100;
  bool cpu_yuv = false;
};

// Preview frames draw this clip with this generator instead of its own.
struct GeneratorPreview {
  vm::ClipId clip;
  vm::Generator generator;
};

// Preview frames draw this clip with this fixed transform (while the user
// drags it on the canvas).
struct TransformOverride {
  vm::ClipId clip;
  vm::TransformSample sample;
};

// A generator's layer as the compositor places it (its size before the clip's
// scale) and the box of the layer's visible pixels, from its top-left corner.
// The transform's anchor refers to the layer; what the picture shows of it is
// the box.
struct GeneratorFootprint {
  uint32_t layer_width = 0, layer_height = 0;
  uint32_t ink_x = 0, ink_y = 0, ink_width = 0, ink_height = 0;
  bool operator==(const GeneratorFootprint&) const = default;
};

class Engine {
 public:
  // A new engine holding an empty project "untitled" at 24/1 frames per second.
  explicit Engine(EngineOptions options = {});
  // The full construction: the engine with its media resources. Fails only
  // when they cannot be created.
  static EngineResult<Engine> create(EngineOptions options = {});

  Engine(Engine&&) = default;
  Engine& operator=(Engine&&) = default;

  // Puts a new empty project "untitled" at 24/1 in place of the open one.
  void new_project();
  // Puts the given project in place of the open one, registering its media
  // with the frame cache as opening a file does (missing files are skipped).
  void replace_project(vm::Project project);
  // Loads a project file in place of the open one, registering its media with the
  // frame cache (missing files are skipped) and remembering `remember` as the
  // project's path (restoring an autosave keeps the original path). Ends in the
  // same state as the Open and Load actions (history, live transform and
  // generator previews cleared). A file opened under another path than its own
  // (an autosave slot) counts as unsaved. The saves that follow replace its
  // project's file while it holds the text of hash `base` (the file the work
  // was made from, as the slot's writer knew it), or without `base` the file
  // as it is now. On failure the engine is untouched.
  EngineResult<void> open_project(const std::filesystem::path& path,
                                  std::optional<std::filesystem::path> remember,
                                  std::optional<std::uint64_t> base = std::nullopt);

  // Runs one action; on success bumps the revision, prunes decoders and
  // records the inverse. An action that leaves the project as it found it
  // (the numbers of link groups aside, given back as they were) is no step:
  // nothing is recorded and the revision stays.
  EngineResult<ActionOutcome> apply(Action action);
  // As apply, but nothing outside the engine is changed: no file is written.
  EngineResult<ActionOutcome> dry_run(Action action);

  // Runs the newest undo (redo) entry; true when it ran. A failed entry is
  // logged and stays on its stack, and the project is as it was.
  bool undo();
  bool redo();

  void begin_group();
  // Closes the open group into one undo step; true when one was recorded.
  // A group whose edits leave the project as it was when the group began
  // (its edits cancel out) records none: the project is given back exactly,
  // under the revision it had then.
  bool commit_group();
  // Undoes the open group's commands, newest first, and forgets them; the
  // timeline's id counters go back to where they stood when it opened, and so
  // do the revision and with it the unsaved state, unless something the
  // rollback does not take back (an undo or redo, an edit kept out of the
  // history) changed the project under the group.
  void rollback_group();

  // Ids set aside for edits made first on a copy of the project (the
  // assistant's sandbox): the copy gives what such an edit makes these ids,
  // and the same edit made here later gets them too, whatever was made here
  // in between. Opening or replacing the project forgets them.
  //
  // The next clip, track, marker and link ids, each at least `at_least`, set
  // aside for one edit on the copy: the counters here move past them.
  vm::NextIds lend_ids(const vm::NextIds& at_least);
  // After that edit, with the copy's counters at `after`: a lent id it used
  // stays set aside for it; one it did not use is given back, so the next
  // edit here gets it unless something else was handed out since.
  void settle_ids(const vm::NextIds& lent, const vm::NextIds& after);
  // As apply, but what the action makes takes the ids of `lent` still set
  // aside (each kind at most one; the others as apply gives them).
  EngineResult<ActionOutcome> apply_lent(Action action, const vm::NextIds& lent);
  // The copy's side: the ids it hands out next are at least `at_least`.
  void raise_next_ids(const vm::NextIds& at_least);

  // The switches the edits follow (none until they are set); opening or
  // replacing a project keeps them.
  const EditRules& edit_rules() const { return rules_; }
  void set_edit_rules(EditRules rules) { rules_ = rules; }

  // The magnet and the main lane go together: it is never on while that
  // lane has a gap. Turning it on packs the lane in the same undo step (none
  // when the lane is whole); the undo of that step turns it off again and
  // its redo on. A pack refused (a clip it would move on a locked track)
  // leaves it off and returns why, counted as a refusal. An undo, a redo or
  // an open that leaves a gap on the main lane turns it off, the project
  // kept as it is, and so does an edit (a group at its end) that makes
  // another track with a gap the main lane.
  EngineResult<void> set_magnet(bool on);
  // Whether the main lane's clips follow each other from the timeline's
  // start with no gap between them (true without a main lane).
  bool main_lane_whole() const;

  void set_generator_preview(std::optional<GeneratorPreview> preview);
  const std::optional<GeneratorPreview>& generator_preview() const { return generator_preview_; }
  // A plain field the engine's owner writes directly.
  std::optional<TransformOverride>& transform_override() { return transform_override_; }
  const std::optional<TransformOverride>& transform_override() const { return transform_override_; }

  const vm::Project& project() const { return project_; }
  const History& history() const { return history_; }
  const EngineOptions& options() const { return options_; }
  const std::optional<std::filesystem::path>& project_path() const { return project_path_; }
  // The project's file as this engine read or last wrote it at the project
  // path; nothing when it knows no file there.
  const std::optional<vm::persist::FileStamp>& project_file() const { return project_file_; }
  uint64_t revision() const { return revision_; }
  uint64_t saved_revision() const { return saved_revision_; }
  bool has_unsaved_changes() const { return revision_ != saved_revision_; }
  // How many actions apply has refused: a caller tells from it that an edit
  // it asked for was not made (a dry run's refusal is not counted).
  uint64_t refusals() const { return refusals_; }
  // Why apply refused the last action it refused (none before the first).
  const std::optional<EngineError>& last_refusal() const { return last_refusal_; }
  // The clips the edits applied since the last call cut to keep a sound in
  // step with its picture, in the order cut (see EditContext::cut_sounds);
  // a rollback of the group they were made in, or another project, forgets
  // them. Undo and redo cut nothing.
  std::vector<vm::ClipId> take_cut_sounds() { return std::exchange(cut_sounds_, {}); }

  // Media resources (frame cache, GPU, compositor, decoders), attached once
  // they exist; null until then.
  void attach_media(std::unique_ptr<MediaResources> media) { media_ = std::move(media); }
  MediaResources* media() const { return media_.get(); }
  void prune_decoder_pool();
  void reset_decoder_pool();

  // What a look at the media files found.
  struct MediaLook {
    // The media at fault are not those of the look before.
    bool faults_changed = false;
    // The media whose file is another one than at the look before: what was
    // decoded of them here has gone; pictures made of them elsewhere (tiles,
    // filmstrips) describe a file that is not there now.
    std::vector<vm::MediaId> files_changed;
  };
  // Looks at the project's media files again (media_check::MediaCheck): a
  // media whose file is gone or no longer holds what its clips take is at
  // fault.
  MediaLook check_media();
  // The media at fault as the latest check found them. Preview frames draw
  // their clips as missing.
  const media_check::MediaFaults& media_faults() const { return media_check_.faults(); }
  // What the latest check saw of each file, for a look from another thread
  // (an export's) that probes only the files changed since.
  const media_check::MediaCheck& media_seen() const { return media_check_; }
  // The media whose pictures could not be read for the latest preview frame
  // (drawn as missing); their files are worth a look.
  const std::set<vm::MediaId>& unreadable_media() const { return unreadable_; }

  // Frame entry points (need the media resources of create()). Neither changes
  // the project or the revision counters; they may fill the frame cache.
  // Drawn no larger than `fit_w` x `fit_h` (the box it is shown in; 0 for none).
  EngineResult<vantrel_compositor::RgbaFrame> preview_frame(const vm::RationalTime& tick, std::uint32_t fit_w = 0,
                                                            std::uint32_t fit_h = 0);
  EngineResult<void> prefetch_frame(const vm::RationalTime& tick);
  // Where a generator clip's picture lies in the layer drawn for it, at the
  // output canvas size: the canvas for a solid colour, the raster and the box
  // of its visible pixels for text and shapes, none otherwise.
  std::optional<GeneratorFootprint> render_generator(const vm::Generator& generator);
  // The footprints of many generators at once, in their order, each as
  // render_generator gives it. A generator the previous call found at this
  // canvas size is not drawn again, so a pass over a project after an edit
  // draws only what the edit changed; what that call found and this one did
  // not ask for is forgotten. What the last call at another canvas size found
  // is kept too, so an edit that changes the canvas and back (its undo, a
  // video track hidden and shown under an automatic canvas) draws nothing
  // the second time.
  std::vector<std::optional<GeneratorFootprint>> render_generators(std::span<const vm::Generator* const> generators);

 private:
  EngineResult<ActionOutcome> apply_with(Action action, bool dry_run);
  // Why an analysis (beats, ducking) cannot read the sound of a clip it
  // names: its media's sound is lost as the latest check found it.
  std::optional<EngineError> unheard_analysis(const Action& action) const;
  void put_project(vm::Project project);
  // What every way of opening a file does once the project is in place.
  void after_open();
  bool step(bool undo);
  // Whether the project is `found` again, the numbers of link groups aside;
  // if only those differ, `found` is put back in its place.
  bool leaves_as_found(vm::Project& found);
  // The same of a step, told from its inverse: the project it found is the
  // one running the inverse on a copy gives back.
  bool leaves_as_found(const EditCommand& inverse);
  // Turns the magnet off when the main lane has a gap.
  void keep_magnet_true();
  EditContext context(bool dry_run = false);
  // render_generator's drawing, at a canvas of this size.
  std::optional<GeneratorFootprint> draw_footprint(const vm::Generator& generator, std::uint32_t width,
                                                   std::uint32_t height);

  vm::Project project_;
  History history_;
  EngineOptions options_;
  std::optional<std::filesystem::path> project_path_;
  std::optional<vm::persist::FileStamp> project_file_;
  std::optional<GeneratorPreview> generator_preview_;
  std::optional<TransformOverride> transform_override_;
  // The timeline's id counters when the open group began.
  std::optional<vm::NextIds> group_ids_;
  // The revision when the open group began; none once the project changed
  // under the group in a way its rollback does not take back.
  std::optional<uint64_t> group_revision_;
  // The main lane when the open group began.
  std::optional<vm::TrackId> group_main_;
  // The ids lent to a copy's edits and not yet used here: clip, track,
  // marker and link ids, in this order.
  std::array<std::set<uint64_t>, 4> lent_;
  uint64_t revision_ = 0;
  uint64_t saved_revision_ = 0;
  uint64_t refusals_ = 0;
  std::optional<EngineError> last_refusal_;
  std::vector<vm::ClipId> cut_sounds_;
  EditRules rules_;
  // The history steps that turned the magnet on with their pack.
  std::set<uint64_t> magnet_steps_;
  std::unique_ptr<MediaResources> media_;
  media_check::MediaCheck media_check_;
  std::set<vm::MediaId> unreadable_;
  // The media a warning said could not be read, until their files change.
  std::set<vm::MediaId> unreadable_told_;
  // What the last render_generators call found, by what each footprint
  // depends on: the generator's content and the canvas size; and what the
  // last call at another canvas size found.
  using FootprintMap =
      std::unordered_map<generator_raster::RasterKey, std::optional<GeneratorFootprint>, generator_raster::RasterKeyHash>;
  FootprintMap footprints_;
  FootprintMap other_canvas_footprints_;
  std::pair<std::uint32_t, std::uint32_t> footprints_canvas_{0, 0};
};

}  // namespace vantrel_engine
