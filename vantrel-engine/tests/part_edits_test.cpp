// The edits users make to a part of a retimed clip after a split keep it a
// part of its whole: a trim past either end of the whole takes the whole
// with it, so every part still sounds as the one clip trimmed so would, with
// no step at the cut; a speed or a ramp set to what the part has already
// changes nothing, adds no undo step and leaves the project saved.

#include <vantrel_engine/export_audio.hpp>
#include <vantrel_models/persist.hpp>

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

// A 440 Hz tone at 0.125: its own largest step from one sample to the next
// is 0.125 * 2 pi * 440 / 48000, about 0.0072.
constexpr float kToneStep = 0.0075f;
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
Look speed(const char* name, vm::Rational s, bool reversed) {
  return {name, [=](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetClipSpeed{c, s, reversed}); }};
}
Look ramp(const char* name) {
  return {name, [=](Engine& e, vm::ClipId c) { apply_ok(e, Action::SetSpeedCurve{c, *vm::speed_curve_preset(name)}); }};
}
const std::vector<Look>& looks() {
  static const std::vector<Look> all{speed("2x", {2, 1}, false), speed("0.5x", {1, 2}, false),
                                     speed("reversed 2x", {2, 1}, true), ramp("ramp_up"),
                                     ramp("ramp_down"), ramp("montage"),
                                     ramp("hero"), ramp("bullet")};
  return all;
}

std::vector<float> mix_of(const vm::Project& project, int64_t ticks) {
  auto plan = export_audio::plan_export_audio(project);
  EXPECT_TRUE(plan.has_value());
  if (!plan) return {};
  return render_all(*plan, ticks * kBlock);
}

// The largest step from one sample to the next of the left channel within
// 200 samples either side of timeline tick `at`.
float step_at(const std::vector<float>& mix, int64_t at) {
  const int64_t centre = at * kBlock;
  float worst = 0.0f;
  for (int64_t i = centre - 200; i < centre + 200; ++i) {
    const auto k = static_cast<std::size_t>(i) * 2;
    if (i < 1 || k + 2 >= mix.size()) continue;
    worst = std::max(worst, std::fabs(mix[k + 2] - mix[k]));
  }
  return worst;
}

// The largest difference of two mixes from tick `from` to `to`.
float apart(const std::vector<float>& a, const std::vector<float>& b, int64_t from, int64_t to) {
  EXPECT_EQ(a.size(), b.size());
  float worst = 0.0f;
  for (auto i = static_cast<std::size_t>(from * kBlock * 2);
       i < std::min({a.size(), b.size(), static_cast<std::size_t>(to * kBlock * 2)}); ++i) {
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  }
  return worst;
}

// A retimed clip of 2 s of a 6 s tone from source second 2 on, at tick 30:
// there is source on both sides of it to trim out into.
struct Retimed {
  SoundSession s;
  vm::MediaId media;
  vm::ClipId clip;
  int64_t start = 30, length = 0;
  explicit Retimed(const Look& look) {
    media = s.add_media("tone.wav", tone(6.0));
    clip = s.add_clip(s.audio, media, 60, start, 60);
    look.apply(s.engine, clip);
    length = s.clip(clip).timeline.duration.value;
  }
  int64_t end() const { return start + length; }
};

