// The edits that move clips or change their lengths, under the session's
// magnet and linkage: every clip an edit moves brings its linked partners by
// as much, a locked partner refuses the whole edit, a retime carries the
// clip's keyframes with its content, and a transition whose clips no longer
// meet is gone. Undo and redo give back exactly what was there.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "test_support.hpp"

namespace vantrel_engine::testing {
namespace {

using TC = TimelineChange;

// At 24/1, V1 (the main lane): a [0,96)  b [96,144)  c [144,192), a cross
// fade from a into b; A1: b's sound [96,144) and c's sound [144,192), each
// linked to its picture; V2 is empty. a animates its scale (keys at 0, 48, 72) and its
// volume (a key at 95), and fades in and out.
struct Linked {
  Engine engine;
  vm::MediaId media;
  vm::TrackId video, audio, overlay;
  vm::ClipId a, b, c, b_sound, c_sound;

  explicit Linked(EditRules rules = {true, true}) {
    engine.replace_project(project_with_media("linked", media));
    auto track = [&](vm::TrackKind kind, const char* name) {
      return apply_ok(engine, Action::AddTrack{kind, name, std::nullopt})
          .as<ActionOutcome::Edited>()
          .change.as<TC::CreatedTrack>()
          .track;
    };
    video = track(vm::TrackKind::Video, "V1");
    audio = track(vm::TrackKind::Audio, "A1");
    overlay = track(vm::TrackKind::Video, "V2");
    auto clip = [&](vm::TrackId on, int64_t from, int64_t start, int64_t length) {
      return apply_ok(engine, Action::AddClip{on, media, span(from, length), at(start)})
          .as<ActionOutcome::Edited>()
          .change.as<TC::Created>()
          .clip;
    };
    a = clip(video, 0, 0, 96);
    b = clip(video, 200, 96, 48);
    c = clip(video, 400, 144, 48);
    b_sound = clip(audio, 200, 96, 48);
    c_sound = clip(audio, 400, 144, 48);
    apply_ok(engine, Action::LinkClips{{b, b_sound}});
    apply_ok(engine, Action::LinkClips{{c, c_sound}});
    apply_ok(engine, Action::AddTransition{a, "crossfade"});
    for (auto [tick, value] : {std::pair{0, 1.0f}, {48, 2.0f}, {72, 3.0f}}) {
      apply_ok(engine, Action::SetParamKeyframe{a, vm::ClipParam::scale(), at(tick), value, vm::Easing::linear()});
    }
    apply_ok(engine, Action::SetParamKeyframe{a, vm::ClipParam::volume(), at(95), 0.5f, vm::Easing::linear()});
    apply_ok(engine, Action::SetClipAudio{a, std::nullopt, at(10), at(30)});
    engine.set_edit_rules(rules);
  }
  const vm::Project& project() const { return engine.project(); }
  int64_t start(vm::ClipId id) const { return project().clip(id) ? project().clip(id)->timeline.start.value : -1; }
  int64_t length(vm::ClipId id) const { return project().clip(id)->timeline.duration.value; }
  // Where b, its sound, c and its sound start.
  std::vector<int64_t> pairs() const { return {start(b), start(b_sound), start(c), start(c_sound)}; }
};

std::vector<int64_t> ticks(const vm::ScalarParam& p) {
  std::vector<int64_t> out;
  if (const auto* k = p.keyframes()) {
    for (const auto& key : *k) out.push_back(key.t);
  }
  return out;
}

struct Edit {
  const char* what;
  std::function<Action(const Linked&)> action;
  std::vector<int64_t> pairs;  // b, b's sound, c, c's sound after it
};

const std::vector<Edit>& edits() {
  static const std::vector<Edit> table{
      {"ripple delete of a", [](const Linked& s) { return Action(Action::RippleDelete{s.a}); }, {0, 0, 48, 48}},
      {"deletion of a under the magnet", [](const Linked& s) { return Action(Action::DeleteClips{{s.a}}); },
       {0, 0, 48, 48}},
      {"a's right edge trimmed to 60", [](const Linked& s) { return Action(Action::TrimClip{s.a, span(0, 60)}); },
       {60, 60, 108, 108}},
      {"a's left edge trimmed by 36: a keeps its place",
       [](const Linked& s) { return Action(Action::TrimClip{s.a, span(36, 60)}); }, {60, 60, 108, 108}},
      {"a at 2x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.a, {2, 1}, false}); }, {48, 48, 96, 96}},
      {"a at 0.5x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.a, {1, 2}, false}); },
       {192, 192, 240, 240}},
      // The ramp plays 1.1 times as fast on average: 96 ticks become 87.
      {"a ramped up", [](const Linked& s) { return Action(Action::SetSpeedCurve{s.a, vm::speed_curve_preset("ramp_up")}); },
       {87, 87, 135, 135}},
      {"V1 shifted from b by a second",
       [](const Linked& s) { return Action(Action::ShiftClips{s.video, at(96), at(24)}); }, {120, 120, 168, 168}},
      {"two seconds inserted at the start",
       [](const Linked& s) { return Action(Action::RippleInsert{s.video, s.media, span(1000, 48), at(0)}); },
       {144, 144, 192, 192}},
      {"c moved with its sound", [](const Linked& s) { return Action(Action::MoveClip{s.c, s.video, at(240)}); },
       {96, 96, 240, 240}},
      // A clip that leaves the main lane alone: the clips after it close up,
      // their sounds with them.
      {"a moved up to V2", [](const Linked& s) { return Action(Action::MoveClip{s.a, s.overlay, at(0)}); },
       {0, 0, 48, 48}},
      {"c inserted at the start", [](const Linked& s) { return Action(Action::InsertMove{s.c, s.video, at(0)}); },
       {144, 144, 0, 0}},
      {"b and its sound dragged together",
       [](const Linked& s) {
         return Action(Action::MoveClips{{{s.b, s.video, at(240)}, {s.b_sound, s.audio, at(240)}}});
       },
       {240, 240, 144, 144}},
  };
  return table;
}

TEST(LinkedEdits, EveryClipAnEditMovesBringsItsPartnersAndUndoRedoGiveItBack) {
  for (const Edit& e : edits()) {
    SCOPED_TRACE(e.what);
    Linked s;
    const vm::Project before = s.project();
    apply_ok(s.engine, e.action(s));
    EXPECT_EQ(s.pairs(), e.pairs);
    const vm::Project after = s.project();
    ASSERT_TRUE(s.engine.undo());
    EXPECT_EQ(s.project(), before);
    ASSERT_TRUE(s.engine.redo());
    EXPECT_EQ(s.project(), after);
  }
}

TEST(LinkedEdits, ALockedPartnerRefusesTheWholeEdit) {
  for (const Edit& e : edits()) {
    SCOPED_TRACE(e.what);
    Linked s;
    apply_ok(s.engine, Action::SetTrackLocked{s.audio, true});
    const vm::Project before = s.project();
    const std::size_t undo_len = s.engine.history().undo_len();
    const std::string error = apply_error(s.engine, e.action(s));
    EXPECT_TRUE(error == "clip " + std::to_string(s.b_sound.value) + " is on a locked track" ||
                error == "clip " + std::to_string(s.c_sound.value) + " is on a locked track")
        << error;
    EXPECT_EQ(s.project(), before);
    EXPECT_EQ(s.engine.history().undo_len(), undo_len);
  }
}

// Linkage off: the edit reaches the clips it names and the clips its ripple
// pushes, never their partners; magnet off: a clip's length change moves
// nothing after it.
TEST(LinkedEdits, WithoutTheSwitchesTheEditReachesOnlyWhatItNames) {
  {
    Linked s({true, false});
    apply_ok(s.engine, Action::RippleDelete{s.a});
    EXPECT_EQ(s.pairs(), (std::vector<int64_t>{0, 96, 48, 144}));
  }
  {
    Linked s({false, true});
    apply_ok(s.engine, Action::TrimClip{s.a, span(0, 60)});
    EXPECT_EQ(s.pairs(), (std::vector<int64_t>{96, 96, 144, 144}));
    // A clip that grows into the next one is refused, as the model refuses it.
    EXPECT_EQ(apply_error(s.engine, Action::SetClipSpeed{s.a, {1, 2}, false}),
              "clip overlaps an existing clip on " + s.video.display());
  }
}

// A retime keeps each keyframe on the content it animates, so the animation
// plays faster or slower with the picture; the fades keep their lengths.
TEST(LinkedEdits, ARetimeCarriesTheKeyframesWithTheContent) {
  struct Case {
    const char* what;
    vm::Rational speed;
    std::vector<int64_t> scale, volume;
    int64_t fade_in, fade_out;
  } cases[] = {
      {"2x", {2, 1}, {0, 24, 36}, {47}, 10, 30},
      {"0.5x", {1, 2}, {0, 96, 144}, {190}, 10, 30},
      // One tick long: every key lands on it, the last one stays; no fade
      // outlasts the clip.
      {"100x", {100, 1}, {0}, {0}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s;
    apply_ok(s.engine, Action::SetClipSpeed{s.a, c.speed, false});
    const vm::Clip& a = *s.project().clip(s.a);
    EXPECT_EQ(ticks(a.transform.scale), c.scale);
    EXPECT_EQ(ticks(a.volume), c.volume);
    EXPECT_EQ(a.fade_in, c.fade_in);
    EXPECT_EQ(a.fade_out, c.fade_out);
    if (c.scale.size() == 3) {
      EXPECT_FLOAT_EQ(a.transform.scale.value_at(static_cast<double>(c.scale[1])), 2.0f);
    } else {
      EXPECT_FLOAT_EQ(a.transform.scale.value_at(0.0), 3.0f);
    }
  }
  // Through a ramp: the key that sat halfway through the content now sits
  // where the ramp has played half the source.
  Linked s;
  apply_ok(s.engine, Action::SetSpeedCurve{s.a, vm::speed_curve_preset("ramp_up")});
  const vm::Clip& a = *s.project().clip(s.a);
  const std::vector<int64_t> keys = ticks(a.transform.scale);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], 0);
  const double half = vm::speed_curve_progress(a.speed_curve, static_cast<double>(keys[1]) / s.length(s.a));
  EXPECT_NEAR(half, 0.5, 1.0 / s.length(s.a));
  EXPECT_LT(ticks(a.volume).back(), s.length(s.a));
}

// A speed change that parts a clip from the next drops the transition
// between them (and undo brings it back); one that keeps them meeting, under
// the magnet, keeps it.
TEST(LinkedEdits, ATransitionLastsOnlyWhileItsClipsMeet) {
  for (const bool magnet : {false, true}) {
    SCOPED_TRACE(magnet ? "magnet" : "no magnet");
    Linked s({magnet, true});
    apply_ok(s.engine, Action::SetClipSpeed{s.a, {2, 1}, false});
    EXPECT_EQ(s.project().timeline.track(s.video)->transitions.size(), magnet ? 1u : 0u);
    ASSERT_TRUE(s.engine.undo());
    EXPECT_EQ(s.project().timeline.track(s.video)->transitions.size(), 1u);
  }
}

// A split with linkage cuts every clip of the group the tick crosses and
// links the right parts; pitch and noise reduction reach the whole group.
TEST(LinkedEdits, SplitsAndPropertiesReachTheLinkGroup) {
  Linked s;
  const auto right = apply_ok(s.engine, Action::SplitClip{s.b, at(120)}).as<ActionOutcome::Edited>().change;
  const vm::Timeline& tl = s.project().timeline;
  ASSERT_EQ(tl.track(s.audio)->clips.size(), 3u);
  const vm::Clip* tail = s.project().clip(right.as<TC::Created>().clip);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->timeline.start.value, 120);
  const vm::Clip* sound_tail = tl.track(s.audio)->clip_at(at(130)).value();
  ASSERT_NE(sound_tail, nullptr);
  EXPECT_NE(sound_tail->id, s.b_sound);
  EXPECT_TRUE(tail->link && tail->link == sound_tail->link);
  EXPECT_NE(tail->link, s.project().clip(s.b)->link);

  apply_ok(s.engine, Action::SetClipPitch{s.c, false});
  apply_ok(s.engine, Action::SetDenoise{s.c, true});
  for (vm::ClipId id : {s.c, s.c_sound}) {
    EXPECT_FALSE(s.project().clip(id)->preserve_pitch);
    EXPECT_TRUE(s.project().clip(id)->denoise);
  }
}

}  // namespace
}  // namespace vantrel_engine::testing
