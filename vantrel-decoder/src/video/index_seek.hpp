#pragma once
// Shared by the thumbnail and strip code: seeking an opened source to the
// keyframe at or before a time through the file's keyframe index, and timing
// the pictures of an untimed start as the video decoder times them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "feed.hpp"
#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"
#include "vantrel_decoder/video/keyframe_indexer.hpp"

namespace vantrel_decoder::video::detail {

class IndexSeek {
 public:
  // The file's shared keyframe index, read once; null when it cannot be had.
  // Its start_ticks is where the media starts, the untimed start counted,
  // which the container's own start time leaves out.
  const KeyframeIndex* index(const std::string& path);
  // Positions `feed` so that the next picture decoded is that of the keyframe
  // at or before `target_ticks` (stream ticks), as the video decoder seeks. A
  // keyframe among the untimed pictures at the file's start is reached by
  // reading `format` afresh from the start (a demuxer's seek drops packets
  // without a time): `format` is then a new opening of `path`. Returns false
  // when the index cannot be had or the seek fails.
  bool seek(ffmpeg::FormatContextPtr& format, int stream_index, PacketFeed& feed, const std::string& path,
            std::int64_t target_ticks);
  // Gives a picture decoded after a seek into the untimed start the time the
  // index gave it, in decoding order; the first picture with a time of its own
  // ends that. Pictures with a time, or decoded after another seek, are left.
  void time(AVFrame* picture);
  // Forgets the untimed start's place (after a seek made elsewhere).
  void reset() noexcept { untimed_next_.reset(); }

 private:
  std::shared_ptr<const KeyframeIndex> index_;
  std::optional<std::size_t> untimed_next_;
};

// Whether the first packet of the stream `format` hands out carries no time,
// as in a file whose start is untimed. Reads that packet: the caller seeks
// before decoding.
bool first_packet_untimed(AVFormatContext* format, int stream_index);

}  // namespace vantrel_decoder::video::detail
