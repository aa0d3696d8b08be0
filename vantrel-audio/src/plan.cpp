/*
 * Works out which clips of a project are heard and where their sound lies, first in ticks and then
 * in frames. plan_sound filters the timeline into HeardClips without needing a sample rate, so
 * spans_at can convert one plan for whatever rate is asked. A clip that is neither retimed nor
 * denoised becomes a Span to stream from its source; the others also carry a SpanKey describing a
 * complete rendering, with the equality and hash needed to use it as a lookup key.
 */
#include "vantrel_audio/plan.hpp"

#include <bit>
#include <limits>

#include <vantrel_models/own_audio.hpp>

namespace vantrel_audio {

namespace vm = vantrel_models;

namespace {

// Out-of-range values stop at the 64-bit limits instead of wrapping to the opposite sign.
std::int64_t saturate(__int128 v) {
  constexpr __int128 lo = std::numeric_limits<std::int64_t>::min();
  constexpr __int128 hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v < lo ? lo : (v > hi ? hi : v));
}

bool is_unity(const vm::ScalarParam& curve) {
  const float* c = curve.constant_value();
  return c != nullptr && *c == 1.0f;
}

}  // namespace

// The rate is num/den ticks per second: 30 ticks at 30000/1001 and 48000 Hz give 30 * 48000 * 1001
// / 30000 = 48048 frames. Multiplying before the one division keeps the fraction until the end,
// where it is truncated toward zero. An invalid rate gives 0.
std::int64_t ticks_to_frames(std::int64_t ticks, std::uint32_t sample_rate, vm::Rational rate) {
  if (rate.num < 1 || rate.den < 1 || sample_rate == 0) return 0;
  return saturate(static_cast<__int128>(ticks) * sample_rate * rate.den / rate.num);
}

SoundPlan plan_sound(const vm::Project& project, const std::set<vm::MediaId>& left_out) {
  SoundPlan plan;
  const vm::Timeline& timeline = project.timeline;
  plan.frame_rate = timeline.frame_rate;
  const vm::OwnAudio own_audio(timeline);
  for (vm::TrackId track_id : timeline.order) {
    const vm::Track* track = timeline.track(track_id);
    if (track == nullptr || track->muted) continue;
    for (const vm::Clip* clip : track->sorted_clips()) {
      // Written as a negated comparison so that a NaN volume is skipped along with zero and
      // negative ones. Keyframed volumes go on, even if they are silent throughout.
      if (const float* c = clip->volume.constant_value(); c != nullptr && !(*c > 0.0f)) continue;
      if (!own_audio.plays(*track, *clip)) continue;
      const auto* media = clip->content.media();
      if (media == nullptr || left_out.contains(media->media)) continue;
      const vm::MediaSource* source = project.media_source(media->media);
      if (source == nullptr || !source->has_audio) continue;

      HeardClip h;
      h.path = source->path;
      h.volume = clip->volume;
      h.timeline_start = clip->timeline.start.value;
      h.timeline_end = clip->timeline.end_value();
      h.source_start = media->source.start.value;
      h.source_rate = media->source.start.rate;
      h.source_duration = media->source.duration.value;
      h.fade_in = clip->fade_in;
      h.fade_out = clip->fade_out;
      h.pitch_ratio = clip->pitch_ratio();
      h.reversed = clip->reversed;
      h.denoise = clip->denoise;
      const bool unity_curve = is_unity(clip->speed_curve);
      // Comparing num with den makes 2/2 count as normal speed. Reversal or a speed curve other
      // than constant 1 also forces the rendered path.
      h.retimed = !(clip->speed.num == clip->speed.den && !clip->reversed && unity_curve);
      if (!unity_curve) h.speed_curve = clip->speed_curve;
      if (!h.retimed && !h.denoise) {
        // Streamed as recorded, from where the clip's sound begins: a part
        // cut between two source ticks begins between them, as its whole
        // played there.
        if (const auto begins = clip->recorded_start()) {
          h.source_start = begins->ticks;
          h.source_lead = begins->lead;
        }
      } else if (const vm::RetimeOrigin* o = clip->sound_origin(); o != nullptr) {
        // A part cut from a whole sounds as the whole did there: the same
        // rendering, entered where the part begins in it.
        h.whole_length = o->length;
        h.whole_offset = o->offset;
        h.source_start = o->source.start.value;
        h.source_duration = o->source.duration.value;
        if (is_unity(o->speed_curve)) h.speed_curve.reset();
        else h.speed_curve = o->speed_curve;
        // With pitch following speed, the ratio comes from the whole's curve, not the part's, so
        // that parts of one whole at the same speed get the same ratio and can share one
        // rendering.
        if (!clip->preserve_pitch && clip->speed.num >= 1 && clip->speed.den >= 1) {
          h.pitch_ratio = static_cast<float>(vm::speed_curve_integral(o->speed_curve, 1.0) *
                                             (static_cast<double>(clip->speed.num) / static_cast<double>(clip->speed.den)));
        }
      }
      plan.clips.push_back(std::move(h));
    }
  }
  return plan;
}

