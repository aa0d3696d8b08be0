// The JSON forms of clips, generated content, the timeline and media sources:
// what is left out, what a reader puts in for a missing key, and the messages.

#include <cmath>

#include "json_test_util.hpp"
#include "project_fixture.hpp"
#include "vantrel_models/clip_json.hpp"
#include "vantrel_models/generator_json.hpp"
#include "vantrel_models/schema_json.hpp"
#include "vantrel_models/time_json.hpp"
#include "vantrel_models/timeline_json.hpp"

using namespace vantrel_models;
using namespace json_test;

namespace {

// The same range as fixture::range(0, 10), with the rates in array form, so parsed clips can be
// compared with built ones.
const char* kRange = "{\"start\": [0, [30, 1]], \"duration\": [10, [30, 1]]}";

// Makes a clip with just the required keys and puts extra before the closing brace. A non-empty
// extra must therefore begin with a comma.
std::string clip_text(const std::string& extra) {
  return std::string("{\"id\": 1, \"content\": {\"Generated\": \"Sticker\"}, \"timeline\": ") + kRange + extra + "}";
}

// Parses the text and returns the names of its top-level keys; nested keys are not visited. The
// names are copied into strings because the document is destroyed on return. EXPECT is used since
// ASSERT works only in functions that return void.
std::vector<std::string> keys_of(const std::string& object_text) {
  persist::Document d;
  EXPECT_TRUE(persist::parse(object_text, d).ok);
  std::vector<std::string> keys;
  for (auto m = d.root.members_begin(); m != d.root.members_end(); ++m) keys.emplace_back(m->key);
  return keys;
}

}  // namespace

