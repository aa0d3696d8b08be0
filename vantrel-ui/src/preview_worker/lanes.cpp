/*
 * Turns a drop of media or generated content onto the timeline into engine edits, and holds the
 * lane rules this needs. A drop handler picks the track kind from the content, then takes the
 * named track if it fits or creates a lane, finds a free start there and adds the clip. Lane and
 * clip form one undo group: it is committed once the clip exists and rolled back on a failure. A
 * video drop in insert mode onto a video track skips that search and ripple-inserts at the
 * requested tick. Helpers return errors as text and leave groups, logging and publishing to the
 * handlers.
 */
#include <algorithm>

#include "vantrel_common/log.hpp"
#include "vantrel_engine/action/arrange.hpp"
#include "dispatch.hpp"
#include "publish.hpp"
#include "lanes.hpp"
#include "vantrel_ui/projection/session_rows.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";
using vantrel_common::Err;

// The full range from zero, counted in the media's own frame rate and not the project's. Only the
// tick count of the duration is read, so it must already be in that rate.
vm::TimeRange whole_media(const vm::MediaSource& media) {
  return vm::TimeRange{vm::RationalTime{0, media.frame_rate}, vm::RationalTime{media.duration.value, media.frame_rate}};
}

std::string kind_text(vm::TrackKind kind) { return std::string(vm::track_kind_name(kind)); }

// The track to use and the start on it: the named track when it exists and
// has the wanted kind (first fit from the desired start), else a new lane.
vantrel_common::Result<std::pair<vm::TrackId, std::int64_t>, std::string> lane_of_kind(
    ve::Engine& engine, vm::TrackKind kind, const std::string& track_text, std::int64_t lane_pos,
    std::int64_t desired, std::int64_t duration) {
  // An unparsable id, a track that no longer exists and a track of another kind all fall through
  // to a new lane; `lane_pos` matters only then.
  if (auto id = parse_id<vm::TrackId>(track_text)) {
    const vm::Track* track = engine.project().timeline.track(*id);
    if (track && track->kind == kind) return std::pair{*id, first_fit(*track, desired, duration)};
  }
  auto made = create_lane(engine, kind, lane_pos);
  if (!made) return Err(made.error());
  // The new lane has no clips to avoid, so the desired start is kept as it is.
  return std::pair{made.value(), desired};
}
}  // namespace

std::optional<vm::TrackId> main_lane(const vm::Project& project) {
  return ve::action::arrange::main_lane(project.timeline);
}

ve::EditRules edit_rules(const SessionFlags& flags) { return ve::EditRules{flags.magnet, flags.linkage}; }

// Audio only when there is no picture but there is sound. A file with both goes to a video track,
// and so does one that reports neither.
vm::TrackKind lane_kind_of_media(const vm::MediaSource& media) {
  return media.width == 0 && media.has_audio ? vm::TrackKind::Audio : vm::TrackKind::Video;
}

vm::TrackKind lane_kind_of_generator(const vm::Generator& g) {
  if (g.is<vm::Generator::Text>()) return vm::TrackKind::Text;
  if (g.is<vm::Generator::Effect>()) return vm::TrackKind::Effect;
  if (g.is<vm::Generator::Filter>()) return vm::TrackKind::Filter;
  if (g.is<vm::Generator::Adjustment>()) return vm::TrackKind::Adjustment;
  // The fallback: a generator kind not tested above lands on a sticker track without any error.
  return vm::TrackKind::Sticker;
}

// The earliest start at or after `desired` where `length` ticks fit without overlap; clips may
// touch. With clips at 0-10 and 15-30 and a desired start of 5, a length of 5 gives 10 (10 + 5
// ends just where the next clip starts), while a length of 8 gives 30. It relies on the clips
// coming in order of start.
std::int64_t first_fit(const vm::Track& track, std::int64_t desired, std::int64_t length) {
  std::int64_t p = desired;
  for (const vm::Clip* c : track.sorted_clips()) {
    std::int64_t end_p;
    // An end past the integer range counts as the largest value, so the test below does not see a
    // wrapped, negative end and take the spot as free.
    if (__builtin_add_overflow(p, length, &end_p)) end_p = INT64_MAX;
    if (end_p <= c->timeline.start.value) break;
    p = std::max(p, c->timeline.end_value());
  }
  return p;
}

