/*
 * Turns timelines, tracks, transitions, markers, canvas settings and media sources into JSON and
 * back. Writers emit fields in a fixed order, list map entries as pairs sorted by id, and leave
 * out some fields at their default. Readers get a key's position and pick the field by it; those
 * for tracks, canvas, timelines and media fill a local object and assign it at the end, so a
 * failed read leaves the target as it was. The timeline reader fills the containers directly,
 * without the checks of the editing methods.
 */
#include "vantrel_models/timeline_json.hpp"

#include <algorithm>

#include "vantrel_models/clip_json.hpp"
#include "vantrel_models/schema_json.hpp"
#include "vantrel_models/time_json.hpp"

namespace vantrel_models {

using persist::ReadError;
using persist::RecordDesc;
using persist::Value;
using persist::Writer;

namespace {

// The position equals the enumerator's value for writing and reading, so the order must follow
// MarkerColor.
constexpr std::string_view kColorNames[] = {"teal", "blue", "purple", "pink", "red", "orange", "yellow", "green"};
// Holds the same names in the same order as the table behind canvas_aspect_name; the two must
// change together.
constexpr std::string_view kAspectNames[] = {"auto", "16:9", "9:16", "1:1", "4:5", "21:9"};

constexpr std::string_view kTransitionKeys[] = {"left", "right", "transition_id", "duration"};
const RecordDesc kTransition{"Transition", kTransitionKeys, 0b1111};
constexpr std::string_view kTrackKeys[] = {"id",          "kind",  "name",        "enabled",      "muted",
                                           "locked",      "duck_source", "clips", "transitions", "named_by_user"};
// From the lowest bit, the mask covers id, kind, name, enabled, muted and clips. The bits of
// locked and duck_source are clear although the writer always emits them, as are those of the two
// keys it may omit.
const RecordDesc kTrack{"Track", kTrackKeys, 0b010011111};
constexpr std::string_view kMarkerKeys[] = {"id", "tick", "name", "color"};
const RecordDesc kMarker{"Marker", kMarkerKeys, 0b1111};
constexpr std::string_view kCanvasKeys[] = {"aspect", "background"};
// No bit is set, which matches a writer that can leave out both keys.
const RecordDesc kCanvas{"CanvasSettings", kCanvasKeys, 0};
constexpr std::string_view kTimelineKeys[] = {"frame_rate", "tracks", "order", "clip_index", "markers", "canvas"};
// The four set bits cover frame_rate through clip_index; markers and canvas, which the writer may
// omit, are clear.
const RecordDesc kTimeline{"Timeline", kTimelineKeys, 0b001111};
constexpr std::string_view kMediaKeys[] = {"id",       "path",      "width",        "height",
                                           "frame_rate", "duration", "has_audio", "is_image",
                                           "sound_tracks", "sound_track", "sound_track_title"};
// Covers the first seven keys, id through has_audio; is_image and the sound track keys, which may
// be omitted, are clear.
const RecordDesc kMedia{"MediaSource", kMediaKeys, 0b01111111};

// Map entries sorted by id: the written order never depends on hashing.
template <class Map>
auto by_key(const Map& m) {
  using Entry = std::remove_reference_t<decltype(*m.begin())>;
  // Points into the map instead of copying its entries, so the map must stay unchanged while the
  // result is in use.
  std::vector<const Entry*> out;
  out.reserve(m.size());
  for (const auto& e : m) out.push_back(&e);
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->first.value < b->first.value; });
  return out;
}

}  // namespace

void write_json(Writer& w, const Transition& t) {
  w.begin_object();
  w.key("left");
  write_json(w, t.left);
  w.key("right");
  write_json(w, t.right);
  w.key("transition_id");
  w.string(t.transition_id);
  w.key("duration");
  w.sint(t.duration);
  w.end_object();
}

// Assigns to out field by field, unlike the Track reader, which works on a local object.
void read_json(const Value& v, Transition& out) {
  persist::read_record(v, kTransition, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, out.left); break;
      case 1: read_json(f, out.right); break;
      case 2: out.transition_id = persist::read_string(f); break;
      default: out.duration = persist::read_i64(f); break;
    }
  });
}

