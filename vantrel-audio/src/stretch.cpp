#include "vantrel_audio/stretch.hpp"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>

#include "vantrel_audio/samples.hpp"
#include "vantrel_decoder/audio/playback.hpp"

namespace vantrel_audio::stretch {

using RubberBand::RubberBandStretcher;
using vantrel_common::Err;
namespace playback = vantrel_decoder::audio::playback;

namespace {
constexpr std::size_t kChunk = 4096;  // frames handed to the stretcher at once
// Input the stretcher may hold back beyond its start pad before output appears.
constexpr double kHoldback = 4096.0;
constexpr double kLargestRatio = 64.0;
}  // namespace

// Rubber Band delivers whatever output it has ready, later than its input. The
// wrapper turns that into fixed-size blocks: it pads the start so the first input
// frame sits at the centre of the first window, drops the stretcher's start delay
// (so its output stream lines up with the input), then delays that stream by a
// fixed latency held in a FIFO that begins with that many silent frames.
struct TimeStretcher::Impl {
  int channels;
  RubberBandStretcher rb;
  int64_t latency = 0;
  bool started = false;
  int64_t to_drop = 0;  // aligned output frames still to discard (start delay, pre-roll)
  std::vector<float> fifo;  // interleaved
  std::size_t fifo_head = 0;  // in samples
  std::vector<std::vector<float>> planes_in, planes_out;
  std::vector<float*> ptr_out;
  std::vector<const float*> ptr_in;

  Impl(int ch, uint32_t rate, double max_ratio)
      : channels(ch),
        rb(rate, static_cast<std::size_t>(ch),
           RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner),
        planes_in(static_cast<std::size_t>(ch), std::vector<float>(kChunk)),
        planes_out(static_cast<std::size_t>(ch), std::vector<float>(kChunk)),
        ptr_out(static_cast<std::size_t>(ch)),
        ptr_in(static_cast<std::size_t>(ch)) {
    rb.setMaxProcessSize(kChunk);
    const double ratio = std::clamp(std::isfinite(max_ratio) ? max_ratio : 1.0, 1.0, kLargestRatio);
    latency = static_cast<int64_t>(std::ceil((static_cast<double>(rb.getPreferredStartPad()) + kHoldback) * ratio));
    fifo.assign(static_cast<std::size_t>(latency) * static_cast<std::size_t>(ch), 0.0f);
  }

  // The stretcher applies a ratio when it processes input, which lags the
  // input it was given by about its start pad; a ratio set for a block would
  // otherwise also stretch the previous block's tail, and under a changing
  // ratio the output would drift from the requested length. So each block's
  // intended ratio is kept with its input, and the ratio set while a block is
  // fed is the average of the intended ratios of the input processed then.
  struct Segment {
    double frames;
    double ratio;
  };
  std::deque<Segment> schedule;
  double fed = 0.0;       // input frames given after the start pad
  double schedule_start = 0.0;  // input position of schedule.front()
  double lag = 0.0;       // input the stretcher holds back, in frames

  double scheduled_ratio(double from, double len) const {
    if (schedule.empty()) return rb.getTimeRatio();
    double acc = 0.0, covered = 0.0, pos = schedule_start;
    for (const Segment& seg : schedule) {
      const double a = std::max(from, pos), b = std::min(from + len, pos + seg.frames);
      if (b > a) {
        acc += (b - a) * seg.ratio;
        covered += b - a;
      }
      pos += seg.frames;
    }
    // Before the first segment the first ratio holds, after the last the last.
    if (from < schedule_start) {
      const double before = std::min(schedule_start - from, len);
      acc += before * schedule.front().ratio;
      covered += before;
    }
    if (covered < len) {
      acc += (len - covered) * schedule.back().ratio;
      covered = len;
    }
    return covered > 0.0 ? acc / covered : schedule.back().ratio;
  }

  void forget_before(double position) {
    while (schedule.size() > 1 && schedule_start + schedule.front().frames < position) {
      schedule_start += schedule.front().frames;
      schedule.pop_front();
    }
  }

  void set_ratio(double time_ratio) {
    if (std::isfinite(time_ratio) && time_ratio > 0.0) {
      rb.setTimeRatio(std::clamp(time_ratio, 1.0 / 1024.0, 1024.0));
    }
  }

  void start() {
    if (started) return;
    started = true;
    const std::size_t pad = rb.getPreferredStartPad();
    lag = static_cast<double>(pad);
    to_drop = static_cast<int64_t>(rb.getStartDelay());
    for (auto& p : planes_in) std::fill(p.begin(), p.end(), 0.0f);
    for (std::size_t done = 0; done < pad;) {
      const std::size_t n = std::min(kChunk, pad - done);
      feed(n, false);
      done += n;
    }
  }

