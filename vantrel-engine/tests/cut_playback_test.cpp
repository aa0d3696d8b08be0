// A split or a trim changes nothing that plays. The exported sound of a
// retimed clip (at 2x, reversed, under a speed ramp, noise-reduced) is the
// same sample for sample after the cut as before it, in the project and in
// the file saved after it; every tick shows the source frame it showed, to
// the frame, with the media at another rate than the timeline; and a split
// inside a transition leaves the transition, and so every exported frame,
// as it was.

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/export.hpp>
#include <vantrel_engine/export_audio.hpp>
#include <vantrel_models/persist.hpp>

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <functional>
#include <numbers>

#include "sound_support.hpp"

namespace vantrel_engine::testing {
namespace {

vm::RationalTime tick(int64_t t) { return {t, {30, 1}}; }

vm::ClipId created_clip(const ActionOutcome& o) {
  return o.as<ActionOutcome::Edited>().change.as<TimelineChange::Created>().clip;
}

// A 440 Hz tone at 0.125, the level the fault was heard at.
std::vector<float> tone(double seconds) {
  const auto n = static_cast<std::size_t>(seconds * 48000);
  std::vector<float> mono(n);
  for (std::size_t i = 0; i < n; ++i) {
    mono[i] = 0.125f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 48000.0));
  }
  return sound_test::to_stereo(mono);
}

struct Look {
  const char* name;
  std::function<void(Engine&, vm::ClipId)> apply;
};
const Look kLooks[] = {
    {"at 2x", [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, {2, 1}, false}); }},
    {"reversed at 2x", [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, {2, 1}, true}); }},
    {"under the montage ramp",
     [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetSpeedCurve{c, *vm::speed_curve_preset("montage")}); }},
    {"under the ramp up, its pitch following the speed",
     [](Engine& e, vm::ClipId c) {
       apply_ok(e, Action::SetSpeedCurve{c, *vm::speed_curve_preset("ramp_up")});
       apply_ok(e, Action::SetClipPitch{c, false});
     }},
    {"noise-reduced at 1x", [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetDenoise{c, true}); }},
};

// An edit of the clip that starts at `start` and lasts `length` ticks, and
// the stretch of the timeline it keeps playing as it did.
struct Cut {
  const char* name;
  std::function<void(Engine&, vm::ClipId, int64_t start, int64_t length)> apply;
  std::function<std::pair<int64_t, int64_t>(int64_t start, int64_t length)> kept;
};
const Cut kCuts[] = {
    {"split a second in",
     [](Engine& e, vm::ClipId c, int64_t s, int64_t) { apply_ok(e, Action::SplitClip{c, tick(s + 30)}); },
     [](int64_t s, int64_t l) { return std::pair{s, s + l}; }},
    {"split twice, the second time in the right part",
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
       const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{c, tick(s + 17)}));
       apply_ok(e, Action::SplitClip{right, tick(s + l - 19)});
     },
     [](int64_t s, int64_t l) { return std::pair{s, s + l}; }},
    {"left edge trimmed in",
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
       apply_ok(e, Action::TrimClip{c, {tick(s + 13), tick(l - 13)}});
     },
     [](int64_t s, int64_t l) { return std::pair{s + 13, s + l}; }},
    {"a part trimmed at both edges",
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
       const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{c, tick(s + 20)}));
       apply_ok(e, Action::TrimClip{right, {tick(s + 26), tick(l - 26 - 11)}});
     },
     [](int64_t s, int64_t l) { return std::pair{s + 26, s + l - 11}; }},
};

std::vector<float> mix_of(const vm::Project& project, int64_t ticks) {
  auto plan = export_audio::plan_export_audio(project);
  EXPECT_TRUE(plan.has_value());
  if (!plan) return {};
  return render_all(*plan, ticks * kBlock);
}

// A 4.5 s tone whose file counts its time at `rate` (the sound's
// milliseconds, a screen recording's average rate, 29.97 or 25 fps), and a
// clip of it from its second `from` for `seconds`, placed at tick `start`.
vm::ClipId clip_of_a_file_at(SoundSession& s, vm::Rational rate, vm::RationalTime from, vm::RationalTime seconds,
                             int64_t start) {
  const vm::MediaId wav = s.add_media("tone.wav", tone(4.5));
  vm::Project project = s.engine.project();
  vm::MediaSource* source = &project.media.at(wav);
  source->frame_rate = rate;
  source->duration = vm::RationalTime{9, {2, 1}}.rescale(rate);
  const vm::RationalTime at = from.rescale(rate);
  const vm::RationalTime length = seconds.rescale(rate);
  auto added = project.add_media_clip(s.audio, wav, {at, length}, tick(start));
  EXPECT_TRUE(added.ok()) << added.error().to_string();
  s.engine.replace_project(std::move(project));
  return added.ok() ? *added : vm::ClipId{};
}

