#pragma once
// A clip carried into a timeline that counts its ticks at another rate.

#include <vantrel_models/clip.hpp>
#include <vantrel_models/error.hpp>

namespace vantrel_models {

// The clip as placed into a timeline that runs at `rate`, from the rate its
// place counts at now (a copy taken from a project at another rate): its
// source range, speed, direction and ramp kept; its start and its end at
// the nearest tick, its length what lies between (at least a tick), so that
// clips that touched still touch and each tick shows what the clip showed at
// that instant; its fades and clip-local keyframes at the nearest tick
// (keyframes kept in order and apart). The whole it was cut
// from counts in the old rate's ticks and is not carried: the copy is a
// whole of its own. The clip itself when its place is already at `rate`;
// TimeOverflow when a tick leaves 64 bits.
ProjectResult<Clip> clip_at_rate(const Clip& c, Rational rate);

}  // namespace vantrel_models
