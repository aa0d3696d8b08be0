// A split or a trim of a clip under a speed ramp keeps what plays: a click
// track ramped on A1, its picture linked on V1, sounds each click of the
// kept stretch at the same moment of the exported mix after the edit as
// before it, each frame shows the source frame it showed, in the project and
// in the file saved after the edit, its keyframes stay on the content they
// animated, and undo and redo give back exactly what was there.

#include <vantrel_engine/export_audio.hpp>
#include <vantrel_models/persist.hpp>

#include <cmath>
#include <functional>

#include "../../vantrel-audio/tests/drum_tracks.hpp"
#include "sound_support.hpp"

namespace vantrel_engine::testing {
namespace {

vm::RationalTime tick(int64_t t) { return {t, {30, 1}}; }

struct Ramped {
  SoundSession s;
  vm::ClipId sound, picture;
  int64_t length = 0;

  Ramped(const char* preset, bool reversed, EditRules rules, const drum_tracks::Track& clicks) {
    const auto ticks = static_cast<int64_t>(clicks.samples.size() / kBlock);
    const auto heard = s.add_media("clicks.wav", sound_test::to_stereo(clicks.samples));
    const auto seen = s.add_media("picture.wav", sound_test::to_stereo(clicks.samples), false);
    // A second of the file is left out at each end, for a trim to bring back.
    sound = s.add_clip(s.audio, heard, 30, 30, ticks - 60);
    picture = s.add_clip(s.video, seen, 30, 30, ticks - 60);
    s.engine.set_edit_rules(rules);
    apply_ok(s.engine, Action::LinkClips{{sound, picture}});
    if (reversed) apply_ok(s.engine, Action::SetClipSpeed{sound, {1, 1}, true});
    apply_ok(s.engine, Action::SetSpeedCurve{sound, *vm::speed_curve_preset(preset)});
    length = s.clip(sound).timeline.duration.value;
    // The sound's volume and the picture's scale animate over the ramp (the
    // volume a little, for every click to stay loud enough to be heard).
    for (int64_t at : {length / 5, length / 2, length * 4 / 5}) {
      apply_ok(s.engine, Action::SetParamKeyframe{sound, vm::ClipParam::volume(), tick(30 + at),
                                                  vm::ParamValue{1.0f - 0.1f * static_cast<float>(at) / static_cast<float>(length)},
                                                  vm::Easing::linear()});
    }
    for (int64_t at : {length / 4, length * 3 / 4}) {
      apply_ok(s.engine, Action::SetParamKeyframe{picture, vm::ClipParam::scale(), tick(30 + at),
                                                  vm::ParamValue{1.0f + static_cast<float>(at) / static_cast<float>(length)},
                                                  vm::Easing::linear()});
    }
  }
  const vm::Project& project() const { return s.engine.project(); }
};

// The clicks the exported mix sounds, in seconds of the timeline.
std::vector<double> clicks_heard(const vm::Project& project) {
  auto plan = export_audio::plan_export_audio(project);
  EXPECT_TRUE(plan.has_value());
  if (!plan) return {};
  int64_t end = 0;
  for (vm::TrackId id : project.timeline.order) {
    for (const vm::Clip* c : project.timeline.track(id)->sorted_clips()) end = std::max(end, c->timeline.end_value());
  }
  return drum_tracks::hits_heard(render_all(*plan, (end + 10) * kBlock), 48000);
}

const vm::ScalarParam& volume_of(const vm::Clip& c) { return c.volume; }
const vm::ScalarParam& scale_of(const vm::Clip& c) { return c.transform.scale; }

// Each keyframe of `of` of the clip `whole` of `before` that lies on the
// timeline ticks [from, to) lies, in `after`, on the part of the clip on the
// same track that covers its tick moved by `shift`, with its value.
void expect_the_same_keys(const vm::Project& before, const vm::Project& after, vm::TrackId track, vm::ClipId whole,
                          const vm::ScalarParam& (*of)(const vm::Clip&), int64_t from, int64_t to, int64_t shift) {
  const vm::Clip& was = *before.clip(whole);
  ASSERT_NE(of(was).keyframes(), nullptr);
  for (const auto& key : *of(was).keyframes()) {
    const int64_t at = was.timeline.start.value + key.t;
    if (at < from || at >= to) continue;
    bool found = false;
    for (const vm::Clip* part : after.timeline.track(track)->sorted_clips()) {
      if (at + shift < part->timeline.start.value || at + shift >= part->timeline.end_value()) continue;
      const auto* keys = of(*part).keyframes();
      ASSERT_NE(keys, nullptr) << "the part over tick " << at + shift << " lost its keyframes";
      for (const auto& k : *keys) found = found || (part->timeline.start.value + k.t == at + shift && k.v == key.v);
    }
    EXPECT_TRUE(found) << "no keyframe of " << key.v << " at tick " << at + shift;
  }
}

// Each tick a clip of `after` covers shows the source frame the clip with
// the same link and track showed there in `before`, to the frame.
void expect_the_same_frames(const vm::Project& before, const vm::Project& after, vm::TrackId track,
                            vm::ClipId whole, int64_t shift) {
  const vm::Clip& was = *before.clip(whole);
  for (const vm::Clip* part : after.timeline.track(track)->sorted_clips()) {
    for (int64_t t = part->timeline.start.value; t < part->timeline.end_value(); ++t) {
      const auto then = was.source_time_at(tick(t - shift));
      const auto now = part->source_time_at(tick(t));
      ASSERT_TRUE(then.ok() && now.ok() && now->has_value());
      if (!then->has_value()) continue;  // a trim that lengthened the clip
      if ((*now)->value != (*then)->value) {
        ADD_FAILURE() << "from tick " << t << " on, the part at " << part->timeline.start.value << " shows frame "
                      << (*now)->value << " where " << (*then)->value << " was";
        break;
      }
    }
  }
}

TEST(RampedEdits, ASplitOrATrimKeepsWhatPlaysWhereItPlayed) {
  const drum_tracks::Track clicks = drum_tracks::clicks(120, 12, 0.25, 0.5, 48000);
  struct Edit {
    const char* what;
    // The edit of the ramped clip of `length` ticks at 30 and the stretch of
    // it (timeline ticks) it keeps.
    std::function<Action(const Ramped&)> action;
    std::function<std::pair<int64_t, int64_t>(int64_t length)> kept;
  };
  const Edit edits[] = {
      {"split at two fifths",
       [](const Ramped& r) { return Action(Action::SplitClip{r.sound, tick(30 + r.length * 2 / 5)}); },
       [](int64_t length) { return std::pair<int64_t, int64_t>{30, 30 + length}; }},
      {"split a tick before the end",
       [](const Ramped& r) { return Action(Action::SplitClip{r.picture, tick(29 + r.length)}); },
       [](int64_t length) { return std::pair<int64_t, int64_t>{30, 30 + length}; }},
      {"left edge trimmed in by a third",
       [](const Ramped& r) {
         return Action(Action::TrimClip{r.sound, {tick(30 + r.length / 3), tick(r.length - r.length / 3)}});
       },
       [](int64_t length) { return std::pair<int64_t, int64_t>{30 + length / 3, 30 + length}; }},
      {"right edge trimmed in to three fifths",
       [](const Ramped& r) { return Action(Action::TrimClip{r.picture, {tick(30), tick(r.length * 3 / 5)}}); },
       [](int64_t length) { return std::pair<int64_t, int64_t>{30, 30 + length * 3 / 5}; }},
      {"left edge out by a sixth of a second",
       [](const Ramped& r) { return Action(Action::TrimClip{r.sound, {tick(25), tick(r.length + 5)}}); },
       [](int64_t length) { return std::pair<int64_t, int64_t>{30, 30 + length}; }},
  };
  // Under the magnet, reversed; forwards without it. Each ramp with its
  // slowest speed.
  const std::pair<const char*, double> ramps[] = {{"ramp_up", 0.4}, {"ramp_down", 0.4}, {"montage", 0.5}, {"bullet", 0.25}};
  for (const auto& [preset, slowest] : ramps) {
    // A part starts on a whole source frame, so its sound may start up to
    // half a source frame off: at its ramp's slowest speed, that many
    // timeline frames. Beyond it, a frame at 24 fps for the stretcher.
    const double within = 1.0 / 24.0 + 0.5 / slowest / 30.0;
    for (bool reversed : {false, true}) {
      const EditRules rules{reversed, true};
      const std::vector<double> played = clicks_heard(Ramped(preset, reversed, rules, clicks).project());
      ASSERT_GE(played.size(), 8u);
      for (const Edit& edit : edits) {
        SCOPED_TRACE(std::string(edit.what) + " of " + preset + (reversed ? " reversed under the magnet" : ""));
        Ramped r(preset, reversed, rules, clicks);
        const vm::Project before = r.project();
        const Action action = edit.action(r);
        // Under the magnet a trimmed clip on the main lane keeps its start,
        // so what it kept plays from there: `slide` ticks from where it was.
        const auto* trim = std::get_if<Action::TrimClip>(&action.kind);
        const int64_t asked = trim ? trim->range.start.value : 30;
        apply_ok(r.s.engine, Action(action));
        const vm::Project after = r.project();
        const auto [from, to] = edit.kept(r.length);
        const int64_t slide = after.clip(r.sound)->timeline.start.value - asked;
        expect_the_same_frames(before, after, r.s.video, r.picture, slide);
        expect_the_same_frames(before, after, r.s.audio, r.sound, slide);
        expect_the_same_keys(before, after, r.s.audio, r.sound, volume_of, from, to, slide);
        expect_the_same_keys(before, after, r.s.video, r.picture, scale_of, from, to, slide);
        // The file saved after the edit plays the same.
        const auto file = r.s.dir / "ramped.vantrel";
        apply_ok(r.s.engine, Action::Project{ProjectAction::Save{file}});
        auto saved = vm::persist::load_project(file);
        ASSERT_TRUE(saved) << saved.error().to_string();
        expect_the_same_frames(before, *saved, r.s.video, r.picture, slide);
        expect_the_same_frames(before, *saved, r.s.audio, r.sound, slide);
        for (vm::TrackId track : {r.s.audio, r.s.video}) {
          const auto parts = after.timeline.track(track)->sorted_clips();
          const auto read = saved->timeline.track(track)->sorted_clips();
          ASSERT_EQ(read.size(), parts.size());
          for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(*read[i], *parts[i]);
        }
        // Linked parts stay linked to each other.
        const auto sounds = after.timeline.track(r.s.audio)->sorted_clips();
        const auto pictures = after.timeline.track(r.s.video)->sorted_clips();
        ASSERT_EQ(sounds.size(), pictures.size());
        for (std::size_t i = 0; i < sounds.size(); ++i) {
          EXPECT_TRUE(sounds[i]->link && sounds[i]->link == pictures[i]->link);
          EXPECT_EQ(sounds[i]->timeline, pictures[i]->timeline);
        }
        // One undo takes the edit back, redo makes it again.
        ASSERT_TRUE(r.s.engine.undo());
        EXPECT_EQ(r.project(), before);
        ASSERT_TRUE(r.s.engine.redo());
        EXPECT_EQ(r.project(), after);
        // Each click of the kept stretch sounds where it sounded, moved as
        // the clip moved, and no other; a click near a cut edge may go with
        // it.
        drum_tracks::Track wanted = clicks;
        wanted.beats.clear();
        const double lo = from / 30.0 + 0.1, hi = to / 30.0 - 0.1;
        for (double t : played) {
          if (t >= lo && t < hi) wanted.beats.push_back(t + slide / 30.0);
        }
        // A click found within `within` of the stretch's ends is judged by
        // all that played, so one heard a little early or late near them is
        // no stray.
        const std::vector<double> now = clicks_heard(after);
        std::vector<double> inside;
        for (double t : now) {
          if (t - slide / 30.0 >= lo + within && t - slide / 30.0 < hi - within) inside.push_back(t);
        }
        drum_tracks::Track all = clicks;
        all.beats.clear();
        for (double t : played) all.beats.push_back(t + slide / 30.0);
        EXPECT_TRUE(drum_tracks::judge(wanted, now, within).unmarked.empty())
            << ::testing::PrintToString(drum_tracks::judge(wanted, now, within).unmarked) << " no longer sound";
        const auto stray = drum_tracks::judge(all, inside, within).stray;
        EXPECT_TRUE(stray.empty()) << ::testing::PrintToString(stray) << " sound where none did";
      }
    }
  }
}

// A ramp on a pair keeps its sound on its picture's time map. A J cut
// slowed to half speed and split through both clips leaves right parts over
// the same ticks whose source ranges, each rounded to whole frames of its
// own whole, read a frame apart; a ramp spread over each range alone rounds
// them to other lengths and the sound drifts off its picture. The sound
// takes its picture's ticks and, at each of them, plays the instant the
// picture shows (with the sound's own file, that instant as far on as it
// was), within a frame; undo, redo, the saved text and the ramp taken off
// give back what was there.
TEST(RampedEdits, ARampedPairsSoundFollowsItsPictureWhereTheirRangesReadAFrameApart) {
  struct Case {
    const char* what;
    vm::Rational picture_rate;
    std::optional<vm::Rational> own_sound;  // the rate of a file of its own for the sound
  };
  const Case cases[] = {
      {"24 fps, one file", {24, 1}, std::nullopt},
      {"24 fps, a sound file of its own at 25", {24, 1}, vm::Rational{25, 1}},
      {"25 fps, one file", {25, 1}, std::nullopt},
      {"29.97 fps, one file", {30000, 1001}, std::nullopt},
      {"29.97 fps, a sound file of its own at 24", {30000, 1001}, vm::Rational{24, 1}},
  };
  const vm::Rational timeline{25, 1};
  const auto seconds = [](const vm::RationalTime& t) {
    return static_cast<double>(t.value) * static_cast<double>(t.rate.den) / static_cast<double>(t.rate.num);
  };
  const auto frame_of = [](vm::Rational r) { return static_cast<double>(r.den) / static_cast<double>(r.num); };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      for (const char* preset : {"ramp_up", "montage"}) {
        SCOPED_TRACE(std::string(c.what) + (reversed ? ", reversed, " : ", ") + preset);
        Engine engine;
        vm::Project project = vm::Project::new_("ramped pair", timeline.num, timeline.den);
        const auto add_media = [&](const char* path, vm::Rational r) {
          vm::MediaSource m;
          m.id = vm::MediaId::next();
          m.path = path;
          m.frame_rate = r;
          m.duration = {600 * r.num / r.den, r};
          m.has_audio = true;
          return project.insert_media(m);
        };
        const vm::MediaId seen = add_media("/media/picture.mp4", c.picture_rate);
        const vm::MediaId heard = c.own_sound ? add_media("/media/sound.wav", *c.own_sound) : seen;
        const vm::Rational sound_rate = c.own_sound ? *c.own_sound : c.picture_rate;
        engine.replace_project(std::move(project));
        const auto track = [&](vm::TrackKind kind, const char* name) {
          return apply_ok(engine, Action::AddTrack{kind, name, std::nullopt})
              .as<ActionOutcome::Edited>()
              .change.as<TimelineChange::CreatedTrack>()
              .track;
        };
        const vm::TrackId video = track(vm::TrackKind::Video, "V1");
        const vm::TrackId audio = track(vm::TrackKind::Audio, "A1");
        const auto add = [&](vm::TrackId on, vm::MediaId m, vm::Rational r, int64_t from, int64_t frames, int64_t start) {
          return apply_ok(engine, Action::AddClip{on, m, {{from, r}, {frames, r}}, {start, timeline}})
              .as<ActionOutcome::Edited>()
              .change.as<TimelineChange::Created>()
              .clip;
        };
        // The picture from 2 s of its file for 71 ticks at 6; its sound from
        // 6 ticks before, 3 s on in a file of its own.
        const int64_t picture_from = 2 * c.picture_rate.num / c.picture_rate.den;
        const int64_t picture_frames = 71 * c.picture_rate.num * timeline.den / (c.picture_rate.den * timeline.num);
        const double offset = c.own_sound ? 3.0 : 0.0;
        const int64_t lead_frames = 6 * sound_rate.num * timeline.den / (sound_rate.den * timeline.num);
        const auto sound_from = static_cast<int64_t>(
            std::llround((static_cast<double>(picture_from) * frame_of(c.picture_rate) + offset) / frame_of(sound_rate))) -
            lead_frames;
        // A file of its own, rounded to other frames, runs a frame on so as
        // not to end before the picture.
        const int64_t sound_frames =
            77 * sound_rate.num * timeline.den / (sound_rate.den * timeline.num) + (c.own_sound ? 1 : 0);
        const vm::ClipId picture = add(video, seen, c.picture_rate, picture_from, picture_frames, 6);
        const vm::ClipId sound = add(audio, heard, sound_rate, sound_from, sound_frames, 0);
        apply_ok(engine, Action::LinkClips{{picture, sound}});
        engine.set_edit_rules({false, true});
        apply_ok(engine, Action::SetClipSpeed{picture, {1, 2}, reversed});
        const vm::Clip& slowed = *engine.project().clip(picture);
        const int64_t cut = slowed.timeline.start.value + 1 + (slowed.timeline.duration.value - 2) * 122 / 1000;
        const vm::ClipId right = apply_ok(engine, Action::SplitClip{picture, {cut, timeline}})
                                     .as<ActionOutcome::Edited>()
                                     .change.as<TimelineChange::Created>()
                                     .clip;
        const vm::Project before = engine.project();
        std::optional<vm::ClipId> right_sound;
        for (const vm::Clip* s : before.timeline.track(audio)->sorted_clips()) {
          if (s->timeline.start.value == cut) right_sound = s->id;
        }
        ASSERT_TRUE(right_sound);
        const vm::Clip& p0 = *before.clip(right);
        const vm::Clip& s0 = *before.clip(*right_sound);
        // The sound covers its picture: over the same ticks, or a lead
        // reversed into a tail past it.
        ASSERT_EQ(s0.timeline.start, p0.timeline.start);
        ASSERT_GE(s0.timeline.end_value(), p0.timeline.end_value());
        const bool spans = s0.timeline == p0.timeline;

        apply_ok(engine, Action::SetSpeedCurve{right, *vm::speed_curve_preset(preset)});
        const vm::Project after = engine.project();
        const vm::Clip& shown = *after.clip(right);
        const vm::Clip& played = *after.clip(*right_sound);
        ASSERT_TRUE(shown.ramped());
        ASSERT_TRUE(played.ramped());
        EXPECT_EQ(played.timeline, shown.timeline);
        // Each shows whole frames of its own file: the instants of two files
        // meet within a frame of each.
        const double within = frame_of(c.picture_rate) + (c.own_sound ? frame_of(sound_rate) : 0.0) + 1e-9;
        double worst = 0.0;
        for (int64_t t = shown.timeline.start.value; t < shown.timeline.end_value(); ++t) {
          const auto x = shown.source_time_at({t, timeline});
          const auto y = played.source_time_at({t, timeline});
          ASSERT_TRUE(x && *x && y && *y) << "tick " << t;
          worst = std::max(worst, std::abs(seconds(**y) - seconds(**x) - offset));
        }
        EXPECT_LE(worst, within);

        auto read = vm::persist::project_from_text(vm::persist::project_to_text(after));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, after);
        ASSERT_TRUE(engine.undo());
        EXPECT_EQ(engine.project(), before);
        ASSERT_TRUE(engine.redo());
        EXPECT_EQ(engine.project(), after);
        // The ramp taken off, each part is what it was (a tail the ramp
        // cut stays cut).
        apply_ok(engine, Action::SetSpeedCurve{right, std::nullopt});
        EXPECT_EQ(*engine.project().clip(right), p0);
        if (spans) {
          EXPECT_EQ(*engine.project().clip(*right_sound), s0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantrel_engine::testing
