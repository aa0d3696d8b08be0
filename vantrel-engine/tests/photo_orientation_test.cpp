// A photo stands upright by its Exif Orientation in the preview (its first
// frame and the same frame again) and in the export, the mirrored orientations
// included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/export.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;
using vantrel_engine::testing::media;
using vantrel_engine::testing::TempDir;

namespace {

// The stored photo (64x36): blue, a red corner at its top left, a green one at
// its top right. The mark a point shown at (a, b), as fractions of the shown
// picture's width and height, comes from when Exif Orientation `o` is shown
// upright.
char stored_mark(int o, double a, double b) {
  double u = a, v = b;
  switch (o) {
    case 2: u = 1 - a; break;
    case 3: u = 1 - a, v = 1 - b; break;
    case 4: v = 1 - b; break;
    case 5: u = b, v = a; break;
    case 6: u = b, v = 1 - a; break;
    case 7: u = 1 - b, v = 1 - a; break;
    case 8: u = 1 - b, v = a; break;
    default: break;
  }
  if (v < 1.0 / 3 && u < 0.25) return 'r';
  if (v < 1.0 / 3 && u > 0.75) return 'g';
  return 'b';
}

char mark_of(const std::uint8_t* rgb) {
  const auto hi = [](int c) { return c > 150; };
  const auto lo = [](int c) { return c < 100; };
  if (hi(rgb[0]) && lo(rgb[1]) && lo(rgb[2])) return 'r';
  if (lo(rgb[0]) && hi(rgb[1]) && lo(rgb[2])) return 'g';
  if (lo(rgb[0]) && lo(rgb[1]) && hi(rgb[2])) return 'b';
  return '?';
}

// A frame of `width` x `height` pixels of `bytes_per_pixel` bytes showing a
// picture of `pw` x `ph` fitted into it, centred: its marks at nine points
// clear of the marks' edges against those the orientation puts there.
void expect_upright(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                    std::size_t bytes_per_pixel, std::uint32_t pw, std::uint32_t ph, int o, const char* what) {
  const double s = std::min(static_cast<double>(width) / pw, static_cast<double>(height) / ph);
  const double x0 = (width - pw * s) / 2, y0 = (height - ph * s) / 2;
  for (const double a : {0.1, 0.5, 0.9}) {
    for (const double b : {0.1, 0.5, 0.9}) {
      const auto x = static_cast<std::size_t>(x0 + a * pw * s), y = static_cast<std::size_t>(y0 + b * ph * s);
      EXPECT_EQ(mark_of(pixels + (y * width + x) * bytes_per_pixel), stored_mark(o, a, b))
          << what << " at (" << a << ", " << b << ")";
    }
  }
}

// The first picture of an exported file as RGB, by FFmpeg.
std::vector<std::uint8_t> first_picture_rgb(const fs::path& file, const TempDir& dir) {
  const fs::path raw = dir / "first.rgb";
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + file.string() +
                          "' -frames:v 1 -pix_fmt rgb24 -f rawvideo '" + raw.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fifth of a second of the photo as one clip on a 30 fps timeline.
vm::Project project_of(const fs::path& file) {
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(file);
  EXPECT_TRUE(probe) << probe.error().to_string();
  if (!probe) return p;
  const auto id = p.insert_media(vantrel_decoder::new_media_source(*probe, file));
  vm::Track track;
  track.id = vm::TrackId::next();
  track.kind = vm::TrackKind::Video;
  const auto t = p.timeline.push_track(track);
  const vm::MediaSource* m = p.media_source(id);
  EXPECT_TRUE(p.add_media_clip(t, id, vm::TimeRange{{0, m->frame_rate}, {200, m->frame_rate}}, {0, {30, 1}}).ok());
  return p;
}

}  // namespace

TEST(PhotoOrientation, PreviewAndExportShowEachOrientationUpright) {
  TempDir dir;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    const fs::path file = media(o == 1 ? "photo_upright.jpg" : ("photo_orientation_" + std::to_string(o) + ".jpg").c_str());
    const vm::Project project = project_of(file);
    ASSERT_EQ(project.media.size(), 1u);
    const vm::MediaSource& m = project.media.begin()->second;
    const bool turned = o >= 5;
    ASSERT_EQ(std::pair(m.width, m.height), turned ? std::pair(36u, 64u) : std::pair(64u, 36u));

    EngineOptions opts;
    opts.cache_dir = dir / ("cache-" + std::to_string(o));
    auto engine = Engine::create(opts);
    ASSERT_TRUE(engine) << engine.error().to_string();
    engine->replace_project(project);
    for (const std::int64_t tick : {2, 2}) {
      auto frame = engine->preview_frame(vm::RationalTime{tick, {30, 1}});
      ASSERT_TRUE(frame) << frame.error().to_string();
      expect_upright(frame->pixels.data(), frame->width, frame->height, 4, m.width, m.height, o, "preview");
    }

    const fs::path out = dir / ("photo-" + std::to_string(o) + ".mp4");
    export_::ExportOptions options;
    options.target_height = 360;
    auto stats = export_::export_project(project, out, false, options, [](std::uint64_t, std::uint64_t) { return true; });
    ASSERT_TRUE(stats) << stats.error().to_string();
    const auto rgb = first_picture_rgb(out, dir);
    ASSERT_EQ(rgb.size(), std::size_t(stats->width) * stats->height * 3);
    expect_upright(rgb.data(), stats->width, stats->height, 3, m.width, m.height, o, "export");
  }
}