// A part's edit past an end of its whole, and the same trim of the clip
// left whole, which the parts must sound as.
struct PastTheWhole {
  const char* name;
  // Splits the clip a third in and trims a part; returns the tick of the cut.
  std::function<int64_t(Engine&, vm::ClipId, int64_t start, int64_t length)> parts;
  std::function<void(Engine&, vm::ClipId, int64_t start, int64_t length)> whole;
  // Whether the parts sound as the clip trimmed whole to the sample: a whole
  // grown at one end and then the other may round its source a tick apart
  // from a clip trimmed out one end after the other.
  bool to_the_sample = true;
};
const PastTheWhole kPast[] = {
    {"the right part's end taken 12 ticks past the whole's",
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
       const int64_t cut = s + l / 3;
       const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{c, tick(cut)}));
       apply_ok(e, Action::TrimClip{right, {tick(cut), tick(s + l + 12 - cut)}});
       return cut;
     },
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) { apply_ok(e, Action::TrimClip{c, {tick(s), tick(l + 12)}}); }},
    {"the left part's start taken 10 ticks before the whole's",
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
       const int64_t cut = s + l / 3;
       apply_ok(e, Action::SplitClip{c, tick(cut)});
       apply_ok(e, Action::TrimClip{c, {tick(s - 10), tick(cut - s + 10)}});
       return cut;
     },
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) { apply_ok(e, Action::TrimClip{c, {tick(s - 10), tick(l + 10)}}); }},
    {"the right part trimmed in, then out past the whole's end",
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
       const int64_t cut = s + l / 3;
       const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{c, tick(cut)}));
       apply_ok(e, Action::TrimClip{right, {tick(cut), tick(s + l - 7 - cut)}});
       apply_ok(e, Action::TrimClip{right, {tick(cut), tick(s + l + 9 - cut)}});
       return cut;
     },
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) { apply_ok(e, Action::TrimClip{c, {tick(s), tick(l + 9)}}); }},
    {"both ends taken out, the left part's then the right part's",
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
       const int64_t cut = s + l / 3;
       const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{c, tick(cut)}));
       apply_ok(e, Action::TrimClip{c, {tick(s - 6), tick(cut - s + 6)}});
       apply_ok(e, Action::TrimClip{right, {tick(cut), tick(s + l + 8 - cut)}});
       return cut;
     },
     // Taken out one end after the other, as the parts were.
     [](Engine& e, vm::ClipId c, int64_t s, int64_t l) {
       apply_ok(e, Action::TrimClip{c, {tick(s - 6), tick(l + 6)}});
       apply_ok(e, Action::TrimClip{c, {tick(s - 6), tick(l + 14)}});
     },
     false},
};

TEST(PartEdits, APartTakenPastItsWholeSoundsAsTheClipTrimmedSoWithNoStepAtTheCut) {
  for (const Look& look : looks()) {
    for (const PastTheWhole& past : kPast) {
      SCOPED_TRACE(std::string(past.name) + ", the clip at " + look.name);
      Retimed split(look), whole(look);
      const vm::Project before = split.s.engine.project();
      const auto step = split.s.engine.history().newest_undo_step();
      const int64_t cut = past.parts(split.s.engine, split.clip, split.start, split.length);
      past.whole(whole.s.engine, whole.clip, whole.start, whole.length);
      const int64_t ticks = split.end() + 30;
      const auto heard = mix_of(split.s.engine.project(), ticks);
      const auto one = mix_of(whole.s.engine.project(), ticks);
      // Before the fault was mended: steps of 0.04 to 0.09, and up to 0.24
      // off the clip trimmed whole.
      EXPECT_LT(step_at(heard, cut), kToneStep * 1.5f);
      if (past.to_the_sample) {
        EXPECT_EQ(apart(heard, one, 0, ticks), 0.0f);
      }
      // Both parts lie in one whole, laid out as one clip.
      const auto parts = split.s.engine.project().timeline.track(split.s.audio)->sorted_clips();
      ASSERT_EQ(parts.size(), 2u);
      for (const vm::Clip* p : parts) {
        ASSERT_NE(p->sound_origin(), nullptr) << "a part lies outside its whole";
        EXPECT_TRUE(p->sound_origin()->same_whole(*parts[0]->origin));
        EXPECT_EQ(p->timeline.start.value - p->origin->offset, parts[0]->timeline.start.value - parts[0]->origin->offset);
      }
      // The file saved after it sounds the same.
      const auto file = split.s.dir / "parts.vantrel";
      apply_ok(split.s.engine, Action::Project{ProjectAction::Save{file}});
      auto saved = vm::persist::load_project(file);
      ASSERT_TRUE(saved) << saved.error().to_string();
      EXPECT_EQ(apart(heard, mix_of(*saved, ticks), 0, ticks), 0.0f);
      // Undone, every part holds the whole it had.
      while (split.s.engine.history().newest_undo_step() != step && split.s.engine.undo()) {
      }
      EXPECT_EQ(split.s.engine.project().timeline, before.timeline);
    }
  }
}

