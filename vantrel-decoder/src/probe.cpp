#include "vantrel_decoder/probe.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel_common/files.hpp"
#include "vantrel_decoder/ffmpeg.hpp"
#include "vantrel_decoder/video/keyframe_indexer.hpp"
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

// What a recording calls one of its sound tracks: Matroska's title, or in MP4
// the track's handler name, unless that is only a muxer's default, which names
// nothing.
std::string sound_track_name(const AVDictionary* metadata) {
  static constexpr std::string_view kDefaultHandlers[] = {"SoundHandler", "Sound Media Handler", "Core Media Audio"};
  for (const char* key : {"title", "handler_name"}) {
    const AVDictionaryEntry* e = av_dict_get(metadata, key, nullptr, 0);
    if (!e || !*e->value || !ffmpeg::is_valid_utf8(e->value)) continue;
    const std::string_view name = e->value;
    if (std::find(std::begin(kDefaultHandlers), std::end(kDefaultHandlers), name) != std::end(kDefaultHandlers)) continue;
    return std::string(name);
  }
  return {};
}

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

// A picture file is known by its content: FFmpeg's probe picks one of its
// single-picture demuxers for it, whatever the file is called.
bool is_picture_format(const AVFormatContext* fmt) {
  const std::string_view name = fmt->iformat && fmt->iformat->name ? fmt->iformat->name : "";
  return name == "image2" || (name.size() > 5 && name.substr(name.size() - 5) == "_pipe");
}

std::int64_t size_of_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto info = vantrel_common::files::status(path, ec);
  return info ? static_cast<std::int64_t>(info->size) : -1;
}

// True when the container's length cannot be taken at its word: it says
// nothing, guessed it from the bit rate, or announces more data than the file
// holds (a copy cut off while it was written or transferred).
bool length_needs_reading(const AVFormatContext* fmt, const AVStream* stream, std::int64_t size) {
  if (fmt->duration == AV_NOPTS_VALUE || fmt->duration < 1) return true;
  if (fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return true;
  if (size < 0) return false;
  // The container's own table of packets reaches past the end of the file.
  if (const int n = avformat_index_get_entries_count(stream); n > 0) {
    const AVIndexEntry* last = avformat_index_get_entry(const_cast<AVStream*>(stream), n - 1);
    if (last && last->pos >= size) return true;
  }
  // The announced lengths at the streams' announced bit rates need more bytes
  // than there are. (The container's own bit rate is worked out from the file
  // size and says nothing here.) Each stream counts over its own length where
  // it has one: a sound that goes on after the last picture is no picture's
  // worth of bytes. Lengths read from the timestamps at the end of the file
  // are true already.
  if (fmt->duration_estimation_method == AVFMT_DURATION_FROM_PTS) return false;
  long double announced = 0.0L;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    const std::int64_t r = s->codecpar->bit_rate;
    if (r <= 0) return false;  // one unknown rate makes the sum meaningless
    const bool own = s->duration != AV_NOPTS_VALUE && s->duration > 0 && s->time_base.num > 0 && s->time_base.den > 0;
    const long double seconds = own ? static_cast<long double>(s->duration) * s->time_base.num / s->time_base.den
                                    : static_cast<long double>(fmt->duration) / 1e6L;
    announced += static_cast<long double>(r) * seconds / 8.0L;
  }
  return announced > static_cast<long double>(size) * 1.1L + 4096.0L;
}

std::int64_t floor_ticks(std::int64_t span, AVRational tb, Rational rate) {
  if (span <= 0 || tb.num <= 0 || tb.den <= 0 || rate.num <= 0 || rate.den <= 0) return 0;
  using i128 = __int128;
  const i128 q = static_cast<i128>(span) * tb.num * rate.num / (static_cast<i128>(tb.den) * rate.den);
  return q >= std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                       : static_cast<std::int64_t>(q);
}

