#pragma once
// A byte-position seek index for MP3 streams, whose timestamp seeks are slow and
// inexact: one entry per distinct packet timestamp, sorted.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"

namespace vantrel_decoder::audio::mp3_index {

struct Mp3IndexEntry {
  int64_t pts = 0;       // stream time base
  int64_t byte_pos = 0;  // offset of the packet in the file
  bool operator==(const Mp3IndexEntry&) const = default;
};

vantrel_common::Result<std::vector<Mp3IndexEntry>, DecodeError> build_mp3_index(const std::filesystem::path& path);

}  // namespace vantrel_decoder::audio::mp3_index
