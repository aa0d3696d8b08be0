/*
 * Reduces a file's audio to a row of peak levels for drawing a waveform. decode_peaks decodes the
 * whole stream to mono at its own rate and feeds it to an accumulator that keeps the loudest
 * absolute sample of each fixed-size bucket. The two public waveform calls choose the bucket size,
 * then use reduce_peaks to bring the row to the length wanted.
 */
#include "vantrel_decoder/audio/waveform.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio_open.hpp"

namespace vantrel_decoder::audio {

using vantrel_common::Err;
using namespace vantrel_decoder::ffmpeg;

namespace {

// The largest |x| of a run, limited to 1; NaN never wins. Four running peaks
// keep the loop free of a serial dependency.
float chunk_peak(const float* x, std::size_t n) {
  float m[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (std::size_t k = 0; k < 4; ++k) {
      const float v = std::fabs(x[i + k]);
      m[k] = v > m[k] ? v : m[k];
    }
  }
  // The last one to three samples, when the length is no multiple of four.
  for (; i < n; ++i) {
    const float v = std::fabs(x[i]);
    m[0] = v > m[0] ? v : m[0];
  }
  return std::min(std::max(std::max(m[0], m[1]), std::max(m[2], m[3])), 1.0f);
}

// Cuts a stream of samples into buckets regardless of how it arrives: with buckets of 1024, a run
// of 1152 closes one and leaves 128 in the next. Between calls count_ stays below bucket_. The
// bucket size must be at least 1, or add would make no progress.
class PeakAccumulator {
 public:
  explicit PeakAccumulator(uint64_t bucket) : bucket_(bucket) {}
  void add(std::span<const float> samples) {
    std::size_t i = 0;
    while (i < samples.size()) {
      const std::size_t n = static_cast<std::size_t>(
          std::min<uint64_t>(bucket_ - count_, static_cast<uint64_t>(samples.size() - i)));
      peak_ = std::max(peak_, chunk_peak(samples.data() + i, n));
      i += n;
      count_ += n;
      if (count_ == bucket_) {
        peaks_.push_back(peak_);
        peak_ = 0.0f;
        count_ = 0;
      }
    }
  }
  // `n` silent samples: full buckets of silence at once, whatever their number.
  void add_silence(uint64_t n) {
    // Silence first fills the open bucket, which keeps the peak it already has. With buckets of
    // 1024 and none open, 2500 samples close one, add one whole silent bucket and leave 452
    // counted.
    const uint64_t fill = std::min<uint64_t>(n, bucket_ - count_);
    count_ += fill;
    n -= fill;
    if (count_ == bucket_) {
      peaks_.push_back(peak_);
      peak_ = 0.0f;
      count_ = 0;
    }
    if (n == 0) return;
    peaks_.insert(peaks_.end(), static_cast<std::size_t>(n / bucket_), 0.0f);
    count_ = n % bucket_;
  }
  std::vector<float> finish() {
    // An incomplete last bucket still counts as a peak. The vector is moved out, so this is the
    // last call.
    if (count_ > 0) peaks_.push_back(peak_);
    count_ = 0;
    return std::move(peaks_);
  }