TEST(TimeJson, FormsAndMessages) {
  // Records are written in object form, with numerator and denominator spelled out, while the
  // reader also takes the shorter array form used in most inputs here.
  EXPECT_EQ(to_text(fixture::range(90, 45)),
            "{\n  \"start\": {\n    \"value\": 90,\n    \"rate\": {\n      \"num\": 30,\n      \"den\": 1\n    }\n  },\n"
            "  \"duration\": {\n    \"value\": 45,\n    \"rate\": {\n      \"num\": 30,\n      \"den\": 1\n    }\n  }\n}");
  // Reading does not judge the numbers: a zero or negative denominator and the extreme 64-bit
  // values come back unchanged.
  expect_round_trip(TimeRange{{INT64_MIN, {INT32_MIN, -1}}, {INT64_MAX, {0, INT32_MAX}}});
  EXPECT_EQ(from_text<Rational>("[30, 1]"), (Rational{30, 1}));
  // Keys may come in any order, and an unknown key is skipped whatever its value.
  EXPECT_EQ(from_text<Rational>("{\"den\": 1, \"num\": 30, \"x\": []}"), (Rational{30, 1}));
  EXPECT_EQ(read_error<Rational>("{\"num\": 30}"), "missing field `den`");
  // Too few and too many elements give different messages. The short form names the record and its
  // full element count, the long form states just the length found.
  EXPECT_EQ(read_error<Rational>("[30]"), "invalid length 1, expected struct Rational with 2 elements");
  EXPECT_EQ(read_error<Rational>("[30, 1, 1]"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(read_error<Rational>("\"30/1\""), "invalid type: string \"30/1\", expected struct Rational");
  // This is one more than the largest signed 64-bit value. It must be refused, not wrapped to a
  // negative number.
  EXPECT_EQ(read_error<RationalTime>("{\"value\": 9223372036854775808, \"rate\": [1, 1]}"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(read_error<RationalTime>("[]"), "invalid length 0, expected struct RationalTime with 2 elements");
  EXPECT_EQ(read_error<TimeRange>("null"), "invalid type: null, expected struct TimeRange");
}

TEST(ClipJson, DefaultClipWritesOnlyItsRequiredKeys) {
  Clip c = fixture::generated_clip(1, Generator::Sticker{}, 0, 10);
  std::string text = to_text(c);
  // The link and the transform are written even when they hold nothing special, the link as null
  // and the transform without its default members. The remaining defaults are left out.
  EXPECT_EQ(keys_of(text), (std::vector<std::string>{"content", "id", "link", "timeline", "transform"}));
  EXPECT_NE(text.find("\"link\": null"), std::string::npos);
  EXPECT_EQ(text.find("anchor_point"), std::string::npos);
  // Read back with only the three required keys, every other field defaults.
  EXPECT_EQ(from_text<Clip>(clip_text("")), c);
  // For these two keys an explicit null or an empty object means the same as a missing key.
  EXPECT_EQ(from_text<Clip>(clip_text(", \"link\": null, \"transform\": {}")), c);
  // The array form with the three leading elements.
  EXPECT_EQ(from_text<Clip>(std::string("[1, {\"Generated\": \"Sticker\"}, ") + kRange + "]"), c);
}

TEST(ClipJson, LeftOutKeysFollowExactTests) {
  Clip c = fixture::generated_clip(1, Generator::Sticker{}, 0, 10);
  // 2/2 is not the same pair as 1/1 but has the same value, so the key is left out and the clip
  // reads back with 1/1. Such a clip does not survive a round trip field by field.
  c.speed = {2, 2};
  // Negative zero equals zero, so this crop counts as the default, is left out and loses its sign.
  c.crop = {-0.0f, -0.0f, 1.0f, 1.0f};
  EXPECT_EQ(keys_of(to_text(c)).size(), 5u);
  Clip back = from_text<Clip>(to_text(c));
  EXPECT_EQ(back.speed, (Rational{1, 1}));
  EXPECT_FALSE(std::signbit(back.crop.x));

  c.speed = {1, 2};
  // One key of value 1.0 plays like the default volume, but it is not a constant and therefore has
  // to be written.
  c.volume = ScalarParam::keyframed({{0, 1.0f, {}}});
  // This literal becomes the next float above 1, about 1.00000012. A comparison with a tolerance
  // would drop it; an exact one keeps it.
  c.speed_curve = ScalarParam::constant(1.0000001f);
  c.fade_out = -1;
  c.preserve_pitch = false;
  auto keys = keys_of(to_text(c));
  for (const char* k : {"speed", "volume", "speed_curve", "fade_out", "preserve_pitch"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
  }
  // The default is true, so it is the false value that has to appear in the file.
  EXPECT_NE(to_text(c).find("\"preserve_pitch\": false"), std::string::npos);
  expect_round_trip(c);
}

TEST(ClipJson, ReadingMessages) {
  struct Case {
    std::string text;
    const char* error;
  };
  // The array form needs the three leading elements and takes at most 18, so 2 and 19 both fail. A
  // missing key and a null are not alike: leaving out effects or beats gives an empty list, null
  // is an error. Parameters of an effect are a list of name and value pairs, not an object. A
  // volume may take more than one form, and when none fits a single general message is given.
  const Case cases[] = {
      {"[1, {\"Generated\": \"Sticker\"}]", "invalid length 2, expected struct Clip with 18 elements"},
      {"[1, {\"Generated\": \"Sticker\"}, " + std::string(kRange) +
           ", null, {}, [1, 1], false, 1, true, 1, 0, 0, false, [0, 0, 1, 1], false, false, [], [], 5]",
       "invalid length 19, expected fewer elements in array"},
      {"{\"id\": 1, \"timeline\": " + std::string(kRange) + "}", "missing field `content`"},
      {"{\"content\": {\"Generated\": \"Sticker\"}}", "missing field `id`"},
      {"true", "invalid type: boolean `true`, expected struct Clip"},
      {clip_text(", \"fade_in\": 1.5"), "invalid type: floating point `1.5`, expected i64"},
      {clip_text(", \"effects\": null"), "invalid type: null, expected a sequence"},
      {clip_text(", \"beats\": null"), "invalid type: null, expected a sequence"},
      {clip_text(", \"reversed\": 1"), "invalid type: integer `1`, expected a boolean"},
      {clip_text(", \"link\": -4"), "invalid value: integer `-4`, expected u64"},
      {clip_text(", \"crop\": {\"x\": 0, \"y\": 0, \"h\": 1}"), "missing field `w`"},
      {clip_text(", \"effects\": [{\"params\": []}]"), "missing field `effect_id`"},
      {clip_text(", \"effects\": [{\"effect_id\": 3}]"), "invalid type: integer `3`, expected a string"},
      {clip_text(", \"effects\": [{\"effect_id\": \"blur\", \"params\": [[1, 2]]}]"),
       "invalid type: integer `1`, expected a string"},
      {clip_text(", \"effects\": [{\"effect_id\": \"blur\", \"params\": [[\"r\", 2, 3]]}]"),
       "invalid length 3, expected fewer elements in array"},
      {clip_text(", \"effects\": [{\"effect_id\": \"blur\", \"params\": [[\"r\"]]}]"),
       "invalid length 1, expected a tuple of size 2"},
      {clip_text(", \"effects\": [{\"effect_id\": \"blur\", \"params\": {}}]"), "invalid type: map, expected a sequence"},
      {clip_text(", \"volume\": null"), "data did not match any variant of untagged enum Param"},
  };
  // The input is printed on failure, since the rows share one line of code.
  for (const auto& c : cases) EXPECT_EQ(read_error<Clip>(c.text), c.error) << c.text;

  // Key names are case-sensitive: "Speed" is an unknown key, so its string value causes no type
  // error. The negative fade, which set_clip_audio would refuse, is accepted from a file.
  Clip e = from_text<Clip>(clip_text(", \"effects\": [], \"fade_in\": -3, \"Speed\": \"x\", \"unknown\": [1, {}]"));
  EXPECT_TRUE(e.effects.empty());
  EXPECT_EQ(e.fade_in, -3);
  // A repeated parameter name is not an error; the later pair wins, so the value is 2.
  Clip p = from_text<Clip>(clip_text(", \"effects\": [{\"effect_id\": \"blur\", \"params\": [[\"r\", 1], [\"r\", 2]]}]"));
  EXPECT_EQ(p.effects[0].params.at("r"), ScalarParam::constant(2.0f));
  // An effect in array form may stop after its id, which leaves it without parameters.
  EXPECT_TRUE(from_text<Clip>(clip_text(", \"effects\": [[\"blur\"]]")).effects[0].params.empty());
}

TEST(ClipJson, ContentForms) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A variant is an object with exactly one key, its case-sensitive name. A bare string is enough
  // for a variant without data, such as Sticker, but not for one with fields, and the message
  // tells which form was expected. Variants with fields must be objects here: the array form that
  // plain records accept is refused for Media and Shape.
  const Case cases[] = {
      {"\"Media\"", "invalid type: unit variant, expected struct variant"},
      {"\"Generated\"", "invalid type: unit variant, expected newtype variant"},
      {"\"Other\"", "unknown variant `Other`, expected `Media` or `Generated`"},
      {"{\"media\": {}}", "unknown variant `media`, expected `Media` or `Generated`"},
      {"{\"Media\": {}, \"Generated\": \"Sticker\"}", "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {"{\"Media\": {\"media\": 3}}", "missing field `source`"},
      {"{\"Media\": [3, [[0, [1, 1]], [1, [1, 1]]]]}", "invalid type: sequence, expected struct variant"},
      {"{\"Media\": 3}", "invalid type: integer `3`, expected struct variant"},
      {"[\"Media\"]", "invalid type: sequence, expected string or map"},
      {"{\"Generated\": \"Text\"}", "invalid type: unit variant, expected struct variant"},
      {"{\"Generated\": \"text\"}",
       "unknown variant `text`, expected one of `Text`, `SolidColor`, `Shape`, `Sticker`, `Effect`, `Filter`, "
       "`Adjustment`"},
      {"{\"Generated\": {\"Text\": {}, \"Shape\": {}}}", "invalid value: map, expected map with a single key"},
      {"{\"Generated\": {}}", "invalid value: map, expected map with a single key"},
      {"{\"Generated\": {\"Sticker\": 1}}", "invalid type: integer `1`, expected unit"},
      {"{\"Generated\": {\"Shape\": {\"rgba\": [1, 2, 3, 4]}}}", "missing field `shape`"},
      {"{\"Generated\": {\"Shape\": {\"shape\": \"Triangle\"}}}",
       "unknown variant `Triangle`, expected `Rectangle` or `Ellipse`"},
      {"{\"Generated\": {\"Shape\": [\"Ellipse\"]}}", "invalid type: sequence, expected struct variant"},
      {"{\"Generated\": {\"SolidColor\": {}}}", "missing field `rgba`"},
      {"{\"Generated\": {\"SolidColor\": {\"rgba\": [1, 2, 256, 4]}}}", "invalid value: integer `256`, expected u8"},
      {"{\"Generated\": {\"Text\": {\"style\": {}}}}", "missing field `content`"},
      {"{\"Generated\": {\"Text\": {\"content\": \"a\", \"style\": null}}}",
       "invalid type: null, expected struct TextStyle"},
      {"{\"Generated\": 5}", "invalid type: integer `5`, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<ClipSource>(c.text), c.error) << c.text;

  // A variant without data may also be written as an object whose value is null; a 1 in that place
  // is refused above.
  EXPECT_EQ(from_text<ClipSource>("{\"Generated\": {\"Sticker\": null}}"),
            ClipSource(ClipSource::Generated{Generator::Sticker{}}));
  // Just the shape itself is required. A missing colour becomes opaque white and a missing size
  // becomes 960 by 540.
  ClipSource shape = from_text<ClipSource>("{\"Generated\": {\"Shape\": {\"shape\": \"Ellipse\"}}}");
  EXPECT_EQ(shape.generated()->generator,
            Generator(Generator::Shape{Shape::Ellipse, {255, 255, 255, 255}, 960.0f, 540.0f}));
  ClipSource media = from_text<ClipSource>("{\"Media\": {\"source\": [[0, [1, 1]], [5, [1, 1]]], \"media\": 3, \"x\": 0}}");
  EXPECT_EQ(media.media()->media, MediaId{3});
}

TEST(GeneratorJson, TextStyleFormsAndDefaults) {
  // The style that the reader supplies when a text has none. The next checks fix its values, and
  // the comparisons after them tie it to what reading really yields, so changing a default changes
  // the meaning of files that lack the key.
  Generator::Text defaults{"Hi", file_default_text_style()};
  const TextStyle& d = defaults.style;
  EXPECT_EQ(d.size, 90.0f);
  EXPECT_EQ(d.fill, (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(d.line_spacing, 1.2f);
  EXPECT_TRUE(d.wrap);
  EXPECT_EQ(d.align_h, TextAlignH::Center);
  EXPECT_EQ(d.align_v, TextAlignV::Middle);
  EXPECT_EQ(from_text<Generator>("{\"Text\": {\"content\": \"Hi\"}}"), Generator(defaults));
  EXPECT_EQ(from_text<TextStyle>("{}"), d);

  // All fifteen keys are written, absent sub-records as null.
  std::string text = to_text(d);
  EXPECT_EQ(keys_of(text).size(), 15u);
  EXPECT_NE(text.find("\"stroke\": null"), std::string::npos);
  expect_round_trip(d);

  // The array form may end early and the remaining fields take their defaults. The integer 12 is
  // accepted where a float is stored.
  TextStyle two = d;
  two.font = "Serif";
  two.size = 12.0f;
  EXPECT_EQ(from_text<TextStyle>("[\"Serif\", 12]"), two);
  // Fifteen elements match the fifteen fields; the sixteenth is the one too many.
  EXPECT_EQ(read_error<TextStyle>("[\"\", 1, false, false, false, \"Normal\", [1, 1, 1, 1], 0, 1, \"Left\", \"Top\","
                                  " true, null, null, null, 1]"),
            "invalid length 16, expected fewer elements in array");
  // With a capital F the key is unknown, so the font keeps its default.
  EXPECT_EQ(from_text<TextStyle>("{\"Font\": \"x\"}").font, "");
  // The style fills in its own missing keys, but a shadow that is present must be complete. The
  // same holds for a stroke in array form.
  EXPECT_EQ(read_error<TextStyle>("{\"shadow\": {\"rgba\": [0, 0, 0, 0], \"blur\": 1}}"), "missing field `distance`");
  EXPECT_EQ(read_error<TextStyle>("{\"shadow\": [[0, 0, 0, 0], 1]}"),
            "invalid length 2, expected struct TextShadow with 3 elements");
  EXPECT_EQ(read_error<TextStyle>("{\"stroke\": [[0, 0, 0, 0]]}"),
            "invalid length 1, expected struct TextStroke with 2 elements");
  EXPECT_EQ(read_error<TextStyle>("{\"background\": [[0, 0, 0, 0], 1, 2]}"),
            "invalid length 3, expected fewer elements in array");
  // The key in the file is "case", while the field is case_ because case is a C++ keyword.
  EXPECT_EQ(read_error<TextStyle>("{\"case\": \"upper\"}"),
            "unknown variant `upper`, expected one of `Normal`, `Upper`, `Lower`, `Title`");
}

// The casts rely on enumerators numbered from 0 without gaps, and the loop limits are written by
// hand. A new variant stays untested until its limit is raised.
TEST(EnumJson, EveryVariantRoundTrips) {
  for (int i = 0; i < 7; ++i) expect_round_trip(static_cast<TrackKind>(i));
  for (int i = 0; i < 8; ++i) expect_round_trip(static_cast<MarkerColor>(i));
  for (int i = 0; i < 6; ++i) expect_round_trip(static_cast<CanvasAspect>(i));
  for (int i = 0; i < 2; ++i) expect_round_trip(static_cast<Shape>(i));
  for (int i = 0; i < 4; ++i) expect_round_trip(static_cast<TextCase>(i));
  for (int i = 0; i < 3; ++i) expect_round_trip(static_cast<TextAlignH>(i));
  for (int i = 0; i < 3; ++i) expect_round_trip(static_cast<TextAlignV>(i));
  // The written name need not be the C++ name: an aspect is stored as its ratio.
  EXPECT_EQ(to_text(CanvasAspect::Wide16x9), "\"16:9\"");
  EXPECT_EQ(to_text(MarkerColor::teal), "\"teal\"");
  EXPECT_EQ(from_text<TrackKind>("{\"Adjustment\": null}"), TrackKind::Adjustment);
  for (const char* bad : {"\"video\"", "\"VIDEO\"", "\" Video\""}) {
    // The first 17 characters reach up to and including the opening backquote, so the check leaves
    // out the rejected name and the list of valid ones. Neither letter case nor a leading space is
    // forgiven.
    EXPECT_EQ(read_error<TrackKind>(bad).substr(0, 17), "unknown variant `") << bad;
  }
  EXPECT_EQ(read_error<MarkerColor>("\"Teal\""),
            "unknown variant `Teal`, expected one of `teal`, `blue`, `purple`, `pink`, `red`, `orange`, `yellow`, "
            "`green`");
  EXPECT_EQ(read_error<CanvasAspect>("\"16/9\""),
            "unknown variant `16/9`, expected one of `auto`, `16:9`, `9:16`, `1:1`, `4:5`, `21:9`");
  // Names are matched as text, not as numbers, so 16:09 is not taken for 16:9.
  EXPECT_EQ(read_error<CanvasAspect>("\"16:09\"").substr(0, 24), "unknown variant `16:09`,");
}

TEST(TimelineJson, LeftOutKeysAndDefaults) {
  Timeline t = Timeline::new_(30, 1);
  // Markers and canvas are missing because they still hold their defaults, while empty tracks,
  // order and clip index are written.
  EXPECT_EQ(keys_of(to_text(t)), (std::vector<std::string>{"clip_index", "frame_rate", "order", "tracks"}));
  // Four leading elements are enough; the two after them are the ones that have defaults.
  EXPECT_EQ(from_text<Timeline>("[[30, 1], [], [], []]"), t);
  // Leaving the key out is allowed, but null does not stand for an empty list, nor for a default
  // canvas in the next check.
  EXPECT_EQ(read_error<Timeline>("{\"frame_rate\": [30, 1], \"tracks\": [], \"order\": [], \"clip_index\": [],"
                                 " \"markers\": null}"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(read_error<Timeline>("{\"frame_rate\": [30, 1], \"tracks\": [], \"order\": [], \"clip_index\": [],"
                                 " \"canvas\": null}"),
            "invalid type: null, expected struct CanvasSettings");
  // The index is a list of pairs with numeric ids. An object is refused even when empty, and so
  // are an id given as a string and an id written as 3.0.
  EXPECT_EQ(read_error<Timeline>("{\"frame_rate\": [30, 1], \"tracks\": [], \"order\": [], \"clip_index\": {}}"),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(read_error<Timeline>("{\"frame_rate\": [30, 1], \"tracks\": [], \"order\": [], \"clip_index\": [[\"3\", 1]]}"),
            "invalid type: string \"3\", expected u64");
  EXPECT_EQ(read_error<Timeline>("{\"frame_rate\": [30, 1], \"tracks\": [], \"order\": [], \"clip_index\": [[3.0, 1]]}"),
            "invalid type: floating point `3.0`, expected u64");
  EXPECT_EQ(read_error<Timeline>("[[30, 1], [], []]"), "invalid length 3, expected struct Timeline with 6 elements");
  // Clip 5 is listed twice, first on track 1 and then on track 2; the later pair wins and no error
  // is raised.
  Timeline dup = from_text<Timeline>("[[30, 1], [], [], [[5, 1], [5, 2]]]");
  EXPECT_EQ(dup.clip_index.at(ClipId{5}), TrackId{2});

  // The clip index of the example: pairs in ascending clip id, one item per line.
  t.clip_index = {{ClipId{20}, TrackId{2}}, {ClipId{3}, TrackId{1}}, {ClipId{12}, TrackId{1}}};
  std::string text = to_text(t);
  EXPECT_NE(text.find("\"clip_index\": [\n    [\n      3,\n      1\n    ],\n    [\n      12,\n      1\n    ],\n"
                      "    [\n      20,\n      2\n    ]\n  ]"),
            std::string::npos)
      << text;

  // Canvas: only what differs from the default.
  EXPECT_EQ(to_text(CanvasSettings{CanvasAspect::Auto, {0, 0, 1}}), "{\n  \"background\": [\n    0,\n    0,\n    1\n  ]\n}");
  EXPECT_EQ(to_text(CanvasSettings{CanvasAspect::Tall9x16, {0, 0, 0}}), "{\n  \"aspect\": \"9:16\"\n}");
  EXPECT_EQ(from_text<CanvasSettings>("{\"background\": [255, 255, 255]}").background, (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(read_error<CanvasSettings>("{\"background\": [256, 0, 0]}"), "invalid value: integer `256`, expected u8");
  // The colour must have exactly three parts, and too few or too many give different messages.
  EXPECT_EQ(read_error<CanvasSettings>("{\"background\": [0, 0]}"), "invalid length 2, expected an array of length 3");
  EXPECT_EQ(read_error<CanvasSettings>("{\"background\": [0, 0, 0, 0]}"),
            "invalid length 4, expected fewer elements in array");
}

TEST(TimelineJson, TrackMarkerTransitionForms) {
  Track t = fixture::track(4, TrackKind::Video, "V");
  std::string text = to_text(t);
  // Clips are written even when there are none, whereas empty transitions are left out. The list
  // is alphabetical, unlike the array form below, which starts with id, kind and name.
  EXPECT_EQ(keys_of(text), (std::vector<std::string>{"clips", "duck_source", "enabled", "id", "kind", "locked",
                                                     "muted", "name"}));
  EXPECT_NE(text.find("\"clips\": []"), std::string::npos);
  // The locked and duck_source keys are missing and both read as false, so the result equals the
  // track built above.
  Track read = from_text<Track>("{\"id\": 4, \"kind\": \"Video\", \"name\": \"V\", \"enabled\": true, \"muted\": false,"
                                " \"clips\": []}");
  EXPECT_EQ(read, t);
  EXPECT_EQ(read_error<Track>("{\"id\": 4, \"name\": \"V\", \"enabled\": true, \"muted\": false}"), "missing field `kind`");
  // The array form cannot skip a field in the middle, so seven elements are too few even though
  // some of those fields have defaults in object form.
  EXPECT_EQ(read_error<Track>("[4, \"Video\", \"V\", true, false, false, false]"),
            "invalid length 7, expected struct Track with 10 elements");
  // The wrong type of the id is reported, not the other required keys that are missing: values are
  // read before completeness is checked.
  EXPECT_EQ(read_error<Track>("{\"id\": 1.5}"), "invalid type: floating point `1.5`, expected u64");

  Marker m{MarkerId{7}, {96, {24, 1}}, "", MarkerColor::teal};
  // No field of a marker is left out, not even the empty name or the first colour.
  EXPECT_EQ(to_text(m),
            "{\n  \"id\": 7,\n  \"tick\": {\n    \"value\": 96,\n    \"rate\": {\n      \"num\": 24,\n      \"den\": 1\n"
            "    }\n  },\n  \"name\": \"\",\n  \"color\": \"teal\"\n}");
  EXPECT_EQ(read_error<Marker>("{\"id\": 7, \"tick\": [96, [24, 1]], \"name\": \"\"}"), "missing field `color`");
  EXPECT_EQ(read_error<Transition>("{\"left\": 1, \"right\": 2, \"duration\": 3}"), "missing field `transition_id`");
  EXPECT_EQ(read_error<Transition>("[1, 2, \"x\"]"), "invalid length 3, expected struct Transition with 4 elements");
  // A negative duration is kept as it stands; the JSON layer does not check it.
  expect_round_trip(Transition{ClipId{1}, ClipId{2}, "wipe", -4});
}

TEST(MediaJson, FormsAndMessages) {
  Project p = fixture::rich_project();
  const MediaSource& video = p.media.at(MediaId{3});
  const MediaSource& still = p.media.at(MediaId{9});
  // The image flag is written just when it is true, which is why the video has seven keys and the
  // still has eight.
  EXPECT_EQ(keys_of(to_text(video)).size(), 7u);
  std::string image = to_text(still);
  EXPECT_EQ(keys_of(image).size(), 8u);
  // Comparing the end of the text fixes the position as well: the flag follows has_audio and
  // closes the object.
  const std::string last = "\"has_audio\": false,\n  \"is_image\": true\n}";
  EXPECT_EQ(image.substr(image.size() - last.size()), last);
  expect_round_trip(video);
  expect_round_trip(still);
  // Seven elements end at has_audio, so the image flag takes its default.
  EXPECT_EQ(from_text<MediaSource>("[3, \"/a\", 1, 1, [1, 1], [1, [1, 1]], false]").is_image, false);
  // The record has eleven fields in array form, and the twelfth element is refused.
  EXPECT_EQ(read_error<MediaSource>("[3, \"/a\", 1, 1, [1, 1], [1, [1, 1]], false, true, 2, 1, \"t\", 1]"),
            "invalid length 12, expected fewer elements in array");
  // A file of two sound tracks keeps which one plays; one of a single track
  // is written as before.
  MediaSource two = video;
  two.sound_tracks = 2;
  two.sound_track = 1;
  two.sound_track_title = "system";
  const std::string both = to_text(two);
  // The seven keys of the video plus three for the sound tracks: the count, the chosen one and its
  // title.
  EXPECT_EQ(keys_of(both).size(), 10u);
  EXPECT_NE(both.find("\"sound_track_title\": \"system\""), std::string::npos);
  expect_round_trip(two);
  EXPECT_EQ(read_error<MediaSource>("{\"id\": 3, \"path\": \"/a\", \"width\": 1, \"height\": 1, \"frame_rate\": [1, 1],"
                                    " \"duration\": [1, [1, 1]]}"),
            "missing field `has_audio`");
  // 4294967296 is 2^32, one past the largest unsigned 32-bit value. The error comes before any
  // complaint about the missing keys.
  EXPECT_EQ(read_error<MediaSource>("{\"width\": 4294967296}"), "invalid value: integer `4294967296`, expected u32");

  MediaSource bad = video;
  // The byte 0xC3 opens a two-byte UTF-8 sequence and needs a continuation byte from 0x80 to 0xBF;
  // the parenthesis is 0x28, so the path is malformed.
  bad.path = "/clips/\xc3(.mov";
  // Caught by hand because the message is checked as well as the type. Without ADD_FAILURE the
  // test would pass if nothing were thrown.
  try {
    to_text(bad);
    ADD_FAILURE() << "a path that is not UTF-8 was written";
  } catch (const persist::WriteError& e) {
    EXPECT_STREQ(e.what(), "path contains invalid UTF-8 characters");
  }
}
