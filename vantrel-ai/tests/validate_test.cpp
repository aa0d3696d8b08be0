/*
 * Tests the step that turns a parsed tool call into an engine action, or into an error text that
 * tells the model what was wrong. Small helpers for time, speed and id lists are tested on their
 * own first. The rest run through a fixture that builds a project in an engine, parses a tool call
 * and validates it against that project. Validation yields an action without applying it, so a
 * test that needs the edit to happen hands the result to the engine itself. Expected positions are
 * ticks of a 30 per second timeline, so 1.5 s is 45.
 */
#include "project_fixture.hpp"

#include "vantrel_ai/validate.hpp"
#include "vantrel_engine/action/arrange.hpp"

#include <gtest/gtest.h>

namespace {
using namespace vantrel_ai;
using json = nlohmann::json;
namespace ve = vantrel_engine;
namespace vm = vantrel_models;

class Validate : public ::testing::Test {
 protected:
  // gtest makes a new fixture object for each test, so clips added or crops applied in one test do
  // not reach the next. The ids come from the engine that was just built, which is why expected
  // messages are put together from them and not written out.
  void SetUp() override { ids = fixture::build(engine); }
  // Parsing and validating are two steps, and a parse error already fails the test here. A refusal
  // that a test sees in the result therefore comes from validation. EXPECT is used because gtest's
  // ASSERT macros need a function that returns void.
  validate::Checked<ve::Action> check(const std::string& tool, json args, ve::EditRules rules = {}) {
    auto cmd = wire::parse_tool_call(tool, args);
    EXPECT_TRUE(cmd.ok()) << (cmd.ok() ? "" : cmd.error());
    return validate::validate_command(cmd.value(), engine.project(), rules);
  }
  ve::Engine engine;
  fixture::Ids ids;
};

// Seconds times num/den gives ticks: 30000/1001 for 1 s is 29.97, so 30. At 24 per second 0.0625 s
// is exactly 1.5 ticks and goes to 2, and its negative to -2, so a half moves away from zero on
// both sides.
TEST(SecondsToTicks, RoundsHalfAwayFromZeroAndRefusesOutOfRange) {
  struct Case {
    int32_t num, den;
    double s;
    int64_t ticks;
  };
  for (auto c : std::vector<Case>{{30, 1, 1.5, 45}, {30000, 1001, 1.0, 30}, {24, 1, 0.0625, 2}, {24, 1, -0.0625, -2}}) {
    auto r = validate::seconds_to_ticks(c.num, c.den, c.s, "at");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.ticks) << c.s;
  }
  // The last argument is the name that opens the message, so one helper serves many parameters.
  // 1e15 s would be 3e16 ticks, which an int64 could still hold: the accepted range is narrower
  // than the type.
  EXPECT_EQ(validate::seconds_to_ticks(30, 1, std::nan(""), "at").error(), "at must be a finite number");
  EXPECT_EQ(validate::seconds_to_ticks(30, 1, 1e15, "start").error(), "start of 1000000000000000s is out of range");
}

// Speeds are rounded to hundredths and then reduced: 0.125 is 12.5 hundredths, rounds to 13/100,
// while 1.5 is 150/100 and becomes 3/2. The limits hold for the value as given, before rounding:
// 0.049 would round to 0.05 and is refused all the same. Both ends, 0.05 and 100, are accepted.
TEST(CheckSpeed, LimitsAndReducedFractions) {
  EXPECT_EQ(*validate::check_speed(1.5), (vm::Rational{3, 2}));
  EXPECT_EQ(*validate::check_speed(0.125), (vm::Rational{13, 100}));
  EXPECT_EQ(*validate::check_speed(100), (vm::Rational{100, 1}));
  EXPECT_TRUE(validate::check_speed(0.05).ok());
  EXPECT_EQ(validate::check_speed(0.049).error(), "speed must be between 0.05 and 100 (got 0.049)");
  EXPECT_FALSE(validate::check_speed(100.5).ok());
}

TEST(IdList, CapsAtThirtyTwo) {
  std::vector<uint64_t> ids;
  // Pushed from 40 down to 1, so a text that begins with 1, 2, 3 shows that the list is sorted
  // before it is cut. 32 ids are written out and the other 8 are counted.
  for (uint64_t i = 40; i > 0; --i) ids.push_back(i);
  const std::string text = validate::id_list_text(ids);
  EXPECT_EQ(text.rfind("1, 2, 3,", 0), 0u);
  EXPECT_NE(text.find(", 32 (and 8 more)"), std::string::npos);
  EXPECT_EQ(validate::id_list_text({}), "none");
}

