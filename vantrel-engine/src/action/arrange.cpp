#include <vantrel_engine/action/arrange.hpp>
#include <vantrel_models/clip_rate.hpp>
#include <vantrel_models/retime.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <vantrel_common/log.hpp>
#include <vantrel_engine/action/clip.hpp>
#include <vantrel_engine/action/edit.hpp>
#include <vantrel_engine/action/track.hpp>

namespace vantrel_engine::action::arrange {
namespace {

using vantrel_common::Err;

Err<EngineError> unknown_clip(vm::ClipId clip) { return model_error(vm::ProjectError::UnknownClip{clip}); }

std::optional<EngineError> rate_error(const vm::Timeline& tl, vm::Rational rate) {
  if (rate == tl.frame_rate) return std::nullopt;
  return EngineError(vm::ProjectError::RateMismatch{tl.frame_rate, rate});
}

// Why no edit may change the clip: its track is locked.
std::optional<EngineError> locked(const vm::Project& project, vm::ClipId clip) {
  const auto track = project.timeline.track_of_clip(clip);
  const vm::Track* t = track ? project.timeline.track(*track) : nullptr;
  if (t == nullptr || !t->locked) return std::nullopt;
  return EngineError(EngineError::Locked{clip, *track});
}

// The clip and, with linkage, its link group.
std::vector<vm::ClipId> reached(const EditContext& ctx, vm::ClipId clip) {
  if (!ctx.rules.linkage) return {clip};
  return link_group(ctx.project, clip);
}

// Why a clip can not go to `track` at `position`, as a move of it is refused.
std::optional<EngineError> placement_error(const vm::Project& project, vm::ClipId clip, vm::TrackId track,
                                           vm::RationalTime position) {
  if (auto e = rate_error(project.timeline, position.rate)) return e;
  if (position.value < 0) return EngineError(vm::ProjectError::InvalidTimeRange{});
  const vm::Clip* c = project.clip(clip);
  if (c == nullptr) return EngineError(vm::ProjectError::UnknownClip{clip});
  const vm::Track* target = project.timeline.track(track);
  if (target == nullptr) return EngineError(vm::ProjectError::UnknownTrack{track});
  if (!vm::track_accepts(target->kind, c->content)) {
    return EngineError(vm::ProjectError::TrackKindMismatch{track, target->kind});
  }
  return std::nullopt;
}

// Puts one set of clips in place of another: the clips `before` names (each
// must be on the timeline) are taken out and `present` is put in, each clip
// on its track (a clip `present` holds that `before` does not name must not
// be on the timeline). `was` gets the clips taken out, in the order `before`
// names them. A clip that does not fit puts back what was there and tells
// why. `present` given as an rvalue gives up its clips to the timeline.
template <class Present>
std::optional<EngineError> swap_clips(vm::Project& project, Present&& present, const std::vector<vm::ClipId>& before,
                                      RestoreClipsCommand::Placed& was) {
  constexpr bool give = !std::is_lvalue_reference_v<Present> && !std::is_const_v<std::remove_reference_t<Present>>;
  vm::Timeline& tl = project.timeline;
  const std::unordered_set<vm::ClipId> named(before.begin(), before.end());
  for (vm::ClipId id : before) {
    if (tl.clip(id) == nullptr) return EngineError(vm::ProjectError::UnknownClip{id});
  }
  for (const auto& [track, clip] : present) {
    if (named.contains(clip.id)) continue;
    if (const auto there = tl.track_of_clip(clip.id)) return EngineError(vm::ProjectError::ClipOverlap{*there});
  }
  // Taken out from the latest start back: a track's index of its clips by
  // start then loses its last entry each time, rather than shift every
  // later one down (a ripple takes out a whole lane's tail).
  std::vector<std::pair<int64_t, std::size_t>> latest_first;
  latest_first.reserve(before.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    latest_first.emplace_back(tl.clip(before[k])->timeline.start.value, k);
  }
  std::stable_sort(latest_first.begin(), latest_first.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::optional<std::pair<vm::TrackId, vm::Clip>>> taken(before.size());
  for (const auto& [start, k] : latest_first) {
    const vm::TrackId track = *tl.track_of_clip(before[k]);
    taken[k].emplace(track, std::move(*tl.remove_clip(before[k])));
  }
  was.reserve(was.size() + taken.size());
  for (auto& t : taken) was.push_back(std::move(*t));
  // By start, so that a track fills from its beginning.
  std::vector<std::remove_reference_t<decltype(*std::begin(present))>*> order;
  order.reserve(present.size());
  for (auto& p : present) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    return a->second.timeline.start.value < b->second.timeline.start.value;
  });
  std::vector<vm::ClipId> put;
  for (auto* p : order) {
    const vm::ClipId id = p->second.id;
    auto inserted = give ? tl.insert_clip(p->first, std::move(p->second)) : tl.insert_clip(p->first, p->second);
    if (inserted) {
      put.push_back(id);
      continue;
    }
    for (vm::ClipId in : put) tl.remove_clip(in);
    for (const auto& [track, clip] : was) {
      if (!tl.insert_clip(track, clip)) {
        VLOG_ERROR("vantrel_engine::action::arrange", "a clip could not go back where it was", {"clip", clip.id.value});
      }
    }
    was.clear();
    return EngineError(std::move(inserted).error());
  }
  return std::nullopt;
}

std::vector<vm::ClipId> ids_of(const RestoreClipsCommand::Placed& placed) {
  std::vector<vm::ClipId> out;
  out.reserve(placed.size());
  for (const auto& [track, clip] : placed) out.push_back(clip.id);
  return out;
}

// The edit done, then each of `left` (the tracks a clip of it left) that
// it emptied taken away with it: one step, undone whole.
EngineResult<CommandPtr> drop_emptied(EditContext& ctx, CommandPtr done, std::vector<vm::TrackId> left);

// A transition is drawn across its cut, half on either side: longer than
// either clip it joins, it would blend that clip whole (and cut hard from a
// blend at its other end). Each one joining a clip in `resized` is cut down
// to the shorter clip's length.
void fit_transitions(vm::Project& project, const std::unordered_set<vm::ClipId>& resized) {
  if (resized.empty()) return;
  for (vm::TrackId id : project.timeline.order) {
    vm::Track* t = project.timeline.track(id);
    if (t == nullptr) continue;
    for (vm::Transition& tr : t->transitions) {
      if (!resized.contains(tr.left) && !resized.contains(tr.right)) continue;
      const vm::Clip* left = std::as_const(*t).clip(tr.left);
      const vm::Clip* right = std::as_const(*t).clip(tr.right);
      if (left == nullptr || right == nullptr) continue;
      const int64_t room = std::min(left->timeline.duration.value, right->timeline.duration.value);
      tr.duration = std::max<int64_t>(std::min(tr.duration, room), 1);
    }
  }
}

// A copy is the clip: a transition whose cut the copies went into moves to
// the cut that joins the same two pictures again, one of them (or both) now
// a copy, when there is one on its track (A | B | C with a fade from B into
// C, B duplicated: A | B | B' | C, the fade from B' into C). `copies`: each
// original's copies the edit made. The clips a moved transition now joins go
// into `joined`: a copy may be shorter than the clip it stands in for (a lead
// cut to its picture), so the transition is fitted to them afterwards.
void carry_transitions(vm::Project& project, const std::unordered_map<vm::ClipId, std::vector<vm::ClipId>>& copies,
                       std::unordered_set<vm::ClipId>& joined) {
  if (copies.empty()) return;
  for (vm::TrackId id : project.timeline.order) {
    vm::Track* t = project.timeline.track(id);
    if (t == nullptr) continue;
    const auto with_copies = [&](vm::ClipId clip) {
      std::vector<vm::ClipId> out{clip};
      if (const auto c = copies.find(clip); c != copies.end()) out.insert(out.end(), c->second.begin(), c->second.end());
      return out;
    };
    for (vm::Transition& tr : t->transitions) {
      if (t->clips_abut(tr.left, tr.right)) continue;
      bool moved = false;
      for (vm::ClipId l : with_copies(tr.left)) {
        if (moved) break;
        if (l != tr.left && t->transition_from(l) != nullptr) continue;
        for (vm::ClipId r : with_copies(tr.right)) {
          if (!t->clips_abut(l, r)) continue;
          tr.left = l;
          tr.right = r;
          joined.insert(l);
          joined.insert(r);
          moved = true;
          break;
        }
      }
    }
  }
}

// The clip cut down to [start, end) of the span it covers, trimmed as a
// clip of its own would be, on a project of its own (`scratch`, made once
// from `p`): the edit that cuts it has not put it anywhere yet.
std::optional<EngineError> cut_to_span(const vm::Project& p, std::optional<vm::Project>& scratch, vm::TrackKind kind,
                                       vm::Clip& c, int64_t start, int64_t end) {
  if (!scratch) {
    // The project but its tracks: a copy of every clip only to drop them
    // would cost the edit as much as the whole timeline.
    scratch.emplace();
    scratch->schema = p.schema;
    scratch->id = p.id;
    scratch->name = p.name;
    scratch->metadata = p.metadata;
    scratch->media = p.media;
    const vm::Timeline& tl = p.timeline;
    scratch->timeline.frame_rate = tl.frame_rate;
    scratch->timeline.markers = tl.markers;
    scratch->timeline.canvas = tl.canvas;
    scratch->timeline.next_ids = tl.next_ids;
  }
  vm::Track lane;
  lane.id = scratch->timeline.next_track_id();
  lane.kind = kind;
  const vm::TrackId holder = scratch->timeline.push_track(std::move(lane));
  // A clip the edit carried to before the start is trimmed where it lies
  // whole, then put back: a trim depends only on where it cuts the clip.
  const int64_t lift = c.timeline.start.value < 0 ? -c.timeline.start.value : 0;
  const vm::Rational rate = p.timeline.frame_rate;
  vm::Clip held = c;
  held.timeline.start = vm::RationalTime{c.timeline.start.value + lift, rate};
  if (auto put = scratch->timeline.insert_clip(holder, held); !put) {
    scratch->timeline.remove_track(holder);
    return EngineError(std::move(put).error());
  }
  auto cut = scratch->trimmed_clip(c.id, vm::TimeRange{{start + lift, rate}, {end - start, rate}}, false);
  scratch->timeline.remove_track(holder);
  if (!cut) return EngineError(std::move(cut).error());
  c = std::move(*cut);
  c.timeline.start = vm::RationalTime{start, rate};
  return std::nullopt;
}

// One edit's clips: each one it touches in its final form on its track, or
// taken away. A clip is touched once: the first rule that reaches it (the
// clips the edit names, then the ripples, then the partners) decides.
class Arrangement {
 public:
  // Why a clip is touched: the edit names it, a ripple of its track pushes
  // it along, or it follows a partner the edit moved.
  enum class Why { Named, Ripple, Follows };

  explicit Arrangement(const EditContext& ctx) : ctx_(ctx), project_(ctx.project) {}

  bool touches(vm::ClipId id) const { return entries_.contains(id); }

  // The clip's link group as link_group gives it. The edit asks this of
  // every clip it pushes along, and the project does not change until it
  // commits: the groups are gathered once, at the first question.
  std::vector<vm::ClipId> group(vm::ClipId id) const {
    const vm::Clip* c = project_.clip(id);
    if (c == nullptr || !c->link) return {id};
    if (!groups_) groups_ = link_groups();
    const auto found = groups_->find(*c->link);
    return found == groups_->end() ? std::vector<vm::ClipId>{} : found->second;
  }

  void put(vm::TrackId track, vm::Clip clip, Why why = Why::Named) {
    const vm::ClipId id = clip.id;
    if (!touches(id)) order_.push_back(id);
    entries_.insert_or_assign(id, Entry{track, std::move(clip), why});
  }
  void remove(vm::ClipId id) {
    if (!touches(id)) order_.push_back(id);
    entries_.insert_or_assign(id, Entry{vm::TrackId{}, std::nullopt, Why::Named});
  }

  // Moves a clip not touched yet along its track by `delta` ticks.
  void shift(vm::ClipId id, int64_t delta, Why why = Why::Ripple) {
    if (delta == 0 || touches(id)) return;
    const vm::Clip* c = project_.clip(id);
    const auto track = project_.timeline.track_of_clip(id);
    if (c == nullptr || !track) return;
    if (auto e = rate_error(project_.timeline, c->timeline.start.rate)) return fail(std::move(*e));
    const auto start = vm::checked_add_ticks(c->timeline.start.value, delta);
    if (!start) return fail(EngineError(vm::ProjectError(vm::ProjectError::TimeOverflow{})));
    vm::Clip moved = *c;
    moved.timeline.start = vm::RationalTime{*start, project_.timeline.frame_rate};
    put(*track, std::move(moved), why);
  }
  // The edit's ripple places every clip of `track`: those before `from`
  // stay, the others go where it takes them, whatever partner of theirs
  // the edit moves.
  void ripples(vm::TrackId track, int64_t from) {
    const auto [it, fresh] = rippled_.try_emplace(track, from);
    if (!fresh) it->second = std::min(it->second, from);
  }
  // A clip of a rippled track that the ripple leaves to its partners: it
  // goes with them, as if its track did not ripple.
  void leave_to_partners(vm::ClipId id) { to_partners_.insert(id); }
  // Every clip of the track that starts at or after `from`, by `delta`.
  void shift_from(vm::TrackId track, int64_t from, int64_t delta) {
    const vm::Track* t = project_.timeline.track(track);
    if (t == nullptr || delta == 0) return;
    ripples(track, from);
    for (const vm::Clip* c : t->sorted_clips()) {
      if (c->timeline.start.value >= from) shift(c->id, delta);
    }
  }
  // Each clip this edit moves in time brings the partners it does not touch
  // otherwise by as much, on their own tracks: with linkage, every clip it
  // moves; without, the clips a ripple pushes along (the user aimed the
  // edit at none of them, and a pair stays in sync). A ripple decides the
  // tracks it runs on: a partner of a clip it pushes that lies on one of
  // them, before the edit, stays where it is, but for one that the
  // partners it pulls along would pass (carry_kept).
  void bring_partners() {
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const vm::ClipId id = order_[i];
      const Entry& e = entries_.at(id);
      if (e.why == Why::Follows || (e.why == Why::Named && !ctx_.rules.linkage)) continue;
      const vm::Clip* before = project_.clip(id);
      if (!e.clip || before == nullptr || !before->link) continue;
      const int64_t delta = e.clip->timeline.start.value - before->timeline.start.value;
      if (delta == 0) continue;
      // A copy: shifting adds entries, which may move the group's storage.
      const std::vector<vm::ClipId> members = group(id);
      const std::vector<std::size_t> moment = link_moments(project_, members);
      const std::size_t own = static_cast<std::size_t>(std::find(members.begin(), members.end(), id) - members.begin());
      // Where the earliest moment this clip pulls along starts.
      std::optional<int64_t> pulled_from;
      for (std::size_t k = 0; k < members.size(); ++k) {
        if (stays(members[k])) continue;
        // Another moment of the group goes with it, unless the edit places
        // that moment itself: a clip of it lies before the ripple of its
        // track (it stays, and its sound with it), or the edit moves one.
        if (own < members.size() && moment[k] != moment[own] && holds_moment(members, moment, moment[k])) continue;
        // Under the magnet the main lane places its clips: one of it that
        // plays apart from the clip moved keeps its place there.
        const auto main = main_lane(project_.timeline);
        const bool on_main = main && project_.timeline.track_of_clip(members[k]) == main;
        if (ctx_.rules.magnet && on_main && own < members.size() && moment[k] != moment[own]) continue;
        const bool fresh = !touches(members[k]);
        shift(members[k], delta, Why::Follows);
        if (fresh && touches(members[k])) {
          const int64_t from = moment_start(members, moment, moment[k]);
          pulled_from = std::min(pulled_from.value_or(from), from);
        }
        // Under the magnet a picture of the main lane that follows a partner
        // another track's ripple moved takes the rest of the lane along, so
        // that the lane stays whole.
        if (fresh && ctx_.rules.magnet && on_main && !rippled_.contains(*main)) {
          shift_from(*main, project_.clip(members[k])->timeline.start.value, delta);
        }
      }
      if (pulled_from) carry_kept(members, moment, *pulled_from, delta);
    }
  }

