/*
 * Converts between the keyframe rows of a clip and the model's animated parameters, and samples
 * the result. To sample, rows are sorted, stripped of repeated ticks and built into a parameter,
 * which is then evaluated at a tick held inside the clip. In the other direction a parameter's
 * keys become rows shifted by the clip's start. That shift is not undone when rows are turned back
 * into a parameter, so the row ticks and the tick asked for must count from the same zero.
 */
#include "vantrel_ui/properties/properties.hpp"

#include <algorithm>

namespace vantrel_ui::properties {

namespace vm = vantrel_models;

// The last tick inside is start + duration - 1: start 100 with duration 50 allows 100 to 149, so
// 150 becomes 149. A duration of zero or less counts as 1, leaving start as the single allowed
// tick. The outer max keeps the upper bound from falling below the lower one, which std::clamp
// requires.
std::int64_t clamp_into_clip(const ClipRow& clip, std::int64_t tick) {
  const std::int64_t last = timeline::sat_add(clip.start, std::max<std::int64_t>(clip.duration, 1) - 1);
  return std::clamp(tick, clip.start, std::max(clip.start, last));
}

namespace {

// Rows carry the bezier control values as 1st, 3rd, 2nd, 4th; the swap is its
// own inverse.
std::array<float, 4> reorder(const std::array<float, 4>& c) { return {c[0], c[2], c[1], c[3]}; }

// A code outside 1 to 4, 0 included, reads as linear. The row's controls matter for code 4 alone.
vm::Easing easing_of(const KeyframeRow& row) {
  switch (row.easing) {
    case 1: return vm::Easing::ease_in();
    case 2: return vm::Easing::ease_out();
    case 3: return vm::Easing::ease_in_out();
    case 4: {
      // Row controls {0.1, 0.9, 0.2, 0.8} reach the model as 0.1, 0.2, 0.9, 0.8.
      const auto p = reorder(row.controls);
      return vm::Easing::bezier(p[0], p[1], p[2], p[3]);
    }
    default: return vm::Easing::linear();
  }
}

// A plain cast, so the numeric values of EasingKind have to agree with the codes in easing_of;
// otherwise a keyframe read out and sent back would change its easing.
std::int32_t easing_index(const vm::Easing& e) { return static_cast<std::int32_t>(e.kind); }

template <class T, class Make>
vm::Param<T> from_rows(const std::vector<KeyframeRow>& rows, T constant, Make make) {
  if (rows.empty()) return vm::Param<T>::constant(constant);
  std::vector<KeyframeRow> sorted = rows;
  // Stability decides which duplicate survives below: of two rows at tick 10, the one listed first
  // stays first and is kept.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
  typename vm::Param<T>::Keyframes keys;
  for (const KeyframeRow& r : sorted) {
    // A repeated tick keeps its first row, so the ticks stay strictly increasing.
    if (!keys.empty() && keys.back().t == r.tick) continue;
    keys.push_back({r.tick, make(r), easing_of(r)});
  }
  return vm::Param<T>::keyframed(std::move(keys));
}

template <class T, class Values>
std::vector<KeyframeRow> rows_of(const vm::Param<T>& param, std::int64_t clip_start, Values values) {
  std::vector<KeyframeRow> out;
  const auto* keys = param.keyframes();
  // A constant parameter gives an empty list, and its value is not in the result; from_rows needs
  // it passed separately to rebuild the parameter.
  if (!keys) return out;
  for (const auto& k : *keys) {
    KeyframeRow row;
    if (k.e.kind == vm::EasingKind::bezier) row.controls = reorder(k.e.points);
    row.easing = easing_index(k.e);
    row.tick = timeline::sat_add(clip_start, k.t);
    values(k.v, row);
    out.push_back(row);
  }
  return out;
}

}  // namespace

vm::ScalarParam scalar_from_rows(const std::vector<KeyframeRow>& rows, float constant) {
  return from_rows<float>(rows, constant, [](const KeyframeRow& r) { return r.x; });
}

vm::Vec2Param vec2_from_rows(const std::vector<KeyframeRow>& rows, vm::Vec2 constant) {
  return from_rows<vm::Vec2>(rows, constant, [](const KeyframeRow& r) { return vm::Vec2{r.x, r.y}; });
}

vm::TransformSample transform_at(const ClipRow& clip, std::int64_t tick) {
  const double t = clamp_into_clip(clip, tick);
  const auto& tf = clip.transform;
  // The stored transform value is the fallback, used when the property has no keyframe rows.
  const vm::Vec2 pos = vec2_from_rows(clip.position_keys, {tf.position_x, tf.position_y}).value_at(t);
  const vm::Vec2 anchor = vec2_from_rows(clip.anchor_keys, {tf.anchor_x, tf.anchor_y}).value_at(t);
  vm::TransformSample s;
  s.position_x = pos.x;
  s.position_y = pos.y;
  s.anchor_x = anchor.x;
  s.anchor_y = anchor.y;
  s.scale = scalar_from_rows(clip.scale_keys, tf.scale).value_at(t);
  s.rotation = scalar_from_rows(clip.rotation_keys, tf.rotation).value_at(t);
  s.opacity = scalar_from_rows(clip.opacity_keys, tf.opacity).value_at(t);
  // A curve shaped past its keyframes can sample what the clip may not store;
  // every edit at this tick sends the sample back, so it reads as drawn: the
  // opacity within 0..1, a scale at or below 0 as the least the Scale row
  // sets.
  s.opacity = std::clamp(s.opacity, 0.0f, 1.0f);
  // The negated test also catches NaN, which `s.scale <= 0.0f` would let through.
  if (!(s.scale > 0.0f)) s.scale = 0.01f;
  return s;
}

float volume_at(const ClipRow& clip, std::int64_t tick) {
  // Within what the clip stores (0 to 10), as a keyframe set from it must be.
  const float v = scalar_from_rows(clip.volume_keys, clip.volume).value_at(clamp_into_clip(clip, tick));
  return std::clamp(v, 0.0f, 10.0f);
}

// Gathers the ticks of the transform properties; volume keyframes are not among them. Sorting
// comes first because std::unique removes adjacent repeats only: position keys at 10 and 30 with a
// scale key at 10 give 10, 30.
std::vector<std::int64_t> keyframe_ticks(const ClipRow& clip) {
  std::vector<std::int64_t> ticks;
  for (const auto* rows : {&clip.position_keys, &clip.anchor_keys, &clip.scale_keys, &clip.rotation_keys,
                           &clip.opacity_keys}) {
    for (const KeyframeRow& r : *rows) ticks.push_back(r.tick);
  }
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
  return ticks;
}

std::vector<KeyframeRow> scalar_keyframe_rows(const vm::ScalarParam& param, std::int64_t clip_start) {
  return rows_of(param, clip_start, [](float v, KeyframeRow& r) { r.x = v; });
}

std::vector<KeyframeRow> vec2_keyframe_rows(const vm::Vec2Param& param, std::int64_t clip_start) {
  return rows_of(param, clip_start, [](const vm::Vec2& v, KeyframeRow& r) {
    r.x = v.x;
    r.y = v.y;
  });
}

std::vector<float> speed_curve_samples(const vm::Clip& clip) {
  std::vector<float> out;
  out.reserve(kSpeedSamples);
  for (int i = 0; i < kSpeedSamples; ++i) {
    // Sample 12 reads the curve at 250 and sample 24 at 500. The spacing does not depend on
    // kSpeedSamples, so changing that count alone changes how far the samples reach, not how dense
    // they are.
    out.push_back(clip.speed_curve.value_at(static_cast<double>(i) / 48.0 * 1000.0));
  }
  return out;
}

std::vector<EffectItem> effect_items(const std::vector<vm::EffectInstance>& effects) {
  std::vector<EffectItem> out;
  for (const vm::EffectInstance& inst : effects) {
    EffectItem item;
    item.effect_id = inst.effect_id;
    if (const vm::EffectDef* def = vm::effect_def(inst.effect_id)) {
      item.label = std::string(def->name);
      for (const vm::EffectParamDef& p : def->params) {
        // Parameters are read at time 0, with the definition's default where the instance gives no
        // value.
        const float value = inst.param_value_at(p.id, 0.0).value_or(p.default_value);
        item.params.push_back({std::string(p.name), std::string(p.id), p.max, p.min, value});
      }
    } else {
      // An effect without a definition still gets an item, labelled by its id and without
      // parameters, so item positions match those in `effects`.
      item.label = inst.effect_id;
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace vantrel_ui::properties
