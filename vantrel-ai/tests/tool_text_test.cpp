// What the model reads of move_clip and remove_clip is what they do: each
// edit is made through the assistant's host with the magnet and the Link
// toggle on, and both texts the model is sent of the tool (its description
// and its arguments' schema) say what the edit did.

#include "project_fixture.hpp"

#include "vantrel_ai/command.hpp"
#include "vantrel_ai/validate.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace {
using namespace vantrel_ai;
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
using json = nlohmann::json;

// Thirty ticks make a second, so a `start` argument of 0.5 in the cases below means tick 15, and
// 4.0 means tick 120.
constexpr vm::Rational kRate{30, 1};
vm::RationalTime at(int64_t t) { return {t, kRate}; }

// The fixture's clip A [0, 90) on V1, the main track; clip B [90, 150) on V1
// linked to its sound on A1 [90, 150); clip D [0, 30) alone on V2.
struct Edited {
  ve::Engine engine;
  fixture::Ids ids;
  uint64_t b = 0, sound = 0, d = 0, v2 = 0;

  Edited() {
    ids = fixture::build(engine);
    using A = ve::Action;
    const vm::MediaId media{ids.media};
    // The inner pair is a start and a length, not a start and an end: {90, 60} covers [90, 150).
    // The last argument is the place on the timeline.
    b = fixture::created(engine.apply(A::AddClip{vm::TrackId{ids.video}, media, {at(90), at(60)}, at(90)}));
    sound = fixture::created(engine.apply(A::AddClip{vm::TrackId{ids.audio}, media, {at(90), at(60)}, at(90)}));
    // Linking needs the ids of both clips, so it follows their creation.
    EXPECT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{b}, vm::ClipId{sound}}}).ok());
    v2 = fixture::created(engine.apply(A::AddTrack{vm::TrackKind::Video, "V2", std::nullopt}));
    d = fixture::created(engine.apply(A::AddClip{vm::TrackId{v2}, media, {at(0), at(30)}, at(0)}));
    // Set after the setup edits, so that these rules apply to the edit under test.
    engine.set_edit_rules({.magnet = true, .linkage = true});
  }
  // Takes the path of a model's call: the arguments are parsed into a command, and the host
  // applies it to this engine. The plan is needed only to build the host and is dropped on return.
  // A failed assertion leaves just this function, so the caller has to check for it.
  void make(const std::string& tool, const json& arguments) {
    std::vector<validate::AppliedCommand> plan;
    validate::SandboxHost host(engine, plan);
    auto command = wire::parse_tool_call(tool, arguments);
    ASSERT_TRUE(command.ok()) << command.error();
    auto applied = host.apply(command.value());
    ASSERT_TRUE(applied.ok()) << applied.error();
  }
  // Gives the start in ticks, or -1 once the clip is gone. No case expects a negative start, so -1
  // can stand for removal.
  int64_t start(uint64_t clip) const {
    const vm::Clip* c = engine.project().clip(vm::ClipId{clip});
    return c ? c->timeline.start.value : -1;
  }
  bool has_track(uint64_t track) const { return engine.project().timeline.track(vm::TrackId{track}) != nullptr; }
};

// Both texts of a tool, with their line breaks as spaces.
std::string texts_of(std::string_view tool) {
  // Joins the tool's description and its schema's description into one string, so a phrase found
  // in both occurs at least twice. Line breaks become spaces because a phrase may be wrapped at
  // different places in the two texts.
  for (const auto& spec : wire::tool_specs()) {
    if (spec.name != tool) continue;
    std::string out = std::string(spec.description) + " | " + spec.parameters.at("description").template get<std::string>();
    for (char& c : out) {
      if (c == '\n') c = ' ';
    }
    return out;
  }
  // Not fatal, since this function returns a value; the empty result then makes the caller's
  // phrase search fail too.
  ADD_FAILURE() << "no tool " << tool;
  return {};
}

