// The edits that move clips or change their lengths, under the session's
// magnet and linkage: every clip an edit moves brings its linked partners by
// as much, a locked partner refuses the whole edit, a retime carries the
// clip's keyframes with its content, and a transition whose clips no longer
// meet is gone. Undo and redo give back exactly what was there.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <map>

#include <vantrel_engine/action/arrange.hpp>
#include <vantrel_models/persist.hpp>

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
    a = add(video, 0, 0, 96);
    b = add(video, 200, 96, 48);
    c = add(video, 400, 144, 48);
    b_sound = add(audio, 200, 96, 48);
    c_sound = add(audio, 400, 144, 48);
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
  // A clip of `length` ticks of the media from `from`, put on `on` at `start`.
  vm::ClipId add(vm::TrackId on, int64_t from, int64_t start, int64_t length) {
    return apply_ok(engine, Action::AddClip{on, media, span(from, length), at(start)})
        .as<ActionOutcome::Edited>()
        .change.as<TC::Created>()
        .clip;
  }
  // After an edit made from `before`: one undo gives it back, redo the edit.
  void undo_and_redo(const vm::Project& before) {
    const vm::Project after = project();
    ASSERT_TRUE(engine.undo());
    EXPECT_EQ(project(), before);
    ASSERT_TRUE(engine.redo());
    EXPECT_EQ(project(), after);
  }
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

// The ticks from 0 to the end of the timeline at which no picture track
// shows a clip: what the export draws black there.
std::vector<int64_t> black_ticks(const vm::Project& p) {
  std::vector<std::pair<int64_t, int64_t>> shown;
  for (vm::TrackId id : p.timeline.order) {
    const vm::Track* t = p.timeline.track(id);
    if (t == nullptr || t->kind == vm::TrackKind::Audio || !t->enabled) continue;
    for (const vm::Clip* c : t->sorted_clips()) shown.emplace_back(c->timeline.start.value, c->timeline.end_value());
  }
  std::sort(shown.begin(), shown.end());
  std::vector<int64_t> out;
  int64_t cursor = 0;
  for (const auto& [start, end] : shown) {
    for (int64_t t = cursor; t < start; ++t) out.push_back(t);
    cursor = std::max(cursor, end);
  }
  return out;
}

// Where the main lane's clips lie, in order; a hole between two shows.
std::vector<std::pair<int64_t, int64_t>> lane_spans(const vm::Project& p, vm::TrackId lane) {
  std::vector<std::pair<int64_t, int64_t>> out;
  if (const vm::Track* t = p.timeline.track(lane)) {
    for (const vm::Clip* c : t->sorted_clips()) out.emplace_back(c->timeline.start.value, c->timeline.end_value());
  }
  return out;
}

bool packed(const vm::Project& p, vm::TrackId lane) {
  int64_t cursor = 0;
  for (const auto& [start, end] : lane_spans(p, lane)) {
    if (start != cursor) return false;
    cursor = end;
  }
  return true;
}

