/*
 * Renders small generated layers through the compositor's effects and checks the pixels that come
 * back. Most tests build a pattern function, pass it with a list of effects to with_effects, and
 * read the frame with at or compare two frames with max_diff. Expected values are either worked
 * out by hand from the pattern or taken from a second render that should match. Two tests step
 * outside that path: one checks the parameter table alone, and one calls run_effects directly to
 * see which scratch view holds the result.
 */
#include <cmath>
#include <functional>
#include <string>

#include "gpu_test_support.hpp"

namespace vt {
namespace {

constexpr std::uint32_t W = 64, H = 36;

// Red is at most 63 * 4 = 252 and green 35 * 7 = 245, so neither wraps and both rise steadily
// across the canvas. Blue does wrap: x = 20, y = 0 gives 260 & 255 = 4.
std::array<std::uint8_t, 4> gradient(std::uint32_t x, std::uint32_t y) {
  return {std::uint8_t(x * 4), std::uint8_t(y * 7), std::uint8_t((x * 13 + y) & 255), 255};
}

// Red top left, blue top right, green bottom left and white bottom right, so a pixel's colour
// tells which quarter it was read from.
std::array<std::uint8_t, 4> quadrants(std::uint32_t x, std::uint32_t y) {
  if (y < H / 2) return x < W / 2 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
  return x < W / 2 ? std::array<std::uint8_t, 4>{0, 255, 0, 255} : std::array<std::uint8_t, 4>{255, 255, 255, 255};
}

// One canvas-sized layer over bg. Opacity belongs to the placement, not to the effects, so a test
// can check how an effect's result is blended.
RgbaFrame with_effects(auto&& fn, std::vector<LayerEffect> effects, float opacity = 1.f,
                       std::array<std::uint8_t, 3> bg = {0, 0, 0}) {
  auto p = LayerPlacement::full_canvas(W, H);
  p.opacity = opacity;
  Layer l = rgba_layer(W, H, fn, p);
  l.effects = std::move(effects);
  return render({W, H, bg}, {l});
}

// a and b fill parameter slots 0 and 1, in the order the table test below expects: for glow, b is
// the intensity; for glitch, b is the seed.
LayerEffect fx(const char* id, float a = 0.f, float b = 0.f) { return LayerEffect{id, {a, b}}; }

// Largest difference in any single byte. The loop runs over a's size, so b must be at least as
// large.
int max_diff(const RgbaFrame& a, const RgbaFrame& b) {
  int d = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) d = std::max(d, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return d;
}

TEST(EffectParams, SlotsFollowTheTable) {
  struct Case {
    const char* effect;
    const char* param;
    std::optional<std::size_t> slot;
  };
  // The last two rows must find nothing for different reasons: glow is a known effect without a
  // parameter called radius, and sepia is not a known effect.
  for (const auto& c : std::vector<Case>{{"gaussian_blur", "radius", 0},
                                         {"glitch", "seed", 1},
                                         {"grain", "amount", 0},
                                         {"glow", "intensity", 1},
                                         {"mirror", "mode", 0},
                                         {"pixelate", "size", 0},
                                         {"glow", "radius", std::nullopt},
                                         {"sepia", "amount", std::nullopt}}) {
    EXPECT_EQ(lookup_effect_param(c.effect, c.param), c.slot) << c.effect << "." << c.param;
  }
}

TEST(Effects, NeutralSettingsLeaveTheLayerAlone) {
  const auto plain = with_effects(gradient, {});
  struct Case {
    LayerEffect effect;
    int tolerance;
  };
  // Tolerance 0 demands identical bytes, while 1 allows for rounding in the passes. A seed with
  // amount 0 must change nothing, glow at threshold 1 finds no highlight for its intensity to
  // scale, and a pixelate size of -3 must act like a size of 1.
  const std::vector<Case> cases = {
      {fx("gaussian_blur", 0), 1}, {fx("vignette", 0), 0},         {fx("sharpen", 0), 1},
      {fx("pixelate", 1), 1},      {fx("glitch", 0, 5), 1},        {fx("chromatic_aberration", 0), 1},
      {fx("grain", 0, 3), 1},      {fx("glow", 1, 2), 1},          {fx("zoom_blur", 0), 1},
      {fx("no_such_effect"), 0},   {fx("pixelate", -3), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect.effect_id);
    EXPECT_LE(max_diff(with_effects(gradient, {c.effect}), plain), c.tolerance);
  }
}

TEST(Effects, UnknownIdsAreSkipped) {
  auto alone = with_effects(gradient, {fx("vignette", 0.8f)});
  auto mixed = with_effects(gradient, {fx("unknown"), fx("vignette", 0.8f)});
  EXPECT_EQ(max_diff(alone, mixed), 0);
}

TEST(Effects, BlurSpreadsAnEdge) {
  auto edge = [](std::uint32_t x, std::uint32_t) {
    return x < W / 2 ? std::array<std::uint8_t, 4>{0, 0, 0, 255} : std::array<std::uint8_t, 4>{255, 255, 255, 255};
  };
  auto f = with_effects(edge, {fx("gaussian_blur", 2)});
  EXPECT_EQ(at(f, 5, 18).r, 0);
  EXPECT_EQ(at(f, 58, 18).r, 255);
  // Starts below any pixel value so that the first comparison passes. From there red may only rise
  // from left to right across the edge at x = 32.
  int prev = -1;
  for (std::uint32_t x = 24; x < 40; ++x) {
    EXPECT_GE(at(f, x, 18).r, prev);
    prev = at(f, x, 18).r;
  }
  EXPECT_GT(at(f, 30, 18).r, 10);
  EXPECT_LT(at(f, 33, 18).r, 245);
  EXPECT_NEAR(at(f, 31, 18).r + at(f, 32, 18).r, 255, 2);  // symmetric about the edge
  EXPECT_EQ(at(f, 30, 2).r, at(f, 30, 30).r);               // horizontal edge: rows agree
}

TEST(Effects, VignetteDarkensCornersOnly) {
  auto grey = [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{200, 200, 200, 255}; };
  auto f = with_effects(grey, {fx("vignette", 1)});
  // The corners must come out nearly black, yet the pixel beside the canvas centre must keep its
  // exact value, so the darkening may not touch the middle.
  EXPECT_PX_NEAR(at(f, 32, 18), 200, 200, 200, 0);
  EXPECT_PX_NEAR(at(f, 0, 0), 0, 0, 0, 6);
  EXPECT_PX_NEAR(at(f, 63, 35), 0, 0, 0, 6);
  // Column 8 at mid-height is closer to the centre than the corner is, so it must stay brighter.
  EXPECT_GT(at(f, 8, 18).r, at(f, 0, 0).r);
}

TEST(Effects, SharpenIsAnUnsharpMask) {
  auto step = [](std::uint32_t x, std::uint32_t) {
    return x < W / 2 ? std::array<std::uint8_t, 4>{100, 100, 100, 255} : std::array<std::uint8_t, 4>{150, 150, 150, 255};
  };
  // With sides of 100 and 150 the results, 50 and 200, stay inside 0..255, so clamping cannot hide
  // a wrong weight.
  auto f = with_effects(step, {fx("sharpen", 1)});
  EXPECT_NEAR(at(f, 31, 18).r, 50, 1);   // 5 × 100 − (3 × 100 + 150)
  EXPECT_NEAR(at(f, 32, 18).r, 200, 1);  // 5 × 150 − (3 × 150 + 100)
  EXPECT_NEAR(at(f, 10, 18).r, 100, 1);
}

TEST(Effects, PixelateFillsCellsFromTheTopLeft) {
  auto f = with_effects(gradient, {fx("pixelate", 8)});
  // Four rows of cells cover 32 of the 36 canvas rows; the partial cells in the last four rows are
  // not checked.
  for (std::uint32_t cy = 0; cy < 4; ++cy)
    for (std::uint32_t cx = 0; cx < 8; ++cx) {
      // The top-left pixel stands for its cell. For cx = 1 the source columns 11 and 12 have red
      // 44 and 48, whose mean 46 is 1 * 32 + 14.
      auto first = at(f, cx * 8, cy * 8);
      for (std::uint32_t y = cy * 8; y < cy * 8 + 8; ++y)
        for (std::uint32_t x = cx * 8; x < cx * 8 + 8; ++x) {
          auto p = at(f, x, y);
          ASSERT_EQ(p.r, first.r);
          ASSERT_EQ(p.g, first.g);
        }
      // The cell shows its centre: between source columns 8cx + 3 and 8cx + 4.
      EXPECT_NEAR(first.r, cx * 32 + 14, 1);
    }
  EXPECT_NE(at(f, 7, 0).r, at(f, 8, 0).r);
}

TEST(Effects, GlitchAndGrainDependOnlyOnTheirSeed) {
  // a and b are separate renders with equal settings, so state carried from one frame to the next
  // would show as a difference. The last check proves that the effect did something, since an
  // effect that was skipped would pass the first one too.
  for (const char* id : {"glitch", "grain"}) {
    SCOPED_TRACE(id);
    auto a = with_effects(quadrants, {fx(id, 1, 7)});
    auto b = with_effects(quadrants, {fx(id, 1, 7)});
    auto c = with_effects(quadrants, {fx(id, 1, 8)});
    EXPECT_EQ(max_diff(a, b), 0);
    EXPECT_GT(max_diff(a, c), 0);
    EXPECT_GT(max_diff(a, with_effects(quadrants, {})), 0);
  }
}

TEST(Effects, GrainKeepsTheMean) {
  auto grey = [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{128, 128, 128, 255}; };
  // Noise of ±0.25 is about ±64 levels, which keeps 128 within 64..192. Clamping at either end
  // would pull the mean away from 128.
  auto f = with_effects(grey, {fx("grain", 0.5f, 3)});
  double sum = 0, sq = 0;
  const double n = W * H;
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      sum += at(f, x, y).r;
      sq += at(f, x, y).r * at(f, x, y).r;
    }
  // Spread as the mean of the squares less the square of the mean. For uniform noise it is the
  // half-width over the root of 3, here 63.75 / 1.73, or about 37.
  const double mean = sum / n, sd = std::sqrt(sq / n - mean * mean);
  EXPECT_NEAR(mean, 128, 6);
  EXPECT_GT(sd, 15);  // uniform noise of ±0.25 has a spread of about 37 levels
  EXPECT_LT(sd, 60);
}

TEST(Effects, ChromaticAberrationSplitsRedAndBlueOutward) {
  // A white bar right of the centre: red is pulled in from further out, blue
  // from further in. Done on a wider canvas so the shift exceeds a pixel.
  const std::uint32_t w = 200, h = 100;
  auto bar = [](std::uint32_t x, std::uint32_t) {
    const std::uint8_t v = (x >= 150 && x < 160) ? 255 : 0;
    return std::array<std::uint8_t, 4>{v, v, v, 255};
  };
  Layer l = rgba_layer(w, h, bar, LayerPlacement::full_canvas(w, h));
  l.effects = {fx("chromatic_aberration", 1)};
  auto f = render({w, h, {0, 0, 0}}, {l});
  // Pixel 149 lies just left of the bar, so only the red sample, taken further out, lands on
  // white. At 159 the red sample has passed the bar's right end while green and blue still hit it.
  // At 155 all three fall inside.
  EXPECT_PX_NEAR(at(f, 149, 50), 252, 0, 0, 4);
  EXPECT_PX_NEAR(at(f, 159, 50), 0, 255, 255, 4);
  EXPECT_PX_NEAR(at(f, 155, 50), 255, 255, 255, 1);
}

TEST(Effects, GlowBrightensAroundHighlights) {
  auto spot = [](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t v = (x >= 30 && x < 34 && y >= 16 && y < 20) ? 255 : 0;
    return std::array<std::uint8_t, 4>{v, v, v, 255};
  };
  // Threshold 0.5, intensity 2. The spot starts at column 30, so column 28 is the furthest on that
  // side that a reach of two pixels can light.
  auto f = with_effects(spot, {fx("glow", 0.5f, 2)});
  EXPECT_GT(at(f, 28, 18).r, 20);   // outside the spot, within the 5 x 5 reach
  EXPECT_EQ(at(f, 5, 5).r, 0);      // far away
  EXPECT_EQ(at(f, 31, 17).r, 255);  // the spot itself
}

TEST(Effects, GlowBaseIsTheUntouchedLayer) {
  // The vignette's darkening only feeds the bright-pass, which finds nothing
  // above threshold 1, so the plain layer comes back.
  auto plain = with_effects(gradient, {});
  auto f = with_effects(gradient, {fx("vignette", 1), fx("glow", 1, 3)});
  EXPECT_LE(max_diff(f, plain), 1);
}

TEST(Effects, ZoomBlurKeepsTheCentre) {
  // The centre of pixel (31, 17) is half a pixel from the canvas centre on each axis. A quarter
  // pixel along x changes red by 1 and blue by about 3, hence the tolerance below.
  auto f = with_effects(gradient, {fx("zoom_blur", 1)});
  auto p = with_effects(gradient, {});
  EXPECT_GT(max_diff(f, p), 20);
  // Next to the centre all taps fall within a quarter pixel of it.
  EXPECT_PX_NEAR(at(f, 31, 17), at(p, 31, 17).r, at(p, 31, 17).g, at(p, 31, 17).b, 3);
}

TEST(Effects, MirrorModes) {
  struct Case {
    float mode;
    std::uint32_t x, y;
    std::array<int, 3> rgb;
  };
  // The last two cases cover values that are not whole modes. Both must act as mode 3 and show
  // green at (5, 5): 2.6 is rounded, since truncating to mode 2 would leave red there, and 7 is
  // held to the highest mode.
  const std::vector<Case> cases = {
      {0, 60, 5, {255, 0, 0}},     {0, 60, 30, {0, 255, 0}},    // left onto right
      {1, 3, 5, {0, 0, 255}},      {1, 3, 30, {255, 255, 255}},  // right onto left
      {2, 5, 30, {255, 0, 0}},     {2, 60, 30, {0, 0, 255}},    // top onto bottom
      {3, 5, 5, {0, 255, 0}},      {3, 60, 5, {255, 255, 255}},  // bottom onto top
      {2.6f, 5, 5, {0, 255, 0}},   {7, 5, 5, {0, 255, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
    auto f = with_effects(quadrants, {fx("mirror", c.mode)});
    EXPECT_PX_NEAR(at(f, c.x, c.y), c.rgb[0], c.rgb[1], c.rgb[2], 1);
  }
}

TEST(Effects, ResultBlendsWithLayerOpacity) {
  auto white = [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{255, 255, 255, 255}; };
  // A blur of radius 0 leaves white as it is but still puts an effect on the layer. Half of 255
  // over black is 127.5, so 127 and 128 both pass.
  auto f = with_effects(white, {fx("gaussian_blur", 0)}, 0.5f);
  EXPECT_PX_NEAR(at(f, 20, 20), 128, 128, 128, 1);
}

TEST(Effects, PassesPingPongBetweenScratchTextures) {
  auto& g = gpu();
  with_effects(gradient, {fx("vignette", 0.5f)});  // makes the scratch textures
  const auto& s = *g.comp.scratch();
  // Returns the identity of the view that run_effects names as its result. The commands are not
  // submitted here, so only the choice of texture is tested, not its pixels.
  auto run = [&](std::vector<LayerEffect> list) {
    auto enc = g.ctx.device.create_command_encoder("test");
    return g.comp.run_effects(enc, g.ctx, CanvasSpec{W, H}, list, s).impl_;
  };
  // Passes write to a and b in turn, so one pass ends in a, two in b and three in a again. With no
  // known effect nothing is written and the original view comes back.
  EXPECT_EQ(run({}), s.orig_view.impl_);
  EXPECT_EQ(run({fx("vignette", 1)}), s.a_view.impl_);
  EXPECT_EQ(run({fx("vignette", 1), fx("sharpen", 1)}), s.b_view.impl_);
  EXPECT_EQ(run({fx("vignette", 1), fx("sharpen", 1), fx("mirror")}), s.a_view.impl_);
  EXPECT_EQ(run({fx("gaussian_blur", 1)}), s.b_view.impl_);  // two passes
  EXPECT_EQ(run({fx("nope"), fx("nope")}), s.orig_view.impl_);
}

// A canvas drawn three times smaller than the picture it stands for measures
// effect lengths in that picture's pixels: cells of 24 and a radius of 6
// there are cells of 8 and a radius of 2 in the drawing, on a layer, in an
// adjustment over one and on the side of a transition.
TEST(Effects, ASmallerDrawingMeasuresLengthsInThePicturesPixels) {
  const CanvasSpec drawing{W, H, {0, 0, 0}, 3 * W, 3 * H};
  const CanvasSpec own{W, H, {0, 0, 0}};
  const auto layer = [](std::vector<LayerEffect> effects) {
    Layer l = rgba_layer(W, H, gradient, LayerPlacement::full_canvas(W, H));
    l.effects = std::move(effects);
    return l;
  };
  using Frame = std::vector<Layer>;
  // Each entry builds a frame that carries the same effect list in a different place, so every
  // route that effects take to the canvas has to scale their lengths.
  const std::vector<std::pair<const char*, std::function<Frame(std::vector<LayerEffect>)>>> paths = {
      {"layer", [&](std::vector<LayerEffect> e) { return Frame{layer(std::move(e))}; }},
      {"adjustment",
       [&](std::vector<LayerEffect> e) {
         Layer adjust;
         adjust.content = LayerContent::Adjustment{};
         adjust.effects = std::move(e);
         adjust.placement.opacity = 1.f;
         return Frame{layer({}), std::move(adjust)};
       }},
      {"transition side",
       [&](std::vector<LayerEffect> e) {
         Layer t;
         t.content = LayerContent::Transition("wipe_right", layer(e), layer({}), 0.25f);
         t.placement.opacity = 1.f;
         return Frame{std::move(t)};
       }},
  };
  // Each pair holds the lengths in the picture's pixels, then the same lengths divided by 3 for
  // the drawing. The third pair checks that scaling reaches each effect in a chain.
  const std::vector<std::pair<std::vector<LayerEffect>, std::vector<LayerEffect>>> looks = {
      {{fx("pixelate", 24)}, {fx("pixelate", 8)}},
      {{fx("gaussian_blur", 6)}, {fx("gaussian_blur", 2)}},
      {{fx("gaussian_blur", 3), fx("pixelate", 12)}, {fx("gaussian_blur", 1), fx("pixelate", 4)}},
  };
  for (const auto& [path, frame] : paths) {
    for (const auto& [full, drawn] : looks) {
      SCOPED_TRACE(std::string(path) + ", " + drawn.back().effect_id);
      // The reference has no larger picture behind it, so its already divided lengths are used as
      // they stand.
      const auto small = render(own, frame(drawn));
      EXPECT_LE(max_diff(render(drawing, frame(full)), small), 1);
      EXPECT_GT(max_diff(render(own, frame(full)), small), 20);  // the lengths do matter here
    }
  }
}

}  // namespace
}  // namespace vt
