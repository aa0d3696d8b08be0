/*
 * Opens a media file's video stream, decodes one picture and turns it into a packed RGBA image
 * that fits a given box, for posters and for still images. A picture source owns the container and
 * the decoder, a packet feed pulls pictures through both, and the scaler at the end handles
 * colours, size and rotation. Posters seek first, through the keyframe index where the container's
 * own search would miss, and fall back to a pass from the start when nothing decodes at the chosen
 * place. An index seek can replace the container opening, so raw pointers to it must be fetched
 * again afterwards. It also leaves a count behind that gives times to the untimed pictures decoded
 * next.
 */
#include "vantrel_decoder/video/thumbnail.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "index_seek.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_decoder/video/colours.hpp"
#include "vantrel_decoder/video/hwaccel.hpp"

namespace vantrel_decoder::video {

using vantrel_common::Err;
using vantrel_common::Result;

namespace {

constexpr const char* kTarget = "vantrel_decoder::video::thumbnail";

// Gives a side of at least 1 pixel, so a very thin picture never scales away: 0.4 rounds to 0 and
// comes back as 1, while 2.5 gives 3.
std::uint32_t round_side(double v) {
  const double r = std::round(v);  // halves away from zero
  // Written as a negation so that NaN, which fails every comparison, lands here too.
  if (!(r > 0)) return 1;
  // Casting a double beyond the 32-bit range is undefined, so the clamp has to come before the
  // cast.
  if (r >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(r), 1);
}

}  // namespace

namespace detail {

// The result owns both the container and the decoder, and an early return releases whatever was
// opened so far. The caller chooses the message for a file without a usable video stream.
Result<OpenedPictureSource, DecodeError> open_picture_source(const std::string& path, const char* no_stream_message,
                                                             PictureThreads threads) {
  auto opened = ffmpeg::open_input(path);
  if (!opened) return Err{opened.error()};
  OpenedPictureSource src;
  src.format = std::move(*opened);
  AVFormatContext* fmt = src.format.get();
  src.stream_index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (src.stream_index < 0) return Err{DecodeError::unsupported(no_stream_message)};
  AVStream* stream = fmt->streams[src.stream_index];
  // Packets of the other streams are dropped in the demuxer, so audio and the rest cost no reading
  // effort later. IndexSeek::seek must repeat this on a new opening, which starts without these
  // marks.
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (static_cast<int>(i) != src.stream_index) fmt->streams[i]->discard = AVDISCARD_ALL;
  }
  src.codec.reset(avcodec_alloc_context3(nullptr));
  if (!src.codec) return Err{DecodeError::open(AVERROR(ENOMEM))};
  if (int rc = avcodec_parameters_to_context(src.codec.get(), stream->codecpar); rc < 0) {
    return Err{DecodeError::open(rc)};
  }
  // The codec parameters carry no time base, so the decoder is told separately what unit the
  // packet timestamps are in.
  src.codec->pkt_timebase = stream->time_base;
  ThreadSetting setting;  // one thread
  if (threads == PictureThreads::AsDecoder) {
    // Sides are clamped at 0 before the cast, as a negative one would turn into a huge unsigned
    // size.
    setting = decode_thread_count(static_cast<std::uint32_t>(std::max(stream->codecpar->width, 0)),
                                  static_cast<std::uint32_t>(std::max(stream->codecpar->height, 0)));
  }
  // Thread settings take effect when the decoder is opened, so they must be set before
  // avcodec_open2.
  src.codec->thread_count = setting.count;
  src.codec->thread_type = setting.type;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) return Err{DecodeError::open(AVERROR_DECODER_NOT_FOUND)};
  if (int rc = avcodec_open2(src.codec.get(), decoder, nullptr); rc < 0) return Err{DecodeError::open(rc)};
  src.geometry = picture_geometry_of(fmt, stream, src.codec.get());
  return src;
}

