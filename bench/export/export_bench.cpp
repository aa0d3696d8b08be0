// Export and preview speed. Prints, side by side in one run:
//  - a 60 s 1080p30 clip with sound exported by the export job and by
//    `ffmpeg -c:v libx264 -crf 18 -preset medium -c:a aac -b:a 192k` (run just
//    before and just after, their mean taken): wall and processor time, ratio
//    and peak resident memory of each;
//  - two composites, each exported by this program and by an ffmpeg filter
//    graph doing the same, every run a fresh process so wall time, processor
//    time and peak memory are each process's own: picture-in-picture with a
//    title, and three tracks (two halves of the clip joined by a one-second
//    cross-fade, the clip scaled to 0.4 at 70 % opacity over them, a title);
//  - a timeline of 2-s clips of the test clip, each with effects, and a
//    one-second transition (cross-fade or wipe, by turns) at every cut:
//    exported, and the same clips exported cut without transitions; then the
//    frames inside the transitions decoded and drawn (not encoded) three
//    ways: the two clips as two plain layers (what drawing those clips costs,
//    without the blend), the transitions with their sides drawn bare, as this
//    program drew them before each side kept its clip's effects and opacity,
//    and the transitions as they are drawn now. Every run is a process of its
//    own, so wall, processor time and peak memory are each its own;
//  - the conversion of a composited 1080p canvas to YUV: the GPU pass, the
//    processor's conversion of the read-back canvas, and libswscale's;
//  - preview: median latency at random ticks with a cold cache (a fresh engine
//    and cache folder) and a warm one, and sequential frames per second, on a
//    three-layer 1080p timeline (preview at 1280x720); beside the cold figure,
//    the H.264 decoder alone reaching the same pictures from their keyframes,
//    which is what a cold preview costs at the least on this machine.
// Usage: export_bench [seconds] [only]   (default 60; `only` is one of plain,
// pip, three, transitions, conversion, preview: that measurement alone, e.g.
// under a profiler; `export-pip`, `export-three`, `export-cuts` and
// `export-transitions` run this program's export of that timeline alone, and
// `frames-layers`, `frames-bare` and `frames-now` the drawing of the
// transition frames one way, as the measurements do in a child process)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <vantrel_compositor/compositor.hpp>
#include <vantrel_compositor/software_gl.hpp>
#include <vantrel_decoder/ffmpeg.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_decoder/video/hwaccel.hpp>
#include <vantrel_engine/composite.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/export.hpp>
#include <vantrel_engine/preview.hpp>

namespace fs = std::filesystem;
namespace vm = vantrel_models;
namespace vc = vantrel_compositor;
using namespace vantrel_engine;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// Processor seconds (user and system) used so far by this process or by its
// waited-for children: on a busy machine wall times swing with the load, the
// work itself much less.
double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

long peak_rss_kb(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_maxrss;
}

vm::Track make_track(vm::TrackKind kind) {
  vm::Track t;
  t.id = vm::TrackId::next();
  t.kind = kind;
  return t;
}

// The composite title, shared by both sides (ffmpeg reads it from a file).
constexpr const char* kTitle = "Vantrel benchmark\nsecond line\nthird line";

void add_title(vm::Project& p, int seconds) {
  const auto t = p.timeline.push_track(make_track(vm::TrackKind::Text));
  vm::Generator::Text title;
  title.content = kTitle;
  title.style.font = "DejaVu Sans";
  title.style.size = 90.0f;
  title.style.fill = {255, 255, 255, 255};
  title.style.align_h = vm::TextAlignH::Center;
  title.style.stroke = vm::TextStroke{{0, 0, 0, 255}, 4.0f};
  (void)p.add_generated_clip(t, title, vm::TimeRange{{0, {30, 1}}, {seconds * 30LL, {30, 1}}});
}

vm::Project clip_project(const fs::path& clip, int seconds, bool extra_layers) {
  vm::Project p = vm::Project::new_("bench", 30, 1);
  auto probe = vantrel_decoder::probe_media(clip);
  if (!probe) {
    std::fprintf(stderr, "probe failed: %s\n", probe.error().to_string().c_str());
    std::exit(1);
  }
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, clip));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  const auto src = vm::TimeRange{{0, r}, {static_cast<std::int64_t>(seconds) * r.num / r.den, r}};
  const auto v = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto base = p.add_media_clip(v, mid, src, {0, {30, 1}});
  if (!base.ok()) std::exit(1);
  if (extra_layers) {
    const auto pip = p.timeline.push_track(make_track(vm::TrackKind::Video));
    auto c = p.add_media_clip(pip, mid, src, {0, {30, 1}});
    if (c.ok()) {
      vm::TransformSample s;
      s.scale = 0.35f;
      s.position_x = 0.3f;
      s.position_y = 0.3f;
      p.timeline.clip(*c)->transform.set_sample(s);
    }
    add_title(p, seconds);
  }
  return p;
}


