// Saving and loading whole projects, and the checks that keep a loaded project
// one the edit operations can safely work on.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "vantrel_models/persist.hpp"
#include "vantrel_models/project_json.hpp"

namespace vantrel_models::persist {

namespace {

vantrel_common::Err<ProjectError> invalid_file(std::string message) {
  return vantrel_common::Err<ProjectError>{ProjectError::InvalidProjectFile{std::move(message)}};
}

// Two overloads, so that param_finite can call finite on a scalar or a Vec2 keyframe value without
// knowing which it holds.
bool finite(float f) { return std::isfinite(f); }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A constant is judged by its one value, a keyframed parameter by each of its keyframes. An empty
// keyframe list passes here; refusing it is the work of param_has_keyframes.
template <class T>
bool param_finite(const Param<T>& p) {
  if (const T* c = p.constant_value()) return finite(*c);
  for (const auto& k : *p.keyframes()) {
    if (!finite(k.v)) return false;
    // Control points count only for a bezier easing. With another kind, what they hold does not
    // make the parameter fail.
    if (k.e.kind == EasingKind::bezier && !std::all_of(k.e.points.begin(), k.e.points.end(), [](float x) {
          return std::isfinite(x);
        })) {
      return false;
    }
  }
  return true;
}

// False only for a keyframed parameter whose list is empty. The constant case must be tested
// first, because a constant has no keyframe list to dereference.
template <class T>
bool param_has_keyframes(const Param<T>& p) {
  return p.is_constant() || !p.keyframes()->empty();
}

// Tests the same text and shape fields that check_generator_values tests when a clip is added, so
// a field added to one belongs in the other. Stroke, background and shadow are optional and looked
// at only when present; other generators pass.
bool generator_finite(const Generator& g) {
  if (const auto* t = g.get_if<Generator::Text>()) {
    const TextStyle& s = t->style;
    if (!finite(s.size) || !finite(s.letter_spacing) || !finite(s.line_spacing)) return false;
    if (s.stroke && !finite(s.stroke->width)) return false;
    if (s.background && !finite(s.background->radius)) return false;
    if (s.shadow && (!finite(s.shadow->blur) || !finite(s.shadow->distance))) return false;
  }
  if (const auto* s = g.get_if<Generator::Shape>()) {
    if (!finite(s->width) || !finite(s->height)) return false;
  }
  return true;
}

// A whole's ramp, and the ramp a grown one maps through.
bool origin_finite(const RetimeOrigin& o) {
  return param_finite(o.speed_curve) && (!o.ramp_map || param_finite(o.ramp_map->speed_curve));
}
bool origin_has_keyframes(const RetimeOrigin& o) {
  return param_has_keyframes(o.speed_curve) && (!o.ramp_map || param_has_keyframes(o.ramp_map->speed_curve));
}
// A time range carries a rate on its start and another on its duration, so both are tested, for
// the whole and for the ramp map when there is one.
bool origin_rates_positive(const RetimeOrigin& o) {
  const auto range = [](const TimeRange& r) { return r.start.rate.positive() && r.duration.rate.positive(); };
  return range(o.source) && (!o.ramp_map || range(o.ramp_map->source));
}

// Shared by save (through find_non_finite) and load (through check_project). A float field added
// to a clip has to be tested here too, or a NaN in it gets past both.
bool clip_finite(const Clip& c) {
  const AnimatedTransform& t = c.transform;
  if (!param_finite(t.position) || !param_finite(t.anchor_point) || !param_finite(t.scale) ||
      !param_finite(t.rotation) || !param_finite(t.opacity)) {
    return false;
  }
  if (!param_finite(c.speed_curve) || !param_finite(c.volume)) return false;
  // The ramp of the whole a part was cut from plays the part's sound and frames.
  if (c.origin && !origin_finite(*c.origin)) return false;
  // The retime a clip comes back to plays it once it is given back.
  if (const auto& l = c.left_retime) {
    if (!param_finite(l->speed_curve) || (l->origin && !origin_finite(*l->origin))) return false;
  }
  if (!finite(c.crop.x) || !finite(c.crop.y) || !finite(c.crop.w) || !finite(c.crop.h)) return false;
  for (const auto& e : c.effects) {
    for (const auto& [id, p] : e.params) {
      if (!param_finite(p)) return false;
    }
  }
  // Reached by clips of either content: a media clip has no generator and passes with the return
  // below.
  if (const auto* g = c.content.generated()) return generator_finite(g->generator);
  return true;
}

// Visits the same parameters as clip_finite, including the origin, the left retime and the
// effects. A parameter added to one walk needs adding to the other.
bool clip_has_keyframes(const Clip& c) {
  const AnimatedTransform& t = c.transform;
  if (!param_has_keyframes(t.position) || !param_has_keyframes(t.anchor_point) ||
      !param_has_keyframes(t.scale) || !param_has_keyframes(t.rotation) || !param_has_keyframes(t.opacity) ||
      !param_has_keyframes(c.speed_curve) || !param_has_keyframes(c.volume) ||
      (c.origin && !origin_has_keyframes(*c.origin))) {
    return false;
  }
  if (const auto& l = c.left_retime) {
    if (!param_has_keyframes(l->speed_curve) || (l->origin && !origin_has_keyframes(*l->origin))) {
      return false;
    }
  }
  for (const auto& e : c.effects) {
    for (const auto& [id, p] : e.params) {
      if (!param_has_keyframes(p)) return false;
    }
  }
  return true;
}

// Rates end up as divisors when ticks are converted, so a zero part must not get in. The clip's
// own speed is not tested here: check_project does that, with its own message.
bool clip_rates_positive(const Clip& c) {
  if (!c.timeline.start.rate.positive() || !c.timeline.duration.rate.positive()) return false;
  if (const auto* m = c.content.media()) {
    if (!m->source.start.rate.positive() || !m->source.duration.rate.positive()) return false;
  }
  if (c.origin && !origin_rates_positive(*c.origin)) return false;
  if (const auto& l = c.left_retime) {
    // The left retime's speed and length are tested with its rates: a speed of 0/1 or 1/0, or a
    // length of 0, is refused.
    if (!l->source.start.rate.positive() || !l->source.duration.rate.positive() || l->speed.num < 1 ||
        l->speed.den < 1 || l->length < 1) {
      return false;
    }
    if (l->origin && !origin_rates_positive(*l->origin)) return false;
  }
  return true;
}

// Walking the ids in sorted order makes the first fault found, and so the message shown, the same
// for the same project whatever order the map iterates in.
template <class Map>
auto sorted_keys(const Map& m) {
  std::vector<typename Map::key_type> keys;
  keys.reserve(m.size());
  for (const auto& e : m) keys.push_back(e.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The pointers lead into the track's own map, so they hold only while the track is alive and its
// clips are not changed.
std::vector<const Clip*> clips_by_id(const Track& t) {
  std::vector<const Clip*> clips;
  clips.reserve(t.clips.size());
  for (const auto& [id, c] : t.clips) clips.push_back(&c);
  std::sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->id < b->id; });
  return clips;
}

// Begins with a space because it is appended to a subject, as in "media 4" or "marker 2".
const std::string kNotPositive = " has a rate with a part that is not positive";

// What is wrong with a file is shown to the user when it does not open: an
// id is named by its number, as the program names it everywhere the user
// reads, not in the spelling of the log.
template <class Id>
std::string number(Id id) {
  return std::to_string(id.value);
}

}  // namespace

// An empty string means that no bad number was found. Tracks are taken by id, not in display
// order: with bad clips 7 on track 1 and 3 on track 2, clip 7 is the one named.
std::string find_non_finite(const Project& project) {
  for (TrackId tid : sorted_keys(project.timeline.tracks)) {
    for (const Clip* c : clips_by_id(project.timeline.tracks.at(tid))) {
      if (!clip_finite(*c)) return "clip " + number(c->id) + " holds a number that is not finite";
    }
  }
  return {};
}

// Returns the first fault as text for the user, or an empty string when the project holds
// together. The tests build on each other: the track order is settled before the clips, and the
// final count of the clip index relies on each clip having been looked up in it.
std::string check_project(const Project& project) {
  const Timeline& tl = project.timeline;
  // A track as its header shows it, or by its number when there is none.
  const auto title = [&tl](TrackId id) { return tl.track_title(id); };
  if (!tl.frame_rate.positive()) return "the timeline frame rate has a part that is not positive";

  for (MediaId id : sorted_keys(project.media)) {
    const MediaSource& m = project.media.at(id);
    if (!m.frame_rate.positive() || !m.duration.rate.positive()) return "media " + number(id) + kNotPositive;
  }

  // The track order lists every track exactly once and nothing else.
  std::unordered_set<TrackId> listed;
  // Existence is tested before repetition, so an unknown id is named by its number and title is
  // asked about a real track. An order of 1, 2, 1 fails at the second 1.
  for (TrackId id : tl.order) {
    if (!tl.tracks.contains(id)) return "the track order names track " + number(id) + ", which is not a track";
    if (!listed.insert(id).second) return "the track order names track " + title(id) + " twice";
  }
  // The loop above proved that the order holds nothing foreign or repeated; this one finds the
  // tracks it misses.
  for (TrackId id : sorted_keys(tl.tracks)) {
    if (!listed.contains(id)) return "the track order leaves out track " + title(id);
  }

  size_t clip_count = 0;
  for (TrackId tid : sorted_keys(tl.tracks)) {
    const Track& track = tl.tracks.at(tid);
    auto clips = clips_by_id(track);
    clip_count += clips.size();
    for (const Clip* c : clips) {
      // The index must lead back to the very track that holds the clip, since edits find a clip's
      // track through it.
      auto it = tl.clip_index.find(c->id);
      if (it == tl.clip_index.end()) return "the clip index leaves out clip " + number(c->id);
      if (it->second != tid) {
        return "the clip index puts clip " + number(c->id) + " on track " + title(it->second) + ", but it is on track " +
               title(tid);
      }
      if (!track_accepts(track.kind, c->content)) {
        return "clip " + number(c->id) + " does not suit track " + title(tid) + " (" +
               std::string(track_kind_name(track.kind)) + ")";
      }
      if (!clip_rates_positive(*c)) return "clip " + number(c->id) + kNotPositive;
      if (!c->speed.positive()) return "clip " + number(c->id) + " has a speed with a part that is not positive";
      if (!clip_has_keyframes(*c)) return "clip " + number(c->id) + " has a keyframed value without keyframes";
      if (!clip_finite(*c)) return "clip " + number(c->id) + " holds a number that is not finite";
    }
    // No two clips of a track overlap: ordered by start, each ends before the
    // next begins.
    std::vector<const Clip*> by_start = clips;
    // Equal starts fall back to the id, which keeps the sort, and the pair named below, the same
    // from run to run.
    std::sort(by_start.begin(), by_start.end(), [](const Clip* a, const Clip* b) {
      return a->timeline.start.value != b->timeline.start.value ? a->timeline.start.value < b->timeline.start.value
                                                                : a->id < b->id;
    });
    // Comparing neighbours is enough: if any two clips overlap, some adjacent pair in this order
    // does too. The end is exclusive, so a clip over ticks 0 to 10 may be followed by one starting
    // at 10, but not at 9.
    for (size_t i = 1; i < by_start.size(); ++i) {
      if (by_start[i - 1]->timeline.end_value() > by_start[i]->timeline.start.value) {
        return "clips " + number(by_start[i - 1]->id) + " and " + number(by_start[i]->id) + " overlap on track " +
               title(tid);
      }
    }
  }
  // Each clip was found in the index above, so a differing size means entries that no clip stands
  // behind. With three clips and four entries, the loop looks for the extra one and names it.
  if (tl.clip_index.size() != clip_count) {
    for (ClipId id : sorted_keys(tl.clip_index)) {
      auto tr = tl.tracks.find(tl.clip_index.at(id));
      if (tr == tl.tracks.end() || !tr->second.clips.contains(id)) {
        return "the clip index names clip " + number(id) + ", which is not on track " + title(tl.clip_index.at(id));
      }
    }
  }
  for (const Marker& m : tl.markers) {
    if (!m.tick.rate.positive()) return "marker " + number(m.id) + kNotPositive;
  }
  return {};
}

// The counters belong to the id types, not to a project, so ids handed out after a load do not
// repeat those in the file. project_from_text does not call this; load_project does, once the
// project is accepted.
void advance_id_counters(const Project& project) {
  advance_project_id_past(project.id);
  for (const auto& [id, m] : project.media) MediaId::advance_past(id);
  for (const auto& [tid, track] : project.timeline.tracks) {
    TrackId::advance_past(tid);
    for (const auto& [cid, clip] : track.clips) {
      ClipId::advance_past(cid);
      if (clip.link) LinkId::advance_past(*clip.link);
    }
  }
  for (const auto& [cid, tid] : project.timeline.clip_index) ClipId::advance_past(cid);
  for (const Marker& m : project.timeline.markers) MarkerId::advance_past(m.id);
}

// Leaves out the final line feed, which write_file_atomically adds. The caller must be ready for a
// WriteError. Two media and ten clips reserve 4096 + 1024 + 40960 = 46080 bytes.
std::string project_to_text(const Project& project) {
  Writer w;
  // Room for the usual size of a clip's text, so the buffer is rarely copied
  // while it grows; pages never written are never touched.
  w.reserve(4096 + project.media.size() * 512 + project.timeline.clip_index.size() * 4096);
  write_json(w, project);
  return w.take();
}

// The whole text is made before the disk is touched, so a project that cannot be written leaves
// the existing file as it was. The guard is passed through and gets its new stamp only when the
// replacement succeeds.
vantrel_common::Result<void, IoError> save_project(const Project& project, const std::filesystem::path& path,
                                                   ReplaceGuard* guard, SaveTarget whose) {
  using vantrel_common::Err;
  // A number that is not finite would be written as null, which no reader
  // accepts: the save would look fine and the file would never open again.
  if (std::string bad = find_non_finite(project); !bad.empty()) return Err{IoError{{}, bad}};
  std::string text;
  try {
    text = project_to_text(project);
  } catch (const WriteError& e) {
    // No system call failed, so the error code stays empty and the message alone carries the
    // reason, as for a number that is not finite.
    return Err{IoError{{}, e.what()}};
  }
  return write_file_atomically(path, text, nullptr, guard, whose);
}

// Each step relies on the one before: valid UTF-8, then JSON, then the older layout brought to the
// current one, then the schema, and last the project itself. A failure at any step gives an error
// and no partly read project.
ProjectResult<Project> project_from_text(std::string text) {
  if (!is_valid_utf8(text)) return invalid_file("stream did not contain valid UTF-8");
  auto doc = parse_project_text(std::move(text));
  if (!doc) return vantrel_common::Err<ProjectError>{std::move(doc).error()};
  // Must come before read_schema: an older file keeps its version beside "project", and this moves
  // it into the project object, where the schema is looked for.
  normalize_legacy_layout(*doc);
  auto schema = read_schema(*doc);
  if (!schema) return vantrel_common::Err<ProjectError>{std::move(schema).error()};
  // check_schema compares the kind literally, so a schema that gave only a version would be
  // refused without this.
  if (schema->kind.empty()) schema->kind = "vantrel.project";
  // Tested before the body is read, so a version 3 file is reported as unsupported rather than as
  // some field that failed to read.
  if (auto ok = check_schema(*schema); !ok) return vantrel_common::Err<ProjectError>{std::move(ok).error()};
  // Version 1 has the layout of version 2: migrating it changes nothing.
  Project project;
  try {
    read_json(doc->root, project);
  } catch (const ReadError& e) {
    return invalid_file(e.what());
  }
  // Stores the schema as checked, with the kind filled in above. A version 1 file still says 1
  // here.
  project.schema = std::move(*schema);
  if (std::string broken = check_project(project); !broken.empty()) return invalid_file(std::move(broken));
  project.timeline.reserve_held_ids();
  return project;
}

// The stamp is filled as soon as the text has been read, so it may be set even when the text then
// proves not to be a valid project. Success is told by the result, not by the stamp.
ProjectResult<Project> load_project(const std::filesystem::path& path, FileStamp* stamp) {
  auto text = read_project_text(path, stamp);
  if (!text) return vantrel_common::Err<ProjectError>{std::move(text).error()};
  auto project = project_from_text(std::move(*text));
  // Runs only for an accepted project, so the ids of a refused file do not move the counters here.
  if (project) advance_id_counters(*project);
  return project;
}

}  // namespace vantrel_models::persist
