// How start-up makes the worker threads and the audio output: the thumbnail
// and strip workers first, then the audio output, then the preview worker,
// which is handed the other workers' request senders and the audio output.

#include "vantrel_ui/bridge/startup/shell.hpp"

#include "vantrel_ui/audio/output.hpp"
#include "vantrel_ui/bridge/startup/ports.hpp"
#include "vantrel_ui/platform/folders.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/strips/worker.hpp"
#include "vantrel_ui/thumbnails/worker.hpp"

#include <vantrel_common/log.hpp>

namespace vantrel_ui::startup {

namespace {

constexpr std::string_view kTarget = "vantrel_ui";

// What the factories hand each other between the start-up steps.
struct Made {
  std::shared_ptr<thumbnails::ThumbnailWorker> thumbnails;
  std::shared_ptr<strips::StripWorker> strips;
  std::shared_ptr<audio::AudioOutput> audio;
};

}  // namespace

void make_workers(WorkerFactories& factories) {
  auto made = std::make_shared<Made>();

  factories.thumbnails = [made](Shell& shell) -> StepResult {
    auto worker = thumbnails::ThumbnailWorker::spawn(thumbnail_port(shell.globals()));
    if (!worker) return vantrel_common::Err{worker.error()};
    made->thumbnails = std::make_shared<thumbnails::ThumbnailWorker>(std::move(worker).value());
    shell.thumbnails = made->thumbnails;
    return {};
  };

  factories.strips = [made](Shell& shell) -> StepResult {
    auto worker = strips::StripWorker::spawn(strip_port(shell.globals(), shell.strip_tiles));
    if (!worker) return vantrel_common::Err{worker.error()};
    made->strips = std::make_shared<strips::StripWorker>(std::move(worker).value());
    shell.strips = made->strips;
    shell.strip_requests = made->strips->sender();
    return {};
  };

  factories.audio = [made](Shell& shell) {
    // Never fails: without a usable device it warns and the clock follows wall time.
    made->audio = std::make_shared<audio::AudioOutput>(audio::AudioOutput::start());
    shell.audio = made->audio;
  };

  factories.preview = [made](Shell& shell, const vantrel_engine::EngineOptions& options) -> StepResult {
    preview_worker::WorkerConfig config;
    config.engine = options;
    config.ui = ui_port(shell.globals(), made->audio, shell.strip_tiles);
    if (made->thumbnails) config.thumbnails = made->thumbnails->sender();
    if (made->strips) config.strips = made->strips->sender();
    config.data_dir = platform::app_data_dir();
    auto worker = preview_worker::PreviewWorker::spawn(std::move(config));
    if (!worker) return vantrel_common::Err{worker.error()};
    auto handle = std::make_shared<preview_worker::PreviewWorker>(std::move(worker).value());
    VLOG_DEBUG(kTarget, "preview worker spawned (empty session)", {"duration_ticks", handle->ready().duration_ticks},
               {"tl_rate", handle->ready().rate_text()});
    // Every command carries the editor session of the project the window
    // shows as it is made, and its place among the editor's commands; a
    // gesture's, the places of the clips it was planned on.
    shell.commands = handlers::worker_commands(handle->sender(), handlers::shown_session(*shell.globals().session()),
                                               shell.globals().app_state(),
                                               handlers::shown_placements(*shell.globals().session()));
    shell.editor = shell.commands;
    shell.session_port = std::make_shared<preview_worker::AgentSession>(handle->sender(), handle->open_session());
    shell.preview = handle;
    return {};
  };
}

}  // namespace vantrel_ui::startup