// The samples of `after` from tick `from` to `to` are those of `before`.
void expect_the_same_sound(const std::vector<float>& before, const std::vector<float>& after, int64_t from,
                           int64_t to) {
  ASSERT_EQ(before.size(), after.size());
  std::size_t differing = 0, first = 0;
  float worst = 0.0f;
  for (auto i = static_cast<std::size_t>(from * kBlock * 2); i < static_cast<std::size_t>(to * kBlock * 2); ++i) {
    const float d = std::fabs(after[i] - before[i]);
    if (d == 0.0f) continue;
    if (differing++ == 0) first = i;
    worst = std::max(worst, d);
  }
  EXPECT_EQ(differing, 0u) << "from sample " << first / 2 << " (tick " << first / 2 / kBlock << ") on, up to "
                           << worst << " apart";
}

TEST(CutsKeepWhatPlays, TheSoundOfARetimedClipGoesOnAsTheWholeClipsWould) {
  for (const Look& look : kLooks) {
    for (const Cut& cut : kCuts) {
      SCOPED_TRACE(std::string(cut.name) + ", the clip " + look.name);
      SoundSession s;
      const vm::MediaId media = s.add_media("tone.wav", tone(4.5));
      const int64_t start = 15;
      const vm::ClipId clip = s.add_clip(s.audio, media, 0, start, 120);
      look.apply(s.engine, clip);
      const int64_t length = s.clip(clip).timeline.duration.value;
      const int64_t ticks = start + length + 15;
      const std::vector<float> before = mix_of(s.engine.project(), ticks);
      cut.apply(s.engine, clip, start, length);
      const auto [from, to] = cut.kept(start, length);
      expect_the_same_sound(before, mix_of(s.engine.project(), ticks), from, to);
      // The file saved after the cut sounds the same.
      const auto file = s.dir / "cut.vantrel";
      apply_ok(s.engine, Action::Project{ProjectAction::Save{file}});
      auto saved = vm::persist::load_project(file);
      ASSERT_TRUE(saved) << saved.error().to_string();
      const auto parts = s.engine.project().timeline.track(s.audio)->sorted_clips();
      const auto read = saved->timeline.track(s.audio)->sorted_clips();
      ASSERT_EQ(read.size(), parts.size());
      for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(*read[i], *parts[i]);
      expect_the_same_sound(before, mix_of(*saved, ticks), from, to);
    }
  }
}

// A clip as recorded whose file counts its time in other ticks than the
// timeline (a sound file's milliseconds, a screen recording's average rate,
// 29.97 fps) is cut between two of them, or its start taken earlier by a
// stretch between two of them: each part goes on where the clip was, sample
// for sample, in the project and in the file saved after it.
TEST(CutsKeepWhatPlays, TheSoundOfAClipCutBetweenTwoTicksOfItsFileGoesOn) {
  std::vector<Cut> cuts(std::begin(kCuts), std::end(kCuts));
  cuts.push_back({"left edge taken 7 ticks earlier, then split",
                  [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
                    apply_ok(e, Action::TrimClip{c, {tick(s - 7), tick(l + 7)}});
                    apply_ok(e, Action::SplitClip{c, tick(s + 23)});
                  },
                  [](int64_t s, int64_t l) { return std::pair{s, s + l}; }});
  for (const vm::Rational rate : {vm::Rational{1000, 1}, vm::Rational{5100, 239}, vm::Rational{30000, 1001}}) {
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(std::string(cut.name) + ", the file at " + std::to_string(rate.num) + "/" +
                   std::to_string(rate.den));
      SoundSession s;
      const int64_t start = 15;
      // It from its quarter second to its fourth.
      const vm::ClipId clip = clip_of_a_file_at(s, rate, {1, {4, 1}}, {15, {4, 1}}, start);
      ASSERT_TRUE(s.engine.project().clip(clip));
      const int64_t clip_length = s.clip(clip).timeline.duration.value;
      const int64_t ticks = start + clip_length + 15;
      const std::vector<float> before = mix_of(s.engine.project(), ticks);
      cut.apply(s.engine, clip, start, clip_length);
      const auto [kept_from, kept_to] = cut.kept(start, clip_length);
      expect_the_same_sound(before, mix_of(s.engine.project(), ticks), kept_from, kept_to);
      const auto file = s.dir / "cut.vantrel";
      apply_ok(s.engine, Action::Project{ProjectAction::Save{file}});
      auto saved = vm::persist::load_project(file);
      ASSERT_TRUE(saved) << saved.error().to_string();
      expect_the_same_sound(before, mix_of(*saved, ticks), kept_from, kept_to);
    }
  }
}

