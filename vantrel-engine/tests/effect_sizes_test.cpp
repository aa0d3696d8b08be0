// Effects whose settings are lengths in pixels (a pixelation's cells, a blur's
// radius, a glow's and a sharpening's reach) are pixels of the canvas: the
// preview, which draws a 1080p canvas at 720p, shows the picture the exported
// file holds, and so does an export at a resolution other than the canvas's.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/export.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;

namespace {

using vantrel_engine::testing::make_track;
using vantrel_engine::testing::engine_in;
using vantrel_engine::testing::TempDir;

constexpr std::int64_t kTick = 10, kLength = 12;

// A grey 1920 x 1080 picture of fine waves (37 and 29 pixels long), stored
// losslessly: detail smaller than the effects' lengths, larger than what
// scaling it to 720p blurs away.
fs::path make_waves(const TempDir& dir) {
  const fs::path file = dir / "waves.mp4";
  const std::string cmd =
      "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i \"nullsrc=s=1920x1080:r=30:d=1,format=yuv420p,"
      "geq=lum='128+90*sin(2*PI*X/37)*sin(2*PI*Y/29)':cb=128:cr=128\" -c:v libx264 -preset ultrafast -qp 0 "
      "-threads 1 -pix_fmt yuv420p " +
      file.string();
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return file;
}

struct Look {
  const char* name;
  std::vector<std::pair<const char*, std::vector<std::pair<const char*, float>>>> effects;
  bool on_adjustment = false;  // the effects on an adjustment clip over the picture, not on the picture
};

vm::Project waves_project(const fs::path& file, const Look& look) {
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(file);
  EXPECT_TRUE(probe);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, file));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  const auto track = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto c = p.add_media_clip(track, mid, vm::TimeRange{{0, r}, {kLength, r}}, {0, {30, 1}});
  EXPECT_TRUE(c.ok());
  if (look.on_adjustment) {
    const auto above = p.timeline.push_track(make_track(vm::TrackKind::Adjustment));
    c = p.add_generated_clip(above, vm::Generator::Adjustment{}, vm::TimeRange{{0, {30, 1}}, {kLength, {30, 1}}});
    EXPECT_TRUE(c.ok());
  }
  for (const auto& [id, params] : look.effects) {
    vm::EffectInstance e;
    e.effect_id = id;
    for (const auto& [name, value] : params) e.params[name] = vm::ScalarParam::constant(value);
    p.timeline.clip(*c)->effects.push_back(e);
  }
  return p;
}

// The mean difference of two pictures' brightness (0-255), the preview's RGBA
// against an exported picture's luma plane (studio range).
double mean_difference(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>& luma) {
  double sum = 0;
  for (std::size_t i = 0; i < luma.size(); ++i) {
    const double shown = 0.2126 * rgba[4 * i] + 0.7152 * rgba[4 * i + 1] + 0.0722 * rgba[4 * i + 2];
    sum += std::abs(shown - (luma[i] - 16) * 255.0 / 219.0);
  }
  return sum / static_cast<double>(luma.size());
}

}  // namespace

