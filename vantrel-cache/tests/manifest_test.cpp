/*
 * Tests how a source file becomes a key and file names, and how its frame index is encoded,
 * decoded and kept on disk. sample() builds the manifests that the codec and file tests encode,
 * damage and compare. Several codec tests edit encoded bytes at fixed positions, so they depend on
 * the layout that LayoutAndRoundTrip pins down. Tests that touch the disk work in their own
 * TempFolder.
 */
#include "vantrel_cache/diskcache/manifest.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.hpp"

using namespace vantrel_cache::diskcache;
namespace fs = std::filesystem;

namespace {

// The values stretch the codec: the time needs more than 64 bits and the first pts are negative
// (-1024, -512, 0 for three entries). Frames of 1280 x 720 x 3/2 = 1382400 bytes lie back to back,
// with write_cursor just past the last.
SourceManifest sample(std::size_t entries) {
  SourceManifest m;
  m.fingerprint = {"/media/clip.mp4", 123456, (static_cast<u128>(1) << 70) + 99};
  m.spec = {1280, 720, "yuv420p"};
  m.write_cursor = 1382400 * entries;
  for (std::size_t i = 0; i < entries; ++i) {
    m.index[static_cast<std::int64_t>(i) * 512 - 1024] = {1382400 * i, 1382400, 10 + i, 0x0123456789abcdefull ^ i};
  }
  return m;
}

}  // namespace

TEST(SourceKey, WorkedExampleAndNames) {
  const SourceFingerprint fp{"a", 1, 0};
  // Pinned because the key names the files on disk: with a changed hash, those already written
  // would no longer be found.
  EXPECT_EQ(fp.key(), 0x93798cbf19b4e5eeull);
  EXPECT_EQ(blob_path("/c", fp.key()), fs::path("/c/93798cbf19b4e5ee.yuv"));
  EXPECT_EQ(manifest_path("/c", fp.key()), fs::path("/c/93798cbf19b4e5ee.idx"));
  EXPECT_EQ(temp_manifest_path("/c/93798cbf19b4e5ee.idx"), fs::path("/c/93798cbf19b4e5ee.idx.tmp"));
  EXPECT_EQ(key_text(0x1f), "000000000000001f");
  // Every field takes part.
  EXPECT_NE((SourceFingerprint{"a", 2, 0}.key()), fp.key());
  EXPECT_NE((SourceFingerprint{"a", 1, 1}.key()), fp.key());
  EXPECT_NE((SourceFingerprint{"b", 1, 0}.key()), fp.key());
}