// A clip trimmed out past its whole while it is the only part of it, then
// split: both parts take the grown whole, with no step at the cut.
TEST(PartEdits, ASplitAfterATrimPastTheWholeHasNoStepAtTheCut) {
  for (const Look& look : looks()) {
    SCOPED_TRACE(std::string("the clip at ") + look.name);
    Retimed r(look);
    Engine& e = r.s.engine;
    apply_ok(e, Action::TrimClip{r.clip, {tick(r.start - 9), tick(r.length + 20)}});
    const int64_t cut = r.start + r.length / 2;
    const int64_t ticks = r.end() + 30;
    const auto before = mix_of(e.project(), ticks);
    const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{r.clip, tick(cut)}));
    const auto after = mix_of(e.project(), ticks);
    EXPECT_LT(step_at(after, cut), kToneStep * 1.5f);
    EXPECT_LT(apart(before, after, 0, ticks), 1e-3f);
    for (const vm::ClipId part : {r.clip, right}) {
      ASSERT_NE(r.s.clip(part).sound_origin(), nullptr) << "a part lies outside its whole";
      EXPECT_TRUE(r.s.clip(part).origin->same_whole(*r.s.clip(r.clip).origin));
    }
  }
}

// A part on a locked track keeps the whole it has, and the edit of its
// sibling elsewhere still goes through.
TEST(PartEdits, APartOnALockedTrackKeepsItsWholeAndLetsTheTrimThrough) {
  Retimed r(speed("2x", {2, 1}, false));
  Engine& e = r.s.engine;
  const int64_t cut = r.start + r.length / 2;
  const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{r.clip, tick(cut)}));
  // The right part to the video track's audio neighbour: a second audio track.
  const vm::TrackId other = r.s.add_track(vm::TrackKind::Audio, "A2");
  apply_ok(e, Action::MoveClip{right, other, tick(cut)});
  apply_ok(e, Action::SetTrackLocked{other, true});
  const vm::RetimeOrigin kept = *r.s.clip(right).origin;
  apply_ok(e, Action::TrimClip{r.clip, {tick(r.start - 8), tick(cut - r.start + 8)}});
  EXPECT_EQ(*r.s.clip(right).origin, kept);
  EXPECT_EQ(r.s.clip(r.clip).origin->length, kept.length + 8);
  EXPECT_NE(r.s.clip(r.clip).sound_origin(), nullptr);
}

// What each part has already, set again: by the Rate list's speed (with its
// direction), by a ramp preset or its own ramp, by clearing a ramp it does
// not have.
struct Again {
  const char* name;
  std::function<Action(const vm::Clip&)> action;
};
const Again kAgain[] = {
    {"its speed and direction", [](const vm::Clip& c) { return Action{Action::SetClipSpeed{c.id, c.speed, c.reversed}}; }},
    {"its speed as another fraction of the same value",
     [](const vm::Clip& c) {
       return Action{Action::SetClipSpeed{c.id, {c.speed.num * 3, c.speed.den * 3}, c.reversed}};
     }},
    {"its own ramp (none: no ramp)",
     [](const vm::Clip& c) {
       return Action{Action::SetSpeedCurve{c.id, c.ramped() ? std::optional(c.speed_curve) : std::nullopt}};
     }},
};

TEST(PartEdits, ASpeedOrRampAPartHasAlreadyChangesNothing) {
  for (const Look& look : looks()) {
    for (const Again& again : kAgain) {
      SCOPED_TRACE(std::string(again.name) + ", the clip at " + look.name);
      Retimed r(look);
      Engine& e = r.s.engine;
      const int64_t cut = r.start + r.length / 2;
      const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{r.clip, tick(cut)}));
      const auto file = r.s.dir / "saved.vantrel";
      apply_ok(e, Action::Project{ProjectAction::Save{file}});
      const vm::Project saved = e.project();
      const auto step = e.history().newest_undo_step();
      const int64_t ticks = r.end() + 15;
      const auto heard = mix_of(saved, ticks);
      for (const vm::ClipId part : {r.clip, right}) {
        apply_ok(e, again.action(r.s.clip(part)));
        EXPECT_EQ(e.project().timeline, saved.timeline);
        EXPECT_FALSE(e.has_unsaved_changes());
        EXPECT_EQ(e.history().newest_undo_step(), step) << "the edit added an undo step";
      }
      // Before the fault was mended: a step of 0.17 at the cut.
      const auto after = mix_of(e.project(), ticks);
      EXPECT_LT(step_at(after, cut), kToneStep * 1.5f);
      EXPECT_EQ(apart(heard, after, 0, ticks), 0.0f);
    }
  }
}

