// Measures what reading a cached preview frame back costs the engine's
// thread: FrameCache::get on 1280x720 yuv420p frames (the size the preview
// caches), which reads the frame from the blob and checks its bytes
// against the checksum in the index, beside the same copy alone and the
// checksum alone, all in one run over the same frames. Prints the median and
// the 95th percentile per frame, the CPU time of the reads and the peak
// memory. The check should cost a small part of the copy, and the whole read
// a small part of a 33 ms frame.

#include "vantrel_cache/diskcache/cache.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace dc = vantrel_cache::diskcache;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 3 / 2;
constexpr int kFrames = 120;
constexpr int kPasses = 5;

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double report(const char* what, std::vector<double> us, double cpu) {
  std::sort(us.begin(), us.end());
  const double median = us[us.size() / 2], p95 = us[us.size() * 95 / 100];
  std::printf("%-32s median %8.1f us  p95 %8.1f us  cpu %8.1f ms for %zu frames\n", what, median, p95, cpu,
              us.size());
  return median;
}

template <class F>
std::vector<double> timed(F&& each, double& cpu) {
  std::vector<double> us;
  const double cpu0 = cpu_ms();
  for (int pass = 0; pass < kPasses; ++pass) {
    for (int pts = 0; pts < kFrames; ++pts) {
      const auto t0 = Clock::now();
      each(pts);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  cpu = cpu_ms() - cpu0;
  return us;
}

}  // namespace

int main() {
  auto folder = dc::make_private_temp_folder("vantrel-frame-cache-bench");
  if (!folder) {
    std::fprintf(stderr, "no temporary folder: %s\n", folder.error().to_string().c_str());
    return 1;
  }
  std::uint64_t sink = 0;
  {
    auto opened = dc::FrameCache::open(*folder, std::uint64_t{4} << 30);
    if (!opened || !opened->enabled()) {
      std::fprintf(stderr, "the cache did not open\n");
      return 1;
    }
    dc::FrameCache cache = std::move(opened).value();
    const auto key = cache.register_source({"/media/bench.mp4", 1, 1}, {kWidth, kHeight, "yuv420p"}).value();
    std::vector<std::vector<std::uint8_t>> frames(kFrames);
    for (int pts = 0; pts < kFrames; ++pts) {
      frames[pts].resize(kFrameBytes);
      for (std::size_t i = 0; i < kFrameBytes; ++i) frames[pts][i] = static_cast<std::uint8_t>(i * 31 + pts);
      cache.put(key, pts, frames[pts]);
      cache.wait_idle();
    }
    // Warm: every frame read once, the blob in the page cache.
    for (int pts = 0; pts < kFrames; ++pts) {
      if (!cache.get(key, pts)) {
        std::fprintf(stderr, "frame %d missed\n", pts);
        return 1;
      }
    }

    double cpu_get = 0, cpu_copy = 0, cpu_sum = 0;
    const auto get_us = timed([&](int pts) { sink += (*cache.get(key, pts))[17]; }, cpu_get);
    std::vector<std::uint8_t> out;
    const auto copy_us = timed(
        [&](int pts) {
          out.assign(frames[pts].begin(), frames[pts].end());
          sink += out[17];
        },
        cpu_copy);
    const auto sum_us =
        timed([&](int pts) { sink += dc::frame_checksum(frames[pts].data(), frames[pts].size()); }, cpu_sum);

    std::printf("1280x720 yuv420p, %zu bytes a frame, %d frames x %d passes\n", kFrameBytes, kFrames, kPasses);
    const double get = report("get (copy out + check)", get_us, cpu_get);
    const double copy = report("copy of the frame alone", copy_us, cpu_copy);
    const double sum = report("checksum of the frame alone", sum_us, cpu_sum);
    // The check hashes the copy just made, still in the processor's cache;
    // the checksum alone reads its frame from memory, as the copy does.
    std::printf("a read costs %.1f us more than the copy alone (+%.0f %%); the checksum alone %.1f us\n",
                get - copy, copy > 0 ? 100.0 * (get - copy) / copy : 0.0, sum);
    std::printf("peak memory %ld KB\n", peak_rss_kb());
  }
  std::error_code ec;
  fs::remove_all(*folder, ec);
  return sink == 42 ? 2 : 0;
}