// A retime after the cut makes the part a clip of its own: it sounds as one
// retimed alone, not as a stretch of the whole it came from.
TEST(CutsKeepWhatPlays, ARetimedPartSoundsAsAClipOfItsOwn) {
  SoundSession s;
  const vm::MediaId media = s.add_media("tone.wav", tone(4.5));
  const vm::ClipId clip = s.add_clip(s.audio, media, 0, 0, 120);
  apply_ok(s.engine, Action::SetClipSpeed{clip, {2, 1}, false});
  const vm::ClipId right = created_clip(apply_ok(s.engine, Action::SplitClip{clip, tick(20)}));
  ASSERT_TRUE(s.clip(right).origin.has_value());
  apply_ok(s.engine, Action::SetClipSpeed{right, {3, 2}, false});
  EXPECT_FALSE(s.clip(right).origin.has_value());
  const vm::Clip part = s.clip(right);

  SoundSession alone;
  const vm::MediaId same = alone.add_media("tone.wav", tone(4.5));
  const auto& src = part.content.media()->source;
  const vm::ClipId only = alone.add_clip(alone.audio, same, src.start.value, part.timeline.start.value,
                                         src.duration.value);
  apply_ok(alone.engine, Action::SetClipSpeed{only, {3, 2}, false});
  ASSERT_EQ(alone.clip(only).timeline, part.timeline);
  const int64_t ticks = part.timeline.end_value() + 5;
  expect_the_same_sound(mix_of(alone.engine.project(), ticks), mix_of(s.engine.project(), ticks),
                        part.timeline.start.value, part.timeline.end_value());
}


std::vector<int64_t> frames_shown(const vm::Project& project, vm::TrackId track, int64_t ticks);

