// Every refusal of the user's own command comes back as one passing notice in
// the user's words, tracks named as their headers show them; the box of a
// failure stays out of it, and what the program sends by itself is refused
// without a word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <tuple>

#include "worker_fixture.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
using C = pw::WorkerCommand;
using pw::testing::WorkerFixture;

namespace {

// A video clip on V1 linked to its sound on A1, which is locked, a clip of
// its own after it on V1 and one alone on A1, with a title track T1 above.
// The commands name what the window sends: a click selects a clip with its
// linked partners.
struct Refusals {
  WorkerFixture f;
  vm::TrackId video, audio, text;
  vm::MediaId media;
  vm::ClipId picture, sound, other, alone;

  Refusals() {
    f.w.flags.magnet = false;
    audio = f.track(vm::TrackKind::Audio, "A1");
    video = f.track(vm::TrackKind::Video, "V1");
    text = f.track(vm::TrackKind::Text, "T1");
    media = f.media(10);
    picture = f.media_clip(video, media, 0, 90);
    sound = f.media_clip(audio, media, 0, 90);
    other = f.media_clip(video, media, 90, 60, 90);
    alone = f.media_clip(audio, media, 120, 30);
    f.link({picture, sound});
    EXPECT_TRUE(f.engine.apply(ve::Action::SetTrackLocked{audio, true}));
  }
  std::string id(vm::ClipId c) const { return WorkerFixture::id(c); }
  pw::ShownPlacement shown(vm::ClipId c, std::int64_t start) const {
    return {id(c), WorkerFixture::id(*f.track_of(c)), start, f.length(c), 0, 0};
  }
};

struct Case {
  const char* kind;
  // Runs before the command (a copy to paste, a track locked since).
  std::function<void(Refusals&)> before;
  std::function<C(Refusals&)> command;
  std::string notice;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"delete a clip whose sound is locked", {},
       [](Refusals& r) { return C{C::DeleteClips{{r.id(r.picture), r.id(r.sound)}}}; },
       "Couldn't delete: its sound is on the locked track A1"},
      {"delete a locked clip of its own", {}, [](Refusals& r) { return C{C::DeleteClips{{r.id(r.alone)}}}; },
       "Couldn't delete: the clip is on the locked track A1"},
      {"delete it with another clip", {},
       [](Refusals& r) { return C{C::DeleteClips{{r.id(r.other), r.id(r.alone)}}}; },
       "Couldn't delete: one of the clips is on the locked track A1"},
      {"split", {}, [](Refusals& r) { return C{C::SplitClip{r.id(r.picture), 45}}; },
       "Couldn't split: its sound is on the locked track A1"},
      {"unlink", {}, [](Refusals& r) { return C{C::Unlink{{r.id(r.picture), r.id(r.sound)}}}; },
       "Couldn't unlink: its sound is on the locked track A1"},
      {"reverse", {}, [](Refusals& r) { return C{C::SetClipSpeed{r.id(r.picture), 1, 1, true}}; },
       "Couldn't reverse the clip: its sound is on the locked track A1"},
      {"change the speed", {}, [](Refusals& r) { return C{C::SetClipSpeed{r.id(r.picture), 2, 1, false}}; },
       "Couldn't change the speed: its sound is on the locked track A1"},
      {"trim", {}, [](Refusals& r) { return C{C::TrimClip{r.id(r.picture), 0, 60}}; },
       "Couldn't trim the clip: its sound is on the locked track A1"},
      {"drag the pair", {},
       [](Refusals& r) {
         return C{C::MoveClipGroup{{{r.id(r.picture), WorkerFixture::id(r.video), 200},
                                    {r.id(r.sound), WorkerFixture::id(r.audio), 200}}}};
       },
       "Couldn't move the clip: its sound is on the locked track A1"},
      {"paste onto a track locked since the copy",
       [](Refusals& r) {
         pw::dispatch(r.f.w, C::Copy{{r.id(r.other)}});
         ASSERT_TRUE(r.f.engine.apply(ve::Action::SetTrackLocked{r.video, true}));
       },
       [](Refusals&) { return C{C::Paste{300}}; }, "Couldn't paste: track V1 is locked"},
      {"a crop the model refuses", {},
       [](Refusals& r) { return C{C::SetClipCrop{r.id(r.other), 0.9f, 0, 0.5f, 1, false, false}}; },
       "Couldn't crop the clip: kept region must lie inside the frame"},
      {"a move onto another clip", {},
       [](Refusals& r) { return C{C::MoveClip{r.id(r.other), WorkerFixture::id(r.video), 0, 30, false}}; },
       "Couldn't move the clip: it would overlap another clip on track V1"},
      {"a gesture on a clip that moved since the window showed it", {},
       [](Refusals& r) {
         C c{C::TrimClip{r.id(r.other), 100, 50}};
         c.placed = {r.shown(r.other, 60)};
         return c;
       },
       "Couldn't trim the clip: the clip changed on the timeline before the edit reached it; try again"},
      {"a clip deleted since", {}, [](Refusals&) { return C{C::DeleteClips{{"999"}}}; },
       "Couldn't delete: the clip is no longer in the project"},
      {"Delete anyway of a media with a clip on a locked track", {},
       [](Refusals& r) { return C{C::DeleteMedia{WorkerFixture::id(r.media), true}}; },
       "Couldn't remove the media: a clip that uses it is on the locked track A1"},
      {"a keyframe at a playhead that has left the clip", {},
       [](Refusals& r) {
         return C{C::SetParamKeyframe{r.id(r.other), vm::ClipParam::opacity(), 200, 0.5f, vm::Easing::linear()}};
       },
       "Couldn't set the keyframe: the playhead is no longer on the clip"},
      {"an effect on a locked clip", {}, [](Refusals& r) { return C{C::AddEffect{r.id(r.alone), "gaussian_blur"}}; },
       "Couldn't add the effect: the clip is on the locked track A1"},
  };
  return all;
}

