// What a media card waits for after an import: the poster thumbnail of a
// clean 640x360 clip, of a clean 3840x2160 clip and of a VP9 clip whose only
// keyframe has a broken byte (it gives no picture on one thread, some on
// frame threads).
//
// Each poster is made in a child process forked from this one while it is
// still small, and wait4 reads what the child cost: time on the wall,
// processor time of all its threads, and peak resident memory. Beside each
// figure, the same poster decoded on the video decoder's frame threads from
// the start, as posters were made before they took one thread first. The two
// ways alternate, and the median of the runs is shown.
//
// The clips are made with the ffmpeg command in a temporary folder.

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <vantrel_decoder/video/hwaccel.hpp>
#include <vantrel_decoder/video/thumbnail.hpp>

namespace {

namespace fs = std::filesystem;
namespace dv = vantrel_decoder::video;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 9;
constexpr std::uint32_t kBox = 256;  // the library's thumbnail box

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

struct Cost {
  bool ok = false;
  double wall_ms = 0, cpu_ms = 0, peak_mib = 0;
};

// Runs `work` in a forked child; true from `work` is a poster made.
Cost in_child(const std::function<bool()>& work) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  Cost c;
  int status = 0;
  rusage u{};
  if (pid < 0 || wait4(pid, &status, 0, &u) != pid) return c;
  c.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  c.cpu_ms = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  c.peak_mib = static_cast<double>(u.ru_maxrss) / 1024.0;
  return c;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  double wall_ms, cpu_ms, peak_mib;
  int failed;
};

Figures summarise(const std::vector<Cost>& runs) {
  std::vector<double> wall, cpu, peak;
  int failed = 0;
  for (const Cost& c : runs) {
    wall.push_back(c.wall_ms);
    cpu.push_back(c.cpu_ms);
    peak.push_back(c.peak_mib);
    failed += !c.ok;
  }
  return {median(wall), median(cpu), median(peak), failed};
}

void print(const char* way, const Figures& f, double own_mib) {
  std::printf("  %-30s wall %7.1f ms  cpu %7.1f ms  peak %6.1f MiB (%+6.1f over an idle child)%s\n", way, f.wall_ms,
              f.cpu_ms, f.peak_mib, f.peak_mib - own_mib,
              f.failed ? (" NO PICTURE in " + std::to_string(f.failed) + " runs").c_str() : "");
}

void measure(const char* label, const fs::path& clip, double own_mib) {
  const std::string path = clip.string();
  const auto frame_threads = [&] {
    auto poster = dv::detail::extract_poster(path, kBox, kBox, dv::detail::PictureThreads::AsDecoder);
    return poster.ok() && poster->has_value();
  };
  const auto one_first = [&] { return dv::extract_thumbnail(path, kBox, kBox).ok(); };
  std::vector<Cost> before, after;
  for (int i = 0; i < kRuns; ++i) {
    before.push_back(in_child(frame_threads));
    after.push_back(in_child(one_first));
  }
  const Figures b = summarise(before), a = summarise(after);
  std::printf("poster of %s, median of %d:\n", label, kRuns);
  print("frame threads from the start", b, own_mib);
  print("one thread first (now)", a, own_mib);
  std::printf("  %-30s wall %.2fx  cpu %.2fx  peak %+.1f MiB\n", "now against before", a.wall_ms / b.wall_ms,
              a.cpu_ms / b.cpu_ms, a.peak_mib - b.peak_mib);
}

// Inverts one byte `offset` bytes into the first video packet, as a bad
// sector would.
bool break_first_packet(const fs::path& clip, long offset) {
  const std::string command = "ffprobe -v error -select_streams v -show_entries packet=pos -of csv=p=0 '" +
                              clip.string() + "' | head -n 1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  long pos = -1;
  const int read = std::fscanf(p, "%ld", &pos);
  pclose(p);
  if (read != 1 || pos < 0) return false;
  std::fstream f(clip, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(pos + offset);
  char b = 0;
  if (!f.get(b)) return false;
  f.seekp(pos + offset);
  f.put(static_cast<char>(~b));
  return static_cast<bool>(f);
}

}  // namespace

int main() {
  std::string templ = (fs::temp_directory_path() / "vantrel-thumbnail-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(templ.data());
  const fs::path small = dir / "640x360.mp4", large = dir / "3840x2160.mp4", damaged = dir / "damaged.webm";
  std::printf("making clips in %s\n", dir.c_str());
  const std::string ff = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=";
  if (!run(ff + "640x360:rate=30:duration=10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 -bf 2 '" +
           small.string() + "'") ||
      !run(ff + "3840x2160:rate=30:duration=5 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 -bf 2 '" +
           large.string() + "'") ||
      !run(ff + "320x240:rate=25:duration=3 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k '" +
           damaged.string() + "'") ||
      !break_first_packet(damaged, 21)) {
    std::fprintf(stderr, "making the clips failed\n");
    return 1;
  }
  const Cost idle = in_child([] { return true; });
  std::printf("an idle child: wall %.1f ms, peak %.1f MiB; frame threads: %d at 640x360, %d at 3840x2160\n",
              idle.wall_ms, idle.peak_mib, dv::decode_thread_count(640, 360).count,
              dv::decode_thread_count(3840, 2160).count);
  measure("a clean 640x360 H.264 clip", small, idle.peak_mib);
  measure("a clean 3840x2160 H.264 clip", large, idle.peak_mib);
  measure("a VP9 clip with a broken keyframe", damaged, idle.peak_mib);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
