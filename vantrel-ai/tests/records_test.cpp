// Reading the argument records from their object and array forms.
#include "json_util.hpp"

#include <functional>

namespace {
using namespace vantrel_ai::wire;
using wire_test::json;

// One row of the tables below. The record type differs from row to row, so ok and fails hide it
// inside the function; what is left is a single type that can serve as the test parameter. The
// name holds the record's name and the JSON text, which is enough to find the row again.
struct Case {
  std::string name;
  std::function<void()> run;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it a failing row would be printed as the raw bytes of the struct instead of, say,
// the record's name followed by {"clip": 7}.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The record read from the JSON equals the expected one.
template <class R>
Case ok(const std::string& text, R expected) {
  // The function captures text and expected by value because it runs in the test body, long after
  // ok has returned. Parsing also waits until then, so bad JSON is reported under the row it
  // belongs to. json() keeps its documents in a static deque, where adding one does not move the
  // others, so the reference it returns stays valid while the record is read and compared. A
  // failed ASSERT_TRUE leaves only this function, before the missing record could be dereferenced.
  return {std::string(R::record_name) + " " + text, [text, expected] {
            auto read = R::read_tool_arguments(json(text));
            ASSERT_TRUE(read.ok()) << read.error().message;
            EXPECT_TRUE(*read == expected);
          }};
}

// Reading fails with exactly this message.
template <class R>
Case fails(const std::string& text, const std::string& message) {
  // The message is compared whole, so its wording is part of what the tests fix: the quoting of
  // the value, the name of the expected type, and the order of the names in a list of variants. A
  // record that is read without error stops at the ASSERT, since there would be no error to ask
  // for its message.
  return {std::string(R::record_name) + " " + text, [text, message] {
            auto read = R::read_tool_arguments(json(text));
            ASSERT_FALSE(read.ok()) << "read without error";
            EXPECT_EQ(read.error().message, message);
          }};
}

// A single test body serves both tables; the rows carry the checks. One rule holds in both forms:
// a bad element is reported before a wrong number of elements. So "[true, 8]" for RemoveClip
// complains about the boolean and not about length 2, and the background [0, -1, 0, 0] complains
// about -1 although it also has one element too many.
class Records : public ::testing::TestWithParam<Case> {};
TEST_P(Records, ReadAsExpected) { GetParam().run(); }

// Makes the expected value for rows whose JSON describes a text generator by its content alone,
// whether written as an object or as an array.
WireGenerator text_gen(std::string s) { return {WireGenerator::Text{std::move(s)}}; }

// Keys are matched exactly, unknown ones are skipped, and the last of repeated keys counts. Values
// that are present are read in the record's field order, not the text's: {"start": true, "clip":
// "a"} reports clip. Only then are missing fields reported, so {"start": "2"} gives the type error
// although clip is missing too. Null in an optional field means absent; in a required one it is an
// error. An integer is accepted for f64, but 7.0 is refused for u64. The index 4294967296 is one
// more than a u32 can hold.
INSTANTIATE_TEST_SUITE_P(
    NamedForm, Records,
    ::testing::Values(
        ok<RemoveClip>(R"({"clip": 7})", {7}),
        fails<RemoveClip>("{}", "missing field `clip`"),
        ok<RemoveClip>(R"({"clip": 7, "other": [1, {"x": "y"}], "z": "s"})", {7}),
        fails<RemoveClip>(R"({"Clip": 7})", "missing field `clip`"),
        fails<RemoveClip>(R"({"clip ": 7})", "missing field `clip`"),
        fails<RemoveClip>(R"({"clip": 7.0})", "invalid type: floating point `7.0`, expected u64"),
        fails<RemoveClip>(R"({"clip": 3e0})", "invalid type: floating point `3.0`, expected u64"),
        fails<RemoveClip>(R"({"clip": -7})", "invalid value: integer `-7`, expected u64"),
        fails<RemoveClip>(R"({"clip": null})", "invalid type: null, expected u64"),
        fails<RemoveClip>(R"({"clip": true})", "invalid type: boolean `true`, expected u64"),
        fails<RemoveClip>(R"({"clip": [7]})", "invalid type: sequence, expected u64"),
        fails<RemoveClip>(R"({"clip": {}})", "invalid type: map, expected u64"),
        fails<RemoveClip>(R"({"clip": "7\"x"})", "invalid type: string \"7\\\"x\", expected u64"),
        ok<RemoveClip>(R"({"clip": 18446744073709551615})", {18446744073709551615u}),
        ok<RemoveClip>(R"({"clip": 1, "clip": 9})", {9}),  // the last of repeated keys
        fails<RemoveClip>("null", "invalid type: null, expected struct RemoveClip"),
        fails<AddClip>("\"x\"", "invalid type: string \"x\", expected struct AddClip"),
        fails<AddClip>("{}", "missing field `track`"),
        fails<Duck>("{}", "missing field `voice`"),
        fails<TrimClip>(R"({"clip": 1, "start": 2})", "missing field `duration`"),
        fails<TrimClip>(R"({"duration": 2})", "missing field `clip`"),
        fails<TrimClip>(R"({"start": "2"})", "invalid type: string \"2\", expected f64"),
        ok<TrimClip>(R"({"clip": 1, "start": 2, "duration": 3})", {1, 2.0, 3.0}),
        fails<TrimClip>(R"({"start": true, "clip": "a"})", "invalid type: string \"a\", expected u64"),
        ok<SetClipTransform>(R"({"clip": 4})", {4}),
        ok<SetClipTransform>(R"({"clip": 4, "scale": null, "rotation": 90})",
                             {4, {}, {}, {}, {}, {}, 90.0, {}}),
        fails<SetClipCrop>(R"({"clip": 2, "flip_h": "yes"})",
                           "invalid type: string \"yes\", expected a boolean"),
        ok<SetClipCrop>(R"({"clip": 2, "left": 5})", {2, 5.0}),
        fails<AddTrack>(R"({"kind": "video"})", "missing field `name`"),
        fails<AddTrack>(R"({"name": "V2"})", "missing field `kind`"),
        ok<AddTrack>(R"({"kind": "video", "name": "V2"})", {WireTrackKind::video, "V2", {}}),
        ok<AddTrack>(R"({"kind": {"audio": null}, "name": "A", "index": 4294967295})",
                     {WireTrackKind::audio, "A", 4294967295u}),
        fails<AddTrack>(R"({"kind": "video", "name": "V2", "index": 4294967296})",
                        "invalid value: integer `4294967296`, expected u32"),
        fails<AddTrack>(R"({"kind": "Audio", "name": "A"})",
                        "unknown variant `Audio`, expected one of `video`, `audio`, `text`, `sticker`"),
        ok<SetCanvas>("{}", {}),
        ok<SetCanvas>(R"({"aspect": null, "background": null})", {}),
        ok<SetCanvas>(R"({"aspect": "16:9", "background": [1, 2, 255]})",
                      {WireCanvasAspect::wide_16_9, std::array<std::uint8_t, 3>{1, 2, 255}}),
        fails<SetCanvas>(R"({"background": [0, 0, 256]})", "invalid value: integer `256`, expected u8"),
        fails<SetCanvas>(R"({"background": [0, 0]})", "invalid length 2, expected an array of length 3"),
        fails<SetCanvas>(R"({"background": [0, 0, 0, 0]})",
                         "invalid length 4, expected fewer elements in array"),
        fails<SetCanvas>(R"({"background": [0, -1, 0, 0]})", "invalid value: integer `-1`, expected u8"),
        fails<SetCanvas>(R"({"background": [0, 0, 1.5]})",
                         "invalid type: floating point `1.5`, expected u8"),
        fails<SetCanvas>(R"({"background": "black"})",
                         "invalid type: string \"black\", expected an array of length 3"),
        fails<SetCanvas>(R"({"aspect": "16x9"})",
                         "unknown variant `16x9`, expected one of `auto`, `16:9`, `9:16`, `1:1`, `4:5`, "
                         "`21:9`"),
        fails<SetParamKeyframe>(R"({"clip": 1, "param": "position", "at": 0, "position": [0.1]})",
                                "invalid length 1, expected an array of length 2"),
        fails<SetParamKeyframe>(R"({"clip": 1, "param": "position", "at": 0, "position": ["a", 1, 2]})",
                                "invalid type: string \"a\", expected f64"),
        fails<SetParamKeyframe>(R"({"clip": 1, "param": "position", "at": 0, "position": [1, 2, 3]})",
                                "invalid length 3, expected fewer elements in array"),
        ok<SetParamKeyframe>(R"({"clip": 1, "param": "opacity", "at": 0.5})",
                             {1, WireClipParam::opacity, 0.5, {}, {}, {}}),
        ok<SetParamKeyframe>(
            R"({"clip": 1, "param": "position", "at": 2, "position": [0.25, -1], "easing": "ease_in_out"})",
            {1, WireClipParam::position, 2.0, {}, std::array<double, 2>{0.25, -1.0}, WireEasing::ease_in_out}),
        fails<SetParamKeyframe>(R"({"clip": 1, "param": "anchor", "at": 0})",
                                "unknown variant `anchor`, expected one of `position`, `scale`, `rotation`, "
                                "`opacity`, `volume`"),
        fails<SetParamKeyframe>(R"({"clip": 1, "param": "scale", "at": 0, "easing": "bezier"})",
                                "unknown variant `bezier`, expected one of `linear`, `ease_in`, `ease_out`, "
                                "`ease_in_out`"),
        ok<Duck>(R"({"voice": [1], "music": []})", {{1}, {}, {}, {}, {}}),
        fails<Duck>(R"({"voice": null, "music": [2]})", "invalid type: null, expected a sequence"),
        fails<Duck>(R"({"music": [3]})", "missing field `voice`"),
        fails<Duck>(R"({"music": [3, -1], "voice": [1]})", "invalid value: integer `-1`, expected u64"),
        ok<LinkClips>(R"({"clips": [5]})", {{5}}),
        ok<AddMarker>(R"({"at": 3})", {3.0, {}, {}}),
        fails<AddMarker>(R"({"at": 3, "color": "Teal"})",
                         "unknown variant `Teal`, expected one of `teal`, `blue`, `purple`, `pink`, `red`, "
                         "`orange`, `yellow`, `green`"),
        ok<SetMarker>(R"({"marker": 2, "name": ""})", {2, {}, std::string(), {}}),
        ok<SetMarker>(R"({"marker": 2, "color": {"green": null}})", {2, {}, {}, WireMarkerColor::green}),
        ok<AddGenerated>(R"({"track": 1, "generator": {"type": "text", "content": "Hi"}, "start": 0, "duration": 2})",
                         {1, text_gen("Hi"), 0.0, 2.0}),
        fails<AddGenerated>(R"({"track": 1, "generator": {"type": "circle"}, "start": 0, "duration": 2})",
                            "unknown variant `circle`, expected one of `text`, `solid`, `shape`"),
        fails<SetGenerator>(R"({"clip": 1, "generator": "text"})",
                            "invalid type: string \"text\", expected internally tagged enum WireGenerator"),
        ok<SetEffectParam>(R"({"clip": 1, "index": 0, "param": "radius", "value": 12})", {1, 0, "radius", 12.0}),
        fails<SetEffectParam>(R"({"clip": 1, "index": 0, "param": "radius", "value": true})",
                              "invalid type: boolean `true`, expected f64")));

