/*
 * Edits and queries a timeline: tracks by id, their order, an index from clip to track, and
 * markers sorted by tick. A clip is looked up through the index and then its track, so methods
 * that add or remove clips or tracks update both. The order keeps Audio tracks in front, and the
 * next-id counters are raised past each id that is inserted. Inserts that can be refused check
 * first and change the timeline afterwards. One shared rule decides whether a clip is heard, fed
 * by a scan or by links gathered once.
 */
#include <vantrel_models/timeline.hpp>

#include <vantrel_models/own_audio.hpp>

#include <algorithm>
#include <cstdint>

namespace vantrel_models {

namespace {
// Indexed by the enumerator's value, and searched in the same order to turn a name back into one.
constexpr std::string_view kAspectNames[] = {"auto", "16:9", "9:16", "1:1", "4:5", "21:9"};

// Compares bare tick values, so both markers must be at the same rate; insert_marker rescales to
// the frame rate before it sorts. Equal ticks are ordered by id.
bool marker_less(const Marker& a, const Marker& b) {
  if (a.tick.value != b.tick.value) return a.tick.value < b.tick.value;
  return a.id < b.id;
}

// The counter past `id`; the largest id cannot be passed and leaves it there.
void pass(uint64_t& counter, uint64_t id) {
  // A counter at 5 becomes 8 for id 7 and stays 5 for id 3.
  if (id >= counter) counter = id == UINT64_MAX ? UINT64_MAX : id + 1;
}

void pass_clip(NextIds& next, const Clip& clip) {
  pass(next.clip, clip.id.value);
  if (clip.link) pass(next.link, clip.link->value);
}

void pass_track(NextIds& next, const Track& track) {
  pass(next.track, track.id.value);
  for (const auto& [id, clip] : track.clips) pass_clip(next, clip);
}
}  // namespace

std::string_view canvas_aspect_name(CanvasAspect aspect) noexcept {
  const auto i = static_cast<size_t>(aspect);
  return i < std::size(kAspectNames) ? kAspectNames[i] : kAspectNames[0];
}

std::optional<CanvasAspect> canvas_aspect_from_name(std::string_view name) noexcept {
  for (size_t i = 0; i < std::size(kAspectNames); ++i)
    if (kAspectNames[i] == name) return static_cast<CanvasAspect>(i);
  return std::nullopt;
}

Timeline Timeline::new_(int32_t num, int32_t den) {
  Timeline t;
  t.frame_rate = Rational{num, den};
  return t;
}

// Goes from index to track to clip, and returns nullptr if one of the steps finds nothing.
const Clip* Timeline::clip(ClipId id) const {
  auto it = clip_index.find(id);
  if (it == clip_index.end()) return nullptr;
  const Track* t = track(it->second);
  return t ? t->clip(id) : nullptr;
}

Clip* Timeline::clip(ClipId id) {
  auto it = clip_index.find(id);
  if (it == clip_index.end()) return nullptr;
  Track* t = track(it->second);
  return t ? t->clip(id) : nullptr;
}

const Track* Timeline::track(TrackId id) const {
  auto it = tracks.find(id);
  return it == tracks.end() ? nullptr : &it->second;
}

Track* Timeline::track(TrackId id) {
  auto it = tracks.find(id);
  return it == tracks.end() ? nullptr : &it->second;
}

// A name of only spaces and tabs counts as none. The title is then the track's place among its
// kind: with the order Audio, Video, Video, the last one is V2. An unknown track gives its id as
// digits.
std::string Timeline::track_title(TrackId id) const {
  const Track* t = track(id);
  if (!t) return std::to_string(id.value);
  if (t->name.find_first_not_of(" \t") != std::string::npos) return t->name;
  std::size_t place = 0;
  for (TrackId other : order) {
    const Track* o = track(other);
    if (o && o->kind == t->kind) ++place;
    if (other == id) break;
  }
  return lane_name(t->kind, place);
}

std::optional<TrackId> Timeline::track_of_clip(ClipId id) const {
  auto it = clip_index.find(id);
  if (it == clip_index.end()) return std::nullopt;
  return it->second;
}

const Marker* Timeline::marker(MarkerId id) const {
  for (const auto& m : markers)
    if (m.id == id) return &m;
  return nullptr;
}

const Marker* Timeline::marker_at(RationalTime tick) const {
  for (const auto& m : markers) {
    // Unequal rates are compared at the rate of the query, with rounding: a marker at 2 in 24/1 is
    // found by tick 3 in 30/1.
    if (m.tick.rate == tick.rate ? m.tick.value == tick.value : m.tick.rescale(tick.rate).value == tick.value) return &m;
  }
  return nullptr;
}

RationalTime Timeline::duration() const {
  int64_t longest = 0;
  for (const auto& [id, t] : tracks) longest = std::max(longest, t.end());
  return RationalTime{longest, frame_rate};
}

namespace {
// A clip of a Video track plays its own sound unless a clip of an Audio
// track shares its link (`heard(link)`); an Audio track's clip always does.
template <class Heard>
bool plays_own_audio(const Track& track, const Clip& clip, const Heard& heard) {
  if (track.kind == TrackKind::Audio) return true;
  if (track.kind != TrackKind::Video) return false;
  return !clip.link || !heard(*clip.link);
}
}  // namespace

// Answers for one clip by scanning the Audio tracks; OwnAudio suits many clips, as it collects the
// links once.
bool Timeline::clip_plays_own_audio(ClipId id) const {
  auto it = clip_index.find(id);
  if (it == clip_index.end()) return false;
  const Track* t = track(it->second);
  if (!t) return false;
  const Clip* c = t->clip(id);
  // The index knows the clip but its track does not hold it, so there is no link to read and the
  // kind alone decides.
  if (!c) return t->kind == TrackKind::Audio || t->kind == TrackKind::Video;
  return plays_own_audio(*t, *c, [this](LinkId link) {
    for (TrackId tid : order) {
      const Track* other = track(tid);
      if (!other || other->kind != TrackKind::Audio) continue;
      for (const auto& [cid, partner] : other->clips)
        if (partner.link == link) return true;
    }
    return false;
  });
}

// The links are copied out here, so a link changed in the timeline later is not seen by plays.
OwnAudio::OwnAudio(const Timeline& timeline) {
  for (TrackId tid : timeline.order) {
    const Track* t = timeline.track(tid);
    if (!t || t->kind != TrackKind::Audio) continue;
    for (const auto& [cid, clip] : t->clips)
      if (clip.link) heard_links_.insert(*clip.link);
  }
}

bool OwnAudio::plays(const Track& track, const Clip& clip) const {
  return plays_own_audio(track, clip, [this](LinkId link) { return heard_links_.contains(link); });
}

void Timeline::use_link_id(LinkId id) { pass(next_ids.link, id.value); }

// Raises the counters above the ids already held. The JSON reader fills tracks and markers without
// touching next_ids, so loaded ids are passed only by this call.
void Timeline::reserve_held_ids() {
  for (const auto& [id, track] : tracks) pass_track(next_ids, track);
  for (const Marker& m : markers) pass(next_ids.marker, m.id.value);
}

ProjectResult<ClipId> Timeline::insert_clip(TrackId track_id, Clip clip) {
  Track* t = track(track_id);
  if (!t) return project_error(ProjectError::UnknownTrack{track_id});
  if (!track_accepts(t->kind, clip.content)) return project_error(ProjectError::TrackKindMismatch{track_id, t->kind});
  auto overlap = t->overlaps(clip.timeline);
  if (!overlap) return project_error(overlap.error());
  if (*overlap) return project_error(ProjectError::ClipOverlap{track_id});
  const ClipId id = clip.id;
  pass_clip(next_ids, clip);
  t->clips.insert(std::move(clip));
  clip_index[id] = track_id;
  return id;
}

std::optional<Clip> Timeline::remove_clip(ClipId id) {
  auto it = clip_index.find(id);
  if (it == clip_index.end()) return std::nullopt;
  const TrackId tid = it->second;
  // The entry goes even if the track turns out to be missing, and the id counters are not lowered.
  clip_index.erase(it);
  Track* t = track(tid);
  if (!t) return std::nullopt;
  return t->clips.erase(id);
}

TrackId Timeline::insert_track(Track track, size_t index) {
  const TrackId id = track.id;
  // A track stored under the same id is replaced: its clips leave the index
  // and its id leaves the order, so the order never lists a track twice.
  if (auto old = tracks.find(id); old != tracks.end()) {
    for (const auto& [cid, c] : std::as_const(old->second.clips)) clip_index.erase(cid);
    std::erase(order, id);
  }
  // Runs after the old clips have left the index, so an id held by both the old and the new track
  // ends up listed.
  for (const auto& [cid, c] : std::as_const(track.clips)) clip_index[cid] = id;
  pass_track(next_ids, track);
  tracks.insert_or_assign(id, std::move(track));
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(index, order.size())), id);
  // Needs the track stored first, because it looks up the kind by id. An Audio track inserted at
  // index 2 after Audio, Video ends at index 1.
  normalize_order();
  return id;
}

