#include "vantrel_engine/picture_time.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel_engine {

namespace vm = vantrel_models;

long double clip_source_position(const vm::Clip& clip, const vm::RationalTime& tick,
                                 const vm::RationalTime& source_time) {
  const long double rounded = static_cast<long double>(source_time.value);
  const auto* media = clip.content.media();
  if (!media || clip.retime_origin() != nullptr || clip.ramped()) return rounded;
  const vm::Rational tl = clip.timeline.start.rate;
  const vm::Rational src = media->source.start.rate;
  if (tick.rate != tl || source_time.rate != src || !tl.positive() || !src.positive() || clip.speed.num < 1 ||
      clip.speed.den < 1) {
    return rounded;
  }
  const long double offset = static_cast<long double>(tick.value) - static_cast<long double>(clip.timeline.start.value);
  const long double moved = offset * clip.speed.num / clip.speed.den * src.num * tl.den /
                            (static_cast<long double>(src.den) * tl.num);
  const long double start = static_cast<long double>(media->source.start.value);
  const long double last = start + std::max<long double>(static_cast<long double>(media->source.duration.value) - 1, 0);
  const long double exact = clip.reversed ? last - moved : start + moved;
  // Where the clip's frame is not this moment rounded, a range end clamped it.
  return std::fabs(exact - rounded) <= 0.5L + 1e-6L ? exact : rounded;
}

std::int64_t clip_picture_ticks(const vm::Clip& clip, const vm::RationalTime& tick, const vm::RationalTime& source_time,
                                const vantrel_decoder::video::KeyframeIndex& index) {
  if (!index.steady_rate) {
    const long double position = clip_source_position(clip, tick, source_time);
    if (position != static_cast<long double>(source_time.value)) {
      return index.picture_ticks_at(position, source_time.rate.num, source_time.rate.den);
    }
  }
  return index.picture_ticks(source_time.value, source_time.rate.num, source_time.rate.den);
}

}  // namespace vantrel_engine