// The project as the saved file gives it back.
vm::Project reopened(const Engine& engine) {
  auto p = vm::persist::project_from_text(saved_text(engine));
  EXPECT_TRUE(p) << (p ? std::string() : p.error().to_string());
  return p ? std::move(p).value() : vm::Project{};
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
      // Under the magnet the sound moves its picture as the picture would
      // move itself: in at the cut after c, c and its sound closing up.
      {"b's sound dragged past c's middle",
       [](const Linked& s) { return Action(Action::MoveClip{s.b_sound, s.audio, at(180)}); }, {144, 144, 96, 96}},
      {"b's sound dragged short of a's middle",
       [](const Linked& s) { return Action(Action::MoveClip{s.b_sound, s.audio, at(10)}); }, {0, 0, 144, 144}},
      // A linked clip that leaves the main lane: the clips after it close up
      // with their sounds, and its own sound follows it.
      {"b moved up to V2 and on", [](const Linked& s) { return Action(Action::MoveClip{s.b, s.overlay, at(300)}); },
       {300, 300, 96, 96}},
      {"a copy of b put in at b's end",
       [](const Linked& s) {
         vm::Clip copy = *s.project().clip(s.b);
         copy.timeline.start = at(144);
         return Action(Action::AddCopies{{{s.video, copy}}, true});
       },
       {96, 96, 192, 192}},
      // Under the magnet the main lane closes up behind b and takes it
      // after c, its sound with it.
      {"b and its sound dragged together",
       [](const Linked& s) {
         return Action(Action::MoveClips{{{s.b, s.video, at(240)}, {s.b_sound, s.audio, at(240)}}});
       },
       {144, 144, 96, 96}},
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
    s.undo_and_redo(before);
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

// Link off: the edit reaches the clips it names, never their partners, but
// a ripple the user did not aim at a pair moves both of it, so that its
// sound stays under its picture: a Delete, a ripple delete, a trim, a
// retime, a copy put in, a clip taken off the main lane, the magnet's
// packing. Magnet off: a clip's length change moves nothing after it.
TEST(LinkedEdits, WithoutTheSwitchesTheEditReachesOnlyWhatItNames) {
  const Edit rippled[] = {
      {"ripple delete of a", [](const Linked& s) { return Action(Action::RippleDelete{s.a}); }, {0, 0, 48, 48}},
      {"deletion of a", [](const Linked& s) { return Action(Action::DeleteClips{{s.a}, false}); }, {0, 0, 48, 48}},
      {"a trimmed to 60", [](const Linked& s) { return Action(Action::TrimClip{s.a, span(0, 60)}); },
       {60, 60, 108, 108}},
      {"a at 2x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.a, {2, 1}, false}); }, {48, 48, 96, 96}},
      {"a moved up to V2", [](const Linked& s) { return Action(Action::MoveClip{s.a, s.overlay, at(0)}); },
       {0, 0, 48, 48}},
      {"a copy of a put in at b",
       [](const Linked& s) {
         vm::Clip copy = *s.project().clip(s.a);
         copy.timeline.start = at(96);
         return Action(Action::AddCopies{{{s.video, copy}}, true});
       },
       {192, 192, 240, 240}},
      {"V1 packed after a went without the magnet", [](const Linked& s) { return Action(Action::PackTrack{s.video}); },
       {0, 0, 48, 48}},
  };
  for (const Edit& e : rippled) {
    SCOPED_TRACE(e.what);
    Linked s({true, false});
    if (e.what == std::string("V1 packed after a went without the magnet")) {
      s.engine.set_edit_rules({false, false});
      apply_ok(s.engine, Action::RemoveClip{s.a});
      s.engine.set_edit_rules({true, false});
    }
    const vm::Project before = s.project();
    apply_ok(s.engine, e.action(s));
    EXPECT_EQ(s.pairs(), e.pairs);
    EXPECT_TRUE(packed(s.project(), s.video));
    s.undo_and_redo(before);
    const vm::Project file = reopened(s.engine);
    EXPECT_EQ(file.clip(s.c_sound)->timeline.start, file.clip(s.c)->timeline.start);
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

// Under the magnet a clip put onto the main lane lands at a cut, as the
// window's library drop and drag land it, whether or not it brings partners.
TEST(LinkedEdits, TheMagnetLandsAClipPutOntoTheMainLaneAtACut) {
  Linked s;
  const vm::ClipId d = s.add(s.overlay, 600, 0, 24);
  struct Case {
    const char* what;
    EditRules rules;
    std::optional<vm::ClipId> clip;
    vm::TrackId track;
    int64_t proposed;
    std::optional<int64_t> start;
  };
  // V1: a [0,96)  b [96,144)  c [144,192)
  const Case cases[] = {
      {"a new clip short of a's middle", {true, true}, std::nullopt, s.video, 40, 0},
      {"a new clip past a's middle", {true, true}, std::nullopt, s.video, 60, 96},
      {"a new clip past the end", {true, true}, std::nullopt, s.video, 500, 192},
      {"a clip from V2", {true, true}, d, s.video, 130, 144},
      // Taken out first: b and c close up to [0,48) and [48,96).
      {"a moved past the end", {true, true}, s.a, s.video, 500, 96},
      {"a back into its own place", {true, true}, s.a, s.video, 10, 0},
      {"b, which brings its sound", {true, true}, s.b, s.video, 500, 144},
      {"b without linkage", {true, false}, s.b, s.video, 500, 144},
      {"the magnet off", {false, true}, std::nullopt, s.video, 60, std::nullopt},
      {"another lane", {true, true}, std::nullopt, s.overlay, 60, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(action::arrange::magnet_landing(s.project(), c.rules, c.clip, c.track, c.proposed), c.start);
  }
  const auto own = action::arrange::magnet_cut(*s.project().timeline.track(s.video), s.a, 10);
  EXPECT_EQ(own, (action::arrange::MagnetCut{0, 0, true}));
}

// Under the magnet a clip moved along the main lane with its sound goes in
// at a cut as one alone does: the lane keeps no hole, and the sound moves
// with its picture by as much, as the assistant's move and the window's drag
// make it (magnet_landing, then insert_move).
TEST(LinkedEdits, UnderTheMagnetALinkedPairMovedAlongTheMainLaneGoesInAtACut) {
  struct Case {
    const char* what;
    int64_t proposed;
    std::vector<int64_t> pairs;  // b, its sound, c, its sound
    int64_t a;
  };
  // V1: a [0,96)  b [96,144)  c [144,192); A1: b's and c's sounds under them.
  for (const Case& c : {Case{"b past c", 180, {144, 144, 96, 96}, 0}, Case{"b before a", 10, {0, 0, 144, 144}, 48},
                        Case{"b back into its place", 100, {96, 96, 144, 144}, 0}}) {
    SCOPED_TRACE(c.what);
    Linked s;
    const vm::Project before = s.project();
    const auto cut = action::arrange::magnet_landing(s.project(), {true, true}, s.b, s.video, c.proposed);
    ASSERT_TRUE(cut.has_value());
    apply_ok(s.engine, Action::InsertMove{s.b, s.video, at(*cut)});
    EXPECT_EQ(s.pairs(), c.pairs);
    EXPECT_EQ(s.start(s.a), c.a);
    // No hole on the main lane: each clip starts where the one before ends.
    int64_t end = 0;
    for (const vm::Clip* clip : s.project().timeline.track(s.video)->sorted_clips()) {
      EXPECT_EQ(clip->timeline.start.value, end) << "a hole before clip " << clip->id.display();
      end = clip->timeline.end_value();
    }
    EXPECT_EQ(end, 192);
    if (s.project() != before) s.undo_and_redo(before);
  }
}

// An edit that takes the last clip off a track takes the track away in the
// same step, as the window's Delete and drag do; undo brings it back where
// it was, with its id, and redo takes it again. A track that keeps a clip
// stays.
TEST(LinkedEdits, ATrackAnEditEmptiesGoesWithIt) {
  struct Case {
    const char* what;
    std::function<Action(const Linked&, vm::ClipId)> action;  // with d, alone on V2
    bool v2_gone, a1_gone;
  };
  const Case cases[] = {
      {"d removed", [](const Linked&, vm::ClipId d) { return Action(Action::RemoveClip{d}); }, true, false},
      {"d ripple-deleted", [](const Linked&, vm::ClipId d) { return Action(Action::RippleDelete{d}); }, true, false},
      {"d moved onto V1", [](const Linked& s, vm::ClipId d) { return Action(Action::MoveClip{d, s.video, at(500)}); },
       true, false},
      {"d inserted into V1",
       [](const Linked& s, vm::ClipId d) { return Action(Action::InsertMove{d, s.video, at(0)}); }, true, false},
      {"d dragged with a group",
       [](const Linked& s, vm::ClipId d) { return Action(Action::MoveClips{{{d, s.video, at(500)}}}); }, true, false},
      // With linkage both sounds go with their pictures.
      {"b and c deleted", [](const Linked& s, vm::ClipId) { return Action(Action::DeleteClips{{s.b, s.c}}); }, false,
       true},
      {"a deleted", [](const Linked& s, vm::ClipId) { return Action(Action::DeleteClips{{s.a}}); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s;
    const vm::ClipId d = s.add(s.overlay, 600, 0, 24);
    const vm::Project before = s.project();
    apply_ok(s.engine, c.action(s, d));
    EXPECT_EQ(s.project().timeline.track(s.overlay) == nullptr, c.v2_gone);
    EXPECT_EQ(s.project().timeline.track(s.audio) == nullptr, c.a1_gone);
    EXPECT_EQ(s.project().timeline.order.size(), 3u - (c.v2_gone ? 1 : 0) - (c.a1_gone ? 1 : 0));
    s.undo_and_redo(before);
  }
}

// A trim that moves a clip's left edge slides its content under its start:
// each keyframe (transform, volume, effect) goes with what it animates, with
// the magnet or without, on its linked partner too; a fade keeps its length,
// cut to the clip's. A split's right part starts its keys at the cut, each
// part keeping the fade at its outer end.
TEST(LinkedEdits, ALeftEdgeTrimTakesTheKeyframesWithTheContent) {
  auto keyed = [](Linked& s) {
    apply_ok(s.engine, Action::AddEffect{s.a, "gaussian_blur"});
    for (auto [tick, value] : {std::pair{12, 2.0f}, {60, 8.0f}}) {
      apply_ok(s.engine, Action::SetParamKeyframe{s.a, vm::ClipParam::effect_param(0, 0), at(tick), value,
                                                  vm::Easing::linear()});
    }
    apply_ok(s.engine,
             Action::SetParamKeyframe{s.b_sound, vm::ClipParam::volume(), at(126), 0.25f, vm::Easing::linear()});
  };
  auto effect_ticks = [](const vm::Clip& c) { return ticks(c.effects.at(0).params.begin()->second); };
  struct Case {
    const char* what;
    EditRules rules;
    std::optional<vm::TimeRange> first;  // a trim of a made before
    vm::TimeRange trim;                  // of a
    std::vector<int64_t> scale, volume, effect;
    int64_t fade_in, fade_out;
  };
  // a: scale keys 0, 48, 72; volume 95; blur 12, 60; fades 10 and 30.
  const Case cases[] = {
      {"by 36 under the magnet", {true, true}, std::nullopt, span(36, 60), {-36, 12, 36}, {59}, {-24, 24}, 10, 30},
      {"by 36 without it", {false, true}, std::nullopt, span(36, 60), {-36, 12, 36}, {59}, {-24, 24}, 10, 30},
      {"back out again", {false, true}, span(36, 60), span(0, 96), {0, 48, 72}, {95}, {12, 60}, 10, 30},
      {"to 16 ticks", {true, true}, std::nullopt, span(80, 16), {-80, -32, -8}, {15}, {-68, -20}, 10, 16},
      {"the right edge to 8 ticks", {true, true}, std::nullopt, span(0, 8), {0, 48, 72}, {95}, {12, 60}, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s(c.rules);
    keyed(s);
    if (c.first) apply_ok(s.engine, Action::TrimClip{s.a, *c.first});
    const vm::Project before = s.project();
    const vm::Clip was = *s.project().clip(s.a);
    apply_ok(s.engine, Action::TrimClip{s.a, c.trim});
    const vm::Clip& a = *s.project().clip(s.a);
    EXPECT_EQ(ticks(a.transform.scale), c.scale);
    EXPECT_EQ(ticks(a.volume), c.volume);
    EXPECT_EQ(effect_ticks(a), c.effect);
    EXPECT_EQ(a.fade_in, c.fade_in);
    EXPECT_EQ(a.fade_out, c.fade_out);
    // What showed at each timeline tick still shows there.
    const int64_t moved = a.timeline.start.value - was.timeline.start.value;
    const int64_t slid = (a.content.media()->source.start.value - was.content.media()->source.start.value);
    for (int64_t local = 0; local < a.timeline.duration.value; local += 4) {
      EXPECT_FLOAT_EQ(a.transform.scale.value_at(static_cast<double>(local)),
                      was.transform.scale.value_at(static_cast<double>(local + slid)))
          << "at " << local << " (moved " << moved << ")";
    }
    s.undo_and_redo(before);
  }
  // With linkage b's sound is trimmed by as much and its key goes along.
  {
    Linked s;
    keyed(s);
    apply_ok(s.engine, Action::TrimClip{s.b, span(108, 36)});
    EXPECT_EQ(ticks(s.project().clip(s.b_sound)->volume), (std::vector<int64_t>{18}));
  }
  // A split at 5: the left part's fade in is cut to it, the right part keeps
  // the fade out and starts its keys at the cut.
  {
    Linked s;
    const auto right =
        apply_ok(s.engine, Action::SplitClip{s.a, at(5)}).as<ActionOutcome::Edited>().change.as<TC::Created>().clip;
    const vm::Clip& left = *s.project().clip(s.a);
    const vm::Clip& tail = *s.project().clip(right);
    EXPECT_EQ(left.fade_in, 5);
    EXPECT_EQ(left.fade_out, 0);
    EXPECT_EQ(tail.fade_in, 0);
    EXPECT_EQ(tail.fade_out, 30);
    EXPECT_EQ(ticks(tail.transform.scale), (std::vector<int64_t>{0, 43, 67}));
  }
}

// A retime, a trim or a split that leaves a transition longer than either
// clip it joins shortens it to the shorter clip's length (drawn across the
// cut, it would blend that clip whole); an edit of other clips leaves it as
// it was set. Undo and redo give each length back.
TEST(LinkedEdits, AnEditOfItsClipsFitsATransitionToThem) {
  struct Case {
    const char* what;
    std::function<Action(const Linked&)> action;
    int64_t set, after;  // a's cross fade into b: as set before, after the edit
  };
  // a [0,96)  b [96,144)  c [144,192)
  const Case cases[] = {
      {"b at 2x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.b, {2, 1}, false}); }, 40, 24},
      {"a trimmed to 30", [](const Linked& s) { return Action(Action::TrimClip{s.a, span(0, 30)}); }, 40, 30},
      {"b's left edge trimmed to 18 ticks",
       [](const Linked& s) { return Action(Action::TrimClip{s.b, span(126, 18)}); }, 40, 18},
      {"b trimmed to 8 ticks", [](const Linked& s) { return Action(Action::TrimClip{s.b, span(96, 8)}); }, 24, 8},
      {"a trimmed, the fade still shorter", [](const Linked& s) { return Action(Action::TrimClip{s.a, span(0, 60)}); },
       40, 40},
      {"b split at 100", [](const Linked& s) { return Action(Action::SplitClip{s.b, at(100)}); }, 40, 4},
      {"b split at 140", [](const Linked& s) { return Action(Action::SplitClip{s.b, at(140)}); }, 40, 40},
      {"b at 0.5x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.b, {1, 2}, false}); }, 40, 40},
      {"c trimmed, the fade still shorter than both",
       [](const Linked& s) { return Action(Action::TrimClip{s.c, span(144, 24)}); }, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s;
    apply_ok(s.engine, Action::SetTransition{s.a, c.set});
    apply_ok(s.engine, c.action(s));
    const auto& list = s.project().timeline.track(s.video)->transitions;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].duration, c.after);
    ASSERT_TRUE(s.engine.undo());
    EXPECT_EQ(s.project().timeline.track(s.video)->transitions.at(0).duration, c.set);
    ASSERT_TRUE(s.engine.redo());
    EXPECT_EQ(s.project().timeline.track(s.video)->transitions.at(0).duration, c.after);
  }
}

// A copy is the clip but for its id and place: its speed, ramp, keyframes,
// effects, transform, crop, sound and beats come with it, so it lasts as long
// as the clip, and under the magnet the main lane makes room for exactly that
// length (no hole, nothing refused for want of room).
TEST(Copies, ACopyIsTheClipAndTheMainLaneMakesRoomForItsLength) {
  struct Case {
    const char* what;
    std::function<void(Linked&)> prepare;
    std::function<vm::ClipId(const Linked&)> copied;
  };
  const Case cases[] = {
      {"a, animated and faded, with an effect and a crop",
       [](Linked& s) {
         apply_ok(s.engine, Action::AddEffect{s.a, "vignette"});
         apply_ok(s.engine, Action::SetClipCrop{s.a, vm::CropRect{0.1f, 0.1f, 0.8f, 0.8f}, true, false});
       },
       [](const Linked& s) { return s.a; }},
      {"b at 0.5x", [](Linked& s) { apply_ok(s.engine, Action::SetClipSpeed{s.b, {1, 2}, false}); },
       [](const Linked& s) { return s.b; }},
      {"b at 2x", [](Linked& s) { apply_ok(s.engine, Action::SetClipSpeed{s.b, {2, 1}, false}); },
       [](const Linked& s) { return s.b; }},
      {"b ramped",
       [](Linked& s) { apply_ok(s.engine, Action::SetSpeedCurve{s.b, vm::speed_curve_preset("montage")}); },
       [](const Linked& s) { return s.b; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s;
    c.prepare(s);
    const vm::ClipId original = c.copied(s);
    const vm::Clip clip = *s.project().clip(original);
    const int64_t end = clip.timeline.end_value();
    std::vector<std::pair<vm::ClipId, int64_t>> later;
    for (const vm::Clip* other : s.project().timeline.track(s.video)->sorted_clips()) {
      if (other->timeline.start.value >= end) later.emplace_back(other->id, other->timeline.start.value);
    }
    const vm::Project before = s.project();
    vm::Clip asked = clip;
    asked.timeline.start = at(end);
    const vm::ClipId made = apply_ok(s.engine, Action::AddCopies{{{s.video, asked}}, true})
                                .as<ActionOutcome::Edited>()
                                .change.as<TC::Created>()
                                .clip;
    vm::Clip copy = *s.project().clip(made);
    EXPECT_NE(copy.id, clip.id);
    EXPECT_FALSE(copy.link);  // its partner was not copied
    copy.id = clip.id;
    copy.link = clip.link;
    copy.timeline.start = clip.timeline.start;
    EXPECT_EQ(copy, clip);
    for (const auto& [id, start] : later) EXPECT_EQ(s.start(id), start + clip.timeline.duration.value);
    int64_t cursor = 0;
    for (const vm::Clip* on : s.project().timeline.track(s.video)->sorted_clips()) {
      EXPECT_EQ(on->timeline.start.value, cursor) << "a hole before clip " << on->id.display();
      cursor = on->timeline.end_value();
    }
    s.undo_and_redo(before);
  }
}

// The copies of linked clips form a group of their own; without `insert`
// each copy goes where it is asked, and one that would overlap refuses all.
TEST(Copies, LinkedCopiesFormANewGroupAndAnOverlapRefusesThemAll) {
  Linked s;
  vm::Clip picture = *s.project().clip(s.c), sound = *s.project().clip(s.c_sound);
  picture.timeline.start = sound.timeline.start = at(400);
  const vm::ClipId first = apply_ok(s.engine, Action::AddCopies{{{s.video, picture}, {s.audio, sound}}, false})
                               .as<ActionOutcome::Edited>()
                               .change.as<TC::Created>()
                               .clip;
  const vm::Clip* a = s.project().timeline.track(s.video)->sorted_clips().back();
  const vm::Clip* b = s.project().timeline.track(s.audio)->sorted_clips().back();
  EXPECT_EQ(a->id, first);
  ASSERT_TRUE(a->link && b->link);
  EXPECT_EQ(a->link, b->link);
  EXPECT_NE(a->link, s.project().clip(s.c)->link);
  EXPECT_EQ(s.pairs(), (std::vector<int64_t>{96, 96, 144, 144}));

  const vm::Project before = s.project();
  picture.timeline.start = sound.timeline.start = at(500);
  sound.timeline.start = at(144);  // on c's sound
  EXPECT_EQ(apply_error(s.engine, Action::AddCopies{{{s.video, picture}, {s.audio, sound}}, false}),
            "clip overlaps an existing clip on " + s.audio.display());
  EXPECT_EQ(s.project(), before);
}

// A linked picture lifted off the main lane to an overlay, straight up or
// later, by a move or to a new lane, Link on or off: the main lane closes up
// behind it and the later pair's sound closes up with its picture; b's
// sound, which c's would run onto, keeps its time (in sync with b) on the
// first other sound track free there, or on a new one after A1.
TEST(LinkedEdits, APictureLiftedOffTheMainLaneTakesItsSoundWhereTheClosingUpLeavesItRoom) {
  struct Case {
    const char* what;
    EditRules rules;
    bool new_lane;        // the window's drag to a new lane, else a move to V2
    int64_t to;           // where b goes
    bool free_track;      // a sound track free there besides A1
  };
  const Case cases[] = {
      {"straight up", {true, true}, false, 96, false},
      {"straight up, Link off", {true, false}, false, 96, false},
      {"straight up to a new lane", {true, true}, true, 96, false},
      {"later, its sound with it", {true, true}, false, 120, false},
      {"straight up, A2 free there", {true, true}, false, 96, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s;
    std::optional<vm::TrackId> spare;
    if (c.free_track) {
      spare = apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Audio, "A2", std::nullopt})
                  .as<ActionOutcome::Edited>()
                  .change.as<TC::CreatedTrack>()
                  .track;
      s.engine.set_edit_rules({false, false});
      s.add(*spare, 0, 0, 40);
      s.engine.set_edit_rules(c.rules);
    }
    const std::size_t tracks = s.project().timeline.order.size();
    const vm::Project before = s.project();
    if (c.new_lane) {
      apply_ok(s.engine, Action::MoveToNewLane{s.b, 3, at(c.to)});
    } else {
      apply_ok(s.engine, Action::MoveClip{s.b, s.overlay, at(c.to)});
    }
    const vm::Timeline& tl = s.project().timeline;
    EXPECT_NE(tl.track_of_clip(s.b), s.video);
    EXPECT_EQ(s.start(s.b), c.to);
    EXPECT_TRUE(packed(s.project(), s.video));
    EXPECT_EQ(s.start(s.c), 96);
    EXPECT_EQ(s.start(s.c_sound), 96);
    EXPECT_EQ(tl.track_of_clip(s.c_sound), s.audio);
    EXPECT_EQ(s.start(s.b_sound), c.rules.linkage ? c.to : 96);
    const auto heard_on = tl.track_of_clip(s.b_sound);
    ASSERT_TRUE(heard_on);
    EXPECT_NE(*heard_on, s.audio);
    EXPECT_EQ(tl.track(*heard_on)->kind, vm::TrackKind::Audio);
    EXPECT_EQ(tl.track(*heard_on)->name, "A2");
    if (spare) {
      EXPECT_EQ(*heard_on, *spare);
    }
    EXPECT_EQ(tl.order.size(), tracks + (spare ? 0 : 1) + (c.new_lane ? 1 : 0));
    EXPECT_EQ(s.project().clip(s.b_sound)->link, s.project().clip(s.b)->link);
    s.undo_and_redo(before);
  }
}

// Link off, under the magnet, pictures deleted or dragged along the main
// lane leave their sounds where they are, and the later pairs' sounds,
// closing up with their pictures, land on them: two such sounds joined by a
// cross fade go aside together onto one new sound track, at their times,
// where they still meet, and the fade goes with them, as long as it was. A
// fade between a sound sent aside and one that stays is gone (they no
// longer meet). Undo gives each fade back on A1.
TEST(LinkedEdits, SoundsSentAsideTogetherKeepTheTransitionBetweenThem) {
  struct Case {
    const char* what;
    int64_t fade_from;  // the sound the fade leads out of: 0 for s1, 1 for s2
    bool kept;          // whether the fade's two sounds go aside together
  };
  const Case cases[] = {{"the fade between the two sounds left", 0, true},
                        {"the fade from the second sound left into the first of a later pair", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({false, true});
    // V1 a [0,96) b [96,144) c [144,192); b and c with sounds on A1; two
    // more pairs after them, whose sounds land on b's and c's once b and c
    // go.
    const vm::ClipId d = s.add(s.video, 600, 192, 48), e = s.add(s.video, 700, 240, 48);
    const vm::ClipId d_sound = s.add(s.audio, 600, 192, 48), e_sound = s.add(s.audio, 700, 240, 48);
    apply_ok(s.engine, Action::LinkClips{{d, d_sound}});
    apply_ok(s.engine, Action::LinkClips{{e, e_sound}});
    const vm::ClipId from = c.fade_from == 0 ? s.b_sound : s.c_sound;
    apply_ok(s.engine, Action::AddTransition{from, "crossfade"});
    apply_ok(s.engine, Action::SetTransition{from, 10});
    s.engine.set_edit_rules({true, false});
    const vm::Project before = s.project();
    apply_ok(s.engine, Action::DeleteClips{{s.b, s.c}, false});
    const vm::Timeline& tl = s.project().timeline;
    // The later pairs close up; b's and c's sounds keep their times aside.
    EXPECT_EQ(s.start(d), 96);
    EXPECT_EQ(s.start(d_sound), 96);
    EXPECT_EQ(s.start(e_sound), 144);
    EXPECT_EQ(tl.track_of_clip(d_sound), s.audio);
    EXPECT_EQ(s.start(s.b_sound), 96);
    EXPECT_EQ(s.start(s.c_sound), 144);
    const auto aside = tl.track_of_clip(s.b_sound);
    ASSERT_TRUE(aside);
    EXPECT_NE(*aside, s.audio);
    EXPECT_EQ(tl.track_of_clip(s.c_sound), aside);
    const vm::Transition* fade = tl.track(*aside)->transition_from(from);
    if (c.kept) {
      ASSERT_NE(fade, nullptr) << "the fade between the two sounds sent aside vanished";
      EXPECT_EQ(fade->right, s.c_sound);
      EXPECT_EQ(fade->duration, 10);
    } else {
      EXPECT_EQ(fade, nullptr);
    }
    EXPECT_TRUE(tl.track(s.audio)->transitions.empty());
    s.undo_and_redo(before);
    // The file saved after it holds the fade where the edit left it.
    EXPECT_EQ(reopened(s.engine).timeline, s.project().timeline);
  }
}

// A new track takes the number of its place among the tracks of its kind,
// and those after it that carry the program's names count on (a typed name
// is kept, and no number reads as one); a name left over from a track that
// went is numbered again. Undo gives every track back its name, the
// nameless ones their blank names.
TEST(Lanes, ANewTrackTakesTheNumberOfItsPlace) {
  struct Case {
    const char* what;
    std::vector<std::pair<vm::TrackKind, std::string>> tracks;  // in order
    vm::TrackKind kind;  // of the new one
    std::optional<std::size_t> index;
    std::vector<std::string> titles;  // in order, after the new one came
  };
  using K = vm::TrackKind;
  const Case cases[] = {
      // Asked below the main lane, it goes just above it.
      {"below a nameless V1", {{K::Audio, ""}, {K::Video, ""}}, K::Video, 1, {"A1", "V1", "V2"}},
      {"above a nameless V1", {{K::Video, ""}}, K::Video, std::nullopt, {"V1", "V2"}},
      {"after T1 went", {{K::Text, "T2"}}, K::Text, std::nullopt, {"T1", "T2"}},
      {"with V2 typed on an audio track", {{K::Audio, "V2"}, {K::Video, "V1"}}, K::Video, std::nullopt,
       {"V2", "V1", "V3"}},
      {"between V1 and V2", {{K::Video, "V1"}, {K::Video, "V2"}}, K::Video, 1, {"V1", "V2", "V3"}},
      {"a typed name between", {{K::Video, "V1"}, {K::Video, "Titles"}, {K::Video, "V3"}}, K::Video, std::nullopt,
       {"V1", "Titles", "V3", "V4"}},
      // Names of the long form, as older files hold them, read as the
      // lanes they spell: "Audio 1" is A1, so no other track reads so.
      {"above Audio 1", {{K::Audio, "Audio 1"}, {K::Video, "Video 1"}}, K::Audio, 0, {"A2", "Audio 1", "Video 1"}},
      {"below Audio 1", {{K::Audio, "Audio 1"}, {K::Video, "Video 1"}}, K::Audio, std::nullopt,
       {"Audio 1", "A2", "Video 1"}},
      {"above Video 1 and Video 2", {{K::Video, "Video 1"}, {K::Video, "Video 2"}}, K::Video, std::nullopt,
       {"Video 1", "Video 2", "V3"}},
      {"with Video 2 on an audio track", {{K::Audio, "Video 2"}, {K::Video, "V1"}}, K::Video, std::nullopt,
       {"Video 2", "V1", "V3"}},
      {"with A 1 and Audio2", {{K::Audio, "A 1"}, {K::Audio, "Audio2"}}, K::Audio, 0, {"A3", "A 1", "Audio2"}},
      // A file's A1 beside its Audio 1 is numbered past it.
      {"a given A1 beside Audio 1", {{K::Audio, "A1"}, {K::Audio, "Audio 1"}}, K::Audio, std::nullopt,
       {"A2", "Audio 1", "A3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    vm::Project p = vm::Project::new_("names", 24, 1);
    for (const auto& [kind, name] : c.tracks) {
      vm::Track t = make_track(kind);
      t.id = p.timeline.next_track_id();
      t.name = name;
      p.timeline.push_track(std::move(t));
    }
    engine.replace_project(p);
    const vm::Project before = engine.project();
    apply_ok(engine, Action::AddTrack{c.kind, "", c.index});
    std::vector<std::string> titles;
    for (vm::TrackId id : engine.project().timeline.order) titles.push_back(engine.project().timeline.track_title(id));
    EXPECT_EQ(titles, c.titles);
    ASSERT_TRUE(engine.undo());
    EXPECT_EQ(engine.project(), before);
  }
}

// A name the user typed is kept whatever it reads like: a typed "V3" on the
// second picture track stays "V3" through the edits that number the tracks,
// and the program's names count around it, so that each track's name is its
// own (a typed "V1" there makes the first track V2). Undo and redo keep the
// mark, and so do save and reopen; a file without it reads as before.
TEST(Lanes, ANameTheUserTypedIsKeptThoughItReadsLikeTheProgramsOwn) {
  using K = vm::TrackKind;
  struct Case {
    const char* typed;
    std::vector<std::string> titles;  // after a nameless picture track came at the end
  };
  const Case cases[] = {
      {"V3", {"V1", "V3", "V4"}},
      {"V1", {"V2", "V1", "V3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Engine engine;
    engine.replace_project(vm::Project::new_("names", 24, 1));
    apply_ok(engine, Action::AddTrack{K::Video, "", std::nullopt});
    const vm::TrackId typed = apply_ok(engine, Action::AddTrack{K::Video, c.typed, std::nullopt, true})
                                  .as<ActionOutcome::Edited>()
                                  .change.as<TC::CreatedTrack>()
                                  .track;
    EXPECT_EQ(engine.project().timeline.track(typed)->name, c.typed);
    const vm::Project before = engine.project();
    apply_ok(engine, Action::AddTrack{K::Video, "", std::nullopt});
    const vm::Project after = engine.project();
    std::vector<std::string> titles;
    for (vm::TrackId id : after.timeline.order) titles.push_back(after.timeline.track_title(id));
    EXPECT_EQ(titles, c.titles);
    ASSERT_TRUE(engine.undo());
    EXPECT_EQ(engine.project(), before);
    ASSERT_TRUE(engine.redo());
    EXPECT_EQ(engine.project(), after);
    const std::string text = vm::persist::project_to_text(after);
    auto read = vm::persist::project_from_text(text);
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_TRUE(read->timeline.track(typed)->named_by_user);
    EXPECT_EQ(*read, after);
    // The mark is written only on the track that has it.
    EXPECT_EQ(text.find("named_by_user"), text.rfind("named_by_user"));
  }
  // Without the mark (a file of before, or a name the program gave), a name
  // of the program's form is numbered as the program's.
  Engine engine;
  engine.replace_project(vm::Project::new_("names", 24, 1));
  apply_ok(engine, Action::AddTrack{K::Video, "", std::nullopt});
  const vm::TrackId given = apply_ok(engine, Action::AddTrack{K::Video, "V3", std::nullopt})
                                .as<ActionOutcome::Edited>()
                                .change.as<TC::CreatedTrack>()
                                .track;
  EXPECT_EQ(engine.project().timeline.track(given)->name, "V2");
  EXPECT_FALSE(engine.project().timeline.track(given)->named_by_user);
}

// A clip moved to a new lane under the magnet: the lane is made and the clip
// moved in one step, and the main lane it leaves closes up; a lane asked
// for below the main lane goes just above it, so V1 stays the main lane.
// One undo takes both back.
TEST(Lanes, AClipMovedToANewLaneBelowTheMainLaneLeavesNoHole) {
  Linked s({true, false});
  const vm::Project before = s.project();
  // Asked above A1, below V1 in the track order.
  const vm::TrackId made = apply_ok(s.engine, Action::MoveToNewLane{s.a, 1, at(0)})
                               .as<ActionOutcome::Edited>()
                               .change.as<TC::CreatedTrack>()
                               .track;
  EXPECT_EQ(s.project().timeline.track_of_clip(s.a), made);
  EXPECT_EQ(action::arrange::main_lane(s.project().timeline), s.video);
  EXPECT_EQ(s.project().timeline.order, (std::vector<vm::TrackId>{s.audio, s.video, made, s.overlay}));
  EXPECT_EQ(s.start(s.b), 0);
  EXPECT_EQ(s.start(s.c), 48);
  // Second of the picture tracks in the order, it reads V2; the overlay
  // above it now V3.
  EXPECT_EQ(s.project().timeline.track(made)->name, "V2");
  EXPECT_EQ(s.project().timeline.track_title(s.overlay), "V3");
  s.undo_and_redo(before);
}

// A ripple that would push a partner to before the timeline's start (a sound
// that leads its picture), or into a clip of its track it is not linked to,
// is refused whole: nothing moves, nothing is recorded, the project is as
// unsaved as it was.
TEST(LinkedEdits, APartnerARippleCannotPlaceRefusesTheWholeEdit) {
  struct Case {
    const char* what;
    std::function<Action(const Linked&)> action;
  };
  const Case cases[] = {
      {"a ripple-deleted", [](const Linked& s) { return Action(Action::RippleDelete{s.a}); }},
      {"a deleted under the magnet", [](const Linked& s) { return Action(Action::DeleteClips{{s.a}}); }},
      {"a trimmed to 10", [](const Linked& s) { return Action(Action::TrimClip{s.a, span(0, 10)}); }},
      {"a at 8x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.a, {8, 1}, false}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", a clip of A1's own in the way");
    Linked s;
    s.engine.set_edit_rules({false, false});
    s.add(s.audio, 0, 0, 90);
    const std::string refusal = "clip overlaps an existing clip on " + s.audio.display();
    s.engine.set_edit_rules({true, true});
    const vm::Project before = s.project();
    const std::size_t undo_len = s.engine.history().undo_len();
    const uint64_t revision = s.engine.revision();
    EXPECT_EQ(apply_error(s.engine, c.action(s)), refusal);
    EXPECT_EQ(s.project(), before);
    EXPECT_EQ(s.engine.history().undo_len(), undo_len);
    EXPECT_EQ(s.engine.revision(), revision);
  }
}

// Under the magnet a J cut's pair (b's sound leading b by 24) carried to the
// start of the timeline, or to the cut after another pair, loses the part of
// its lead that would fall before the start or onto that pair's sound: the
// edit is done, the sound ends with its picture and plays under it what it
// played before. A lead that fits stays.
TEST(LinkedEdits, AJCutsLeadARippleCarriesBeforeTheStartOrOntoTheSoundBeforeIsCut) {
  struct Case {
    const char* what;
    EditRules rules;
    std::function<Action(const Linked&)> action;
    int64_t picture, sound;  // where b and its sound start after it
  };
  const Case cases[] = {
      {"a deleted", {true, true}, [](const Linked& s) { return Action(Action::DeleteClips{{s.a}}); }, 0, 0},
      {"a deleted, Link off", {true, false}, [](const Linked& s) { return Action(Action::DeleteClips{{s.a}}); }, 0, 0},
      {"a ripple-deleted", {true, true}, [](const Linked& s) { return Action(Action::RippleDelete{s.a}); }, 0, 0},
      {"a trimmed to 10", {true, true}, [](const Linked& s) { return Action(Action::TrimClip{s.a, span(0, 10)}); },
       10, 0},
      {"a trimmed to 40 (the lead fits)", {true, true},
       [](const Linked& s) { return Action(Action::TrimClip{s.a, span(0, 40)}); }, 40, 16},
      {"a at 8x", {true, true}, [](const Linked& s) { return Action(Action::SetClipSpeed{s.a, {8, 1}, false}); }, 12,
       0},
      {"b dragged to the start", {true, true},
       [](const Linked& s) { return Action(Action::InsertMove{s.b, s.video, at(0)}); }, 0, 0},
      {"b dragged after c", {true, true},
       [](const Linked& s) { return Action(Action::InsertMove{s.b, s.video, at(144)}); }, 144, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({false, false});
    apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 72)});
    s.engine.set_edit_rules(c.rules);
    const int64_t source = s.project().clip(s.b)->content.media()->source.start.value;
    const vm::Project before = s.project();
    apply_ok(s.engine, c.action(s));
    EXPECT_TRUE(packed(s.project(), s.video));
    EXPECT_EQ(s.start(s.b), c.picture);
    EXPECT_EQ(s.start(s.b_sound), c.sound);
    EXPECT_EQ(s.project().clip(s.b_sound)->timeline.end_value(), s.project().clip(s.b)->timeline.end_value());
    // The file and the timeline run at 24/1: a tick is a source tick.
    EXPECT_EQ(s.project().clip(s.b_sound)->content.media()->source.start.value, source - (c.picture - c.sound));
    EXPECT_EQ(s.start(s.c_sound), s.start(s.c));
    s.undo_and_redo(before);
  }
}

// A J or L cut's pair retimed (2x, 0.5x, reversed) keeps its sound in sync
// with its picture: at every tick both play, the sound plays the source the
// picture shows. Its lead before the picture (J) or tail after it (L) grows
// or shrinks with the speed, and a reversal turns one into the other; where
// it would run onto a sound beside it on A1, it is cut where that sound
// leaves room, which stays where it is. The later pairs keep together, the
// main lane whole; undo, redo and the saved file give each project back.
TEST(LinkedEdits, AJOrLCutPairRetimedKeepsItsSoundInSyncCutBesideTheSoundsNextToIt) {
  struct Case {
    const char* what;
    bool j_cut;  // b's sound leads b by 24 after a's sound [0,72), else trails it by 24 before c's [168,192)
    EditRules rules;
    vm::Rational speed;
    bool reversed;
    std::pair<int64_t, int64_t> picture, sound;  // where b and its sound lie after it
  };
  const Case cases[] = {
      {"J, 0.5x: the doubled lead is cut where a's sound ends", true, {true, true}, {1, 2}, false, {96, 192}, {72, 192}},
      {"J, 2x: the lead halves", true, {true, true}, {2, 1}, false, {96, 120}, {84, 120}},
      {"J, 2x, Magnet off", true, {false, true}, {2, 1}, false, {96, 120}, {84, 120}},
      {"J, reversed: the lead becomes a tail, cut where c's sound starts", true, {true, true}, {1, 1}, true,
       {96, 144}, {96, 144}},
      {"L, 0.5x: the doubled tail is cut where c's sound now starts", false, {true, true}, {1, 2}, false, {96, 192},
       {96, 216}},
      {"L, 2x: the tail halves", false, {true, true}, {2, 1}, false, {96, 120}, {96, 132}},
      {"L, reversed: the tail becomes a lead", false, {true, true}, {1, 1}, true, {96, 144}, {72, 144}},
      {"L, reversed, Magnet off", false, {false, true}, {1, 1}, true, {96, 144}, {72, 144}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({false, false});
    std::optional<vm::ClipId> a_sound;
    if (c.j_cut) {
      a_sound = s.add(s.audio, 0, 0, 72);
      apply_ok(s.engine, Action::LinkClips{{s.a, *a_sound}});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 72)});
    } else {
      apply_ok(s.engine, Action::TrimClip{s.c_sound, span(168, 24)});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(96, 72)});
    }
    s.engine.set_edit_rules(c.rules);
    const vm::Project before = s.project();
    const int64_t c_lead = s.start(s.c_sound) - s.start(s.c);
    apply_ok(s.engine, Action::SetClipSpeed{s.b, c.speed, c.reversed});
    const vm::Clip& picture = *s.project().clip(s.b);
    const vm::Clip& sound = *s.project().clip(s.b_sound);
    EXPECT_EQ(std::pair(picture.timeline.start.value, picture.timeline.end_value()), c.picture);
    EXPECT_EQ(std::pair(sound.timeline.start.value, sound.timeline.end_value()), c.sound);
    for (int64_t t = std::max(picture.timeline.start.value, sound.timeline.start.value);
         t < std::min(picture.timeline.end_value(), sound.timeline.end_value()); ++t) {
      SCOPED_TRACE("tick " + std::to_string(t));
      const auto shown = picture.source_time_at(at(t));
      const auto played = sound.source_time_at(at(t));
      ASSERT_TRUE(shown && *shown && played && *played);
      EXPECT_EQ(**played, **shown);
    }
    EXPECT_EQ(s.start(s.c_sound) - s.start(s.c), c_lead);
    if (a_sound) {
      EXPECT_EQ(s.start(*a_sound), 0);
      EXPECT_EQ(s.length(*a_sound), 72);
    }
    if (c.rules.magnet) {
      EXPECT_TRUE(packed(s.project(), s.video));
    }
    const std::string text = vm::persist::project_to_text(s.project());
    auto read = vm::persist::project_from_text(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, s.project());
    s.undo_and_redo(before);
  }
}

// A new picture track never takes the main lane's place, wherever it is
// asked for: a clip dragged from V1 or V2 onto A1 (the window and the
// assistant's move_clip make a new lane at the bottom of the picture
// tracks), or a track added there. V1 keeps the magnet: a Delete on it
// afterwards closes up, nothing is black, and the saved file says so too.
TEST(MainLane, ANewPictureTrackGoesAfterTheMainLaneWhichKeepsTheMagnet) {
  struct Case {
    const char* what;
    std::function<void(Linked&)> edit;
  };
  const Case cases[] = {
      {"a dragged from V1 onto A1", [](Linked& s) { apply_ok(s.engine, Action::MoveToNewLane{s.a, 1, at(0)}); }},
      {"an overlay dragged from V2 onto A1",
       [](Linked& s) {
         const vm::ClipId d = s.project().timeline.track(s.overlay)->sorted_clips().front()->id;
         apply_ok(s.engine, Action::MoveToNewLane{d, 1, at(0)});
       }},
      {"a track added at the bottom", [](Linked& s) { apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Video, "", 0}); }},
      {"a track added below V1", [](Linked& s) { apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Video, "", 1}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s;
    s.add(s.overlay, 600, 0, 24);
    const vm::Project before = s.project();
    c.edit(s);
    EXPECT_EQ(action::arrange::main_lane(s.project().timeline), s.video);
    EXPECT_TRUE(packed(s.project(), s.video));
    s.undo_and_redo(before);
    // Delete b: V1 closes up behind it.
    const int64_t b_at = s.start(s.b), c_length = s.length(s.c);
    apply_ok(s.engine, Action::DeleteClips{{s.b}});
    EXPECT_EQ(s.start(s.c), b_at);
    EXPECT_TRUE(packed(s.project(), s.video));
    EXPECT_EQ(black_ticks(s.project()), std::vector<int64_t>{});
    EXPECT_EQ(s.length(s.c), c_length);
    const vm::Project file = reopened(s.engine);
    EXPECT_EQ(action::arrange::main_lane(file.timeline), s.video);
    EXPECT_TRUE(packed(file, s.video));
  }
}

// A move to a new lane that empties the lane it left names the new one as
// if the old one had never been: the names of each kind still run 1, 2.
TEST(Lanes, ALaneAMoveEmptiesGivesItsNumberToTheNewOne) {
  struct Case {
    const char* what;
    bool sound;  // move the sound, else the overlay
    std::vector<std::string> titles;  // in the track order, after the move
  };
  const Case cases[] = {
      {"the only sound to a new audio lane", true, {"A1", "V1", "V2"}},
      {"the only overlay to a new lane on top", false, {"A1", "V1", "V2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    vm::MediaId media;
    engine.replace_project(project_with_media("names", media));
    auto track = [&](vm::TrackKind kind) {
      return apply_ok(engine, Action::AddTrack{kind, "", std::nullopt})
          .as<ActionOutcome::Edited>()
          .change.as<TC::CreatedTrack>()
          .track;
    };
    const vm::TrackId video = track(vm::TrackKind::Video), audio = track(vm::TrackKind::Audio),
                      overlay = track(vm::TrackKind::Video);
    auto add = [&](vm::TrackId on) {
      return apply_ok(engine, Action::AddClip{on, media, span(0, 48), at(0)})
          .as<ActionOutcome::Edited>()
          .change.as<TC::Created>()
          .clip;
    };
    add(video);
    const vm::ClipId sound = add(audio), over = add(overlay);
    const vm::Project before = engine.project();
    const vm::TrackId made =
        apply_ok(engine, c.sound ? Action(Action::MoveToNewLane{sound, 0, at(24)})
                                 : Action(Action::MoveToNewLane{over, engine.project().timeline.order.size(), at(24)}))
            .as<ActionOutcome::Edited>()
            .change.as<TC::CreatedTrack>()
            .track;
    std::vector<std::string> titles;
    for (vm::TrackId id : engine.project().timeline.order) titles.push_back(engine.project().timeline.track_title(id));
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(engine.project().timeline.track_of_clip(c.sound ? sound : over), made);
    std::vector<std::string> saved;
    const vm::Project file = reopened(engine);
    for (vm::TrackId id : file.timeline.order) saved.push_back(file.timeline.track_title(id));
    EXPECT_EQ(saved, c.titles);
    ASSERT_TRUE(engine.undo());
    EXPECT_EQ(engine.project(), before);
  }
}

// Under the magnet the assistant's shift of clips never opens a gap in the
// main lane, by shifting it or a track whose clips bring partners on it: it
// is refused with the reason and changes nothing. Off the main lane, or
// without the magnet, it shifts.
TEST(MainLane, UnderTheMagnetAShiftThatWouldOpenAGapInTheMainLaneIsRefused) {
  struct Case {
    const char* what;
    EditRules rules;
    bool on_audio;
    bool refused;
  };
  const Case cases[] = {
      {"V1 under the magnet", {true, true}, false, true},
      {"A1 under the magnet, the pictures linked", {true, true}, true, true},
      {"A1 under the magnet, Link off", {true, false}, true, true},
      {"V1 without the magnet", {false, true}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s(c.rules);
    const vm::Project before = s.project();
    const Action shift = Action::ShiftClips{c.on_audio ? s.audio : s.video, at(96), at(24)};
    if (c.refused) {
      EXPECT_EQ(apply_error(s.engine, shift),
                "invalid parameter: the magnet keeps track V1 free of gaps, and this shift would leave one; insert a "
                "clip there instead, or turn the magnet off");
      EXPECT_EQ(s.project(), before);
    } else {
      apply_ok(s.engine, shift);
      EXPECT_EQ(s.pairs(), (std::vector<int64_t>{120, 120, 168, 168}));
    }
  }
  // A clip inserted on A1 would push the pictures of the pairs after it
  // along the same way: refused too, the main lane as it was.
  for (const bool linkage : {true, false}) {
    SCOPED_TRACE(linkage ? "insert on A1" : "insert on A1, Link off");
    Linked s({true, linkage});
    const vm::Project before = s.project();
    EXPECT_EQ(apply_error(s.engine, Action::RippleInsert{s.audio, s.media, span(0, 24), at(96)}),
              "invalid parameter: the magnet keeps track V1 free of gaps, and this insert would leave one; insert a "
              "clip there instead, or turn the magnet off");
    EXPECT_EQ(s.project(), before);
  }
  // Pulling clips left closes a gap and is done.
  Linked s({false, true});
  apply_ok(s.engine, Action::ShiftClips{s.video, at(96), at(24)});
  s.engine.set_edit_rules({true, true});
  apply_ok(s.engine, Action::ShiftClips{s.video, at(120), at(-24)});
  EXPECT_EQ(s.pairs(), (std::vector<int64_t>{96, 96, 144, 144}));
}

// Two clips of the main lane in one group: an edit of the clip between them
// ripples what follows it, the partners of those clips on other tracks with
// them, and the one before the edit stays.
TEST(LinkedEdits, ARippleLeavesAPartnerBeforeItOnItsTrackWhereItIs) {
  struct Case {
    const char* what;
    std::function<Action(const Linked&)> action;
    int64_t c_after;
  };
  const Case cases[] = {
      {"b deleted", [](const Linked& s) { return Action(Action::DeleteClips{{s.b}}); }, 96},
      {"b ripple-deleted", [](const Linked& s) { return Action(Action::RippleDelete{s.b}); }, 96},
      {"b trimmed to 24", [](const Linked& s) { return Action(Action::TrimClip{s.b, span(96, 24)}); }, 120},
      {"b at 2x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.b, {2, 1}, false}); }, 120},
      {"b moved up to V2", [](const Linked& s) { return Action(Action::MoveClip{s.b, s.overlay, at(300)}); }, 96},
  };
  for (const bool linkage : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (linkage ? "" : ", Link off"));
      Linked s;
      apply_ok(s.engine, Action::LinkClips{{s.a, s.c, s.c_sound}});
      // Link off, b's sound would stay where c's closes up to.
      if (!linkage) {
        s.engine.set_edit_rules({false, false});
        apply_ok(s.engine, Action::RemoveClip{s.b_sound});
      }
      s.engine.set_edit_rules({true, linkage});
      const vm::Project before = s.project();
      apply_ok(s.engine, c.action(s));
      EXPECT_EQ(s.start(s.a), 0);
      EXPECT_EQ(s.start(s.c), c.c_after);
      EXPECT_EQ(s.start(s.c_sound), s.start(s.c));
      EXPECT_TRUE(packed(s.project(), s.video));
      s.undo_and_redo(before);
    }
  }
}

// a and c of the main lane in one group, which c's sound leaves (it goes
// with nothing now): a move of b along the lane, or of c past a, is done as
// it is without the group. The pictures go in at cuts, b's sound goes with
// b, and a sound of no group that lies where a carried sound lands makes
// way as the pictures do (it goes where the picture it lay under goes),
// where the move was refused for an overlap.
// With the group holding c's sound as well, that sound goes with c.
TEST(LinkedEdits, AMoveAroundTwoLinkedClipsOfTheMainLaneIsDone) {
  struct Case {
    const char* what;
    std::function<Action(const Linked&)> action;
    std::vector<int64_t> lane;  // a, b, c
    int64_t b_sound, c_sound;   // with Link on
  };
  // V1: a [0,96)  b [96,144)  c [144,192); A1: b's sound [96,144), c's [144,192).
  const Case cases[] = {
      {"b dragged past c", [](const Linked& s) { return Action(Action::InsertMove{s.b, s.video, at(144)}); },
       {0, 144, 96}, 144, 96},
      {"b and its sound dragged past c as a group",
       [](const Linked& s) {
         return Action(Action::MoveClips{{{s.b, s.video, at(200)}, {s.b_sound, s.audio, at(200)}}});
       },
       {0, 144, 96}, 144, 96},
      {"b's sound dragged past c's", [](const Linked& s) { return Action(Action::MoveClip{s.b_sound, s.audio, at(190)}); },
       {0, 144, 96}, 144, 96},
      {"c dragged before a", [](const Linked& s) { return Action(Action::InsertMove{s.c, s.video, at(0)}); },
       {48, 144, 0}, 144, 0},
      {"b dragged before a", [](const Linked& s) { return Action(Action::InsertMove{s.b, s.video, at(0)}); },
       {48, 0, 144}, 0, 144},
  };
  for (const bool sound_in_group : {false, true}) {
    for (const bool linkage : {true, false}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (linkage ? "" : ", Link off") +
                     (sound_in_group ? ", c's sound in the group" : ""));
        Linked s;
        if (sound_in_group) {
          apply_ok(s.engine, Action::LinkClips{{s.a, s.c, s.c_sound}});
        } else {
          apply_ok(s.engine, Action::LinkClips{{s.a, s.c}});
          ASSERT_EQ(action::arrange::link_group(s.project(), s.c_sound).size(), 1u);
        }
        s.engine.set_edit_rules({true, linkage});
        const vm::Project before = s.project();
        // A sound dragged with Link off goes where it is put, onto c's or not at all.
        if (!linkage && c.action(s).is<Action::MoveClip>()) continue;
        apply_ok(s.engine, c.action(s));
        EXPECT_TRUE(packed(s.project(), s.video));
        EXPECT_EQ((std::vector<int64_t>{s.start(s.a), s.start(s.b), s.start(s.c)}), c.lane);
        if (linkage) {
          EXPECT_EQ(s.start(s.b_sound), s.start(s.b));
          EXPECT_EQ(s.start(s.c_sound), sound_in_group ? s.start(s.c) : c.c_sound);
        }
        s.undo_and_redo(before);
      }
    }
  }
}

// A sound of no group put down within a picture, not from cut to cut, is
// no picture's: it stays where it was put, and a sound carried onto it
// refuses the move, which changes nothing.
TEST(LinkedEdits, ASoundPutDownWithinAPictureStillRefusesAMoveOntoIt) {
  Linked s;
  apply_ok(s.engine, Action::LinkClips{{s.a, s.c}});
  s.engine.set_edit_rules({false, false});
  apply_ok(s.engine, Action::TrimClip{s.c_sound, span(150, 30)});
  s.engine.set_edit_rules({true, true});
  const vm::Project before = s.project();
  EXPECT_EQ(apply_error(s.engine, Action::InsertMove{s.b, s.video, at(144)}),
            "clip overlaps an existing clip on " + s.audio.display());
  EXPECT_EQ(s.project(), before);
}

// With Link off under the magnet an edit of b edits b alone: its sound stays
// where it was, and the ripple carries c with its sound along. Where c's
// sound lands on b's, b's goes aside at its time to another sound track (a
// new one after A1), as the sound of a picture lifted off the lane does,
// whether b shrinks, goes or moves; where it does not, it stays on A1.
TEST(LinkedEdits, WithLinkOffASoundItsPictureLeavesGoesAsideOfTheRipple) {
  struct Case {
    const char* what;
    std::function<Action(const Linked&)> action;
    int64_t c;
    bool aside;
  };
  const Case cases[] = {
      {"b deleted", [](const Linked& s) { return Action(Action::DeleteClips{{s.b}}); }, 96, true},
      {"b ripple-deleted", [](const Linked& s) { return Action(Action::RippleDelete{s.b}); }, 96, true},
      {"b at 2x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.b, {2, 1}, false}); }, 120, true},
      {"b trimmed to 24", [](const Linked& s) { return Action(Action::TrimClip{s.b, span(96, 24)}); }, 120, true},
      {"b dragged past c", [](const Linked& s) { return Action(Action::InsertMove{s.b, s.video, at(144)}); }, 96, true},
      {"b dragged past c as a selection",
       [](const Linked& s) { return Action(Action::MoveClips{{{s.b, s.video, at(200)}}}); }, 96, true},
      {"b at 0.5x", [](const Linked& s) { return Action(Action::SetClipSpeed{s.b, {1, 2}, false}); }, 192, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({true, false});
    const vm::Project before = s.project();
    apply_ok(s.engine, c.action(s));
    EXPECT_TRUE(packed(s.project(), s.video));
    EXPECT_EQ(s.start(s.c), c.c);
    EXPECT_EQ(s.start(s.c_sound), s.start(s.c));
    EXPECT_EQ(s.project().timeline.track_of_clip(s.c_sound), s.audio);
    EXPECT_EQ(s.start(s.b_sound), 96);
    EXPECT_EQ(s.length(s.b_sound), 48);
    const auto track = s.project().timeline.track_of_clip(s.b_sound);
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(s.project().timeline.track(*track)->kind, vm::TrackKind::Audio);
    EXPECT_EQ(*track != s.audio, c.aside);
    s.undo_and_redo(before);
  }
}

// A copy put into a cut keeps the transition there when a cut joins the
// same two pictures again (one of them the copy): Ctrl+D of b in a | b | c,
// with a fade from b into c, ends a | b | b' | c with the fade from b' into
// c, as long as it was. A clip of another picture put into the cut leaves no
// cut to keep it on, and it goes (the window says so). Undo gives it back.
TEST(Copies, ACopyPutIntoACutKeepsItsTransition) {
  struct Case {
    const char* what;
    std::function<vm::ClipId(const Linked&)> copied;
    int64_t at;
    bool kept;
  };
  const Case cases[] = {
      {"b duplicated", [](const Linked& s) { return s.b; }, 144, true},
      {"c pasted before itself", [](const Linked& s) { return s.c; }, 144, true},
      {"a pasted into the cut", [](const Linked& s) { return s.a; }, 144, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({true, false});
    apply_ok(s.engine, Action::AddTransition{s.b, "crossfade"});
    apply_ok(s.engine, Action::SetTransition{s.b, 20});
    const vm::Project before = s.project();
    vm::Clip asked = *s.project().clip(c.copied(s));
    asked.timeline.start = at(c.at);
    const vm::ClipId copy = apply_ok(s.engine, Action::AddCopies{{{s.video, asked}}, true})
                                .as<ActionOutcome::Edited>()
                                .change.as<TC::Created>()
                                .clip;
    const vm::Track& v1 = *s.project().timeline.track(s.video);
    const vm::Transition* into_c = nullptr;
    for (const vm::Transition& t : v1.transitions) {
      if (t.right == s.c || t.right == copy) into_c = &t;
    }
    if (c.kept) {
      ASSERT_NE(into_c, nullptr);
      EXPECT_TRUE(v1.clips_abut(into_c->left, into_c->right));
      EXPECT_EQ(into_c->duration, 20);
      EXPECT_EQ(into_c->transition_id, "crossfade");
    } else {
      EXPECT_EQ(into_c, nullptr);
    }
    // a's fade into b is where it was.
    ASSERT_NE(v1.transition_from(s.a), nullptr);
    EXPECT_EQ(v1.transition_from(s.a)->right, s.b);
    EXPECT_EQ(reopened(s.engine).timeline.track(s.video)->transitions, v1.transitions);
    s.undo_and_redo(before);
  }
}

// A transition is no longer than the shorter clip it joins, whoever sets it
// (the transition panel, the assistant): a longer length is cut to it.
TEST(LinkedEdits, ATransitionIsSetNoLongerThanItsClips) {
  struct Case {
    const char* what;
    int64_t b_length;  // b trimmed to it first
    std::optional<int64_t> asked;  // none: the transition as added
    int64_t set;
  };
  const Case cases[] = {
      {"asked longer than b", 48, 500, 48},
      {"asked within both", 48, 30, 30},
      {"added onto a short b", 10, std::nullopt, 10},
      {"asked nothing", 48, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({false, false});
    apply_ok(s.engine, Action::RemoveTransition{s.a});
    apply_ok(s.engine, Action::TrimClip{s.b, span(96, c.b_length)});
    apply_ok(s.engine, Action::AddTransition{s.a, "crossfade"});
    if (c.asked) apply_ok(s.engine, Action::SetTransition{s.a, *c.asked});
    EXPECT_EQ(s.project().timeline.track(s.video)->transition_from(s.a)->duration, c.set);
  }
}

// A J or L cut's pair copied into a cut under the magnet goes in as a pair
// whose sound lies within its picture: the lead that would run onto the
// pair's own sound is left out, and so is the tail; after an L cut the
// copy's sound starts where the original's tail ends. The sound plays what
// it played under the picture, and the later clips make room with theirs.
TEST(Copies, AJOrLCutPairCopiedIntoACutGoesInAsLongAsItsPicture) {
  struct Case {
    const char* what;
    bool j_cut;  // b's sound leads it by 24, else c's trails c by 24
  };
  for (const Case& c : {Case{"a J cut", true}, Case{"an L cut", false}}) {
    SCOPED_TRACE(c.what);
    Linked s({false, false});
    const vm::ClipId picture = c.j_cut ? s.b : s.c, sound = c.j_cut ? s.b_sound : s.c_sound;
    if (c.j_cut) {
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 72)});
    } else {
      apply_ok(s.engine, Action::TrimClip{s.c_sound, span(144, 72)});
    }
    s.engine.set_edit_rules({true, true});
    const vm::Clip p = *s.project().clip(picture), q = *s.project().clip(sound);
    const int64_t end = p.timeline.end_value();
    vm::Clip picture_copy = p, sound_copy = q;
    picture_copy.timeline.start = at(end);
    sound_copy.timeline.start = at(end + q.timeline.start.value - p.timeline.start.value);
    const vm::Project before = s.project();
    const vm::ClipId made =
        apply_ok(s.engine, Action::AddCopies{{{s.video, picture_copy}, {s.audio, sound_copy}}, true})
            .as<ActionOutcome::Edited>()
            .change.as<TC::Created>()
            .clip;
    const vm::Clip* copy = s.project().clip(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->timeline.start.value, end);
    const vm::Clip* heard = nullptr;
    for (const vm::Clip* on : s.project().timeline.track(s.audio)->sorted_clips()) {
      if (on->link == copy->link && on->id != sound) heard = on;
    }
    ASSERT_NE(heard, nullptr);
    const int64_t lead = c.j_cut ? 0 : q.timeline.end_value() - end;
    EXPECT_EQ(heard->timeline.start.value, copy->timeline.start.value + lead);
    EXPECT_EQ(heard->timeline.end_value(), copy->timeline.end_value());
    // The sound under the picture is what the pair's sound played under it
    // (the file and the timeline run at 24/1: a tick is a source tick).
    EXPECT_EQ(heard->content.media()->source.start.value, p.content.media()->source.start.value + lead);
    EXPECT_TRUE(packed(s.project(), s.video));
    if (c.j_cut) {
      EXPECT_EQ(s.start(s.c_sound), s.start(s.c));
    }
    s.undo_and_redo(before);
  }
}

// A pair copied from a timeline at one rate (the clipboard outlives the
// project) and put in at the start of a main lane at another: the copies lie
// at this timeline's rate, from the tick nearest to the original's start to
// the one nearest to its end, with the source range and speed they had; each tick
// shows a source frame the original showed about that instant; keyframes
// and fades come at the nearest tick here; the later clips move by exactly
// the copy's length, so the lane stays whole.
TEST(Copies, APairCopiedFromATimelineAtAnotherRateTakesItsPlaceAtThisRate) {
  const vm::Rational rates[] = {{24000, 1001}, {25, 1}, {30000, 1001}, {30, 1}, {60, 1}};
  const auto in = [](vm::Rational r, int64_t ticks) { return vm::RationalTime{ticks, r}; };
  const auto track = [](Engine& e, vm::TrackKind kind, const char* name) {
    return apply_ok(e, Action::AddTrack{kind, name, std::nullopt})
        .as<ActionOutcome::Edited>()
        .change.as<TC::CreatedTrack>()
        .track;
  };
  for (const vm::Rational from : rates) {
    for (const vm::Rational to : rates) {
      if (from == to) continue;
      SCOPED_TRACE("from " + vm::debug_string(from) + " to " + vm::debug_string(to));
      // The pair as it lay at `from`: 45 media ticks (at 24/1) at 2x, its
      // picture scaled by keyframes, its sound faded in.
      vm::MediaId media;
      const vm::Project pool = project_with_media("pool", media);
      Engine there;
      {
        vm::Project p = vm::Project::new_("there", from.num, from.den);
        p.insert_media(*pool.media_source(media));
        there.replace_project(std::move(p));
      }
      there.set_edit_rules({false, false});
      const auto clip = [&](Engine& e, vm::TrackId on, vm::Rational r, int64_t start, int64_t length) {
        return apply_ok(e, Action::AddClip{on, media, span(100, length), in(r, start)})
            .as<ActionOutcome::Edited>()
            .change.as<TC::Created>()
            .clip;
      };
      const vm::TrackId there_video = track(there, vm::TrackKind::Video, "V1");
      const vm::TrackId there_audio = track(there, vm::TrackKind::Audio, "A1");
      const vm::ClipId picture = clip(there, there_video, from, 0, 45);
      const vm::ClipId sound = clip(there, there_audio, from, 0, 45);
      for (vm::ClipId c : {picture, sound}) apply_ok(there, Action::SetClipSpeed{c, {2, 1}, false});
      apply_ok(there, Action::LinkClips{{picture, sound}});
      const int64_t old_length = there.project().clip(picture)->timeline.duration.value;
      const std::vector<int64_t> old_keys = {0, old_length / 2, old_length - 1};
      for (const int64_t t : old_keys) {
        apply_ok(there, Action::SetParamKeyframe{picture, vm::ClipParam::scale(), in(from, t), 1.5f,
                                                 vm::Easing::linear()});
      }
      apply_ok(there, Action::SetClipAudio{sound, std::nullopt, in(from, old_length / 3), in(from, 0)});
      const vm::Clip p = *there.project().clip(picture), q = *there.project().clip(sound);
      ASSERT_EQ(q.timeline.duration, p.timeline.duration);

      // Here: V1 two clips of a second each, A1 empty.
      Engine here;
      {
        vm::Project h = vm::Project::new_("here", to.num, to.den);
        h.insert_media(*pool.media_source(media));
        here.replace_project(std::move(h));
      }
      const vm::TrackId video = track(here, vm::TrackKind::Video, "V1");
      const vm::TrackId audio = track(here, vm::TrackKind::Audio, "A1");
      const int64_t second = vm::RationalTime{1, {1, 1}}.rescale(to).value;
      const vm::ClipId x = clip(here, video, to, 0, 24), y = clip(here, video, to, second, 24);
      apply_ok(here, Action::TrimClip{x, {in(to, 0), in(to, second)}});
      apply_ok(here, Action::TrimClip{y, {in(to, second), in(to, second)}});
      here.set_edit_rules({true, true});
      const vm::Project before = here.project();
      // From the tick here nearest to its start to the one nearest to its
      // end (it starts at 0).
      const int64_t length = in(from, old_length).rescale(to).value;
      std::vector<int64_t> keys;
      for (const int64_t t : old_keys) keys.push_back(in(from, t).rescale(to).value);

      // As copied, and as the window hands a copy over (its start already
      // at the cut here).
      for (const bool placed_here : {false, true}) {
        SCOPED_TRACE(placed_here ? "its start given at this rate" : "its place as it was");
        vm::Clip pc = p, qc = q;
        if (placed_here) pc.timeline.start = qc.timeline.start = in(to, 0);
        const vm::ClipId made = apply_ok(here, Action::AddCopies{{{video, pc}, {audio, qc}}, true})
                                    .as<ActionOutcome::Edited>()
                                    .change.as<TC::Created>()
                                    .clip;
        const vm::Clip* copy = here.project().clip(made);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->timeline, (vm::TimeRange{in(to, 0), in(to, length)}));
        EXPECT_EQ(copy->content.media()->source, p.content.media()->source);
        EXPECT_EQ(copy->speed, p.speed);
        const vm::Clip* heard = nullptr;
        for (const vm::Clip* on : here.project().timeline.track(audio)->sorted_clips()) heard = on;
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->timeline, copy->timeline);
        EXPECT_EQ(heard->link, copy->link);
        EXPECT_EQ(heard->fade_in, in(from, old_length / 3).rescale(to).value);
        EXPECT_EQ(ticks(copy->transform.scale), keys);
        // The later clips move by the copy's length: no gap on V1.
        const vm::Project& after = here.project();
        EXPECT_EQ(after.clip(x)->timeline.start, in(to, length));
        EXPECT_EQ(after.clip(y)->timeline.start, in(to, length + second));
        for (vm::TrackId t : {video, audio}) {
          for (const vm::Clip* c : after.timeline.track(t)->sorted_clips()) {
            EXPECT_EQ(c->timeline.start.rate, to);
            EXPECT_EQ(c->timeline.duration.rate, to);
          }
        }
        // Each tick shows a frame the original showed at one of the two
        // ticks of its own about the same instant (past its last tick, one
        // of its source range).
        const vm::TimeRange& range = p.content.media()->source;
        for (int64_t t = 0; t < length; ++t) {
          const auto early = static_cast<int64_t>(static_cast<__int128>(t) * to.den * from.num /
                                                  (static_cast<__int128>(to.num) * from.den));
          const auto shown = copy->source_time_at(in(to, t));
          ASSERT_TRUE(shown.ok() && shown->has_value());
          std::vector<int64_t> then;
          for (const int64_t k : {early, early + 1}) {
            const auto was = p.source_time_at(in(from, k));
            ASSERT_TRUE(was.ok());
            then.push_back(was->has_value() ? (*was)->value : range.start.value + range.duration.value - 1);
          }
          EXPECT_GE((*shown)->value, then[0]) << "at tick " << t;
          EXPECT_LE((*shown)->value, then[1]) << "at tick " << t;
        }
        ASSERT_TRUE(here.undo());
        EXPECT_EQ(here.project(), before);
      }
    }
  }
}

// Two linked clips of the main lane, a and c with b between them, copied
// into a cut under the magnet go in there end to end, without b, and the
// lane stays whole.
TEST(Copies, TwoLinkedClipsOfTheMainLaneCopiedIntoACutGoInEndToEnd) {
  Linked s;
  apply_ok(s.engine, Action::LinkClips{{s.a, s.c, s.c_sound}});
  vm::Clip a_copy = *s.project().clip(s.a), c_copy = *s.project().clip(s.c);
  // Pasted at the cut before b, the block's first clip there.
  a_copy.timeline.start = at(96);
  c_copy.timeline.start = at(96 + 144);
  const vm::Project before = s.project();
  const vm::ClipId made = apply_ok(s.engine, Action::AddCopies{{{s.video, a_copy}, {s.video, c_copy}}, true})
                              .as<ActionOutcome::Edited>()
                              .change.as<TC::Created>()
                              .clip;
  EXPECT_EQ(s.start(made), 96);
  EXPECT_EQ(lane_spans(s.project(), s.video),
            (std::vector<std::pair<int64_t, int64_t>>{{0, 96}, {96, 192}, {192, 240}, {240, 288}, {288, 336}}));
  EXPECT_EQ(s.pairs(), (std::vector<int64_t>{240, 240, 288, 288}));
  s.undo_and_redo(before);
}

// A picture and its sound dragged together off the main lane (a selection
// of both) land as the picture dragged alone with Link on does: the lane
// closes up, and the sound goes to a track of its own where the closing up
// leaves it no room.
TEST(LinkedEdits, APairDraggedOffTheMainLaneLandsAsItsPictureDraggedAlone) {
  for (const int64_t to : {300, 120}) {
    SCOPED_TRACE(to);
    Linked alone, both;
    apply_ok(alone.engine, Action::MoveClip{alone.b, alone.overlay, at(to)});
    const vm::Project before = both.project();
    apply_ok(both.engine, Action::MoveClips{{{both.b, both.overlay, at(to)}, {both.b_sound, both.audio, at(to)}}});
    // Where every clip lies, by track name (each project has its own media).
    const auto placed = [](const vm::Project& p) {
      std::vector<std::tuple<std::string, uint64_t, int64_t, int64_t>> out;
      for (vm::TrackId t : p.timeline.order) {
        for (const vm::Clip* c : p.timeline.track(t)->sorted_clips()) {
          out.emplace_back(p.timeline.track(t)->name, c->id.value, c->timeline.start.value, c->timeline.duration.value);
        }
      }
      return out;
    };
    EXPECT_EQ(placed(both.project()), placed(alone.project()));
    EXPECT_EQ(both.start(both.b_sound), to);
    EXPECT_TRUE(packed(both.project(), both.video));
    both.undo_and_redo(before);
  }
}

// Under the magnet the main lane closes up behind a group dragged along it:
// the last two pairs dragged later, by any amount, come back where they
// were. The edit changes nothing, so it is no step and no change of the
// revision (the window says the drop moved nothing); dragged before the
// first clip, the same group does move.
TEST(LinkedEdits, TheLastPairsDraggedLaterAlongTheMainLaneStayWhereTheyWere) {
  for (const int64_t by : {1, 45, 500}) {
    SCOPED_TRACE(by);
    Linked s;
    const vm::Project before = s.project();
    const std::size_t undo_len = s.engine.history().undo_len();
    const uint64_t revision = s.engine.revision();
    apply_ok(s.engine, Action::MoveClips{{{s.b, s.video, at(96 + by)},
                                          {s.c, s.video, at(144 + by)},
                                          {s.b_sound, s.audio, at(96 + by)},
                                          {s.c_sound, s.audio, at(144 + by)}}});
    EXPECT_EQ(s.project(), before);
    EXPECT_EQ(s.engine.history().undo_len(), undo_len);
    EXPECT_EQ(s.engine.revision(), revision);
  }
  Linked s;
  const vm::Project before = s.project();
  apply_ok(s.engine, Action::MoveClips{{{s.b, s.video, at(0)},
                                        {s.c, s.video, at(48)},
                                        {s.b_sound, s.audio, at(0)},
                                        {s.c_sound, s.audio, at(48)}}});
  EXPECT_EQ(s.start(s.b), 0);
  EXPECT_NE(s.start(s.a), 0);
  EXPECT_EQ(s.start(s.b_sound), s.start(s.b));
  EXPECT_EQ(s.start(s.c_sound), s.start(s.c));
  EXPECT_TRUE(packed(s.project(), s.video));
  s.undo_and_redo(before);
}

// Under the magnet a clip linked to one of the main lane moves as that
// partner goes in at a cut. A move along its own track that the partner
// cannot make (it would go before the timeline's start, or the nearest cut
// is its own place) is refused with the partner and why, and changes
// nothing; one the partner can make is done, and one to another track
// moves the clip there.
TEST(LinkedEdits, AMoveItsPartnerOnTheMainLaneCannotMakeIsRefusedWithWhy) {
  const auto early = [](vm::ClipId id) {
    return "clip " + std::to_string(id.value) + " on track V1 would start before the timeline does";
  };
  const auto held = [](vm::ClipId id) {
    return "the magnet keeps clip " + std::to_string(id.value) +
           " in its place on track V1, the nearest cut to where it would go";
  };
  struct Case {
    const char* what;
    bool overlay;  // d on V2 linked to a; else b's sound
    int64_t to;
    std::function<std::string(const Linked&)> refusal;  // none when the move is done
  };
  // V1: a [0,96)  b [96,144)  c [144,192); d on V2 at [96,120), linked to a.
  const Case cases[] = {
      {"d to the start, a before the timeline", true, 0, [&](const Linked& s) { return early(s.a); }},
      {"d a little earlier, a before the timeline", true, 95, [&](const Linked& s) { return early(s.a); }},
      {"d a little later, a at its own cut", true, 110, [&](const Linked& s) { return held(s.a); }},
      {"d far later, a after b", true, 230, nullptr},
      {"b's sound a little later, b at its own cut", false, 100, [&](const Linked& s) { return held(s.b); }},
      {"b's sound before a, b first", false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s;
    const vm::ClipId d = s.add(s.overlay, 600, 96, 24);
    apply_ok(s.engine, Action::LinkClips{{s.a, d}});
    const vm::ClipId moved = c.overlay ? d : s.b_sound;
    const vm::TrackId on = c.overlay ? s.overlay : s.audio;
    const vm::Project before = s.project();
    const std::size_t undo_len = s.engine.history().undo_len();
    if (c.refusal) {
      auto r = s.engine.apply(Action::MoveClip{moved, on, at(c.to)});
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().to_string(s.project().timeline), c.refusal(s));
      EXPECT_EQ(s.project(), before);
      EXPECT_EQ(s.engine.history().undo_len(), undo_len);
      continue;
    }
    apply_ok(s.engine, Action::MoveClip{moved, on, at(c.to)});
    EXPECT_NE(s.project(), before);
    EXPECT_TRUE(packed(s.project(), s.video));
    EXPECT_EQ(s.start(d) - s.start(s.a), 96) << "d left a";
    EXPECT_EQ(s.start(s.b_sound), s.start(s.b));
    s.undo_and_redo(before);
  }
  // To another track at its own time: the clip changes track, its partner stays.
  Linked s;
  const vm::ClipId d = s.add(s.overlay, 600, 96, 24);
  apply_ok(s.engine, Action::LinkClips{{s.a, d}});
  const vm::TrackId above = apply_ok(s.engine, Action::AddTrack{vm::TrackKind::Video, "V3", std::nullopt})
                                .as<ActionOutcome::Edited>()
                                .change.as<TC::CreatedTrack>()
                                .track;
  apply_ok(s.engine, Action::MoveClip{d, above, at(96)});
  EXPECT_EQ(s.project().timeline.track_of_clip(d), above);
  EXPECT_EQ(s.start(s.a), 0);
}

// A J cut's pair pasted at the start of the main lane (its sound's lead
// would start before the timeline) goes in as a pair whose sound is as long
// as its picture, and the lane moves on by the picture's length.
TEST(Copies, AJCutPairPastedAtTheStartGoesInWithItsLeadCut) {
  Linked s({false, false});
  apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 72)});
  s.engine.set_edit_rules({true, true});
  vm::Clip picture = *s.project().clip(s.b), sound = *s.project().clip(s.b_sound);
  picture.timeline.start = at(0);
  sound.timeline.start = at(-24);
  const vm::Project before = s.project();
  const vm::ClipId made = apply_ok(s.engine, Action::AddCopies{{{s.video, picture}, {s.audio, sound}}, true})
                              .as<ActionOutcome::Edited>()
                              .change.as<TC::Created>()
                              .clip;
  const vm::Clip* copy = s.project().clip(made);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->timeline.start.value, 0);
  const vm::Clip* heard = nullptr;
  for (const vm::Clip* on : s.project().timeline.track(s.audio)->sorted_clips()) {
    if (on->link == copy->link && on->id != copy->id) heard = on;
  }
  ASSERT_NE(heard, nullptr);
  EXPECT_EQ(heard->timeline.start.value, 0);
  EXPECT_EQ(heard->timeline.end_value(), 48);
  // What the sound played under its picture (a tick is a source tick here).
  EXPECT_EQ(heard->content.media()->source.start.value, sound.content.media()->source.start.value + 24);
  EXPECT_EQ(s.start(s.a), 48);
  EXPECT_TRUE(packed(s.project(), s.video));
  s.undo_and_redo(before);
}

// An inverse that puts clips back says it might give back the project as it
// is only when each clip would go back as it is, on its track, but for its
// link number, and each transition as it is: told so, it gives back a
// project the same but for link numbers, and told otherwise, one that is not.
TEST(RestoreClips, MayGiveBackOnlyWhatDiffersInLinkNumbersAlone) {
  Linked s;
  using Placed = action::arrange::RestoreClipsCommand::Placed;
  const vm::Project& p = s.project();
  const auto placed = [&](vm::ClipId id) { return std::pair{*p.timeline.track_of_clip(id), *p.clip(id)}; };
  struct Case {
    const char* what;
    std::function<action::arrange::RestoreClipsCommand()> make;
    bool may;
  };
  const std::vector<Case> cases{
      {"the clips as they are",
       [&] {
         return action::arrange::RestoreClipsCommand({placed(s.b), placed(s.b_sound)}, {s.b, s.b_sound}, std::nullopt);
       },
       true},
      {"the pair under another link number",
       [&] {
         Placed back{placed(s.b), placed(s.b_sound)};
         for (auto& [track, clip] : back) clip.link = vm::LinkId{999};
         return action::arrange::RestoreClipsCommand(std::move(back), {s.b, s.b_sound}, std::nullopt);
       },
       true},
      {"a clip a tick later",
       [&] {
         Placed back{placed(s.c), placed(s.c_sound)};
         back[1].second.timeline.start.value += 1;
         return action::arrange::RestoreClipsCommand(std::move(back), {s.c, s.c_sound}, std::nullopt);
       },
       false},
      {"a clip unlinked",
       [&] {
         Placed back{placed(s.c)};
         back[0].second.link.reset();
         return action::arrange::RestoreClipsCommand(std::move(back), {s.c}, std::nullopt);
       },
       false},
      {"another link number and louder",
       [&] {
         Placed back{placed(s.b)};
         back[0].second.link = vm::LinkId{999};
         back[0].second.volume = vm::ScalarParam::constant(0.5f);
         return action::arrange::RestoreClipsCommand(std::move(back), {s.b}, std::nullopt);
       },
       false},
      {"a clip taken away", [&] { return action::arrange::RestoreClipsCommand({}, {s.c}, std::nullopt); }, false},
      {"a clip on another track",
       [&] { return action::arrange::RestoreClipsCommand({{s.overlay, *p.clip(s.c)}}, {s.c}, std::nullopt); }, false},
      {"the fade taken back",
       [&] {
         vm::TrackTransitions none;
         for (vm::TrackId id : p.timeline.order) none.emplace_back(id, std::vector<vm::Transition>{});
         return action::arrange::RestoreClipsCommand({placed(s.b)}, {s.b}, std::move(none));
       },
       false},
  };
  for (const Case& c : cases) {
    const action::arrange::RestoreClipsCommand command = c.make();
    EXPECT_EQ(command.may_give_back(p), c.may) << c.what;
    vm::Project given = p;
    std::optional<std::filesystem::path> path;
    History history(8);
    EditContext on_given{given, path, history, nullptr, true};
    ASSERT_TRUE(command.run(on_given).ok()) << c.what;
    EXPECT_EQ(vm::same_but_link_numbers(p, given), c.may) << c.what;
  }
}

}  // namespace
}  // namespace vantrel_engine::testing

namespace vantrel_engine::testing {
namespace {

// A split of a linked clip, picture or sound, keeps the part that plays
// under a member of its group left whole in that group: a J cut's sound cut
// inside its lead keeps the part under its picture with it (the fragment of
// lead, the left part, stays too), and with Link off a sound or a picture
// cut under its partner keeps both parts. A right part under none of the
// group leaves it (an L cut's tail cut off), and a pair cut through both is
// two pairs, as before. Undo and redo give it back.
TEST(LinkedEdits, ASplitKeepsEveryPartUnderItsPartnerInItsGroup) {
  struct Case {
    const char* what;
    bool j_cut;  // b's sound [72,144), else [96,168) (c's sound trimmed to [168,192))
    EditRules rules;
    bool split_sound;
    int64_t at;
    bool left_linked, right_linked;  // whether each part stays in b's group
  };
  const Case cases[] = {
      {"J, the sound cut in its lead", true, {true, true}, true, 84, true, true},
      {"J, the sound cut in its lead, Link off", true, {true, false}, true, 84, true, true},
      {"J, the sound cut under its picture, Link off", true, {true, false}, true, 120, true, true},
      {"L, the sound cut in its tail", false, {true, true}, true, 156, true, false},
      {"J, both cut under the picture: two pairs", true, {true, true}, false, 120, true, false},
      {"L, the picture cut, Link off", false, {true, false}, false, 120, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({false, false});
    if (c.j_cut) {
      const vm::ClipId a_sound = s.add(s.audio, 0, 0, 72);
      apply_ok(s.engine, Action::LinkClips{{s.a, a_sound}});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 72)});
    } else {
      apply_ok(s.engine, Action::TrimClip{s.c_sound, span(168, 24)});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(96, 72)});
    }
    s.engine.set_edit_rules(c.rules);
    const vm::Project before = s.project();
    const std::optional<vm::LinkId> group = s.project().clip(s.b)->link;
    const vm::ClipId named = c.split_sound ? s.b_sound : s.b;
    const vm::ClipId right =
        apply_ok(s.engine, Action::SplitClip{named, at(c.at)}).as<ActionOutcome::Edited>().change.as<TC::Created>().clip;
    const vm::Clip& l = *s.project().clip(named);
    const vm::Clip& r = *s.project().clip(right);
    EXPECT_EQ(l.link == group, c.left_linked);
    EXPECT_EQ(r.link == group, c.right_linked);
    s.undo_and_redo(before);
  }
}

