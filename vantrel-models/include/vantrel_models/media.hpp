#pragma once
// One imported file of the media pool.

#include <cstdint>
#include <filesystem>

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

  bool operator==(const MediaSource&) const = default;
};

}  // namespace vantrel_models