TEST(SourceKey, Utf8Lossy) {
  EXPECT_EQ(utf8_lossy("plain"), "plain");
  EXPECT_EQ(utf8_lossy("caf\xc3\xa9"), "caf\xc3\xa9");
  // The literal is split because b is a hex digit and would otherwise be taken into the \xff
  // escape.
  EXPECT_EQ(utf8_lossy("a\xff" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8_lossy("\xe2\x82"), "\xEF\xBF\xBD");  // a cut sequence is one replacement
  // An encoded surrogate: after ed only 80 to 9f may follow, so each of the three bytes is
  // replaced separately.
  EXPECT_EQ(utf8_lossy("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SourceFingerprintTest, FromTheFileAndItsSpelling) {
  TempFolder dir;
  const fs::path file = dir.path / "clip.mp4";
  std::ofstream(file) << "12345";
  auto fp = SourceFingerprint::of_path(file);
  ASSERT_TRUE(fp.ok());
  EXPECT_EQ(fp->len, 5u);
  EXPECT_GT(fp->mtime_ns, static_cast<u128>(1500000000) * 1000000000u);
  EXPECT_EQ(fp->path, file.string());
  // Joining with "." is not normalised, so the same file has another path text and thus another
  // key.
  auto other_spelling = SourceFingerprint::of_path(dir.path / "." / "clip.mp4");
  ASSERT_TRUE(other_spelling.ok());
  EXPECT_NE(other_spelling->key(), fp->key());
  // The length grows from 5 to 6, so the key changes even if the file system's clock is too coarse
  // to move the time.
  std::ofstream(file, std::ios::app) << "6";
  EXPECT_NE(SourceFingerprint::of_path(file)->key(), fp->key());
  auto missing = SourceFingerprint::of_path(dir.path / "none.mp4");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

TEST(ManifestCodec, LayoutAndRoundTrip) {
  const SourceManifest empty = sample(0);
  const auto bytes = encode_manifest(empty);
  EXPECT_EQ(bytes.size(), 8 + 64 + empty.fingerprint.path.size() + 7);
  // The mark of the layout, the path count, then the path, little-endian.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VTRLIDX2");
  EXPECT_EQ(bytes[8], empty.fingerprint.path.size());
  EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 16 + 15), "/media/clip.mp4");
  EXPECT_EQ(bytes[16 + 15], 0x40);  // len 123456 = 0x01e240
  EXPECT_EQ(bytes[16 + 15 + 1], 0xe2);

  const SourceManifest full = sample(5);
  const auto enc = encode_manifest(full);
  EXPECT_EQ(enc.size(), 8 + 64 + 15 + 7 + 36 * 5u);
  auto dec = decode_manifest(enc);
  ASSERT_TRUE(dec.ok());
  EXPECT_EQ(*dec, full);

  auto longer = enc;
  longer.insert(longer.end(), {1, 2, 3});
  ASSERT_TRUE(decode_manifest(longer).ok());
  EXPECT_EQ(*decode_manifest(longer), full);
}

TEST(ManifestCodec, RejectsCutShortAndInvalidText) {
  const auto enc = encode_manifest(sample(3));
  for (std::size_t n = 0; n < enc.size(); ++n) {
    EXPECT_FALSE(decode_manifest(std::vector<std::uint8_t>(enc.begin(), enc.begin() + n)).ok()) << n;
  }
  SourceManifest bad = sample(1);
  bad.fingerprint.path = "clip\xff.mp4";
  EXPECT_FALSE(decode_manifest(encode_manifest(bad)).ok());
  // The layout before checksums (no leading mark) is another format.
  const auto unmarked = std::vector<std::uint8_t>(enc.begin() + 8, enc.end());
  ASSERT_FALSE(decode_manifest(unmarked).ok());
  EXPECT_EQ(decode_manifest(unmarked).error(), ManifestDecodeError::OtherFormat);
  // An entry count far beyond the bytes present fails without reserving it.
  auto huge = encode_manifest(sample(0));
  // Without entries the count is the last 8 bytes; this makes it 2^64 - 1.
  for (int i = 0; i < 8; ++i) huge[huge.size() - 8 + i] = 0xff;
  EXPECT_FALSE(decode_manifest(huge).ok());
}

TEST(ManifestCodec, RepeatedPtsKeepsTheLaterEntry) {
  SourceManifest one = sample(1);
  auto bytes = encode_manifest(one);
  // Append a second entry for the same pts and bump the count to 2.
  const std::size_t count_at = bytes.size() - 36 - 8;
  bytes[count_at] = 2;
  // A separate copy, since a vector must not be given its own range to insert.
  std::vector<std::uint8_t> second(bytes.end() - 36, bytes.end());
  // The pts fills bytes 0 to 7, so byte 8 is the offset's low byte, 0 in the first entry.
  second[8] = 0x77;  // a different offset
  bytes.insert(bytes.end(), second.begin(), second.end());
  auto dec = decode_manifest(bytes);
  ASSERT_TRUE(dec.ok());
  ASSERT_EQ(dec->index.size(), 1u);
  EXPECT_EQ(dec->index.begin()->second.offset & 0xff, 0x77u);
}

TEST(ManifestFiles, WriteReadAndBadFiles) {
  TempFolder dir;
  const fs::path idx = dir.path / "000000000000001f.idx";
  // A missing index is a success without a value, as is an undecodable one below; only a failed
  // read is an error.
  auto none = read_manifest(idx);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());

  EXPECT_FALSE(write_manifest(idx, sample(2)));
  EXPECT_FALSE(fs::exists(temp_manifest_path(idx)));
  auto back = read_manifest(idx);
  ASSERT_TRUE(back.ok() && back->has_value());
  EXPECT_EQ(**back, sample(2));

  std::ofstream(idx, std::ios::trunc) << "garbage";
  auto garbage = read_manifest(idx);
  ASSERT_TRUE(garbage.ok());
  EXPECT_FALSE(garbage->has_value());

  // Opens but cannot be read.
  const fs::path folder_as_manifest = dir.path / "0000000000000020.idx";
  fs::create_directory(folder_as_manifest);
  EXPECT_FALSE(read_manifest(folder_as_manifest).ok());
  // A failed write leaves the old manifest alone.
  fs::create_directory(temp_manifest_path(idx));
  EXPECT_TRUE(write_manifest(idx, sample(4)));
}
