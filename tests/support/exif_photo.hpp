#pragma once
// Photos as cameras and phones store them, for the tests of every component
// that reads them: the bytes of a JPEG with an Exif Orientation written in
// front of its picture. The photos themselves are made at test time.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vantrel_test {

// The Exif segment (APP1) of one big-endian entry, Orientation = `o`, as a
// camera writes it right after the start marker: 36 bytes.
inline std::string exif_orientation_segment(int o) {
  std::string s("\xFF\xE1\x00\x22" "Exif\x00\x00" "MM\x00\x2A\x00\x00\x00\x08" "\x00\x01"
                "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00" "\x00\x00\x00\x00",
                36);
  s[4 + 6 + 8 + 2 + 8 + 1] = static_cast<char>(o);
  return s;
}

// `jpeg` with the segment of Orientation `o` after its start marker; 1 (the
// picture as stored) writes none.
inline std::string with_exif_orientation(const std::string& jpeg, int o) {
  if (o == 1 || jpeg.size() < 2) return jpeg;
  return jpeg.substr(0, 2) + exif_orientation_segment(o) + jpeg.substr(2);
}

// The JPEG file `stored` written again as `photo`, with Orientation `o`.
inline bool write_with_exif_orientation(const std::filesystem::path& stored, const std::filesystem::path& photo,
                                        int o) {
  std::ifstream in(stored, std::ios::binary);
  const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return false;
  if (jpeg.size() < 2) return false;
  const std::string bytes = with_exif_orientation(jpeg, o);
  std::ofstream out(photo, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace vantrel_test