// A left edge taken out to where the file has no tick (a sound file's
// milliseconds, a screen recording's average rate, 29.97 or 25 fps against
// the 30 fps timeline) keeps every sample the clip played where it played
// it, and every tick there shows the source frame it showed: a clip alone,
// a part whose other part stays, a part taken out into a gap, and a clip
// split afterwards inside the stretch it took out and past it; in the
// project and in the file saved after it.
TEST(CutsKeepWhatPlays, ALeftEdgeTakenOutBetweenTwoTicksOfTheFileKeepsWhatPlayed) {
  struct Edit {
    const char* name;
    // On the clip at `s` split at `c` when `c` > 0 (`r` its right part); the
    // ticks from which the clip keeps playing as it did.
    int64_t cut;
    std::function<int64_t(SoundSession&, vm::ClipId l, vm::ClipId r, int64_t s, int64_t c)> apply;
  };
  const auto take_out = [](SoundSession& x, vm::ClipId id, int64_t ticks) {
    const vm::TimeRange& at = x.clip(id).timeline;
    apply_ok(x.engine, Action::TrimClip{id, {tick(at.start.value - ticks), tick(at.duration.value + ticks)}});
  };
  const Edit edits[] = {
      {"a clip alone", 0,
       [&](SoundSession& x, vm::ClipId l, vm::ClipId, int64_t s, int64_t) {
         take_out(x, l, 7);
         return s;
       }},
      {"the left part, split at a second", 30,
       [&](SoundSession& x, vm::ClipId l, vm::ClipId, int64_t s, int64_t) {
         take_out(x, l, 7);
         return s;
       }},
      {"the left part, split a tick past a second", 31,
       [&](SoundSession& x, vm::ClipId l, vm::ClipId, int64_t s, int64_t) {
         take_out(x, l, 7);
         return s;
       }},
      {"the right part into the gap the left left", 30,
       [&](SoundSession& x, vm::ClipId l, vm::ClipId r, int64_t, int64_t c) {
         apply_ok(x.engine, Action::DeleteClips{{l}, true});
         take_out(x, r, 7);
         return c;
       }},
      {"a clip split afterwards inside what it took out and past it", 0,
       [&](SoundSession& x, vm::ClipId l, vm::ClipId, int64_t s, int64_t) {
         take_out(x, l, 7);
         const vm::ClipId right = created_clip(apply_ok(x.engine, Action::SplitClip{l, tick(s - 4)}));
         apply_ok(x.engine, Action::SplitClip{right, tick(s + 23)});
         return s;
       }},
  };
  for (const vm::Rational rate :
       {vm::Rational{1000, 1}, vm::Rational{5100, 239}, vm::Rational{30000, 1001}, vm::Rational{25, 1}}) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(e.name) + ", the file at " + std::to_string(rate.num) + "/" + std::to_string(rate.den));
      SoundSession s;
      // Three seconds of it from its half second, placed at tick 15.
      const int64_t start = 15;
      const vm::ClipId clip = clip_of_a_file_at(s, rate, {1, {2, 1}}, {3, {1, 1}}, start);
      ASSERT_TRUE(s.engine.project().clip(clip));
      const int64_t end = s.clip(clip).timeline.end_value();
      const int64_t ticks = end + 15;
      const std::vector<float> before = mix_of(s.engine.project(), ticks);
      const std::vector<int64_t> frames = frames_shown(s.engine.project(), s.audio, ticks);
      vm::ClipId right{};
      if (e.cut > 0) right = created_clip(apply_ok(s.engine, Action::SplitClip{clip, tick(start + e.cut)}));
      const int64_t kept_from = e.apply(s, clip, right, start, start + e.cut);
      expect_the_same_sound(before, mix_of(s.engine.project(), ticks), kept_from, end);
      const std::vector<int64_t> shown = frames_shown(s.engine.project(), s.audio, ticks);
      for (int64_t t = kept_from; t < end; ++t) {
        EXPECT_EQ(shown[static_cast<std::size_t>(t)], frames[static_cast<std::size_t>(t)]) << "at tick " << t;
      }
      const auto file = s.dir / "taken_out.vantrel";
      apply_ok(s.engine, Action::Project{ProjectAction::Save{file}});
      auto saved = vm::persist::load_project(file);
      ASSERT_TRUE(saved) << saved.error().to_string();
      expect_the_same_sound(before, mix_of(*saved, ticks), kept_from, end);
    }
  }
}

// A clip as recorded split between two ticks of its file, one part then
// noise-reduced and its left edge taken out: the noise-reduced part's whole
// grows (its rendering starts at a whole source tick), and the part as
// recorded, which streams the file where its whole says, keeps playing each
// sample and showing each frame it did, in the project and after undo and
// redo. The left part taken out, and the right part taken out into the gap
// the deleted left part left.
TEST(CutsKeepWhatPlays, APartAsRecordedPlaysOnWhenANoiseReducedPartOfItsWholeIsTakenOut) {
  struct Edit {
    const char* name;
    bool left_reduced;  // else the right part, the left one deleted
  };
  const Edit edits[] = {{"the left part reduced", true}, {"the right part reduced, into the gap", false}};
  for (const vm::Rational rate :
       {vm::Rational{5100, 239}, vm::Rational{30000, 1001}, vm::Rational{1000, 1}, vm::Rational{25, 1}}) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(e.name) + ", the file at " + std::to_string(rate.num) + "/" + std::to_string(rate.den));
      SoundSession s;
      // Three seconds of it from its half second, at tick 15; a third part
      // after the right one keeps the whole shared when the left goes.
      const int64_t start = 15;
      const vm::ClipId left = clip_of_a_file_at(s, rate, {1, {2, 1}}, {3, {1, 1}}, start);
      ASSERT_TRUE(s.engine.project().clip(left));
      const int64_t end = s.clip(left).timeline.end_value();
      const int64_t ticks = end + 15;
      const vm::ClipId middle = created_clip(apply_ok(s.engine, Action::SplitClip{left, tick(start + 31)}));
      const vm::ClipId right = created_clip(apply_ok(s.engine, Action::SplitClip{middle, tick(start + 62)}));
      ASSERT_TRUE(s.clip(right).origin.has_value());
      if (!e.left_reduced) apply_ok(s.engine, Action::DeleteClips{{left}, true});
      const vm::ClipId reduced = e.left_reduced ? left : middle;
      // What the parts as recorded play, from the reduced part's end on.
      const int64_t kept_from = s.clip(reduced).timeline.end_value();
      const std::vector<float> before = mix_of(s.engine.project(), ticks);
      const std::vector<int64_t> frames = frames_shown(s.engine.project(), s.audio, ticks);
      apply_ok(s.engine, Action::SetDenoise{reduced, true});
      const vm::TimeRange at = s.clip(reduced).timeline;
      apply_ok(s.engine, Action::TrimClip{reduced, {tick(at.start.value - 7), tick(at.duration.value + 7)}});
      ASSERT_EQ(s.clip(reduced).timeline.start.value, at.start.value - 7);
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "taken out" : "undone and redone");
        expect_the_same_sound(before, mix_of(s.engine.project(), ticks), kept_from, end);
        const std::vector<int64_t> shown = frames_shown(s.engine.project(), s.audio, ticks);
        for (int64_t t = kept_from; t < end; ++t) {
          ASSERT_EQ(shown[static_cast<std::size_t>(t)], frames[static_cast<std::size_t>(t)]) << "at tick " << t;
        }
        ASSERT_TRUE(s.engine.undo());
        ASSERT_TRUE(s.engine.redo());
      }
    }
  }
}