  void fail(EngineError error) {
    if (!error_) error_ = std::move(error);
  }

  // The clip, as the edit leaves it, cut to the room its track leaves it
  // beside `picture` (as the edit leaves it): its head after the clips
  // there that begin before the picture, its tail before those that begin
  // with it or later. Where they leave it no room it is added to `crowded`,
  // as the edit leaves it, to go aside.
  std::optional<EngineError> fit_beside(vm::ClipId id, vm::ClipId picture, std::optional<vm::Project>& scratch,
                                        std::vector<std::pair<vm::TrackId, vm::Clip>>& crowded) {
    auto now = current(id);
    const auto with = current(picture);
    if (!now || !with) return std::nullopt;
    vm::Clip& c = now->second;
    const int64_t start = c.timeline.start.value, end = c.timeline.end_value();
    const int64_t shown = with->second.timeline.start.value;
    int64_t floor = std::max<int64_t>(start, 0);
    int64_t ceiling = end;
    for (const auto& [other, span] : spans_on(now->first)) {
      if (other == id || span.end_value() <= start || span.start.value >= end) continue;
      if (span.start.value < shown) {
        floor = std::max(floor, span.end_value());
      } else {
        ceiling = std::min(ceiling, span.start.value);
      }
    }
    if (floor == start && ceiling == end) return std::nullopt;
    if (floor >= ceiling) {
      crowded.push_back(std::move(*now));
      return std::nullopt;
    }
    const vm::Track* t = project_.timeline.track(now->first);
    if (t == nullptr) return std::nullopt;
    if (auto e = cut_to_span(project_, scratch, t->kind, c, floor, ceiling)) return e;
    put(now->first, std::move(c), entries_.at(id).why);
    cut_in_step(id);
    return std::nullopt;
  }
  // The clip was cut to keep its sound in step with its picture: said by
  // the edit (EditContext::cut_sounds) when less of its source plays for it.
  void cut_in_step(vm::ClipId id) {
    if (std::find(cut_.begin(), cut_.end(), id) == cut_.end()) cut_.push_back(id);
  }
  // `copy` is a new clip of the edit, a copy of `original`.
  void copied(vm::ClipId original, vm::ClipId copy) { copies_[original].push_back(copy); }
  // A transition the edit puts between two of its clips, where they meet on
  // one track with no transition at that cut yet.
  void join(vm::Transition transition) { joins_.push_back(std::move(transition)); }

  // Whether `range` of `track` is free as the edit leaves it, but for `except`.
  bool free_on(vm::TrackId track, const vm::TimeRange& range, vm::ClipId except) const {
    for (const auto& [id, span] : spans_on(track)) {
      if (id != except && span.start.value < range.end_value() && range.start.value < span.end_value()) return false;
    }
    return true;
  }

  // The clip as the edit leaves it so far, on its track: its entry, else as
  // the project holds it. None for a clip taken away or not on the timeline.
  std::optional<std::pair<vm::TrackId, vm::Clip>> current(vm::ClipId id) const {
    if (const auto e = entries_.find(id); e != entries_.end()) {
      if (!e->second.clip) return std::nullopt;
      return std::pair{e->second.track, *e->second.clip};
    }
    const vm::Clip* c = project_.clip(id);
    const auto track = project_.timeline.track_of_clip(id);
    if (c == nullptr || !track) return std::nullopt;
    return std::pair{*track, *c};
  }

  // The clip as current() gives it, read in place: what asks of every clip
  // an edit pushes along copies none.
  const vm::Clip* current_clip(vm::ClipId id) const {
    if (const auto e = entries_.find(id); e != entries_.end()) return e->second.clip ? &*e->second.clip : nullptr;
    return project_.clip(id);
  }
  std::optional<std::pair<vm::TrackId, const vm::Clip*>> current_place(vm::ClipId id) const {
    if (const auto e = entries_.find(id); e != entries_.end()) {
      if (!e->second.clip) return std::nullopt;
      return std::pair{e->second.track, &*e->second.clip};
    }
    const vm::Clip* c = project_.clip(id);
    const auto track = project_.timeline.track_of_clip(id);
    if (c == nullptr || !track) return std::nullopt;
    return std::pair{*track, c};
  }

  // Makes the whole change or none.
  EngineResult<CommandPtr> commit(EditContext& ctx) && {
    if (error_) return engine_error(std::move(*error_));
    if (auto e = fit_leads()) return engine_error(std::move(*e));
    const vm::Timeline& tl = project_.timeline;
    RestoreClipsCommand::Placed put;
    put.reserve(order_.size());
    std::vector<vm::ClipId> removed;
    std::vector<vm::TrackId> left;
    for (vm::ClipId id : order_) {
      Entry& e = entries_.at(id);
      const vm::Clip* before = project_.clip(id);
      const auto from = tl.track_of_clip(id);
      if (e.clip && before != nullptr && from == e.track && *e.clip == *before) continue;  // as it is
      if (before != nullptr) {
        if (auto refused = locked(project_, id)) return engine_error(std::move(*refused));
      }
      if (!e.clip) {
        if (before != nullptr) {
          removed.push_back(id);
          left.push_back(*from);
        }
        continue;
      }
      const vm::Track* target = tl.track(e.track);
      if (target == nullptr) return model_error(vm::ProjectError::UnknownTrack{e.track});
      if (target->locked) {
        return engine_error(EngineError::Locked{before ? std::optional(id) : std::nullopt, e.track});
      }
      if (!vm::track_accepts(target->kind, e.clip->content)) {
        return model_error(vm::ProjectError::TrackKindMismatch{e.track, target->kind});
      }
      const vm::TimeRange& range = e.clip->timeline;
      const bool moved = before == nullptr || range.start.value != before->timeline.start.value;
      if (moved && range.start.value < 0) return engine_error(EngineError::BeforeStart{id, e.track});
      if (!vm::checked_add_ticks(range.start.value, range.duration.value)) {
        return model_error(vm::ProjectError::TimeOverflow{});
      }
      if (before != nullptr && from != e.track) left.push_back(*from);
      put.emplace_back(e.track, std::move(*e.clip));
    }

    std::vector<vm::ClipId> before = std::move(removed);
    for (const auto& [track, clip] : put) {
      if (project_.clip(clip.id) != nullptr) before.push_back(clip.id);
    }
    std::optional<vm::TrackTransitions> transitions;
    if (ctx.project.has_transitions() || !joins_.empty()) transitions = ctx.project.snapshot_transitions();
    std::vector<vm::ClipId> after = ids_of(put);
    std::unordered_set<vm::ClipId> resized;
    for (const auto& [track, clip] : put) {
      const vm::Clip* was = project_.clip(clip.id);
      if (was != nullptr && was->timeline.duration.value != clip.timeline.duration.value) resized.insert(clip.id);
    }
    // A clip it cut that still plays less of its source than before (a new
    // copy: than the clip it copies).
    std::vector<vm::ClipId> cut;
    for (vm::ClipId id : cut_) {
      const auto now = std::find_if(put.begin(), put.end(), [&](const auto& p) { return p.second.id == id; });
      if (now == put.end() || now->second.content.media() == nullptr) continue;
      const vm::Clip* was = project_.clip(id);
      const auto* source = was != nullptr ? was->content.media() : nullptr;
      if (was != nullptr &&
          (source == nullptr || !vm::plays_less_of_its_source(now->second, source->source.duration.value))) {
        continue;
      }
      cut.push_back(id);
    }
    RestoreClipsCommand::Placed was;
    if (auto e = swap_clips(ctx.project, std::move(put), before, was)) return engine_error(std::move(*e));
    if (ctx.cut_sounds != nullptr) ctx.cut_sounds->insert(ctx.cut_sounds->end(), cut.begin(), cut.end());
    // A transition lasts only while its two clips meet, and no longer than
    // the shorter of them once the edit has changed either's length.
    if (transitions) {
      carry_transitions(ctx.project, copies_, resized);
      for (vm::Transition& tr : joins_) {
        const auto track = ctx.project.timeline.track_of_clip(tr.left);
        vm::Track* t = track ? ctx.project.timeline.track(*track) : nullptr;
        if (t == nullptr || !std::as_const(*t).clips_abut(tr.left, tr.right) ||
            std::as_const(*t).transition_from(tr.left) != nullptr ||
            std::ranges::any_of(t->transitions, [&](const vm::Transition& o) { return o.right == tr.right; })) {
          continue;
        }
        resized.insert(tr.left);
        resized.insert(tr.right);
        t->transitions.push_back(std::move(tr));
      }
      ctx.project.prune_transitions();
      fit_transitions(ctx.project, resized);
    }
    return drop_emptied(
        ctx, std::make_unique<RestoreClipsCommand>(std::move(was), std::move(after), std::move(transitions)),
        std::move(left));
  }

 private:
  struct Entry {
    vm::TrackId track;
    std::optional<vm::Clip> clip;  // none: taken away
    Why why = Why::Named;
  };

  // The clips of `track` as the edit leaves it.
  std::vector<std::pair<vm::ClipId, vm::TimeRange>> spans_on(vm::TrackId track) const {
    std::vector<std::pair<vm::ClipId, vm::TimeRange>> out;
    if (const vm::Track* t = project_.timeline.track(track)) {
      for (const vm::Clip* c : t->sorted_clips()) {
        if (!touches(c->id)) out.emplace_back(c->id, c->timeline);
      }
    }
    for (vm::ClipId id : order_) {
      const Entry& e = entries_.at(id);
      if (e.clip && e.track == track) out.emplace_back(id, e.clip->timeline);
    }
    return out;
  }

  // A J cut's sound leads its picture on the main lane. Carried along with
  // its picture, to the start of the timeline or to a cut after the sound
  // of another pair, its lead would fall before the start or onto that
  // sound: the lead is cut there, as a pair copied into a cut goes in (the
  // sound then starts at 0, or where the sound before it ends, and never
  // after its picture). A sound that runs onto another past its picture's
  // start is no lead's doing: the edit is refused for it. Without the magnet
  // only a ripple's doing is cut so: a picture the user moved takes its
  // sound where it was put, or not at all.
  std::optional<EngineError> fit_leads() {
    const auto main = main_lane(project_.timeline);
    if (!main) return std::nullopt;
    struct Picture {
      int64_t start;
      bool moved;
    };
    // The main lane's pictures as the edit leaves them, by clip and, for a
    // clip the edit makes, by group.
    std::unordered_map<vm::ClipId, Picture> pictures;
    std::unordered_map<vm::LinkId, Picture> new_pictures;
    for (const auto& [id, range] : spans_on(*main)) {
      const vm::Clip* c = current_clip(id);
      const vm::Clip* was = project_.clip(id);
      const bool moved = was == nullptr || was->timeline.start.value != range.start.value;
      if (!ctx_.rules.magnet) {
        const auto e = entries_.find(id);
        if (e == entries_.end() || e->second.why != Why::Ripple) continue;
      }
      if (c == nullptr || !c->link) continue;
      pictures.try_emplace(id, Picture{range.start.value, moved});
      if (was == nullptr) new_pictures.try_emplace(*c->link, Picture{range.start.value, moved});
    }
    if (pictures.empty()) return std::nullopt;
    // A clip's own picture: the clip of the main lane it plays with.
    const auto own_picture = [&](vm::ClipId id) -> std::optional<Picture> {
      if (project_.clip(id) == nullptr) {
        const auto n = new_pictures.find(*entries_.at(id).clip->link);
        if (n == new_pictures.end()) return std::nullopt;
        return n->second;
      }
      const std::vector<vm::ClipId> members = group(id);
      const std::vector<std::size_t> moment = link_moments(project_, members);
      const std::size_t own = static_cast<std::size_t>(std::find(members.begin(), members.end(), id) - members.begin());
      for (std::size_t k = 0; k < members.size() && own < members.size(); ++k) {
        if (k == own || moment[k] != moment[own] || project_.timeline.track_of_clip(members[k]) != main) continue;
        if (const auto p = pictures.find(members[k]); p != pictures.end()) return p->second;
      }
      return std::nullopt;
    };
    // A clip of a group that plays with none of its pictures but lies
    // wholly before one (a fragment of a J cut's lead, split off its sound)
    // is lead of the nearest picture after it.
    const auto lead_of = [&](vm::ClipId id, int64_t end) -> std::optional<Picture> {
      if (project_.clip(id) == nullptr) return std::nullopt;
      std::optional<Picture> nearest;
      for (vm::ClipId k : link_group(project_, id)) {
        if (k == id || project_.timeline.track_of_clip(k) != main) continue;
        const auto p = pictures.find(k);
        if (p == pictures.end() || p->second.start < end) continue;
        if (!nearest || p->second.start < nearest->start) nearest = p->second;
      }
      return nearest;
    };
    std::optional<vm::Project> scratch;
    for (vm::ClipId id : order_) {
      Entry& e = entries_.at(id);
      if (!e.clip || e.track == *main || !e.clip->link) continue;
      auto picture = own_picture(id);
      const bool fragment = !picture;
      if (fragment) picture = lead_of(id, e.clip->timeline.end_value());
      if (!picture) continue;
      const vm::Clip* before = project_.clip(id);
      const vm::TimeRange& range = e.clip->timeline;
      const bool moved = before == nullptr || range.start.value != before->timeline.start.value ||
                         project_.timeline.track_of_clip(id) != e.track;
      const int64_t start = range.start.value, lead_end = picture->start;
      // A sound the user placed on its own goes where it was put, or not at all.
      if (e.why == Why::Named && !picture->moved) continue;
      if (!moved || start >= lead_end) continue;
      int64_t floor = std::max<int64_t>(start, 0);
      for (const auto& [other, span] : spans_on(e.track)) {
        if (other == id || span.start.value >= lead_end || span.end_value() <= floor) continue;
        // The rest of its own sound, after a fragment, is no room taken.
        if (fragment && span.start.value >= range.end_value()) {
          if (const auto o = current(other); o && o->second.link == e.clip->link) continue;
        }
        floor = std::max(floor, span.end_value());
      }
      if (floor == start || floor > lead_end) continue;
      if (floor >= range.end_value()) {
        // All of it is lead that has no room: it goes, as that much of a
        // lead in one clip would be cut.
        if (fragment) e.clip.reset();
        continue;
      }
      const vm::Track* t = project_.timeline.track(e.track);
      if (t == nullptr) continue;
      if (auto err = cut_to_span(project_, scratch, t->kind, *e.clip, floor, range.end_value())) return err;
      cut_in_step(id);
    }
    return std::nullopt;
  }

