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
// screen in the file at that moment. The source moment is taken unrounded
// where the clip goes through its source at a constant speed or along its
// speed ramp, since a whole source frame at the file's average rate is not a
// moment of a file whose frame rate varies; elsewhere (a part of a retimed
// whole) the clip's own source frame counts.
std::int64_t clip_picture_ticks(const vantrel_models::Clip& clip, const vantrel_models::RationalTime& tick,
                                const vantrel_models::RationalTime& source_time,
                                const vantrel_decoder::video::KeyframeIndex& index);

// The unrounded source position (in source ticks at the clip's source rate)
// behind `source_time`, or its value itself where there is none to take.
long double clip_source_position(const vantrel_models::Clip& clip, const vantrel_models::RationalTime& tick,
                                 const vantrel_models::RationalTime& source_time);

}  // namespace vantrel_engine
