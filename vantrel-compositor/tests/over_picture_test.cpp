// A frame whose bottom layer is a video picture shown exactly as decoded is
// converted only where the layers above it can reach; everywhere else the
// picture's own bytes are kept. These tests hold that frame against the whole
// canvas drawn and converted, and pin down the frames that must take the whole
// canvas path.
#include <cmath>
#include <functional>
#include <optional>
#include <random>

#include "gpu_test_support.hpp"
#include "vantrel_compositor/yuv.hpp"

namespace vt {
namespace {

constexpr std::uint32_t kW = 160, kH = 96;
const CanvasSpec kCanvas{kW, kH, {10, 20, 30}};

// A picture with detail in every plane, rows padded past their width.
LayerContent::Yuv420p picture(std::uint32_t w, std::uint32_t h, int seed) {
  LayerContent::Yuv420p p;
  p.width = w;
  p.height = h;
  p.y_stride = w + 16;
  p.u_stride = p.v_stride = w / 2 + 8;
  p.y.assign(std::size_t(p.y_stride) * h, 0);
  p.u.assign(std::size_t(p.u_stride) * (h / 2), 0);
  p.v.assign(std::size_t(p.v_stride) * (h / 2), 0);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) p.y[y * p.y_stride + x] = std::uint8_t(16 + (x * 3 + y * 5 + seed) % 220);
  for (std::uint32_t y = 0; y < h / 2; ++y)
    for (std::uint32_t x = 0; x < w / 2; ++x) {
      p.u[y * p.u_stride + x] = std::uint8_t(40 + (x * 7 + seed) % 180);
      p.v[y * p.v_stride + x] = std::uint8_t(40 + (y * 11 + x + seed) % 180);
    }
  return p;
}

Layer video(LayerContent::Yuv420p p, LayerPlacement placement) {
  Layer l;
  l.content = std::move(p);
  l.placement = placement;
  return l;
}

Layer base() { return video(picture(kW, kH, 0), LayerPlacement::full_canvas(kW, kH)); }

Layer cross_fade(float progress, float to_opacity = 1.f) {
  auto to_place = LayerPlacement::full_canvas(kW, kH);
  to_place.opacity = to_opacity;
  Layer l;
  l.content = LayerContent::Transition("crossfade", base(), video(picture(kW, kH, 50), to_place), progress);
  l.placement = LayerPlacement{};
  return l;
}

LayerPlacement at_box(float x0, float y0, float w, float h, float opacity = 1.f, float angle = 0.f) {
  LayerPlacement p;
  p.center = {x0 + w / 2, y0 + h / 2};
  p.size = {w, h};
  p.opacity = opacity;
  p.angle = angle;
  return p;
}

// A canvas-sized title raster: anti-aliased ink in a small box, the rest clear.
Layer title(std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h) {
  Layer l;
  l.content = LayerContent::Rgba{pixels(kW, kH,
                                        [&](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
                                          if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return {0, 0, 0, 0};
                                          const bool edge = x == x0 || y == y0 || x + 1 == x0 + w || y + 1 == y0 + h;
                                          return {250, 240, std::uint8_t(x * 9), std::uint8_t(edge ? 90 : 255)};
                                        }),
                                 kW, kH, LayerContent::Rgba::Box{x0, y0, w, h}};
  l.placement = LayerPlacement::full_canvas(kW, kH);
  return l;
}

// The whole canvas drawn and converted on the processor, as the compositor
// does for any frame.
YuvFrame whole_canvas(const std::vector<Layer>& layers) {
  auto rgba = render(kCanvas, layers);
  YuvFrame f;
  yuv::rgba_to_yuv420p(rgba.pixels, rgba.width * 4, rgba.width, rgba.height, compositor::default_color_matrix(kW, kH), f);
  return f;
}

YuvFrame yuv_of(const std::vector<Layer>& layers) {
  auto& g = gpu();
  auto r = g.comp.render_yuv(g.ctx, kCanvas, layers);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? std::move(r).value() : YuvFrame{};
}

std::array<std::vector<std::uint8_t>, 3> planes(const YuvFrame& f) { return {f.y, f.u, f.v}; }

std::array<std::vector<std::uint8_t>, 3> planes(const LayerContent::Yuv420p& p) {
  return {yuv::pack_plane(p.y, p.width, p.height, p.y_stride),
          yuv::pack_plane(p.u, p.width / 2, p.height / 2, p.u_stride),
          yuv::pack_plane(p.v, p.width / 2, p.height / 2, p.v_stride)};
}

}  // namespace

