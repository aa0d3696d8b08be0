#pragma once
// What identifies a cached source on disk, the names of its files, and the
// manifest that indexes the frames of its blob.
//
// Manifest layout (integers little-endian, texts as a u64 byte count then UTF-8):
//   the 8 bytes "VTRLIDX2", path, len u64, mtime_ns u128, width u32,
//   height u32, pixel_format, write_cursor u64, entry count u64, then per
//   entry: pts i64, offset u64, length u32, stamp u64, checksum u64 (36 bytes).
// A manifest without the leading mark (written before frames carried a
// checksum) does not decode: its frames cannot be checked, so none is used.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "vantrel_common/result.hpp"

namespace vantrel_cache::diskcache {

using u128 = unsigned __int128;

struct SourceFingerprint {
  std::string path;        // as given, made UTF-8 (invalid sequences become U+FFFD)
  std::uint64_t len = 0;   // bytes
  u128 mtime_ns = 0;       // last write since 1970-01-01 UTC; 0 before 1970

  // Reads the file's metadata (following links).
  static vantrel_common::Result<SourceFingerprint, std::error_code> of_path(const std::filesystem::path& path);

  // SipHash-1-3 (zero keys) of path bytes, 0xFF, len LE, mtime_ns LE.
  std::uint64_t key() const;

  friend bool operator==(const SourceFingerprint&, const SourceFingerprint&) = default;
};

struct FrameSpec {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string pixel_format;

  friend bool operator==(const FrameSpec&, const FrameSpec&) = default;
};

struct CacheEntry {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
  std::uint64_t stamp = 0;
  // frame_checksum of the bytes stored: a frame whose bytes in the blob no
  // longer give it was changed under the cache and is never handed out.
  std::uint64_t checksum = 0;

  friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};

struct SourceManifest {
  SourceFingerprint fingerprint;
  FrameSpec spec;
  std::uint64_t write_cursor = 0;
  std::unordered_map<std::int64_t, CacheEntry> index;

  friend bool operator==(const SourceManifest&, const SourceManifest&) = default;
};

// The checksum a frame's bytes are stored and checked with (XXH3, 64 bits):
// fast enough to run on every read, at a small part of the copy's cost.
std::uint64_t frame_checksum(const std::uint8_t* data, std::size_t len);

// SipHash-1-3 with the two 64-bit keys given.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, const std::uint8_t* data, std::size_t len);

// The text as UTF-8, every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The key as exactly 16 lowercase hexadecimal digits.
std::string key_text(std::uint64_t key);
std::filesystem::path blob_path(const std::filesystem::path& folder, std::uint64_t key);
std::filesystem::path manifest_path(const std::filesystem::path& folder, std::uint64_t key);
std::filesystem::path temp_manifest_path(const std::filesystem::path& manifest);

std::vector<std::uint8_t> encode_manifest(const SourceManifest& manifest);

// OtherFormat: the file does not start with the mark of this layout.
enum class ManifestDecodeError { OtherFormat, UnexpectedEnd, InvalidUtf8 };
vantrel_common::Result<SourceManifest, ManifestDecodeError> decode_manifest(const std::vector<std::uint8_t>& bytes);

// Writes the manifest to its temporary file, then renames it over the manifest.
std::error_code write_manifest(const std::filesystem::path& manifest_file, const SourceManifest& manifest);

// No manifest when the file cannot be opened or does not decode, or when a
// link stands at its name (what it leads to is none of the cache's own and
// is never read); an error when it opens but cannot be read.
vantrel_common::Result<std::optional<SourceManifest>, std::error_code> read_manifest(
    const std::filesystem::path& manifest_file);

}  // namespace vantrel_cache::diskcache
