/*
 * Turns one source's frame index into a byte sequence and back, and derives the names of the files
 * kept for that source. A source's path, size and modification time form a fingerprint, whose hash
 * becomes the hexadecimal stem shared by its blob and manifest files. Writing runs through
 * encode_manifest and a temporary path to the final file; reading runs the other way and checks
 * lengths and text as it goes. The encoder and decoder must list the same fields in the same order
 * and widths, because the format carries no field tags. No state is shared between calls.
 */
#include "vantrel_cache/diskcache/manifest.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <xxhash.h>
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include "vantrel_common/files.hpp"

namespace vantrel_cache::diskcache {

using vantrel_common::Err;
using vantrel_common::Result;

namespace {

constexpr std::string_view kMagic = "VTRLIDX2";
// One encoded entry: pts 8, offset 8, length 4, stamp 8 and checksum 8 bytes, 36 in total.
constexpr std::size_t kEntryBytes = 36;

// b must lie between 1 and 63, since a shift by the full 64 bits is undefined.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
  v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
  v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
  v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

// Writes the lowest byte first whatever the host's byte order: 0x0102 in two bytes becomes 02 01.
// The byte count must not exceed the width of T, or the shift would be undefined.
template <class T>
void put_le(std::vector<std::uint8_t>& out, T value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(std::vector<std::uint8_t>& out, const std::string& s) {
  put_le(out, static_cast<std::uint64_t>(s.size()), 8);
  out.insert(out.end(), s.begin(), s.end());
}

// The lossy conversion leaves only valid text unchanged, so equality proves validity. A genuine
// U+FFFD in the input is copied as it is and passes.
bool valid_utf8(std::string_view s) { return utf8_lossy(s) == s; }

// Bounds-checked cursor over a buffer it only refers to, so the buffer must outlive it. The
// position never passes the end, which keeps the unsigned subtractions of size and position from
// wrapping.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& b) : b_(b) {}
  template <class T>
  bool le(T& v, int bytes) {
    // On a short buffer neither the value nor the position changes.
    if (b_.size() - pos_ < static_cast<std::size_t>(bytes)) return false;
    T r = 0;
    for (int i = 0; i < bytes; ++i) r |= static_cast<T>(b_[pos_ + i]) << (8 * i);
    pos_ += bytes;
    v = r;
    return true;
  }
  // Compares with the start of the buffer, not the current position, and then sets the position,
  // so it belongs before the other reads.
  bool starts_with(std::string_view mark) {
    if (b_.size() < mark.size() || !std::equal(mark.begin(), mark.end(), b_.begin())) return false;
    pos_ = mark.size();
    return true;
  }
  bool text(std::string& s) {
    std::uint64_t n;
    if (!le(n, 8)) return false;
    // The length comes from the file and may be huge. Comparing it with what remains avoids the
    // overflow that adding it to the position could cause.
    if (b_.size() - pos_ < n) return false;
    s.assign(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  const std::vector<std::uint8_t>& b_;
  std::size_t pos_ = 0;
};

}  // namespace

// Both branches compute the same unseeded 64-bit XXH3, so values from different builds can be
// compared.
std::uint64_t frame_checksum(const std::uint8_t* data, std::size_t len) {
#if defined(__x86_64__)
  // The widest vector unit the processor has, picked when first called: a
  // few times faster than the baseline build, with the same result.
  return XXH3_64bits_dispatch(data, len);
#else
  return XXH3_64bits(data, len);
#endif
}

// SipHash with one round per 8-byte word and three closing rounds. Words are assembled byte by
// byte, so the result depends on neither alignment nor host byte order.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, const std::uint8_t* data, std::size_t len) {
  std::uint64_t v0 = 0x736f6d6570736575ull ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dull ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ull ^ k0;
  std::uint64_t v3 = 0x7465646279746573ull ^ k1;
  const std::size_t whole = len - len % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    for (int j = 0; j < 8; ++j) m |= static_cast<std::uint64_t>(data[i + j]) << (8 * j);
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  // The last word holds the low byte of the length on top and the 0 to 7 leftover bytes below. For
  // 11 bytes, whole is 8, and bytes 8 to 10 sit under the value 11.
  std::uint64_t b = static_cast<std::uint64_t>(len & 0xff) << 56;
  for (std::size_t j = 0; j < len % 8; ++j) b |= static_cast<std::uint64_t>(data[whole + j]) << (8 * j);
  v3 ^= b;
  sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

// Valid text comes back unchanged. The result can be longer than the input, as one bad byte
// becomes three.
std::string utf8_lossy(std::string_view text) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::string out;
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t len = 0;
    // The narrowed ranges below shut out overlong forms (after E0 and F0), surrogates (after ED)
    // and values above U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) { len = 3; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) len = 3;
    else if (c == 0xED) { len = 3; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) len = 3;
    else if (c == 0xF0) { len = 4; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) { len = 4; hi = 0x8F; }
    // Still zero for a byte that cannot begin a sequence: 80 to C1 and F5 to FF.
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // The longest valid prefix of the sequence is replaced by one U+FFFD.
    std::size_t k = 1;
    // For E2 82 41, k stops at 2: one replacement stands for E2 82, and 41 is then read afresh as
    // the letter A.
    while (k < len && i + k < n) {
      const unsigned char b = s[i + k];
      const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
      ++k;
    }
    if (k == len) {
      out.append(reinterpret_cast<const char*>(s + i), len);
    } else {
      out += kReplacement;
    }
    i += k;
  }
  return out;
}

Result<SourceFingerprint, std::error_code> SourceFingerprint::of_path(const std::filesystem::path& path) {
  std::error_code ec;
  const auto info = vantrel_common::files::status(path, ec);
  if (!info) return Err{ec};
  SourceFingerprint fp;
  fp.path = utf8_lossy(path.native());
  fp.len = info->size;
  // A time before 1970 is not converted, and mtime_ns keeps its initial value. Otherwise 2 s and 5
  // ns give 2000000005, multiplied in 128 bits.
  if (info->mtime_sec >= 0) {
    fp.mtime_ns = static_cast<u128>(info->mtime_sec) * 1000000000u + static_cast<u128>(info->mtime_nsec);
  }
  return fp;
}

std::uint64_t SourceFingerprint::key() const {
  std::vector<std::uint8_t> msg(path.begin(), path.end());
  // FF never occurs in UTF-8, so it marks where the path ends and the fixed-width numbers begin.
  // Any change to this message changes the file names derived from the key.
  msg.push_back(0xFF);
  put_le(msg, len, 8);
  put_le(msg, mtime_ns, 16);
  return siphash13(0, 0, msg.data(), msg.size());
}

std::string key_text(std::uint64_t key) {
  // Sixteen digits, padded with zeros, and the terminator: key 0x2a gives 000000000000002a.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(key));
  return buf;
}

std::filesystem::path blob_path(const std::filesystem::path& folder, std::uint64_t key) {
  return folder / (key_text(key) + ".yuv");
}

std::filesystem::path manifest_path(const std::filesystem::path& folder, std::uint64_t key) {
  return folder / (key_text(key) + ".idx");
}

std::filesystem::path temp_manifest_path(const std::filesystem::path& manifest) {
  std::filesystem::path p = manifest;
  // Only the last extension is replaced, so name.idx becomes name.idx.tmp in the same folder.
  p.replace_extension("idx.tmp");
  return p;
}

std::vector<std::uint8_t> encode_manifest(const SourceManifest& m) {
  const std::size_t size =
      kMagic.size() + 64 + m.fingerprint.path.size() + m.spec.pixel_format.size() + kEntryBytes * m.index.size();
  std::vector<std::uint8_t> out;
  out.reserve(size);
  for (const char c : kMagic) out.push_back(static_cast<std::uint8_t>(c));
  put_text(out, m.fingerprint.path);
  put_le(out, m.fingerprint.len, 8);
  put_le(out, m.fingerprint.mtime_ns, 16);
  put_le(out, m.spec.width, 4);
  put_le(out, m.spec.height, 4);
  put_text(out, m.spec.pixel_format);
  put_le(out, m.write_cursor, 8);
  put_le(out, static_cast<std::uint64_t>(m.index.size()), 8);
  for (const auto& [pts, e] : m.index) {
    // A negative pts keeps its bit pattern, and the decoder casts it back.
    put_le(out, static_cast<std::uint64_t>(pts), 8);
    put_le(out, e.offset, 8);
    put_le(out, e.length, 4);
    put_le(out, e.stamp, 8);
    put_le(out, e.checksum, 8);
  }
  return out;
}

Result<SourceManifest, ManifestDecodeError> decode_manifest(const std::vector<std::uint8_t>& bytes) {
  Reader r(bytes);
  SourceManifest m;
  constexpr auto end = ManifestDecodeError::UnexpectedEnd;
  // Checked first, so a file of another layout is reported as such and not as cut short.
  if (!r.starts_with(kMagic)) return Err{ManifestDecodeError::OtherFormat};
  if (!r.text(m.fingerprint.path)) return Err{end};
  if (!valid_utf8(m.fingerprint.path)) return Err{ManifestDecodeError::InvalidUtf8};
  if (!r.le(m.fingerprint.len, 8) || !r.le(m.fingerprint.mtime_ns, 16)) return Err{end};
  if (!r.le(m.spec.width, 4) || !r.le(m.spec.height, 4)) return Err{end};
  if (!r.text(m.spec.pixel_format)) return Err{end};
  if (!valid_utf8(m.spec.pixel_format)) return Err{ManifestDecodeError::InvalidUtf8};
  std::uint64_t count = 0;
  if (!r.le(m.write_cursor, 8) || !r.le(count, 8)) return Err{end};
  // The count is unproven until the entries are read, so a damaged one cannot demand a huge
  // allocation here. Larger indexes grow as they load.
  m.index.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 32768)));
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t pts;
    CacheEntry e;
    if (!r.le(pts, 8) || !r.le(e.offset, 8) || !r.le(e.length, 4) || !r.le(e.stamp, 8) || !r.le(e.checksum, 8)) {
      return Err{end};
    }
    m.index[static_cast<std::int64_t>(pts)] = e;  // a repeated pts keeps the later entry
  }
  return m;
}

