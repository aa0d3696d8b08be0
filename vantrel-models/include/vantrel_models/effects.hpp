#pragma once
// The static effect and transition catalogues, and one effect of a clip's
// chain (EffectInstance) with its parameter queries and edits.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <vantrel_models/param.hpp>

namespace vantrel_models {

struct EffectParamDef {
  std::string_view id;
  std::string_view name;
  float default_value;
  float min;
  float max;
};

struct EffectDef {
  std::string_view id;
  std::string_view name;
  // In catalogue order: a parameter's place is its ClipParam::Effect index.
  std::span<const EffectParamDef> params;
};

struct TransitionDef {
  std::string_view id;
  std::string_view name;
};

// The whole catalogues, in their fixed order.
std::span<const EffectDef> effect_catalogue() noexcept;
std::span<const TransitionDef> transition_catalogue() noexcept;

// The entry whose id equals `id` byte for byte, or nullptr.
const EffectDef* effect_def(std::string_view id) noexcept;
const TransitionDef* transition_def(std::string_view id) noexcept;

// One effect of a clip's chain. A parameter without an entry in `params` reads
// as its catalogue default.
struct EffectInstance {
  std::string effect_id;
  std::unordered_map<std::string, ScalarParam> params;

  // The parameter at a clip-local tick; nullopt for an unknown effect or
  // parameter id.
  std::optional<float> param_value_at(std::string_view param_id, double tick) const;
  // The catalogue entry; InvalidParameter "unknown effect '{}'".
  ProjectResult<const EffectDef*> def() const;
  // Checks the instance and every parameter entry against the catalogue.
  ProjectResult<void> validate() const;

  // The edits behind the clip's effect parameter edits; each checks first and
  // changes nothing on failure.
  ProjectResult<void> set_param_constant(uint64_t param_index, float value);
  ProjectResult<void> set_param_keyframe(uint64_t param_index, int64_t tick, float value, const Easing& easing);
  ProjectResult<void> remove_param_keyframe(uint64_t param_index, int64_t tick);

  bool operator==(const EffectInstance&) const = default;
};

}  // namespace vantrel_models
