/*
 * Tests the texts the model reads: the project and editor state, the system message around it, the
 * sentence that reports an applied edit, and the tool list with its parse errors. Most checks
 * compare whole strings, so a changed key, order or number format fails here. The state tests
 * capture a view from a project and turn it into JSON. The summary tests need no engine: they
 * parse a call and add by hand what the engine would report about it.
 */
#include "project_fixture.hpp"

#include "vantrel_ai/agent.hpp"

#include <gtest/gtest.h>

namespace {
using namespace vantrel_ai;
using json = nlohmann::json;
namespace vm = vantrel_models;

TEST(ProjectView, EmptyProjectHasOnlyTheAlwaysKeys) {
  // 30000/1001 is written out as 29.97002997002997. The empty media and tracks lists stay in the
  // text, and the exact comparison fails if any other key appears.
  auto view = agent::ProjectView::capture(vm::Project::new_("Empty", 30000, 1001));
  EXPECT_EQ(view.to_json().dump(),
            R"({"duration_seconds":0.0,"frame_rate_fps":29.97002997002997,"media":[],"name":"Empty","tracks":[]})");
}

TEST(ProjectView, ClipsAtDefaultsCarryTimesAndContentOnly) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  auto view = agent::ProjectView::capture(engine.project()).to_json();
  // Points into view, which must stay alive and unchanged while clip is read.
  const json* clip = nullptr;
  for (const auto& t : view["tracks"])
    if (t["id"] == ids.video) clip = &t["clips"][0];
  ASSERT_NE(clip, nullptr);
  // Keys come in alphabetical order, as nlohmann's default object sorts them. The 90 frames at 30
  // per second are 3.0 s. Since the whole text is compared, a property still at its default that
  // starts to be written fails here.
  EXPECT_EQ(clip->dump(), "{\"content\":\"media\",\"duration_frames\":90,\"duration_seconds\":3.0,\"file\":\"interview.mp4\",\"id\":" +
                              std::to_string(ids.clip) +
                              ",\"media\":" + std::to_string(ids.media) +
                              ",\"source_duration_seconds\":3.0,\"source_start_seconds\":0.0,\"start_frames\":0,\"start_seconds\":0.0}");
  EXPECT_EQ(view["duration_seconds"], 3.0);
}

// The model reads a track by the name its header shows, the one every
// refusal it is told uses: a nameless track by its kind and place.
TEST(ProjectView, TracksAreNamedAsTheirHeadersShowThem) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  vm::Project project = engine.project();
  // Changed on a copy, so the engine's project keeps its name.
  project.timeline.tracks.at(vm::TrackId{ids.video}).name = "";
  const json view = agent::ProjectView::capture(project).to_json();
  std::string shown;
  for (const auto& t : view["tracks"])
    if (t["id"] == ids.video) shown = t["name"];
  // The first check ties the view to the name the timeline gives, the second fixes that name, so
  // both cannot change together unseen.
  EXPECT_EQ(shown, project.timeline.track_title(vm::TrackId{ids.video}));
  EXPECT_EQ(shown, "V1");
}

TEST(ProjectView, StateTextIsTheCompactJsonOfBothViews) {
  vantrel_engine::Engine engine;
  fixture::build(engine);
  vm::Project project = engine.project();
  // Each character here tests an escape: tab, quotes, backslash, a control character and a
  // two-byte UTF-8 letter. The space after \x01 ends the hex escape; without it the letters c, a
  // and f would be read as more hex digits.
  project.name = "Tab\there \"quoted\" \\ \x01 caf\xC3\xA9";
  project.timeline.markers.push_back(vm::Marker{vm::MarkerId{3}, vm::RationalTime{7, vm::Rational{30, 1}}, "", vm::MarkerColor::red});
  agent::EditorView editor;
  // 0.1 has no exact binary form, so it shows whether state_text writes numbers the same way as
  // dump().
  editor.in_point_seconds = 0.1;
  auto view = agent::ProjectView::capture(project);
  // The expected text is built from the two views with the JSON library. state_text must match it
  // byte for byte, however it gets there.
  json state = json::object();
  state["editor"] = editor.to_json();
  state["project"] = view.to_json();
  EXPECT_EQ(agent::state_text(view, editor), state.dump());
}

