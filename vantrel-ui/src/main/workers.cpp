// How start-up makes the worker threads and the audio output. Each worker
// module fills its factory here.

#include "vantrel_ui/main/shell.hpp"

#include "vantrel_ui/audio/output.hpp"

namespace vantrel_ui::main {

void make_workers(WorkerFactories& factories) {
  factories.audio = [](Shell& shell) {
    // Never fails: without a usable device it warns and the clock follows wall time.
    shell.audio = std::make_shared<audio::AudioOutput>(audio::AudioOutput::start());
  };
}

}  // namespace vantrel_ui::main
