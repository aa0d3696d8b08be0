// Prints two figures of the preview worker:
// 1. scrubbing: 1,000 frame requests, queued at once or sent during a fast drag
//    while each render takes a few milliseconds, and how many renders they cost;
// 2. editing: a burst of 100 edits on a 5,000-clip project, and how long after
//    the last edit was sent its projection reached the UI port.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "vantrel_common/log.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
using Clock = std::chrono::steady_clock;
using C = pw::WorkerCommand;

namespace {

struct CountingTarget final : pw::LoopTarget {
  std::chrono::microseconds render_cost{4000};
  int renders = 0, stills = 0, dispatched = 0;
  void dispatch(C) override { ++dispatched; }
  void apply_transform_override(const C::PreviewTransform&) override {}
  void apply_shape_override(const C::PreviewShapeSize&) override {}
  void apply_generator_override(const C::PreviewGenerator&) override {}
  void render_frame(std::int64_t) override {
    ++renders;
    std::this_thread::sleep_for(render_cost);
  }
  void render_still(std::int64_t) override {
    ++stills;
    std::this_thread::sleep_for(render_cost);
  }
  std::int64_t timeline_duration() override { return 100000; }
};

void scrub() {
  {
    auto [tx, rx] = vantrel_common::make_channel<C>(0);
    for (int i = 0; i < 1000; ++i) tx.send(C::RequestFrame{i});
    { auto gone = std::move(tx); }
    CountingTarget t;
    pw::run_loop(rx, t);
    std::printf("scrub, 1000 requests queued at once: %d render(s), %d still(s)\n", t.renders, t.stills);
  }
  {
    auto [tx, rx] = vantrel_common::make_channel<C>(0);
    CountingTarget t;
    std::thread loop([&, rx = std::move(rx)]() mutable { pw::run_loop(rx, t); });
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) {
      tx.send(C::RequestFrame{i});
      std::this_thread::sleep_for(std::chrono::microseconds(250));  // a fast drag: 4 per ms
    }
    { auto gone = std::move(tx); }
    loop.join();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("scrub, 1000 requests over %.0f ms with 4 ms renders: %d render(s), %d still(s)\n", ms, t.renders,
                t.stills);
  }
}

struct Port final : pw::UiPort {
  std::mutex m;
  std::condition_variable cv;
  Clock::time_point at;
  int projections = 0;
  std::optional<vm::ClipId> watch;
  std::int64_t watched_length = 0;
  void set_mix(std::vector<vantrel_ui::audio::AudioMixClip>, vm::Rational) override {}
  pw::PostError publish_projection(std::shared_ptr<const pw::ProjectProjection> p) override {
    std::lock_guard l(m);
    at = Clock::now();
    ++projections;
    if (watch) {
      if (const vm::Clip* c = p->project.clip(*watch)) watched_length = c->timeline.duration.value;
    }
    cv.notify_all();
    return std::nullopt;
  }
  pw::PostError show_preview_frame(pw::PreviewFrame) override { return std::nullopt; }
  pw::PostError publish_recent_projects(std::vector<std::filesystem::path>) override { return std::nullopt; }
  pw::PostError notify_save_completed(bool) override { return std::nullopt; }
  pw::PostError ask_replace_changed_file() override { return std::nullopt; }
  pw::PostError publish_export_state(pw::ExportStatus) override { return std::nullopt; }
  pw::PostError publish_session_error(std::string) override { return std::nullopt; }
  pw::PostError bump_session_epoch() override { return std::nullopt; }
  pw::PostError bump_keyframe_commit_epoch() override { return std::nullopt; }
  pw::PostError evict_media_caches(std::optional<vm::MediaId>, std::uint64_t) override { return std::nullopt; }
};

vm::Project big_project(std::vector<vm::ClipId>& first_clips) {
  vm::Project p = vm::Project::new_("bench", 30, 1);
  vm::MediaSource m;
  m.id = vm::MediaId::next();
  m.path = "/nonexistent/bench.mp4";
  m.width = 1920;
  m.height = 1080;
  m.frame_rate = {30, 1};
  m.duration = {30 * 3600, {30, 1}};
  m.has_audio = true;
  const vm::MediaId media = p.insert_media(m);
  for (int t = 0; t < 10; ++t) {
    vm::Track track;
    track.id = vm::TrackId::next();
    track.kind = vm::TrackKind::Video;
    track.name = "V" + std::to_string(t + 1);
    const vm::TrackId id = p.timeline.push_track(std::move(track));
    for (int c = 0; c < 500; ++c) {
      auto clip = p.add_media_clip(id, media, vm::TimeRange{{0, {30, 1}}, {30, {30, 1}}}, {c * 40, {30, 1}});
      if (clip && c == 0) first_clips.push_back(clip.value());
    }
  }
  return p;
}

void edits() {
  std::vector<vm::ClipId> clips;
  vm::Project project = big_project(clips);
  std::size_t count = 0;
  for (const auto& [id, t] : project.timeline.tracks) count += t.clips.size();
  auto port = std::make_shared<Port>();
  pw::WorkerConfig config;
  config.ui = port;
  config.data_dir = std::filesystem::temp_directory_path() / "vantrel-bench-data";
  config.make_engine = [project](ve::EngineOptions o) {
    ve::Engine e(o);
    e.replace_project(project);
    return ve::EngineResult<ve::Engine>(std::move(e));
  };
  auto worker = pw::PreviewWorker::spawn(std::move(config));
  if (!worker) {
    std::printf("worker failed to start: %s\n", worker.error().c_str());
    return;
  }
  pw::snapshot_project(worker->sender());
  const vm::ClipId clip = clips.front();
  int before;
  {
    std::unique_lock l(port->m);
    port->cv.wait(l, [&] { return port->projections > 0; });  // the start-up projection
    before = port->projections;
    port->watch = clip;
  }
  Clock::time_point last_sent;
  for (int i = 0; i < 100; ++i) {
    // the last trim gives a length no earlier one gives
    worker->send(C::TrimClip{std::to_string(clip.value), 0, i == 99 ? 5 : 10 + i % 20});
    last_sent = Clock::now();
  }
  std::unique_lock l(port->m);
  port->cv.wait(l, [&] { return port->watched_length == 5; });
  const double ms = std::chrono::duration<double, std::milli>(port->at - last_sent).count();
  std::printf("edits, 100 trims on a %zu-clip project: its projection %.1f ms after the last edit was sent "
              "(%d projection(s) for the burst)\n",
              count, ms, port->projections - before);
  l.unlock();
  worker->shutdown();
}

}  // namespace

int main() {
  vantrel_common::log::Options quiet;
  quiet.filter = *vantrel_common::log::Filter::parse("off");
  quiet.colour = false;
  vantrel_common::log::install(quiet);
  scrub();
  edits();
  return 0;
}