// Three tracks: the clip's two halves joined by a one-second cross-fade, the
// whole clip scaled to 0.4 at 70 % opacity in the upper right, and a title.
vm::Project three_track_project(const fs::path& clip, int seconds) {
  vm::Project p = vm::Project::new_("bench", 30, 1);
  auto probe = vantrel_decoder::probe_media(clip);
  if (!probe) std::exit(1);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, clip));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  const std::int64_t n = static_cast<std::int64_t>(seconds) * r.num / r.den;
  const std::int64_t half = n / 2;
  const auto base = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto a = p.add_media_clip(base, mid, vm::TimeRange{{0, r}, {half, r}}, {0, {30, 1}});
  auto b = p.add_media_clip(base, mid, vm::TimeRange{{half, r}, {n - half, r}}, {half, {30, 1}});
  if (!a.ok() || !b.ok() || !p.add_transition(*a, "crossfade").ok() || !p.set_transition_duration(*a, 30).ok()) {
    std::fprintf(stderr, "could not build the three-track timeline\n");
    std::exit(1);
  }
  const auto over = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto c = p.add_media_clip(over, mid, vm::TimeRange{{0, r}, {n, r}}, {0, {30, 1}});
  if (!c.ok()) std::exit(1);
  vm::TransformSample s;
  s.scale = 0.4f;
  s.position_x = 0.25f;
  s.position_y = -0.25f;
  s.opacity = 0.7f;
  p.timeline.clip(*c)->transform.set_sample(s);
  add_title(p, seconds);
  return p;
}

// The test clip cut into 2-s clips on one track, every clip with effects (a
// pixelate and a vignette, or a blur, by turns) and, when asked, a one-second
// transition at every cut, cross-fades and wipes by turns.
vm::Project cut_project(const fs::path& clip, int seconds, bool transitions) {
  vm::Project p = vm::Project::new_("bench", 30, 1);
  auto probe = vantrel_decoder::probe_media(clip);
  if (!probe) std::exit(1);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, clip));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  const std::int64_t piece = 2 * r.num / r.den;
  const std::int64_t n = static_cast<std::int64_t>(seconds) * r.num / r.den;
  const auto track = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto effect = [](const char* id, const char* param, float value) {
    vm::EffectInstance e;
    e.effect_id = id;
    e.params[param] = vm::ScalarParam::constant(value);
    return e;
  };
  std::optional<vm::ClipId> before;
  for (std::int64_t start = 0, i = 0; start < n; start += piece, ++i) {
    const std::int64_t length = std::min(piece, n - start);
    auto c = p.add_media_clip(track, mid, vm::TimeRange{{start, r}, {length, r}}, {start, {30, 1}});
    if (!c.ok()) {
      std::fprintf(stderr, "could not build the cut timeline\n");
      std::exit(1);
    }
    auto& effects = p.timeline.clip(*c)->effects;
    if (i % 2 == 0) {
      effects = {effect("pixelate", "size", 16), effect("vignette", "amount", 0.6f)};
    } else {
      effects = {effect("gaussian_blur", "radius", 3)};
    }
    if (transitions && before) {
      if (!p.add_transition(*before, i % 2 ? "crossfade" : "wipe_right").ok() ||
          !p.set_transition_duration(*before, 30).ok()) {
        std::fprintf(stderr, "could not add a transition\n");
        std::exit(1);
      }
    }
    before = *c;
  }
  return p;
}

// The ticks inside a transition, by the engine's rule: a transition of K
// ticks at the cut J runs from J - K / 2 for K ticks.
std::vector<std::int64_t> transition_ticks(const vm::Project& p) {
  std::vector<std::int64_t> ticks;
  for (const vm::TrackId id : p.timeline.order) {
    const vm::Track* track = p.timeline.track(id);
    if (!track) continue;
    for (const auto& tr : track->transitions) {
      const vm::Clip* left = track->clip(tr.left);
      if (!left) continue;
      const std::int64_t from = left->timeline.end_value() - tr.duration / 2;
      for (std::int64_t t = from; t < from + tr.duration; ++t) ticks.push_back(t);
    }
  }
  std::sort(ticks.begin(), ticks.end());
  return ticks;
}

