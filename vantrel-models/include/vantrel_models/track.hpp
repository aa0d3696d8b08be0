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

// The clips of one track keyed by id, in no defined order.
//
// Beside the map it keeps an index of the clips' timeline ranges sorted by
// (start, id), so that the placement queries (Track::overlaps, clip_at,
// sorted_clips) cost O(log n) instead of a walk over every clip. Mutable
// access through find() or mutable iteration may change a clip's range, so
// such clips are set aside and checked directly until the next change through
// insert, erase or set_range brings the index up to date. Code that changes
// other fields only can use find_keeping_range(), which leaves the index as it
// is. Queries never modify the map, so a const ClipMap is safe to share.
class ClipMap {
 public:
  using Map = std::unordered_map<ClipId, Clip>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  ClipMap() = default;

  size_t size() const noexcept { return map_.size(); }
  bool empty() const noexcept { return map_.empty(); }
  bool contains(ClipId id) const { return map_.contains(id); }
  const Clip* find(ClipId id) const;
  Clip* find(ClipId id);
  // Mutable access for changes that leave `timeline` alone.
  Clip* find_keeping_range(ClipId id);
  const_iterator begin() const noexcept { return map_.begin(); }
  const_iterator end() const noexcept { return map_.end(); }
  iterator begin() noexcept;
  iterator end() noexcept;

  // Stores the clip under its own id, replacing a clip with the same id.
  Clip& insert(Clip clip);
  std::optional<Clip> erase(ClipId id);
  // Gives a clip a new timeline range. False when the id is not in the map.
  bool set_range(ClipId id, const TimeRange& range);
  // Moves every clip whose start value is at least `from` by `delta` ticks and
  // gives its start the rate `rate`. The caller has checked for overflow.
  void shift_from(int64_t from, int64_t delta, Rational rate);
  void clear() noexcept;

  bool operator==(const ClipMap& o) const { return map_ == o.map_; }

 private:
  friend struct Track;

  struct Entry {
    int64_t start;
    int64_t duration;
    ClipId id;
    Rational rate;
  };
  // A clip handed out for change, with the values its entry still holds.
  struct Loose {
    ClipId id;
    int64_t start;
    Rational rate;
  };

  void mark_loose(const Clip& clip);
  void settle();  // brings every loose entry up to date
  void rebuild();
  void add_entry(const Clip& clip);
  // False when the entry was missing and the index was rebuilt instead.
  bool remove_entry(ClipId id, int64_t start, Rational rate);
  void count_rate(Rational rate, int delta);
  void check_disjoint();
  bool is_loose(ClipId id) const noexcept;
  size_t upper_index(int64_t start) const noexcept;  // first entry with start > `start`

  // The queries behind Track.
  ProjectResult<bool> overlaps(const TimeRange& range, std::optional<ClipId> ignore) const;
  ProjectResult<const Clip*> clip_at(const RationalTime& t) const;
  std::optional<ProjectError> rate_mismatch(Rational rate, std::optional<ClipId> ignore) const;

  Map map_;
  std::vector<Entry> index_;
  std::vector<std::pair<Rational, size_t>> rates_;  // entries per start rate
  std::vector<Loose> loose_;
  bool all_loose_ = false;  // mutable iteration: the index says nothing
  bool disjoint_ = true;    // entries of positive length do not overlap
};

struct Track {
  TrackId id;
  TrackKind kind = TrackKind::Video;
  std::string name;
  bool enabled = true;
  bool muted = false;
  bool locked = false;
  bool duck_source = false;
  // The name was typed by the user (given with the track it names): kept as
  // it is when the tracks are numbered, whatever it reads like. A name not
  // of the program's form ("V2") is kept without it.
  bool named_by_user = false;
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