TEST(OverPicture, MatchesTheWholeCanvasWhereverTheLayersAboveReach) {
  const float kOdd = 0.5f;  // quad edges half-way across a pixel
  struct Case {
    const char* name;
    std::function<std::vector<Layer>()> above;
  } cases[] = {
      {"picture in picture and title",
       [&] {
         return std::vector<Layer>{video(picture(64, 36, 9), at_box(91, 51, 61, 35)), title(20, 70, 50, 13)};
       }},
      {"edges half-way across pixels", [&] { return std::vector<Layer>{video(picture(64, 36, 3), at_box(33 + kOdd, 17 + kOdd, 40, 21))}; }},
      {"partly off the canvas",
       [&] {
         return std::vector<Layer>{video(picture(64, 36, 5), at_box(130, 80, 64, 36)),
                                   video(picture(64, 36, 6), at_box(-21, -9, 64, 36))};
       }},
      {"half opacity", [&] { return std::vector<Layer>{video(picture(64, 36, 7), at_box(40, 20, 64, 36, 0.5f))}; }},
      {"turned", [&] { return std::vector<Layer>{video(picture(64, 36, 8), at_box(50, 30, 50, 28, 1.f, 0.4f))}; }},
      {"overlapping solid and title",
       [&] {
         return std::vector<Layer>{solid({200, 30, 60, 160}, at_box(15, 60, 40, 20)), title(30, 64, 60, 14)};
       }},
      {"entirely off the canvas", [&] { return std::vector<Layer>{video(picture(64, 36, 2), at_box(400, 300, 64, 36))}; }},
  };
  const auto own = planes(*base().content.get<LayerContent::Yuv420p>());
  const auto alone = planes(whole_canvas({base()}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Layer> layers{base()};
    for (auto& l : c.above()) layers.push_back(std::move(l));
    const auto want = planes(whole_canvas(layers));
    const auto got = yuv_of(layers);
    EXPECT_EQ(got.matrix, compositor::default_color_matrix(kW, kH));
    const auto have = planes(got);
    bool kept_own = false;
    for (std::size_t p = 0; p < 3; ++p) {
      ASSERT_EQ(have[p].size(), want[p].size());
      const std::uint32_t w = p ? kW / 2 : kW;
      for (std::size_t i = 0; i < want[p].size(); ++i) {
        const int diff = std::abs(int(have[p][i]) - int(want[p][i]));
        if (want[p][i] != alone[p][i]) {
          // A sample the layers above change: as the whole canvas gives it.
          EXPECT_LE(diff, 1) << "plane " << p << " at " << i % w << "," << i / w;
        } else if (have[p][i] == own[p][i]) {
          kept_own |= want[p][i] != own[p][i];
        } else {
          // Drawn with the picture inside a box, though nothing above reached it.
          EXPECT_LE(diff, 1) << "plane " << p << " at " << i % w << "," << i / w;
        }
      }
    }
    // The picture's own bytes where the conversion of the whole canvas would
    // have changed them: the frame did not go through the whole canvas.
    EXPECT_TRUE(kept_own);
  }
}

TEST(OverPicture, FramesThatDrawTheWholeCanvas) {
  const Layer pip = video(picture(64, 36, 4), at_box(80, 40, 64, 36));
  auto with = [&](auto&& change) {
    Layer b = base();
    change(b);
    return std::vector<Layer>{std::move(b), pip};
  };
  auto with_picture = [&](auto&& change) {
    auto p = picture(kW, kH, 0);
    change(p);
    return std::vector<Layer>{video(std::move(p), LayerPlacement::full_canvas(kW, kH)), pip};
  };
  struct Case {
    const char* name;
    std::vector<Layer> layers;
  } cases[] = {
      {"picture alone", {base()}},
      {"bottom layer see-through", with([](Layer& b) { b.placement.opacity = 0.8f; })},
      {"bottom layer moved", with([](Layer& b) { b.placement.center[0] += 1.f; })},
      {"bottom layer cropped", with([](Layer& b) { b.placement.uv_rect = {0.1f, 0.f, 0.9f, 1.f}; })},
      {"bottom layer full range", with_picture([](LayerContent::Yuv420p& p) { p.full_range = true; })},
      {"bottom layer in another matrix",
       with_picture([](LayerContent::Yuv420p& p) { p.matrix = ColorMatrix::Bt709; })},
      {"bottom layer with an effect",
       with([](Layer& b) { b.effects.push_back(LayerEffect{"no_such_effect", {}}); })},
      {"bottom layer smaller than the canvas", {video(picture(kW - 2, kH, 0), LayerPlacement::full_canvas(kW, kH)), pip}},
      {"bottom layer a solid", {full_solid({1, 2, 3, 255}, kW, kH), pip}},
      {"most of the canvas covered", {base(), solid({9, 9, 9, 128}, at_box(0, 0, 150, 90))}},
      {"cross-fade under a turned layer", {cross_fade(0.4f), video(picture(64, 36, 8), at_box(50, 30, 50, 28, 1.f, 0.4f))}},
      {"cross-fade into a see-through side", {cross_fade(0.6f, 0.5f), pip}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planes(yuv_of(c.layers)), planes(whole_canvas(c.layers)));
  }
}

// One frame filled again and again, as the export reuses the frames the
// encoder is done with: each time every byte is the fresh frame's, whichever
// way it was made and whatever size and contents the frame had before.
TEST(OverPicture, AFrameFilledAgainHoldsNothingOfTheFrameBefore) {
  auto& g = gpu();
  const CanvasSpec small{64, 36, {200, 10, 10}};
  struct Case {
    const char* name;
    CanvasSpec canvas;
    std::vector<Layer> layers;
    Compositor::YuvConversion where = Compositor::YuvConversion::Processor;
  } cases[] = {
      {"over a picture", kCanvas, {base(), video(picture(64, 36, 9), at_box(91, 51, 61, 35)), title(20, 70, 50, 13)}},
      {"another picture under other boxes", kCanvas,
       {video(picture(kW, kH, 40), LayerPlacement::full_canvas(kW, kH)),
        solid({20, 200, 90, 255}, at_box(4, 4, 30, 20))}},
      {"the whole canvas", kCanvas, {base(), solid({9, 9, 9, 128}, at_box(0, 0, 150, 90))}},
      {"a smaller canvas", small, {solid({0, 0, 255, 255}, at_box(8, 6, 20, 10))}},
      {"the whole canvas converted on the GPU", kCanvas, {solid({30, 60, 90, 255}, at_box(0, 0, 100, 60))},
       Compositor::YuvConversion::Gpu},
      {"over a picture again", kCanvas, {base(), title(30, 64, 60, 14)}},
      {"nothing but the background", small, {}},
  };
  YuvFrame reused;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g.comp.set_yuv_conversion(c.where);
    auto fresh = g.comp.render_yuv(g.ctx, c.canvas, c.layers);
    ASSERT_TRUE(fresh.ok()) << fresh.error().to_string();
    auto filled = g.comp.render_yuv(g.ctx, c.canvas, c.layers, reused);
    g.comp.set_yuv_conversion(Compositor::YuvConversion::Processor);
    ASSERT_TRUE(filled.ok()) << filled.error().to_string();
    EXPECT_EQ(reused.width, c.canvas.width);
    EXPECT_EQ(reused.height, c.canvas.height);
    EXPECT_EQ(reused.matrix, fresh->matrix);
    EXPECT_EQ(planes(reused), planes(*fresh));
  }
}

}  // namespace vt