TEST_F(Validate, RefusalsNameTheOffendingValue) {
  const auto c = std::to_string(ids.clip);
  // An error that ends in '*' is compared as a prefix, for messages whose tail lists things this
  // test does not pin down.
  struct Case {
    std::string tool;
    json args;
    std::string error;
  };
  // Worked values: 4 s + 2 s of source ends at 6 s, past the 5 s media. Left 0.6 + right 0.395
  // leaves 0.005 of the width, under the 1% minimum. A delta of 0.01 s is 0.3 ticks, which rounds
  // to no move. The clip covers 0 s to 3 s with its end excluded, so a keyframe at 3 s is outside
  // it and a split at 3 s has nothing on its right. Numbers are echoed as the call gave them, such
  // as -1s or 10.5.
  std::vector<Case> cases{
      {"add_clip", {{"track", ids.video}, {"media", ids.media}, {"source_start", 4}, {"source_duration", 2}, {"start", 0}},
       "source range 4.000s + 2.000s exceeds media " + std::to_string(ids.media) + " which is 5.000s long"},
      {"add_clip", {{"track", ids.text}, {"media", ids.media}, {"source_start", 0}, {"source_duration", 1}, {"start", 0}},
       "track T1 is a text lane; media clips need a video or audio track"},
      {"add_generated", {{"track", ids.text}, {"start", 0}, {"duration", 1}, {"generator", {{"type", "shape"}, {"shape", "ellipse"}, {"rgba", {1, 2, 3, 4}}}}},
       "track T1 is a text lane; this generator needs a sticker (overlay) track"},
      {"add_generated", {{"track", ids.text}, {"start", -1}, {"duration", 1}, {"generator", {{"type", "text"}, {"content", "x"}}}},
       "start must not be negative (got -1s)"},
      {"add_generated", {{"track", ids.text}, {"start", 0}, {"duration", 0}, {"generator", {{"type", "text"}, {"content", "x"}}}},
       "duration must be positive (got 0s)"},
      {"set_generator", {{"clip", ids.clip}, {"generator", {{"type", "text"}, {"content", "x"}}}},
       "clip " + c + " is a media clip; set_generator only works on generated clips (text, solid, shape)"},
      {"set_clip_transform", {{"clip", ids.clip}, {"scale", 0}}, "invalid transform: scale must be positive"},
      {"set_clip_crop", {{"clip", ids.clip}, {"left", 1}}, "left must be a fraction between 0 and 1 (got 1)"},
      {"set_clip_crop", {{"clip", ids.clip}, {"left", 0.6}, {"right", 0.395}},
       "crop leaves no visible frame: left 0.6 + right 0.395 and top 0 + bottom 0 must each keep at least 1% of the frame"},
      {"add_effect", {{"clip", ids.clip}, {"effect", "blur"}}, "unknown effect 'blur'; available effects: *"},
      {"remove_effect", {{"clip", ids.clip}, {"index", 0}}, "clip " + c + " has no effect at index 0 (0 on the chain)"},
      {"add_transition", {{"clip", ids.clip}, {"transition", "crossfade"}},
       "clip " + c + " has no clip butting against its right edge to transition into"},
      {"set_param_keyframe", {{"clip", ids.clip}, {"param", "position"}, {"at", 0}, {"value", 1}},
       "param 'position' needs the 'position' argument as [x, y]"},
      {"set_param_keyframe", {{"clip", ids.clip}, {"param", "opacity"}, {"at", 0}, {"position", {0, 0}}},
       "param 'Opacity' needs the 'value' argument (a number)"},
      {"set_param_keyframe", {{"clip", ids.clip}, {"param", "opacity"}, {"at", 3}, {"value", 1}},
       "keyframe position 3.000s is outside clip " + c + " (0.000s to 3.000s)"},
      {"set_clip_audio", {{"clip", ids.clip}, {"volume", 10.5}}, "volume must be between 0 (mute) and 10 (got 10.5)"},
      {"set_clip_audio", {{"clip", ids.clip}, {"fade_in", 3.1}}, "fade_in of 3.1s is longer than clip " + c + " (3.000s)"},
      {"split_clip", {{"clip", ids.clip}, {"at", 3}}, "split position 3.000s is not strictly inside clip " + c + " (0.000s to 3.000s)"},
      {"move_clip", {{"clip", ids.clip}, {"to_track", ids.video}, {"start", -1}}, "start must not be negative (got -1s)"},
      {"shift_clips", {{"track", ids.video}, {"from", 0}, {"delta", 0.01}},
       "delta of +0.0100s rounds to zero frames at the timeline rate; nothing would move"},
      {"shift_clips", {{"track", ids.video}, {"from", -1}, {"delta", 1}}, "from must not be negative (got -1s)"},
      {"link_clips", {{"clips", {ids.clip}}}, "link_clips needs at least two clip ids"},
      {"duck", {{"voice", json::array()}, {"music", {ids.clip}}}, "duck needs at least one voice clip id"},
      {"set_speed_curve", {{"clip", ids.clip}, {"preset", "Ramp_Up"}},
       "unknown speed ramp preset 'Ramp_Up'; choose one of: ramp_up, ramp_down, montage, hero, bullet"},
      {"remove_marker", {{"marker", 77}}, "marker 77 does not exist; markers on the timeline: none"},
      {"remove_track", {{"track", 999999}}, "track 999999 does not exist; tracks on the timeline: *"},
  };
  // No case applies anything, so all of them see the same project and their order does not matter.
  for (const auto& k : cases) {
    auto r = check(k.tool, k.args);
    ASSERT_FALSE(r.ok()) << k.tool << " " << k.args.dump();
    // The star is cut off, and rfind with position 0 can match at the very start alone, which
    // makes it a test for a prefix. back() needs a text that is not empty, so each case must give
    // an error.
    if (k.error.back() == '*')
      EXPECT_EQ(r.error().rfind(k.error.substr(0, k.error.size() - 1), 0), 0u) << r.error();
    else
      EXPECT_EQ(r.error(), k.error) << k.tool << " " << k.args.dump();
  }
}

