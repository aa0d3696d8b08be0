/*
 * Plays a file's audio as interleaved stereo float at a chosen rate, addressed by output frame
 * number counted from the media's start. Reading hands out samples from a buffer that fill_pending
 * refills by demuxing, decoding and resampling until something comes out. Seeking either discards
 * forward through that same path or jumps the demuxer, resets the decoding state and discards up
 * to the target. The position is taken from a timestamp or an index entry once after a jump and
 * from then on advanced by counting frames.
 */
#include "vantrel_decoder/audio/playback.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>
#include <limits>

#include "audio_open.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_decoder/audio/samples.hpp"

namespace vantrel_decoder::audio::playback {

using vantrel_common::Err;
using namespace vantrel_decoder::ffmpeg;

namespace {
constexpr const char* kTarget = "vantrel_decoder::audio::playback";
// In output frames: one second at 48 kHz, about 1.09 s at 44.1 kHz. A longer way forward is sought
// instead of decoded through.
constexpr int64_t kMaxDiscardForward = 48000;

// Timestamps times rates can exceed 64 bits, so the callers compute in 128 and clamp here instead
// of letting the value wrap.
int64_t saturate_i64(__int128 v) {
  if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}
}  // namespace

struct AudioSource::State {
  // Output frame number of the next unread frame; empty until a decoded frame or an index entry
  // establishes it.
  std::optional<int64_t> position;
  std::vector<float> pending;
  // Counts floats, not frames, and moves in steps of two so that left and right stay paired.
  std::size_t read_offset = 0;
  std::filesystem::path path;
  std::optional<std::vector<mp3_index::Mp3IndexEntry>> mp3_index;
  // Set before the first build, so a file whose index cannot be built is not scanned again at each
  // seek.
  bool mp3_index_attempted = false;
  bool is_mp3 = false;
  detail::OpenAudio in;
  // Where the media starts, in the stream's ticks: output frame 0 is there,
  // as source time 0 of the media's picture is.
  int64_t origin = 0;
  uint32_t output_rate = 0;
  // Set once the demuxer has ended and the decoder has been told to flush. Together with drained
  // it makes further reads yield nothing until a seek clears both.
  bool end_of_input = false;
  bool drained = false;
  FramePtr frame = make_frame();
  FramePtr converted = make_frame();
  PacketPtr packet = make_packet();
  // Packets and frames of a damaged stream skipped so far; logged once on close.
  uint64_t damaged = 0;

  ~State() {
    if (damaged != 0) VLOG_WARN(kTarget, "skipped damaged packets", {"path", path.string()}, {"count", damaged});
  }

  std::size_t unread_frames() const { return (pending.size() - read_offset) / 2; }

