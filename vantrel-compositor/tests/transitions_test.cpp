#include <algorithm>
#include <cmath>

#include "gpu_test_support.hpp"

namespace vt {
namespace {

constexpr std::uint32_t W = 64, H = 36;
const std::array<std::uint8_t, 3> kBlueBg = {0, 0, 255};

Layer side(std::array<std::uint8_t, 4> left, std::array<std::uint8_t, 4> right) {
  return rgba_layer(
      W, H, [=](std::uint32_t x, std::uint32_t) { return x < W / 2 ? left : right; }, LayerPlacement::full_canvas(W, H));
}

Layer transition(const char* id, float p, Layer from, Layer to) {
  Layer l;
  l.content = LayerContent::Transition(id, std::move(from), std::move(to), p);
  l.placement.opacity = 1.f;
  return l;
}

TEST(Transitions, BlendAtStartMiddleAndEnd) {
  const std::array<std::uint8_t, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255};
  struct Case {
    const char* id;
    float p;
    std::uint32_t x, y;
    std::array<int, 3> rgb;
  };
  const std::vector<Case> cases = {
      {"crossfade", 0, 10, 10, {255, 0, 0}},     {"crossfade", 0.5f, 10, 10, {128, 128, 0}},
      {"crossfade", 1, 10, 10, {0, 255, 0}},     {"dip_to_black", 0, 10, 10, {255, 0, 0}},
      {"dip_to_black", 0.25f, 10, 10, {128, 0, 128}},  // half-transparent red over the blue background
      {"dip_to_black", 0.5f, 10, 10, {0, 0, 255}},     // fully transparent: the background shows
      {"dip_to_black", 1, 10, 10, {0, 255, 0}},  {"dip_to_white", 0, 10, 10, {255, 0, 0}},
      {"dip_to_white", 0.5f, 10, 10, {255, 255, 255}}, {"dip_to_white", 0.75f, 10, 10, {128, 255, 128}},
      {"dip_to_white", 1, 10, 10, {0, 255, 0}},  {"wipe_left", 0, 60, 10, {255, 0, 0}},
      {"wipe_left", 0.5f, 31, 10, {255, 0, 0}},  {"wipe_left", 0.5f, 32, 10, {0, 255, 0}},
      {"wipe_left", 1, 0, 10, {0, 255, 0}},      {"wipe_right", 0, 0, 10, {255, 0, 0}},
      {"wipe_right", 0.25f, 15, 10, {0, 255, 0}}, {"wipe_right", 0.25f, 16, 10, {255, 0, 0}},
      {"wipe_right", 1, 63, 10, {0, 255, 0}},    {"wipe_up", 0, 10, 35, {255, 0, 0}},
      {"wipe_up", 0.5f, 10, 17, {255, 0, 0}},    {"wipe_up", 0.5f, 10, 18, {0, 255, 0}},
      {"wipe_up", 1, 10, 0, {0, 255, 0}},        {"wipe_down", 0, 10, 0, {255, 0, 0}},
      {"wipe_down", 0.5f, 10, 17, {0, 255, 0}},  {"wipe_down", 0.5f, 10, 18, {255, 0, 0}},
      {"wipe_down", 1, 10, 35, {0, 255, 0}},     {"slide", 0, 10, 10, {255, 0, 0}},
      {"slide", 1, 60, 10, {0, 255, 0}},         {"no_such_transition", 0.3f, 10, 10, {0, 255, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.p << " pixel " << c.x << "," << c.y);
    auto f = render({W, H, kBlueBg}, {transition(c.id, c.p, side(red, red), side(green, green))});
    EXPECT_PX_NEAR(at(f, c.x, c.y), c.rgb[0], c.rgb[1], c.rgb[2], 1);
  }
}

TEST(Transitions, SlideMovesFromOutToTheLeft) {
  // from: red | yellow, to: green | cyan. Halfway, the left half shows the
  // right half of from and the right half the left half of to.
  auto f = render({W, H, kBlueBg}, {transition("slide", 0.5f, side({255, 0, 0, 255}, {255, 255, 0, 255}),
                                               side({0, 255, 0, 255}, {0, 255, 255, 255}))});
  EXPECT_PX_NEAR(at(f, 4, 10), 255, 255, 0, 1);
  EXPECT_PX_NEAR(at(f, 28, 10), 255, 255, 0, 1);
  EXPECT_PX_NEAR(at(f, 36, 10), 0, 255, 0, 1);
  EXPECT_PX_NEAR(at(f, 60, 10), 0, 255, 0, 1);
}

// Detail in every channel, so that an effect left out shows.
std::array<std::uint8_t, 4> detail(std::uint32_t x, std::uint32_t y) {
  return {std::uint8_t(x * 4), std::uint8_t(y * 7), std::uint8_t((x * 13 + y * 5) & 255), 255};
}

Layer detailed(std::vector<LayerEffect> effects, float opacity, LayerPlacement p = LayerPlacement::full_canvas(W, H)) {
  p.opacity = opacity;
  Layer l = rgba_layer(W, H, detail, p);
  l.effects = std::move(effects);
  return l;
}

int worst_difference(const RgbaFrame& got, const std::vector<std::uint8_t>& want) {
  int d = 0;
  for (std::size_t i = 0; i < want.size(); ++i) d = std::max(d, std::abs(int(got.pixels[i]) - int(want[i])));
  return d;
}

// Each side is the layer as it is drawn on its own, effects and opacity
// included: a cross-fade gives the mix of the two frames each side makes
// alone over the same background, a wipe the one frame on one side of its
// edge and the other beyond it. Both sides with effect chains of different
// lengths (where the chain ends and where a side waits for the other), one
// side only, unknown effects, see-through and moved, flipped sides.
TEST(Transitions, SidesAreDrawnAsEachLayerIsDrawnAlone) {
  LayerPlacement small = LayerPlacement::full_canvas(W, H);
  small.size = {40, 20};
  small.center = {30, 16};
  small.uv_rect = {1, 0, 0, 1};
  const LayerEffect pixelate8{"pixelate", {8}}, pixelate4{"pixelate", {4}};
  struct Sides {
    const char* name;
    Layer from, to;
  };
  const Sides sides[] = {
      {"both pixelated, opaque", detailed({pixelate8}, 1.f), detailed({pixelate4}, 1.f)},
      {"both pixelated, see-through", detailed({pixelate8}, 0.6f), detailed({pixelate4}, 0.8f)},
      {"longer chains", detailed({LayerEffect{"gaussian_blur", {2}}, pixelate8}, 0.7f),
       detailed({LayerEffect{"vignette", {1}}, pixelate4, LayerEffect{"sharpen", {1}}}, 1.f)},
      {"effects on from only", detailed({pixelate8}, 0.6f), detailed({}, 0.8f)},
      {"effects on to only", detailed({}, 0.5f), detailed({pixelate4}, 1.f)},
      {"effects on to only, see-through", detailed({}, 1.f), detailed({pixelate4}, 0.4f)},
      {"unknown effects", detailed({LayerEffect{"no_such_effect", {}}}, 0.5f), detailed({pixelate4}, 1.f)},
      {"no effects, see-through", detailed({}, 0.3f), detailed({}, 0.9f)},
      {"a moved, flipped side", detailed({pixelate8}, 0.9f), detailed({pixelate4}, 0.7f, small)},
  };
  const CanvasSpec canvas{W, H, {0, 0, 255}};
  for (const auto& c : sides) {
    const auto from_alone = render(canvas, {c.from});
    const auto to_alone = render(canvas, {c.to});
    for (const float p : {0.f, 0.4f, 1.f}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << p);
      std::vector<std::uint8_t> mixed(from_alone.pixels.size()), wiped(mixed.size());
      for (std::size_t i = 0; i < mixed.size(); ++i) {
        mixed[i] = std::uint8_t(std::lround(from_alone.pixels[i] * (1 - p) + to_alone.pixels[i] * p));
        const std::uint32_t x = static_cast<std::uint32_t>((i / 4) % W);
        wiped[i] = (x + 0.5f) / W <= p ? to_alone.pixels[i] : from_alone.pixels[i];
      }
      EXPECT_LE(worst_difference(render(canvas, {transition("crossfade", p, c.from, c.to)}), mixed), 2) << "crossfade";
      EXPECT_LE(worst_difference(render(canvas, {transition("wipe_right", p, c.from, c.to)}), wiped), 2) << "wipe";
    }
    EXPECT_LE(worst_difference(render(canvas, {transition("no_such_transition", 0.3f, c.from, c.to)}),
                               to_alone.pixels),
              2)
        << c.name << ": an unknown transition shows to";
  }
}

// A pixelated side keeps its cells inside the transition: every pixel of a
// cell has the colour of the cell's centre, as the clip shows outside it.
TEST(Transitions, PixelatedSidesStayPixelatedMidway) {
  for (const char* id : {"crossfade", "wipe_right"}) {
    SCOPED_TRACE(id);
    const auto f = render({W, H, {0, 0, 0}},
                          {transition(id, 0.5f, detailed({LayerEffect{"pixelate", {8}}}, 1.f),
                                      detailed({LayerEffect{"pixelate", {8}}}, 1.f))});
    int spread = 0;
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        const Px cell = at(f, x / 8 * 8 + 4, std::min(y / 8 * 8 + 4, H - 1));
        const Px px = at(f, x, y);
        spread = std::max({spread, std::abs(px.r - cell.r), std::abs(px.g - cell.g), std::abs(px.b - cell.b)});
      }
    EXPECT_LE(spread, 1);
  }
}

