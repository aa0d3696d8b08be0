// Clip property edits, transforms and keyframes, canvas, markers, history, the
// assistant's plan replay and publishing.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "vantrel_common/log.hpp"
#include "vantrel_models/persist.hpp"
#include "worker_fixture.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
namespace fs = std::filesystem;
using C = pw::WorkerCommand;
using pw::testing::WorkerFixture;
using vantrel_common::log::Capture;

namespace {
const float kNaN = std::nanf("");
const float kInf = INFINITY;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

TEST(WorkerSpeed, LinkedClipsRetimeInOneStepUnlessLinkageIsOff) {
  for (bool linkage : {true, false}) {
    WorkerFixture f;
    f.w.flags.magnet = false;
    const auto audio = f.track(vm::TrackKind::Audio);
    const auto video = f.track(vm::TrackKind::Video);
    const auto m = f.media(10);
    const auto v = f.media_clip(video, m, 0, 60), s = f.media_clip(audio, m, 0, 60);
    f.link({v, s});
    pw::dispatch(f.w, C::SetLinkage{linkage});
    pw::dispatch(f.w, C::SetClipSpeed{WorkerFixture::id(v), 2, 1, false});
    EXPECT_EQ(f.length(v), 30);
    EXPECT_EQ(f.length(s), linkage ? 30 : 60);
    ASSERT_TRUE(f.engine.undo());
    EXPECT_EQ(f.length(v), 60);
    EXPECT_EQ(f.length(s), 60);
  }
}

// A retimed clip of the main lane takes the clips after it along under the
// magnet, as a trim of its right edge does: they close up behind a faster
// clip and make room for a slower one, on the lane of its linked sound too.
// The clips still abut, so the transitions into the next clips stay as they
// were, in the project and in the saved file. Elsewhere, or with the magnet
// off, the clips after it stay. One undo restores the project exactly, and
// redo gives back the retimed one.
TEST(WorkerSpeed, UnderTheMagnetTheClipsAfterARetimedMainLaneClipFollowIt) {
  enum class Edit { Speed, Ramp, Point };
  struct Case {
    const char* name;
    Edit edit;
    std::int32_t num, den;  // Speed
    const char* preset;     // Ramp
    float point;            // Point: the first point of a ramp-up
    bool magnet;
    bool on_main;  // else the retimed clip is on a video lane above the main lane
    bool follows;  // the clips after it move with its end
  } cases[] = {
      {"2x on the main lane", Edit::Speed, 2, 1, "", 0, true, true, true},
      {"0.5x on the main lane", Edit::Speed, 1, 2, "", 0, true, true, true},
      {"a faster ramp on the main lane", Edit::Ramp, 1, 1, "montage", 0, true, true, true},
      {"a slower ramp on the main lane", Edit::Ramp, 1, 1, "hero", 0, true, true, true},
      {"a faster ramp point on the main lane", Edit::Point, 1, 1, "", 4.0f, true, true, true},
      {"a slower ramp point on the main lane", Edit::Point, 1, 1, "", 0.1f, true, true, true},
      {"2x with the magnet off", Edit::Speed, 2, 1, "", 0, false, true, false},
      {"2x above the main lane", Edit::Speed, 2, 1, "", 0, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    f.w.flags.magnet = c.magnet;
    const auto audio = f.track(vm::TrackKind::Audio);
    const auto main = f.track(vm::TrackKind::Video);
    const auto upper = f.track(vm::TrackKind::Video);
    const auto m = f.media(10);
    const auto lane = c.on_main ? main : upper;
    const auto clip = f.media_clip(lane, m, 0, 60), next = f.media_clip(lane, m, 60, 30, 90);
    const auto last = f.media_clip(lane, m, 120, 30, 120);
    const auto sound = f.media_clip(audio, m, 0, 60), sound_next = f.media_clip(audio, m, 60, 30, 90);
    f.link({clip, sound});
    const auto id = WorkerFixture::id(clip);
    if (c.edit == Edit::Point) pw::dispatch(f.w, C::SetSpeedCurve{id, *vm::speed_curve_preset("ramp_up")->keyframes()});
    // Transitions of their own lengths into the next clips.
    const struct {
      vm::ClipId from;
      const char* transition;
      std::int64_t length;
    } added[] = {{clip, "dip_to_black", 12}, {sound, "crossfade", 10}};
    for (const auto& t : added) {
      pw::dispatch(f.w, C::AddTransition{WorkerFixture::id(t.from), t.transition});
      pw::dispatch(f.w, C::SetTransitionDuration{WorkerFixture::id(t.from), t.length});
    }
    const auto transitions = [&] {
      return std::pair{f.project().timeline.track(lane)->transitions, f.project().timeline.track(audio)->transitions};
    };
    const auto joined = transitions();
    ASSERT_EQ(joined.first.size(), 1u);
    ASSERT_EQ(joined.second.size(), 1u);
    const vm::Project before = f.project();
    const std::int64_t was = f.length(clip), end = f.start(next);
    ASSERT_EQ(f.start(sound_next), end);
    switch (c.edit) {
      case Edit::Speed: pw::dispatch(f.w, C::SetClipSpeed{id, c.num, c.den, false}); break;
      case Edit::Ramp: pw::dispatch(f.w, C::SetSpeedCurve{id, *vm::speed_curve_preset(c.preset)->keyframes()}); break;
      case Edit::Point: pw::dispatch(f.w, C::SetSpeedCurvePoint{id, 0, c.point}); break;
    }
    const std::int64_t length = f.length(clip);
    ASSERT_NE(length, was);
    EXPECT_EQ(f.length(sound), length);
    const std::int64_t moved = c.follows ? length - was : 0;
    EXPECT_EQ(f.start(next), end + moved);
    EXPECT_EQ(f.start(last), end + 60 + moved);
    EXPECT_EQ(f.start(sound_next), end + moved);
    const vm::Project after = f.project();
    const fs::path file = f.dir / "retimed.vantrel", again = f.dir / "redone.vantrel";
    pw::dispatch(f.w, C::Save{file});
    if (c.follows) {
      EXPECT_TRUE(transitions() == joined);
      auto saved = vm::persist::load_project(file);
      ASSERT_TRUE(saved) << saved.error().to_string();
      EXPECT_TRUE(saved->timeline.track(lane)->transitions == joined.first);
      EXPECT_TRUE(saved->timeline.track(audio)->transitions == joined.second);
    }
    ASSERT_TRUE(f.engine.undo());
    EXPECT_TRUE(f.project() == before);
    EXPECT_EQ(vm::persist::project_to_text(f.project()), vm::persist::project_to_text(before));
    ASSERT_TRUE(f.engine.redo());
    EXPECT_TRUE(f.project() == after);
    pw::dispatch(f.w, C::Save{again});
    EXPECT_EQ(read_all(again), read_all(file));
  }
}

TEST(WorkerSpeed, RampPointsAreClampedAndMustBeFinite) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video);
  const auto v = f.media_clip(video, f.media(10), 0, 60);
  pw::dispatch(f.w, C::SetSpeedCurve{WorkerFixture::id(v), *vm::speed_curve_preset("montage")->keyframes()});
  const auto points = [&] { return *f.clip(v).speed_curve.keyframes(); };
  const std::size_t n = points().size();
  struct Case {
    float value;
    float stored;
  } cases[] = {{0.0f, 0.05f}, {500.0f, 100.0f}, {2.0f, 2.0f}};
  for (const auto& c : cases) {
    pw::dispatch(f.w, C::SetSpeedCurvePoint{WorkerFixture::id(v), 1, c.value});
    EXPECT_FLOAT_EQ(points()[1].v, c.stored);
  }
  Capture cap;
  pw::dispatch(f.w, C::SetSpeedCurvePoint{WorkerFixture::id(v), 1, kNaN});
  pw::dispatch(f.w, C::SetSpeedCurvePoint{WorkerFixture::id(v), n, 1.0f});
  EXPECT_FLOAT_EQ(points()[1].v, 2.0f);
  EXPECT_TRUE(cap.contains("set-speed-curve-point ignored: value is not a finite number"));
  EXPECT_TRUE(cap.contains("set-speed-curve-point ignored: index out of range"));
}