// A J cut's sound cut inside its lead: a ripple before the pair is done as
// without the cut. The pair goes to the start, the sound under the picture
// with it, in step, its lead cut at the start; the fragment of lead, all of
// it carried before the start, goes as that much of the lead would.
TEST(LinkedEdits, ARippleBeforeAJCutWhoseLeadWasCutCarriesThePair) {
  Linked s({false, false});
  const vm::ClipId a_sound = s.add(s.audio, 0, 0, 72);
  apply_ok(s.engine, Action::LinkClips{{s.a, a_sound}});
  apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 72)});
  s.engine.set_edit_rules({true, true});
  const vm::ClipId under =
      apply_ok(s.engine, Action::SplitClip{s.b_sound, at(84)}).as<ActionOutcome::Edited>().change.as<TC::Created>().clip;
  const vm::Project before = s.project();
  apply_ok(s.engine, Action::RippleDelete{s.a});
  EXPECT_TRUE(packed(s.project(), s.video));
  EXPECT_EQ(s.start(s.b), 0);
  const vm::Clip& picture = *s.project().clip(s.b);
  const vm::Clip& sound = *s.project().clip(under);
  EXPECT_EQ(sound.timeline.end_value(), picture.timeline.end_value());
  for (int64_t t = std::max<int64_t>(sound.timeline.start.value, 0); t < picture.timeline.end_value(); ++t) {
    const auto shown = picture.source_time_at(at(t));
    const auto played = sound.source_time_at(at(t));
    ASSERT_TRUE(shown && *shown && played && *played);
    EXPECT_EQ(**played, **shown) << "tick " << t;
  }
  EXPECT_EQ(sound.timeline.start.value, 0);
  EXPECT_EQ(s.project().clip(s.b_sound), nullptr);
  s.undo_and_redo(before);
}

