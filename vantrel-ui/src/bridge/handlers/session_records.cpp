#include "vantrel_ui/bridge/handlers/session_records.hpp"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/timeline/rows.hpp"

namespace vantrel_ui::handlers {

namespace pj = projection;
namespace tl = timeline;
// Field names as literals: a record is made for every clip of a snapshot.
using namespace Qt::StringLiterals;

namespace {

QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor colour(const pj::Colour& c) { return QColor(c[0], c[1], c[2], c[3]); }

QVariantMap keyframe_record(const pj::KeyframeRow& k) {
  return {{u"x1"_s, k.x1},       {u"x2"_s, k.x2},     {u"y1"_s, k.y1},       {u"y2"_s, k.y2},
          {u"easing"_s, k.easing}, {u"tick"_s, qint64{k.tick}}, {u"value"_s, k.value}, {u"second_value"_s, k.second_value}};
}

QVariantList keyframe_list(const std::vector<pj::KeyframeRow>& rows) {
  QVariantList out;
  out.reserve(static_cast<qsizetype>(rows.size()));
  for (const auto& k : rows) out.push_back(keyframe_record(k));
  return out;
}

QVariantMap effect_record(const pj::ClipEffectRow& e) {
  QVariantList params;
  for (const auto& p : e.params) {
    params.push_back(QVariantMap{{"label", text(p.label)},
                                 {"param_id", text(p.param_id)},
                                 {"max", p.max},
                                 {"min", p.min},
                                 {"value", p.value}});
  }
  return {{"effect_id", text(e.effect_id)}, {"label", text(e.label)}, {"params", params}};
}

QVariantMap media_record(const pj::MediaRow& m, const ThumbnailLookup& thumbnails) {
  QImage thumbnail = thumbnails ? thumbnails(m.id) : QImage();
  return {{"duration_text", text(m.duration_text)},
          {"id", text(m.id)},
          {"name", text(m.name)},
          {"path", text(m.path)},
          {"thumbnail", thumbnail},
          {"duration_ticks", qint64{m.duration_ticks}},
          {"height", m.height},
          {"width", m.width},
          {"clip_count", m.clip_count},
          {"has_audio", m.has_audio},
          {"audio_only", m.audio_only},
          {"is_image", m.is_image},
          {"missing", m.missing},
          {"missing_why", text(m.missing_why)},
          {"sound_note", text(m.sound_note)},
          {"sound_badge", text(m.sound_badge)}};
}

QVariantList transition_list(const pj::TrackRow& t) {
  QVariantList transitions;
  for (const auto& x : t.transitions) {
    transitions.push_back(QVariantMap{{"label", text(x.label)},
                                      {"clip_id", text(x.clip_id)},
                                      {"transition_id", text(x.transition_id)},
                                      {"at_tick", qint64{x.at_tick}},
                                      {"duration", qint64{x.duration}}});
  }
  return transitions;
}

// A track's record; its clips are `clips` (the list of their records, or the
// rows model that already holds them).
QVariantMap track_record(const pj::TrackRow& t, const QVariant& clips) {
  return {{"clips", clips},
          {"transitions", transition_list(t)},
          {"id", text(t.id)},
          {"name", text(t.name)},
          {"color", colour(t.color)},
          {"kind", static_cast<int>(t.kind)},
          {"duck_source", t.duck_source},
          {"enabled", t.enabled},
          {"locked", t.locked},
          {"muted", t.muted}};
}

QVariantList clip_list(const pj::TrackRow& t) {
  QVariantList clips;
  clips.reserve(static_cast<qsizetype>(t.clips.size()));
  for (const auto& c : t.clips) clips.push_back(clip_record(c));
  return clips;
}

QVariantMap track_record(const pj::TrackRow& t) { return track_record(t, clip_list(t)); }

// Everything of the track but its clips.
bool same_track_fields(const pj::TrackRow& a, const pj::TrackRow& b) {
  return a.transitions == b.transitions && a.id == b.id && a.name == b.name && a.color == b.color &&
         a.kind == b.kind && a.duck_source == b.duck_source && a.enabled == b.enabled && a.locked == b.locked &&
         a.muted == b.muted;
}

// How a track of the new version stands to the version the models show.
struct TrackMatch {
  const pj::TrackRow* was = nullptr;  // the track with its id, if it was there
  std::size_t index = 0;              // its place then
  bool same = false;                  // nothing of it changed
};

std::vector<TrackMatch> match_tracks(const pj::TimelineRows* was, const pj::TimelineRows& now) {
  std::vector<TrackMatch> out(now.tracks.size());
  if (!was) return out;
  std::unordered_map<std::string_view, std::size_t> before;
  before.reserve(was->tracks.size());
  for (std::size_t i = 0; i < was->tracks.size(); ++i) before.emplace(was->tracks[i].id, i);
  for (std::size_t i = 0; i < now.tracks.size(); ++i) {
    const auto it = before.find(now.tracks[i].id);
    if (it == before.end()) continue;
    out[i] = {&was->tracks[it->second], it->second, was->tracks[it->second] == now.tracks[i]};
  }
  return out;
}

// The clips model of a kept track brought from `was` to `now`: only new and
// changed clips are made into records.
void update_clips(RowModel& model, const pj::TrackRow& was, const pj::TrackRow& now) {
  std::unordered_map<std::string_view, const pj::ClipRow*> before;
  before.reserve(was.clips.size());
  for (const auto& c : was.clips) before.emplace(c.id, &c);
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(now.clips.size()));
  QHash<QString, QVariantMap> changed;
  for (const auto& c : now.clips) {
    keys.push_back(text(c.id));
    const auto it = before.find(c.id);
    if (it == before.end() || !(*it->second == c)) changed.insert(keys.back(), clip_record(c));
  }
  if (!model.sync_changed(keys, changed)) model.sync(clip_list(now));
}

// The tracks model brought from the rows it shows to `now`, touching only the
// tracks and clips that differ. False when the model cannot be matched by
// key; the caller then syncs the whole list.
bool update_tracks(RowModel& model, const pj::TimelineRows& now, const std::vector<TrackMatch>& matches) {
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(now.tracks.size()));
  QHash<QString, QVariantMap> changed;
  for (std::size_t i = 0; i < now.tracks.size(); ++i) {
    const pj::TrackRow& t = now.tracks[i];
    const QString key = text(t.id);
    keys.push_back(key);
    const TrackMatch& m = matches[i];
    if (!m.was) {
      changed.insert(key, track_record(t));
      continue;
    }
    if (m.same) continue;
    RowModel* clips = model.child(model.index_of(key), QStringLiteral("clips"));
    if (clips) update_clips(*clips, *m.was, t);
    if (!clips) {
      // Its clips are no rows model yet (the track had none): the whole row.
      changed.insert(key, track_record(t));
    } else if (!same_track_fields(*m.was, t)) {
      changed.insert(key, track_record(t, QVariant::fromValue<QObject*>(clips)));
    }
  }
  return model.sync_changed(keys, changed);
}

