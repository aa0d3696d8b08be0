#include <vantrel_engine/action/track.hpp>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace vantrel_engine::action {
namespace {

using vantrel_common::Err;


// Checks every clip first, then sets each link in list order. The returned
// links are in reverse order, so that running them puts a clip named twice
// back to the link it had before the first change.
EngineResult<CommandPtr> apply_links(vm::Project& project, const SetLinksCommand::Links& links) {
  for (const auto& [clip, link] : links) {
    if (project.clip(clip) == nullptr) return model_error(vm::ProjectError::UnknownClip{clip});
  }
  SetLinksCommand::Links previous;
  previous.reserve(links.size());
  for (const auto& [clip, link] : links) {
    vm::Clip* c = project.clip(clip);
    previous.emplace_back(clip, c->link);
    c->link = link;
  }
  std::reverse(previous.begin(), previous.end());
  return CommandPtr(std::make_unique<SetLinksCommand>(std::move(previous)));
}

}  // namespace

namespace {
bool blank(const std::string& name) { return name.find_first_not_of(" \t") == std::string::npos; }
}  // namespace

std::string new_lane_name(const vm::Timeline& timeline, vm::TrackKind kind, std::optional<vm::TrackId> except) {
  std::unordered_set<std::string> shown;
  std::size_t same = 0;
  for (vm::TrackId id : timeline.order) {
    const vm::Track* t = timeline.track(id);
    if (t == nullptr || id == except) continue;
    shown.insert(vm::lane_reading(timeline.track_title(id)));
    if (t->kind == kind) ++same;
  }
  std::size_t number = same + 1;
  while (shown.contains(vm::lane_name(kind, number))) ++number;
  return vm::lane_name(kind, number);
}

CommandPtr number_lanes(vm::Timeline& timeline) {
  // A typed name is no one else's: a given name that would read as one
  // takes the next number (a sound track typed "V2" makes the second
  // picture track V3), and those after it count on from there. A name the
  // user gave is typed whatever it reads like; any other is typed when it
  // is not of the program's form. A typed name holds the lane name it
  // reads as: beside "Audio 1" the program's names of sound tracks start
  // at A2.
  const auto is_typed = [](const vm::Track& t) {
    return !blank(t.name) && (t.named_by_user || !vm::is_lane_name(t.kind, t.name));
  };
  std::unordered_set<std::string> typed;
  for (vm::TrackId id : timeline.order) {
    const vm::Track* t = timeline.track(id);
    if (t != nullptr && is_typed(*t)) typed.insert(vm::lane_reading(t->name));
  }
  struct Count {
    std::size_t place = 0, last = 0;
  };
  std::map<vm::TrackKind, Count> count;
  RenameTracksCommand::Names wanted;
  for (vm::TrackId id : timeline.order) {
    const vm::Track* t = timeline.track(id);
    if (t == nullptr) continue;
    // The number is the track's place among all of its kind, as a nameless
    // track reads (a typed name between two keeps its place counted).
    Count& c = count[t->kind];
    ++c.place;
    const bool nameless = blank(t->name);
    if (is_typed(*t)) continue;
    std::size_t number = std::max(c.place, c.last + 1);
    while (typed.contains(vm::lane_name(t->kind, number))) ++number;
    c.last = number;
    std::string name = vm::lane_name(t->kind, number);
    // A nameless track that reads so stays nameless.
    if (nameless ? timeline.track_title(id) != name : t->name != name) wanted.emplace_back(id, std::move(name));
  }
  if (wanted.empty()) return nullptr;
  RenameTracksCommand::Names previous;
  previous.reserve(wanted.size());
  for (auto& [id, name] : wanted) {
    vm::Track* t = timeline.track(id);
    previous.emplace_back(id, std::exchange(t->name, std::move(name)));
  }
  return std::make_unique<RenameTracksCommand>(std::move(previous));
}