// ---- pictures -------------------------------------------------------------

// The test pattern (a frame counter, at 29.97 fps) on V1 of a 30 fps timeline.
struct Pictures {
  TempDir dir;
  Engine engine;
  vm::TrackId video;
  vm::ClipId clip;

  explicit Pictures(int64_t source_frames = 89) : engine(std::move(engine_in(dir)).value()) {
    vm::Project p = vm::Project::new_("cut", 30, 1);
    auto probe = vantrel_decoder::probe_media(media("h264_aac_720p.mp4"));
    EXPECT_TRUE(probe);
    const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, media("h264_aac_720p.mp4")));
    const vm::Rational r = p.media_source(mid)->frame_rate;
    video = p.timeline.push_track(make_track(vm::TrackKind::Video));
    auto added = p.add_media_clip(video, mid, vm::TimeRange{{0, r}, {source_frames, r}}, {0, {30, 1}});
    EXPECT_TRUE(added.ok());
    clip = *added;
    engine.replace_project(std::move(p));
  }
};

// The source frame each tick shows, by the clip that covers it.
std::vector<int64_t> frames_shown(const vm::Project& project, vm::TrackId track, int64_t ticks) {
  std::vector<int64_t> out(static_cast<std::size_t>(ticks), -1);
  for (const vm::Clip* c : project.timeline.track(track)->sorted_clips()) {
    for (int64_t t = std::max<int64_t>(c->timeline.start.value, 0); t < std::min(c->timeline.end_value(), ticks); ++t) {
      auto shown = c->source_time_at(tick(t));
      EXPECT_TRUE(shown.ok() && shown->has_value());
      if (shown.ok() && shown->has_value()) out[static_cast<std::size_t>(t)] = (*shown)->value;
    }
  }
  return out;
}

TEST(CutsKeepWhatPlays, EveryTickShowsTheSourceFrameItShowed) {
  for (const Look& look : kLooks) {
    for (const Cut& cut : kCuts) {
      SCOPED_TRACE(std::string(cut.name) + ", the clip " + look.name);
      Pictures p;
      look.apply(p.engine, p.clip);
      const int64_t length = p.engine.project().clip(p.clip)->timeline.duration.value;
      const std::vector<int64_t> before = frames_shown(p.engine.project(), p.video, length);
      cut.apply(p.engine, p.clip, 0, length);
      const std::vector<int64_t> after = frames_shown(p.engine.project(), p.video, length);
      const auto [from, to] = cut.kept(0, length);
      for (int64_t t = from; t < to; ++t) {
        EXPECT_EQ(after[static_cast<std::size_t>(t)], before[static_cast<std::size_t>(t)]) << "at tick " << t;
      }
    }
  }
}

