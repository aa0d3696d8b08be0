// The worker loop's coalescing and render-after rule, against a recording
// target instead of an engine.
#include <gtest/gtest.h>

#include "vantrel_common/log.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"

namespace pw = vantrel_ui::preview_worker;
using C = pw::WorkerCommand;

namespace {

struct Recorder final : pw::LoopTarget {
  std::vector<std::string> log;
  std::int64_t duration = 0;
  std::function<void()> on_frame;  // runs after each rendered frame
  // Whether a look at the media files found a change since it was last asked.
  std::function<bool()> picture_changed;

  void dispatch(C c) override { log.push_back("dispatch " + std::to_string(c.index())); }
  void apply_transform_override(const C::PreviewTransform& c) override {
    log.push_back("transform " + c.clip_id + "@" + std::to_string(c.tick));
  }
  void apply_shape_override(const C::PreviewShapeSize& c) override {
    log.push_back("shape " + c.clip_id + "@" + std::to_string(c.tick));
  }
  void apply_generator_override(const C::PreviewGenerator& c) override {
    log.push_back("generator " + c.clip_id + "@" + std::to_string(c.tick));
  }
  void render_frame(std::int64_t tick) override {
    log.push_back("frame " + std::to_string(tick));
    if (on_frame) on_frame();
  }
  void render_still(std::int64_t tick) override { log.push_back("still " + std::to_string(tick)); }
  std::int64_t timeline_duration() override { return duration; }
  bool take_picture_changed() override { return picture_changed && picture_changed(); }
};

// Queues the commands, closes the channel and runs the loop to its end.
std::vector<std::string> run(std::vector<C> commands, Recorder& r) {
  auto [tx, rx] = vantrel_common::make_channel<C>(0);
  for (auto& c : commands) tx.send(std::move(c));
  { auto gone = std::move(tx); }
  pw::run_loop(rx, r);
  return r.log;
}

C frame(std::int64_t t) { return C::RequestFrame{t}; }
C transform(std::string clip, std::int64_t t) { return C::PreviewTransform{std::move(clip), {}, t}; }

using Log = std::vector<std::string>;

}  // namespace

TEST(WorkerLoop, FrameRequestsFoldIntoOneFrameAtTheLastTickThenRenderAhead) {
  Recorder r;
  r.duration = 1000;
  std::vector<C> cmds;
  for (int i = 0; i < 50; ++i) cmds.push_back(frame(i * 10));
  EXPECT_EQ(run(std::move(cmds), r), (Log{"frame 490", "still 491", "still 492", "still 493", "still 494"}));
}

TEST(WorkerLoop, EmptyTimelineRendersNoStills) {
  Recorder r;
  EXPECT_EQ(run({frame(0)}, r), (Log{"frame 0"}));
}

TEST(WorkerLoop, RenderAheadStopsAtTheEndOfTheTimeline) {
  Recorder r;
  r.duration = 102;
  EXPECT_EQ(run({frame(100)}, r), (Log{"frame 100", "still 101"}));
}

TEST(WorkerLoop, CommandsInsideADrainRunInOrderAndTheFrameShowsThem) {
  Recorder r;
  EXPECT_EQ(run({frame(100), C::MoveClip{"1"}, frame(120)}, r), (Log{"dispatch 4", "frame 120"}));
}

// The first frame is rendered, then `next` arrives (while the loop is busy
// with that frame) and the channel closes.
std::vector<std::string> run_with_late(C first, C next, Recorder& r) {
  auto [tx, rx] = vantrel_common::make_channel<C>(0);
  tx.send(std::move(first));
  auto late = std::make_shared<std::optional<vantrel_common::Sender<C>>>(std::move(tx));
  auto pending = std::make_shared<std::optional<C>>(std::move(next));
  r.on_frame = [late, pending] {
    if (*late && *pending) (*late)->send(std::move(**pending));
    late->reset();
  };
  pw::run_loop(rx, r);
  return r.log;
}

TEST(WorkerLoop, AnEditAloneRendersAtTheLastRequestedTick) {
  Recorder r;
  EXPECT_EQ(run_with_late(frame(300), C::MoveClip{"1"}, r), (Log{"frame 300", "dispatch 4", "frame 300"}));
}

