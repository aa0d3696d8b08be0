/*
 * Turns commands into stereo blocks on one thread and publishes them to the ring that the device
 * side reads. Each pass drains the waiting commands, takes in finished renderings, then fills the
 * ring until it is full or another command arrives. Clips that need a whole rendering play from a
 * cache filled by a second thread and stay silent until theirs is there; the others are read from
 * open sources as the playhead reaches them. An epoch number ties render requests to the mix that
 * asked for them, and a generation number ties blocks to the play or scrub they answer.
 */
#include "vantrel_ui/audio/mixer.hpp"

#include <algorithm>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_ui/audio/span_cache.hpp"

namespace vantrel_ui::audio {

using namespace std::chrono_literals;
namespace vm = vantrel_models;

namespace {
constexpr const char* kTarget = "vantrel_ui::audio";

// Narrows a 128-bit product to 64 bits by pinning it at the nearest limit, where a plain cast
// would wrap.
std::int64_t saturate(__int128 v) {
  constexpr __int128 lo = std::numeric_limits<std::int64_t>::min();
  constexpr __int128 hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v < lo ? lo : (v > hi ? hi : v));
}
}  // namespace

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
    // When set, result is still the empty vector it started as and must not be cached as a
    // rendering.
    bool skipped = false;
    vantrel_common::Result<std::vector<float>, std::string> result = std::vector<float>{};
  };

  SpanRenderer(std::shared_ptr<MixerMedia> media, std::uint32_t rate)
      : epoch_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    auto [req_tx, req_rx] = vantrel_common::unbounded_channel<Request>();
    auto [done_tx, done_rx] = vantrel_common::unbounded_channel<Done>();
    requests_.emplace(std::move(req_tx));
    done_.emplace(std::move(done_rx));
    // The thread holds its own shares of the media and the epoch counter and no reference to this
    // object.
    thread_ = vantrel_common::spawn_named(
        "vantrel-audio-render", [media, rate, epoch = epoch_, rx = std::move(req_rx), tx = std::move(done_tx)]() mutable {
          while (auto req = rx.recv()) {
            Done d{std::move(req->key), req->epoch};
            // Compared when a request is taken up, not while it renders. If requests of epoch 3
            // are queued when the mix moves to epoch 4, they are skipped, but one already started
            // runs to its end.
            if (req->epoch < epoch->load()) {
              d.skipped = true;  // the mix moved on before this was started
            } else {
              d.result = media->render_span(d.key, rate);
            }
            if (!tx.send(std::move(d))) return;
          }
        });
  }
  // The channel ends must go before the join, since the thread sits in recv until its queue
  // closes. The join can still last as long as the rendering under way.
  ~SpanRenderer() {
    epoch_->store(std::numeric_limits<std::uint64_t>::max());  // skip whatever is queued
    requests_.reset();
    done_.reset();
    if (thread_.joinable()) thread_.join();
  }

  // fetch_add gives the old value, so one is added to return the epoch now in force.
  std::uint64_t next_epoch() { return epoch_->fetch_add(1) + 1; }
  void request(SpanKey key, std::uint64_t epoch) { requests_->send(Request{std::move(key), epoch}); }
  // Does not wait; an empty channel and a closed one both give nothing.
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

// One open source per file and clip start, because a source has a single read position. Two clips
// cut from one file at different starts therefore do not seek each other's source away. A clip
// that moves gets a new key and is opened again.
struct SourceKey {
  std::filesystem::path path;
  std::int64_t start_frame;
  bool operator<(const SourceKey& o) const {
    return path != o.path ? path < o.path : start_frame < o.start_frame;
  }
};