// A clip of a file at 23.976, 25 or 29.97 fps, a second of its frames from
// its 24th, cut at every tick of the 30 fps timeline it covers: every tick
// shows the source frame it showed and every sample plays as it did, in the
// project and in the file saved after it. Where the cut falls inside a
// source frame both parts hold that frame in their ranges (a part's range
// holds whole source frames); what each plays comes from the whole's map,
// so nothing is shown or heard twice.
TEST(CutsKeepWhatPlays, ASplitOffTheFramesOfAFileAtAnotherRateChangesNothingThatPlays) {
  for (const vm::Rational rate : {vm::Rational{24000, 1001}, vm::Rational{25, 1}, vm::Rational{30000, 1001}}) {
    SoundSession s;
    const int64_t start = 30;
    const vm::ClipId clip = clip_of_a_file_at(s, rate, {24, rate}, {24, rate}, start);
    ASSERT_TRUE(s.engine.project().clip(clip));
    const int64_t length = s.clip(clip).timeline.duration.value;
    const int64_t ticks = start + length + 15;
    const std::vector<float> sound = mix_of(s.engine.project(), ticks);
    const std::vector<int64_t> frames = frames_shown(s.engine.project(), s.audio, ticks);
    const vm::Project whole = s.engine.project();
    for (int64_t at = start + 1; at < start + length; ++at) {
      SCOPED_TRACE("the file at " + std::to_string(rate.num) + "/" + std::to_string(rate.den) + ", cut at tick " +
                   std::to_string(at));
      s.engine.replace_project(whole);
      apply_ok(s.engine, Action::SplitClip{clip, tick(at)});
      EXPECT_EQ(frames_shown(s.engine.project(), s.audio, ticks), frames);
      expect_the_same_sound(sound, mix_of(s.engine.project(), ticks), 0, ticks);
      const auto file = s.dir / "cut.vantrel";
      apply_ok(s.engine, Action::Project{ProjectAction::Save{file}});
      auto saved = vm::persist::load_project(file);
      ASSERT_TRUE(saved) << saved.error().to_string();
      EXPECT_EQ(frames_shown(*saved, s.audio, ticks), frames);
      expect_the_same_sound(sound, mix_of(*saved, ticks), 0, ticks);
    }
  }
}

// The luma plane of every exported picture at 640 x 360.
std::vector<std::vector<std::uint8_t>> exported_luma(const vm::Project& p, const std::filesystem::path& file) {
  export_::ExportOptions options;
  options.target_height = 360;
  std::vector<std::vector<std::uint8_t>> pictures;
  auto stats = export_::export_project(p, file, false, options, [](std::uint64_t, std::uint64_t) { return true; });
  EXPECT_TRUE(stats) << stats.error().to_string();
  for_each_picture(file, [&](const AVFrame& f) {
    std::vector<std::uint8_t> y;
    for (int row = 0; row < f.height; ++row) {
      const std::uint8_t* line = f.data[0] + row * f.linesize[0];
      y.insert(y.end(), line, line + f.width);
    }
    pictures.push_back(std::move(y));
  });
  return pictures;
}

// Each exported picture of `after` is that of `before`: another source frame
// (the counter moves, the pattern scrolls) misses by tens of levels, the
// encoder's rounding by a few.
void expect_the_same_pictures(const std::vector<std::vector<std::uint8_t>>& before,
                              const std::vector<std::vector<std::uint8_t>>& after) {
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(after[i].size(), before[i].size());
    double mean = 0;
    for (std::size_t k = 0; k < before[i].size(); ++k) mean += std::abs(after[i][k] - before[i][k]);
    mean /= static_cast<double>(before[i].size());
    EXPECT_LT(mean, 1.0) << "the exported frame " << i << " changed";
  }
}

TEST(CutsKeepWhatPlays, TheExportOfARampedClipIsTheSameFrameByFrameAfterASplit) {
  Pictures p;
  apply_ok(p.engine, Action::SetSpeedCurve{p.clip, *vm::speed_curve_preset("montage")});
  const auto before = exported_luma(p.engine.project(), p.dir / "before.mp4");
  apply_ok(p.engine, Action::SplitClip{p.clip, tick(30)});
  expect_the_same_pictures(before, exported_luma(p.engine.project(), p.dir / "after.mp4"));
}

