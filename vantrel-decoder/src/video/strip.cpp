#include "vantrel_decoder/video/strip.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "index_seek.hpp"
#include "vantrel_common/log.hpp"

namespace vantrel_decoder::video {

using vantrel_common::Err;
using vantrel_common::Result;

namespace {

constexpr const char* kTarget = "vantrel_decoder::video::strip";
constexpr int kMaxPicturesPerTime = 120;
constexpr double kMaxDecodeAhead = 3.0;

// IEEE total order as a signed integer key.
std::int64_t total_order_key(double v) {
  auto bits = std::bit_cast<std::int64_t>(v);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

std::int64_t saturating_micros(double seconds) {
  const double us = seconds * 1000000.0;
  if (std::isnan(us)) return 0;
  if (us >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (us <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(us);
}

std::int64_t timestamp_of(const AVFrame* f) {
  return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

}  // namespace

Result<void, DecodeError> extract_strip(const std::string& path, const std::vector<double>& times,
                                        std::uint32_t box_width, std::uint32_t box_height,
                                        const StripCallback& deliver) {
  ffmpeg::ensure_initialised();
  if (box_width == 0 || box_height == 0) return Err{DecodeError::unsupported("zero strip dimensions")};
  if (times.empty()) return {};
  // Decoded on the video decoder's threads, so that a damaged file's tiles
  // show the pictures the decoder recovers from it.
  auto src = detail::open_picture_source(path, "no video stream found", detail::PictureThreads::AsDecoder);
  if (!src) return Err{src.error()};
  AVFormatContext* fmt = src->format.get();
  AVCodecContext* codec = src->codec.get();
  // Copied: a seek into an untimed start opens the file again (see IndexSeek).
  const AVStream* stream = fmt->streams[src->stream_index];
  const AVRational time_base = stream->time_base;
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;

  const double spt = static_cast<double>(time_base.num) / std::max<double>(time_base.den, 1.0);
  const double duration = static_cast<double>(std::max<std::int64_t>(fmt->duration == AV_NOPTS_VALUE ? 0 : fmt->duration, 0)) / 1000000.0;
  const double latest = duration > 0 ? std::max(duration - 0.05, 0.0) : std::numeric_limits<double>::max();
  // Strip times count from the media's start (later than 0 in camera files), as clips do.
  // The pictures of an untimed start take the index's times, as the decoder
  // gives them, and the media starts where the index says, with them.
  detail::IndexSeek seek;
  const KeyframeIndex* index = seek.index(path);
  const std::int64_t start_ticks = index ? index->start_ticks : ffmpeg::media_origin(fmt, time_base);
  const double start = static_cast<double>(start_ticks) * spt;
  auto time_of = [&](const AVFrame* f) { return static_cast<double>(timestamp_of(f)) * spt - start; };
  // The picture spacing the stream announces; pictures further apart than one
  // and a half of it have pictures missing between them (damage).
  const double spacing = rate.num > 0 && rate.den > 0 ? static_cast<double>(rate.den) / rate.num : 0.0;
  // Where pictures are missing around a target, the tile takes the nearer of
  // the decodable pictures on either side; next to each other, the later one.
  auto nearer_before = [&](const AVFrame* before, const AVFrame* after, double target) {
    if (!before || spacing <= 0 || timestamp_of(before) == AV_NOPTS_VALUE || timestamp_of(after) == AV_NOPTS_VALUE) {
      return false;
    }
    const double b = time_of(before), a = time_of(after);
    return b < target && a >= target && a - b > 1.5 * spacing && target - b < a - target;
  };

  // Otherwise a tile shows the picture on screen at its time, as the preview
  // does: the last one not after it (half a millisecond later counting, for
  // containers that round to the millisecond).
  auto on_screen_before = [&](const AVFrame* before, const AVFrame* after, double target) {
    if (!before || timestamp_of(before) == AV_NOPTS_VALUE || timestamp_of(after) == AV_NOPTS_VALUE) return false;
    const double b = time_of(before), a = time_of(after);
    const bool gap = spacing > 0 && a - b > 1.5 * spacing;
    return !gap && b <= target + 0.0005 && a > target + 0.0005;
  };

  std::vector<std::pair<double, std::size_t>> order;
  order.reserve(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) order.emplace_back(times[i], i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return total_order_key(a.first) < total_order_key(b.first);
  });

  detail::PacketFeed feed(fmt, codec, src->stream_index);
  ffmpeg::FramePtr current;
  bool have_last = false, any_decoded = false;
  for (const auto& [time, index] : order) {
    const double target = std::min(latest, std::max(0.0, time));
    const bool keep_position = have_last && current && timestamp_of(current.get()) != AV_NOPTS_VALUE &&
                               time_of(current.get()) <= target &&
                               target - time_of(current.get()) <= kMaxDecodeAhead;
    bool current_counts = false;
    if (!keep_position) {
      const std::int64_t target_ticks =
          start_ticks + av_rescale_q(saturating_micros(target), AVRational{1, 1000000}, time_base);
      // Through the keyframe index in every container, as the decoder seeks:
      // the MP4 reader's own search goes by decoding time, and with B-frames
      // the keyframe after a gap in the pictures is decoded before a time
      // inside the gap, so the tile would get the picture after the gap
      // however much nearer the one before it lies.
      const bool sought = seek.seek(src->format, src->stream_index, feed, path, target_ticks);
      fmt = src->format.get();  // a new opening where the keyframe lies in an untimed start
      if (!sought) {
        const std::int64_t us = saturating_micros(target + start);
        if (avformat_seek_file(fmt, -1, std::numeric_limits<std::int64_t>::min(), us, us, 0) < 0) {
          VLOG_DEBUG(kTarget, "strip seek failed; decoding from current position", {"path", path},
                     {"target_us", us});
        }
        feed.restart();
      }
    } else {
      current_counts = true;
    }

    auto acceptable = [&](const AVFrame* f, int received) {
      return timestamp_of(f) == AV_NOPTS_VALUE || time_of(f) >= target || received >= kMaxPicturesPerTime;
    };
    bool accepted = current_counts && acceptable(current.get(), 0);
    int received = 0;
    bool ended = false;
    ffmpeg::FramePtr before;  // the last picture decoded short of the target
    while (!accepted) {
      auto next = feed.receive();
      if (!next) return Err{next.error()};
      if (!*next) {
        ended = true;
        break;
      }
      seek.time(next->get());
      if (current_counts && current) before = std::move(current);
      current = std::move(*next);
      any_decoded = true;
      current_counts = true;
      ++received;
      accepted = acceptable(current.get(), received);
    }
    if (ended && current_counts && current) accepted = true;

    if (accepted) {
      const AVFrame* shown = nearer_before(before.get(), current.get(), target) ||
                                     (time <= latest && on_screen_before(before.get(), current.get(), target))
                                 ? before.get()
                                 : current.get();
      auto image = scale_to_rgba_fit(shown, box_width, box_height, src->geometry);
      if (!image) return Err{image.error()};
      deliver(index, std::move(*image));
      have_last = true;
    } else if (any_decoded && current) {
      VLOG_DEBUG(kTarget, "strip target reuses last decodable frame", {"path", path}, {"target", target});
      auto image = scale_to_rgba_fit(current.get(), box_width, box_height, src->geometry);
      if (!image) return Err{image.error()};
      deliver(index, std::move(*image));
      have_last = false;
    } else {
      VLOG_DEBUG(kTarget, "strip target produced no frame", {"path", path}, {"target", target});
      have_last = false;
      any_decoded = false;
    }
  }
  return {};
}

}  // namespace vantrel_decoder::video