// The record without its track rows, which go into the session's tracks model.
QVariantMap project_fields(const pj::ProjectRows& rows, const ThumbnailLookup& thumbnails, const QVariant& tracks) {
  QVariantList media, audio;
  for (const auto& m : rows.media) media.push_back(media_record(m, thumbnails));
  for (const auto& m : rows.audio_media) audio.push_back(media_record(m, thumbnails));
  const pj::TimelineRows& t = rows.timeline;
  QVariantList markers;
  for (const auto& mk : t.markers) {
    markers.push_back(
        QVariantMap{{"id", text(mk.id)}, {"name", text(mk.name)}, {"color", colour(mk.color)}, {"tick", qint64{mk.tick}}});
  }
  const QVariantMap timeline{{"timeline_id", text(t.timeline_id)},
                             {"timeline_name", text(t.timeline_name)},
                             {"rate_den", t.rate_den},
                             {"rate_num", t.rate_num},
                             {"markers", markers},
                             {"tracks", tracks},
                             {"aspect", t.aspect},
                             {"aspect_name", text(t.aspect_name)},
                             {"background", colour(t.background)},
                             {"canvas_height", static_cast<double>(t.canvas_height)},
                             {"canvas_width", static_cast<double>(t.canvas_width)},
                             {"drop_frame", t.drop_frame}};
  return {{"media", media},
          {"audio_media", audio},
          {"project_id", text(rows.project_id)},
          {"project_name", text(rows.project_name)},
          {"timeline", timeline}};
}

// ---- the timeline record the handlers borrow