TEST(EffectSizes, ThePreviewShowsTheEffectsTheFileHolds) {
  TempDir dir;
  const fs::path waves = make_waves(dir);
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine) << engine.error().to_string();
  const Look looks[] = {
      {"nothing", {}},
      {"pixelate 24", {{"pixelate", {{"size", 24}}}}},
      {"blur 2", {{"gaussian_blur", {{"radius", 2}}}}},
      {"glow", {{"glow", {{"threshold", 0.5f}, {"intensity", 2}}}}},
      {"blur 3 then pixelate 40", {{"gaussian_blur", {{"radius", 3}}}, {"pixelate", {{"size", 40}}}}},
      {"pixelate 24 on an adjustment above", {{"pixelate", {{"size", 24}}}}, true},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    const vm::Project p = waves_project(waves, look);
    engine->replace_project(p);
    auto preview = engine->preview_frame({kTick, {30, 1}});
    ASSERT_TRUE(preview) << preview.error().to_string();
    ASSERT_EQ(preview->width, 1280u);
    ASSERT_EQ(preview->height, 720u);

    // The file at 720p: drawn at the canvas's size, then made smaller.
    const fs::path out = dir / "out.mp4";
    export_::ExportOptions options;
    options.target_height = 720;
    options.crf = 10;
    auto stats = export_::export_project(p, out, false, options, [](std::uint64_t, std::uint64_t) { return true; });
    ASSERT_TRUE(stats) << stats.error().to_string();
    std::vector<std::uint8_t> luma;
    int n = 0;
    ASSERT_TRUE(vantrel_engine::testing::for_each_picture(out, [&](const AVFrame& f) {
      if (n++ != kTick) return;
      ASSERT_EQ(f.width, 1280);
      ASSERT_EQ(f.height, 720);
      for (int row = 0; row < f.height; ++row) {
        const std::uint8_t* line = f.data[0] + row * f.linesize[0];
        luma.insert(luma.end(), line, line + f.width);
      }
    }));
    ASSERT_EQ(luma.size(), 1280u * 720u);
    // Scaling the picture one way or the other, and the encoder, leave about
    // 1.3 of difference with no effect at all; an effect drawn at the
    // preview's own pixels leaves more than 10.
    EXPECT_LT(mean_difference(preview->pixels, luma), 3.0);
  }
}

namespace {

// A drawing `factor` times larger in each direction, averaged down in boxes
// of factor x factor pixels.
std::vector<std::uint8_t> averaged_down(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t factor) {
  const std::uint32_t w = width / factor, h = height / factor;
  std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        std::uint32_t sum = 0;
        for (std::uint32_t dy = 0; dy < factor; ++dy) {
          for (std::uint32_t dx = 0; dx < factor; ++dx) {
            sum += rgba[(std::size_t(y * factor + dy) * width + x * factor + dx) * 4 + c];
          }
        }
        out[(std::size_t(y) * w + x) * 4 + c] = static_cast<std::uint8_t>((sum + factor * factor / 2) / (factor * factor));
      }
    }
  }
  return out;
}

// The mean difference of two RGBA pictures' brightness (0-255).
double mean_rgba_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const auto luma = [](const std::uint8_t* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; };
  double sum = 0;
  const std::size_t n = a.size() / 4;
  for (std::size_t i = 0; i < n; ++i) sum += std::abs(luma(&a[4 * i]) - luma(&b[4 * i]));
  return sum / static_cast<double>(n);
}

vm::TextStyle title_style() {
  vm::TextStyle s;
  s.font = "DejaVu Sans";
  s.size = 160;
  s.bold = true;
  s.fill = {250, 240, 40, 255};
  s.align_h = vm::TextAlignH::Center;
  s.align_v = vm::TextAlignV::Middle;
  s.stroke = vm::TextStroke{{0, 0, 0, 255}, 6};
  s.shadow = vm::TextShadow{{0, 0, 0, 200}, 0.1f, 0.05f};
  return s;
}

}  // namespace