// Everything here belongs to the thread inside run, so the members need no lock; other threads are
// reached through the ring, the clock and the channels.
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
      // The timeout doubles as the polling interval: with no command waiting, the pass still
      // collects renderings and tops up the ring.
      auto first = commands.recv_timeout(4ms);
      if (auto* err = std::get_if<vantrel_common::RecvError>(&first)) {
        if (*err == vantrel_common::RecvError::Disconnected) return;
      } else {
        // Holds the latest mix of this batch, so three mixes queued in a row cost one apply_mix,
        // unless a play or scrub between them forces an earlier one.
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
      // A waiting command ends the filling after the current block, so a stop or a new mix is not
      // held up until the ring is full.
      while ((playing_ || scrub_blocks_left_ > 0) && !ring_.full() && commands.pending() == 0) {
        collect_renders();
        if (!render_block()) return;
        position_ += static_cast<std::int64_t>(kBlockFrames);
        // Cannot wrap below zero: when not playing, the loop condition has just found at least one
        // block left.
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
      // Blocks rendered from now on carry this number, which lets the device side tell them from
      // blocks of an earlier request.
      generation_ = p->generation;
      position_ = ticks_to_frames(p->tick, sample_rate_, rate_);
    } else if (std::holds_alternative<Stop>(cmd)) {
      playing_ = false;
      scrub_blocks_left_ = 0;
    } else if (auto* s = std::get_if<Scrub>(&cmd)) {
      playing_ = false;
      // A scrub sounds for four blocks and then falls silent by itself.
      scrub_blocks_left_ = 4;
      generation_ = s->generation;
      position_ = ticks_to_frames(s->tick, sample_rate_, rate_);
    }
  }

  void apply_mix(SetMix mix) {
    const vm::Rational old = rate_;
    const vm::Rational now = mix.frame_rate;
    // A playing mix keeps its tick, not its sample position, when the frame rate changes. Position
    // 96000 at 48000 Hz and rate 25/1 is tick 50, which is then converted back with the new rate.
    // Outside playback the position stays as it is, and the next play or scrub sets it.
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
    for (const auto& c : mix.clips) clips_.push_back(vantrel_audio::span_at(c, now, sample_rate_));

    std::set<SourceKey> keep_sources;
    std::unordered_set<SpanKey, SpanKeyHash> keep_spans;
    for (const auto& c : clips_) {
      if (c.whole) keep_spans.insert(*c.whole);
      else keep_sources.insert({c.path, c.start});
    }
    std::erase_if(open_sources_, [&](const auto& kv) { return !keep_sources.count(kv.first); });
    cache_.retain_if([&](const SpanKey& k) { return keep_spans.count(k) > 0; });
    // Failures last until the next mix, which gives each path another try.
    failed_paths_.clear();

    // Ask for the renderings this mix needs, nearest to the playhead first.
    epoch_ = renderer_.next_epoch();
    in_flight_.clear();
    // Points into clips_, which must not change before the requests below are sent.
    std::vector<const vantrel_audio::Span*> wanted;
    for (const auto& c : clips_) {
      if (c.whole && !cache_.get(*c.whole)) wanted.push_back(&c);
    }
    std::stable_sort(wanted.begin(), wanted.end(), [&](const vantrel_audio::Span* a, const vantrel_audio::Span* b) {
      // Clips already behind the playhead go last, the rest by start. At position 1000, clips over
      // 0-500, 1200-1500 and 600-1100 are requested in the order 600, 1200, 0.
      const bool a_past = a->end <= position_, b_past = b->end <= position_;
      if (a_past != b_past) return !a_past;
      return a->start < b->start;
    });
    for (const auto* c : wanted) {
      // Clips that share a key are rendered once, since the second insert fails.
      if (in_flight_.insert(*c->whole).second) renderer_.request(*c->whole, epoch_);
    }
  }

  void collect_renders() {
    while (auto done = renderer_.poll()) {
      // A result of an older epoch must not clear the mark of a newer request for the same key.
      // Its samples are still cached, as the key describes them fully.
      if (done->epoch == epoch_) in_flight_.erase(done->key);
      if (done->skipped) continue;
      if (!done->result) {
        VLOG_WARN(kTarget, "audio render failed: " + done->result.error(), {"path", done->key.path.string()});
        // Marks the whole path, so other clips of that file are not tried either until the next
        // mix; those already open or cached play on.
        failed_paths_.insert(done->key.path);
        continue;
      }
      auto buf = std::make_shared<const std::vector<float>>(std::move(done->result).value());
      cache_.put(done->key, std::move(buf));
    }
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
      // Ends are exclusive: a clip ending exactly at p, or starting at block_end, adds nothing to
      // this block.
      if (!(c.start < block_end && c.end > p)) continue;
      if (c.whole) mix_whole(c, p, mix);
      else mix_streamed(c, p, mix);
    }
    vantrel_audio::finish_block(mix);
    // Stamped before publish, because the reader may look at the block as soon as it is published.
    block->generation = generation_;
    if (!ring_.consumer_alive.load()) return false;
    ring_.publish();
    return true;
  }

  void mix_streamed(const vantrel_audio::Span& c, std::int64_t p, std::span<float> mix) {
    const SourceKey key{c.path, c.start};
    auto it = open_sources_.find(key);
    if (it == open_sources_.end()) {
      if (failed_paths_.count(c.path)) return;
      // Sources open on the first block that reaches their clip, on the mixer thread itself, so a
      // slow open delays that block.
      auto opened = media_->open(c.path, sample_rate_);
      if (!opened) {
        VLOG_WARN(kTarget, "audio open failed: " + opened.error(), {"path", c.path.string()});
        failed_paths_.insert(c.path);
        return;
      }
      it = open_sources_.emplace(key, std::move(opened).value()).first;
    }
    // A seek or read error silences the clip for this block only; the next
    // block tries again.
    (void)vantrel_audio::add_streamed(c, *it->second, scratch_, p, mix);
  }

  void mix_whole(const vantrel_audio::Span& c, std::int64_t p, std::span<float> mix) {
    Buffer buf = cache_.get(*c.whole);
    if (!buf) {
      // Not rendered yet (or failed): silent for now; never render on this path.
      if (!failed_paths_.count(c.path) && !in_flight_.count(*c.whole)) {
        // Reached when a span is neither cached, failed nor awaited, for example after the cache
        // has let it go.
        in_flight_.insert(*c.whole);
        renderer_.request(*c.whole, epoch_);
      }
      return;
    }
    vantrel_audio::add_rendered(c, *buf, p, mix);
  }

  BlockRing& ring_;
  PlaybackClock& clock_;
  const std::uint32_t sample_rate_;
  std::shared_ptr<MixerMedia> media_;

  bool playing_ = false;
  unsigned scrub_blocks_left_ = 0;
  std::int64_t position_ = 0;
  std::uint64_t generation_ = 0;
  // Zero until the first mix arrives; apply_mix checks for it before converting a position.
  vm::Rational rate_{0, 0};
  std::vector<vantrel_audio::Span> clips_;
  std::map<SourceKey, std::unique_ptr<MixSource>> open_sources_;
  SpanCache cache_;
  std::set<std::filesystem::path> failed_paths_;
  std::uint64_t reported_underruns_ = 0;
  // Working space reused from block to block by the streamed clips.
  std::vector<float> scratch_ = std::vector<float>(kBlockSamples);

  // Must stay declared after media_, which its constructor takes.
  SpanRenderer renderer_;
  std::uint64_t epoch_ = 0;
  std::unordered_set<SpanKey, SpanKeyHash> in_flight_;
};

}  // namespace

void mixer_thread(vantrel_common::Receiver<AudioCommand> commands, BlockRing& ring, PlaybackClock& clock,
                  std::uint32_t sample_rate, MixerOptions options) {
  Mixer mixer(ring, clock, sample_rate, std::move(options));
  mixer.run(commands);
  // Set before the mixer is destroyed, so the reader learns of the end without waiting for a
  // rendering to finish.
  ring.producer_alive.store(false);
}

}  // namespace vantrel_ui::audio