// A picture dragged from V1 onto the sound track goes to a lane above V1,
// which keeps the magnet: a Delete on V1 afterwards closes up, and the
// export shows a picture at every frame, none black.
TEST(MainTrackExport, APictureDraggedOntoTheSoundTrackLeavesNoBlackFrameAfterADelete) {
  Pictures p;
  apply_ok(p.engine, Action::AddTrack{vm::TrackKind::Audio, "A1", std::nullopt});
  const vm::ClipId b = created_clip(apply_ok(p.engine, Action::SplitClip{p.clip, tick(30)}));
  const vm::ClipId c = created_clip(apply_ok(p.engine, Action::SplitClip{b, tick(60)}));
  p.engine.set_edit_rules({true, false});
  // a [0,30) up over the rest, at 20: V1 closes up to b [0,30) c [30,59).
  apply_ok(p.engine, Action::MoveToNewLane{p.clip, 1, tick(20)});
  apply_ok(p.engine, Action::DeleteClips{{b}});
  EXPECT_EQ(p.engine.project().clip(c)->timeline.start.value, 0);
  const auto pictures = exported_luma(p.engine.project(), p.dir / "out.mp4");
  ASSERT_EQ(pictures.size(), 50u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    double mean = 0;
    for (std::uint8_t y : pictures[i]) mean += y;
    mean /= static_cast<double>(std::max<std::size_t>(pictures[i].size(), 1));
    EXPECT_GT(mean, 24.0) << "frame " << i << " is black";
  }
}

// ---- transitions ----------------------------------------------------------

// V1: a [0,40) and b [40,64) of the pattern, a cross fade of `length` ticks
// over their cut.
struct Faded : Pictures {
  vm::ClipId b;
  explicit Faded(int64_t length) : Pictures(40) {
    vm::Project p = engine.project();
    const auto* src = p.clip(clip)->content.media();
    const vm::Rational r = src->source.start.rate;
    auto added = p.add_media_clip(video, src->media, vm::TimeRange{{40, r}, {24, r}}, {40, {30, 1}});
    EXPECT_TRUE(added.ok());
    b = *added;
    EXPECT_TRUE(p.add_transition(clip, "crossfade").ok());
    EXPECT_TRUE(p.set_transition_duration(clip, length).ok());
    engine.replace_project(std::move(p));
  }
  const std::vector<vm::Transition>& transitions() const { return engine.project().timeline.track(video)->transitions; }
};

// A split inside a cross fade leaves it at the cut it joined, no longer than
// the part that now meets the cut: every frame outside the fade as it was
// shows as before; undo gives its length back.
TEST(CutsKeepWhatPlays, ASplitInsideATransitionFitsItToThePartAndKeepsTheFramesAboutIt) {
  struct Case {
    const char* name;
    int64_t length;  // of the cross fade, centred on tick 40
    int64_t at;      // the split
    bool left;       // of a, else of b
  };
  for (const Case& c : {Case{"a split 8 ticks before the cut of a 24-tick fade", 24, 32, true},
                        Case{"a split a tick into a 24-tick fade", 24, 29, true},
                        Case{"a split of the clip after the cut, inside the fade", 24, 46, false}}) {
    SCOPED_TRACE(c.name);
    Faded f(c.length);
    std::vector<std::vector<std::uint8_t>> shown;
    for (int64_t t = 0; t < 64; ++t) {
      auto frame = f.engine.preview_frame(tick(t));
      ASSERT_TRUE(frame) << frame.error().to_string();
      shown.push_back(frame->pixels);
    }
    const vm::ClipId right = created_clip(apply_ok(f.engine, Action::SplitClip{c.left ? f.clip : f.b, tick(c.at)}));
    ASSERT_EQ(f.transitions().size(), 1u);
    // The part that meets the cut now: a split of a hands it to a's right
    // part; b keeps its id on its left part.
    const vm::ClipId meets = c.left ? right : f.b;
    const int64_t part = f.engine.project().clip(meets)->timeline.duration.value;
    const int64_t fitted = std::min(c.length, part);
    EXPECT_EQ(f.transitions()[0], (vm::Transition{c.left ? right : f.clip, f.b, "crossfade", fitted}));
    for (int64_t t = 0; t < 64; ++t) {
      if (t >= 40 - c.length / 2 && t < 40 + c.length / 2) continue;
      auto frame = f.engine.preview_frame(tick(t));
      ASSERT_TRUE(frame) << frame.error().to_string();
      EXPECT_TRUE(frame->pixels == shown[static_cast<std::size_t>(t)]) << "the preview changed at tick " << t;
    }
    ASSERT_TRUE(f.engine.undo());
    EXPECT_EQ(f.transitions()[0], (vm::Transition{f.clip, f.b, "crossfade", c.length}));
  }
}