TEST(WorkerLoop, RenderAfterTable) {
  struct Case {
    C command;
    bool frame;
  };
  std::vector<Case> cases;
  cases.push_back({C::DropMedia{}, true});
  cases.push_back({C::SetDenoise{}, false});
  cases.push_back({C::AddMarker{}, false});
  cases.push_back({C::SetShapeSize{}, false});
  cases.push_back({C::DeleteMedia{"1", false}, false});
  cases.push_back({C::DeleteMedia{"1", true}, true});
  cases.push_back({C::Undo{}, true});
  cases.push_back({C::Copy{}, false});
  cases.push_back({C::Paste{}, true});
  cases.push_back({C::SetMagnet{false}, true});
  cases.push_back({C::SetLinkage{}, false});
  cases.push_back({C::Export{}, false});
  cases.push_back({C::Save{}, false});
  cases.push_back({C::Open{}, true});
  cases.push_back({C::NewSession{}, true});
  cases.push_back({C::Autosave{}, false});
  cases.push_back({C::RestoreAutosave{}, true});
  cases.push_back({C::FitFill{}, false});       // renders at its own tick
  cases.push_back({C::SetTransform{}, false});  // likewise
  // an applied assistant plan changes the picture like any edit
  auto [reply, ignored] = vantrel_common::make_channel<pw::PlanReplayResult>(1);
  cases.push_back({C::ApplyAgentPlan{{}, reply}, true});
  for (auto& c : cases) {
    const std::size_t index = c.command.index();
    Recorder r;
    Log want{"dispatch " + std::to_string(index)};
    if (c.frame) want.push_back("frame 0");
    EXPECT_EQ(run({std::move(c.command)}, r), want) << "command " << index;
  }
}

TEST(WorkerLoop, OnlyTheLastLiveTransformOfADragIsApplied) {
  Recorder r;
  std::vector<C> cmds;
  for (int i = 0; i < 30; ++i) cmds.push_back(transform("7", i));
  EXPECT_EQ(run(std::move(cmds), r), (Log{"transform 7@29", "frame 29"}));
}

TEST(WorkerLoop, ACommitAfterALiveTransformIsDispatchedThenTheDrainRenders) {
  Recorder r;
  EXPECT_EQ(run({transform("7", 5), C::SetTransform{"7", {}, 5}}, r),
            (Log{"transform 7@5", "dispatch 33", "frame 5"}));
}

TEST(WorkerLoop, OverrideDrainsKeepTheirKindApartAndFlushBeforeOtherCommands) {
  Recorder r;
  EXPECT_EQ(run({C::PreviewShapeSize{"3", 1, 1, 10}, C::PreviewShapeSize{"3", 2, 2, 11}, frame(40),
                 transform("9", 12), C::PreviewShapeSize{"3", 3, 3, 13}, C::AddEffect{"3", "x"},
                 C::PreviewShapeSize{"3", 4, 4, 14}},
                r),
            (Log{"transform 9@12", "shape 3@13", "dispatch 21", "shape 3@14", "frame 14"}));
}

TEST(WorkerLoop, ALiveOverrideOfAnotherKindInsideAFrameDrainIsDispatched) {
  Recorder r;
  EXPECT_EQ(run({frame(1), C::PreviewGenerator{"4", {}, 8}, transform("2", 9)}, r),
            (Log{"dispatch 31", "transform 2@9", "frame 9"}));
}

TEST(WorkerLoop, ACommandArrivingDuringTheRenderAheadEndsIt) {
  Recorder r;
  r.duration = 1000;
  EXPECT_EQ(run_with_late(frame(10), C::SetLinkage{true}, r), (Log{"frame 10", "dispatch 48"}));
}

TEST(WorkerLoop, QueuedCommandsAreAllHandledAfterTheSendersAreGone) {
  Recorder r;
  // edits queued together owe one frame, rendered once the queue is empty
  EXPECT_EQ(run({C::Undo{}, C::SetLinkage{}, C::Redo{}}, r),
            (Log{"dispatch 41", "dispatch 48", "dispatch 42", "frame 0"}));
}

TEST(WorkerLoop, AnOwedFrameIsNotRenderedTwiceByAFollowingDrain) {
  Recorder r;
  EXPECT_EQ(run({C::Undo{}, frame(7)}, r), (Log{"dispatch 41", "frame 7"}));
}

// An edit that changes no picture (a marker) whose look at the media files
// finds one turned missing draws the frame again at the last tick asked for;
// one whose look finds nothing draws nothing.
TEST(WorkerLoop, AMediaChangeFoundByALookDrawsTheFrameAgain) {
  for (const bool found : {true, false}) {
    Recorder r;
    int looks = 0;
    r.picture_changed = [&] { return found && !r.log.empty() && r.log.back() == "dispatch 39" && looks++ == 0; };
    const Log expected = found ? Log{"frame 30", "dispatch 39", "frame 30"} : Log{"frame 30", "dispatch 39"};
    EXPECT_EQ(run_with_late(frame(30), C::AddMarker{"", "", 30}, r), expected) << (found ? "found" : "nothing found");
  }
  // Nothing is drawn before the window has asked for a frame.
  Recorder r;
  r.picture_changed = [] { return true; };
  EXPECT_EQ(run({C::AddMarker{"", "", 30}}, r), (Log{"dispatch 39"}));
}
