/*
 * Renders the generated content of several clips in one engine call and files the footprints in
 * the map by clip.
 */
#include "vantrel_ui/projection/generator_previews.hpp"

namespace vantrel_ui::projection {

namespace vm = vantrel_models;

void generator_previews(std::vector<GeneratorEntry> entries, vantrel_engine::Engine& engine, GeneratorPreviewMap& map) {
  std::vector<const vm::Generator*> generators;
  generators.reserve(entries.size());
  for (const auto& e : entries) generators.push_back(&e.generator);
  const auto footprints = engine.render_generators(generators);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Footprints come back in the order of the entries; one without a footprint leaves the map's
    // earlier value standing.
    if (footprints[i]) map[entries[i].clip] = *footprints[i];
  }
}

}  // namespace vantrel_ui::projection
