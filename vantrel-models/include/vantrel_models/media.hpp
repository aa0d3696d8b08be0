#pragma once
// One imported file of the media pool.

#include <cstdint>
#include <filesystem>
#include <string>

#include <vantrel_models/ids.hpp>
#include <vantrel_models/time.hpp>

namespace vantrel_models {

struct MediaSource {
  MediaId id;
  std::filesystem::path path;
  uint32_t width = 0;
  uint32_t height = 0;
  // The rate of the file's ticks: a media clip's source range counts at it.
  Rational frame_rate;
  RationalTime duration;
  bool has_audio = false;
  // A still picture: its length does not bound a clip's source range.
  bool is_image = false;
  // A file that holds more sound tracks than the one it plays: how many, which
  // one plays (counted from 1 among them) and that one's title. 0, 0 and
  // empty for a file of one sound track or none.
  uint32_t sound_tracks = 0;
  uint32_t sound_track = 0;
  std::string sound_track_title{};

  bool operator==(const MediaSource&) const = default;
};

}  // namespace vantrel_models
