#pragma once
// Projects of one track for the tests that open saved files: the clips get
// ids from 1 in the order given, whatever the project, so that two such
// projects share clip ids as two files of the user's do.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantrel_models/project.hpp"

namespace vantrel_ui::preview_worker::testing {

struct PlacedClip {
  vantrel_models::ClipSource content;
  std::int64_t start = 0;
  std::int64_t length = 0;
};

inline vantrel_models::Project one_track_project(const std::string& name, vantrel_models::TrackKind kind,
                                                 std::int32_t fps, const std::vector<PlacedClip>& clips,
                                                 std::optional<vantrel_models::MediaSource> media = std::nullopt) {
  namespace vm = vantrel_models;
  vm::Project p = vm::Project::new_(name, fps, 1);
  if (media) p.media[media->id] = *media;
  vm::Track t;
  t.id = vm::TrackId{1};
  t.kind = kind;
  t.name = "Track 1";
  std::uint64_t id = 0;
  for (const PlacedClip& placed : clips) {
    vm::Clip c;
    c.id = vm::ClipId{++id};
    c.content = placed.content;
    c.timeline = {{placed.start, {fps, 1}}, {placed.length, {fps, 1}}};
    p.timeline.clip_index[c.id] = t.id;
    t.clips.insert(std::move(c));
  }
  p.timeline.order.push_back(t.id);
  p.timeline.tracks[t.id] = std::move(t);
  return p;
}

// Two text clips of a second each at 30 fps, back to back: ids 1 and 2.
inline vantrel_models::Project two_text_clips(const std::string& name) {
  namespace vm = vantrel_models;
  auto text = [&](int i) { return vm::ClipSource{vm::ClipSource::Generated{vm::Generator::Text{name + std::to_string(i), {}}}}; };
  return one_track_project(name, vm::TrackKind::Text, 30, {{text(1), 0, 30}, {text(2), 30, 30}});
}

}  // namespace vantrel_ui::preview_worker::testing
