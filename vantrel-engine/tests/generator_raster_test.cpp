#include "vantrel_engine/generator_raster.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vantrel_engine::generator_raster {
namespace {

namespace vm = vantrel_models;

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  int w() const { return x1 - x0 + 1; }
  int h() const { return y1 - y0 + 1; }
};

const std::uint8_t* px(const RasterImage& img, int x, int y) {
  return img.pixels->data() + (std::size_t(y) * img.width + x) * 4;
}

// The box of pixels whose alpha passes the predicate.
template <class P>
Box box_where(const RasterImage& img, P&& pred) {
  Box b{int(img.width), int(img.height), -1, -1};
  for (int y = 0; y < int(img.height); ++y)
    for (int x = 0; x < int(img.width); ++x)
      if (pred(px(img, x, y))) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

Box ink(const RasterImage& img) {
  return box_where(img, [](const std::uint8_t* p) { return p[3] != 0; });
}

vm::TextStyle style(float size = 100) {
  vm::TextStyle s;
  s.font = "DejaVu Sans";
  s.size = size;
  s.fill = {255, 255, 255, 255};
  s.line_spacing = 1.2f;
  s.align_h = vm::TextAlignH::Center;
  s.align_v = vm::TextAlignV::Middle;
  return s;
}

RasterImage text(TextContext& ctx, const std::string& content, const vm::TextStyle& s, std::uint32_t w = 640,
                 std::uint32_t h = 360) {
  auto r = rasterize_generator(ctx, vm::Generator::Text{content, s}, w, h);
  EXPECT_TRUE(r.has_value());
  return r.value_or(RasterImage{});
}

TEST(ShapeRaster, RectangleIsCentredAndScaled) {
  TextContext ctx;
  vm::Generator g = vm::Generator::Shape{vm::Shape::Rectangle, {10, 200, 30, 255}, 540, 540};
  auto img = rasterize_generator(ctx, g, 1920, 1080);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 1920u);
  EXPECT_EQ(img->height, 1080u);
  EXPECT_EQ(img->ink_width, 540u);
  EXPECT_EQ(img->ink_height, 540u);
  auto b = ink(*img);
  EXPECT_EQ(b.x0, 690);
  EXPECT_EQ(b.x1, 1229);
  EXPECT_EQ(b.y0, 270);
  EXPECT_EQ(b.y1, 809);
  const auto* c = px(*img, 700, 300);
  EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{10, 200, 30, 255}));
  EXPECT_FALSE(ctx.has_font_system());  // shapes need no fonts

  // Half the canvas height scales the shape by a half.
  auto half = rasterize_generator(ctx, g, 960, 540);
  EXPECT_EQ(half->ink_width, 270u);
}

TEST(ShapeRaster, EllipseAndStraightAlpha) {
  TextContext ctx;
  auto img = rasterize_generator(ctx, vm::Generator::Shape{vm::Shape::Ellipse, {200, 100, 50, 128}, 400, 200}, 640, 360);
  ASSERT_TRUE(img);
  const auto* centre = px(*img, 320, 180);
  EXPECT_NEAR(centre[0], 200, 1);
  EXPECT_NEAR(centre[1], 100, 1);
  EXPECT_NEAR(centre[2], 50, 1);
  EXPECT_EQ(centre[3], 128);
  // Corners of the bounding box lie outside the ellipse.
  const float s = 360 / 1080.f;
  const int left = int(std::ceil((640 - 400 * s) / 2)), top = int(std::ceil((360 - 200 * s) / 2));
  EXPECT_EQ(px(*img, left + 1, top + 1)[3], 0);
  EXPECT_NEAR(int(img->ink_width), int(std::round(400 * s)), 1);
  EXPECT_NEAR(int(img->ink_height), int(std::round(200 * s)), 1);
}