// move_clip onto a track of another kind than the clip's own makes a new
// track of the clip's kind where the window's drag onto that track makes it
// (the timeline's rows from the top read S1, T1, V1, A1; the order is
// A1, V1, T1, S1): a title onto V1 at V1's row (above it), a title or a
// picture onto A1 above the audio rows, a picture onto T1 at T1's row. A
// title's move leaves V1 the main track.
TEST_F(Validate, AClipMovedOntoATrackOfAnotherKindGoesToANewTrackOfItsKindWhereTheDragMakesIt) {
  namespace vm = vantrel_models;
  const vm::Rational r{30, 1};
  // The title has to be on T1 before the loop, because each case starts from a copy of this
  // project.
  const vm::ClipId title = vm::ClipId{fixture::created(engine.apply(ve::Action::AddGenerated{
      vm::Generator::Text{"Hello", vm::TextStyle{}}, vm::TrackId{ids.text}, {{0, r}, {30, r}}}))};
  struct Case {
    const char* what;
    vm::ClipId clip;
    std::uint64_t onto;
    std::size_t index;  // of the new track in the order [A1, V1, T1, S1]
    vm::TrackKind kind;
  };
  const std::vector<Case> cases{
      {"a title onto V1", title, ids.video, 2, vm::TrackKind::Text},
      {"a title onto A1", title, ids.audio, 1, vm::TrackKind::Text},
      {"a picture onto T1", vm::ClipId{ids.clip}, ids.text, 3, vm::TrackKind::Video},
      {"a picture onto A1", vm::ClipId{ids.clip}, ids.audio, 1, vm::TrackKind::Video},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new engine for each case: a track made by one case would shift the order that the next
    // case's index counts in.
    ve::Engine e;
    e.replace_project(engine.project());
    auto action = validate::validate_command(
        wire::parse_tool_call("move_clip", {{"clip", k.clip.value}, {"to_track", k.onto}, {"start", 2}}).value(),
        e.project(), {});
    ASSERT_TRUE(action.ok()) << action.error();
    // The validator itself picks the other kind of action. A plain move would mean that the clash
    // of kinds went unnoticed.
    const auto* lane = std::get_if<ve::Action::MoveToNewLane>(&action->kind);
    ASSERT_NE(lane, nullptr);
    // The new track takes the index and pushes what was there up by one. A title dropped on V1
    // gets 2, between V1 and T1; a picture dropped on T1 gets 3, between T1 and S1; both drops on
    // A1 get 1, next to the audio row.
    EXPECT_EQ(lane->index, k.index);
    // This moves the action out, and lane points into it, so lane must not be read after this
    // line.
    ASSERT_TRUE(e.apply(std::move(action).value()).ok());
    const auto on = e.project().timeline.track_of_clip(k.clip);
    ASSERT_TRUE(on);
    EXPECT_EQ(e.project().timeline.track(*on)->kind, k.kind);
    EXPECT_EQ(e.project().clip(k.clip)->timeline.start, (vm::RationalTime{60, r}));
    // Checked for titles alone. A picture dropped on A1 makes a video track that comes before V1
    // in the order, so the same is not claimed for it.
    if (k.kind == vm::TrackKind::Text) {
      EXPECT_EQ(ve::action::arrange::main_lane(e.project().timeline), vm::TrackId{ids.video}) << "the main track moved";
    }
  }
}