std::vector<tl::KeyframeRow> timeline_keys(const std::vector<pj::KeyframeRow>& rows) {
  std::vector<tl::KeyframeRow> out;
  out.reserve(rows.size());
  for (const auto& k : rows) {
    tl::KeyframeRow r;
    r.controls = {k.x1, k.x2, k.y1, k.y2};
    r.easing = k.easing;
    r.tick = k.tick;
    r.x = k.value;
    r.y = k.second_value;
    out.push_back(r);
  }
  return out;
}

tl::TrackRow timeline_track(const pj::TrackRow& t) {
  tl::TrackRow track;
  track.id = t.id;
  track.colour = qRgba(t.color[0], t.color[1], t.color[2], t.color[3]);
  track.kind = static_cast<std::uint8_t>(t.kind);
  track.locked = t.locked;
  track.enabled = t.enabled;
  track.clips.reserve(t.clips.size());
  for (const auto& c : t.clips) track.clips.push_back(timeline_clip(c));
  return track;
}

// The record of `rows`; the tracks that did not change are taken from
// `previous`, the record of the version the models show.
std::unique_ptr<tl::TimelineRecord> timeline_record(const pj::TimelineRows& rows, const std::vector<TrackMatch>& matches,
                                                    tl::TimelineRecord* previous) {
  auto out = std::make_unique<tl::TimelineRecord>();
  out->rate = {rows.rate_num, rows.rate_den};
  out->canvas_width = rows.canvas_width;
  out->canvas_height = rows.canvas_height;
  out->tracks.reserve(rows.tracks.size());
  for (std::size_t i = 0; i < rows.tracks.size(); ++i) {
    const TrackMatch& m = matches[i];
    if (previous && m.same && m.index < previous->tracks.size()) {
      out->tracks.push_back(std::move(previous->tracks[m.index]));
    } else {
      out->tracks.push_back(timeline_track(rows.tracks[i]));
    }
  }
  return out;
}

}  // namespace

QVariantMap text_style_record(const pj::TextStyleRow& s) {
  return {{u"font"_s, text(s.font)},
          {u"size"_s, s.size},
          {u"letter_spacing"_s, s.letter_spacing},
          {u"line_spacing"_s, s.line_spacing},
          {u"bold"_s, s.bold},
          {u"italic"_s, s.italic},
          {u"underline"_s, s.underline},
          {u"wrap"_s, s.wrap},
          {u"case"_s, s.text_case},
          {u"align_h"_s, s.align_h},
          {u"align_v"_s, s.align_v},
          {u"fill"_s, colour(s.fill)},
          {u"stroke_on"_s, s.stroke_on},
          {u"stroke_color"_s, colour(s.stroke_color)},
          {u"stroke_width"_s, s.stroke_width},
          {u"background_on"_s, s.background_on},
          {u"background_color"_s, colour(s.background_color)},
          {u"background_opacity"_s, s.background_opacity},
          {u"background_radius"_s, s.background_radius},
          {u"shadow_on"_s, s.shadow_on},
          {u"shadow_color"_s, colour(s.shadow_color)},
          {u"shadow_opacity"_s, s.shadow_opacity},
          {u"shadow_blur"_s, s.shadow_blur},
          {u"shadow_distance"_s, s.shadow_distance}};
}

// Clips other than text keep the default style: they share one record of it.
QVariantMap style_record(const pj::TextStyleRow& s) {
  static const pj::TextStyleRow defaults;
  static const QVariantMap default_record = text_style_record(defaults);
  return s == defaults ? default_record : text_style_record(s);
}

