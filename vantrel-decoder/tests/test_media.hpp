#pragma once
// Helpers shared by the decoder's tests.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "vantrel_decoder/video/frame.hpp"

namespace vantrel_test {

inline std::string media(const std::string& name) { return std::string(VANTREL_TEST_MEDIA_DIR) + "/" + name; }

// A fresh folder under the system's temporary folder, removed with what it
// holds at the end (made writable again first). Files a test makes go here,
// never into the shared media folder that other tests and runs read.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vantrel-decoder-XXXXXX").string();
    path = ::mkdtemp(templ.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// The thread count the environment names, for the length of a test, then as
// it was.
struct DecodeThreadsEnv {
  std::optional<std::string> old;
  explicit DecodeThreadsEnv(const char* value) {
    if (const char* v = std::getenv("VANTREL_DECODE_THREADS")) old = v;
    ::setenv("VANTREL_DECODE_THREADS", value, 1);
  }
  ~DecodeThreadsEnv() {
    if (old) ::setenv("VANTREL_DECODE_THREADS", old->c_str(), 1);
    else ::unsetenv("VANTREL_DECODE_THREADS");
  }
  DecodeThreadsEnv(const DecodeThreadsEnv&) = delete;
  DecodeThreadsEnv& operator=(const DecodeThreadsEnv&) = delete;
};

// FNV-1a over the visible bytes of every plane (row padding excluded).
inline std::uint64_t visible_hash(const vantrel_decoder::video::VideoFrame& f) {
  using vantrel_decoder::video::PixelLayout;
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&](const vantrel_decoder::video::Plane& p, std::uint64_t row_bytes, std::uint64_t rows) {
    for (std::uint64_t y = 0; y < rows; ++y) {
      for (std::uint64_t x = 0; x < row_bytes; ++x) {
        h ^= p.data[y * p.stride + x];
        h *= 1099511628211ull;
      }
    }
  };
  switch (f.format) {
    case PixelLayout::Yuv420p:
      add(f.planes[0], f.width, f.height);
      add(f.planes[1], f.width / 2, f.height / 2);
      add(f.planes[2], f.width / 2, f.height / 2);
      break;
    case PixelLayout::Nv12:
      add(f.planes[0], f.width, f.height);
      add(f.planes[1], f.width, f.height / 2);
      break;
    case PixelLayout::Rgba: add(f.planes[0], std::uint64_t(f.width) * 4, f.height); break;
  }
  return h;
}

inline std::uint8_t luma(const vantrel_decoder::video::VideoFrame& f, std::uint32_t x, std::uint32_t y) {
  return f.planes[0].data[y * f.planes[0].stride + x];
}

}  // namespace vantrel_test