// Loads the index on first use and keeps it. The path counts only until a load succeeds, so one
// IndexSeek serves one file; a failed load is not remembered and the next call tries again. The
// pointer stays owned by this object.
const KeyframeIndex* IndexSeek::index(const std::string& path) {
  if (!index_) {
    auto index = shared_keyframe_index(path);
    if (!index) return nullptr;
    index_ = std::move(*index);
  }
  return index_.get();
}

// Positions the feed on the last keyframe at or before the target. False means the caller has to
// seek by other means. `format` may have been replaced even then, since reading up to the key can
// fail after the swap, so callers take the raw pointer again whatever the result.
bool IndexSeek::seek(ffmpeg::FormatContextPtr& format, int stream_index, PacketFeed& feed, const std::string& path,
                     std::int64_t target_ticks) {
  // Cleared before any return, or a count left from an earlier seek would give its times to the
  // wrong pictures.
  untimed_next_.reset();
  if (!index(path)) return false;
  const auto& keys = index_->keyframes;
  // With keyframes at 0, 50 and 100, a target of 70 gives k = 2 and so the key at 50; a target of
  // exactly 50 gives the same one.
  std::size_t k = static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), target_ticks) - keys.begin());
  if (k == 0) k = 1;  // before the first keyframe: the first picture shows
  const KeyPacket key = key_packet(*index_, k - 1);
  const auto& lead = index_->untimed_lead;
  // An exact match means the keyframe is among the pictures without timestamps of their own, which
  // no search by time can reach, so the file is read from its start instead. With lead times 0, 40
  // and 80, a key at 40 matches, while one at 60 finds 80 and takes the ordinary seek.
  const auto at = std::lower_bound(lead.begin(), lead.end(), key.pts);
  if (at == lead.end() || *at != key.pts) return feed.seek_to_key(key, key_packet(*index_, 0)).ok();
  auto reopened = ffmpeg::open_input(path);
  if (!reopened) return false;
  AVFormatContext* fmt = reopened->get();
  if (stream_index < 0 || static_cast<unsigned>(stream_index) >= fmt->nb_streams) return false;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_index) fmt->streams[i]->discard = AVDISCARD_ALL;
  }
  // The feed reads the new opening only; the old one may go first.
  format = std::move(*reopened);
  if (!feed.read_from_start_to_key(fmt, key).ok()) return false;
  // Set last, once the feed stands at the key, so that the first picture passed to time() gets the
  // keyframe's own time.
  untimed_next_ = static_cast<std::size_t>(at - lead.begin());
  return true;
}

// Must be called once for each picture received after a seek, in order, because each untimed
// picture uses up one entry. With lead times 0, 40 and 80 and a count of 1, the next two pictures
// get 40 and 80 and a third stays untimed.
void IndexSeek::time(AVFrame* picture) {
  if (!untimed_next_ || !index_) return;
  if (picture->best_effort_timestamp != AV_NOPTS_VALUE || picture->pts != AV_NOPTS_VALUE) {
    // A picture with its own time marks the end of the untimed start; a later one without a time
    // must not take a leftover entry.
    untimed_next_.reset();
  } else if (*untimed_next_ < index_->untimed_lead.size()) {
    picture->best_effort_timestamp = index_->untimed_lead[(*untimed_next_)++];
  }
}

// Reads packets away from the container, so the caller has to seek before decoding or those
// pictures are lost. A stream with no packet at all counts as timed.
bool first_packet_untimed(AVFormatContext* format, int stream_index) {
  ffmpeg::PacketPtr pkt = ffmpeg::make_packet();
  if (!pkt) return false;
  while (av_read_frame(format, pkt.get()) >= 0) {
    const bool ours = pkt->stream_index == stream_index;
    const bool untimed = pkt->pts == AV_NOPTS_VALUE && pkt->dts == AV_NOPTS_VALUE;
    // The packet is reused by the next read, so its data is released here, after both flags have
    // been taken from it.
    av_packet_unref(pkt.get());
    if (ours) return untimed;
  }
  return false;
}

}  // namespace detail

