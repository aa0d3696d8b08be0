/*
 * Checks the number rules behind a text style panel, then the trip of a whole style through the
 * program. The first group calls pure functions with tables of inputs: values are clamped to a
 * range, while input that is not a finite number is either refused with nullopt or falls back to a
 * known size. The second group sends a row through text_style_from into a clip and reads it back
 * with clip_row. The tests share no state beyond the two constants, so they can run in any order.
 */
#include "vantrel_ui/text_style/text_style.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace ts = vantrel_ui::text_style;

namespace {

// Both are needed because they fail differently: infinity compares normally and a clamp would turn
// it into a limit, while NaN makes ordered comparisons false and can slip through one.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TextStyleFontSize, StepsStayInsideTheRange) {
  struct Case {
    double size;
    int direction;
    double expected;
  };
  const Case cases[] = {
      {48, +1, 49}, {48, -1, 47}, {240, +1, 240}, {8, -1, 8},
      {8.5, -1, 8},  // 7.5 is clamped, not kept
      {300, -1, 239},  // a size outside the range is first brought into it
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ts::step_font_size(c.size, c.direction), c.expected) << c.size << " " << c.direction;
  }
}

TEST(TextStyleFontSize, PressAndDragMapToTheRange) {
  // A press maps the full width, a drag the thumb's travel (width - 14).
  EXPECT_DOUBLE_EQ(ts::font_size_at(100, 200), 124);
  // The position is linear over the 232 points from 8 to 240: x 100 of 200 gives 8 + 0.5 x 232 =
  // 124. Positions outside the width stop at the ends, and a zero width or NaN gives the minimum.
  EXPECT_DOUBLE_EQ(ts::font_size_at(0, 200), 8);
  EXPECT_DOUBLE_EQ(ts::font_size_at(500, 200), 240);
  EXPECT_DOUBLE_EQ(ts::font_size_at(-5, 200), 8);
  EXPECT_DOUBLE_EQ(ts::font_size_at(10, 0), 8);
  EXPECT_DOUBLE_EQ(ts::font_size_at(kNaN, 200), 8);

  // A drag adds to the size it started from: 186 px is the full travel of a 200 px track, so 8 +
  // 232 = 240, and -93 px is half of it, so 124 - 116 = 8.
  EXPECT_DOUBLE_EQ(ts::font_size_dragged(8, 186, 200), 240);
  EXPECT_DOUBLE_EQ(ts::font_size_dragged(8, 400, 200), 240);
  EXPECT_DOUBLE_EQ(ts::font_size_dragged(124, -93, 200), 8);
  EXPECT_DOUBLE_EQ(ts::font_size_dragged(100, 50, 14), 100);  // no travel
  // An infinite distance leaves the starting size alone, unlike the press, where NaN falls back to
  // 8.
  EXPECT_DOUBLE_EQ(ts::font_size_dragged(100, kInf, 200), 100);

  // The thumb's left edge runs from 0 to width - 14, the inverse of the drag. Size 500 is limited
  // to 240 first, and a track narrower than the thumb keeps it at 0 instead of going negative.
  EXPECT_DOUBLE_EQ(ts::font_size_thumb_x(8, 200), 0);
  EXPECT_DOUBLE_EQ(ts::font_size_thumb_x(240, 200), 186);
  EXPECT_DOUBLE_EQ(ts::font_size_thumb_x(500, 200), 186);
  EXPECT_DOUBLE_EQ(ts::font_size_thumb_x(124, 10), 0);
}

TEST(TextStyleFontSize, TypedSizesAreCheckedAndClamped) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // A number outside the range is still accepted and clamped, but text that is not wholly a plain
  // decimal is refused. Surrounding blanks are allowed, inner ones are not. The forms inf, nan and
  // 0x20 need their own rows because strtod would parse them.
  const Case cases[] = {
      {"36", 36}, {"12.6", 12.6}, {"1", 8}, {"1000", 240}, {"-4", 8},
      {"", std::nullopt}, {"abc", std::nullopt}, {"48px", std::nullopt}, {" 48 ", 48},
      {"4 8", std::nullopt}, {"12,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x20", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ts::typed_font_size(c.text), c.expected) << c.text;
}

