// Speed of the sound path, each figure beside a reference:
//   decode + resample a 10-minute 44.1 kHz stereo file to 48 kHz, against the
//     ffmpeg command doing the same to /dev/null (goal: ratio at most 1.2);
//   the export mix of 8 one-minute clips with fades (goal: 100x real time);
//   the playback mixer's blocks for the same clips (both as the mixing
//     thread's CPU time, best of 5);
//   beat estimation of a 3-minute track (goal: under 1 s);
//   waveform peaks of a 1-hour file, against plain decoding (goal: within 1.2x).
// Media are generated with the ffmpeg command into a cache folder on first run.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <vantrel_audio/beats.hpp>
#include <vantrel_decoder/audio/playback.hpp>
#include <vantrel_decoder/audio/waveform.hpp>
#include <vantrel_engine/export_audio.hpp>
#include <vantrel_ui/audio/mixer.hpp>

#include <pthread.h>

#include <algorithm>
#include <ctime>
#include <thread>

namespace fs = std::filesystem;
namespace vm = vantrel_models;
using Clock = std::chrono::steady_clock;

namespace {

// Wall time from the steady clock, so setting the system time during a run changes no figure. The
// two mixing benchmarks use thread_cpu_seconds instead.
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The folder is kept between runs, which is what lets make_clip find its earlier files. Creating
// it again when it exists is no error.
fs::path media_dir() {
  fs::path dir = fs::temp_directory_path() / "vantrel-bench-sound";
  fs::create_directories(dir);
  return dir;
}

// Runs the ffmpeg command; exits when it fails.
void ffmpeg(const std::string& args) {
  // The arguments go through the shell as they are, so callers quote their paths and may redirect
  // the output. With -y an existing output is overwritten without asking, and -nostdin keeps the
  // command from reading the terminal.
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y " + args;
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "command failed: %s\n", cmd.c_str());
    std::exit(1);
  }
}

fs::path make_clip(const std::string& name, const std::string& args) {
  const fs::path p = media_dir() / name;
  // The name alone decides whether a file is reused. After a change to `args`, the old file stays
  // in use until the name changes or the cached file is deleted.
  if (!fs::exists(p)) {
    std::printf("generating %s ...\n", p.c_str());
    std::fflush(stdout);
    ffmpeg(args + " '" + p.string() + "'");
  }
  return p;
}

// Opening the source is part of the time. The buffer holds 16384 interleaved stereo frames, and
// the reader's count is in frames, not floats. For the ten-minute file at 48000 Hz, `frames`
// should come to about 600 * 48000 = 28,800,000, which shows that the whole file was read.
double decode_all(const fs::path& path, uint32_t rate, std::size_t* frames_out = nullptr) {
  const auto t0 = Clock::now();
  auto src = vantrel_decoder::audio::playback::open_audio_source(path, rate);
  if (!src) {
    std::fprintf(stderr, "open failed: %s\n", src.error().to_string().c_str());
    std::exit(1);
  }
  std::vector<float> buf(2 * 16384);
  std::size_t frames = 0;
  for (;;) {
    auto n = vantrel_decoder::audio::playback::read_audio_samples(*src, buf);
    if (!n || *n == 0) break;
    frames += *n;
  }
  if (frames_out) *frames_out = frames;
  return seconds_since(t0);
}

// Demuxing and decoding only, no conversion: the floor under any peak scan.
double plain_decode(const fs::path& path) {
  const auto t0 = Clock::now();
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) std::exit(1);
  avformat_find_stream_info(fmt, nullptr);
  const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* dec = avcodec_alloc_context3(nullptr);
  avcodec_parameters_to_context(dec, fmt->streams[si]->codecpar);
  avcodec_open2(dec, avcodec_find_decoder(fmt->streams[si]->codecpar->codec_id), nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    // After each packet, every frame that is ready is taken out before the next one is sent, since
    // a decoder with a full output refuses more input.
    if (pkt->stream_index == si && avcodec_send_packet(dec, pkt) >= 0) {
      while (avcodec_receive_frame(dec, frame) >= 0) av_frame_unref(frame);
    }
    av_packet_unref(pkt);
  }
  // The null packet tells the decoder that the input has ended, so that it gives out the frames it
  // still holds. Without it the last ones would not be decoded.
  avcodec_send_packet(dec, nullptr);
  while (avcodec_receive_frame(dec, frame) >= 0) av_frame_unref(frame);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&fmt);
  return seconds_since(t0);
}