QVariantMap clip_record(const pj::ClipRow& c) {
  QVariantList beats;
  for (auto b : c.beat_ticks) beats.push_back(qint64{b});
  QVariantList effects;
  for (const auto& e : c.effects) effects.push_back(effect_record(e));
  QVariantList samples;
  for (float s : c.speed_samples) samples.push_back(s);
  QVariantMap m{{u"beat_ticks"_s, beats},
                {u"effects"_s, effects},
                {u"anchor_keyframes"_s, keyframe_list(c.anchor_keyframes)},
                {u"opacity_keyframes"_s, keyframe_list(c.opacity_keyframes)},
                {u"position_keyframes"_s, keyframe_list(c.position_keyframes)},
                {u"rotation_keyframes"_s, keyframe_list(c.rotation_keyframes)},
                {u"scale_keyframes"_s, keyframe_list(c.scale_keyframes)},
                {u"speed_points"_s, keyframe_list(c.speed_points)},
                {u"volume_keyframes"_s, keyframe_list(c.volume_keyframes)},
                {u"speed_samples"_s, samples},
                {u"duration_rate_den"_s, c.duration_rate_den},
                {u"duration_rate_num"_s, c.duration_rate_num},
                {u"duration"_s, qint64{c.duration}},
                {u"start_rate_den"_s, c.start_rate_den},
                {u"start_rate_num"_s, c.start_rate_num},
                {u"start"_s, qint64{c.start}},
                {u"duration_text"_s, text(c.duration_text)},
                {u"kind"_s, text(c.kind)},
                {u"id"_s, text(c.id)},
                {u"link_id"_s, text(c.link_id)},
                {u"media_id"_s, text(c.media_id)},
                {u"name"_s, text(c.name)},
                {u"speed_text"_s, text(c.speed_text)},
                {u"text"_s, text(c.text)},
                {u"volume_path"_s, text(c.volume_path)},
                {u"text_style"_s, style_record(c.text_style)},
                {u"crop_x"_s, c.crop_x},
                {u"crop_y"_s, c.crop_y},
                {u"crop_w"_s, c.crop_w},
                {u"crop_h"_s, c.crop_h},
                {u"fade_in"_s, c.fade_in},
                {u"fade_out"_s, c.fade_out},
                {u"generator_color"_s, colour(c.generator_color)},
                {u"head_room"_s, qint64{c.head_room}},
                {u"tail_room"_s, qint64{c.tail_room}},
                {u"content_height"_s, c.content_height},
                {u"content_width"_s, c.content_width},
                {u"layer_height"_s, c.layer_height},
                {u"layer_width"_s, c.layer_width},
                {u"ink_x"_s, c.ink_x},
                {u"ink_y"_s, c.ink_y},
                {u"shape_height"_s, c.shape_height},
                {u"shape_width"_s, c.shape_width},
                {u"source_start_seconds"_s, c.source_start_seconds},
                {u"speed"_s, c.speed},
                {u"speed_num"_s, c.speed_num},
                {u"speed_den"_s, c.speed_den},
                {u"speed_curve_mean"_s, c.speed_curve_mean},
                // Drags add to the base copies; the plain fields keep the stored place.
                {u"base_start_rate_den"_s, c.start_rate_den},
                {u"base_start_rate_num"_s, c.start_rate_num},
                {u"base_start"_s, qint64{c.start}},
                {u"anchor_x"_s, c.anchor_x},
                {u"anchor_y"_s, c.anchor_y},
                {u"opacity"_s, c.opacity},
                {u"position_x"_s, c.position_x},
                {u"position_y"_s, c.position_y},
                {u"rotation"_s, c.rotation},
                {u"scale"_s, c.scale},
                {u"volume"_s, c.volume},
                {u"denoise"_s, c.denoise},
                {u"flip_h"_s, c.flip_h},
                {u"flip_v"_s, c.flip_v},
                {u"has_audio"_s, c.has_audio},
                {u"has_speed_ramp"_s, c.has_speed_ramp},
                {u"volume_keyframed"_s, c.volume_keyframed},
                {u"preserve_pitch"_s, c.preserve_pitch},
                {u"reversed"_s, c.reversed}};
  return m;
}

tl::ClipRow timeline_clip(const pj::ClipRow& c) {
  tl::ClipRow row;
  row.id = c.id;
  row.link_group = c.link_id;
  row.media_path = c.media_id;
  row.kind = c.kind;
  row.start = c.start;
  row.start_rate = {c.start_rate_num, c.start_rate_den};
  row.duration = c.duration;
  row.duration_rate = {c.duration_rate_num, c.duration_rate_den};
  row.head_room = c.head_room;
  row.tail_room = c.tail_room;
  row.beats = c.beat_ticks;
  row.position_keys = timeline_keys(c.position_keyframes);
  row.anchor_keys = timeline_keys(c.anchor_keyframes);
  row.scale_keys = timeline_keys(c.scale_keyframes);
  row.rotation_keys = timeline_keys(c.rotation_keyframes);
  row.opacity_keys = timeline_keys(c.opacity_keyframes);
  row.volume_keys = timeline_keys(c.volume_keyframes);
  row.transform = {c.anchor_x, c.anchor_y, c.opacity, c.position_x, c.position_y, c.rotation, c.scale};
  row.volume = c.volume;
  row.crop = {c.crop_x, c.crop_y, c.crop_w, c.crop_h};
  const auto w = static_cast<float>(c.content_width), h = static_cast<float>(c.content_height);
  if (!c.media_id.empty()) {
    row.source_width = w;
    row.source_height = h;
  } else {
    row.own_width = w;
    row.own_height = h;
    row.layer_width = static_cast<float>(c.layer_width);
    row.layer_height = static_cast<float>(c.layer_height);
    row.ink_x = static_cast<float>(c.ink_x);
    row.ink_y = static_cast<float>(c.ink_y);
  }
  row.flip_h = c.flip_h;
  row.flip_v = c.flip_v;
  return row;
}

