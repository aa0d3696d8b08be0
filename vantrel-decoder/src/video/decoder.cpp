#include "vantrel_decoder/video/decoder.hpp"

extern "C" {
#include <libavutil/hwcontext.h>
}

#include <algorithm>
#include <limits>

#include "feed.hpp"
#include "vantrel_common/log.hpp"

namespace vantrel_decoder::video {

using vantrel_common::Err;
using vantrel_common::Result;

namespace {
constexpr const char* kTarget = "vantrel_decoder::video::decoder";
}

VideoDecoder::VideoDecoder(VideoDecoder&&) noexcept = default;
VideoDecoder& VideoDecoder::operator=(VideoDecoder&&) noexcept = default;

VideoDecoder::~VideoDecoder() {
  if (feed_ && feed_->damaged() != 0) {
    VLOG_WARN(kTarget, "skipped damaged packets", {"path", path_}, {"count", feed_->damaged()});
  }
  // The codec goes before the device reference and the demuxer it reads from.
  feed_.reset();
  codec_.reset();
  transfer_.reset();
  hw_device_.reset();
  format_.reset();
}

Result<VideoDecoder, DecodeError> VideoDecoder::open(const std::string& path, HwAccel preference) {
  return open(path, preference, 0);
}

Result<VideoDecoder, DecodeError> VideoDecoder::open(const std::string& path, HwAccel preference,
                                                     unsigned max_threads) {
  auto opened = ffmpeg::open_input(path);
  if (!opened) return Err{opened.error()};

  VideoDecoder d;
  d.path_ = path;
  d.max_threads_ = max_threads;
  d.format_ = std::move(*opened);
  AVFormatContext* fmt = d.format_.get();
  d.stream_index_ = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d.stream_index_ < 0) return Err{DecodeError::unsupported("no video stream found")};
  AVStream* stream = fmt->streams[d.stream_index_];
  // Packets of other streams are skipped by the demuxer where it can.
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (static_cast<int>(i) != d.stream_index_) fmt->streams[i]->discard = AVDISCARD_ALL;
  }
  if (auto opened_codec = d.open_codec(preference); !opened_codec) return Err{opened_codec.error()};
  if (d.codec_->width == 0 || d.codec_->height == 0) {
    return Err{DecodeError::unsupported("zero video dimensions")};
  }
  d.colours_ = colours_of(d.codec_.get());
  d.geometry_ = picture_geometry_of(fmt, stream, d.codec_.get());

  // The pass over the file is made once per file and shared with the decoder
  // pool and every other decoder of the same file.
  auto index = shared_keyframe_index(path);
  if (!index) return Err{index.error()};
  d.index_ = std::move(*index);
  // The mean picture length, which tells reading in order from a short seek.
  const KeyframeIndex& ix = *d.index_;
  if (ix.packets != 0 && ix.end_ticks != KeyframeIndex::kNoTime && ix.end_ticks > ix.keyframes.front()) {
    d.picture_ticks_ = (ix.end_ticks - ix.keyframes.front()) / static_cast<std::int64_t>(ix.packets);
  }

  d.transfer_ = ffmpeg::make_frame();
  d.feed_ = std::make_unique<detail::PacketFeed>(d.format_.get(), d.codec_.get(), d.stream_index_);
  return d;
}

