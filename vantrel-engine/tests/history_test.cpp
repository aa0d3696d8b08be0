// The history's stacks, groups and composite commands, driven with small
// commands that write into the project's name so the order of runs shows.

#include <gtest/gtest.h>

#include <vantrel_common/log.hpp>
#include <vantrel_engine/history.hpp>

namespace vantrel_engine {
namespace {

namespace vm = vantrel_models;

// Appends a letter to the project name; its inverse takes it off again and
// fails (changing nothing) when the name does not end with that letter.
class Append final : public EditCommand {
 public:
  Append(char letter, bool remove = false) : letter_(letter), remove_(remove) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override {
    std::string& name = ctx.project.name;
    if (remove_) {
      if (name.empty() || name.back() != letter_) {
        return model_error(vm::ProjectError::InvalidParameter{std::string("no ") + letter_});
      }
      name.pop_back();
    } else {
      name.push_back(letter_);
    }
    return CommandPtr(std::make_unique<Append>(letter_, !remove_));
  }

 private:
  char letter_;
  bool remove_;
};

struct Bench {
  vm::Project project = vm::Project::new_("", 24, 1);
  std::optional<std::filesystem::path> path;
  History history{100};
  EditContext ctx{project, path, history};
};

CommandPtr composite(std::vector<CommandPtr> commands) {
  return std::make_unique<CompositeCommand>(std::move(commands));
}

TEST(History, BoundedStacksDropTheOldestEntry) {
  struct Case {
    uint64_t depth;
    int records;
    std::size_t kept;
  };
  for (const Case& c : {Case{0, 2, 1}, Case{1, 3, 1}, Case{100, 101, 100}, Case{100, 5, 5}}) {
    Bench b;
    History h(c.depth);
    for (int i = 0; i < c.records; ++i) h.record(std::make_unique<Append>('x'));
    EXPECT_EQ(h.undo_len(), c.kept) << "depth " << c.depth;
    EXPECT_EQ(h.depth(), std::max<uint64_t>(c.depth, 1));
  }
}

TEST(History, OldestEntryIsTheOneDropped) {
  Bench b;
  History h(2);
  h.record(std::make_unique<Append>('a'));
  h.record(std::make_unique<Append>('b'));
  h.record(std::make_unique<Append>('c'));
  auto newest = h.pop_undo();
  auto older = h.pop_undo();
  EXPECT_EQ(h.pop_undo(), nullptr);
  ASSERT_TRUE(newest->run(b.ctx));
  ASSERT_TRUE(older->run(b.ctx));
  EXPECT_EQ(b.project.name, "cb");
}

TEST(History, RecordingEndsTheRedoLineButPushesDoNot) {
  History h(10);
  h.push_redo(std::make_unique<Append>('r'));
  h.push_undo(std::make_unique<Append>('u'));
  EXPECT_EQ(h.redo_len(), 1u);
  h.record(std::make_unique<Append>('n'));
  EXPECT_EQ(h.redo_len(), 0u);
  EXPECT_EQ(h.undo_len(), 2u);
}

TEST(History, GroupsCommitToNothingOneEntryOrOneComposite) {
  for (int size : {0, 1, 3}) {
    Bench b;
    History& h = b.history;
    h.push_redo(std::make_unique<Append>('r'));
    h.begin_group();
    h.begin_group();  // a second begin continues the same group
    for (int i = 0; i < size; ++i) h.record(std::make_unique<Append>(static_cast<char>('a' + i)));
    EXPECT_EQ(h.undo_len(), 0u);
    EXPECT_EQ(h.group_len(), static_cast<std::size_t>(size));
    h.commit_group();
    EXPECT_FALSE(h.group_open());
    EXPECT_EQ(h.undo_len(), size == 0 ? 0u : 1u) << size;
    // An empty group keeps the redo line; a non-empty one ends it.
    EXPECT_EQ(h.redo_len(), size == 0 ? 1u : 0u) << size;
    if (size == 3) {
      auto entry = h.pop_undo();
      ASSERT_NE(dynamic_cast<CompositeCommand*>(entry.get()), nullptr);
      ASSERT_TRUE(entry->run(b.ctx));
      EXPECT_EQ(b.project.name, "cba");  // newest first
    }
  }
}

TEST(History, CommitWithoutGroupAndClearWhileOpen) {
  History h(10);
  h.commit_group();
  EXPECT_EQ(h.undo_len(), 0u);
  h.begin_group();
  h.record(std::make_unique<Append>('a'));
  h.clear();
  EXPECT_FALSE(h.group_open());
  h.commit_group();
  EXPECT_EQ(h.undo_len(), 0u);
}

TEST(CompositeCommand, RunsBackwardsAndItsInverseRunsForwards) {
  Bench b;
  std::vector<CommandPtr> steps;
  steps.push_back(std::make_unique<Append>('a'));
  steps.push_back(std::make_unique<Append>('b'));
  steps.push_back(std::make_unique<Append>('c'));
  auto forward = composite(std::move(steps))->run(b.ctx);
  ASSERT_TRUE(forward);
  EXPECT_EQ(b.project.name, "cba");
  auto back = forward.value()->run(b.ctx);
  ASSERT_TRUE(back);
  EXPECT_EQ(b.project.name, "");
  ASSERT_TRUE(back.value()->run(b.ctx));
  EXPECT_EQ(b.project.name, "cba");
}

TEST(CompositeCommand, FailureHalfWayRevertsWhatRanAndKeepsTheCommand) {
  Bench b;
  b.project.name = "xy";
  // Run order: remove y, remove q (fails: the name ends with x), remove x.
  std::vector<CommandPtr> steps;
  steps.push_back(std::make_unique<Append>('x', true));
  steps.push_back(std::make_unique<Append>('q', true));
  steps.push_back(std::make_unique<Append>('y', true));
  CommandPtr entry = composite(std::move(steps));
  auto ran = entry->run(b.ctx);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().to_string(), "invalid parameter: no q");
  EXPECT_EQ(b.project.name, "xy");
  // The command is whole: once the name allows it, it runs through.
  b.project.name = "xqy";
  ASSERT_TRUE(entry->run(b.ctx));
  EXPECT_EQ(b.project.name, "");
}

}  // namespace
}  // namespace vantrel_engine