// The span of an audio stream's sound, from the media's start to the end of
// its last packet less the padding the file declares there (an MP3 encoder's
// padding, given as skip side data), read to the end of the file as it is when
// the read starts (no decoding); 0 when no packet carries a time.
std::int64_t audio_packet_span(AVFormatContext* fmt, int stream, std::int64_t size) {
  const std::int64_t origin = ffmpeg::media_origin(fmt, fmt->streams[stream]->time_base);
  const int sample_rate = fmt->streams[stream]->codecpar->sample_rate;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    fmt->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  std::int64_t first = std::numeric_limits<std::int64_t>::max(), end = std::numeric_limits<std::int64_t>::min();
  ffmpeg::PacketPtr pkt = ffmpeg::make_packet();
  for (;;) {
    const int rc = ffmpeg::read_packet(fmt, pkt.get());
    if (rc < 0) break;  // the end, or damage that ends what can be read
    if (size >= 0 && pkt->pos >= size) break;
    if (pkt->stream_index == stream) {
      const std::int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      if (t != AV_NOPTS_VALUE) {
        // Samples the decoder skips at the start (the delay) and drops at the end (the padding).
        std::int64_t delay = 0, padding = 0;
        std::size_t n = 0;
        if (const std::uint8_t* skip = av_packet_get_side_data(pkt.get(), AV_PKT_DATA_SKIP_SAMPLES, &n);
            skip && n >= 8 && sample_rate > 0) {
          const auto le32 = [](const std::uint8_t* b) {
            return static_cast<std::int64_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                             static_cast<std::uint32_t>(b[2]) << 16 |
                                             static_cast<std::uint32_t>(b[3]) << 24);
          };
          const AVRational tb = fmt->streams[stream]->time_base;
          delay = av_rescale_q(le32(skip), AVRational{1, sample_rate}, tb);
          padding = av_rescale_q(le32(skip + 4), AVRational{1, sample_rate}, tb);
        }
        first = std::min(first, t + delay);
        end = std::max(end, t + std::max<std::int64_t>(pkt->duration - padding, 0));
      }
    }
    av_packet_unref(pkt.get());
  }
  if (end == std::numeric_limits<std::int64_t>::min()) return 0;
  const AVStream* st = fmt->streams[stream];
  const std::int64_t start = st->start_time != AV_NOPTS_VALUE ? std::min(origin, first) : first;
  return end - start;
}

// A WebP file whose extended header says it holds an animation: RIFF, WEBP,
// then a VP8X chunk whose flags have the animation bit.
bool is_animated_webp(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t head[21] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBPVP8X", 8) == 0 &&
         (head[20] & 0x02) != 0;
}

}  // namespace

