#pragma once
// Filmstrip tiles: one picture per requested time, delivered in time order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/video/thumbnail.hpp"

namespace vantrel_decoder::video {

// Called on the calling thread with the time's index in the given list.
using StripCallback = std::function<void(std::size_t index, RgbaImage image)>;

// Times are seconds from the start of the video; pictures come in ascending
// time order, each fitted into the box.
vantrel_common::Result<void, DecodeError> extract_strip(const std::string& path, const std::vector<double>& times,
                                                        std::uint32_t box_width, std::uint32_t box_height,
                                                        const StripCallback& deliver);

}  // namespace vantrel_decoder::video