// The place in the track order (first = bottom row) of a new lane drawn at
// row `lane_pos` of the timeline (0 = the top row): directly above the track
// whose row ends up below it, counting only the tracks that have a row, so an
// effect track the timeline leaves out never moves the new lane. Negative:
// the top; past the last row: the bottom. V2 drawn at row 1 of V1 / A1 while
// an unseen effect track FX sits above V1:
//
//   order  A1 V1 FX        rows  V1           new  A1 V2 V1 FX   rows  V1
//                                A1                                    V2
//                                                                      A1
std::size_t lane_index(const vm::Timeline& tl, std::int64_t lane_pos) {
  if (lane_pos < 0) return tl.order.size();
  std::int64_t rows_above = 0;
  // Walks from the top row down, as the last track in the order is the top one. In the example
  // above, FX is skipped, V1 is row 0 and A1 is row 1, so the result is 0 + 1 = 1, directly above
  // A1.
  for (std::size_t i = tl.order.size(); i-- > 0;) {
    const vm::Track* t = tl.track(tl.order[i]);
    if (!t || !projection::has_timeline_row(t->kind)) continue;
    if (rows_above == lane_pos) return i + 1;
    ++rows_above;
  }
  return 0;
}

// Opens no undo group itself: a caller that goes on to add a clip must hold one, or a later
// failure leaves the empty lane behind.
vantrel_common::Result<vm::TrackId, std::string> create_lane(ve::Engine& engine, vm::TrackKind kind,
                                                              std::int64_t lane_pos) {
  const vm::Timeline& tl = engine.project().timeline;
  // A blank name: the engine names the lane so that no header reads twice.
  auto r = engine.apply(ve::Action::AddTrack{kind, std::string(), lane_index(tl, lane_pos)});
  if (!r) return Err(said(engine, r.error()));
  const auto* edited = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
  if (!edited || !edited->change.is<ve::TimelineChange::CreatedTrack>()) {
    return Err("unexpected add-track outcome: " + r->debug_string());
  }
  return edited->change.as<ve::TimelineChange::CreatedTrack>().track;
}

// `duration` and `start` are in project ticks. Media ignores `duration`, since its length comes
// from its source range; generated content uses it, with at least one tick.
vantrel_common::Result<vm::ClipId, std::string> add_content_clip(ve::Engine& engine, vm::TrackId track,
                                                                  const vm::ClipSource& content,
                                                                  std::int64_t duration, std::int64_t start) {
  const vm::Rational rate = engine.project().timeline.frame_rate;
  ve::EngineResult<ve::ActionOutcome> r = [&]() -> ve::EngineResult<ve::ActionOutcome> {
    if (const auto* m = content.media()) {
      return engine.apply(ve::Action::AddClip{track, m->media, m->source, vm::RationalTime{start, rate}});
    }
    // Content that is not media must be generated: the pointer is used without a check.
    const auto& g = content.generated()->generator;
    return engine.apply(ve::Action::AddGenerated{
        g, track, vm::TimeRange{vm::RationalTime{start, rate}, vm::RationalTime{std::max<std::int64_t>(duration, 1), rate}}});
  }();
  if (!r) return Err(said(engine, r.error()));
  const auto* edited = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
  if (!edited || !edited->change.is<ve::TimelineChange::Created>()) {
    return Err("unexpected add outcome: " + r->debug_string());
  }
  return edited->change.as<ve::TimelineChange::Created>().clip;
}

