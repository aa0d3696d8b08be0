/*
 * Builds an ordered list of H.264 encoders known to the linked FFmpeg, each paired with an input
 * layout it takes, and fills frames from tightly packed 4:2:0 planes. list_h264_encoders feeds
 * names in order of preference to add_candidate, which filters them and asks choose_pixel_format
 * for the layout. copy_yuv_planes runs check_yuv_planes before it touches the frame, so refused
 * planes leave the frame unchanged. No encoder is opened here, so a listed one may still fail to
 * open.
 */
#include "vantrel_encoder/h264.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstring>

namespace vantrel_encoder::h264 {

std::string EncoderCandidate::name() const { return codec ? codec->name : ""; }

std::optional<PixelFormat> choose_pixel_format(std::span<const int> listed) {
  // An empty list means the encoder declares no formats, not that it takes none, so planar 4:2:0
  // is assumed.
  if (listed.empty()) return PixelFormat::Yuv420p;
  if (std::find(listed.begin(), listed.end(), AV_PIX_FMT_YUV420P) != listed.end()) return PixelFormat::Yuv420p;
  if (std::find(listed.begin(), listed.end(), AV_PIX_FMT_NV12) != listed.end()) return PixelFormat::Nv12;
  return std::nullopt;
}

namespace {
void add_candidate(std::vector<EncoderCandidate>& out, const AVCodec* codec) {
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO || !av_codec_is_encoder(codec)) return;
  // The first entry with a name wins, so an encoder reached again by a later list keeps its
  // earlier place.
  for (const auto& c : out) {
    if (std::strcmp(c.codec->name, codec->name) == 0) return;
  }
  std::vector<int> listed;
  if (codec->pix_fmts) {
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) listed.push_back(*p);
  }
  // An encoder that lists formats but neither of the two supported ones is left out without an
  // error.
  if (auto fmt = choose_pixel_format(listed)) out.push_back({codec, *fmt});
}
}  // namespace

std::vector<EncoderCandidate> list_h264_encoders(bool prefer_hardware) {
  static constexpr const char* kHardwareFirst[] = {"h264_nvenc", "h264_amf", "h264_qsv", "h264_mf"};
  static constexpr const char* kSoftware[] = {"libx264", "libopenh264"};
  static constexpr const char* kHardwareLater[] = {"h264_mf", "h264_nvenc", "h264_amf", "h264_qsv"};
  std::vector<EncoderCandidate> out;
  if (prefer_hardware) {
    for (const char* n : kHardwareFirst) add_candidate(out, avcodec_find_encoder_by_name(n));
  }
  for (const char* n : kSoftware) add_candidate(out, avcodec_find_encoder_by_name(n));
  // With prefer_hardware set these names were all tried above and add nothing; otherwise they
  // become fallbacks behind the software encoders.
  for (const char* n : kHardwareLater) add_candidate(out, avcodec_find_encoder_by_name(n));
  add_candidate(out, avcodec_find_encoder(AV_CODEC_ID_H264));
  return out;
}

vantrel_common::Result<void, ExportError> check_yuv_planes(std::uint32_t width, std::uint32_t height,
                                                           std::span<const std::uint8_t> y,
                                                           std::span<const std::uint8_t> u,
                                                           std::span<const std::uint8_t> v) {
  const std::size_t w = width, h = height, cw = w / 2, ch = h / 2;
  // Chroma sides round down and sizes must match exactly: 63x35 needs 2205 luma bytes and 31 * 17
  // = 527 in each chroma plane.
  if (width == 0 || height == 0 || y.size() != w * h || u.size() != cw * ch || v.size() != cw * ch) {
    return vantrel_common::Err{
        ExportError::unsupported("yuv plane sizes mismatch for " + std::to_string(width) + "x" + std::to_string(height))};
  }
  return {};
}

vantrel_common::Result<void, ExportError> copy_yuv_planes(AVFrame* frame, std::uint32_t width,
                                                          std::uint32_t height,
                                                          std::span<const std::uint8_t> y,
                                                          std::span<const std::uint8_t> u,
                                                          std::span<const std::uint8_t> v) {
  if (auto r = check_yuv_planes(width, height, y, u, v); !r) return r;
  const std::size_t w = width, h = height, cw = w / 2, ch = h / 2;
  for (std::size_t row = 0; row < h; ++row) {
    // Copied row by row because the frame's linesize may be wider than the picture.
    std::memcpy(frame->data[0] + row * frame->linesize[0], y.data() + row * w, w);
  }
  // An odd side has one chroma column or row more in the frame than the
  // planes hold: it repeats the one beside it (no colour at all when there
  // is none beside it).
  const std::size_t fcw = (w + 1) / 2, fch = (h + 1) / 2;
  for (std::size_t row = 0; row < fch; ++row) {
    for (int p = 1; p <= 2; ++p) {
      std::uint8_t* dst = frame->data[p] + row * static_cast<std::size_t>(frame->linesize[p]);
      if (ch == 0 || cw == 0) {
        std::memset(dst, 128, fcw);
        continue;
      }
      // At height 35 the planes hold 17 chroma rows and the frame 18, so row 17 reads row 16
      // again.
      const std::uint8_t* src = (p == 1 ? u : v).data() + std::min(row, ch - 1) * cw;
      std::memcpy(dst, src, cw);
      if (fcw > cw) dst[cw] = dst[cw - 1];
    }
  }
  return {};
}

}  // namespace vantrel_encoder::h264