QVariantMap project_record(const pj::ProjectRows& rows, const ThumbnailLookup& thumbnails) {
  QVariantList tracks;
  for (const auto& tr : rows.timeline.tracks) tracks.push_back(track_record(tr));
  return project_fields(rows, thumbnails, tracks);
}

void apply_session_record(Session& session, std::shared_ptr<const pj::ProjectRows> rows,
                          const ThumbnailLookup& thumbnails) {
  if (!rows) return;
  // The version the models show now, when the program put it there: only
  // what differs from it is made again.
  const std::shared_ptr<const pj::ProjectRows> was = session.shown_rows();
  const pj::TimelineRows& now = rows->timeline;
  const std::vector<TrackMatch> matches = match_tracks(was ? &was->timeline : nullptr, now);
  std::unique_ptr<tl::TimelineRecord> previous = was ? session.take_timeline_record() : nullptr;
  if (previous && previous->tracks.size() != was->timeline.tracks.size()) previous.reset();
  auto timeline = timeline_record(now, matches, previous.get());
  auto tracks = [&](RowModel& model) {
    if (was && update_tracks(model, now, matches)) return;
    QVariantList all;
    all.reserve(static_cast<qsizetype>(now.tracks.size()));
    for (const auto& t : now.tracks) all.push_back(track_record(t));
    model.sync(all);
  };
  const QVariantMap record = project_fields(*rows, thumbnails, QVariantList());
  session.apply_version(record, tracks, std::move(timeline), std::move(rows));
}

void apply_session_record(Session& session, const pj::ProjectRows& rows, const ThumbnailLookup& thumbnails) {
  apply_session_record(session, std::make_shared<const pj::ProjectRows>(rows), thumbnails);
}

