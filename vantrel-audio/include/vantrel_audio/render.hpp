#pragma once
// The one span renderer behind both the playback mixer and the export mix: how
// a span's samples are obtained (streamed from an open source, or rendered whole
// when retimed or denoised), how they are added into a block of the mix with the
// span's gain, and where the finished block is limited. Callers differ only in
// delivery: the export pulls blocks offline and renders whole spans when first
// needed; the playback mixer pulls 1024-frame blocks for its ring and renders
// whole spans ahead on a helper thread.
//
// Nothing here holds state across calls: sources, renderings and scratch
// buffers belong to the caller, so each delivery keeps them on its own thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vantrel_audio/plan.hpp"
#include "vantrel_audio/samples.hpp"
#include "vantrel_common/result.hpp"

namespace vantrel_audio {

// An open decoder producing interleaved stereo floats at one sample rate.
class SpanSource {
 public:
  virtual ~SpanSource() = default;
  // The frame the next read delivers, once known.
  virtual std::optional<std::int64_t> position() const = 0;
  virtual vantrel_common::Result<void, std::string> seek(std::int64_t frame) = 0;
  // Whole frames written; fewer than asked only at the end of the medium.
  virtual vantrel_common::Result<std::size_t, std::string> read(std::span<float> buffer) = 0;
};

// How the renderer reaches media (a seam, so the mixers can be tested with
// synthetic sound). Errors are the decoder's display texts.
class SpanMedia {
 public:
  virtual ~SpanMedia() = default;
  virtual vantrel_common::Result<std::unique_ptr<SpanSource>, std::string> open(const std::filesystem::path& path,
                                                                                std::uint32_t rate) = 0;
  // A whole retimed or denoised clip as interleaved stereo, frame 0 = the
  // whole's first timeline frame (the clip's own, or that of the whole it
  // was cut from: Span::rendered_from).
  virtual vantrel_common::Result<std::vector<float>, std::string> render_span(const SpanKey& span,
                                                                              std::uint32_t rate) = 0;
};

// The media services of the decoder library.
std::shared_ptr<SpanMedia> decoder_media();

// A whole retimed or denoised clip: denoised only, stretched at a constant
// speed, or stretched along its speed curve; denoised after stretching when
// both are asked.
DecodeResult<std::vector<float>> render_whole_span(const SpanKey& span, std::uint32_t rate);

// Adds `frames` frames of `src` into `dst`, each times the span's gain at its
// clip-local frame, from `local` on. The gain of a frame depends on that frame
// alone, never on where a block begins, so any split into blocks mixes the same.
void add_with_gain(const Span& span, std::int64_t local, const float* src, float* dst, std::size_t frames);

// Adds the part of a whole rendering that falls into the block starting at
// `block_start` (block.size() / 2 frames), the span's first frame being the
// rendering's frame `rendered_from`.
void add_rendered(const Span& span, std::span<const float> rendered, std::int64_t block_start,
                  std::span<float> block);

struct StreamFailure {
  enum class Stage { Seek, Read } stage;
  std::string message;
};

// Seeks the span's source to the block's part of the span and adds what it
// reads; frames the medium cannot deliver there (its sound begins later) stay
// silent. True when the medium ended before the block's part of the span did.
vantrel_common::Result<bool, StreamFailure> add_streamed(const Span& span, SpanSource& source,
                                                         std::vector<float>& scratch, std::int64_t block_start,
                                                         std::span<float> block);

// The finished block leaves the mix: limited to -1..1, NaN silent.
inline void finish_block(std::span<float> block) { limit_samples(block); }

}  // namespace vantrel_audio
