/*
 * Builds a table from timestamp to byte offset by reading an MP3 file's packets once, without
 * decoding. The result is sorted by timestamp, holds each timestamp once and is not empty, which
 * lets a seek binary-search it and jump to a byte position.
 */
#include "vantrel_decoder/audio/mp3_index.hpp"

#include <algorithm>

#include "audio_open.hpp"
#include "vantrel_common/log.hpp"

namespace vantrel_decoder::audio::mp3_index {

using vantrel_common::Err;

vantrel_common::Result<std::vector<Mp3IndexEntry>, DecodeError> build_mp3_index(const std::filesystem::path& path) {
  auto opened = detail::open_audio_stream(path);
  if (!opened) return Err{std::move(opened).error()};
  detail::OpenAudio a = std::move(opened).value();
  if (a.codec_id != AV_CODEC_ID_MP3) return Err{DecodeError::unsupported("stream is not MP3")};

  std::vector<Mp3IndexEntry> entries;
  auto packet = ffmpeg::make_packet();
  // Running timestamp for packets that carry none: after one at 1000 lasting 26 ticks, the next is
  // taken to be at 1026.
  int64_t cur = 0;
  for (;;) {
    const int rc = ffmpeg::read_packet(a.demuxer.get(), packet.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) {
      if (ffmpeg::read_error_ends_input(rc)) break;  // what was read before the damage still seeks
      return Err{DecodeError::demux(rc)};
    }
    if (packet->stream_index == a.stream_index) {
      if (packet->pts != AV_NOPTS_VALUE) cur = packet->pts;
      // A packet without a byte position cannot be a seek target, but its duration still advances
      // the clock.
      if (packet->pos >= 0) entries.push_back({cur, packet->pos});
      cur += std::max<int64_t>(packet->duration, 0);
    }
    av_packet_unref(packet.get());
  }
  // Stable, so that of several packets with one timestamp the first one read survives the unique
  // below.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Mp3IndexEntry& x, const Mp3IndexEntry& y) { return x.pts < y.pts; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Mp3IndexEntry& x, const Mp3IndexEntry& y) { return x.pts == y.pts; }),
                entries.end());
  if (entries.empty()) return Err{DecodeError::unsupported("no byte-positioned MP3 frames found")};
  VLOG_DEBUG("vantrel_decoder::audio::mp3_index", "built mp3 seek index", {"frames", entries.size()});
  return entries;
}

}  // namespace vantrel_decoder::audio::mp3_index
