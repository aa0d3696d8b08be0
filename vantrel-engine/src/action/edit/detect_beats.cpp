/*
 * Finds the beats in the sound of one media clip and hands them to set_beats as source ticks. The
 * clip must exist and its media must be known and have audio, otherwise an error is returned
 * before the file is read. Beat times come back in seconds from the start of the sound read, so
 * they are turned into ticks at the source rate and moved by the tick where the clip begins.
 */
#include <vantrel_engine/action/edit/detect_beats.hpp>

#include <vantrel_audio/beats.hpp>
#include <vantrel_engine/action/clip.hpp>

#include "analysis.hpp"

#include <limits>

namespace vantrel_engine::action::edit {

using vantrel_common::Err;
constexpr uint32_t kBeatRate = 22050;

EngineResult<CommandPtr> detect_beats_action(EditContext& ctx, vm::ClipId clip) {
  const vm::Clip* c = ctx.project.clip(clip);
  if (c == nullptr) return model_error(vm::ProjectError::UnknownClip{clip});
  const auto* media = c->content.media();
  if (media == nullptr) return model_error(vm::ProjectError::InvalidParameter{"beat detection requires a media clip"});
  const vm::MediaSource* source = ctx.project.media_source(media->media);
  if (source == nullptr) return model_error(vm::ProjectError::UnknownMedia{media->media});
  if (!source->has_audio) {
    return model_error(vm::ProjectError::InvalidParameter{"clip media has no audio to analyze"});
  }

  const vm::Rational r = media->source.start.rate;
  const vm::Rational tl = c->timeline.start.rate;
  std::vector<int64_t> ticks;
  // With a rate that is not positive nothing is read, and set_beats still runs, with an empty
  // list.
  if (r.num >= 1 && r.den >= 1 && tl.num >= 1 && tl.den >= 1) {
    // The sound is read from where the clip's begins, which a part cut
    // between two source ticks has between them.
    const auto begins = c->recorded_start().value_or(vm::Clip::RecordedStart{media->source.start.value, 0});
    // The lead is counted in timeline ticks, so it becomes seconds at the timeline's rate: 3 ticks
    // at 30/1 are 0.1 s.
    const double lead = static_cast<double>(begins.lead) * tl.den / tl.num;
    const int64_t start =
        detail::ticks_to_frames(begins.ticks, r, kBeatRate) + detail::ticks_to_frames(begins.lead, tl, kBeatRate);
    const int64_t length = detail::ticks_to_frames(media->source.duration.value, r, kBeatRate);
    if (length >= 1) {
      auto mono = detail::read_mono(source->path, kBeatRate, start, length);
      if (!mono) return Err<EngineError>{std::move(mono).error()};
      const int64_t source_start = begins.ticks;
      for (double t : vantrel_audio::beats::estimate_beats(*mono, kBeatRate)) {
        // At a source rate of 30/1 a beat at 0.4 s with a lead of 0.1 s gives offset 15.
        const int64_t offset = detail::round_saturating((t + lead) * r.num / r.den);
        int64_t tick = 0;
        if (__builtin_add_overflow(source_start, offset, &tick)) tick = std::numeric_limits<int64_t>::max();
        ticks.push_back(tick);
      }
    }
  }
  return action::set_beats(ctx.project, clip, std::move(ticks));
}

}  // namespace vantrel_engine::action::edit
