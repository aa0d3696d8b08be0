// What the preview's decoders cost on a long timeline, and what the user
// waits for. A 1080p30 file cut into 2-s clips, shown as the editor shows it
// (a fresh engine with its frame cache), each side in a process of its own:
//  - visit: one frame in the middle of every clip, first to last (each a cold
//    frame: a decoder opened and a seek);
//  - seen: the same frames again, which the frame cache holds;
//  - later: the clips again, last to first, six frames further on (not in
//    the frame cache), where a decoder still open decodes on from the frame
//    it made last;
//  - earlier: the clips again, last to first, twelve frames before the
//    middle, where every decoder seeks;
//  - play: every frame of ten seconds across five cuts, as playback asks;
//  - stack: four tracks of the clips, one over another, every frame of four
//    seconds (four decoders a frame).
// For each, the frame times and the processor time of the whole process (the
// decoders' threads with it); after each, the resident memory, the decoders
// the pool holds and their threads; at the end the peak resident memory. "kept" is the pool as it was
// before its memory was bounded (decoders closed only beyond 64), "bounded"
// the pool as it is now.
// Usage: preview_decoders_bench [clips]   (default 24)
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <vantrel_compositor/gpu.hpp>
#include <vantrel_compositor/software_gl.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/engine_media.hpp>

namespace fs = std::filesystem;
namespace vm = vantrel_models;
using namespace vantrel_engine;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double status_mib(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string name;
  while (f >> name) {
    if (name == std::string(key) + ":") {
      double kb = 0;
      f >> kb;
      return kb / 1024.0;
    }
    f.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

struct Phase {
  double median_ms = 0, max_ms = 0, cpu_s = 0, rss_mib = 0;
  int frames = 0, failed = 0;
  unsigned decoders = 0, threads = 0;
};

struct Side {
  bool ok = false;
  double start_rss_mib = 0, peak_mib = 0;
  Phase visit, seen, later, earlier, play, stack;
};

vm::Track make_track(vm::TrackKind kind) {
  vm::Track t;
  t.id = vm::TrackId::next();
  t.kind = kind;
  return t;
}

// `tracks` tracks of `clips` 2-s clips, each clip from its own part of the file.
vm::Project cut_project(const fs::path& clip, int clips, int tracks) {
  vm::Project p = vm::Project::new_("bench", 30, 1);
  auto probe = vantrel_decoder::probe_media(clip);
  if (!probe) std::exit(1);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, clip));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  for (int k = 0; k < tracks; ++k) {
    const auto track = p.timeline.push_track(make_track(vm::TrackKind::Video));
    for (int i = 0; i < clips; ++i) {
      const std::int64_t from = (i * 2 + k) % 58 * 30;
      if (!p.add_media_clip(track, mid, vm::TimeRange{{from, r}, {60, r}}, {i * 60LL, {30, 1}}).ok()) std::exit(1);
    }
    if (k > 0) {
      vm::TransformSample s;
      s.scale = 0.3f;
      s.position_x = -0.3f + 0.3f * static_cast<float>(k - 1);
      s.position_y = 0.3f;
      for (const vm::Clip* c : p.timeline.track(track)->sorted_clips()) p.timeline.clip(c->id)->transform.set_sample(s);
    }
  }
  return p;
}

Phase frames(Engine& engine, const std::vector<std::int64_t>& ticks) {
  Phase ph;
  std::vector<double> ms;
  const double cpu0 = cpu_seconds();
  for (const std::int64_t t : ticks) {
    const auto t0 = Clock::now();
    ph.failed += !engine.preview_frame({t, {30, 1}});
    ms.push_back(ms_since(t0));
  }
  ph.cpu_s = cpu_seconds() - cpu0;
  std::sort(ms.begin(), ms.end());
  ph.frames = static_cast<int>(ms.size());
  ph.median_ms = ms[ms.size() / 2];
  ph.max_ms = ms.back();
  ph.rss_mib = status_mib("VmRSS");
  const auto& pool = dynamic_cast<EngineMedia&>(*engine.media()).decoder_pool;
  ph.decoders = static_cast<unsigned>(pool.decoder_count());
  ph.threads = static_cast<unsigned>(pool.decoder_threads());
  return ph;
}