// Link off, b's sound split under b keeps both parts in b's group, b
// playing with the later, longer part. A ripple of the sound track from
// between the parts (the cut itself, inside the earlier part, a hole
// between them) pushes the later part, b follows it, and the earlier part
// goes along too, though it lies before the ripple: the group keeps its
// offsets. Where the earlier part cannot go (onto the clip before it, or
// under the clip inserted) the ripple is refused for the overlap and
// changes nothing. Link on or off alike: the user aimed the ripple at the
// track, not at the pair.
TEST(LinkedEdits, ARippleFromBetweenThePartsOfASplitSoundTakesTheWholeGroup) {
  struct Case {
    const char* what;
    bool hole;  // the earlier part cut to [96,100) and a clip of no group put at [100,104)
    std::function<Action(const Linked&, std::optional<vm::ClipId> between)> action;
    int64_t moved;  // how far b and both parts of its sound go; 0: refused
  };
  // V1: b [96,144) c [144,192); A1: x [80,90), b's sound [96,104) [104,144), c's sound [144,192).
  using Between = std::optional<vm::ClipId>;
  const Case cases[] = {
      {"shifted later from the cut", false,
       [](const Linked& s, Between) { return Action(Action::ShiftClips{s.audio, at(104), at(12)}); }, 12},
      {"shifted later from inside the earlier part", false,
       [](const Linked& s, Between) { return Action(Action::ShiftClips{s.audio, at(100), at(12)}); }, 12},
      {"shifted earlier, up to the clip before", false,
       [](const Linked& s, Between) { return Action(Action::ShiftClips{s.audio, at(104), at(-6)}); }, -6},
      {"shifted earlier, onto the clip before", false,
       [](const Linked& s, Between) { return Action(Action::ShiftClips{s.audio, at(104), at(-8)}); }, 0},
      {"shifted from the earlier part's start", false,
       [](const Linked& s, Between) { return Action(Action::ShiftClips{s.audio, at(96), at(12)}); }, 12},
      {"a sound inserted at the cut, where the earlier part goes", false,
       [](const Linked& s, Between) { return Action(Action::RippleInsert{s.audio, s.media, span(0, 12), at(104)}); },
       0},
      {"the clip between the parts ripple-deleted", true,
       [](const Linked&, Between y) { return Action(Action::RippleDelete{*y}); }, -4},
  };
  // A fatal check ends the case it is in, not the table.
  const auto play = [](const Case& c, bool linkage) {
    Linked s({false, false});
    apply_ok(s.engine, Action::RemoveClip{s.a});
    s.add(s.audio, 600, 80, 10);
    const vm::ClipId later = apply_ok(s.engine, Action::SplitClip{s.b_sound, at(104)})
                                 .as<ActionOutcome::Edited>()
                                 .change.as<TC::Created>()
                                 .clip;
    Between y;
    if (c.hole) {
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(96, 4)});
      y = s.add(s.audio, 700, 100, 4);
    }
    const std::optional<vm::LinkId> group = s.project().clip(s.b)->link;
    ASSERT_EQ(s.project().clip(s.b_sound)->link, group);
    ASSERT_EQ(s.project().clip(later)->link, group);
    s.engine.set_edit_rules({false, linkage});
    const vm::Project before = s.project();
    const auto done = s.engine.apply(c.action(s, y));
    if (c.moved == 0) {
      ASSERT_FALSE(done.ok());
      ASSERT_TRUE(done.error().is<EngineError::Project>()) << done.error().to_string();
      const auto& model = done.error().as<EngineError::Project>();
      ASSERT_TRUE(model.is<vm::ProjectError::ClipOverlap>()) << done.error().to_string();
      EXPECT_EQ(model.as<vm::ProjectError::ClipOverlap>().track, s.audio);
      EXPECT_EQ(s.project(), before);
      return;
    }
    ASSERT_TRUE(done.ok()) << done.error().to_string();
    EXPECT_EQ(s.start(s.b), 96 + c.moved);
    EXPECT_EQ(s.start(s.b_sound), 96 + c.moved);
    EXPECT_EQ(s.start(later), 104 + c.moved);
    EXPECT_EQ(s.project().clip(s.b_sound)->link, group);
    EXPECT_EQ(s.project().clip(later)->link, group);
    s.undo_and_redo(before);
  };
  for (const bool linkage : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (linkage ? ", Link on" : ""));
      play(c, linkage);
    }
  }
}