  // Where a moment of a group starts, before the edit: its earliest clip.
  int64_t moment_start(const std::vector<vm::ClipId>& members, const std::vector<std::size_t>& moment,
                       std::size_t which) const {
    int64_t out = std::numeric_limits<int64_t>::max();
    for (std::size_t k = 0; k < members.size(); ++k) {
      const vm::Clip* c = project_.clip(members[k]);
      if (moment[k] == which && c != nullptr) out = std::min(out, c->timeline.start.value);
    }
    return out;
  }

  // A ripple keeps the clips of its track before it where they lie, and so
  // takes a group apart only in time: the moments it keeps start before
  // those it moves. A moment it keeps that starts no earlier than one it
  // pulls along as a partner (a sound split under its picture, the ripple
  // starting between the parts: the picture follows the later part, and
  // starts before the earlier one) would be passed by it, the group taken
  // apart the other way round; that moment goes along by as much, the clips
  // before the ripple with it. Where that cannot be (a clip in the way, the
  // start of the timeline, a locked track) the commit refuses the edit.
  // Under the magnet the main lane places its clips: a moment with one
  // there keeps its place.
  void carry_kept(const std::vector<vm::ClipId>& members, const std::vector<std::size_t>& moment, int64_t pulled_from,
                  int64_t delta) {
    const auto main = main_lane(project_.timeline);
    std::vector<bool> carried(members.size(), false);
    for (std::size_t k = 0; k < members.size(); ++k) {
      if (carried[moment[k]] || touches(members[k]) || !stays(members[k])) continue;
      if (moment_start(members, moment, moment[k]) < pulled_from) continue;
      bool free = true;
      for (std::size_t j = 0; j < members.size() && free; ++j) {
        if (moment[j] != moment[k]) continue;
        free = !touches(members[j]) &&
               !(ctx_.rules.magnet && main && project_.timeline.track_of_clip(members[j]) == main);
      }
      if (!free) continue;
      carried[moment[k]] = true;
      for (std::size_t j = 0; j < members.size(); ++j) {
        if (moment[j] == moment[k]) shift(members[j], delta, Why::Follows);
      }
    }
  }

  // Whether the edit places a moment of a group itself: a clip of it stays
  // before the ripple of its track, or is one the edit moves on its own
  // account (named or pushed along, not following a partner).
  bool holds_moment(const std::vector<vm::ClipId>& members, const std::vector<std::size_t>& moment,
                    std::size_t which) const {
    for (std::size_t k = 0; k < members.size(); ++k) {
      if (moment[k] != which) continue;
      if (stays(members[k])) return true;
      if (const auto e = entries_.find(members[k]); e != entries_.end() && e->second.why != Why::Follows) return true;
    }
    return false;
  }

  // Whether the ripple of the clip's track places it: it stays before the
  // ripple, or goes where the ripple takes it (which may be where it was,
  // as an insert closes up and opens again behind a clip), whatever partner
  // of its moves.
  bool stays(vm::ClipId id) const {
    if (to_partners_.contains(id)) return false;
    const auto track = project_.timeline.track_of_clip(id);
    return track && project_.clip(id) != nullptr && rippled_.contains(*track);
  }

  std::unordered_map<vm::LinkId, std::vector<vm::ClipId>> link_groups() const {
    std::unordered_map<vm::LinkId, std::vector<vm::ClipId>> out;
    for (vm::TrackId id : project_.timeline.order) {
      const vm::Track* t = project_.timeline.track(id);
      if (t == nullptr) continue;
      for (const vm::Clip* c : t->sorted_clips()) {
        if (c->link) out[*c->link].push_back(c->id);
      }
    }
    return out;
  }

  const EditContext& ctx_;
  const vm::Project& project_;
  std::unordered_map<vm::ClipId, Entry> entries_;
  std::vector<vm::ClipId> order_;
  std::unordered_map<vm::ClipId, std::vector<vm::ClipId>> copies_;
  std::vector<vm::Transition> joins_;
  std::unordered_map<vm::TrackId, int64_t> rippled_;
  std::unordered_set<vm::ClipId> to_partners_;
  std::vector<vm::ClipId> cut_;
  std::optional<EngineError> error_;
  mutable std::optional<std::unordered_map<vm::LinkId, std::vector<vm::ClipId>>> groups_;
};

// A whole a trim grew: the media and retime its parts share, the whole as
// it was, as it is now, and the ticks it grew by at its start (every other
// part lies that much further into it).
struct Regrown {
  vm::MediaId media;
  vm::Rational speed;
  bool reversed = false;
  vm::RetimeOrigin was, now;
  int64_t lead = 0;
  // Where the whole starts on the timeline (the trimmed part's start less
  // its offset in the whole, before the trim).
  int64_t placed = 0;
};

// The whole `before` belonged to (its origin, or itself) when its trim to
// `after`, whose content moved by `shift` ticks, grew it.
std::optional<Regrown> regrown_whole(const vm::Clip& before, const vm::Clip& after, int64_t shift) {
  const auto* m = before.content.media();
  if (m == nullptr || !after.origin) return std::nullopt;
  const vm::RetimeOrigin was = before.whole();
  if (was.same_whole(*after.origin)) return std::nullopt;
  const __int128 lead = static_cast<__int128>(after.origin->offset) - was.offset - shift;
  if (lead < 0 || lead > std::numeric_limits<int64_t>::max()) return std::nullopt;
  return Regrown{m->media, before.speed, before.reversed, was, *after.origin, static_cast<int64_t>(lead),
                 before.timeline.start.value - was.offset};
}

// Whether a clip besides `edited` holds the whole `clip` belongs to: the
// same media, retime and whole, laid at the same place (a copy elsewhere is
// a clip of its own).
bool has_other_parts(const vm::Project& project, const vm::Clip& clip, const std::vector<vm::ClipId>& edited) {
  const auto* m = clip.content.media();
  if (m == nullptr) return false;
  const vm::RetimeOrigin whole = clip.whole();
  for (vm::TrackId track_id : project.timeline.order) {
    const vm::Track* track = project.timeline.track(track_id);
    if (track == nullptr) continue;
    for (const vm::Clip* c : track->sorted_clips()) {
      if (std::find(edited.begin(), edited.end(), c->id) != edited.end()) continue;
      const vm::RetimeOrigin* o = c->retime_origin();
      if (o != nullptr && c->content.media()->media == m->media && c->reversed == clip.reversed &&
          c->speed == clip.speed && o->same_whole(whole) &&
          c->timeline.start.value - o->offset == clip.timeline.start.value - whole.offset) {
        return true;
      }
    }
  }
  return false;
}

// Whether two forms of a clip show the same source frame at each tick.
bool same_frames(const vm::Clip& a, const vm::Clip& b) {
  if (a.timeline != b.timeline) return false;
  for (int64_t t = a.timeline.start.value; t < a.timeline.end_value(); ++t) {
    const vm::RationalTime at{t, a.timeline.start.rate};
    auto x = a.source_time_at(at);
    auto y = b.source_time_at(at);
    if (!x || !y || *x != *y) return false;
  }
  return true;
}

// Each other part of a whole the trim grew takes the grown whole, at its
// own place in it, so that all of them still share one rendering: the
// parts of one media, retime and whole, wherever they lie, but those on a
// locked track (they keep the whole they have, and sound as they did).
void grow_other_parts(const vm::Project& project, Arrangement& a, const std::vector<vm::ClipId>& trimmed,
                      const std::vector<Regrown>& regrown) {
  if (regrown.empty()) return;
  for (vm::TrackId track_id : project.timeline.order) {
    const vm::Track* track = project.timeline.track(track_id);
    if (track == nullptr || track->locked) continue;
    for (const vm::Clip* c : track->sorted_clips()) {
      if (std::find(trimmed.begin(), trimmed.end(), c->id) != trimmed.end()) continue;
      const vm::RetimeOrigin* o = c->retime_origin();
      if (o == nullptr) continue;
      // A part that plays its file as recorded is streamed, not taken from
      // the whole's rendering, and its whole says to the fraction of a
      // source tick where it is; a grown whole starts at a whole source
      // tick, so it keeps the whole it has.
      if (vm::plays_whole_as_recorded(*c, *o)) continue;
      const auto* m = c->content.media();
      for (const Regrown& g : regrown) {
        if (m->media != g.media || c->reversed != g.reversed || !(c->speed == g.speed) || !o->same_whole(g.was)) {
          continue;
        }
        // Only the parts that lie where the whole lays them, as the cuts of
        // one clip do: a copy of a part, put elsewhere, is a clip of its
        // own, and an edit of it never reaches the part it was copied from
        // (nor one of the part's edits the copy).
        if (c->timeline.start.value - o->offset != g.placed) continue;
        auto part = a.current(c->id);
        if (!part) break;
        const auto offset = vm::checked_add_ticks(o->offset, g.lead);
        if (!offset) break;
        vm::Clip grown = part->second;
        grown.origin = g.now;
        grown.origin->offset = *offset;
        // A whole whose range a rounding left short of its map holds its
        // last frame back at its end, and a part there shows it so; grown,
        // the part would show the next one there. Such a part keeps the
        // whole it has, and every frame.
        if (!same_frames(part->second, grown)) break;
        a.put(part->first, std::move(grown));
        break;
      }
    }
  }
}

// Clips of an edit that change length where they lie, under the magnet: on
// each of their tracks every later clip moves by the change of every one of
// them that ends before it (two clips of one group on a track, A and C
// lengthened by 5 each: what lies between them 5 later, what follows C 10),
// the changed clips themselves included; those before the first end stay.
// Off the main lane, a clip linked to one on it follows its partners instead.
struct Resized {
  vm::ClipId clip;
  vm::TrackId track;
  int64_t end = 0;    // where it ended before the edit
  int64_t delta = 0;  // how much later what follows it goes
};
// Off the main lane a clip linked to a clip there follows its partners, not
// its own track: the main lane decides.
bool linked_to_main(const Arrangement& a, const vm::Project& p, vm::ClipId clip, vm::TrackId main) {
  for (vm::ClipId m : a.group(clip)) {
    if (m != clip && p.timeline.track_of_clip(m) == main) return true;
  }
  return false;
}

void ripple_resized(Arrangement& a, const vm::Project& p, const std::vector<Resized>& resized) {
  std::map<vm::TrackId, std::vector<const Resized*>> by_track;
  for (const Resized& r : resized) by_track[r.track].push_back(&r);
  const auto main = main_lane(p.timeline);
  for (const auto& [track, rs] : by_track) {
    const vm::Track* t = p.timeline.track(track);
    if (t == nullptr) continue;
    int64_t first = std::numeric_limits<int64_t>::max();
    for (const Resized* r : rs) first = std::min(first, r->end);
    a.ripples(track, first);
    for (const vm::Clip* c : t->sorted_clips()) {
      int64_t total = 0;
      for (const Resized* r : rs) {
        if (r->clip != c->id && r->end <= c->timeline.start.value) total += r->delta;
      }
      if (!a.touches(c->id) && main && track != *main && linked_to_main(a, p, c->id, *main)) {
        a.leave_to_partners(c->id);
        continue;
      }
      if (total == 0) continue;
      if (a.touches(c->id)) {
        // A resized clip itself: placed in its new form, it moves along too.
        auto now = a.current(c->id);
        if (!now) continue;
        now->second.timeline.start = vm::RationalTime{now->second.timeline.start.value + total, p.timeline.frame_rate};
        a.put(now->first, std::move(now->second));
        continue;
      }
      a.shift(c->id, total);
    }
  }
}

// Whether the clip, off the main lane, goes with a picture there that the
// edit leaves on it.
bool with_picture(const Arrangement& a, const vm::Project& p, vm::ClipId clip, vm::TrackId main) {
  return std::ranges::any_of(a.group(clip), [&](vm::ClipId m) {
    const auto there = a.current_place(m);
    return m != clip && p.timeline.track_of_clip(m) == main && there && there->first == main;
  });
}

// A move under the magnet takes pictures out of the main lane and puts them
// in at cuts; the clips of other tracks that go with them are taken out and
// put in on their own tracks by as much. A clip there that goes with no
// other and lies from a cut of the lane to a cut (a picture's sound left
// unlinked, say) then makes way as the lane's own clips do: it goes where
// the pictures it lay under go, so that it keeps its place under them rather
// than lie in the way of a sound carried to its picture's new place. One
// whose pictures the move takes apart has no such place: it keeps its time,
// and if it lies in the way there it is returned, to go aside. On a track
// where nothing lies in the way the clips stay where they are. Any other
// clip in the way (a sound put down within a picture) refuses the move.
std::vector<std::pair<vm::TrackId, vm::Clip>> make_way_for_partners(Arrangement& a, const vm::Project& p,
                                                                    vm::TrackId main) {
  const std::vector<const vm::Clip*> lane = p.timeline.track(main)->sorted_clips();
  std::unordered_set<int64_t> cuts;
  for (const vm::Clip* c : lane) {
    cuts.insert(c->timeline.start.value);
    cuts.insert(c->timeline.end_value());
  }
  // How far every picture the clip lay under moves along the lane; none
  // when they part, or one leaves the lane.
  const auto moved_under = [&](const vm::Clip& c) -> std::optional<int64_t> {
    std::optional<int64_t> delta;
    for (const vm::Clip* l : lane) {
      if (l->timeline.start.value < c.timeline.start.value || l->timeline.end_value() > c.timeline.end_value()) continue;
      const auto now = a.current_place(l->id);
      if (!now || now->first != main) return std::nullopt;
      const int64_t d = now->second->timeline.start.value - l->timeline.start.value;
      if (delta && *delta != d) return std::nullopt;
      delta = d;
    }
    return delta;
  };
  std::vector<std::pair<vm::TrackId, vm::Clip>> parted;
  for (vm::TrackId id : p.timeline.order) {
    const vm::Track* t = p.timeline.track(id);
    if (id == main || t == nullptr) continue;
    struct Carried {
      int64_t to, now_length;
    };
    std::vector<Carried> carried;
    std::vector<const vm::Clip*> loose;
    for (const vm::Clip* c : t->sorted_clips()) {
      if (!a.touches(c->id)) {
        if (a.group(c->id).size() == 1 && cuts.contains(c->timeline.start.value) &&
            cuts.contains(c->timeline.end_value())) {
          loose.push_back(c);
        }
        continue;
      }
      const auto now = a.current_place(c->id);
      if (!now || now->first != id || now->second->timeline.start.value == c->timeline.start.value) continue;
      // A sound whose picture leaves the lane is not put in at a cut.
      if (!with_picture(a, p, c->id, main)) continue;
      carried.push_back({now->second->timeline.start.value, now->second->timeline.duration.value});
    }
    // Where none lies in the way the track's clips stay as they are.
    const bool in_the_way = std::ranges::any_of(carried, [&](const Carried& m) {
      return std::ranges::any_of(loose, [&](const vm::Clip* c) {
        return c->timeline.start.value < m.to + m.now_length && m.to < c->timeline.end_value();
      });
    });
    if (!in_the_way) continue;
    std::vector<const vm::Clip*> kept;
    for (const vm::Clip* c : loose) {
      if (const auto delta = moved_under(*c)) {
        a.shift(c->id, *delta);
      } else {
        kept.push_back(c);
      }
    }
    for (const vm::Clip* c : kept) {
      if (!a.free_on(id, c->timeline, c->id)) parted.emplace_back(id, *c);
    }
  }
  return parted;
}