TEST(ShapeRaster, InvalidSizesDrawNothing) {
  TextContext ctx;
  for (float w : {0.f, -10.f, NAN, INFINITY}) {
    auto img = rasterize_generator(ctx, vm::Generator::Shape{vm::Shape::Ellipse, {255, 0, 0, 255}, w, 100}, 64, 36);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->ink_width, 0u);
    EXPECT_EQ(img->width, 64u);
  }
}

TEST(GeneratorRaster, NoneForZeroCanvasOrOtherKinds) {
  TextContext ctx;
  EXPECT_FALSE(rasterize_generator(ctx, vm::Generator::Text{"Hi", style()}, 0, 1080));
  EXPECT_FALSE(rasterize_generator(ctx, vm::Generator::Shape{vm::Shape::Rectangle, {1, 1, 1, 255}, 5, 5}, 64, 0));
  EXPECT_FALSE(rasterize_generator(ctx, vm::Generator::SolidColor{{1, 2, 3, 255}}, 64, 36));
  EXPECT_FALSE(rasterize_generator(ctx, vm::Generator::Adjustment{}, 64, 36));
}

TEST(TextRaster, BlankTextIsATransparentCanvas) {
  TextContext ctx;
  for (const char* s : {"", "   ", "\t\n", "\u3000 \u00a0"}) {
    auto img = text(ctx, s, style(), 641, 361);
    EXPECT_EQ(img.width, 641u);
    EXPECT_EQ(img.height, 361u);
    EXPECT_EQ(img.ink_width, 0u);
    EXPECT_EQ(img.ink_height, 0u);
  }
}

TEST(TextRaster, NoMarginWithoutEffects) {
  TextContext ctx;
  auto even = text(ctx, "Title", style(), 640, 360);
  EXPECT_EQ(even.width, 640u);
  EXPECT_EQ(even.height, 360u);
  EXPECT_GT(even.ink_width, 50u);
  auto odd = text(ctx, "Title", style(), 641, 361);
  EXPECT_EQ(odd.width, 642u);
  EXPECT_EQ(odd.height, 362u);
  // The fill colour comes through with straight alpha.
  auto s = style();
  s.fill = {255, 0, 0, 128};
  auto half = text(ctx, "Title", s);
  auto b = box_where(half, [](const std::uint8_t* p) { return p[3] == 128; });
  ASSERT_GE(b.x1, b.x0);
  EXPECT_EQ(px(half, b.x0, b.y0)[0], 255);
}

TEST(TextRaster, Alignment) {
  TextContext ctx;
  const int W = 640, H = 360, m = 32;  // margin 0.05 × width
  struct Case {
    vm::TextAlignH h;
    vm::TextAlignV v;
  };
  for (auto c : std::vector<Case>{{vm::TextAlignH::Left, vm::TextAlignV::Top},
                                  {vm::TextAlignH::Center, vm::TextAlignV::Middle},
                                  {vm::TextAlignH::Right, vm::TextAlignV::Bottom}}) {
    auto s = style(120);
    s.align_h = c.h;
    s.align_v = c.v;
    auto b = ink(text(ctx, "Hello", s, W, H));
    SCOPED_TRACE(testing::Message() << int(c.h) << " " << int(c.v));
    switch (c.h) {
      case vm::TextAlignH::Left: EXPECT_NEAR(b.x0, m, 6); break;
      case vm::TextAlignH::Center: EXPECT_NEAR((b.x0 + b.x1) / 2.0, W / 2.0, 6); break;
      case vm::TextAlignH::Right: EXPECT_NEAR(b.x1, W - m, 6); break;
    }
    // The line box (40 × 1.2 pixels) is placed; the ink sits inside it.
    const double line = 120 / 3.0 * 1.2;
    switch (c.v) {
      case vm::TextAlignV::Top: EXPECT_NEAR(b.y0, m + 0.25 * line, 0.25 * line); break;
      case vm::TextAlignV::Middle: EXPECT_NEAR((b.y0 + b.y1) / 2.0, H / 2.0, 0.2 * line); break;
      case vm::TextAlignV::Bottom: EXPECT_NEAR(b.y1, H - m - 0.25 * line, 0.25 * line); break;
    }
  }
}

