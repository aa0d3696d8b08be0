#pragma once
// Typed 64-bit ids and the six process-wide counters they can be drawn from.
// Each counter starts at 1 and is advanced by atomic fetch-and-add; a loaded
// project raises each counter past its largest stored id with advance_past
// (an atomic fetch-max), so an id already in use is never handed out again.
// The edits of a project take clip, track, marker and link ids from its
// timeline's own counters instead (Timeline::next_ids), so that a copy of the
// project gives what it makes the same ids as the original; media and project
// ids come from the process-wide counters.

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel_models {

namespace detail {
// Counter storage, one per id kind: 0 clip, 1 track, 2 media, 3 marker,
// 4 link, 5 project.
uint64_t counter_next(int which) noexcept;
void counter_advance_past(int which, uint64_t id) noexcept;
}  // namespace detail

template <class Tag>
struct TypedId {
  uint64_t value = 0;

  // Draws the next id of this kind (thread-safe).
  static TypedId next() noexcept { return TypedId{detail::counter_next(Tag::counter)}; }
  // Makes every later next() return an id greater than `id` (thread-safe);
  // a counter already past it is left alone.
  static void advance_past(TypedId id) noexcept { detail::counter_advance_past(Tag::counter, id.value); }

  // "ClipId#12": the form used inside error texts.
  std::string display() const { return std::string(Tag::name) + "#" + std::to_string(value); }

  friend auto operator<=>(const TypedId&, const TypedId&) = default;
};

struct ClipIdTag { static constexpr int counter = 0; static constexpr const char* name = "ClipId"; };
struct TrackIdTag { static constexpr int counter = 1; static constexpr const char* name = "TrackId"; };
struct MediaIdTag { static constexpr int counter = 2; static constexpr const char* name = "MediaId"; };
struct MarkerIdTag { static constexpr int counter = 3; static constexpr const char* name = "MarkerId"; };
struct LinkIdTag { static constexpr int counter = 4; static constexpr const char* name = "LinkId"; };

using ClipId = TypedId<ClipIdTag>;
using TrackId = TypedId<TrackIdTag>;
using MediaId = TypedId<MediaIdTag>;
using MarkerId = TypedId<MarkerIdTag>;
using LinkId = TypedId<LinkIdTag>;

// The project id is a bare 64-bit number with its own counter.
uint64_t next_project_id() noexcept;
void advance_project_id_past(uint64_t id) noexcept;

}  // namespace vantrel_models

template <class Tag>
struct std::hash<vantrel_models::TypedId<Tag>> {
  size_t operator()(const vantrel_models::TypedId<Tag>& id) const noexcept {
    return std::hash<uint64_t>{}(id.value);
  }
};