std::error_code write_manifest(const std::filesystem::path& manifest_file, const SourceManifest& manifest) {
  const std::vector<std::uint8_t> bytes = encode_manifest(manifest);
  const std::filesystem::path tmp = temp_manifest_path(manifest_file);
  return vantrel_common::files::replace_with(
      manifest_file, tmp, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
      /*durable=*/false);
}

// An empty optional means there is no usable manifest, which includes one that fails to decode; an
// error code is kept for a folder in its place or a failed read.
Result<std::optional<SourceManifest>, std::error_code> read_manifest(const std::filesystem::path& manifest_file) {
  namespace files = vantrel_common::files;
  std::error_code ec;
  // A link put at the index's name (a sync tool, a cache moved by hand) may
  // lead to any file of the user's, of any size: it is not read, and the
  // source's frames start afresh in files of the cache's own.
  if (const auto named = files::link_status(manifest_file, ec); named && named->kind == files::Kind::Link) {
    return std::optional<SourceManifest>();
  }
  files::File file = files::File::open_regular(manifest_file, ec);
  // A folder in its place is an error; a file that cannot be opened, or is a
  // pipe or a device, is no manifest.
  if (ec == std::errc::is_a_directory) return Err{ec};
  if (ec) return std::optional<SourceManifest>();
  std::string text;
  if ((ec = file.read_to_end(text))) return Err{ec};
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  auto decoded = decode_manifest(bytes);
  if (!decoded) return std::optional<SourceManifest>();
  return std::optional<SourceManifest>(std::move(*decoded));
}

}  // namespace vantrel_cache::diskcache
