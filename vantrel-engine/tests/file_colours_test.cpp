// Pictures show the colours their file's tags give them, in the preview and
// in the export, measured against FFmpeg's own decoding of the same files:
// BT.709 at a web size, BT.601 at HD, a webcam's MJPEG, HDR10 and HLG.

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/composite.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/export.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;
using vantrel_engine::testing::engine_in;
using vantrel_engine::testing::media;
using vantrel_engine::testing::TempDir;

namespace {

using Rgb = std::array<int, 3>;

// The four patches side by side: the colour at the middle row, in the middle
// of each quarter of a picture of `width` x `height` RGB(A) pixels.
std::vector<Rgb> patches_of(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                            std::size_t bytes_per_pixel) {
  std::vector<Rgb> out;
  for (std::uint32_t q = 0; q < 4; ++q) {
    const std::size_t x = width * (2 * q + 1) / 8, y = height / 2;
    const std::uint8_t* p = pixels + (y * width + x) * bytes_per_pixel;
    out.push_back({p[0], p[1], p[2]});
  }
  return out;
}

// FFmpeg's decoding of the first picture of `file` through `filter`, as RGB.
std::vector<Rgb> ffmpeg_patches(const fs::path& file, const std::string& filter, const TempDir& dir) {
  const fs::path raw = dir / "reference.rgb";
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + file.string() +
                          "' -frames:v 1 -vf '" + filter + ",format=gbrp,format=rgb24' -f rawvideo '" +
                          raw.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  AVFormatContext* fmt = nullptr;
  int width = 0, height = 0;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) == 0) {
    avformat_find_stream_info(fmt, nullptr);
    const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    width = fmt->streams[v]->codecpar->width;
    height = fmt->streams[v]->codecpar->height;
    avformat_close_input(&fmt);
  }
  EXPECT_EQ(bytes.size(), std::size_t(width) * height * 3) << file;
  if (bytes.size() != std::size_t(width) * height * 3 || width == 0) return {};
  return patches_of(bytes.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 3);
}

void expect_near(const std::vector<Rgb>& got, const std::vector<Rgb>& want, int levels, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(got[i][c], want[i][c], levels)
          << what << ": patch " << i << " is (" << got[i][0] << "," << got[i][1] << "," << got[i][2]
          << "), FFmpeg decodes (" << want[i][0] << "," << want[i][1] << "," << want[i][2] << ")";
    }
  }
}

// The whole file as one clip on a 30 fps timeline.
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
  EXPECT_TRUE(p.add_media_clip(t, id, vm::TimeRange{{0, m->frame_rate}, m->duration}, {0, {30, 1}}).ok());
  return p;
}

// The tone mapping of FFmpeg's own HDR-to-SDR recipe.
constexpr const char* kToneMapped =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=full";

}  // namespace

TEST(FileColours, PreviewAndExportShowTheColoursTheTagsGive) {
  struct Case {
    const char* file;
    const char* reference;  // how FFmpeg is told to decode it
    int levels;             // how near the preview comes to it
  };
  const Case cases[] = {
      {"colours_bt709_640x360.mp4", "zscale=r=full", 3},
      {"colours_bt601_1280x720.mp4", "zscale=r=full", 3},
      {"colours_webcam_mjpeg.avi", "zscale=r=full", 3},
      {"colours_hdr10.mkv", kToneMapped, 3},
      // HLG's display light follows the picture's luminance (BT.2100's
      // system gamma), which leaves a pure blue a little darker than FFmpeg's
      // conversion does: 241 where it gives 255.
      {"colours_hlg.mp4", kToneMapped, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const fs::path file = media(c.file);
    const auto want = ffmpeg_patches(file, c.reference, dir);
    ASSERT_EQ(want.size(), 4u);
    const vm::Project project = project_of(file);
    for (const bool cpu : {false, true}) {
      SCOPED_TRACE(cpu ? "converted on the processor" : "converted on the GPU");
      EngineOptions opts;
      opts.cache_dir = dir / (cpu ? "cache-cpu" : "cache-gpu");
      opts.cpu_yuv = cpu;
      auto engine = Engine::create(opts);
      ASSERT_TRUE(engine) << engine.error().to_string();
      engine->replace_project(project);
      // Twice: the second frame comes from the frame cache.
      for (const std::int64_t tick : {5, 5}) {
        auto frame = engine->preview_frame(vm::RationalTime{tick, {30, 1}});
        ASSERT_TRUE(frame) << frame.error().to_string();
        expect_near(patches_of(frame->pixels.data(), frame->width, frame->height, 4), want, c.levels, "preview");
      }
      const fs::path out = dir / (cpu ? "cpu.mp4" : "gpu.mp4");
      auto stats = export_::export_project(project, out, cpu, {}, [](std::uint64_t, std::uint64_t) { return true; });
      ASSERT_TRUE(stats) << stats.error().to_string();
      // The export read by its own tags shows what the file shows.
      expect_near(ffmpeg_patches(out, "zscale=r=full", dir), want, c.levels + 1, "export");
    }
  }
}

// A video a scaler made a pixel smaller on each side keeps its size, and the
// canvas it frames rounds both sides up alike.
TEST(FileColours, AnOddSizedVideoKeepsItsSizeAndTheCanvasRoundsBothSidesUp) {
  const vm::Project project = project_of(media("odd_1279x719.mp4"));
  const vm::MediaSource& m = project.media.begin()->second;
  EXPECT_EQ(std::pair(m.width, m.height), std::pair(1279u, 719u));
  EXPECT_EQ(composite::composite_canvas_size(project), std::pair(1280u, 720u));
  TempDir dir;
  const fs::path out = dir / "odd.mp4";
  auto stats = export_::export_project(project, out, false, {}, [](std::uint64_t, std::uint64_t) { return true; });
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(std::pair(stats->width, stats->height), std::pair(1280u, 720u));
}
