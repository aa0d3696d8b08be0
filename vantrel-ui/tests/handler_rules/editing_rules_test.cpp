/*
 * Checks the rules that turn loose input from the interface (names, indices, edge distances, id
 * strings, tick counts) into model values. Most tests walk a table that mixes ordinary input with
 * the nearest bad input, and print the failing entry where the case alone would not show it. Two
 * outcomes recur and must not be confused: an unknown name or malformed id gives no value, while
 * an out-of-range number is clamped or replaced by a default.
 */
#include "vantrel_ui/handler_rules/editing.hpp"
#include "vantrel_ui/handler_rules/properties.hpp"
#include "vantrel_ui/handler_rules/session_io.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vm = vantrel_models;
namespace w = vantrel_ui::handler_rules;
namespace pj = vantrel_ui::projection;

TEST(EditingRules, TrackFlagNames) {
  // Names match exactly: another case, an underscore for the hyphen or a leading space gives no
  // code, not a nearby flag.
  const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
      {"enabled", 0}, {"muted", 1},          {"locked", 2},          {"duck-source", 3},
      {"Muted", {}},  {"duck_source", {}},   {"", {}},               {" muted", {}},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(w::track_flag_code(name), code) << name;
}

TEST(EditingRules, GeneratorKeys) {
  const auto text = w::generator_for_key("text");
  // The assertion ends the test here on failure, since the next line dereferences the optional.
  ASSERT_TRUE(text);
  const auto* t = text->get_if<vm::Generator::Text>();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->content, "Title");
  EXPECT_EQ(t->style.size, 90.0f);
  EXPECT_EQ(t->style.fill, (vm::Rgba{255, 255, 255, 255}));
  EXPECT_FLOAT_EQ(t->style.line_spacing, 1.2f);
  EXPECT_TRUE(t->style.wrap);
  EXPECT_EQ(t->style.align_h, vm::TextAlignH::Center);
  EXPECT_EQ(t->style.align_v, vm::TextAlignV::Middle);
  const vm::Generator solid{vm::Generator::SolidColor{{0x1E, 0x1E, 0x1E, 255}}};
  const vm::Generator ellipse{vm::Generator::Shape{vm::Shape::Ellipse, {255, 255, 255, 255}, 200, 200}};
  const vm::Generator rect{vm::Generator::Shape{vm::Shape::Rectangle, {255, 255, 255, 255}, 200, 200}};
  EXPECT_EQ(w::generator_for_key("solid"), solid);
  EXPECT_EQ(w::generator_for_key("ellipse"), ellipse);
  EXPECT_EQ(w::generator_for_key("rect"), rect);
  EXPECT_FALSE(w::generator_for_key("Text"));
  EXPECT_FALSE(w::generator_for_key("sticker"));
}

TEST(EditingRules, CropFromEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double l, t, r, b;
    vm::CropRect out;
  };
  // The inputs are distances cut from each side and the result is an origin with a size: 0.1 left
  // and 0.3 right leave a width of 1 - 0.1 - 0.3 = 0.6. Cuts that overlap, such as 0.6 and 0.5,
  // and a cut that is not a number both leave the minimum width of 0.01.
  const Case cases[] = {
      {0, 0, 0, 0, {0, 0, 1, 1}},
      {0.1, 0.2, 0.3, 0.4, {0.1f, 0.2f, 0.6f, 0.4f}},
      {0.6, 0, 0.5, 0, {0.6f, 0, 0.01f, 1}},
      {0, 0, nan, 0, {0, 0, 0.01f, 1}},
      // A right edge a hair below 0 ends the region at the frame's edge.
      {0.18, 0, -4.5e-8, 0, {0.18f, 0, 0.82f, 1}},
  };
  for (const auto& c : cases) {
    const vm::CropRect r = w::crop_from_edges(c.l, c.t, c.r, c.b);
    EXPECT_FLOAT_EQ(r.x, c.out.x);
    EXPECT_FLOAT_EQ(r.y, c.out.y);
    EXPECT_FLOAT_EQ(r.w, c.out.w);
    EXPECT_FLOAT_EQ(r.h, c.out.h);
    // EXPECT_FLOAT_EQ tolerates a few units in the last place, so the four numbers can match while
    // the region is still a hair off. The model's own check has to accept it as well.
    EXPECT_TRUE(r.validate().ok());
  }
}