namespace vt {
namespace {

// The picture under a box is converted on the processor instead of drawn: each
// pixel as the GPU draws the picture over the whole canvas, within a level.
TEST(OverPicture, PictureConvertedAsTheGpuDrawsIt) {
  struct Case {
    const char* name;
    std::uint32_t x, y, w, h;
    std::optional<ColorMatrix> matrix;
  } cases[] = {
      {"whole picture", 0, 0, kW, kH, std::nullopt},
      {"inside, odd corner", 33, 17, 41, 23, std::nullopt},
      {"to the right and bottom edges", 100, 50, kW - 100, kH - 50, std::nullopt},
      {"in BT.709", 10, 12, 60, 40, ColorMatrix::Bt709},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = picture(kW, kH, 11);
    p.matrix = c.matrix;
    const ColorMatrix matrix = c.matrix.value_or(compositor::default_color_matrix(kW, kH));
    std::vector<std::uint8_t> got(std::size_t(c.w) * c.h * 4);
    yuv::picture_to_rgba(p, matrix, c.x, c.y, c.w, c.h, got.data(), std::size_t(c.w) * 4);
    const auto drawn = render(kCanvas, {video(std::move(p), LayerPlacement::full_canvas(kW, kH))});
    int worst = 0;
    for (std::uint32_t y = 0; y < c.h; ++y)
      for (std::uint32_t x = 0; x < c.w; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          const int want = drawn.pixels[((std::size_t(c.y) + y) * kW + c.x + x) * 4 + ch];
          worst = std::max(worst, std::abs(int(got[(std::size_t(y) * c.w + x) * 4 + ch]) - want));
        }
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// A picture in picture is scaled (and blended) on the processor as software
// rendering draws it: every pixel of the canvas, its edges included, within a
// level.
TEST(OverPicture, ScaledPictureAsTheGpuDrawsIt) {
  struct Case {
    const char* name;
    float x0, y0, w, h;
    std::array<float, 4> uv;
    float opacity = 1.f;
  } cases[] = {
      {"shrunk", 91, 51, 61, 35, {0, 0, 1, 1}},
      {"enlarged", 10, 8, 130, 70, {0, 0, 1, 1}},
      {"a fraction of a pixel on the far edges", 40, 20, 25.6f, 14.4f, {0, 0, 1, 1}},
      {"flipped", 20, 30, 64, 36, {1, 1, 0, 0}},
      {"cropped", 50, 10, 70, 50, {0.1f, 0.2f, 0.8f, 0.9f}},
      {"partly off the canvas", 130, 70, 64, 36, {0, 0, 1, 1}},
      {"see-through", 30, 20, 61, 35, {0, 0, 1, 1}, 0.7f},
      {"half see-through", 30, 20, 61, 35, {0, 0, 1, 1}, 0.5f},
  };
  const Layer under = full_solid({30, 60, 90, 255}, kW, kH);
  const auto background = render(kCanvas, {under});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = picture(64, 36, 13);
    auto place = at_box(c.x0, c.y0, c.w, c.h);
    place.uv_rect = c.uv;
    place.opacity = c.opacity;
    const auto drawn = render(kCanvas, {under, video(p, place)});
    auto got = background.pixels;
    yuv::scaled_picture_to_rgba(p, compositor::default_color_matrix(64, 36), {c.x0, c.y0, c.x0 + c.w, c.y0 + c.h},
                                c.uv, c.opacity, 0, 0, kW, kH, got.data(), std::size_t(kW) * 4);
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(drawn.pixels[i])));
    EXPECT_LE(worst, 1);
  }
}

// A title is blended on the processor as the GPU blends it: straight alpha,
// every level of it, at full and partial opacity.
TEST(OverPicture, TitleBlendedAsTheGpuBlendsIt) {
  const Layer under = video(picture(kW, kH, 3), LayerPlacement::full_canvas(kW, kH));
  const auto background = render(kCanvas, {under});
  for (const float opacity : {1.f, 0.7f, 0.5f}) {
    SCOPED_TRACE(opacity);
    Layer over;
    over.content = LayerContent::Rgba{
        pixels(kW, kH,
               [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4> {
                 return {std::uint8_t(x * 7 + y), std::uint8_t(y * 13 + x * 3), std::uint8_t(x * y),
                         std::uint8_t((x * 5 + y * 11) % 256)};
               }),
        kW, kH};
    over.placement = LayerPlacement::full_canvas(kW, kH);
    over.placement.opacity = opacity;
    const auto drawn = render(kCanvas, {under, over});
    auto got = background.pixels;
    yuv::blend_over(over.content.get<LayerContent::Rgba>()->pixels->data(), std::size_t(kW) * 4, opacity,
                    std::size_t(kW), std::size_t(kH), got.data(), std::size_t(kW) * 4);
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(drawn.pixels[i])));
    EXPECT_LE(worst, 1);
  }
}

