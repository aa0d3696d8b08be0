#pragma once
// Values the inspector and the timeline ask of a clip row (`ClipInspector`
// and `KeyframeActions` pure callbacks): the transform and volume at a tick,
// the ticks of the transform keyframes; and the row builders the projection
// uses to fill a clip row (keyframe rows, speed-curve samples, applied
// effects). Pure; any thread.
//
// Keyframe ticks inside rows are absolute timeline ticks (clip start plus the
// keyframe's own tick), saturated into 32 bits.

#include "vantrel_ui/timeline/rows.hpp"

#include <vantrel_models/clip.hpp>
#include <vantrel_models/effects.hpp>
#include <vantrel_models/param.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel_ui::properties {

using timeline::ClipRow;
using timeline::KeyframeRow;

// clamp(tick, start, start + max(duration, 1) - 1).
std::int64_t clamp_into_clip(const ClipRow& clip, std::int64_t tick);

// The transform at the tick clamped into the clip, rebuilt from the row's
// keyframe rows (or its constants when a list is empty).
vantrel_models::TransformSample transform_at(const ClipRow& clip, std::int64_t tick);
float volume_at(const ClipRow& clip, std::int64_t tick);

// The ticks of every keyframe of the five transform parameters (not the
// volume), ascending, each once.
std::vector<std::int64_t> keyframe_ticks(const ClipRow& clip);

// A parameter rebuilt from its rows: easing index 1..4 as given, any other as
// linear; no rows give the constant.
vantrel_models::ScalarParam scalar_from_rows(const std::vector<KeyframeRow>& rows, float constant);
vantrel_models::Vec2Param vec2_from_rows(const std::vector<KeyframeRow>& rows, vantrel_models::Vec2 constant);

std::vector<KeyframeRow> scalar_keyframe_rows(const vantrel_models::ScalarParam& param, std::int64_t clip_start);
std::vector<KeyframeRow> vec2_keyframe_rows(const vantrel_models::Vec2Param& param, std::int64_t clip_start);

// 49 samples of the speed curve across the clip (i / 48 of its 0..1000 ticks).
inline constexpr int kSpeedSamples = 49;
std::vector<float> speed_curve_samples(const vantrel_models::Clip& clip);

struct EffectParamItem {
  std::string name;
  std::string id;
  float maximum = 0, minimum = 0, value = 0;
  bool operator==(const EffectParamItem&) const = default;
};
struct EffectItem {
  std::string effect_id;
  std::string label;  // catalogue name, or the id itself when unknown
  std::vector<EffectParamItem> params;
  bool operator==(const EffectItem&) const = default;
};
std::vector<EffectItem> effect_items(const std::vector<vantrel_models::EffectInstance>& effects);

}  // namespace vantrel_ui::properties