// A side that is itself a transition draws nothing: the other side shows over
// a transparent one.
TEST(Transitions, ASideThatIsATransitionStaysTransparent) {
  Layer nested = transition("crossfade", 0.5f, side({255, 0, 0, 255}, {255, 0, 0, 255}),
                            side({255, 0, 0, 255}, {255, 0, 0, 255}));
  nested.placement.opacity = 0.5f;
  auto f = render({W, H, {0, 0, 255}}, {transition("wipe_right", 0.5f, nested,
                                                   side({0, 255, 0, 255}, {0, 255, 0, 255}))});
  EXPECT_PX_NEAR(at(f, 10, 10), 0, 255, 0, 1);
  EXPECT_PX_NEAR(at(f, 50, 10), 0, 0, 255, 1);
}

TEST(Transitions, SitsOverLowerLayers) {
  // A transition whose sides are transparent shows what lies beneath it.
  auto f = render({W, H, kBlueBg}, {full_solid({255, 255, 0, 255}, W, H),
                                   transition("dip_to_black", 0.5f, side({255, 0, 0, 255}, {255, 0, 0, 255}),
                                              side({0, 255, 0, 255}, {0, 255, 0, 255}))});
  EXPECT_PX_NEAR(at(f, 10, 10), 255, 255, 0, 1);
}

