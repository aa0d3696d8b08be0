// Composites a 1080p frame of two YUV video layers (one scaled and rotated), a
// styled title and a solid background, with a blur on the first video and a
// vignette adjustment over everything, read back as YUV420P. The same picture
// is then made by an ffmpeg filter graph over the same inputs (scale, rotate,
// overlay, boxblur, eq) and both frame rates are printed with their ratio.
// Last, the text rasteriser's time for a three-line title, fresh and cached.

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "vantrel_compositor/compositor.hpp"
#include "vantrel_engine/generator_raster.hpp"

namespace vc = vantrel_compositor;
namespace vm = vantrel_models;
namespace gr = vantrel_engine::generator_raster;
using Clock = std::chrono::steady_clock;

namespace {

// Both must stay even, because the chroma planes are exactly half as wide and half as high. The
// sizes written into the ffmpeg graph below also follow from them.
constexpr std::uint32_t W = 1920, H = 1080;

// Makes a tightly packed 4:2:0 picture whose pattern depends on the seed, so the two videos
// differ. Luma stays within 16 to 235: with seed 3, the pixel at x 8, y 4 is 16 + 20 / 4 = 21.
vc::LayerContent::Yuv420p make_video(int seed) {
  vc::LayerContent::Yuv420p c;
  c.width = W;
  c.height = H;
  c.y_stride = W;
  c.u_stride = c.v_stride = W / 2;
  c.y.resize(std::size_t(W) * H);
  c.u.resize(std::size_t(W / 2) * (H / 2));
  c.v.resize(c.u.size());
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) c.y[y * W + x] = std::uint8_t(16 + ((x + y * seed) / 4) % 220);
  for (std::size_t i = 0; i < c.u.size(); ++i) {
    c.u[i] = std::uint8_t(64 + (i * seed) % 128);
    // The divisor 960 is the width of a chroma row, so this plane changes from row to row while
    // the other changes along the row. It has to follow the frame width.
    c.v[i] = std::uint8_t(200 - (i / 960 + seed * 7) % 128);
  }
  return c;
}

// Writes the planes one after another without padding, the layout ffmpeg reads as raw yuv420p. The
// title is a single buffer and leaves the other two null.
void write_file(const std::filesystem::path& p, const std::vector<std::uint8_t>& a,
                const std::vector<std::uint8_t>* b = nullptr, const std::vector<std::uint8_t>* c = nullptr) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(a.data()), std::streamsize(a.size()));
  if (b) f.write(reinterpret_cast<const char*>(b->data()), std::streamsize(b->size()));
  if (c) f.write(reinterpret_cast<const char*>(c->data()), std::streamsize(c->size()));
}

