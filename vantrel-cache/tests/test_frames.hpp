#pragma once
// Frames of a tiny picture for the cache's file tests: each frame's bytes
// differ from every other's and from zeros, so a frame read back from the
// wrong place, or a zeroed one, is told apart.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vantrel_cache/diskcache/cache.hpp"

namespace test_frames {

inline const vantrel_cache::diskcache::FrameSpec kSpec{4, 2, "yuv420p"};
inline constexpr std::size_t kFrame = 1000;
inline constexpr int kFrames = 70;  // past the first flush of 64 appends

inline std::vector<std::uint8_t> frame(int pts) {
  std::vector<std::uint8_t> out(kFrame);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(1 + (pts * 7 + i) % 250);
  return out;
}

}  // namespace test_frames