TEST(WorkerSound, FadesConvertAtTheTimelineRate) {
  struct Case {
    float seconds;
    vm::Rational rate;
    std::int64_t ticks;
  } cases[] = {{1.5f, {30, 1}, 45}, {0.5f, {30000, 1001}, 15}, {-1.0f, {30, 1}, 0}, {kNaN, {30, 1}, 0},
               {1e30f, {30, 1}, INT64_MAX}};
  for (const auto& c : cases) EXPECT_EQ(pw::fade_seconds_to_ticks(c.seconds, c.rate), c.ticks) << c.seconds;
}

// At 30000/1001 a clip of 105 ticks lasts 3.5035 s: fades convert at that
// rate, a fade never outlasts the clip it is on, and a fade that is not a
// finite number changes nothing.
TEST(WorkerSound, FadesStayWithinTheClipAtNtscRate) {
  WorkerFixture f;
  f.engine.replace_project(vm::Project::new_("t", 30000, 1001));
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto s = f.media_clip(audio, f.media(10), 0, 105);
  struct Case {
    float fade_in_s, fade_out_s;
    std::int64_t fade_in, fade_out;
  } cases[] = {{1.0f, 0.5f, 30, 15}, {3.5035f, 0.0f, 105, 0}, {10.0f, 3.6f, 105, 105}, {0.0f, 0.1f, 0, 3}};
  for (const auto& c : cases) {
    pw::dispatch(f.w, C::SetClipAudio{WorkerFixture::id(s), std::nullopt, c.fade_in_s, c.fade_out_s});
    EXPECT_EQ(f.clip(s).fade_in, c.fade_in) << c.fade_in_s;
    EXPECT_EQ(f.clip(s).fade_out, c.fade_out) << c.fade_out_s;
  }
  Capture cap;
  const auto steps = f.engine.history().undo_len();
  for (float bad : {kNaN, kInf, -kInf}) {
    pw::dispatch(f.w, C::SetClipAudio{WorkerFixture::id(s), 1.0f, bad, 0.0f});
    pw::dispatch(f.w, C::SetClipAudio{WorkerFixture::id(s), 1.0f, 0.0f, bad});
  }
  EXPECT_TRUE(cap.contains("set-clip-audio ignored: fade is not a finite number"));
  EXPECT_EQ(f.engine.history().undo_len(), steps);
  EXPECT_EQ(f.clip(s).fade_in, 0);
  EXPECT_EQ(f.clip(s).fade_out, 3);
}

