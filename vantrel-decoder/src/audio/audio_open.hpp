#pragma once
// Opening the best audio stream of a file with its decoder, shared by the
// playback source, the waveform and the MP3 index.

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <filesystem>

#include "vantrel_decoder/audio/playback.hpp"
#include "vantrel_decoder/ffmpeg.hpp"

namespace vantrel_decoder::audio::detail {

struct ChannelLayout {
  AVChannelLayout layout{};
  ChannelLayout() = default;
  ChannelLayout(const ChannelLayout&) = delete;
  ChannelLayout& operator=(const ChannelLayout&) = delete;
  ChannelLayout(ChannelLayout&& o) noexcept : layout(o.layout) { o.layout = AVChannelLayout{}; }
  ChannelLayout& operator=(ChannelLayout&& o) noexcept {
    if (this != &o) {
      av_channel_layout_uninit(&layout);
      layout = o.layout;
      o.layout = AVChannelLayout{};
    }
    return *this;
  }
  ~ChannelLayout() { av_channel_layout_uninit(&layout); }
  operator const AVChannelLayout*() const { return &layout; }
};

struct OpenAudio {
  ffmpeg::FormatContextPtr demuxer;
  ffmpeg::CodecContextPtr decoder;
  ffmpeg::SwrContextPtr resampler;
  int stream_index = -1;
  AVRational time_base{0, 1};
  AVCodecID codec_id = AV_CODEC_ID_NONE;
  ChannelLayout input_layout;
};

// Checks and opens in this order: UTF-8 path, the input, the best audio stream
// ("no audio stream found"), the decoder, a non-zero rate ("audio stream reports
// zero sample rate"), a default layout for a decoder that reports no channels.
DecodeResult<OpenAudio> open_audio(const std::filesystem::path& path);

// Only the demuxer and the best audio stream (no decoder).
DecodeResult<OpenAudio> open_audio_stream(const std::filesystem::path& path);

// A resampler from the decoder's current format and rate with `layout` to packed
// f32 with `out_channels` (2: front left and right; 1: front centre) at `out_rate`.
DecodeResult<ffmpeg::SwrContextPtr> make_resampler(const AVCodecContext* dec, const AVChannelLayout& layout,
                                                   uint32_t out_rate, int out_channels);

}  // namespace vantrel_decoder::audio::detail