// Each edge cropped in turn to every whole percent from 1 to 49, one call
// after another on the crop the last one left: every call is accepted, and
// the edges the calls do not name stay as they were set.
TEST_F(Validate, CropEdgesSetOneAfterAnotherAreAllAccepted) {
  const vm::ClipId clip{ids.clip};
  const char* names[] = {"left", "top", "right", "bottom"};
  for (const char* edge : names) {
    // 49 is the highest whole percent that works for both opposite edges: 0.49 + 0.49 leaves 2% of
    // the frame, above the 1% minimum, where 0.50 + 0.50 would leave none.
    for (int percent = 1; percent <= 49; ++percent) {
      auto r = check("set_clip_crop", {{"clip", ids.clip}, {edge, percent / 100.0}});
      ASSERT_TRUE(r.ok()) << edge << " " << percent << ": " << r.error();
      // Applying the action is what makes the next call start from this crop. Without it each call
      // would be checked against the uncropped clip, and edges left by earlier calls would not be
      // tested.
      ASSERT_TRUE(engine.apply(std::move(r).value())) << edge << " " << percent;
    }
  }
  // Compared as exact doubles after 196 calls, so an edge that drifts by a rounding step each time
  // it is read and written back fails here.
  EXPECT_EQ(engine.project().clip(clip)->crop.edges(), (std::array<double, 4>{0.49, 0.49, 0.49, 0.49}));
}

TEST_F(Validate, AcceptedCallsBecomeActions) {
  auto crop = check("set_clip_crop", {{"clip", ids.clip}, {"top", 0.25}});
  ASSERT_TRUE(crop.ok());
  const auto& c = std::get<ve::Action::SetClipCrop>(crop->kind);
  // The rectangle holds an origin and a size, not four edges: a top of 0.25 gives y 0.25 and
  // height 0.75, and the edges the call left out stay at zero crop.
  EXPECT_EQ(c.crop, (vm::CropRect{0.0f, 0.25f, 1.0f, 0.75f}));
  EXPECT_FALSE(c.flip_h);

  auto shift = check("shift_clips", {{"track", ids.video}, {"from", 0}, {"delta", -0.02}});
  ASSERT_TRUE(shift.ok());
  // -0.02 s is -0.6 ticks and rounds to -1, just enough to count as a move; the delta of 0.01 s
  // refused above rounds to 0.
  EXPECT_EQ(std::get<ve::Action::ShiftClips>(shift->kind).delta.value, -1);

  auto marker = check("add_marker", {{"at", 1.5}});
  ASSERT_TRUE(marker.ok());
  const auto& m = std::get<ve::Action::AddMarker>(marker->kind);
  EXPECT_EQ(m.tick.value, 45);
  EXPECT_EQ(m.name, "");
  EXPECT_FALSE(m.color.has_value());

  auto gen = check("add_generated", {{"track", ids.sticker}, {"start", 0}, {"duration", 0.001},
                                     {"generator", {{"type", "shape"}, {"shape", "rectangle"}, {"rgba", {1, 2, 3, 4}}}}});
  ASSERT_TRUE(gen.ok());
  const auto& g = std::get<ve::Action::AddGenerated>(gen->kind);
  // 0.001 s is 0.03 ticks and would round to nothing. A duration above zero is raised to one tick,
  // unlike a shift, which is refused when it rounds to zero.
  EXPECT_EQ(g.range.duration.value, 1);
  // The call names no width, so this is the default.
  EXPECT_EQ(g.generator.get_if<vm::Generator::Shape>()->width, 200.0f);

  // With no arguments the action carries the project's present canvas, so what a call leaves out
  // is kept.
  auto canvas = check("set_canvas", json::object());
  ASSERT_TRUE(canvas.ok());
  EXPECT_EQ(std::get<ve::Action::SetCanvas>(canvas->kind).canvas, engine.project().timeline.canvas);
}

