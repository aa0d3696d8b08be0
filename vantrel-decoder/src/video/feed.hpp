#pragma once
// Reading one video stream into its codec, shared by the decoder, thumbnails and
// filmstrips: damaged packets are skipped and counted instead of ending the
// stream, and seeks land on a keyframe's own packet in every container.

#include <cstdint>
#include <optional>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"
#include "vantrel_decoder/video/keyframe_indexer.hpp"

namespace vantrel_decoder::video::detail {

// Where a keyframe's packet lies: presentation and decoding time (stream ticks;
// the decoding time may be KeyframeIndex::kNoTime) and byte offset (-1: unknown).
struct KeyPacket {
  std::int64_t pts = 0;
  std::int64_t dts = KeyframeIndex::kNoTime;
  std::int64_t pos = -1;
};

// Keyframe number `i` (0-based) of an index.
KeyPacket key_packet(const KeyframeIndex& index, std::size_t i);

class PacketFeed {
 public:
  PacketFeed() = default;
  PacketFeed(AVFormatContext* format, AVCodecContext* codec, int stream_index);

  // The next decoded picture, or null at the end of the stream. A packet the
  // codec rejects as broken, or a picture it fails to finish, is counted and
  // skipped; only failures that are not about the data end the call.
  vantrel_common::Result<ffmpeg::FramePtr, DecodeError> receive();

  // Sends one more packet of the stream (a held-back one first); at the end of
  // the input sends the flush and marks the end.
  vantrel_common::Result<void, DecodeError> feed();

  // Positions the demuxer so that the next packet sent is `key`'s: the
  // container is sought by what it is searched by (decoding time for transport
  // streams, presentation time for MP4 and Matroska), packets before the key
  // are read past without decoding, and a seek that lands after it is redone
  // by byte offset, or from `first` when the container has no byte seek. The
  // codec is flushed.
  vantrel_common::Result<void, DecodeError> seek_to_key(const KeyPacket& key, const KeyPacket& first);

  // Reads `format` from now on, a fresh opening of the same file, in place of
  // the one it was made with (which may then be closed): packets before `key`
  // are read past, so that the next packet sent is its. For packets a
  // demuxer's seek would drop (those without a time, which it cannot tell are
  // not before its target). The codec is flushed; the damage counted is kept.
  vantrel_common::Result<void, DecodeError> read_from_start_to_key(AVFormatContext* format, const KeyPacket& key);

  // Forget the codec's state and any held packet (after a seek made elsewhere).
  void restart();
  // Feeds `codec` from now on, in place of the one it was made with (which
  // may then be closed); the damage counted so far is kept.
  void use_codec(AVCodecContext* codec) noexcept {
    codec_ = codec;
    held_.reset();
    end_of_input_ = false;
  }

  // Pictures shown before `pts` that no other picture is decoded from are
  // not decoded at all (a seek decodes on from the keyframe to its target and
  // throws those pictures away). Nothing: every picture is decoded.
  // Where the packet alone shows that the codec would pass over all of it
  // (H.264, progressive), it is not sent at all: with frame threads every
  // packet sent holds one of the codec's threads until its turn comes, so a
  // skipped picture would leave a thread idle that a reference picture on
  // the way to the target could use.
  void skip_unreferenced_before(std::optional<std::int64_t> pts) noexcept { skip_before_ = pts; }

  bool end_of_input() const noexcept { return end_of_input_; }
  bool has_held_packet() const noexcept { return static_cast<bool>(held_); }
  // Packets and pictures lost to damage since the feed was made.
  std::uint64_t damaged() const noexcept { return damaged_; }
  // Packets passed over without being sent to the codec since the feed was made.
  std::uint64_t withheld() const noexcept { return withheld_; }
  // Counts a packet found damaged by the caller (one the codec took silently).
  void count_damaged() noexcept { ++damaged_; }

 private:
  enum class Landing { AtKey, Late, End };
  vantrel_common::Result<Landing, DecodeError> scan_to(const KeyPacket& key);
  // Sends `pkt`: true when the codec took it or holds it back (or it was
  // withheld, see skip_unreferenced_before), false when it was rejected as
  // damaged (counted).
  vantrel_common::Result<bool, DecodeError> send(ffmpeg::PacketPtr pkt);
  vantrel_common::Result<void, DecodeError> send_flush();

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  int stream_ = -1;
  ffmpeg::PacketPtr held_;  // refused with EAGAIN, or the key packet after a seek
  bool end_of_input_ = false;
  std::uint64_t damaged_ = 0;
  std::uint64_t withheld_ = 0;
  std::optional<std::int64_t> skip_before_;
  // How the stream's packets hold H.264 NAL units (see h264_nal_length_size);
  // -1: packets are never withheld from the codec.
  int nal_length_size_ = -1;
};

}  // namespace vantrel_decoder::video::detail