namespace {

// A new project that brings or replaces more clips than this goes into the
// models in stages, each a turn of the event loop of about kStageBudget, so
// that the window keeps repainting, and saying that the project opens,
// meanwhile.
constexpr std::size_t kShownAtOnce = 2000;
constexpr qsizetype kStageClips = 250;
constexpr std::chrono::milliseconds kStageBudget{20};

std::size_t clip_total(const pj::ProjectRows& rows) {
  std::size_t n = 0;
  for (const auto& t : rows.timeline.tracks) n += t.clips.size();
  return n;
}

// The clip models of the tracks the session's models hold.
std::vector<RowModel*> clip_models(Session& session) {
  std::vector<RowModel*> out;
  RowModel* tracks = session.tracks_model();
  for (int i = 0; i < tracks->count(); ++i) {
    if (RowModel* clips = tracks->child(i, QStringLiteral("clips"))) out.push_back(clips);
  }
  return out;
}

std::size_t clips_held(Session& session) {
  std::size_t n = 0;
  for (RowModel* clips : clip_models(session)) n += static_cast<std::size_t>(clips->count());
  return n;
}

// The facts and the revision that tell the panels the snapshot is in.
void finish_projection(Session& session, const SessionFacts& facts) {
  session.set_can_undo(facts.can_undo);
  session.set_can_redo(facts.can_redo);
  session.set_dirty(facts.dirty);
  session.set_has_path(facts.has_path);
  session.set_title(text(facts.file_stem));
  session.set_path(text(facts.path));
  session.set_missing_media_count(
      static_cast<int>(std::min<std::size_t>(facts.missing_media, std::numeric_limits<int>::max())));
  session.set_shown_session(facts.session);
  if (UiGlobals* g = session.globals()) g->assistant_state()->set_plan_undoable(facts.plan_undoable);
  session.advance_revision();
  if (facts.new_session) session.set_opening(false);
}

// The rows with each track cut to its first clip (a track with clips keeps
// one, so that its clip model is there to be filled).
std::shared_ptr<const pj::ProjectRows> first_clips(const pj::ProjectRows& rows) {
  auto out = std::make_shared<pj::ProjectRows>();
  out->media = rows.media;
  out->audio_media = rows.audio_media;
  out->project_id = rows.project_id;
  out->project_name = rows.project_name;
  const pj::TimelineRows& all = rows.timeline;
  pj::TimelineRows& part = out->timeline;
  part.timeline_id = all.timeline_id;
  part.timeline_name = all.timeline_name;
  part.rate_den = all.rate_den;
  part.rate_num = all.rate_num;
  part.markers = all.markers;
  part.aspect = all.aspect;
  part.aspect_name = all.aspect_name;
  part.background = all.background;
  part.canvas_height = all.canvas_height;
  part.canvas_width = all.canvas_width;
  part.drop_frame = all.drop_frame;
  for (const auto& t : all.tracks) {
    pj::TrackRow cut;
    cut.transitions = t.transitions;
    cut.id = t.id;
    cut.name = t.name;
    cut.color = t.color;
    cut.kind = t.kind;
    cut.duck_source = t.duck_source;
    cut.enabled = t.enabled;
    cut.locked = t.locked;
    cut.muted = t.muted;
    if (!t.clips.empty()) cut.clips.push_back(t.clips.front());
    part.tracks.push_back(std::move(cut));
  }
  return out;
}

// A new project brought into the models in stages, under the opening
// notice, which takes all input meanwhile:
// 1. the clip models let go of the clips of the project they show, a few
//    hundred at a time, down to one each;
// 2. the new project with the first clip of each track goes in as any
//    snapshot does;
// 3. each track's clip model takes its further clips, a few hundred at a time;
// 4. the project's record and the timeline record the handlers read come
//    last, then the facts, the editor session the commands carry, and what
//    the worker posted meanwhile (the new project's resets among it).
class StagedShowing : public std::enable_shared_from_this<StagedShowing> {
 public:
  StagedShowing(Session& session, std::shared_ptr<const pj::ProjectRows> rows, SessionFacts facts,
                ThumbnailLookup thumbnails)
      : session_(&session), rows_(std::move(rows)), facts_(std::move(facts)), thumbnails_(std::move(thumbnails)) {}

  void start() {
    session_->begin_showing();
    session_->set_opening(true);
    session_->set_opening_title(text(facts_.file_stem));
    // The editor is made while its models are small and then takes the
    // clips stage by stage, rather than being made over them all at once
    // when the project shows; unless the user closed it meanwhile.
    if (UiGlobals* g = session_->globals(); g && !g->app_state()->home_while_opening()) {
      g->app_state()->set_show_home(false);
    }
    step();
  }

 private:
  // A zero timer runs once nothing else waits (input, the window's drawing,
  // posted events), unlike a posted call, which would run in the same pass
  // over the posted events as this step.
  //
  // The timer is the session's, and its connection holds this showing while
  // stages are to come: a program that ends meanwhile frees both with the
  // session, rather than leaving them to hold each other.
  void next_turn() {
    if (!timer_) {
      timer_ = new QTimer(session_.data());
      timer_->setSingleShot(true);
      timer_->setInterval(0);
      QObject::connect(timer_.data(), &QTimer::timeout, timer_.data(), [self = shared_from_this()] { self->step(); });
    }
    timer_->start();
  }

  void step() {
    if (!session_) {
      done();
      return;
    }
    QElapsedTimer spent;
    spent.start();
    const auto in_budget = [&] { return spent.elapsed() < kStageBudget.count(); };
    if (!let_go(in_budget) || !fill(in_budget)) {
      next_turn();
      return;
    }
    session_->apply_version(project_fields(*rows_, thumbnails_, QVariantList()), [](RowModel&) {},
                            std::move(timeline_), rows_);
    finish_projection(*session_, facts_);
    session_->end_showing();
    done();
  }

  // The timer, and with it the hold on this showing, goes on a later turn:
  // this may run inside its signal.
  void done() {
    if (timer_) timer_->deleteLater();
    timer_.clear();
  }