  DecodeResult<bool> drain_resampler();
  DecodeResult<bool> fill_pending();
  DecodeResult<void> new_resampler();
  DecodeResult<void> discard_to(int64_t target);
  void take_converted(const AVFrame* f);
};

void AudioSource::State::take_converted(const AVFrame* f) {
  const auto* data = reinterpret_cast<const float*>(f->data[0]);
  pending.insert(pending.end(), data, data + static_cast<std::size_t>(f->nb_samples) * 2);
}

// Also used on a seek: a fresh resampler holds no delayed samples from the old place.
DecodeResult<void> AudioSource::State::new_resampler() {
  auto swr = detail::make_resampler(in.decoder.get(), in.input_layout.layout, output_rate, 2);
  if (!swr) return Err{std::move(swr).error()};
  in.resampler = std::move(swr).value();
  return {};
}

DecodeResult<bool> AudioSource::State::drain_resampler() {
  if (drained) return false;
  // Set first, so that the resampler's tail is asked for once and the next call reports the end.
  drained = true;
  av_frame_unref(converted.get());
  converted->format = AV_SAMPLE_FMT_FLT;
  converted->sample_rate = static_cast<int>(output_rate);
  av_channel_layout_default(&converted->ch_layout, 2);
  converted->nb_samples = 4096;
  if (av_frame_get_buffer(converted.get(), 0) < 0) return false;
  // A null input asks for the samples the resampler still holds back.
  const int got = swr_convert(in.resampler.get(), converted->data, 4096, nullptr, 0);
  if (got <= 0) return false;
  converted->nb_samples = got;
  take_converted(converted.get());
  return unread_frames() > 0;
}

// Adds at least one frame to pending and returns true, or returns false at the end of the stream.
// The decoder is asked for a frame first and gets another packet only when it has none ready.
DecodeResult<bool> AudioSource::State::fill_pending() {
  if (read_offset >= pending.size()) {
    pending.clear();
    read_offset = 0;
  }
  const std::size_t before = pending.size();
  AVCodecContext* dec = in.decoder.get();
  int failures_in_a_row = 0;
  for (;;) {
    int rc = avcodec_receive_frame(dec, frame.get());
    if (rc == AVERROR_EOF) return drain_resampler();
    if (rc == AVERROR(EAGAIN)) {
      if (end_of_input) return drain_resampler();
      for (;;) {
        const int r = read_packet(in.demuxer.get(), packet.get());
        if (r < 0) {
          if (!read_error_ends_input(r)) return Err{DecodeError::demux(r)};
          // Data that cannot be parsed ends the input; what came before stays.
          if (r != AVERROR_EOF) ++damaged;
          end_of_input = true;
          // A null packet makes the decoder give out the frames it still holds; AVERROR_EOF only
          // means that it was already flushing.
          if (const int s = avcodec_send_packet(dec, nullptr); s < 0 && s != AVERROR_EOF) {
            return Err{DecodeError::decode(s)};
          }
          break;
        }
        if (packet->stream_index != in.stream_index) {
          av_packet_unref(packet.get());
          continue;
        }
        const int s = avcodec_send_packet(dec, packet.get());
        av_packet_unref(packet.get());
        if (s >= 0) break;
        // A damaged packet costs its own samples, not the rest of the stream.
        if (!is_damage(s)) return Err{DecodeError::decode(s)};
        ++damaged;
      }
      continue;
    }
    if (rc < 0) {
      // Damage is skipped, but the 1001st failure without a good frame between gives up, so a
      // stream that only fails cannot loop on.
      if (!is_damage(rc) || ++failures_in_a_row > 1000) return Err{DecodeError::decode(rc)};
      ++damaged;
      continue;
    }
    failures_in_a_row = 0;

    if (frame->ch_layout.nb_channels == 0) av_channel_layout_copy(&frame->ch_layout, &in.input_layout.layout);
    // Only the first frame after opening or after a timestamp seek sets the position; later ones
    // are counted, so uneven timestamps do not shift it. With a time base of 1/1000, origin 500,
    // timestamp 1500 and 48000 Hz output, the position is 1000 * 48000 / 1000 = 48000. A frame
    // before the origin counts as 0.
    if (!position) {
      int64_t ts = frame->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = frame->pts;
      if (ts == AV_NOPTS_VALUE) ts = origin;
      const __int128 den = in.time_base.den >= 1 ? in.time_base.den : 1;
      const __int128 p = (static_cast<__int128>(ts) - origin) * in.time_base.num * output_rate / den;
      position = std::max<int64_t>(saturate_i64(p), 0);
    }
    av_frame_unref(converted.get());
    converted->format = AV_SAMPLE_FMT_FLT;
    converted->sample_rate = static_cast<int>(output_rate);
    av_channel_layout_default(&converted->ch_layout, 2);
    const int c = swr_convert_frame(in.resampler.get(), converted.get(), frame.get());
    av_frame_unref(frame.get());
    if (c < 0) return Err{DecodeError::decode(c)};
    if (converted->nb_samples > 0) take_converted(converted.get());
    // The resampler may keep a whole frame's samples back, so one decoded frame is not always
    // enough.
    if (pending.size() > before) return true;
  }
}

// Drops frames until the target is next. It also succeeds short of it when the stream ends, and
// beyond it when decoding started later, so position tells where it really stands.
DecodeResult<void> AudioSource::State::discard_to(int64_t target) {
  for (;;) {
    if (position && *position >= target) return {};
    if (unread_frames() == 0) {
      auto more = fill_pending();
      if (!more) return Err{std::move(more).error()};
      if (!*more) return {};
      continue;
    }
    if (!position) return {};  // only a decoded frame establishes it
    // From 46000 to 48000 with 1152 frames unread, all 1152 go first (47152), then 848 of the next
    // batch.
    const auto skip = static_cast<std::size_t>(std::min<int64_t>(target - *position, unread_frames()));
    read_offset += skip * 2;
    *position += static_cast<int64_t>(skip);
  }
}

AudioSource::AudioSource(std::unique_ptr<State> s) : s_(std::move(s)) {}
AudioSource::AudioSource(AudioSource&&) noexcept = default;
AudioSource& AudioSource::operator=(AudioSource&&) noexcept = default;
AudioSource::~AudioSource() = default;

std::optional<int64_t> AudioSource::position() const noexcept { return s_->position; }
uint64_t AudioSource::damaged_packets() const noexcept { return s_->damaged; }
uint32_t AudioSource::output_rate() const noexcept { return s_->output_rate; }

DecodeResult<AudioSource> open_audio_source(const std::filesystem::path& path, uint32_t output_rate) {
  ensure_initialised();
  if (output_rate == 0) return Err{DecodeError::unsupported("zero output sample rate")};
  auto opened = detail::open_audio(path);
  if (!opened) return Err{std::move(opened).error()};
  auto s = std::make_unique<AudioSource::State>();
  s->in = std::move(opened).value();
  s->path = path;
  s->output_rate = output_rate;
  s->is_mp3 = s->in.codec_id == AV_CODEC_ID_MP3;
  s->origin = media_origin(s->in.demuxer.get(), s->in.time_base);
  // Needs the opened input and the output rate, so both are set before it.
  if (auto r = s->new_resampler(); !r) return Err{std::move(r).error()};
  return AudioSource(std::move(s));
}

// Returns stereo frames, not floats; fewer than the buffer holds means the stream has ended. With
// an odd buffer length the last float is left untouched.
DecodeResult<std::size_t> read_audio_samples(AudioSource& source, std::span<float> buffer) {
  auto& s = *source.s_;
  const std::size_t wanted = buffer.size() / 2;
  std::size_t written = 0;
  while (written < wanted) {
    if (s.unread_frames() == 0) {
      auto more = s.fill_pending();
      if (!more) return Err{std::move(more).error()};
      if (!*more) break;
      continue;
    }
    const std::size_t n = std::min(s.unread_frames(), wanted - written);
    float* dst = buffer.data() + written * 2;
    const float* src = s.pending.data() + s.read_offset;
    for (std::size_t i = 0; i < n * 2; ++i) dst[i] = sanitize_sample(src[i]);
    s.read_offset += n * 2;
    written += n;
    if (s.position) *s.position += static_cast<int64_t>(n);
  }
  return written;
}

DecodeResult<void> seek_audio(AudioSource& source, int64_t target) {
  auto& s = *source.s_;
  target = std::max<int64_t>(target, 0);
  if (s.position) {
    if (*s.position == target) return {};
    if (target > *s.position && target - *s.position <= kMaxDiscardForward) return s.discard_to(target);
  }

  // Everything that remembers the old place is dropped together: decoder, resampler, end flags and
  // unread samples. The position is left to the caller, which sets it from the index entry or
  // clears it for the next frame to set.
  auto reset_decoding = [&s]() -> DecodeResult<void> {
    avcodec_flush_buffers(s.in.decoder.get());
    if (auto r = s.new_resampler(); !r) return r;
    s.end_of_input = false;
    s.drained = false;
    s.pending.clear();
    s.read_offset = 0;
    return {};
  };

  if (s.is_mp3) {
    if (!s.mp3_index_attempted) {
      s.mp3_index_attempted = true;
      auto built = mp3_index::build_mp3_index(s.path);
      if (built) {
        s.mp3_index = std::move(built).value();
      } else {
        VLOG_DEBUG(kTarget, "mp3 seek index unavailable; using pts seek", {"error", built.error().to_string()});
      }
    }
    const AVRational tb = s.in.time_base;
    if (s.mp3_index && !s.mp3_index->empty() && tb.num > 0 && tb.den > 0) {
      const auto& index = *s.mp3_index;
      const uint64_t n = static_cast<uint64_t>(tb.num) * s.output_rate;
      // Target frame to stream ticks. For frame 96000 at 48000 Hz with a time base of 1/1000, ts
      // is 2000, back is 250 (a quarter second) and t is 1750, so decoding starts early enough for
      // the decoder to warm up before the target.
      const auto ts = static_cast<int64_t>(static_cast<__int128>(target) * tb.den / n) + s.origin;
      const uint32_t back = static_cast<uint32_t>(tb.den) >= 4u * static_cast<uint32_t>(tb.num)
                                ? static_cast<uint32_t>(tb.den) / (4u * static_cast<uint32_t>(tb.num))
                                : 0u;
      // With ticks too coarse for a quarter second, one tick back has to do.
      int64_t t = back == 0 ? ts - 1 : ts - back;
      if (t < 1) t = 0;
      auto it = std::upper_bound(index.begin(), index.end(), t,
                                 [](int64_t v, const mp3_index::Mp3IndexEntry& e) { return v < e.pts; });
      {
        // upper_bound gives the first entry after t, so the one before it is the last at or before
        // t. Where all entries lie later, the first is used.
        const auto& entry = it == index.begin() ? index.front() : *(it - 1);
        if (av_seek_frame(s.in.demuxer.get(), s.in.stream_index, entry.byte_pos, AVSEEK_FLAG_BYTE) >= 0) {
          if (auto r = reset_decoding(); !r) return r;
          // After a byte seek the decoder trims nothing, so its first sample
          // lies the stream's start delay (encoder and decoder priming, which
          // a decode from the top trims) after the packet's timestamp.
          const AVStream* st = s.in.demuxer->streams[s.in.stream_index];
          const int64_t delay = st->start_time != AV_NOPTS_VALUE && st->start_time > 0 ? st->start_time : 0;
          const __int128 p = (static_cast<__int128>(entry.pts) + delay - s.origin) * n / tb.den;
          s.position = std::max<int64_t>(saturate_i64(p), 0);
          return s.discard_to(target);
        }
        VLOG_DEBUG(kTarget, "mp3 byte seek rejected; using pts seek", {"byte", entry.byte_pos});
      }
    }
  }

  const int64_t origin_us = av_rescale_q(s.origin, s.in.time_base, AVRational{1, 1000000});
  // Stream index -1 below makes the seek count in microseconds, on the file's own clock, hence the
  // origin added back. Frame 48000 at 48000 Hz with origin 0 is 1000000 us, and the seek aims 200
  // ms earlier, at 800000, which is also the latest landing point allowed.
  const auto us = static_cast<int64_t>(static_cast<__int128>(target) * 1000000 / s.output_rate) + origin_us;
  const int64_t seek_us = us - 200000 > 0 ? us - 200000 : 0;
  // Near the start, seek to the very first packet rather than to the start:
  // the packets before it carry the codec's priming, which the decoder needs
  // to trim and to warm up, else the first frames come out wrong.
  const int64_t seek_ts = us - 200000 > std::max<int64_t>(origin_us, 0) ? seek_us : std::numeric_limits<int64_t>::min() + 1;
  if (avformat_seek_file(s.in.demuxer.get(), -1, std::numeric_limits<int64_t>::min(), seek_ts, seek_us, 0) < 0) {
    VLOG_DEBUG(kTarget, "audio seek failed; decoding from current position", {"target", target}, {"us", seek_us});
  }
  if (auto r = reset_decoding(); !r) return r;
  // Where the demuxer landed is unknown, so the next decoded frame's timestamp decides, even if
  // the seek failed.
  s.position.reset();
  return s.discard_to(target);
}

}  // namespace vantrel_decoder::audio::playback