// A ramp on a J or L cut's pair keeps its sound in step with its picture:
// the sound is cut to the ticks it shares with its picture and follows the
// picture's time map there, so both start and end together and, at every
// tick, the sound plays the source the picture shows. With Link off the
// picture alone is ramped and its sound stays where it was.
TEST(LinkedEdits, ARampedJOrLCutKeepsItsSoundInStepWithItsPicture) {
  struct Case {
    const char* what;
    bool j_cut;
    const char* preset;
    bool linkage;
  };
  const Case cases[] = {
      {"J, montage", true, "montage", true},
      {"L, montage", false, "montage", true},
      {"J, ramped up", true, "ramp_up", true},
      {"L, ramped down", false, "ramp_down", true},
      {"J, montage, Link off", true, "montage", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({false, false});
    if (c.j_cut) {
      const vm::ClipId a_sound = s.add(s.audio, 0, 0, 72);
      apply_ok(s.engine, Action::LinkClips{{s.a, a_sound}});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 72)});
    } else {
      apply_ok(s.engine, Action::TrimClip{s.c_sound, span(168, 24)});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(96, 72)});
    }
    s.engine.set_edit_rules({true, c.linkage});
    const vm::Project before = s.project();
    const vm::Clip sound_before = *s.project().clip(s.b_sound);
    const int64_t c_lead = s.start(s.c_sound) - s.start(s.c);
    const auto curve = vm::speed_curve_preset(c.preset);
    ASSERT_TRUE(curve);
    apply_ok(s.engine, Action::SetSpeedCurve{s.b, *curve});
    const vm::Clip& picture = *s.project().clip(s.b);
    const vm::Clip& sound = *s.project().clip(s.b_sound);
    ASSERT_TRUE(picture.ramped());
    EXPECT_TRUE(packed(s.project(), s.video));
    if (!c.linkage) {
      EXPECT_EQ(sound, sound_before);
      continue;
    }
    EXPECT_EQ(sound.timeline.start.value, picture.timeline.start.value);
    EXPECT_EQ(sound.timeline.end_value(), picture.timeline.end_value());
    for (int64_t t = picture.timeline.start.value; t < picture.timeline.end_value(); ++t) {
      const auto shown = picture.source_time_at(at(t));
      const auto played = sound.source_time_at(at(t));
      ASSERT_TRUE(shown && *shown && played && *played) << "tick " << t;
      EXPECT_EQ(**played, **shown) << "tick " << t;
    }
    EXPECT_EQ(s.start(s.c_sound) - s.start(s.c), c_lead);
    const std::string text = vm::persist::project_to_text(s.project());
    auto read = vm::persist::project_from_text(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, s.project());
    s.undo_and_redo(before);
  }
}

