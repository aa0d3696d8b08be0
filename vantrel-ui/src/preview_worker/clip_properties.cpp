// Speed, pitch, ramps, sound, effects, transitions and crop of one clip.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include "vantrel_common/log.hpp"
#include "vantrel_models/effects.hpp"
#include "dispatch.hpp"
#include "refusals.hpp"
#include "publish.hpp"
#include "arrange.hpp"
#include "clip_properties.hpp"
#include "project_files.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";

bool edited_updated(const ve::ActionOutcome& o) {
  const auto* ed = std::get_if<ve::ActionOutcome::Edited>(&o.kind);
  return ed && ed->change.is<ve::TimelineChange::Updated>();
}

// One engine edit of the clip that reaches its link group (with linkage),
// and under the magnet the clips after a retimed one. Publishes in both
// cases; the number of clips it reached on success.
std::optional<std::size_t> linked_edit(WorkerState& w, vm::ClipId clip, const char* failure, ve::Action action) {
  const std::size_t reached = w.flags.linkage ? linked_targets(w.engine, clip).size() : 1;
  if (auto e = apply_action(w.engine, std::move(action))) {
    VLOG_ERROR(kTarget, std::string(failure) + *e, {"clip_id", clip.value});
    publish_projection(w);
    return std::nullopt;
  }
  return reached;
}

// Parses the clip id or logs "<name> ignored: unparsable clip id".
std::optional<vm::ClipId> clip_or_log(const std::string& text, const std::string& name) {
  auto id = parse_id<vm::ClipId>(text);
  if (!id) VLOG_ERROR(kTarget, name + " ignored: unparsable clip id", {"clip", text});
  return id;
}

// One engine action, no group: on failure log (the dispatcher publishes);
// on success run `done` (its summary log) and publish.
template <class Done>
void single_edit(WorkerState& w, ve::Action action, const std::string& failure, vm::ClipId clip, Done done) {
  auto r = w.engine.apply(std::move(action));
  if (!r) {
    VLOG_ERROR(kTarget, failure + said(w.engine, r.error()), {"clip_id", clip.value});
    return;
  }
  done();
  publish_projection(w);
}

// Ducking and beats: one action whose outcome must be an updated clip; true
// when it was done.
bool checked_clip_action(WorkerState& w, ve::Action action, vm::ClipId clip, const char* field,
                         const std::string& failure, const std::string& unexpected, const std::string& success) {
  auto r = w.engine.apply(std::move(action));
  if (!r) {
    VLOG_ERROR(kTarget, failure + said(w.engine, r.error()), {field, clip.value});
    return false;
  }
  if (!edited_updated(*r)) {
    VLOG_ERROR(kTarget, unexpected + r->debug_string(), {field, clip.value});
    return false;
  }
  VLOG_INFO(kTarget, success, {field, clip.value});
  publish_projection(w);
  return true;
}
}  // namespace

namespace {
// Whether a clip of the clip's track ends where it starts or starts where
// it ends.
bool meets_another(const vm::Project& p, const vm::Clip& clip) {
  const auto track = p.timeline.track_of_clip(clip.id);
  const vm::Track* t = track ? p.timeline.track(*track) : nullptr;
  if (t == nullptr) return false;
  for (const vm::Clip* other : t->sorted_clips()) {
    if (other->id != clip.id && (other->timeline.end_value() == clip.timeline.start.value ||
                                 other->timeline.start.value == clip.timeline.end_value())) {
      return true;
    }
  }
  return false;
}
}  // namespace

void tell_cut_sound(WorkerState& w, const std::vector<vm::ClipId>& cut, const CutReason& why) {
  const vm::Project& p = w.engine.project();
  for (vm::ClipId m : cut) {
    const vm::Clip* clip = p.clip(m);
    if (clip == nullptr) continue;
    const auto track = p.timeline.track_of_clip(m);
    if (!track) continue;
    const vm::Rational rate = p.timeline.frame_rate;
    const double seconds =
        rate.num > 0 ? static_cast<double>(clip->timeline.duration.value) * rate.den / rate.num : 0.0;
    const std::string title = p.timeline.track_title(*track);
    const bool beside = meets_another(p, *clip);
    if (auto worded = why ? why(m, seconds, title, beside) : std::nullopt) {
      tell(w, std::move(*worded));
    } else if (beside) {
      tell(w, fmt::format("Its sound was cut to {:.2f} s to keep in sync with its picture: it would have run onto "
                          "the clip beside it on track {}",
                          seconds, title));
    } else {
      // (A J cut's lead that the new speed passes on no whole number of
      // ticks loses what is left over: said without a neighbour.)
      tell(w, fmt::format("Its sound was cut to {:.2f} s to keep in sync with its picture", seconds));
    }
    return;
  }
}