Result<void, DecodeError> VideoDecoder::open_codec(HwAccel preference) {
  // The old context goes first: it may hold the device reference.
  codec_.reset();
  hw_device_.reset();
  const AVStream* stream = format_->streams[stream_index_];
  const std::uint32_t width = static_cast<std::uint32_t>(std::max(stream->codecpar->width, 0));
  const std::uint32_t height = static_cast<std::uint32_t>(std::max(stream->codecpar->height, 0));
  codec_.reset(avcodec_alloc_context3(nullptr));
  if (!codec_) return Err{DecodeError::open(AVERROR(ENOMEM))};
  if (int rc = avcodec_parameters_to_context(codec_.get(), stream->codecpar); rc < 0) {
    return Err{DecodeError::open(rc)};
  }
  codec_->pkt_timebase = stream->time_base;

  auto kind = select_hw_device(codec_.get(), preference);
  if (!kind) return Err{kind.error()};
  kind_ = *kind;
  if (!codec_->hw_device_ctx) {
    ThreadSetting threads = decode_thread_count(width, height);
    if (max_threads_ != 0 && threads.count > static_cast<int>(max_threads_)) {
      threads.count = static_cast<int>(max_threads_);
      threads.type = threads.count > 1 ? FF_THREAD_FRAME : 0;
    }
    codec_->thread_count = threads.count;
    codec_->thread_type = threads.type;
  }
  hw_device_ = ref_hw_device(codec_.get());

  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) return Err{DecodeError::open(AVERROR_DECODER_NOT_FOUND)};
  if (int rc = avcodec_open2(codec_.get(), decoder, nullptr); rc < 0) return Err{DecodeError::open(rc)};
  return {};
}

std::uint64_t VideoDecoder::damaged_packets() const noexcept { return feed_ ? feed_->damaged() : 0; }
std::uint64_t VideoDecoder::withheld_packets() const noexcept { return feed_ ? feed_->withheld() : 0; }

std::size_t VideoDecoder::keyframes_at_or_before(std::int64_t target) const {
  const auto& keys = index_->keyframes;
  return static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), target) - keys.begin());
}

Result<VideoDecoder::Position, DecodeError> VideoDecoder::position_for(std::int64_t target) {
  // Footage whose stream starts before its first keyframe (a camera file cut
  // mid-group) shows the first decodable picture from the start on.
  const KeyframeIndex& index = *index_;
  const std::int64_t first = index.keyframes.front();
  if (target < first && target >= std::min(index.start_ticks, first)) target = first;

  const std::size_t k = keyframes_at_or_before(target);
  if (k == 0) return Err{DecodeError::unsupported("target is before the first keyframe")};
  if (last_pts_ && target > *last_pts_) {
    const std::int64_t key = index.keyframes[k - 1];
    // Within the group of pictures decoded last: decode on.
    if (*last_pts_ >= key) return Position{target, std::nullopt};
    // Reading in order into the next group: decode on across its keyframe
    // rather than seek to it. Cheaper, and a keyframe whose repeated stream
    // header is broken still decodes with the header read before it.
    if (keyframes_at_or_before(*last_pts_) == k - 1 && key - *last_pts_ <= 2 * picture_ticks_) {
      return Position{target, std::nullopt};
    }
  }
  if (auto sought = seek_to_key(k - 1); !sought) return Err{sought.error()};
  return Position{target, k - 1};
}

Result<ffmpeg::FramePtr, DecodeError> VideoDecoder::decode_at(std::int64_t target) {
  auto to = position_for(target);
  if (!to) return Err{to.error()};
  if (!to->sought_key || *to->sought_key == 0) return decode_until(to->target);
  const std::size_t key = *to->sought_key;
  const std::uint64_t damaged_before = feed_->damaged();
  KeyWatch watch{index_->keyframes[key]};
  auto picture = decode_until(to->target, &watch);
  if (!picture || watch.clean) return picture;
  // The keyframe's own picture did not come out of the seek whole (missing,
  // not a key picture, or damage met on the way): its packet does not decode
  // on its own, as when the stream header repeated in front of it is broken.
  // Decoding on from the keyframe before, with the header read there, gives
  // what reading in order gives. A keyframe picture lost without the codec
  // saying so, and found that way, is counted as damage.
  VLOG_DEBUG(kTarget, "keyframe damaged after a seek; decoding from the one before", {"keyframe_ticks", watch.pts});
  const bool lost_unreported = !watch.at_key && feed_->damaged() == damaged_before;
  // A flush keeps what the codec read from the broken header: start afresh.
  if (auto reopened = open_codec(kind_); !reopened) return Err{reopened.error()};
  feed_->use_codec(codec_.get());
  if (auto sought = seek_to_key(key - 1); !sought) return Err{sought.error()};
  KeyWatch redone{watch.pts};
  auto again = decode_until(to->target, &redone);
  if (again && lost_unreported && redone.at_key) feed_->count_damaged();
  return again;
}

