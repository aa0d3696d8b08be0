#pragma once
// The editor command sink over the preview worker's channel: each call queues
// the matching WorkerCommand; a command the ended worker cannot take is
// dropped without a word.
//
// Threads: UI thread (the handlers); the channel itself never blocks.

#include <memory>

#include "vantrel_common/channel.hpp"
#include "vantrel_ui/preview_worker/commands.hpp"
#include "vantrel_ui/bridge/handlers/editor_commands.hpp"

namespace vantrel_ui {
class AppState;
}

namespace vantrel_ui::handlers {

// Each command carries its place among those sent (`WorkerCommand::seq`),
// which `app` (when given) is told once it is queued: what the panes sent
// stands until a projection that holds it comes in.
std::shared_ptr<EditorCommands> worker_commands(vantrel_common::Sender<preview_worker::WorkerCommand> sender,
                                                AppState* app = nullptr);

}  // namespace vantrel_ui::handlers