// Decodes and draws the frames inside the transitions at the export canvas,
// converted to YUV as for the encoder, without encoding them. `how`: "now",
// the layers as the engine builds them; "bare", each transition's sides
// without their effects and at full opacity, the picture this program drew
// before; "layers", the two sides as two layers of the frame, each with its
// effects and opacity, and no blend.
int draw_transition_frames(const vm::Project& p, const std::string& how) {
  auto ctx = vc::gpu::GpuContext::create();
  if (!ctx) return 1;
  auto comp = vc::Compositor::create(*ctx);
  if (!comp) return 1;
  // Decoders as the export has them: two threads each.
  DecoderPool pool = DecoderPool::with_hw_accel(vantrel_decoder::video::HwAccel::Auto, 2);
  generator_raster::TextContext text;
  composite::CompositeInputs in;
  in.decoder_pool = &pool;
  in.text_context = &text;
  const auto canvas = preview::export_canvas(p);
  const preview::GpuSide gpu{&*ctx, &*comp};
  vc::YuvFrame out;
  for (const std::int64_t t : transition_ticks(p)) {
    auto layers = composite::composite_frame(p, in, {t, p.timeline.frame_rate}, canvas);
    if (!layers) {
      std::fprintf(stderr, "tick %lld: %s\n", static_cast<long long>(t), layers.error().to_string().c_str());
      return 1;
    }
    std::vector<vc::Layer> drawn;
    for (auto& l : *layers) {
      auto* tr = std::get_if<vc::LayerContent::Transition>(&l.content.kind);
      if (!tr || how == "now") {
        drawn.push_back(std::move(l));
      } else if (how == "bare") {
        for (auto* side : {tr->from.get(), tr->to.get()}) {
          side->effects.clear();
          side->placement.opacity = 1.f;
        }
        drawn.push_back(std::move(l));
      } else {
        drawn.push_back(std::move(*tr->from));
        drawn.push_back(std::move(*tr->to));
      }
    }
    if (auto r = preview::render_export_layers(gpu, canvas, drawn, false, out); !r) {
      std::fprintf(stderr, "tick %lld: %s\n", static_cast<long long>(t), r.error().to_string().c_str());
      return 1;
    }
  }
  return 0;
}

// What a finished child process cost: each figure its own, read by wait4.
struct ChildCost {
  bool ok = false;
  double wall = 0, cpu = 0;
  long peak_kb = 0;
};

