// The callbacks that carry edits: each gesture of a table is invoked on the UI
// globals the way the markup invokes it, and what reaches the worker's command
// sink is compared with the commands the gesture must send.

#include "../../qt_app.hpp"
#include "recording_commands.hpp"

#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJSValue>

#include <cmath>
#include <functional>

#include "vantrel_common/log.hpp"

namespace vantrel_ui {
namespace {

using Sent = std::vector<std::string>;

// Runs UI gestures against a recorder that writes down each command as a line of text, so a test
// compares plain strings. Most tests are tables of cases: check() hands each gesture to run(),
// which builds new globals, installs the handlers, performs the gesture and returns what was sent.
// An empty list means that the gesture was refused. Tests that need sound build their own globals
// with an output on a fake audio host, because run() installs the editing handlers without one.
// There the order of setting the playing flag, the playhead and the picture decides what is sent.
struct Case {
  const char* what;
  std::function<void(UiGlobals&)> gesture;
  Sent sent;
};

class CommandHandlers : public ::testing::Test {
 protected:
  void SetUp() override { testing::app(); }

  // Fresh globals with every command handler installed, for one gesture.
  Sent run(const std::function<void(UiGlobals&)>& gesture, handlers::DialogLaunchers dialogs = {},
           std::vector<std::filesystem::path>* revealed = nullptr) {
    // Built anew for each gesture, so neither a session record nor an export destination carries
    // over to the next case.
    UiGlobals g;
    auto commands = std::make_shared<testing::RecordingCommands>();
    handlers::install_editing_handlers(g, commands, nullptr);
    handlers::install_clip_properties_handlers(g, commands);
    handlers::install_effect_handlers(g, commands);
    handlers::install_project_handlers(g, commands);
    // The reveal callback records paths instead of opening anything; with no list given, the path
    // is dropped.
    handlers::install_export_handlers(g, commands, dialogs, [revealed](const std::filesystem::path& p) {
      if (revealed) revealed->push_back(p);
    });
    gesture(g);
    // Copied out because the recorder is local to this call, while the text test looks into the
    // generator afterwards.
    last_generator = commands->last_generator;
    return commands->sent;
  }

  void check(const std::vector<Case>& cases) {
    // A mismatch is reported with the case's name and the remaining cases still run.
    for (const auto& c : cases) EXPECT_EQ(run(c.gesture), c.sent) << c.what;
  }