void write_json(Writer& w, const Track& t) {
  w.begin_object();
  w.key("id");
  write_json(w, t.id);
  w.key("kind");
  write_json(w, t.kind);
  w.key("name");
  w.string(t.name);
  w.key("enabled");
  w.boolean(t.enabled);
  w.key("muted");
  w.boolean(t.muted);
  w.key("locked");
  w.boolean(t.locked);
  w.key("duck_source");
  w.boolean(t.duck_source);
  w.key("clips");
  w.begin_array();
  // Clips with ids 9 and 4 are written 4 first, each as a two-element array of id and clip.
  for (const auto* e : by_key(t.clips)) {
    w.begin_array();
    write_json(w, e->first);
    write_json(w, e->second);
    w.end_array();
  }
  w.end_array();
  if (!t.transitions.empty()) {
    w.key("transitions");
    w.begin_array();
    for (const auto& tr : t.transitions) write_json(w, tr);
    w.end_array();
  }
  // Written only when set: a file without it reads as before.
  if (t.named_by_user) {
    w.key("named_by_user");
    w.boolean(true);
  }
  w.end_object();
}

void read_json(const Value& v, Track& out) {
  // Keys absent from the input keep the values of this fresh Track.
  Track t;
  persist::read_record(v, kTrack, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, t.id); break;
      case 1: read_json(f, t.kind); break;
      case 2: t.name = persist::read_string(f); break;
      case 3: t.enabled = persist::read_bool(f); break;
      case 4: t.muted = persist::read_bool(f); break;
      case 5: t.locked = persist::read_bool(f); break;
      case 6: t.duck_source = persist::read_bool(f); break;
      case 7:
        t.clips.clear();
        persist::read_keyed_records<ClipId, Clip>(
            f, "clip", "clip", [](const Value& j, auto& out) { read_json(j, out); },
            [&](Clip c) { t.clips.insert(std::move(c)); });
        break;
      case 8: {
        auto items = persist::read_seq(f);
        // Sized up front so that each record is read in place.
        t.transitions.resize(items.size());
        for (size_t k = 0; k < items.size(); ++k) read_json(items[k], t.transitions[k]);
        break;
      }
      default: t.named_by_user = persist::read_bool(f); break;
    }
  });
  out = std::move(t);
}

// The value must be a declared colour, as it indexes the table without a check.
void write_json(Writer& w, MarkerColor c) { w.string(kColorNames[static_cast<size_t>(c)]); }
void read_json(const Value& v, MarkerColor& out) {
  out = static_cast<MarkerColor>(persist::read_unit_enum(v, kColorNames));
}
void write_json(Writer& w, CanvasAspect a) { w.string(kAspectNames[static_cast<size_t>(a)]); }
void read_json(const Value& v, CanvasAspect& out) {
  out = static_cast<CanvasAspect>(persist::read_unit_enum(v, kAspectNames));
}

void write_json(Writer& w, const Marker& m) {
  w.begin_object();
  w.key("id");
  write_json(w, m.id);
  w.key("tick");
  write_json(w, m.tick);
  w.key("name");
  w.string(m.name);
  w.key("color");
  write_json(w, m.color);
  w.end_object();
}

// The tick keeps the rate it was written with; rescaling to the frame rate belongs to
// insert_marker.
void read_json(const Value& v, Marker& out) {
  persist::read_record(v, kMarker, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, out.id); break;
      case 1: read_json(f, out.tick); break;
      case 2: out.name = persist::read_string(f); break;
      default: read_json(f, out.color); break;
    }
  });
}

// Must agree with the two conditions in the writer below: a canvas that is default here would come
// out there as an empty record.
bool canvas_is_default(const CanvasSettings& c) {
  return c.aspect == CanvasAspect::Auto && c.background == std::array<uint8_t, 3>{0, 0, 0};
}

// An Auto aspect with the background 255, 0, 0 gives {"background":[255,0,0]}.
void write_json(Writer& w, const CanvasSettings& c) {
  w.begin_object();
  if (c.aspect != CanvasAspect::Auto) {
    w.key("aspect");
    write_json(w, c.aspect);
  }
  if (c.background != std::array<uint8_t, 3>{0, 0, 0}) {
    w.key("background");
    w.begin_array();
    for (uint8_t x : c.background) w.uint(x);
    w.end_array();
  }
  w.end_object();
}

void read_json(const Value& v, CanvasSettings& out) {
  CanvasSettings c;
  persist::read_record(v, kCanvas, [&](int i, const Value& f) {
    if (i == 0) read_json(f, c.aspect);
    else c.background = persist::read_rgb(f);
  });
  out = c;
}