TEST(WorkerSound, GainOnTheVideoHalfLandsOnTheClipThatSounds) {
  WorkerFixture f;
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto video = f.track(vm::TrackKind::Video);
  const auto m = f.media(10);
  const auto v = f.media_clip(video, m, 0, 90), s = f.media_clip(audio, m, 0, 90);
  f.link({v, s});
  pw::dispatch(f.w, C::SetClipAudio{WorkerFixture::id(v), 0.5f, 1.0f, 0.0f});
  EXPECT_FLOAT_EQ(*f.clip(s).volume.constant_value(), 0.5f);
  EXPECT_EQ(f.clip(s).fade_in, 30);
  EXPECT_FLOAT_EQ(*f.clip(v).volume.constant_value(), 1.0f);

  Capture cap;
  for (float bad : {kNaN, kInf}) pw::dispatch(f.w, C::SetClipAudio{WorkerFixture::id(s), bad, 0.0f, 0.0f});
  EXPECT_TRUE(cap.contains("set-clip-audio ignored: volume is not a finite number"));
  EXPECT_FLOAT_EQ(*f.clip(s).volume.constant_value(), 0.5f);
}

TEST(WorkerSound, DuckingNeedsAnOverlappingClipOnAVoiceLane) {
  WorkerFixture f;
  const auto music_lane = f.track(vm::TrackKind::Audio);
  const auto voice_lane = f.track(vm::TrackKind::Audio);
  const auto m = f.media(10, 0, true, "a.wav");
  const auto music = f.media_clip(music_lane, m, 90, 60);
  f.media_clip(voice_lane, m, 0, 90);  // ends where the music starts
  ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackDuckSource{voice_lane, true}));
  const auto steps = f.engine.history().undo_len();
  const vm::Project before = f.project();
  Capture cap;
  C duck{C::DuckUnderVoice{WorkerFixture::id(music)}};
  duck.seq = 7;
  pw::dispatch(f.w, std::move(duck));
  EXPECT_TRUE(cap.contains("duck-under-voice: no voice-lane clips overlap the selected music"));
  EXPECT_EQ(f.engine.history().undo_len(), steps);
  // The project as it stands comes back all the same: the window holds its
  // keys until a version of the duck shows.
  const auto all = f.port->snapshot().projections;
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.back()->commands_done, 7u);
  EXPECT_EQ(all.back()->project, before);
}

// Voice clips that overlap the music and are never heard (a voice file
// without sound, a recording of silence): the music, the history and the
// unsaved state stay as they were, and the user is told, not the program when
// it asks by itself.
TEST(WorkerSound, DuckingUnderVoicesNeverHeardChangesNothingAndIsSaid) {
  const struct {
    const char* name;
    bool has_audio;
    const char* file;
  } cases[] = {{"a voice without sound", false, "silent.wav"}, {"a recording of silence", true, "silent_audio.mp4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    const auto music_lane = f.track(vm::TrackKind::Audio);
    const auto voice_lane = f.track(vm::TrackKind::Audio);
    const auto music = f.media_clip(music_lane, f.media(10, 0, true, "a.wav"), 0, 30);
    vm::Project p = f.project();
    vm::MediaSource src;
    src.id = vm::MediaId::next();
    src.path = std::filesystem::path(VANTREL_TEST_MEDIA_DIR) / c.file;
    src.frame_rate = {30, 1};
    src.duration = {30, {30, 1}};
    src.has_audio = c.has_audio;
    const vm::MediaId voice = p.insert_media(src);
    f.engine.replace_project(std::move(p));
    f.media_clip(voice_lane, voice, 0, 30);
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackDuckSource{voice_lane, true}));
    const vm::Project before = f.project();
    const auto steps = f.engine.history().undo_len();
    const auto revision = f.engine.revision();

    C duck = WorkerFixture::by_user(C::DuckUnderVoice{WorkerFixture::id(music)});
    duck.seq = 9;
    pw::dispatch(f.w, std::move(duck));
    EXPECT_EQ(f.project(), before);
    ASSERT_FALSE(f.port->snapshot().projections.empty()) << "no version of the duck for the window's keys";
    EXPECT_EQ(f.port->snapshot().projections.back()->commands_done, 9u);
    EXPECT_EQ(f.engine.history().undo_len(), steps);
    EXPECT_EQ(f.engine.revision(), revision);
    const auto said = f.port->snapshot();
    EXPECT_EQ(said.passing_notices,
              std::vector<std::string>{"No voice was heard while the clip plays: its sound is as it was"});
    EXPECT_TRUE(said.errors.empty());

    pw::dispatch(f.w, C::DuckUnderVoice{WorkerFixture::id(music)});
    EXPECT_EQ(f.port->snapshot().passing_notices.size(), 1u) << "the program was told of its own command";
  }
}

namespace {
// The generated two-second clip with sound, put in the fixture's project.
vm::MediaId add_tiny_media_with_sound(WorkerFixture& f) {
  vm::Project p = f.project();
  vm::MediaSource src;
  src.id = vm::MediaId::next();
  src.path = std::filesystem::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4";
  src.width = 64;
  src.height = 36;
  src.frame_rate = {30, 1};
  src.duration = {60, {30, 1}};
  src.has_audio = true;
  const vm::MediaId m = p.insert_media(src);
  f.engine.replace_project(std::move(p));
  return m;
}
}  // namespace

