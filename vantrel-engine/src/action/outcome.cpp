/*
 * Renders timeline changes and action outcomes as short text for debugging. Both public methods
 * visit their variant and let overload resolution pick the matching debug function. An edited
 * outcome holds a timeline change, so its text is built by calling the other method and nests that
 * result.
 */
#include <vantrel_engine/action.hpp>

#include <fmt/format.h>

namespace vantrel_engine {
namespace {

using TC = TimelineChange;
using AO = ActionOutcome;

// The caller supplies the type name as text and nothing checks it against Id, so the two must be
// kept in step by hand. A clip id of 7 gives "ClipId(7)".
template <class Id>
std::string id_debug(const char* type, Id id) {
  return fmt::format("{}({})", type, id.value);
}

std::string debug(const TC::Created& c) { return "Created(" + id_debug("ClipId", c.clip) + ")"; }
std::string debug(const TC::CreatedTrack& c) { return "CreatedTrack(" + id_debug("TrackId", c.track) + ")"; }
std::string debug(const TC::Updated& c) { return "Updated(" + id_debug("ClipId", c.clip) + ")"; }
std::string debug(const TC::Removed& c) { return "Removed(" + id_debug("ClipId", c.clip) + ")"; }
std::string debug(const TC::RemovedTrack& c) { return "RemovedTrack(" + id_debug("TrackId", c.track) + ")"; }
std::string debug(const TC::ShiftedTrack& c) { return "ShiftedTrack(" + id_debug("TrackId", c.track) + ")"; }
std::string debug(const TC::UpdatedTrack& c) { return "UpdatedTrack(" + id_debug("TrackId", c.track) + ")"; }
std::string debug(const TC::CreatedMarker& c) { return "CreatedMarker(" + id_debug("MarkerId", c.marker) + ")"; }
std::string debug(const TC::UpdatedMarker& c) { return "UpdatedMarker(" + id_debug("MarkerId", c.marker) + ")"; }
std::string debug(const TC::RemovedMarker& c) { return "RemovedMarker(" + id_debug("MarkerId", c.marker) + ")"; }
std::string debug(const TC::UpdatedCanvas&) { return "UpdatedCanvas"; }

std::string debug(const AO::Imported& o) { return "Imported { media: " + id_debug("MediaId", o.media) + " }"; }
std::string debug(const AO::RemovedMedia& o) { return "RemovedMedia { media: " + id_debug("MediaId", o.media) + " }"; }
std::string debug(const AO::Saved&) { return "Saved"; }
// From the export stats only the frame count and the size are shown, as in "Exported { frames: 90,
// width: 640, height: 360 }".
std::string debug(const AO::Exported& o) {
  return "Exported { frames: " + std::to_string(o.stats.frames) + ", width: " + std::to_string(o.stats.width) +
         ", height: " + std::to_string(o.stats.height) + " }";
}
std::string debug(const AO::Opened&) { return "Opened"; }
std::string debug(const AO::Loaded&) { return "Loaded"; }
std::string debug(const AO::Relinked& o) { return "Relinked { media: " + id_debug("MediaId", o.media) + " }"; }
// For a created clip 7 this reads "Edited(Created(ClipId(7)))".
std::string debug(const AO::Edited& o) { return "Edited(" + o.change.debug_string() + ")"; }

}  // namespace

// The generic lambda is compiled for each alternative of the variant, so a new alternative that no
// debug overload accepts stops the build here.
std::string TimelineChange::debug_string() const {
  return std::visit([](const auto& c) { return debug(c); }, kind);
}

std::string ActionOutcome::debug_string() const {
  return std::visit([](const auto& o) { return debug(o); }, kind);
}

}  // namespace vantrel_engine
