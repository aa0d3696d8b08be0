#pragma once
// The project: its schema header, media pool and timeline, and every validated
// edit operation. Each edit checks its inputs in a fixed order and then applies
// its whole change, or returns a ProjectError and leaves the project as it was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <vantrel_models/media.hpp>
#include <vantrel_models/schema.hpp>
#include <vantrel_models/timeline.hpp>

namespace vantrel_models {

struct ProjectMetadata {
  std::string description;
  std::optional<std::string> author;
  bool operator==(const ProjectMetadata&) const = default;
};

struct Project {
  ProjectSchema schema;
  uint64_t id = 0;
  std::string name;
  ProjectMetadata metadata;
  std::unordered_map<MediaId, MediaSource> media;
  Timeline timeline;

  // A new empty project with a fresh project id and the current schema.
  static Project new_(std::string name, int32_t num, int32_t den);

  // Queries. Read through a const Project where possible: a clip reached
  // through the mutable overload may have its range changed, so its track
  // checks that clip directly until the next edit re-files it.
  const Clip* clip(ClipId id) const { return timeline.clip(id); }
  Clip* clip(ClipId id) { return timeline.clip(id); }
  const MediaSource* media_source(MediaId id) const;
  const std::unordered_map<MediaId, MediaSource>& media_iter() const noexcept { return media; }
  bool has_transitions() const;

  // Clip placement and media.
  ProjectResult<ClipId> add_media_clip(TrackId track, MediaId media, TimeRange source, RationalTime position);
  ProjectResult<ClipId> add_generated_clip(TrackId track, Generator generator, TimeRange range);
  ProjectResult<ClipId> split_clip(ClipId clip, RationalTime at);
  ProjectResult<void> trim_clip(ClipId clip, TimeRange range);
  // The clip as trim_clip would leave it (its new range and source), checked
  // as trim_clip checks it except against the other clips of its track.
  // With `grow_whole`, a clip cut from a whole that the trim takes past an
  // end of it takes the whole with it (Clip::grown_whole), as the other
  // parts of that whole must then take it too; without, it keeps the whole
  // as it was, and its frames there to the tick.
  ProjectResult<Clip> trimmed_clip(ClipId clip, TimeRange range, bool grow_whole = true) const;
  // The same of a clip as it is or would be in this project (its media
  // looked up here).
  ProjectResult<Clip> trimmed_clip(const Clip& clip, TimeRange range, bool grow_whole = true) const;
  // How many timeline ticks the clip's start (`head`) or end may move
  // outwards before trimmed_clip refuses it, through its speed, direction,
  // ramp and whole: the most, up to `cap`, an edge trim may take. `guess`,
  // where to look first (a wrong one only costs more tries).
  int64_t trim_room(const Clip& clip, bool head, int64_t guess, int64_t cap) const;
  ProjectResult<void> move_clip(ClipId clip, TrackId track, RationalTime start);
  std::optional<Clip> remove_clip(ClipId clip);
  ProjectResult<Clip> ripple_delete(ClipId clip);
  ProjectResult<std::optional<RationalTime>> shift_clips(TrackId track, RationalTime at, RationalTime delta);
  MediaId insert_media(MediaSource media);
  ProjectResult<MediaSource> remove_media(MediaId media);
  std::optional<MediaId> find_media_by_path(const std::filesystem::path& path) const;

  // Clip properties.
  ProjectResult<void> set_clip_crop(ClipId clip, CropRect crop, bool flip_h, bool flip_v);
  ProjectResult<void> set_generator(ClipId clip, Generator generator);
  // At a tick, every property is written there; without one, the fields
  // given are set over the whole clip and the others keep their values and
  // keyframes.
  ProjectResult<void> set_clip_transform(ClipId clip, TransformSample sample, std::optional<RationalTime> at,
                                         TransformFields fields = TransformFields::all());
  ProjectResult<void> set_clip_audio(ClipId clip, std::optional<float> volume, RationalTime fade_in,
                                     RationalTime fade_out);
  ProjectResult<std::vector<int64_t>> set_clip_beats(ClipId clip, std::vector<int64_t> beats);
  ProjectResult<void> set_clip_preserve_pitch(ClipId clip, bool preserve);
  ProjectResult<void> set_clip_speed(ClipId clip, Rational speed, bool reversed);
  ProjectResult<bool> set_clip_denoise(ClipId clip, bool denoise);
  ProjectResult<void> set_speed_curve(ClipId clip, std::optional<ScalarParam> curve);
  // The clip as set_clip_speed (set_speed_curve) would leave it, checked as
  // that edit checks it except against the other clips of its track. A
  // retime keeps the clip's start and carries its keyframes with the
  // content they sit on; its fades keep their lengths.
  ProjectResult<Clip> retimed_clip(ClipId clip, Rational speed, bool reversed) const;
  ProjectResult<Clip> reramped_clip(ClipId clip, std::optional<ScalarParam> curve) const;

  // Keyframes, effects and transitions.
  ProjectResult<void> set_param_constant(ClipId clip, ClipParam param, ParamValue value);
  ProjectResult<void> set_param_keyframe(ClipId clip, ClipParam param, RationalTime at, ParamValue value,
                                         Easing easing);
  ProjectResult<void> remove_param_keyframe(ClipId clip, ClipParam param, RationalTime at);
  ProjectResult<int64_t> check_keyframe_position(ClipId clip, RationalTime at) const;
  ProjectResult<uint64_t> add_effect(ClipId clip, std::string effect_id);
  ProjectResult<void> remove_effect(ClipId clip, uint64_t index);
  ProjectResult<void> set_effect_param(ClipId clip, uint32_t effect, uint64_t param, float value);
  ProjectResult<void> add_transition(ClipId clip, std::string transition_id);
  ProjectResult<void> remove_transition(ClipId clip);
  ProjectResult<void> set_transition_duration(ClipId clip, int64_t duration);
  TrackTransitions snapshot_transitions() const;
  void restore_transitions(TrackTransitions snapshot);
  // Drops each transition whose two clips no longer meet on its track; one
  // whose clips an edit took together onto another track of its kind,
  // meeting there, goes with them. True when any changed.
  bool prune_transitions();

  bool operator==(const Project&) const = default;
};

// Whether two projects hold the same media, tracks, clips, transitions,
// markers and settings, the numbers of their link groups aside: the same
// clips grouped together under another number are the same grouping, which
// no one sees. (The id counters are not compared, as with ==.)
bool same_but_link_numbers(const Project& a, const Project& b);

}  // namespace vantrel_models