// On a real clip with sound: the music ducks under a clip of another voice
// lane in one undo step; beats are detected, then cleared, and each outcome
// is published; ids that do not read as numbers change nothing.
TEST(WorkerSound, DuckingAndBeatsOnAClipWithSound) {
  WorkerFixture f;
  const vm::MediaId m = add_tiny_media_with_sound(f);
  const auto music_lane = f.track(vm::TrackKind::Audio);
  const auto voice_lane = f.track(vm::TrackKind::Audio);
  const auto music = f.media_clip(music_lane, m, 0, 60);
  f.media_clip(voice_lane, m, 0, 60);
  ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackDuckSource{voice_lane, true}));

  Capture cap;
  const auto steps = f.engine.history().undo_len();
  pw::dispatch(f.w, C::DuckUnderVoice{WorkerFixture::id(music)});
  EXPECT_TRUE(cap.contains("ducked music under voice")) << ::testing::PrintToString(cap.lines());
  EXPECT_EQ(f.engine.history().undo_len(), steps + 1);
  EXPECT_FALSE(f.clip(music).volume.is_constant());

  const auto published = f.published();
  pw::dispatch(f.w, C::DetectBeats{WorkerFixture::id(music)});
  EXPECT_TRUE(cap.contains("detected beats")) << ::testing::PrintToString(cap.lines());
  EXPECT_EQ(f.published(), published + 1);
  pw::dispatch(f.w, C::ClearBeats{WorkerFixture::id(music)});
  EXPECT_TRUE(cap.contains("cleared beats"));
  EXPECT_TRUE(f.clip(music).beats.empty());
  EXPECT_EQ(f.published(), published + 2);

  const auto before = f.engine.history().undo_len();
  pw::dispatch(f.w, C::DuckUnderVoice{""});
  pw::dispatch(f.w, C::ClearBeats{"x7"});
  pw::dispatch(f.w, C::DetectBeats{"7.5"});
  EXPECT_TRUE(cap.contains("duck-under-voice ignored: unparsable clip id"));
  EXPECT_TRUE(cap.contains("clear-beats ignored: unparsable clip id"));
  EXPECT_TRUE(cap.contains("detect-beats ignored: unparsable clip id"));
  EXPECT_EQ(f.engine.history().undo_len(), before);
  // Only the duck, whose version the window's keys wait for, sends the
  // project back as it stands.
  EXPECT_EQ(f.published(), published + 3);
}

// "Detect beats" on a steady tone finds none: the clip, the history and the
// project's unsaved state stay as they were, and the user is told, not the
// program when it asks by itself.
TEST(WorkerSound, BeatsFoundNowhereChangeNothingAndAreSaid) {
  WorkerFixture f;
  const vm::MediaId m = add_tiny_media_with_sound(f);
  const auto tone = f.media_clip(f.track(vm::TrackKind::Audio), m, 0, 60);
  const vm::Project before = f.project();
  const auto steps = f.engine.history().undo_len();
  const auto revision = f.engine.revision();

  pw::dispatch(f.w, WorkerFixture::by_user(C::DetectBeats{WorkerFixture::id(tone)}));
  EXPECT_EQ(f.project(), before);
  EXPECT_EQ(f.engine.history().undo_len(), steps) << "finding nothing added an undo step";
  EXPECT_EQ(f.engine.revision(), revision) << "finding nothing marked the project changed";
  const auto said = f.port->snapshot();
  EXPECT_EQ(said.passing_notices, std::vector<std::string>{"No beats were found in the clip's sound"});
  EXPECT_TRUE(said.errors.empty());

  pw::dispatch(f.w, C::DetectBeats{WorkerFixture::id(tone)});
  EXPECT_EQ(f.port->snapshot().passing_notices.size(), 1u) << "the program was told of its own command";
}

TEST(WorkerEffects, ParametersAreFoundByTheirExactId) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video);
  const auto v = f.media_clip(video, f.media(10), 0, 60);
  pw::dispatch(f.w, C::AddEffect{WorkerFixture::id(v), "gaussian_blur"});
  ASSERT_EQ(f.clip(v).effects.size(), 1u);
  Capture cap;
  pw::dispatch(f.w, C::SetEffectParam{WorkerFixture::id(v), 0, "Radius", 5.0f});
  EXPECT_TRUE(cap.contains("set-effect-param ignored: unknown param"));
  pw::dispatch(f.w, C::SetEffectParam{WorkerFixture::id(v), 1, "radius", 5.0f});
  const auto before = f.published();
  pw::dispatch(f.w, C::SetEffectParam{WorkerFixture::id(v), 0, "radius", 5.0f});
  EXPECT_EQ(f.published(), before + 1);
  EXPECT_TRUE(cap.contains("set effect param"));
}

