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

// Seeks to the keyframe at or before `target_ticks` (stream ticks) through the
// file's shared keyframe index, so that the next picture decoded is that
// keyframe's, as the video decoder seeks. Returns false when the index cannot
// be had.
bool seek_through_index(PacketFeed& feed, const std::string& path, std::int64_t target_ticks);

}  // namespace vantrel_decoder::video::detail
