#include "vantrel_decoder/video/keyframe_indexer.hpp"

#include <algorithm>
#include <limits>

#include "vantrel_common/log.hpp"
#include "vantrel_decoder/ffmpeg.hpp"

namespace vantrel_decoder::video {

using vantrel_common::Err;

namespace {
constexpr const char* kTarget = "vantrel_decoder::video::keyframe_indexer";

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return r;
}
}  // namespace

std::int64_t KeyframeIndex::to_stream_ticks(std::int64_t value, std::int32_t rate_num,
                                            std::int32_t rate_den) const {
  if (rate_num <= 0 || rate_den <= 0 || tb_num <= 0 || tb_den <= 0) return start_ticks;
  const __int128 num = static_cast<__int128>(value) * rate_den * tb_den;
  const __int128 den = static_cast<__int128>(rate_num) * tb_num;
  const __int128 q = num / den;  // truncates toward zero
  std::int64_t ticks;
  if (q > std::numeric_limits<std::int64_t>::max()) {
    ticks = std::numeric_limits<std::int64_t>::max();
  } else if (q < std::numeric_limits<std::int64_t>::min()) {
    ticks = std::numeric_limits<std::int64_t>::min();
  } else {
    ticks = static_cast<std::int64_t>(q);
  }
  return saturating_add(ticks, start_ticks);
}

std::vector<std::int64_t> normalise_keyframes(std::vector<std::int64_t> timestamps) {
  std::sort(timestamps.begin(), timestamps.end());
  timestamps.erase(std::unique(timestamps.begin(), timestamps.end()), timestamps.end());
  return timestamps;
}

vantrel_common::Result<KeyframeIndex, DecodeError> build_keyframe_index(const std::string& path) {
  auto opened = ffmpeg::open_input(path);
  if (!opened) return Err{opened.error()};
  AVFormatContext* fmt = opened->get();
  const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return Err{DecodeError::unsupported("no video stream found")};
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
  }

  std::vector<std::int64_t> stamps;
  std::uint64_t dts_fallbacks = 0;
  ffmpeg::PacketPtr pkt = ffmpeg::make_packet();
  for (;;) {
    const int rc = av_read_frame(fmt, pkt.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) return Err{DecodeError::demux(rc)};
    if (pkt->stream_index == stream && (pkt->flags & AV_PKT_FLAG_KEY)) {
      if (pkt->pts != AV_NOPTS_VALUE) {
        stamps.push_back(pkt->pts);
      } else if (pkt->dts != AV_NOPTS_VALUE) {
        stamps.push_back(pkt->dts);
        ++dts_fallbacks;
      }
    }
    av_packet_unref(pkt.get());
  }

  KeyframeIndex index;
  index.keyframes = normalise_keyframes(std::move(stamps));
  if (index.keyframes.empty()) return Err{DecodeError::unsupported("no keyframes found in stream")};
  const AVStream* st = fmt->streams[stream];
  index.tb_num = st->time_base.num;
  index.tb_den = st->time_base.den;
  index.start_ticks = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  if (dts_fallbacks != 0) {
    VLOG_WARN(kTarget, "some keyframes lacked PTS; fell back to DTS", {"dts_fallbacks", dts_fallbacks});
  }
  VLOG_DEBUG(kTarget, "built keyframe index", {"count", index.keyframes.size()}, {"tb_num", index.tb_num},
             {"tb_den", index.tb_den});
  return index;
}

}  // namespace vantrel_decoder::video
