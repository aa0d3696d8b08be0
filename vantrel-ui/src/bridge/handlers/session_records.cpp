#include "vantrel_ui/bridge/handlers/session_records.hpp"

#include <QColor>
#include <QVariantList>

#include <algorithm>
#include <limits>

#include "vantrel_ui/globals/all.hpp"

namespace vantrel_ui::handlers {

namespace pj = projection;

namespace {

QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor colour(const pj::Colour& c) { return QColor(c[0], c[1], c[2], c[3]); }

QVariantMap keyframe_record(const pj::KeyframeRow& k) {
  return {{"x1", k.x1},       {"x2", k.x2},     {"y1", k.y1},       {"y2", k.y2},
          {"easing", k.easing}, {"tick", qint64{k.tick}}, {"value", k.value}, {"second_value", k.second_value}};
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
          {"missing", m.missing}};
}

QVariantMap track_record(const pj::TrackRow& t) {
  QVariantList clips;
  clips.reserve(static_cast<qsizetype>(t.clips.size()));
  for (const auto& c : t.clips) clips.push_back(clip_record(c));
  QVariantList transitions;
  for (const auto& x : t.transitions) {
    transitions.push_back(QVariantMap{{"label", text(x.label)},
                                      {"clip_id", text(x.clip_id)},
                                      {"transition_id", text(x.transition_id)},
                                      {"at_tick", qint64{x.at_tick}},
                                      {"duration", qint64{x.duration}}});
  }
  return {{"clips", clips},
          {"transitions", transitions},
          {"id", text(t.id)},
          {"name", text(t.name)},
          {"color", colour(t.color)},
          {"kind", static_cast<int>(t.kind)},
          {"duck_source", t.duck_source},
          {"enabled", t.enabled},
          {"locked", t.locked},
          {"muted", t.muted}};
}

}  // namespace

QVariantMap text_style_record(const pj::TextStyleRow& s) {
  return {{"font", text(s.font)},
          {"size", s.size},
          {"letter_spacing", s.letter_spacing},
          {"line_spacing", s.line_spacing},
          {"bold", s.bold},
          {"italic", s.italic},
          {"underline", s.underline},
          {"wrap", s.wrap},
          {"case", s.text_case},
          {"align_h", s.align_h},
          {"align_v", s.align_v},
          {"fill", colour(s.fill)},
          {"stroke_on", s.stroke_on},
          {"stroke_color", colour(s.stroke_color)},
          {"stroke_width", s.stroke_width},
          {"background_on", s.background_on},
          {"background_color", colour(s.background_color)},
          {"background_opacity", s.background_opacity},
          {"background_radius", s.background_radius},
          {"shadow_on", s.shadow_on},
          {"shadow_color", colour(s.shadow_color)},
          {"shadow_opacity", s.shadow_opacity},
          {"shadow_blur", s.shadow_blur},
          {"shadow_distance", s.shadow_distance}};
}

