#include "feed.hpp"

#include <limits>
#include <span>

namespace vantrel_decoder::video::detail {

using vantrel_common::Err;
using vantrel_common::Result;

namespace {

// A codec that fails this many times in a row without a picture is not
// decoding a damaged stream but not decoding at all.
constexpr int kMaxFailuresInARow = 1000;

enum class Order { Before, At, After, Unknown };

// Where a packet lies relative to a key packet, by byte offset where both are
// known, else by decoding time.
Order order_of(const AVPacket* p, const KeyPacket& key) {
  if (p->pos >= 0 && key.pos >= 0) {
    return p->pos < key.pos ? Order::Before : p->pos == key.pos ? Order::At : Order::After;
  }
  if (p->dts != AV_NOPTS_VALUE && key.dts != KeyframeIndex::kNoTime) {
    return p->dts < key.dts ? Order::Before : p->dts == key.dts ? Order::At : Order::After;
  }
  if ((p->flags & AV_PKT_FLAG_KEY) && p->pts == key.pts) return Order::At;
  return Order::Unknown;
}

}  // namespace

PacketFeed::PacketFeed(AVFormatContext* format, AVCodecContext* codec, int stream_index)
    : format_(format), codec_(codec), stream_(stream_index) {
  const AVCodecParameters* par = format->streams[stream_index]->codecpar;
  // Fields coded as pictures of their own can pair a reference field with a
  // non-reference one; the codec then keeps state across the pair.
  if (par->codec_id == AV_CODEC_ID_H264 && par->field_order == AV_FIELD_PROGRESSIVE) {
    nal_length_size_ = ffmpeg::h264_nal_length_size(
        std::span<const std::uint8_t>(par->extradata, par->extradata ? static_cast<std::size_t>(par->extradata_size) : 0));
  }
}

KeyPacket key_packet(const KeyframeIndex& index, std::size_t i) {
  KeyPacket k;
  k.pts = index.keyframes[i];
  if (i < index.key_dts.size()) k.dts = index.key_dts[i];
  if (i < index.key_pos.size()) k.pos = index.key_pos[i];
  return k;
}

void PacketFeed::restart() {
  avcodec_flush_buffers(codec_);
  held_.reset();
  end_of_input_ = false;
}

Result<void, DecodeError> PacketFeed::send_flush() {
  end_of_input_ = true;
  const int rc = avcodec_send_packet(codec_, nullptr);
  // A flush sent twice reports EOF; the codec is draining either way. With
  // frame threads a picture that failed earlier reports its damage here: the
  // flush is taken all the same, and the pictures still in the threads come
  // out after it.
  if (rc < 0 && rc != AVERROR_EOF) {
    if (!ffmpeg::is_damage(rc)) return Err{DecodeError::decode(rc)};
    ++damaged_;
  }
  return {};
}

Result<bool, DecodeError> PacketFeed::send(ffmpeg::PacketPtr pkt) {
  const bool skipping = skip_before_ && pkt->pts != AV_NOPTS_VALUE && pkt->pts < *skip_before_;
  if (skipping && nal_length_size_ >= 0 && !av_packet_get_side_data(pkt.get(), AV_PKT_DATA_NEW_EXTRADATA, nullptr) &&
      ffmpeg::h264_packet_is_unreferenced(std::span<const std::uint8_t>(pkt->data, static_cast<std::size_t>(pkt->size)),
                                          nal_length_size_)) {
    ++withheld_;
    return true;  // what the codec would pass over, never handed to it
  }
  // Read by the codec for each packet it takes (frame threads get their copy
  // of it with the packet).
  codec_->skip_frame = skipping ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
  const int rc = avcodec_send_packet(codec_, pkt.get());
  if (rc == AVERROR(EAGAIN)) {
    held_ = std::move(pkt);
    return true;
  }
  if (rc >= 0) return true;
  if (!ffmpeg::is_damage(rc)) return Err{DecodeError::decode(rc)};
  ++damaged_;
  return false;
}

Result<void, DecodeError> PacketFeed::feed() {
  if (held_) {
    auto sent = send(std::move(held_));
    if (!sent) return Err{sent.error()};
    if (*sent) return {};
  }
  for (;;) {
    ffmpeg::PacketPtr pkt = ffmpeg::make_packet();
    const int rc = ffmpeg::read_packet(format_, pkt.get());
    if (rc < 0) {
      if (!ffmpeg::read_error_ends_input(rc)) return Err{DecodeError::demux(rc)};
      if (rc != AVERROR_EOF) ++damaged_;
      return send_flush();
    }
    if (pkt->stream_index != stream_) continue;
    auto sent = send(std::move(pkt));
    if (!sent) return Err{sent.error()};
    if (*sent) return {};
  }
}

Result<ffmpeg::FramePtr, DecodeError> PacketFeed::receive() {
  ffmpeg::FramePtr picture = ffmpeg::make_frame();
  int failures = 0;
  for (;;) {
    const int rc = avcodec_receive_frame(codec_, picture.get());
    if (rc >= 0) return picture;
    if (rc == AVERROR_EOF) return ffmpeg::FramePtr();
    if (rc == AVERROR(EAGAIN)) {
      if (end_of_input_) return ffmpeg::FramePtr();
      if (auto fed = feed(); !fed) return Err{fed.error()};
      continue;
    }
    if (!ffmpeg::is_damage(rc) || ++failures > kMaxFailuresInARow) return Err{DecodeError::decode(rc)};
    ++damaged_;
  }
}

Result<PacketFeed::Landing, DecodeError> PacketFeed::scan_to(const KeyPacket& key) {
  for (;;) {
    ffmpeg::PacketPtr pkt = ffmpeg::make_packet();
    const int rc = ffmpeg::read_packet(format_, pkt.get());
    if (rc < 0) {
      if (!ffmpeg::read_error_ends_input(rc)) return Err{DecodeError::demux(rc)};
      return Landing::End;
    }
    if (pkt->stream_index != stream_) continue;
    switch (order_of(pkt.get(), key)) {
      case Order::Before: continue;  // read past, never decoded
      case Order::At:
      case Order::Unknown:
        held_ = std::move(pkt);
        return Landing::AtKey;
      case Order::After:
        held_ = std::move(pkt);
        return Landing::Late;
    }
  }
}

Result<void, DecodeError> PacketFeed::read_from_start_to_key(AVFormatContext* format, const KeyPacket& key) {
  format_ = format;
  restart();
  auto landed = scan_to(key);
  if (!landed) return Err{landed.error()};
  return {};
}

Result<void, DecodeError> PacketFeed::seek_to_key(const KeyPacket& key, const KeyPacket& first) {
  restart();
  const bool by_dts = ffmpeg::seeks_by_decoding_time(format_) && key.dts != KeyframeIndex::kNoTime;
  const bool byte_seekable = key.pos >= 0 && !(format_->iformat->flags & AVFMT_NO_BYTE_SEEK);
  const std::int64_t ts = by_dts ? key.dts : key.pts;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  int rc = avformat_seek_file(format_, stream_, kMin, ts, ts, 0);
  if (rc < 0 && byte_seekable) rc = av_seek_frame(format_, stream_, key.pos, AVSEEK_FLAG_BYTE);
  if (rc < 0) return Err{DecodeError::demux(rc)};

  auto landed = scan_to(key);
  if (!landed) return Err{landed.error()};
  if (*landed != Landing::Late) return {};

  // The container put us past the key packet (its search found a packet
  // decoded after it): go to the packet itself, or read forward from the
  // first keyframe to it.
  held_.reset();
  if (byte_seekable) {
    rc = av_seek_frame(format_, stream_, key.pos, AVSEEK_FLAG_BYTE);
  } else {
    const std::int64_t from = by_dts && first.dts != KeyframeIndex::kNoTime ? first.dts : first.pts;
    rc = avformat_seek_file(format_, stream_, kMin, from, from, 0);
  }
  if (rc < 0) return Err{DecodeError::demux(rc)};
  landed = scan_to(key);
  if (!landed) return Err{landed.error()};
  // Late again: decode from where we stand, which still shows every picture
  // from the next keyframe on.
  return {};
}

}  // namespace vantrel_decoder::video::detail