TEST(ToolText, MoveClipAndRemoveClipSayWhatTheyDo) {
  struct Case {
    const char* what;
    const char* tool;
    std::function<json(const Edited&)> arguments;
    std::function<void(const Edited&)> expect;
    // What both texts of the tool say of it (each text names it once).
    const char* said;
  };
  // Arguments and checks are functions of the project because clip and track ids exist only once
  // it has been built.
  const Case cases[] = {
      {"removing A closes its gap on the main track", "remove_clip",
       [](const Edited& e) { return json{{"clip", e.ids.clip}}; },
       [](const Edited& e) {
         // A filled [0, 90), so B moves left by 90, from 90 to 0, and its linked sound moves by
         // the same amount.
         EXPECT_EQ(e.start(e.b), 0);
         EXPECT_EQ(e.start(e.sound), 0);
       },
       "with the magnet on, the later clips of the main track move left to close it"},
      {"removing B takes its sound, and A1 with it", "remove_clip",
       [](const Edited& e) { return json{{"clip", e.b}}; },
       [](const Edited& e) { EXPECT_EQ(e.start(e.sound), -1); }, "the clips linked to it too"},
      {"removing B leaves no empty A1", "remove_clip", [](const Edited& e) { return json{{"clip", e.b}}; },
       [](const Edited& e) { EXPECT_FALSE(e.has_track(e.ids.audio)); }, "A track left empty is removed"},
      {"moving D onto the main track at 1 s puts it in at the cut before A", "move_clip",
       [](const Edited& e) { return json{{"clip", e.d}, {"to_track", e.ids.video}, {"start", 1.0}}; },
       [](const Edited& e) {
         // One second is tick 30, inside A. D goes in at the cut at 0, and its 30 ticks push A
         // from 0 to 30 and B from 90 to 120.
         EXPECT_EQ(e.start(e.d), 0);
         EXPECT_EQ(e.start(e.ids.clip), 30);
         EXPECT_EQ(e.start(e.b), 120);
       },
       "a clip moved onto the main track goes in at a cut instead"},
      {"moving D leaves no empty V2", "move_clip",
       [](const Edited& e) { return json{{"clip", e.d}, {"to_track", e.ids.video}, {"start", 1.0}}; },
       [](const Edited& e) { EXPECT_FALSE(e.has_track(e.v2)); }, "A track left empty is removed"},
      {"moving B takes its sound along", "move_clip",
       [](const Edited& e) { return json{{"clip", e.b}, {"to_track", e.v2}, {"start", 2.0}}; },
       [](const Edited& e) {
         // V2 is not the main track, so the requested 2 s is kept as tick 60. B moves by -30, and
         // so does its sound.
         EXPECT_EQ(e.start(e.b), 60);
         EXPECT_EQ(e.start(e.sound), 60);
       },
       "the clips linked to it move with it"},
      {"moving B before A under the magnet puts it in at the cut, its sound with it", "move_clip",
       [](const Edited& e) { return json{{"clip", e.b}, {"to_track", e.ids.video}, {"start", 0.5}}; },
       [](const Edited& e) {
         // Tick 15 lies inside A, so B lands at 0 and its length of 60 pushes A to 60. The sound
         // shifts by the same -90 as B.
         EXPECT_EQ(e.start(e.b), 0);
         EXPECT_EQ(e.start(e.sound), 0);
         EXPECT_EQ(e.start(e.ids.clip), 60);
       },
       "the clips linked to it move by as much"},
      {"moving B's sound before A's middle takes B in at the cut before A", "move_clip",
       [](const Edited& e) { return json{{"clip", e.sound}, {"to_track", e.ids.audio}, {"start", 0.5}}; },
       [](const Edited& e) {
         // The results equal those of the case above, although the call names the sound and A1:
         // the linked clip on the main track decides where the pair goes.
         EXPECT_EQ(e.start(e.b), 0);
         EXPECT_EQ(e.start(e.sound), 0);
         EXPECT_EQ(e.start(e.ids.clip), 60);
       },
       "a clip linked to one on the main track moves as that one would"},
      {"moving A up to V2 closes its gap on the main track", "move_clip",
       [](const Edited& e) { return json{{"clip", e.ids.clip}, {"to_track", e.v2}, {"start", 4.0}}; },
       [](const Edited& e) {
         // A keeps the requested 4 s, tick 120, because it lands on V2. The 90 ticks it leaves
         // behind are closed, which brings B and its sound to 0.
         EXPECT_EQ(e.start(e.ids.clip), 120);
         EXPECT_EQ(e.start(e.b), 0);
         EXPECT_EQ(e.start(e.sound), 0);
       },
       "a clip moved off the main track leaves no gap there"},
      {"moving A onto A1 puts it on a new video track", "move_clip",
       [](const Edited& e) { return json{{"clip", e.ids.clip}, {"to_track", e.ids.audio}, {"start", 0.0}}; },
       [](const Edited& e) {
         // The new track's id is not known beforehand, so it is looked up through the clip. It
         // must be a video track other than V1, which rules out A simply staying where it was.
         const auto lane = e.engine.project().timeline.track_of_clip(vm::ClipId{e.ids.clip});
         ASSERT_TRUE(lane.has_value());
         EXPECT_EQ(e.engine.project().timeline.track(*lane)->kind, vm::TrackKind::Video);
         EXPECT_NE(lane->value, e.ids.video);
       },
       "goes to a new track of its own kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because every edit changes the project and the expected ticks
    // assume the starting layout.
    Edited e;
    // Stops at a call that failed to parse or apply, since the checks after it would only describe
    // an unedited project.
    ASSERT_NO_FATAL_FAILURE(e.make(c.tool, c.arguments(e)));
    c.expect(e);
    const std::string texts = texts_of(c.tool);
    const std::string said = c.said;
    const auto first = texts.find(said);
    EXPECT_NE(first, std::string::npos) << texts;
    // Without a first hit there is no second one to look for: npos + 1 wraps to 0, and the search
    // would start over from the beginning.
    if (first != std::string::npos) {
      EXPECT_NE(texts.find(said, first + 1), std::string::npos) << texts;
    }
  }
}

}  // namespace
