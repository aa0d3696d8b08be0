/*
 * Turns decoded FFmpeg pictures into VideoFrame values that own their planes, and works out how a
 * picture is to be shown. The geometry comes from the stream's display matrix and sample aspect,
 * with the Exif orientation of a JPEG still replacing the turn. A display frame is made in a fixed
 * order: colours are mapped if needed, non-square pixels resampled, odd sides padded or other
 * formats converted, the planes copied, and the copy turned last. The turn comes last because the
 * aspect describes the stored width, not the turned one. The scaling functions are a path of their
 * own that changes the size and leaves the sample levels alone.
 */
#include "vantrel_decoder/video/scale.hpp"

#include "vantrel_decoder/video/colours.hpp"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_decoder::video {

using vantrel_common::Err;

namespace {

// Used for error text: yuv422p10le becomes YUV422P10LE, and a negative or unknown format gives
// None. The cast to unsigned char is needed because toupper is undefined for negative values.
std::string upper_format_name(int format) {
  const char* name = format < 0 ? nullptr : av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
  if (!name) return "None";
  std::string s(name);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// These are the formats video_frame_from_av accepts; the two lists have to change together, since
// a format listed only here would skip conversion and then be refused.
bool is_direct_format(int format) {
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P ||
         format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_RGBA;
}

// The decoder's best effort fills in for a missing or unreliable pts. The result is AV_NOPTS_VALUE
// when neither is known, which callers have to check.
std::int64_t frame_timestamp(const AVFrame* f) {
  return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

// Null when the buffers cannot be had. The planes come unfilled, and their rows may be longer than
// the picture is wide, so copies must step by linesize.
ffmpeg::FramePtr alloc_picture(AVPixelFormat format, int width, int height) {
  ffmpeg::FramePtr f = ffmpeg::make_frame();
  f->format = format;
  f->width = width;
  f->height = height;
  if (av_frame_get_buffer(f.get(), 32) < 0) return nullptr;
  return f;
}

// Copies an odd-sized YUV420P or NV12 picture into one with even sides. The
// chroma planes already cover the rounded-up size; the luma plane gets its last
// column and row repeated.
Result<ffmpeg::FramePtr, DecodeError> pad_to_even(const AVFrame* src) {
  const int w = src->width, h = src->height;
  const int w2 = w + (w & 1), h2 = h + (h & 1);
  ffmpeg::FramePtr dst = alloc_picture(static_cast<AVPixelFormat>(src->format), w2, h2);
  if (!dst) return Err{DecodeError::decode(AVERROR(ENOMEM))};
  // Carries the timestamps over; without them video_frame_from_av would refuse the padded picture.
  av_frame_copy_props(dst.get(), src);
  if (!src->data[0] || !src->data[1] || src->linesize[0] < w) {
    return Err{DecodeError::unsupported("decoded frame is missing planes")};
  }
  for (int y = 0; y < h2; ++y) {
    // The row index stops at the last real row: with h = 719 and h2 = 720, row 719 is read from
    // row 718 again.
    const std::uint8_t* s = src->data[0] + static_cast<std::ptrdiff_t>(std::min(y, h - 1)) * src->linesize[0];
    std::uint8_t* d = dst->data[0] + static_cast<std::ptrdiff_t>(y) * dst->linesize[0];
    std::memcpy(d, s, w);
    if (w2 != w) d[w] = s[w - 1];
  }
  // For a width of 1279, w2 is 1280 and cw is 640, which is also how many chroma samples the
  // source row holds. An NV12 row interleaves both chroma values, so it takes twice the bytes.
  const int cw = w2 / 2, ch = h2 / 2;
  const bool nv12 = src->format == AV_PIX_FMT_NV12;
  const int chroma_planes = nv12 ? 1 : 2;
  const int row_bytes = nv12 ? cw * 2 : cw;
  for (int p = 1; p <= chroma_planes; ++p) {
    if (!src->data[p] || src->linesize[p] < row_bytes) {
      return Err{DecodeError::unsupported("decoded frame is missing planes")};
    }
    for (int y = 0; y < ch; ++y) {
      std::memcpy(dst->data[p] + static_cast<std::ptrdiff_t>(y) * dst->linesize[p],
                  src->data[p] + static_cast<std::ptrdiff_t>(y) * src->linesize[p], row_bytes);
    }
  }
  return dst;
}

bool is_jpeg_range_format(int format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// Converts any picture to YUV420P at the given size with one bilinear scaler.
// The levels stay as they are: a full-range "J" picture becomes YUVJ420P, any
// other YUV keeps its range, RGB becomes BT.601 studio range.
Result<ffmpeg::FramePtr, DecodeError> resample_to_yuv420p(const AVFrame* src, int width, int height) {
  if (src->width <= 0 || src->height <= 0 || src->format < 0) {
    return Err{DecodeError::decode(AVERROR(EINVAL))};
  }
  // Keeping the J format on both sides stops swscale from squeezing full-range levels into studio
  // range.
  const AVPixelFormat target = is_jpeg_range_format(src->format) ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  ffmpeg::SwsContextPtr sws(sws_getContext(src->width, src->height, static_cast<AVPixelFormat>(src->format),
                                           width, height, target, SWS_BILINEAR, nullptr,
                                           nullptr, nullptr));
  if (!sws) return Err{DecodeError::decode(AVERROR(EINVAL))};
  ffmpeg::FramePtr dst = alloc_picture(target, width, height);
  if (!dst) return Err{DecodeError::decode(AVERROR(ENOMEM))};
  const int rows = sws_scale(sws.get(), src->data, src->linesize, 0, src->height, dst->data, dst->linesize);
  // A picture scaled only in part counts as a failure; a negative result is already an FFmpeg
  // error code and is passed on.
  if (rows != height) return Err{DecodeError::decode(rows < 0 ? rows : AVERROR(EINVAL))};
  // Only the time is carried over. The new picture's best-effort time stays unset, so
  // frame_timestamp will read this pts.
  dst->pts = src->pts != AV_NOPTS_VALUE ? src->pts : src->best_effort_timestamp;
  return dst;
}

// Why a scale cannot make a picture of width x height: sides that are zero,
// odd, or beyond 65536; nothing when it can.
std::optional<DecodeError> target_refused(std::uint32_t width, std::uint32_t height) {
  // Even sides let the half-size chroma planes cover the picture exactly.
  if (width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0) {
    return DecodeError::unsupported("scale_yuv420p target must be non-zero and even");
  }
  if (width > 65536 || height > 65536) return DecodeError::unsupported("scale_yuv420p size out of range");
  return std::nullopt;
}

// Area-averaging scale of 4:2:0 planes to a new YUV420P frame, through
// `scaler` (made or remade for these sizes). The source is read as limited
// range whatever the picture says: only the size changes, never the levels.
// The planes get the strides a 32-byte aligned picture of that size has.
Result<VideoFrame, DecodeError> area_scale(ffmpeg::SwsContextPtr& scaler, const std::uint8_t* const src[],
                                           const int src_stride[], int sw, int sh, std::uint32_t width,
                                           std::uint32_t height) {
  // sws_getCachedContext takes over the old context: it returns it when the sizes match, or frees
  // it and makes a new one. Ownership is therefore released first, or the old context would be
  // freed twice.
  scaler.reset(sws_getCachedContext(scaler.release(), sw, sh, AV_PIX_FMT_YUV420P, static_cast<int>(width),
                                    static_cast<int>(height), AV_PIX_FMT_YUV420P, SWS_AREA, nullptr, nullptr,
                                    nullptr));
  if (!scaler) return Err{DecodeError::decode(AVERROR(EINVAL))};
  VideoFrame out;
  out.width = width;
  out.height = height;
  out.format = PixelLayout::Yuv420p;
  // A width of 1282 gives a luma stride of 1312 and, for 641 chroma samples, a stride of 672.
  // Readers have to step by the stride, not the width.
  const std::uint64_t strides[3] = {FFALIGN(std::uint64_t{width}, 32), FFALIGN(std::uint64_t{width / 2}, 32),
                                    FFALIGN(std::uint64_t{width / 2}, 32)};
  // swscale works with arrays of four planes; the unused fourth entry stays null.
  std::uint8_t* dst[4] = {};
  int dst_stride[4] = {};
  out.planes.resize(3);
  for (int p = 0; p < 3; ++p) {
    const std::uint64_t rows = p == 0 ? height : height / 2;
    out.planes[p].stride = strides[p];
    out.planes[p].data.resize(strides[p] * rows);
    dst[p] = out.planes[p].data.data();
    dst_stride[p] = static_cast<int>(strides[p]);
  }
  const int rows = sws_scale(scaler.get(), src, src_stride, 0, sh, dst, dst_stride);
  if (rows != static_cast<int>(height)) return Err{DecodeError::decode(rows < 0 ? rows : AVERROR(EINVAL))};
  return out;
}

// Converting a double outside the target's range is undefined, so both ends are held first. The
// negated test also sends NaN to 0.
std::uint32_t clamp_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// Copies the planes, so the result outlives the decoder's picture. Strides are taken over with
// their padding. A picture without a time is refused, and so is an odd height in 4:2:0, because
// the chroma rows are counted as height / 2; RGBA may have any height above zero.
Result<VideoFrame, DecodeError> video_frame_from_av(const AVFrame* picture) {
  PixelLayout layout;
  switch (picture->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: layout = PixelLayout::Yuv420p; break;
    case AV_PIX_FMT_NV12: layout = PixelLayout::Nv12; break;
    case AV_PIX_FMT_RGBA: layout = PixelLayout::Rgba; break;
    default:
      return Err{DecodeError::unsupported(
          fmt::format("pixel format {} not supported after decode", upper_format_name(picture->format)))};
  }
  const std::int64_t ts = frame_timestamp(picture);
  if (ts == AV_NOPTS_VALUE) return Err{DecodeError::unsupported("decoded frame has no PTS")};
  const int height = picture->height;
  if (height == 0) return Err{DecodeError::unsupported("frame height is zero")};
  if (layout == PixelLayout::Yuv420p && height % 2 != 0) {
    return Err{DecodeError::unsupported("YUV420P requires even height")};
  }
  if (layout == PixelLayout::Nv12 && height % 2 != 0) {
    return Err{DecodeError::unsupported("NV12 requires even height")};
  }
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
  const int plane_count = layout == PixelLayout::Yuv420p ? 3 : layout == PixelLayout::Nv12 ? 2 : 1;

  VideoFrame out;
  out.planes.reserve(plane_count);
  for (int p = 0; p < plane_count; ++p) {
    const std::uint64_t rows = p == 0 ? static_cast<std::uint64_t>(height) : static_cast<std::uint64_t>(height) / 2;
    const std::int64_t line = picture->linesize[p];
    // FFmpeg uses negative line sizes for pictures stored bottom up; those are refused, since the
    // copy below runs forward from the plane pointer.
    if (line < 0) return Err{DecodeError::unsupported("plane size overflow")};
    const std::uint64_t uline = static_cast<std::uint64_t>(line);
    if (rows != 0 && uline > std::numeric_limits<std::uint64_t>::max() / rows) {
      return Err{DecodeError::unsupported("plane size overflow")};
    }
    const std::uint64_t need = uline * rows;
    // The chroma rows are rounded up here as FFmpeg lays them out. At the even heights let through
    // above, both counts agree: 720 rows of luma give 360 either way.
    const int shift = p == 0 ? 0 : desc->log2_chroma_h;
    const std::uint64_t have = uline * static_cast<std::uint64_t>(AV_CEIL_RSHIFT(height, shift));
    if (have < need) {
      return Err{DecodeError::unsupported(fmt::format("plane {}: buffer too small (have {} need {})", p, have, need))};
    }
    if (!picture->data[p] && need != 0) {
      return Err{DecodeError::unsupported("decoded frame is missing planes")};
    }
    Plane plane;
    plane.stride = uline;
    plane.data.assign(picture->data[p], picture->data[p] + need);
    out.planes.push_back(std::move(plane));
  }
  out.pts = ts;
  out.width = static_cast<std::uint32_t>(std::max(picture->width, 0));
  out.height = static_cast<std::uint32_t>(height);
  // Only the J format marks full range here; to_display_frame later replaces this with the range
  // found for the picture's colours.
  out.full_range = picture->format == AV_PIX_FMT_YUVJ420P;
  out.format = layout;
  return out;
}

// The size stays as it is, so an odd picture is still odd afterwards and has to be padded before
// video_frame_from_av.
Result<ffmpeg::FramePtr, DecodeError> convert_to_yuv420p(const AVFrame* picture) {
  return resample_to_yuv420p(picture, picture->width, picture->height);
}

Result<VideoFrame, DecodeError> scale_yuv420p(const VideoFrame& frame, std::uint32_t width,
                                              std::uint32_t height) {
  if (frame.format != PixelLayout::Yuv420p) {
    return Err{DecodeError::unsupported("scale_yuv420p requires YUV420P input")};
  }
  // An unchanged size returns a copy before the target is checked, so a frame with odd sides
  // passes when no scaling is asked for.
  if (width == frame.width && height == frame.height) return frame;
  if (auto refused = target_refused(width, height)) return Err{*refused};
  if (frame.planes.size() < 3) return Err{DecodeError::unsupported("YUV420P frame missing planes")};
  if (frame.width == 0 || frame.height == 0 || frame.width > 65536 || frame.height > 65536) {
    return Err{DecodeError::unsupported("scale_yuv420p size out of range")};
  }

  const int sw = static_cast<int>(frame.width), sh = static_cast<int>(frame.height);
  // Chroma covers the rounded-up size, so an odd last column or row is copied too.
  const int cw = (sw + 1) / 2, ch = (sh + 1) / 2;
  const struct { int p, bytes, rows; } copies[3] = {{0, sw, sh}, {1, cw, ch}, {2, cw, ch}};
  for (const auto& c : copies) {
    const Plane& pl = frame.planes[c.p];
    // The last row needs only its visible bytes, not a whole stride: 1280x720 with a stride of
    // 1312 needs 719 * 1312 + 1280 = 944608 bytes. Both sides are at least 1 here, so rows - 1
    // cannot go below zero.
    const std::uint64_t need = pl.stride * static_cast<std::uint64_t>(c.rows - 1) + static_cast<std::uint64_t>(c.bytes);
    if (pl.stride < static_cast<std::uint64_t>(c.bytes) || pl.data.size() < need) {
      return Err{DecodeError::unsupported("YUV420P frame missing planes")};
    }
  }
  // The frame's planes may have any stride that holds a row; copying them into an FFmpeg picture
  // gives swscale aligned rows.
  ffmpeg::FramePtr src = alloc_picture(AV_PIX_FMT_YUV420P, sw, sh);
  if (!src) return Err{DecodeError::decode(AVERROR(ENOMEM))};
  for (const auto& c : copies) {
    const Plane& pl = frame.planes[c.p];
    for (int y = 0; y < c.rows; ++y) {
      std::memcpy(src->data[c.p] + static_cast<std::ptrdiff_t>(y) * src->linesize[c.p],
                  pl.data.data() + static_cast<std::uint64_t>(y) * pl.stride, c.bytes);
    }
  }
  ffmpeg::SwsContextPtr sws;
  auto out = area_scale(sws, src->data, src->linesize, sw, sh, width, height);
  if (!out) return out;
  // area_scale sets neither time nor colour description, so they are carried over from the source
  // frame.
  out->pts = frame.pts;
  out->full_range = frame.full_range;
  out->matrix = frame.matrix;
  return out;
}

// Reads the decoder's planes directly, without the copy scale_yuv420p makes. The caller keeps
// `scaler` between calls, so a run of pictures of one size sets swscale up only once; it may start
// out null.
Result<VideoFrame, DecodeError> scale_picture_yuv420p(const AVFrame* picture, std::uint32_t width,
                                                      std::uint32_t height, ffmpeg::SwsContextPtr& scaler) {
  if (picture->format != AV_PIX_FMT_YUV420P && picture->format != AV_PIX_FMT_YUVJ420P) {
    return Err{DecodeError::unsupported("scale_picture_yuv420p requires a YUV420P picture")};
  }
  const int sw = picture->width, sh = picture->height;
  // Odd sources are refused here, not padded, because the planes go to the scaler as they are.
  if (sw <= 0 || sh <= 0 || sw % 2 != 0 || sh % 2 != 0 || sw > 65536 || sh > 65536) {
    return Err{DecodeError::unsupported("scale_picture_yuv420p needs an even picture of at most 65536 pixels a side")};
  }
  if (auto refused = target_refused(width, height)) return Err{*refused};
  for (int p = 0; p < 3; ++p) {
    if (!picture->data[p] || picture->linesize[p] < (p == 0 ? sw : sw / 2)) {
      return Err{DecodeError::unsupported("decoded frame is missing planes")};
    }
  }
  const std::int64_t ts = frame_timestamp(picture);
  if (ts == AV_NOPTS_VALUE) return Err{DecodeError::unsupported("decoded frame has no PTS")};
  auto out = area_scale(scaler, picture->data, picture->linesize, sw, sh, width, height);
  if (!out) return out;
  out->pts = ts;
  out->full_range = picture->format == AV_PIX_FMT_YUVJ420P;
  return out;
}

// A null stream gives the default geometry; a null codec only removes the last place an aspect is
// looked for.
DisplayGeometry display_geometry_of(const AVStream* stream, const AVCodecContext* codec) {
  DisplayGeometry g;
  if (!stream) return g;
  std::size_t size = 0;
  const std::uint8_t* matrix =
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // The display matrix is nine 32-bit integers; shorter side data is ignored.
  if (matrix && size >= 9 * sizeof(std::int32_t)) {
    // The matrix holds the counter-clockwise angle; showing it upright takes
    // the opposite turn.
    const double ccw = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    // The angle is NaN for a matrix that cannot be read as a rotation; the picture then stays
    // unturned.
    if (std::isfinite(ccw)) {
      // Rounds to the nearest quarter turn and brings it into 0 to 3. A counter-clockwise 90 gives
      // -1, then 3, so 270 clockwise; a counter-clockwise -90 gives 1, so 90.
      long quarter = std::lround(-ccw / 90.0) % 4;
      if (quarter < 0) quarter += 4;
      g.rotation_cw = static_cast<int>(quarter) * 90;
    }
  }
  // The container's aspect comes first, then the stream parameters', then the decoder's; a zero or
  // negative part counts as unknown.
  AVRational sar = stream->sample_aspect_ratio;
  if (sar.num <= 0 || sar.den <= 0) sar = stream->codecpar ? stream->codecpar->sample_aspect_ratio : AVRational{0, 1};
  if ((sar.num <= 0 || sar.den <= 0) && codec) sar = codec->sample_aspect_ratio;
  // A scaler that made a picture a pixel or two smaller writes the aspect that
  // keeps the old picture's shape (11504:11511 for 1279x719 from 720p): such
  // pixels are square to any eye, and the picture keeps its own size.
  const bool all_but_square = sar.num > 0 && sar.den > 0 && std::abs(av_q2d(sar) - 1.0) < 0.01;
  if (sar.num > 0 && sar.den > 0 && !all_but_square) {
    // 128:90 is stored as 64:45. An unknown or nearly square aspect leaves the default in place.
    av_reduce(&g.sample_aspect.num, &g.sample_aspect.den, sar.num, sar.den, 1 << 30);
  }
  return g;
}

// Walks the JPEG segments up to the image data and reads the orientation from the first Exif
// segment. Data that is cut short, malformed or without the tag gives 1, which means upright.
int exif_orientation(std::span<const std::uint8_t> jpeg) {
  const std::size_t n = jpeg.size();
  // Does not check its bounds: callers first make sure that both bytes exist.
  const auto be16 = [&](std::size_t at) { return static_cast<unsigned>(jpeg[at] << 8 | jpeg[at + 1]); };
  if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
  std::size_t at = 2;
  while (at + 4 <= n && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    if (marker == 0xD9 || marker == 0xDA) return 1;  // the pictures begin: no Exif before them
    // The length counts its own two bytes, so less than 2 is malformed. For a segment at 2 with
    // length 16, the body starts at 6 and the next segment at 20.
    const std::size_t length = be16(at + 2);
    if (length < 2 || at + 2 + length > n) return 1;
    const std::size_t body = at + 4, end = at + 2 + length;
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Fourteen bytes are the six of the Exif mark and the eight of the TIFF header. Other data can
    // use the same marker, so a segment without the mark is passed over and the walk goes on.
    if (marker == 0xE1 && end - body >= 6 + 8 && std::equal(kExif, kExif + 6, jpeg.begin() + body)) {
      const std::size_t tiff = body + 6;
      const bool little = jpeg[tiff] == 'I' && jpeg[tiff + 1] == 'I';
      if (!little && !(jpeg[tiff] == 'M' && jpeg[tiff + 1] == 'M')) return 1;
      // Both readers stop at the segment's end, so offsets and counts taken from the file cannot
      // lead outside it.
      const auto u16 = [&](std::size_t p) -> std::optional<unsigned> {
        if (p + 2 > end) return std::nullopt;
        return little ? static_cast<unsigned>(jpeg[p] | jpeg[p + 1] << 8) : be16(p);
      };
      const auto u32 = [&](std::size_t p) -> std::optional<std::uint32_t> {
        if (p + 4 > end) return std::nullopt;
        const std::uint32_t b0 = jpeg[p], b1 = jpeg[p + 1], b2 = jpeg[p + 2], b3 = jpeg[p + 3];
        return little ? (b0 | b1 << 8 | b2 << 16 | b3 << 24) : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
      };
      const auto ifd = u32(tiff + 4);
      // The offset counts from the TIFF header, not from the start of the file, and has to stay
      // inside the segment.
      if (!ifd || *ifd > end - tiff) return 1;
      const std::size_t first = tiff + *ifd;
      const auto count = u16(first);
      if (!count) return 1;
      for (unsigned i = 0; i < *count; ++i) {
        // The directory opens with a two-byte count, followed by entries of 12 bytes: the third
        // entry (i = 2) starts at first + 26.
        const std::size_t entry = first + 2 + std::size_t(i) * 12;
        // Tag, type and a four-byte count come before the value at offset 8. A 16-bit value sits
        // in the first two bytes of its field in either byte order, so u16 reads it correctly.
        const auto tag = u16(entry), type = u16(entry + 2), value = u16(entry + 8);
        if (!tag || !type || !value) return 1;
        if (*tag != 0x0112 || *type != 3) continue;
        return *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
      }
      return 1;
    }
    at = end;
  }
  return 1;
}

// Applies only to JPEG stills opened as image files. Motion JPEG inside a video container uses the
// same codec and is ruled out by the demuxer's name.
int still_orientation(const AVFormatContext* fmt, const AVStream* stream) {
  if (!fmt || !stream || !fmt->url || stream->codecpar->codec_id != AV_CODEC_ID_MJPEG) return 1;
  const std::string_view name = fmt->iformat && fmt->iformat->name ? fmt->iformat->name : "";
  if (name != "image2" && name != "jpeg_pipe") return 1;
  // The Exif segment lies in the first 64 KiB after the start, by its length
  // field. Files are opened as "file:" URLs.
  std::string_view url = fmt->url;
  if (url.substr(0, 5) == "file:") url.remove_prefix(5);
  std::FILE* f = std::fopen(std::string(url).c_str(), "rb");
  if (!f) return 1;
  std::vector<std::uint8_t> head(std::size_t{1} << 17);
  // Shrinks the buffer to what was read, so the parser never takes unfilled bytes of a short file
  // for data.
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  return exif_orientation(head);
}

void apply_exif_orientation(DisplayGeometry& g, int orientation) {
  // Orientations 2, 4, 5 and 7 are the mirror images of 1, 3, 8 and 6.
  static constexpr int kTurn[9] = {0, 0, 0, 180, 180, 270, 90, 90, 270};
  if (orientation < 1 || orientation > 8) return;
  // Replaces the turn found in the display matrix; the two are not added together.
  g.rotation_cw = kTurn[orientation];
  g.mirrored = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
}

DisplayGeometry picture_geometry_of(const AVFormatContext* fmt, const AVStream* stream,
                                    const AVCodecContext* codec) {
  DisplayGeometry g = display_geometry_of(stream, codec);
  // An orientation of 1 can also mean that none was found, so the display matrix's turn is kept in
  // that case.
  if (const int o = still_orientation(fmt, stream); o != 1) apply_exif_orientation(g, o);
  return g;
}

// A width of 720 with a 64:45 aspect becomes 1024. The height never changes, and the result is at
// least 1.
std::uint32_t square_pixel_width(std::uint32_t width, const DisplayGeometry& g) {
  if (g.square_pixels()) return width;
  const double w = std::round(static_cast<double>(width) * g.sample_aspect.num / g.sample_aspect.den);
  return std::max<std::uint32_t>(clamp_u32(w), 1);
}

std::pair<std::uint32_t, std::uint32_t> displayed_size(std::uint32_t width, std::uint32_t height,
                                                       const DisplayGeometry& g) {
  // A zero width stays zero; square_pixel_width could raise it to 1. For 720x576 at 64:45 with a
  // quarter turn, the result is 576x1024.
  const std::uint32_t w = width == 0 ? 0 : square_pixel_width(width, g);
  if (g.rotation_cw == 90 || g.rotation_cw == 270) return {height, w};
  return {w, height};
}

Result<VideoFrame, DecodeError> to_display_frame(const AVFrame* picture, const DisplayGeometry& g,
                                                 const PictureColours& colours) {
  PictureColours shown = colours;
  // Owns the mapped picture that `picture` points to from then on, so it has to live until the
  // planes have been copied.
  ffmpeg::FramePtr mapped;
  if (colours.needs_mapping()) {
    auto sdr = map_to_sdr(picture, colours);
    if (!sdr) return Err{sdr.error()};
    mapped = std::move(*sdr);
    picture = mapped.get();
    // The mapped picture no longer has the source's colours, so the frame must be labelled with
    // those of the mapping.
    shown = kMappedColours;
  }
  auto frame = to_display_frame_as_stored(picture, g);
  if (!frame) return frame;
  // Range and matrix describe YUV samples, so an RGBA frame is left without them.
  if (frame->format != PixelLayout::Rgba) {
    frame->full_range = shown.full_range;
    frame->matrix = shown.matrix;
  }
  return frame;
}

Result<VideoFrame, DecodeError> to_display_frame(const AVFrame* picture, const DisplayGeometry& g) {
  return to_display_frame(picture, g, colours_of(picture, AV_CODEC_ID_NONE));
}

Result<VideoFrame, DecodeError> to_display_frame_as_stored(const AVFrame* picture, const DisplayGeometry& g) {
  // Holds an error until one of the branches below replaces it.
  Result<VideoFrame, DecodeError> frame = Err{DecodeError::decode(AVERROR(EINVAL))};
  const bool odd = (picture->width & 1) || (picture->height & 1);
  if (!g.square_pixels() && picture->width > 0 && picture->height > 0) {
    std::uint32_t w = square_pixel_width(static_cast<std::uint32_t>(picture->width), g);
    // Both sides are made even in the resampling itself, so this branch needs no padding: a width
    // of 718 at 64:45 becomes 1021 and then 1022.
    w += w & 1;
    const int h = picture->height + (picture->height & 1);
    if (w > 65536) return Err{DecodeError::unsupported("frame too wide after aspect correction")};
    auto resampled = resample_to_yuv420p(picture, static_cast<int>(w), h);
    if (!resampled) return Err{resampled.error()};
    frame = video_frame_from_av(resampled->get());
  } else if (is_direct_format(picture->format)) {
    // RGBA has no subsampled planes, so odd sides can stay.
    if (odd && picture->format != AV_PIX_FMT_RGBA) {
      auto padded = pad_to_even(picture);
      if (!padded) return Err{padded.error()};
      frame = video_frame_from_av(padded->get());
    } else {
      frame = video_frame_from_av(picture);
    }
  } else {
    auto converted = convert_to_yuv420p(picture);
    if (!converted) return Err{converted.error()};
    if (odd) {
      auto padded = pad_to_even(converted->get());
      if (!padded) return Err{padded.error()};
      frame = video_frame_from_av(padded->get());
    } else {
      frame = video_frame_from_av(converted->get());
    }
  }
  if (!frame || g.upright_as_stored()) return frame;
  return rotate_frame(*frame, g.rotation_cw, g.mirrored);
}

// Flips left to right first, then turns clockwise. A turn that is not one of the four quarter
// steps returns the frame unchanged, with the flip left out as well.
VideoFrame rotate_frame(const VideoFrame& frame, int rotation_cw, bool mirrored) {
  if (rotation_cw != 0 && rotation_cw != 90 && rotation_cw != 180 && rotation_cw != 270) return frame;
  if (rotation_cw == 0 && !mirrored) return frame;
  // Each plane's size in elements and the bytes per element. An NV12 chroma pair moves as one
  // element of two bytes, which keeps its two values in order.
  struct Shape { std::uint32_t w, h, elem; };
  std::vector<Shape> shapes;
  const std::uint32_t w = frame.width, h = frame.height;
  switch (frame.format) {
    case PixelLayout::Yuv420p: shapes = {{w, h, 1}, {(w + 1) / 2, h / 2, 1}, {(w + 1) / 2, h / 2, 1}}; break;
    case PixelLayout::Nv12: shapes = {{w, h, 1}, {(w + 1) / 2, h / 2, 2}}; break;
    case PixelLayout::Rgba: shapes = {{w, h, 4}}; break;
  }
  const bool swap = rotation_cw == 90 || rotation_cw == 270;
  VideoFrame out;
  out.pts = frame.pts;
  out.full_range = frame.full_range;
  out.matrix = frame.matrix;
  out.format = frame.format;
  out.width = swap ? h : w;
  out.height = swap ? w : h;
  for (std::size_t p = 0; p < shapes.size() && p < frame.planes.size(); ++p) {
    const Shape s = shapes[p];
    const Plane& src = frame.planes[p];
    // Rows the plane really holds, in case it is shorter than its layout says.
    const std::uint32_t rows = src.stride == 0 ? 0 : static_cast<std::uint32_t>(
        std::min<std::uint64_t>(s.h, src.data.size() / src.stride));
    const std::uint32_t dw = swap ? s.h : s.w, dh = swap ? s.w : s.h;
    Plane dst;
    // The new rows carry no padding, whatever the source stride was. The zero fill covers places
    // for which the source holds no row.
    dst.stride = static_cast<std::uint64_t>(dw) * s.elem;
    dst.data.assign(dst.stride * dh, 0);
    for (std::uint32_t y = 0; y < rows; ++y) {
      const std::uint8_t* row = src.data.data() + y * src.stride;
      for (std::uint32_t x = 0; x < s.w; ++x) {
        const std::uint32_t sx = mirrored ? s.w - 1 - x : x;  // where the flip puts this pixel
        // For a 4x2 plane turned by 90, the result is 2x4: pixel (0, 0) goes to (1, 0), the top
        // right corner, and (3, 0) goes to (1, 3). With the flip, sx for the first pixel is 3 and
        // it lands at (1, 3) instead.
        std::uint32_t dx, dy;
        if (rotation_cw == 0) { dx = sx; dy = y; }
        else if (rotation_cw == 90) { dx = s.h - 1 - y; dy = sx; }
        else if (rotation_cw == 180) { dx = s.w - 1 - sx; dy = s.h - 1 - y; }
        else { dx = y; dy = s.w - 1 - sx; }
        std::memcpy(dst.data.data() + dy * dst.stride + static_cast<std::uint64_t>(dx) * s.elem,
                    row + static_cast<std::uint64_t>(x) * s.elem, s.elem);
      }
    }
    out.planes.push_back(std::move(dst));
  }
  return out;
}

}  // namespace vantrel_decoder::video
