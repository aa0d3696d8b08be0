#include "vantrel_ui/audio/pacing.hpp"

#include "vantrel_common/log.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vantrel_ui::audio {

namespace {
constexpr std::int64_t kWindowUs = 2'000'000;
// A picture due further ahead than this is not held: the sound it waits for
// is not coming (a stalled mixer, a clock that jumped).
constexpr std::int64_t kLongestHoldUs = 1'000'000;

// Learns a time quicker when it grows than when it shrinks, so one quick
// picture does not undo the lead the slow ones need.
void learn(std::int64_t& estimate, std::int64_t sample) {
  sample = std::clamp<std::int64_t>(sample, 0, PicturePacer::kMaxLeadUs);
  if (sample > estimate) {
    estimate += (sample - estimate) / 2;
  } else {
    estimate -= (estimate - sample) / 8;
  }
}
}  // namespace

void PicturePacer::attach(std::uint32_t sample_rate) {
  std::lock_guard lock(mutex_);
  sample_rate_ = sample_rate;
}

void PicturePacer::set_rate(std::int32_t num, std::int32_t den) {
  std::lock_guard lock(mutex_);
  rate_num_ = num;
  rate_den_ = den;
}

bool PicturePacer::pacing_locked() {
  return sample_rate_ > 0 && rate_num_ > 0 && rate_den_ > 0 && clock_->playing.load() && !clock_->device_lost.load();
}

void PicturePacer::renew_locked(std::int64_t now_us) {
  const std::uint64_t g = clock_->generation.load();
  if (g == generation_) return;
  // A new playback: what was asked and shown for the last one says nothing
  // of this one; the learnt times stay.
  generation_ = g;
  shown_ = dropped_ = 0;
  asked_.clear();
  outcomes_.clear();
  last_shown_us_ = now_us;
}

std::optional<std::int64_t> PicturePacer::due_locked(std::int64_t tick, std::int64_t now_us) const {
  const double rate = static_cast<double>(rate_num_) / static_cast<double>(rate_den_);
  const double tick_s = static_cast<double>(tick - clock_->start_tick.load()) / rate;
  const double heard_s =
      static_cast<double>(heard_frames(*clock_, sample_rate_, now_us)) / static_cast<double>(sample_rate_);
  return now_us + static_cast<std::int64_t>((tick_s - heard_s) * 1e6);
}

void PicturePacer::note_locked(std::int64_t now_us, bool shown) {
  ++(shown ? shown_ : dropped_);
  outcomes_.push_back({now_us, shown});
  while (!outcomes_.empty() && (outcomes_.front().at_us < now_us - kWindowUs || outcomes_.size() > 512)) {
    outcomes_.pop_front();
  }
}

std::int64_t PicturePacer::request(std::int64_t tick, std::int64_t now_us) {
  std::lock_guard lock(mutex_);
  if (!pacing_locked()) {
    asked_ahead_ = false;
    return tick;
  }
  renew_locked(now_us);
  const std::int64_t lead_us = std::min(cost_us_ + screen_us_ + kMarginUs, kMaxLeadUs);
  const std::uint64_t heard = heard_frames(*clock_, sample_rate_, now_us);
  const std::uint64_t lead_frames = static_cast<std::uint64_t>(lead_us) * sample_rate_ / 1'000'000u;
  const std::int64_t ahead = frames_to_ticks(heard + lead_frames, sample_rate_, rate_num_, rate_den_);
  const std::int64_t start = clock_->start_tick.load();
  const std::int64_t target = std::max(tick, ahead > INT64_MAX - start ? INT64_MAX : start + ahead);
  // The first ask of a tick times its picture.
  if (asked_.empty() || asked_.back().tick < target) asked_.push_back({target, now_us});
  while (asked_.size() > 64) asked_.pop_front();
  asked_ahead_ = asked_ahead_ || target != tick;
  return target;
}

