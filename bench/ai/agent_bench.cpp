// A 5,000-clip project: the sandbox validates and applies a 32-edit plan in
// one undo group (target under 50 ms), and the project view for the model is
// captured and written (target under 20 ms).

#include "vantrel_ai/validate.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The fixture is shared by the build and plan steps. Clip ids are kept in creation order, so a
// position in the vector tells which track and slot a clip came from.
struct Big {
  ve::Engine engine;
  std::vector<uint64_t> clips;
  uint64_t track = 0;
};

// Builds 10 tracks of 500 clips through the engine's own actions. The clips all cut from one
// source of 108,000 frames, and the last range ends at frame 15,000, well inside it.
void build(Big& b) {
  const vm::Rational r{30, 1};
  vm::Project project = vm::Project::new_("big", 30, 1);
  vm::MediaSource m;
  m.id = vm::MediaId::next();
  m.path = "/media/long.mp4";
  m.frame_rate = r;
  m.duration = vm::RationalTime{30 * 3600, r};
  m.width = 1920;
  m.height = 1080;
  m.has_audio = true;
  const auto media = project.insert_media(m);
  // The media has to be in the project before this move; from here on edits go through the engine.
  b.engine.replace_project(std::move(project));
  for (int t = 0; t < 10; ++t) {
    auto out = b.engine.apply(ve::Action::AddTrack{vm::TrackKind::Video, "V" + std::to_string(t), std::nullopt});
    const auto track = out->as<ve::ActionOutcome::Edited>().change.as<ve::TimelineChange::CreatedTrack>().track;
    if (t == 0) b.track = track.value;
    for (int i = 0; i < 500; ++i) {
      // Clip i plays 30 source frames and starts at frame 60 * i, so neighbours are 30 frames
      // apart and never overlap.
      auto c = b.engine.apply(ve::Action::AddClip{track, media, vm::TimeRange{vm::RationalTime{i * 30, r}, vm::RationalTime{30, r}},
                                                  vm::RationalTime{i * 60, r}});
      b.clips.push_back(c->as<ve::ActionOutcome::Edited>().change.as<ve::TimelineChange::Created>().clip.value);
    }
  }
}

std::vector<vantrel_ai::wire::WireCommand> plan(const Big& b) {
  std::vector<vantrel_ai::wire::WireCommand> out;
  for (int i = 0; i < 32; ++i) {
    // The step of 150 gives each command a different clip, so no edit targets one that an earlier
    // command removed. The last index is 31 * 150 = 4650, which fits the 5,000 clips; a larger
    // plan or stride must stay below that size.
    const uint64_t clip = b.clips[static_cast<std::size_t>(i) * 150];
    nlohmann::json args;
    std::string tool;
    switch (i % 4) {
      case 0: tool = "set_clip_transform"; args = {{"clip", clip}, {"scale", 1.2}}; break;
      case 1: tool = "set_clip_audio"; args = {{"clip", clip}, {"volume", 0.5}, {"fade_in", 0.2}}; break;
      case 2: tool = "add_marker"; args = {{"at", i}}; break;
      default: tool = "remove_clip"; args = {{"clip", clip}}; break;
    }
    out.push_back(vantrel_ai::wire::parse_tool_call(tool, args).value());
  }
  return out;
}

}  // namespace

int main() {
  Big b;
  build(b);
  const auto commands = plan(b);
  double worst_plan = 0, worst_view = 0, capture = 0;
  for (int round = 0; round < 5; ++round) {
    // Declared before the host that is built over it, so it is destroyed after the host.
    std::vector<vantrel_ai::validate::AppliedCommand> applied;
    vantrel_ai::validate::SandboxHost host(b.engine, applied);
    auto t = Clock::now();
    host.begin_group();
    for (const auto& c : commands) {
      if (!host.apply(c).ok()) {
        std::fprintf(stderr, "edit refused\n");
        return 1;
      }
    }
    host.commit_group();
    worst_plan = std::max(worst_plan, ms_since(t));
    // Takes the plan back outside the timed span. Without it the next round would try to remove
    // clips that are already gone.
    b.engine.undo();

    t = Clock::now();
    auto view = host.snapshot();
    // The clock is not restarted after this reading, so the view time below includes the capture.
    // The two maxima are kept separately and may come from different rounds.
    capture = std::max(capture, ms_since(t));
    const std::string text = vantrel_ai::agent::state_text(view, vantrel_ai::agent::EditorView{});
    worst_view = std::max(worst_view, ms_since(t));
    if (text.empty()) return 1;
  }
  std::printf("32-edit plan on 5,000 clips: %.2f ms (target 50)\n", worst_plan);
  std::printf("project view of 5,000 clips: %.2f ms (target 20), of which capture %.2f ms\n", worst_view, capture);
  return 0;
}