bool on_main_lane(const vm::Project& project, const std::vector<vm::ClipId>& clips) {
  const auto main = main_lane(project.timeline);
  if (!main) return false;
  return std::any_of(clips.begin(), clips.end(),
                     [&](vm::ClipId c) { return project.timeline.track_of_clip(c) == main; });
}

EngineResult<CommandPtr> commit_leaving(EditContext& ctx, Arrangement a, const std::vector<vm::ClipId>& named,
                                        std::vector<std::pair<vm::TrackId, vm::Clip>> crowded = {});

// The source time, in seconds, that `c` shows at the timeline tick.
std::optional<double> source_seconds(const vm::Clip& c, int64_t tick) {
  auto t = c.source_time_at(vm::RationalTime{tick, c.timeline.start.rate});
  if (!t || !*t || (*t)->rate.num <= 0) return std::nullopt;
  return static_cast<double>((*t)->value) * static_cast<double>((*t)->rate.den) / static_cast<double>((*t)->rate.num);
}

// The first clip-local tick at which `c` has reached `seconds` of its
// source in the direction it plays (its last when it never does), or none
// for a clip whose source time cannot be read.
std::optional<int64_t> tick_reaching(const vm::Clip& c, double seconds) {
  const auto at = [&](int64_t u) { return source_seconds(c, c.timeline.start.value + u); };
  const int64_t length = c.timeline.duration.value;
  if (length < 1) return std::nullopt;
  int64_t lo = 0, hi = length - 1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    const auto s = at(mid);
    if (!s) return std::nullopt;
    if (c.reversed ? *s <= seconds + 1e-9 : *s >= seconds - 1e-9) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// Where `sound`, retimed to `sound_now` along with its picture (`picture`
// retimed to `picture_now`), starts so that it plays with its picture as it
// did: at the tick where the picture now shows what it showed where both
// began to play together, the sound plays what it played there. Its lead
// before the picture (a J cut) or its tail after it (an L cut) so grows or
// shrinks with the speed, and a reversal turns one into the other. None
// where that cannot be told (a ramp, which spreads over each clip's own
// length, or a source time that cannot be read): the sound keeps its start.
std::optional<int64_t> start_in_sync(const vm::Clip& picture, const vm::Clip& picture_now, const vm::Clip& sound,
                                     const vm::Clip& sound_now) {
  if (picture.ramped() || picture_now.ramped() || sound.ramped() || sound_now.ramped()) return std::nullopt;
  if (picture_now.reversed != sound_now.reversed || !(picture_now.speed == sound_now.speed)) return std::nullopt;
  const int64_t a = std::max(picture.timeline.start.value, sound.timeline.start.value);
  if (a >= std::min(picture.timeline.end_value(), sound.timeline.end_value())) return std::nullopt;
  const auto shown = source_seconds(picture, a);
  const auto played = source_seconds(sound, a);
  if (!shown || !played) return std::nullopt;
  const auto u = tick_reaching(picture_now, *shown);
  const auto v = tick_reaching(sound_now, *played);
  if (!u || !v) return std::nullopt;
  const int64_t guess = picture_now.timeline.start.value + *u - *v;
  // How far the sound's source runs from the picture's: one file's sound
  // under its own picture within a source frame plays with it (what is left
  // is a rounding of the edits before), else as far apart as it was.
  double apart = *played - *shown;
  const auto* pm = picture.content.media();
  const auto* sm = sound.content.media();
  if (pm != nullptr && sm != nullptr && pm->media == sm->media) {
    const vm::Rational own = pm->source.start.rate;
    if (own.num > 0 && std::abs(apart) <= static_cast<double>(own.den) / static_cast<double>(own.num) + 1e-9) {
      apart = 0.0;
    }
  }
  struct Drift {
    double mean = 0.0, most = 0.0;
  };
  const auto drift = [&](int64_t start) -> std::optional<Drift> {
    vm::Clip placed = sound_now;
    placed.timeline.start.value = start;
    const int64_t from = std::max(start, picture_now.timeline.start.value);
    const int64_t to = std::min(placed.timeline.end_value(), picture_now.timeline.end_value());
    if (from >= to) return std::nullopt;
    Drift d;
    for (int64_t t = from; t < to; ++t) {
      const auto x = source_seconds(placed, t);
      const auto y = source_seconds(picture_now, t);
      if (!x || !y) return std::nullopt;
      const double off = std::abs(*x - *y - apart);
      d.mean += off;
      d.most = std::max(d.most, off);
    }
    d.mean /= static_cast<double>(to - from);
    return d;
  };
  // Where it lies it plays with its picture within a source frame (a pair
  // whose sound starts with its picture): it stays, and comes back as it was.
  const vm::Rational r = sm != nullptr ? sm->source.start.rate : vm::Rational{0, 1};
  const double frame = r.num > 0 ? static_cast<double>(r.den) / static_cast<double>(r.num) : 0.0;
  if (const auto here = drift(sound_now.timeline.start.value); here && here->most <= frame + 1e-9) {
    return sound_now.timeline.start.value;
  }
  // A source frame a rounding leaves out at either end, or one held over two
  // ticks, can put the guess a tick off: of the starts beside it, the one at
  // which the sound plays closest to its picture, on average over the ticks
  // both play, is taken.
  int64_t best = guess;
  std::optional<Drift> least = drift(guess);
  if (!least) return guess;
  for (int64_t start : {guess - 1, guess + 1, guess - 2, guess + 2}) {
    const auto d = drift(start);
    if (d && d->mean < least->mean - 1e-9) {
      least = d;
      best = start;
    }
  }
  return best;
}

// A ramp spreads over each clip's own length, so a sound ramped on its own
// would run at other speeds than its picture over the ticks both play: a
// sound that leads or trails its picture (a J or L cut), and even one over
// the same ticks whose source range reads a frame apart from the picture's
// (the parts of a slowed J cut split through both), which rounds to another
// length. Where a ramp is asked for (or left) on such a pair, the sound is
// cut to the ticks it shares with its picture, given the picture's retime
// there and laid over the picture's ticks: it follows the picture's time map
// (at each tick the instant the picture shows, within a frame) and starts
// and ends with it. A sound shorter than its picture (ending before it, or
// starting after it) is so ramped across its picture's span and then cut to
// the ticks that play what it shared with the picture: it starts (J) or ends
// (L) with the picture and plays in step with it. None where no ramp is
// involved; where a sound over its picture's ticks has the ramp taken off or
// needs no laying over (it is retimed as any other clip, and comes back to
// what it was); where it shares no tick with its picture; or where its
// source cannot reach across the picture's span (it keeps its own form).
std::optional<vm::ProjectResult<vm::Clip>> ramped_in_step(
    const vm::Project& p, vm::ClipId sound, vm::ClipId picture, const vm::Clip& picture_now,
    const std::function<vm::ProjectResult<vm::Clip>(const vm::Project&, vm::ClipId)>& form) {
  const vm::Clip* s = p.clip(sound);
  const vm::Clip* v = p.clip(picture);
  if (s == nullptr || v == nullptr || s->content.media() == nullptr) return std::nullopt;
  if (!(picture_now.ramped() || v->ramped() || s->ramped())) return std::nullopt;
  const int64_t a = v->timeline.start.value, b = v->timeline.end_value();
  const int64_t sa = s->timeline.start.value, sb = s->timeline.end_value();
  const bool spans = sa == a && sb == b;
  if (spans && !picture_now.ramped()) return std::nullopt;
  const int64_t shared_start = std::max(sa, a), shared_end = std::min(sb, b);
  if (shared_start >= shared_end) return std::nullopt;
  const bool covers = sa <= a && sb >= b;
  const vm::Rational rate = p.timeline.frame_rate;
  std::optional<vm::Project> scratch;
  if (!spans) {
    scratch = p;
    // Grown across the picture's span, a shorter sound must not meet the
    // clips beside it on its track.
    const auto own_track = p.timeline.track_of_clip(sound);
    if (!covers && own_track) {
      for (const vm::Clip* other : p.timeline.track(*own_track)->sorted_clips()) {
        if (other->id != sound) scratch->timeline.remove_clip(other->id);
      }
    }
    if (auto cut = scratch->trim_clip(sound, vm::TimeRange{{a, rate}, {b - a, rate}}); !cut) {
      if (!covers) return std::nullopt;
      return vm::ProjectResult<vm::Clip>{Err<vm::ProjectError>{std::move(cut).error()}};
    }
  }
  const vm::Project& laid_out = scratch ? *scratch : p;
  const vm::Clip across = *laid_out.clip(sound);
  auto next = form(laid_out, sound);
  if (!next) return next;
  next->timeline.start = picture_now.timeline.start;
  if (covers) {
    // A part given back the retime it had keeps its whole's map, as its
    // picture does; a sound left unramped keeps its speed's length.
    const bool laid = picture_now.ramped() && next->ramped() && !next->origin &&
                      next->timeline.duration.value != picture_now.timeline.duration.value;
    if (!laid) {
      if (spans) return std::nullopt;
      return next;
    }
    return vm::ramp_laid_over(*next, picture_now.timeline.duration.value);
  }
  // The ticks of the ramped sound from where it reaches what it played at
  // the first tick it shared with its picture to where it reaches what it
  // played after the last.
  const auto own_track = p.timeline.track_of_clip(sound);
  int64_t from = 0, to = next->timeline.duration.value;
  if (shared_start > a) {
    const auto seconds = source_seconds(across, shared_start);
    const auto tick = seconds ? tick_reaching(*next, *seconds) : std::nullopt;
    if (!tick) return std::nullopt;
    from = *tick;
  }
  if (shared_end < b) {
    const auto seconds = source_seconds(across, shared_end);
    const auto tick = seconds ? tick_reaching(*next, *seconds) : std::nullopt;
    if (!tick) return std::nullopt;
    to = *tick;
  }
  if (to <= from || !own_track) return std::nullopt;
  const int64_t start = next->timeline.start.value;
  std::optional<vm::Project> held;
  if (auto e = cut_to_span(p, held, p.timeline.track(*own_track)->kind, *next, start + from, start + to)) {
    if (e->is<vm::ProjectError>()) return vm::ProjectResult<vm::Clip>{Err<vm::ProjectError>{e->as<vm::ProjectError>()}};
    return std::nullopt;
  }
  return next;
}

// A J cut's sound retimed with its picture plays in step with it only from
// a tick on which both reach the same source frame: a lead of source frames
// the new speed does not pass on whole ticks (15 frames at 2x) would put the
// sound half a tick off, a frame ahead of its picture and ending a tick
// before it. The lead is rounded down to whole ticks instead: the sound
// loses the frames of lead before that tick and plays the ticks it shares
// with its picture in step, ending with it. For a sound and a picture of one
// file at the timeline's rate, both forward at 1x before the retime and
// forward after it, playing in step; none where nothing needs rounding.
std::optional<vm::ProjectResult<vm::Clip>> lead_in_step(
    const vm::Project& p, vm::ClipId sound, vm::ClipId picture, const vm::Clip& picture_now,
    const std::function<vm::ProjectResult<vm::Clip>(const vm::Project&, vm::ClipId)>& form) {
  const vm::Clip* s = p.clip(sound);
  const vm::Clip* v = p.clip(picture);
  if (s == nullptr || v == nullptr) return std::nullopt;
  const auto* sm = s->content.media();
  const auto* vm_ = v->content.media();
  if (sm == nullptr || vm_ == nullptr || sm->media != vm_->media) return std::nullopt;
  const vm::MediaSource* media = p.media_source(sm->media);
  if (media == nullptr || !(media->frame_rate == p.timeline.frame_rate) || !(sm->source.start.rate == media->frame_rate) ||
      !(vm_->source.start.rate == media->frame_rate)) {
    return std::nullopt;
  }
  const auto forward_1x = [](const vm::Clip& c) {
    return c.speed.num == c.speed.den && c.speed.num >= 1 && !c.reversed && !c.ramped();
  };
  if (!forward_1x(*s) || !forward_1x(*v) || picture_now.reversed || picture_now.ramped()) return std::nullopt;
  const int64_t a = v->timeline.start.value, sa = s->timeline.start.value;
  const int64_t lead = a - sa;
  if (lead <= 0 || s->timeline.end_value() <= a) return std::nullopt;
  // In step before: at the picture's first tick both play its first frame.
  if (sm->source.start.value + lead != vm_->source.start.value) return std::nullopt;
  const int64_t n = picture_now.speed.num, d = picture_now.speed.den;
  if (n < 1 || d < 1) return std::nullopt;
  const int64_t g = std::gcd(n, d);
  const int64_t step = d / g;
  // Ticks of lead at the new speed, a whole number of source frames each.
  const __int128 whole = static_cast<__int128>(lead) * d / n;
  const int64_t ticks = static_cast<int64_t>(whole - whole % step);
  const int64_t frames = static_cast<int64_t>(static_cast<__int128>(ticks) * n / d);
  const int64_t cut = lead - frames;
  if (cut <= 0 || picture_now.timeline.start.value - ticks < 0) return std::nullopt;
  vm::Project scratch = p;
  const vm::Rational rate = p.timeline.frame_rate;
  if (auto trimmed = scratch.trim_clip(sound, vm::TimeRange{{sa + cut, rate}, {s->timeline.duration.value - cut, rate}});
      !trimmed) {
    return vm::ProjectResult<vm::Clip>{Err<vm::ProjectError>{std::move(trimmed).error()}};
  }
  auto next = form(scratch, sound);
  if (!next) return next;
  next->timeline.start = vm::RationalTime{picture_now.timeline.start.value - ticks, rate};
  return next;
}

// A retime of the clip and its partners, each given its new form by `form`.
EngineResult<CommandPtr> retime(EditContext& ctx,
                                vm::ClipId clip,
                                const std::function<vm::ProjectResult<vm::Clip>(const vm::Project&, vm::ClipId)>& form) {
  const std::vector<vm::ClipId> targets = reached(ctx, clip);
  const bool ripple = ctx.rules.magnet && on_main_lane(ctx.project, targets);
  Arrangement a(ctx);
  struct Grown {
    vm::TrackId track;
    int64_t end, delta;
  };
  std::vector<Grown> grown;
  std::vector<vm::Clip> forms;
  for (vm::ClipId t : targets) {
    auto next = form(ctx.project, t);
    if (!next) return model_error(std::move(next).error());
    forms.push_back(std::move(*next));
  }
  // Each sound retimed with its own picture (the clip of a picture track it
  // plays with, the main lane's first) keeps in sync with it.
  const std::vector<std::size_t> moments = link_moments(ctx.project, targets);
  const auto main_track = main_lane(ctx.project.timeline);
  const auto on_picture_track = [&](vm::ClipId id) {
    const auto track = ctx.project.timeline.track_of_clip(id);
    const vm::Track* t = track ? ctx.project.timeline.track(*track) : nullptr;
    return t != nullptr && t->kind == vm::TrackKind::Video;
  };
  // A sound kept in sync, its picture, and how far from the picture's start
  // it starts (its lead before it, negative).
  struct Synced {
    std::size_t sound, picture;  // in `targets`
    int64_t from_picture = 0;
  };
  std::vector<Synced> synced;
  const auto sync = [&](std::size_t k, std::size_t picture) {
    synced.push_back({k, picture, forms[k].timeline.start.value - forms[picture].timeline.start.value});
  };
  for (std::size_t k = 0; k < targets.size(); ++k) {
    if (on_picture_track(targets[k])) continue;
    std::optional<std::size_t> picture;
    for (std::size_t j = 0; j < targets.size(); ++j) {
      if (j == k || moments[j] != moments[k] || !on_picture_track(targets[j])) continue;
      if (!picture || ctx.project.timeline.track_of_clip(targets[j]) == main_track) picture = j;
    }
    // A pair given the retime it has is left as it is.
    if (!picture || (forms[k] == *ctx.project.clip(targets[k]) &&
                     forms[*picture] == *ctx.project.clip(targets[*picture]))) {
      continue;
    }
    if (auto cut = ramped_in_step(ctx.project, targets[k], targets[*picture], forms[*picture], form)) {
      if (!*cut) return model_error(std::move(*cut).error());
      forms[k] = std::move(*cut).value();
      a.cut_in_step(targets[k]);
      sync(k, *picture);
      continue;
    }
    if (auto lead = lead_in_step(ctx.project, targets[k], targets[*picture], forms[*picture], form)) {
      if (!*lead) return model_error(std::move(*lead).error());
      forms[k] = std::move(*lead).value();
      a.cut_in_step(targets[k]);
      sync(k, *picture);
      continue;
    }
    const auto start = start_in_sync(*ctx.project.clip(targets[*picture]), forms[*picture],
                                     *ctx.project.clip(targets[k]), forms[k]);
    if (!start) continue;
    forms[k].timeline.start = vm::RationalTime{*start, ctx.project.timeline.frame_rate};
    sync(k, *picture);
  }
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const vm::Clip& before = *ctx.project.clip(targets[k]);
    const vm::TrackId track = *ctx.project.timeline.track_of_clip(targets[k]);
    // What follows a clip moves by its change of end.
    grown.push_back({track, before.timeline.end_value(), forms[k].timeline.end_value() - before.timeline.end_value()});
    a.put(track, std::move(forms[k]));
  }
  if (ripple) {
    // With a clip of it on the main lane, the main lane follows that clip's
    // new end and the later clips of the other tracks move by as much, so
    // that each keeps its partner there: a partner retimed to another length
    // (a rounding, a J or L cut) opens no gap on the main lane.
    // Each clip follows the clip of the main lane it plays with (its own
    // picture), else the first there that ends where it does or before: a
    // clip that ends before any change of the main lane (a sound's part
    // before its picture) takes along what follows it by its own change, not
    // by a change that lies later on the lane.
    const auto main = main_lane(ctx.project.timeline);
    const std::vector<std::size_t> moment = link_moments(ctx.project, targets);
    std::vector<Resized> resized;
    std::vector<std::optional<std::size_t>> own(grown.size());  // each clip's picture on the main lane
    for (std::size_t k = 0; k < grown.size(); ++k) {
      std::optional<int64_t> delta;
      for (std::size_t j = 0; j < grown.size(); ++j) {
        if (grown[j].track != main) continue;
        if (moment[j] == moment[k]) {
          delta = grown[j].delta;
          own[k] = j;
          break;
        }
        if (!delta && grown[j].end <= grown[k].end) delta = grown[j].delta;
      }
      resized.push_back({targets[k], grown[k].track, grown[k].end, delta.value_or(grown[k].delta)});
    }
    // How far the ripple moves clip k along its own track: by the change of
    // every other clip of it there that ends before it starts.
    const auto moved_along = [&](std::size_t k) {
      const int64_t start = ctx.project.clip(targets[k])->timeline.start.value;
      int64_t total = 0;
      for (std::size_t i = 0; i < resized.size(); ++i) {
        if (i != k && resized[i].track == resized[k].track && resized[i].end <= start) total += resized[i].delta;
      }
      return total;
    };
    // A synced sound goes where its picture goes (below), and what follows
    // it as far as what follows that picture on the main lane, which the
    // lane also moves by the change of the group's pictures before it. Its
    // own track may not: a sound in sync with the later of two pictures of
    // its group (one split with Link off over the whole sound, or a picture
    // linked to the pair after it) has no change before it there. The sounds
    // are taken in the order they start, so that each one's track counts the
    // changes before it.
    std::vector<std::size_t> off_main;
    for (const Synced& s : synced) {
      if (grown[s.sound].track != main && own[s.sound] == s.picture) off_main.push_back(s.sound);
    }
    std::sort(off_main.begin(), off_main.end(), [&](std::size_t x, std::size_t y) {
      return ctx.project.clip(targets[x])->timeline.start.value < ctx.project.clip(targets[y])->timeline.start.value;
    });
    for (std::size_t k : off_main) resized[k].delta += moved_along(*own[k]) - moved_along(k);
    ripple_resized(a, ctx.project, resized);
  }
  a.bring_partners();
  // A synced sound stays where it plays with its picture however the ripple
  // laid the pictures out: its place was found beside the picture's new form
  // where the picture lay, which the change of the group's pictures before
  // it may then move along the main lane farther than the sound's own track
  // moves the sound.
  for (const Synced& s : synced) {
    const vm::Clip* picture = a.current_clip(targets[s.picture]);
    auto sound = a.current(targets[s.sound]);
    if (picture == nullptr || !sound) continue;
    const int64_t start = picture->timeline.start.value + s.from_picture;
    if (sound->second.timeline.start.value == start) continue;
    sound->second.timeline.start = vm::RationalTime{start, ctx.project.timeline.frame_rate};
    a.put(sound->first, std::move(sound->second));
  }
  // A synced sound's lead or tail that now runs onto a clip beside it on its
  // track is cut where that clip leaves it room: the neighbour stays. One
  // left no room there goes aside at its time, as a sound in the way does.
  std::optional<vm::Project> scratch;
  std::vector<std::pair<vm::TrackId, vm::Clip>> crowded;
  for (const Synced& s : synced) {
    if (auto e = a.fit_beside(targets[s.sound], targets[s.picture], scratch, crowded)) {
      return engine_error(std::move(*e));
    }
  }
  return commit_leaving(ctx, std::move(a), targets, std::move(crowded));
}

