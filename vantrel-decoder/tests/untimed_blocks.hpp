#pragma once
// Makes a Matroska file whose first video packets carry no timestamps, as some
// muxers write the start of a file, from one ffmpeg wrote with its times.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantrel_test {

// Clears the times of the Matroska blocks due before `cut_ms`: a block's time
// is its cluster's plus a signed 16-bit offset, and an offset that would put it
// before 0 leaves the demuxer without a time for it. Only the first track's
// (the video's) blocks are cleared; returns how many were.
class UntimeBlocks {
 public:
  UntimeBlocks(std::vector<std::uint8_t>& bytes, std::int64_t cut_ms) : d_(bytes), cut_(cut_ms) {}
  int run() {
    walk(0, d_.size());
    return cleared_;
  }

 private:
  std::size_t length(std::size_t p) const {
    std::size_t l = 1;
    for (std::uint8_t m = 0x80; m && !(d_[p] & m); m >>= 1) ++l;
    return l;
  }
  std::uint64_t id(std::size_t p, std::size_t l) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < l; ++i) v = v << 8 | d_[p + i];
    return v;
  }
  std::uint64_t size(std::size_t p, std::size_t l) const {
    std::uint64_t v = d_[p] & ((0x100u >> l) - 1);
    for (std::size_t i = 1; i < l; ++i) v = v << 8 | d_[p + i];
    return v;
  }
  void walk(std::size_t p, std::size_t end) {
    while (p < end) {
      const std::size_t il = length(p), sl = length(p + il);
      const std::uint64_t element = id(p, il), n = size(p + il, sl);
      const std::size_t body = p + il + sl;
      if (element == 0x18538067 || element == 0x1F43B675 || element == 0xA0) {  // segment, cluster, block group
        if (element == 0x1F43B675) cluster_ms_ = 0;
        walk(body, std::min<std::size_t>(body + n, d_.size()));
      } else if (element == 0xE7) {  // the cluster's time
        cluster_ms_ = static_cast<std::int64_t>(id(body, n));
      } else if (element == 0xA3 || element == 0xA1) {  // simple block, block
        const std::size_t at = body + length(body);
        const bool video = size(body, length(body)) == 1;  // the first track
        const auto offset = static_cast<std::int16_t>(d_[at] << 8 | d_[at + 1]);
        if (video && cluster_ms_ + offset < cut_) {
          d_[at] = 0x80;
          d_[at + 1] = 0x00;
          ++cleared_;
        }
      }
      p = body + n;
    }
  }
  std::vector<std::uint8_t>& d_;
  std::int64_t cut_;
  std::int64_t cluster_ms_ = 0;
  int cleared_ = 0;
};

// Copies the Matroska file `from` to `to` with the times of its video blocks
// due before `cut_ms` cleared; returns how many were, -1 when a file cannot be
// read or written.
inline int write_untimed_start(const std::string& from, const std::string& to, std::int64_t cut_ms) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return -1;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int cleared = UntimeBlocks(bytes, cut_ms).run();
  std::ofstream out(to, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? cleared : -1;
}

}  // namespace vantrel_test
