#pragma once
// The Qt side of the workers' ports: each call made on a worker thread is
// posted onto the UI event loop and applied there to the UI globals (or to the
// UI thread's caches), after checking that they still exist. Nothing here
// blocks a worker on the UI thread.

#include "vantrel_ui/audio/output.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/preview_worker/port.hpp"
#include "vantrel_ui/strips/worker.hpp"
#include "vantrel_ui/thumbnails/worker.hpp"

#include <memory>

namespace vantrel_ui::startup {

// The preview worker's port. `audio` (may be empty) takes the timeline's
// sound at once, off the UI thread; `tiles` is the UI thread's strip cache,
// dropped per media item when the worker asks.
std::shared_ptr<preview_worker::UiPort> ui_port(UiGlobals& globals, std::shared_ptr<audio::AudioOutput> audio,
                                                std::shared_ptr<strips::TileCache> tiles);

// The thumbnail worker's port: pictures land in the UI thread's thumbnail
// cache and in the media pool's rows.
std::shared_ptr<thumbnails::ThumbnailPort> thumbnail_port(UiGlobals& globals);

// The strip worker's port: tiles land in `tiles` and the timeline clips are
// told to ask again (StripRenderer.strip_revision).
std::shared_ptr<strips::StripPort> strip_port(UiGlobals& globals, std::shared_ptr<strips::TileCache> tiles);

}  // namespace vantrel_ui::startup