TEST(TextRaster, WrapsAtTheMargin) {
  TextContext ctx;
  auto s = style(60);
  s.align_h = vm::TextAlignH::Left;
  const std::string long_line = "the quick brown fox jumps over the lazy dog again and again";
  s.wrap = true;
  auto wrapped = text(ctx, long_line, s, 1000, 1080);
  auto wb = ink(wrapped);
  EXPECT_GE(wb.x0, 50 - 3);
  EXPECT_LE(wb.x1, 950 + 3);  // wrap width 900 inside a margin of 50
  EXPECT_GT(wb.h(), 2 * 60);  // more than two lines
  s.wrap = false;
  auto single = text(ctx, long_line, s, 1000, 1080);
  auto sb = ink(single);
  EXPECT_LT(sb.h(), 80);
  // The line runs past the canvas: the raster grows, centred on the canvas, and
  // its last column holds the last inked pixel.
  EXPECT_GT(single.width, 1000u);
  EXPECT_EQ((single.width - 1000) % 2, 0u);
  EXPECT_EQ(sb.x1, int(single.width) - 1);
  // Beyond 8192 pixels it is cut at the padded edge.
  std::string very_long;
  for (int i = 0; i < 8; ++i) very_long += long_line + " ";
  auto cut = text(ctx, very_long, s, 1000, 1080);
  EXPECT_EQ(cut.width, 8192u);
  EXPECT_EQ(ink(cut).x1, 8191);
}

// Spaced lines break by the width they are drawn at: every line stays inside
// the margins (nothing is cut at the canvas's edge), whatever the alignment,
// and the spacing makes more lines than without it.
TEST(TextRaster, WrapMeasuresTheLetterSpacing) {
  TextContext ctx;
  const std::string title = "Pneumonoultramicroscopicsilicovolcanoconiosis is a very long word indeed";
  struct Case {
    vm::TextAlignH align;
    float spacing;
  } cases[] = {{vm::TextAlignH::Left, 30},  {vm::TextAlignH::Center, 30}, {vm::TextAlignH::Right, 30},
               {vm::TextAlignH::Left, 10},  {vm::TextAlignH::Center, 10}, {vm::TextAlignH::Center, 0},
               {vm::TextAlignH::Center, -5}};
  auto plain_style = style(90);
  plain_style.wrap = true;
  const int plain_height = ink(text(ctx, title, plain_style, 1920, 1080)).h();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "align " << int(c.align) << ", spacing " << c.spacing);
    auto s = plain_style;
    s.align_h = c.align;
    s.letter_spacing = c.spacing;
    const auto img = text(ctx, title, s, 1920, 1080);
    ASSERT_EQ(img.width, 1920u);  // nothing ran past the canvas
    const Box b = ink(img);
    EXPECT_GE(b.x0, 96 - 4);         // the margin is 5 % of the width
    EXPECT_LE(b.x1, 1920 - 96 + 4);  // the wrap width is 1728
    if (c.spacing >= 30) {
      EXPECT_GT(b.h(), plain_height);
    }
  }
}

