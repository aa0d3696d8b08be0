// Reading the generator union from its tagged object and array forms.
#include "json_util.hpp"

#include <cmath>

namespace {
using namespace vantrel_ai::wire;
using wire_test::json;

// One JSON text and what reading it must give: a value, or the exact error. Cases that succeed
// leave message empty, and it is not looked at.
struct GenCase {
  const char* text;
  std::optional<WireGenerator> expected;  // empty: fails with `message`
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GenCase. A failing case is then shown by its JSON text instead of its raw bytes.
void PrintTo(const GenCase& c, std::ostream* os) { *os << c.text; }

class Generator : public ::testing::TestWithParam<GenCase> {};

// The error text is compared whole, not by a part of it, so any change in the reader's wording has
// to be repeated in the table.
TEST_P(Generator, ReadsOrFailsWithTheExactText) {
  const auto& c = GetParam();
  auto read = WireGenerator::deserialize(json(c.text));
  if (c.expected) {
    // Must stop the test on failure, since the next line reads the value.
    ASSERT_TRUE(read.ok()) << read.error().message;
    // A mismatch reports only that the comparison was false; the case's JSON printed with it tells
    // which one it was.
    EXPECT_TRUE(*read == *c.expected);
  } else {
    ASSERT_FALSE(read.ok()) << "read without error";
    EXPECT_EQ(read.error().message, c.message);
  }
}

// Empty content is a valid value, distinct from a missing field, which is an error.
WireGenerator text(std::string s) { return {WireGenerator::Text{std::move(s)}}; }
// Four whole numbers from 0 to 255. A float is refused even when its value is whole: 255.0 and
// 2.55e2 both fail and are both reported as 255.0. A wrong element is reported before a wrong
// length, so [0, "x", 0] complains about "x" and not about having three elements.
WireGenerator solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {WireGenerator::Solid{{r, g, b, a}}};
}
// The colour is fixed, so a shape case that succeeds has to carry [255, 0, 0, 255] in its JSON. A
// size left out or given as null is expected as empty, not as zero. A given size must be greater
// than 0 and at most 65536, with 65536 itself accepted; 1e39 does not fit a float and is reported
// as inf.
WireGenerator shape(WireShape s, std::optional<float> w = {}, std::optional<float> h = {}) {
  return {WireGenerator::Shape{s, {255, 0, 0, 255}, w, h}};
}

// In the object form the order of keys does not matter and keys foreign to the variant are
// ignored, even with wrong values. The tag is judged first: "circle" with a bad rgba complains
// about the tag. In the array form the tag comes first and lengths count what follows it, so
// ["text"] has length 0 and ["shape", "ellipse"] length 1. Width and height may be left off the
// end, but a shape without rgba fails. A shape name may also be a map with a single key whose
// value is null or {}.
INSTANTIATE_TEST_SUITE_P(
    Cases, Generator,
    ::testing::Values(
        GenCase{R"({"type": "text", "content": "Hello"})", text("Hello"), ""},
        GenCase{R"({"content": "Hello", "type": "text"})", text("Hello"), ""},
        GenCase{R"({"type": "text", "content": ""})", text(""), ""},
        GenCase{R"({"type": "text", "content": "a", "rgba": "wrong", "shape": 5, "x": null})", text("a"), ""},
        GenCase{R"({"Type": "text", "content": "a"})", {}, "missing field `type`"},
        GenCase{R"({"type": "Text", "content": "a"})", {},
                "unknown variant `Text`, expected one of `text`, `solid`, `shape`"},
        GenCase{R"({"type": "circle", "rgba": "red"})", {},
                "unknown variant `circle`, expected one of `text`, `solid`, `shape`"},
        GenCase{R"({"type": 1})", {}, "invalid type: integer `1`, expected variant identifier"},
        GenCase{R"({"type": "text"})", {}, "missing field `content`"},
        GenCase{R"({"type": "text", "content": 5})", {}, "invalid type: integer `5`, expected a string"},
        GenCase{R"({"type": "solid", "rgba": [0, 0, 0, 255]})", solid(0, 0, 0, 255), ""},
        GenCase{R"({"type": "solid"})", {}, "missing field `rgba`"},
        GenCase{R"({"type": "solid", "rgba": [0, 0, 0, 255.0]})", {},
                "invalid type: floating point `255.0`, expected u8"},
        GenCase{R"({"type": "solid", "rgba": [0, 0, 0, 2.55e2]})", {},
                "invalid type: floating point `255.0`, expected u8"},
        GenCase{R"({"type": "solid", "rgba": [0, 0, 0, 256]})", {}, "invalid value: integer `256`, expected u8"},
        GenCase{R"({"type": "solid", "rgba": [0, 0, -3, 1]})", {}, "invalid value: integer `-3`, expected u8"},
        GenCase{R"({"type": "solid", "rgba": [0, 0, 0, 0, 0]})", {},
                "invalid length 5, expected 4 elements in sequence"},
        GenCase{R"({"type": "solid", "rgba": [0, 0, 0]})", {}, "invalid length 3, expected an array of length 4"},
        GenCase{R"({"type": "solid", "rgba": [0, "x", 0]})", {}, "invalid type: string \"x\", expected u8"},
        GenCase{R"({"type": "solid", "rgba": "red"})", {},
                "invalid type: string \"red\", expected an array of length 4"},
        GenCase{R"({"type": "shape", "shape": "star", "rgba": [1, 2, 3]})", {},
                "invalid length 3, expected an array of length 4"},
        GenCase{R"({"type": "shape"})", {}, "missing field `shape`"},
        GenCase{R"({"type": "shape", "shape": "ellipse"})", {}, "missing field `rgba`"},
        GenCase{R"({"type": "shape", "shape": "star", "rgba": [255, 0, 0, 255]})", {},
                "unknown variant `star`, expected `rectangle` or `ellipse`"},
        GenCase{R"({"type": "shape", "shape": {"ellipse": null}, "rgba": [255, 0, 0, 255]})",
                shape(WireShape::ellipse), ""},
        GenCase{R"({"type": "shape", "shape": {"ellipse": {}}, "rgba": [255, 0, 0, 255]})",
                shape(WireShape::ellipse), ""},
        GenCase{R"({"type": "shape", "shape": {"ellipse": 1}, "rgba": [255, 0, 0, 255]})", {},
                "invalid type: integer `1`, expected unit"},
        GenCase{R"({"type": "shape", "shape": {}, "rgba": [255, 0, 0, 255]})", {},
                "invalid value: map, expected map with a single key"},
        GenCase{R"({"type": "shape", "shape": {"ellipse": null, "rectangle": null}, "rgba": [255, 0, 0, 255]})",
                {}, "invalid value: map, expected map with a single key"},
        GenCase{R"({"type": "shape", "shape": 2, "rgba": [255, 0, 0, 255]})", {},
                "invalid type: integer `2`, expected string or map"},
        GenCase{R"({"type": "shape", "shape": "rectangle", "rgba": [255, 0, 0, 255], "width": null, "height": 50})",
                shape(WireShape::rectangle, {}, 50.0f), ""},
        GenCase{R"({"type": "shape", "shape": "rectangle", "rgba": [255, 0, 0, 255], "width": "wide"})", {},
                "invalid type: string \"wide\", expected f32"},
        GenCase{R"(["solid", [1, 2, 3, 4]])", solid(1, 2, 3, 4), ""},
        GenCase{R"(["shape", "ellipse", [255, 0, 0, 255], 300])", shape(WireShape::ellipse, 300.0f), ""},
        GenCase{R"(["shape", "ellipse", [255, 0, 0, 255], null, 20.5])",
                shape(WireShape::ellipse, {}, 20.5f), ""},
        GenCase{R"(["text"])", {}, "invalid length 0, expected struct variant WireGenerator::Text with 1 element"},
        GenCase{R"(["solid"])", {}, "invalid length 0, expected struct variant WireGenerator::Solid with 1 element"},
        GenCase{R"(["shape", "ellipse"])", {},
                "invalid length 1, expected struct variant WireGenerator::Shape with 4 elements"},
        GenCase{R"(["text", "a", "b"])", {}, "invalid length 2, expected 1 element in sequence"},
        GenCase{R"(["shape", "ellipse", [255, 0, 0, 255], 1, 2, 3])", {},
                "invalid length 5, expected 4 elements in sequence"},
        GenCase{"[]", {}, "missing field `type`"},
        GenCase{R"([5, "a"])", {}, "invalid type: integer `5`, expected variant identifier"},
        GenCase{R"("text")", {}, "invalid type: string \"text\", expected internally tagged enum WireGenerator"},
        GenCase{"null", {}, "invalid type: null, expected internally tagged enum WireGenerator"},
        // Sizes that cannot be drawn or saved are refused, naming the field.
        GenCase{R"({"type": "shape", "shape": "rectangle", "rgba": [255, 0, 0, 255], "width": 0})", {},
                "invalid value: floating point `0.0`, expected `width` greater than 0 and at most 65536"},
        GenCase{R"({"type": "shape", "shape": "rectangle", "rgba": [255, 0, 0, 255], "height": -5})", {},
                "invalid value: floating point `-5.0`, expected `height` greater than 0 and at most 65536"},
        GenCase{R"({"type": "shape", "shape": "rectangle", "rgba": [255, 0, 0, 255], "width": 1e39})", {},
                "invalid value: floating point `inf`, expected `width` greater than 0 and at most 65536"},
        GenCase{R"(["shape", "ellipse", [255, 0, 0, 255], 10, 70000])", {},
                "invalid value: floating point `70000.0`, expected `height` greater than 0 and at most 65536"},
        GenCase{R"(["shape", "ellipse", [255, 0, 0, 255], 65536, 0.5])",
                shape(WireShape::ellipse, 65536.0f, 0.5f), ""}));

// Registered as a plain suite beside the table, whose tests run under the name Cases/Generator.
TEST(Generator, TextContentHasAGenerousLimit) {
  // The letter 'a' takes one byte and needs no JSON escape, so the content has exactly as many
  // bytes as the string. At the limit it must still be read.
  const std::string at_limit(kMaxTextContentBytes, 'a');
  auto ok = WireGenerator::deserialize(json(R"({"type": "text", "content": ")" + at_limit + "\"}"));
  ASSERT_TRUE(ok.ok()) << ok.error().message;

  const std::string over(kMaxTextContentBytes + 1, 'a');
  // Both forms are tried with one byte too many, so the limit cannot hold for the object form
  // alone.
  for (const std::string& text : {R"({"type": "text", "content": ")" + over + "\"}", R"(["text", ")" + over + "\"]"}) {
    auto read = WireGenerator::deserialize(json(text));
    ASSERT_FALSE(read.ok());
    // The numbers are written out while the strings are built from kMaxTextContentBytes: 65536 + 1
    // = 65537. Changing the constant means changing this text as well.
    EXPECT_EQ(read.error().message, "invalid length 65537, expected `content` of at most 65536 bytes");
  }
}

}  // namespace
