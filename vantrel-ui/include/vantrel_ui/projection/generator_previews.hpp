#pragma once
// Where each generator clip (text, solid colour, shape, ...) shows on the
// canvas, as the engine draws it; carried to the UI with the project.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vantrel_engine/engine.hpp"
#include "vantrel_models/generator.hpp"
#include "vantrel_models/ids.hpp"

namespace vantrel_ui::projection {

// One generator clip, listed track by track in timeline order.
struct GeneratorEntry {
  vantrel_models::ClipId clip;
  vantrel_models::Generator generator;
};

using GeneratorPreviewMap = std::unordered_map<vantrel_models::ClipId, vantrel_engine::GeneratorFootprint>;

// Fills `map` with the footprint of every entry the engine can draw; a clip it cannot
// (an empty canvas, nothing rasterised) gets no entry. A later entry with the same
// clip id replaces an earlier one. The entries are consumed. The engine draws only
// the generators the previous call did not find at this canvas size.
void generator_previews(std::vector<GeneratorEntry> entries, vantrel_engine::Engine& engine, GeneratorPreviewMap& map);

}  // namespace vantrel_ui::projection
