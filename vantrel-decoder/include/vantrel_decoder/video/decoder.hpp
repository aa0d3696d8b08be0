#pragma once
// Random access to the pictures of one video file: the first picture at or after
// a stream time, decoding on within a group of pictures (and into the next one
// when reading in order) and seeking otherwise.
// A seek lands on the keyframe's own packet in every container (transport
// streams are searched by decoding time, MP4 and Matroska by presentation
// time), and a damaged packet costs that packet, not the rest of the stream.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"
#include "vantrel_decoder/video/colours.hpp"
#include "vantrel_decoder/video/frame.hpp"
#include "vantrel_decoder/video/hwaccel.hpp"
#include "vantrel_decoder/video/keyframe_indexer.hpp"
#include "vantrel_decoder/video/scale.hpp"

namespace vantrel_decoder::video {

namespace detail {
class PacketFeed;
}

class VideoDecoder {
 public:
  static vantrel_common::Result<VideoDecoder, DecodeError> open(const std::string& path, HwAccel preference);
  // The same with at most `max_threads` decoding threads (0: no cap beyond
  // decode_thread_count's). Each frame thread holds a picture of its own, so a
  // caller that needs pictures no faster than it can use them saves memory.
  static vantrel_common::Result<VideoDecoder, DecodeError> open(const std::string& path, HwAccel preference,
                                                                unsigned max_threads);

  VideoDecoder(VideoDecoder&&) noexcept;
  VideoDecoder& operator=(VideoDecoder&&) noexcept;
  ~VideoDecoder();

  // The first picture whose timestamp is at or after `target` (stream ticks),
  // upright and square-pixelled; nothing when the stream ends first. A target
  // between the stream's start and its first keyframe is served from the first
  // keyframe.
  vantrel_common::Result<std::optional<VideoFrame>, DecodeError> frame_at(std::int64_t target);

  // frame_at's picture at width x height (even, not zero), as scale_yuv420p
  // makes it; the picture itself when it already has that size. A picture
  // stored as plain 4:2:0 and shown as stored is scaled from the decoder's
  // buffer, without first copying it at full size.
  vantrel_common::Result<std::optional<VideoFrame>, DecodeError> frame_at(std::int64_t target, std::uint32_t width,
                                                                          std::uint32_t height);

  // The same picture as frame_at, as the decoder stored it: sharing the
  // decoder's pooled buffers instead of copying them, and neither turned nor
  // made square (see display_geometry). A picture decoded on a device is
  // brought into memory first. The two calls share one position in the stream.
  vantrel_common::Result<ffmpeg::FramePtr, DecodeError> picture_at(std::int64_t target);

  // What the codec says its pictures are, before any is decoded.
  AVPixelFormat pixel_format() const noexcept { return codec_ ? codec_->pix_fmt : AV_PIX_FMT_NONE; }
  std::uint32_t coded_width() const noexcept { return codec_ ? static_cast<std::uint32_t>(codec_->width) : 0; }
  std::uint32_t coded_height() const noexcept { return codec_ ? static_cast<std::uint32_t>(codec_->height) : 0; }

  // The colours the file's tags give its pictures.
  const PictureColours& colours() const noexcept { return colours_; }
  // The colours of the frames frame_at hands out: the file's, or BT.709 SDR
  // where they are mapped to it.
  PictureColours frame_colours() const noexcept { return colours_.needs_mapping() ? kMappedColours : colours_; }
  bool full_range() const noexcept { return frame_colours().full_range; }
  // The file's shared index (see shared_keyframe_index).
  const KeyframeIndex& keyframe_index() const noexcept { return *index_; }
  const std::shared_ptr<const KeyframeIndex>& shared_index() const noexcept { return index_; }
  // Packets and pictures lost to damage so far; logged once when the decoder closes.
  std::uint64_t damaged_packets() const noexcept;
  // Packets of pictures nothing refers to, passed over unsent on the way from
  // a keyframe to a target.
  std::uint64_t withheld_packets() const noexcept;
  HwAccel hw_accel() const noexcept { return kind_; }
  const DisplayGeometry& display_geometry() const noexcept { return geometry_; }
  int thread_count() const noexcept { return codec_ ? codec_->thread_count : 0; }