// A preview drawn smaller than the canvas's preview, with the canvas's effect
// lengths and the canvas's text sizes, is that larger drawing made smaller,
// not a drawing of other effects or of a title of another size.
TEST(EffectSizes, APreviewDrawnAtHalfSizeIsTheLargerOneMadeSmaller) {
  TempDir dir;
  const fs::path waves = make_waves(dir);
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine) << engine.error().to_string();
  const Look looks[] = {
      {"nothing", {}},
      {"blur 2", {{"gaussian_blur", {{"radius", 2}}}}},
      {"blur 8", {{"gaussian_blur", {{"radius", 8}}}}},
      {"glow", {{"glow", {{"threshold", 0.5f}, {"intensity", 2}}}}},
      {"pixelate 24", {{"pixelate", {{"size", 24}}}}},
      {"glow on an adjustment above", {{"glow", {{"threshold", 0.5f}, {"intensity", 2}}}}, true},
  };
  for (const bool titled : {false, true}) {
    for (const Look& look : looks) {
      SCOPED_TRACE(std::string(look.name) + (titled ? ", under a title" : ""));
      vm::Project p = waves_project(waves, look);
      if (titled) {
        const auto top = p.timeline.push_track(make_track(vm::TrackKind::Text));
        auto c = p.add_generated_clip(top, vm::Generator::Text{"Lip sync", title_style()},
                                      vm::TimeRange{{0, {30, 1}}, {kLength, {30, 1}}});
        ASSERT_TRUE(c.ok());
      }
      engine->replace_project(p);
      auto large = engine->preview_frame({kTick, {30, 1}});
      ASSERT_TRUE(large) << large.error().to_string();
      ASSERT_EQ(large->width, 1280u);
      ASSERT_EQ(large->height, 720u);
      // A box of half that, and a wider one the picture fits by its height.
      for (const auto& [box_w, box_h] : {std::pair{640u, 360u}, std::pair{1500u, 360u}}) {
        SCOPED_TRACE(std::to_string(box_w) + " x " + std::to_string(box_h));
        auto small = engine->preview_frame({kTick, {30, 1}}, box_w, box_h);
        ASSERT_TRUE(small) << small.error().to_string();
        ASSERT_EQ(small->width, 640u);
        ASSERT_EQ(small->height, 360u);
        const auto expected = averaged_down(large->pixels, large->width, large->height, 2);
        // Scaling leaves about 0.5 with no effect, and up to 3.7 with a
        // pixelation's cells under a title's edges; the effects measured in
        // the small drawing's pixels, or a title sized by them, leave 8 or
        // more.
        EXPECT_LT(mean_rgba_difference(small->pixels, expected), 4.0);
      }
    }
  }
}

namespace {

// An area filter on the processor, written apart from the compositor's: each
// pixel of the smaller picture is the mean of the larger picture's area it
// covers, pixels cut by the area's edges counted by the part inside. The
// weights along one axis, for each output pixel the (input pixel, weight)
// pairs.
std::vector<std::vector<std::pair<std::uint32_t, double>>> area_weights(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<std::pair<std::uint32_t, double>>> out(to);
  const double scale = static_cast<double>(from) / to;
  for (std::uint32_t i = 0; i < to; ++i) {
    const double lo = i * scale, hi = (i + 1) * scale;
    for (auto x = static_cast<std::uint32_t>(std::floor(lo)); x < from && x < hi; ++x) {
      const double w = std::min<double>(hi, x + 1) - std::max<double>(lo, x);
      if (w > 0) out[i].emplace_back(x, w / scale);
    }
  }
  return out;
}

std::vector<std::uint8_t> area_down(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t to_w, std::uint32_t to_h) {
  const auto wx = area_weights(width, to_w), wy = area_weights(height, to_h);
  std::vector<std::uint8_t> out(std::size_t(to_w) * to_h * 4);
  for (std::uint32_t y = 0; y < to_h; ++y) {
    for (std::uint32_t x = 0; x < to_w; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        double sum = 0;
        for (const auto& [sy, a] : wy[y]) {
          for (const auto& [sx, b] : wx[x]) sum += a * b * rgba[(std::size_t(sy) * width + sx) * 4 + c];
        }
        out[(std::size_t(y) * to_w + x) * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
      }
    }
  }
  return out;
}

// The largest difference of any channel of any pixel.
int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int most = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

// Fine detail a drawing at a small size skips over: a zone plate, rings ever
// closer towards the edges (down to 2 pixels a ring at the corners), as a
// lossless video and as a photo.
fs::path make_zone_plate(const TempDir& dir, bool photo) {
  const fs::path file = dir / (photo ? "zone.png" : "zone.mp4");
  const std::string source =
      "nullsrc=s=1920x1080:r=30:d=1,format=yuv420p,"
      "geq=lum='128+100*cos(PI*((X-960)*(X-960)+(Y-540)*(Y-540))/2200)':cb=128:cr=128";
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i \"" + source + "\" " +
                          (photo ? std::string("-frames:v 1 -pix_fmt rgb24 ")
                                 : std::string("-c:v libx264 -preset ultrafast -qp 0 -threads 1 -pix_fmt yuv420p ")) +
                          file.string();
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return file;
}

// The picture's clip, kLength frames of the timeline long, with the look's
// effects on it or on an adjustment clip above it.
vm::Project picture_project(const fs::path& file, const Look& look) {
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(file);
  EXPECT_TRUE(probe);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, file));
  const vm::Rational r = p.media_source(mid)->frame_rate;  // a photo's: a thousand a second
  const auto track = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto c = p.add_media_clip(track, mid, vm::TimeRange{{0, r}, {kLength * r.num / (30 * r.den), r}}, {0, {30, 1}});
  EXPECT_TRUE(c.ok());
  const vm::ClipId on = *c;
  if (look.on_adjustment) {
    const auto above = p.timeline.push_track(make_track(vm::TrackKind::Adjustment));
    c = p.add_generated_clip(above, vm::Generator::Adjustment{}, vm::TimeRange{{0, {30, 1}}, {kLength, {30, 1}}});
    EXPECT_TRUE(c.ok());
  }
  for (const auto& [id, params] : look.effects) {
    vm::EffectInstance e;
    e.effect_id = id;
    for (const auto& [name, value] : params) e.params[name] = vm::ScalarParam::constant(value);
    p.timeline.clip(look.on_adjustment ? *c : on)->effects.push_back(e);
  }
  return p;
}

}  // namespace