// The inverses of an edit's steps as one command.
CommandPtr one_command(std::vector<CommandPtr> steps) {
  if (steps.size() == 1) return std::move(steps.front());
  return std::make_unique<CompositeCommand>(std::move(steps));
}

// Runs the inverses collected so far, newest first (a step that failed
// half-way puts back what it did).
void undo_steps(EditContext& ctx, std::vector<CommandPtr>& steps) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!(*it)->run(ctx)) VLOG_ERROR("vantrel_engine::action::arrange", "a step could not be taken back");
  }
}

EngineResult<CommandPtr> drop_emptied(EditContext& ctx, CommandPtr done, std::vector<vm::TrackId> left) {
  std::sort(left.begin(), left.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  std::vector<CommandPtr> steps;
  steps.push_back(std::move(done));
  for (vm::TrackId id : left) {
    const vm::Track* t = ctx.project.timeline.track(id);
    if (t == nullptr || !t->clips.empty()) continue;
    auto gone = remove_track(ctx, id);
    if (!gone) {
      undo_steps(ctx, steps);
      return gone;
    }
    steps.push_back(std::move(gone).value());
  }
  return one_command(std::move(steps));
}

// One property edit of each clip, all of them or none; each clip's lock is
// asked before any changes.
EngineResult<CommandPtr> edit_each(EditContext& ctx, const std::vector<vm::ClipId>& targets,
                                   const std::function<vm::ProjectResult<void>(vm::Project&, vm::ClipId)>& op) {
  for (vm::ClipId id : targets) {
    if (auto refused = locked(ctx.project, id)) return engine_error(std::move(*refused));
  }
  std::vector<CommandPtr> steps;
  for (vm::ClipId id : targets) {
    auto done = edit_clip(ctx.project, id, [&](vm::Project& p) { return op(p, id); });
    if (!done) {
      undo_steps(ctx, steps);
      return done;
    }
    steps.push_back(std::move(done).value());
  }
  return one_command(std::move(steps));
}

// The clip taken out of its place and put on `track` at `at`: on its own
// track the clips after its place close up first, then the clips from `at`
// on make room for it.
void insert_into(Arrangement& a, const vm::Project& p, vm::ClipId clip, vm::TrackId track, int64_t at) {
  const vm::Clip& c = *p.clip(clip);
  const vm::TrackId from = *p.timeline.track_of_clip(clip);
  const int64_t start = c.timeline.start.value;
  const int64_t length = c.timeline.duration.value;
  vm::Clip moved = c;
  moved.timeline.start = vm::RationalTime{at, p.timeline.frame_rate};
  a.put(track, std::move(moved));
  a.ripples(track, track == from ? std::min(at, start) : at);
  for (const vm::Clip* other : p.timeline.track(track)->sorted_clips()) {
    int64_t now = other->timeline.start.value;
    if (track == from && now >= start) now -= length;  // the hole closes
    if (now >= at) now += length;                      // the room opens
    a.shift(other->id, now - other->timeline.start.value);
  }
}

// With linkage, the partner of the clip that lies on the main lane: the one
// it plays with when there is one, else the first there.
std::optional<vm::ClipId> main_lane_partner(const EditContext& ctx, vm::ClipId clip, vm::TrackId main) {
  const std::vector<vm::ClipId> group = reached(ctx, clip);
  const std::vector<std::size_t> moment = link_moments(ctx.project, group);
  const auto own = std::find(group.begin(), group.end(), clip);
  std::optional<vm::ClipId> first;
  for (std::size_t k = 0; k < group.size(); ++k) {
    if (group[k] == clip || ctx.project.timeline.track_of_clip(group[k]) != main) continue;
    if (own != group.end() && moment[k] == moment[static_cast<std::size_t>(own - group.begin())]) return group[k];
    if (!first) first = group[k];
  }
  return first;
}

}  // namespace

std::optional<vm::TrackId> main_lane(const vm::Timeline& timeline) {
  for (vm::TrackId id : timeline.order) {
    const vm::Track* t = timeline.track(id);
    if (t != nullptr && t->kind == vm::TrackKind::Video) return id;
  }
  return std::nullopt;
}

MagnetCut magnet_cut(std::vector<LaneSpan> others, std::optional<LaneSpan> moved, int64_t proposed) {
  const auto add = [](int64_t a, int64_t b) {
    int64_t out;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  };
  struct Pair {
    int64_t start, end;
  };
  std::vector<Pair> pairs;
  pairs.reserve(others.size());
  for (const LaneSpan& o : others) pairs.push_back({o.start, add(o.start, o.duration)});
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
  const bool found = moved.has_value();
  const int64_t x = found ? moved->start : 0, w = found ? moved->duration : 0;
  if (pairs.empty()) return {found ? x : 0, 0, found};
  std::size_t slot = pairs.size();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].start + (pairs[i].end - pairs[i].start) / 2 > proposed) {
      slot = i;
      break;
    }
  }
  // Once the moved clip is out, what starts after it moves up by its length.
  const auto shifted = [&](int64_t v, int64_t pair_start) { return found && pair_start > x ? add(v, -w) : v; };
  int64_t max_end = pairs.front().end, max_shifted_end = shifted(pairs.front().end, pairs.front().start);
  std::size_t before = 0;
  for (const Pair& p : pairs) {
    max_end = std::max(max_end, p.end);
    max_shifted_end = std::max(max_shifted_end, shifted(p.end, p.start));
    if (p.start < x) ++before;
  }
  const int64_t start = slot < pairs.size() ? shifted(pairs[slot].start, pairs[slot].start) : max_shifted_end;
  if (found && slot == before) return {x, start, true};
  return {slot < pairs.size() ? pairs[slot].start : max_end, start, false};
}

MagnetCut magnet_cut(const vm::Track& lane, std::optional<vm::ClipId> moved, int64_t proposed) {
  std::vector<LaneSpan> others;
  std::optional<LaneSpan> own;
  for (const vm::Clip* c : lane.sorted_clips()) {
    const LaneSpan span{c->timeline.start.value, c->timeline.duration.value};
    if (moved && c->id == *moved) {
      own = span;
    } else {
      others.push_back(span);
    }
  }
  return magnet_cut(std::move(others), own, proposed);
}

std::optional<int64_t> magnet_landing(const vm::Project& project, const EditRules& rules,
                                      std::optional<vm::ClipId> clip, vm::TrackId track, int64_t position) {
  if (!rules.magnet || main_lane(project.timeline) != track) return std::nullopt;
  const vm::Track* lane = project.timeline.track(track);
  if (lane == nullptr) return std::nullopt;
  std::optional<vm::ClipId> moved;
  if (clip && project.timeline.track_of_clip(*clip) == track) moved = clip;
  return magnet_cut(*lane, moved, position).start;
}