// The curve is compared through its keyframes; the speed_curve member itself takes no part.
// Comparing the pitch as bits keeps equality in step with the hash, even for NaN.
bool SpanKey::operator==(const SpanKey& o) const {
  return path == o.path && curve_keyframes == o.curve_keyframes && source_start_frame == o.source_start_frame &&
         source_frames == o.source_frames && output_frames == o.output_frames &&
         pitch_ratio_bits == o.pitch_ratio_bits && reversed == o.reversed && denoise == o.denoise &&
         retimed == o.retimed;
}

float SpanKey::pitch_ratio() const { return std::bit_cast<float>(pitch_ratio_bits); }

std::size_t SpanKeyHash::operator()(const SpanKey& k) const {
  std::size_t h = std::filesystem::hash_value(k.path);
  auto mix = [&](std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(static_cast<std::uint64_t>(k.source_start_frame));
  mix(static_cast<std::uint64_t>(k.source_frames));
  mix(static_cast<std::uint64_t>(k.output_frames));
  mix(k.pitch_ratio_bits);
  // The flags share one word: reversed and retimed without denoise gives 1 | 4 = 5.
  mix(static_cast<std::uint64_t>(k.reversed) | (static_cast<std::uint64_t>(k.denoise) << 1) |
      (static_cast<std::uint64_t>(k.retimed) << 2));
  // The keyframe count alone is enough for a valid hash, since equal keys have equal counts.
  // Curves of the same length may collide and are told apart by operator==.
  mix(k.curve_keyframes.size());
  return h;
}

Span span_at(const HeardClip& c, vm::Rational timeline_rate, std::uint32_t sample_rate) {
  const auto frames = [&](std::int64_t t) { return ticks_to_frames(t, sample_rate, timeline_rate); };
  Span s;
  s.path = c.path;
  s.volume = c.volume;
  if (auto* kf = s.volume.keyframes()) {
    // Keyframe times move to frames too, because the gain is later evaluated at frame positions.
    for (auto& k : *kf) k.t = frames(k.t);
  }
  // Both ends are converted on their own, so clips that touch at a tick also touch at a frame. At
  // 24 ticks a second and 44100 Hz, ticks 1 to 2 become frames 1837 to 3675, 1838 long, whereas
  // converting the length of one tick would give 1837 and leave a gap.
  s.start = frames(c.timeline_start);
  s.end = frames(c.timeline_end);
  // The two terms use different rates: source_start counts source ticks, source_lead timeline
  // ticks.
  s.source_start = ticks_to_frames(c.source_start, sample_rate, c.source_rate) + frames(c.source_lead);
  // The whole rendering's frames on the timeline: the clip's own, or those
  // of the whole it was cut from, placed where the clip puts it.
  std::int64_t whole_start = s.start, whole_end = s.end;
  if (c.whole_length > 0) {
    // The tick where the uncut whole would begin: a part at 100 with offset 40 and whole length 90
    // belongs to a whole from 60 to 150. The wide type keeps the subtraction and addition from
    // overflowing before saturate.
    const __int128 w0 = static_cast<__int128>(c.timeline_start) - c.whole_offset;
    whole_start = frames(saturate(w0));
    whole_end = frames(saturate(w0 + c.whole_length));
  }
  s.fade_in = frames(c.fade_in);
  s.fade_out = frames(c.fade_out);
  if (c.retimed || c.denoise) {
    SpanKey k;
    k.path = c.path;
    if (c.speed_curve && c.speed_curve->keyframes()) k.curve_keyframes = *c.speed_curve->keyframes();
    k.source_start_frame = s.source_start;
    k.output_frames = whole_end - whole_start;
    s.rendered_from = s.start - whole_start;
    // Without retiming the source is consumed one frame per output frame, so the output length
    // serves for both.
    k.source_frames = c.retimed ? ticks_to_frames(c.source_duration, sample_rate, c.source_rate) : k.output_frames;
    k.pitch_ratio_bits = std::bit_cast<std::uint32_t>(c.pitch_ratio);
    k.reversed = c.reversed;
    k.denoise = c.denoise;
    k.retimed = c.retimed;
    k.speed_curve = c.speed_curve;
    s.whole = std::move(k);
  }
  return s;
}

std::vector<Span> spans_at(const SoundPlan& plan, std::uint32_t sample_rate) {
  std::vector<Span> out;
  out.reserve(plan.clips.size());
  for (const HeardClip& c : plan.clips) out.push_back(span_at(c, plan.frame_rate, sample_rate));
  return out;
}

}  // namespace vantrel_audio
