#pragma once
// A track of the timeline: its clips, the transitions between abutting clips,
// and the queries on them (clip at a tick, overlap, ordered view).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <vantrel_models/clip.hpp>
#include <vantrel_models/error.hpp>
#include <vantrel_models/ids.hpp>
#include <vantrel_models/track_kind.hpp>

namespace vantrel_models {

struct Transition {
  ClipId left;
  ClipId right;
  std::string transition_id;
  // Length in timeline ticks.
  int64_t duration = 0;
  bool operator==(const Transition&) const = default;
};

// The clips of one track keyed by id, in no defined order. Keeps an ordered
// index of clip ranges beside the map so placement queries need not walk every
// clip; mutable access to a clip marks the index stale and it is rebuilt on
// the next mutable query.
class ClipMap {
 public:
  using Map = std::unordered_map<ClipId, Clip>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  size_t size() const noexcept { return map_.size(); }
  bool empty() const noexcept { return map_.empty(); }
  bool contains(ClipId id) const { return map_.contains(id); }
  const Clip* find(ClipId id) const;
  Clip* find(ClipId id);
  const_iterator begin() const noexcept { return map_.begin(); }
  const_iterator end() const noexcept { return map_.end(); }
  iterator begin() noexcept { return map_.begin(); }
  iterator end() noexcept { return map_.end(); }

  // Stores the clip under its own id, replacing a clip with the same id.
  Clip& insert(Clip clip);
  std::optional<Clip> erase(ClipId id);
  // Gives a clip a new timeline range, keeping the ordered index current.
  // False when the id is not in the map.
  bool set_range(ClipId id, const TimeRange& range);
  void clear() noexcept { map_.clear(); }

  bool operator==(const ClipMap& o) const { return map_ == o.map_; }

 private:
  Map map_;
};

struct Track {
  TrackId id;
  TrackKind kind = TrackKind::Video;
  std::string name;
  bool enabled = true;
  bool muted = false;
  bool locked = false;
  bool duck_source = false;
  ClipMap clips;
  // In insertion order.
  std::vector<Transition> transitions;

  const Clip* clip(ClipId id) const { return clips.find(id); }
  Clip* clip(ClipId id) { return clips.find(id); }
  // The clips in no defined order.
  const ClipMap& clips_iter() const noexcept { return clips; }
  // The clips by start, then id.
  std::vector<const Clip*> sorted_clips() const;
  // The largest clip end, 0 without clips.
  int64_t end() const noexcept;
  // The clip covering t; RateMismatch when a clip is at another rate.
  ProjectResult<const Clip*> clip_at(const RationalTime& t) const;
  // Whether `range` overlaps a clip other than `ignore`.
  ProjectResult<bool> overlaps(const TimeRange& range, std::optional<ClipId> ignore = std::nullopt) const;
  // Both are clips of this track and left ends where right starts.
  bool clips_abut(ClipId left, ClipId right) const;
  const Transition* transition_from(ClipId left) const;
  // Drops transitions whose clips no longer abut; true when any was dropped.
  bool prune_transitions();

  bool operator==(const Track&) const = default;
};

// Whether a track of `kind` accepts `content`.
bool track_accepts(TrackKind kind, const ClipSource& content) noexcept;

}  // namespace vantrel_models
