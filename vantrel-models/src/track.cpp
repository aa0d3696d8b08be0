#include <vantrel_models/track.hpp>

#include <algorithm>

namespace vantrel_models {

// ---------------------------------------------------------------- ClipMap

const Clip* ClipMap::find(ClipId id) const {
  auto it = map_.find(id);
  return it == map_.end() ? nullptr : &it->second;
}

Clip* ClipMap::find(ClipId id) {
  auto it = map_.find(id);
  return it == map_.end() ? nullptr : &it->second;
}

Clip& ClipMap::insert(Clip clip) {
  const ClipId id = clip.id;
  auto [it, inserted] = map_.insert_or_assign(id, std::move(clip));
  return it->second;
}

std::optional<Clip> ClipMap::erase(ClipId id) {
  auto node = map_.extract(id);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

bool ClipMap::set_range(ClipId id, const TimeRange& range) {
  Clip* c = find(id);
  if (!c) return false;
  c->timeline = range;
  return true;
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

std::vector<const Clip*> Track::sorted_clips() const {
  std::vector<const Clip*> out;
  out.reserve(clips.size());
  for (const auto& [id, clip] : clips) out.push_back(&clip);
  std::stable_sort(out.begin(), out.end(), [](const Clip* a, const Clip* b) {
    if (a->timeline.start.value != b->timeline.start.value) return a->timeline.start.value < b->timeline.start.value;
    return a->id < b->id;
  });
  return out;
}

int64_t Track::end() const noexcept {
  int64_t out = 0;
  bool any = false;
  for (const auto& [id, clip] : clips) {
    const int64_t e = clip.timeline.end_value();
    if (!any || e > out) out = e;
    any = true;
  }
  return out;
}

ProjectResult<const Clip*> Track::clip_at(const RationalTime& t) const {
  const Clip* found = nullptr;
  for (const auto& [id, clip] : clips) {
    if (clip.timeline.start.rate != t.rate)
      return project_error(ProjectError::RateMismatch{t.rate, clip.timeline.start.rate});
    if (!found && clip.timeline.start.value <= t.value && t.value < clip.timeline.end_value()) found = &clip;
  }
  return found;
}

ProjectResult<bool> Track::overlaps(const TimeRange& range, std::optional<ClipId> ignore) const {
  const int64_t rs = range.start.value;
  const int64_t re = range.end_value();
  const bool empty_range = range.duration.value <= 0;
  bool hit = false;
  for (const auto& [id, clip] : clips) {
    if (ignore && id == *ignore) continue;
    if (clip.timeline.start.rate != range.start.rate)
      return project_error(ProjectError::RateMismatch{range.start.rate, clip.timeline.start.rate});
    if (empty_range || hit || clip.timeline.duration.value <= 0) continue;
    const int64_t s = clip.timeline.start.value;
    if (s < re && rs < clip.timeline.end_value()) hit = true;
  }
  return hit;
}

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