// An edit that makes a clip shorter than its transition shortens the
// transition to the clip's length: drawn across the cut, a longer one would
// blend the clip whole and cut hard from a blend at its end. Undo gives the
// length back.
TEST(CutsKeepWhatPlays, ATrimOrARetimeFitsATransitionToTheClipItJoins) {
  for (const bool retime : {false, true}) {
    SCOPED_TRACE(retime ? "retimed to 4x" : "trimmed to 6 ticks");
    Faded f(24);  // b [40,64) after a, a 24-tick cross fade at the cut
    if (retime) {
      apply_ok(f.engine, Action::SetClipSpeed{f.b, {4, 1}, false});
    } else {
      apply_ok(f.engine, Action::TrimClip{f.b, {tick(40), tick(6)}});
    }
    ASSERT_EQ(f.engine.project().clip(f.b)->timeline.duration.value, 6);
    ASSERT_EQ(f.transitions().size(), 1u);
    EXPECT_EQ(f.transitions()[0].duration, 6);
    ASSERT_TRUE(f.engine.undo());
    EXPECT_EQ(f.transitions()[0].duration, 24);
  }
}


}  // namespace
}  // namespace vantrel_engine::testing

namespace vantrel_engine::testing {
namespace {

// A part given back the speed and direction of its whole is that part
// again: its length, its place in the whole, and so every sample it plays
// and every frame it shows, as before; in the project and in its saved file.
TEST(CutsKeepWhatPlays, APartGivenBackItsWholesRetimePlaysAsBefore) {
  struct Round {
    const char* name;
    vm::Rational speed;
    bool reversed;
    std::function<void(Engine&, vm::ClipId)> away, back;
  };
  const Round rounds[] = {
      {"a 1x part set to 2x and back", {1, 1}, false,
       [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, {2, 1}, false}); },
       [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, {1, 1}, false}); }},
      {"a 1x part set to 2x, then 3x, and back", {1, 1}, false,
       [](Engine& e, vm::ClipId c) {
         apply_ok(e, Action::SetClipSpeed{c, {2, 1}, false});
         apply_ok(e, Action::SetClipSpeed{c, {3, 1}, false});
       },
       [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, {1, 1}, false}); }},
      {"a reversed 2x part turned forwards and reversed again", {2, 1}, true,
       [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, {2, 1}, false}); },
       [](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, {2, 1}, true}); }},
  };
  for (const vm::Rational rate : {vm::Rational{30000, 1001}, vm::Rational{5100, 239}, vm::Rational{25, 1}}) {
    for (const Round& round : rounds) {
      SCOPED_TRACE(std::string(round.name) + ", the file at " + std::to_string(rate.num) + "/" +
                   std::to_string(rate.den));
      SoundSession s;
      const int64_t start = 15;
      const vm::ClipId clip = clip_of_a_file_at(s, rate, {1, {4, 1}}, {13, {4, 1}}, start);
      ASSERT_TRUE(s.engine.project().clip(clip));
      if (round.speed != vm::Rational{1, 1} || round.reversed) {
        apply_ok(s.engine, Action::SetClipSpeed{clip, round.speed, round.reversed});
      }
      const int64_t length = s.clip(clip).timeline.duration.value;
      const vm::ClipId right = created_clip(apply_ok(s.engine, Action::SplitClip{clip, tick(start + length / 2 + 1)}));
      const vm::Clip part = s.clip(right);
      const int64_t ticks = start + length + 15;
      const std::vector<float> before = mix_of(s.engine.project(), ticks);
      round.away(s.engine, right);
      ASSERT_FALSE(s.clip(right) == part);
      round.back(s.engine, right);
      EXPECT_EQ(s.clip(right).timeline, part.timeline);
      EXPECT_EQ(s.clip(right).origin, part.origin);
      for (int64_t t = part.timeline.start.value; t < part.timeline.end_value(); ++t) {
        EXPECT_EQ(*s.clip(right).source_time_at(tick(t)), *part.source_time_at(tick(t))) << "tick " << t;
      }
      expect_the_same_sound(before, mix_of(s.engine.project(), ticks), start, start + length);
      const auto file = s.dir / "back.vantrel";
      apply_ok(s.engine, Action::Project{ProjectAction::Save{file}});
      auto saved = vm::persist::load_project(file);
      ASSERT_TRUE(saved) << saved.error().to_string();
      EXPECT_EQ(*saved->clip(right), s.clip(right));
    }
  }
}

}  // namespace
}  // namespace vantrel_engine::testing