  // True once every clip model holds one clip at most.
  template <class Budget>
  bool let_go(const Budget& in_budget) {
    if (let_go_) return true;
    for (RowModel* clips : clip_models(*session_)) {
      while (clips->count() > 1) {
        if (!in_budget()) return false;
        clips->keep_first(std::max<int>(1, clips->count() - static_cast<int>(kStageClips)));
      }
    }
    let_go_ = true;
    return true;
  }

  // True once every track's clip model holds all its clips.
  template <class Budget>
  bool fill(const Budget& in_budget) {
    const auto& tracks = rows_->timeline.tracks;
    if (!timeline_) {
      if (!in_budget()) return false;
      auto first = first_clips(*rows_);
      timeline_ = std::make_unique<tl::TimelineRecord>();
      timeline_->rate = {first->timeline.rate_num, first->timeline.rate_den};
      timeline_->canvas_width = first->timeline.canvas_width;
      timeline_->canvas_height = first->timeline.canvas_height;
      for (const auto& t : first->timeline.tracks) {
        // The record's track holds the clips its model holds, stage by stage.
        timeline_->tracks.push_back(timeline_track(t));
        shown_.push_back(t.clips.size());
      }
      apply_session_record(*session_, std::move(first), thumbnails_);
    }
    while (track_ < tracks.size()) {
      const pj::TrackRow& t = tracks[track_];
      if (shown_[track_] >= t.clips.size()) {
        ++track_;
        continue;
      }
      if (!in_budget()) return false;
      const std::size_t from = shown_[track_];
      const std::size_t to = std::min(t.clips.size(), from + static_cast<std::size_t>(kStageClips));
      QVector<QVariantMap> records;
      records.reserve(static_cast<qsizetype>(to - from));
      tl::TrackRow& row = timeline_->tracks[track_];
      for (std::size_t i = from; i < to; ++i) {
        records.push_back(clip_record(t.clips[i]));
        row.clips.push_back(timeline_clip(t.clips[i]));
      }
      RowModel* tracks_model = session_->tracks_model();
      RowModel* clips = tracks_model->child(tracks_model->index_of(text(t.id)), QStringLiteral("clips"));
      if (clips && !clips->append(records)) {
        // A model that cannot take them at its end takes the whole list.
        QVariantList list;
        for (std::size_t i = 0; i < to; ++i) list.push_back(clip_record(t.clips[i]));
        clips->sync(list);
      }
      shown_[track_] = to;
    }
    return true;
  }

  QPointer<Session> session_;
  std::shared_ptr<const pj::ProjectRows> rows_;
  SessionFacts facts_;
  ThumbnailLookup thumbnails_;
  bool let_go_ = false;
  std::unique_ptr<tl::TimelineRecord> timeline_;  // made with the first clips
  std::vector<std::size_t> shown_;                // per track: the clips its model holds
  std::size_t track_ = 0;                         // the track being filled
  QPointer<QTimer> timer_;  // the session's while stages are to come
};

}  // namespace

void apply_projection(Session& session, std::shared_ptr<const pj::ProjectRows> rows, const SessionFacts& facts,
                      const ThumbnailLookup& thumbnails) {
  if (session.showing()) {
    // A snapshot that comes while another project is brought in follows it.
    session.after_shown([rows = std::move(rows), facts, thumbnails](Session& s) {
      apply_projection(s, rows, facts, thumbnails);
    });
    return;
  }
  if (UiGlobals* g = session.globals()) {
    if (facts.new_session) g->app_state()->drop_typed_values();
    // Before the records change: a pane that sees its clip's new record asks
    // whether this version holds what it sent.
    g->app_state()->version_in(facts.commands_done);
  }
  if (facts.new_session && rows && (clip_total(*rows) > kShownAtOnce || clips_held(session) > kShownAtOnce)) {
    std::make_shared<StagedShowing>(session, std::move(rows), facts, thumbnails)->start();
    return;
  }
  apply_session_record(session, std::move(rows), thumbnails);
  finish_projection(session, facts);
}

void apply_projection(Session& session, const pj::ProjectRows& rows, const SessionFacts& facts,
                      const ThumbnailLookup& thumbnails) {
  apply_projection(session, std::make_shared<const pj::ProjectRows>(rows), facts, thumbnails);
}

}  // namespace vantrel_ui::handlers
