#include "vantrel_decoder/probe.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include "vantrel_decoder/ffmpeg.hpp"
#include "vantrel_decoder/video/scale.hpp"

namespace vantrel_decoder {

using vantrel_common::Err;
using vantrel_common::Result;
using vantrel_models::Rational;

std::string ProbeError::to_string() const {
  switch (kind_) {
    case Kind::Open: return "failed to open media";
    case Kind::Unsupported: return "unsupported: " + reason_;
    case Kind::InvalidPath: return "path is not valid UTF-8";
  }
  return "failed to open media";
}

bool is_still_image_path(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext.size() < 2 || !ffmpeg::is_valid_utf8(ext)) return false;
  std::string lower = ext.substr(1);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "png" || lower == "jpg" || lower == "jpeg" || lower == "webp";
}

namespace {

struct OpenedCodec {
  ffmpeg::CodecContextPtr ctx;
  std::string name;
};

Result<OpenedCodec, ProbeError> open_video_codec(const AVStream* stream) {
  OpenedCodec c;
  c.ctx.reset(avcodec_alloc_context3(nullptr));
  if (!c.ctx) return Err{ProbeError::open(AVERROR(ENOMEM))};
  if (int rc = avcodec_parameters_to_context(c.ctx.get(), stream->codecpar); rc < 0) return Err{ProbeError::open(rc)};
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) return Err{ProbeError::open(AVERROR_DECODER_NOT_FOUND)};
  // One thread: the probe decodes nothing and should not start a pool.
  c.ctx->thread_count = 1;
  if (int rc = avcodec_open2(c.ctx.get(), decoder, nullptr); rc < 0) return Err{ProbeError::open(rc)};
  if (c.ctx->codec_type != AVMEDIA_TYPE_VIDEO) return Err{ProbeError::open(AVERROR(EINVAL))};
  c.name = decoder->name;
  return c;
}

}  // namespace

Result<MediaProbe, ProbeError> probe_media(const std::filesystem::path& path) {
  auto opened = ffmpeg::open_input(path.string());
  if (!opened) {
    const DecodeError& e = opened.error();
    if (e.kind() == DecodeError::Kind::Open) return Err{ProbeError::open(e.av_code())};
    if (e.message() == "path is not valid UTF-8") return Err{ProbeError::invalid_path()};
    return Err{ProbeError::unsupported(e.message())};
  }
  AVFormatContext* fmt = opened->get();
  MediaProbe p;

  if (is_still_image_path(path)) {
    const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best < 0) return Err{ProbeError::unsupported("image file has no decodable picture")};
    auto codec = open_video_codec(fmt->streams[best]);
    if (!codec) return Err{codec.error()};
    if (codec->ctx->width == 0 || codec->ctx->height == 0) return Err{ProbeError::unsupported("zero image dimensions")};
    p.codec = codec->name;
    p.rate = Rational{1000, 1};
    p.duration = 5000;
    p.width = static_cast<std::uint32_t>(codec->ctx->width);
    p.height = static_cast<std::uint32_t>(codec->ctx->height);
    p.has_audio = false;
    p.is_still = true;
    return p;
  }

  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      p.has_audio = true;
      break;
    }
  }
  const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best < 0 || (fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    if (!p.has_audio) return Err{ProbeError::unsupported("no video or audio stream found")};
    p.codec = "none";
    p.rate = Rational{1000, 1};
    p.duration = fmt->duration != AV_NOPTS_VALUE && fmt->duration >= 1 ? fmt->duration / 1000 : 0;
    return p;
  }
  const AVStream* stream = fmt->streams[best];
  if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return Err{ProbeError::unsupported("best stream is not video")};
  auto codec = open_video_codec(stream);
  if (!codec) return Err{codec.error()};
  if (codec->ctx->width == 0 || codec->ctx->height == 0) return Err{ProbeError::unsupported("zero video dimensions")};

  // The size the decoder delivers pictures at: square pixels, turned upright.
  const auto geometry = video::display_geometry_of(stream, codec->ctx.get());
  const auto [w, h] = video::displayed_size(static_cast<std::uint32_t>(codec->ctx->width),
                                            static_cast<std::uint32_t>(codec->ctx->height), geometry);
  p.width = w;
  p.height = h;
  const AVRational avg = stream->avg_frame_rate;
  p.rate = avg.num > 0 && avg.den > 0 ? Rational{avg.num, avg.den} : Rational{24, 1};
  const std::int64_t d = fmt->duration == AV_NOPTS_VALUE ? 0 : fmt->duration;
  if (d < 1) {
    p.duration = 0;
  } else {
    using u128 = unsigned __int128;
    const u128 q = static_cast<u128>(static_cast<std::uint64_t>(p.rate.num)) * static_cast<std::uint64_t>(d) /
                   (static_cast<u128>(static_cast<std::uint64_t>(p.rate.den)) * 1000000u);
    constexpr auto kMax = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
    p.duration = q >= kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(q);
  }
  p.codec = codec->name;
  p.is_still = false;
  return p;
}

vantrel_models::MediaSource new_media_source(const MediaProbe& probe, const std::filesystem::path& path) {
  vantrel_models::MediaSource m;
  m.id = vantrel_models::MediaId::next();
  m.path = path;
  m.width = probe.width;
  m.height = probe.height;
  if (probe.is_still) {
    m.frame_rate = Rational{1000, 1};
    m.duration = vantrel_models::RationalTime{5000, Rational{1000, 1}};
    m.has_audio = false;
    m.is_image = true;
  } else {
    m.frame_rate = probe.rate;
    m.duration = vantrel_models::RationalTime{std::max<std::int64_t>(probe.duration, 0), probe.rate};
    m.has_audio = probe.has_audio;
    m.is_image = false;
  }
  return m;
}

}  // namespace vantrel_decoder
