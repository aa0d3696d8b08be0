#pragma once
// Edits around the clips: tracks and their flags, timeline markers, the canvas
// and link groups. Each handler returns its inverse command; the commands that
// remove a track or a marker are the same code as the actions that do so.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action {

// Four optional track flags; an absent one is left as it is.
struct TrackFlags {
  std::optional<bool> enabled;
  std::optional<bool> muted;
  std::optional<bool> locked;
  std::optional<bool> duck_source;
};

// A new track. Each nameless track of its kind is first named as its header
// reads, so that the new one renumbers none of them; a blank `name` gives
// the new track its kind's name with the number one past the tracks of the
// kind, or the first number after it that no header reads as (V1, A2, ...;
// a header "Audio 1" reads as A1, see vm::lane_reading).
// A new Video track never comes before the main lane (the first Video track
// in the order): the track the edit was built on keeps the magnet, and one
// asked for below it goes just above it instead. A `typed` name is the
// user's: the track is marked as named by the user (Track::named_by_user).
EngineResult<Created<vm::TrackId>> add_track(EditContext& ctx, vm::TrackKind kind, std::string name,
                                             std::optional<std::size_t> index, bool typed = false);
// The name a new track of `kind` gets (as add_track gives it); `except`, a
// track not to count (the new one itself, when it is named again once it
// is in place).
std::string new_lane_name(const vm::Timeline& timeline, vm::TrackKind kind,
                          std::optional<vm::TrackId> except = std::nullopt);
// Gives each track that carries a name the program gave (none, or V3, A2,
// ... as lane_name gives them) the number of its place among the tracks of
// its kind in the track order, 1, 2, 3, as a nameless track reads; a typed
// name is kept, and a number that would read as one ("Audio 2" reads as
// A2) is passed over. A nameless track that reads right stays nameless.
// Returns the command that gives the old names back, or none when every
// name was right. Every edit runs it once done, so no path (a track
// removed, emptied, added or put back) leaves V1 and V3.
CommandPtr number_lanes(vm::Timeline& timeline);
// `order_after`, the whole track order to leave once the track is gone (the
// order a step that added the track found): adding a track puts the order's
// Audio tracks first, which taking the track out alone would not undo. An
// order that lists other tracks than are left is not applied.
EngineResult<CommandPtr> remove_track(EditContext& ctx, vm::TrackId track,
                                      std::optional<std::vector<vm::TrackId>> order_after = std::nullopt);
EngineResult<CommandPtr> set_track_flags(EditContext& ctx, vm::TrackId track, TrackFlags flags);
EngineResult<Created<vm::MarkerId>> add_marker(EditContext& ctx, vm::RationalTime tick, std::string name,
                                               std::optional<vm::MarkerColor> color);
EngineResult<CommandPtr> remove_marker(EditContext& ctx, vm::MarkerId marker);
EngineResult<CommandPtr> set_marker(EditContext& ctx, vm::MarkerId marker, vm::RationalTime tick,
                                    std::string name, vm::MarkerColor color);
EngineResult<CommandPtr> set_canvas(EditContext& ctx, vm::CanvasSettings canvas);
// The list must not be empty (dispatch refuses an empty one).
EngineResult<CommandPtr> link_clips(EditContext& ctx, const std::vector<vm::ClipId>& clips);

class RemoveTrackCommand final : public EditCommand {
 public:
  explicit RemoveTrackCommand(vm::TrackId track, std::optional<std::vector<vm::TrackId>> order_after = std::nullopt)
      : track_(track), order_after_(std::move(order_after)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override { return remove_track(ctx, track_, order_after_); }

 private:
  vm::TrackId track_;
  std::optional<std::vector<vm::TrackId>> order_after_;
};

// Gives tracks back the names they had.
class RenameTracksCommand final : public EditCommand {
 public:
  using Names = std::vector<std::pair<vm::TrackId, std::string>>;
  explicit RenameTracksCommand(Names names) : names_(std::move(names)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;

 private:
  Names names_;
};

class RestoreTrackCommand final : public EditCommand {
 public:
  // `order`, the whole track order the removal found, given back with the
  // track (putting it back alone would put the order's Audio tracks first).
  RestoreTrackCommand(vm::Track track, std::size_t index, std::vector<vm::TrackId> order)
      : track_(std::move(track)), index_(index), order_(std::move(order)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;

 private:
  vm::Track track_;
  std::size_t index_;
  std::vector<vm::TrackId> order_;
};

class RestoreTrackFlagsCommand final : public EditCommand {
 public:
  RestoreTrackFlagsCommand(vm::TrackId track, bool enabled, bool muted, bool locked, bool duck_source)
      : track_(track), enabled_(enabled), muted_(muted), locked_(locked), duck_source_(duck_source) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override {
    return set_track_flags(ctx, track_, TrackFlags{enabled_, muted_, locked_, duck_source_});
  }
  bool changes(const vm::Project& project) const override {
    const vm::Track* t = project.timeline.track(track_);
    return t == nullptr || t->enabled != enabled_ || t->muted != muted_ || t->locked != locked_ ||
           t->duck_source != duck_source_;
  }

 private:
  vm::TrackId track_;
  bool enabled_, muted_, locked_, duck_source_;
};

class RemoveMarkerCommand final : public EditCommand {
 public:
  explicit RemoveMarkerCommand(vm::MarkerId marker) : marker_(marker) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override { return remove_marker(ctx, marker_); }

 private:
  vm::MarkerId marker_;
};

class ReinsertMarkerCommand final : public EditCommand {
 public:
  explicit ReinsertMarkerCommand(vm::Marker marker) : marker_(std::move(marker)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;

 private:
  vm::Marker marker_;
};

class RestoreMarkerCommand final : public EditCommand {
 public:
  RestoreMarkerCommand(vm::MarkerId marker, vm::RationalTime tick, std::string name, vm::MarkerColor color)
      : marker_(marker), tick_(tick), name_(std::move(name)), color_(color) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override {
    return set_marker(ctx, marker_, tick_, name_, color_);
  }
  bool changes(const vm::Project& project) const override {
    const vm::Marker* m = project.timeline.marker(marker_);
    return m == nullptr || !(m->tick == tick_) || m->name != name_ || m->color != color_;
  }

 private:
  vm::MarkerId marker_;
  vm::RationalTime tick_;
  std::string name_;
  vm::MarkerColor color_;
};

class SetLinksCommand final : public EditCommand {
 public:
  using Links = std::vector<std::pair<vm::ClipId, std::optional<vm::LinkId>>>;
  explicit SetLinksCommand(Links links) : links_(std::move(links)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;
  bool changes(const vm::Project& project) const override;

 private:
  Links links_;
};

class RestoreCanvasCommand final : public EditCommand {
 public:
  explicit RestoreCanvasCommand(vm::CanvasSettings canvas) : canvas_(canvas) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override { return set_canvas(ctx, canvas_); }
  bool changes(const vm::Project& project) const override { return !(project.timeline.canvas == canvas_); }

 private:
  vm::CanvasSettings canvas_;
};

}  // namespace vantrel_engine::action