TEST(WorkerRefusals, EachRefusalOfTheUsersCommandIsToldInTheirWords) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.kind);
    Refusals r;
    if (c.before) c.before(r);
    const vm::Project before = r.f.project();
    pw::dispatch(r.f.w, WorkerFixture::by_user(c.command(r)));
    EXPECT_EQ(r.f.project(), before) << "the refused command changed the project";
    const auto said = r.f.port->snapshot();
    EXPECT_EQ(said.passing_notices, std::vector<std::string>{c.notice});
    EXPECT_TRUE(said.errors.empty()) << "a refusal went to the box of a failure";
  }
}

// The same commands sent by the program on its own (a reset, the assistant's
// session) are refused as well, and nobody is told.
TEST(WorkerRefusals, WhatTheProgramSendsByItselfIsRefusedWithoutANotice) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.kind);
    Refusals r;
    if (c.before) c.before(r);
    const vm::Project before = r.f.project();
    pw::dispatch(r.f.w, c.command(r));
    EXPECT_EQ(r.f.project(), before);
    EXPECT_TRUE(r.f.port->snapshot().passing_notices.empty());
  }
}

// The window holds its keys after a command whose outcome it cannot tell
// from what it sent (a fit, a removal of keyframes) until a version holding
// that command shows. Refused by its handler, such a command still sends the
// project as it stands, so the keys go on at once.
TEST(WorkerRefusals, ACommandTheWindowWaitsForSendsAVersionWhenRefused) {
  const struct {
    const char* kind;
    std::function<C(Refusals&)> command;
  } cases[] = {
      {"keyframes removed from a clip that moved since the window showed it",
       [](Refusals& r) {
         C c{C::RemoveKeyframes{r.id(r.other), 100}};
         c.placed = {r.shown(r.other, 60)};
         return c;
       }},
      {"keyframes retimed on a clip that moved since",
       [](Refusals& r) {
         C c{C::RetimeKeyframes{r.id(r.other), 100, 110}};
         c.placed = {r.shown(r.other, 60)};
         return c;
       }},
      {"a fit of a clip deleted since", [](Refusals&) { return C{C::FitFill{"999", false, 0}}; }},
      {"a keyframe removed from a clip deleted since",
       [](Refusals&) { return C{C::RemoveParamKeyframe{"999", vm::ClipParam::opacity(), 0}}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Refusals r;
    const vm::Project before = r.f.project();
    C command = WorkerFixture::by_user(c.command(r));
    command.seq = 41;
    pw::dispatch(r.f.w, std::move(command));
    EXPECT_EQ(r.f.project(), before);
    const auto said = r.f.port->snapshot();
    ASSERT_FALSE(said.projections.empty()) << "no version of the refused command";
    EXPECT_EQ(said.projections.back()->commands_done, 41u);
    EXPECT_EQ(said.projections.back()->project, before);
  }
}

// A command that goes through, or one refused before it, leaves no notice
// for the next: each says only its own refusal.
TEST(WorkerRefusals, ANoticeSaysOnlyItsOwnCommandsRefusal) {
  Refusals r;
  pw::dispatch(r.f.w, WorkerFixture::by_user(C{C::DeleteClips{{r.id(r.picture), r.id(r.sound)}}}));
  pw::dispatch(r.f.w, WorkerFixture::by_user(C{C::SplitClip{r.id(r.other), 120}}));
  EXPECT_EQ(r.f.project().timeline.track(r.video)->clips.size(), 3u);
  EXPECT_EQ(r.f.port->snapshot().passing_notices,
            std::vector<std::string>{"Couldn't delete: its sound is on the locked track A1"});
}

// A paste whose place at the playhead is taken goes where it can, and the
// window says where: a block to the first place after the playhead with room
// for all of it (the track named where it was taken), a copy for the main
// track under the magnet in at the cut nearest the playhead. A paste that
// lands where it was asked says nothing.
TEST(WorkerNotices, APasteThatCannotLandAtThePlayheadSaysWhereItWent) {
  struct Case {
    const char* what;
    bool magnet;
    bool pair;  // the pair of the second picture, else the music
    std::int64_t tick;
    std::int64_t lands;  // where the copy starts
    std::string notice;  // empty: none
  };
  const Case cases[] = {
      {"music at its own place", true, false, 0, 60,
       "Pasted at 2.00 s, the first place with room: at the playhead it would overlap a clip on track A2"},
      {"music where there is room", true, false, 90, 90, ""},
      {"a pair into the pairs, Magnet off", false, true, 15, 60,
       "Pasted at 2.00 s, the first place with room: at the playhead it would overlap a clip on track V1"},
      {"a pair inside a picture, Magnet on", true, true, 40, 30,
       "Pasted at 1.00 s: the magnet puts it in at a cut of track V1"},
      {"a pair at a cut, Magnet on", true, true, 30, 30, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    const vm::TrackId video = f.track(vm::TrackKind::Video, "V1");
    const vm::TrackId audio = f.track(vm::TrackKind::Audio, "A1");
    const vm::TrackId music_track = f.track(vm::TrackKind::Audio, "A2");
    const vm::MediaId media = f.media(10);
    const vm::ClipId first = f.media_clip(video, media, 0, 30);
    f.link({first, f.media_clip(audio, media, 0, 30)});
    const vm::ClipId second = f.media_clip(video, media, 30, 30, 30);
    const vm::ClipId sound = f.media_clip(audio, media, 30, 30, 30);
    f.link({second, sound});
    const vm::ClipId music = f.media_clip(music_track, media, 0, 60, 100);
    f.w.flags.magnet = c.magnet;
    f.w.flags.linkage = true;
    const std::vector<std::string> copied =
        c.pair ? std::vector<std::string>{WorkerFixture::id(second), WorkerFixture::id(sound)}
               : std::vector<std::string>{WorkerFixture::id(music)};
    pw::dispatch(f.w, C{C::Copy{copied}});
    ASSERT_TRUE(f.w.clipboard);
    const vm::Project before = f.project();
    pw::dispatch(f.w, WorkerFixture::by_user(C{C::Paste{c.tick}}));
    const vm::Track* on = f.project().timeline.track(c.pair ? video : music_track);
    std::vector<std::int64_t> made;
    for (const vm::Clip* clip : on->sorted_clips()) {
      if (before.clip(clip->id) == nullptr) made.push_back(clip->timeline.start.value);
    }
    EXPECT_EQ(made, std::vector<std::int64_t>{c.lands});
    const auto said = f.port->snapshot().passing_notices;
    EXPECT_EQ(said, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
  }
}

// A J cut's pair slowed to 0.5x keeps its sound in sync with its picture: its
// lead doubles, and the part of it that would run onto the sound before is
// cut, which the window says; at 2x the lead of 15 frames halves to whole
// ticks (7, a frame of it cut, said): the sound plays in step with its
// picture.
TEST(WorkerNotices, ARetimedJCutsSoundCutBesideItsNeighbourIsSaid) {
  for (const auto& [num, den, notice] :
       {std::tuple{1, 2, std::string("Its sound was cut to 2.50 s to keep in sync with its picture: it would have run "
                                     "onto the clip beside it on track A1")},
        std::tuple{2, 1, std::string("Its sound was cut to 0.73 s to keep in sync with its picture")}}) {
    SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den));
    WorkerFixture f;
    const vm::TrackId video = f.track(vm::TrackKind::Video, "V1");
    const vm::TrackId audio = f.track(vm::TrackKind::Audio, "A1");
    const vm::MediaId media = f.media(10);
    const vm::ClipId first = f.media_clip(video, media, 0, 30);
    f.link({first, f.media_clip(audio, media, 0, 15)});
    const vm::ClipId second = f.media_clip(video, media, 30, 30, 30);
    const vm::ClipId sound = f.media_clip(audio, media, 15, 45, 15);
    f.link({second, sound});
    f.w.flags.magnet = true;
    f.w.flags.linkage = true;
    pw::dispatch(f.w, WorkerFixture::by_user(C{C::SetClipSpeed{WorkerFixture::id(second), num, den, false}}));
    EXPECT_EQ(f.clip(second).speed, (vm::Rational{num, den}));
    const auto said = f.port->snapshot().passing_notices;
    EXPECT_EQ(said, notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{notice});
    // At the picture's first tick the sound plays what the picture shows.
    const auto shown = f.clip(second).source_time_at(f.t(30));
    const auto played = f.clip(sound).source_time_at(f.t(30));
    ASSERT_TRUE(shown && *shown && played && *played);
    EXPECT_EQ((*played)->value, (*shown)->value);
    EXPECT_EQ(f.clip(sound).timeline.end_value(), f.clip(second).timeline.end_value());
  }
}

// The Magnet turned on packs V1: a J cut's picture pulled left takes its
// sound along in sync, and the lead that would then run onto the sound
// before it is cut there, which the window is told as for a retime. A lead
// that still fits is carried whole and nothing is said.
TEST(WorkerNotices, AMagnetPackThatCutsAJCutsLeadIsSaid) {
  struct Case {
    const char* what;
    std::int64_t first_sound;  // the length of the first picture's sound, from 0
    std::int64_t sound_start, sound_length;  // the J cut's sound after the pack
    std::string notice;                      // empty: none
  };
  const Case cases[] = {
      {"the lead runs onto the sound before", 30, 30, 30,
       "Its sound was cut to 1.00 s to keep in sync with its picture: it would have run onto the clip beside it on "
       "track A1"},
      {"the lead fits", 15, 15, 45, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    f.w.flags.magnet = false;
    f.w.flags.linkage = true;
    const vm::TrackId video = f.track(vm::TrackKind::Video, "V1");
    const vm::TrackId audio = f.track(vm::TrackKind::Audio, "A1");
    const vm::MediaId media = f.media(10);
    const vm::ClipId first = f.media_clip(video, media, 0, 30);
    f.link({first, f.media_clip(audio, media, 0, c.first_sound)});
    // Half a second of gap, then a picture whose sound starts half a second
    // before it.
    const vm::ClipId second = f.media_clip(video, media, 45, 30, 45);
    const vm::ClipId sound = f.media_clip(audio, media, 30, 45, 30);
    f.link({second, sound});
    pw::dispatch(f.w, WorkerFixture::by_user(C{C::SetMagnet{true}}));
    ASSERT_TRUE(f.w.flags.magnet);
    EXPECT_EQ(f.start(second), 30);
    EXPECT_EQ(f.start(sound), c.sound_start);
    EXPECT_EQ(f.length(sound), c.sound_length);
    // In sync: at the picture's first tick the sound plays what it shows.
    const auto shown = f.clip(second).source_time_at(f.t(30));
    const auto played = f.clip(sound).source_time_at(f.t(30));
    ASSERT_TRUE(shown && *shown && played && *played);
    EXPECT_EQ((*played)->value, (*shown)->value);
    const auto said = f.port->snapshot().passing_notices;
    EXPECT_EQ(said, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
  }
}

// A ramp on a J cut's pair cuts its sound to the ticks it shares with its
// picture, and the window says so: the length of its picture where the
// sound covered it, the part it shares where it ended before the picture.
TEST(WorkerNotices, ARampThatCutsAJCutsSoundSaysHowMuchIsLeft) {
  struct Case {
    const char* what;
    std::int64_t sound_length;  // from 15, the picture lying at [30,60)
    std::string part;
  };
  const Case cases[] = {
      {"the sound covers its picture", 45, "the length of its picture"},
      {"the sound ends before its picture", 30, "the part it shares with its picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    f.w.flags.magnet = true;
    f.w.flags.linkage = true;
    const vm::TrackId video = f.track(vm::TrackKind::Video, "V1");
    const vm::TrackId audio = f.track(vm::TrackKind::Audio, "A1");
    const vm::MediaId media = f.media(10);
    (void)f.media_clip(video, media, 0, 30, 100);
    const vm::ClipId picture = f.media_clip(video, media, 30, 30, 30);
    const vm::ClipId sound = f.media_clip(audio, media, 15, c.sound_length, 15);
    f.link({picture, sound});
    pw::dispatch(f.w, WorkerFixture::by_user(C{C::SetSpeedCurve{
                          WorkerFixture::id(picture), *vm::speed_curve_preset("montage")->keyframes()}}));
    ASSERT_TRUE(f.clip(picture).ramped());
    EXPECT_EQ(f.start(sound), f.start(picture));
    const auto said = f.port->snapshot().passing_notices;
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("Its sound was cut to ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find(" s, " + c.part + ", to keep in sync with the ramp"), std::string::npos) << said[0];
  }
}

// Under the magnet every edit that carries a J cut's pair left along V1, or
// puts a copy of one in at a cut, cuts the lead that would run onto the
// sound before it, and the window says so as it does for a retime: a
// Delete, a trim, Ctrl+D and a paste at a cut. V1: first [0,30), mid
// [30,60), second [60,90); A1: first's sound [0,30), second's [45,90)
// leading it by half a second.
TEST(WorkerNotices, EveryEditThatCutsAJCutsLeadSaysSo) {
  struct Case {
    const char* what;
    std::function<void(WorkerFixture&, vm::ClipId mid, vm::ClipId second, vm::ClipId sound)> edit;
    std::string seconds;  // the cut sound's length as the notice says it
  };
  const Case cases[] = {
      {"a Delete of the clip before the pair",
       [](WorkerFixture& f, vm::ClipId mid, vm::ClipId, vm::ClipId) {
         pw::dispatch(f.w, WorkerFixture::by_user(C{C::DeleteClips{{WorkerFixture::id(mid)}}}));
       },
       "1.00"},
      {"a trim of the clip before the pair",
       [](WorkerFixture& f, vm::ClipId mid, vm::ClipId, vm::ClipId) {
         pw::dispatch(f.w, WorkerFixture::by_user(C{C::TrimClip{WorkerFixture::id(mid), 30, 10}}));
       },
       "1.33"},
      {"Ctrl+D of the pair",
       [](WorkerFixture& f, vm::ClipId, vm::ClipId second, vm::ClipId sound) {
         pw::dispatch(f.w, WorkerFixture::by_user(
                               C{C::Duplicate{{WorkerFixture::id(second), WorkerFixture::id(sound)}}}));
       },
       "1.00"},
      {"a paste of the pair at a cut",
       [](WorkerFixture& f, vm::ClipId, vm::ClipId second, vm::ClipId sound) {
         pw::dispatch(f.w, C{C::Copy{{WorkerFixture::id(second), WorkerFixture::id(sound)}}});
         pw::dispatch(f.w, WorkerFixture::by_user(C{C::Paste{30}}));
       },
       "1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    f.w.flags.magnet = true;
    f.w.flags.linkage = true;
    const vm::TrackId video = f.track(vm::TrackKind::Video, "V1");
    const vm::TrackId audio = f.track(vm::TrackKind::Audio, "A1");
    const vm::MediaId media = f.media(10);
    const vm::ClipId first = f.media_clip(video, media, 0, 30);
    f.link({first, f.media_clip(audio, media, 0, 30)});
    const vm::ClipId mid = f.media_clip(video, media, 30, 30, 100);
    const vm::ClipId second = f.media_clip(video, media, 60, 30, 60);
    const vm::ClipId sound = f.media_clip(audio, media, 45, 45, 45);
    f.link({second, sound});
    c.edit(f, mid, second, sound);
    // Each pair still plays in step, and no two sounds overlap.
    const auto sounds = f.project().timeline.track(audio)->sorted_clips();
    for (std::size_t k = 1; k < sounds.size(); ++k) {
      EXPECT_LE(sounds[k - 1]->timeline.end_value(), sounds[k]->timeline.start.value);
    }
    EXPECT_EQ(f.port->snapshot().passing_notices,
              std::vector<std::string>{"Its sound was cut to " + c.seconds +
                                       " s to keep in sync with its picture: it would have run onto the clip beside "
                                       "it on track A1"});
  }
}

}  // namespace
