// A video clip linked to its sound on a locked audio track: every edit that
// would take the sound along is refused whole, on every path to the engine
// (with and without the magnet), and says which clip is locked.
#include <gtest/gtest.h>

#include <functional>

#include "vantrel_common/log.hpp"
#include "worker_fixture.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
using C = pw::WorkerCommand;
using pw::testing::WorkerFixture;
using vantrel_common::log::Capture;

namespace {

struct LinkedPair {
  WorkerFixture f;
  vm::TrackId audio, video;
  vm::ClipId picture, sound;
  vm::MediaId footage;

  // `lock_picture`: the picture's track is the locked one.
  explicit LinkedPair(bool lock_picture = false) {
    audio = f.track(vm::TrackKind::Audio, "A1");
    video = f.track(vm::TrackKind::Video, "V1");
    footage = f.media(10);
    picture = f.media_clip(video, footage, 0, 90);
    sound = f.media_clip(audio, footage, 0, 90);
    f.link({picture, sound});
    EXPECT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackLocked{lock_picture ? video : audio, true}));
  }
};

}  // namespace

TEST(WorkerLocks, ALinkedPartnerOnALockedTrackRefusesTheWholeEdit) {
  struct Case {
    const char* name;
    std::function<C(const LinkedPair&)> command;
  };
  const auto id = [](auto v) { return WorkerFixture::id(v); };
  const std::vector<Case> cases = {
      {"delete the pair", [&](const LinkedPair& p) { return C{C::DeleteClips{{id(p.picture), id(p.sound)}}}; }},
      // The sound's lane locked after the pair was selected leaves the picture
      // alone in the selection.
      {"delete the picture", [&](const LinkedPair& p) { return C{C::DeleteClips{{id(p.picture)}}}; }},
      {"split at 1.5 s", [&](const LinkedPair& p) { return C{C::SplitClip{id(p.picture), 45}}; }},
      {"trim the left edge", [&](const LinkedPair& p) { return C{C::TrimClip{id(p.picture), 15, 75}}; }},
      {"trim the right edge", [&](const LinkedPair& p) { return C{C::TrimClip{id(p.picture), 0, 60}}; }},
      {"drag the pair",
       [&](const LinkedPair& p) {
         return C{C::MoveClipGroup{{{id(p.picture), id(p.video), 30}, {id(p.sound), id(p.audio), 30}}}};
       }},
  };
  for (const bool magnet : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (magnet ? " with the magnet" : ""));
      LinkedPair p;
      p.f.w.flags.magnet = magnet;
      const vm::Project before = p.f.project();
      const std::size_t undo_len = p.f.engine.history().undo_len();
      Capture cap;
      pw::dispatch(p.f.w, c.command(p));
      EXPECT_EQ(p.f.project(), before);
      EXPECT_EQ(p.f.engine.history().undo_len(), undo_len);
      EXPECT_TRUE(cap.contains("clip " + id(p.sound) + " is on the locked track A1"));
    }
  }
}

TEST(WorkerLocks, WithoutLinkageTheUnlockedPartEditsAloneAndTheSoundStays) {
  LinkedPair p;
  p.f.w.flags.linkage = false;
  const vm::Clip sound = p.f.clip(p.sound);
  pw::dispatch(p.f.w, C::SplitClip{WorkerFixture::id(p.picture), 45});
  EXPECT_EQ(p.f.project().timeline.track(p.video)->clips.size(), 2u);
  pw::dispatch(p.f.w, C::DeleteClips{{WorkerFixture::id(p.picture)}});
  EXPECT_EQ(p.f.project().timeline.track(p.video)->clips.size(), 1u);
  EXPECT_EQ(p.f.clip(p.sound), sound);
}