 private:
  std::vector<float> peaks_;
  float peak_ = 0.0f;
  uint64_t count_ = 0;
  uint64_t bucket_;
};

uint64_t round_bucket(double x) {
  if (!(x > 0.0)) return 0;  // negative or NaN
  const double r = std::round(x);
  // The constant becomes 2^64 as a double, so whatever passes this test fits the cast.
  if (r >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(r);
}

}  // namespace

// Each output is the highest value of its share of the input, with the share's ends rounded
// outwards so that no peak is lost: 5 values in 2 buckets give indices 0 to 2 and 2 to 4. With
// more buckets than values, values repeat; with no values, all buckets are 0.
std::vector<float> reduce_peaks(std::span<const float> values, uint64_t buckets) {
  std::vector<float> out;
  if (buckets == 0) return out;
  out.reserve(buckets);
  // 128 bits, because the count times the bucket index may not fit in 64.
  const auto n = static_cast<unsigned __int128>(values.size());
  for (uint64_t i = 0; i < buckets; ++i) {
    const auto lo = static_cast<uint64_t>(n * i / buckets);
    auto hi = static_cast<uint64_t>((n * (i + 1) + buckets - 1) / buckets);
    hi = std::min<uint64_t>(std::max<uint64_t>(hi, lo + 1), values.size());
    float best = 0.0f;
    for (uint64_t k = lo; k < hi; ++k) {
      if (values[k] > best) best = values[k];
    }
    out.push_back(best);
  }
  return out;
}

DecodeResult<DecodedPeaks> decode_peaks(const std::filesystem::path& path,
                                        const std::function<uint64_t(uint32_t)>& bucket_rule) {
  auto opened = detail::open_audio(path);
  if (!opened) return Err{std::move(opened).error()};
  detail::OpenAudio a = std::move(opened).value();
  AVCodecContext* dec = a.decoder.get();
  const auto rate = static_cast<uint32_t>(dec->sample_rate);
  auto swr = detail::make_resampler(dec, a.input_layout.layout, rate, 1);
  if (!swr) return Err{std::move(swr).error()};
  a.resampler = std::move(swr).value();

  // The rule gets the rate because it is known only once the stream is open. A result of 0 is
  // raised to 1, which the accumulator requires.
  const uint64_t bucket = std::max<uint64_t>(bucket_rule(rate), 1);
  PeakAccumulator acc(bucket);
  auto frame = make_frame();
  auto converted = make_frame();
  auto packet = make_packet();
  bool end_of_input = false;
  int failures_in_a_row = 0;
  // Peaks count from the media's start, as its sound plays: sound that starts
  // later than the picture is drawn after the silence before it.
  const int64_t origin = media_origin(a.demuxer.get(), a.time_base);
  // Only the first decoded frame can add leading silence; a later gap in the timestamps is not
  // filled.
  bool placed = false;
  for (;;) {
    const int rc = avcodec_receive_frame(dec, frame.get());
    if (rc == AVERROR_EOF) break;
    if (rc == AVERROR(EAGAIN)) {
      if (end_of_input) break;
      const int r = read_packet(a.demuxer.get(), packet.get());
      if (r < 0) {
        if (!read_error_ends_input(r)) return Err{DecodeError::demux(r)};
        end_of_input = true;
        if (const int s = avcodec_send_packet(dec, nullptr); s < 0 && s != AVERROR_EOF) {
          return Err{DecodeError::decode(s)};
        }
        continue;
      }
      if (packet->stream_index == a.stream_index) {
        const int s = avcodec_send_packet(dec, packet.get());
        av_packet_unref(packet.get());
        // A damaged packet leaves a gap in the peaks, not an error.
        if (s < 0 && !is_damage(s)) return Err{DecodeError::decode(s)};
      } else {
        av_packet_unref(packet.get());
      }
      continue;
    }
    if (rc < 0) {
      if (!is_damage(rc) || ++failures_in_a_row > 1000) return Err{DecodeError::decode(rc)};
      continue;
    }
    failures_in_a_row = 0;
    if (!placed) {
      placed = true;
      int64_t ts = frame->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = frame->pts;
      if (ts != AV_NOPTS_VALUE && ts > origin && a.time_base.num > 0 && a.time_base.den > 0) {
        // Ticks to samples: a first frame 500 ticks after the origin, with a time base of 1/1000
        // at 48000 Hz, gives 24000 silent samples.
        const __int128 lead = (static_cast<__int128>(ts) - origin) * a.time_base.num * rate / a.time_base.den;
        // More than a day of silence is a broken timestamp, not a late start.
        if (lead > 0 && lead <= static_cast<__int128>(rate) * 86400) acc.add_silence(static_cast<uint64_t>(lead));
      }
    }
    if (frame->ch_layout.nb_channels == 0) av_channel_layout_copy(&frame->ch_layout, a.input_layout);
    av_frame_unref(converted.get());
    converted->format = AV_SAMPLE_FMT_FLT;
    converted->sample_rate = static_cast<int>(rate);
    converted->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    const int c = swr_convert_frame(a.resampler.get(), converted.get(), frame.get());
    av_frame_unref(frame.get());
    if (c < 0) return Err{DecodeError::decode(c)};
    acc.add({reinterpret_cast<const float*>(converted->data[0]), static_cast<std::size_t>(converted->nb_samples)});
  }
  // Samples the resampler still holds after the last frame belong to the final peaks, so it is
  // emptied until it returns none.
  std::vector<float> tail(1024);
  for (;;) {
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(tail.data())};
    const int got = swr_convert(a.resampler.get(), out, 1024, nullptr, 0);
    if (got <= 0) break;
    acc.add(std::span<const float>(tail).first(static_cast<std::size_t>(got)));
  }
  return DecodedPeaks{acc.finish(), rate, bucket};
}

DecodeResult<std::vector<float>> waveform_peaks(const std::filesystem::path& path, uint64_t buckets) {
  if (buckets == 0) return Err{DecodeError::unsupported("zero waveform buckets")};
  // A fixed fine resolution first, since the stream's length is known only after decoding; the
  // reduction then gives exactly the number of buckets asked for.
  auto decoded = decode_peaks(path, [](uint32_t) { return uint64_t{1024}; });
  if (!decoded) return Err{std::move(decoded).error()};
  if (decoded->peaks.empty()) return Err{DecodeError::unsupported("audio stream has no samples")};
  return reduce_peaks(decoded->peaks, buckets);
}

// Returns the rate really achieved, since a bucket is a whole number of samples: 200 per second at
// 44100 Hz means 220.5, rounded to 221, so about 199.55.
DecodeResult<PeaksPerSecond> waveform_peaks_per_second(const std::filesystem::path& path, double per_second,
                                                       uint64_t max_count) {
  if (!(per_second > 0.0) || max_count == 0) return Err{DecodeError::unsupported("invalid waveform resolution")};
  auto decoded = decode_peaks(path, [per_second](uint32_t rate) {
    return round_bucket(static_cast<double>(rate) / per_second);
  });
  if (!decoded) return Err{std::move(decoded).error()};
  if (decoded->peaks.empty()) return Err{DecodeError::unsupported("audio stream has no samples")};
  const double achieved = static_cast<double>(decoded->sample_rate) / static_cast<double>(decoded->bucket_size);
  const uint64_t n = decoded->peaks.size();
  if (n <= max_count) return PeaksPerSecond{std::move(decoded->peaks), achieved};
  // Reduction stretches each peak over more time, so the rate falls with it: 6000 peaks at 100 per
  // second cut to 1500 give 25 per second.
  return PeaksPerSecond{reduce_peaks(decoded->peaks, max_count),
                        achieved * static_cast<double>(max_count) / static_cast<double>(n)};
}

}  // namespace vantrel_decoder::audio