TEST(EditingRules, ParameterNames) {
  // Position and anchor use both numbers as a Vec2; the scalar parameters carry the first one
  // alone.
  auto pos = w::param_code("position", 0.25f, 0.75f);
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->first, vm::ClipParam::position());
  EXPECT_EQ(std::get<vm::Vec2>(pos->second), (vm::Vec2{0.25f, 0.75f}));
  auto anchor = w::param_code("anchor", 0.1f, 0.2f);
  EXPECT_EQ(anchor->first, vm::ClipParam::anchor_point());
  auto scale = w::param_code("scale", 2.0f, 9.0f);
  EXPECT_EQ(scale->first, vm::ClipParam::scale());
  EXPECT_EQ(std::get<float>(scale->second), 2.0f);  // the second value is not used
  EXPECT_EQ(w::param_code("volume", 0.5f, 0)->first, vm::ClipParam::volume());
  EXPECT_EQ(w::param_code("rotation", 5, 0)->first, vm::ClipParam::rotation());
  EXPECT_EQ(w::param_code("opacity", 1, 0)->first, vm::ClipParam::opacity());
  for (const char* bad : {"Position", " position", "speed", ""}) EXPECT_FALSE(w::param_code(bad, 0, 0)) << bad;
}

TEST(EditingRules, KeyframeEasings) {
  const std::array<float, 4> kept{0.25f, 0.1f, 0.75f, 0.9f};
  struct Case {
    int index;
    std::optional<std::array<float, 4>> existing;
    vm::Easing easing;
  };
  // Indices 0 to 4 pick the easing and anything outside falls back to linear, even when a curve
  // already exists. Index 4 without an existing curve starts from four zeros.
  const Case cases[] = {
      {0, {}, vm::Easing::linear()},
      {1, {}, vm::Easing::ease_in()},
      {2, {}, vm::Easing::ease_out()},
      {3, {}, vm::Easing::ease_in_out()},
      {4, {}, vm::Easing::bezier(0, 0, 0, 0)},
      // Re-keying a bezier keyframe keeps the curve the user shaped.
      {4, kept, vm::Easing::bezier(0.25f, 0.1f, 0.75f, 0.9f)},
      {5, {}, vm::Easing::linear()},
      {-1, kept, vm::Easing::linear()},
  };
  for (const auto& c : cases) {
    const vm::Easing e = w::keyframe_easing(c.index, c.existing);
    EXPECT_EQ(e.kind, c.easing.kind) << c.index;
    EXPECT_EQ(e.points, c.easing.points) << c.index;
  }

  // The row keeps its curve numbers in another order than the easing does: 0.25, 0.75, 0.1, 0.9
  // here reads back as 0.25, 0.1, 0.75, 0.9. The fifth value is the easing index and the sixth the
  // tick, which bezier_at must match exactly.
  const std::vector<pj::KeyframeRow> keys{{0.25f, 0.75f, 0.1f, 0.9f, 4, 100, 1, 0}, {0, 0, 0, 0, 0, 130, 2, 0}};
  EXPECT_EQ(w::bezier_at(keys, 100), kept);
  EXPECT_EQ(w::bezier_at(keys, 130), std::nullopt);  // not a bezier segment
  EXPECT_EQ(w::bezier_at(keys, 101), std::nullopt);
}

TEST(EditingRules, TextStyleFromTheInspector) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Opacity is scaled to a byte and rounded, so 0.5 gives 127.5 and then 128. Values outside 0 to
  // 1 are clamped, and not-a-number becomes fully transparent.
  EXPECT_EQ(w::alpha_of(0.5f), 128);
  EXPECT_EQ(w::alpha_of(1.7f), 255);
  EXPECT_EQ(w::alpha_of(-0.2f), 0);
  EXPECT_EQ(w::alpha_of(nan), 0);

  pj::TextStyleRow r;
  r.font = "Serif";
  // These three indices are out of range on purpose; they must come out as Normal, Center and
  // Middle.
  r.text_case = 7;
  r.align_h = 3;
  r.align_v = -1;
  r.fill = {1, 2, 3, 40};
  r.background_on = true;
  r.background_color = {9, 8, 7, 200};
  r.background_opacity = 0.5f;
  // The switch decides, not the width: a stroke that is off yields no stroke at all, whatever its
  // other fields hold.
  r.stroke_on = false;
  r.stroke_width = 99;
  r.shadow_on = true;
  r.shadow_color = {5, 5, 5, 1};
  r.shadow_opacity = nan;
  const vm::TextStyle s = w::text_style_from(r);
  EXPECT_EQ(s.font, "Serif");
  EXPECT_EQ(s.case_, vm::TextCase::Normal);
  EXPECT_EQ(s.align_h, vm::TextAlignH::Center);
  EXPECT_EQ(s.align_v, vm::TextAlignV::Middle);
  EXPECT_EQ(s.fill, (vm::Rgba{1, 2, 3, 40}));  // the fill keeps its own alpha
  ASSERT_TRUE(s.background);
  EXPECT_EQ(s.background->rgba, (vm::Rgba{9, 8, 7, 128}));  // the opacity replaces the alpha
  EXPECT_FALSE(s.stroke);
  ASSERT_TRUE(s.shadow);
  // The stored alpha was 1, so a 0 shows that the opacity replaced it even when that opacity is
  // not a number.
  EXPECT_EQ(s.shadow->rgba[3], 0);

  // The same row with valid indices, so the defaults above cannot hide a mapping that ignores its
  // input.
  r.text_case = 3;
  r.align_h = 0;
  r.align_v = 2;
  const vm::TextStyle t = w::text_style_from(r);
  EXPECT_EQ(t.case_, vm::TextCase::Title);
  EXPECT_EQ(t.align_h, vm::TextAlignH::Left);
  EXPECT_EQ(t.align_v, vm::TextAlignV::Bottom);
}

