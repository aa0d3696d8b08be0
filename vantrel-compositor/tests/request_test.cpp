/*
 * Passes canvas sizes and layer lists to validate_layers and checks which are accepted, which
 * error the first fault produces and how that error reads as text. The builders make layers whose
 * buffers match their dimensions unless a test asks otherwise, so a case can isolate one fault or
 * combine several to pin the order of checks. The remaining tests cover device error texts,
 * replacing a layer's effects and the choice of colour matrix; nothing here renders.
 */
#include <gtest/gtest.h>

#include "vantrel_compositor/compositor/request.hpp"

namespace vantrel_compositor::compositor {
namespace {

// Builds tightly packed planes. Odd sides are allowed so that rejected layers can be made too: 3x3
// gets 9 luma bytes and one byte in each chroma plane.
Layer yuv(std::uint32_t w, std::uint32_t h) {
  LayerContent::Yuv420p c;
  c.width = w;
  c.height = h;
  c.y_stride = w;
  c.u_stride = c.v_stride = w / 2;
  c.y.resize(std::size_t(w) * h);
  c.u.resize(std::size_t(w / 2) * (h / 2));
  c.v.resize(c.u.size());
  return Layer{{}, c, {}};
}

// The byte count is separate from the dimensions, so a buffer of the wrong length can be made on
// purpose.
Layer rgba(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
  return Layer{{}, LayerContent::Rgba{std::make_shared<std::vector<std::uint8_t>>(bytes), w, h}, {}};
}

Layer transition(Layer from, Layer to) {
  return Layer{{}, LayerContent::Transition("crossfade", std::move(from), std::move(to), 0.5f), {}};
}

// Turns the result round: an empty optional means the request was accepted, so
// EXPECT_FALSE(check(...)) reads as "no error".
std::optional<CompositorError> check(std::uint32_t w, std::uint32_t h, std::vector<Layer> layers) {
  auto r = validate_layers(w, h, layers);
  if (r.ok()) return std::nullopt;
  return r.error();
}

TEST(ValidateLayers, AcceptsWellFormedRequests) {
  EXPECT_FALSE(check(1920, 1080, {}));
  EXPECT_FALSE(check(64, 36, {Layer{{}, LayerContent::Solid{}, {}}, Layer{{}, LayerContent::Adjustment{}, {}}}));
  EXPECT_FALSE(check(1920, 1080, {yuv(1920, 1080), rgba(2, 2, 16), transition(yuv(2, 2), rgba(1, 1, 4))}));
  // The limit is inclusive: 8192 passes on either side, and the cases below show 8193 failing.
  EXPECT_FALSE(check(8192, 8192, {yuv(8192, 8192), rgba(8192, 1, 8192 * 4)}));
}

struct Case {
  const char* name;
  std::uint32_t w, h;
  std::vector<Layer> layers;
  CompositorError expected;
  const char* text;
};

TEST(ValidateLayers, ReportsTheFirstFault) {
  Layer short_plane = yuv(4, 4);
  // A 4x4 layer needs 2 * 2 = 4 bytes of V, so this is one short while the other planes stay
  // whole.
  std::get<LayerContent::Yuv420p>(short_plane.content.kind).v.resize(3);
  Layer narrow_stride = yuv(4, 4);
  // The Y buffer still holds its 16 bytes; the stride of 3 alone, less than the row width of 4,
  // makes the layer invalid.
  std::get<LayerContent::Yuv420p>(narrow_stride.content.kind).y_stride = 3;
  Layer padded = yuv(4, 4);
  {
    auto& c = std::get<LayerContent::Yuv420p>(padded.content.kind);
    c.y_stride = 8;
    c.y.resize(3 * 8 + 4);  // last row needs only its own width
  }

  std::vector<Case> cases;
  // The 3x3 layer is invalid as well, so this also pins that the canvas is checked before its
  // layers.
  cases.push_back({"zero width canvas", 0, 1080, {yuv(3, 3)}, CompositorError::invalid_canvas(0, 1080),
                   "invalid canvas dimensions: 0x1080"});
  cases.push_back({"canvas beyond the texture limit", 8193, 100, {}, CompositorError::invalid_canvas(8193, 100),
                   "invalid canvas dimensions: 8193x100"});
  cases.push_back({"odd YUV width", 1920, 1080, {yuv(1919, 1080)}, CompositorError::invalid_yuv_layer(1919, 1080),
                   "invalid YUV layer dimensions: 1919x1080"});
  // 8194 is even, so the size limit rejects it and not the rule against odd sides.
  cases.push_back({"YUV beyond the texture limit", 64, 36, {yuv(8194, 2)}, CompositorError::invalid_yuv_layer(8194, 2),
                   "invalid YUV layer dimensions: 8194x2"});
  cases.push_back({"YUV plane shorter than its size", 64, 36, {short_plane}, CompositorError::invalid_yuv_layer(4, 4),
                   "invalid YUV layer dimensions: 4x4"});
  cases.push_back({"YUV stride below the row width", 64, 36, {narrow_stride}, CompositorError::invalid_yuv_layer(4, 4),
                   "invalid YUV layer dimensions: 4x4"});
  cases.push_back({"RGBA buffer one byte short", 64, 36, {rgba(2, 2, 15)}, CompositorError::rgba_size_mismatch(15, 16),
                   "layer RGBA buffer size mismatch: got 15 bytes, expected 16"});
  // Got and expected are both 0, so comparing lengths would let this through; an empty side is
  // refused in its own right, under the same error.
  cases.push_back({"RGBA of width 0", 64, 36, {rgba(0, 5, 0)}, CompositorError::rgba_size_mismatch(0, 0),
                   "layer RGBA buffer size mismatch: got 0 bytes, expected 0"});
  // The buffer has the right length, which leaves the width as the one fault.
  cases.push_back({"RGBA beyond the texture limit", 64, 36, {rgba(8193, 1, 8193 * 4)},
                   CompositorError::invalid_rgba_layer(8193, 1), "invalid RGBA layer dimensions: 8193x1"});
  cases.push_back({"transition: invalid to side", 64, 36, {transition(yuv(2, 2), yuv(3, 2))},
                   CompositorError::invalid_yuv_layer(3, 2), "invalid YUV layer dimensions: 3x2"});
  // The from side is checked first: its 3 bytes against 4 are reported, not the odd width of the
  // to side.
  cases.push_back({"transition: both sides invalid", 64, 36, {transition(rgba(1, 1, 3), yuv(3, 2))},
                   CompositorError::rgba_size_mismatch(3, 4),
                   "layer RGBA buffer size mismatch: got 3 bytes, expected 4"});
  // The second layer is reported although the third is invalid too. Its 5 bytes against 4 also
  // show that a buffer that is too long is refused.
  cases.push_back({"first bad layer wins", 64, 36, {yuv(2, 2), rgba(1, 1, 5), yuv(1, 1)},
                   CompositorError::rgba_size_mismatch(5, 4),
                   "layer RGBA buffer size mismatch: got 5 bytes, expected 4"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto err = check(c.w, c.h, c.layers);
    // Must stop the test here, since the next lines dereference the optional.
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, c.expected);
    EXPECT_EQ(err->to_string(), c.text);
    EXPECT_EQ(fmt::format("{}", *err), c.text);
  }
  // Kept out of the table because it must pass: 28 bytes hold three strides of 8 and a last row of
  // 4, where four full strides would need 32.
  EXPECT_FALSE(check(64, 36, {padded}));
}

TEST(CompositorErrorText, DeviceErrors) {
  EXPECT_EQ(CompositorError::no_adapter().to_string(), "no GPU adapter available");
  EXPECT_EQ(CompositorError::request_device("out of memory").to_string(), "failed to request GPU device: out of memory");
  EXPECT_EQ(CompositorError::buffer_map().to_string(), "GPU buffer map failed");
}

TEST(LayerWithEffects, ReplacesTheList) {
  Layer l{{LayerEffect{"vignette", {}}}, LayerContent::Solid{}, {}};
  // The layer is moved from, so l is not used afterwards. Two effects remain, not three: the
  // vignette is dropped, not appended to.
  Layer r = std::move(l).with_effects({LayerEffect{"glow", {}}, LayerEffect{"mirror", {}}});
  ASSERT_EQ(r.effects.size(), 2u);
  EXPECT_EQ(r.effects[0].effect_id, "glow");
}

TEST(DefaultColorMatrix, HdUsesBt709) {
  EXPECT_EQ(default_color_matrix(1920, 1080), ColorMatrix::Bt709);
  EXPECT_EQ(default_color_matrix(1280, 720), ColorMatrix::Bt709);
  // Its width of 1080 is below the 1280 of the landscape case above, so width alone does not
  // decide the matrix.
  EXPECT_EQ(default_color_matrix(1080, 1920), ColorMatrix::Bt709);  // portrait HD
  EXPECT_EQ(default_color_matrix(720, 576), ColorMatrix::Bt601);
  EXPECT_EQ(default_color_matrix(640, 360), ColorMatrix::Bt601);
}

}  // namespace
}  // namespace vantrel_compositor::compositor
