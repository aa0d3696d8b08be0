/*
 * Opens the audio of a file in two stages and builds resamplers for it. open_audio_stream finds
 * the best audio stream and records its index, time base and codec, and open_audio adds an opened
 * decoder and a usable channel layout. Both leave the resampler empty: make_resampler builds it
 * separately, once the caller knows the output rate and channel count.
 */
#include "audio_open.hpp"

namespace vantrel_decoder::audio::detail {

using vantrel_common::Err;

DecodeResult<OpenAudio> open_audio_stream(const std::filesystem::path& path) {
  ffmpeg::ensure_initialised();
  const std::string name = path.string();
  auto input = ffmpeg::open_input(name);
  if (!input) return Err{std::move(input).error()};
  OpenAudio a;
  a.demuxer = std::move(input).value();
  const int idx = av_find_best_stream(a.demuxer.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (idx < 0) return Err{DecodeError::unsupported("no audio stream found")};
  const AVStream* st = a.demuxer->streams[idx];
  a.stream_index = idx;
  a.time_base = st->time_base;
  a.codec_id = st->codecpar->codec_id;
  return a;
}

DecodeResult<OpenAudio> open_audio(const std::filesystem::path& path) {
  auto opened = open_audio_stream(path);
  if (!opened) return opened;
  OpenAudio a = std::move(opened).value();
  const AVStream* st = a.demuxer->streams[a.stream_index];
  // Allocated without a codec: the stream's parameters are copied in first, and the codec is named
  // when avcodec_open2 runs.
  ffmpeg::CodecContextPtr dec(avcodec_alloc_context3(nullptr));
  if (!dec) return Err{DecodeError::open(AVERROR(ENOMEM))};
  if (const int rc = avcodec_parameters_to_context(dec.get(), st->codecpar); rc < 0) {
    return Err{DecodeError::open(rc)};
  }
  // The decoder needs the unit of packet timestamps, for instance to move them when it trims
  // priming samples.
  dec->pkt_timebase = st->time_base;
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return Err{DecodeError::open(AVERROR_DECODER_NOT_FOUND)};
  if (const int rc = avcodec_open2(dec.get(), codec, nullptr); rc < 0) return Err{DecodeError::open(rc)};
  if (dec->sample_rate <= 0) return Err{DecodeError::unsupported("audio stream reports zero sample rate")};
  // A layout without channel positions (or without channels) takes FFmpeg's
  // default order for its channel count, so the resampler knows how to fold it.
  if (dec->ch_layout.nb_channels == 0 || dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    // Read before the uninit, which resets the count to zero.
    const int channels = dec->ch_layout.nb_channels;
    av_channel_layout_uninit(&dec->ch_layout);
    av_channel_layout_default(&dec->ch_layout, channels);
  }
  // A copy of its own, since the decoder keeps its layout; it configures the resampler and fills
  // in frames that carry no layout.
  av_channel_layout_copy(&a.input_layout.layout, &dec->ch_layout);
  a.decoder = std::move(dec);
  return a;
}

DecodeResult<ffmpeg::SwrContextPtr> make_resampler(const AVCodecContext* dec, const AVChannelLayout& layout,
                                                   uint32_t out_rate, int out_channels) {
  AVChannelLayout out{};
  if (out_channels == 1) {
    out = AV_CHANNEL_LAYOUT_MONO;
  } else {
    out = AV_CHANNEL_LAYOUT_STEREO;
  }
  SwrContext* raw = nullptr;
  int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, static_cast<int>(out_rate), const_cast<AVChannelLayout*>(&layout),
                               dec->sample_fmt, dec->sample_rate, 0, nullptr);
  // Owned before the result is checked, so an error return frees whatever was allocated.
  ffmpeg::SwrContextPtr swr(raw);
  if (rc < 0) return Err{DecodeError::decode(rc)};
  if ((rc = swr_init(swr.get())) < 0) return Err{DecodeError::decode(rc)};
  return swr;
}

}  // namespace vantrel_decoder::audio::detail
