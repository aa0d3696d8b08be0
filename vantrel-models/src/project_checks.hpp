#pragma once
// Checks shared by the edit operations of Project.

#include <vantrel_models/generator.hpp>
#include <vantrel_models/time.hpp>

namespace vantrel_models {

// Every float of generated content (text sizes and spacings, stroke, box and
// shadow sizes, shape sizes) must be finite; InvalidParameter otherwise.
ProjectResult<void> check_generator_values(const Generator& g);

}  // namespace vantrel_models
