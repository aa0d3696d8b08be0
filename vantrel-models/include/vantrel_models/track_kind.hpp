#pragma once
// The seven kinds of track; the kind decides which clip content a track holds.

#include <cstddef>
#include <cstdint>
#include <string>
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
// The name the program gives the `number`-th track of a kind (from 1), as
// its header shows it: V1, A2, T1, ST1, FX1, F1, ADJ1.
std::string lane_name(TrackKind kind, std::size_t number);
// Whether `name` is one lane_name gives a track of `kind` (V3, not V03 nor
// V0): a name the program gave, not one typed.
bool is_lane_name(TrackKind kind, std::string_view name) noexcept;

}  // namespace vantrel_models
