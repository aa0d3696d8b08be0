#pragma once
// Checks shared by the edit operations of Project.

#include <vantrel_models/generator.hpp>
#include <vantrel_models/timeline.hpp>
#include <vantrel_models/time.hpp>

namespace vantrel_models {

// Every float of generated content (text sizes and spacings, stroke, box and
// shadow sizes, shape sizes) must be finite; InvalidParameter otherwise.
ProjectResult<void> check_generator_values(const Generator& g);

// The clip for an edit that changes anything but its timeline range (which
// goes through ClipMap::set_range); nullptr when the clip is not indexed or
// its track or the clip is missing.
Clip* clip_keeping_range(Timeline& tl, ClipId id);

}  // namespace vantrel_models