// Under the magnet a clip the model puts onto the main lane goes in at a
// cut, as the window's library drop and drag put it: the window's own edits.
// Elsewhere, or with the magnet off, it goes where the call says.
TEST_F(Validate, UnderTheMagnetAClipPutOntoTheMainLaneGoesInAtACut) {
  // V1: the clip [0, 90), then a second one [90, 120).
  const vm::Rational r{30, 1};
  fixture::created(engine.apply(ve::Action::AddClip{
      vm::TrackId{ids.video}, vm::MediaId{ids.media}, vm::TimeRange{{90, r}, {30, r}}, vm::RationalTime{90, r}}));
  // The two rule sets differ in their first flag alone, the magnet, so a different result between
  // them comes from it.
  const ve::EditRules magnet{true, true}, off{false, true};
  auto added = [&](json args, ve::EditRules rules) {
    // args is a copy, and the shared media fields are merged into it; the caller gives just the
    // track and the start.
    args.update({{"media", ids.media}, {"source_start", 0}, {"source_duration", 1}});
    return check("add_clip", args, rules);
  };
  struct Case {
    const char* what;
    validate::Checked<ve::Action> action;
    bool insert;  // the window's edit (a ripple insert or an insert move)
    int64_t at;
  };
  // The calls are validated while the array is built, all on the same project. Start 1.0 s is tick
  // 30, before the first clip's middle at 45, so the cut is 0. Start 10.0 s is tick 300, past the
  // end at 120, so the cut is 120. When the first clip itself moves, its 90 ticks close up and the
  // second clip ends at 30, which is the cut. A1 is not the main lane and keeps 300.
  const Case cases[] = {
      {"a clip short of the first one's middle", added({{"track", ids.video}, {"start", 1.0}}, magnet), true, 0},
      {"a clip past the end", added({{"track", ids.video}, {"start", 10.0}}, magnet), true, 120},
      {"a clip with the magnet off", added({{"track", ids.video}, {"start", 10.0}}, off), false, 300},
      {"a clip on A1", added({{"track", ids.audio}, {"start", 10.0}}, magnet), false, 300},
      {"the first clip moved past the end",
       check("move_clip", {{"clip", ids.clip}, {"to_track", ids.video}, {"start", 10.0}}, magnet), true, 30},
      {"the first clip moved with the magnet off",
       check("move_clip", {{"clip", ids.clip}, {"to_track", ids.video}, {"start", 10.0}}, off), false, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.action.ok()) << c.action.error();
    const ve::Action& a = *c.action;
    // The kind of action shows which path was taken: RippleInsert and InsertMove go in at a cut,
    // AddClip and MoveClip at the tick asked for.
    if (const auto* ins = std::get_if<ve::Action::RippleInsert>(&a.kind)) {
      EXPECT_TRUE(c.insert);
      EXPECT_EQ(ins->position.value, c.at);
    } else if (const auto* add = std::get_if<ve::Action::AddClip>(&a.kind)) {
      EXPECT_FALSE(c.insert);
      EXPECT_EQ(add->position.value, c.at);
    } else if (const auto* mv = std::get_if<ve::Action::InsertMove>(&a.kind)) {
      EXPECT_TRUE(c.insert);
      EXPECT_EQ(mv->position.value, c.at);
    } else {
      // std::get throws for a kind not handled above, so an unexpected action fails the test and
      // does not slip through.
      const auto& plain = std::get<ve::Action::MoveClip>(a.kind);
      EXPECT_FALSE(c.insert);
      EXPECT_EQ(plain.position.value, c.at);
    }
  }
}

}  // namespace

namespace {
TEST_F(Validate, DuckAndDetectBeatsBecomeEngineActions) {
  // The call gives just the two lists, so the four numbers below are the defaults that validation
  // fills in. The same clip may stand in both lists.
  auto duck = check("duck", {{"voice", {ids.clip}}, {"music", {ids.clip}}});
  ASSERT_TRUE(duck.ok()) << duck.error();
  const auto& d = std::get<ve::Action::Duck>(duck->kind);
  EXPECT_EQ(d.voice, (std::vector<vm::ClipId>{vm::ClipId{ids.clip}}));
  EXPECT_FLOAT_EQ(d.threshold, 0.025f);
  EXPECT_FLOAT_EQ(d.amount, 0.66f);
  EXPECT_FLOAT_EQ(d.attack, 0.08f);
  EXPECT_FLOAT_EQ(d.release, 0.32f);
  auto beats = check("detect_beats", {{"clip", ids.clip}});
  ASSERT_TRUE(beats.ok()) << beats.error();
  EXPECT_EQ(std::get<ve::Action::DetectBeats>(beats->kind).clip, vm::ClipId{ids.clip});
}
}  // namespace
