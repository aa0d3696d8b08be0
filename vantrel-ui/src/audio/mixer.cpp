#include "vantrel_ui/audio/mixer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_models/clip.hpp"
#include "vantrel_ui/audio/span_cache.hpp"

namespace vantrel_ui::audio {

using namespace std::chrono_literals;
namespace vm = vantrel_models;

namespace {
constexpr const char* kTarget = "vantrel_ui::audio";

std::int64_t saturate(__int128 v) {
  constexpr __int128 lo = std::numeric_limits<std::int64_t>::min();
  constexpr __int128 hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v < lo ? lo : (v > hi ? hi : v));
}
}  // namespace

std::int64_t ticks_to_frames(std::int64_t ticks, std::uint32_t sample_rate, vm::Rational rate) {
  if (rate.num <= 0 || rate.den <= 0 || sample_rate == 0) return 0;
  return saturate(static_cast<__int128>(ticks) * sample_rate * rate.den / rate.num);
}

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
  mix(static_cast<std::uint64_t>(k.reversed) | (static_cast<std::uint64_t>(k.denoise) << 1) |
      (static_cast<std::uint64_t>(k.retimed) << 2));
  mix(k.curve_keyframes.size());
  return h;
}

namespace {

// Renders retimed and denoised clips on a thread of its own, so the mixer keeps
// delivering blocks while a long clip is stretched or denoised.
class SpanRenderer {
 public:
  struct Request {
    SpanKey key;
    std::uint64_t epoch;
  };
  struct Done {
    SpanKey key;
    std::uint64_t epoch;
    bool skipped = false;
    vantrel_common::Result<std::vector<float>, std::string> result = std::vector<float>{};
  };

  SpanRenderer(std::shared_ptr<MixerMedia> media, std::uint32_t rate)
      : epoch_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    auto [req_tx, req_rx] = vantrel_common::unbounded_channel<Request>();
    auto [done_tx, done_rx] = vantrel_common::unbounded_channel<Done>();
    requests_.emplace(std::move(req_tx));
    done_.emplace(std::move(done_rx));
    thread_ = vantrel_common::spawn_named(
        "vantrel-audio-render", [media, rate, epoch = epoch_, rx = std::move(req_rx), tx = std::move(done_tx)]() mutable {
          while (auto req = rx.recv()) {
            Done d{std::move(req->key), req->epoch};
            if (req->epoch < epoch->load()) {
              d.skipped = true;  // the mix moved on before this was started
            } else {
              d.result = media->render_span(d.key, rate);
            }
            if (!tx.send(std::move(d))) return;
          }
        });
  }
  ~SpanRenderer() {
    epoch_->store(std::numeric_limits<std::uint64_t>::max());  // skip whatever is queued
    requests_.reset();
    done_.reset();
    if (thread_.joinable()) thread_.join();
  }

  std::uint64_t next_epoch() { return epoch_->fetch_add(1) + 1; }
  void request(SpanKey key, std::uint64_t epoch) { requests_->send(Request{std::move(key), epoch}); }
  std::optional<Done> poll() {
    auto r = done_->try_recv();
    if (auto* d = std::get_if<Done>(&r)) return std::move(*d);
    return std::nullopt;
  }

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> epoch_;
  std::optional<vantrel_common::Sender<Request>> requests_;
  std::optional<vantrel_common::Receiver<Done>> done_;
  std::thread thread_;
};

struct MixClipState {
  std::filesystem::path path;
  vm::Param<float> volume;  // keyframe ticks in output frames
  bool unity_gain = false;  // constant 1.0 volume and no fades: no gain evaluation
  std::optional<SpanKey> span;
  std::int64_t start_frame = 0, end_frame = 0;
  std::int64_t source_start_frame = 0;
  std::int64_t fade_in_frames = 0, fade_out_frames = 0;
};

struct SourceKey {
  std::filesystem::path path;
  std::int64_t start_frame;
  bool operator<(const SourceKey& o) const {
    return path != o.path ? path < o.path : start_frame < o.start_frame;
  }
};