Result<std::optional<VideoFrame>, DecodeError> VideoDecoder::frame_at(std::int64_t target) {
  auto picture = picture_for(target);
  if (!picture) return Err{picture.error()};
  if (!*picture) return std::optional<VideoFrame>();
  auto frame = to_video_frame(picture->get());
  if (!frame) return Err{frame.error()};
  return std::optional<VideoFrame>(std::move(*frame));
}

Result<std::optional<VideoFrame>, DecodeError> VideoDecoder::frame_at(std::int64_t target, std::uint32_t width,
                                                                      std::uint32_t height) {
  auto picture = picture_for(target);
  if (!picture) return Err{picture.error()};
  if (!*picture) return std::optional<VideoFrame>();
  const AVFrame* p = picture->get();
  const bool plain = (p->format == AV_PIX_FMT_YUV420P || p->format == AV_PIX_FMT_YUVJ420P) && geometry_.identity() &&
                     p->width % 2 == 0 && p->height % 2 == 0 && !colours_.needs_mapping();
  const bool resize = static_cast<std::uint32_t>(p->width) != width || static_cast<std::uint32_t>(p->height) != height;
  if (plain && resize) {
    auto scaled = scale_picture_yuv420p(p, width, height, scaler_);
    if (!scaled) return Err{scaled.error()};
    scaled->full_range = colours_.full_range;
    scaled->matrix = colours_.matrix;
    return std::optional<VideoFrame>(std::move(*scaled));
  }
  auto frame = to_video_frame(p);
  if (!frame) return Err{frame.error()};
  if (frame->width == width && frame->height == height) return std::optional<VideoFrame>(std::move(*frame));
  auto scaled = scale_yuv420p(*frame, width, height);
  if (!scaled) return Err{scaled.error()};
  return std::optional<VideoFrame>(std::move(*scaled));
}

Result<ffmpeg::FramePtr, DecodeError> VideoDecoder::picture_at(std::int64_t target) {
  auto picture = picture_for(target);
  if (!picture || !*picture || !is_hw_pixel_format((*picture)->format)) return picture;
  ffmpeg::FramePtr in_memory = ffmpeg::make_frame();
  if (!in_memory) return Err{DecodeError::decode(AVERROR(ENOMEM))};
  if (int rc = av_hwframe_transfer_data(in_memory.get(), picture->get(), 0); rc < 0) {
    return Err{DecodeError::decode(rc)};
  }
  av_frame_copy_props(in_memory.get(), picture->get());
  return in_memory;
}

Result<ffmpeg::FramePtr, DecodeError> VideoDecoder::picture_for(std::int64_t target) {
  if (last_picture_ && last_target_ == target) {
    ffmpeg::FramePtr again(av_frame_clone(last_picture_.get()));
    if (!again) return Err{DecodeError::decode(AVERROR(ENOMEM))};
    return again;
  }
  last_picture_.reset();
  auto picture = decode_at(target);
  if (picture && *picture) {
    // Another reference to the decoder's buffer, not a copy.
    last_picture_.reset(av_frame_clone(picture->get()));
    last_target_ = target;
  }
  return picture;
}

