#pragma once
// Debug texts of the model's generated content, for log lines: the variant and
// field names of the model, e.g.
//   Shape { shape: Ellipse, rgba: [255, 0, 0, 255], width: 200.0, height: 80.0 }

#include <string>

#include <vantrel_models/generator.hpp>

namespace vantrel_engine {

std::string debug_string(const vantrel_models::Generator& generator);
std::string debug_string(const vantrel_models::TextStyle& style);

}  // namespace vantrel_engine
