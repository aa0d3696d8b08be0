#pragma once
// Which picture of its file a media clip shows at a timeline tick, for the
// preview, the export and the frame cache alike.

#include <cstdint>

#include <vantrel_decoder/video/keyframe_indexer.hpp>
#include <vantrel_models/clip.hpp>
#include <vantrel_models/time.hpp>

namespace vantrel_engine {

// The stream time of the picture the clip shows at `tick` (timeline rate),
// given `source_time`, the clip's source_time_at of that tick: the picture on
// screen in the file at that moment (the last whose time is not after it), or
// in a steady file the picture nearest to it. The moment is taken unrounded
// (clip_source_position), at any speed and along a ramp: a whole source frame
// at the file's (average) rate is no moment of a file whose rate varies, nor
// of one whose pictures are stamped off its ticks.
std::int64_t clip_picture_ticks(const vantrel_models::Clip& clip, const vantrel_models::RationalTime& tick,
                                const vantrel_models::RationalTime& source_time,
                                const vantrel_decoder::video::KeyframeIndex& index);

// The source position (source ticks at the clip's source rate, unrounded) that
// `source_time` rounds: through the clip's speed, its speed ramp or the whole
// it was cut from, as the clip goes to its source frame, clamped where the
// range's ends clamp that frame. The value of `source_time` itself where
// those steps do not give that frame.
long double clip_source_position(const vantrel_models::Clip& clip, const vantrel_models::RationalTime& tick,
                                 const vantrel_models::RationalTime& source_time);

}  // namespace vantrel_engine