// With linkage a speed the clip has already, set on one part of a linked
// pair, leaves both the picture's and the sound's parts as they are.
TEST(PartEdits, TheSameSpeedLeavesALinkedPairsPartsAsTheyAre) {
  Retimed r(speed("2x", {2, 1}, false));
  Engine& e = r.s.engine;
  const vm::ClipId picture = r.s.add_clip(r.s.video, r.media, 60, r.start, 60);
  apply_ok(e, Action::SetClipSpeed{picture, {2, 1}, false});
  apply_ok(e, Action::LinkClips{{r.clip, picture}});
  e.set_edit_rules({false, true});
  const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{r.clip, tick(r.start + 11)}));
  const vm::Project split = e.project();
  const auto revision = e.revision();
  apply_ok(e, Action::SetClipSpeed{right, {2, 1}, false});
  EXPECT_EQ(e.project().timeline, split.timeline);
  EXPECT_EQ(e.revision(), revision);
  // Another speed makes the parts wholes of their own, as before.
  apply_ok(e, Action::SetClipSpeed{right, {3, 1}, false});
  EXPECT_FALSE(r.s.clip(right).origin.has_value());
}

// The source frame each tick from `from` to `to` of the audio track shows
// (-1 where no clip lies), as the preview and the export ask for it.
std::vector<int64_t> frames_of(const Retimed& r, int64_t from, int64_t to) {
  std::vector<int64_t> out;
  for (int64_t t = from; t < to; ++t) {
    int64_t shown = -1;
    for (const vm::Clip* c : r.s.engine.project().timeline.track(r.s.audio)->sorted_clips()) {
      if (auto at = c->source_time_at(tick(t)); at && *at) shown = (*at)->value;
    }
    out.push_back(shown);
  }
  return out;
}

// At a speed whose tick plays part of a source tick, the left part's start
// taken out by an odd number of ticks: the part left alone shows every frame
// it showed and sounds as it did, as the clip trimmed whole keeps its frames.
// (Before the mend, 0.5x moved 39 of the right part's 80 frames by one.)
TEST(PartEdits, TheStartOfAPartTakenPastItsWholeLeavesTheOtherPartsFrames) {
  const Look kLooks[] = {speed("0.5x", {1, 2}, false), speed("reversed 0.5x", {1, 2}, true),
                         speed("0.75x", {3, 4}, false), speed("2x", {2, 1}, false)};
  for (const Look& look : kLooks) {
    for (const int64_t lead : {1, 5}) {
      SCOPED_TRACE(std::string("the clip at ") + look.name + ", its start taken out by " + std::to_string(lead));
      Retimed r(look), whole(look);
      Engine& e = r.s.engine;
      // Pitch follows the speed, so that the sound is the source resampled
      // and can be compared sample by sample.
      apply_ok(e, Action::SetClipPitch{r.clip, false});
      const int64_t cut = r.start + r.length / 3;
      const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{r.clip, tick(cut)}));
      const auto shown = frames_of(r, r.start, r.end());
      const auto heard = mix_of(e.project(), r.end() + 10);
      apply_ok(e, Action::TrimClip{r.clip, {tick(r.start - lead), tick(cut - r.start + lead)}});
      apply_ok(whole.s.engine, Action::TrimClip{whole.clip, {tick(whole.start - lead), tick(whole.length + lead)}});
      EXPECT_EQ(frames_of(r, r.start, r.end()), shown);
      EXPECT_EQ(frames_of(r, r.start, r.end()), frames_of(whole, r.start, r.end())) << "not as the clip trimmed whole";
      const auto now = mix_of(e.project(), r.end() + 10);
      // A whole rendered from another first sample differs by the
      // resampler's start-up (about 0.002); half a source tick off is 0.2.
      EXPECT_LT(apart(now, heard, cut, r.end()), 1e-2f) << "the part left alone sounds otherwise";
      EXPECT_LT(step_at(now, cut), step_at(heard, cut) * 1.1f);
      for (const vm::ClipId part : {r.clip, right}) {
        ASSERT_NE(r.s.clip(part).sound_origin(), nullptr) << "a part lies outside its whole";
        EXPECT_TRUE(r.s.clip(part).origin->same_whole(*r.s.clip(r.clip).origin));
      }
    }
  }
}

}  // namespace
}  // namespace vantrel_engine::testing