void handle_set_clip_speed(WorkerState& w, const WorkerCommand::SetClipSpeed& c) {
  auto id = clip_or_log(c.clip_id, "set-clip-speed");
  if (!id) return;
  const vm::Rational speed{c.num, c.den};
  // A retime keeps each clip's source; a sound whose lead or tail, kept in
  // sync with its picture, would run onto the sound beside it is cut there
  // (the dispatcher says so).
  auto n = linked_edit(w, *id, "set clip speed failed: ", ve::Action::SetClipSpeed{*id, speed, c.reversed});
  if (!n) return;
  VLOG_INFO(kTarget, "retimed clip", {"clip_id", id->value}, {"num", c.num}, {"den", c.den},
            {"reversed", c.reversed}, {"clips", *n});
  publish_projection(w);
}

void handle_set_clip_pitch(WorkerState& w, const WorkerCommand::SetClipPitch& c) {
  auto id = clip_or_log(c.clip_id, "set-clip-pitch");
  if (!id) return;
  auto n = linked_edit(w, *id, "set clip pitch failed: ", ve::Action::SetClipPitch{*id, c.preserve});
  if (!n) return;
  VLOG_INFO(kTarget, "set clip pitch", {"clip_id", id->value}, {"preserve", c.preserve}, {"clips", *n});
  publish_projection(w);
}

void handle_set_speed_curve(WorkerState& w, const WorkerCommand::SetSpeedCurve& c) {
  auto id = clip_or_log(c.clip_id, "set-speed-curve");
  if (!id) return;
  if (c.points) {
    for (const auto& k : *c.points) {
      if (!std::isfinite(k.v)) {
        VLOG_ERROR(kTarget, "set-speed-curve ignored: ramp point is not a finite number", {"clip_id", id->value});
        return;
      }
    }
  }
  std::optional<vm::ScalarParam> curve;
  if (c.points) curve = vm::ScalarParam::keyframed(*c.points);
  // A J or L cut's sound ramped with its picture is cut to the picture's
  // span, where it follows the picture's ramp: said, as the lead or tail goes.
  // A later pair's lead the ramp's ripple cuts is said as any ripple's.
  const std::vector<vm::ClipId> ramped =
      w.flags.linkage ? linked_targets(w.engine, *id) : std::vector<vm::ClipId>{*id};
  auto n = linked_edit(w, *id, "set speed curve failed: ", ve::Action::SetSpeedCurve{*id, std::move(curve)});
  if (!n) return;
  tell_cut_sound(w, w.engine.take_cut_sounds(),
                 [&](vm::ClipId clip, double seconds, const std::string&, bool) -> std::optional<std::string> {
                   if (std::find(ramped.begin(), ramped.end(), clip) == ramped.end()) return std::nullopt;
                   // A sound shorter than its picture keeps the part it shares.
                   const vm::Project& p = w.engine.project();
                   const vm::Clip* cut = p.clip(clip);
                   const bool whole = std::any_of(ramped.begin(), ramped.end(), [&](vm::ClipId r) {
                     const vm::Clip* c = p.clip(r);
                     return r != clip && c != nullptr && cut != nullptr && c->timeline == cut->timeline;
                   });
                   return fmt::format("Its sound was cut to {:.2f} s, {}, to keep in sync with the ramp", seconds,
                                      whole ? "the length of its picture" : "the part it shares with its picture");
                 });
  VLOG_INFO(kTarget, "set speed ramp", {"clip_id", id->value}, {"points", c.points ? c.points->size() : 0},
            {"clips", *n});
  publish_projection(w);
}

