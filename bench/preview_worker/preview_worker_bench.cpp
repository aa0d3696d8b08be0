// Prints two figures of the preview worker:
// 1. scrubbing: 1,000 frame requests, queued at once or sent during a fast drag
//    while each render takes a few milliseconds, and how many renders they cost;
// 2. editing: a burst of 100 edits on a 5,000-clip project, and how long after
//    the last edit was sent its projection reached the UI port;
// 3. titles: single edits on a long timeline (2,000 video clips) with 500
//    titles and 100 shapes across it, and on the same timeline without them,
//    each project in a process of its own: a trim of a video clip, a move of a
//    title and a title typed anew, each from the send until the new version's
//    rows are made for the UI (what the program's port does on the worker
//    before it posts them), with an engine that has its media resources as
//    the program's has. Per edit: wall (mean and 95th percentile) and the
//    process's CPU; then the peak memory.
//
//   preview_worker_bench [titles N]   (N titles and N / 5 shapes alone)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vantrel_common/log.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "vantrel_ui/projection/session_rows.hpp"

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

// A port that takes everything but the projection and does nothing with it.
struct ProjectionPort : pw::UiPort {
  void set_mix(std::vector<vantrel_ui::audio::AudioMixClip>, vm::Rational) override {}
  pw::PostError show_preview_frame(pw::PreviewFrame) override { return std::nullopt; }
  pw::PostError publish_recent_projects(std::vector<std::filesystem::path>) override { return std::nullopt; }
  pw::PostError notify_save_completed(bool) override { return std::nullopt; }
  pw::PostError ask_replace_changed_file(std::optional<std::filesystem::path>) override { return std::nullopt; }
  pw::PostError publish_export_state(pw::ExportStatus) override { return std::nullopt; }
  pw::PostError publish_session_error(std::string) override { return std::nullopt; }
  pw::PostError publish_passing_notice(std::string) override { return std::nullopt; }
  pw::PostError publish_notice(std::string) override { return std::nullopt; }
  pw::PostError withdraw_notice(std::string) override { return std::nullopt; }
  pw::PostError bump_session_epoch() override { return std::nullopt; }
  pw::PostError bump_keyframe_commit_epoch() override { return std::nullopt; }
  pw::PostError evict_media_caches(std::optional<vm::MediaId>, std::uint64_t) override { return std::nullopt; }
};

struct Port final : ProjectionPort {
  std::mutex m;
  std::condition_variable cv;
  Clock::time_point at;
  int projections = 0;
  std::optional<vm::ClipId> watch;
  std::int64_t watched_length = 0;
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
};

// `tracks` video tracks of 500 back-to-back clips of 40 ticks of one file:
// the clips of each track, in order.
std::vector<std::vector<vm::ClipId>> add_video_tracks(vm::Project& p, int tracks, bool with_audio) {
  vm::MediaSource m;
  m.id = vm::MediaId::next();
  m.path = "/nonexistent/bench.mp4";
  m.width = 1920;
  m.height = 1080;
  m.frame_rate = {30, 1};
  m.duration = {30 * 3600, {30, 1}};
  m.has_audio = with_audio;
  const vm::MediaId media = p.insert_media(m);
  std::vector<std::vector<vm::ClipId>> clips;
  for (int t = 0; t < tracks; ++t) {
    auto& on_track = clips.emplace_back();
    vm::Track track;
    track.id = vm::TrackId::next();
    track.kind = vm::TrackKind::Video;
    track.name = "V" + std::to_string(t + 1);
    const vm::TrackId id = p.timeline.push_track(std::move(track));
    for (int c = 0; c < 500; ++c) {
      auto clip = p.add_media_clip(id, media, vm::TimeRange{{0, {30, 1}}, {30, {30, 1}}}, {c * 40, {30, 1}});
      if (clip) on_track.push_back(clip.value());
    }
  }
  return clips;
}