std::vector<std::size_t> link_moments(const vm::Project& project, const std::vector<vm::ClipId>& members) {
  const vm::Timeline& tl = project.timeline;
  struct Member {
    std::optional<vm::TrackId> track;
    const vm::Clip* clip;
  };
  std::vector<Member> m;
  m.reserve(members.size());
  for (vm::ClipId id : members) m.push_back({tl.track_of_clip(id), project.clip(id)});
  const auto shared = [&](std::size_t i, std::size_t j) -> int64_t {
    if (m[i].clip == nullptr || m[j].clip == nullptr) return 0;
    const vm::TimeRange& a = m[i].clip->timeline;
    const vm::TimeRange& b = m[j].clip->timeline;
    return std::max<int64_t>(0, std::min(a.end_value(), b.end_value()) - std::max(a.start.value, b.start.value));
  };
  // The member of track `track` sharing the most time with member i.
  const auto best_on = [&](std::size_t i, const std::optional<vm::TrackId>& track) {
    std::optional<std::size_t> best;
    int64_t most = 0;
    for (std::size_t k = 0; k < m.size(); ++k) {
      if (k == i || m[k].track != track) continue;
      if (const int64_t s = shared(i, k); s > most) {
        most = s;
        best = k;
      }
    }
    return best;
  };
  std::vector<std::size_t> root(m.size());
  for (std::size_t i = 0; i < m.size(); ++i) root[i] = i;
  const auto find = [&](std::size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (std::size_t i = 0; i < m.size(); ++i) {
    for (std::size_t j = i + 1; j < m.size(); ++j) {
      if (!m[i].track || m[i].track == m[j].track || best_on(i, m[j].track) != j || best_on(j, m[i].track) != i) {
        continue;
      }
      root[find(i)] = find(j);
    }
  }
  std::vector<std::size_t> out(m.size());
  for (std::size_t i = 0; i < m.size(); ++i) out[i] = find(i);
  return out;
}

std::vector<vm::ClipId> link_group(const vm::Project& project, vm::ClipId clip) {
  const vm::Clip* c = project.clip(clip);
  if (c == nullptr || !c->link) return {clip};
  std::vector<vm::ClipId> out;
  const vm::Timeline& tl = project.timeline;
  for (vm::TrackId id : tl.order) {
    const vm::Track* t = tl.track(id);
    if (t == nullptr) continue;
    for (const vm::Clip* other : t->sorted_clips()) {
      if (other->link == c->link) out.push_back(other->id);
    }
  }
  return out;
}

namespace {
EngineResult<CommandPtr> move_aside(EditContext& ctx, Arrangement a,
                                    std::vector<std::pair<vm::TrackId, vm::Clip>> crowded, vm::TrackId main);

// The partners off the main lane of the clips `of` that lie, as the edit
// leaves them, where it carries another clip of their track: with
// `left_only`, only those the edit leaves where they are.
std::vector<std::pair<vm::TrackId, vm::Clip>> in_the_way(const Arrangement& a, const vm::Project& p,
                                                         const std::vector<vm::ClipId>& of, vm::TrackId main,
                                                         bool left_only) {
  std::vector<std::pair<vm::TrackId, vm::Clip>> crowded;
  std::unordered_set<vm::ClipId> seen;
  for (vm::ClipId clip : of) {
    for (vm::ClipId m : a.group(clip)) {
      if (std::find(of.begin(), of.end(), m) != of.end() || !seen.insert(m).second) continue;
      if (left_only && a.touches(m)) continue;
      auto now = a.current(m);
      if (!now || now->first == main || a.free_on(now->first, now->second.timeline, m)) continue;
      crowded.push_back(std::move(*now));
    }
  }
  return crowded;
}

// A picture lifted off the main lane (an overlay made of it) keeps its
// sound: as the lane closes up behind it, the later pairs' sounds close up
// on their tracks too, and a sound of the lifted picture's they would run
// onto goes, at its time, to the first other track of its kind free there
// (a new one after its own when none is), so that it stays in sync with
// its picture and plays on.
EngineResult<CommandPtr> lift_off_main(EditContext& ctx, Arrangement a, const std::vector<vm::ClipId>& lifted,
                                       vm::TrackId main) {
  auto crowded = in_the_way(a, ctx.project, lifted, main, false);
  return move_aside(ctx, std::move(a), std::move(crowded), main);
}

// The clips of the main lane among `named` before the edit.
std::vector<vm::ClipId> on_main_of(const vm::Project& p, const std::vector<vm::ClipId>& named, vm::TrackId main) {
  std::vector<vm::ClipId> out;
  for (vm::ClipId c : named) {
    if (p.timeline.track_of_clip(c) == main) out.push_back(c);
  }
  return out;
}

// With Link off an edit of a picture of the main lane (`named`) edits it
// alone: its sound stays where it is, while the magnet's ripple carries the
// later pairs along, each sound with its picture. A sound so left where one
// of them lands goes aside (move_aside), as the sound of a picture lifted
// off the lane does, so that every pair plays in step and the lane stays
// whole whether the picture grew or shrank. Any other clip in the way of
// what the ripple carries refuses the edit. `crowded` holds the clips the
// edit already sends aside.
EngineResult<CommandPtr> commit_leaving(EditContext& ctx, Arrangement a, const std::vector<vm::ClipId>& named,
                                        std::vector<std::pair<vm::TrackId, vm::Clip>> crowded) {
  const vm::Project& p = ctx.project;
  const auto main = main_lane(p.timeline);
  if (!main) return std::move(a).commit(ctx);
  if (ctx.rules.magnet && !ctx.rules.linkage) {
    for (auto& left : in_the_way(a, p, on_main_of(p, named, *main), *main, true)) {
      if (std::ranges::none_of(crowded, [&](const auto& x) { return x.second.id == left.second.id; })) {
        crowded.push_back(std::move(left));
      }
    }
  }
  return move_aside(ctx, std::move(a), std::move(crowded), *main);
}

// Each of the `crowded` clips, as the edit leaves it, goes at its time to
// the first other track of its kind free there (a new one after its own
// when none is), out of the way of what the edit carries onto its own.
EngineResult<CommandPtr> move_aside(EditContext& ctx, Arrangement a,
                                    std::vector<std::pair<vm::TrackId, vm::Clip>> crowded, vm::TrackId main) {
  const vm::Project& p = ctx.project;
  if (crowded.empty()) return std::move(a).commit(ctx);
  std::optional<Created<vm::TrackId>> made;
  for (auto& [own, sound] : crowded) {
    const vm::Track* own_track = p.timeline.track(own);
    std::optional<vm::TrackId> to;
    for (vm::TrackId id : p.timeline.order) {
      const vm::Track* t = p.timeline.track(id);
      if (t == nullptr || id == own || id == main || t->locked || t->kind != own_track->kind) continue;
      if (a.free_on(id, sound.timeline, sound.id)) {
        to = id;
        break;
      }
    }
    if (!to) {
      if (!made) {
        const auto at = std::find(p.timeline.order.begin(), p.timeline.order.end(), own);
        auto track = add_track(ctx, own_track->kind, "",
                               static_cast<std::size_t>(at - p.timeline.order.begin()) + 1);
        if (!track) return Err<EngineError>{std::move(track).error()};
        made = std::move(track).value();
      }
      to = made->id;
    }
    a.put(*to, std::move(sound));
  }
  auto done = std::move(a).commit(ctx);
  if (!made) return done;
  if (!done) {
    if (!made->inverse->run(ctx)) {
      VLOG_ERROR("vantrel_engine::action::arrange", "a new track could not be taken back", {"track", made->id.value});
    }
    return done;
  }
  std::vector<CommandPtr> steps;
  steps.push_back(std::move(made->inverse));
  steps.push_back(std::move(done).value());
  return one_command(std::move(steps));
}

// A move of the clip with `main` as the main lane.
EngineResult<CommandPtr> move_clip_on(EditContext& ctx, vm::ClipId clip, vm::TrackId track, vm::RationalTime position,
                                      const std::optional<vm::TrackId>& main) {
  if (auto e = placement_error(ctx.project, clip, track, position)) return engine_error(std::move(*e));
  const vm::Project& p = ctx.project;
  const vm::Clip& c = *p.clip(clip);
  const vm::TrackId from = *p.timeline.track_of_clip(clip);
  // A lane of none is no lane: no id names it.
  const bool has_main = main.has_value() && p.timeline.track(*main) != nullptr;
  const vm::TrackId lane = has_main ? *main : vm::TrackId{};
  Arrangement a(ctx);
  // A clip whose partner lies on the main lane moves as that partner would:
  // the partner goes in at the cut nearest to where the move takes it, and
  // the clip and its other partners follow it by as much.
  if (ctx.rules.magnet && has_main && from != lane && track != lane) {
    if (const auto lead = main_lane_partner(ctx, clip, lane)) {
      const vm::Clip& l = *p.clip(*lead);
      int64_t proposed = 0;
      if (__builtin_add_overflow(l.timeline.start.value, position.value - c.timeline.start.value, &proposed)) {
        return model_error(vm::ProjectError::TimeOverflow{});
      }
      const MagnetCut cut = magnet_cut(*p.timeline.track(lane), *lead, std::max<int64_t>(proposed, 0));
      const int64_t delta = cut.start - l.timeline.start.value;
      // A move along its own track that the partner cannot make leaves the
      // whole group where it is: refused, with the partner that holds it,
      // rather than done as a move of nothing.
      if (delta == 0 && track == from && position.value != c.timeline.start.value) {
        if (proposed < 0) return engine_error(EngineError::BeforeStart{*lead, lane});
        return engine_error(EngineError::HeldAtCut{*lead, lane});
      }
      vm::Clip moved = c;
      moved.timeline.start = vm::RationalTime{c.timeline.start.value + delta, p.timeline.frame_rate};
      a.put(track, std::move(moved));
      insert_into(a, p, *lead, lane, cut.start);
      a.bring_partners();
      auto parted = make_way_for_partners(a, p, lane);
      return commit_leaving(ctx, std::move(a), {}, std::move(parted));
    }
  }
  vm::Clip moved = c;
  moved.timeline.start = position;
  a.put(track, std::move(moved));
  // A clip that leaves the main lane leaves no hole there: the later clips
  // close up and bring their partners, and a partner that cannot follow
  // refuses the move.
  if (ctx.rules.magnet && track != from && has_main && lane == from) {
    a.shift_from(from, c.timeline.start.value, -c.timeline.duration.value);
    a.bring_partners();
    return lift_off_main(ctx, std::move(a), {clip}, lane);
  }
  a.bring_partners();
  return std::move(a).commit(ctx);
}
}  // namespace

EngineResult<CommandPtr> move_clip(EditContext& ctx, vm::ClipId clip, vm::TrackId track, vm::RationalTime position) {
  return move_clip_on(ctx, clip, track, position, main_lane(ctx.project.timeline));
}

EngineResult<Created<vm::TrackId>> move_to_new_lane(EditContext& ctx, vm::ClipId clip, std::size_t index,
                                                    vm::RationalTime position) {
  const auto from = ctx.project.timeline.track_of_clip(clip);
  if (!from) return unknown_clip(clip);
  if (auto refused = locked(ctx.project, clip)) return engine_error(std::move(*refused));
  const auto main = main_lane(ctx.project.timeline);
  const vm::TrackKind from_kind = ctx.project.timeline.track(*from)->kind;
  auto made = add_track(ctx, from_kind, "", index);
  if (!made) return Err<EngineError>{std::move(made).error()};
  auto moved = move_clip_on(ctx, clip, made->id, position, main);
  if (!moved) {
    if (!made->inverse->run(ctx)) {
      VLOG_ERROR("vantrel_engine::action::arrange", "a new track could not be taken back", {"track", made->id.value});
    }
    return Err<EngineError>{std::move(moved).error()};
  }
  std::vector<CommandPtr> steps;
  steps.push_back(std::move(made->inverse));
  steps.push_back(std::move(moved).value());
  return Created<vm::TrackId>{made->id, std::make_unique<CompositeCommand>(std::move(steps))};
}

namespace {
// Under the magnet, a group moved onto, along or off the main lane leaves it
// without a gap: its clips, those the group left there and those it put
// there, lie end to end from the start in the order of their proposed
// starts (a moved clip before one already there at the same tick). A clip
// of the group on another track linked to one put on the main lane moves by
// as much more as its partner did, so the pair stays in sync.
void pack_group_on_main(Arrangement& a, const vm::Project& p, vm::TrackId main,
                        const std::vector<Action::MoveClips::Move>& moves) {
  struct Laid {
    int64_t proposed;
    bool moved;
    std::size_t index;  // of the move, or of the clip on the lane
    vm::ClipId id;
  };
  std::unordered_set<vm::ClipId> in_group;
  for (const auto& m : moves) in_group.insert(m.clip);
  std::vector<Laid> lane;
  const std::vector<const vm::Clip*> there = p.timeline.track(main)->sorted_clips();
  for (std::size_t i = 0; i < there.size(); ++i) {
    if (!in_group.contains(there[i]->id)) lane.push_back({there[i]->timeline.start.value, false, i, there[i]->id});
  }
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (moves[i].track == main) lane.push_back({moves[i].position.value, true, i, moves[i].clip});
  }
  std::sort(lane.begin(), lane.end(), [](const Laid& x, const Laid& y) {
    if (x.proposed != y.proposed) return x.proposed < y.proposed;
    if (x.moved != y.moved) return x.moved;
    return x.index < y.index;
  });
  a.ripples(main, 0);
  std::unordered_map<vm::LinkId, int64_t> corrected;
  int64_t cursor = 0;
  for (const Laid& l : lane) {
    vm::Clip c = *p.clip(l.id);
    if (l.moved && c.link) corrected.try_emplace(*c.link, cursor - l.proposed);
    c.timeline.start = vm::RationalTime{cursor, p.timeline.frame_rate};
    cursor += c.timeline.duration.value;
    a.put(main, std::move(c), l.moved ? Arrangement::Why::Named : Arrangement::Why::Ripple);
  }
  for (const auto& m : moves) {
    if (m.track == main) continue;
    vm::Clip c = *p.clip(m.clip);
    int64_t start = m.position.value;
    if (c.link) {
      if (const auto k = corrected.find(*c.link); k != corrected.end()) start += k->second;
    }
    c.timeline.start = vm::RationalTime{start, p.timeline.frame_rate};
    a.put(m.track, std::move(c));
  }
}
}  // namespace

EngineResult<CommandPtr> move_clips(EditContext& ctx, const std::vector<Action::MoveClips::Move>& moves) {
  Arrangement a(ctx);
  const vm::Project& p = ctx.project;
  for (const auto& m : moves) {
    if (auto e = placement_error(p, m.clip, m.track, m.position)) return engine_error(std::move(*e));
  }
  const auto main = main_lane(p.timeline);
  const bool reaches_main = main && std::ranges::any_of(moves, [&](const Action::MoveClips::Move& m) {
    return m.track == *main || p.timeline.track_of_clip(m.clip) == *main;
  });
  if (ctx.rules.magnet && reaches_main) {
    pack_group_on_main(a, p, *main, moves);
    a.bring_partners();
    auto crowded = make_way_for_partners(a, p, *main);
    // The pictures lifted off the main lane keep their sounds, as one lifted
    // alone does.
    std::vector<vm::ClipId> lifted, along;
    for (const auto& m : moves) {
      if (p.timeline.track_of_clip(m.clip) != *main) continue;
      (m.track == *main ? along : lifted).push_back(m.clip);
    }
    for (auto& left : in_the_way(a, p, lifted, *main, false)) {
      if (std::ranges::none_of(crowded, [&](const auto& x) { return x.second.id == left.second.id; })) {
        crowded.push_back(std::move(left));
      }
    }
    return commit_leaving(ctx, std::move(a), along, std::move(crowded));
  } else {
    for (const auto& m : moves) {
      vm::Clip moved = *p.clip(m.clip);
      moved.timeline.start = m.position;
      a.put(m.track, std::move(moved));
    }
  }
  a.bring_partners();
  return std::move(a).commit(ctx);
}

