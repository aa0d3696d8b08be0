#pragma once
// The media side of an engine: frame cache, GPU context, compositor, decoder
// pool and text state. An engine works on its project without them; they are
// attached after construction (Engine::attach_media) by the code that owns the
// media components, and the engine calls these hooks at the moments it must.

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine {

class MediaResources {
 public:
  virtual ~MediaResources() = default;

  // After every successful edit, undo or redo: release decoders of clips that
  // are no longer on the timeline.
  virtual void prune_decoders(const vantrel_models::Project& project) = 0;

  // When another project is put in the engine: drop every decoder, keyframe
  // index and still image.
  virtual void reset_decoders() = 0;

  // Another file is at the media's path than the one decoded so far (it was
  // replaced, shortened or removed): what was read of it goes, and the file
  // there now, when it can be read, is registered with the frame cache.
  virtual void forget_media_file(const vantrel_models::MediaSource& media) { (void)media; }

  // The frame cache that imported and loaded video sources are registered
  // with; null when the engine runs without one.
  virtual const vantrel_cache::diskcache::FrameCache* frame_cache() const { return nullptr; }
};

}  // namespace vantrel_engine
