#pragma once
// The media resources an engine owns to turn its project into pictures: a share
// of the on-disk frame cache, its own GPU context and compositor, a decoder pool
// and the text state of text and shape clips.

#include <memory>

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_compositor/compositor.hpp>
#include <vantrel_compositor/gpu.hpp>
#include <vantrel_engine/decoder_pool.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/generator_raster.hpp>
#include <vantrel_engine/media.hpp>

namespace vantrel_engine {

class EngineMedia final : public MediaResources {
 public:
  // Frame cache, GPU context, compositor, then decoder pool and text state; the
  // first failure is returned (I/O errors; the GPU's as unsupported I/O errors
  // carrying the compositor's text).
  static EngineResult<std::unique_ptr<EngineMedia>> create(const EngineOptions& options);

  void prune_decoders(const vantrel_models::Project& project) override;
  void reset_decoders() override { decoder_pool.clear(); }
  void forget_media_file(const vantrel_models::MediaSource& media) override;
  const vantrel_cache::diskcache::FrameCache* frame_cache() const override { return &cache; }

  vantrel_cache::diskcache::FrameCache cache;
  vantrel_compositor::gpu::GpuContext gpu;
  vantrel_compositor::Compositor compositor;
  DecoderPool decoder_pool;
  generator_raster::TextContext text_context;

 private:
  EngineMedia(vantrel_cache::diskcache::FrameCache frames, vantrel_compositor::gpu::GpuContext g,
              vantrel_compositor::Compositor c)
      : cache(std::move(frames)), gpu(std::move(g)), compositor(std::move(c)) {}
};

}  // namespace vantrel_engine