EngineResult<CommandPtr> insert_move(EditContext& ctx, vm::ClipId clip, vm::TrackId track, vm::RationalTime position) {
  if (auto e = placement_error(ctx.project, clip, track, position)) return engine_error(std::move(*e));
  Arrangement a(ctx);
  insert_into(a, ctx.project, clip, track, position.value);
  a.bring_partners();
  std::vector<std::pair<vm::TrackId, vm::Clip>> parted;
  if (const auto main = main_lane(ctx.project.timeline); ctx.rules.magnet && main == track) {
    parted = make_way_for_partners(a, ctx.project, *main);
  }
  return commit_leaving(ctx, std::move(a), {clip}, std::move(parted));
}

namespace {
// Copies going in at a cut of the main lane: a copy linked to a copy put on
// the lane (a J or L cut's sound, leading or trailing its picture) is cut to
// the picture's span, so the pair goes in as long as its picture and the
// lead runs into nothing on its track; where the tail of a sound before the
// cut (an L cut's own) still lies, the copy starts after it.
// The copies so cut go into `fitted`.
std::optional<EngineError> fit_to_pictures(const vm::Project& p, vm::TrackId main, RestoreClipsCommand::Placed& made,
                                           std::vector<vm::ClipId>& fitted) {
  std::unordered_map<vm::LinkId, vm::TimeRange> pictures;
  std::optional<int64_t> cut;
  for (const auto& [track, c] : made) {
    if (track != main) continue;
    cut = std::min(cut.value_or(c.timeline.start.value), c.timeline.start.value);
    if (c.link) pictures.try_emplace(*c.link, c.timeline);
  }
  if (pictures.empty()) return std::nullopt;
  std::optional<vm::Project> scratch;
  for (auto& [track, c] : made) {
    if (track == main || !c.link) continue;
    const auto picture = pictures.find(*c.link);
    if (picture == pictures.end()) continue;
    int64_t start = std::max(c.timeline.start.value, picture->second.start.value);
    const int64_t end = std::min(c.timeline.end_value(), picture->second.end_value());
    // What starts before the cut stays where it is as the lane makes room.
    if (const vm::Track* t = p.timeline.track(track)) {
      for (const vm::Clip* other : t->sorted_clips()) {
        const vm::TimeRange& r = other->timeline;
        if (r.start.value < *cut && r.start.value <= start && r.end_value() > start) start = r.end_value();
      }
    }
    if (end <= start || (start == c.timeline.start.value && end == c.timeline.end_value())) continue;
    if (auto e = cut_to_span(p, scratch, p.timeline.track(track)->kind, c, start, end)) return e;
    fitted.push_back(c.id);
  }
  return std::nullopt;
}
}  // namespace

EngineResult<Created<vm::ClipId>> add_copies(EditContext& ctx, const std::vector<Action::AddCopies::Copy>& given,
                                             bool insert, const std::vector<vm::Transition>& transitions) {
  const vm::Project& p = ctx.project;
  const vm::Timeline& tl = p.timeline;
  if (given.empty()) return model_error(vm::ProjectError::InvalidTimeRange{});
  // A copy of a clip of a timeline at another rate (the clipboard outlives
  // the project) takes its place at this one's, once, before anything
  // counts its ticks: the lane makes room by the length it has here.
  std::vector<Action::AddCopies::Copy> converted;
  converted.reserve(given.size());
  for (const auto& copy : given) {
    auto here = vm::clip_at_rate(copy.clip, tl.frame_rate);
    if (!here) return model_error(std::move(here).error());
    converted.push_back({copy.track, std::move(here).value()});
  }
  const std::vector<Action::AddCopies::Copy>& copies = converted;
  std::unordered_map<vm::LinkId, int> members;
  for (const auto& copy : copies) {
    const vm::TimeRange& range = copy.clip.timeline;
    if (auto e = rate_error(tl, range.start.rate)) return engine_error(std::move(*e));
    // Put in at a cut, a J cut's sound may start before the timeline does:
    // it is cut to its picture's span below, and checked once it is.
    const bool to_fit = insert && ctx.rules.magnet && copy.clip.link.has_value() && main_lane(tl).has_value();
    if ((range.start.value < 0 && !to_fit) || range.duration.value < 1) {
      return model_error(vm::ProjectError::InvalidTimeRange{});
    }
    if (tl.track(copy.track) == nullptr) return model_error(vm::ProjectError::UnknownTrack{copy.track});
    if (const auto* m = copy.clip.content.media(); m != nullptr && p.media_source(m->media) == nullptr) {
      return model_error(vm::ProjectError::UnknownMedia{m->media});
    }
    if (copy.clip.link) ++members[*copy.clip.link];
  }
  // New ids; the copies of one group get a new group, a copy whose partners
  // were not copied none.
  uint64_t next_clip = tl.next_clip_id().value, next_link = tl.next_link_id().value;
  std::unordered_map<vm::LinkId, vm::LinkId> groups;
  RestoreClipsCommand::Placed made;
  for (const auto& copy : copies) {
    vm::Clip c = copy.clip;
    c.id = vm::ClipId{next_clip++};
    if (c.link && members[*c.link] >= 2) {
      const auto [it, fresh] = groups.try_emplace(*c.link, vm::LinkId{next_link});
      if (fresh) ++next_link;
      c.link = it->second;
    } else {
      c.link.reset();
    }
    made.emplace_back(copy.track, std::move(c));
  }
  Arrangement a(ctx);
  const auto main = main_lane(tl);
  if (insert && ctx.rules.magnet && main) {
    // The copies put on the main lane go in end to end at the cut, in their
    // order (two linked clips of the lane with another between them are
    // copied without it); each other copy of their group keeps in step with
    // the one it plays with.
    {
      std::vector<std::size_t> laned;
      for (std::size_t i = 0; i < made.size(); ++i) {
        if (made[i].first == *main) laned.push_back(i);
      }
      std::stable_sort(laned.begin(), laned.end(), [&](std::size_t x, std::size_t y) {
        return made[x].second.timeline.start.value < made[y].second.timeline.start.value;
      });
      std::unordered_map<vm::ClipId, int64_t> moved_by;  // by the original's id
      if (!laned.empty()) {
        int64_t cursor = made[laned.front()].second.timeline.start.value;
        for (std::size_t i : laned) {
          vm::Clip& c = made[i].second;
          moved_by[copies[i].clip.id] = cursor - c.timeline.start.value;
          c.timeline.start.value = cursor;
          if (__builtin_add_overflow(cursor, c.timeline.duration.value, &cursor)) {
            return model_error(vm::ProjectError::TimeOverflow{});
          }
        }
      }
      for (std::size_t i = 0; i < made.size(); ++i) {
        if (made[i].first == *main || !copies[i].clip.link) continue;
        // The original's own picture on the lane, by the originals' places.
        std::optional<int64_t> by;
        int64_t most = 0;
        for (std::size_t j : laned) {
          if (copies[j].clip.link != copies[i].clip.link) continue;
          const vm::TimeRange& a = copies[i].clip.timeline;
          const vm::TimeRange& b = copies[j].clip.timeline;
          const int64_t shared = std::min(a.end_value(), b.end_value()) - std::max(a.start.value, b.start.value);
          if (!by || shared > most) {
            by = moved_by[copies[j].clip.id];
            most = shared;
          }
        }
        if (by && *by != 0) made[i].second.timeline.start.value += *by;
      }
    }
    std::vector<vm::ClipId> cut;
    if (auto e = fit_to_pictures(p, *main, made, cut)) return engine_error(std::move(*e));
    for (vm::ClipId id : cut) a.cut_in_step(id);
    for (const auto& [track, c] : made) {
      if (c.timeline.start.value < 0) return model_error(vm::ProjectError::InvalidTimeRange{});
    }
    std::optional<int64_t> at;
    int64_t room = 0;
    for (const auto& [track, c] : made) {
      if (track != *main) continue;
      at = std::min(at.value_or(c.timeline.start.value), c.timeline.start.value);
      if (__builtin_add_overflow(room, c.timeline.duration.value, &room)) {
        return model_error(vm::ProjectError::TimeOverflow{});
      }
    }
    if (at) a.shift_from(*main, *at, room);
    a.bring_partners();
  }
  const vm::ClipId first = made.front().second.id;
  for (std::size_t i = 0; i < made.size(); ++i) a.copied(copies[i].clip.id, made[i].second.id);
  // A copy is the clip: a transition between two clips copied joins their
  // copies, its length taken to this timeline's rate as the clips' are.
  for (const vm::Transition& tr : transitions) {
    std::optional<std::size_t> l, r;
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (given[i].clip.id == tr.left && !l) l = i;
      if (given[i].clip.id == tr.right && !r) r = i;
    }
    if (!l || !r || *l == *r || made[*l].first != made[*r].first) continue;
    const vm::Rational from = given[*l].clip.timeline.start.rate;
    int64_t duration = tr.duration;
    if (from.positive() && !(from == tl.frame_rate)) {
      duration = vm::RationalTime{tr.duration, from}.rescale(tl.frame_rate).value;
    }
    a.join(vm::Transition{made[*l].second.id, made[*r].second.id, tr.transition_id, std::max<int64_t>(duration, 1)});
  }
  for (auto& [track, c] : made) a.put(track, std::move(c));
  auto done = std::move(a).commit(ctx);
  if (!done) return Err<EngineError>{std::move(done).error()};
  return Created<vm::ClipId>{first, std::move(done).value()};
}

EngineResult<CommandPtr> trim_clip(EditContext& ctx, vm::ClipId clip, vm::TimeRange range) {
  const vm::Project& p = ctx.project;
  if (range.duration.value < 1) return model_error(vm::ProjectError::InvalidTimeRange{});
  const vm::Clip* trimmed = p.clip(clip);
  if (trimmed == nullptr) return unknown_clip(clip);
  if (auto e = rate_error(p.timeline, range.start.rate)) return engine_error(std::move(*e));
  struct Target {
    vm::ClipId clip;
    int64_t start, length;
  };
  // Every clip of the trim moves its start by `dstart` and its length by `dlen`.
  int64_t dstart = range.start.value - trimmed->timeline.start.value;
  int64_t dlen = range.duration.value - trimmed->timeline.duration.value;
  const bool end_kept = dlen == -dstart;  // a left-edge trim
  std::vector<Target> targets;
  for (vm::ClipId id : reached(ctx, clip)) {
    const vm::Clip* c = p.clip(id);
    if (c == nullptr) continue;
    Target t{id, c->timeline.start.value, c->timeline.duration.value};
    if (id == clip) {
      targets.insert(targets.begin(), t);
    } else {
      targets.push_back(t);
    }
  }
  // A partner that would start before 0 or lose all its length limits the
  // trim of every clip, so that each edge the trim leaves alone stays where
  // it is. Dragging the left edge of a clip at 30..90 to 0 with a partner at
  // 10..70:
  //
  //   before   clip        |30=========90|     partner  |10======70|
  //   asked    clip |0=================90|     partner would start at -20
  //   done     clip    |20=============90|     partner |0=======70|
  int64_t lowest_start = targets.front().start, shortest = targets.front().length;
  for (const auto& t : targets) {
    lowest_start = std::min(lowest_start, t.start);
    shortest = std::min(shortest, t.length);
  }
  if (targets.size() > 1 && dstart < -lowest_start) {
    const int64_t cut = -lowest_start - dstart;
    dstart += cut;
    dlen -= cut;
  }
  if (targets.size() > 1 && dlen < 1 - shortest) {
    const int64_t cut = (1 - shortest) - dlen;
    if (end_kept) dstart -= cut;
    dlen += cut;
  }
  std::vector<vm::ClipId> ids;
  for (const auto& t : targets) ids.push_back(t.clip);
  // Under the magnet each clip keeps its place and the later clips of its
  // track follow its end.
  const bool ripple = ctx.rules.magnet && on_main_lane(p, ids);
  const vm::Rational rate = p.timeline.frame_rate;
  Arrangement a(ctx);
  std::vector<Regrown> regrown;
  for (const auto& t : targets) {
    // A clip that shares its whole with no other takes it along only when
    // a part of it is cut later (it sounds as its own whole meanwhile), so
    // that its frames stay those of the whole to the tick.
    auto next = p.trimmed_clip(t.clip, vm::TimeRange{{t.start + dstart, rate}, {t.length + dlen, rate}},
                               has_other_parts(p, *p.clip(t.clip), ids));
    if (!next) return model_error(std::move(next).error());
    if (auto g = regrown_whole(*p.clip(t.clip), *next, dstart)) regrown.push_back(std::move(*g));
    if (ripple) next->timeline.start = vm::RationalTime{t.start, rate};
    a.put(*p.timeline.track_of_clip(t.clip), std::move(*next));
  }
  if (ripple) {
    std::vector<Resized> resized;
    for (const auto& t : targets) resized.push_back({t.clip, *p.timeline.track_of_clip(t.clip), t.start + t.length, dlen});
    ripple_resized(a, p, resized);
  }
  a.bring_partners();
  grow_other_parts(ctx.project, a, ids, regrown);
  return commit_leaving(ctx, std::move(a), ids);
}

EngineResult<CommandPtr> delete_clips(EditContext& ctx, const std::vector<vm::ClipId>& clips, bool groups,
                                      Ripple ripple) {
  const vm::Project& p = ctx.project;
  std::unordered_set<vm::ClipId> named;
  for (vm::ClipId id : clips) {
    // A clip named twice is gone by its second time.
    if (p.clip(id) == nullptr || !named.insert(id).second) return unknown_clip(id);
  }
  std::vector<vm::ClipId> removed;
  std::unordered_set<vm::ClipId> taken;
  for (vm::ClipId id : clips) {
    for (vm::ClipId m : groups ? reached(ctx, id) : std::vector<vm::ClipId>{id}) {
      if (taken.insert(m).second) removed.push_back(m);
    }
  }
  std::unordered_set<vm::TrackId> closing;
  // Under the magnet the main lane closes up behind what a deletion takes
  // from it (a partner taken along with the clip named included), and the
  // clips of the other tracks follow their partners there: a ripple of the
  // named clip's own track as well would move a pair's two clips apart.
  const auto main = main_lane(p.timeline);
  const bool from_main = main && std::any_of(removed.begin(), removed.end(), [&](vm::ClipId id) {
    return p.timeline.track_of_clip(id) == main;
  });
  if (ctx.rules.magnet && from_main) {
    closing.insert(*main);
  } else if (ripple == Ripple::Named) {
    for (vm::ClipId id : clips) closing.insert(*p.timeline.track_of_clip(id));
  } else if (ripple == Ripple::MainLane && ctx.rules.magnet && main) {
    closing.insert(*main);
  }
  Arrangement a(ctx);
  std::map<vm::TrackId, std::vector<std::pair<int64_t, int64_t>>> holes;
  for (vm::ClipId id : removed) {
    a.remove(id);
    const vm::TrackId track = *p.timeline.track_of_clip(id);
    const vm::Clip& c = *p.clip(id);
    if (closing.contains(track)) holes[track].emplace_back(c.timeline.start.value, c.timeline.duration.value);
  }
  // Each clip after a hole moves left by the lengths of the holes before it.
  for (const auto& [track, cuts] : holes) {
    for (const auto& [start, length] : cuts) a.ripples(track, start);
    for (const vm::Clip* c : p.timeline.track(track)->sorted_clips()) {
      if (taken.contains(c->id)) continue;
      int64_t delta = 0;
      for (const auto& [start, length] : cuts) {
        if (start <= c->timeline.start.value) delta -= length;
      }
      a.shift(c->id, delta);
    }
  }
  a.bring_partners();
  return commit_leaving(ctx, std::move(a), removed);
}