QVariantMap clip_record(const pj::ClipRow& c) {
  QVariantList beats;
  for (auto b : c.beat_ticks) beats.push_back(qint64{b});
  QVariantList effects;
  for (const auto& e : c.effects) effects.push_back(effect_record(e));
  QVariantList samples;
  for (float s : c.speed_samples) samples.push_back(s);
  QVariantMap m{{"beat_ticks", beats},
                {"effects", effects},
                {"anchor_keyframes", keyframe_list(c.anchor_keyframes)},
                {"opacity_keyframes", keyframe_list(c.opacity_keyframes)},
                {"position_keyframes", keyframe_list(c.position_keyframes)},
                {"rotation_keyframes", keyframe_list(c.rotation_keyframes)},
                {"scale_keyframes", keyframe_list(c.scale_keyframes)},
                {"speed_points", keyframe_list(c.speed_points)},
                {"volume_keyframes", keyframe_list(c.volume_keyframes)},
                {"speed_samples", samples},
                {"duration_rate_den", c.duration_rate_den},
                {"duration_rate_num", c.duration_rate_num},
                {"duration", qint64{c.duration}},
                {"start_rate_den", c.start_rate_den},
                {"start_rate_num", c.start_rate_num},
                {"start", qint64{c.start}},
                {"duration_text", text(c.duration_text)},
                {"kind", text(c.kind)},
                {"id", text(c.id)},
                {"link_id", text(c.link_id)},
                {"media_id", text(c.media_id)},
                {"name", text(c.name)},
                {"speed_text", text(c.speed_text)},
                {"text", text(c.text)},
                {"volume_path", text(c.volume_path)},
                {"text_style", text_style_record(c.text_style)},
                {"crop_x", c.crop_x},
                {"crop_y", c.crop_y},
                {"crop_w", c.crop_w},
                {"crop_h", c.crop_h},
                {"fade_in", c.fade_in},
                {"fade_out", c.fade_out},
                {"generator_color", colour(c.generator_color)},
                {"head_room", qint64{c.head_room}},
                {"tail_room", qint64{c.tail_room}},
                {"content_height", c.content_height},
                {"content_width", c.content_width},
                {"shape_height", c.shape_height},
                {"shape_width", c.shape_width},
                {"source_start_seconds", c.source_start_seconds},
                {"speed", c.speed},
                {"speed_num", c.speed_num},
                {"speed_den", c.speed_den},
                {"speed_curve_mean", c.speed_curve_mean},
                // Drags add to the base copies; the plain fields keep the stored place.
                {"base_start_rate_den", c.start_rate_den},
                {"base_start_rate_num", c.start_rate_num},
                {"base_start", qint64{c.start}},
                {"anchor_x", c.anchor_x},
                {"anchor_y", c.anchor_y},
                {"opacity", c.opacity},
                {"position_x", c.position_x},
                {"position_y", c.position_y},
                {"rotation", c.rotation},
                {"scale", c.scale},
                {"volume", c.volume},
                {"denoise", c.denoise},
                {"flip_h", c.flip_h},
                {"flip_v", c.flip_v},
                {"has_audio", c.has_audio},
                {"has_speed_ramp", c.has_speed_ramp},
                {"volume_keyframed", c.volume_keyframed},
                {"preserve_pitch", c.preserve_pitch},
                {"reversed", c.reversed}};
  return m;
}

QVariantMap project_record(const pj::ProjectRows& rows, const ThumbnailLookup& thumbnails) {
  QVariantList media, audio;
  for (const auto& m : rows.media) media.push_back(media_record(m, thumbnails));
  for (const auto& m : rows.audio_media) audio.push_back(media_record(m, thumbnails));
  const pj::TimelineRows& t = rows.timeline;
  QVariantList markers;
  for (const auto& mk : t.markers) {
    markers.push_back(
        QVariantMap{{"id", text(mk.id)}, {"name", text(mk.name)}, {"color", colour(mk.color)}, {"tick", qint64{mk.tick}}});
  }
  QVariantList tracks;
  for (const auto& tr : t.tracks) tracks.push_back(track_record(tr));
  const QVariantMap timeline{{"timeline_id", text(t.timeline_id)},
                             {"timeline_name", text(t.timeline_name)},
                             {"rate_den", t.rate_den},
                             {"rate_num", t.rate_num},
                             {"markers", markers},
                             {"tracks", tracks},
                             {"aspect", t.aspect},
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

void apply_session_record(Session& session, const pj::ProjectRows& rows, const ThumbnailLookup& thumbnails) {
  session.apply_project(project_record(rows, thumbnails));
}

void apply_projection(Session& session, const pj::ProjectRows& rows, const SessionFacts& facts,
                      const ThumbnailLookup& thumbnails) {
  apply_session_record(session, rows, thumbnails);
  session.set_can_undo(facts.can_undo);
  session.set_can_redo(facts.can_redo);
  session.set_dirty(facts.dirty);
  session.set_has_path(facts.has_path);
  session.set_title(text(facts.file_stem));
  session.set_path(text(facts.path));
  session.set_missing_media_count(
      static_cast<int>(std::min<std::size_t>(facts.missing_media, std::numeric_limits<int>::max())));
  session.advance_revision();
}

}  // namespace vantrel_ui::handlers
