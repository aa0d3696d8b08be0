// A composite export's picture held against the one it made when this test was
// written: a cross-fade, a scaled see-through layer and a title over the test
// clip. Work on the export's speed must leave the picture as it is; the
// tolerances take in the encoder's rounding, not a changed picture.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <vantrel_compositor/gpu.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/export.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;

namespace {

using vantrel_engine::testing::media;
using vantrel_engine::testing::make_track;

// Two seconds at 1280x720: the clip's first second and its last joined by a
// 12-tick cross-fade (the frames at the cut held through it), the clip again
// at 0.4 and 70 % opacity in the upper right, and a title in the middle.
vm::Project composite_project() {
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(media("h264_aac_720p.mp4"));
  EXPECT_TRUE(probe);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, media("h264_aac_720p.mp4")));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  const auto base = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto a = p.add_media_clip(base, mid, vm::TimeRange{{0, r}, {30, r}}, {0, {30, 1}});
  auto b = p.add_media_clip(base, mid, vm::TimeRange{{60, r}, {30, r}}, {30, {30, 1}});
  EXPECT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(p.add_transition(*a, "crossfade").ok());
  EXPECT_TRUE(p.set_transition_duration(*a, 12).ok());
  const auto over = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto c = p.add_media_clip(over, mid, vm::TimeRange{{0, r}, {60, r}}, {0, {30, 1}});
  EXPECT_TRUE(c.ok());
  vm::TransformSample s;
  s.scale = 0.4f;
  s.position_x = 0.25f;
  s.position_y = -0.25f;
  s.opacity = 0.7f;
  p.timeline.clip(*c)->transform.set_sample(s);
  const auto text = p.timeline.push_track(make_track(vm::TrackKind::Text));
  vm::Generator::Text title;
  title.content = "Composite";
  title.style.font = "DejaVu Sans";
  title.style.size = 96.0f;
  title.style.fill = {250, 220, 40, 255};
  title.style.align_h = vm::TextAlignH::Center;
  title.style.stroke = vm::TextStroke{{0, 0, 0, 255}, 4.0f};
  EXPECT_TRUE(p.add_generated_clip(text, title, vm::TimeRange{{0, {30, 1}}, {60, {30, 1}}}).ok());
  return p;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> y, u, v;  // 4:2:0, no padding
  double mean[3] = {0, 0, 0};
  // Luma means of a 4x4 grid of tiles, row by row.
  std::vector<double> tiles() const {
    std::vector<double> out;
    const int tw = width / 4, th = height / 4;
    for (int ty = 0; ty < 4; ++ty)
      for (int tx = 0; tx < 4; ++tx) {
        double sum = 0;
        for (int r = ty * th; r < (ty + 1) * th; ++r)
          for (int x = tx * tw; x < (tx + 1) * tw; ++x) sum += y[static_cast<std::size_t>(r) * width + x];
        out.push_back(sum / (static_cast<double>(tw) * th));
      }
    return out;
  }
  int at(int plane, int x, int yy) const {
    if (plane == 0) return y[static_cast<std::size_t>(yy) * width + x];
    const auto& p = plane == 1 ? u : v;
    return p[static_cast<std::size_t>(yy / 2) * (width / 2) + x / 2];
  }
};

std::vector<Picture> decode_all(const fs::path& path) {
  std::vector<Picture> out;
  vantrel_engine::testing::for_each_picture(path, [&](const AVFrame& f) {
    if (f.format != AV_PIX_FMT_YUV420P) return;
    Picture p;
    p.width = f.width;
    p.height = f.height;
    auto copy = [&](int plane, int w, int h, std::vector<std::uint8_t>& to) {
      to.resize(static_cast<std::size_t>(w) * h);
      double sum = 0;
      for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
          const std::uint8_t s = f.data[plane][r * f.linesize[plane] + x];
          to[static_cast<std::size_t>(r) * w + x] = s;
          sum += s;
        }
      p.mean[plane] = sum / (static_cast<double>(w) * h);
    };
    copy(0, f.width, f.height, p.y);
    copy(1, f.width / 2, f.height / 2, p.u);
    copy(2, f.width / 2, f.height / 2, p.v);
    out.push_back(std::move(p));
  });
  return out;
}

bool always(std::uint64_t, std::uint64_t) { return true; }

