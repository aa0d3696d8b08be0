#include "vantrel_decoder/video/keyframe_indexer.hpp"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <numeric>

#include "vantrel_common/files.hpp"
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

namespace {
std::int64_t saturating_floor(long double ticks) {
  constexpr auto kMax = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
  constexpr auto kMin = static_cast<long double>(std::numeric_limits<std::int64_t>::min());
  if (!(ticks < kMax)) return std::numeric_limits<std::int64_t>::max();
  if (!(ticks > kMin)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::floor(ticks));
}
}  // namespace

std::int64_t KeyframeIndex::picture_ticks(std::int64_t value, std::int32_t rate_num, std::int32_t rate_den) const {
  const std::int64_t exact = to_stream_ticks(value, rate_num, rate_den);
  if (picture_pts.empty()) return picture_on_screen(exact);
  const std::int64_t chosen = picture_ticks_at(static_cast<long double>(value), rate_num, rate_den);
  // Where no picture is, the time itself as to_stream_ticks gives it.
  return chosen <= picture_pts.back() ? chosen : exact;
}

std::int64_t KeyframeIndex::picture_ticks_at(long double value, std::int32_t rate_num, std::int32_t rate_den) const {
  if (rate_num <= 0 || rate_den <= 0 || tb_num <= 0 || tb_den <= 0) return picture_on_screen(start_ticks);
  const long double seconds = value * rate_den / rate_num;
  if (picture_pts.empty()) {
    // Without times to choose from, the decoder finds the first picture at
    // or after the time itself.
    return picture_on_screen(saturating_floor(seconds * tb_den / tb_num + static_cast<long double>(start_ticks)));
  }
  // Half a millisecond later, so that a picture a container rounded up to its
  // millisecond still counts as due at the time it stands for.
  return picture_on_screen(
      saturating_floor((seconds + 0.0005L) * tb_den / tb_num + static_cast<long double>(start_ticks)));
}

std::int64_t KeyframeIndex::picture_nearest(long double value, std::int32_t rate_num, std::int32_t rate_den) const {
  const std::int64_t on = picture_ticks_at(value, rate_num, rate_den);
  if (picture_pts.empty() || rate_num <= 0 || rate_den <= 0 || tb_num <= 0 || tb_den <= 0) return on;
  const auto next = std::upper_bound(picture_pts.begin(), picture_pts.end(), on);
  if (next == picture_pts.end() || on > picture_pts.back()) return on;
  const long double at =
      value * rate_den / rate_num * tb_den / tb_num + static_cast<long double>(start_ticks);
  if (at <= static_cast<long double>(on)) return on;
  // A hundredth of a tick counts as a tie: the long double sums are not exact.
  const long double to_next = static_cast<long double>(*next) - at, to_on = at - static_cast<long double>(on);
  return to_next <= to_on + 0.01L ? *next : on;
}

std::int64_t KeyframeIndex::picture_on_screen(std::int64_t ticks) const {
  if (picture_pts.empty()) {
    if (last_picture_ticks == kNoTime || sound_end_ticks == kNoTime) return ticks;
    return ticks > last_picture_ticks && ticks < sound_end_ticks ? last_picture_ticks : ticks;
  }
  const std::int64_t last = picture_pts.back();
  if (ticks > last) {
    // The last picture stays while it lasts and while the sound plays on.
    const std::int64_t until = std::max(end_ticks, sound_end_ticks);
    return until != kNoTime && ticks < until ? last : ticks;
  }
  const auto after = std::upper_bound(picture_pts.begin(), picture_pts.end(), ticks);
  return after == picture_pts.begin() ? picture_pts.front() : *(after - 1);
}

std::vector<std::int64_t> normalise_keyframes(std::vector<std::int64_t> timestamps) {
  std::sort(timestamps.begin(), timestamps.end());
  timestamps.erase(std::unique(timestamps.begin(), timestamps.end()), timestamps.end());
  return timestamps;
}

