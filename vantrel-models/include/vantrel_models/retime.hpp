#pragma once
// The length a speed change gives a clip, asked before the change is made:
// an edit that moves the clips after a retimed clip makes room for it first.

#include <cstdint>

#include <vantrel_models/project.hpp>

namespace vantrel_models {

// The timeline length of a media clip at this speed and ramp (a constant 1
// for none), as Project::set_clip_speed and Project::set_speed_curve give it;
// nothing changes.
ProjectResult<int64_t> retimed_length(const Project& project, ClipId clip, Rational speed, const ScalarParam& curve);

}  // namespace vantrel_models
