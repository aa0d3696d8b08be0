#pragma once
// The editor command sink over the preview worker's channel: each call queues
// the matching WorkerCommand, stamped with the editor session `session` gives
// (the project the window shows as it is made); a command the ended worker
// cannot take is dropped without a word.
//
// Threads: UI thread (the handlers); the channel itself never blocks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vantrel_common/channel.hpp"
#include "vantrel_ui/preview_worker/commands.hpp"
#include "vantrel_ui/bridge/handlers/editor_commands.hpp"

namespace vantrel_ui {
class AppState;
class Session;
}

namespace vantrel_ui::handlers {

// The editor session the window shows; none before it shows any.
using ShownSession = std::function<std::optional<std::uint64_t>()>;
// The session `session` shows (Session::shown_session), none once it is gone.
ShownSession shown_session(Session& session);

// Where the clips of `clip_ids` lie as the window shows them (the session's
// timeline record, which the gestures are planned on), each it shows, and
// with `partners` the clips linked to them as well; none once the session is
// gone.
using ShownPlacements = std::function<std::vector<preview_worker::ShownPlacement>(
    const std::vector<std::string>& clip_ids, bool partners)>;
ShownPlacements shown_placements(Session& session);

// Without `session` the commands carry none. A command made while the
// program acts on its own (`AppState::run_ungated`) is not the user's
// (`WorkerCommand::by_user`); without `app` each is. Each command carries its place
// among those sent (`WorkerCommand::seq`), which `app` (when given) is told
// once it is queued: what the panes sent stands until a projection that holds
// it comes in. The commands whose values are worked out from where clips lie
// (a move, a trim, a keyframe dragged or removed on the timeline) carry those
// clips' places as `placements` gives them (`WorkerCommand::placed`); a
// trim made while linkage is on, its partners' as well, which it is planned
// on and takes along.
std::shared_ptr<EditorCommands> worker_commands(vantrel_common::Sender<preview_worker::WorkerCommand> sender,
                                                ShownSession session = {}, AppState* app = nullptr,
                                                ShownPlacements placements = {});

}  // namespace vantrel_ui::handlers
