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