TEST(ProjectView, SystemMessageEndsWithTheStateObject) {
  agent::EditorView editor;
  editor.selected_clips = {4};
  editor.playhead_seconds = 1.5;
  const std::string text = agent::system_message(agent::ProjectView::capture(vm::Project::new_("P", 30, 1)), editor);
  // Just the two editor fields set above are in the text, so unset ones are left out and not
  // written as null.
  const std::string marker = "'editor'):\n{\"editor\":{\"playhead_seconds\":1.5,\"selected_clips\":[4]},\"project\":";
  EXPECT_EQ(text.rfind("You are the editing agent inside Vantrel, a video editor.", 0), 0u);
  const auto at = text.find(marker);
  ASSERT_NE(at, std::string::npos);
  // Ten bytes of marker stand before its line feed, so at + 10 is the index of that line feed. As
  // the last byte of a 2,259-byte prompt it must be at 2258. Any edit to the prompt's length needs
  // this number changed.
  EXPECT_EQ(at + 10, 2259u - 1);  // the prompt is 2,259 bytes, its final line feed included
}

// Tracks are named as their headers show them: a named track by its name, a
// nameless one by its kind and place, one the titles do not hold by its id.
// What an edit makes is named by its id, for the model to go on with.
TEST(Summaries, PhrasesAndSuffixes) {
  // change holds the id of what the edit made or updated. With nullopt the sentence is the same
  // but ends without the new id.
  struct Case {
    std::string tool;
    json args;
    std::optional<vantrel_engine::TimelineChange> change;
    std::string text;
    agent::Aftermath after{};
  };
  using TC = vantrel_engine::TimelineChange;
  using Place = agent::Aftermath::Place;
  // What the edit did besides, as the sandbox reports it.
  const auto after = [](auto fill) {
    agent::Aftermath a;
    fill(a);
    return a;
  };
  const auto placed = [&](Place p) { return after([&](agent::Aftermath& a) { a.placed = p; }); };
  // Track 9 is left out on purpose of the lookup: muting it must fall back to "track 9", while
  // track 4 reads as Music.
  const agent::TrackTitles titles{{1, "V1"}, {4, "Music"}, {5, "V2"}, {6, "T1"}};
  // A place is reported when it differs from the request: start 9 for 3 s asks for 9 to 12, the
  // clip ended at 8 to 11, and both are told. GapClosed adds the reason, Other gives the asked
  // time alone. A name of one space counts as no name. Values are turned into what a person reads:
  // scale 1.5 is 150%, volume 0 is muted, rgba 255, 0, 0, 255 is #ff0000ff. Some literals are
  // split after \x93 because a digit that follows would join the hex escape.
  std::vector<Case> cases{
      {"add_track", {{"kind", "video"}, {"name", "Music"}}, TC{TC::CreatedTrack{vm::TrackId{4}}},
       "added video track 'Music' (track 4)"},
      // A nameless track: its id, and the name its header takes once applied,
      // which another header may show until then.
      {"add_track", {{"kind", "video"}, {"name", " "}}, TC{TC::CreatedTrack{vm::TrackId{9}}},
       "added video track (track 9, to be shown as V1)", after([](agent::Aftermath& a) { a.made_track_header = "V1"; })},
      {"add_track", {{"kind", "audio"}, {"name", ""}}, std::nullopt, "added audio track"},
      {"add_effect", {{"clip", 3}, {"effect", "blur"}}, TC{TC::Updated{vm::ClipId{3}}},
       "added blur effect to clip 3 (effect index 2)", after([](agent::Aftermath& a) { a.effect_index = 2; })},
      // Where the edit left the clip, when not where it was asked for.
      {"trim_clip", {{"clip", 3}, {"start", 9}, {"duration", 3}}, TC{TC::Updated{vm::ClipId{3}}},
       "trimmed clip 3 to 8.00s\xE2\x80\x93" "11.00s (asked for 9.00s\xE2\x80\x93" "12.00s; the magnet closed the gap "
       "on the main track)",
       placed({8.0, 11.0, Place::Why::GapClosed})},
      {"trim_clip", {{"clip", 3}, {"start", 9}, {"duration", 3}}, std::nullopt,
       "trimmed clip 3 to 9.00s\xE2\x80\x93" "12.00s"},
      {"add_generated", {{"track", 1}, {"start", 2}, {"duration", 1}, {"generator", {{"type", "solid"}, {"rgba", {0, 0, 0, 255}}}}},
       TC{TC::Created{vm::ClipId{8}}},
       "added solid #000000ff at 1.00s for 1.00s on track V1 (asked for 2.00s for 1.00s; the magnet closed the gap on "
       "the main track) (new clip 8)",
       placed({1.0, 2.0, Place::Why::GapClosed})},
      {"move_clip", {{"clip", 3}, {"to_track", 1}, {"start", 2}}, std::nullopt, "moved clip 3 to 2.50s on track V1 (asked for 2.00s)",
       placed({2.5, 3.5, Place::Why::Other})},
      {"ripple_insert", {{"track", 1}, {"media", 2}, {"source_start", 0}, {"source_duration", 1}, {"at", 4}},
       TC{TC::Created{vm::ClipId{8}}},
       "ripple-inserted media 2 at 3.00s on track V1 (later clips moved right) (asked for 4.00s; the magnet closed the "
       "gap on the main track) (new clip 8); clips 4, 5 moved by +1.00s",
       after([](agent::Aftermath& a) {
         a.placed = Place{3.0, 4.0, Place::Why::GapClosed};
         // One group of clips that moved by the same amount: 4 and 5, each by one second. The sign
         // is written out for a move to the right too.
         a.moved = {{{4, 5}, 1.0}};
       })},
      // A removed track says which clips go with it.
      {"remove_track", {{"track", 1}}, std::nullopt, "removed track V1 and its clips 1, 2, 3", after([](agent::Aftermath& a) { a.track_clips = {1, 2, 3}; })},
      {"remove_track", {{"track", 5}}, std::nullopt, "removed track V2 and its clip 4", after([](agent::Aftermath& a) { a.track_clips = {4}; })},
      {"set_clip_transform", {{"clip", 5}, {"scale", 1.5}, {"rotation", 45}}, std::nullopt, "set clip 5 scale 150%, rotation 45\xC2\xB0"},
      {"set_clip_audio", {{"clip", 3}, {"volume", 0}, {"fade_in", 0.5}}, std::nullopt, "set clip 3 muted, fade in 0.50s"},
      {"set_clip_audio", {{"clip", 3}}, std::nullopt, "set clip 3 audio unchanged"},
      {"set_clip_crop", {{"clip", 2}, {"left", 0.1}, {"flip_h", false}}, std::nullopt, "set clip 2 cropped left 10%, unflipped horizontally"},
      {"shift_clips", {{"track", 1}, {"from", 10}, {"delta", -2}}, std::nullopt,
       "shifted clips on track V1 from 10.00s by -2.00s; clip 3 moved by -2.00s",
       after([](agent::Aftermath& a) { a.moved = {{{3}, -2.0}}; })},
      {"add_marker", {{"at", 12}, {"name", "Drop"}, {"color", "red"}}, TC{TC::CreatedMarker{vm::MarkerId{9}}},
       "added marker 'Drop' at 12.00s (red) (marker 9)"},
      {"add_clip", {{"track", 1}, {"media", 2}, {"source_start", 1}, {"source_duration", 2}, {"start", 0}}, std::nullopt,
       "placed media 2 (1.00s\xE2\x80\x93" "3.00s of source) at 0.00s on track V1"},
      {"move_clip", {{"clip", 3}, {"to_track", 4}, {"start", 2}}, std::nullopt, "moved clip 3 to 2.00s on track Music"},
      {"remove_track", {{"track", 6}}, std::nullopt, "removed track T1"},
      {"set_track_muted", {{"track", 9}, {"muted", true}}, std::nullopt, "muted track 9"},
      {"set_param_keyframe", {{"clip", 1}, {"param", "position"}, {"at", 1}}, std::nullopt, "keyframed clip 1 position = ? at 1.00s"},
      {"set_effect_param", {{"clip", 1}, {"index", 0}, {"param", "radius"}, {"value", 2.0}}, std::nullopt, "set clip 1 effect 0 radius = 2"},
      {"add_generated", {{"track", 1}, {"start", 0}, {"duration", 1}, {"generator", {{"type", "solid"}, {"rgba", {255, 0, 0, 255}}}}},
       TC{TC::Created{vm::ClipId{8}}}, "added solid #ff0000ff at 0.00s for 1.00s on track V1 (new clip 8)"},
  };
  for (const auto& c : cases) {
    // The call is parsed but not validated against a project, so clip and track ids need not exist
    // anywhere.
    auto cmd = wire::parse_tool_call(c.tool, c.args);
    ASSERT_TRUE(cmd.ok()) << cmd.error();
    EXPECT_EQ(agent::summarize_applied(cmd.value(), c.change, titles, c.after), c.text);
  }
}