class Mixer {
 public:
  Mixer(BlockRing& ring, PlaybackClock& clock, std::uint32_t rate, MixerOptions options)
      : ring_(ring),
        clock_(clock),
        sample_rate_(rate),
        media_(options.media ? options.media : decoder_media()),
        cache_(options.span_budget_bytes),
        renderer_(media_, rate) {}

  void run(vantrel_common::Receiver<AudioCommand>& commands) {
    for (;;) {
      auto first = commands.recv_timeout(4ms);
      if (auto* err = std::get_if<vantrel_common::RecvError>(&first)) {
        if (*err == vantrel_common::RecvError::Disconnected) return;
      } else {
        std::optional<SetMix> pending_mix;
        handle(std::move(std::get<AudioCommand>(first)), pending_mix);
        for (;;) {
          auto more = commands.try_recv();
          auto* cmd = std::get_if<AudioCommand>(&more);
          if (!cmd) break;
          handle(std::move(*cmd), pending_mix);
        }
        if (pending_mix) apply_mix(std::move(*pending_mix));
      }
      collect_renders();
      if (!ring_.consumer_alive.load()) return;
      if (!playing_ && scrub_blocks_left_ == 0) continue;
      while ((playing_ || scrub_blocks_left_ > 0) && !ring_.full() && commands.pending() == 0) {
        collect_renders();
        if (!render_block()) return;
        position_ += static_cast<std::int64_t>(kBlockFrames);
        if (!playing_) --scrub_blocks_left_;
      }
      const std::uint64_t underruns = clock_.underruns.load();
      if (underruns > reported_underruns_) {
        VLOG_DEBUG(kTarget, "audio underruns (device starved)", {"underruns", underruns});
        reported_underruns_ = underruns;
      }
    }
  }

 private:
  void handle(AudioCommand cmd, std::optional<SetMix>& pending_mix) {
    if (auto* m = std::get_if<SetMix>(&cmd)) {
      pending_mix = std::move(*m);
      return;
    }
    // A play or scrub converts its tick with the timeline rate, so a mix that came
    // before it in the same batch must be in force first (else the first play after
    // opening a project would start at frame 0).
    if ((std::holds_alternative<Play>(cmd) || std::holds_alternative<Scrub>(cmd)) && pending_mix) {
      apply_mix(std::move(*pending_mix));
      pending_mix.reset();
    }
    if (auto* p = std::get_if<Play>(&cmd)) {
      playing_ = true;
      scrub_blocks_left_ = 0;
      generation_ = p->generation;
      position_ = ticks_to_frames(p->tick, sample_rate_, rate_);
    } else if (std::holds_alternative<Stop>(cmd)) {
      playing_ = false;
      scrub_blocks_left_ = 0;
    } else if (auto* s = std::get_if<Scrub>(&cmd)) {
      playing_ = false;
      scrub_blocks_left_ = 4;
      generation_ = s->generation;
      position_ = ticks_to_frames(s->tick, sample_rate_, rate_);
    }
  }

  void apply_mix(SetMix mix) {
    const vm::Rational old = rate_;
    const vm::Rational now = mix.frame_rate;
    if (playing_ && (old.num != now.num || old.den != now.den) && old.num > 0) {
      if (sample_rate_ == 0 || old.den <= 0) {
        position_ = 0;
      } else {
        const std::int64_t tick =
            saturate(static_cast<__int128>(position_) * old.num / (static_cast<__int128>(sample_rate_) * old.den));
        position_ = ticks_to_frames(tick, sample_rate_, now);
      }
    }
    rate_ = now;
    clips_.clear();
    clips_.reserve(mix.clips.size());
    for (auto& c : mix.clips) clips_.push_back(to_state(std::move(c)));

    std::set<SourceKey> keep_sources;
    std::unordered_set<SpanKey, SpanKeyHash> keep_spans;
    for (const auto& c : clips_) {
      if (c.span) keep_spans.insert(*c.span);
      else keep_sources.insert({c.path, c.start_frame});
    }
    std::erase_if(open_sources_, [&](const auto& kv) { return !keep_sources.count(kv.first); });
    cache_.retain_if([&](const SpanKey& k) { return keep_spans.count(k) > 0; });
    failed_paths_.clear();

    // Ask for the renderings this mix needs, nearest to the playhead first.
    epoch_ = renderer_.next_epoch();
    in_flight_.clear();
    std::vector<const MixClipState*> wanted;
    for (const auto& c : clips_) {
      if (c.span && !cache_.get(*c.span)) wanted.push_back(&c);
    }
    std::stable_sort(wanted.begin(), wanted.end(), [&](const MixClipState* a, const MixClipState* b) {
      const bool a_past = a->end_frame <= position_, b_past = b->end_frame <= position_;
      if (a_past != b_past) return !a_past;
      return a->start_frame < b->start_frame;
    });
    for (const auto* c : wanted) {
      if (in_flight_.insert(*c->span).second) renderer_.request(*c->span, epoch_);
    }
  }