Result<MediaProbe, ProbeError> probe_media(const std::filesystem::path& path) {
  auto opened = ffmpeg::open_input(path.string());
  if (!opened) {
    const DecodeError& e = opened.error();
    if (e.kind() == DecodeError::Kind::Open) return Err{ProbeError::open(e.av_code())};
    return Err{ProbeError::unsupported(e.message())};
  }
  AVFormatContext* fmt = opened->get();
  MediaProbe p;
  const std::int64_t size = size_of_file(path);

  if (is_picture_format(fmt)) {
    const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best < 0) return Err{ProbeError::unsupported("image file has no decodable picture")};
    auto codec = open_video_codec(fmt->streams[best]);
    if (!codec) return Err{codec.error()};
    if (codec->ctx->width == 0 || codec->ctx->height == 0) {
      if (is_animated_webp(path)) return Err{ProbeError::unsupported("an animated WebP cannot be read")};
      return Err{ProbeError::unsupported("not a readable image")};
    }
    p.codec = codec->name;
    p.rate = Rational{1000, 1};
    p.duration = 5000;
    // The size it is shown at: a photo taken with the phone turned is upright.
    const auto geometry = video::picture_geometry_of(fmt, fmt->streams[best], codec->ctx.get());
    const auto [w, h] = video::displayed_size(static_cast<std::uint32_t>(codec->ctx->width),
                                              static_cast<std::uint32_t>(codec->ctx->height), geometry);
    p.width = w;
    p.height = h;
    p.has_audio = false;
    p.is_still = true;
    return p;
  }

  std::vector<int> sounds;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) sounds.push_back(static_cast<int>(i));
  }
  p.has_audio = !sounds.empty();
  if (sounds.size() > 1) {
    // The sound is read from FFmpeg's best audio stream: say which that is.
    const int used = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const auto at = std::find(sounds.begin(), sounds.end(), used);
    if (at != sounds.end()) {
      p.sound_tracks = static_cast<std::uint32_t>(sounds.size());
      p.sound_track = static_cast<std::uint32_t>(at - sounds.begin()) + 1;
      p.sound_track_title = sound_track_name(fmt->streams[used]->metadata);
    }
  }
  const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best < 0 || (fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    if (!p.has_audio) return Err{ProbeError::unsupported("no video or audio stream found")};
    p.codec = "none";
    p.rate = Rational{1000, 1};
    p.duration = fmt->duration != AV_NOPTS_VALUE && fmt->duration >= 1 ? fmt->duration / 1000 : 0;
    const int sound = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Sound that starts after 0 is an encoder's delay (an MP3's, declared in
    // its header): the container's length counts it and the padding at the
    // end, which the decoder skips, so the packets tell the length.
    const bool delayed = sound >= 0 && fmt->streams[sound]->start_time != AV_NOPTS_VALUE &&
                         fmt->streams[sound]->start_time > 0;
    if (sound >= 0 && (delayed || length_needs_reading(fmt, fmt->streams[sound], size))) {
      const std::int64_t span = audio_packet_span(fmt, sound, size);
      const std::int64_t ms = floor_ticks(span, fmt->streams[sound]->time_base, Rational{1000, 1});
      // The packets tell how much sound there is, not the header.
      if (ms > 0) p.duration = ms;
    }
    return p;
  }
  const AVStream* stream = fmt->streams[best];
  if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return Err{ProbeError::unsupported("best stream is not video")};
  auto codec = open_video_codec(stream);
  if (!codec) return Err{codec.error()};
  if (codec->ctx->width == 0 || codec->ctx->height == 0) return Err{ProbeError::unsupported("zero video dimensions")};

  // The size the decoder delivers pictures at: square pixels, turned upright.
  const auto geometry = video::picture_geometry_of(fmt, stream, codec->ctx.get());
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
  if (p.duration == 0 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    p.duration = floor_ticks(stream->duration, stream->time_base, p.rate);
  }
  if (p.duration == 0 || length_needs_reading(fmt, stream, size)) {
    // What the file holds, from the pass that indexes its keyframes; the pass
    // is shared with the decoders that open the file later. A sound that goes
    // on after the last picture counts, as it does in a length the container
    // states: the last picture stays while it plays.
    if (auto index = video::shared_keyframe_index(path.string()); index && (*index)->end_ticks != video::KeyframeIndex::kNoTime) {
      const auto& idx = **index;
      const std::int64_t end = std::max(idx.end_ticks, idx.sound_end_ticks);
      const std::int64_t frames = floor_ticks(end - idx.start_ticks, AVRational{idx.tb_num, idx.tb_den}, p.rate);
      if (frames > 0) p.duration = frames;
    }
  }
  p.codec = codec->name;
  p.is_still = false;
  return p;
}

vantrel_models::MediaSource new_media_source(const MediaProbe& probe, const std::filesystem::path& path) {
  vantrel_models::MediaSource m = media_source_of(probe, path);
  m.id = vantrel_models::MediaId::next();
  return m;
}

vantrel_models::MediaSource media_source_of(const MediaProbe& probe, const std::filesystem::path& path) {
  vantrel_models::MediaSource m;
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
    m.sound_tracks = probe.sound_tracks;
    m.sound_track = probe.sound_track;
    m.sound_track_title = probe.sound_track_title;
  }
  return m;
}

}  // namespace vantrel_decoder