  // Replaced by each run(), also with an empty value when the gesture sent no generator, so read
  // it before running another gesture.
  std::optional<vantrel_models::Generator> last_generator;
};

// The start is a QVariant so that a row can hold an int, a 64-bit integer or a double, the forms
// in which a tick can arrive.
QVariantMap move_row(const char* clip, const char* track, const QVariant& start) {
  return {{"clip_id", clip}, {"track_id", track}, {"start", start}};
}

TEST_F(CommandHandlers, TimelineEdits) {
  check({
      {"drop media", [](UiGlobals& g) { g.session()->drop_media("7", "3", 120, 2, true); },
       {"drop_media(7,3,120,2,true)"}},
      {"ids pass unparsed", [](UiGlobals& g) { g.session()->drop_media("+x7", "", -5, -1, false); },
       {"drop_media(+x7,,-5,-1,false)"}},
      {"move keeps start and row apart", [](UiGlobals& g) { g.session()->move_clip("9", "4", 120, 2, false); },
       {"move_clip(9,4,row=2,start=120,false)"}},
      {"group move", [](UiGlobals& g) {
         g.session()->move_clip_group(QVariantList{move_row("1", "2", 30), move_row("5", "2", 90)});
       }, {"move_clip_group([1>2@30,5>2@90])"}},
      {"group move on a long timeline, as a whole number or as the markup's number", [](UiGlobals& g) {
         // Both starts lie past 32 bits: 2^33 is 8589934592, and 8589934682 is 90 more. A double
         // holds whole numbers exactly up to 2^53, so the second row must come through without
         // rounding.
         g.session()->move_clip_group(QVariantList{move_row("1", "2", qint64{1} << 33),
                                                   move_row("5", "2", 8589934682.0)});
       }, {"move_clip_group([1>2@8589934592,5>2@8589934682])"}},
      {"trim", [](UiGlobals& g) { g.session()->trim_clip("9", 10, 0); }, {"trim_clip(9,10,0)"}},
      {"delete a list", [](UiGlobals& g) { g.session()->delete_clips(QVariantList{"1", "2"}); },
       {"delete_clips([1,2])"}},
      {"empty selection still sends", [](UiGlobals& g) { g.session()->copy_clips(QVariantList{}); }, {"copy([])"}},
      {"duplicate", [](UiGlobals& g) { g.session()->duplicate_clips(QStringList{"4"}); }, {"duplicate([4])"}},
      {"unlink", [](UiGlobals& g) { g.session()->unlink_clips(QVariantList{"4", "5"}); }, {"unlink([4,5])"}},
      {"paste", [](UiGlobals& g) { g.session()->paste(-3); }, {"paste(-3)"}},
      {"split", [](UiGlobals& g) { g.session()->split_clip("8", 44); }, {"split_clip(8,44)"}},
      {"undo, redo", [](UiGlobals& g) {
         g.session()->undo();
         g.session()->redo();
       }, {"undo()", "redo()"}},
      {"magnet and linkage", [](UiGlobals& g) {
         g.session()->set_magnet(false);
         g.session()->set_linkage(true);
       }, {"set_magnet(false)", "set_linkage(true)"}},
      {"track flags", [](UiGlobals& g) {
         // Five calls give two commands. "enabled" is sent as 0 and "duck-source" as 3; the match
         // is exact, so a capital letter, an underscore in place of the hyphen, or an empty name
         // sends nothing.
         g.session()->set_track_flag("3", "enabled", false);
         g.session()->set_track_flag("3", "duck-source", true);
         g.session()->set_track_flag("3", "Muted", true);
         g.session()->set_track_flag("3", "duck_source", true);
         g.session()->set_track_flag("3", "", true);
       }, {"set_track_flag(3,false,0)", "set_track_flag(3,true,3)"}},
      {"transform preview and commit", [](UiGlobals& g) {
         // The tick is the last argument of the call but stands second in the recorded text, right
         // after the clip id.
         g.session()->preview_transform("2", 0.1, -0.2, 0.5, 0.5, 1.5, 90, 0.8, 12);
         g.session()->set_transform("2", 0.1, -0.2, 0.5, 0.5, 1.5, 90, 0.8, 12);
         g.session()->clear_transform_preview(12);
       }, {"preview_transform(2,12,0.1,-0.2,0.5,0.5,1.5,90,0.8)", "set_transform(2,12,0.1,-0.2,0.5,0.5,1.5,90,0.8)",
           "clear_transform_preview(12)"}},
      {"markers", [](UiGlobals& g) {
         // The call passes label, tick, colour, while the command is recorded as label, colour,
         // tick.
         g.timeline_state()->add_marker("Intro", 30, "teal");
         g.timeline_state()->remove_marker("6");
       }, {"add_marker(Intro,teal,30)", "remove_marker(6)"}},
      {"canvas drops alpha; a negative aspect is a large index", [](UiGlobals& g) {
         // The alpha of 40 does not appear in the command, and Aspect9x16 goes out as 2.
         g.canvas_actions()->apply_canvas(kinds::CanvasAspect::Aspect9x16, QColor(10, 20, 30, 40));
         // The aspect is not range checked on this side: -1 converted to an unsigned 32-bit value
         // is 2^32 - 1, or 4294967295.
         g.canvas_actions()->apply_canvas(static_cast<kinds::CanvasAspect>(-1), QColor(1, 2, 3));
       }, {"set_canvas(2,10,20,30)", "set_canvas(4294967295,1,2,3)"}},
      {"frame request", [](UiGlobals& g) { g.session()->request_frame(77); }, {"request_frame(77)"}},
  });
}

TEST_F(CommandHandlers, GeneratorDrops) {
  // The key chooses the content: "text" becomes a text reading Title at size 90, and "solid" a
  // grey of 30,30,30. The numbers after it are the call's own, passed on in order.
  EXPECT_EQ(run([](UiGlobals& g) { g.session()->drop_generator("text", "3", 10, 90, 1); }),
            Sent{"drop_generator(3,text:Title:size=90,10,90,1)"});
  // An empty track id is passed on as it is, not refused.
  EXPECT_EQ(run([](UiGlobals& g) { g.session()->drop_generator("solid", "", 0, 1, 0); }),
            Sent{"drop_generator(,solid:30,30,30,0,1,0)"});
  // A key that is neither of these sends no command at all.
  EXPECT_EQ(run([](UiGlobals& g) { g.session()->drop_generator("sticker", "3", 0, 30, 0); }), Sent{});
}

TEST_F(CommandHandlers, ClipInspectorEdits) {
  check({
      {"speed", [](UiGlobals& g) { g.clip_inspector()->set_speed("5", 3, 0, true); }, {"set_clip_speed(5,3,0,true)"}},
      {"pitch and denoise", [](UiGlobals& g) {
         g.clip_inspector()->set_pitch("5", false);
         g.clip_inspector()->set_denoise("5", true);
       }, {"set_clip_pitch(5,false)", "set_denoise(5,true)"}},
      {"ramp presets", [](UiGlobals& g) {
         // Four calls give three commands. Spaces around a name are trimmed, so "  hero " finds
         // its curve; the empty name and "none" both clear the curve; "Normal" is unknown and
         // sends nothing.
         g.clip_inspector()->apply_speed_preset("5", "  hero ");
         g.clip_inspector()->apply_speed_preset("5", "");
         g.clip_inspector()->apply_speed_preset("5", "none");
         g.clip_inspector()->apply_speed_preset("5", "Normal");
       }, {"set_speed_curve(5,curve)", "set_speed_curve(5,none)", "set_speed_curve(5,none)"}},
      {"speed points", [](UiGlobals& g) {
         // Index -1 is dropped, while 0, the first point, is valid.
         g.clip_inspector()->set_speed_point("5", -1, 2.0);
         g.clip_inspector()->set_speed_point("5", 0, 2.0);
       }, {"set_speed_curve_point(5,0,2)"}},
      {"audio always carries a volume; fades never do", [](UiGlobals& g) {
         g.clip_inspector()->set_clip_audio("5", 0.5, 1, 2);
         // The fades call has no volume to give, so the command says keep, which is different from
         // sending a volume of 0.
         g.clip_inspector()->set_clip_fades("5", 1, 2);
       }, {"set_clip_audio(5,0.5,1,2)", "set_clip_audio(5,keep,1,2)"}},
      {"gain held to the volume control's 0 to 200 %, fades not negative", [](UiGlobals& g) {
         // Gain is held at both ends, 2.5 becoming 2 and -0.25 becoming 0. Fades are raised to 0
         // when negative, as with -1 and -3, and otherwise pass unchanged.
         g.clip_inspector()->set_clip_audio("5", 2.5, -1, 0.5);
         g.clip_inspector()->set_clip_audio("5", -0.25, 0, 0);
         g.clip_inspector()->set_clip_fades("5", -3, 1.5);
       }, {"set_clip_audio(5,2,0,0.5)", "set_clip_audio(5,0,0,0)", "set_clip_audio(5,keep,0,1.5)"}},
      {"ducking and beats", [](UiGlobals& g) {
         g.clip_inspector()->duck_under_voice("8");
         g.clip_inspector()->detect_beats("8");
         g.clip_inspector()->clear_beats("8");
       }, {"duck_under_voice(8)", "detect_beats(8)", "clear_beats(8)"}},
      {"crop from edges", [](UiGlobals& g) {
         // The four numbers are insets from left, top, right and bottom, and the command carries a
         // corner and a size. Here the width would be 1 - 0.6 - 0.5 = -0.1, so it is held at 0.01;
         // the height is 1 - 0 - 0 = 1.
         g.clip_inspector()->set_crop("5", 0.6, 0, 0.5, 0, true, false);
         g.clip_inspector()->set_crop("5", 0, 0, 0, 0, false, true);
       }, {"set_clip_crop(5,0.6,0,0.01,1,true,false)", "set_clip_crop(5,0,0,1,1,false,true)"}},
      {"fit and fill", [](UiGlobals& g) { g.clip_inspector()->fit_fill("5", true, -1); }, {"fit_fill(5,true,-1)"}},
      {"keyframes by name", [](UiGlobals& g) {
         // Six calls give four commands. Parameter names are matched exactly: "Position" and "
         // volume" are dropped, so unlike preset names these are not trimmed.
         g.clip_inspector()->set_param_keyframe("5", "position", 30, 0.25, 0.5, static_cast<kinds::KeyframeEasing>(2));
         // Scale has a single value, so the 9 is left out; easing 5 comes out as linear.
         g.clip_inspector()->set_param_keyframe("5", "scale", 30, 2, 9, static_cast<kinds::KeyframeEasing>(5));
         g.clip_inspector()->set_param_keyframe("5", "Position", 30, 0.25, 0.5, static_cast<kinds::KeyframeEasing>(0));
         // Easing 4 is the bezier. No project is shown here, so there is no earlier keyframe to
         // take control points from and they are sent as zeros.
         g.clip_inspector()->set_param_keyframe("5", "opacity", 30, 0.5, 0, static_cast<kinds::KeyframeEasing>(4));
         g.clip_inspector()->remove_param_keyframe("5", "volume", 30);
         g.clip_inspector()->remove_param_keyframe("5", " volume", 30);
       }, {"set_param_keyframe(5,Position,30,(0.25,0.5),ease_out)", "set_param_keyframe(5,Scale,30,2,linear)",
           "set_param_keyframe(5,Opacity,30,0.5,bezier(0,0,0,0))", "remove_param_keyframe(5,Volume,30)"}},
      {"shape size", [](UiGlobals& g) {
         g.clip_inspector()->preview_shape_size("5", 100, 50, 3);
         g.clip_inspector()->set_shape_size("5", 100, 50);
       }, {"preview_shape_size(5,100,50,3)", "set_shape_size(5,100,50)"}},
      {"both preview ends send the same command", [](UiGlobals& g) {
         // Text and shape previews are ended by one shared command, which carries just the number
         // passed in.
         g.clip_inspector()->clear_text_preview(4);
         g.clip_inspector()->clear_shape_preview(4);
       }, {"clear_generator_preview(4)", "clear_generator_preview(4)"}},
  });
}

TEST_F(CommandHandlers, TextContentFromTheStyleRecord) {
  // The background has both a colour with its own alpha and a separate opacity, so that the test
  // can tell which of the two is used.
  const QVariantMap style{{"font", "Serif"},          {"size", 64},
                          {"case", 1},                {"fill", QColor(1, 2, 3, 40)},
                          {"background_on", true},    {"background_color", QColor(9, 8, 7, 200)},
                          {"background_opacity", 0.5}};
  EXPECT_EQ(run([&](UiGlobals& g) { g.clip_inspector()->set_generator("5", "Hello", style); }),
            Sent{"set_generator(5,text:Hello:size=64)"});
  // Checked before the second run() below, which replaces last_generator; the text pointer taken
  // from it would not be valid after that.
  ASSERT_TRUE(last_generator);
  const auto* text = last_generator->get_if<vantrel_models::Generator::Text>();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->style.font, "Serif");
  // The record's case is a plain number, and 1 stands for upper case.
  EXPECT_EQ(text->style.case_, vantrel_models::TextCase::Upper);
  // The fill keeps its own alpha of 40, unlike the canvas colour.
  EXPECT_EQ(text->style.fill, (vantrel_models::Rgba{1, 2, 3, 40}));
  ASSERT_TRUE(text->style.background);
  // The opacity replaces the colour's alpha of 200: 0.5 x 255 = 127.5, rounded to 128.
  EXPECT_EQ(text->style.background->rgba, (vantrel_models::Rgba{9, 8, 7, 128}));
  EXPECT_EQ(run([&](UiGlobals& g) { g.clip_inspector()->preview_generator("5", "Hi", style, 7); }),
            Sent{"preview_generator(5,text:Hi:size=64,7)"});
}

TEST_F(CommandHandlers, RekeyingABezierKeepsItsControlPoints) {
  // The session shows clip 5 with a bezier position keyframe at tick 130.
  auto gesture = [](UiGlobals& g) {
    // The control points are four different numbers, so a swap would show: the command lists them
    // as x1, y1, x2, y2, which gives 0.25, 0.1, 0.75, 0.9.
    QVariantMap key{{"x1", 0.25}, {"x2", 0.75}, {"y1", 0.1}, {"y2", 0.9}, {"easing", 4}, {"tick", 130},
                    {"value", 0.0}, {"second_value", 0.0}};
    QVariantMap clip{{"id", "5"}, {"position_keyframes", QVariantList{key}}};
    QVariantMap track{{"id", "1"}, {"clips", QVariantList{clip}}};
    QVariantMap record{{"timeline", QVariantMap{{"tracks", QVariantList{track}}}}};
    // The record has to be applied before the keyframe calls, since the old control points are
    // looked up in it.
    g.session()->apply_project(record);
    g.clip_inspector()->set_param_keyframe("5", "position", 130, 0.3, 0.4, static_cast<kinds::KeyframeEasing>(4));  // the same keyframe again
    g.clip_inspector()->set_param_keyframe("5", "position", 131, 0.3, 0.4, static_cast<kinds::KeyframeEasing>(4));  // a new one
    g.clip_inspector()->set_param_keyframe("6", "position", 130, 0.3, 0.4, static_cast<kinds::KeyframeEasing>(4));  // another clip
  };
  // The values sent are the call's 0.3 and 0.4, not the stored zeros; just the curve is taken
  // over, and both clip and tick must match for that.
  EXPECT_EQ(run(gesture), (Sent{"set_param_keyframe(5,Position,130,(0.3,0.4),bezier(0.25,0.1,0.75,0.9))",
                                "set_param_keyframe(5,Position,131,(0.3,0.4),bezier(0,0,0,0))",
                                "set_param_keyframe(6,Position,130,(0.3,0.4),bezier(0,0,0,0))"}));
}

// The same on a long timeline: the keyframe is found at its own tick past
// 2^31, in the record as the program shows it (a whole number) and as the
// markup hands it back (a JavaScript number); a key 2^32 ticks away is another.
TEST_F(CommandHandlers, RekeyingABezierPastThirtyTwoBitsKeepsItsControlPoints) {
  constexpr qint64 k = qint64{1} << 33;
  // Each pass stores the same tick, 8589934622, once as a 64-bit integer and once as a double.
  for (const QVariant& stored : {QVariant(k + 30), QVariant(static_cast<double>(k + 30))}) {
    auto gesture = [&](UiGlobals& g) {
      QVariantMap key{{"x1", 0.25}, {"x2", 0.75}, {"y1", 0.1}, {"y2", 0.9}, {"easing", 4}, {"tick", stored},
                      {"value", 0.0}, {"second_value", 0.0}};
      QVariantMap clip{{"id", "5"}, {"opacity_keyframes", QVariantList{key}}};
      QVariantMap track{{"id", "1"}, {"clips", QVariantList{clip}}};
      g.session()->apply_project(QVariantMap{{"timeline", QVariantMap{{"tracks", QVariantList{track}}}}});
      g.clip_inspector()->set_param_keyframe("5", "opacity", k + 30, 0.5, 0, static_cast<kinds::KeyframeEasing>(4));
      // 2^33 is a multiple of 2^32, so 8589934622 cut to 32 bits would be 30. A lookup that
      // narrowed the tick would find the stored key here and wrongly copy its curve.
      g.clip_inspector()->set_param_keyframe("5", "opacity", 30, 0.5, 0, static_cast<kinds::KeyframeEasing>(4));
      // The tick is 8589934622 - 4294967296 = 4294967326. It too has the stored key's low 32 bits,
      // yet it does not fit in 32 bits itself.
      g.clip_inspector()->set_param_keyframe("5", "opacity", k + 30 - (qint64{1} << 32), 0.5, 0,
                                             static_cast<kinds::KeyframeEasing>(4));
    };
    EXPECT_EQ(run(gesture), (Sent{"set_param_keyframe(5,Opacity,8589934622,0.5,bezier(0.25,0.1,0.75,0.9))",
                                  "set_param_keyframe(5,Opacity,30,0.5,bezier(0,0,0,0))",
                                  "set_param_keyframe(5,Opacity,4294967326,0.5,bezier(0,0,0,0))"}))
        << stored.typeName();
  }
}

TEST_F(CommandHandlers, EffectsTransitionsAndKeyframeMarkers) {
  check({
      {"add an effect not in the catalogue", [](UiGlobals& g) { g.effects_state()->add_effect("5", "nope"); },
       {"add_effect(5,nope)"}},
      {"effects are addressed by place and id", [](UiGlobals& g) {
         // The index says which place in the clip's list is meant and the id which effect is
         // expected there; both reach the worker.
         g.effects_state()->remove_effect("5", 3, "glow");
         g.effects_state()->set_effect_param("5", 0, "glitch", "seed", 12);
       }, {"remove_effect(5,3,glow)", "set_effect_param(5,0,glitch,seed,12)"}},
      {"a negative index is refused, never read as the first effect", [](UiGlobals& g) {
         g.effects_state()->remove_effect("5", -1, "glow");
         g.effects_state()->set_effect_param("5", -5, "glitch", "seed", 1);
         // Invoking the handlers directly must give the same refusal as calling the methods above.
         g.effects_state()->remove_effect_handler.invoke("5", -1, "glow");
         g.effects_state()->set_effect_param_handler.invoke("5", -5, "glitch", "seed", 1);
       }, {}},
      {"transitions", [](UiGlobals& g) {
         g.effects_state()->add_transition("5", "crossfade");
         // A negative duration is passed on as it is; this side does not clamp it.
         g.effects_state()->set_transition_duration("5", -4);
         g.effects_state()->remove_transition("5");
       }, {"add_transition(5,crossfade)", "set_transition_duration(5,-4)", "remove_transition(5)"}},
      {"keyframe markers", [](UiGlobals& g) {
         // A retime to the tick the keyframes already have is still sent.
         g.keyframe_actions()->retime_keyframes("5", 10, 10);
         g.keyframe_actions()->remove_keyframes("5", 10);
       }, {"retime_keyframes(5,10,10)", "remove_keyframes(5,10)"}},
  });
}

TEST_F(CommandHandlers, RefusalsAreLogged) {
  struct Refusal {
    const char* what;
    std::function<void(UiGlobals&)> gesture;
    // The expected text is the message followed by the offending value as key=value.
    const char* line;
  };
  const Refusal cases[] = {
      {"negative effect index", [](UiGlobals& g) { g.effects_state()->remove_effect("5", -1, "glow"); },
       "remove-effect ignored: negative effect index index=-1"},
      {"negative parameter index", [](UiGlobals& g) { g.effects_state()->set_effect_param("5", -2, "glow", "a", 1); },
       "set-effect-param ignored: negative effect index index=-2"},
      {"unknown track flag", [](UiGlobals& g) { g.session()->set_track_flag("3", "Muted", true); },
       "ignoring unknown track flag flag=Muted"},
      {"unknown generator key", [](UiGlobals& g) { g.session()->drop_generator("sticker", "3", 0, 30, 0); },
       "ignoring drop of unknown generator key generator=sticker"},
      {"unknown keyframe parameter", [](UiGlobals& g) {
         // The name is logged as it was passed, whereas the preset case below logs its name
         // already trimmed.
         g.clip_inspector()->set_param_keyframe("5", "Position", 1, 0, 0, kinds::KeyframeEasing::Linear);
       }, "ignoring keyframe on unknown param param=Position"},
      {"unknown preset", [](UiGlobals& g) { g.clip_inspector()->apply_speed_preset("5", " Normal "); },
       "set-speed-curve ignored: unknown preset preset=Normal"},
      {"volume not a number", [](UiGlobals& g) { g.clip_inspector()->set_clip_audio("5", std::nan(""), 0, 0); },
       "set-clip-audio ignored: a value is not a finite number clip_id=5"},
      {"fade not finite", [](UiGlobals& g) { g.clip_inspector()->set_clip_fades("5", 1, HUGE_VAL); },
       "set-clip-audio ignored: a value is not a finite number clip_id=5"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, opened before the gesture, so a line logged by one case cannot
    // satisfy another.
    vantrel_common::log::Capture capture;
    // A refusal has two sides: no command goes out, and the log says why.
    EXPECT_EQ(run(c.gesture), Sent{}) << c.what;
    EXPECT_TRUE(capture.contains(c.line)) << c.what << ": " << ::testing::PrintToString(capture.lines());
  }
}

TEST_F(CommandHandlers, RemovingMedia) {
  check({
      {"remove media and its clips", [](UiGlobals& g) { g.session()->delete_media("12", true); },
       {"delete_media(12,true)"}},
      {"remove media, keep clips", [](UiGlobals& g) { g.session()->delete_media("12", false); },
       {"delete_media(12,false)"}},
  });
}

TEST_F(CommandHandlers, Export) {
  check({
      {"keep the project's size and rate", [](UiGlobals& g) { g.export_state()->start("/v/a.mp4", 0, 0, 23); },
       {"export(/v/a.mp4,canvas,timeline,23)"}},
      {"quality is clamped", [](UiGlobals& g) {
         // Quality is held to 0 to 51, so 60 becomes 51 and -5 becomes 0.
         g.export_state()->start("/v/a.mp4", 1080, 30, 60);
         // A size or rate of -1 is treated like 0 and falls back to the canvas and the timeline.
         g.export_state()->start("/v/a.mp4", -1, -1, -5);
       }, {"export(/v/a.mp4,1080,30,51)", "export(/v/a.mp4,canvas,timeline,0)"}},
      {"cancel even when idle", [](UiGlobals& g) { g.export_state()->cancel(); }, {"cancel_export()"}},
  });
  std::vector<std::filesystem::path> revealed;
  std::vector<std::string> browsed;
  handlers::DialogLaunchers launchers;
  // Returning nullopt plays the part of a dialog closed without a choice.
  launchers.export_path = [&](const std::string& destination) -> std::optional<std::string> {
    browsed.push_back(destination);
    return std::nullopt;
  };
  run(
      [](UiGlobals& g) {
        g.export_state()->set_destination("/home/u/Videos/untitled.mp4");
        g.export_state()->browse();
        // Reveal comes after browse on purpose: the path it reports shows that a dialog without a
        // choice left the destination as it was.
        g.export_state()->reveal();
      },
      launchers, &revealed);
  EXPECT_EQ(browsed, std::vector<std::string>{"/home/u/Videos/untitled.mp4"});
  EXPECT_EQ(revealed, std::vector<std::filesystem::path>{"/home/u/Videos/untitled.mp4"});
}

TEST_F(CommandHandlers, FrameRequestsScrubOnlyWhileStopped) {
  audio::FakeAudioHost host;
  auto output = std::make_shared<audio::AudioOutput>(audio::AudioOutput::start(host));
  UiGlobals g;
  auto commands = std::make_shared<testing::RecordingCommands>();
  handlers::install_editing_handlers(g, commands, output);
  ASSERT_TRUE(output->has_device());
  // Scrubs are seen through this counter, so its value is taken before any request and compared,
  // not assumed to start at some number.
  const auto before = output->clock().generation.load();
  g.timeline_state()->set_playing(true);
  g.session()->request_frame(50);
  EXPECT_EQ(output->clock().generation.load(), before) << "playback drives the sound";
  g.timeline_state()->set_playing(false);
  g.session()->request_frame(60);
  // The picture is requested in both states; what playing changes is whether the request also
  // makes sound.
  EXPECT_EQ(commands->sent, (Sent{"request_frame(50)", "request_frame(60)"}));
  EXPECT_GT(output->clock().generation.load(), before) << "a stopped request scrubs";
  EXPECT_TRUE(output->clock().scrubbing.load());
}

TEST_F(CommandHandlers, AStillPictureIsDrawnAgainWhenThePreviewGrows) {
  audio::FakeAudioHost host;
  auto output = std::make_shared<audio::AudioOutput>(audio::AudioOutput::start(host));
  UiGlobals g;
  auto commands = std::make_shared<testing::RecordingCommands>();
  handlers::install_editing_handlers(g, commands, output);
  // A playhead other than 0 shows that the redraw asks for the playhead's tick.
  g.timeline_state()->set_playhead(42);
  PreviewState* preview = g.preview_state();
  // Before any picture is shown, and while a project opens, its first
  // picture is still to come, drawn for the box as it is then.
  preview->set_shown_box(320, 180);
  g.session()->set_opening(true);
  QImage shown(4, 4, QImage::Format_RGBA8888_Premultiplied);
  shown.fill(Qt::black);
  preview->set_frame(shown);
  preview->set_shown_box(400, 200);
  g.session()->set_opening(false);
  // An empty image takes the picture away again, so the resize after it has nothing to redraw.
  preview->set_frame(QImage());
  preview->set_shown_box(480, 270);
  EXPECT_EQ(commands->sent, Sent{});
  preview->set_frame(shown);
  // Back to an empty box, so that the first step below counts as growth from nothing.
  preview->set_shown_box(0, 0);
  // Wider, taller, both, or neither: only a box larger one way draws again.
  const struct {
    std::uint32_t width, height;
    bool again;
  } steps[] = {{640, 360, true}, {640, 360, false}, {320, 180, false}, {640, 180, true},
               {640, 400, true}, {900, 100, true},  {900, 100, false}};
  // Each box is compared with the one just before it, not with the largest so far: 640 x 180 after
  // 320 x 180 draws again although 640 x 360 was shown earlier. Growth in one direction is enough,
  // so 900 x 100 after 640 x 400 draws again despite the lower height.
  for (const auto& step : steps) {
    // The recorder adds to its list, so it is emptied to leave just this step's commands.
    commands->sent.clear();
    preview->set_shown_box(step.width, step.height);
    EXPECT_EQ(commands->sent, step.again ? Sent{"request_frame(42)"} : Sent{}) << step.width << " x " << step.height;
  }
  // Playing, the next picture asked for is drawn for the new box anyway, and
  // no scrub's sound is made for a resize.
  g.timeline_state()->set_playing(true);
  commands->sent.clear();
  preview->set_shown_box(1280, 720);
  EXPECT_EQ(commands->sent, Sent{});
  EXPECT_FALSE(output->clock().scrubbing.load());
}

TEST_F(CommandHandlers, WhileTheSoundPlaysThePictureAskedForIsTheOneHeardWhenItCanShow) {
  audio::FakeAudioHost host;
  // The fake device reports a delay, so a sample handed over is not heard at once.
  host.latency_frames = 1024;
  auto output = std::make_shared<audio::AudioOutput>(audio::AudioOutput::start(host));
  UiGlobals g;
  auto commands = std::make_shared<testing::RecordingCommands>();
  handlers::install_editing_handlers(g, commands, output);
  handlers::install_playback_handlers(g, output);
  ASSERT_TRUE(output->has_device());
  PlaybackState* ps = g.playback_state();
  ps->play(100, 1, 1);
  g.timeline_state()->set_playing(true);
  // The playback step tells the timeline's rate; no sound is heard yet.
  EXPECT_EQ(ps->current_tick(100, 0, 0, 30, 1, 1, 1), 100);
  g.session()->request_frame(100);
  // Ahead by what a picture is known to take to reach the screen.
  audio::PicturePacer& pacer = output->pacer();
  const std::int64_t lead_us =
      pacer.request_to_arrival_us() + pacer.arrival_to_screen_us() + audio::PicturePacer::kMarginUs;
  // Follows the lead from microseconds to sample frames to ticks: 50,000 us would be 2400 frames
  // at 48000 a second, or 1.5 ticks at 30 a second before rounding. Multiplying before dividing
  // keeps the integer arithmetic from losing the fraction too early.
  const std::int64_t ahead = 100 + audio::frames_to_ticks(lead_us * 48000 / 1'000'000, 48000, 30, 1);
  // If the lead came to less than a tick, both expected commands would read the same and the
  // comparison below could not tell the cases apart.
  ASSERT_GT(ahead, 100);
  // Paused: the playhead's own picture, without a scrub's sound.
  g.timeline_state()->set_playing(false);
  g.timeline_state()->set_playhead(100);
  // No request_frame call is made after the stop, so the second command, for tick 100, results
  // from the pause itself. The flag and the playhead are set first so that it finds the stopped
  // state.
  ps->pause();
  EXPECT_EQ(commands->sent, (Sent{fmt::format("request_frame({})", ahead), "request_frame(100)"}));
  EXPECT_FALSE(output->clock().scrubbing.load());
}

}  // namespace
}  // namespace vantrel_ui
