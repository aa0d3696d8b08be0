// Value readers and the enumerations' two JSON forms.
#include "json_util.hpp"

namespace {
using namespace vantrel_ai::wire;
using wire_test::json;

// A number must be written as an integer to be read as an id. 3.0 is refused though it is whole,
// 1e2 is reported as 100.0, and a number in quotes is not converted.
TEST(Values, IdsAndIndexes) {
  EXPECT_EQ(u64_from_json_value(json("0")).value(), 0u);
  EXPECT_EQ(u32_from_json_value(json("4294967295")).value(), 4294967295u);
  // A null u64 marks a text that the 64-bit reader accepts and the 32-bit one refuses: 4294967296
  // is one more than the largest u32.
  struct Bad {
    const char* text;
    const char* u64;
    const char* u32;
  };
  for (const auto& b : {
           Bad{"-1", "invalid value: integer `-1`, expected u64", "invalid value: integer `-1`, expected u32"},
           Bad{"4294967296", nullptr, "invalid value: integer `4294967296`, expected u32"},
           Bad{"3.0", "invalid type: floating point `3.0`, expected u64",
               "invalid type: floating point `3.0`, expected u32"},
           Bad{"1e2", "invalid type: floating point `100.0`, expected u64",
               "invalid type: floating point `100.0`, expected u32"},
           Bad{"\"3\"", "invalid type: string \"3\", expected u64", "invalid type: string \"3\", expected u32"},
           Bad{"false", "invalid type: boolean `false`, expected u64",
               "invalid type: boolean `false`, expected u32"},
       }) {
    auto a = u64_from_json_value(json(b.text));
    if (b.u64) {
      ASSERT_FALSE(a.ok()) << b.text;
      EXPECT_EQ(a.error().message, b.u64);
    } else {
      EXPECT_TRUE(a.ok()) << b.text;
    }
    // Every text in the table fails here, so u32 needs no null form.
    auto c = u32_from_json_value(json(b.text));
    ASSERT_FALSE(c.ok()) << b.text;
    EXPECT_EQ(c.error().message, b.u32);
  }
  EXPECT_EQ(string_from_json_value(json("\"a\\nb\"")).value(), "a\nb");
  EXPECT_EQ(string_from_json_value(json("[1]")).error().message, "invalid type: sequence, expected a string");
}

struct EnumCase {
  const char* text;
  const char* message;  // nullptr: reads as audio
};

// gtest finds this by argument lookup and prints the JSON text for a failing case; without it the
// struct would be shown as raw bytes.
void PrintTo(const EnumCase& c, std::ostream* os) { *os << c.text; }

class TrackKindForms : public ::testing::TestWithParam<EnumCase> {};

// A variant can be a bare string or a map with one key whose value is null. Both forms must give
// the same value.
TEST_P(TrackKindForms, ReadOrFail) {
  auto read = WireTrackKind::deserialize(json(GetParam().text));
  if (!GetParam().message) {
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, WireTrackKind::audio);
  } else {
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, GetParam().message);
  }
}

// Names match exactly, so a capital or a leading space makes an unknown variant. A map is refused
// with no key or with two, even when both keys are valid names, and its one value must be null: 1
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackKindForms,
    ::testing::Values(
        EnumCase{"\"audio\"", nullptr}, EnumCase{R"({"audio": null})", nullptr},
        EnumCase{"\"Audio\"", "unknown variant `Audio`, expected one of `video`, `audio`, `text`, `sticker`"},
        EnumCase{"\" audio\"", "unknown variant ` audio`, expected one of `video`, `audio`, `text`, `sticker`"},
        EnumCase{"{}", "invalid value: map, expected map with a single key"},
        EnumCase{R"({"audio": null, "video": null})", "invalid value: map, expected map with a single key"},
        EnumCase{R"({"audio": 1})", "invalid type: integer `1`, expected unit"},
        EnumCase{R"({"Audio": null})",
                 "unknown variant `Audio`, expected one of `video`, `audio`, `text`, `sticker`"},
        EnumCase{"3", "invalid type: integer `3`, expected string or map"},
        EnumCase{"null", "invalid type: null, expected string or map"}));

// variant_from_name takes the bare spelling, deserialize the JSON value, and spelling() goes back
// to text. The list in an error depends on its length: two names are joined by "or", while the
// four track kinds above follow "one of".
TEST(Enums, SpellingsInOrderAndTheirMessages) {
  EXPECT_EQ(WireCanvasAspect::variant_from_name("16:9").value(), WireCanvasAspect::wide_16_9);
  EXPECT_EQ(WireCanvasAspect::variant_from_name("1:1").value(), WireCanvasAspect::square_1_1);
  EXPECT_EQ(WireCanvasAspect(WireCanvasAspect::auto_).spelling(), "auto");
  EXPECT_EQ(WireCanvasAspect(WireCanvasAspect::cinema_21_9).spelling(), "21:9");
  EXPECT_EQ(WireMarkerColor(WireMarkerColor::green).spelling(), "green");
  EXPECT_EQ(WireEasing::deserialize(json("\"ease_in_out\"")).value(), WireEasing::ease_in_out);
  EXPECT_EQ(WireEasing::deserialize(json("1")).error().message, "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(WireShape::variant_from_name("circle").error().message,
            "unknown variant `circle`, expected `rectangle` or `ellipse`");
  EXPECT_EQ(WireClipParam::deserialize(json(R"({"volume": null})")).value(), WireClipParam::volume);
}

}  // namespace