void handle_set_speed_curve_point(WorkerState& w, const WorkerCommand::SetSpeedCurvePoint& c) {
  auto id = clip_or_log(c.clip_id, "set-speed-curve-point");
  if (!id) return;
  const vm::Clip* clip = w.engine.project().clip(*id);
  if (!clip) {
    VLOG_ERROR(kTarget, "set-speed-curve-point ignored: unknown clip", {"clip_id", id->value});
    refuse(w, std::string(kClipGone));
    return;
  }
  const auto* points = clip->speed_curve.keyframes();
  if (!points || c.index >= points->size()) {
    VLOG_WARN(kTarget, "set-speed-curve-point ignored: index out of range", {"clip_id", id->value},
              {"index", c.index});
    refuse(w, "the speed ramp changed before the edit reached it; try again");
    return;
  }
  if (!std::isfinite(c.value)) {
    VLOG_WARN(kTarget, "set-speed-curve-point ignored: value is not a finite number", {"clip_id", id->value});
    return;
  }
  std::vector<vm::Keyframe<float>> edited = *points;
  edited[c.index].v = std::clamp(c.value, 0.05f, 100.0f);
  handle_set_speed_curve(w, WorkerCommand::SetSpeedCurve{c.clip_id, std::move(edited)});
}

void handle_set_denoise(WorkerState& w, const WorkerCommand::SetDenoise& c) {
  auto id = clip_or_log(c.clip_id, "set-denoise");
  if (!id) return;
  auto n = linked_edit(w, *id, "set denoise failed: ", ve::Action::SetDenoise{*id, c.denoise});
  if (!n) return;
  VLOG_INFO(kTarget, "set denoise", {"clip_id", id->value}, {"denoise", c.denoise}, {"clips", *n});
  publish_projection(w);
}