namespace vantrel_engine::testing {
namespace {

// A copy of a part is a clip of its own: taking the copy past either end of
// the whole it shares with its original leaves the original, and the other
// part of the whole, showing every frame and playing every sample as before.
TEST(PartEdits, ACopyOfAPartTakenPastItsWholeLeavesItsOriginalAsItWas) {
  for (const Look& look : looks()) {
    for (const bool at_start : {false, true}) {
      SCOPED_TRACE(std::string("the clip at ") + look.name + (at_start ? ", the copy's start" : ", the copy's end") +
                   " taken out");
      Retimed r(look);
      Engine& e = r.s.engine;
      const int64_t cut = r.start + r.length / 3;
      const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{r.clip, tick(cut)}));
      const vm::Clip part = r.s.clip(at_start ? r.clip : right);
      vm::Clip copy = part;
      const int64_t shift = r.end() + 40 - part.timeline.start.value;
      copy.timeline.start.value += shift;
      const vm::ClipId made = created_clip(apply_ok(e, Action::AddCopies{{{r.s.audio, copy}}, false}));
      const auto shown = frames_of(r, r.start, r.end());
      const auto heard = mix_of(e.project(), r.end() + 10);
      const vm::Clip& c = r.s.clip(made);
      if (at_start) {
        apply_ok(e, Action::TrimClip{made, {tick(c.timeline.start.value - 12), tick(c.timeline.duration.value + 12)}});
      } else {
        apply_ok(e, Action::TrimClip{made, {c.timeline.start, tick(c.timeline.duration.value + 12)}});
      }
      EXPECT_EQ(frames_of(r, r.start, r.end()), shown);
      EXPECT_EQ(apart(mix_of(e.project(), r.end() + 10), heard, r.start, r.end()), 0.0f);
      EXPECT_EQ(r.s.clip(r.clip).origin, (at_start ? part : r.s.clip(r.clip)).origin);
      EXPECT_EQ(r.s.clip(at_start ? r.clip : right), part);
    }
  }
}

}  // namespace
}  // namespace vantrel_engine::testing