// A clip still selected when its track was locked (by an undo, a redo or an
// assistant's plan) keeps its inspector: every edit sent from there is
// refused, and the project goes back to the panes as it stands, so that no
// pane keeps showing what it sent as if the clip had taken it.
TEST(WorkerLocks, ARefusedEditStillPublishesTheProjectAsItStands) {
  struct Case {
    const char* name;
    std::function<C(const std::string& picture, const std::string& title)> command;
  };
  const std::vector<Case> cases = {
      {"flip it", [](const std::string& p, const std::string&) { return C{C::SetClipCrop{p, 0, 0, 1, 1, true, false}}; }},
      {"change its effect",
       [](const std::string& p, const std::string&) { return C{C::SetEffectParam{p, 0, "radius", 5.0f}}; }},
      {"remove its effect", [](const std::string& p, const std::string&) { return C{C::RemoveEffect{p, 0, "gaussian_blur"}}; }},
      {"join it to the next clip",
       [](const std::string& p, const std::string&) { return C{C::AddTransition{p, "crossfade"}}; }},
      {"key its scale",
       [](const std::string& p, const std::string&) {
         return C{C::SetParamKeyframe{p, vm::ClipParam::scale(), 10, 2.0f, vm::Easing::linear()}};
       }},
      {"move its keyframes", [](const std::string& p, const std::string&) { return C{C::RetimeKeyframes{p, 0, 20}}; }},
      {"split it", [](const std::string& p, const std::string&) { return C{C::SplitClip{p, 45}}; }},
      {"detect its beats", [](const std::string& p, const std::string&) { return C{C::DetectBeats{p}}; }},
      {"retype the title",
       [](const std::string&, const std::string& t) { return C{C::SetGenerator{t, vm::Generator::Text{"Later", {}}}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    const auto video = f.track(vm::TrackKind::Video);
    const auto text = f.track(vm::TrackKind::Text);
    const auto m = f.media(10);
    const auto picture = f.media_clip(video, m, 0, 90);
    f.media_clip(video, m, 90, 60, 90);
    const auto title = f.engine.apply(vantrel_engine::Action::AddGenerated{
        vm::Generator::Text{"Now", {}}, text, vm::TimeRange{f.t(0), f.t(60)}});
    ASSERT_TRUE(title);
    const auto title_id = title->as<vantrel_engine::ActionOutcome::Edited>().change.as<vantrel_engine::TimelineChange::Created>().clip;
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::AddEffect{picture, "gaussian_blur"}));
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetParamKeyframe{picture, vm::ClipParam::opacity(), f.t(0), 0.5f,
                                                                        vm::Easing::linear()}));
    for (vm::TrackId t : {video, text}) ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackLocked{t, true}));
    const vm::Project before = f.project();
    const std::size_t undo_len = f.engine.history().undo_len();
    const std::size_t published = f.published();
    pw::dispatch(f.w, c.command(WorkerFixture::id(picture), WorkerFixture::id(title_id)));
    EXPECT_EQ(f.project(), before);
    EXPECT_EQ(f.engine.history().undo_len(), undo_len);
    EXPECT_EQ(f.published(), published + 1) << "the panes were not given the project back";
  }
}

// A refused edit shows no change that never happened: a saved project stays
// saved under the revision it had (no unsaved mark in the title, no question
// on closing), whichever of the pair lies on the locked track and whichever
// the edit names first, and the projection the panes get back says so.
TEST(WorkerLocks, ARefusedEditLeavesASavedProjectSaved) {
  struct Case {
    const char* name;
    std::function<C(const LinkedPair&)> command;
  };
  const auto id = [](auto v) { return WorkerFixture::id(v); };
  const std::vector<Case> cases = {
      {"split the picture", [&](const LinkedPair& p) { return C{C::SplitClip{id(p.picture), 45}}; }},
      {"split the sound", [&](const LinkedPair& p) { return C{C::SplitClip{id(p.sound), 45}}; }},
      {"unlink the picture", [&](const LinkedPair& p) { return C{C::Unlink{{id(p.picture)}}}; }},
      {"delete the picture and its sound",
       [&](const LinkedPair& p) { return C{C::DeleteClips{{id(p.picture), id(p.sound)}}}; }},
      {"delete the sound and its picture",
       [&](const LinkedPair& p) { return C{C::DeleteClips{{id(p.sound), id(p.picture)}}}; }},
      {"trim the picture's right edge", [&](const LinkedPair& p) { return C{C::TrimClip{id(p.picture), 0, 60}}; }},
      {"trim the sound's left edge", [&](const LinkedPair& p) { return C{C::TrimClip{id(p.sound), 15, 75}}; }},
      {"delete the media anyway", [&](const LinkedPair& p) { return C{C::DeleteMedia{id(p.footage), true}}; }},
  };
  for (const bool lock_picture : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (lock_picture ? ", the picture locked" : ", the sound locked"));
      LinkedPair p(lock_picture);
      ASSERT_TRUE(p.f.engine.apply(vantrel_engine::Action::Project{
          vantrel_engine::ProjectAction::Save{p.f.dir / "Linked.vantrel"}}));
      const vm::Project before = p.f.project();
      const std::uint64_t revision = p.f.engine.revision();
      pw::dispatch(p.f.w, c.command(p));
      EXPECT_EQ(p.f.project(), before);
      EXPECT_EQ(p.f.engine.revision(), revision);
      EXPECT_FALSE(p.f.engine.has_unsaved_changes());
      if (const auto shown = p.f.port->last_projection()) {
        EXPECT_FALSE(shown->dirty) << "the title shows an unsaved change";
      }
    }
  }
}

// "Delete anyway" of a media whose clips lie on an unlocked and a locked
// track removes nothing, and the user is told in a passing notice which clip
// held it, not in the box of a failure.
TEST(WorkerLocks, RemovingMediaWithAClipOnALockedTrackRemovesNothingAndSaysWhy) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video, "V1");
  const auto audio = f.track(vm::TrackKind::Audio, "A1");
  const auto m = f.media(10);
  f.media_clip(video, m, 0, 90);
  f.media_clip(audio, m, 0, 90);
  ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackLocked{audio, true}));
  const vm::Project before = f.project();
  const std::size_t undo_len = f.engine.history().undo_len();
  pw::dispatch(f.w, WorkerFixture::by_user(C::DeleteMedia{WorkerFixture::id(m), true}));
  EXPECT_EQ(f.project(), before);
  EXPECT_EQ(f.engine.history().undo_len(), undo_len);
  EXPECT_EQ(f.port->snapshot().passing_notices,
            std::vector<std::string>{"Couldn't remove the media: a clip that uses it is on the locked track A1"});
  EXPECT_TRUE(f.port->snapshot().errors.empty());
}