namespace {
// Under the magnet the main lane has no gap: an edit that pushes any of its
// clips later, itself or as a partner, without filling the room it leaves
// would open one. `what` names the edit in the refusal.
std::optional<EngineError> opens_main_lane(const EditContext& ctx, const Arrangement& a, const std::string& what) {
  const vm::Timeline& tl = ctx.project.timeline;
  const auto main = main_lane(tl);
  if (!ctx.rules.magnet || !main) return std::nullopt;
  for (const vm::Clip* c : tl.track(*main)->sorted_clips()) {
    const vm::Clip* now = a.current_clip(c->id);
    if (now != nullptr && now->timeline.start.value > c->timeline.start.value) {
      return EngineError(vm::ProjectError::InvalidParameter{
          "the magnet keeps track " + tl.track_title(*main) + " free of gaps, and this " + what +
          " would leave one; insert a clip there instead, or turn the magnet off"});
    }
  }
  return std::nullopt;
}

// Under the magnet, whether the edit leaves a gap between the clips of a
// main lane that had none (its clips only move along it).
std::optional<EngineError> parts_main_lane(const EditContext& ctx, const Arrangement& a, const std::string& what) {
  const vm::Timeline& tl = ctx.project.timeline;
  const auto main = main_lane(tl);
  if (!ctx.rules.magnet || !main) return std::nullopt;
  const auto whole = [](std::vector<std::pair<int64_t, int64_t>> spans) {
    std::sort(spans.begin(), spans.end());
    for (std::size_t k = 1; k < spans.size(); ++k) {
      if (spans[k].first != spans[k - 1].second) return false;
    }
    return true;
  };
  std::vector<std::pair<int64_t, int64_t>> was, now;
  for (const vm::Clip* c : tl.track(*main)->sorted_clips()) {
    was.emplace_back(c->timeline.start.value, c->timeline.end_value());
    if (const auto left = a.current_place(c->id); left && left->first == *main) {
      now.emplace_back(left->second->timeline.start.value, left->second->timeline.end_value());
    }
  }
  if (!whole(std::move(was)) || whole(std::move(now))) return std::nullopt;
  return EngineError(vm::ProjectError::InvalidParameter{
      "the magnet keeps track " + tl.track_title(*main) + " free of gaps, and this " + what +
      " would leave one; insert a clip there instead, or turn the magnet off"});
}
}  // namespace

EngineResult<CommandPtr> shift_clips(EditContext& ctx, vm::TrackId track, vm::RationalTime position,
                                     vm::RationalTime delta) {
  const vm::Timeline& tl = ctx.project.timeline;
  if (auto e = rate_error(tl, position.rate)) return engine_error(std::move(*e));
  if (auto e = rate_error(tl, delta.rate)) return engine_error(std::move(*e));
  if (delta.value == 0) return model_error(vm::ProjectError::InvalidTimeRange{});
  if (tl.track(track) == nullptr) return model_error(vm::ProjectError::UnknownTrack{track});
  Arrangement a(ctx);
  a.shift_from(track, position.value, delta.value);
  a.bring_partners();
  if (delta.value > 0) {
    if (auto e = opens_main_lane(ctx, a, "shift")) return engine_error(std::move(*e));
  }
  // Shifted earlier, clips of the main lane may pass the clips before them
  // (into the room before the lane's first clip): a lane that was whole
  // stays whole, or the shift is refused as one that opens a gap.
  if (auto e = parts_main_lane(ctx, a, "shift")) return engine_error(std::move(*e));
  return std::move(a).commit(ctx);
}

EngineResult<Created<vm::ClipId>> ripple_insert(EditContext& ctx, vm::TrackId track, vm::MediaId media,
                                                vm::TimeRange source, vm::RationalTime position) {
  const vm::Rational rate = ctx.project.timeline.frame_rate;
  if (auto e = rate_error(ctx.project.timeline, position.rate)) return engine_error(std::move(*e));
  if (ctx.project.timeline.track(track) == nullptr) return model_error(vm::ProjectError::UnknownTrack{track});
  const int64_t gap = edit::ripple_gap_ticks(source, rate);
  Arrangement a(ctx);
  a.shift_from(track, position.value, gap);
  a.bring_partners();
  // On the main lane the new clip fills the room it makes; elsewhere the
  // pictures its ripple pushes along would leave a gap behind them.
  if (main_lane(ctx.project.timeline) != track) {
    if (auto e = opens_main_lane(ctx, a, "insert")) return engine_error(std::move(*e));
  }
  auto made_room = std::move(a).commit(ctx);
  if (!made_room) return Err<EngineError>{std::move(made_room).error()};
  CommandPtr close = std::move(made_room).value();
  auto added = ctx.project.add_media_clip(track, media, source, position);
  if (!added) {
    if (!close->run(ctx)) {
      VLOG_ERROR("vantrel_engine::action::arrange", "ripple-insert rollback failed; hole left open",
                 {"track", track.value});
    }
    return model_error(std::move(added).error());
  }
  const vm::ClipId id = added.value();
  std::vector<CommandPtr> steps;
  steps.push_back(std::move(close));
  steps.push_back(std::make_unique<edit::RemoveClipCommand>(id));
  return Created<vm::ClipId>{id, std::make_unique<CompositeCommand>(std::move(steps))};
}

EngineResult<CommandPtr> pack_track(EditContext& ctx, vm::TrackId track) {
  const vm::Track* t = ctx.project.timeline.track(track);
  if (t == nullptr) return model_error(vm::ProjectError::UnknownTrack{track});
  Arrangement a(ctx);
  a.ripples(track, std::numeric_limits<int64_t>::max());
  // How far the clips still to come have been pulled left already.
  int64_t cursor = 0, moved = 0;
  for (const vm::Clip* c : t->sorted_clips()) {
    const int64_t s = c->timeline.start.value;
    int64_t now = s - moved;
    if (now > cursor) {
      moved = s - cursor;
      now = cursor;
    }
    a.shift(c->id, now - s);
    cursor += c->timeline.duration.value;
  }
  a.bring_partners();
  return std::move(a).commit(ctx);
}

EngineResult<CommandPtr> set_clip_speed(EditContext& ctx, vm::ClipId clip, vm::Rational speed, bool reversed) {
  return retime(ctx, clip,
                [&](const vm::Project& p, vm::ClipId t) { return p.retimed_clip(t, speed, reversed); });
}

EngineResult<CommandPtr> set_speed_curve(EditContext& ctx, vm::ClipId clip, std::optional<vm::ScalarParam> curve) {
  return retime(ctx, clip, [&](const vm::Project& p, vm::ClipId t) { return p.reramped_clip(t, curve); });
}

namespace {
// The link groups of a split's parts. The left parts keep the clips' group.
// The right parts stay in it too when one of them plays under a member of
// the group left whole (a J cut's sound cut in its lead: the part under its
// picture; a picture or its sound cut alone with Link off); else they are
// linked to each other, as a pair cut through both makes two pairs, and a
// lone part that plays under none of the group leaves it. None: no link
// changes.
std::optional<EngineResult<CommandPtr>> relink_parts(EditContext& ctx, std::optional<vm::LinkId> group,
                                                     const std::vector<vm::ClipId>& lefts,
                                                     const std::vector<vm::ClipId>& rights) {
  const vm::Project& p = ctx.project;
  bool under_whole = false;
  if (group) {
    const std::unordered_set<vm::ClipId> cut(lefts.begin(), lefts.end());
    for (vm::ClipId id : link_group(p, lefts.front())) {
      const vm::Clip* w = p.clip(id);
      if (w == nullptr || w->link != group || cut.contains(id)) continue;
      for (vm::ClipId r : rights) {
        const vm::Clip* c = p.clip(r);
        under_whole = under_whole || (c != nullptr && std::min(c->timeline.end_value(), w->timeline.end_value()) >
                                                          std::max(c->timeline.start.value, w->timeline.start.value));
      }
    }
  }
  if (!under_whole) {
    if (rights.size() < 2) return std::nullopt;
    return link_clips(ctx, rights);
  }
  SetLinksCommand::Links links;
  for (vm::ClipId id : rights) links.emplace_back(id, group);
  return SetLinksCommand(std::move(links)).run(ctx);
}
}  // namespace

EngineResult<Created<vm::ClipId>> split_clip(EditContext& ctx, vm::ClipId clip, vm::RationalTime position) {
  std::vector<vm::ClipId> targets;
  for (vm::ClipId id : reached(ctx, clip)) {
    const vm::Clip* c = ctx.project.clip(id);
    if (id == clip || (c != nullptr && c->timeline.start.value < position.value &&
                       position.value < c->timeline.end_value())) {
      targets.push_back(id);
    }
  }
  // The clip itself only when it spans the tick, unless nothing else does
  // (then the model says why it cannot be split).
  if (targets.size() > 1) {
    const vm::Clip* c = ctx.project.clip(clip);
    if (c != nullptr && !(c->timeline.start.value < position.value && position.value < c->timeline.end_value())) {
      targets.erase(std::find(targets.begin(), targets.end(), clip));
    }
  }
  for (vm::ClipId id : targets) {
    if (auto refused = locked(ctx.project, id)) return engine_error(std::move(*refused));
  }
  const vm::Clip* named = ctx.project.clip(clip);
  const std::optional<vm::LinkId> group = named != nullptr ? named->link : std::nullopt;
  std::vector<CommandPtr> steps;
  std::vector<vm::ClipId> tails;
  std::optional<vm::ClipId> own;
  for (vm::ClipId id : targets) {
    auto split = edit::split_clip(ctx, id, position);
    if (!split) {
      undo_steps(ctx, steps);
      return Err<EngineError>{std::move(split).error()};
    }
    if (id == clip) own = split->id;
    tails.push_back(split->id);
    steps.push_back(std::move(split->inverse));
  }
  // Each part is shorter than the clip: a transition at either end lasts no
  // longer than the part it now joins (the window and the assistant say so).
  if (ctx.project.has_transitions()) {
    vm::TrackTransitions snapshot = ctx.project.snapshot_transitions();
    std::unordered_set<vm::ClipId> parts(targets.begin(), targets.end());
    parts.insert(tails.begin(), tails.end());
    fit_transitions(ctx.project, parts);
    if (edit::transitions_differ(ctx.project, snapshot)) {
      steps.push_back(std::make_unique<edit::RestoreTransitionsCommand>(std::move(snapshot)));
    }
  }
  if (auto relinked = relink_parts(ctx, group, targets, tails)) {
    if (!*relinked) {
      undo_steps(ctx, steps);
      return Err<EngineError>{std::move(*relinked).error()};
    }
    steps.push_back(std::move(*relinked).value());
  }
  const vm::ClipId id = own.value_or(tails.front());
  return Created<vm::ClipId>{id, one_command(std::move(steps))};
}

EngineResult<CommandPtr> linked_property(EditContext& ctx, vm::ClipId clip,
                                         const std::function<vm::ProjectResult<void>(vm::Project&, vm::ClipId)>& op) {
  return edit_each(ctx, reached(ctx, clip), op);
}

EngineResult<CommandPtr> set_clip_audio(EditContext& ctx, vm::ClipId clip, std::optional<float> volume,
                                        vm::RationalTime fade_in, vm::RationalTime fade_out) {
  const vm::Timeline& tl = ctx.project.timeline;
  std::vector<vm::ClipId> targets;
  // Who sounds decides, whatever the linkage: a clip whose sound a partner
  // plays is heard through that partner.
  if (!tl.clip_plays_own_audio(clip)) {
    for (vm::ClipId t : link_group(ctx.project, clip)) {
      if (tl.clip_plays_own_audio(t)) targets.push_back(t);
    }
  }
  if (targets.empty()) targets.push_back(clip);
  return edit_each(ctx, targets, [&](vm::Project& p, vm::ClipId id) {
    // Linked clips may differ in length: each fade fits the clip it is on.
    const int64_t length = std::max<int64_t>(p.clip(id)->timeline.duration.value, 0);
    const vm::RationalTime in{std::min(fade_in.value, length), fade_in.rate};
    const vm::RationalTime out{std::min(fade_out.value, length), fade_out.rate};
    return p.set_clip_audio(id, volume, in, out);
  });
}

EngineResult<CommandPtr> RestoreClipsCommand::run(EditContext& ctx) const {
  std::optional<vm::TrackTransitions> transitions;
  if (transitions_) transitions = ctx.project.snapshot_transitions();
  Placed was;
  if (auto e = swap_clips(ctx.project, present_, before_, was)) return engine_error(std::move(*e));
  if (transitions_) ctx.project.restore_transitions(*transitions_);
  return CommandPtr(std::make_unique<RestoreClipsCommand>(std::move(was), ids_of(present_), std::move(transitions)));
}

bool RestoreClipsCommand::may_give_back(const vm::Project& project) const {
  if (transitions_ && edit::transitions_differ(project, *transitions_)) return false;
  if (present_.size() != before_.size()) return false;
  const std::unordered_set<vm::ClipId> left(before_.begin(), before_.end());
  if (left.size() != before_.size()) return false;
  return std::ranges::all_of(present_, [&](const auto& placed) {
    const auto& [track, clip] = placed;
    const vm::Clip* now = project.clip(clip.id);
    if (!left.contains(clip.id) || now == nullptr || project.timeline.track_of_clip(clip.id) != track) return false;
    if (now->link.has_value() != clip.link.has_value()) return false;
    if (now->link == clip.link) return *now == clip;
    vm::Clip relinked = clip;
    relinked.link = now->link;
    return *now == relinked;
  });
}

bool RestoreClipsCommand::changes(const vm::Project& project) const {
  if (transitions_ && edit::transitions_differ(project, *transitions_)) return true;
  if (present_.size() != before_.size()) return true;
  const std::unordered_set<vm::ClipId> left(before_.begin(), before_.end());
  if (left.size() != before_.size()) return true;
  return std::ranges::any_of(present_, [&](const auto& placed) {
    const auto& [track, clip] = placed;
    const vm::Clip* now = project.clip(clip.id);
    return !left.contains(clip.id) || now == nullptr || project.timeline.track_of_clip(clip.id) != track ||
           !(*now == clip);
  });
}

}  // namespace vantrel_engine::action::arrange