PicturePacer::Arrival PicturePacer::arrive(std::int64_t tick, std::int64_t now_us) {
  std::lock_guard lock(mutex_);
  if (!pacing_locked()) return {true, now_us};
  renew_locked(now_us);
  for (const Asked& a : asked_) {
    if (a.tick == tick) {
      learn(cost_us_, now_us - a.at_us);
      break;
    }
  }
  while (!asked_.empty() && asked_.front().tick <= tick) asked_.pop_front();
  const std::int64_t show_at = *due_locked(tick, now_us) - screen_us_;
  VLOG_DEBUG("vantrel_ui::audio", "picture arrived", {"tick", tick}, {"early_ms", (show_at - now_us) / 1000.0},
             {"request_to_arrival_ms", cost_us_ / 1000.0}, {"arrival_to_screen_ms", screen_us_ / 1000.0});
  if (now_us > show_at + kLateUs && now_us - last_shown_us_ < kStarvedUs) {
    note_locked(now_us, false);
    return {false, now_us};
  }
  const std::int64_t at = show_at - now_us > kLongestHoldUs ? now_us : std::max(now_us, show_at);
  last_shown_us_ = std::max(last_shown_us_, at);
  note_locked(now_us, true);
  return {true, at};
}

bool PicturePacer::worth_drawing(std::int64_t tick, std::int64_t now_us, std::int64_t draw_us) {
  std::lock_guard lock(mutex_);
  if (!pacing_locked()) return true;
  renew_locked(now_us);
  const std::int64_t show_at = *due_locked(tick, now_us) - screen_us_;
  return now_us + std::max<std::int64_t>(draw_us, 0) <= show_at + kLateUs || now_us - last_shown_us_ >= kStarvedUs;
}

bool PicturePacer::paces() {
  std::lock_guard lock(mutex_);
  return pacing_locked();
}

void PicturePacer::drawn(std::int64_t after_us) {
  std::lock_guard lock(mutex_);
  VLOG_DEBUG("vantrel_ui::audio", "picture on screen", {"after_ms", after_us / 1000.0});
  // Learnt while the sound plays: the first picture of a project, with its
  // textures made, says nothing of playback's.
  if (!pacing_locked()) return;
  // The window's drawing varies little from one picture to the next.
  after_us = std::clamp<std::int64_t>(after_us, 0, 200'000);
  screen_us_ += (after_us - screen_us_) / 4;
}

bool PicturePacer::far_behind(std::int64_t now_us) {
  std::lock_guard lock(mutex_);
  if (!pacing_locked()) return false;
  renew_locked(now_us);
  if (now_us - last_shown_us_ > kWindowUs / 2) return true;
  std::size_t shown = 0, all = 0;
  for (const Outcome& o : outcomes_) {
    if (o.at_us < now_us - kWindowUs) continue;
    ++all;
    if (o.shown) ++shown;
  }
  return all >= 10 && shown * 3 < all;
}

std::optional<std::int64_t> PicturePacer::due_us(std::int64_t tick, std::int64_t now_us) {
  std::lock_guard lock(mutex_);
  if (!pacing_locked()) return std::nullopt;
  return due_locked(tick, now_us);
}

void PicturePacer::set_settle(std::function<void(std::int64_t)> ask) {
  std::lock_guard lock(mutex_);
  settle_ = std::move(ask);
}

void PicturePacer::settle(std::int64_t tick) {
  std::function<void(std::int64_t)> ask;
  {
    std::lock_guard lock(mutex_);
    if (shown_ + dropped_ > 0) {
      // Where a picture's time went in this playback, for a look at the log.
      VLOG_INFO("vantrel_ui::audio", "playback pictures", {"shown", shown_}, {"dropped", dropped_},
                {"request_to_arrival_ms", cost_us_ / 1000.0}, {"arrival_to_screen_ms", screen_us_ / 1000.0});
      shown_ = dropped_ = 0;
    }
    if (!std::exchange(asked_ahead_, false)) return;
    ask = settle_;
  }
  if (ask) ask(tick);
}

std::int64_t PicturePacer::request_to_arrival_us() {
  std::lock_guard lock(mutex_);
  return cost_us_;
}

std::int64_t PicturePacer::arrival_to_screen_us() {
  std::lock_guard lock(mutex_);
  return screen_us_;
}

}  // namespace vantrel_ui::audio