// Runs shell commands from a process forked while this one is still small.
// A child keeps the peak memory of the process it was forked from through
// its exec, so children forked from this process once it has exported
// would all report at least its peak.
class Launcher {
 public:
  Launcher() {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      close(to[1]);
      close(from[0]);
      serve(to[0], from[1]);
      _exit(0);
    }
    close(to[0]);
    close(from[1]);
    out_ = to[1];
    in_ = from[0];
  }
  ~Launcher() {
    close(out_);
    close(in_);
    waitpid(pid_, nullptr, 0);
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  ChildCost run(const std::string& cmd) {
    const std::uint32_t len = static_cast<std::uint32_t>(cmd.size());
    ChildCost c;
    if (!write_all(out_, &len, sizeof len) || !write_all(out_, cmd.data(), len) || !read_all(in_, &c, sizeof c)) {
      std::fprintf(stderr, "the launcher stopped\n");
      std::exit(1);
    }
    return c;
  }

 private:
  static bool write_all(int fd, const void* p, std::size_t n) {
    const char* b = static_cast<const char*>(p);
    while (n > 0) {
      const ssize_t w = write(fd, b, n);
      if (w <= 0) return false;
      b += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  static bool read_all(int fd, void* p, std::size_t n) {
    char* b = static_cast<char*>(p);
    while (n > 0) {
      const ssize_t r = read(fd, b, n);
      if (r <= 0) return false;
      b += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  static void serve(int in, int out) {
    for (;;) {
      std::uint32_t len = 0;
      if (!read_all(in, &len, sizeof len)) return;
      std::string cmd(len, '\0');
      if (!read_all(in, cmd.data(), len)) return;
      const auto t0 = Clock::now();
      const pid_t pid = fork();
      if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      rusage u{};
      ChildCost c;
      if (pid > 0 && wait4(pid, &status, 0, &u) == pid) {
        c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        c.wall = seconds_since(t0);
        c.cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
        c.peak_kb = u.ru_maxrss;
      }
      if (!write_all(out, &c, sizeof c)) return;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
};

// The ffmpeg filter graphs that make the two composites. Every clip of the
// timeline is an input of its own, as each is decoded on its own here.
std::string ffmpeg_graph(const std::string& which, const fs::path& clip, const fs::path& title_file, int seconds,
                         const fs::path& out) {
  const std::string c = clip.string();
  const std::string title = "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:textfile=" +
                            title_file.string() +
                            ":fontsize=90:fontcolor=white:borderw=4:bordercolor=black:line_spacing=8:"
                            "x=(w-text_w)/2:y=(h-text_h)/2";
  const std::string enc = " -c:v libx264 -crf 18 -preset medium -pix_fmt yuv420p -c:a aac -b:a 192k ";
  if (which == "pip") {
    return "ffmpeg -hide_banner -loglevel error -y -i " + c + " -i " + c +
           " -filter_complex \"[1:v]scale=iw*0.35:ih*0.35[p];[0:v][p]overlay=x=W*0.8-w/2:y=H*0.8-h/2," + title +
           "[v]\" -map \"[v]\" -map 0:a -shortest" + enc + out.string();
  }
  const double half = (seconds * 30 / 2) / 30.0;
  char graph[1024];
  std::snprintf(graph, sizeof graph,
                "[0:v]trim=end=%.4f,setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop_duration=0.5[a];"
                "[1:v]trim=duration=%.4f,setpts=PTS-STARTPTS,tpad=start_mode=clone:start_duration=0.5[b];"
                "[a][b]xfade=transition=fade:duration=1:offset=%.4f[x];"
                "[2:v]scale=iw*0.4:ih*0.4,format=yuva420p,lut=a=val*0.7[o];"
                "[x][o]overlay=x=W*0.75-w/2:y=H*0.25-h/2,",
                half, seconds - half, half - 0.5);
  char inputs[256];
  std::snprintf(inputs, sizeof inputs, " -t %.4f -i %s -ss %.4f -i %s -i %s", half, c.c_str(), half, c.c_str(),
                c.c_str());
  return std::string("ffmpeg -hide_banner -loglevel error -y") + inputs + " -filter_complex \"" + graph + title +
         "[v]\" -map \"[v]\" -map 2:a -t " + std::to_string(seconds) + enc + out.string();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The three ways to a YUV canvas, on a 1080p canvas with a full picture and a
// turned, see-through layer over it; milliseconds per frame, medians of 15.
void conversion_bench() {
  auto ctx = vc::gpu::GpuContext::create();
  if (!ctx) return;
  auto comp = vc::Compositor::create(*ctx);
  if (!comp) return;
  const std::uint32_t W = 1920, H = 1080;
  auto px = std::make_shared<std::vector<std::uint8_t>>(std::size_t(W) * H * 4);
  for (std::size_t i = 0; i < px->size(); ++i) (*px)[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  vc::LayerPlacement turned;
  turned.center = {700, 500};
  turned.size = {800, 450};
  turned.angle = 0.3f;
  turned.opacity = 0.7f;
  const std::vector<vc::Layer> layers = {
      vc::Layer{{}, vc::LayerContent::Rgba{px, W, H}, vc::LayerPlacement::full_canvas(W, H)},
      vc::Layer{{}, vc::LayerContent::Solid{{200, 40, 90, 255}}, turned}};
  const vc::CanvasSpec canvas{W, H, {0, 0, 0}};
  auto time = [&](auto&& f) {
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
      const auto s = Clock::now();
      f();
      ms.push_back(seconds_since(s) * 1000.0);
    }
    return median(ms);
  };
  comp->set_yuv_conversion(vc::Compositor::YuvConversion::Gpu);
  const double gpu_ms = time([&] { (void)comp->render_yuv(*ctx, canvas, layers); });
  comp->set_yuv_conversion(vc::Compositor::YuvConversion::Processor);
  const double cpu_ms = time([&] { (void)comp->render_yuv(*ctx, canvas, layers); });
  const double rgba_ms = time([&] { (void)comp->render_rgba(*ctx, canvas, layers); });
  auto rgba = comp->render_rgba(*ctx, canvas, layers);
  SwsContext* sws = sws_getContext(W, H, AV_PIX_FMT_RGBA, W, H, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  std::vector<std::uint8_t> y(std::size_t(W) * H), u(std::size_t(W / 2) * (H / 2)), v(u.size());
  const double sws_ms = time([&] {
    const std::uint8_t* src[1] = {rgba->pixels.data()};
    const int src_stride[1] = {static_cast<int>(W * 4)};
    std::uint8_t* dst[3] = {y.data(), u.data(), v.data()};
    const int dst_stride[3] = {static_cast<int>(W), static_cast<int>(W / 2), static_cast<int>(W / 2)};
    sws_scale(sws, src, src_stride, 0, H, dst, dst_stride);
  });
  sws_freeContext(sws);
  std::printf("1080p canvas to YUV: GPU pass %.1f ms, read-back + processor %.1f ms (in use), composite + RGBA "
              "read-back alone %.1f ms, libswscale on the read-back %.1f ms more\n",
              gpu_ms, cpu_ms, rgba_ms, sws_ms);
}


// What a cold preview frame costs at the least on this machine: the H.264
// decoder alone, with nothing of this program around it (no scaling, cache or
// compositing). It is opened once with the given threads; for each tick it
// goes back to the keyframe before the tick's picture and decodes until that
// picture comes out. Pictures shown before the tick that nothing refers to
// are passed over, either as the decoder's own option does (handed over, then
// dropped) or as the preview does (never handed over: `withhold`). Unlike the
// preview's decoder it always goes back to the keyframe, even for a tick
// further into the pictures it decoded last. Wall and processor
// milliseconds, medians over the ticks.
struct DecoderAlone {
  double ms = 0, cpu_ms = 0;
};

std::optional<DecoderAlone> decoder_alone(const fs::path& clip, const std::vector<std::int64_t>& ticks,
                                          vantrel_decoder::video::ThreadSetting threads, bool withhold) {
  namespace ff = vantrel_decoder::ffmpeg;
  auto opened = ff::open_input(clip.string());
  if (!opened) return std::nullopt;
  AVFormatContext* fmt = opened->get();
  const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vs < 0) return std::nullopt;
  const AVCodecParameters* par = fmt->streams[vs]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return std::nullopt;

  // Every picture's presentation time in display order, and the keyframes'.
  std::vector<std::int64_t> shown, keys;
  ff::PacketPtr pkt = ff::make_packet();
  while (av_read_frame(fmt, pkt.get()) >= 0) {
    if (pkt->stream_index == vs && pkt->pts != AV_NOPTS_VALUE) {
      shown.push_back(pkt->pts);
      if (pkt->flags & AV_PKT_FLAG_KEY) keys.push_back(pkt->pts);
    }
    av_packet_unref(pkt.get());
  }
  std::sort(shown.begin(), shown.end());
  std::sort(keys.begin(), keys.end());
  if (shown.empty() || keys.empty()) return std::nullopt;

  ff::CodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0) return std::nullopt;
  ctx->thread_count = threads.count;
  ctx->thread_type = threads.type;
  ctx->pkt_timebase = fmt->streams[vs]->time_base;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return std::nullopt;
  const int framing = ff::h264_nal_length_size(
      std::span<const std::uint8_t>(par->extradata, par->extradata ? static_cast<std::size_t>(par->extradata_size) : 0));
  ff::FramePtr frame = ff::make_frame();

  // Decodes until the picture shown at `target` comes out; false if it never does.
  const auto decode_to = [&](std::int64_t target, bool withhold) {
    const std::int64_t key = *std::prev(std::upper_bound(keys.begin(), keys.end(), target));
    avcodec_flush_buffers(ctx.get());
    // The container's search may land a keyframe early: packets before the
    // one wanted are read past, never decoded.
    if (avformat_seek_file(fmt, vs, std::numeric_limits<std::int64_t>::min(), key, key, 0) < 0) return false;
    // 1 once the target came out, else the codec's answer (it wants input).
    const auto drain = [&] {
      for (;;) {
        const int rc = avcodec_receive_frame(ctx.get(), frame.get());
        if (rc < 0) return rc;
        const bool hit = frame->best_effort_timestamp == target;
        av_frame_unref(frame.get());
        if (hit) return 1;
      }
    };
    bool at_key = false;
    for (;;) {
      if (av_read_frame(fmt, pkt.get()) < 0) {
        avcodec_send_packet(ctx.get(), nullptr);
        return drain() == 1;
      }
      at_key = at_key || (pkt->stream_index == vs && pkt->pts == key);
      const bool before = pkt->pts != AV_NOPTS_VALUE && pkt->pts < target;
      const bool pass = pkt->stream_index != vs || !at_key ||
                        (before && withhold && framing >= 0 &&
                         ff::h264_packet_is_unreferenced({pkt->data, static_cast<std::size_t>(pkt->size)}, framing));
      if (!pass) {
        ctx->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        int rc = avcodec_send_packet(ctx.get(), pkt.get());
        while (rc == AVERROR(EAGAIN)) {
          if (drain() == 1) {
            av_packet_unref(pkt.get());
            return true;
          }
          rc = avcodec_send_packet(ctx.get(), pkt.get());
        }
      }
      av_packet_unref(pkt.get());
      if (!pass && drain() == 1) return true;
    }
  };

  std::vector<double> ms, cpu;
  for (const std::int64_t t : ticks) {
    if (t < 0 || static_cast<std::size_t>(t) >= shown.size()) continue;
    const double c0 = cpu_seconds(RUSAGE_SELF);
    const auto s = Clock::now();
    if (!decode_to(shown[static_cast<std::size_t>(t)], withhold)) {
      std::fprintf(stderr, "decoder alone: no picture at tick %lld\n", static_cast<long long>(t));
    }
    ms.push_back(seconds_since(s) * 1000.0);
    cpu.push_back((cpu_seconds(RUSAGE_SELF) - c0) * 1000.0);
  }
  if (ms.empty()) return std::nullopt;
  return DecoderAlone{median(ms), median(cpu)};
}

}  // namespace

int main(int argc, char** argv) {
  // As the program starts: the compositor's drawing threads as an export in
  // the program gets them.
  vantrel_compositor::gpu::share_processors_with_software_gl();
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const std::string only = argc > 2 ? argv[2] : "";
  // Forked before this process grows; see Launcher.
  Launcher launcher;
  const auto runs = [&only](const char* name) { return only.empty() || only == name; };
  const fs::path dir = fs::temp_directory_path() / "vantrel-bench-export";
  fs::create_directories(dir);
  const fs::path clip = dir / ("clip_" + std::to_string(seconds) + "s.mp4");
  if (!fs::exists(clip)) {
    std::printf("making a %d s 1080p30 test clip...\n", seconds);
    run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" +
        std::to_string(seconds) + " -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
        " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac " + clip.string());
  }

  const auto always = [](std::uint64_t, std::uint64_t) { return true; };
  if (only == "export-pip" || only == "export-three" || only == "export-cuts" || only == "export-transitions") {
    const std::string which = only.substr(7);
    const auto project = which == "pip"     ? clip_project(clip, seconds, true)
                         : which == "three" ? three_track_project(clip, seconds)
                                            : cut_project(clip, seconds, which == "transitions");
    auto r = export_::export_project(project, dir / ("vantrel_" + which + ".mp4"), false, {}, always);
    if (!r) std::fprintf(stderr, "export failed: %s\n", r.error().to_string().c_str());
    return r ? 0 : 1;
  }
  if (only == "frames-layers" || only == "frames-bare" || only == "frames-now") {
    return draw_transition_frames(cut_project(clip, seconds, true), only.substr(7));
  }

  // ffmpeg, in a child process so its peak memory is its own. It runs just
  // before and just after each export and the export is held against the
  // mean of the two: on a machine others share, a single reference run
  // minutes away from the export swings the ratio by a fifth.
  long ffmpeg_kb = 0;
  const auto ffmpeg = [&] {
    const auto t0 = Clock::now();
    const double c0 = cpu_seconds(RUSAGE_CHILDREN);
    run("ffmpeg -hide_banner -loglevel error -y -i " + clip.string() +
        " -c:v libx264 -crf 18 -preset medium -c:a aac -b:a 192k " + (dir / "ffmpeg.mp4").string());
    const double s = seconds_since(t0);
    // A child keeps the peak it had as a fork of this process through its
    // exec, so ffmpeg's own peak is read only while this process is small.
    if (ffmpeg_kb == 0) ffmpeg_kb = peak_rss_kb(RUSAGE_CHILDREN);
    std::printf("ffmpeg: %.2f s (processor %.1f s)\n", s, cpu_seconds(RUSAGE_CHILDREN) - c0);
    return s;
  };
  std::optional<double> ffmpeg_before;
  const auto reference_around = [&](auto&& work) {
    const double before = ffmpeg_before ? *ffmpeg_before : ffmpeg();
    work();
    const double after = ffmpeg();
    ffmpeg_before = after;
    return (before + after) / 2.0;
  };

  if (runs("plain")) {
    const auto plain = clip_project(clip, seconds, false);
    double ours_s = 0, ours_cpu = 0;
    long ours_kb = 0;
    bool ok = true;
    const double ffmpeg_s = reference_around([&] {
      const auto t0 = Clock::now();
      const double c0 = cpu_seconds(RUSAGE_SELF);
      auto ours = export_::export_project(plain, dir / "vantrel.mp4", false, {}, always);
      ours_s = seconds_since(t0);
      ours_cpu = cpu_seconds(RUSAGE_SELF) - c0;
      ours_kb = peak_rss_kb(RUSAGE_SELF);
      if (!ours) std::fprintf(stderr, "export failed: %s\n", ours.error().to_string().c_str());
      ok = ours.ok();
    });
    if (!ok) return 1;
    std::printf("export %d s 1080p30 with sound: vantrel %.2f s (processor %.1f s), ffmpeg %.2f s, ratio %.3f "
                "(goal <= 1.05)\n",
                seconds, ours_s, ours_cpu, ffmpeg_s, ours_s / ffmpeg_s);
    std::printf("peak resident memory: vantrel %.1f MiB, ffmpeg %.1f MiB, ratio %.3f (goal <= 1.1)\n",
                ours_kb / 1024.0, ffmpeg_kb / 1024.0, static_cast<double>(ours_kb) / ffmpeg_kb);
  }

  // Each composite by an ffmpeg filter graph just before and just after this
  // program's export, every run a process of its own; the graph's figures are
  // the mean of its two runs. Peak memory is each process's peak resident set
  // as wait4 reports it (its VmHWM): anonymous memory and the pages of files
  // and libraries it touched, counted the same way for both sides.
  {
    std::FILE* f = std::fopen((dir / "title.txt").c_str(), "w");
    if (!f) return 1;
    std::fputs(kTitle, f);
    std::fclose(f);
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const auto composite = [&](const char* which, const char* label) {
    const std::string graph = ffmpeg_graph(which, clip, dir / "title.txt", seconds, dir / "ffmpeg_graph.mp4");
    const ChildCost before = launcher.run(graph);
    const ChildCost ours = launcher.run(self + " " + std::to_string(seconds) + " export-" + which);
    const ChildCost after = launcher.run(graph);
    if (!before.ok || !ours.ok || !after.ok) {
      std::fprintf(stderr, "%s: a run failed (ffmpeg %d/%d, vantrel %d)\n", label, before.ok, after.ok, ours.ok);
      return false;
    }
    const double wall = (before.wall + after.wall) / 2, cpu = (before.cpu + after.cpu) / 2;
    const double kb = (before.peak_kb + after.peak_kb) / 2.0;
    std::printf("%s, %d s 1080p30:\n"
                "  vantrel      wall %6.2f s  processor %6.1f s  peak memory %6.1f MiB\n"
                "  ffmpeg graph wall %6.2f s  processor %6.1f s  peak memory %6.1f MiB  (runs: %.2f s/%.1f s, %.2f "
                "s/%.1f s)\n"
                "  ratio        wall %6.3f (goal <= 1.0)  processor %6.3f (goal <= 1.10)  peak memory %6.3f (goal "
                "<= 1.10)\n",
                label, seconds, ours.wall, ours.cpu, ours.peak_kb / 1024.0, wall, cpu, kb / 1024.0, before.wall,
                before.cpu, after.wall, after.cpu, ours.wall / wall, ours.cpu / cpu, ours.peak_kb / kb);
    return true;
  };
  if (runs("pip") && !composite("pip", "picture-in-picture and a title")) return 1;
  if (runs("three") && !composite("three", "three tracks: cross-fade, 0.4-scaled overlay at 70 % and a title")) return 1;

  if (runs("transitions")) {
    const std::size_t frames = transition_ticks(cut_project(clip, seconds, true)).size();
    struct Row {
      const char* mode;
      const char* label;
    };
    const Row rows[] = {
        {"export-cuts", "export, the clips cut without transitions"},
        {"export-transitions", "export, a transition at every cut"},
        {"frames-layers", "drawn: the two clips as two layers, no blend"},
        {"frames-bare", "drawn: transitions, sides bare (before)"},
        {"frames-now", "drawn: transitions, sides as their clips (now)"},
    };
    std::printf("2-s clips with effects, a 1-s transition at every cut, %d s 1080p30 (\"drawn\": the %zu frames "
                "inside transitions decoded and drawn, not encoded):\n",
                seconds, frames);
    for (const auto& row : rows) {
      const ChildCost c = launcher.run(self + " " + std::to_string(seconds) + " " + row.mode);
      if (!c.ok) {
        std::fprintf(stderr, "%s: the run failed\n", row.label);
        return 1;
      }
      std::printf("  %-48s wall %6.2f s  processor %6.1f s  peak memory %6.1f MiB\n", row.label, c.wall, c.cpu,
                  c.peak_kb / 1024.0);
    }
  }

  if (runs("conversion")) conversion_bench();
  if (!runs("preview")) return 0;

  // Preview on the three-layer timeline: a fresh engine and an empty cache
  // folder for the cold figure, then the same ticks again once their frames
  // are in the cache.
  EngineOptions opts;
  opts.cache_dir = dir / "cache";
  fs::remove_all(opts.cache_dir);
  auto engine = Engine::create(opts);
  if (!engine) {
    std::fprintf(stderr, "engine: %s\n", engine.error().to_string().c_str());
    return 1;
  }
  engine->replace_project(clip_project(clip, seconds, true));
  const std::int64_t ticks = seconds * 30LL;
  std::mt19937 rng(7);
  std::vector<std::int64_t> picks(30);
  for (auto& t : picks) t = std::uniform_int_distribution<std::int64_t>(0, ticks - 1)(rng);
  // Wall and processor time (every thread of this process) of each tick.
  struct Ticks {
    double wall_ms, cpu_ms;
  };
  auto preview_ms = [&] {
    std::vector<double> ms, cpu;
    for (auto t : picks) {
      const double c0 = cpu_seconds(RUSAGE_SELF);
      const auto s = Clock::now();
      if (!engine->preview_frame({t, {30, 1}})) std::fprintf(stderr, "preview failed at tick %lld\n", static_cast<long long>(t));
      ms.push_back(seconds_since(s) * 1000.0);
      cpu.push_back((cpu_seconds(RUSAGE_SELF) - c0) * 1000.0);
    }
    return Ticks{median(ms), median(cpu)};
  };
  const Ticks cold = preview_ms();
  if (const auto* cache = engine->media()->frame_cache()) cache->wait_idle();
  const Ticks warm = preview_ms();
  std::printf("preview at random ticks: cold cache median %.1f ms (goal <= 40 ms), warm cache median %.1f ms (goal < 40 ms)\n",
              cold.wall_ms, warm.wall_ms);
  std::printf("  processor time per tick: cold cache median %.1f ms, warm cache median %.1f ms; peak memory %.1f MiB\n",
              cold.cpu_ms, warm.cpu_ms, peak_rss_kb(RUSAGE_SELF) / 1024.0);
  // The decoder alone with the preview's threads, then on one thread: the
  // work itself, which no number of threads spreads perfectly.
  {
    const auto probe = vantrel_decoder::probe_media(clip);
    const auto threads = vantrel_decoder::video::decode_thread_count(probe ? probe->width : 0, probe ? probe->height : 0);
    const auto option = decoder_alone(clip, picks, threads, false);
    const auto withheld = decoder_alone(clip, picks, threads, true);
    const auto one = decoder_alone(clip, picks, {1, 0}, true);
    if (option && withheld && one) {
      std::printf("  the decoder alone at the same ticks (no scaling, cache or compositing), %d threads: median "
                  "%.1f ms, processor %.1f ms, passing over unreferenced pictures with its own option;\n"
                  "  median %.1f ms, processor %.1f ms, with them withheld as the preview does; on one thread "
                  "%.1f ms (40 ms would take %.1f processors' perfect share of that)\n",
                  threads.count, option->ms, option->cpu_ms, withheld->ms, withheld->cpu_ms, one->ms, one->ms / 40.0);
    } else {
      std::fprintf(stderr, "decoder alone: the clip did not open\n");
    }
  }
  const int n = static_cast<int>(std::min<std::int64_t>(90, ticks));
  const auto t0 = Clock::now();
  int failed = 0;
  for (int i = 0; i < n; ++i) failed += !engine->preview_frame({i, {30, 1}});
  std::printf("sequential preview frames at 1280x720: %.1f per second (goal >= 30)%s\n", n / seconds_since(t0),
              failed ? " (some frames failed)" : "");
  return 0;
}
