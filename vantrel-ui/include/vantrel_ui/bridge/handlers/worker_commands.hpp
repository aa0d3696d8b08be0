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

namespace vantrel_ui::handlers {

std::shared_ptr<EditorCommands> worker_commands(
    vantrel_common::Sender<preview_worker::WorkerCommand> sender);

}  // namespace vantrel_ui::handlers
