// Transform commits, fit and fill, keyframes, generated content and the live
// previews shown while the user drags.
#include <algorithm>
#include <cmath>

#include "vantrel_common/log.hpp"
#include "vantrel_engine/composite.hpp"
#include "dispatch.hpp"
#include "refusals.hpp"
#include "publish.hpp"
#include "transform.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";

// True when at least one of the five transform parameters is not constant. handle_set_transform
// asks this to decide whether a commit moves the keyframe commit epoch.
bool any_keyframed(const vm::AnimatedTransform& t) {
  return !t.position.is_constant() || !t.anchor_point.is_constant() || !t.scale.is_constant() ||
         !t.rotation.is_constant() || !t.opacity.is_constant();
}

// A value that is not a float is read as a Vec2, and both of its components must be finite: (1,
// NaN) fails.
bool value_finite(const vm::ParamValue& v) {
  if (const float* f = std::get_if<float>(&v)) return std::isfinite(*f);
  const auto& p = std::get<vm::Vec2>(v);
  return std::isfinite(p.x) && std::isfinite(p.y);
}

std::string param_text(const vm::ClipParam& p) { return vm::debug_string(p); }

// Matches the exact tick with no tolerance: keys at 10 and 20 give null for 15, as does a
// parameter without keyframes. The pointer leads into the parameter's own list, so read it before
// the clip is edited.
template <class T>
const vm::Keyframe<T>* keyframe_at(const vm::Param<T>& p, std::int64_t tick) {
  const auto* kfs = p.keyframes();
  if (!kfs) return nullptr;
  for (const auto& k : *kfs) {
    if (k.t == tick) return &k;
  }
  return nullptr;
}
}  // namespace

// Commits a whole transform as one engine action at a timeline tick. A bad id or a non-finite
// value returns before the engine is touched, and nothing is published then.
void handle_set_transform(WorkerState& w, const std::string& clip_id, const ClipTransform& transform,
                          std::int64_t tick) {
  auto id = parse_id<vm::ClipId>(clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "set-transform ignored: unparsable clip id", {"clip", clip_id});
    return;
  }
  if (!transform.finite()) {
    VLOG_ERROR(kTarget, "set-transform ignored: transform is not finite", {"clip_id", id->value});
    return;
  }
  // Read before the apply, because the action may change the clip and the question is whether it
  // was keyframed beforehand. A missing clip counts as not keyframed here and is left to the
  // action.
  const vm::Clip* clip = w.engine.project().clip(*id);
  const bool keyframed = clip && any_keyframed(clip->transform);
  auto r = w.engine.apply(ve::Action::SetClipTransform{*id, transform.to_sample(), w.at(tick)});
  if (!r) {
    VLOG_ERROR(kTarget, "set transform failed: " + said(w.engine, r.error()), {"clip_id", id->value});
    // A failed apply still publishes, unlike in the keyframe and generator handlers below, so the
    // rows are sent again from the project as it stands.
    publish_projection(w);
    return;
  }
  VLOG_INFO(kTarget, "set clip transform", {"clip_id", id->value},
            {"transform", fmt::format("({}, {}) ({}, {}) {} {} {}", transform.position_x, transform.position_y,
                                      transform.anchor_x, transform.anchor_y, transform.scale, transform.rotation,
                                      transform.opacity)});
  // The epoch moves ahead of the publish, and only for a clip that was keyframed before this
  // commit. A failed bump is logged and does not hold back the projection.
  if (keyframed) {
    if (auto e = w.ui().bump_keyframe_commit_epoch()) {
      VLOG_ERROR(kTarget, "failed to bump keyframe commit epoch: " + *e);
    }
  }
  publish_projection(w);
}