EngineResult<Created<vm::TrackId>> add_track(EditContext& ctx, vm::TrackKind kind, std::string name,
                                             std::optional<std::size_t> index, bool typed) {
  vm::Timeline& timeline = ctx.project.timeline;
  // A nameless track reads by its place among the tracks of its kind, which
  // the new one would change.
  RenameTracksCommand::Names nameless;
  for (vm::TrackId id : timeline.order) {
    const vm::Track* t = timeline.track(id);
    if (t != nullptr && t->kind == kind && blank(t->name)) nameless.emplace_back(id, timeline.track_title(id));
  }
  for (auto& [id, title] : nameless) std::swap(timeline.track(id)->name, title);
  vm::Track track;
  track.id = timeline.next_track_id();
  track.kind = kind;
  track.named_by_user = typed && !blank(name);
  track.name = blank(name) ? new_lane_name(timeline, kind) : std::move(name);
  track.enabled = true;
  track.muted = false;
  track.locked = false;
  track.duck_source = false;
  if (index && kind == vm::TrackKind::Video) {
    // The main lane is the first Video track in the order: a new one put
    // before it would take the magnet from the track the edit is built on.
    const auto main = std::find_if(timeline.order.begin(), timeline.order.end(), [&](vm::TrackId t) {
      const vm::Track* v = timeline.track(t);
      return v != nullptr && v->kind == vm::TrackKind::Video;
    });
    const auto place = static_cast<std::size_t>(main - timeline.order.begin());
    if (main != timeline.order.end() && *index <= place) index = place + 1;
  }
  std::vector<vm::TrackId> order_before = timeline.order;
  const vm::TrackId id = index ? timeline.insert_track(std::move(track), *index)
                               : timeline.push_track(std::move(track));
  CommandPtr remove = std::make_unique<RemoveTrackCommand>(id, std::move(order_before));
  if (nameless.empty()) return Created<vm::TrackId>{id, std::move(remove)};
  std::vector<CommandPtr> steps;
  steps.push_back(std::make_unique<RenameTracksCommand>(std::move(nameless)));
  steps.push_back(std::move(remove));
  return Created<vm::TrackId>{id, std::make_unique<CompositeCommand>(std::move(steps))};
}

EngineResult<CommandPtr> RenameTracksCommand::run(EditContext& ctx) const {
  Names previous;
  for (const auto& [id, name] : names_) {
    if (ctx.project.timeline.track(id) == nullptr) return model_error(vm::ProjectError::UnknownTrack{id});
  }
  for (const auto& [id, name] : names_) {
    vm::Track* t = ctx.project.timeline.track(id);
    previous.emplace_back(id, t->name);
    t->name = name;
  }
  return CommandPtr(std::make_unique<RenameTracksCommand>(std::move(previous)));
}

namespace {
// Gives the timeline `order` when it lists exactly the tracks there are, each
// once; any other list is left unapplied.
void put_order(vm::Timeline& timeline, const std::vector<vm::TrackId>& order) {
  if (order.size() != timeline.order.size() || order.size() != timeline.tracks.size()) return;
  std::vector<vm::TrackId> wanted = order;
  std::vector<vm::TrackId> present = timeline.order;
  const auto by_value = [](vm::TrackId a, vm::TrackId b) { return a.value < b.value; };
  std::sort(wanted.begin(), wanted.end(), by_value);
  std::sort(present.begin(), present.end(), by_value);
  if (wanted != present) return;
  timeline.order = order;
}
}  // namespace

EngineResult<CommandPtr> remove_track(EditContext& ctx, vm::TrackId track,
                                      std::optional<std::vector<vm::TrackId>> order_after) {
  vm::Timeline& timeline = ctx.project.timeline;
  const auto found = std::find(timeline.order.begin(), timeline.order.end(), track);
  if (found == timeline.order.end()) return model_error(vm::ProjectError::UnknownTrack{track});
  const auto position = static_cast<std::size_t>(found - timeline.order.begin());
  std::vector<vm::TrackId> order_before = timeline.order;
  std::optional<vm::Track> removed = timeline.remove_track(track);
  if (!removed) return model_error(vm::ProjectError::UnknownTrack{track});
  if (order_after) put_order(timeline, *order_after);
  return CommandPtr(std::make_unique<RestoreTrackCommand>(std::move(*removed), position, std::move(order_before)));
}

EngineResult<CommandPtr> RestoreTrackCommand::run(EditContext& ctx) const {
  vm::Timeline& timeline = ctx.project.timeline;
  std::vector<vm::TrackId> order_before = timeline.order;
  auto restored = timeline.restore_track(track_, index_);
  if (!restored) return model_error(std::move(restored).error());
  put_order(timeline, order_);
  return CommandPtr(std::make_unique<RemoveTrackCommand>(track_.id, std::move(order_before)));
}

EngineResult<CommandPtr> set_track_flags(EditContext& ctx, vm::TrackId track, TrackFlags flags) {
  vm::Track* t = ctx.project.timeline.track(track);
  if (t == nullptr) return model_error(vm::ProjectError::UnknownTrack{track});
  auto inverse = std::make_unique<RestoreTrackFlagsCommand>(track, t->enabled, t->muted, t->locked, t->duck_source);
  if (flags.enabled) t->enabled = *flags.enabled;
  if (flags.muted) t->muted = *flags.muted;
  if (flags.locked) t->locked = *flags.locked;
  if (flags.duck_source) t->duck_source = *flags.duck_source;
  return CommandPtr(std::move(inverse));
}

namespace {
// A second marker at a tick would hide under the first one's flag.
vantrel_common::Err<EngineError> marker_there(const vm::Marker& there) {
  return model_error(
      vm::ProjectError::InvalidParameter{"marker " + std::to_string(there.id.value) + " is at that time already"});
}
}  // namespace