TrackId Timeline::push_track(Track track) { return insert_track(std::move(track), order.size()); }

std::optional<Track> Timeline::remove_track(TrackId id) {
  auto node = tracks.extract(id);
  if (node.empty()) return std::nullopt;
  std::erase(order, id);
  for (const auto& [cid, c] : std::as_const(node.mapped().clips)) clip_index.erase(cid);
  return std::move(node.mapped());
}

// Unlike insert_track, this replaces nothing: a track or clip id already in use is refused before
// anything changes.
ProjectResult<TrackId> Timeline::restore_track(Track track, size_t index) {
  if (tracks.contains(track.id)) return project_error(ProjectError::InvalidTimeRange{});
  for (const auto& [cid, c] : std::as_const(track.clips))
    if (clip_index.contains(cid)) return project_error(ProjectError::InvalidTimeRange{});
  const TrackId id = track.id;
  pass_track(next_ids, track);
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(index, order.size())), id);
  auto [it, inserted] = tracks.emplace(id, std::move(track));
  normalize_order();
  // Reads the clips from the stored track, since the parameter has been moved from.
  for (const auto& [cid, c] : std::as_const(it->second.clips)) clip_index[cid] = id;
  return id;
}

// Moves Audio tracks to the front and keeps the sequence within both groups: V1, A1, V2, A2
// becomes A1, A2, V1, V2. An id without a track is grouped with the rest.
void Timeline::normalize_order() {
  std::stable_partition(order.begin(), order.end(), [this](TrackId id) {
    const Track* t = track(id);
    return t && t->kind == TrackKind::Audio;
  });
}