Layer adjustment(std::vector<LayerEffect> effects, float opacity = 1.f) {
  Layer l;
  l.content = LayerContent::Adjustment{};
  l.effects = std::move(effects);
  l.placement.opacity = opacity;
  return l;
}

TEST(AdjustmentLayers, ApplyEffectsToWhatLiesBeneath) {
  const auto grey = full_solid({200, 200, 200, 255}, W, H);
  auto full = render({W, H, {0, 0, 0}}, {grey, adjustment({LayerEffect{"vignette", {0.8f}}})});
  auto half = render({W, H, {0, 0, 0}}, {grey, adjustment({LayerEffect{"vignette", {0.8f}}}, 0.5f)});
  EXPECT_LT(at(full, 0, 0).r, 120);
  EXPECT_NEAR(at(half, 0, 0).r, (200 + at(full, 0, 0).r) / 2.0, 1.5);
  EXPECT_EQ(at(half, 32, 18).r, 200);

  // Layers above the adjustment are not affected.
  auto above = render({W, H, {0, 0, 0}}, {grey, adjustment({LayerEffect{"vignette", {1}}}),
                                          full_solid({10, 20, 30, 255}, W, H)});
  EXPECT_PX_NEAR(at(above, 0, 0), 10, 20, 30, 0);
}

