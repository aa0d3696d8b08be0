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

// A ramped media clip that is a whole of its own laid over `length` timeline
// ticks instead of the length its ramp gives it: the ramp spreads the same
// source over them, its clip-local keyframes stay on the content they sit on
// and its fades are no longer than it. A sound ramped with its picture so
// takes the picture's ticks where their source ranges, a frame apart, would
// round to other lengths. InvalidParameter for another clip or a length
// below a tick; TimeOverflow when its end leaves 64 bits.
ProjectResult<Clip> ramp_laid_over(const Clip& clip, int64_t length);

}  // namespace vantrel_models