void write_json(Writer& w, const Timeline& t) {
  w.begin_object();
  w.key("frame_rate");
  write_json(w, t.frame_rate);
  w.key("tracks");
  w.begin_array();
  for (const auto* e : by_key(t.tracks)) {
    w.begin_array();
    write_json(w, e->first);
    write_json(w, e->second);
    w.end_array();
  }
  w.end_array();
  w.key("order");
  w.begin_array();
  // The sequence carries meaning here, so the ids are not sorted as the map entries are.
  for (TrackId id : t.order) write_json(w, id);
  w.end_array();
  w.key("clip_index");
  w.begin_array();
  // The reader takes this index from the input and does not rebuild it from the tracks, so it has
  // to be written in full.
  for (const auto* e : by_key(t.clip_index)) {
    w.begin_array();
    write_json(w, e->first);
    write_json(w, e->second);
    w.end_array();
  }
  w.end_array();
  if (!t.markers.empty()) {
    w.key("markers");
    w.begin_array();
    for (const auto& m : t.markers) write_json(w, m);
    w.end_array();
  }
  if (!canvas_is_default(t.canvas)) {
    w.key("canvas");
    write_json(w, t.canvas);
  }
  w.end_object();
}

void read_json(const Value& v, Timeline& out) {
  // Starts with fresh id counters, which are not part of the JSON; reserve_held_ids raises them
  // past the ids that were read.
  Timeline t;
  persist::read_record(v, kTimeline, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, t.frame_rate); break;
      case 1:
        // A track is stored under the id in its own record, and a repeated id replaces the earlier
        // track.
        t.tracks.clear();
        persist::read_keyed_records<TrackId, Track>(
            f, "track", "track", [](const Value& j, auto& out) { read_json(j, out); },
            [&](Track track) { t.tracks.insert_or_assign(track.id, std::move(track)); });
        break;
      case 2: {
        auto items = persist::read_seq(f);
        t.order.resize(items.size());
        for (size_t k = 0; k < items.size(); ++k) read_json(items[k], t.order[k]);
        break;
      }
      case 3:
        t.clip_index.clear();
        persist::read_pairs(f, [&](const Value& key, const Value& value) {
          ClipId clip;
          TrackId track;
          read_json(key, clip);
          read_json(value, track);
          // A clip listed twice keeps the last track given.
          t.clip_index.insert_or_assign(clip, track);
        });
        break;
      case 4: {
        auto items = persist::read_seq(f);
        // Markers keep the sequence of the input. The writer emits them as stored, so the sorting
        // done by insert_marker survives a round trip.
        t.markers.resize(items.size());
        for (size_t k = 0; k < items.size(); ++k) read_json(items[k], t.markers[k]);
        break;
      }
      default: read_json(f, t.canvas); break;
    }
  });
  out = std::move(t);
}

void write_json(Writer& w, const MediaSource& m) {
  const std::string path = m.path.string();
  // Checked before the object is opened, so a refused path leaves no half-written record in the
  // writer.
  if (!persist::is_valid_utf8(path)) throw persist::WriteError("path contains invalid UTF-8 characters");
  w.begin_object();
  w.key("id");
  write_json(w, m.id);
  w.key("path");
  w.string(path);
  w.key("width");
  w.uint(m.width);
  w.key("height");
  w.uint(m.height);
  w.key("frame_rate");
  write_json(w, m.frame_rate);
  w.key("duration");
  write_json(w, m.duration);
  w.key("has_audio");
  w.boolean(m.has_audio);
  if (m.is_image) {
    w.key("is_image");
    w.boolean(true);
  }
  // These three keys go together. With one sound track or none they are all left out, and reading
  // then keeps the values of a fresh MediaSource.
  if (m.sound_tracks > 1) {
    w.key("sound_tracks");
    w.uint(m.sound_tracks);
    w.key("sound_track");
    w.uint(m.sound_track);
    w.key("sound_track_title");
    w.string(m.sound_track_title);
  }
  w.end_object();
}

void read_json(const Value& v, MediaSource& out) {
  MediaSource m;
  persist::read_record(v, kMedia, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, m.id); break;
      case 1: m.path = std::filesystem::path(persist::read_string(f)); break;
      case 2: m.width = persist::read_u32(f); break;
      case 3: m.height = persist::read_u32(f); break;
      case 4: read_json(f, m.frame_rate); break;
      case 5: read_json(f, m.duration); break;
      case 6: m.has_audio = persist::read_bool(f); break;
      case 7: m.is_image = persist::read_bool(f); break;
      case 8: m.sound_tracks = persist::read_u32(f); break;
      case 9: m.sound_track = persist::read_u32(f); break;
      default: m.sound_track_title = persist::read_string(f); break;
    }
  });
  out = std::move(m);
}

}  // namespace vantrel_models
