/*
 * Lowers the volume of music clips where voice clips sound. The voices are measured and merged
 * into one level curve of 100 windows per second of timeline, duck_envelope turns that curve into
 * gains, and each music clip's stretch of gains is thinned to keyframes multiplied into its
 * volume. The new volumes are gathered first and written only after every clip has been worked
 * out, so an error return leaves the project unchanged. The result carries the first music clip
 * and the command that restores the changed clips.
 */
#include <vantrel_engine/action/edit/duck.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <vantrel_engine/action/clip.hpp>

#include "analysis.hpp"

namespace vantrel_engine::action::edit {

using vantrel_common::Err;
namespace ducking = vantrel_audio::ducking;

namespace {

constexpr uint32_t kSpeechRate = 16000;
constexpr float kTolerance = 0.02f;

// The voice's speech level laid onto the timeline windows [c0, w1), the
// analysis stretched or squeezed to the clip's length on the timeline.
void lay_levels(std::vector<float>& voice, const std::vector<float>& levels, int64_t w0, int64_t w1) {
  const auto total = static_cast<int64_t>(voice.size());
  // No levels (the clip decodes to no sound): nothing to lay, the music keeps
  // unity gain there.
  if (levels.empty()) return;
  // Voice clips may overlap on the timeline: the louder level wins, so their order does not
  // matter. NaN is dropped, or it could stay in the curve.
  auto keep_max = [&](int64_t w, float v) {
    if (std::isnan(v)) return;
    float& cur = voice[static_cast<std::size_t>(w)];
    cur = std::max(cur, v);
  };
  const int64_t c0 = std::max<int64_t>(w0, 0);
  const int64_t n = w1 - c0;
  // A single window takes the first level, as the stretch below divides by n - 1.
  if (n == 1) {
    if (w0 < total && c0 < total) keep_max(c0, levels.front());
    return;
  }
  if (n < 1) return;
  const auto last = static_cast<float>(levels.size() - 1);
  // Linear interpolation that puts the first level on the first window and the last on the final
  // one. With levels {0, 1, 0} on windows 10 to 15, n is 5 and last is 2, so k = 1 gives q = 0.5
  // and lays 0.5 on window 11. Windows from the curve's end on are left out.
  for (int64_t k = 0; k < n && c0 + k < total; ++k) {
    const float q = std::min(static_cast<float>(k) / static_cast<float>(n - 1) * last, last);
    const auto i = static_cast<std::size_t>(std::floor(q));
    const float v = i + 1 < levels.size() ? levels[i] + (levels[i + 1] - levels[i]) * (q - static_cast<float>(i))
                                           : levels.back();
    keep_max(c0 + k, v);
  }
}

}  // namespace

// Nearest window of a hundredth of a second for a timeline tick: tick 45 at 30/1 is 1.5 s, window
// 150. The rate must be positive, which duck_action checks before its first call.
int64_t duck_window(int64_t ticks, vm::Rational rate) {
  return detail::round_saturating(static_cast<double>(ticks) * rate.den / rate.num * 100.0);
}

EngineResult<Created<vm::ClipId>> duck_action(EditContext& ctx, const std::vector<vm::ClipId>& voice,
                                              const std::vector<vm::ClipId>& music,
                                              const ducking::DuckParams& params) {
  if (music.empty()) {
    return model_error(vm::ProjectError::InvalidParameter{"ducking needs at least one music clip"});
  }
  if (voice.empty()) {
    return model_error(vm::ProjectError::InvalidParameter{"ducking needs at least one voice clip"});
  }
  vm::Project& project = ctx.project;
  for (const auto* ids : {&voice, &music}) {
    for (vm::ClipId id : *ids) {
      if (project.clip(id) == nullptr) return model_error(vm::ProjectError::UnknownClip{id});
    }
  }
  // Success without an edit: the undo command is an empty composite, not null.
  auto nothing_changed = [&]() -> EngineResult<Created<vm::ClipId>> {
    return Created<vm::ClipId>{music.front(), std::make_unique<CompositeCommand>(std::vector<CommandPtr>{})};
  };
  const vm::Rational rate = project.timeline.frame_rate;
  if (rate.num < 1 || rate.den < 1) return nothing_changed();

  // The curve runs from tick 0 to the latest end among voice and music, so that a music clip
  // outlasting the voices still finds gains for its whole length.
  int64_t total = 0;
  for (const auto* ids : {&voice, &music}) {
    for (vm::ClipId id : *ids) total = std::max(total, duck_window(project.clip(id)->timeline.end_value(), rate));
  }
  if (total < 1) return nothing_changed();

  std::vector<float> level(static_cast<std::size_t>(total), 0.0f);
  for (vm::ClipId id : voice) {
    const vm::Clip* c = project.clip(id);
    if (c == nullptr) return model_error(vm::ProjectError::UnknownClip{id});
    const auto* media = c->content.media();
    // A voice without usable sound is passed over and leaves its windows at 0, while a file that
    // fails to read ends the whole action.
    if (media == nullptr) continue;
    const vm::MediaSource* source = project.media_source(media->media);
    if (source == nullptr || !source->has_audio) continue;
    const vm::Rational r = media->source.start.rate;
    if (r.num < 1 || r.den < 1) continue;
    const int64_t length = detail::ticks_to_frames(media->source.duration.value, r, kSpeechRate);
    if (length < 1) continue;
    const int64_t start = detail::ticks_to_frames(media->source.start.value, r, kSpeechRate);
    auto mono = detail::read_mono(source->path, kSpeechRate, start, length);
    if (!mono) return Err<EngineError>{std::move(mono).error()};
    const auto levels = ducking::speech_band_envelope(*mono, kSpeechRate);
    lay_levels(level, levels, duck_window(c->timeline.start.value, rate),
               duck_window(c->timeline.end_value(), rate));
  }

  const std::vector<float> gains = ducking::duck_envelope(level, params);

  std::vector<std::pair<vm::ClipId, vm::ScalarParam>> updates;
  for (vm::ClipId id : music) {
    const vm::Clip* c = project.clip(id);
    if (c == nullptr) return model_error(vm::ProjectError::UnknownClip{id});
    // A clip's windows are cut to the curve, and a clip left with none keeps its volume. The slice
    // taken from gains relies on one gain for each window of level.
    const int64_t m0 = std::max<int64_t>(duck_window(c->timeline.start.value, rate), 0);
    const int64_t m1 = std::max(duck_window(c->timeline.end_value(), rate), m0);
    const int64_t s = std::min(m0, total), e = std::min(m1, total);
    if (s >= e) continue;
    const std::span<const float> window(gains.data() + s, static_cast<std::size_t>(e - s));
    float g_min = 1.0f;
    for (float g : window) {
      if (!std::isnan(g)) g_min = std::min(g_min, g);
    }
    // The gain stays practically at 1 throughout, so the clip keeps its volume and its present
    // keyframes.
    if (g_min > 0.999f) continue;

    // Each kept point becomes a keyframe at its clip-local tick.
    struct Key {
      int64_t tick;
      float value;
    };
    std::vector<Key> points;
    for (const auto& point : ducking::simplify_curve(window, kTolerance)) {
      // The index counts from the clip's first window, so s brings it back to the timeline. With s
      // = 200, index 50 is 2.5 s, tick 75 at 30/1, and local tick 15 in a clip that starts at 60.
      const double seconds = static_cast<double>(point.index + static_cast<std::size_t>(s)) / 100.0;
      int64_t tick = detail::round_saturating(seconds * rate.num / rate.den);
      if (__builtin_sub_overflow(tick, c->timeline.start.value, &tick)) tick = std::numeric_limits<int64_t>::min();
      // Rounding to windows can land before the clip: at 240/1 a start at tick 1 falls in window
      // 0, which gives local tick -1.
      tick = std::max<int64_t>(tick, 0);
      // The gain scales the volume already set at that tick: 0.5 on a volume of 0.8 gives 0.4. NaN
      // is tested apart because clamp would let it through.
      float value = point.value * c->volume.value_at(static_cast<double>(tick));
      value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 10.0f);
      points.push_back({tick, value});
    }
    // Several points land on one tick where the gain changes within a frame.
    // A keyframe list holds one value per tick, and the later point is the
    // newer state of the gain, so it replaces the earlier one.
    vm::ScalarParam::Keyframes keys;
    // At 30/1 windows 100 and 101 both round to tick 30. Comparing with the last key alone is
    // enough only while the points come in rising order.
    for (const Key& p : points) {
      if (!keys.empty() && keys.back().t == p.tick) {
        keys.back().v = p.value;
      } else {
        keys.push_back({p.tick, p.value, vm::Easing::linear()});
      }
    }
    if (keys.empty()) continue;
    updates.emplace_back(id, keys.size() == 1 ? vm::ScalarParam::constant(keys.front().v)
                                              : vm::ScalarParam::keyframed(std::move(keys)));
  }

  std::vector<CommandPtr> restores;
  for (auto& [id, volume] : updates) {
    vm::Clip* c = project.clip(id);
    // The restore command has to be built before the volume is replaced, or undo would bring back
    // the new one.
    restores.push_back(std::make_unique<RestoreClipCommand>(*c));
    c->volume = std::move(volume);
  }
  return Created<vm::ClipId>{music.front(), std::make_unique<CompositeCommand>(std::move(restores))};
}

}  // namespace vantrel_engine::action::edit