 private:
  VideoDecoder() = default;

  // Makes the codec context (again): a fresh state, with the hardware kind
  // chosen by `preference`.
  vantrel_common::Result<void, DecodeError> open_codec(HwAccel preference);
  // Positions the feed on keyframe number `i` (0-based) of the index.
  vantrel_common::Result<void, DecodeError> seek_to_key(std::size_t i);
  struct Position {
    std::int64_t target = 0;                 // the target to decode up to
    std::optional<std::size_t> sought_key;  // the keyframe sought to; nothing when decoding on
  };
  // Seeks unless decoding on from the last picture reaches `target`.
  vantrel_common::Result<Position, DecodeError> position_for(std::int64_t target);
  // The picture frame_at and picture_at hand out, as decoded. After a seek
  // whose keyframe picture does not come out whole, decodes from the keyframe
  // before.
  vantrel_common::Result<ffmpeg::FramePtr, DecodeError> decode_at(std::int64_t target);
  // How the first picture at or after a keyframe's time came out.
  struct KeyWatch {
    std::int64_t pts = 0;
    bool reached = false;  // a picture at or after `pts` came out
    bool at_key = false;   // it was at `pts`
    bool clean = false;    // and an intra picture, with nothing damaged on the way
  };
  // The first picture at or after `target`, or null at the end of the stream;
  // fills `watch` on the way.
  vantrel_common::Result<ffmpeg::FramePtr, DecodeError> decode_until(std::int64_t target,
                                                                     KeyWatch* watch = nullptr);
  // decode_at, or the last picture again when `target` is the one asked for
  // last.
  vantrel_common::Result<ffmpeg::FramePtr, DecodeError> picture_for(std::int64_t target);
  // A picture, or null at the end of the stream.
  vantrel_common::Result<ffmpeg::FramePtr, DecodeError> receive_frame();
  vantrel_common::Result<VideoFrame, DecodeError> to_video_frame(const AVFrame* picture);
  std::size_t keyframes_at_or_before(std::int64_t target) const;

  std::string path_;
  ffmpeg::FormatContextPtr format_;
  int stream_index_ = -1;
  ffmpeg::CodecContextPtr codec_;
  std::shared_ptr<const KeyframeIndex> index_;
  ffmpeg::FramePtr transfer_;
  // Kept between calls: making a scaler costs more than a small picture's scale.
  ffmpeg::SwsContextPtr scaler_;
  ffmpeg::BufferRefPtr hw_device_;
  std::optional<std::int64_t> last_pts_;
  // The last picture handed out and the target it was asked for: a picture
  // held on screen (the edge frame through a transition) is asked for again
  // and again, and is not the next one to decode, so finding it again would
  // mean decoding from its keyframe each time.
  ffmpeg::FramePtr last_picture_;
  std::int64_t last_target_ = 0;
  // The time of the last picture decoded since the seek, handed out or not.
  std::optional<std::int64_t> last_seen_ts_;
  // After a seek to a keyframe among the untimed pictures at the file's start:
  // which of the index's times the next untimed picture takes.
  std::optional<std::size_t> untimed_next_;
  // Mean length of a picture in stream ticks (0: unknown).
  std::int64_t picture_ticks_ = 0;
  // Reads the stream into the codec; holds a refused packet until it is taken.
  std::unique_ptr<detail::PacketFeed> feed_;
  PictureColours colours_;
  HwAccel kind_ = HwAccel::Software;
  unsigned max_threads_ = 0;  // 0: no cap
  DisplayGeometry geometry_;
};

}  // namespace vantrel_decoder::video