TEST(WorkerEffects, AnEffectNamedByTheUiMustStillBeAtItsIndex) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video);
  const auto v = f.media_clip(video, f.media(10), 0, 60);
  pw::dispatch(f.w, C::AddEffect{WorkerFixture::id(v), "gaussian_blur"});
  pw::dispatch(f.w, C::AddEffect{WorkerFixture::id(v), "vignette"});
  ASSERT_EQ(f.clip(v).effects.size(), 2u);
  const std::string second = f.clip(v).effects[1].effect_id;
  Capture cap;
  // The row showed the blur at 1, but the list has moved on: nothing changes,
  // and the project is published as it stands, so that the inspector stops
  // showing the removal or the value it sent.
  const auto published = f.published();
  pw::dispatch(f.w, C::RemoveEffect{WorkerFixture::id(v), 1, "gaussian_blur"});
  EXPECT_TRUE(cap.contains("remove-effect ignored: the effect at the index is not the one named"));
  ASSERT_EQ(f.clip(v).effects.size(), 2u);
  EXPECT_EQ(f.published(), published + 1);
  pw::dispatch(f.w, C::SetEffectParam{WorkerFixture::id(v), 5, "radius", 5.0f, "gaussian_blur"});
  EXPECT_TRUE(cap.contains("set-effect-param ignored: the effect at the index is not the one named"));
  EXPECT_EQ(f.published(), published + 2);
  // Named right, it goes through; unnamed, the index alone decides.
  pw::dispatch(f.w, C::RemoveEffect{WorkerFixture::id(v), 1, second});
  ASSERT_EQ(f.clip(v).effects.size(), 1u);
  pw::dispatch(f.w, C::RemoveEffect{WorkerFixture::id(v), 0, ""});
  EXPECT_TRUE(f.clip(v).effects.empty());
}

TEST(WorkerTransform, KeyframedCommitsBumpTheEpochAndBadValuesAreRefused) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video);
  const auto v = f.media_clip(video, f.media(10), 30, 60);
  pw::ClipTransform t{0.1f, 0.2f, 0.5f, 0.5f, 2.0f, 0.0f, 1.0f};
  pw::dispatch(f.w, C::SetTransform{WorkerFixture::id(v), t, 40});
  EXPECT_EQ(f.port->snapshot().keyframe_epochs, 0);
  EXPECT_FLOAT_EQ(*f.clip(v).transform.scale.constant_value(), 2.0f);

  pw::dispatch(f.w, C::SetParamKeyframe{WorkerFixture::id(v), vm::ClipParam::scale(), 30, 1.0f, vm::Easing::ease_in()});
  t.scale = 3.0f;
  pw::dispatch(f.w, C::SetTransform{WorkerFixture::id(v), t, 50});
  EXPECT_EQ(f.port->snapshot().keyframe_epochs, 1);
  const auto* keys = f.clip(v).transform.scale.keyframes();
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ((*keys)[1].t, 20);
  EXPECT_FLOAT_EQ((*keys)[1].v, 3.0f);

  Capture cap;
  t.position_x = kNaN;
  pw::dispatch(f.w, C::SetTransform{WorkerFixture::id(v), t, 50});
  pw::set_transform_preview(f.engine, WorkerFixture::id(v), t);
  EXPECT_FALSE(f.engine.transform_override().has_value());
  pw::dispatch(f.w, C::SetParamKeyframe{WorkerFixture::id(v), vm::ClipParam::position(), 30, vm::Vec2{kInf, 0},
                                        vm::Easing::linear()});
  EXPECT_TRUE(cap.contains("set-transform ignored: transform is not finite"));
  EXPECT_TRUE(cap.contains("transform override ignored: transform is not finite"));
  EXPECT_TRUE(cap.contains("set-param-keyframe ignored: value is not finite"));
}

// A value set at a keyframe (typed, dragged, nudged) changes its value, not
// its easing; elsewhere a value it does not have there yet is a new linear
// keyframe.
TEST(WorkerTransform, AValueSetAtAKeyframeKeepsItsEasing) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video);
  const auto v = f.media_clip(video, f.media(10), 30, 60);
  pw::dispatch(f.w, C::SetParamKeyframe{WorkerFixture::id(v), vm::ClipParam::rotation(), 50, 0.0f,
                                        vm::Easing::ease_out()});
  pw::ClipTransform t{0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 90.0f, 1.0f};
  pw::dispatch(f.w, C::SetTransform{WorkerFixture::id(v), t, 50});
  // Where the rotation already is 90 nothing is keyed; another value is.
  pw::dispatch(f.w, C::SetTransform{WorkerFixture::id(v), t, 70});
  ASSERT_EQ(f.clip(v).transform.rotation.keyframes()->size(), 1u);
  t.rotation = 120.0f;
  pw::dispatch(f.w, C::SetTransform{WorkerFixture::id(v), t, 70});
  const auto* keys = f.clip(v).transform.rotation.keyframes();
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ((*keys)[0], (vm::Keyframe<float>{20, 90.0f, vm::Easing::ease_out()}));
  EXPECT_EQ((*keys)[1], (vm::Keyframe<float>{40, 120.0f, vm::Easing::linear()}));
}

TEST(WorkerTransform, FitAndFillScaleToTheCanvasAndResetThePosition) {
  WorkerFixture f;
  const auto portrait = f.media(10, 1080, false, "p.mp4", 1920);
  const auto video = f.track(vm::TrackKind::Video);
  const auto v = f.media_clip(video, portrait, 0, 60);
  pw::dispatch(f.w, C::SetCanvas{1, {0, 0, 0}});  // 16:9 of the portrait clip: 1920 x 1080
  pw::dispatch(f.w, C::SetTransform{WorkerFixture::id(v), {0.3f, 0.2f, 0.4f, 0.5f, 1.0f, 15.0f, 0.5f}, 0});
  pw::dispatch(f.w, C::FitFill{WorkerFixture::id(v), true, 0});
  const auto& t = f.clip(v).transform;
  EXPECT_NEAR(*t.scale.constant_value(), (1920.0 / 1080.0) / (1080.0 / 1920.0), 0.01);
  EXPECT_EQ(*t.position.constant_value(), (vm::Vec2{0, 0}));
  EXPECT_EQ(*t.anchor_point.constant_value(), (vm::Vec2{0.4f, 0.5f}));
  EXPECT_FLOAT_EQ(*t.rotation.constant_value(), 15.0f);
  pw::dispatch(f.w, C::FitFill{WorkerFixture::id(v), false, 0});
  EXPECT_FLOAT_EQ(*f.clip(v).transform.scale.constant_value(), 1.0f);

  const auto silent = f.media(10, 0, true, "s.wav");
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto s = f.media_clip(audio, silent, 0, 30);
  Capture cap;
  pw::dispatch(f.w, C::FitFill{WorkerFixture::id(s), true, 0});
  EXPECT_TRUE(cap.contains("fit/fill ignored: unknown clip or degenerate content"));
}

