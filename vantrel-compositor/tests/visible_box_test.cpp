// An RGBA layer that says where its visible pixels are is uploaded and drawn
// only there; the canvas must come out as if the whole picture were drawn.
#include <cmath>

#include "gpu_test_support.hpp"

namespace vt {
namespace {

constexpr std::uint32_t CW = 160, CH = 90;

// Visible texels inside the box, transparent ones outside whose colour is
// noise: a filtered sample that reached past the uploaded part would pick the
// noise up (or lose the box's edge) and change the canvas.
struct Picture {
  std::uint32_t w, h;
  LayerContent::Rgba::Box box;
};

// The texels come from the same function whether or not with_box is set, so two layers built from
// one Picture differ only in the visible field.
Layer picture_layer(const Picture& pic, LayerPlacement p, bool with_box) {
  const auto b = pic.box;
  auto fn = [b](std::uint32_t x, std::uint32_t y) {
    const bool in = x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
    const auto n = static_cast<std::uint8_t>((x * 73 + y * 151) % 256);
    // Alpha 0 lets nothing of the noise reach the canvas as long as sampling stays inside the box.
    if (!in) return std::array<std::uint8_t, 4>{n, std::uint8_t(255 - n), std::uint8_t(n / 2), 0};
    // Alpha runs from 128 to 255, so no texel in the box is fully transparent. Texel (40, 30) gets
    // 128 + 1200 % 128 = 176, and its red wraps from 360 to 104.
    return std::array<std::uint8_t, 4>{std::uint8_t(x * 9), std::uint8_t(y * 5), n,
                                       std::uint8_t(128 + (x * y) % 128)};
  };
  Layer l = rgba_layer(pic.w, pic.h, fn, p);
  if (with_box) std::get<LayerContent::Rgba>(l.content.kind).visible = pic.box;
  return l;
}

// Opaque and different from pixel to pixel, so that a change in how the picture blends over it
// alters the result.
Layer backdrop() {
  auto fn = [](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 4>{std::uint8_t(x), std::uint8_t(y * 2), std::uint8_t((x + y) & 255), 255};
  };
  return rgba_layer(CW, CH, fn, LayerPlacement::full_canvas(CW, CH));
}

// Centre and size are in canvas pixels, the angle in radians: the quarter turn below passes
// 1.5707964.
LayerPlacement placed(float cx, float cy, float w, float h, float angle = 0.f) {
  LayerPlacement p;
  p.center = {cx, cy};
  p.size = {w, h};
  p.angle = angle;
  return p;
}

}  // namespace

// Each case is rendered twice, without and with the box, and the two canvases must agree byte for
// byte, with no tolerance.
TEST(VisibleBox, DrawingTheBoxAloneGivesTheSameCanvas) {
  const Picture title{CW, CH, {40, 30, 70, 20}};
  // Drawn 180 by 100 around (80, 45), the picture starts at canvas x -10, so box columns 5 to 64
  // land on -5 to 54: the canvas edge cuts the box.
  const Picture big{CW + 20, CH + 10, {5, 50, 60, 12}};  // larger than the canvas, centred on it
  struct Case {
    const char* what;
    Picture pic;
    LayerPlacement placement;
  };
  // The placement is taken by value; the change is made to that copy, which is returned.
  auto with = [](LayerPlacement p, auto&& change) {
    change(p);
    return p;
  };
  // The crops are fractions of the picture. Starting at 0.3 and ending at 0.45 puts the edges at
  // column 48 and row 40.5, both inside the title's box; a crop from 0.6 starts at row 54, below
  // the box's last row, 49.
  const std::vector<Case> cases = {
      {"over the whole canvas", title, LayerPlacement::full_canvas(CW, CH)},
      {"larger than the canvas", big, placed(CW / 2.f, CH / 2.f, CW + 20.f, CH + 10.f)},
      {"moved by whole pixels", title, placed(CW / 2.f + 13, CH / 2.f - 7, CW, CH)},
      {"scaled up", title, placed(70.3f, 41.7f, CW * 1.7f, CH * 1.7f)},
      {"scaled down and turned", title, placed(90, 40, CW * 0.45f, CH * 0.45f, 0.3f)},
      {"turned a quarter", title, placed(80, 45, CW * 0.5f, CH * 0.5f, 1.5707964f)},
      {"mirrored", title, with(LayerPlacement::full_canvas(CW, CH), [](auto& p) { p.uv_rect = {1, 1, 0, 0}; })},
      {"cropped through the box", title,
       with(LayerPlacement::full_canvas(CW, CH), [](auto& p) { p.uv_rect = {0.3f, 0.2f, 0.9f, 0.45f}; })},
      {"cropped to where the box is not", title,
       with(LayerPlacement::full_canvas(CW, CH), [](auto& p) { p.uv_rect = {0.0f, 0.6f, 1.0f, 1.0f}; })},
      {"see-through", title, with(LayerPlacement::full_canvas(CW, CH), [](auto& p) { p.opacity = 0.4f; })},
      {"box at the picture's corner", Picture{CW, CH, {0, 0, 9, 7}}, LayerPlacement::full_canvas(CW, CH)},
      {"box that is the whole picture", Picture{CW, CH, {0, 0, CW, CH}}, placed(80, 45, 100, 60, 0.2f)},
  };
  const CanvasSpec canvas{CW, CH, {10, 20, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto whole = render(canvas, {backdrop(), picture_layer(c.pic, c.placement, false)});
    const auto part = render(canvas, {backdrop(), picture_layer(c.pic, c.placement, true)});
    // Stops the test on a size mismatch, since the loop below indexes both buffers by the length
    // of the first.
    ASSERT_EQ(whole.pixels.size(), part.pixels.size());
    std::size_t differ = 0;
    // Differing bytes are counted, so a bad case gives one failure with a total instead of one per
    // byte.
    for (std::size_t i = 0; i < whole.pixels.size(); ++i) differ += whole.pixels[i] != part.pixels[i];
    EXPECT_EQ(differ, 0u);
  }
}

TEST(VisibleBox, AnEmptyBoxDrawsNothing) {
  const CanvasSpec canvas{CW, CH, {10, 20, 30}};
  const auto bare = render(canvas, {backdrop()});
  // Three ways to cover no texel: no size at all, a start just past the last column, and a height
  // of zero.
  for (const auto box : {LayerContent::Rgba::Box{0, 0, 0, 0}, LayerContent::Rgba::Box{CW, 3, 5, 5},
                         LayerContent::Rgba::Box{3, 10, 5, 0}}) {
    // Fully transparent red agrees with a box that holds nothing, and would show up if it were
    // drawn without regard to alpha.
    Layer l = rgba_layer(CW, CH, [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{255, 0, 0, 0}; },
                         LayerPlacement::full_canvas(CW, CH));
    std::get<LayerContent::Rgba>(l.content.kind).visible = box;
    EXPECT_EQ(render(canvas, {backdrop(), l}).pixels, bare.pixels);
  }
}

}  // namespace vt
