#pragma once
// Undo history: every successful edit leaves one command that takes the project
// back and, when run, returns the command that goes forward again. The history
// keeps them on two bounded stacks and can gather several into one group.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <vantrel_engine/error.hpp>
#include <vantrel_models/file_stamp.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine {

class History;
class MediaResources;

// The session's switches an edit follows beyond the clips it names. With
// `linkage`, a clip's link group goes with it: the clips of the group move,
// trim, retime, split and go with the clip, and every clip an edit moves
// along its track brings its partners by as much. With `magnet`, the main
// lane (the first Video track in the track order) closes up behind a clip
// that leaves it, and the later clips of a clip whose length changes there
// follow its end. An engine made on its own has both off; the window's
// engine has the window's switches, and the assistant's copy has the ones of
// the session it copies.
struct EditRules {
  bool magnet = false;
  bool linkage = false;
  bool operator==(const EditRules&) const = default;
};

// What every handler and every command runs against.
struct EditContext {
  vantrel_models::Project& project;
  std::optional<std::filesystem::path>& project_path;
  History& history;
  // Frame cache and decoders; null while no media resources are attached.
  MediaResources* media = nullptr;
  // Set for a dry run: the action may change the engine's project, but
  // nothing outside the engine (no file is written).
  bool dry_run = false;
  // The engine's option: export frames are converted to YUV on the processor.
  bool cpu_yuv = false;
  // The project file as this engine last read or wrote it at `project_path`,
  // which a save does not replace unasked once it holds something else;
  // null where no file is kept track of.
  std::optional<vantrel_models::persist::FileStamp>* project_file = nullptr;
  // What a handler reaches beyond the clips it names. Undo, redo and a
  // rollback run with none: every inverse puts back what it holds.
  EditRules rules{};
  // Where an edit puts the clips it cut to keep a sound in step with its
  // picture (a lead or tail that would run onto the clip beside it, a
  // ramped pair's sound cut to its picture, a lead rounded to whole ticks);
  // null where no one asks.
  std::vector<vantrel_models::ClipId>* cut_sounds = nullptr;
};

class EditCommand;
using CommandPtr = std::unique_ptr<EditCommand>;

// One step of the history. run applies it and returns its inverse. A command
// that fails leaves the project exactly as it found it, and the command itself
// is never changed by running, so a failed step can stay where it was.
class EditCommand {
 public:
  virtual ~EditCommand() = default;
  virtual EngineResult<CommandPtr> run(EditContext& ctx) const = 0;
  // Whether running it now would change `project`. An edit whose inverse
  // would not changed nothing (a value set to what it was, a search that
  // found nothing where nothing was): the engine records no step for it and
  // leaves the project's revision as it was. A command that cannot tell
  // cheaply says it would.
  virtual bool changes(const vantrel_models::Project& /*project*/) const { return true; }
  // Whether running it now might give back `project` as it is but for the
  // numbers of its link groups: false only where it is sure that something
  // else would change. A command that cannot tell cheaply says it might.
  virtual bool may_give_back(const vantrel_models::Project& /*project*/) const { return true; }
};

// Several commands that act as one: run walks them from the last to the first
// and returns the composite of their inverses. When one fails, the ones that
// already ran are reverted, so the project is as before the call.
class CompositeCommand final : public EditCommand {
 public:
  explicit CompositeCommand(std::vector<CommandPtr> commands) : commands_(std::move(commands)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;
  // When no part would change the project, running them one after another
  // leaves it as it is.
  bool changes(const vantrel_models::Project& project) const override;
  const std::vector<CommandPtr>& commands() const { return commands_; }

 private:
  std::vector<CommandPtr> commands_;
};

class History {
 public:
  // depth: the most entries each stack keeps; 0 counts as 1.
  explicit History(uint64_t depth);

  // Every entry belongs to a step, named by a number never used twice: an
  // edit recorded on the stack (or a group committed) starts a new step, and
  // the entries that undo and redo it keep its number, so the step can be
  // followed back and forth between the stacks.

  // The inverse of an edit just applied: into the open group, else onto the
  // undo stack as a new step, which ends the redo line.
  void record(CommandPtr command);
  // Bounded pushes that leave the other stack alone (used by redo and undo),
  // as an entry of `step` (0: a new step).
  void push_undo(CommandPtr command, uint64_t step = 0);
  void push_redo(CommandPtr command, uint64_t step = 0);
  // The newest entry, taken off its stack; null when the stack is empty.
  CommandPtr pop_undo();
  CommandPtr pop_redo();
  // The step of the newest entry of a stack; 0 when it is empty.
  uint64_t newest_undo_step() const { return undo_steps_.empty() ? 0 : undo_steps_.back(); }
  uint64_t newest_redo_step() const { return redo_steps_.empty() ? 0 : redo_steps_.back(); }
  // Whether a stack holds an entry of the step.
  bool undo_holds(uint64_t step) const;
  bool redo_holds(uint64_t step) const;

  // Opens a group unless one is open.
  void begin_group();
  // Closes the open group into one undo entry (nothing for an empty group);
  // true when an entry was recorded.
  bool commit_group();
  // Takes the open group's commands away, oldest first, closing the group.
  std::vector<CommandPtr> take_group();
  // Forgets every entry and any open group.
  void clear();

  // The project as it was when the open group's first edit began; kept so a
  // rollback that cannot run its commands can still return there.
  void keep_group_base(const vantrel_models::Project& project);
  vantrel_models::Project* group_base() { return group_base_ ? &*group_base_ : nullptr; }
  std::optional<vantrel_models::Project> take_group_base();
  void drop_group_base() { group_base_.reset(); }

  bool group_open() const { return group_.has_value(); }
  std::size_t group_len() const { return group_ ? group_->size() : 0; }
  std::size_t undo_len() const { return undo_.size(); }
  std::size_t redo_len() const { return redo_.size(); }
  uint64_t depth() const { return depth_; }

 private:
  void bounded_push(std::deque<CommandPtr>& stack, std::deque<uint64_t>& steps, CommandPtr command, uint64_t step);

  std::deque<CommandPtr> undo_;
  std::deque<CommandPtr> redo_;
  // The step of each entry, beside it.
  std::deque<uint64_t> undo_steps_;
  std::deque<uint64_t> redo_steps_;
  uint64_t last_step_ = 0;
  std::optional<std::vector<CommandPtr>> group_;
  std::optional<vantrel_models::Project> group_base_;
  uint64_t depth_;
};

}  // namespace vantrel_engine
