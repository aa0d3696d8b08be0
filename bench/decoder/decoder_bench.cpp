// Decoder and frame-cache figures, each printed beside what it is measured
// against:
//   sequential decode of a 1080p H.264 clip vs `ffmpeg -threads N -i clip -f null -`;
//   median exact-frame random access at 50 random ticks vs decoding one group
//   of pictures, in MP4 and in a transport stream (searched by decoding time);
//   a frame served from the disk cache vs decoding it;
//   probing a one-hour file.
// The clips are made with the ffmpeg command in a temporary folder.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_decoder/video/decoder.hpp>
#include <vantrel_engine/frame.hpp>

namespace {

namespace fs = std::filesystem;
namespace dv = vantrel_decoder::video;
namespace dc = vantrel_cache::diskcache;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

dv::VideoDecoder open(const fs::path& clip) {
  auto d = dv::VideoDecoder::open(clip.string(), dv::HwAccel::Software);
  if (!d) {
    std::fprintf(stderr, "open %s: %s\n", clip.c_str(), d.error().to_string().c_str());
    std::exit(1);
  }
  return std::move(d).value();
}

// Median time of one exact-frame request at 50 random pictures, against the
// median time of decoding one group of pictures from its keyframe on.
void random_access(const char* label, const fs::path& clip) {
  dv::VideoDecoder ra = open(clip);
  const auto& index = ra.keyframe_index();
  const std::int64_t gop = index.keyframes.size() > 1 ? index.keyframes[1] - index.keyframes[0] : 1;
  const std::int64_t step = gop / 60;
  std::vector<double> gop_times;
  for (std::size_t k = 0; k + 1 < index.keyframes.size(); ++k) {
    dv::VideoDecoder g = open(clip);
    auto t0 = Clock::now();
    for (std::int64_t t = index.keyframes[k]; t < index.keyframes[k + 1]; t += step) (void)g.frame_at(t);
    gop_times.push_back(seconds_since(t0));
  }
  const double gop_time = median(gop_times);
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> pick(0, 299);
  std::vector<double> latencies;
  int missing = 0;
  for (int i = 0; i < 50; ++i) {
    const std::int64_t tick = index.to_stream_ticks(pick(rng), 30, 1);
    auto t0 = Clock::now();
    auto f = ra.frame_at(tick);
    latencies.push_back(seconds_since(t0));
    if (!f || !f->has_value()) ++missing;
  }
  const double access = median(latencies);
  std::printf("random access (%s), 50 ticks: median %.1f ms, one GOP (60 frames) %.1f ms, ratio %.2f (goal <= 1.5)%s\n",
              label, access * 1e3, gop_time * 1e3, access / gop_time, missing ? ", SOME WITHOUT A PICTURE" : "");
}

// Every picture in order; returns the seconds taken and the count.
std::pair<double, int> decode_in_order(const fs::path& clip) {
  dv::VideoDecoder seq = open(clip);
  std::int64_t target = seq.keyframe_index().keyframes.front();
  int frames = 0;
  auto t0 = Clock::now();
  for (;;) {
    auto f = seq.frame_at(target);
    if (!f || !f->has_value()) break;
    target = (*f)->pts + 1;
    ++frames;
  }
  return {seconds_since(t0), frames};
}

}  // namespace

int main() {
  std::string templ = (fs::temp_directory_path() / "vantrel-decoder-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(templ.data());
  const fs::path clip = dir / "1080p.mp4";
  const fs::path hour = dir / "hour.mp4";
  const fs::path ts = dir / "1080p.ts";
  std::printf("making clips in %s\n", dir.c_str());
  if (!run("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 -c:v libx264 "
           "-preset veryfast -pix_fmt yuv420p -g 60 -bf 2 '" + clip.string() + "'") ||
      !run("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=128x72:rate=5:duration=3600 -c:v libx264 "
           "-preset ultrafast -pix_fmt yuv420p -g 50 '" + hour.string() + "'") ||
      !run("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 -c:v libx264 "
           "-preset veryfast -pix_fmt yuv420p -g 60 -bf 2 -f mpegts '" + ts.string() + "'")) {
    std::fprintf(stderr, "the ffmpeg command failed\n");
    return 1;
  }

  // 1. Sequential decoding.
  const int threads = open(clip).thread_count();
  for (const fs::path& c : {clip, ts}) {
    const auto [ours, frames] = decode_in_order(c);
    auto t0 = Clock::now();
    run("ffmpeg -v error -nostdin -threads " + std::to_string(threads) + " -i '" + c.string() + "' -f null -");
    const double theirs = seconds_since(t0);
    std::printf("sequential decode (%s), %d frames, %d threads: ours %.3f s, ffmpeg %.3f s, ratio %.2f (goal <= 1.1)\n",
                c.extension().c_str(), frames, threads, ours, theirs, ours / theirs);
  }

  // 2. Exact-frame random access against one group of pictures.
  random_access("mp4", clip);
  random_access("transport stream", ts);
  const dv::VideoDecoder first = open(clip);
  const auto& index = first.keyframe_index();
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<std::int64_t> pick(0, 299);
  auto t0 = Clock::now();

  // 3. Frame cache reads against decoding.
  {
    auto cache = dc::FrameCache::open(dir / "cache", 1ull << 32);
    if (!cache) return 1;
    auto fp = dc::SourceFingerprint::of_path(clip);
    const auto [cw, ch] = vantrel_engine::frame::cache_frame_size(1920, 1080);
    const std::uint64_t key = cache->register_source(*fp, dc::FrameSpec{cw, ch, "yuv420p"}).value();
    dv::VideoDecoder d = open(clip);
    std::vector<std::int64_t> ticks;
    std::vector<double> decode_times, read_times;
    for (int i = 0; i < 20; ++i) ticks.push_back(index.to_stream_ticks(pick(rng), 30, 1));
    for (std::int64_t tick : ticks) {
      t0 = Clock::now();
      auto f = d.frame_at(tick);
      auto scaled = dv::scale_yuv420p(**f, cw, ch);
      decode_times.push_back(seconds_since(t0));
      cache->put(key, tick, vantrel_engine::frame::pack_yuv420p(*scaled).value());
      cache->wait_idle();
    }
    for (std::int64_t tick : ticks) {
      t0 = Clock::now();
      auto bytes = cache->get(key, tick);
      auto frame = vantrel_engine::frame::unpack_cached_yuv420p(*bytes, cw, ch);
      read_times.push_back(seconds_since(t0));
      if (!frame) return 1;
    }
    const double dec = median(decode_times), hit = median(read_times);
    std::printf("frame cache at %ux%u: read %.2f ms, decode and scale %.1f ms, %.0fx faster (goal >= 10x)\n", cw, ch,
                hit * 1e3, dec * 1e3, dec / hit);
  }

  // 4. Probing a one-hour file.
  std::vector<double> probes;
  for (int i = 0; i < 5; ++i) {
    t0 = Clock::now();
    auto p = vantrel_decoder::probe_media(hour);
    probes.push_back(seconds_since(t0));
    if (!p) return 1;
  }
  std::printf("probe of a one-hour file: median %.1f ms (goal < 100 ms)\n", median(probes) * 1e3);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
