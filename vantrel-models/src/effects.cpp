/*
 * Holds the fixed catalogues of effects and transitions and checks effect settings against them.
 * An effect instance stores its effect id plus the parameters that were set, keyed by parameter
 * id; a known parameter that was not set takes the catalogue default. The editing methods name a
 * parameter by its index in the catalogue, turn that into a definition through lookup_param, and
 * check the request before they touch the map.
 */
#include <vantrel_models/effects.hpp>

#include <cmath>

namespace vantrel_models {
namespace {

// The numbers are default, minimum and maximum: the radius starts at 4 and may run from 0 to 64.
// Keep the default inside the range, since it is handed out without a check.
constexpr EffectParamDef kBlur[] = {{"radius", "Radius", 4.0f, 0.0f, 64.0f}};
constexpr EffectParamDef kVignette[] = {{"amount", "Amount", 0.6f, 0.0f, 1.0f}};
constexpr EffectParamDef kSharpen[] = {{"amount", "Amount", 0.5f, 0.0f, 3.0f}};
constexpr EffectParamDef kPixelate[] = {{"size", "Cell Size", 8.0f, 1.0f, 256.0f}};
// The order counts, because the editing methods take an index: for this effect 0 is "amount" and 1
// is "seed".
constexpr EffectParamDef kGlitch[] = {{"amount", "Amount", 0.5f, 0.0f, 1.0f}, {"seed", "Seed", 0.0f, 0.0f, 1000.0f}};
constexpr EffectParamDef kChromatic[] = {{"amount", "Amount", 0.4f, 0.0f, 1.0f}};
constexpr EffectParamDef kGrain[] = {{"amount", "Amount", 0.3f, 0.0f, 1.0f}, {"seed", "Seed", 0.0f, 0.0f, 1000.0f}};
constexpr EffectParamDef kGlow[] = {{"threshold", "Threshold", 0.7f, 0.0f, 1.0f},
                                    {"intensity", "Intensity", 0.8f, 0.0f, 4.0f}};
constexpr EffectParamDef kZoomBlur[] = {{"amount", "Amount", 0.5f, 0.0f, 1.0f}};
constexpr EffectParamDef kMirror[] = {{"mode", "Mode", 0.0f, 0.0f, 3.0f}};

constexpr EffectDef kEffects[] = {
    {"gaussian_blur", "Gaussian Blur", kBlur},
    {"vignette", "Vignette", kVignette},
    {"sharpen", "Sharpen", kSharpen},
    {"pixelate", "Pixelate", kPixelate},
    {"glitch", "Glitch", kGlitch},
    {"chromatic_aberration", "Chromatic Aberration", kChromatic},
    {"grain", "Film Grain", kGrain},
    {"glow", "Glow", kGlow},
    {"zoom_blur", "Zoom Blur", kZoomBlur},
    {"mirror", "Mirror", kMirror},
};

constexpr TransitionDef kTransitions[] = {
    {"crossfade", "Cross Fade"}, {"dip_to_black", "Dip to Black"}, {"dip_to_white", "Dip to White"},
    {"wipe_left", "Wipe Left"},  {"wipe_right", "Wipe Right"},     {"wipe_up", "Wipe Up"},
    {"wipe_down", "Wipe Down"},  {"slide", "Slide"},
};

// The result points into the static tables, so it stays valid for the whole run; null means the
// effect has no such parameter.
const EffectParamDef* param_def(const EffectDef& def, std::string_view id) {
  for (const auto& p : def.params)
    if (p.id == id) return &p;
  return nullptr;
}

// A blur radius of 65 gives "radius = 65 out of range [0, 64]".
std::string out_of_range(const EffectParamDef& p, float value) {
  return std::string(p.id) + " = " + format_f32(value) + " out of range [" + format_f32(p.min) + ", " +
         format_f32(p.max) + "]";
}

// Both ends are allowed, and NaN and infinities are refused.
bool in_range(const EffectParamDef& p, float v) { return std::isfinite(v) && v >= p.min && v <= p.max; }

}  // namespace

std::span<const EffectDef> effect_catalogue() noexcept { return kEffects; }
std::span<const TransitionDef> transition_catalogue() noexcept { return kTransitions; }

const EffectDef* effect_def(std::string_view id) noexcept {
  for (const auto& d : kEffects)
    if (d.id == id) return &d;
  return nullptr;
}

const TransitionDef* transition_def(std::string_view id) noexcept {
  for (const auto& d : kTransitions)
    if (d.id == id) return &d;
  return nullptr;
}

// Empty only when the effect or the parameter is unknown to the catalogue.
std::optional<float> EffectInstance::param_value_at(std::string_view param_id, double tick) const {
  const EffectDef* d = effect_def(effect_id);
  if (!d) return std::nullopt;
  const EffectParamDef* p = param_def(*d, param_id);
  if (!p) return std::nullopt;
  auto it = params.find(std::string(param_id));
  if (it == params.end()) return p->default_value;
  return it->second.value_at(tick);
}

ProjectResult<const EffectDef*> EffectInstance::def() const {
  const EffectDef* d = effect_def(effect_id);
  if (!d) return invalid_parameter("unknown effect '" + effect_id + "'");
  return d;
}

// Stops at the first problem found. Only stored parameters are looked at, so an instance without
// any passes as long as its effect id is known.
ProjectResult<void> EffectInstance::validate() const {
  auto d = def();
  if (!d) return project_error(d.error());
  for (const auto& [key, param] : params) {
    const EffectParamDef* p = param_def(**d, key);
    if (!p) return invalid_parameter("effect '" + effect_id + "' has no parameter '" + key + "'");
    if (auto r = param.validate(); !r) return r;
    if (const float* c = param.constant_value()) {
      if (!in_range(*p, *c)) return invalid_parameter(out_of_range(*p, *c));
    } else {
      // Without a constant value the parameter is keyframed, so the keyframe list can be
      // dereferenced. Each keyframe value is checked, but not the values between them.
      for (const auto& k : *param.keyframes())
        if (!in_range(*p, k.v)) return invalid_parameter(out_of_range(*p, k.v));
    }
  }
  return {};
}

namespace {

ProjectResult<const EffectParamDef*> lookup_param(const EffectInstance& inst, uint64_t index) {
  auto d = inst.def();
  if (!d) return project_error(d.error());
  // The index comes from the caller, so it is checked before it is used; for a one-parameter
  // effect only 0 passes.
  if (index >= (*d)->params.size())
    return invalid_parameter("effect '" + inst.effect_id + "' has no parameter at index " + std::to_string(index));
  return &(*d)->params[index];
}

}  // namespace

ProjectResult<void> EffectInstance::set_param_constant(uint64_t param_index, float value) {
  auto p = lookup_param(*this, param_index);
  if (!p) return project_error(p.error());
  if (!in_range(**p, value)) return invalid_parameter(out_of_range(**p, value));
  // Replaces the whole stored parameter, including any keyframes it had.
  params.insert_or_assign(std::string((*p)->id), ScalarParam::constant(value));
  return {};
}

ProjectResult<void> EffectInstance::set_param_keyframe(uint64_t param_index, int64_t tick, float value,
                                                       const Easing& easing) {
  auto p = lookup_param(*this, param_index);
  if (!p) return project_error(p.error());
  if (!in_range(**p, value)) return invalid_parameter(out_of_range(**p, value));
  if (auto r = easing.validate(); !r) return r;
  // An existing parameter is kept as it is; a missing one is first created as a constant at the
  // catalogue default, and the keyframe is then set on it.
  auto [it, inserted] = params.try_emplace(std::string((*p)->id), ScalarParam::constant((*p)->default_value));
  it->second.set_keyframe(tick, value, easing);
  return {};
}

ProjectResult<void> EffectInstance::remove_param_keyframe(uint64_t param_index, int64_t tick) {
  auto p = lookup_param(*this, param_index);
  if (!p) return project_error(p.error());
  auto it = params.find(std::string((*p)->id));
  // A parameter that was never stored and one without a keyframe at this tick give the same error.
  // The first test must stay first, since the end iterator cannot be dereferenced.
  if (it == params.end() || !it->second.remove_keyframe(tick))
    return invalid_parameter("no keyframe at tick " + std::to_string(tick) + " on " + effect_id + "." +
                             std::string((*p)->id));
  return {};
}

}  // namespace vantrel_models