std::int64_t fade_seconds_to_ticks(float seconds, vm::Rational rate) {
  if (rate.num == 0 || rate.den == 0) return 0;
  const double ticks = std::round(static_cast<double>(seconds) * rate.num / rate.den);
  if (std::isnan(ticks) || ticks < 0) return 0;
  if (ticks >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(ticks);
}

void handle_set_clip_audio(WorkerState& w, const WorkerCommand::SetClipAudio& c) {
  auto id = clip_or_log(c.clip_id, "set-clip-audio");
  if (!id) return;
  if (c.volume && !std::isfinite(*c.volume)) {
    VLOG_ERROR(kTarget, "set-clip-audio ignored: volume is not a finite number", {"clip_id", id->value});
    return;
  }
  // A NaN fade would read as no fade and an infinite one as the whole clip:
  // neither is what the user typed.
  if (!std::isfinite(c.fade_in_s) || !std::isfinite(c.fade_out_s)) {
    VLOG_ERROR(kTarget, "set-clip-audio ignored: fade is not a finite number", {"clip_id", id->value});
    return;
  }
  std::size_t targets = 0;
  const vm::Timeline& tl = w.engine.project().timeline;
  if (tl.clip_plays_own_audio(*id)) {
    targets = 1;
  } else {
    for (vm::ClipId t : linked_targets(w.engine, *id)) targets += tl.clip_plays_own_audio(t) ? 1 : 0;
  }
  if (targets == 0) {
    VLOG_WARN(kTarget, "set-clip-audio ignored: no audible clip to adjust", {"clip_id", id->value});
    refuse(w, "neither the clip nor a clip linked to it plays a sound of its own");
    return;
  }
  // The engine sets the clip that plays the sound (each partner that does,
  // for a clip heard through them) and fits each fade to the clip it is on.
  const vm::Rational rate = w.rate();
  const vm::RationalTime fade_in{fade_seconds_to_ticks(c.fade_in_s, rate), rate};
  const vm::RationalTime fade_out{fade_seconds_to_ticks(c.fade_out_s, rate), rate};
  if (auto e = apply_action(w.engine, ve::Action::SetClipAudio{*id, c.volume, fade_in, fade_out})) {
    VLOG_ERROR(kTarget, "set clip audio failed: " + *e, {"clip_id", id->value});
    publish_projection(w);
    return;
  }
  VLOG_INFO(kTarget, "set clip audio", {"clip_id", id->value},
            {"volume", c.volume ? std::to_string(*c.volume) : std::string("none")}, {"fade_in_s", c.fade_in_s},
            {"fade_out_s", c.fade_out_s}, {"clips", targets});
  publish_projection(w);
}

void handle_duck_under_voice(WorkerState& w, const WorkerCommand::DuckUnderVoice& c) {
  auto id = clip_or_log(c.clip_id, "duck-under-voice");
  if (!id) return;
  const vm::Clip* music = w.engine.project().clip(*id);
  if (!music) {
    VLOG_WARN(kTarget, "duck-under-voice ignored: unknown clip", {"music_id", id->value});
    refuse(w, std::string(kClipGone));
    return;
  }
  const vm::Timeline& tl = w.engine.project().timeline;
  const auto own = tl.track_of_clip(*id);
  std::vector<vm::ClipId> voices;
  const auto& mr = music->timeline;
  for (vm::TrackId tid : tl.order) {
    const vm::Track* t = tl.track(tid);
    if (!t || t->kind != vm::TrackKind::Audio || !t->duck_source || tid == own) continue;
    for (const vm::Clip* v : t->sorted_clips()) {
      const auto& vr = v->timeline;
      if (!(vr.start.rate == mr.start.rate)) continue;
      if (vr.duration.value <= 0 || mr.duration.value <= 0) continue;
      if (vr.start.value < mr.end_value() && mr.start.value < vr.end_value()) voices.push_back(v->id);
    }
  }
  if (voices.empty()) {
    VLOG_WARN(kTarget, "duck-under-voice: no voice-lane clips overlap the selected music", {"music_id", id->value});
    refuse(w, "no clip of a voice track plays while it does");
    return;
  }
  // The voices are read from their files as they are now: one whose sound
  // is lost is refused by the engine, and its tile says why.
  if (look_at_media_files(w)) publish_projection(w);
  const std::uint64_t revision = w.engine.revision();
  if (!checked_clip_action(w, ve::Action::Duck{voices, {*id}, 0.025f, 0.66f, 0.08f, 0.32f}, *id, "music_id",
                           "duck under voice failed: ", "unexpected duck-under-voice outcome: ",
                           "ducked music under voice")) {
    return;
  }
  // The voices overlap it but none was heard: the sound is as it was, and
  // the user is told why nothing changed.
  if (w.engine.revision() == revision) tell(w, "No voice was heard while the clip plays: its sound is as it was");
}

void handle_detect_beats(WorkerState& w, const WorkerCommand::DetectBeats& c) {
  auto id = clip_or_log(c.clip_id, "detect-beats");
  if (!id) return;
  // The sound is read from the file as it is now: one whose sound is lost is
  // refused by the engine, and its tile says why.
  if (look_at_media_files(w)) publish_projection(w);
  if (!checked_clip_action(w, ve::Action::DetectBeats{*id}, *id, "clip_id", "detect beats failed: ",
                           "unexpected detect-beats outcome: ", "detected beats")) {
    return;
  }
  // Found nothing: the clip is as it was (or its old marks are gone), and
  // the user is told why no mark shows.
  const vm::Clip* clip = w.engine.project().clip(*id);
  if (clip && clip->beats.empty()) tell(w, "No beats were found in the clip's sound");
}

void handle_clear_beats(WorkerState& w, const WorkerCommand::ClearBeats& c) {
  auto id = clip_or_log(c.clip_id, "clear-beats");
  if (!id) return;
  checked_clip_action(w, ve::Action::ClearBeats{*id}, *id, "clip_id", "clear beats failed: ",
                      "unexpected clear-beats outcome: ", "cleared beats");
}

void handle_set_clip_crop(WorkerState& w, const WorkerCommand::SetClipCrop& c) {
  auto id = clip_or_log(c.clip_id, "set-clip-crop");
  if (!id) return;
  single_edit(w, ve::Action::SetClipCrop{*id, vm::CropRect{c.x, c.y, c.w, c.h}, c.flip_h, c.flip_v},
              "set clip crop failed: ", *id, [&] {
                VLOG_INFO(kTarget, "set clip crop", {"clip_id", id->value}, {"x", c.x}, {"y", c.y}, {"w", c.w},
                          {"h", c.h}, {"flip_h", c.flip_h}, {"flip_v", c.flip_v});
              });
}

void handle_add_effect(WorkerState& w, const WorkerCommand::AddEffect& c) {
  auto id = clip_or_log(c.clip_id, "add-effect");
  if (!id) return;
  auto r = w.engine.apply(ve::Action::AddEffect{*id, c.effect_id});
  if (!r) {
    VLOG_ERROR(kTarget, "add effect failed: " + said(w.engine, r.error()), {"clip_id", id->value},
               {"effect_id", c.effect_id});
    return;
  }
  VLOG_INFO(kTarget, "added effect", {"clip_id", id->value}, {"effect_id", c.effect_id});
  publish_projection(w);
}

namespace {

// False (logged) when the caller named the effect it saw at `index` and the
// clip now has another one there (or none). The project is published as it
// stands all the same: the inspector shows the chain and the values it sent
// until a version holds its command, and shows them no longer.
bool effect_still_at(WorkerState& w, vm::ClipId clip_id, std::uint32_t index, const std::string& effect_id,
                     const char* command) {
  if (effect_id.empty()) return true;
  const vm::Clip* clip = w.engine.project().clip(clip_id);
  if (clip && index < clip->effects.size() && clip->effects[index].effect_id == effect_id) return true;
  VLOG_ERROR(kTarget, std::string(command) + " ignored: the effect at the index is not the one named",
             {"clip_id", clip_id.value}, {"index", index}, {"effect_id", effect_id});
  refuse(w, clip ? "the clip's effects changed before the edit reached them; try again" : std::string(kClipGone));
  publish_projection(w);
  return false;
}

}  // namespace

void handle_remove_effect(WorkerState& w, const WorkerCommand::RemoveEffect& c) {
  auto id = clip_or_log(c.clip_id, "remove-effect");
  if (!id) return;
  if (!effect_still_at(w, *id, c.index, c.effect_id, "remove-effect")) return;
  single_edit(w, ve::Action::RemoveEffect{*id, c.index}, "remove effect failed: ", *id, [&] {
    VLOG_INFO(kTarget, "removed effect", {"clip_id", id->value}, {"index", c.index});
  });
}

void handle_set_effect_param(WorkerState& w, const WorkerCommand::SetEffectParam& c) {
  auto id = clip_or_log(c.clip_id, "set-effect-param");
  if (!id) return;
  if (!effect_still_at(w, *id, c.index, c.effect_id, "set-effect-param")) return;
  std::optional<std::uint64_t> position;
  if (const vm::Clip* clip = w.engine.project().clip(*id); clip && c.index < clip->effects.size()) {
    if (const vm::EffectDef* def = vm::effect_def(clip->effects[c.index].effect_id)) {
      for (std::size_t i = 0; i < def->params.size(); ++i) {
        if (def->params[i].id == c.param) {
          position = i;
          break;
        }
      }
    }
  }
  if (!position) {
    VLOG_ERROR(kTarget, "set-effect-param ignored: unknown param", {"clip_id", id->value}, {"index", c.index},
               {"param", c.param});
    return;
  }
  single_edit(w, ve::Action::SetEffectParam{*id, c.index, *position, c.value}, "set effect param failed: ", *id, [&] {
    VLOG_INFO(kTarget, "set effect param", {"clip_id", id->value}, {"index", c.index}, {"param", c.param},
              {"value", c.value});
  });
}

void handle_add_transition(WorkerState& w, const WorkerCommand::AddTransition& c) {
  auto id = clip_or_log(c.clip_id, "add-transition");
  if (!id) return;
  const std::uint64_t revision = w.engine.revision();
  single_edit(w, ve::Action::AddTransition{*id, c.transition_id}, "add transition failed: ", *id, [&] {
    if (w.engine.revision() == revision) {
      // The cut has that transition already: it keeps the length it has.
      VLOG_INFO(kTarget, "transition already there", {"clip_id", id->value}, {"transition_id", c.transition_id});
      const vm::TransitionDef* def = vm::transition_def(c.transition_id);
      tell(w, "Nothing changed: the cut already has " +
                  (def ? "a " + std::string(def->name) : std::string("that transition")));
      return;
    }
    VLOG_INFO(kTarget, "added transition", {"clip_id", id->value}, {"transition_id", c.transition_id});
  });
}

void handle_remove_transition(WorkerState& w, const WorkerCommand::RemoveTransition& c) {
  auto id = clip_or_log(c.clip_id, "remove-transition");
  if (!id) return;
  single_edit(w, ve::Action::RemoveTransition{*id}, "remove transition failed: ", *id,
              [&] { VLOG_INFO(kTarget, "removed transition", {"clip_id", id->value}); });
}

void handle_set_transition_duration(WorkerState& w, const WorkerCommand::SetTransitionDuration& c) {
  auto id = clip_or_log(c.clip_id, "set-transition");
  if (!id) return;
  single_edit(w, ve::Action::SetTransition{*id, c.duration}, "set transition failed: ", *id, [&] {
    VLOG_INFO(kTarget, "set transition duration", {"clip_id", id->value}, {"duration", c.duration});
  });
}

}  // namespace vantrel_ui::preview_worker