  MixClipState to_state(AudioMixClip c) {
    MixClipState s;
    const auto frames = [&](std::int64_t t) { return ticks_to_frames(t, sample_rate_, rate_); };
    s.path = std::move(c.path);
    s.volume = std::move(c.volume);
    if (auto* kf = s.volume.keyframes()) {
      for (auto& k : *kf) k.t = frames(k.t);
    }
    s.start_frame = frames(c.timeline_start);
    s.end_frame = frames(c.timeline_end);
    s.source_start_frame = ticks_to_frames(c.source_start, sample_rate_, c.source_rate);
    s.fade_in_frames = frames(c.fade_in);
    s.fade_out_frames = frames(c.fade_out);
    const float* constant = s.volume.constant_value();
    s.unity_gain = constant && *constant == 1.0f && s.fade_in_frames == 0 && s.fade_out_frames == 0;
    if (c.retimed || c.denoise) {
      SpanKey k;
      k.path = s.path;
      if (c.speed_curve && c.speed_curve->keyframes()) k.curve_keyframes = *c.speed_curve->keyframes();
      k.source_start_frame = s.source_start_frame;
      k.output_frames = s.end_frame - s.start_frame;
      k.source_frames = c.retimed ? ticks_to_frames(c.source_duration, sample_rate_, c.source_rate) : k.output_frames;
      k.pitch_ratio_bits = std::bit_cast<std::uint32_t>(c.pitch_ratio);
      k.reversed = c.reversed;
      k.denoise = c.denoise;
      k.retimed = c.retimed;
      k.speed_curve = std::move(c.speed_curve);
      s.span = std::move(k);
    }
    return s;
  }

  void collect_renders() {
    while (auto done = renderer_.poll()) {
      if (done->epoch == epoch_) in_flight_.erase(done->key);
      if (done->skipped) continue;
      if (!done->result) {
        VLOG_WARN(kTarget, "audio render failed: " + done->result.error(), {"path", done->key.path.string()});
        failed_paths_.insert(done->key.path);
        continue;
      }
      auto buf = std::make_shared<const std::vector<float>>(std::move(done->result).value());
      cache_.put(done->key, std::move(buf));
    }
  }

  float gain(const MixClipState& c, std::int64_t local) const {
    if (c.unity_gain) return 1.0f;
    return vm::clip_gain_at(local, c.end_frame - c.start_frame, c.volume, c.fade_in_frames, c.fade_out_frames);
  }

  // False when the device side is gone.
  bool render_block() {
    AudioBlock* block = ring_.slot_to_fill();
    if (!block) return true;
    auto& mix = block->samples;
    std::fill(mix.begin(), mix.end(), 0.0f);
    const std::int64_t p = position_;
    const std::int64_t block_end = p + static_cast<std::int64_t>(kBlockFrames);
    for (const auto& c : clips_) {
      if (!(c.start_frame < block_end && c.end_frame > p)) continue;
      const std::int64_t s = std::max(p, c.start_frame), e = std::min(block_end, c.end_frame);
      if (c.span) mix_span(c, s, e, p, mix);
      else mix_direct(c, s, e, p, mix);
    }
    for (float& v : mix) {
      if (std::isnan(v)) v = 0.0f;  // a NaN would pass a clamp unchanged
      v = std::clamp(v, -1.0f, 1.0f);
    }
    block->generation = generation_;
    if (!ring_.consumer_alive.load()) return false;
    ring_.publish();
    return true;
  }