void bench_resample() {
  const auto f = make_clip("ten_minutes_44100.m4a",
                           "-f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=600' -ac 2 -c:a aac -b:a 160k");
  std::size_t frames = 0;
  const double ours = decode_all(f, 48000, &frames);
  const auto t0 = Clock::now();
  // Raw floats go to /dev/null, so no disk writing is timed. The figure does include starting the
  // shell and the process, which decode_all does not have.
  ffmpeg("-i '" + f.string() + "' -ar 48000 -f f32le - > /dev/null");
  const double theirs = seconds_since(t0);
  std::printf("decode+resample 10 min 44.1k stereo -> 48k: %.3f s (%zu frames); ffmpeg command %.3f s; ratio %.2f (goal <= 1.2)\n",
              ours, frames, theirs, ours / theirs);
}

// 8 one-minute clips, one per track, staggered by half a second, volume 0.8
// with a 1 s fade-in and a 2 s fade-out.
vm::Project minute_clips_project() {
  vm::Project project = vm::Project::new_("bench", 30, 1);
  std::vector<vm::TrackId> tracks;
  for (int i = 0; i < 8; ++i) {
    vm::Track t;
    t.id = vm::TrackId::next();
    t.kind = vm::TrackKind::Audio;
    t.name = "A" + std::to_string(i);
    tracks.push_back(project.timeline.push_track(std::move(t)));
  }
  for (int i = 0; i < 8; ++i) {
    const auto path = make_clip("minute_" + std::to_string(i) + ".wav",
                                "-f lavfi -i 'sine=frequency=" + std::to_string(200 + 50 * i) +
                                    ":sample_rate=48000:duration=60' -ac 2");
    vm::MediaSource m;
    m.id = vm::MediaId::next();
    m.path = path;
    m.frame_rate = {30, 1};
    // 1800 frames at 30 per second are the 60 seconds that the generated file lasts.
    m.duration = {1800, {30, 1}};
    m.has_audio = true;
    const auto id = project.insert_media(m);
    // Starts are in project frames: the last clip begins at 7 * 15 = 105 (3.5 s) and ends at 1905.
    // Both mixing benchmarks compute their length as 1800 + 7 * 15, so a change to the count,
    // stagger or length must be made there too.
    auto clip = project.add_media_clip(tracks[i], id, {{0, {30, 1}}, {1800, {30, 1}}}, {i * 15, {30, 1}});
    if (!clip) std::exit(1);
    auto fades = project.set_clip_audio(*clip, 0.8f, {30, {30, 1}}, {60, {30, 1}});
    if (!fades) std::exit(1);
  }
  return project;
}

// By default this reads the calling thread's own CPU time. playback_round passes the mixer
// thread's clock to read it from outside.
double thread_cpu_seconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kRounds = 5;

// CPU time of the mixing thread, so that other work on the machine does not
// count; the best of a few rounds.
void bench_export_mix() {
  const vm::Project project = minute_clips_project();
  // One project frame is 48000 / 30 = 1600 sound frames, so the total is 1905 * 1600 = 3,048,000,
  // or 63.5 s. It is a whole number of blocks, so the last one ends exactly at the total.
  const int64_t total = (1800 + 7 * 15) * 1600;
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    // Each round gets a new plan, made before the clock is read, so planning is not in the figure.
    auto plan = vantrel_engine::export_audio::plan_export_audio(project);
    std::vector<float> block(1600 * 2);
    const double t0 = thread_cpu_seconds();
    for (int64_t b = 0; b < total; b += 1600) {
      if (!vantrel_engine::export_audio::render_export_audio(*plan, b, block)) std::exit(1);
    }
    best = std::min(best, thread_cpu_seconds() - t0);
  }
  const double audio_seconds = double(total) / 48000.0;
  std::printf("export mix of 8 one-minute clips with fades: %.3f s CPU for %.1f s of sound; %.0fx real time (goal >= 100x)\n",
              best, audio_seconds, audio_seconds / best);
}