TEST(WorkerTransform, RetimingMovesEveryTransformKeyframeAtTheTickInOneStep) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video);
  const auto v = f.media_clip(video, f.media(10), 0, 300);
  pw::dispatch(f.w, C::SetParamKeyframe{WorkerFixture::id(v), vm::ClipParam::position(), 100, vm::Vec2{1, 2},
                                        vm::Easing::ease_out()});
  pw::dispatch(f.w, C::SetParamKeyframe{WorkerFixture::id(v), vm::ClipParam::opacity(), 100, 0.5f,
                                        vm::Easing::linear()});
  pw::dispatch(f.w, C::RetimeKeyframes{WorkerFixture::id(v), 100, 130});
  auto at130 = pw::keyframes_at_tick(f.clip(v).transform, 130);
  ASSERT_EQ(at130.size(), 2u);
  EXPECT_EQ(at130[0].easing, vm::Easing::ease_out());
  EXPECT_TRUE(pw::keyframes_at_tick(f.clip(v).transform, 100).empty());
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(pw::keyframes_at_tick(f.clip(v).transform, 100).size(), 2u);

  Capture cap;
  pw::dispatch(f.w, C::RetimeKeyframes{WorkerFixture::id(v), 7, 9});
  EXPECT_TRUE(cap.contains("retime-keyframes ignored: no keyframes at tick"));
}

TEST(WorkerTransform, ShapeSizesAreAtLeastOnePixelAndFinite) {
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Sticker);
  auto r = f.engine.apply(vantrel_engine::Action::AddGenerated{
      vm::Generator::Shape{vm::Shape::Ellipse, {1, 2, 3, 4}, 100, 100}, lane, vm::TimeRange{f.t(0), f.t(30)}});
  ASSERT_TRUE(r);
  const auto id = r->as<vantrel_engine::ActionOutcome::Edited>().change.as<vantrel_engine::TimelineChange::Created>().clip;
  auto g = pw::shape_content_with_size(f.engine, WorkerFixture::id(id), 0.2f, 50.0f);
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->get_if<vm::Generator::Shape>()->width, 1.0f);
  EXPECT_EQ(g->get_if<vm::Generator::Shape>()->shape, vm::Shape::Ellipse);
  EXPECT_FALSE(pw::shape_content_with_size(f.engine, WorkerFixture::id(id), kNaN, 5.0f));
  EXPECT_FALSE(pw::shape_content_with_size(f.engine, "", 5.0f, 5.0f));
}

TEST(WorkerCanvasMarkers, IndexesNamesAndTicksAreMapped) {
  WorkerFixture f;
  Capture cap;
  pw::dispatch(f.w, C::SetCanvas{9, {1, 2, 3}});
  EXPECT_EQ(f.project().timeline.canvas.aspect, vm::CanvasAspect::Auto);
  EXPECT_TRUE(cap.contains("aspect=auto"));
  pw::dispatch(f.w, C::AddMarker{"m", "Red", -40});
  ASSERT_EQ(f.project().timeline.markers.size(), 1u);
  EXPECT_EQ(f.project().timeline.markers[0].tick.value, 0);
  EXPECT_EQ(f.project().timeline.markers[0].color, vm::MarkerColor::teal);  // the engine's choice
  EXPECT_TRUE(cap.contains("at_tick=-40"));
  pw::dispatch(f.w, C::RemoveMarker{"12a"});
  EXPECT_TRUE(cap.contains("remove-marker ignored: unparsable marker id"));
  const auto before = f.published();
  pw::dispatch(f.w, C::SetTrackFlag{"424242", pw::TrackFlag::Muted, true});
  EXPECT_TRUE(cap.contains("set track flag failed: "));
  EXPECT_EQ(f.published(), before);
}

// A marker asked for at a tick that has one (M pressed again, the toolbar's
// button at the same playhead) adds none and no undo step; a tick before the
// start counts as the start.
TEST(WorkerCanvasMarkers, AMarkerAtATickThatHasOneAddsNone) {
  WorkerFixture f;
  pw::dispatch(f.w, C::AddMarker{"m", "teal", 10});
  pw::dispatch(f.w, C::AddMarker{"m", "teal", 0});
  const std::size_t undo_len = f.engine.history().undo_len();
  for (const std::int64_t tick : {10, 0, -5}) {
    SCOPED_TRACE(tick);
    pw::dispatch(f.w, WorkerFixture::by_user(C::AddMarker{"again", "red", tick}));
    EXPECT_EQ(f.project().timeline.markers.size(), 2u);
    EXPECT_EQ(f.engine.history().undo_len(), undo_len);
  }
  EXPECT_TRUE(f.port->snapshot().passing_notices.empty()) << "a marker that is there already is no refusal to tell of";
  pw::dispatch(f.w, C::AddMarker{"m", "teal", 11});
  EXPECT_EQ(f.project().timeline.markers.size(), 3u);
}

