#pragma once
// Shared by the thumbnail and strip code: seeking an opened source to the
// keyframe at or before a time.

#include <cstdint>
#include <string>

#include "feed.hpp"
#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"

namespace vantrel_decoder::video::detail {

// Seeks a container that is searched by decoding time to the keyframe at or
// before `target_ticks` (stream ticks) through the file's shared keyframe
// index, so that the next picture decoded is that keyframe's. Returns false
// when the container is searched by its own index (the caller's timestamp seek
// lands on a keyframe there) or the index cannot be had.
bool seek_through_index(PacketFeed& feed, const AVFormatContext* format, const std::string& path,
                        std::int64_t target_ticks);

}  // namespace vantrel_decoder::video::detail
