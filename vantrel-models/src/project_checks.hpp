#pragma once
// Checks shared by the edit operations of Project.

#include <vantrel_models/generator.hpp>
#include <vantrel_models/timeline.hpp>
#include <vantrel_models/time.hpp>
#include <vantrel_models/clip.hpp>

namespace vantrel_models {

// Every float of generated content (text sizes and spacings, stroke, box and
// shadow sizes, shape sizes) must be finite; InvalidParameter otherwise.
ProjectResult<void> check_generator_values(const Generator& g);

// The clip for an edit that changes anything but its timeline range (which
// goes through ClipMap::set_range); nullptr when the clip is not indexed or
// its track or the clip is missing.
Clip* clip_keeping_range(Timeline& tl, ClipId id);

// Calls `f` on each parameter of the clip whose keyframe ticks are clip-local:
// the transform's, the volume and every effect's (not the speed ramp, whose
// ticks are shares of the clip's length).
template <class F>
void for_each_clip_local_param(Clip& clip, F&& f) {
  f(clip.transform.position);
  f(clip.transform.anchor_point);
  f(clip.transform.scale);
  f(clip.transform.rotation);
  f(clip.transform.opacity);
  f(clip.volume);
  for (auto& effect : clip.effects)
    for (auto& [key, param] : effect.params) f(param);
}

}  // namespace vantrel_models
