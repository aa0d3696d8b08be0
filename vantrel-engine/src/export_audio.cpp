#include <vantrel_engine/export_audio.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include <vantrel_decoder/audio/denoise.hpp>
#include <vantrel_decoder/audio/samples.hpp>
#include <vantrel_decoder/audio/stretch.hpp>

namespace vantrel_engine::export_audio {

namespace vm = vantrel_models;
namespace pb = vantrel_decoder::audio::playback;
namespace stretch = vantrel_decoder::audio::stretch;
namespace denoise = vantrel_decoder::audio::denoise;
using vantrel_common::Err;
using vantrel_decoder::DecodeError;

namespace {

EngineError export_failure(const char* context, const std::filesystem::path& path, const DecodeError& e) {
  return EngineError::Export{std::string(context) + " " + path.string() + ": " + e.to_string()};
}

vm::ScalarParam volume_in_frames(const vm::ScalarParam& volume, vm::Rational rate) {
  const auto* keys = volume.keyframes();
  if (keys == nullptr) return volume;
  vm::ScalarParam::Keyframes out = *keys;
  for (auto& k : out) k.t = ticks_to_export_frames(k.t, rate);
  return vm::ScalarParam::keyframed(std::move(out));
}

bool is_unity_curve(const vm::ScalarParam& curve) {
  const float* c = curve.constant_value();
  return c != nullptr && *c == 1.0f;
}

float gain_at(const ExportAudioEntry& e, int64_t frame) {
  const float* c = e.volume.constant_value();
  if (c != nullptr && *c == 1.0f && e.fade_in == 0 && e.fade_out == 0) return 1.0f;
  return vm::clip_gain_at(frame - e.start, e.end - e.start, e.volume, e.fade_in, e.fade_out);
}

// Adds `frames` frames of `src` into `dst` with the entry's gain from `frame`
// on. Between the fades of a clip with a constant volume the gain is one
// number, so that stretch is mixed without asking for it per frame.
void mix_into(const ExportAudioEntry& e, int64_t frame, const float* src, float* dst, std::size_t frames) {
  const float* c = e.volume.constant_value();
  std::size_t i = 0;
  while (i < frames) {
    const int64_t f = frame + static_cast<int64_t>(i);
    const int64_t local = f - e.start, length = e.end - e.start;
    if (c != nullptr && !(e.fade_in > 0 && local < e.fade_in) && !(e.fade_out > 0 && length - local < e.fade_out)) {
      // Constant until the fade-out begins (or the span ends).
      int64_t flat_end = e.fade_out > 0 ? length - e.fade_out + 1 : length;
      const std::size_t n = static_cast<std::size_t>(
          std::clamp<int64_t>(flat_end - local, 1, static_cast<int64_t>(frames - i)));
      const float g = *c;
      for (std::size_t k = i * 2; k < (i + n) * 2; ++k) dst[k] += src[k] * g;
      i += n;
      continue;
    }
    const float g = gain_at(e, f);
    dst[2 * i] += src[2 * i] * g;
    dst[2 * i + 1] += src[2 * i + 1] * g;
    ++i;
  }
}

// The largest output/input ratio a ramp asks of the stretcher: the average
// ratio times the spread of the curve's values.
double largest_ramp_ratio(const vm::ScalarParam& curve, double average) {
  float lo = 0.0f, hi = 0.0f;
  if (const float* c = curve.constant_value()) {
    lo = hi = *c;
  } else if (const auto* keys = curve.keyframes(); keys && !keys->empty()) {
    lo = hi = keys->front().v;
    for (const auto& k : *keys) {
      lo = std::min(lo, k.v);
      hi = std::max(hi, k.v);
    }
  }
  if (!(lo > 0.0f) || !(hi > 0.0f)) return average;
  return average * static_cast<double>(hi) / static_cast<double>(lo);
}

// A clip whose speed follows a curve: the stretch ratio of each output block
// follows the curve's progress through the source.
vantrel_common::Result<std::vector<float>, DecodeError> render_ramp(const ExportAudioEntry& e) {
  auto decoded = stretch::decode_source_span(e.path, kExportRate, e.source_start, e.source_length, e.reversed);
  if (!decoded) return decoded;
  const std::vector<float> input = std::move(decoded).value();
  const auto r = static_cast<int64_t>(input.size() / 2);
  const int64_t out = std::max<int64_t>(e.end - e.start, 0);
  std::vector<float> output(static_cast<std::size_t>(out) * 2, 0.0f);
  if (out == 0) return output;

  const double average = r > 0 ? static_cast<double>(out) / static_cast<double>(r) : 1.0;
  stretch::TimeStretcher processor(2, kExportRate, largest_ramp_ratio(*e.speed_curve, average));
  if (std::fabs(e.pitch_ratio - 1.0f) > FLT_EPSILON) processor.set_transpose_factor(e.pitch_ratio);
  const int64_t li = processor.input_latency();
  const int64_t lo = processor.output_latency();

  if (out < 2 * lo) {
    // Too short to hold the latency twice: one aligned pass over the whole
    // span, so the clip neither starts late nor loses its end.
    return stretch::stretch_aligned(processor, input, out);
  }

  std::vector<float> shifted(input.size(), 0.0f);
  if (li < r) {
    std::copy(input.begin() + li * 2, input.end(), shifted.begin());
  }
  const int64_t pre = std::min(r, li);
  processor.seek(std::span(input).first(static_cast<std::size_t>(pre) * 2),
                 static_cast<double>(r) / static_cast<double>(out));
  int64_t v = 0, s = 0;
  while (v < out) {
    const int64_t end = std::min<int64_t>(v + 1024, out);
    const double p = vm::speed_curve_progress(*e.speed_curve, static_cast<double>(end) / static_cast<double>(out));
    int64_t x = std::llround(std::clamp(p, 0.0, 1.0) * static_cast<double>(r));
    x = std::clamp(x, s, r);
    processor.process(std::span(shifted).subspan(static_cast<std::size_t>(s) * 2, static_cast<std::size_t>(x - s) * 2),
                      std::span(output).subspan(static_cast<std::size_t>(v) * 2, static_cast<std::size_t>(end - v) * 2));
    s = x;
    v = end;
  }
  stretch::compensate_stretch_latency(output, static_cast<uint64_t>(lo));
  processor.flush(std::span(output).subspan(static_cast<std::size_t>(out - lo) * 2));
  vantrel_decoder::audio::sanitize_samples(output);
  return output;
}

}  // namespace

int64_t ticks_to_export_frames(int64_t ticks, vm::Rational rate) {
  if (rate.num < 1 || rate.den < 1) return 0;
  const __int128 v = static_cast<__int128>(ticks) * rate.den * kExportRate / rate.num;
  if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

std::optional<ExportAudioPlan> plan_export_audio(const vm::Project& project) {
  ExportAudioPlan plan;
  const vm::Timeline& timeline = project.timeline;
  const vm::Rational rate = timeline.frame_rate;
  for (vm::TrackId track_id : timeline.order) {
    const vm::Track* track = timeline.track(track_id);
    if (track == nullptr || track->muted) continue;
    for (const vm::Clip* clip : track->sorted_clips()) {
      if (const float* c = clip->volume.constant_value(); c != nullptr && *c <= 0.0f) continue;
      if (!timeline.clip_plays_own_audio(clip->id)) continue;
      const auto* media = clip->content.media();
      if (media == nullptr) continue;
      const vm::MediaSource* source = project.media_source(media->media);
      if (source == nullptr || !source->has_audio) continue;

      ExportAudioEntry e;
      e.path = source->path;
      e.volume = volume_in_frames(clip->volume, rate);
      e.start = ticks_to_export_frames(clip->timeline.start.value, rate);
      e.end = ticks_to_export_frames(clip->timeline.end_value(), rate);
      const vm::Rational source_rate = media->source.start.rate;
      e.source_start = ticks_to_export_frames(media->source.start.value, source_rate);
      e.source_length = ticks_to_export_frames(media->source.duration.value, source_rate);
      e.fade_in = ticks_to_export_frames(clip->fade_in, rate);
      e.fade_out = ticks_to_export_frames(clip->fade_out, rate);
      e.pitch_ratio = clip->pitch_ratio();
      e.reversed = clip->reversed;
      e.denoise = clip->denoise;
      const bool unity_curve = is_unity_curve(clip->speed_curve);
      e.stretched = !(clip->speed.num == clip->speed.den && !clip->reversed && unity_curve);
      if (!unity_curve) e.speed_curve = clip->speed_curve;
      plan.entries.push_back(std::move(e));
    }
  }
  if (plan.entries.empty()) return std::nullopt;
  return plan;
}

EngineResult<void> render_export_audio(ExportAudioPlan& plan, int64_t first_frame, std::span<float> buffer) {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  const int64_t b0 = first_frame;
  const int64_t b1 = b0 + static_cast<int64_t>(buffer.size() / 2);
  for (ExportAudioEntry& e : plan.entries) {
    if (e.exhausted || !(e.start < b1 && e.end > b0)) continue;
    const int64_t j = std::max(b0, e.start);
    const int64_t u = std::min(b1, e.end);

    if (e.stretched && !e.rendered) {
      auto r = e.speed_curve ? render_ramp(e)
                             : stretch::render_stretched_span(e.path, kExportRate, e.source_start, e.source_length,
                                                              e.end - e.start, e.reversed, e.pitch_ratio);
      if (!r) return Err<EngineError>{export_failure("render varispeed audio", e.path, r.error())};
      e.rendered = std::move(r).value();
      if (e.denoise) denoise::denoise_stereo(*e.rendered);
    } else if (!e.stretched && e.denoise && !e.rendered) {
      auto r = denoise::render_denoised_span(e.path, kExportRate, e.source_start, e.end - e.start, e.end - e.start,
                                             e.reversed);
      if (!r) return Err<EngineError>{export_failure("render denoised audio", e.path, r.error())};
      e.rendered = std::move(r).value();
    }

    if (e.rendered) {
      const auto frames = static_cast<int64_t>(e.rendered->size() / 2);
      const int64_t stop = std::min(u, e.start + frames);
      if (stop > j) {
        mix_into(e, j, e.rendered->data() + static_cast<std::size_t>(j - e.start) * 2,
                 buffer.data() + static_cast<std::size_t>(j - b0) * 2, static_cast<std::size_t>(stop - j));
      }
      continue;
    }

    if (!e.source) {
      auto opened = pb::open_audio_source(e.path, kExportRate);
      if (!opened) return Err<EngineError>{export_failure("open audio source", e.path, opened.error())};
      e.source = std::move(opened).value();
    }
    const int64_t target = e.source_start + (j - e.start);
    if (auto s = pb::seek_audio(*e.source, target); !s) {
      return Err<EngineError>{export_failure("seek audio source", e.path, s.error())};
    }
    int64_t from = j;
    if (auto pos = e.source->position(); pos && *pos > target) from = j + std::min(*pos - target, u - j);
    const auto want = static_cast<std::size_t>(u - from);
    if (want == 0) continue;
    plan.scratch.assign(want * 2, 0.0f);
    auto got = pb::read_audio_samples(*e.source, plan.scratch);
    if (!got) return Err<EngineError>{export_failure("decode audio source", e.path, got.error())};
    if (*got < want) e.exhausted = true;
    mix_into(e, from, plan.scratch.data(), buffer.data() + static_cast<std::size_t>(from - b0) * 2, *got);
  }
  vantrel_decoder::audio::sanitize_samples(buffer);
  return {};
}

}  // namespace vantrel_engine::export_audio