// The size is worked out upright, the scaling done as stored, and the turning left to the end, on
// the smaller picture. If the displayed size is 1080x1920 with a 90 degree turn and the box is
// 320x320, s is 1/6, the upright size 180x320 and the scaler's target 320x180. The caller keeps
// ownership of `picture`.
Result<RgbaImage, DecodeError> scale_to_rgba_fit(const AVFrame* picture, std::uint32_t box_width,
                                                 std::uint32_t box_height, const DisplayGeometry& geometry) {
  if (picture->width <= 0 || picture->height <= 0) return Err{DecodeError::unsupported("zero video dimensions")};
  const auto [dw, dh] = displayed_size(static_cast<std::uint32_t>(picture->width),
                                       static_cast<std::uint32_t>(picture->height), geometry);
  double s = std::min(static_cast<double>(box_width) / dw, static_cast<double>(box_height) / dh);
  // Pictures smaller than the box are not enlarged.
  s = std::min(s, 1.0);
  const std::uint32_t ow = round_side(dw * s), oh = round_side(dh * s);
  const bool turned = geometry.rotation_cw == 90 || geometry.rotation_cw == 270;
  const std::uint32_t tw = turned ? oh : ow, th = turned ? ow : oh;
  // Bounds the packed image to 1 GiB (16384 x 16384 x 4 bytes) and keeps the casts to int below in
  // range.
  if (tw > 16384 || th > 16384) return Err{DecodeError::unsupported("picture too large")};

  // Read with the colours the picture's tags give, as the preview reads it.
  const PictureColours colours = colours_of(picture, AV_CODEC_ID_NONE);
  // Declared out here because `picture` is pointed at this frame, which must live until sws_scale
  // has run.
  ffmpeg::FramePtr mapped;
  if (colours.needs_mapping()) {
    auto sdr = map_to_sdr(picture, colours);
    if (!sdr) return Err{sdr.error()};
    mapped = std::move(*sdr);
    picture = mapped.get();
  }
  ffmpeg::SwsContextPtr sws(sws_getContext(picture->width, picture->height,
                                           static_cast<AVPixelFormat>(picture->format), static_cast<int>(tw),
                                           static_cast<int>(th), AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr,
                                           nullptr));
  if (!sws) return Err{DecodeError::decode(AVERROR(EINVAL))};
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
  // RGB and palette pictures have no YUV matrix to set. After mapping, the source's tags no longer
  // describe the pixels, so the mapped colours are given instead.
  if (desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))) {
    set_scaler_colours(sws.get(), colours.needs_mapping() ? kMappedColours : colours);
  }
  ffmpeg::FramePtr dst = ffmpeg::make_frame();
  dst->format = AV_PIX_FMT_RGBA;
  dst->width = static_cast<int>(tw);
  dst->height = static_cast<int>(th);
  if (int rc = av_frame_get_buffer(dst.get(), 32); rc < 0) return Err{DecodeError::decode(rc)};
  const int rows = sws_scale(sws.get(), picture->data, picture->linesize, 0, picture->height, dst->data, dst->linesize);
  // A short count is an error too, so a partly filled image is never returned.
  if (rows != static_cast<int>(th)) return Err{DecodeError::decode(rows < 0 ? rows : AVERROR(EINVAL))};

  VideoFrame packed;
  packed.format = PixelLayout::Rgba;
  packed.width = tw;
  packed.height = th;
  Plane plane;
  plane.stride = static_cast<std::uint64_t>(tw) * 4;
  plane.data.resize(plane.stride * th);
  for (std::uint32_t y = 0; y < th; ++y) {
    // Copied row by row because the frame's rows are padded for alignment: at 100 pixels a row
    // holds 400 bytes, but linesize may be 416.
    std::memcpy(plane.data.data() + y * plane.stride, dst->data[0] + static_cast<std::ptrdiff_t>(y) * dst->linesize[0],
                plane.stride);
  }
  packed.planes.push_back(std::move(plane));
  if (!geometry.upright_as_stored()) packed = rotate_frame(packed, geometry.rotation_cw, geometry.mirrored);
  RgbaImage out;
  out.width = packed.width;
  out.height = packed.height;
  out.pixels = std::move(packed.planes[0].data);
  return out;
}