// A J or L cut's sound shorter than its picture (it ends before the
// picture does, or starts after it) ramped with its picture is kept in step
// as a longer one is: cut to the ticks it shares with its picture, it
// follows the picture's time map there, so that at every tick it plays the
// source the picture shows, from the picture's start (J) or to its end (L).
TEST(LinkedEdits, ARampedPairsSoundShorterThanItsPictureStaysInStep) {
  struct Case {
    const char* what;
    bool j_cut;
    const char* preset;
  };
  const Case cases[] = {
      {"J, montage", true, "montage"},
      {"J, ramped up", true, "ramp_up"},
      {"L, montage", false, "montage"},
      {"L, ramped down", false, "ramp_down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({false, false});
    // b lies at [96,144): its sound from 24 ticks before it to 24 before its
    // end, or from 24 ticks into it to 24 past its end.
    if (c.j_cut) {
      const vm::ClipId a_sound = s.add(s.audio, 0, 0, 72);
      apply_ok(s.engine, Action::LinkClips{{s.a, a_sound}});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 48)});
    } else {
      apply_ok(s.engine, Action::TrimClip{s.c_sound, span(168, 24)});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(120, 48)});
    }
    s.engine.set_edit_rules({true, true});
    const vm::Project before = s.project();
    const auto curve = vm::speed_curve_preset(c.preset);
    ASSERT_TRUE(curve);
    apply_ok(s.engine, Action::SetSpeedCurve{s.b, *curve});
    const vm::Clip& picture = *s.project().clip(s.b);
    const vm::Clip& sound = *s.project().clip(s.b_sound);
    ASSERT_TRUE(picture.ramped());
    EXPECT_TRUE(packed(s.project(), s.video));
    ASSERT_GT(sound.timeline.duration.value, 0);
    EXPECT_LT(sound.timeline.duration.value, picture.timeline.duration.value);
    if (c.j_cut) {
      EXPECT_EQ(sound.timeline.start.value, picture.timeline.start.value);
    } else {
      EXPECT_EQ(sound.timeline.end_value(), picture.timeline.end_value());
    }
    for (int64_t t = sound.timeline.start.value; t < sound.timeline.end_value(); ++t) {
      const auto shown = picture.source_time_at(at(t));
      const auto played = sound.source_time_at(at(t));
      ASSERT_TRUE(shown && *shown && played && *played) << "tick " << t;
      EXPECT_EQ(**played, **shown) << "tick " << t;
    }
    s.undo_and_redo(before);
  }
}