vm::TextStyle title_style() {
  vm::TextStyle s;
  s.font = "DejaVu Sans";
  s.size = 96;
  s.bold = true;
  s.fill = {255, 255, 255, 255};
  s.line_spacing = 1.2f;
  s.align_h = vm::TextAlignH::Center;
  s.align_v = vm::TextAlignV::Middle;
  s.stroke = vm::TextStroke{{0, 0, 0, 255}, 4};
  s.shadow = vm::TextShadow{{0, 0, 0, 160}, 0.1f, 8};
  return s;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Processor time of the calling thread: on a busy machine it shows what the
// work itself costs, apart from waiting for a core.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  // Both counts are used as divisors or loop limits further down, so the arguments must be
  // positive numbers; atoi turns other text into 0.
  const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  auto ctx = vc::GpuContext::create();
  if (!ctx) {
    std::fprintf(stderr, "%s\n", ctx.error().to_string().c_str());
    return 1;
  }
  auto comp = vc::Compositor::create(*ctx);
  if (!comp) {
    std::fprintf(stderr, "%s\n", comp.error().to_string().c_str());
    return 1;
  }

  // One context serves the whole run. The cached figure at the end depends on it still holding
  // what the earlier rounds rendered.
  gr::TextContext text_ctx;
  const std::string title = "VANTREL\nSummer Reel 2026\nDirected by Nobody";
  auto raster = gr::rasterize_generator(text_ctx, vm::Generator::Text{title, title_style()}, W, H).value();

  const auto video_a = make_video(1), video_b = make_video(3);
  // Layers are listed from the bottom up. The adjustment comes last because it works on what lies
  // beneath it, and the growing prefixes in the breakdown follow this order too.
  std::vector<vc::Layer> layers;
  layers.push_back({{}, vc::LayerContent::Solid{{20, 30, 40, 255}}, vc::LayerPlacement::full_canvas(W, H)});
  layers.push_back({{vc::LayerEffect{"gaussian_blur", {2}}}, video_a, vc::LayerPlacement::full_canvas(W, H)});
  vc::LayerPlacement small;
  // Half size, centred and turned by 0.3, matching the scale to 960x540, the rotation and the
  // centred overlay in the ffmpeg graph. Change both sides together or the ratio compares
  // different pictures.
  small.center = {W * 0.5f, H * 0.5f};
  small.size = {W * 0.5f, H * 0.5f};
  small.angle = 0.3f;
  layers.push_back({{}, video_b, small});
  // Sized from the raster and not from the canvas, so the title is drawn at its own scale; the
  // centre is then moved to the middle of the frame.
  vc::LayerPlacement tp = vc::LayerPlacement::full_canvas(raster.width, raster.height);
  tp.center = {W * 0.5f, H * 0.5f};
  layers.push_back({{}, vc::LayerContent::Rgba{raster.pixels, raster.width, raster.height}, tp});
  layers.push_back({{vc::LayerEffect{"vignette", {0.5f}}}, vc::LayerContent::Adjustment{}, {}});

  const vc::CanvasSpec canvas{W, H, {0, 0, 0}};
  // Tests that the variable exists, not what it holds, so even 0 turns the breakdown on.
  if (std::getenv("VANTREL_BENCH_BREAKDOWN")) {
    // Times ten RGBA renders of one layer list and ignores their results, so a failing render
    // would still count as a frame.
    auto probe = [&](const char* name, std::vector<vc::Layer> part) {
      auto ts = Clock::now();
      for (int i = 0; i < 10; ++i) (void)comp->render_rgba(*ctx, canvas, part);
      std::printf("  %s: %6.1f fps\n", name, 10 / seconds_since(ts));
    };
    const auto full = vc::LayerPlacement::full_canvas(W, H);
    probe("solid", {{{}, vc::LayerContent::Solid{{1, 2, 3, 255}}, full}});
    probe("solid, blur 2", {{{vc::LayerEffect{"gaussian_blur", {2}}}, vc::LayerContent::Solid{{1, 2, 3, 255}}, full}});
    probe("solid, blur 2.5", {{{vc::LayerEffect{"gaussian_blur", {2.5f}}}, vc::LayerContent::Solid{{1, 2, 3, 255}}, full}});
    probe("solid, blur 0", {{{vc::LayerEffect{"gaussian_blur", {0}}}, vc::LayerContent::Solid{{1, 2, 3, 255}}, full}});
    probe("solid, zoom", {{{vc::LayerEffect{"zoom_blur", {0.5f}}}, vc::LayerContent::Solid{{1, 2, 3, 255}}, full}});
    probe("solid, vignette x2", {{{vc::LayerEffect{"vignette", {0.5f}}, vc::LayerEffect{"vignette", {0.5f}}}, vc::LayerContent::Solid{{1, 2, 3, 255}}, full}});
    probe("solid, sharpen", {{{vc::LayerEffect{"sharpen", {0.5f}}}, vc::LayerContent::Solid{{1, 2, 3, 255}}, full}});
    probe("solid, vignette", {{{vc::LayerEffect{"vignette", {0.5f}}}, vc::LayerContent::Solid{{1, 2, 3, 255}}, full}});
    // Frame rate of growing prefixes of the layer list, to see what costs.
    for (std::size_t n = 0; n <= layers.size(); ++n) {
      // Prefix 0 is the bare canvas and the last one the full picture. To get a layer's cost,
      // compare frame times and not rates: a drop from 200 to 100 fps means 5 ms more.
      std::vector<vc::Layer> part(layers.begin(), layers.begin() + n);
      auto ts = Clock::now();
      for (int i = 0; i < 10; ++i) (void)comp->render_rgba(*ctx, canvas, part);
      const double rgba = 10 / seconds_since(ts);
      ts = Clock::now();
      for (int i = 0; i < 10; ++i) (void)comp->render_yuv(*ctx, canvas, part);
      std::printf("  %zu layers: %6.1f fps rgba, %6.1f fps yuv\n", n, rgba, 10 / seconds_since(ts));
    }
  }
  // Five untimed frames first, so one-time setup does not weigh on the average.
  for (int i = 0; i < 5; ++i) (void)comp->render_yuv(*ctx, canvas, layers);
  auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) {
    // Failure is checked inside the timed loop, so a rate is printed only if all the frames
    // rendered.
    auto f = comp->render_yuv(*ctx, canvas, layers);
    if (!f) {
      std::fprintf(stderr, "%s\n", f.error().to_string().c_str());
      return 1;
    }
  }
  const double ours = frames / seconds_since(t0);

  // The same inputs for ffmpeg.
  const auto dir = std::filesystem::temp_directory_path() / "vantrel-compositor-bench";
  std::filesystem::create_directories(dir);
  write_file(dir / "a.yuv", video_a.y, &video_a.u, &video_a.v);
  write_file(dir / "b.yuv", video_b.y, &video_b.u, &video_b.v);
  write_file(dir / "title.rgba", *raster.pixels);
  const std::string size = std::to_string(W) + "x" + std::to_string(H);
  const std::string tsize = std::to_string(raster.width) + "x" + std::to_string(raster.height);
  // Raw files carry no header, so format and size must stand before the input they describe. Each
  // file holds one picture, which is looped without end; the frame limit at the end of the command
  // is what stops ffmpeg.
  const std::string in = "-f rawvideo -pix_fmt yuv420p -s " + size + " -stream_loop -1 -i ";
  // Inputs 0, 1 and 2 in the graph are the two videos and the title, in the order they are given
  // here. The null output discards the frames, so no encoding is timed.
  const std::string cmd =
      "ffmpeg -v error -y " + in + (dir / "a.yuv").string() + " " + in + (dir / "b.yuv").string() +
      " -f rawvideo -pix_fmt rgba -s " + tsize + " -stream_loop -1 -i " + (dir / "title.rgba").string() +
      " -filter_complex \"color=c=0x14202a:s=" + size +
      "[bg];[0:v]boxblur=2[a];[bg][a]overlay[base];"
      "[1:v]scale=960:540,rotate=0.3:c=none:ow=rotw(0.3):oh=roth(0.3)[b];[base][b]overlay=(W-w)/2:(H-h)/2[c];"
      "[c][2:v]overlay=(W-w)/2:(H-h)/2,eq=contrast=1.1:brightness=-0.03,format=yuv420p\" -frames:v " +
      std::to_string(frames) + " -f null -";
  // The clock covers the whole command, including process start and reading the files, so a small
  // frame count lowers ffmpeg's rate.
  auto t1 = Clock::now();
  const int rc = std::system(cmd.c_str());
  // A failed command leaves the rate at 0, and the ratio is then skipped, which avoids dividing by
  // it.
  const double ffmpeg_fps = rc == 0 ? frames / seconds_since(t1) : 0.0;
  // The inputs can go only now, as the call above returns once ffmpeg has ended.
  std::filesystem::remove_all(dir);

  std::printf("compositor 1080p, 2 YUV layers + title + solid, blur + vignette, YUV420P read-back\n");
  std::printf("  ours:   %8.1f frames/s (%d frames)\n", ours, frames);
  if (rc == 0) {
    std::printf("  ffmpeg: %8.1f frames/s (scale, rotate, overlay, boxblur, eq)\n", ffmpeg_fps);
    std::printf("  ratio:  %8.2fx\n", ours / ffmpeg_fps);
  } else {
    std::printf("  ffmpeg: failed (exit %d)\n", rc);
  }

  // Text: a fresh title each round (the font system and glyph images warm),
  // then the cached hit.
  auto t2 = Clock::now();
  // Counts the calling thread alone; work done on other threads would show in the elapsed time but
  // not here.
  const double c2 = thread_seconds();
  // The round number is appended to the last line, so no two rounds ask for the same text and none
  // is answered from an earlier round.
  for (int i = 0; i < rounds; ++i) {
    (void)gr::rasterize_generator(text_ctx, vm::Generator::Text{title + std::to_string(i), title_style()}, W, H);
  }
  const double fresh_ms = seconds_since(t2) * 1000 / rounds;
  const double fresh_cpu_ms = (thread_seconds() - c2) * 1000 / rounds;
  auto t3 = Clock::now();
  const int hits = 10000;
  // This text was rendered in round 0 above. If it were no longer cached, the first call would
  // render it again and the average over 10,000 calls would hide most of that.
  for (int i = 0; i < hits; ++i) {
    (void)gr::rasterize_generator(text_ctx, vm::Generator::Text{title + "0", title_style()}, W, H);
  }
  const double hit_ms = seconds_since(t3) * 1000 / hits;
  std::printf("text raster, 3-line styled title at 1080p\n");
  std::printf("  rendered: %7.3f ms (%.3f ms of processor time)\n  cached:   %7.4f ms\n", fresh_ms, fresh_cpu_ms,
              hit_ms);
  return 0;
}