// Reads from wherever the container stands, without seeking, and treats a stream that ends without
// a picture as an error.
Result<ffmpeg::FramePtr, DecodeError> decode_first_frame(AVFormatContext* format, AVCodecContext* codec,
                                                          int stream_index) {
  detail::PacketFeed feed(format, codec, stream_index);
  auto picture = feed.receive();
  if (!picture) return Err{picture.error()};
  if (!*picture) return Err{DecodeError::unsupported("no decodable video frames")};
  return std::move(*picture);
}

namespace {

// Can still give AV_NOPTS_VALUE, the lowest 64-bit value, so callers test for it before comparing
// or subtracting.
std::int64_t timestamp_of(const AVFrame* f) {
  return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

// Decodes from the start of the stream up to the first picture at or after
// `target_ticks` and gives the nearer of it and the last one before (the
// later one when both lie as near); the last picture when the stream ends
// first, null when none decodes. `start_us` is the file's first time.
Result<ffmpeg::FramePtr, DecodeError> nearest_picture(detail::PacketFeed& feed, AVFormatContext* fmt,
                                                      std::int64_t start_us, std::int64_t target_ticks) {
  // A failed seek gives null and not an error, which extract_poster passes on as "no picture".
  if (avformat_seek_file(fmt, -1, std::numeric_limits<std::int64_t>::min(), start_us, start_us, 0) < 0) {
    return ffmpeg::FramePtr();
  }
  feed.restart();
  ffmpeg::FramePtr before;
  for (;;) {
    auto next = feed.receive();
    if (!next) return Err{next.error()};
    if (!*next) return before;
    const std::int64_t at = timestamp_of(next->get());
    // An untimed picture cannot be measured against the target, so it serves only as the fallback
    // if the stream ends next.
    if (at == AV_NOPTS_VALUE) {
      before = std::move(*next);
      continue;
    }
    if (at >= target_ticks) {
      // For a target of 100, pictures at 90 and 120 give the one at 90 (10 against 20); at 80 and
      // 120 the distances are equal and 120 is taken.
      if (before && timestamp_of(before.get()) != AV_NOPTS_VALUE &&
          target_ticks - timestamp_of(before.get()) < at - target_ticks) {
        return before;
      }
      return std::move(*next);
    }
    before = std::move(*next);
  }
}

}  // namespace

namespace detail {

// Keeps two kinds of failure apart: an error when something breaks, and an empty optional when the
// file opens but no picture decodes. extract_thumbnail tries again only on the second.
Result<std::optional<RgbaImage>, DecodeError> extract_poster(const std::string& path, std::uint32_t box_width,
                                                             std::uint32_t box_height, PictureThreads threads) {
  ffmpeg::ensure_initialised();
  if (box_width == 0 || box_height == 0) return Err{DecodeError::unsupported("zero thumbnail dimensions")};
  auto src = open_picture_source(path, "no video stream found", threads);
  if (!src) return Err{src.error()};
  AVFormatContext* fmt = src->format.get();
  PacketFeed feed(fmt, src->codec.get(), src->stream_index);
  const std::int64_t d = fmt->duration == AV_NOPTS_VALUE || fmt->duration < 0 ? 0 : fmt->duration;
  // A tenth of the way in, at most 3 seconds, in microseconds: a 20 second file gives 2 seconds, a
  // ten minute one 3.
  const std::int64_t t = std::min<std::int64_t>(d / 10, 3000000);
  // Times count from the file's first timestamp, which camera files put later than 0.
  const AVRational time_base = fmt->streams[src->stream_index]->time_base;
  std::int64_t start_ticks = ffmpeg::media_origin(fmt, time_base);
  // The same origin in two units: ticks for the index and for comparing pictures, microseconds for
  // avformat_seek_file, which takes them when no stream is named. Both are replaced together when
  // the index gives another start.
  std::int64_t start = ffmpeg::media_origin(fmt, AVRational{1, 1000000});
  IndexSeek seek;
  // A container searched by decoding time goes through the keyframe index,
  // and so does a file whose start is untimed (a demuxer's own search drops
  // those pictures, and the index knows their times and where the media
  // starts); any other lands on a keyframe by its own search, which spares a
  // poster the pass over the whole file that the index takes.
  const bool by_index =
      d > 9 && (ffmpeg::seeks_by_decoding_time(fmt) || first_packet_untimed(fmt, src->stream_index));
  if (by_index) {
    if (const KeyframeIndex* index = seek.index(path)) {
      start_ticks = index->start_ticks;
      start = av_rescale_q(start_ticks, time_base, AVRational{1, 1000000});
    }
  }
  const std::int64_t target_ticks = start_ticks + av_rescale_q(t, AVRational{1, 1000000}, time_base);
  // Below 10 microseconds d / 10 is 0, so short or unknown durations need no seek. The packet
  // probe above is skipped for them as well, which leaves the container at its start.
  if (d > 9) {
    if (!by_index || !seek.seek(src->format, src->stream_index, feed, path, target_ticks)) {
      fmt = src->format.get();
      const std::int64_t at = t + start;
      // The upper bound equals the target, so the search may not land after it.
      if (avformat_seek_file(fmt, -1, std::numeric_limits<std::int64_t>::min(), at, at, 0) < 0) {
        VLOG_DEBUG(kTarget, "thumbnail seek failed; decoding from start", {"path", path}, {"target_us", t});
      }
      feed.restart();
    }
    // The seek may have freed the old opening, and nearest_picture below needs the current one.
    fmt = src->format.get();
  }
  auto picture = feed.receive();
  if (picture && *picture) seek.time(picture->get());
  if (!picture) return Err{picture.error()};
  if (!*picture && d > 9) {
    // Nothing from the poster's keyframe on: a copy whose data ends before it
    // (its index, kept at the front, still lists the rest), or pictures lost
    // there. The picture that decodes nearest the poster's time shows, as a
    // strip's tile takes it.
    auto nearest = nearest_picture(feed, fmt, start, target_ticks);
    if (!nearest) return Err{nearest.error()};
    picture = std::move(nearest);
  }
  if (!*picture) return std::optional<RgbaImage>();
  auto image = scale_to_rgba_fit(picture->get(), box_width, box_height, src->geometry);
  if (!image) return Err{image.error()};
  return std::optional<RgbaImage>(std::move(*image));
}

}  // namespace detail

// Tries one decoding thread first and the decoder's own thread setting second, opening the file
// afresh for each. An error ends the search at once.
Result<RgbaImage, DecodeError> extract_thumbnail(const std::string& path, std::uint32_t box_width,
                                                 std::uint32_t box_height) {
  for (const detail::PictureThreads threads : {detail::PictureThreads::One, detail::PictureThreads::AsDecoder}) {
    auto poster = detail::extract_poster(path, box_width, box_height, threads);
    if (!poster) return Err{poster.error()};
    if (*poster) return std::move(**poster);
    VLOG_DEBUG(kTarget, "no poster picture on these threads", {"path", path},
               {"frame_threads", threads == detail::PictureThreads::AsDecoder});
  }
  return Err{DecodeError::unsupported("no decodable video frames")};
}

// Takes the first picture from the start of the file, with no seek and no second try on other
// threads.
Result<RgbaImage, DecodeError> decode_image_rgba(const std::string& path, std::uint32_t box_width,
                                                 std::uint32_t box_height) {
  ffmpeg::ensure_initialised();
  if (box_width == 0 || box_height == 0) return Err{DecodeError::unsupported("zero image dimensions requested")};
  auto src = detail::open_picture_source(path, "no decodable picture in image file", detail::PictureThreads::One);
  if (!src) return Err{src.error()};
  auto picture = decode_first_frame(src->format.get(), src->codec.get(), src->stream_index);
  if (!picture) return Err{picture.error()};
  return scale_to_rgba_fit(picture->get(), box_width, box_height, src->geometry);
}

}  // namespace vantrel_decoder::video