// Letters of a script that joins them keep their joins under letter spacing:
// the spaced Arabic word is drawn exactly as without spacing, while Latin and
// Hebrew letters move apart by the spacing between each pair.
TEST(TextRaster, LetterSpacingKeepsJoiningScriptsJoined) {
  TextContext ctx;
  struct Case {
    const char* name;
    const char* text;
    int gaps;  // letter pairs that are spaced
  } cases[] = {{"Arabic", "\u0645\u0631\u062d\u0628\u0627", 0},
               {"Arabic words", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645", 0},
               {"Latin", "Hello", 4},
               {"Hebrew", "\u05e9\u05dc\u05d5\u05dd", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = style(100);
    const auto tight = text(ctx, c.text, s, 1920, 1080);
    s.letter_spacing = 30;
    const auto spaced = text(ctx, c.text, s, 1920, 1080);
    EXPECT_NEAR(int(spaced.ink_width) - int(tight.ink_width), 30 * c.gaps, 2);
    if (c.gaps == 0) {
      EXPECT_EQ(*spaced.pixels, *tight.pixels);
    }
  }
  // In mixed text only the Latin letters are spaced.
  auto s = style(100);
  const auto tight = text(ctx, "AB \u0645\u0631\u062d\u0628\u0627", s, 1920, 1080);
  s.letter_spacing = 30;
  const auto spaced = text(ctx, "AB \u0645\u0631\u062d\u0628\u0627", s, 1920, 1080);
  EXPECT_GE(int(spaced.ink_width) - int(tight.ink_width), 30);
  EXPECT_LE(int(spaced.ink_width) - int(tight.ink_width), 3 * 30);

  // An Arabic word amid spaced Latin words stands as far from the word after
  // it as from the word before: the widest two gaps of empty columns, one on
  // each side of it, are alike.
  const auto words = text(ctx, "Hello \u0645\u0631\u062d\u0628\u0627 world", s, 1920, 1080);
  std::vector<int> gaps;
  const Box b = ink(words);
  for (int x = b.x0, run = 0; x <= b.x1; ++x) {
    bool empty = true;
    for (int y = b.y0; y <= b.y1 && empty; ++y) empty = px(words, x, y)[3] == 0;
    if (empty) {
      ++run;
    } else if (run > 0) {
      gaps.push_back(run);
      run = 0;
    }
  }
  ASSERT_GE(gaps.size(), 3u);
  std::sort(gaps.begin(), gaps.end(), std::greater<>());
  EXPECT_GT(gaps[1], gaps[2] + 10);  // the two word gaps, wider than any letter gap
  EXPECT_NEAR(gaps[0], gaps[1], 4);
}

// Negative spacing tightens letters at most onto one another, never so far
// that a line runs backwards: each line stays where its alignment puts it,
// inside the margins, even at the tightest spacing the inspector offers.
TEST(TextRaster, NegativeSpacingKeepsLinesWhereTheyAreAligned) {
  TextContext ctx;
  struct Case {
    vm::TextAlignH align;
    float spacing, size;
    bool wrap;
  } cases[] = {{vm::TextAlignH::Left, -50, 90, true},    {vm::TextAlignH::Left, -100, 90, true},
               {vm::TextAlignH::Right, -50, 90, true},   {vm::TextAlignH::Center, -100, 90, true},
               {vm::TextAlignH::Left, -100, 90, false},  {vm::TextAlignH::Right, -100, 90, false},
               {vm::TextAlignH::Left, -10, 20, true},    {vm::TextAlignH::Center, -100, 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "align " << int(c.align) << ", spacing " << c.spacing << ", size " << c.size
                                      << (c.wrap ? ", wrapped" : ""));
    auto s = style(c.size);
    s.wrap = c.wrap;
    s.align_h = c.align;
    s.letter_spacing = c.spacing;
    const auto img = text(ctx, "Hello world, this is a title", s, 1920, 1080);
    ASSERT_EQ(img.width, 1920u);  // nothing ran past the canvas
    const Box b = ink(img);
    ASSERT_GT(b.w(), 0);
    EXPECT_GE(b.x0, 96 - 12);
    EXPECT_LE(b.x1, 1920 - 96 + 12);
    switch (c.align) {
      case vm::TextAlignH::Left: EXPECT_LE(b.x0, 96 + 12); break;
      case vm::TextAlignH::Right: EXPECT_GE(b.x1, 1920 - 96 - 12); break;
      case vm::TextAlignH::Center: EXPECT_NEAR((b.x0 + b.x1) / 2.0, 960, 12); break;
    }
  }
}

TEST(TextRaster, EffectsTouchingTheEdgeAreNotCut) {
  // A line running past the right edge of an even canvas: the raster grows to
  // hold the stroke's last column too.
  TextContext ctx;
  auto s = style(100);
  s.align_h = vm::TextAlignH::Left;
  const std::string line = "MMMMMMMMMMMMMMMMMMMMMMM";
  auto canvas_x = [](const RasterImage& img, int x) { return x - int(img.width - 640) / 2; };
  auto plain = text(ctx, line, s, 640, 360);
  s.stroke = vm::TextStroke{{0, 0, 255, 255}, 30};  // 10 pixels
  auto stroked = text(ctx, line, s, 640, 360);
  ASSERT_GT(canvas_x(plain, ink(plain).x1), 640);
  EXPECT_EQ(ink(stroked).x1, int(stroked.width) - 1);
  EXPECT_EQ(canvas_x(stroked, ink(stroked).x1), canvas_x(plain, ink(plain).x1) + 10);
}

TEST(TextRaster, ShapesNonLatinScript) {
  TextContext ctx;
  auto s = style(120);
  // Arabic letters join; with zero-width non-joiners between them they take
  // their isolated forms, which shaping must make look different.
  auto joined = text(ctx, "\u0628\u0628\u0628", s);
  auto isolated = text(ctx, "\u0628\u200c\u0628\u200c\u0628", s);
  ASSERT_GT(joined.ink_width, 0u);
  ASSERT_GT(isolated.ink_width, 0u);
  EXPECT_LT(joined.ink_width + 5, isolated.ink_width);
  auto devanagari = text(ctx, "\u0928\u092e\u0938\u094d\u0924\u0947", s);
  EXPECT_GT(devanagari.ink_width, 40u);
}

TEST(TextRaster, StrokeGrowsTheInkAndSitsUnderTheFill) {
  TextContext ctx;
  auto s = style(200);
  s.fill = {255, 0, 0, 255};
  auto plain = text(ctx, "O", s, 640, 360);
  s.stroke = vm::TextStroke{{0, 0, 255, 255}, 12};  // 4 pixels at a third of 1080
  auto stroked = text(ctx, "O", s, 640, 360);
  auto pb = ink(plain), sb = ink(stroked);
  EXPECT_EQ(sb.x0, pb.x0 - 4);
  EXPECT_EQ(sb.x1, pb.x1 + 4);
  EXPECT_EQ(sb.y0, pb.y0 - 4);
  EXPECT_EQ(sb.y1, pb.y1 + 4);
  // Just outside the glyph: stroke colour; well inside the outline: fill.
  const int mid = (pb.y0 + pb.y1) / 2;
  const auto* outside = px(stroked, pb.x0 - 2, mid);
  EXPECT_EQ(outside[2], 255);
  EXPECT_EQ(outside[0], 0);
  const auto* inside = px(stroked, pb.x0 + 3, mid);
  EXPECT_EQ(inside[0], 255);

  s.stroke = vm::TextStroke{{0, 0, 255, 255}, 1.2f};  // 0.4 pixels rounds to none
  auto thin = text(ctx, "O", s, 640, 360);
  EXPECT_EQ(*thin.pixels, *plain.pixels);
}

TEST(TextRaster, BackgroundBoxAndRadius) {
  TextContext ctx;
  auto s = style(150);
  s.fill = {255, 255, 255, 255};
  auto plain = ink(text(ctx, "Box", s));
  const int bp = static_cast<int>(std::lround(0.3 * 50));  // font 50 pixels
  s.background = vm::TextBackground{{0, 0, 0, 200}, 0};
  auto square = text(ctx, "Box", s);
  auto sb = ink(square);
  EXPECT_EQ(sb.x0, plain.x0 - bp);
  EXPECT_EQ(sb.y1, plain.y1 + bp);
  const auto* corner = px(square, sb.x0, sb.y0);
  EXPECT_EQ(corner[3], 200);
  EXPECT_EQ(corner[0], 0);
  s.background->radius = 1;
  auto round = text(ctx, "Box", s);
  EXPECT_EQ(px(round, sb.x0, sb.y0)[3], 0);
  EXPECT_EQ(px(round, (sb.x0 + sb.x1) / 2, sb.y0)[3], 200);  // the straight top edge
}

TEST(TextRaster, ShadowFallsDownRight) {
  TextContext ctx;
  auto s = style(300);
  s.fill = {255, 0, 0, 255};
  auto plain = text(ctx, "L", s, 1920, 1080);
  s.shadow = vm::TextShadow{{0, 0, 255, 255}, 0, 10};  // 10 / √2 → 7 pixels
  auto shadowed = text(ctx, "L", s, 1920, 1080);
  ASSERT_EQ(plain.width, shadowed.width);
  auto pb = ink(plain), sb = ink(shadowed);
  EXPECT_EQ(sb.x1, pb.x1 + 7);
  EXPECT_EQ(sb.y1, pb.y1 + 7);
  EXPECT_EQ(sb.x0, pb.x0);
  // The foot of the L casts its shadow 7 pixels below its last row.
  const int x = (pb.x0 + pb.x1) / 2;
  const auto* shade = px(shadowed, x, pb.y1 + 6);
  EXPECT_EQ(shade[2], 255);
  EXPECT_EQ(shade[0], 0);

  // A blurred shadow spreads wider and softer.
  s.shadow->blur = 0.1f;
  auto soft = text(ctx, "L", s, 1920, 1080);
  auto fb = ink(soft);
  EXPECT_GT(fb.y1, sb.y1);
  EXPECT_LT(px(soft, x, pb.y1 + 6)[3], 255);
}

TEST(TextRaster, UnderlineBelowTheBaseline) {
  TextContext ctx;
  auto s = style(50);  // 50 pixels on a 1080-line canvas
  auto plain = text(ctx, "nnnn", s, 1920, 1080);
  s.underline = true;
  auto under = text(ctx, "nnnn", s, 1920, 1080);
  std::vector<int> rows;
  for (int y = 0; y < 1080; ++y) {
    bool diff = false;
    for (int x = 0; x < 1920 && !diff; ++x) diff = px(plain, x, y)[3] != px(under, x, y)[3];
    if (diff) rows.push_back(y);
  }
  ASSERT_EQ(rows.size(), 3u);  // round(max(0.06 × 50, 1)) rows
  EXPECT_EQ(rows[2] - rows[0], 2);
  // 'n' stands on the baseline; the line starts round(0.12 × 50) = 6 below it.
  const int glyph_bottom = ink(plain).y1;
  EXPECT_GE(rows[0] - glyph_bottom, 5);
  EXPECT_LE(rows[0] - glyph_bottom, 7);
}

TEST(TextRaster, ScalesWithCanvasHeightAndLetterSpacing) {
  TextContext ctx;
  auto s = style(100);
  auto big = ink(text(ctx, "HHHH", s, 1920, 1080));
  auto small = ink(text(ctx, "HHHH", s, 1280, 720));
  EXPECT_NEAR(double(small.h()) / big.h(), 2.0 / 3.0, 0.05);
  s.letter_spacing = 10;
  auto spaced = ink(text(ctx, "HHHH", s, 1920, 1080));
  EXPECT_NEAR(spaced.w() - big.w(), 30, 2);
  // Tiny sizes are raised to 4 pixels; line spacing below 1 keeps lines apart.
  auto tiny = text(ctx, "H", style(2), 1920, 1080);
  EXPECT_GT(tiny.ink_height, 0u);
}

TEST(RasterCache, KeepsTheLast24) {
  TextContext ctx;
  auto s = style(40);
  auto first = text(ctx, "t0", s);
  EXPECT_TRUE(ctx.has_font_system());
  for (int i = 1; i < 24; ++i) text(ctx, fmt::format("t{}", i), s);
  EXPECT_EQ(ctx.cache().size(), 24u);
  // A hit returns the same shared pixels and makes t0 the most recent.
  auto again = text(ctx, "t0", s);
  EXPECT_EQ(again.pixels.get(), first.pixels.get());
  text(ctx, "t24", s);  // the 25th distinct text evicts t1, the least recent
  EXPECT_EQ(ctx.cache().size(), 24u);
  EXPECT_TRUE(lookup_cached_raster(ctx, RasterKey::text({"t0", s}, 640, 360)));
  EXPECT_FALSE(lookup_cached_raster(ctx, RasterKey::text({"t1", s}, 640, 360)));
  EXPECT_FALSE(lookup_cached_raster(ctx, RasterKey::text({"t0", s}, 640, 362)));
}

TEST(RasterCache, KeysCompareFloatBits) {
  auto s = style();
  auto z = s;
  z.letter_spacing = -0.0f;
  EXPECT_FALSE(RasterKey::text({"a", s}, 10, 10) == RasterKey::text({"a", z}, 10, 10));
  EXPECT_TRUE(RasterKey::text({"a", s}, 10, 10) == RasterKey::text({"a", s}, 10, 10));
  vm::Generator::Shape r{vm::Shape::Rectangle, {1, 2, 3, 4}, 5, 6};
  vm::Generator::Shape e = r;
  e.shape = vm::Shape::Ellipse;
  EXPECT_FALSE(RasterKey::shape(r, 10, 10) == RasterKey::shape(e, 10, 10));
}

TEST(MaskOps, BoxBlurRepeatsEdges) {
  const std::vector<std::uint8_t> row = {0, 0, 90, 0, 0, 255};
  EXPECT_EQ(box_blur_mask(row, 6, 1, 1), (std::vector<std::uint8_t>{0, 30, 30, 30, 85, 170}));
  EXPECT_EQ(box_blur_mask(row, 6, 1, 0), row);
  EXPECT_EQ(box_blur_mask(row, 3, 2, 1), (std::vector<std::uint8_t>{0, 30, 60, 0, 85, 170}));
}

TEST(MaskOps, Transpose) {
  const std::vector<std::uint8_t> m = {1, 2, 3, 4, 5, 6};  // 3 wide, 2 high
  EXPECT_EQ(transpose_mask(m, 3, 2), (std::vector<std::uint8_t>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(transpose_mask(transpose_mask(m, 3, 2), 2, 3), m);
}

TEST(MaskOps, BlendMaskIsStraightSourceOver) {
  std::vector<std::uint8_t> img = {0, 0, 255, 255, 0, 0, 0, 0, 10, 20, 30, 40};
  const std::vector<std::uint8_t> mask = {255, 255, 0};
  blend_mask(img, 3, 1, mask, {255, 0, 0, 128}, 0, 0);
  // Half red over opaque blue; half red over nothing keeps its colour.
  EXPECT_EQ(std::vector<int>(img.begin(), img.begin() + 4), (std::vector<int>{128, 0, 127, 255}));
  EXPECT_EQ(std::vector<int>(img.begin() + 4, img.begin() + 8), (std::vector<int>{255, 0, 0, 128}));
  EXPECT_EQ(std::vector<int>(img.begin() + 8, img.end()), (std::vector<int>{10, 20, 30, 40}));

  // With an offset, pixels whose source lies outside the mask stay.
  std::vector<std::uint8_t> two(8, 0);
  blend_mask(two, 2, 1, std::vector<std::uint8_t>{255, 0}, {9, 9, 9, 255}, 1, 0);
  EXPECT_EQ(two, (std::vector<std::uint8_t>{0, 0, 0, 0, 9, 9, 9, 255}));
  blend_mask(two, 2, 1, std::vector<std::uint8_t>{255, 255}, {1, 1, 1, 0}, 0, 0);  // transparent colour
  EXPECT_EQ(two[7], 255);
}

TEST(FontFamilies, SortedUniqueAndInstalled) {
  auto names = font_families();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
}

}  // namespace
}  // namespace vantrel_engine::generator_raster