namespace vantrel_engine::testing {
namespace {

struct Retime {
  const char* name;
  vm::Rational speed;
  bool reversed;
  const char* ramp;  // a preset, else none
};

// An engine whose timeline runs at `timeline_rate` and holds, at tick 40 of
// V1, a clip of `frames` frames of a file at `file_rate` from 35 s in, given
// `retime`; the clip's id. With `sound`, its sound lies under it on A1,
// linked to it and retimed with it (Link on), and stays so.
vm::ClipId retimed_take(Engine& e, vm::Rational timeline_rate, vm::Rational file_rate, int64_t frames,
                        const Retime& retime, vm::ClipId* sound = nullptr) {
  vm::Project project =
      vm::Project::new_("parts", static_cast<int32_t>(timeline_rate.num), static_cast<int32_t>(timeline_rate.den));
  vm::MediaSource source;
  source.id = vm::MediaId::next();
  source.path = "/media/take.mp4";
  source.width = 1280;
  source.height = 720;
  source.frame_rate = file_rate;
  source.duration = {600 * file_rate.num / file_rate.den, file_rate};
  const vm::MediaId media = project.insert_media(source);
  e.replace_project(std::move(project));
  const vm::TrackId track = apply_ok(e, Action::AddTrack{vm::TrackKind::Video, "V1", std::nullopt})
                                .as<ActionOutcome::Edited>()
                                .change.as<TimelineChange::CreatedTrack>()
                                .track;
  const vm::TimeRange take{{35 * file_rate.num / file_rate.den, file_rate}, {frames, file_rate}};
  const vm::ClipId clip = created_clip(apply_ok(e, Action::AddClip{track, media, take, {40, timeline_rate}}));
  if (sound != nullptr) {
    const vm::TrackId a1 = apply_ok(e, Action::AddTrack{vm::TrackKind::Audio, "A1", std::nullopt})
                               .as<ActionOutcome::Edited>()
                               .change.as<TimelineChange::CreatedTrack>()
                               .track;
    *sound = created_clip(apply_ok(e, Action::AddClip{a1, media, take, {40, timeline_rate}}));
    apply_ok(e, Action::LinkClips{{clip, *sound}});
    e.set_edit_rules({false, true});
  }
  if (retime.ramp != nullptr) {
    if (retime.reversed) apply_ok(e, Action::SetClipSpeed{clip, {1, 1}, true});
    apply_ok(e, Action::SetSpeedCurve{clip, *vm::speed_curve_preset(retime.ramp)});
  } else {
    apply_ok(e, Action::SetClipSpeed{clip, retime.speed, retime.reversed});
  }
  return clip;
}

const vm::Rational timeline_rates[] = {{24, 1}, {25, 1}, {30000, 1001}, {30, 1}};
// A variable-rate file at its average rate last.
const vm::Rational file_rates[] = {{24000, 1001}, {25, 1}, {30000, 1001}, {30, 1}, {5100, 239}};
const Retime retimes[] = {{"2x", {2, 1}, false, nullptr},           {"0.5x", {1, 2}, false, nullptr},
                          {"1.5x", {3, 2}, false, nullptr},         {"reversed", {1, 1}, true, nullptr},
                          {"reversed 1.5x", {3, 2}, true, nullptr}, {"reversed 0.5x", {1, 2}, true, nullptr},
                          {"montage", {1, 1}, false, "montage"},    {"ramp_down", {1, 1}, false, "ramp_down"},
                          {"reversed ramp_up", {1, 1}, true, "ramp_up"}};

std::string rates_text(vm::Rational file, vm::Rational timeline) {
  return "a " + std::to_string(file.num) + "/" + std::to_string(file.den) + " file on a " +
         std::to_string(timeline.num) + "/" + std::to_string(timeline.den) + " timeline";
}

// The source frame each clip shows at each of its ticks, one after the other.
std::vector<int64_t> frames_shown(const vm::Project& p, const std::vector<vm::ClipId>& clips) {
  std::vector<int64_t> out;
  for (const vm::ClipId id : clips) {
    const vm::Clip& c = *p.clip(id);
    for (int64_t t = c.timeline.start.value; t < c.timeline.end_value(); ++t) {
      const auto shown = c.source_time_at({t, c.timeline.start.rate});
      out.push_back(shown.ok() && shown->has_value() ? (*shown)->value : -1);
    }
  }
  return out;
}

// A clip trimmed out past its whole while it is the only part of it shows
// there the frames of its own range, which at its last tick may hold back
// the frame its whole's map runs on to. A split of it then shows, at every
// tick of both parts, the frame the clip showed there: for each speed,
// direction and ramp, each file rate (a variable-rate file at its average)
// and timeline rate, either end or both taken out, and wherever the cut
// lies. (Before the mend, 0.5x and 1.5x showed the next frame at the last
// tick for some lengths and trims.)
TEST(PartEdits, ASplitAfterATrimPastTheWholeShowsEveryFrameTheClipShowed) {
  // Ticks taken out at the start and at the end.
  const std::pair<int64_t, int64_t> trims[] = {{0, 1}, {0, 2}, {0, 3}, {0, 7}, {0, 16}, {1, 0}, {2, 0},
                                               {3, 0}, {5, 0}, {9, 0}, {1, 1}, {3, 5}, {4, 13}};
  for (const vm::Rational tl : timeline_rates) {
    for (const vm::Rational fr : file_rates) {
      for (const Retime& retime : retimes) {
        for (int64_t frames = 10; frames <= 29; frames += frames < 20 ? 1 : 3) {
          for (const auto& [head, tail] : trims) {
            SCOPED_TRACE(std::string(retime.name) + " of " + std::to_string(frames) + " frames of " +
                         rates_text(fr, tl) + ", " + std::to_string(head) + " ticks out at the start and " +
                         std::to_string(tail) + " at the end");
            Engine e;
            const vm::ClipId clip = retimed_take(e, tl, fr, frames, retime);
            const vm::TimeRange was = e.project().clip(clip)->timeline;
            apply_ok(e, Action::TrimClip{clip, {{was.start.value - head, tl}, {was.duration.value + head + tail, tl}}});
            const int64_t start = e.project().clip(clip)->timeline.start.value;
            const int64_t length = e.project().clip(clip)->timeline.duration.value;
            const std::vector<int64_t> shown = frames_shown(e.project(), {clip});
            const vm::Project trimmed = e.project();
            for (const int64_t cut : {int64_t{1}, length / 3, length / 2, length - 2, length - 1}) {
              if (cut < 1 || cut >= length) continue;
              e.replace_project(trimmed);
              const vm::ClipId right = created_clip(apply_ok(e, Action::SplitClip{clip, {start + cut, tl}}));
              EXPECT_EQ(frames_shown(e.project(), {clip, right}), shown) << "cut " << cut << " ticks in";
            }
          }
        }
      }
    }
  }
}

// A picture trimmed out past its whole lies past it, its kept ticks
// showing frames of its own range beyond the whole's; so does its sound,
// trimmed with it (Link on). Trimmed back in alone (Link off), whether its
// sound is still a part of that whole or it has none, the picture shows at
// every tick it keeps the frame it showed, and so do its parts once split
// anywhere; its sound shows each frame it showed: for each speed, direction
// and ramp, file rate and timeline rate. (Before the mend, a ramp's last
// kept tick fell back a frame, and a split's part held it back again.)
TEST(PartEdits, APartTrimmedBackIntoItsWholeKeepsEveryFrameItKeeps) {
  for (const bool paired : {true, false}) {
    for (const vm::Rational tl : timeline_rates) {
      for (const vm::Rational fr : file_rates) {
        for (const Retime& retime : retimes) {
          for (int64_t frames = 5; frames <= 17; frames += 3) {
            for (const int64_t out : {1, 3, 5, 9}) {
              SCOPED_TRACE(std::string(retime.name) + " of " + std::to_string(frames) + " frames of " +
                           rates_text(fr, tl) + ", " + std::to_string(out) + " ticks out at the end, " +
                           (paired ? "with its sound" : "alone"));
              Engine e;
              vm::ClipId sound;
              const vm::ClipId clip = retimed_take(e, tl, fr, frames, retime, paired ? &sound : nullptr);
              const vm::TimeRange was = e.project().clip(clip)->timeline;
              apply_ok(e, Action::TrimClip{clip, {was.start, {was.duration.value + out, tl}}});
              e.set_edit_rules({false, false});
              const vm::Project both = e.project();
              const int64_t length = was.duration.value + out;
              for (const int64_t in : {int64_t{1}, out, out + 1, length / 2, length - 1}) {
                if (in < 1 || in >= length) continue;
                e.replace_project(both);
                const std::vector<int64_t> shown = frames_shown(e.project(), {clip});
                apply_ok(e, Action::TrimClip{clip, {was.start, {length - in, tl}}});
                const std::vector<int64_t> kept(shown.begin(), shown.end() - in);
                EXPECT_EQ(frames_shown(e.project(), {clip}), kept) << in << " ticks back in";
                if (paired) {
                  EXPECT_EQ(frames_shown(e.project(), {sound}), frames_shown(both, {sound})) << in << " ticks back in";
                }
                // And split, its parts show them too.
                const vm::Project trimmed = e.project();
                for (int64_t cut = 1; cut < length - in; ++cut) {
                  e.replace_project(trimmed);
                  const vm::ClipId right =
                      created_clip(apply_ok(e, Action::SplitClip{clip, {was.start.value + cut, tl}}));
                  EXPECT_EQ(frames_shown(e.project(), {clip, right}), kept)
                      << in << " ticks back in, cut " << cut << " in";
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantrel_engine::testing
