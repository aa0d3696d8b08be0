/*
 * Builds the demo project that tests start from, by applying real actions to an engine, and
 * returns the raw ids they need. The media goes in with the whole project; the tracks and the clip
 * are then added one at a time, each id taken from its own result by created().
 */
#pragma once
// A small project for the tests: 30 fps, one five-second clip of media on a
// video track, a text track and a sticker track.

#include "vantrel_engine/engine.hpp"

#include <gtest/gtest.h>

namespace fixture {
namespace vm = vantrel_models;
namespace ve = vantrel_engine;

struct Ids {
  uint64_t media = 0, video = 0, text = 0, sticker = 0, audio = 0, clip = 0;
};

// Takes the new id out of an edit's outcome: the track's when the change is CreatedTrack,
// otherwise the clip's, so pass it only results of actions that add one or the other.
inline uint64_t created(const ve::EngineResult<ve::ActionOutcome>& r) {
  EXPECT_TRUE(r.ok());
  const auto& c = r->as<ve::ActionOutcome::Edited>().change;
  if (c.is<ve::TimelineChange::CreatedTrack>()) return c.as<ve::TimelineChange::CreatedTrack>().track.value;
  return c.as<ve::TimelineChange::Created>().clip.value;
}

inline Ids build(ve::Engine& engine) {
  vm::Project project = vm::Project::new_("demo", 30, 1);
  vm::MediaSource source;
  source.id = vm::MediaId::next();
  source.path = "/media/interview.mp4";
  source.width = 1920;
  source.height = 1080;
  source.frame_rate = vm::Rational{30, 1};
  source.duration = vm::RationalTime{150, vm::Rational{30, 1}};
  source.has_audio = true;
  Ids ids;
  ids.media = project.insert_media(source).value;
  // The media must be in the project before AddClip names its id below.
  engine.replace_project(std::move(project));
  using A = ve::Action;
  ids.video = created(engine.apply(A::AddTrack{vm::TrackKind::Video, "V1", std::nullopt}));
  ids.audio = created(engine.apply(A::AddTrack{vm::TrackKind::Audio, "A1", std::nullopt}));
  ids.text = created(engine.apply(A::AddTrack{vm::TrackKind::Text, "T1", std::nullopt}));
  ids.sticker = created(engine.apply(A::AddTrack{vm::TrackKind::Sticker, "S1", std::nullopt}));
  const vm::Rational r{30, 1};
  // Uses frames 0 to 90 of the 150-frame source: at 30 fps, a 3-second clip of 5-second media,
  // placed at time 0.
  ids.clip = created(engine.apply(A::AddClip{vm::TrackId{ids.video}, vm::MediaId{ids.media},
                                             vm::TimeRange{vm::RationalTime{0, r}, vm::RationalTime{90, r}},
                                             vm::RationalTime{0, r}}));
  return ids;
}

}  // namespace fixture
