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

  LinkedPair() {
    audio = f.track(vm::TrackKind::Audio);
    video = f.track(vm::TrackKind::Video);
    const auto m = f.media(10);
    picture = f.media_clip(video, m, 0, 90);
    sound = f.media_clip(audio, m, 0, 90);
    f.link({picture, sound});
    EXPECT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackLocked{audio, true}));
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
      EXPECT_TRUE(cap.contains("clip " + id(p.sound) + " is on a locked track"));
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

// "Delete anyway" of a media whose clips lie on an unlocked and a locked
// track removes nothing, and the user is told which clip held it.
TEST(WorkerLocks, RemovingMediaWithAClipOnALockedTrackRemovesNothingAndSaysWhy) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video);
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto m = f.media(10);
  f.media_clip(video, m, 0, 90);
  const auto sound = f.media_clip(audio, m, 0, 90);
  ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTrackLocked{audio, true}));
  const vm::Project before = f.project();
  const std::size_t undo_len = f.engine.history().undo_len();
  pw::dispatch(f.w, C::DeleteMedia{WorkerFixture::id(m), true});
  EXPECT_EQ(f.project(), before);
  EXPECT_EQ(f.engine.history().undo_len(), undo_len);
  EXPECT_EQ(f.port->snapshot().errors,
            std::vector<std::string>{"Couldn't remove the media: clip " + WorkerFixture::id(sound) + " is on a locked track"});
}