vm::Project big_project(std::vector<vm::ClipId>& first_clips) {
  vm::Project p = vm::Project::new_("bench", 30, 1);
  for (const auto& on_track : add_video_tracks(p, 10, true)) {
    if (!on_track.empty()) first_clips.push_back(on_track.front());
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

// ---- titles

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The program's port makes the rows the window swaps in on the worker, from
// the projection and its footprints; this one does the same and notes when.
struct RowsPort final : ProjectionPort {
  std::mutex m;
  std::condition_variable cv;
  Clock::time_point at;
  std::uint64_t revision = 0;
  std::size_t framed = 0;  // generated clips the rows give a footprint
  pw::PostError publish_projection(std::shared_ptr<const pw::ProjectProjection> p) override {
    vantrel_ui::projection::MissingMedia missing(p->missing_media.begin(), p->missing_media.end());
    auto rows = vantrel_ui::projection::to_session_record(p->project, p->generator_sizes, missing);
    std::size_t n = 0;
    for (const auto& track : rows.timeline.tracks) {
      for (const auto& clip : track.clips) n += clip.layer_width > 0 ? 1 : 0;
    }
    std::lock_guard l(m);
    at = Clock::now();
    revision = p->revision;
    framed = n;
    cv.notify_all();
    return std::nullopt;
  }
};

vm::Generator::Text title_text(int i, const std::string& suffix = {}) {
  vm::TextStyle style;
  style.font = "Sans";
  style.size = 56.0f + static_cast<float>(i % 24);
  style.fill = {255, 255, 255, 255};
  style.align_h = static_cast<vm::TextAlignH>(i % 3);
  style.align_v = vm::TextAlignV::Bottom;
  if (i % 4 == 0) style.stroke = vm::TextStroke{{0, 0, 0, 255}, 3.0f};
  return {"Title " + std::to_string(i) + ": a line of words under the picture" + suffix, style};
}

struct TitlesProject {
  vm::Project project;
  vm::ClipId video_clip, title;
  vm::TrackId title_track;
  std::int64_t title_start = 0;
};

// Four video tracks of 500 clips of 40 ticks (about 11 minutes at 30 fps);
// with titles, a text track of `titles` titles and a sticker track of
// `titles / 5` shapes spread across it, every one different.
TitlesProject titles_project(int titles) {
  TitlesProject out{vm::Project::new_("bench", 30, 1), {}, {}, {}};
  vm::Project& p = out.project;
  constexpr std::int64_t kLength = 20000;
  const auto video = add_video_tracks(p, 4, false);
  if (video.front().size() > 250) out.video_clip = video.front()[250];
  if (titles == 0) return out;
  vm::Track text;
  text.id = vm::TrackId::next();
  text.kind = vm::TrackKind::Text;
  text.name = "T1";
  out.title_track = p.timeline.push_track(std::move(text));
  const std::int64_t pitch = kLength / titles;
  for (int i = 0; i < titles; ++i) {
    auto clip = p.add_generated_clip(out.title_track, title_text(i),
                                     vm::TimeRange{{i * pitch, {30, 1}}, {pitch / 2, {30, 1}}});
    if (clip && i == titles / 2) {
      out.title = clip.value();
      out.title_start = i * pitch;
    }
  }
  vm::Track stickers;
  stickers.id = vm::TrackId::next();
  stickers.kind = vm::TrackKind::Sticker;
  stickers.name = "S1";
  const vm::TrackId shape_track = p.timeline.push_track(std::move(stickers));
  const int shapes = titles / 5;
  for (int i = 0; i < shapes; ++i) {
    vm::Generator::Shape shape{i % 2 ? vm::Shape::Ellipse : vm::Shape::Rectangle, {200, 60, 40, 255},
                               200.0f + static_cast<float>(i), 120.0f + static_cast<float>(i % 50)};
    (void)p.add_generated_clip(shape_track, shape,
                               vm::TimeRange{{i * (kLength / shapes), {30, 1}}, {kLength / shapes / 2, {30, 1}}});
  }
  return out;
}

struct Timing {
  std::vector<double> wall;
  double cpu = 0;
};

void print_timing(const char* what, int titles, Timing t) {
  std::sort(t.wall.begin(), t.wall.end());
  double sum = 0;
  for (double x : t.wall) sum += x;
  const double n = static_cast<double>(t.wall.size());
  const double p95 = t.wall[std::min(t.wall.size() - 1, static_cast<std::size_t>(n * 0.95))];
  std::printf("titles %4d  %-18s %3zu edits: wall %8.2f ms mean, %8.2f p95; CPU %8.2f ms per edit\n", titles, what,
              t.wall.size(), sum / n, p95, t.cpu / n);
}

int titles_case(int titles) {
  TitlesProject made = titles_project(titles);
  std::size_t clips = 0;
  for (const auto& [id, t] : made.project.timeline.tracks) clips += t.clips.size();
  auto port = std::make_shared<RowsPort>();
  pw::WorkerConfig config;
  config.ui = port;
  config.data_dir = std::filesystem::temp_directory_path() / "vantrel-bench-data";
  config.make_engine = [project = made.project](ve::EngineOptions o) {
    o.cache_dir = std::filesystem::temp_directory_path() / "vantrel-bench-cache";
    auto e = ve::Engine::create(o);
    if (e) e->replace_project(project);
    return e;
  };
  const double cpu_start = cpu_ms();
  const auto wall_start = Clock::now();
  auto worker = pw::PreviewWorker::spawn(std::move(config));
  if (!worker) {
    std::printf("worker failed to start: %s\n", worker.error().c_str());
    return 1;
  }
  // The first projection: every title drawn once.
  pw::snapshot_project(worker->sender());
  std::uint64_t seen = 0;
  {
    std::unique_lock l(port->m);
    port->cv.wait(l, [&] { return port->revision > 0; });
    seen = port->revision;
  }
  std::printf("titles %4d  %zu clips; first version %.0f ms, CPU %.0f ms, %zu clip(s) framed\n", titles, clips,
              std::chrono::duration<double, std::milli>(port->at - wall_start).count(), cpu_ms() - cpu_start,
              port->framed);
  bool stuck = false;
  // One edit, waited for until its rows are made.
  const auto one = [&](Timing& into, C command) {
    const double c0 = cpu_ms();
    const auto t0 = Clock::now();
    worker->send(std::move(command));
    std::unique_lock l(port->m);
    if (!port->cv.wait_for(l, std::chrono::seconds(30), [&] { return port->revision > seen; })) {
      stuck = true;
      return;
    }
    seen = port->revision;
    into.wall.push_back(std::chrono::duration<double, std::milli>(port->at - t0).count());
    into.cpu += cpu_ms() - c0;
  };
  constexpr int kEdits = 20;
  Timing trim, move, retype;
  for (int i = 0; i < kEdits && !stuck; ++i) {
    one(trim, C::TrimClip{std::to_string(made.video_clip.value), 250 * 40, i % 2 ? 30 : 25});
  }
  print_timing("trim a video clip", titles, trim);
  if (titles > 0) {
    const std::string track = std::to_string(made.title_track.value);
    for (int i = 0; i < kEdits && !stuck; ++i) {
      C::MoveClip m{std::to_string(made.title.value), track, 0, made.title_start + (i % 2 ? 0 : 2), false};
      one(move, std::move(m));
    }
    print_timing("move a title", titles, move);
    for (int i = 0; i < kEdits && !stuck; ++i) {
      one(retype, C::SetGenerator{std::to_string(made.title.value), title_text(titles / 2, " " + std::to_string(i))});
    }
    print_timing("type a title anew", titles, retype);
    // A square canvas draws every title at its size once; its undo and redo
    // go back and forth between two sizes already drawn.
    Timing reshape, back_and_forth;
    one(reshape, C::SetCanvas{static_cast<std::uint32_t>(vm::CanvasAspect::Square1x1), {0, 0, 0}});
    print_timing("square the canvas", titles, reshape);
    for (int i = 0; i < kEdits && !stuck; ++i) {
      if (i % 2) one(back_and_forth, C::Redo{});
      else one(back_and_forth, C::Undo{});
    }
    print_timing("undo/redo canvas", titles, back_and_forth);
  }
  std::size_t framed = 0;
  {
    std::lock_guard l(port->m);
    framed = port->framed;
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("titles %4d  peak memory %.1f MiB; %zu clip(s) framed at the end%s\n", titles,
              static_cast<double>(u.ru_maxrss) / 1024.0, framed, stuck ? "; an edit was never published" : "");
  worker->shutdown();
  return stuck ? 2 : 0;
}

// Each project in a process of its own, so its memory is its own.
void titles_in_children(const char* self) {
  for (const char* n : {"0", "500"}) {
    std::fflush(stdout);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("titles"), const_cast<char*>(n), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
      std::printf("could not start the titles case\n");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  vantrel_common::log::Options quiet;
  quiet.filter = *vantrel_common::log::Filter::parse("off");
  quiet.colour = false;
  vantrel_common::log::install(quiet);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc > 2 && std::string(argv[1]) == "titles") return titles_case(std::max(0, std::atoi(argv[2])));
  scrub();
  edits();
  titles_in_children(argv[0]);
  return 0;
}
