#pragma once
// The mixer thread: renders the timeline's sound in 1024-frame stereo blocks ahead
// of the device, with the span renderer the export uses (vantrel_audio), so what
// plays is what the export writes. Retimed and denoised clips are rendered whole
// by a helper thread into a bounded cache, so the blocks keep coming while a long
// clip is stretched.

#include <cstdint>
#include <memory>

#include "vantrel_common/channel.hpp"
#include "vantrel_ui/audio/block_ring.hpp"
#include "vantrel_ui/audio/clock.hpp"
#include "vantrel_ui/audio/mix.hpp"

namespace vantrel_ui::audio {

// Byte budget of the whole-clip renderings kept by the mixer.
inline constexpr std::size_t kRenderedSpanBudget = 512u << 20;

struct MixerOptions {
  std::shared_ptr<MixerMedia> media;  // decoder_media() when null
  std::size_t span_budget_bytes = kRenderedSpanBudget;
};

// The thread body; returns when every command sender is gone or the device side of
// the ring is gone.
void mixer_thread(vantrel_common::Receiver<AudioCommand> commands, BlockRing& ring, PlaybackClock& clock,
                  std::uint32_t sample_rate, MixerOptions options = {});

}  // namespace vantrel_ui::audio
