#pragma once
// The keyframes of a file's video stream, found by a demux-only pass.

#include <cstdint>
#include <limits>
#include <memory>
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
  // Where the file's media starts, in this stream's ticks (ffmpeg::media_origin):
  // the earlier of the picture's and the sound's first timestamps, 0 when the
  // container does not say. Camera files and MP4s without an edit list start
  // later than 0; source time 0 of a clip is this tick, for its sound too.
  std::int64_t start_ticks = 0;
  // The presentation times of the pictures from the first keyframe on,
  // ascending and without duplicates: which picture is on screen at a time is
  // looked up here, whatever the stream's frame rate does.
  std::vector<std::int64_t> picture_pts;
  // True when the pictures follow each other at one spacing (within a tick, or
  // a hundredth of the spacing, for times a container rounded): a frame
  // counted at the file's average rate is then a picture of its own. A
  // phone's or a screen recorder's varying rate is not steady.
  bool steady_rate = true;
  // Where each keyframe's packet lies, aligned with `keyframes`: its decoding
  // time (kNoTime when the packet had none) and byte offset (-1 when unknown).
  // Containers searched by decoding time are sought with these, so that a seek
  // lands on the key packet and not on the packets decoded after it.
  std::vector<std::int64_t> key_dts;
  std::vector<std::int64_t> key_pos;
  // The end of the last picture the file holds: the largest presentation time
  // plus duration over the video packets read (kNoTime when none had a time),
  // and how many video packets there were. A cut-off file ends where its data
  // ends, whatever its header says.
  std::int64_t end_ticks = kNoTime;
  std::uint64_t packets = 0;
  // The presentation time of the last picture (the largest over the video
  // packets; kNoTime when none had a time), and the end of the file's sound
  // in this stream's ticks (kNoTime without sound). A camera or screen
  // recording's sound often goes on after its last picture.
  std::int64_t last_picture_ticks = kNoTime;
  std::int64_t sound_end_ticks = kNoTime;
  // The times given to the pictures whose packets come before the first one
  // with a time and carry none (as some muxers write the start of a file), in
  // their decoding order: one frame apart, ending one frame before the first
  // timed picture. Their keyframes are in `keyframes` at these times. Empty
  // when every picture has a time from its packet.
  std::vector<std::int64_t> untimed_lead;

  static constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

  // Source time `value` counted at rate_num/rate_den ticks per second, as a
  // timestamp of this stream: start_ticks + value x rate_den x tb_den /
  // (rate_num x tb_num), truncated toward zero and saturated. Degenerate rates
  // or time bases (0 or negative) give start_ticks.
  std::int64_t to_stream_ticks(std::int64_t value, std::int32_t rate_num, std::int32_t rate_den) const;

  // The timestamp of the picture on screen at source time `value` (counted at
  // rate_num/rate_den): the last picture whose time is not after it, by a
  // binary search of picture_pts. Half a millisecond counts as not after, the
  // rounding of containers that keep milliseconds. Before the first picture
  // the first one; past the last picture the last one, as long as the
  // picture's own duration or the file's sound lasts. Past both, the time
  // itself as to_stream_ticks gives it (no picture there). A stream whose
  // packets carry no times gives the time itself throughout, the last
  // picture held while the sound plays on.
  std::int64_t picture_ticks(std::int64_t value, std::int32_t rate_num, std::int32_t rate_den) const;
  // The same for a source time between two ticks of its rate.
  std::int64_t picture_ticks_at(long double value, std::int32_t rate_num, std::int32_t rate_den) const;
  // The picture nearest to a source time between two ticks of its rate: the
  // one on screen then or the next, whichever is nearer (the next at a tie,
  // as a tick rounds half up). Past the last picture as picture_ticks_at.
  std::int64_t picture_nearest(long double value, std::int32_t rate_num, std::int32_t rate_den) const;
  // The picture on screen at a stream time given in this stream's ticks.
  std::int64_t picture_on_screen(std::int64_t ticks) const;

  friend bool operator==(const KeyframeIndex&, const KeyframeIndex&) = default;
};

// Reads every packet of the file once (no decoding) and collects the key
// packets of its best video stream. Only the bytes the file holds when the pass
// starts are read, so a file still being written does not keep it going; data
// that cannot be parsed ends the pass with what was read before it.
vantrel_common::Result<KeyframeIndex, DecodeError> build_keyframe_index(const std::string& path);

// The index of a file, built once and shared by every caller in the process
// (probe, decoder pool, decoders, thumbnails) until the file changes size or
// modification time. Concurrent callers for one file wait for one pass.
vantrel_common::Result<std::shared_ptr<const KeyframeIndex>, DecodeError> shared_keyframe_index(
    const std::string& path);

// The sorted, de-duplicated list that an index keeps, from timestamps in packet order.
std::vector<std::int64_t> normalise_keyframes(std::vector<std::int64_t> timestamps);

}  // namespace vantrel_decoder::video