// A transition between two adjustments blends what each makes of the canvas
// beneath on its own, its effects and opacity included: the cross-fade the
// mix of the two frames, the wipe one frame on either side of its edge. Over
// a picture and first in the list (over the background alone); effects on
// both sides, on one, none.
TEST(AdjustmentLayers, ATransitionBetweenTwoKeepsTheEffectsOfEach) {
  const Layer picture = detailed({}, 1.f);
  const LayerEffect pixelate8{"pixelate", {8}}, vignette{"vignette", {1}};
  struct Sides {
    const char* name;
    Layer from, to;
  };
  const Sides sides[] = {
      {"both with effects", adjustment({pixelate8}, 0.7f), adjustment({vignette, LayerEffect{"pixelate", {4}}})},
      {"effects on to only", adjustment({}), adjustment({vignette}, 0.6f)},
      {"effects on from only", adjustment({LayerEffect{"gaussian_blur", {2}}}), adjustment({})},
  };
  for (const bool over_picture : {true, false}) {
    const CanvasSpec canvas{W, H, {90, 160, 30}};
    const auto beneath = over_picture ? std::vector<Layer>{picture} : std::vector<Layer>{};
    const auto with = [&](std::vector<Layer> above) {
      std::vector<Layer> layers = beneath;
      for (auto& l : above) layers.push_back(std::move(l));
      return layers;
    };
    for (const auto& c : sides) {
      const auto from_alone = render(canvas, with({c.from}));
      const auto to_alone = render(canvas, with({c.to}));
      for (const float p : {0.f, 0.4f, 1.f}) {
        SCOPED_TRACE(testing::Message() << c.name << (over_picture ? " over a picture" : " first") << " at " << p);
        std::vector<std::uint8_t> mixed(from_alone.pixels.size()), wiped(mixed.size());
        for (std::size_t i = 0; i < mixed.size(); ++i) {
          mixed[i] = std::uint8_t(std::lround(from_alone.pixels[i] * (1 - p) + to_alone.pixels[i] * p));
          const std::uint32_t x = static_cast<std::uint32_t>((i / 4) % W);
          wiped[i] = (x + 0.5f) / W <= p ? to_alone.pixels[i] : from_alone.pixels[i];
        }
        EXPECT_LE(worst_difference(render(canvas, with({transition("crossfade", p, c.from, c.to)})), mixed), 2)
            << "crossfade";
        EXPECT_LE(worst_difference(render(canvas, with({transition("wipe_right", p, c.from, c.to)})), wiped), 2)
            << "wipe";
      }
    }
  }
}

TEST(AdjustmentLayers, FirstInListWorksOnTheBackground) {
  auto f = render({W, H, {200, 200, 200}}, {adjustment({LayerEffect{"vignette", {1}}})});
  EXPECT_PX_NEAR(at(f, 32, 18), 200, 200, 200, 0);
  EXPECT_PX_NEAR(at(f, 0, 0), 0, 0, 0, 6);
}

TEST(AdjustmentLayers, WithoutKnownEffectsChangeNothing) {
  const auto grey = full_solid({90, 100, 110, 255}, W, H);
  for (auto list : {std::vector<LayerEffect>{}, std::vector<LayerEffect>{LayerEffect{"unknown", {}}}}) {
    auto f = render({W, H, {5, 6, 7}}, {grey, adjustment(list)});
    EXPECT_PX_NEAR(at(f, 0, 0), 90, 100, 110, 0);
    auto only = render({W, H, {5, 6, 7}}, {adjustment(list)});
    EXPECT_PX_NEAR(at(only, 40, 30), 5, 6, 7, 0);
  }
}

TEST(PassOrder, PlainRunsSharePassesAroundAnEffectLayer) {
  auto& g = gpu();
  const auto plain = full_solid({255, 255, 255, 40}, W, H);
  Layer effected = full_solid({0, 0, 0, 255}, W, H);
  effected.effects = {LayerEffect{"vignette", {0.5f}}};
  std::vector<Layer> layers = {plain, plain, plain, effected, plain, plain};
  g.comp.ensure_target(g.ctx, W, H);
  auto enc = g.ctx.device.create_command_encoder("test");
  ASSERT_TRUE(g.comp.encode_passes(enc, g.ctx, {W, H, {0, 0, 0}}, layers).ok());
  EXPECT_EQ(enc.pass_labels(), (std::vector<std::string>{"composite_pass", "effect_orig", "effect_pass",
                                                          "effect_composite", "composite_pass"}));
  g.ctx.queue.submit({enc.finish()});

  // The second run loads the canvas: the black effect layer stays under it.
  auto f = render({W, H, {0, 0, 0}}, layers);
  EXPECT_LT(at(f, 32, 18).r, 80);
}

TEST(PassOrder, EffectLayerFirstClearsTheCanvas) {
  Layer l = full_solid({255, 0, 0, 255}, W, H);
  l.placement.size = {W / 2.f, H * 1.f};  // covers the left half of the canvas only
  l.placement.center = {W / 4.f, H / 2.f};
  l.effects = {LayerEffect{"sharpen", {0}}};
  auto f = render({W, H, {0, 0, 200}}, {l});
  EXPECT_PX_NEAR(at(f, 5, 5), 255, 0, 0, 1);
  EXPECT_PX_NEAR(at(f, 60, 5), 0, 0, 200, 0);
  EXPECT_EQ(at(f, 60, 5).a, 255);
}

}  // namespace
}  // namespace vt