// The playback mixer thread rendering the same clips: the test takes blocks off
// the ring as they come; the figure is the mixer thread's own CPU time.
double playback_round(const std::vector<vantrel_ui::audio::AudioMixClip>& clips, int64_t total_blocks) {
  namespace ua = vantrel_ui::audio;
  auto [tx, rx] = vantrel_common::unbounded_channel<ua::AudioCommand>();
  ua::BlockRing ring;
  ua::PlaybackClock clock;
  // The thread owns the receiving end but holds `ring` and `clock` by reference, so it must be
  // joined before this function returns.
  std::thread mixer([&, rx = std::move(rx)]() mutable { ua::mixer_thread(std::move(rx), ring, clock, 48000); });
  clockid_t cid{};
  pthread_getcpuclockid(mixer.native_handle(), &cid);
  tx.send(ua::SetMix{clips, {30, 1}});
  // Gives the mixer time to take in the mix before c0 is read. What it has spent by then is left
  // out of the figure.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double c0 = thread_cpu_seconds(cid);
  tx.send(ua::Play{0, 1});
  for (int64_t got = 0; got < total_blocks;) {
    // A null front means that no block is ready yet. This waiting costs CPU time on the calling
    // thread only, so it does not reach the figure.
    if (ring.front() != nullptr) {
      ring.pop();
      ++got;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Read while the mixer is still running, because its clock id is good only for the thread's
  // lifetime.
  const double cpu = thread_cpu_seconds(cid) - c0;
  // The flag is cleared and the sender dropped before the join, which waits until the mixer thread
  // returns.
  ring.consumer_alive.store(false);
  { auto drop = std::move(tx); }
  mixer.join();
  return cpu;
}

void bench_playback_mix() {
  namespace ua = vantrel_ui::audio;
  const vm::Project project = minute_clips_project();
  std::vector<ua::AudioMixClip> clips;
  const vm::Timeline& tl = project.timeline;
  for (vm::TrackId id : tl.order) {
    for (const vm::Clip* c : tl.track(id)->sorted_clips()) {
      ua::AudioMixClip m;
      // media() is followed without a check because minute_clips_project adds media clips only.
      m.path = project.media_source(c->content.media()->media)->path;
      m.volume = c->volume;
      m.timeline_start = c->timeline.start.value;
      m.timeline_end = c->timeline.end_value();
      m.source_start = c->content.media()->source.start.value;
      m.source_rate = c->content.media()->source.start.rate;
      m.source_duration = c->content.media()->source.duration.value;
      m.fade_in = c->fade_in;
      m.fade_out = c->fade_out;
      clips.push_back(std::move(m));
    }
  }
  // 3,048,000 / 1024 is rounded down to 2976 whole blocks, or 63.488 s. The speed below is worked
  // out from these blocks, not from the full 63.5 s.
  const int64_t total_blocks = (1800 + 7 * 15) * 1600 / 1024;
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) best = std::min(best, playback_round(clips, total_blocks));
  const double audio_seconds = double(total_blocks * 1024) / 48000.0;
  std::printf("playback mix of the same clips in 1024-frame blocks: %.3f s CPU of the mixer thread for %.1f s of sound; "
              "%.0fx real time\n", best, audio_seconds, audio_seconds / best);
}

void bench_beats() {
  const uint32_t rate = 22050;
  std::vector<float> x(static_cast<std::size_t>(180) * rate, 0.0f);
  // The fixed seed gives the same noise on every run, so figures can be compared.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  // A burst every half second is 120 beats a minute, 360 bursts in all. A step of 0.5 is exact in
  // binary, so the positions do not drift.
  for (double t = 0.0; t < 180.0; t += 0.5) {
    const auto at = static_cast<std::size_t>(t * rate);
    // Each burst lasts 400 samples, about 18 ms, and has decayed to exp(-5), under 1 % of its
    // start, when it is cut off.
    for (std::size_t k = 0; k < 400 && at + k < x.size(); ++k) x[at + k] = d(rng) * std::exp(-float(k) / 80.0f);
  }
  for (std::size_t i = 0; i < x.size(); ++i) x[i] += 0.1f * float(std::sin(2 * std::numbers::pi * 220.0 * i / rate));
  const auto t0 = Clock::now();
  const auto beats = vantrel_audio::beats::estimate_beats(x, rate);
  std::printf("beat estimation of a 3-minute track: %.3f s, %zu beats (goal < 1 s)\n", seconds_since(t0), beats.size());
}

void bench_peaks() {
  const auto f = make_clip("one_hour_44100.m4a",
                           "-f lavfi -i 'sine=frequency=330:sample_rate=44100:duration=3600' -ac 2 -c:a aac -b:a 96k");
  const double plain = plain_decode(f);
  const auto t0 = Clock::now();
  // At 100 peaks a second an hour gives about 360,000. If the scan fails, the line below prints 0
  // peaks and the run goes on.
  auto peaks = vantrel_decoder::audio::waveform_peaks_per_second(f, 100.0, 2000000);
  const double ours = seconds_since(t0);
  std::printf("waveform peaks of a 1-hour file: %.3f s (%zu peaks); plain decoding %.3f s; ratio %.2f (goal <= 1.2)\n",
              ours, peaks ? peaks->peaks.size() : 0, plain, ours / plain);
}

}  // namespace

// The goals are only printed, so a missed one still returns 0. The exit code is 1 when a command,
// a file or a mixing step fails.
int main() {
  bench_resample();
  bench_export_mix();
  bench_playback_mix();
  bench_beats();
  bench_peaks();
  return 0;
}
