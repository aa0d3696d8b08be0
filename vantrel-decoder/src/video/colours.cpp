/*
 * Works out how a picture's samples are to be read as colour, and can turn the picture into 8-bit
 * BT.709 studio-range 4:2:0. decide_colours folds tags, pixel format, codec and size into one
 * PictureColours, fed from a codec context or a frame by the colours_of overloads. That result
 * steers either map_to_sdr, which converts pixel by pixel in floats, or set_scaler_colours, which
 * tells an existing swscale context how to read its source. The transfer curves are tables built
 * on first use and shared by later calls.
 */
#include "vantrel_decoder/video/colours.hpp"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vantrel_decoder::video {

using vantrel_common::Err;

namespace {

bool is_jpeg_format(AVPixelFormat f) {
  return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P ||
         f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

// Palette formats count as RGB because their entries are RGB colours. A format without a
// descriptor gives false.
bool is_rgb_format(AVPixelFormat f) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
  return d && ((d->flags & AV_PIX_FMT_FLAG_RGB) || (d->flags & AV_PIX_FMT_FLAG_PAL));
}

// Luma weights of a matrix.
struct Weights {
  // Green's weight is left out because the three sum to 1; map_to_sdr derives it.
  double kr, kb;
};
Weights weights_of(ColourMatrix m) {
  switch (m) {
    case ColourMatrix::Bt709: return {0.2126, 0.0722};
    case ColourMatrix::Bt2020: return {0.2627, 0.0593};
    case ColourMatrix::Bt601: break;
  }
  return {0.299, 0.114};
}

// A curve on [0, 1] sampled at n + 1 points and read back between them.
class Curve {
 public:
  // n intervals need n + 1 points, so that 0 and 1 are both sampled exactly. n must be at least 1,
  // as reading back uses two neighbouring points.
  template <typename F>
  Curve(std::size_t n, F f) : points_(n + 1) {
    for (std::size_t i = 0; i <= n; ++i) points_[i] = static_cast<float>(f(static_cast<double>(i) / n));
  }
  float operator()(float x) const {
    const float n = static_cast<float>(points_.size() - 1);
    const float at = std::clamp(x, 0.f, 1.f) * n;
    // The cap keeps i + 1 inside the table: with n = 4096, x = 1 gives at = 4096, i = 4095 and w =
    // 1, which returns the last point.
    const auto i = std::min(static_cast<std::size_t>(at), points_.size() - 2);
    const float w = at - static_cast<float>(i);
    return points_[i] + (points_[i + 1] - points_[i]) * w;
  }

