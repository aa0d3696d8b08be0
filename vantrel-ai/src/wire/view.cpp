/*
 * Pairs each parameter definition's id with the effect's value for it, either in definition order
 * or sorted by id.
 */
#include "vantrel_ai/wire_view.hpp"

namespace vantrel_ai::wire {

std::vector<EffectParamValue> collect_effect_param_views(
    const vantrel_models::EffectInstance& effect,
    std::span<const vantrel_models::EffectParamDef> defs) {
  std::vector<EffectParamValue> values;
  values.reserve(defs.size());
  for (const auto& def : defs) {
    // With no value at 0.0 the definition's default is used, so no definition is skipped.
    const float value = effect.param_value_at(def.id, 0.0).value_or(def.default_value);
    values.emplace_back(std::string(def.id), static_cast<double>(value));
  }
  return values;
}

std::vector<EffectParamValue> effect_param_values(const vantrel_models::EffectInstance& effect,
                                                  std::span<const vantrel_models::EffectParamDef> defs) {
  auto values = collect_effect_param_views(effect, defs);
  // Stable, so pairs with equal ids keep their definition order.
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return values;
}

}  // namespace vantrel_ai::wire