// A J cut whose lead is not a whole number of ticks at the new speed (23
// source frames at 2x, or at 3x) loses what is left over of its lead: its
// sound starts on the tick where it plays in step with its picture, plays
// the source its picture shows at every tick both play, and ends with it.
TEST(LinkedEdits, AJCutsLeadRetimedToPartTicksIsRoundedDownNotTheSharedPart) {
  struct Case {
    vm::Rational speed;
    int64_t sound_start;  // b stays at 96
  };
  for (const Case& c : {Case{{2, 1}, 85}, Case{{3, 1}, 89}, Case{{3, 2}, 82}}) {
    SCOPED_TRACE(std::to_string(c.speed.num) + "/" + std::to_string(c.speed.den));
    Linked s({false, false});
    const vm::ClipId a_sound = s.add(s.audio, 0, 0, 72);
    apply_ok(s.engine, Action::LinkClips{{s.a, a_sound}});
    apply_ok(s.engine, Action::TrimClip{s.b_sound, span(73, 71)});
    s.engine.set_edit_rules({true, true});
    const vm::Project before = s.project();
    apply_ok(s.engine, Action::SetClipSpeed{s.b, c.speed, false});
    const vm::Clip& picture = *s.project().clip(s.b);
    const vm::Clip& sound = *s.project().clip(s.b_sound);
    EXPECT_EQ(sound.timeline.start.value, c.sound_start);
    EXPECT_EQ(sound.timeline.end_value(), picture.timeline.end_value());
    for (int64_t t = picture.timeline.start.value; t < picture.timeline.end_value(); ++t) {
      const auto shown = picture.source_time_at(at(t));
      const auto played = sound.source_time_at(at(t));
      ASSERT_TRUE(shown && *shown && played && *played) << "tick " << t;
      EXPECT_EQ(**played, **shown) << "tick " << t;
    }
    EXPECT_EQ(s.start(a_sound), 0);
    EXPECT_EQ(s.length(a_sound), 72);
    s.undo_and_redo(before);
  }
}