// Whether the software rasteriser's libraries are mapped into this process.
bool graphics_driver_loaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("_dri.so") != std::string::npos || line.find("libgallium") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(CompositeExport, PictureStaysAsItWas) {
  const fs::path out = fs::temp_directory_path() / ("vantrel-composite-" + std::to_string(::getpid()) + ".mp4");
  auto stats = export_::export_project(composite_project(), out, false, {}, always);
  ASSERT_TRUE(stats) << stats.error().to_string();
  const auto pictures = decode_all(out);
  fs::remove(out);
  ASSERT_EQ(pictures.size(), 60u);
  ASSERT_EQ(pictures[0].width, 1280);
  ASSERT_EQ(pictures[0].height, 720);

  // Each plane's mean over the whole frame, every third frame: before, in and
  // after the cross-fade.
  struct Mean {
    std::size_t frame;
    double y, u, v;
  };
  const Mean means[] = {
      {0, 127.94, 118.22, 125.11},
      {3, 127.94, 118.27, 125.35},
      {6, 127.83, 118.41, 125.34},
      {9, 127.84, 118.49, 125.40},
      {12, 127.85, 118.59, 125.26},
      {15, 127.84, 118.67, 125.13},
      {18, 127.89, 118.58, 125.20},
      {21, 127.91, 118.49, 125.28},
      {24, 128.34, 118.76, 125.45},
      {27, 128.32, 118.65, 125.38},
      {30, 128.35, 118.60, 125.34},
      {33, 128.30, 118.73, 125.50},
      {36, 127.82, 118.58, 125.30},
      {39, 127.84, 118.99, 125.34},
      {42, 127.80, 119.31, 125.35},
      {45, 127.67, 119.58, 125.26},
      {48, 127.67, 119.42, 125.17},
      {51, 127.70, 119.28, 125.15},
      {54, 127.74, 119.11, 124.92},
      {57, 127.77, 118.94, 124.71},
  };
  for (const auto& m : means) {
    const auto& p = pictures[m.frame];
    EXPECT_NEAR(p.mean[0], m.y, 0.6) << "frame " << m.frame;
    EXPECT_NEAR(p.mean[1], m.u, 0.6) << "frame " << m.frame;
    EXPECT_NEAR(p.mean[2], m.v, 0.6) << "frame " << m.frame;
  }

  // Where in the frame: luma means of a 4x4 grid of tiles, before, in and
  // after the cross-fade.
  struct Tiles {
    std::size_t frame;
    double luma[16];
  };
  const Tiles grids[] = {
      {10,
       {104.31, 178.02, 100.46, 132.52, 104.02, 185.80, 99.45, 133.00,
        102.04, 187.62, 66.02, 145.57, 102.04, 187.62, 66.92, 150.29}},
      {27,
       {99.32, 179.24, 100.30, 133.12, 103.66, 189.73, 96.78, 134.22,
        103.75, 186.95, 67.97, 151.67, 102.70, 188.57, 66.39, 148.73}},
      {33,
       {99.31, 179.24, 99.87, 133.13, 101.38, 189.73, 97.13, 134.06,
        102.58, 184.66, 68.21, 151.04, 105.60, 189.11, 66.61, 151.10}},
      {50,
       {100.05, 178.02, 99.97, 132.63, 102.19, 180.43, 98.39, 133.38,
        106.85, 187.62, 67.07, 150.36, 101.72, 187.35, 66.98, 150.28}},
  };
  for (const auto& g : grids) {
    const auto got = pictures[g.frame].tiles();
    for (std::size_t i = 0; i < 16; ++i)
      EXPECT_NEAR(got[i], g.luma[i], 1.0) << "frame " << g.frame << " tile " << i;
  }

  // Single points: the bottom track alone, under the see-through layer, on
  // and beside the title.
  struct Point {
    int frame, x, y, Y, U, V;
  };
  const Point points[] = {
      {10, 200, 600, 81, 90, 240},
      {10, 300, 100, 145, 54, 34},
      {10, 960, 180, 60, 224, 143},
      {10, 1100, 300, 124, 189, 157},
      {10, 760, 60, 67, 136, 194},
      {10, 640, 360, 41, 240, 110},
      {10, 520, 370, 210, 16, 146},
      {30, 200, 600, 78, 94, 230},
      {30, 300, 100, 148, 55, 42},
      {30, 960, 180, 60, 224, 143},
      {30, 1100, 300, 124, 189, 157},
      {30, 760, 60, 67, 136, 194},
      {30, 640, 360, 41, 209, 116},
      {30, 520, 370, 211, 21, 144},
      {50, 200, 600, 81, 90, 240},
      {50, 300, 100, 145, 54, 34},
      {50, 960, 180, 60, 224, 143},
      {50, 1100, 300, 124, 189, 157},
      {50, 760, 60, 67, 136, 194},
      {50, 640, 360, 41, 240, 110},
      {50, 520, 370, 210, 16, 146},
  };
  for (const auto& s : points) {
    const auto& p = pictures[static_cast<std::size_t>(s.frame)];
    const int got[3] = {p.at(0, s.x, s.y), p.at(1, s.x, s.y), p.at(2, s.x, s.y)};
    const int want[3] = {s.Y, s.U, s.V};
    for (int c = 0; c < 3; ++c)
      EXPECT_LE(std::abs(got[c] - want[c]), 4) << "frame " << s.frame << " at " << s.x << "," << s.y << " plane " << c;
  }
}

// Every frame of the composite (a cross-fade between plain pictures, a scaled
// see-through picture in picture and a title over them) is drawn on the
// processor, so the export never loads the graphics driver, whose libraries
// and compiled shaders would be most of its memory beyond the encoder's.
TEST(CompositeExport, PicturesInPictureAndATitleLoadNoGraphicsDriver) {
  if (graphics_driver_loaded()) GTEST_SKIP() << "an earlier test of this process loaded the driver";
  const fs::path out = fs::temp_directory_path() / ("vantrel-composite-cpu-" + std::to_string(::getpid()) + ".mp4");
  auto stats = export_::export_project(composite_project(), out, false, {}, always);
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(stats->frames, 60u);
  fs::remove(out);
  EXPECT_FALSE(graphics_driver_loaded());
  // The look at the mappings does see the driver once a context is made.
  auto ctx = vantrel_compositor::gpu::GpuContext::create();
  ASSERT_TRUE(ctx) << ctx.error().to_string();
  if (!graphics_driver_loaded()) GTEST_SKIP() << "this machine's driver has libraries of other names";
}