EngineResult<Created<vm::MarkerId>> add_marker(EditContext& ctx, vm::RationalTime tick, std::string name,
                                               std::optional<vm::MarkerColor> color) {
  vm::Timeline& timeline = ctx.project.timeline;
  if (const vm::Marker* there = timeline.marker_at(tick)) return marker_there(*there);
  // Markers added without a colour cycle through the eight in their order.
  const vm::MarkerColor chosen = color ? *color : static_cast<vm::MarkerColor>(timeline.markers.size() % 8);
  const vm::MarkerId id = timeline.next_marker_id();
  auto inserted = timeline.insert_marker(vm::Marker{id, tick, std::move(name), chosen});
  if (!inserted) return model_error(std::move(inserted).error());
  const vm::MarkerId placed = inserted.value();
  return Created<vm::MarkerId>{placed, std::make_unique<RemoveMarkerCommand>(placed)};
}

EngineResult<CommandPtr> remove_marker(EditContext& ctx, vm::MarkerId marker) {
  std::optional<vm::Marker> removed = ctx.project.timeline.remove_marker(marker);
  if (!removed) return model_error(vm::ProjectError::UnknownMarker{marker});
  return CommandPtr(std::make_unique<ReinsertMarkerCommand>(std::move(*removed)));
}

EngineResult<CommandPtr> ReinsertMarkerCommand::run(EditContext& ctx) const {
  auto inserted = ctx.project.timeline.insert_marker(marker_);
  if (!inserted) return model_error(std::move(inserted).error());
  return CommandPtr(std::make_unique<RemoveMarkerCommand>(inserted.value()));
}

EngineResult<CommandPtr> set_marker(EditContext& ctx, vm::MarkerId marker, vm::RationalTime tick,
                                    std::string name, vm::MarkerColor color) {
  vm::Timeline& timeline = ctx.project.timeline;
  const vm::Marker* current = timeline.marker(marker);
  if (current == nullptr) return model_error(vm::ProjectError::UnknownMarker{marker});
  if (const vm::Marker* there = timeline.marker_at(tick); there && there->id != marker) return marker_there(*there);
  auto inverse = std::make_unique<RestoreMarkerCommand>(marker, current->tick, current->name, current->color);
  auto updated = timeline.update_marker(marker, tick, std::move(name), color);
  if (!updated) return model_error(std::move(updated).error());
  return CommandPtr(std::move(inverse));
}

EngineResult<CommandPtr> set_canvas(EditContext& ctx, vm::CanvasSettings canvas) {
  const vm::CanvasSettings previous = ctx.project.timeline.canvas;
  ctx.project.timeline.canvas = canvas;
  return CommandPtr(std::make_unique<RestoreCanvasCommand>(previous));
}

namespace {
// Whether `clips` are exactly the members of one link group.
bool one_whole_group(const vm::Project& project, const std::vector<vm::ClipId>& clips) {
  std::optional<vm::LinkId> group;
  std::unordered_set<vm::ClipId> named;
  for (const vm::ClipId id : clips) {
    const vm::Clip* clip = project.clip(id);
    if (clip == nullptr || !clip->link || (group && *group != *clip->link)) return false;
    group = clip->link;
    named.insert(id);
  }
  if (!group) return false;
  std::size_t members = 0;
  for (const auto& [track_id, track] : project.timeline.tracks) {
    for (const auto& [id, clip] : track.clips_iter()) {
      if (clip.link == group) ++members;
    }
  }
  return members == named.size();
}
}  // namespace

EngineResult<CommandPtr> link_clips(EditContext& ctx, const std::vector<vm::ClipId>& clips) {
  // The clips of one group linked again stay the group they are, under its
  // number: nothing changes.
  if (one_whole_group(ctx.project, clips)) {
    SetLinksCommand::Links same;
    for (const vm::ClipId clip : clips) same.emplace_back(clip, ctx.project.clip(clip)->link);
    return CommandPtr(std::make_unique<SetLinksCommand>(std::move(same)));
  }
  // A refused request leaves the id for the next one.
  const vm::LinkId link = ctx.project.timeline.next_link_id();
  SetLinksCommand::Links links;
  links.reserve(clips.size());
  for (const vm::ClipId clip : clips) links.emplace_back(clip, link);
  auto linked = apply_links(ctx.project, links);
  if (linked) ctx.project.timeline.use_link_id(link);
  return linked;
}

EngineResult<CommandPtr> SetLinksCommand::run(EditContext& ctx) const { return apply_links(ctx.project, links_); }

bool SetLinksCommand::changes(const vm::Project& project) const {
  return std::ranges::any_of(links_, [&](const auto& entry) {
    const vm::Clip* clip = project.clip(entry.first);
    return clip == nullptr || clip->link != entry.second;
  });
}

}  // namespace vantrel_engine::action