TEST(ToolCatalogue, NamesOrderAndParameters) {
  auto specs = wire::tool_specs();
  // The count, the first and the last name are fixed, so a tool that is added, removed or put at
  // either end must be matched here.
  ASSERT_EQ(specs.size(), 38u);
  EXPECT_EQ(specs.front().name, "add_track");
  EXPECT_EQ(specs.back().name, "set_canvas");
  for (const auto& s : specs) {
    EXPECT_EQ(s.parameters["$schema"], "https://json-schema.org/draft/2020-12/schema");
    const std::string text = s.parameters.dump();
    // Schemas must stand on their own: a shared type is written out in place, with no reference
    // for the reader to follow.
    EXPECT_EQ(text.find("$ref"), std::string::npos);
    EXPECT_EQ(text.find("$defs"), std::string::npos);
  }
  EXPECT_EQ(specs[1].parameters["title"], "AddClip");
  // describe_project has a spec of its own, and parse_tool_call refuses that name, as the next
  // test shows. A caller has to handle it before parsing.
  EXPECT_EQ(wire::describe_project_spec().parameters.dump(), R"({"properties":{},"type":"object"})");
}

TEST(ToolCallParsing, ErrorsTellTheModelWhatToFix) {
  struct Case {
    std::string tool;
    json args;
    std::string error;
  };
  // Nothing is repaired: a trailing space in a tool name makes it unknown, and arguments sent as a
  // string of JSON stay a string and are refused. In {1, 2} the initializer list makes an array,
  // which is too long for a call with one field. For add_generated the hint about the generator's
  // form follows even when the missing field is another one.
  std::vector<Case> cases{
      {"describe_project", json::object(), "unknown tool 'describe_project'; available tools: add_track, add_clip, add_generated,*"},
      {"add_track ", json::object(), "unknown tool 'add_track '*"},
      {"move_clip", nullptr, "invalid arguments for move_clip: invalid type: null, expected struct MoveClip"},
      {"move_clip", "{\"clip\":1}", "invalid arguments for move_clip: invalid type: string \"{\\\"clip\\\":1}\", expected struct MoveClip"},
      {"add_clip", {{"track", 1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}},
       "invalid arguments for add_clip: missing field `start`"},
      {"add_generated", {{"track", 1}, {"duration", 1}, {"generator", {{"type", "text"}, {"content", "x"}}}},
       "invalid arguments for add_generated: missing field `start` ('generator' must be a tagged object: *"},
      {"remove_clip", {1, 2}, "invalid arguments for remove_clip: invalid length 2, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto r = wire::parse_tool_call(c.tool, c.args);
    ASSERT_FALSE(r.ok()) << c.tool;
    // As in the validation tests, a final '*' means that the error must begin with the text before
    // it.
    if (c.error.back() == '*')
      EXPECT_EQ(r.error().rfind(c.error.substr(0, c.error.size() - 1), 0), 0u) << r.error();
    else
      EXPECT_EQ(r.error(), c.error);
  }
  // The aspect is given in its map form, and the unknown key "extra" is ignored, not refused.
  auto aspect = wire::parse_tool_call("set_canvas", {{"aspect", {{"16:9", nullptr}}}, {"extra", 1}});
  ASSERT_TRUE(aspect.ok());
  EXPECT_EQ(std::get<wire::SetCanvas>(aspect->value).aspect, wire::WireCanvasAspect::wide_16_9);
}

}  // namespace
