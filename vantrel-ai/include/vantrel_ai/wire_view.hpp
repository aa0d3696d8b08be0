#pragma once
// Two ordering rules of the project view given to the chat model, so that what
// the model reads never depends on storage order: an effect's parameter values
// (every parameter of its catalogue entry, at tick 0, by id) and the media list
// (by id).

#include "vantrel_models/effects.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantrel_ai::wire {

using EffectParamValue = std::pair<std::string, double>;

// One value per parameter definition, in catalogue order: the instance's
// parameter at tick 0, or the catalogue default when the instance stores none.
std::vector<EffectParamValue> collect_effect_param_views(
    const vantrel_models::EffectInstance& effect,
    std::span<const vantrel_models::EffectParamDef> defs);

// The same values ordered by parameter id (bytes, a prefix first).
std::vector<EffectParamValue> effect_param_values(const vantrel_models::EffectInstance& effect,
                                                  std::span<const vantrel_models::EffectParamDef> defs);

// Orders media views by ascending id (`id` as an unsigned 64-bit number).
template <class MediaView>
void order_media_by_id(std::vector<MediaView>& media) {
  std::stable_sort(media.begin(), media.end(),
                   [](const MediaView& a, const MediaView& b) { return a.id < b.id; });
}

}  // namespace vantrel_ai::wire