TEST(WorkerRate, CommandTicksAreReadAtTheProjectsCurrentRate) {
  WorkerFixture f;
  f.engine.replace_project(vm::Project::new_("p", 25, 1));
  pw::dispatch(f.w, C::AddMarker{"m", "", 10});
  ASSERT_EQ(f.project().timeline.markers.size(), 1u);
  EXPECT_EQ(f.project().timeline.markers[0].tick.rate, (vm::Rational{25, 1}));
}

TEST(WorkerHistory, UndoOnAFreshProjectStillPublishes) {
  WorkerFixture f;
  Capture cap;
  pw::dispatch(f.w, C::Undo{});
  EXPECT_TRUE(cap.contains("history step redo=false stepped=false"));
  EXPECT_EQ(f.published(), 1u);
}

TEST(WorkerAssistant, APlanIsOneStepWithIdsRewrittenAndFailsWhole) {
  namespace wire = vantrel_ai::wire;
  using vantrel_ai::validate::CreatedEntity;
  WorkerFixture f;
  f.track(vm::TrackKind::Video);
  const std::uint64_t sandbox_track = 777777;
  wire::AddTrack add_track;
  add_track.kind = wire::WireTrackKind::sticker;
  add_track.name = "S";
  wire::AddGenerated add_clip;
  add_clip.track = sandbox_track;
  add_clip.generator = wire::WireGenerator{wire::WireGenerator::Solid{{1, 2, 3, 255}}};
  add_clip.start = 0;
  add_clip.duration = 1;
  std::vector<pw::ReplayStep> plan{{{CreatedEntity::Kind::Track, sandbox_track}, {wire::WireCommand{add_track}}},
                                   {{CreatedEntity::Kind::Clip, 5}, {wire::WireCommand{add_clip}}}};
  auto ok = pw::handle_apply_agent_plan(f.w, plan);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(f.project().timeline.order.size(), 2u);
  EXPECT_EQ(f.published(), 3u);  // one per step and the final one
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(f.project().timeline.order.size(), 1u);

  wire::RemoveTrack bad;
  bad.track = 123456789;
  plan.push_back({{}, {wire::WireCommand{bad}}});
  auto failed = pw::handle_apply_agent_plan(f.w, plan);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().rfind("step 3/3: ", 0), 0u) << failed.error();
  EXPECT_EQ(f.project().timeline.order.size(), 1u);
}

// A plan that finds the project already as it makes it records no undo step
// and answers so; the last plan's "Undo" still steps back that plan.
TEST(WorkerAssistant, APlanThatChangesNothingKeepsTheLastPlansUndo) {
  namespace wire = vantrel_ai::wire;
  using vantrel_ai::validate::CreatedEntity;
  WorkerFixture f;
  const vm::TrackId t = f.track(vm::TrackKind::Video);
  wire::AddTrack add;
  add.kind = wire::WireTrackKind::sticker;
  add.name = "P";
  const std::vector<pw::ReplayStep> first{{{CreatedEntity::Kind::Track, 900000}, {wire::WireCommand{add}}}};
  auto applied = pw::handle_apply_agent_plan(f.w, first);
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_TRUE(applied.value());
  const std::size_t undo_len = f.engine.history().undo_len();
  wire::SetTrackMuted mute;
  mute.track = t.value;
  mute.muted = f.project().timeline.track(t)->muted;
  auto unchanged = pw::handle_apply_agent_plan(f.w, {{{}, {wire::WireCommand{mute}}}});
  ASSERT_TRUE(unchanged.ok()) << unchanged.error();
  EXPECT_FALSE(unchanged.value());
  EXPECT_EQ(f.engine.history().undo_len(), undo_len);
  // A plan that fails changes nothing either.
  wire::RemoveTrack bad;
  bad.track = 123456789;
  ASSERT_FALSE(pw::handle_apply_agent_plan(f.w, {{{}, {wire::WireCommand{bad}}}}).ok());
  auto undone = pw::handle_undo_agent_plan(f.w);
  ASSERT_TRUE(undone.ok()) << undone.error();
  EXPECT_EQ(f.project().timeline.order.size(), 1u);
}

