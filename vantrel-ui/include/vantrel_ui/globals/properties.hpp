#pragma once
// The inspector: clip parameters, keyframes, effects and transitions.

#include "vantrel_ui/globals/base.hpp"

namespace vantrel_ui {

class ClipInspector : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(ClipInspector)
  VANTREL_PROPERTY(QVariantList, font_families)
  VANTREL_QUERY(bool, clip_beats, (const QString& track_id),
                (track_id))
  VANTREL_CALLBACK(void, clear_beats, (const QString& clip_id), (clip_id))
  VANTREL_QUERY(void, clear_shape_preview, (qint64 tick), (tick))
  VANTREL_QUERY(void, clear_text_preview, (qint64 tick), (tick))
  VANTREL_QUERY_DEFAULT(QVariantMap, clip_placement,
                        (const QVariant& clip, qint64 tick,
                         double anchor_x, double anchor_y, double scale, double rotation),
                        (clip, tick, anchor_x, anchor_y, scale, rotation),
                        records::placement())
  VANTREL_CALLBACK(void, detect_beats, (const QString& clip_id), (clip_id))
  VANTREL_CALLBACK(void, duck_under_voice, (const QString& clip_id), (clip_id))
  VANTREL_QUERY(QVariantList, filter_options, (const QString& query, const QVariant& options),
                (query, options))
  VANTREL_CALLBACK(void, fit_fill, (const QString& clip_id, bool fill, qint64 tick),
                   (clip_id, fill, tick))
  VANTREL_QUERY(void, preview_shape_size,
                (const QString& clip_id, double width, double height, qint64 tick),
                (clip_id, width, height, tick))
  VANTREL_QUERY(void, preview_generator,
                (const QString& clip_id, const QString& text, const QVariant& style, qint64 tick),
                (clip_id, text, style, tick))
  VANTREL_CALLBACK(void, remove_param_keyframe,
                   (const QString& clip_id, const QString& param, qint64 tick), (clip_id, param, tick))
  VANTREL_QUERY_DEFAULT(QVariantMap, clip_rows,
                        (const QString& track_id,
                         const QString& clip_id),
                        (track_id, clip_id), records::clip_lookup())
  VANTREL_QUERY_DEFAULT(QVariantMap, param_value_at, (const QVariant& clip, qint64 tick),
                        (clip, tick), records::param_value_at())
  VANTREL_QUERY_DEFAULT(QVariantMap, transform_at, (const QVariant& clip, qint64 tick),
                        (clip, tick), records::transform_at())
  VANTREL_CALLBACK(void, set_clip_audio,
                   (const QString& clip_id, double volume, double fade_in_s, double fade_out_s),
                   (clip_id, volume, fade_in_s, fade_out_s))
  VANTREL_CALLBACK(void, set_crop,
                   (const QString& clip_id, double left, double top, double right, double bottom,
                    bool flip_h, bool flip_v),
                   (clip_id, left, top, right, bottom, flip_h, flip_v))
  VANTREL_CALLBACK(void, set_clip_fades,
                   (const QString& clip_id, double fade_in_s, double fade_out_s),
                   (clip_id, fade_in_s, fade_out_s))
  VANTREL_CALLBACK(void, set_pitch, (const QString& clip_id, bool preserve), (clip_id, preserve))
  VANTREL_CALLBACK(void, set_speed, (const QString& clip_id, int num, int den, bool reversed),
                   (clip_id, num, den, reversed))
  VANTREL_CALLBACK(void, set_denoise, (const QString& clip_id, bool on), (clip_id, on))
  VANTREL_CALLBACK(void, set_param_keyframe,
                   (const QString& clip_id, const QString& param, qint64 tick, double value,
                    double second_value, vantrel_ui::kinds::KeyframeEasing easing),
                   (clip_id, param, tick, value, second_value, easing))
  VANTREL_CALLBACK(void, set_shape_size, (const QString& clip_id, double width, double height),
                   (clip_id, width, height))
  VANTREL_CALLBACK(void, apply_speed_preset, (const QString& clip_id, const QString& preset),
                   (clip_id, preset))
  VANTREL_CALLBACK(void, set_speed_point, (const QString& clip_id, int index, double value),
                   (clip_id, index, value))
  VANTREL_CALLBACK(void, set_generator,
                   (const QString& clip_id, const QString& text, const QVariant& style),
                   (clip_id, text, style))
 public:
  // Value fields read typed text through this: the number limited to
  // [lo, hi], or undefined when the text is not a plain finite number (the
  // field then reverts instead of committing anything).
  Q_INVOKABLE QVariant parse_number(const QString& text, double lo, double hi) const;
  // The shortest text of `value`; when `decimals` >= 0, rounded to at most
  // that many places (halves away from zero) as the project stores it
  // (`numbers::format_stored`); empty for a non-finite value.
  Q_INVOKABLE QString format_number(double value, int decimals = -1) const;
  // The fractions a stored crop (x, y, w, h) cuts off the left, top, right
  // and bottom edges, as they were set (`CropRect::edges`): a pane builds
  // its next crop from these, so the region never drifts with the rounding
  // of what was stored.
  Q_INVOKABLE QVariantList crop_edges(double x, double y, double w, double h) const;
  // `value` moved by `steps` steps of `step` in a value box that shows
  // `decimals` places (0, 1, or 2 for any other count): the step is made a
  // whole number of the units the box shows, at least one, and goes from the
  // value as the box shows it, so that every step shows and lands on a unit
  // the box shows (`numbers::stepped`).
  Q_INVOKABLE double stepped(double value, double steps, double step, int decimals) const;
};

