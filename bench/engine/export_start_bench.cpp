// How long an export of a project with many media files takes to start: from
// the press of Export to the first frame, which waits for the look at every
// media file the export reads. Side by side in one run, over the same files:
//  - every file probed afresh (what the export's own look did when it started
//    from nothing);
//  - the editor's look just before (a file status per media, as the worker
//    makes it when Export is pressed) and the export's own look starting from
//    what that one saw, so only a file changed since is probed;
// Each is the look alone and the whole start (settings, destination, look,
// temporary file, encoder), median of the runs, wall and processor time.
// Usage: export_start_bench [media] [runs]   (default 200 media, 9 runs)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/export.hpp>
#include <vantrel_engine/media_check.hpp>

namespace {

namespace fs = std::filesystem;
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
using Clock = std::chrono::steady_clock;

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Figure {
  double wall_ms = 0;
  double cpu_ms = 0;
};

// The median wall time of `runs` calls and their mean processor time.
Figure measure(int runs, const std::function<void()>& work) {
  std::vector<double> walls;
  const double c0 = cpu_seconds();
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    work();
    walls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(walls.begin(), walls.end());
  return {walls[walls.size() / 2], (cpu_seconds() - c0) * 1000.0 / runs};
}

void print(const char* what, const Figure& f) {
  std::printf("  %-58s %9.2f ms wall  %9.2f ms processor\n", what, f.wall_ms, f.cpu_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const fs::path dir = fs::temp_directory_path() / "vantrel-bench-export-start";
  fs::create_directories(dir);
  const fs::path clip = dir / "clip.mp4";
  if (!fs::exists(clip)) {
    std::printf("making a 2 s test clip with sound...\n");
    const std::string cmd =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=30:duration=2 -f lavfi -i "
        "sine=frequency=440:duration=2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac " +
        clip.string();
    if (std::system(cmd.c_str()) != 0 || !fs::exists(clip)) {
      std::fprintf(stderr, "the ffmpeg command could not make the test clip\n");
      return 1;
    }
  }
  auto probe = vantrel_decoder::probe_media(clip);
  if (!probe) {
    std::fprintf(stderr, "the test clip cannot be probed: %s\n", probe.error().to_string().c_str());
    return 1;
  }

  // One media file per clip, each a file of its own, on a track after another.
  vm::Project project = vm::Project::new_("bench", 30, 1);
  vm::Track track;
  track.id = vm::TrackId::next();
  track.kind = vm::TrackKind::Video;
  track.name = "V1";
  const vm::TrackId v1 = project.timeline.push_track(std::move(track));
  for (int i = 0; i < count; ++i) {
    const fs::path file = dir / ("media" + std::to_string(i) + ".mp4");
    if (!fs::exists(file)) fs::copy_file(clip, file);
    const vm::MediaId id = project.insert_media(vantrel_decoder::new_media_source(*probe, file));
    if (!project.add_media_clip(v1, id, vm::TimeRange{{0, {30, 1}}, {60, {30, 1}}}, {60 * i, {30, 1}}).ok()) {
      std::fprintf(stderr, "clip %d not added\n", i);
      return 1;
    }
  }

  ve::Engine engine{ve::EngineOptions{}};
  engine.replace_project(project);
  const auto t0 = Clock::now();
  engine.check_media();
  std::printf("%d media files, each under a 2 s clip; the look at open probed them in %.1f ms\n", count,
              std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  if (!engine.media_faults().empty()) {
    std::fprintf(stderr, "the look found faults: %s\n", ve::media_check::unusable_clips_text(project,
                                                                                              engine.media_faults())
                                                               .c_str());
    return 1;
  }

  // An export stopped at its first frame: its start is all it costs.
  const fs::path out = dir / "out.mp4";
  const auto start_export = [&](const ve::export_::ExportOptions& options) {
    auto r = ve::export_::export_project(project, out, false, options, [](std::uint64_t, std::uint64_t) { return false; });
    if (r || !r.error().is<ve::EngineError::ExportCancelled>()) {
      std::fprintf(stderr, "the export did not stop at its first frame: %s\n",
                   r ? "it finished" : r.error().to_string().c_str());
      std::exit(1);
    }
  };

  std::printf("the look at the media files before the first frame (median of %d):\n", runs);
  const Figure afresh = measure(runs, [&] { (void)ve::media_check::export_faults(project); });
  const Figure from_last = measure(runs, [&] {
    engine.check_media();
    (void)ve::media_check::export_faults(project, &engine.media_seen());
  });
  print("every file probed afresh", afresh);
  print("the editor's look, then the export's from what it saw", from_last);
  std::printf("  ratio afresh / from the last look: %.1fx wall, %.1fx processor\n",
              afresh.wall_ms / std::max(from_last.wall_ms, 1e-6), afresh.cpu_ms / std::max(from_last.cpu_ms, 1e-6));

  std::printf("the export's start, from the press to the first frame (median of %d):\n", runs);
  const Figure start_afresh = measure(runs, [&] { start_export({}); });
  const Figure start_from_last = measure(runs, [&] {
    engine.check_media();
    ve::export_::ExportOptions options;
    options.media_seen = engine.media_seen();
    start_export(options);
  });
  print("every file probed afresh", start_afresh);
  print("the editor's look, then the export's from what it saw", start_from_last);
  std::printf("  ratio afresh / from the last look: %.1fx wall\n",
              start_afresh.wall_ms / std::max(start_from_last.wall_ms, 1e-6));
  std::printf("peak resident memory of the process: %ld kB\n", peak_rss_kb());
  return 0;
}
