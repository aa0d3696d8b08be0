#include "vantrel_ui/projection/generator_previews.hpp"

namespace vantrel_ui::projection {

void generator_previews(std::vector<GeneratorEntry> entries, vantrel_engine::Engine& engine, GeneratorPreviewMap& map) {
  for (auto& e : entries) {
    if (auto size = engine.render_generator(e.generator)) map[e.clip] = *size;
  }
}

}  // namespace vantrel_ui::projection