  void mix_direct(const MixClipState& c, std::int64_t s, std::int64_t e, std::int64_t p,
                  std::array<float, kBlockSamples>& mix) {
    const SourceKey key{c.path, c.start_frame};
    auto it = open_sources_.find(key);
    if (it == open_sources_.end()) {
      if (failed_paths_.count(c.path)) return;
      auto opened = media_->open(c.path, sample_rate_);
      if (!opened) {
        VLOG_WARN(kTarget, "audio open failed: " + opened.error(), {"path", c.path.string()});
        failed_paths_.insert(c.path);
        return;
      }
      it = open_sources_.emplace(key, std::move(opened).value()).first;
    }
    MixSource& src = *it->second;
    const std::int64_t n = e - s;
    const std::int64_t requested = c.source_start_frame + (s - c.start_frame);
    if (!src.seek(requested)) return;
    std::int64_t lead = 0;
    if (auto pos = src.position(); pos && *pos > requested) lead = std::min(*pos - requested, n);
    std::fill(scratch_.begin(), scratch_.end(), 0.0f);
    auto got = src.read(std::span<float>(scratch_.data() + 2 * lead, static_cast<std::size_t>(2 * (n - lead))));
    if (!got) return;
    const std::int64_t m = static_cast<std::int64_t>(*got);
    const std::int64_t at = s - p + lead;
    const std::int64_t local0 = (s - c.start_frame) + lead;
    for (std::int64_t i = 0; i < m; ++i) {
      const float g = gain(c, local0 + i);
      mix[2 * (at + i)] += scratch_[2 * (lead + i)] * g;
      mix[2 * (at + i) + 1] += scratch_[2 * (lead + i) + 1] * g;
    }
  }

  void mix_span(const MixClipState& c, std::int64_t s, std::int64_t e, std::int64_t p,
                std::array<float, kBlockSamples>& mix) {
    Buffer buf = cache_.get(*c.span);
    if (!buf) {
      // Not rendered yet (or failed): silent for now; never render on this path.
      if (!failed_paths_.count(c.path) && !in_flight_.count(*c.span)) {
        in_flight_.insert(*c.span);
        renderer_.request(*c.span, epoch_);
      }
      return;
    }
    const std::int64_t frames = static_cast<std::int64_t>(buf->size() / 2);
    for (std::int64_t f = s; f < e; ++f) {
      const std::int64_t local = f - c.start_frame;
      if (local >= frames) break;
      const float g = gain(c, local);
      mix[2 * (f - p)] += (*buf)[2 * local] * g;
      mix[2 * (f - p) + 1] += (*buf)[2 * local + 1] * g;
    }
  }

  BlockRing& ring_;
  PlaybackClock& clock_;
  const std::uint32_t sample_rate_;
  std::shared_ptr<MixerMedia> media_;

  bool playing_ = false;
  unsigned scrub_blocks_left_ = 0;
  std::int64_t position_ = 0;
  std::uint64_t generation_ = 0;
  vm::Rational rate_{0, 0};
  std::vector<MixClipState> clips_;
  std::map<SourceKey, std::unique_ptr<MixSource>> open_sources_;
  SpanCache cache_;
  std::set<std::filesystem::path> failed_paths_;
  std::uint64_t reported_underruns_ = 0;
  std::array<float, kBlockSamples> scratch_{};

  SpanRenderer renderer_;
  std::uint64_t epoch_ = 0;
  std::unordered_set<SpanKey, SpanKeyHash> in_flight_;
};

}  // namespace

void mixer_thread(vantrel_common::Receiver<AudioCommand> commands, BlockRing& ring, PlaybackClock& clock,
                  std::uint32_t sample_rate, MixerOptions options) {
  Mixer mixer(ring, clock, sample_rate, std::move(options));
  mixer.run(commands);
  ring.producer_alive.store(false);
}

}  // namespace vantrel_ui::audio