  // Hands planes_in[.][0..n) to the stretcher and collects what it has ready.
  void feed(std::size_t n, bool final) {
    for (std::size_t c = 0; c < ptr_in.size(); ++c) ptr_in[c] = planes_in[c].data();
    rb.process(ptr_in.data(), n, final);
    collect();
  }

  void collect() {
    for (;;) {
      const int avail = rb.available();
      if (avail <= 0) return;
      for (std::size_t c = 0; c < ptr_out.size(); ++c) ptr_out[c] = planes_out[c].data();
      const std::size_t got = rb.retrieve(ptr_out.data(), std::min<std::size_t>(static_cast<std::size_t>(avail), kChunk));
      if (got == 0) return;
      std::size_t from = 0;
      if (to_drop > 0) {
        from = static_cast<std::size_t>(std::min<int64_t>(to_drop, static_cast<int64_t>(got)));
        to_drop -= static_cast<int64_t>(from);
      }
      for (std::size_t i = from; i < got; ++i) {
        for (std::size_t c = 0; c < planes_out.size(); ++c) fifo.push_back(planes_out[c][i]);
      }
    }
  }

  void push_input(std::span<const float> input) {
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t frames = input.size() / ch;
    for (std::size_t done = 0; done < frames;) {
      const std::size_t n = std::min(kChunk, frames - done);
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < ch; ++c) {
          const float v = input[(done + i) * ch + c];
          planes_in[c][i] = std::isfinite(v) ? v : 0.0f;
        }
      }
      feed(n, false);
      done += n;
    }
  }

  void pop_output(std::span<float> output) {
    const std::size_t have = fifo.size() - fifo_head;
    const std::size_t n = std::min(have, output.size());
    std::copy_n(fifo.begin() + static_cast<std::ptrdiff_t>(fifo_head), n, output.begin());
    std::fill(output.begin() + static_cast<std::ptrdiff_t>(n), output.end(), 0.0f);
    fifo_head += n;
    if (fifo_head > (1u << 16) && fifo_head * 2 > fifo.size()) {
      fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(fifo_head));
      fifo_head = 0;
    }
  }
};

TimeStretcher::TimeStretcher(int channels, uint32_t sample_rate, double max_time_ratio)
    : d_(std::make_unique<Impl>(std::max(channels, 1), std::max<uint32_t>(sample_rate, 1), max_time_ratio)) {}
TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::set_transpose_factor(float factor) {
  if (std::isfinite(factor) && factor > 0.0f) d_->rb.setPitchScale(factor);
}
int64_t TimeStretcher::input_latency() const { return 0; }
int64_t TimeStretcher::output_latency() const { return d_->latency; }

void TimeStretcher::seek(std::span<const float> input, double playback_rate) {
  if (std::isfinite(playback_rate) && playback_rate > 0.0) d_->set_ratio(1.0 / playback_rate);
  d_->start();
  const auto frames = static_cast<double>(input.size() / static_cast<std::size_t>(d_->channels));
  d_->to_drop += static_cast<int64_t>(std::llround(frames * d_->rb.getTimeRatio()));
  if (frames > 0.0) d_->schedule.push_back({frames, d_->rb.getTimeRatio()});
  d_->push_input(input);
  d_->fed += frames;
}

void TimeStretcher::process(std::span<const float> input, std::span<float> output) {
  const auto ch = static_cast<std::size_t>(d_->channels);
  const std::size_t in_frames = input.size() / ch, out_frames = output.size() / ch;
  if (in_frames > 0 && out_frames > 0) {
    const double intended = static_cast<double>(out_frames) / static_cast<double>(in_frames);
    if (!d_->started) d_->set_ratio(intended);  // the start delay depends on it
    d_->start();
    d_->schedule.push_back({static_cast<double>(in_frames), intended});
    const double from = d_->fed - d_->lag;
    d_->set_ratio(d_->scheduled_ratio(from, static_cast<double>(in_frames)));
    d_->forget_before(from - 4.0 * d_->lag);
  }
  d_->start();
  d_->fed += static_cast<double>(in_frames);
  d_->push_input(input.first(in_frames * ch));
  d_->pop_output(output.first(out_frames * ch));
}