// A cross-fade under pictures in picture and a title is drawn on the
// processor: every sample within a level of the whole canvas on the GPU.
TEST(OverPicture, CrossFadeUnderPlainLayersAsTheWholeCanvas) {
  for (const float progress : {0.f, 0.3f, 0.5f, 1.f}) {
    SCOPED_TRACE(progress);
    const std::vector<Layer> layers{cross_fade(progress), video(picture(64, 36, 9), at_box(91, 51, 61, 35, 0.7f)),
                                    title(20, 70, 50, 13)};
    const auto want = planes(whole_canvas(layers));
    const auto have = planes(yuv_of(layers));
    for (std::size_t p = 0; p < 3; ++p) {
      ASSERT_EQ(have[p].size(), want[p].size());
      int worst = 0;
      for (std::size_t i = 0; i < want[p].size(); ++i) worst = std::max(worst, std::abs(int(have[p][i]) - int(want[p][i])));
      EXPECT_LE(worst, 1) << "plane " << p;
    }
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// The frame a stack of layers gives without a GPU context, or nothing when
// the drawing declines it; `out` is the frame filled, reused from call to call.
std::optional<YuvFrame> on_processor(ProcessorCompositor& drawing, const std::vector<Layer>& layers, YuvFrame& out) {
  const YuvFrame before = out;
  auto r = drawing.render_yuv(kCanvas, layers, out);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
  if (!r.ok()) return std::nullopt;
  if (*r) return out;
  // Declined: the frame is left as it was.
  EXPECT_EQ(out.width, before.width);
  EXPECT_EQ(out.height, before.height);
  EXPECT_EQ(planes(out), planes(before));
  return std::nullopt;
}

// Without a GPU context, the frames of pictures in picture and titles over a
// picture (or over a cross-fade) come out as the compositor draws them; a
// frame that needs the GPU is declined.
TEST(ProcessorDrawing, DrawsPicturesInPictureAndTitlesAndDeclinesTheRest) {
  const Layer pip = video(picture(64, 36, 9), at_box(91, 51, 61, 35));
  struct Case {
    const char* name;
    std::vector<Layer> layers;
    bool drawn;
  } cases[] = {
      {"picture in picture and title", {base(), pip, title(20, 70, 50, 13)}, true},
      {"see-through picture in picture", {base(), video(picture(64, 36, 9), at_box(30, 20, 61, 35, 0.7f))}, true},
      {"cross-fade under a picture in picture and a title", {cross_fade(0.3f), pip, title(20, 70, 50, 13)}, true},
      {"nothing above reaches the canvas", {base(), video(picture(64, 36, 2), at_box(400, 300, 64, 36))}, true},
      {"picture alone", {base()}, false},
      {"turned picture in picture", {base(), video(picture(64, 36, 8), at_box(50, 30, 50, 28, 1.f, 0.4f))}, false},
      {"a solid above", {base(), solid({200, 30, 60, 160}, at_box(15, 60, 40, 20))}, false},
      {"an effect above", [&] {
         Layer l = pip;
         l.effects.push_back(LayerEffect{"no_such_effect", {}});
         return std::vector<Layer>{base(), std::move(l)};
       }(), false},
      {"most of the canvas covered", {base(), video(picture(64, 36, 1), at_box(0, 0, 150, 90))}, false},
      {"bottom layer moved", [&] {
         Layer b = base();
         b.placement.center[0] += 1.f;
         return std::vector<Layer>{std::move(b), pip};
       }(), false},
      {"bottom layer a solid", {full_solid({1, 2, 3, 255}, kW, kH), pip}, false},
      {"cross-fade into a see-through side", {cross_fade(0.6f, 0.5f), pip}, false},
  };
  ProcessorCompositor drawing;
  YuvFrame out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = on_processor(drawing, c.layers, out);
    EXPECT_EQ(got.has_value(), c.drawn);
    if (!got) continue;
    const auto want = yuv_of(c.layers);
    EXPECT_EQ(got->width, want.width);
    EXPECT_EQ(got->height, want.height);
    EXPECT_EQ(got->matrix, want.matrix);
    EXPECT_EQ(planes(*got), planes(want));
  }
}

// On generated stacks: whatever the drawing without a GPU context draws is
// the compositor's frame byte for byte, whatever frame it reuses.
TEST(ProcessorDrawing, EveryFrameItDrawsIsTheCompositors) {
  std::mt19937 rng(116);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto coord = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  ProcessorCompositor drawing;
  YuvFrame out;
  int drawn = 0, declined = 0;
  for (int n = 0; n < 120; ++n) {
    std::vector<Layer> layers;
    switch (pick(4)) {
      case 0: layers.push_back(cross_fade(coord(0.f, 1.f), pick(4) == 0 ? 0.5f : 1.f)); break;
      case 1: layers.push_back(video(picture(kW, kH, n), at_box(0, 0, kW, kH, pick(5) == 0 ? 0.8f : 1.f))); break;
      default: layers.push_back(video(picture(kW, kH, n), LayerPlacement::full_canvas(kW, kH))); break;
    }
    const int above = pick(4);
    for (int k = 0; k < above; ++k) {
      const float opacity = std::array{1.f, 0.7f, 0.5f}[pick(3)];
      const float w = coord(4.f, 90.f), h = coord(4.f, 60.f);
      const float x = coord(-30.f, float(kW) - 10.f), y = coord(-20.f, float(kH) - 10.f);
      switch (pick(6)) {
        case 0: {
          const auto x0 = std::uint32_t(pick(kW - 40)), y0 = std::uint32_t(pick(kH - 20));
          layers.push_back(title(x0, y0, 10 + std::uint32_t(pick(30)), 4 + std::uint32_t(pick(16))));
          break;
        }
        case 1: layers.push_back(solid({200, 30, 60, 160}, at_box(x, y, w, h, opacity))); break;
        case 2: layers.push_back(video(picture(64, 36, n + k), at_box(x, y, w, h, opacity, 0.3f))); break;
        default: layers.push_back(video(picture(64, 36, n + k), at_box(x, y, w, h, opacity))); break;
      }
    }
    SCOPED_TRACE(n);
    const auto got = on_processor(drawing, layers, out);
    if (!got) {
      ++declined;
      continue;
    }
    ++drawn;
    const auto want = yuv_of(layers);
    ASSERT_EQ(got->width, want.width);
    ASSERT_EQ(got->height, want.height);
    ASSERT_EQ(got->matrix, want.matrix);
    ASSERT_EQ(planes(*got), planes(want));
  }
  // The stacks reach both sides.
  EXPECT_GT(drawn, 10);
  EXPECT_GT(declined, 10);
}

}  // namespace
}  // namespace vt