 private:
  std::vector<float> points_;
};

// SMPTE ST 2084: the signal to light, 100 cd/m² as 1.
double pq_to_light(double e) {
  constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                   c3 = 2392.0 / 4096 * 32;
  const double p = std::pow(e, 1.0 / m2);
  // The standard's full scale is 10000 cd/m², hence the factor 100: a signal of 1 gives 100. Near
  // a signal of 0, p drops below c1 and the max keeps the base of the power from going negative.
  return 100.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

// ARIB STD-B67: the signal to scene light, 0 to 1.
double hlg_to_scene(double e) {
  constexpr double a = 0.17883277, b = 1 - 4 * a;
  const double c = 0.5 - a * std::log(4 * a);
  // The two branches meet at e = 0.5, where both give 1/12, and e = 1 gives 1.
  return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

const Curve& pq_curve() {
  // A function-local static is initialised once even when several threads arrive together, and is
  // only read afterwards.
  static const Curve c(4096, pq_to_light);
  return c;
}
const Curve& hlg_curve() {
  static const Curve c(4096, hlg_to_scene);
  return c;
}
const Curve& gamma_curve() {
  static const Curve c(4096, [](double e) { return std::pow(e, 2.4); });
  return c;
}
const Curve& inverse_gamma_curve() {
  // This curve is steepest next to 0, so it gets four times the points: the first step already
  // reaches a signal of about 0.018, and with 4096 points it would reach 0.031.
  static const Curve c(16384, [](double l) { return std::pow(l, 1 / 2.4); });
  return c;
}

// John Hable's filmic curve.
float hable(float x) {
  constexpr float a = 0.15f, b = 0.50f, c = 0.10f, d = 0.20f, e = 0.02f, f = 0.30f;
  // Subtracting e / f makes black map to 0. The result is not scaled to 1; the caller divides by
  // the value at the peak.
  return (x * (x * a + b * c) + d * e) / (x * (x * a + b) + d * f) - e / f;
}

// The brightest light the picture holds, 100 cd/m² as 1.
float peak_of(const AVFrame* picture) {
  if (const AVFrameSideData* sd = av_frame_get_side_data(picture, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
    const auto* cll = reinterpret_cast<const AVContentLightMetadata*>(sd->data);
    // The content's own maximum comes before the mastering display's: a MaxCLL of 4000 gives 40. A
    // value of 0 says nothing and falls through.
    if (cll->MaxCLL > 0) return static_cast<float>(cll->MaxCLL) / 100.f;
  }
  if (const AVFrameSideData* sd = av_frame_get_side_data(picture, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
    const auto* md = reinterpret_cast<const AVMasteringDisplayMetadata*>(sd->data);
    if (md->has_luminance && md->max_luminance.den > 0 && av_q2d(md->max_luminance) > 0) {
      return static_cast<float>(av_q2d(md->max_luminance) / 100.0);
    }
  }
  return 10.f;
}

}  // namespace

ColourMatrix matrix_for_size(std::uint32_t width, std::uint32_t height) {
  // Either side is enough: 1280x544 gives BT.709, 720x576 gives BT.601.
  return (width >= 1280 || height >= 720) ? ColourMatrix::Bt709 : ColourMatrix::Bt601;
}

PictureColours decide_colours(AVColorSpace space, AVColorPrimaries primaries, AVColorTransferCharacteristic transfer,
                              AVColorRange range, AVPixelFormat format, AVCodecID codec, std::uint32_t width,
                              std::uint32_t height) {
  PictureColours c;
  // Returns before any tag is read, so an RGB picture keeps the defaults of PictureColours
  // whatever its transfer or primaries say.
  if (is_rgb_format(format)) return c;  // converted to BT.601 studio range on the way in
  const bool jpeg = codec == AV_CODEC_ID_MJPEG || is_jpeg_format(format);
  // Transfer and primaries are settled before the matrix because the matrix fallback below reads
  // them.
  c.transfer = transfer == AVCOL_TRC_SMPTE2084 ? Transfer::Pq
               : transfer == AVCOL_TRC_ARIB_STD_B67 ? Transfer::Hlg
                                                    : Transfer::Sdr;
  c.bt2020_primaries = primaries == AVCOL_PRI_BT2020;
  switch (space) {
    case AVCOL_SPC_BT709: c.matrix = ColourMatrix::Bt709; break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC: c.matrix = ColourMatrix::Bt601; break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: c.matrix = ColourMatrix::Bt2020; break;
    // Matrix tags not listed above land here too. The order matters: BT.709 primaries at 640x360
    // give BT.709, though the size alone would give BT.601.
    default:
      // Untagged: what the rest of the tags imply, else what the size suggests.
      if (c.bt2020_primaries || c.transfer != Transfer::Sdr) c.matrix = ColourMatrix::Bt2020;
      else if (primaries == AVCOL_PRI_BT709) c.matrix = ColourMatrix::Bt709;
      else if (primaries == AVCOL_PRI_BT470BG || primaries == AVCOL_PRI_SMPTE170M) c.matrix = ColourMatrix::Bt601;
      else if (jpeg) c.matrix = ColourMatrix::Bt601;
      else c.matrix = matrix_for_size(width, height);
      break;
  }
  // A studio-range tag overrides the MJPEG codec's habit of full range, but not a J format:
  // YUVJ420P tagged as studio range is still full.
  c.full_range = range == AVCOL_RANGE_JPEG || (range != AVCOL_RANGE_MPEG && jpeg) || is_jpeg_format(format);
  return c;
}

PictureColours colours_of(const AVCodecContext* codec) {
  // A negative size is raised to 0 first; cast directly, -1 would become a huge width and select
  // BT.709.
  return decide_colours(codec->colorspace, codec->color_primaries, codec->color_trc, codec->color_range,
                        codec->pix_fmt, codec->codec_id, static_cast<std::uint32_t>(std::max(codec->width, 0)),
                        static_cast<std::uint32_t>(std::max(codec->height, 0)));
}

PictureColours colours_of(const AVFrame* picture, AVCodecID codec) {
  return decide_colours(picture->colorspace, picture->color_primaries, picture->color_trc, picture->color_range,
                        static_cast<AVPixelFormat>(picture->format), codec,
                        static_cast<std::uint32_t>(std::max(picture->width, 0)),
                        static_cast<std::uint32_t>(std::max(picture->height, 0)));
}

// Widens the picture to 16 bits per sample, takes each pixel from signal to light, applies the
// gamut and tone steps the colours call for, and encodes the result as BT.709. The source is left
// as it is and the caller owns the new frame.
vantrel_common::Result<ffmpeg::FramePtr, DecodeError> map_to_sdr(const AVFrame* picture,
                                                                 const PictureColours& colours) {
  const int w = picture->width, h = picture->height;
  if (w <= 0 || h <= 0 || picture->format < 0) return Err{DecodeError::decode(AVERROR(EINVAL))};
  const auto src_format = static_cast<AVPixelFormat>(picture->format);
  const bool rgb = is_rgb_format(src_format);
  // Full-resolution 16-bit planes of the picture as stored: only the depth
  // and the chroma's resolution change, never the levels.
  const AVPixelFormat wide = rgb ? AV_PIX_FMT_GBRP16 : AV_PIX_FMT_YUV444P16;
  ffmpeg::SwsContextPtr sws(
      sws_getContext(w, h, src_format, w, h, wide, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!sws) return Err{DecodeError::decode(AVERROR(EINVAL))};
  ffmpeg::FramePtr planes = ffmpeg::make_frame();
  ffmpeg::FramePtr out = ffmpeg::make_frame();
  if (!planes || !out) return Err{DecodeError::decode(AVERROR(ENOMEM))};
  planes->format = wide;
  planes->width = w;
  planes->height = h;
  out->format = AV_PIX_FMT_YUV420P;
  out->width = w;
  out->height = h;
  if (av_frame_get_buffer(planes.get(), 32) < 0 || av_frame_get_buffer(out.get(), 32) < 0) {
    return Err{DecodeError::decode(AVERROR(ENOMEM))};
  }
  if (sws_scale(sws.get(), picture->data, picture->linesize, 0, h, planes->data, planes->linesize) != h) {
    return Err{DecodeError::decode(AVERROR(EINVAL))};
  }
  // Copies the source's colour tags along with its timing, so the output's own tags must be set
  // after this.
  av_frame_copy_props(out.get(), picture);

  // A "J" format is widened to studio range by the scaler.
  const bool full = colours.full_range && !is_jpeg_format(src_format);
  const Weights k = weights_of(colours.matrix);
  const double kg = 1 - k.kr - k.kb;
  // The scaler widens samples by shifting them up: studio black is 16 << 8,
  // white 235 << 8, the chroma's middle 128 << 8 at any depth.
  const float y_scale = full ? 1.f / 65535.f : 1.f / (219.f * 256.f), y_offset = full ? 0.f : 16.f / 219.f;
  // Chroma is scaled to run from -0.5 to 0.5: studio 240 << 8 is 61440, and 61440 / 57344 - 128 /
  // 224 = 0.5.
  const float c_scale = full ? 1.f / 65535.f : 1.f / (224.f * 256.f);
  const float c_offset = full ? 32768.f / 65535.f : 128.f / 224.f;
  // These factors invert the luma and colour-difference equations; for BT.709 rv is 1.5748 and bu
  // 1.8556, the divisors used for the output's chroma below.
  const auto rv = static_cast<float>(2 * (1 - k.kr)), bu = static_cast<float>(2 * (1 - k.kb));
  const auto gu = static_cast<float>(2 * (1 - k.kb) * k.kb / kg), gv = static_cast<float>(2 * (1 - k.kr) * k.kr / kg);

  const bool hdr = colours.transfer != Transfer::Sdr;
  // For an SDR picture this curve and to_signal cancel out apart from table rounding, so without
  // the gamut step only matrix, range and depth change.
  const Curve* to_light = colours.transfer == Transfer::Pq    ? &pq_curve()
                          : colours.transfer == Transfer::Hlg ? &hlg_curve()
                                                              : &gamma_curve();
  // Display light back to an SDR display's signal (the inverse of BT.1886).
  const Curve& to_signal = inverse_gamma_curve();
  const float peak = peak_of(picture);
  const float white = hable(peak);
  // BT.2020 to BT.709 primaries, valid on linear light only. Each row sums to 1, so greys stay
  // grey.
  static constexpr std::array<float, 9> kGamut{1.660491f,  -0.587641f, -0.072850f, -0.124550f, 1.132900f,
                                                -0.008349f, -0.018151f, -0.100579f, 1.118730f};
  const bool gamut = colours.bt2020_primaries;

  // One row of BT.709 signal values at a time, then its luma and its share of
  // the 2x2 chroma.
  std::vector<float> cb_row(static_cast<std::size_t>(w)), cr_row(static_cast<std::size_t>(w));
  // Rounded up so that an odd width keeps its last column: 5 pixels need 3 chroma samples.
  std::vector<float> cb_sum((static_cast<std::size_t>(w) + 1) / 2), cr_sum(cb_sum.size());
  const int cw = (w + 1) / 2;
  for (int y = 0; y < h; ++y) {
    const auto* p0 = reinterpret_cast<const std::uint16_t*>(planes->data[0] + std::ptrdiff_t(y) * planes->linesize[0]);
    const auto* p1 = reinterpret_cast<const std::uint16_t*>(planes->data[1] + std::ptrdiff_t(y) * planes->linesize[1]);
    const auto* p2 = reinterpret_cast<const std::uint16_t*>(planes->data[2] + std::ptrdiff_t(y) * planes->linesize[2]);
    std::uint8_t* luma = out->data[0] + std::ptrdiff_t(y) * out->linesize[0];
    for (int x = 0; x < w; ++x) {
      float r, g, b;
      if (rgb) {  // planes G, B, R
        g = p0[x] / 65535.f;
        b = p1[x] / 65535.f;
        r = p2[x] / 65535.f;
      } else {
        const float Y = p0[x] * y_scale - y_offset, U = p1[x] * c_scale - c_offset, V = p2[x] * c_scale - c_offset;
        r = Y + rv * V;
        g = Y - gu * U - gv * V;
        b = Y + bu * U;
      }
      r = (*to_light)(r);
      g = (*to_light)(g);
      b = (*to_light)(b);
      if (colours.transfer == Transfer::Hlg) {
        // The display's light: the scene's on a 1000 cd/m² display (system gamma 1.2).
        const float ys = 0.2627f * r + 0.6780f * g + 0.0593f * b;
        // The gain follows luminance, not each channel, so the ratios between channels hold: ys =
        // 1 gives 10, or 1000 cd/m². It must precede the gamut step because the weights above are
        // BT.2020's.
        const float gain = 10.f * std::pow(std::max(ys, 1e-6f), 0.2f);
        r *= gain;
        g *= gain;
        b *= gain;
      }
      if (gamut) {
        const float r2 = kGamut[0] * r + kGamut[1] * g + kGamut[2] * b;
        const float g2 = kGamut[3] * r + kGamut[4] * g + kGamut[5] * b;
        const float b2 = kGamut[6] * r + kGamut[7] * g + kGamut[8] * b;
        r = r2, g = g2, b = b2;
      }
      if (hdr) {
        // The same scale on every channel keeps the hue.
        const float sig = std::max({r, g, b, 1e-6f});
        // The peak lands on exactly 1. With a peak of 10, light of 1 becomes 0.2207 / 0.7062,
        // about 0.31. The floor in sig keeps black from dividing by zero.
        const float scale = hable(sig) / white / sig;
        r *= scale, g *= scale, b *= scale;
      }
      // The table lookup also clips: negative values left by the gamut step become 0, and light
      // above the peak becomes 1.
      r = to_signal(r);
      g = to_signal(g);
      b = to_signal(b);
      const float Yo = 0.2126f * r + 0.7152f * g + 0.0722f * b;
      luma[x] = static_cast<std::uint8_t>(std::clamp(16.f + 219.f * Yo + 0.5f, 0.f, 255.f));
      cb_row[static_cast<std::size_t>(x)] = (b - Yo) / 1.8556f;
      cr_row[static_cast<std::size_t>(x)] = (r - Yo) / 1.5748f;
    }
    const bool first_of_pair = y % 2 == 0;
    for (int cx = 0; cx < cw; ++cx) {
      // With an odd width the last column pairs with itself, so the sum still holds two samples
      // per row.
      const int x1 = std::min(2 * cx + 1, w - 1);
      const float cb = cb_row[std::size_t(2 * cx)] + cb_row[std::size_t(x1)];
      const float cr = cr_row[std::size_t(2 * cx)] + cr_row[std::size_t(x1)];
      cb_sum[std::size_t(cx)] = first_of_pair ? cb : cb_sum[std::size_t(cx)] + cb;
      cr_sum[std::size_t(cx)] = first_of_pair ? cr : cr_sum[std::size_t(cx)] + cr;
    }
    // Chroma is written once its second row is in, or at once for the unpaired last row of an odd
    // height, where just two samples were summed.
    if (!first_of_pair || y == h - 1) {
      const float n = first_of_pair ? 2.f : 4.f;
      std::uint8_t* u = out->data[1] + std::ptrdiff_t(y / 2) * out->linesize[1];
      std::uint8_t* v = out->data[2] + std::ptrdiff_t(y / 2) * out->linesize[2];
      for (int cx = 0; cx < cw; ++cx) {
        u[cx] = static_cast<std::uint8_t>(std::clamp(128.f + 224.f * cb_sum[std::size_t(cx)] / n + 0.5f, 0.f, 255.f));
        v[cx] = static_cast<std::uint8_t>(std::clamp(128.f + 224.f * cr_sum[std::size_t(cx)] / n + 0.5f, 0.f, 255.f));
      }
    }
  }
  out->colorspace = AVCOL_SPC_BT709;
  out->color_primaries = AVCOL_PRI_BT709;
  out->color_trc = AVCOL_TRC_BT709;
  out->color_range = AVCOL_RANGE_MPEG;
  return out;
}

void set_scaler_colours(SwsContext* scaler, const PictureColours& colours) {
  int *inv = nullptr, *table = nullptr;
  int src_range = 0, dst_range = 0, brightness = 0, contrast = 0, saturation = 0;
  // Reads the current settings first, because the setter replaces them all and only the source's
  // matrix and range should change. A scaler that cannot report them is left alone.
  if (sws_getColorspaceDetails(scaler, &inv, &src_range, &table, &dst_range, &brightness, &contrast, &saturation) < 0) {
    return;
  }
  const int space = colours.matrix == ColourMatrix::Bt709    ? SWS_CS_ITU709
                    : colours.matrix == ColourMatrix::Bt2020 ? SWS_CS_BT2020
                                                             : SWS_CS_ITU601;
  sws_setColorspaceDetails(scaler, sws_getCoefficients(space), colours.full_range ? 1 : 0, table, dst_range,
                           brightness, contrast, saturation);
}

}  // namespace vantrel_decoder::video