TEST(EditingRules, EffectIndexNeverTurnsNegativeIntoTheFirst) {
  EXPECT_EQ(w::effect_index(-1), std::nullopt);
  EXPECT_EQ(w::effect_index(-5), std::nullopt);
  EXPECT_EQ(w::effect_index(0), 0u);
  EXPECT_EQ(w::effect_index(3), 3u);
}

TEST(SessionIo, ParseIds) {
  // One leading plus is accepted, a minus or an inner space is not. The largest 64-bit value still
  // parses, and one more gives no id where wrapping round would have given 0.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"12", 12},
      {"+7", 7},
      {"x", {}},
      {"", {}},
      {"+", {}},
      {"-3", {}},
      {"1 2", {}},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", {}},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(w::parse_id(text), id) << text;
}

TEST(SessionIo, EditorViewOfAPrompt) {
  // The last two arguments are the frame rate as a fraction, so tick 45 at 30/1 is 1.5 seconds.
  // The unreadable id is dropped and the others keep their order. A negative point means unset,
  // while 0 is a real point at the start.
  const auto v = w::editor_view({"12", "+7", "x"}, 45, -1, 0, 30, 1);
  EXPECT_EQ(v.selected_clips, (std::vector<std::uint64_t>{12, 7}));
  EXPECT_DOUBLE_EQ(v.playhead_seconds, 1.5);
  EXPECT_FALSE(v.in_point_seconds);
  ASSERT_TRUE(v.out_point_seconds);
  EXPECT_DOUBLE_EQ(*v.out_point_seconds, 0.0);

  // A rate of 0 cannot divide, so times become 0; the in and out points remain set because their
  // ticks are not negative.
  const auto zero = w::editor_view({}, 45, 30, 60, 0, 1);
  EXPECT_EQ(zero.playhead_seconds, 0.0);
  EXPECT_EQ(zero.in_point_seconds, 0.0);
  EXPECT_EQ(zero.out_point_seconds, 0.0);

  // Seconds are ticks * 1001 / 30000 here, so 30000 ticks last exactly 1001 seconds; rounding the
  // rate to 30 would give 1000.
  const auto ntsc = w::editor_view({}, 30000, -5, -1, 30000, 1001);
  EXPECT_DOUBLE_EQ(ntsc.playhead_seconds, 1001.0);
}

TEST(SessionIo, ExportSettings) {
  struct Case {
    int height, rate, quality;
    std::optional<std::uint32_t> h, r;
    std::uint8_t q;
  };
  // A height or rate of 0 or below leaves the target unset. Quality is clamped to 0 to 51, so 60
  // becomes 51 and -5 becomes 0.
  const Case cases[] = {
      {0, 0, 23, {}, {}, 23}, {1080, 30, 60, 1080u, 30u, 51}, {-720, -1, -5, {}, {}, 0}, {2160, 60, 0, 2160u, 60u, 0},
  };
  for (const auto& c : cases) {
    const auto s = w::export_settings("/videos/out.mp4", c.height, c.rate, c.quality);
    EXPECT_EQ(s.path, std::filesystem::path("/videos/out.mp4"));
    EXPECT_EQ(s.target_height, c.h);
    EXPECT_EQ(s.frame_rate, c.r);
    EXPECT_EQ(s.quality, c.q);
  }
}

TEST(InspectorRules, KeyframeSituationAtATick) {
  auto key = [](int tick, int easing = 0) {
    pj::KeyframeRow k;
    k.tick = tick;
    k.easing = easing;
    return k;
  };
  const std::vector<pj::KeyframeRow> keys{key(10), key(20, 2), key(30)};
  struct Case {
    int tick;
    w::KeyframeInfo info;
  };
  // The expected fields are the easing, the next tick, the previous tick, whether there are keys,
  // and whether one sits on this tick. Neighbours are strictly before and after, with -1 for none.
  // At 25 the easing is 0 although the key at 20 has 2, because easing is reported only on a key.
  const Case cases[] = {
      {20, {2, 30, 10, true, true}},
      {5, {0, 10, -1, true, false}},
      {40, {0, -1, 30, true, false}},
      {25, {0, 30, 20, true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(w::keyframe_info(keys, c.tick), c.info) << c.tick;
  EXPECT_EQ(w::keyframe_info({}, 5), (w::KeyframeInfo{0, -1, -1, false, false}));
}