// Elements fill the fields in order, and null keeps the place of an optional one: the sixth
// element of [4, null, null, null, null, 1.5] sets the sixth field. Optional fields at the end may
// be left off, so ["video", "V2"] is enough for AddTrack, while ["video"] is too short and the
// message counts all 3 fields. Extra elements are refused, unlike unknown keys. A record whose
// only field is a list needs both brackets: [[1, 2]], not [1, 2]. In the last row the generator's
// missing content is reported before the missing fourth element.
INSTANTIATE_TEST_SUITE_P(
    PositionalForm, Records,
    ::testing::Values(
        ok<RemoveClip>("[7]", {7}),
        fails<RemoveClip>("[]", "invalid length 0, expected struct RemoveClip with 1 element"),
        fails<RemoveClip>("[7, 8]", "invalid length 2, expected fewer elements in array"),
        fails<RemoveClip>("[7.0]", "invalid type: floating point `7.0`, expected u64"),
        fails<RemoveClip>("[-7]", "invalid value: integer `-7`, expected u64"),
        fails<RemoveClip>("[null]", "invalid type: null, expected u64"),
        fails<RemoveClip>("[true]", "invalid type: boolean `true`, expected u64"),
        fails<RemoveClip>("[\"7\"]", "invalid type: string \"7\", expected u64"),
        fails<RemoveClip>("[true, 8]", "invalid type: boolean `true`, expected u64"),
        fails<SetParamConstant>("[3]", "invalid length 1, expected struct SetParamConstant with 4 elements"),
        ok<SetParamConstant>("[3, \"opacity\"]", {3, WireClipParam::opacity, {}, {}}),
        ok<SetClipTransform>("[4]", {4}),
        ok<SetClipTransform>("[4, null, null, null, null, 1.5]", {4, {}, {}, {}, {}, 1.5}),
        fails<SetClipTransform>("[4, 0, 0, 0, 0, 1, 0, 1, 9]",
                                "invalid length 9, expected fewer elements in array"),
        fails<AddTrack>("[\"video\"]", "invalid length 1, expected struct AddTrack with 3 elements"),
        ok<AddTrack>("[\"video\", \"V2\"]", {WireTrackKind::video, "V2", {}}),
        ok<SetCanvas>("[]", {}),
        ok<SetCanvas>("[null, null]", {}),
        fails<SetCanvas>("[null, null, null]", "invalid length 3, expected fewer elements in array"),
        ok<AddMarker>("[12.5]", {12.5, {}, {}}),
        ok<Duck>("[[1], [2]]", {{1}, {2}, {}, {}, {}}),
        ok<Duck>("[[1], [2], 0.5, null, 0.2]", {{1}, {2}, 0.5, {}, 0.2}),
        fails<Duck>("[1, [2]]", "invalid type: integer `1`, expected a sequence"),
        fails<Duck>("[[1]]", "invalid length 1, expected struct Duck with 5 elements"),
        ok<LinkClips>("[[1, 2]]", {{1, 2}}),
        fails<LinkClips>("[1, 2]", "invalid type: integer `1`, expected a sequence"),
        fails<SetTrackLocked>("[5, 1]", "invalid type: integer `1`, expected a boolean"),
        ok<SetClipCrop>("[2, 0.1, null, null, null, true]", {2, 0.1, {}, {}, {}, true, {}}),
        fails<RemoveEffect>("[3, 4294967296]", "invalid value: integer `4294967296`, expected u32"),
        ok<AddGenerated>(R"([1, ["text", "Hi"], 0, 2])", {1, text_gen("Hi"), 0.0, 2.0}),
        fails<AddGenerated>("[1, {\"type\": \"text\"}, 0]", "missing field `content`")));

}  // namespace