// A preview shown in a small box (a quarter of the preview's width and
// less) is the preview at its own size averaged down, whatever the effects
// and however fine the picture: not a drawing at the small size, which
// skips fine detail, draws a pixelation's cells one or two pixels wide and
// loses a glow's specks and a sharpening's edges.
TEST(EffectSizes, APreviewInASmallBoxIsTheLargerOneAveragedDown) {
  TempDir dir;
  const fs::path pictures[] = {make_waves(dir), make_zone_plate(dir, false), make_zone_plate(dir, true)};
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine) << engine.error().to_string();
  const Look looks[] = {
      {"nothing", {}},
      {"blur 4", {{"gaussian_blur", {{"radius", 4}}}}},
      {"sharpen 3", {{"sharpen", {{"amount", 3}}}}},
      {"pixelate 8", {{"pixelate", {{"size", 8}}}}},
      {"pixelate 3", {{"pixelate", {{"size", 3}}}}},
      {"glow", {{"glow", {{"threshold", 0.6f}, {"intensity", 3}}}}},
      {"grain", {{"grain", {{"amount", 1}, {"seed", 7}}}}},
      {"glitch", {{"glitch", {{"amount", 1}, {"seed", 3}}}}},
      {"chromatic aberration", {{"chromatic_aberration", {{"amount", 1}}}}},
      {"zoom blur", {{"zoom_blur", {{"amount", 0.5f}}}}},
      {"vignette then mirror", {{"vignette", {{"amount", 1}}}, {"mirror", {{"mode", 1}}}}},
      {"sharpen then pixelate on an adjustment above",
       {{"sharpen", {{"amount", 2}}}, {"pixelate", {{"size", 5}}}},
       true},
  };
  for (const fs::path& picture : pictures) {
    for (const Look& look : looks) {
      SCOPED_TRACE(picture.filename().string() + ", " + look.name);
      engine->replace_project(picture_project(picture, look));
      auto large = engine->preview_frame({kTick, {30, 1}});
      ASSERT_TRUE(large) << large.error().to_string();
      ASSERT_EQ(large->width, 1280u);
      ASSERT_EQ(large->height, 720u);
      // A quarter, and a box the picture fits by its height at a size that
      // is no whole fraction of it.
      for (const auto& [box_w, box_h, w, h] : {std::tuple{320u, 180u, 320u, 180u}, std::tuple{900u, 134u, 238u, 134u}}) {
        SCOPED_TRACE(std::to_string(box_w) + " x " + std::to_string(box_h));
        auto small = engine->preview_frame({kTick, {30, 1}}, box_w, box_h);
        ASSERT_TRUE(small) << small.error().to_string();
        ASSERT_EQ(small->width, w);
        ASSERT_EQ(small->height, h);
        const auto expected = area_down(large->pixels, large->width, large->height, w, h);
        // Rounding leaves a step or two; a drawing at the small size leaves
        // from 0.8 (a blur) to 60 (grain) on average, and 9 to 185 at places.
        EXPECT_LT(mean_rgba_difference(small->pixels, expected), 0.5);
        EXPECT_LE(largest_difference(small->pixels, expected), 3);
      }
    }
  }
}