// The applied entry's "Undo" steps back the plan's own group and nothing
// else: whatever came after the plan makes it refuse, say why, and change
// nothing.
TEST(WorkerAssistant, APlanIsUndoneOnlyWhileItIsTheNewestStep) {
  namespace wire = vantrel_ai::wire;
  using vantrel_ai::validate::CreatedEntity;
  struct Case {
    const char* name;
    std::size_t plan_steps;                    // 0: a plan that left no undo step
    std::function<void(WorkerFixture&)> after;  // what happens between apply and "Undo"
    std::size_t lanes_after_undo;               // 1 before the plan, +1 per plan step
    const char* refusal;                        // empty: the undo goes through
  };
  const std::vector<Case> cases = {
      {"nothing in between", 2, [](WorkerFixture&) {}, 1, ""},
      {"a later edit", 2, [](WorkerFixture& f) { f.track(vm::TrackKind::Audio, "late"); }, 4,
       "later edits were made after it"},
      {"a later edit sent as a command", 1,
       [](WorkerFixture& f) { pw::dispatch(f.w, C::AddMarker{"m", "teal", 0}); }, 2,
       "later edits were made after it"},
      // The editor's own undo took the plan away: the next step down is the
      // user's edit from before the plan, which must stay.
      {"undone already by the editor", 2, [](WorkerFixture& f) { pw::dispatch(f.w, C::Undo{}); }, 1,
       "it was already undone"},
      // Redone, the plan is the newest step again.
      {"undone and redone by the editor", 1,
       [](WorkerFixture& f) {
         pw::dispatch(f.w, C::Undo{});
         pw::dispatch(f.w, C::Redo{});
       },
       1, ""},
      {"a later edit undone again", 1,
       [](WorkerFixture& f) {
         pw::dispatch(f.w, C::AddMarker{"m", "teal", 0});
         pw::dispatch(f.w, C::Undo{});
       },
       1, ""},
      {"undone, then another edit in its place", 1,
       [](WorkerFixture& f) {
         pw::dispatch(f.w, C::Undo{});
         pw::dispatch(f.w, C::AddMarker{"m", "teal", 0});
       },
       1, "it is no longer in the undo history"},
      {"another project opened", 1, [](WorkerFixture& f) { pw::dispatch(f.w, C::NewSession{}); }, 0,
       "the project it changed was closed"},
      {"a plan with no steps", 0, [](WorkerFixture&) {}, 1, "it is no longer in the undo history"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    f.track(vm::TrackKind::Video);  // the user's edit from before the plan
    std::vector<pw::ReplayStep> plan;
    for (std::size_t i = 0; i < c.plan_steps; ++i) {
      wire::AddTrack add;
      add.kind = wire::WireTrackKind::sticker;
      add.name = fmt::format("P{}", i);
      plan.push_back({{CreatedEntity::Kind::Track, 900000 + i}, {wire::WireCommand{add}}});
    }
    ASSERT_TRUE(pw::handle_apply_agent_plan(f.w, plan).ok());
    c.after(f);
    const std::size_t markers = f.project().timeline.markers.size();
    const std::size_t undo_len = f.engine.history().undo_len();
    auto undone = pw::handle_undo_agent_plan(f.w);
    EXPECT_EQ(f.project().timeline.order.size(), c.lanes_after_undo);
    if (std::string(c.refusal).empty()) {
      ASSERT_TRUE(undone.ok()) << undone.error();
      EXPECT_EQ(f.engine.history().undo_len(), undo_len - 1);
      // The same "Undo" twice never reaches the edit below the plan.
      auto again = pw::handle_undo_agent_plan(f.w);
      ASSERT_FALSE(again.ok());
      EXPECT_EQ(again.error(), "it was already undone");
      EXPECT_EQ(f.project().timeline.order.size(), 1u);
    } else {
      ASSERT_FALSE(undone.ok());
      EXPECT_EQ(undone.error(), c.refusal);
      EXPECT_EQ(f.engine.history().undo_len(), undo_len);
      EXPECT_EQ(f.project().timeline.markers.size(), markers);
    }
  }
}

// Through the worker's channel, as the assistant's thread asks for it.
TEST(WorkerAssistant, TheUndoRoundTripAnswersOnce) {
  WorkerFixture f;
  auto [tx, rx] = vantrel_common::make_channel<pw::ReplayResult>(1);
  pw::dispatch(f.w, C::UndoAgentPlan{tx});
  auto reply = rx.try_recv();
  auto* result = std::get_if<pw::ReplayResult>(&reply);
  ASSERT_TRUE(result);
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error(), "it is no longer in the undo history");
}

TEST(WorkerPublish, TheProjectionAndTheAudioMix) {
  WorkerFixture f;
  const auto muted = f.track(vm::TrackKind::Audio);
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto m = f.media(10);
  fs::copy_file(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4", f.dir / "m.mp4");
  const auto gone = f.media(10, 64, true, "gone.mp4");
  f.media_clip(muted, m, 0, 30);
  const auto quiet = f.media_clip(audio, m, 0, 30);
  const auto loud = f.media_clip(audio, m, 30, 30);
  f.media_clip(audio, gone, 60, 30);
  ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackMuted{muted, true}));
  ASSERT_TRUE(f.engine.apply(
      vantrel_engine::Action::SetClipAudio{quiet, 0.0f, f.t(0), f.t(0)}));
  ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetClipSpeed{loud, {2, 2}, false}));
  pw::publish_projection(f.w);
  auto mix = f.port->last_mix();
  // The muted lane, the silent clip and the clip of a missing file are left out.
  ASSERT_EQ(mix.size(), 1u);
  EXPECT_EQ(mix[0].timeline_start, 30);
  EXPECT_FALSE(mix[0].retimed);  // 2/2 is no change of speed
  auto p = f.port->last_projection();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->title.empty());
  EXPECT_FALSE(p->has_path);
  EXPECT_TRUE(p->can_undo);
  EXPECT_FALSE(p->missing_media.contains(m));
  EXPECT_TRUE(p->missing_media.contains(gone));  // its file never existed
}

TEST(WorkerPublish, AFailedPostIsLoggedAndTheWorkerGoesOn) {
  WorkerFixture f;
  f.port->fail_with = "event loop gone";
  Capture cap;
  pw::dispatch(f.w, C::Undo{});
  EXPECT_TRUE(cap.contains("failed to publish project projection to UI: event loop gone"));
}