class KeyframeActions : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(KeyframeActions)
  VANTREL_CALLBACK(void, remove_keyframes, (const QString& clip_id, qint64 tick), (clip_id, tick))
  VANTREL_CALLBACK(void, retime_keyframes, (const QString& clip_id, qint64 from_tick, qint64 to_tick),
                   (clip_id, from_tick, to_tick))
  VANTREL_QUERY(QVariantList, keyframe_ticks, (const QVariant& clip), (clip))
};

class EffectsState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(EffectsState)
  Q_PROPERTY(vantrel_ui::RowModel* effects READ effects CONSTANT)
  Q_PROPERTY(vantrel_ui::RowModel* transitions READ transitions CONSTANT)
  VANTREL_CALLBACK(void, add_effect, (const QString& clip_id, const QString& effect_id),
                   (clip_id, effect_id))
  VANTREL_CALLBACK(void, add_transition, (const QString& clip_id, const QString& transition_id),
                   (clip_id, transition_id))
  VANTREL_CALLBACK(void, remove_transition, (const QString& clip_id), (clip_id))
  VANTREL_CALLBACK(void, set_transition_duration, (const QString& clip_id, qint64 duration_ticks),
                   (clip_id, duration_ticks))
 public:
  // Commands about one effect carry its index and its id as the UI saw them,
  // so the program can refuse a command whose effect has moved or gone. A
  // negative index is refused here.
  ::vantrel_ui::Callback<void(const QString&, int, const QString&)> remove_effect_handler{*this, "remove_effect"};
  ::vantrel_ui::Callback<void(const QString&, int, const QString&, const QString&, double)> set_effect_param_handler{
      *this, "set_effect_param"};
  Q_INVOKABLE void remove_effect(const QString& clip_id, int index, const QString& effect_id);
  Q_INVOKABLE void set_effect_param(const QString& clip_id, int index, const QString& effect_id,
                                    const QString& param_id, double value);
  RowModel* effects() const { return effects_; }
  RowModel* transitions() const { return transitions_; }

 private:
  RowModel* effects_;
  RowModel* transitions_;
};

}  // namespace vantrel_ui
