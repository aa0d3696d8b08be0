/*
 * Runs the worker's command handling on the test's own thread: a test passes `w` to functions such
 * as `dispatch`, then reads the outcome from the engine's project or from what the port recorded.
 * The timeline helpers edit the engine directly, so laying out a scene doesn't go through a worker
 * command. Lanes come first, since a clip needs the id of its track, and the clip's id then serves
 * the lookups and the commands.
 */
#pragma once
// A worker state over an engine without media resources (no GPU needed), with
// helpers that build timelines in ticks at 30 frames per second.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "recording_port.hpp"
#include "vantrel_ui/preview_worker/state.hpp"
#include "preview_worker/dispatch.hpp"
#include "preview_worker/refusals.hpp"
#include "preview_worker/publish.hpp"
#include "preview_worker/lanes.hpp"
#include "preview_worker/arrange.hpp"
#include "preview_worker/clipboard.hpp"
#include "preview_worker/clip_properties.hpp"
#include "preview_worker/transform.hpp"
#include "preview_worker/project_files.hpp"
#include "preview_worker/session_edits.hpp"
#include "preview_worker/export_job.hpp"
#include "vantrel_ui/preview_worker/export_files.hpp"

namespace vantrel_ui::preview_worker::testing {

namespace fs = std::filesystem;
namespace ve = vantrel_engine;

// The generator is seeded once per process, and the random suffix keeps tests that use the same
// `name` out of each other's files. The caller removes the folder.
inline fs::path fresh_dir(const std::string& name) {
  static std::mt19937_64 rng{std::random_device{}()};
  fs::path dir = fs::temp_directory_path() / ("vantrel-pw-" + name + "-" + std::to_string(rng()));
  fs::create_directories(dir);
  return dir;
}

struct WorkerFixture {
  std::shared_ptr<RecordingPort> port = std::make_shared<RecordingPort>();
  ve::Engine engine;
  WorkerContext ctx;
  // Members are initialised in the order they are declared, so `engine` and `ctx` must stay above
  // `w`, which is built from them.
  WorkerState w{engine, ctx, std::nullopt, SessionFlags{}, AutosaveRecord{}};
  fs::path dir = fresh_dir("state");
  // Empty until `solid` first needs footage for a Video lane, then reused by its later calls.
  std::optional<vm::MediaId> filler;

  WorkerFixture() {
    ctx.ui = port;
    ctx.data_dir = dir / "data";
    engine.replace_project(vm::Project::new_("t", 30, 1));
  }
  ~WorkerFixture() {
    // With an error code `remove_all` reports a failed removal instead of throwing, which in a
    // destructor would end the test program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  const vm::Project& project() const { return engine.project(); }
  // Ticks count at the project's own frame rate: at 30/1, t(45) is 1.5 s.
  vm::RationalTime t(std::int64_t ticks) const { return {ticks, project().timeline.frame_rate}; }

  vm::TrackId track(vm::TrackKind kind, std::string name = "L") {
    auto r = engine.apply(ve::Action::AddTrack{kind, std::move(name), std::nullopt});
    EXPECT_TRUE(r) << r.error().to_string();
    return r->as<ve::ActionOutcome::Edited>().change.as<ve::TimelineChange::CreatedTrack>().track;
  }
  // A clip of `length` ticks: a solid colour, or on a Video lane a media clip.
  vm::ClipId solid(vm::TrackId track, std::int64_t start, std::int64_t length) {
    if (project().timeline.track(track)->kind == vm::TrackKind::Video) {
      // The first clip on a Video lane goes through `media`, so it also clears the history; later
      // ones don't. The filler lasts 1000 s, or 30000 ticks, and has no sound.
      if (!filler) filler = media(1000, 64, false, "filler.mp4");
      return media_clip(track, *filler, start, length);
    }
    auto r = engine.apply(ve::Action::AddGenerated{vm::Generator::SolidColor{{1, 2, 3, 255}}, track,
                                                   vm::TimeRange{t(start), t(length)}});
    EXPECT_TRUE(r) << r.error().to_string();
    return r->as<ve::ActionOutcome::Edited>().change.as<ve::TimelineChange::Created>().clip;
  }
  // A pool entry of `seconds` at 30/1 whose file does not exist. It replaces
  // the engine's project, which clears the history and the project path:
  // make media before saving or editing.
  vm::MediaId media(std::int64_t seconds, std::uint32_t width = 64, bool audio = true, std::string name = "m.mp4",
                    std::uint32_t height = 36) {
    // Starts from a copy of the current project, so tracks and clips already laid out keep their
    // ids.
    vm::Project p = project();
    vm::MediaSource m;
    m.id = vm::MediaId::next();
    m.path = dir / name;
    m.width = width;
    // A width of 0 makes the height 0 too, whatever `height` says.
    m.height = width ? height : 0;
    m.frame_rate = {30, 1};
    m.duration = {seconds * 30, {30, 1}};
    m.has_audio = audio;
    const vm::MediaId id = p.insert_media(m);
    engine.replace_project(std::move(p));
    return id;
  }
  vm::ClipId media_clip(vm::TrackId track, vm::MediaId media, std::int64_t start, std::int64_t length,
                        std::int64_t source_start = 0) {
    // With start 60, length 30 and source_start 15, source ticks 15 to 45 play at 60 to 90 on the
    // timeline.
    auto r = engine.apply(
        ve::Action::AddClip{track, media, vm::TimeRange{{source_start, {30, 1}}, {length, {30, 1}}}, t(start)});
    EXPECT_TRUE(r) << r.error().to_string();
    return r->as<ve::ActionOutcome::Edited>().change.as<ve::TimelineChange::Created>().clip;
  }
  // A failed assertion here leaves only this helper; the calling test runs on.
  void link(std::vector<vm::ClipId> clips) { ASSERT_TRUE(engine.apply(ve::Action::LinkClips{std::move(clips)})); }

  // The clip must exist, as the lookup is dereferenced unchecked; `start` and `length` rely on
  // this too.
  const vm::Clip& clip(vm::ClipId id) const { return *project().clip(id); }
  std::int64_t start(vm::ClipId id) const { return clip(id).timeline.start.value; }
  std::int64_t length(vm::ClipId id) const { return clip(id).timeline.duration.value; }
  std::optional<vm::TrackId> track_of(vm::ClipId id) const { return project().timeline.track_of_clip(id); }
  std::size_t published() const { return port->snapshot().projections.size(); }
  // The command as the user's own hand in the window makes it.
  static WorkerCommand by_user(WorkerCommand c) {
    c.by_user = true;
    return c;
  }
  // Commands name clips, tracks and media by their decimal id as text, so ClipId{12} becomes "12".
  static std::string id(vm::ClipId c) { return std::to_string(c.value); }
  static std::string id(vm::TrackId c) { return std::to_string(c.value); }
  static std::string id(vm::MediaId c) { return std::to_string(c.value); }
};

}  // namespace vantrel_ui::preview_worker::testing