// Works out a scale for the clip's content against the canvas, then lets handle_set_transform
// apply, log and publish it. Fit is scale 1 and fill is the enlargement that leaves no canvas
// uncovered; both set the position to 0, 0.
void handle_fit_fill(WorkerState& w, const WorkerCommand::FitFill& c) {
  auto id = parse_id<vm::ClipId>(c.clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "fit/fill ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  const vm::Project& project = w.engine.project();
  const vm::Clip* clip = project.clip(*id);
  const auto [W, H] = ve::composite::composite_canvas_size(project);
  float cw = 0, ch = 0;
  bool known = clip != nullptr;
  // A media clip is measured by its source's size and generated content by the canvas. The crop
  // then shrinks that: a 1920 wide source with crop.w 0.5 counts as 960.
  if (clip) {
    if (const auto* m = clip->content.media()) {
      const vm::MediaSource* media = project.media_source(m->media);
      known = media != nullptr;
      if (media) {
        cw = static_cast<float>(media->width);
        ch = static_cast<float>(media->height);
      }
    } else {
      cw = static_cast<float>(W);
      ch = static_cast<float>(H);
    }
    cw *= clip->crop.w;
    ch *= clip->crop.h;
  }
  // The form !(cw > 0) also catches NaN, which cw <= 0 would let through. Past this check the clip
  // pointer is not null and the divisions below have no zero divisor.
  if (!known || !(cw > 0) || !(ch > 0) || W == 0 || H == 0) {
    VLOG_ERROR(kTarget, "fit/fill ignored: unknown clip or degenerate content", {"clip_id", id->value});
    refuse(w, clip ? "the clip has no picture to size" : std::string(kClipGone));
    return;
  }
  float scale = 1.0f;
  // At scale 1 the smaller of the two ratios sets the size, so covering the canvas takes the
  // larger over the smaller. Content of 1080x1080 on a 1920x1080 canvas has ratios 1.778 and 1,
  // which gives scale 1.778.
  if (c.fill) {
    const float rx = static_cast<float>(W) / cw;
    const float ry = static_cast<float>(H) / ch;
    scale = std::max(rx, ry) / std::min(rx, ry);
  }
  // local_tick turns the timeline tick into the clip's own time, which is what the transform is
  // sampled in.
  const vm::TransformSample s =
      clip->transform.sample(clip->local_tick(static_cast<double>(c.tick)));
  // Anchor, rotation and opacity are written back with the values they have at this tick; position
  // and scale are the ones replaced.
  ClipTransform t{0.0f, 0.0f, s.anchor_x, s.anchor_y, scale, s.rotation, s.opacity};
  handle_set_transform(w, c.clip_id, t, c.tick);
}

// Sets one parameter's keyframe with a single action. The command's tick is a timeline tick, not
// the clip-relative tick that keyframes_at_tick takes. A failure is logged without publishing.
void handle_set_param_keyframe(WorkerState& w, const WorkerCommand::SetParamKeyframe& c) {
  auto id = parse_id<vm::ClipId>(c.clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "set-param-keyframe ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  if (!value_finite(c.value)) {
    VLOG_ERROR(kTarget, "set-param-keyframe ignored: value is not finite", {"clip_id", id->value},
               {"param", param_text(c.param)});
    return;
  }
  auto r = w.engine.apply(ve::Action::SetParamKeyframe{*id, c.param, w.at(c.tick), c.value, c.easing});
  if (!r) {
    VLOG_ERROR(kTarget, "set param keyframe failed: " + said(w.engine, r.error()), {"clip_id", id->value},
               {"param", param_text(c.param)});
    return;
  }
  VLOG_INFO(kTarget, "set param keyframe", {"clip_id", id->value}, {"param", param_text(c.param)}, {"tick", c.tick});
  publish_projection(w);
}

// Does not look for the keyframe first: whether one is there is left to the engine, and its
// refusal is logged. The projection goes out on success only.
void handle_remove_param_keyframe(WorkerState& w, const WorkerCommand::RemoveParamKeyframe& c) {
  auto id = parse_id<vm::ClipId>(c.clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "remove-param-keyframe ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  auto r = w.engine.apply(ve::Action::RemoveParamKeyframe{*id, c.param, w.at(c.tick)});
  if (!r) {
    VLOG_ERROR(kTarget, "remove param keyframe failed: " + said(w.engine, r.error()), {"clip_id", id->value},
               {"param", param_text(c.param)});
    return;
  }
  VLOG_INFO(kTarget, "removed param keyframe", {"clip_id", id->value}, {"param", param_text(c.param)},
            {"tick", c.tick});
  publish_projection(w);
}

// Gathers the keyframes lying exactly on local_tick, counted from the clip's start: at most one
// per parameter, so up to five, and none gives an empty list. The entries are copies, so callers
// may go on using them while they edit the clip.
std::vector<KeyframeEntry> keyframes_at_tick(const vm::AnimatedTransform& t, std::int64_t local_tick) {
  std::vector<KeyframeEntry> out;
  if (auto* k = keyframe_at(t.position, local_tick)) out.push_back({vm::ClipParam::position(), k->v, k->e});
  if (auto* k = keyframe_at(t.anchor_point, local_tick)) out.push_back({vm::ClipParam::anchor_point(), k->v, k->e});
  if (auto* k = keyframe_at(t.scale, local_tick)) out.push_back({vm::ClipParam::scale(), k->v, k->e});
  if (auto* k = keyframe_at(t.rotation, local_tick)) out.push_back({vm::ClipParam::rotation(), k->v, k->e});
  if (auto* k = keyframe_at(t.opacity, local_tick)) out.push_back({vm::ClipParam::opacity(), k->v, k->e});
  return out;
}

// Moves the keyframes found at one tick to another, keeping their values and easings. The removals
// and insertions form one engine group, so a failure part way leaves none of them moved.
void handle_retime_keyframes(WorkerState& w, const WorkerCommand::RetimeKeyframes& c) {
  auto id = parse_id<vm::ClipId>(c.clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "retime-keyframes ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  const vm::Clip* clip = w.engine.project().clip(*id);
  if (!clip) {
    VLOG_ERROR(kTarget, "retime-keyframes ignored: clip not on the timeline", {"clip_id", id->value});
    refuse(w, std::string(kClipGone));
    return;
  }
  // Stored keys are clip-relative while the command and the actions use timeline ticks. For a clip
  // starting at 100, from_tick 130 looks up local tick 30.
  auto entries = keyframes_at_tick(clip->transform, c.from_tick - clip->timeline.start.value);
  if (entries.empty()) {
    VLOG_ERROR(kTarget, "retime-keyframes ignored: no keyframes at tick", {"clip_id", id->value},
               {"from_tick", c.from_tick});
    refuse(w, "the clip has no keyframe there any more");
    return;
  }
  // From here on every way out must commit or roll back the group. The loop works from the copied
  // entries and no longer reads the clip pointer, which an action could leave stale.
  w.engine.begin_group();
  for (const auto& e : entries) {
    // Removal comes before insertion: with from_tick equal to to_tick, the other order would
    // delete the keyframe just written.
    if (auto err = apply_action(w.engine, ve::Action::RemoveParamKeyframe{*id, e.param, w.at(c.from_tick)})) {
      VLOG_ERROR(kTarget, "retime keyframes failed removing: " + *err, {"clip_id", id->value},
                 {"param", param_text(e.param)});
      w.engine.rollback_group();
      return;
    }
    if (auto err = apply_action(w.engine,
                                ve::Action::SetParamKeyframe{*id, e.param, w.at(c.to_tick), e.value, e.easing})) {
      VLOG_ERROR(kTarget, "retime keyframes failed setting: " + *err, {"clip_id", id->value},
                 {"param", param_text(e.param)});
      // Also brings back the key removed just above and the parameters moved in earlier rounds.
      w.engine.rollback_group();
      return;
    }
  }
  w.engine.commit_group();
  VLOG_INFO(kTarget, "retimed keyframes", {"clip_id", id->value}, {"from_tick", c.from_tick}, {"to_tick", c.to_tick});
  publish_projection(w);
}

// Deletes the keyframes of the transform parameters at one timeline tick as a single group. If one
// removal fails, the earlier ones are rolled back and nothing is published.
void handle_remove_keyframes(WorkerState& w, const WorkerCommand::RemoveKeyframes& c) {
  auto id = parse_id<vm::ClipId>(c.clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "remove-keyframes ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  const vm::Clip* clip = w.engine.project().clip(*id);
  if (!clip) {
    VLOG_ERROR(kTarget, "remove-keyframes ignored: clip not on the timeline", {"clip_id", id->value});
    refuse(w, std::string(kClipGone));
    return;
  }
  auto entries = keyframes_at_tick(clip->transform, c.tick - clip->timeline.start.value);
  if (entries.empty()) {
    VLOG_ERROR(kTarget, "remove-keyframes ignored: no keyframes at tick", {"clip_id", id->value}, {"tick", c.tick});
    refuse(w, "the clip has no keyframe there any more");
    return;
  }
  w.engine.begin_group();
  for (const auto& e : entries) {
    if (auto err = apply_action(w.engine, ve::Action::RemoveParamKeyframe{*id, e.param, w.at(c.tick)})) {
      VLOG_ERROR(kTarget, "remove keyframes failed: " + *err, {"clip_id", id->value}, {"param", param_text(e.param)});
      w.engine.rollback_group();
      return;
    }
  }
  w.engine.commit_group();
  VLOG_INFO(kTarget, "removed keyframes at tick", {"clip_id", id->value}, {"tick", c.tick});
  publish_projection(w);
}

// Commits new generated content for a clip, ending the live preview that set_generator_preview may
// have put up.
void handle_set_generator(WorkerState& w, const std::string& clip_id, vm::Generator content) {
  // Done ahead of the id check, so the preview ends even when the commit is then refused.
  w.engine.set_generator_preview(std::nullopt);
  auto id = parse_id<vm::ClipId>(clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "set-generator ignored: unparsable clip id", {"clip", clip_id});
    return;
  }
  auto r = w.engine.apply(ve::Action::SetGenerator{*id, std::move(content)});
  if (!r) {
    VLOG_ERROR(kTarget, "set generator failed: " + said(w.engine, r.error()), {"clip_id", id->value});
    return;
  }
  VLOG_INFO(kTarget, "updated generated clip content", {"clip_id", id->value});
  publish_projection(w);
}

// Builds the clip's shape content with another size, keeping its shape and colour, and changes
// nothing in the engine. Anything but an existing shape clip gives no value. Sides are held to at
// least 1: 0.2 by 50 becomes 1 by 50.
std::optional<vm::Generator> shape_content_with_size(const ve::Engine& engine, const std::string& clip_id,
                                                     float width, float height) {
  // Needed before the clamp below, because std::max(NaN, 1.0f) returns its first argument and
  // would pass the NaN on.
  if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
  auto id = parse_id<vm::ClipId>(clip_id);
  if (!id) return std::nullopt;
  const vm::Clip* clip = engine.project().clip(*id);
  if (!clip) return std::nullopt;
  const auto* g = clip->content.generated();
  if (!g) return std::nullopt;
  const auto* shape = g->generator.get_if<vm::Generator::Shape>();
  if (!shape) return std::nullopt;
  return vm::Generator{vm::Generator::Shape{shape->shape, shape->rgba, std::max(width, 1.0f), std::max(height, 1.0f)}};
}

// Hands the content to the engine as a preview without applying an action or publishing.
// handle_set_generator clears it when a commit arrives.
void set_generator_preview(ve::Engine& engine, const std::string& clip_id, vm::Generator content) {
  auto id = parse_id<vm::ClipId>(clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "generator override ignored: unparsable clip id", {"clip", clip_id});
    return;
  }
  engine.set_generator_preview(ve::GeneratorPreview{*id, std::move(content)});
}

// Sets the engine's transform override directly, with no action and no publish. A bad id or a
// non-finite transform leaves the earlier override as it was.
void set_transform_preview(ve::Engine& engine, const std::string& clip_id, const ClipTransform& transform) {
  auto id = parse_id<vm::ClipId>(clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "transform override ignored: unparsable clip id", {"clip", clip_id});
    return;
  }
  if (!transform.finite()) {
    VLOG_ERROR(kTarget, "transform override ignored: transform is not finite", {"clip_id", id->value});
    return;
  }
  engine.transform_override() = ve::TransformOverride{*id, transform.to_sample()};
}

}  // namespace vantrel_ui::preview_worker