Side run_side(const fs::path& clip, const fs::path& cache, int clips, bool kept) {
  Side side;
  EngineOptions opts;
  opts.cache_dir = cache;
  fs::remove_all(cache);
  auto engine = Engine::create(opts);
  if (!engine) return side;
  auto& pool = dynamic_cast<EngineMedia&>(*engine->media()).decoder_pool;
  if (kept) pool.set_byte_budget(std::numeric_limits<std::uint64_t>::max());
  side.start_rss_mib = status_mib("VmRSS");

  engine->replace_project(cut_project(clip, clips, 1));
  std::vector<std::int64_t> ticks;
  for (int i = 0; i < clips; ++i) ticks.push_back(i * 60LL + 30);
  side.visit = frames(*engine, ticks);
  if (const auto* cache = engine->media()->frame_cache()) cache->wait_idle();
  side.seen = frames(*engine, ticks);
  ticks.clear();
  for (int i = clips - 1; i >= 0; --i) ticks.push_back(i * 60LL + 36);
  side.later = frames(*engine, ticks);
  ticks.clear();
  for (int i = clips - 1; i >= 0; --i) ticks.push_back(i * 60LL + 18);
  side.earlier = frames(*engine, ticks);
  ticks.clear();
  const std::int64_t from = std::min<std::int64_t>(clips / 2, std::max(clips - 6, 0)) * 60 + 45;
  for (std::int64_t t = from; t < from + 300 && t < clips * 60LL; ++t) ticks.push_back(t);
  side.play = frames(*engine, ticks);

  engine->replace_project(cut_project(clip, clips, 4));
  ticks.clear();
  for (std::int64_t t = 45; t < 45 + 120 && t < clips * 60LL; ++t) ticks.push_back(t);
  side.stack = frames(*engine, ticks);
  side.peak_mib = status_mib("VmHWM");
  side.ok = true;
  return side;
}

// Runs one side in a child forked while this process is still small, so its
// peak memory is its own.
Side in_child(const fs::path& clip, const fs::path& cache, int clips, bool kept) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Side s = run_side(clip, cache, clips, kept);
    const ssize_t n = write(fds[1], &s, sizeof s);
    _exit(n == static_cast<ssize_t>(sizeof s) ? 0 : 1);
  }
  close(fds[1]);
  Side s;
  if (read(fds[0], &s, sizeof s) != static_cast<ssize_t>(sizeof s)) s.ok = false;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return s;
}

void print_phase(const char* label, const Phase& kept, const Phase& now) {
  std::printf("  %-34s frame median %7.1f ms / %7.1f ms  slowest %7.1f ms / %7.1f ms  processor %6.2f s / %6.2f s%s\n",
              label, kept.median_ms, now.median_ms, kept.max_ms, now.max_ms, kept.cpu_s, now.cpu_s,
              kept.failed + now.failed ? "  (some frames failed)" : "");
  std::printf("  %-34s resident %7.0f MiB / %7.0f MiB  decoders %3u / %3u  their threads %4u / %4u\n", "", kept.rss_mib,
              now.rss_mib, kept.decoders, now.decoders, kept.threads, now.threads);
}

}  // namespace

int main(int argc, char** argv) {
  vantrel_compositor::gpu::share_processors_with_software_gl();
  const int clips = argc > 1 ? std::clamp(std::atoi(argv[1]), 6, 29) : 24;
  const fs::path dir = fs::temp_directory_path() / "vantrel-bench-decoders";
  fs::create_directories(dir);
  const fs::path clip = dir / "clip_60s.mp4";
  if (!fs::exists(clip)) {
    std::printf("making a 60 s 1080p30 test clip...\n");
    const int rc = std::system(("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:"
                                "duration=60 -c:v libx264 -preset veryfast -pix_fmt yuv420p " +
                                clip.string())
                                   .c_str());
    if (rc != 0) return 1;
  }
  const Side kept = in_child(clip, dir / "cache-kept", clips, true);
  const Side now = in_child(clip, dir / "cache-now", clips, false);
  if (!kept.ok || !now.ok) {
    std::fprintf(stderr, "a side failed (kept %d, bounded %d)\n", kept.ok, now.ok);
    return 1;
  }
  std::printf("preview of %d 2-s clips of a 1080p30 file, %u processors (figures: kept / bounded)\n", clips,
              std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))));
  std::printf("  engine made: resident %.0f MiB / %.0f MiB\n", kept.start_rss_mib, now.start_rss_mib);
  print_phase("visit: the middle of every clip", kept.visit, now.visit);
  print_phase("seen: those frames again (cached)", kept.seen, now.seen);
  print_phase("later: last first, 6 frames on", kept.later, now.later);
  print_phase("earlier: last first, 12 frames back", kept.earlier, now.earlier);
  print_phase("play: 10 s, every frame, 5 cuts", kept.play, now.play);
  print_phase("stack: four tracks, 4 s, every frame", kept.stack, now.stack);
  std::printf("  peak resident memory %.0f MiB / %.0f MiB\n", kept.peak_mib, now.peak_mib);
  return 0;
}
