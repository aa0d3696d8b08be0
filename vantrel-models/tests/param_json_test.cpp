/*
 * Checks how parameters, animated transforms and crop rectangles are written as JSON and read
 * back. Written text is compared to the letter, including indentation and key order, so a change
 * in the writer shows up here. Reading is looser than writing: several shapes are accepted that
 * the writer does not produce, and what is refused is checked by its message.
 */
#include "json_test_util.hpp"
#include "vantrel_models/param_json.hpp"

using namespace vantrel_models;
using namespace json_test;

TEST(ParamJson, WrittenForms) {
  EXPECT_EQ(to_text(ScalarParam::constant(1.5f)), "1.5");
  EXPECT_EQ(to_text(Vec2Param::constant({0.5f, 0.5f})), "[\n  0.5,\n  0.5\n]");
  // The first key has a bezier easing and spells it out under "e"; the second has the default
  // easing and leaves "e" out. Values keep a decimal point even when whole, as in 1.0, while ticks
  // are written as integers.
  ScalarParam kf = ScalarParam::keyframed({{0, 1.0f, Easing::bezier(0.25f, 0.1f, 0.25f, 1.0f)}, {24, 0.5f, {}}});
  EXPECT_EQ(to_text(kf),
            "{\n"
            "  \"kf\": [\n"
            "    {\n"
            "      \"t\": 0,\n"
            "      \"v\": 1.0,\n"
            "      \"e\": {\n"
            "        \"bezier\": {\n"
            "          \"points\": [\n"
            "            0.25,\n"
            "            0.1,\n"
            "            0.25,\n"
            "            1.0\n"
            "          ]\n"
            "        }\n"
            "      }\n"
            "    },\n"
            "    {\n"
            "      \"t\": 24,\n"
            "      \"v\": 0.5\n"
            "    }\n"
            "  ]\n"
            "}");
  // Ticks may be negative, and an easing without numbers is written as a bare name, not as an
  // object.
  Vec2Param v = Vec2Param::keyframed({{-3, {1.0f, 2.0f}, Easing::ease_in_out()}});
  EXPECT_EQ(to_text(v),
            "{\n  \"kf\": [\n    {\n      \"t\": -3,\n      \"v\": [\n        1.0,\n        2.0\n      ],\n"
            "      \"e\": \"ease_in_out\"\n    }\n  ]\n}");
  EXPECT_EQ(to_text(ScalarParam::keyframed({})), "{\n  \"kf\": []\n}");
}

TEST(ParamJson, RoundTripsEveryEasing) {
  for (Easing e : {Easing::linear(), Easing::ease_in(), Easing::ease_out(), Easing::ease_in_out(),
                   Easing::bezier(0.1f, -2.0f, 0.9f, 3.5f)}) {
    expect_round_trip(ScalarParam::keyframed({{0, 0.0f, e}, {10, 1.0f, e}}));
    expect_round_trip(Vec2Param::keyframed({{5, {0.25f, -0.75f}, e}}));
  }
  // Float comparison treats minus zero and zero as equal, so a lost sign can slip past a
  // comparison of values; the round trip also compares the text written again.
  expect_round_trip(ScalarParam::constant(-0.0f));
  // The second component is the largest finite float, where a digit lost in writing or reading
  // would change the value or overflow it.
  expect_round_trip(Vec2Param::constant({1e-7f, 3.4028235e38f}));
  expect_round_trip(ScalarParam::keyframed({}));
}