void TimeStretcher::flush(std::span<float> output) {
  d_->start();
  // Silence after the last input pushes its tail through the stretcher's
  // windows; a final block would drop the last partial window instead.
  const auto ch = static_cast<std::size_t>(d_->channels);
  for (auto& p : d_->planes_in) std::fill(p.begin(), p.end(), 0.0f);
  const std::size_t want = output.size() / ch;
  // What is still held back was meant for the ratios it was given with.
  if (!d_->schedule.empty()) d_->set_ratio(d_->scheduled_ratio(d_->fed - d_->lag, d_->lag));
  // Enough input for `want` frames at the current ratio, bounded in case the
  // stretcher stalls.
  const double per_input = std::max(d_->rb.getTimeRatio(), 1.0 / 1024.0);
  const auto limit = static_cast<std::size_t>(
      std::min(static_cast<double>(want) / per_input + 16.0 * kChunk, 4.0 * 1024 * 1024));
  for (std::size_t fed = 0; (d_->fifo.size() - d_->fifo_head) / ch < want && fed < limit; fed += kChunk) {
    d_->feed(kChunk, false);
  }
  d_->pop_output(output);
}

std::vector<float> stretch_aligned(TimeStretcher& processor, std::span<const float> input, int64_t out_frames) {
  const auto out = static_cast<std::size_t>(std::max<int64_t>(out_frames, 0));
  const std::size_t in_frames = input.size() / 2;
  const auto li = static_cast<std::size_t>(std::max<int64_t>(processor.input_latency(), 0));
  const auto lo = static_cast<std::size_t>(std::max<int64_t>(processor.output_latency(), 0));
  const std::size_t pre = std::min(li, in_frames);
  const double rate = out > 0 ? static_cast<double>(in_frames) / static_cast<double>(out) : 1.0;
  processor.seek(input.first(pre * 2), rate);
  std::vector<float> buf((out + lo) * 2, 0.0f);
  processor.process(input.subspan(pre * 2, (in_frames - pre) * 2), std::span(buf).first(out * 2));
  processor.flush(std::span(buf).subspan(out * 2));
  buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(lo * 2));
  sanitize_samples(buf);
  return buf;
}

DecodeResult<std::vector<float>> decode_source_span(const std::filesystem::path& path, uint32_t sample_rate,
                                                    int64_t start, int64_t count, bool reverse) {
  const auto frames = static_cast<std::size_t>(std::max<int64_t>(count, 0));
  std::vector<float> buf(frames * 2, 0.0f);
  auto opened = playback::open_audio_source(path, sample_rate);
  if (!opened) return Err{std::move(opened).error()};
  playback::AudioSource source = std::move(opened).value();
  if (auto r = playback::seek_audio(source, start); !r) return Err{r.error()};
  std::size_t filled = 0;
  if (auto pos = source.position(); pos && *pos > start) {
    filled = static_cast<std::size_t>(std::min<int64_t>(*pos - start, count));
  }
  while (filled < frames) {
    auto got = playback::read_audio_samples(source, std::span(buf).subspan(filled * 2));
    if (!got) return Err{std::move(got).error()};
    if (*got == 0) break;
    filled += *got;
  }
  if (reverse) {
    for (std::size_t i = 0, j = frames; i + 1 < j; ++i, --j) {
      std::swap(buf[2 * i], buf[2 * (j - 1)]);
      std::swap(buf[2 * i + 1], buf[2 * (j - 1) + 1]);
    }
  }
  return buf;
}

DecodeResult<std::vector<float>> render_stretched_span(const std::filesystem::path& path, uint32_t sample_rate,
                                                       int64_t start, int64_t source_count, int64_t output_count,
                                                       bool reverse, float pitch) {
  const auto out_frames = static_cast<std::size_t>(std::max<int64_t>(output_count, 0));
  if (output_count < 1 || source_count < 1) return std::vector<float>(out_frames * 2, 0.0f);
  auto span = decode_source_span(path, sample_rate, start, source_count, reverse);
  if (!span) return span;
  const std::vector<float> input = std::move(span).value();
  TimeStretcher processor(2, sample_rate, static_cast<double>(output_count) / static_cast<double>(source_count));
  if (std::fabs(pitch - 1.0f) > FLT_EPSILON) processor.set_transpose_factor(pitch);
  return stretch_aligned(processor, input, output_count);
}

void compensate_stretch_latency(std::vector<float>& samples, uint64_t latency) {
  const uint64_t n = samples.size() / 2;
  if (latency == 0 || latency >= n) return;
  const uint64_t k_end = std::min(latency, n - latency);
  for (uint64_t k = 0; k < k_end; ++k) {
    for (uint64_t c = 0; c < 2; ++c) {
      samples[2 * (latency + k) + c] -= samples[2 * (latency - 1 - k) + c];
    }
  }
  std::copy(samples.begin() + static_cast<std::ptrdiff_t>(2 * latency),
            samples.begin() + static_cast<std::ptrdiff_t>(2 * n), samples.begin());
}

}  // namespace vantrel_audio::stretch