vantrel_common::Result<KeyframeIndex, DecodeError> build_keyframe_index(const std::string& path) {
  std::error_code size_ec;
  const auto before = vantrel_common::files::status(path, size_ec);
  auto opened = ffmpeg::open_input(path);
  if (!opened) return Err{opened.error()};
  AVFormatContext* fmt = opened->get();
  const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return Err{DecodeError::unsupported("no video stream found")};
  // The sound's packets are read as well (not decoded), for where the sound ends.
  const auto is_sound = [fmt](int i) { return fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO; };
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (static_cast<int>(i) != stream && !is_sound(static_cast<int>(i))) fmt->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVRational video_tb = fmt->streams[stream]->time_base;
  const std::int64_t size_limit = before ? static_cast<std::int64_t>(before->size) : -1;

  struct Key {
    std::int64_t pts, dts, pos;
  };
  std::vector<Key> keys;
  std::vector<std::int64_t> times;
  std::uint64_t dts_fallbacks = 0;
  std::uint64_t packets = 0;
  std::int64_t end = KeyframeIndex::kNoTime;
  std::int64_t last_picture = KeyframeIndex::kNoTime;
  std::int64_t sound_end = KeyframeIndex::kNoTime;
  // Video packets read before the first one with a time, and carrying none.
  struct Untimed {
    bool key;
    std::int64_t pos;
  };
  std::vector<Untimed> untimed;
  bool timed_seen = false;
  bool cut_short = false;
  ffmpeg::PacketPtr pkt = ffmpeg::make_packet();
  for (;;) {
    const int rc = ffmpeg::read_packet(fmt, pkt.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) {
      if (!ffmpeg::read_error_ends_input(rc)) return Err{DecodeError::demux(rc)};
      cut_short = true;
      break;
    }
    // Bytes appended after the pass began belong to a later pass.
    if (size_limit >= 0 && pkt->pos >= size_limit) {
      av_packet_unref(pkt.get());
      break;
    }
    if (pkt->stream_index == stream) {
      ++packets;
      const std::int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      if (t != AV_NOPTS_VALUE) {
        end = std::max(end, t + std::max<std::int64_t>(pkt->duration, 0));
        last_picture = std::max(last_picture, t);
        times.push_back(t);
        timed_seen = true;
      } else if (!timed_seen) {
        untimed.push_back({(pkt->flags & AV_PKT_FLAG_KEY) != 0, pkt->pos});
      }
      if (pkt->flags & AV_PKT_FLAG_KEY) {
        if (pkt->pts != AV_NOPTS_VALUE) {
          keys.push_back({pkt->pts, pkt->dts, pkt->pos});
        } else if (pkt->dts != AV_NOPTS_VALUE) {
          keys.push_back({pkt->dts, pkt->dts, pkt->pos});
          ++dts_fallbacks;
        }
      }
    } else if (is_sound(pkt->stream_index)) {
      const std::int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      if (t != AV_NOPTS_VALUE) {
        const std::int64_t sound_ticks = saturating_add(t, std::max<std::int64_t>(pkt->duration, 0));
        sound_end = std::max(sound_end, av_rescale_q(sound_ticks, fmt->streams[pkt->stream_index]->time_base, video_tb));
      }
    }
    av_packet_unref(pkt.get());
  }

  // Pictures without times at the start are the file's first pictures, in the
  // order they are decoded: one frame apart, the last a frame before the
  // earliest timed picture. Left out, the first timed keyframe's picture would
  // stand for all of them and the media would lose their length.
  std::vector<std::int64_t> lead;
  if (!untimed.empty() && !times.empty()) {
    const AVStream* vs = fmt->streams[stream];
    AVRational rate = vs->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = vs->r_frame_rate;
    const std::int64_t first_timed = *std::min_element(times.begin(), times.end());
    const std::int64_t n = static_cast<std::int64_t>(untimed.size());
    if (rate.num > 0 && rate.den > 0 && video_tb.num > 0 && video_tb.den > 0) {
      lead.reserve(untimed.size());
      for (std::int64_t k = 0; k < n; ++k) {
        lead.push_back(first_timed - av_rescale_q(n - k, AVRational{rate.den, rate.num}, video_tb));
      }
      // A rate so fine against the time base that two pictures would share a
      // tick leaves the pictures untimed as before.
      for (std::size_t i = 1; i < lead.size(); ++i) {
        if (lead[i] <= lead[i - 1]) {
          lead.clear();
          break;
        }
      }
    }
    for (std::size_t k = 0; k < lead.size(); ++k) {
      if (untimed[k].key) keys.push_back({lead[k], AV_NOPTS_VALUE, untimed[k].pos});
      times.push_back(lead[k]);
    }
    if (!lead.empty()) {
      VLOG_WARN(kTarget, "pictures at the start carry no times; placed one frame apart in decoding order",
                {"path", path}, {"count", lead.size()});
    }
  }

  // Sorted by presentation time; of two keys at one time the first in the file.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.pts < b.pts; });
  keys.erase(std::unique(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.pts == b.pts; }),
             keys.end());
  KeyframeIndex index;
  if (keys.empty()) return Err{DecodeError::unsupported("no keyframes found in stream")};
  index.keyframes.reserve(keys.size());
  index.key_dts.reserve(keys.size());
  index.key_pos.reserve(keys.size());
  for (const Key& k : keys) {
    index.keyframes.push_back(k.pts);
    index.key_dts.push_back(k.dts == AV_NOPTS_VALUE ? KeyframeIndex::kNoTime : k.dts);
    index.key_pos.push_back(k.pos);
  }
  const AVStream* st = fmt->streams[stream];
  index.tb_num = st->time_base.num;
  index.tb_den = st->time_base.den;
  index.start_ticks = ffmpeg::media_origin(fmt, st->time_base);
  // The untimed pictures come first: the media starts with them.
  if (!lead.empty()) index.start_ticks = std::min(index.start_ticks, lead.front());
  // Pictures before the first keyframe (the leading pictures of a group cut
  // off at the file's start) cannot be decoded after a seek; the keyframe's
  // picture stands for them.
  times.erase(std::remove_if(times.begin(), times.end(), [&](std::int64_t t) { return t < keys.front().pts; }),
              times.end());
  index.picture_pts = normalise_keyframes(std::move(times));
  if (const auto& pts = index.picture_pts; pts.size() >= 3) {
    const double mean = static_cast<double>(pts.back() - pts.front()) / static_cast<double>(pts.size() - 1);
    const double slack = std::max(1.0, 0.01 * mean);
    for (std::size_t i = 1; i < pts.size() && index.steady_rate; ++i) {
      index.steady_rate = std::abs(static_cast<double>(pts[i] - pts[i - 1]) - mean) <= slack;
    }
  }
  index.end_ticks = end;
  index.packets = packets;
  index.last_picture_ticks = last_picture;
  index.sound_end_ticks = sound_end;
  index.untimed_lead = std::move(lead);
  if (dts_fallbacks != 0) {
    VLOG_WARN(kTarget, "some keyframes lacked PTS; fell back to DTS", {"dts_fallbacks", dts_fallbacks});
  }
  if (cut_short) VLOG_WARN(kTarget, "damaged data ends the readable part of the file", {"path", path});
  VLOG_DEBUG(kTarget, "built keyframe index", {"count", index.keyframes.size()}, {"tb_num", index.tb_num},
             {"tb_den", index.tb_den});
  return index;
}

