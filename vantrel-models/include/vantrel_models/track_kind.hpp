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
// The lane name `name` reads as to the user, whatever the kind of its track:
// a kind's word or letters, one space or none, and a number without a
// leading zero ("Audio 2", "Audio2", "A 2" and "A2" all read as A2; "Video
// 1" as V1). Any other name reads as itself. Two tracks whose names read
// alike look like one lane in the headers, the refusals and the assistant's
// lines, so the names are told apart by what they read as.
std::string lane_reading(std::string_view name);

}  // namespace vantrel_models
