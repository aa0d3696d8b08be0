/*
 * Edits a clip's transform, keyframes and generated content in two ways. The handlers take the
 * worker state, apply engine actions and publish the projection when they succeed; the two preview
 * setters take just the engine and lay an override over a clip without an action.
 */
#pragma once
// Transforms, keyframes, generated content and their live previews.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

void handle_set_transform(WorkerState& w, const std::string& clip_id, const ClipTransform& transform,
                          std::int64_t tick);
void handle_fit_fill(WorkerState& w, const WorkerCommand::FitFill& c);
void handle_set_param_keyframe(WorkerState& w, const WorkerCommand::SetParamKeyframe& c);
void handle_remove_param_keyframe(WorkerState& w, const WorkerCommand::RemoveParamKeyframe& c);
// One keyframe's parameter, value and easing, held by value so that it outlasts the removal of the
// key it was read from.
struct KeyframeEntry {
  vm::ClipParam param;
  vm::ParamValue value;
  vm::Easing easing;
};
// local_tick counts from the clip's start, unlike the timeline ticks in the commands.
std::vector<KeyframeEntry> keyframes_at_tick(const vm::AnimatedTransform& transform, std::int64_t local_tick);
void handle_retime_keyframes(WorkerState& w, const WorkerCommand::RetimeKeyframes& c);
void handle_remove_keyframes(WorkerState& w, const WorkerCommand::RemoveKeyframes& c);
void handle_set_generator(WorkerState& w, const std::string& clip_id, vm::Generator content);
std::optional<vm::Generator> shape_content_with_size(const ve::Engine& engine, const std::string& clip_id,
                                                     float width, float height);
void set_generator_preview(ve::Engine& engine, const std::string& clip_id, vm::Generator content);
void set_transform_preview(ve::Engine& engine, const std::string& clip_id, const ClipTransform& transform);

}  // namespace vantrel_ui::preview_worker
