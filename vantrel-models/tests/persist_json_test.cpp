/*
 * Checks the JSON layer in both directions, from values to text through Writer and from text to
 * typed values through parse and the read functions. Parsing fills a Document whose root is a
 * Value and reports failure in its result, with a message and position. The read functions take a
 * Value and throw ReadError when its kind or range does not fit. The helpers below turn both kinds
 * of failure into strings, so most tests are tables of input and exact message. Float and string
 * tests also parse what was written, to show that nothing is lost on the way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vantrel_models/persist_json.hpp"
#include "vantrel_models/persist_read.hpp"

using namespace vantrel_models::persist;

namespace {

// Expects the parse to fail. EXPECT does not stop the test, so an unexpected success is recorded
// here and the caller's comparison still runs.
std::string parse_error(std::string text) {
  Document d;
  auto r = parse(std::move(text), d);
  EXPECT_FALSE(r.ok);
  return r.error;
}

// The Document is handed back by value, and callers keep it in a variable while they use Values
// taken from its root.
Document parsed(std::string text) {
  Document d;
  auto r = parse(std::move(text), d);
  EXPECT_TRUE(r.ok) << r.error;
  return d;
}

// The reader is a plain function pointer, so the tables can use lambdas without captures. Only
// ReadError is caught; the fallback text makes a reader that wrongly accepts its input show up as
// a mismatch.
std::string read_message(std::string text, void (*read)(const Value&)) {
  Document d = parsed(std::move(text));
  try {
    read(d.root);
  } catch (const ReadError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(FloatText, ShortestRoundTripInFixedLayout) {
  struct Case {
    float value;
    const char* text;
  };
  // Digits are the fewest that read back to the same float. Near 287468 floats are 1/32 apart, so
  // 287468.38 is enough to identify 287468.375. The layout stays fixed up to 1e12 and down to
  // 0.000001; the rows beyond use an exponent, with a plus sign when it is positive. Whole numbers
  // in fixed layout keep ".0", which makes them parse as floats.
  const Case cases[] = {
      {1.0f, "1.0"},
      {250.0f, "250.0"},
      {12.5f, "12.5"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {0.000001f, "0.000001"},
      {16777216.0f, "16777216.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {1.5e-7f, "1.5e-7"},
      {1e-7f, "1e-7"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {287468.375f, "287468.38"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {-2.5f, "-2.5"},
      {123456.0f, "123456.0"},
      {0.25f, "0.25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_float_text(c.value), c.text) << c.text;
    // And the text reads back as the same float.
    Document d = parsed(c.text);
    // The sign is compared separately because -0.0 == 0.0 holds, so the value check would miss a
    // lost minus.
    EXPECT_EQ(std::signbit(read_f32(d.root)), std::signbit(c.value));
    EXPECT_EQ(read_f32(d.root), c.value) << c.text;
  }
}

// JSON has no notation for NaN or the infinities, so null takes their place and the text stays
// parseable.
TEST(Writer, NotFiniteFloatsAreNull) {
  Writer w;
  w.begin_array();
  w.f32(std::numeric_limits<float>::quiet_NaN());
  w.f32(std::numeric_limits<float>::infinity());
  w.f32(-std::numeric_limits<float>::infinity());
  w.end_array();
  EXPECT_EQ(w.text(), "[\n  null,\n  null,\n  null\n]");
}

TEST(Writer, ExactPrettyLayout) {
  // The calls mirror the document: in an object a key comes before its value, and each begin needs
  // its matching end. The nested part shows that comma and indent state return to the outer level,
  // since "name" follows a closed object. Empty containers stay on one line.
  Writer w;
  w.begin_object();
  w.key("id");
  w.uint(7);
  w.key("tick");
  w.begin_object();
  w.key("value");
  w.sint(-96);
  w.key("rate");
  w.begin_array();
  w.sint(24);
  w.begin_array();
  w.end_array();
  w.begin_object();
  w.end_object();
  w.end_array();
  w.end_object();
  w.key("name");
  w.string("");
  w.key("on");
  w.boolean(false);
  w.key("none");
  w.null();
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"id\": 7,\n"
            "  \"tick\": {\n"
            "    \"value\": -96,\n"
            "    \"rate\": [\n"
            "      24,\n"
            "      [],\n"
            "      {}\n"
            "    ]\n"
            "  },\n"
            "  \"name\": \"\",\n"
            "  \"on\": false,\n"
            "  \"none\": null\n"
            "}");
}

TEST(Writer, StringEscapes) {
  Writer w;
  w.string(std::string("q\"b\\t\tc\x01/\x7f\b\f\n\r\xc3\xa9", 16));
  EXPECT_EQ(w.text(), std::string("\"q\\\"b\\\\t\\tc\\u0001/\x7f\\b\\f\\n\\r\xc3\xa9\""));
  // Written strings read back unchanged.
  Document d = parsed(w.text());
  EXPECT_EQ(d.root.as_string(), std::string("q\"b\\t\tc\x01/\x7f\b\f\n\r\xc3\xa9", 16));
}

TEST(Parser, FailuresCarryMessageAndPosition) {
  struct Case {
    std::string text;
    const char* error;
  };
  // Lines and columns count from 1. Most errors point at the offending character, so "[tru]" fails
  // at column 5, where an "e" was due. At the end of input the column is one past the text, as for
  // "-" at column 2. A number out of range points at its start instead.
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  }", "trailing characters at line 3 column 3"},
      {"[1,\n 2,\n ]", "trailing comma at line 3 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 3"},
      {"01", "trailing characters at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 3"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {"1e999", "number out of range at line 1 column 1"},
      {"[\"abc", "EOF while parsing a string at line 1 column 6"},
      {"[1", "EOF while parsing a list at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(Parser, NestingLimit) {
  auto nest = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // The deepest accepted nesting is 127; the 128th bracket is refused where it stands, at column
  // 128.
  parsed(nest(127));
  EXPECT_EQ(parse_error(nest(128)), "recursion limit exceeded at line 1 column 128");
  // Deep input is refused at the limit, not by running out of stack.
  EXPECT_EQ(parse_error(std::string(1000000, '[')).substr(0, 24), "recursion limit exceeded");
}

TEST(Parser, NumbersKeepTheirForm) {
  // Integers keep full 64-bit precision while they fit and fall back to Float one step beyond
  // either limit. A number written with a point or exponent is a Float even when whole.
  Document d = parsed(
      "[0, 18446744073709551615, -9223372036854775808, 18446744073709551616, -9223372036854775809,"
      " -0, 1.0, 2e0, 1e-400, 4.5]");
  const Value& a = d.root;
  EXPECT_EQ(a[0].kind(), Value::Kind::UInt);
  EXPECT_EQ(a[1].as_uint(), UINT64_MAX);
  EXPECT_EQ(a[2].as_negint(), INT64_MIN);
  EXPECT_EQ(a[3].kind(), Value::Kind::Float);
  EXPECT_EQ(a[4].kind(), Value::Kind::Float);
  // An integer cannot hold a negative zero, so "-0" becomes a Float to keep its sign.
  EXPECT_EQ(a[5].kind(), Value::Kind::Float);
  EXPECT_TRUE(std::signbit(a[5].as_double()));
  EXPECT_EQ(a[6].kind(), Value::Kind::Float);
  EXPECT_EQ(a[7].kind(), Value::Kind::Float);
  // Underflow rounds to zero, whereas overflow such as 1e999 is a parse error.
  EXPECT_EQ(a[8].as_double(), 0.0);
  EXPECT_EQ(a[9].as_double(), 4.5);
}

TEST(Parser, ObjectKeysSortedAndLastRepeatWins) {
  Document d = parsed("{\"b\": 1, \"a\": 2, \"b\": 3, \"ab\": 4, \"\\u0061\": 5}");
  std::vector<std::string> keys;
  for (auto m = d.root.members_begin(); m != d.root.members_end(); ++m) keys.emplace_back(m->key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b"}));
  EXPECT_EQ(d.root.find("b")->as_uint(), 3u);
  EXPECT_EQ(d.root.find("a")->as_uint(), 5u);
  EXPECT_EQ(d.root.find("c"), nullptr);
}

TEST(Parser, DocumentsSurviveMoves) {
  // Short texts live inside the string object; values must not point there.
  Document d = parsed("\"ab\"");
  Document moved = std::move(d);
  EXPECT_EQ(moved.root.as_string(), "ab");
}

TEST(Utf8, Validation) {
  EXPECT_TRUE(is_valid_utf8("plain ascii text, long enough for the fast path"));
  // One character each of two, three and four bytes.
  EXPECT_TRUE(is_valid_utf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xff"));
  // The text ends after a lead byte, so the check must not read on for the missing continuation
  // byte.
  EXPECT_FALSE(is_valid_utf8("abc\xc3"));
  EXPECT_FALSE(is_valid_utf8("\xc0\x80"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
}

TEST(Scalars, ReadingMessages) {
  struct Case {
    const char* text;
    void (*read)(const Value&);
    const char* error;
  };
  // "Invalid value" means the right kind but out of range, such as 256 for u8; "invalid type"
  // means another kind, so 2.0 is refused as u64 although it is whole. Short and long arrays have
  // different messages.
  const Case cases[] = {
      {"256", [](const Value& v) { read_u8(v); }, "invalid value: integer `256`, expected u8"},
      {"-1", [](const Value& v) { read_u64(v); }, "invalid value: integer `-1`, expected u64"},
      {"2.0", [](const Value& v) { read_u64(v); }, "invalid type: floating point `2.0`, expected u64"},
      {"2.5", [](const Value& v) { read_i64(v); }, "invalid type: floating point `2.5`, expected i64"},
      {"4294967296", [](const Value& v) { read_u32(v); }, "invalid value: integer `4294967296`, expected u32"},
      {"2147483648", [](const Value& v) { read_i32(v); }, "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", [](const Value& v) { read_i32(v); }, "invalid value: integer `-2147483649`, expected i32"},
      {"9223372036854775808", [](const Value& v) { read_i64(v); },
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"null", [](const Value& v) { read_f32(v); }, "invalid type: null, expected f32"},
      {"\"1\"", [](const Value& v) { read_f32(v); }, "invalid type: string \"1\", expected f32"},
      {"1", [](const Value& v) { read_bool(v); }, "invalid type: integer `1`, expected a boolean"},
      {"true", [](const Value& v) { read_string(v); }, "invalid type: boolean `true`, expected a string"},
      {"{}", [](const Value& v) { read_seq(v); }, "invalid type: map, expected a sequence"},
      {"[1,2]", [](const Value& v) { read_rgb(v); }, "invalid length 2, expected an array of length 3"},
      {"[1,2,3,4]", [](const Value& v) { read_rgb(v); }, "invalid length 4, expected fewer elements in array"},
      {"{}", [](const Value& v) { read_rgb(v); }, "invalid type: map, expected an array of length 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message(c.text, c.read), c.error) << c.text;
}

TEST(Scalars, FloatConversion) {
  Document d = parsed("[2, -3, 1e39, -1e39, 3.4028235e38, 0.1]");
  // Integers are accepted where a float is wanted.
  EXPECT_EQ(read_f32(d.root[0]), 2.0f);
  EXPECT_EQ(read_f32(d.root[1]), -3.0f);
  // 1e39 fits a double, so the parser takes it, and narrowing to float then gives an infinity of
  // the same sign, not an error.
  EXPECT_EQ(read_f32(d.root[2]), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_f32(d.root[3]), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_f32(d.root[4]), std::numeric_limits<float>::max());
  EXPECT_EQ(read_f32(d.root[5]), 0.1f);
}

namespace {
// The order matters: read_unit_enum returns the position of the name in its table, so "Ellipse"
// gives 1.
constexpr std::string_view kShapeNames[] = {"Rectangle", "Ellipse"};
constexpr std::string_view kKindNames[] = {"Video", "Audio", "Text"};
// These wrappers drop the returned index so that the readers fit the function pointer type used by
// the tables.
void read_shape(const Value& v) { read_unit_enum(v, kShapeNames); }
void read_kind(const Value& v) { read_unit_enum(v, kKindNames); }
}  // namespace

TEST(Enumerations, ReadingFormsAndMessages) {
  // A variant may be written as a bare string or as a map with that one key and a null value; both
  // give the same index.
  Document d = parsed("[\"Ellipse\", {\"Ellipse\": null}]");
  EXPECT_EQ(read_unit_enum(d.root[0], kShapeNames), 1u);
  EXPECT_EQ(read_unit_enum(d.root[1], kShapeNames), 1u);
  struct Case {
    const char* text;
    void (*read)(const Value&);
    const char* error;
  };
  // Names match by case. The hint reads "A or B" for two names and "one of" for three. A map must
  // hold a single key, and a value other than null, even an empty map, is refused.
  const Case cases[] = {
      {"\"Triangle\"", read_shape, "unknown variant `Triangle`, expected `Rectangle` or `Ellipse`"},
      {"\"video\"", read_kind, "unknown variant `video`, expected one of `Video`, `Audio`, `Text`"},
      {"{\"Ellipse\": {}}", read_shape, "invalid type: map, expected unit"},
      {"{}", read_shape, "invalid value: map, expected map with a single key"},
      {"{\"Left\": null, \"Right\": null}", read_shape, "invalid value: map, expected map with a single key"},
      {"0", read_shape, "invalid type: integer `0`, expected string or map"},
      {"null", read_shape, "invalid type: null, expected string or map"},
      {"true", read_shape, "invalid type: boolean `true`, expected string or map"},
      {"[\"Video\"]", read_kind, "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_message(c.text, c.read), c.error) << c.text;
}

TEST(Parser, UnicodeEscapesBecomeUtf8) {
  Document d = parsed("[\"\\u00e9\", \"\\ud83d\\ude00\", \"\\u0000x\", \"\xf0\x9f\x98\x80\", \"\\/\"]");
  EXPECT_EQ(d.root[0].as_string(), "\xc3\xa9");
  EXPECT_EQ(d.root[1].as_string(), "\xf0\x9f\x98\x80");
  // The explicit length is needed because the string starts with a zero byte, where a plain
  // literal would end.
  EXPECT_EQ(d.root[2].as_string(), std::string("\0x", 2));
  EXPECT_EQ(d.root[3].as_string(), "\xf0\x9f\x98\x80");
  EXPECT_EQ(d.root[4].as_string(), "/");
  EXPECT_EQ(parse_error("\"\\udc00\""), "lone trailing surrogate in hex escape at line 1 column 3");
  EXPECT_EQ(parse_error("\"\\ud800\\u0041\""), "lone leading surrogate in hex escape at line 1 column 3");
  EXPECT_EQ(parse_error("\"\\u12g4\""), "invalid escape at line 1 column 6");
}
