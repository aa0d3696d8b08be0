/*
 * Keeps clips by id beside an index of their ranges sorted by start, so that time queries can
 * avoid a full walk, and builds track order, end and transition checks on it. Handing out a
 * mutable clip marks it loose, because its range may then change unseen. Queries leave that state
 * alone, reading loose clips from the map and the rest from the index. Insert, erase, set_range
 * and shift_from call settle first to bring the index up to date.
 */
#include <vantrel_models/track.hpp>

#include <algorithm>
#include <limits>

namespace vantrel_models {

// ---------------------------------------------------------------- ClipMap

namespace {

// is_loose searches the list in turn, so past this length a full rebuild takes over.
constexpr size_t kMaxLoose = 32;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Clamps instead of wrapping, so a huge duration still ends after its start. A negative duration
// can only overflow downwards, hence kMin.
int64_t saturating_end(int64_t start, int64_t duration) {
  int64_t out;
  if (__builtin_add_overflow(start, duration, &out)) return duration < 0 ? kMin : kMax;
  return out;
}

// The id breaks ties, giving clips with equal starts one fixed place that remove_entry can find by
// binary search.
template <class E>
bool entry_less(const E& a, const E& b) {
  return a.start != b.start ? a.start < b.start : a.id < b.id;
}

// Half-open: start 100 with duration 50 covers 149 but not 150.
bool covers(int64_t start, int64_t duration, int64_t t) {
  return duration > 0 && start <= t && t < saturating_end(start, duration);
}

bool intersects(int64_t start, int64_t duration, int64_t rs, int64_t re) {
  return duration > 0 && start < re && rs < saturating_end(start, duration);
}

}  // namespace

const Clip* ClipMap::find(ClipId id) const {
  auto it = map_.find(id);
  return it == map_.end() ? nullptr : &it->second;
}

// The caller may rewrite the timeline through this pointer. It must do so before the next call
// that settles, since settling drops the loose record.
Clip* ClipMap::find(ClipId id) {
  auto it = map_.find(id);
  if (it == map_.end()) return nullptr;
  mark_loose(it->second);
  return &it->second;
}

// The clip is not marked loose, so the caller must leave its timeline alone or the index keeps the
// old range.
Clip* ClipMap::find_keeping_range(ClipId id) {
  auto it = map_.find(id);
  return it == map_.end() ? nullptr : &it->second;
}

ClipMap::iterator ClipMap::begin() noexcept {
  all_loose_ = true;
  loose_.clear();
  return map_.begin();
}

ClipMap::iterator ClipMap::end() noexcept {
  all_loose_ = true;
  loose_.clear();
  return map_.end();
}

bool ClipMap::is_loose(ClipId id) const noexcept {
  for (const auto& l : loose_)
    if (l.id == id) return true;
  return false;
}

// Must run before write access is given: settle finds the old entry by the recorded start, and
// rate_mismatch discounts the recorded rate. A clip already loose keeps its first record, as its
// present values may have moved on.
void ClipMap::mark_loose(const Clip& clip) {
  if (all_loose_ || is_loose(clip.id)) return;
  if (loose_.size() >= kMaxLoose) {
    all_loose_ = true;
    loose_.clear();
    return;
  }
  // A clip that is not loose yet still has exactly the values of its entry.
  loose_.push_back(Loose{clip.id, clip.timeline.start.value, clip.timeline.start.rate});
}

void ClipMap::count_rate(Rational rate, int delta) {
  for (auto it = rates_.begin(); it != rates_.end(); ++it) {
    if (it->first == rate) {
      it->second = static_cast<size_t>(static_cast<int64_t>(it->second) + delta);
      if (it->second == 0) rates_.erase(it);
      return;
    }
  }
  if (delta > 0) rates_.emplace_back(rate, static_cast<size_t>(delta));
}

size_t ClipMap::upper_index(int64_t start) const noexcept {
  auto it = std::upper_bound(index_.begin(), index_.end(), start,
                             [](int64_t v, const Entry& e) { return v < e.start; });
  return static_cast<size_t>(it - index_.begin());
}

// Looking at neighbours is enough: the order is by start and the walk stops at the first overlap,
// so prev_end is the latest end so far.
void ClipMap::check_disjoint() {
  disjoint_ = true;
  bool have = false;
  int64_t prev_end = 0;
  for (const auto& e : index_) {
    if (e.duration <= 0) continue;
    if (have && e.start < prev_end) {
      disjoint_ = false;
      return;
    }
    prev_end = saturating_end(e.start, e.duration);
    have = true;
  }
}

void ClipMap::rebuild() {
  index_.clear();
  rates_.clear();
  loose_.clear();
  all_loose_ = false;
  index_.reserve(map_.size());
  for (const auto& [id, c] : map_) {
    index_.push_back(Entry{c.timeline.start.value, c.timeline.duration.value, id, c.timeline.start.rate});
    count_rate(c.timeline.start.rate, 1);
  }
  std::sort(index_.begin(), index_.end(), entry_less<Entry>);
  check_disjoint();
}

// The clip must have no entry yet. This can only turn disjoint_ off; turning it on again takes
// check_disjoint.
void ClipMap::add_entry(const Clip& clip) {
  const Entry e{clip.timeline.start.value, clip.timeline.duration.value, clip.id, clip.timeline.start.rate};
  count_rate(e.rate, 1);
  size_t pos;
  if (index_.empty() || entry_less(index_.back(), e)) {
    pos = index_.size();
    index_.push_back(e);
  } else {
    auto it = std::lower_bound(index_.begin(), index_.end(), e, entry_less<Entry>);
    pos = static_cast<size_t>(it - index_.begin());
    index_.insert(it, e);
  }
  // While the others are disjoint, only the nearest entry of positive length on each side can
  // collide. Adding 5..15 between 0..10 and 20..30 finds 10 > 5 on the left and clears the flag.
  if (!disjoint_ || e.duration <= 0) return;
  for (size_t j = pos; j-- > 0;) {
    if (index_[j].duration <= 0) continue;
    if (saturating_end(index_[j].start, index_[j].duration) > e.start) disjoint_ = false;
    break;
  }
  for (size_t j = pos + 1; j < index_.size(); ++j) {
    if (index_[j].duration <= 0) continue;
    if (saturating_end(e.start, e.duration) > index_[j].start) disjoint_ = false;
    break;
  }
}

// For a loose clip, start must be the recorded one, not the current one. The key's duration and
// rate play no part in the search.
bool ClipMap::remove_entry(ClipId id, int64_t start, Rational rate) {
  const Entry key{start, 0, id, rate};
  auto it = std::lower_bound(index_.begin(), index_.end(), key, entry_less<Entry>);
  if (it == index_.end() || it->id != id) return false;
  count_rate(it->rate, -1);
  index_.erase(it);
  return true;
}

void ClipMap::settle() {
  if (all_loose_) {
    rebuild();
    return;
  }
  if (loose_.empty()) return;
  std::vector<Loose> loose;
  loose.swap(loose_);
  for (const auto& l : loose) {
    if (!remove_entry(l.id, l.start, l.rate)) {
      rebuild();  // cannot happen while the entries are kept right; recover anyway
      return;
    }
    auto it = map_.find(l.id);
    if (it != map_.end()) add_entry(it->second);
  }
  // If two clips swapped places, the first new entry met the other's old one and cleared the flag,
  // though the finished index may be disjoint.
  if (!disjoint_) check_disjoint();
}

Clip& ClipMap::insert(Clip clip) {
  settle();
  const ClipId id = clip.id;
  auto old = map_.find(id);
  // The old entry goes before the map is overwritten, because its start is read from the stored
  // clip.
  const bool kept = old == map_.end() || remove_entry(id, old->second.timeline.start.value, old->second.timeline.start.rate);
  auto [it, inserted] = map_.insert_or_assign(id, std::move(clip));
  if (kept) {
    add_entry(it->second);
  } else {
    rebuild();
  }
  return it->second;
}

// The extracted node keeps the clip alive, so its start can still locate the entry, while a
// rebuild would already leave it out.
std::optional<Clip> ClipMap::erase(ClipId id) {
  settle();
  auto node = map_.extract(id);
  if (node.empty()) return std::nullopt;
  const Clip& c = node.mapped();
  if (!remove_entry(id, c.timeline.start.value, c.timeline.start.rate)) rebuild();
  if (!disjoint_) check_disjoint();
  return std::move(node.mapped());
}

bool ClipMap::set_range(ClipId id, const TimeRange& range) {
  settle();
  auto it = map_.find(id);
  if (it == map_.end()) return false;
  const bool kept = remove_entry(id, it->second.timeline.start.value, it->second.timeline.start.rate);
  it->second.timeline = range;
  if (kept) {
    add_entry(it->second);
  } else {
    rebuild();
  }
  if (!disjoint_) check_disjoint();
  return true;
}

// A clip that starts before from stays put even if it reaches past it. Moved clips all take the
// given rate.
void ClipMap::shift_from(int64_t from, int64_t delta, Rational rate) {
  settle();
  auto first = std::lower_bound(index_.begin(), index_.end(), from,
                                [](const Entry& e, int64_t v) { return e.start < v; });
  for (auto it = first; it != index_.end(); ++it) {
    Clip& c = map_.at(it->id);
    c.timeline.start = RationalTime{c.timeline.start.value + delta, rate};
    it->start = c.timeline.start.value;
    if (it->rate != rate) {
      count_rate(it->rate, -1);
      count_rate(rate, 1);
      it->rate = rate;
    }
  }
  // A negative delta can carry moved entries past unmoved ones: starts 0, 10, 20 shifted from 20
  // by -15 become 0, 10, 5.
  if (!std::is_sorted(index_.begin(), index_.end(), entry_less<Entry>))
    std::sort(index_.begin(), index_.end(), entry_less<Entry>);
  check_disjoint();
}

void ClipMap::clear() noexcept {
  map_.clear();
  index_.clear();
  rates_.clear();
  loose_.clear();
  all_loose_ = false;
  disjoint_ = true;
}

std::optional<ProjectError> ClipMap::rate_mismatch(Rational rate, std::optional<ClipId> ignore) const {
  if (all_loose_) {
    for (const auto& [id, c] : map_)
      if (!(ignore && id == *ignore) && c.timeline.start.rate != rate)
        return ProjectError::RateMismatch{rate, c.timeline.start.rate};
    return std::nullopt;
  }
  for (const auto& l : loose_) {
    if (ignore && l.id == *ignore) continue;
    const Rational current = map_.at(l.id).timeline.start.rate;
    if (current != rate) return ProjectError::RateMismatch{rate, current};
  }
  // Left unset for a loose clip, which the loop over loose_ below already subtracts; counting it
  // twice could hide another clip's mismatch.
  std::optional<Rational> ignored_rate;
  if (ignore && !is_loose(*ignore))
    if (const Clip* c = find(*ignore)) ignored_rate = c->timeline.start.rate;
  // The counts still include the ignored clip and the old rates of loose ones, so those are
  // subtracted. If one clip has rate 25 and it is ignored, count 1 is not above excluded 1 and
  // nothing is reported.
  for (const auto& [r, count] : rates_) {
    if (r == rate) continue;
    size_t excluded = ignored_rate && *ignored_rate == r ? 1 : 0;
    for (const auto& l : loose_) excluded += l.rate == r ? 1 : 0;
    if (count > excluded) return ProjectError::RateMismatch{rate, r};
  }
  return std::nullopt;
}

ProjectResult<bool> ClipMap::overlaps(const TimeRange& range, std::optional<ClipId> ignore) const {
  if (auto m = rate_mismatch(range.start.rate, ignore)) return project_error(std::move(*m));
  if (range.duration.value <= 0) return false;
  const int64_t rs = range.start.value;
  const int64_t re = range.end_value();
  auto skip = [&](ClipId id) { return (ignore && id == *ignore) || is_loose(id); };
  if (all_loose_) {
    for (const auto& [id, c] : map_)
      if (!(ignore && id == *ignore) && intersects(c.timeline.start.value, c.timeline.duration.value, rs, re))
        return true;
    return false;
  }
  for (const auto& l : loose_) {
    if (ignore && l.id == *ignore) continue;
    const Clip& c = map_.at(l.id);
    if (intersects(c.timeline.start.value, c.timeline.duration.value, rs, re)) return true;
  }
  // The flag covers outdated entries of loose clips too. Leaving some out cannot make the others
  // overlap, so the shortcut still holds.
  if (disjoint_) {
    // Among clips that start before the range ends, the last one of positive
    // length ends last; it alone decides.
    auto it = std::lower_bound(index_.begin(), index_.end(), re, [](const Entry& e, int64_t v) { return e.start < v; });
    for (size_t j = static_cast<size_t>(it - index_.begin()); j-- > 0;) {
      const Entry& e = index_[j];
      if (e.duration <= 0 || skip(e.id)) continue;
      return intersects(e.start, e.duration, rs, re);
    }
    return false;
  }
  for (const auto& e : index_)
    if (!skip(e.id) && intersects(e.start, e.duration, rs, re)) return true;
  return false;
}

// A successful result holding null means no clip covers t; only a differing rate is an error.
// Where clips overlap, loose ones win.
ProjectResult<const Clip*> ClipMap::clip_at(const RationalTime& t) const {
  if (auto m = rate_mismatch(t.rate, std::nullopt)) return project_error(std::move(*m));
  if (all_loose_) {
    for (const auto& [id, c] : map_)
      if (covers(c.timeline.start.value, c.timeline.duration.value, t.value)) return &c;
    return static_cast<const Clip*>(nullptr);
  }
  for (const auto& l : loose_) {
    const Clip& c = map_.at(l.id);
    if (covers(c.timeline.start.value, c.timeline.duration.value, t.value)) return &c;
  }
  if (disjoint_) {
    // The last usable entry starting at or before t decides alone, since in a disjoint index
    // earlier ones end by its start.
    for (size_t j = upper_index(t.value); j-- > 0;) {
      const Entry& e = index_[j];
      if (e.duration <= 0 || is_loose(e.id)) continue;
      if (covers(e.start, e.duration, t.value)) return &map_.at(e.id);
      break;
    }
    return static_cast<const Clip*>(nullptr);
  }
  for (const auto& e : index_)
    if (!is_loose(e.id) && covers(e.start, e.duration, t.value)) return &map_.at(e.id);
  return static_cast<const Clip*>(nullptr);
}

// ---------------------------------------------------------------- Track

bool track_accepts(TrackKind kind, const ClipSource& content) noexcept {
  const auto* gen = content.generated();
  switch (kind) {
    case TrackKind::Video:
    case TrackKind::Audio: return content.media() != nullptr;
    case TrackKind::Text: return gen && gen->generator.is<Generator::Text>();
    case TrackKind::Sticker:
      return gen && (gen->generator.is<Generator::SolidColor>() || gen->generator.is<Generator::Shape>() ||
                     gen->generator.is<Generator::Sticker>());
    case TrackKind::Effect: return gen && gen->generator.is<Generator::Effect>();
    case TrackKind::Filter: return gen && gen->generator.is<Generator::Filter>();
    case TrackKind::Adjustment: return gen && gen->generator.is<Generator::Adjustment>();
  }
  return false;
}

// With nothing loose the index already has this order. Otherwise its starts may be outdated, so
// the clips are sorted anew.
std::vector<const Clip*> Track::sorted_clips() const {
  std::vector<const Clip*> out;
  out.reserve(clips.size());
  if (!clips.all_loose_ && clips.loose_.empty()) {
    for (const auto& e : clips.index_) out.push_back(&clips.map_.at(e.id));
    return out;
  }
  for (const auto& [id, clip] : clips) out.push_back(&clip);
  std::sort(out.begin(), out.end(), [](const Clip* a, const Clip* b) {
    if (a->timeline.start.value != b->timeline.start.value) return a->timeline.start.value < b->timeline.start.value;
    return a->id < b->id;
  });
  return out;
}

int64_t Track::end() const noexcept {
  int64_t out = 0;
  // Lets the first clip set the result: a lone clip at -10 of length 5 gives -5, not 0.
  bool any = false;
  auto take = [&](int64_t start, int64_t duration) {
    const int64_t e = saturating_end(start, duration);
    if (!any || e > out) out = e;
    any = true;
  };
  if (clips.all_loose_) {
    for (const auto& [id, c] : clips) take(c.timeline.start.value, c.timeline.duration.value);
    return out;
  }
  for (const auto& e : clips.index_)
    if (!clips.is_loose(e.id)) take(e.start, e.duration);
  for (const auto& l : clips.loose_) {
    const Clip& c = clips.map_.at(l.id);
    take(c.timeline.start.value, c.timeline.duration.value);
  }
  return out;
}

ProjectResult<const Clip*> Track::clip_at(const RationalTime& t) const { return clips.clip_at(t); }

ProjectResult<bool> Track::overlaps(const TimeRange& range, std::optional<ClipId> ignore) const {
  return clips.overlaps(range, ignore);
}

// Values must match exactly, so a gap or overlap of one tick fails, as does a missing clip.
bool Track::clips_abut(ClipId left, ClipId right) const {
  const Clip* l = clip(left);
  const Clip* r = clip(right);
  return l && r && l->timeline.end_value() == r->timeline.start.value;
}

const Transition* Track::transition_from(ClipId left) const {
  for (const auto& t : transitions)
    if (t.left == left) return &t;
  return nullptr;
}

// Drops transitions whose clips moved apart or are gone. The list is replaced, and true returned,
// only if something was dropped.
bool Track::prune_transitions() {
  std::vector<Transition> kept;
  kept.reserve(transitions.size());
  for (const auto& t : transitions)
    if (clips_abut(t.left, t.right)) kept.push_back(t);
  if (kept.size() == transitions.size()) return false;
  transitions = std::move(kept);
  return true;
}

}  // namespace vantrel_models