TEST(TextStyleCase, OptionsSwitchOnAndBack) {
  struct Case {
    int current, option, expected;
  };
  // Choosing the active option returns to 0, and choosing another replaces it directly. A current
  // value outside the options, such as 7, is simply replaced.
  const Case cases[] = {
      {0, 1, 1}, {1, 1, 0}, {1, 2, 2}, {2, 2, 0}, {0, 3, 3}, {3, 1, 1}, {7, 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ts::toggled_case(c.current, c.option), c.expected) << c.current << " " << c.option;
  }
}

TEST(TextStyleSpacing, FieldsStoreFiniteValuesInRange) {
  // Line spacing is typed in percent and stored as a factor: 5 becomes 0.05 and is raised to the
  // lower limit 0.1. The comparisons are exact, so 120 must give the very float 1.2f.
  EXPECT_EQ(ts::line_spacing_from_field(5), 0.1f);
  EXPECT_EQ(ts::line_spacing_from_field(150), 1.5f);
  EXPECT_EQ(ts::line_spacing_from_field(120), 1.2f);
  EXPECT_EQ(ts::line_spacing_from_field(1e9), 10.0f);
  EXPECT_EQ(ts::line_spacing_from_field(kNaN), std::nullopt);
  // Letter spacing is stored as typed, without the division by 100, and may be negative. Minus
  // infinity is refused rather than clamped.
  EXPECT_EQ(ts::letter_spacing_from_field(-2), -2.0f);
  EXPECT_EQ(ts::letter_spacing_from_field(1e6), 500.0f);
  EXPECT_EQ(ts::letter_spacing_from_field(-kInf), std::nullopt);
}

TEST(TextStyleSections, SliderRowsMapBetweenStoredAndShown) {
  using SV = ts::SectionValue;
  struct Case {
    SV which;
    double typed;
    std::optional<float> stored;
  };
  // Opacity, radius and blur are typed in percent and stored as fractions, so 25 becomes 0.25;
  // stroke width and shadow distance keep their number. Clamping applies to finite input only.
  const Case cases[] = {
      {SV::StrokeWidth, 12, 12.0f},
      {SV::StrokeWidth, 55, 40.0f},  // past the track: limited to the range
      {SV::StrokeWidth, -3, 0.0f},
      {SV::BackgroundOpacity, 150, 1.0f},
      {SV::BackgroundOpacity, -20, 0.0f},
      {SV::BackgroundOpacity, 50, 0.5f},
      {SV::BackgroundRadius, 25, 0.25f},
      {SV::ShadowOpacity, 90, 0.9f},
      {SV::ShadowBlur, 15, 0.15f},
      {SV::ShadowDistance, 80, 50.0f},
      {SV::ShadowDistance, kNaN, std::nullopt},
      {SV::ShadowOpacity, kInf, std::nullopt},
      {SV::StrokeWidth, -kInf, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ts::stored_section_value(c.which, c.typed), c.stored)
        << ts::section_slider(c.which).field << " " << c.typed;
  }
  EXPECT_DOUBLE_EQ(ts::shown_section_value(SV::BackgroundOpacity, 0.5), 50);
  EXPECT_DOUBLE_EQ(ts::shown_section_value(SV::StrokeWidth, 2.5), 2.5);
}

TEST(TextStyleSections, DefaultsAreTheStartingValuesOfASwitchedOnSection) {
  // A section switched on starts from the values the program fills in; the
  // caption's double click must commit the same values.
  using SV = ts::SectionValue;
  struct Case {
    SV which;
    const char* field;
    float start;
  };
  const Case cases[] = {
      {SV::StrokeWidth, "stroke_width", 6.0f},
      {SV::BackgroundOpacity, "background_opacity", 1.0f},
      {SV::BackgroundRadius, "background_radius", 0.0f},
      {SV::ShadowOpacity, "shadow_opacity", 230.0f / 255.0f},
      {SV::ShadowBlur, "shadow_blur", 0.15f},
      {SV::ShadowDistance, "shadow_distance", 5.0f},
  };
  for (const auto& c : cases) {
    const auto& s = ts::section_slider(c.which);
    EXPECT_EQ(ts::section_value_named(c.field), c.which) << c.field;
    // default_value is in shown units, so it must pass through the same conversion as a typed
    // value before it can be compared with the stored start.
    const auto stored = ts::stored_section_value(c.which, s.default_value);
    ASSERT_TRUE(stored.has_value());
    // The shadow's 230/255 shows as 90 %; everything else matches exactly.
    EXPECT_NEAR(*stored, c.start, 0.01f) << c.field;
    // The reverse direction is compared after rounding: 230/255 shows as about 90.2, which must
    // read as the default 90.
    EXPECT_EQ(std::lround(ts::shown_section_value(c.which, c.start)), std::lround(s.default_value)) << c.field;
  }
  EXPECT_EQ(ts::section_value_named("size"), std::nullopt);
}

