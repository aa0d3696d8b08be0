#pragma once
// The keyframes of a file's video stream, found by a demux-only pass.

#include <cstdint>
#include <string>
#include <vector>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"

namespace vantrel_decoder::video {

struct KeyframeIndex {
  // Keyframe timestamps in stream ticks, strictly increasing; never empty.
  std::vector<std::int64_t> keyframes;
  // The stream's time base: seconds per tick = tb_num / tb_den.
  std::int32_t tb_num = 0;
  std::int32_t tb_den = 1;
  // The stream's first timestamp (0 when the container does not say). Camera
  // files and MP4s without an edit list start later than 0; source time 0 of a
  // clip is this tick.
  std::int64_t start_ticks = 0;

  // Source time `value` counted at rate_num/rate_den ticks per second, as a
  // timestamp of this stream: start_ticks + value x rate_den x tb_den /
  // (rate_num x tb_num), truncated toward zero and saturated. Degenerate rates
  // or time bases (0 or negative) give start_ticks.
  std::int64_t to_stream_ticks(std::int64_t value, std::int32_t rate_num, std::int32_t rate_den) const;

  friend bool operator==(const KeyframeIndex&, const KeyframeIndex&) = default;
};

// Reads every packet of the file once (no decoding) and collects the key
// packets of its best video stream.
vantrel_common::Result<KeyframeIndex, DecodeError> build_keyframe_index(const std::string& path);

// The sorted, de-duplicated list that an index keeps, from timestamps in packet order.
std::vector<std::int64_t> normalise_keyframes(std::vector<std::int64_t> timestamps);

}  // namespace vantrel_decoder::video