namespace {

// One cached index per file; `building` serialises the pass for that file.
struct CachedIndex {
  std::mutex building;
  std::shared_ptr<const KeyframeIndex> index;
  std::int64_t size = -1;
  std::int64_t mtime_ns = 0;
};

struct IndexCache {
  std::mutex mutex;
  // Most recently used first; a handful of files covers a timeline's sources.
  std::list<std::pair<std::string, std::shared_ptr<CachedIndex>>> entries;
  static constexpr std::size_t kCapacity = 64;
};

IndexCache& index_cache() {
  static IndexCache cache;
  return cache;
}

}  // namespace

vantrel_common::Result<std::shared_ptr<const KeyframeIndex>, DecodeError> shared_keyframe_index(
    const std::string& path) {
  std::error_code ec;
  const auto info = vantrel_common::files::status(path, ec);
  if (!info) return Err{DecodeError::open(AVERROR(ec.value()))};
  const std::int64_t size = static_cast<std::int64_t>(info->size);
  const std::int64_t mtime_ns = info->mtime_sec * 1000000000 + info->mtime_nsec;

  std::shared_ptr<CachedIndex> entry;
  {
    IndexCache& cache = index_cache();
    std::lock_guard lock(cache.mutex);
    auto it = std::find_if(cache.entries.begin(), cache.entries.end(),
                           [&](const auto& e) { return e.first == path; });
    if (it != cache.entries.end()) {
      cache.entries.splice(cache.entries.begin(), cache.entries, it);
    } else {
      cache.entries.emplace_front(path, std::make_shared<CachedIndex>());
      if (cache.entries.size() > IndexCache::kCapacity) cache.entries.pop_back();
    }
    entry = cache.entries.front().second;
  }

  std::lock_guard building(entry->building);
  if (entry->index && entry->size == size && entry->mtime_ns == mtime_ns) return entry->index;
  auto built = build_keyframe_index(path);
  if (!built) return Err{built.error()};
  entry->index = std::make_shared<const KeyframeIndex>(std::move(*built));
  entry->size = size;
  entry->mtime_ns = mtime_ns;
  return entry->index;
}

}  // namespace vantrel_decoder::video
