#pragma once
// Lanes and drops: where media and generated clips land.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

// The first Video track in the track order, found anew on every call.
std::optional<vm::TrackId> main_lane(const vm::Project& project);
// The engine's rules for the session's switches.
ve::EditRules edit_rules(const SessionFlags& flags);
vm::TrackKind lane_kind_of_media(const vm::MediaSource& media);
vm::TrackKind lane_kind_of_generator(const vm::Generator& generator);
// The earliest start at or after `desired` where `length` ticks are free.
std::int64_t first_fit(const vm::Track& track, std::int64_t desired, std::int64_t length);
// The place in the track order of a new lane drawn at row `lane_pos` of the
// timeline (0 = the top row).
std::size_t lane_index(const vm::Timeline& timeline, std::int64_t lane_pos);
vantrel_common::Result<vm::TrackId, std::string> create_lane(ve::Engine& engine, vm::TrackKind kind,
                                                              std::int64_t lane_pos);
vantrel_common::Result<vm::ClipId, std::string> add_content_clip(ve::Engine& engine, vm::TrackId track,
                                                                  const vm::ClipSource& content,
                                                                  std::int64_t duration, std::int64_t start);
void handle_drop_media(WorkerState& w, const WorkerCommand::DropMedia& c);
void handle_drop_generator(WorkerState& w, const WorkerCommand::DropGenerator& c);

}  // namespace vantrel_ui::preview_worker