void handle_drop_media(WorkerState& w, const WorkerCommand::DropMedia& c) {
  auto media_id = parse_id<vm::MediaId>(c.media_id);
  if (!media_id) {
    VLOG_ERROR(kTarget, "drop ignored: unparsable media id", {"media", c.media_id});
    return;
  }
  const vm::MediaSource* found = w.engine.project().media_source(*media_id);
  if (!found) {
    VLOG_ERROR(kTarget, "drop ignored: media not in pool", {"media_id", media_id->value});
    return;
  }
  // A copy, because `found` points into the project that the edits below change.
  const vm::MediaSource media = *found;
  const vm::TrackKind kind = lane_kind_of_media(media);
  // The length in project ticks, used only to search for a gap: 50 frames at 25 fps take 60 ticks
  // at 30 fps. Very short media that rounds to 0 still counts as one tick.
  const std::int64_t length =
      std::max<std::int64_t>(vm::RationalTime{media.duration.value, media.frame_rate}.rescale(w.rate()).value, 1);

  auto dropped_on = parse_id<vm::TrackId>(c.track_id);
  const vm::Track* target = dropped_on ? w.engine.project().timeline.track(*dropped_on) : nullptr;
  // All of these must hold for a ripple insert; audio, or a drop on a missing or non-video track,
  // takes the ordinary path even when `insert` is set.
  if (kind == vm::TrackKind::Video && c.insert && target && target->kind == vm::TrackKind::Video) {
    const std::int64_t at = std::max<std::int64_t>(c.start_tick, 0);
    w.engine.begin_group();
    auto r = w.engine.apply(ve::Action::RippleInsert{*dropped_on, *media_id, whole_media(media), w.at(at)});
    if (r) {
      const auto* edited = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
      if (edited && edited->change.is<ve::TimelineChange::Created>()) {
        w.engine.commit_group();
        VLOG_INFO(kTarget, "ripple-inserted clip from library drop",
                  {"clip", edited->change.as<ve::TimelineChange::Created>().clip.value},
                  {"lane", dropped_on->value}, {"media_id", media_id->value}, {"at", at});
      } else {
        VLOG_ERROR(kTarget, "unexpected ripple-insert outcome: " + r->debug_string(), {"media_id", media_id->value});
        w.engine.rollback_group();
      }
    } else {
      VLOG_ERROR(kTarget, "ripple insert failed: " + said(w.engine, r.error()), {"media_id", media_id->value},
                 {"lane", dropped_on->value}, {"start_tick", c.start_tick});
      w.engine.rollback_group();
    }
    // Reached after a commit and after a rollback alike, so the interface shows the project as it
    // now stands.
    publish_projection(w);
    return;
  }

  const std::int64_t desired = std::max<std::int64_t>(c.start_tick, 0);
  // Opened before the lane is chosen, so that rolling back a refused clip also removes a lane made
  // for it.
  w.engine.begin_group();
  auto lane = lane_of_kind(w.engine, kind, c.track_id, c.lane_pos, desired, length);
  if (!lane) {
    VLOG_ERROR(kTarget, "drop failed creating " + kind_text(kind) + " track: " + lane.error(),
               {"media_id", media_id->value});
    w.engine.rollback_group();
    return;
  }
  const auto [track, p] = lane.value();
  // `p` may lie later than the tick dropped on when clips were in the way, hence both values in
  // the log.
  auto r = w.engine.apply(ve::Action::AddClip{track, *media_id, whole_media(media), w.at(p)});
  if (r) {
    const auto* edited = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
    if (edited && edited->change.is<ve::TimelineChange::Created>()) {
      w.engine.commit_group();
      VLOG_INFO(kTarget, "added clip from library drop",
                {"clip", edited->change.as<ve::TimelineChange::Created>().clip.value}, {"track_id", track.value},
                {"media_id", media_id->value}, {"start_tick", p}, {"desired", desired});
    } else {
      VLOG_ERROR(kTarget, "unexpected add-clip outcome: " + r->debug_string(), {"media_id", media_id->value});
      w.engine.rollback_group();
    }
  } else {
    VLOG_ERROR(kTarget, "add clip failed: " + said(w.engine, r.error()), {"media_id", media_id->value},
               {"track_id", track.value}, {"start_tick", p});
    w.engine.rollback_group();
  }
  publish_projection(w);
}

// Works like the ordinary media drop, but the length arrives in project ticks and there is no
// insert mode. A negative start becomes 0 and a length below one tick becomes 1 before the gap
// search, so the search and the added clip use the same length.
void handle_drop_generator(WorkerState& w, const WorkerCommand::DropGenerator& c) {
  const vm::TrackKind kind = lane_kind_of_generator(c.content);
  const std::int64_t desired = std::max<std::int64_t>(c.start_tick, 0);
  const std::int64_t duration = std::max<std::int64_t>(c.duration_ticks, 1);
  w.engine.begin_group();
  auto lane = lane_of_kind(w.engine, kind, c.track_id, c.lane_pos, desired, duration);
  if (!lane) {
    VLOG_ERROR(kTarget, "generated drop failed creating " + kind_text(kind) + " track: " + lane.error());
    w.engine.rollback_group();
    return;
  }
  const auto [track, p] = lane.value();
  auto r = add_content_clip(w.engine, track, vm::ClipSource{vm::ClipSource::Generated{c.content}}, duration, p);
  if (r) {
    w.engine.commit_group();
    VLOG_INFO(kTarget, "added generated clip from drop", {"clip", r->value}, {"track_id", track.value},
              {"start_tick", p});
  } else {
    VLOG_ERROR(kTarget, "add generated clip failed: " + r.error(), {"track_id", track.value}, {"start_tick", p});
    w.engine.rollback_group();
  }
  publish_projection(w);
}

}  // namespace vantrel_ui::preview_worker
