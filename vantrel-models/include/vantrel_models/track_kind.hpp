#pragma once
// The seven kinds of track; the kind decides which clip content a track holds.

#include <cstdint>
#include <string_view>

namespace vantrel_models {

enum class TrackKind : uint8_t {
  Video = 0,
  Audio = 1,
  Text = 2,
  Sticker = 3,
  Effect = 4,
  Filter = 5,
  Adjustment = 6,
};

// "Video", "Audio", ...: the name shown in error texts and written to files.
std::string_view track_kind_name(TrackKind kind) noexcept;

}  // namespace vantrel_models
