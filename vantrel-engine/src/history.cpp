/*
 * Keeps edits as commands on bounded undo and redo stacks, each paired with a deque of step
 * numbers that grows and shrinks with it. A composite runs its parts as one edit and returns a
 * composite of their inverses. While a group is open, recorded commands gather there and reach the
 * undo stack as one entry on commit.
 */
#include <vantrel_engine/history.hpp>

#include <algorithm>

#include <vantrel_common/log.hpp>

namespace vantrel_engine {

// Inverses are stored in the order the parts ran, last part first, so running the result reverses
// the latest change first. Parts [A, B] run B, then A; the result holds [B', A'] and runs A', then
// B'.
EngineResult<CommandPtr> CompositeCommand::run(EditContext& ctx) const {
  std::vector<CommandPtr> inverses;
  inverses.reserve(commands_.size());
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
    auto result = (*it)->run(ctx);
    if (result) {
      inverses.push_back(std::move(result).value());
      continue;
    }
    // Put back what already ran, newest first, so the failure changes nothing.
    for (auto back = inverses.rbegin(); back != inverses.rend(); ++back) {
      auto undone = (*back)->run(ctx);
      if (!undone) {
        VLOG_ERROR("vantrel_engine::history", "could not revert a partly run composite command",
                   {"error", undone.error().to_string()});
        break;
      }
    }
    return engine_error(std::move(result).error());
  }
  return CommandPtr(std::make_unique<CompositeCommand>(std::move(inverses)));
}

bool CompositeCommand::changes(const vantrel_models::Project& project) const {
  return std::ranges::any_of(commands_, [&](const CommandPtr& command) { return command->changes(project); });
}

// With a depth of 0 the loop in bounded_push would pop from an empty deque, so the least is 1.
History::History(uint64_t depth) : depth_(std::max<uint64_t>(depth, 1)) {}

void History::bounded_push(std::deque<CommandPtr>& stack, std::deque<uint64_t>& steps, CommandPtr command,
                           uint64_t step) {
  while (stack.size() >= depth_) {
    stack.pop_front();
    steps.pop_front();
  }
  stack.push_back(std::move(command));
  // Step 0 asks for a new number from the counter both stacks share; any other value is kept.
  steps.push_back(step != 0 ? step : ++last_step_);
}

void History::record(CommandPtr command) {
  if (group_) {
    group_->push_back(std::move(command));
    return;
  }
  bounded_push(undo_, undo_steps_, std::move(command), 0);
  // Redo entries are stale after a new edit. push_undo leaves them in place, so it can refill the
  // undo stack without losing them.
  redo_.clear();
  redo_steps_.clear();
}

void History::push_undo(CommandPtr command, uint64_t step) {
  bounded_push(undo_, undo_steps_, std::move(command), step);
}
void History::push_redo(CommandPtr command, uint64_t step) {
  bounded_push(redo_, redo_steps_, std::move(command), step);
}

CommandPtr History::pop_undo() {
  if (undo_.empty()) return nullptr;
  CommandPtr top = std::move(undo_.back());
  undo_.pop_back();
  undo_steps_.pop_back();
  return top;
}

CommandPtr History::pop_redo() {
  if (redo_.empty()) return nullptr;
  CommandPtr top = std::move(redo_.back());
  redo_.pop_back();
  redo_steps_.pop_back();
  return top;
}

bool History::undo_holds(uint64_t step) const {
  return step != 0 && std::find(undo_steps_.begin(), undo_steps_.end(), step) != undo_steps_.end();
}
bool History::redo_holds(uint64_t step) const {
  return step != 0 && std::find(redo_steps_.begin(), redo_steps_.end(), step) != redo_steps_.end();
}

void History::begin_group() {
  if (!group_) group_.emplace();
}

bool History::commit_group() {
  if (!group_) return false;
  std::vector<CommandPtr> commands = std::move(*group_);
  // Must close before record runs, or record would append to the group instead of the undo stack.
  group_.reset();
  group_base_.reset();
  if (commands.empty()) return false;
  if (commands.size() == 1) {
    record(std::move(commands.front()));
    return true;
  }
  record(std::make_unique<CompositeCommand>(std::move(commands)));
  return true;
}

// Ends the group without recording it; the kept base stays for take_group_base.
std::vector<CommandPtr> History::take_group() {
  std::vector<CommandPtr> commands;
  if (group_) commands = std::move(*group_);
  group_.reset();
  return commands;
}

void History::clear() {
  undo_.clear();
  redo_.clear();
  undo_steps_.clear();
  redo_steps_.clear();
  group_.reset();
  group_base_.reset();
}

void History::keep_group_base(const vantrel_models::Project& project) {
  if (group_ && !group_base_) group_base_ = project;
}

std::optional<vantrel_models::Project> History::take_group_base() {
  std::optional<vantrel_models::Project> base = std::move(group_base_);
  // A moved-from optional still holds a value, which would make keep_group_base skip the next
  // group's base.
  group_base_.reset();
  return base;
}

}  // namespace vantrel_engine