ProjectResult<MarkerId> Timeline::insert_marker(Marker marker) {
  if (marker.tick.value < 0 || !marker.tick.rate.positive()) return project_error(ProjectError::InvalidTimeRange{});
  // The parameter hides the method of the same name, hence this->.
  if (this->marker(marker.id)) return project_error(ProjectError::InvalidTimeRange{});
  // A non-negative value only grows by the rate ratio, which fits 32 bits; a
  // result beyond 64 bits saturates.
  marker.tick = marker.tick.rescale(frame_rate);
  auto pos = std::upper_bound(markers.begin(), markers.end(), marker,
                              [](const Marker& a, const Marker& b) { return marker_less(a, b); });
  const MarkerId id = marker.id;
  pass(next_ids.marker, id.value);
  markers.insert(pos, std::move(marker));
  return id;
}

ProjectResult<void> Timeline::update_marker(MarkerId id, RationalTime tick, std::string name, MarkerColor color) {
  auto it = std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == id; });
  if (it == markers.end()) return project_error(ProjectError::UnknownMarker{id});
  // The old marker is taken out first, or insert_marker would refuse its id as a duplicate.
  Marker old = std::move(*it);
  markers.erase(it);
  auto r = insert_marker(Marker{id, tick, std::move(name), color});
  if (!r) {
    // Put the old marker back directly: it was valid where it stood, even if
    // the timeline rate itself would now refuse it.
    auto pos = std::upper_bound(markers.begin(), markers.end(), old, marker_less);
    markers.insert(pos, std::move(old));
    return project_error(r.error());
  }
  return {};
}

std::optional<Marker> Timeline::remove_marker(MarkerId id) {
  auto it = std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == id; });
  if (it == markers.end()) return std::nullopt;
  Marker m = std::move(*it);
  markers.erase(it);
  return m;
}

}  // namespace vantrel_models
