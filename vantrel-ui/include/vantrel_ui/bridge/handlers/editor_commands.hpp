#pragma once
// The editor commands as the shell's handlers send them to the preview worker:
// one call per command, its values already converted (ids as owned text,
// ticks as 64-bit, colours as bytes). The preview worker's handle implements
// it by queueing the matching command; a command that cannot be queued because
// the worker has ended is dropped without a word. Tests record the calls.
//
// Threads: called on the UI thread only; no call waits.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "vantrel_models/generator.hpp"
#include "vantrel_ui/bridge/startup/editor_commands.hpp"
#include "vantrel_models/param.hpp"
#include "vantrel_ui/handler_rules/session_io.hpp"

namespace vantrel_ui::handlers {

// One clip of a group move: clip id, target track id, new start tick.
using MoveEntry = std::tuple<std::string, std::string, std::int64_t>;

// The project-file commands the shell itself sends come from the base.
class EditorCommands : public startup::EditorCommands {
 public:
  // Timeline edits.
  virtual void request_frame(std::int64_t tick) = 0;
  virtual void drop_media(std::string media_id, std::string track_id, std::int64_t start, std::int64_t new_track_row,
                          bool insert) = 0;
  virtual void drop_generator(std::string track_id, vantrel_models::Generator content, std::int64_t start,
                              std::int64_t duration, std::int64_t new_track_row) = 0;
  virtual void move_clip(std::string clip_id, std::string track_id, std::int64_t new_track_row, std::int64_t start,
                         bool insert) = 0;
  virtual void move_clip_group(std::vector<MoveEntry> moves) = 0;
  virtual void trim_clip(std::string clip_id, std::int64_t start, std::int64_t duration) = 0;
  virtual void delete_clips(std::vector<std::string> clip_ids) = 0;
  virtual void split_clip(std::string clip_id, std::int64_t tick) = 0;
  virtual void copy(std::vector<std::string> clip_ids) = 0;
  virtual void paste(std::int64_t tick) = 0;
  virtual void duplicate(std::vector<std::string> clip_ids) = 0;
  virtual void unlink(std::vector<std::string> clip_ids) = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;
  virtual void set_magnet(bool on) = 0;
  virtual void set_linkage(bool on) = 0;
  virtual void set_track_flag(std::string track_id, bool value, std::uint8_t flag_code) = 0;
  virtual void add_marker(std::string label, std::string colour_name, std::int64_t tick) = 0;
  virtual void remove_marker(std::string marker_id) = 0;
  virtual void set_canvas(std::uint32_t aspect, std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;

  // Transforms and generated content; the previews are live overrides without undo.
  virtual void preview_transform(std::string clip_id, std::int64_t tick, vantrel_models::TransformSample t) = 0;
  virtual void set_transform(std::string clip_id, std::int64_t tick, vantrel_models::TransformSample t) = 0;
  virtual void clear_transform_preview(std::int64_t tick) = 0;
  virtual void set_generator(std::string clip_id, vantrel_models::Generator content) = 0;
  virtual void preview_generator(std::string clip_id, vantrel_models::Generator content, std::int64_t tick) = 0;
  virtual void clear_generator_preview(std::int64_t tick) = 0;
  virtual void set_shape_size(std::string clip_id, float width, float height) = 0;
  virtual void preview_shape_size(std::string clip_id, float width, float height, std::int64_t tick) = 0;

  // Clip properties.
  virtual void set_clip_speed(std::string clip_id, std::int32_t num, std::int32_t den, bool reversed) = 0;
  virtual void set_clip_pitch(std::string clip_id, bool preserve) = 0;
  virtual void set_denoise(std::string clip_id, bool denoise) = 0;
  // No curve removes the clip's ramp.
  virtual void set_speed_curve(std::string clip_id, std::optional<vantrel_models::ScalarParam> curve) = 0;
  virtual void set_speed_curve_point(std::string clip_id, std::uint32_t index, float value) = 0;
  // No volume leaves the clip's volume as it is.
  virtual void set_clip_audio(std::string clip_id, std::optional<float> volume, float fade_in_s, float fade_out_s) = 0;
  virtual void duck_under_voice(std::string music_id) = 0;
  virtual void detect_beats(std::string clip_id) = 0;
  virtual void clear_beats(std::string clip_id) = 0;
  virtual void set_clip_crop(std::string clip_id, vantrel_models::CropRect crop, bool flip_h, bool flip_v) = 0;
  virtual void fit_fill(std::string clip_id, bool fill, std::int64_t tick) = 0;
  virtual void set_param_keyframe(std::string clip_id, vantrel_models::ClipParam param, std::int64_t tick,
                                  vantrel_models::ParamValue value, vantrel_models::Easing easing) = 0;
  virtual void remove_param_keyframe(std::string clip_id, vantrel_models::ClipParam param, std::int64_t tick) = 0;
  virtual void retime_keyframes(std::string clip_id, std::int64_t from_tick, std::int64_t to_tick) = 0;
  virtual void remove_keyframes(std::string clip_id, std::int64_t tick) = 0;

  // Effects and transitions. An effect command names the effect's place and
  // its id as the UI saw them, so the worker can refuse one whose effect has
  // moved or gone.
  virtual void add_effect(std::string clip_id, std::string effect_id) = 0;
  virtual void remove_effect(std::string clip_id, std::uint32_t index, std::string effect_id) = 0;
  virtual void set_effect_param(std::string clip_id, std::uint32_t index, std::string effect_id, std::string param,
                                float value) = 0;
  virtual void add_transition(std::string clip_id, std::string transition_id) = 0;
  virtual void remove_transition(std::string clip_id) = 0;
  virtual void set_transition_duration(std::string clip_id, std::int64_t duration) = 0;

  // Projects, media and export.
  virtual void delete_media(std::string media_id, bool remove_clips) = 0;
  virtual void export_video(handler_rules::ExportSettings settings) = 0;
  virtual void cancel_export() = 0;
};

}  // namespace vantrel_ui::handlers