TEST(ParamJson, AcceptedReadingForms) {
  struct Case {
    const char* text;
    ScalarParam expected;
  };
  // A keyframe may be an object with its keys in any order, or an array of tick, value and
  // optional easing. Unknown keys are skipped, and whole numbers serve as values.
  const Case cases[] = {
      {"2", ScalarParam::constant(2.0f)},
      {"{\"kf\": [[10, 0.5]]}", ScalarParam::keyframed({{10, 0.5f, {}}})},
      {"{\"kf\": [[10, 0.5, \"ease_in\"]]}", ScalarParam::keyframed({{10, 0.5f, Easing::ease_in()}})},
      {"{\"kf\": [{\"v\": 1, \"t\": 3, \"x\": null}], \"extra\": true}", ScalarParam::keyframed({{3, 1.0f, {}}})},
      {"{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": {\"ease_in\": null}}]}",
       ScalarParam::keyframed({{0, 1.0f, Easing::ease_in()}})},
      {"{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": {\"bezier\": [[0.25, 0.1, 0.25, 1]]}}]}",
       ScalarParam::keyframed({{0, 1.0f, Easing::bezier(0.25f, 0.1f, 0.25f, 1.0f)}})},
      {"{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": {\"bezier\": {\"points\": [0, 0, 1, 1], \"n\": 1}}}]}",
       ScalarParam::keyframed({{0, 1.0f, Easing::bezier(0, 0, 1, 1)}})},
      {"{\"kf\": []}", ScalarParam::keyframed({})},
  };
  for (const auto& c : cases) EXPECT_EQ(from_text<ScalarParam>(c.text), c.expected) << c.text;
  EXPECT_EQ(from_text<Vec2Param>("[1, 2]"), Vec2Param::constant({1.0f, 2.0f}));
}

TEST(ParamJson, RefusedFormsShareOneMessage) {
  // A parameter is tried as a constant and as keyframes, and a fault deep inside a keyframe ends
  // in the same general message as a wrong outer shape. The tick must be an integer, so 10.0 is
  // refused, and a bezier needs exactly four points.
  const char* scalar_cases[] = {
      "null",
      "\"1\"",
      "[1]",
      "{\"value\": 1}",
      "[[{\"t\": 0, \"v\": 1}]]",
      "{\"kf\": [[10]]}",
      "{\"kf\": [[10, 1, \"linear\", 4]]}",
      "{\"kf\": [{\"t\": 10.0, \"v\": 1}]}",
      "{\"kf\": [{\"t\": 10}]}",
      "{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": \"bezier\"}]}",
      "{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": \"Linear\"}]}",
      "{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": {\"ease_in\": 1}}]}",
      "{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": {\"ease_in\": null, \"ease_out\": null}}]}",
      "{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": {\"bezier\": {\"points\": [1, 2, 3]}}}]}",
      "{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": {\"bezier\": {\"points\": [1, 2, 3, 4, 5]}}}]}",
      "{\"kf\": [{\"t\": 0, \"v\": 1, \"e\": 3}]}",
      "{\"kf\": [{\"t\": 0, \"v\": [1, 2]}]}",
  };
  for (const char* text : scalar_cases) {
    EXPECT_EQ(read_error<ScalarParam>(text), "data did not match any variant of untagged enum Param") << text;
  }
  // A scalar's forms are not widened to a vector: a lone number or a keyframe with a single number
  // is refused.
  for (const char* text : {"[1]", "[1, 2, 3]", "[1, null]", "1", "{\"kf\": [{\"t\": 0, \"v\": 1}]}"}) {
    EXPECT_EQ(read_error<Vec2Param>(text), "data did not match any variant of untagged enum Param") << text;
  }
}

TEST(TransformJson, AnchorLeftOutOnlyAtItsDefault) {
  AnimatedTransform t;
  std::string text = to_text(t);
  EXPECT_EQ(text.find("anchor_point"), std::string::npos);
  EXPECT_NE(text.find("position"), std::string::npos);
  EXPECT_NE(text.find("opacity"), std::string::npos);
  t.anchor_point = Vec2Param::constant({0.5f, 0.25f});
  EXPECT_NE(to_text(t).find("anchor_point"), std::string::npos);
  // A keyframed anchor is written even with a single key, since only the constant default may be
  // left out.
  t.anchor_point = Vec2Param::keyframed({{0, {0.5f, 0.5f}, {}}});
  EXPECT_NE(to_text(t).find("anchor_point"), std::string::npos);
  expect_round_trip(t);

  EXPECT_EQ(from_text<AnimatedTransform>("{}"), AnimatedTransform{});
  EXPECT_EQ(from_text<AnimatedTransform>("[]"), AnimatedTransform{});
  AnimatedTransform partial;
  partial.position = Vec2Param::constant({1.0f, 2.0f});
  partial.anchor_point = Vec2Param::constant({0.0f, 0.0f});
  // In array form the elements fill the fields in order, position first and anchor second, and the
  // fields after the last element keep their defaults. Too many elements are an error, as the six
  // below show.
  EXPECT_EQ(from_text<AnimatedTransform>("[[1, 2], [0, 0]]"), partial);
  EXPECT_EQ(read_error<AnimatedTransform>("[[0, 0], [0.5, 0.5], 1, 0, 1, 0]"), "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(read_error<AnimatedTransform>("5"), "invalid type: integer `5`, expected struct AnimatedTransform");
}

TEST(CropJson, FormsAndMessages) {
  expect_round_trip(CropRect{0.1f, 0.2f, 0.5f, 0.75f});
  EXPECT_EQ(to_text(CropRect{}), "{\n  \"x\": 0.0,\n  \"y\": 0.0,\n  \"w\": 1.0,\n  \"h\": 1.0\n}");
  EXPECT_EQ(from_text<CropRect>("[0, 0, 1, 1]"), CropRect{});
  // Unlike a transform, a crop has no optional fields: a missing one is refused even though
  // CropRect has a default for it.
  EXPECT_EQ(read_error<CropRect>("{\"x\": 0, \"w\": 1, \"h\": 1}"), "missing field `y`");
  EXPECT_EQ(read_error<CropRect>("[0, 0, 1]"), "invalid length 3, expected struct CropRect with 4 elements");
  EXPECT_EQ(read_error<CropRect>("{\"x\": \"0\", \"y\": 0, \"w\": 1, \"h\": 1}"),
            "invalid type: string \"0\", expected f32");
}