Result<void, DecodeError> VideoDecoder::seek_to_key(std::size_t i) {
  const detail::KeyPacket key = detail::key_packet(*index_, i);
  last_pts_.reset();
  last_seen_ts_.reset();
  last_picture_.reset();
  // A keyframe among the untimed pictures at the start: the pictures decoded
  // from it take the index's times from its place on.
  untimed_next_.reset();
  const auto& lead = index_->untimed_lead;
  if (const auto at = std::lower_bound(lead.begin(), lead.end(), key.pts); at != lead.end() && *at == key.pts) {
    untimed_next_ = static_cast<std::size_t>(at - lead.begin());
  }
  if (untimed_next_) {
    // A demuxer's seek drops the packets without a time (Matroska's reads on
    // to the first packet at or after its target): the file is read afresh
    // from its start up to the keyframe instead.
    auto reopened = ffmpeg::open_input(path_);
    if (!reopened) return Err{reopened.error()};
    AVFormatContext* fmt = reopened->get();
    if (static_cast<unsigned>(stream_index_) >= fmt->nb_streams) {
      return Err{DecodeError::unsupported("the file's streams changed while it was open")};
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      if (static_cast<int>(i) != stream_index_) fmt->streams[i]->discard = AVDISCARD_ALL;
    }
    // The feed reads the new opening only; the old one may go first.
    format_ = std::move(*reopened);
    if (auto read = feed_->read_from_start_to_key(fmt, key); !read) return Err{read.error()};
  } else if (auto sought = feed_->seek_to_key(key, detail::key_packet(*index_, 0)); !sought) {
    return Err{sought.error()};
  }
  const std::int64_t micros = av_rescale_q(key.pts, AVRational{index_->tb_num, index_->tb_den}, AVRational{1, 1000000});
  VLOG_DEBUG(kTarget, "seeked to keyframe", {"target_micros", micros}, {"key_ticks", key.pts});
  return {};
}

Result<ffmpeg::FramePtr, DecodeError> VideoDecoder::decode_until(std::int64_t target, KeyWatch* watch) {
  feed_->skip_unreferenced_before(target);
  const std::uint64_t damaged_before = feed_->damaged();
  for (;;) {
    auto received = receive_frame();
    if (!received) return Err{received.error()};
    ffmpeg::FramePtr picture = std::move(*received);
    if (!picture) return picture;
    std::int64_t ts = picture->best_effort_timestamp != AV_NOPTS_VALUE ? picture->best_effort_timestamp
                                                                         : picture->pts;
    // The untimed pictures at the file's start come out in their order, each
    // at the time the index gave it.
    if (ts != AV_NOPTS_VALUE) {
      untimed_next_.reset();
    } else if (untimed_next_ && *untimed_next_ < index_->untimed_lead.size()) {
      ts = index_->untimed_lead[(*untimed_next_)++];
      picture->best_effort_timestamp = ts;
    }
    // A picture the codec hands out without a time (the last of a stream
    // whose damage made the codec hold pictures back) follows the one before.
    if (ts == AV_NOPTS_VALUE && last_seen_ts_ && picture_ticks_ > 0) {
      ts = *last_seen_ts_ + picture_ticks_;
      picture->best_effort_timestamp = ts;
    }
    if (ts == AV_NOPTS_VALUE) continue;
    last_seen_ts_ = ts;
    if (watch && !watch->reached && ts >= watch->pts) {
      watch->reached = true;
      watch->at_key = ts == watch->pts;
      const bool intra = picture->key_frame || picture->pict_type == AV_PICTURE_TYPE_I;
      watch->clean = watch->at_key && intra && feed_->damaged() == damaged_before;
    }
    if (ts < target) continue;  // freed at once
    last_pts_ = ts;
    return picture;
  }
}

Result<ffmpeg::FramePtr, DecodeError> VideoDecoder::receive_frame() { return feed_->receive(); }

Result<VideoFrame, DecodeError> VideoDecoder::to_video_frame(const AVFrame* picture) {
  const AVFrame* source = picture;
  if (is_hw_pixel_format(picture->format)) {
    av_frame_unref(transfer_.get());
    if (int rc = av_hwframe_transfer_data(transfer_.get(), picture, 0); rc < 0) {
      return Err{DecodeError::decode(rc)};
    }
    transfer_->pts = picture->pts;
    transfer_->pkt_dts = picture->pkt_dts;
    transfer_->best_effort_timestamp = picture->best_effort_timestamp;
    source = transfer_.get();
  }
  return to_display_frame(source, geometry_, colours_);
}

}  // namespace vantrel_decoder::video