TEST(TextStylePresets, TwentyFourDistinctOpaqueColours) {
  // The set drops repeats, so a colour listed twice in the grid would lower the count.
  std::set<std::uint32_t> seen;
  for (const auto& row : ts::preset_colours()) {
    for (std::uint32_t c : row) {
      // The top byte is the alpha, which must be full.
      EXPECT_EQ(c >> 24, 0xFFu) << std::hex << c;
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen.size(), 24u);
  EXPECT_EQ(ts::preset_colours()[0][0], 0xFFFFFFFFu);
  EXPECT_EQ(ts::preset_colours()[2][7], 0xFFF5F5F5u);
}

}  // namespace

// ---- The style's trip through the program: what the inspector sends comes
// back in the clip row unchanged, so an edit that starts from the row keeps
// what it did not touch.
#include "vantrel_ui/projection/session_rows.hpp"
#include "vantrel_ui/handler_rules/editing.hpp"

namespace {

namespace vm = vantrel_models;
namespace pj = vantrel_ui::projection;

// Sends a row through the model and back: text_style_from builds the model's style, a generated
// clip carries it, and clip_row projects it again. The project needs only a frame rate here.
pj::TextStyleRow round_trip(const pj::TextStyleRow& sent) {
  vm::Generator::Text text;
  text.content = "Title";
  text.style = vantrel_ui::handler_rules::text_style_from(sent);
  vm::Clip clip;
  clip.id = vm::ClipId{1};
  clip.content = vm::ClipSource::Generated{vm::Generator{std::move(text)}};
  clip.timeline = vm::TimeRange{vm::RationalTime{0, {30, 1}}, vm::RationalTime{30, {30, 1}}};
  vm::Project p;
  p.timeline.frame_rate = {30, 1};
  return pj::clip_row(clip, p, pj::GeneratorSizes{}).text_style;
}

TEST(TextStyleRoundTrip, TranslucentStrokeKeepsItsAlphaThroughUnrelatedEdits) {
  pj::TextStyleRow sent;
  sent.stroke_on = true;
  sent.stroke_color = {200, 10, 10, 128};
  sent.stroke_width = 9;
  pj::TextStyleRow row = round_trip(sent);
  // Compares whole rows, so a changed default elsewhere in the row shows up too.
  EXPECT_EQ(row, sent);
  // An unrelated edit (bold) starts from the row and sends it back.
  row.bold = true;
  const pj::TextStyleRow again = round_trip(row);
  EXPECT_EQ(again.stroke_color, (pj::Colour{200, 10, 10, 128}));
  EXPECT_TRUE(again.bold);
}

TEST(TextStyleRoundTrip, SwitchedOffSectionsComeBackWithTheirStartingValues) {
  pj::TextStyleRow sent;
  sent.background_on = false;
  sent.background_opacity = 0.3f;
  sent.shadow_on = false;
  sent.shadow_distance = 30;
  const pj::TextStyleRow row = round_trip(sent);
  // The 0.3 and 30 sent above are lost while their sections are off; the row equals a fresh one.
  EXPECT_EQ(row, pj::TextStyleRow{});
  // Switched on, the background's alpha comes from its opacity, not its colour.
  sent.background_on = true;
  sent.background_color = {1, 2, 3, 7};
  sent.background_opacity = 0.5f;
  const pj::TextStyleRow on = round_trip(sent);
  EXPECT_EQ(on.background_color, (pj::Colour{1, 2, 3, 255}));
  // One 8-bit step of tolerance: 0.5 x 255 is 127.5, which no whole alpha can hold.
  EXPECT_NEAR(on.background_opacity, 0.5f, 1.0f / 255.0f);
}

}  // namespace