// A retime of a group under the magnet lays its pictures end to end, each
// moved along the main lane by the change of those before it; a sound in
// step with one of them goes where that picture now lies, plays at every
// tick the source the picture above it shows, and ends with it. A picture
// split with Link off leaves its sound whole under both parts (in step with
// the part it plays under most); a picture linked to the pair after it moves
// that pair's picture. What follows the sound on its track goes as far as
// the main lane after its picture. Forward or reversed, slowed or sped up,
// a J cut's lead too.
TEST(LinkedEdits, ARetimeOfAGroupKeepsEachSoundInStepWithThePictureTheRippleMoves) {
  struct Case {
    const char* what;
    vm::Rational first;  // b's retime before the split (with Link on, its sound with it)
    bool reversed;
    std::optional<int64_t> split;  // where b is split with Link off, else a is linked to b's pair
    bool j_cut;                    // b's sound [72,144), its lead under a's own sound [0,72)
    bool free_after;               // c's sound is a clip in no group
    vm::Rational speed;            // the retime of the group
    std::pair<int64_t, int64_t> left, right, sound;  // left: b (or a), right: b's right part (or b)
  };
  const Case cases[] = {
      {"split, forward, 0.5x", {1, 1}, false, 110, false, false, {1, 2}, {96, 124}, {124, 192}, {96, 192}},
      {"split, forward, 2x", {1, 1}, false, 110, false, false, {2, 1}, {96, 103}, {103, 120}, {96, 120}},
      {"split, reversed, 0.5x", {1, 1}, true, 110, false, false, {1, 2}, {96, 124}, {124, 192}, {96, 192}},
      {"split, 2x reversed, then 0.5x", {2, 1}, true, 100, false, false, {1, 2}, {96, 112}, {112, 192}, {96, 192}},
      {"split, the sound under the left part most", {1, 1}, false, 130, false, false, {1, 2}, {96, 164}, {164, 192},
       {96, 192}},
      {"split, a J cut, 2x: its lead halves", {1, 1}, false, 110, true, false, {2, 1}, {96, 103}, {103, 120}, {84, 120}},
      {"split, a clip in no group after the sound", {1, 1}, false, 110, false, true, {1, 2}, {96, 124}, {124, 192},
       {96, 192}},
      {"a linked to b's pair, 2x", {1, 1}, false, std::nullopt, false, false, {2, 1}, {0, 48}, {48, 72}, {48, 72}},
      {"a linked to b's pair, 0.5x", {1, 1}, false, std::nullopt, false, true, {1, 2}, {0, 192}, {192, 288},
       {192, 288}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Linked s({false, false});
    std::optional<vm::ClipId> a_sound;
    if (c.j_cut) {
      a_sound = s.add(s.audio, 0, 0, 72);
      apply_ok(s.engine, Action::LinkClips{{s.a, *a_sound}});
      apply_ok(s.engine, Action::TrimClip{s.b_sound, span(72, 72)});
    }
    vm::ClipId after_sound = s.c_sound;
    if (c.free_after) {
      apply_ok(s.engine, Action::DeleteClips{{s.c_sound}});
      after_sound = s.add(s.audio, 400, 144, 48);
    }
    s.engine.set_edit_rules({true, true});
    if (!(c.first == vm::Rational{1, 1}) || c.reversed) {
      apply_ok(s.engine, Action::SetClipSpeed{s.b, c.first, c.reversed});
    }
    vm::ClipId left = s.a, right = s.b;
    if (c.split) {
      s.engine.set_edit_rules({true, false});
      left = s.b;
      right = apply_ok(s.engine, Action::SplitClip{s.b, at(*c.split)})
                  .as<ActionOutcome::Edited>()
                  .change.as<TC::Created>()
                  .clip;
      s.engine.set_edit_rules({true, true});
    } else {
      apply_ok(s.engine, Action::LinkClips{{s.a, s.b, s.b_sound}});
    }
    ASSERT_EQ(s.project().clip(left)->link, s.project().clip(s.b_sound)->link);
    ASSERT_EQ(s.project().clip(right)->link, s.project().clip(s.b_sound)->link);
    const vm::Project before = s.project();
    const int64_t c_lead = s.start(after_sound) - s.start(s.c);
    apply_ok(s.engine, Action::SetClipSpeed{left, c.speed, c.reversed});
    const auto span_of = [&](vm::ClipId id) {
      const vm::Clip& k = *s.project().clip(id);
      return std::pair(k.timeline.start.value, k.timeline.end_value());
    };
    EXPECT_EQ(span_of(left), c.left);
    EXPECT_EQ(span_of(right), c.right);
    EXPECT_EQ(span_of(s.b_sound), c.sound);
    // The ticks at which the sound plays other source than the picture above it.
    const vm::Clip& sound = *s.project().clip(s.b_sound);
    std::vector<int64_t> off;
    for (const vm::ClipId part : {left, right}) {
      const vm::Clip& picture = *s.project().clip(part);
      for (int64_t t = std::max(picture.timeline.start.value, sound.timeline.start.value);
           t < std::min(picture.timeline.end_value(), sound.timeline.end_value()); ++t) {
        const auto shown = picture.source_time_at(at(t));
        const auto played = sound.source_time_at(at(t));
        ASSERT_TRUE(shown && *shown && played && *played) << "tick " << t;
        if (!(**played == **shown)) off.push_back(t);
      }
    }
    EXPECT_EQ(off, std::vector<int64_t>{});
    EXPECT_TRUE(packed(s.project(), s.video));
    EXPECT_EQ(s.start(after_sound) - s.start(s.c), c_lead);
    if (a_sound) {
      EXPECT_EQ(span_of(*a_sound), (std::pair<int64_t, int64_t>{0, 72}));
    }
    const std::string text = vm::persist::project_to_text(s.project());
    auto read = vm::persist::project_from_text(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, s.project());
    s.undo_and_redo(before);
  }
}

}  // namespace
}  // namespace vantrel_engine::testing
