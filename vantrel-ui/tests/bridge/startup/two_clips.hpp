#pragma once
// The small project the main-window tests show: a title and a solid colour,
// through the projection the program uses.

#include "vantrel_ui/projection/session_rows.hpp"

#include <vantrel_models/project.hpp>

#include <optional>
#include <string>

namespace vantrel_ui::testing {

namespace vm = vantrel_models;

// What the program shows, through the projection it uses: a text clip (id 7
// on text track 3, at size 90) and a solid colour (id 9 on video track 4)
// carrying `effects` glitch effects (the first with `glitch_amount` when one
// is given). With `scale_keys`, the text's scale has keyframes at ticks 0
// (100 %) and 200 (200 %).
struct Shown {
  std::string text = "hi";
  bool bold = false;
  bool italic = false;
  float size = 90.0f;
  float scale = 1.0f;
  float rotation = 0.0f;
  float position_x = 0.0f;
  bool scale_keys = false;
  int effects = 1;
  std::optional<float> glitch_amount;
};

inline vm::Project two_clips_project(const Shown& s) {
  vm::Project p;
  p.id = 1;
  p.timeline.frame_rate = {30, 1};
  vm::Track text_track;
  text_track.id = vm::TrackId{3};
  text_track.kind = vm::TrackKind::Text;
  vm::Clip text;
  text.id = vm::ClipId{7};
  vm::TextStyle style;
  style.size = s.size;
  style.bold = s.bold;
  style.italic = s.italic;
  text.content = vm::ClipSource::Generated{vm::Generator{vm::Generator::Text{s.text, style}}};
  text.timeline = {{0, {30, 1}}, {300, {30, 1}}};
  text.transform.scale = s.scale_keys ? vm::ScalarParam::keyframed({{0, 1.0f, {}}, {200, 2.0f, {}}})
                                      : vm::ScalarParam::constant(s.scale);
  text.transform.rotation = vm::ScalarParam::constant(s.rotation);
  text.transform.position = vm::Vec2Param::constant({s.position_x, 0.0f});
  text_track.clips.insert(text);
  vm::Track video_track;
  video_track.id = vm::TrackId{4};
  video_track.kind = vm::TrackKind::Video;
  vm::Clip solid;
  solid.id = vm::ClipId{9};
  solid.content = vm::ClipSource::Generated{vm::Generator{vm::Generator::SolidColor{{40, 80, 120, 255}}}};
  solid.timeline = {{0, {30, 1}}, {300, {30, 1}}};
  for (int i = 0; i < s.effects; ++i) {
    vm::EffectInstance glitch;
    glitch.effect_id = "glitch";
    if (i == 0 && s.glitch_amount) glitch.params["amount"] = vm::ScalarParam::constant(*s.glitch_amount);
    solid.effects.push_back(glitch);
  }
  video_track.clips.insert(solid);
  p.timeline.clip_index[text.id] = text_track.id;
  p.timeline.clip_index[solid.id] = video_track.id;
  for (const vm::Track* t : {&text_track, &video_track}) {
    p.timeline.order.push_back(t->id);
    p.timeline.tracks[t->id] = *t;
  }
  return p;
}
inline projection::ProjectRows two_clips(const Shown& s) { return projection::to_session_record(two_clips_project(s), {}, {}); }

}  // namespace vantrel_ui::testing
