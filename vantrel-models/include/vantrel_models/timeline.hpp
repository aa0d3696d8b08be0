#pragma once
// The timeline: its tracks in their order (Audio tracks first), the index from
// clip to track, the sorted markers and the canvas, with the structural
// primitives that keep them consistent.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vantrel_models/track.hpp>

namespace vantrel_models {

enum class MarkerColor : uint8_t { teal, blue, purple, pink, red, orange, yellow, green };

struct Marker {
  MarkerId id;
  // Always at the timeline rate and never negative.
  RationalTime tick;
  std::string name;
  MarkerColor color = MarkerColor::teal;
  bool operator==(const Marker&) const = default;
};

// "auto", "16:9", "9:16", "1:1", "4:5", "21:9", in this order.
enum class CanvasAspect : uint8_t { Auto, Wide16x9, Tall9x16, Square1x1, Portrait4x5, Cinema21x9 };
std::string_view canvas_aspect_name(CanvasAspect aspect) noexcept;
std::optional<CanvasAspect> canvas_aspect_from_name(std::string_view name) noexcept;

struct CanvasSettings {
  CanvasAspect aspect = CanvasAspect::Auto;
  std::array<uint8_t, 3> background{0, 0, 0};
  bool operator==(const CanvasSettings&) const = default;
};

// Every existing track's transitions, in track order: the snapshot with which
// transition edits are undone.
using TrackTransitions = std::vector<std::pair<TrackId, std::vector<Transition>>>;

// The ids a timeline gives the next clip, track, marker and link group made on
// it, each past every id of its kind the timeline has held. They belong to the
// timeline and travel with its copies; a copy edited elsewhere (the
// assistant's sandbox) borrows from the original the ids of what it makes
// (Engine::lend_ids), so the same edits made on the original get them too.
struct NextIds {
  uint64_t clip = 1;
  uint64_t track = 1;
  uint64_t marker = 1;
  uint64_t link = 1;
  // Not part of what a timeline holds: two timelines with the same tracks,
  // clips and markers are equal wherever their counters stand.
  bool operator==(const NextIds&) const { return true; }
};

struct Timeline {
  Rational frame_rate;
  std::unordered_map<TrackId, Track> tracks;
  // Exactly the ids of `tracks`, Audio tracks first.
  std::vector<TrackId> order;
  std::unordered_map<ClipId, TrackId> clip_index;
  // Sorted by tick value, then id.
  std::vector<Marker> markers;
  CanvasSettings canvas;
  NextIds next_ids;

  // An empty timeline at the given rate (not checked).
  static Timeline new_(int32_t num, int32_t den);

  const Clip* clip(ClipId id) const;
  Clip* clip(ClipId id);
  const Track* track(TrackId id) const;
  Track* track(TrackId id);
  std::optional<TrackId> track_of_clip(ClipId id) const;
  // The track as what a user or the model reads names it: as its header
  // shows it (its name), a nameless one as the program names a track of its
  // kind at its place among them (V1, A2 ...), and a track not here by the
  // number of its id.
  std::string track_title(TrackId id) const;
  const Marker* marker(MarkerId id) const;
  // The marker at `tick`, or none: one flag shows at a time, so no edit puts
  // a second marker there.
  const Marker* marker_at(RationalTime tick) const;
  // The largest clip end at the timeline rate, 0 without clips.
  RationalTime duration() const;
  // Whether the clip's own media sound is heard (a linked partner on an Audio
  // track plays it instead).
  bool clip_plays_own_audio(ClipId id) const;

  // The id the next clip (track, marker, link group) made here gets. Putting
  // in something that holds it uses it up; an edit that fails before that
  // leaves it for the next one.
  ClipId next_clip_id() const { return ClipId{next_ids.clip}; }
  TrackId next_track_id() const { return TrackId{next_ids.track}; }
  MarkerId next_marker_id() const { return MarkerId{next_ids.marker}; }
  LinkId next_link_id() const { return LinkId{next_ids.link}; }
  // A link group given to clips already in place counts as used.
  void use_link_id(LinkId id);
  // Raises the counters past every id the timeline holds (a timeline read
  // from a file, or put together piece by piece).
  void reserve_held_ids();

  ProjectResult<ClipId> insert_clip(TrackId track, Clip clip);
  std::optional<Clip> remove_clip(ClipId id);
  TrackId insert_track(Track track, size_t index);
  TrackId push_track(Track track);
  std::optional<Track> remove_track(TrackId id);
  ProjectResult<TrackId> restore_track(Track track, size_t index);
  void normalize_order();
  ProjectResult<MarkerId> insert_marker(Marker marker);
  ProjectResult<void> update_marker(MarkerId id, RationalTime tick, std::string name, MarkerColor color);
  std::optional<Marker> remove_marker(MarkerId id);

  bool operator==(const Timeline&) const = default;
};

}  // namespace vantrel_models
