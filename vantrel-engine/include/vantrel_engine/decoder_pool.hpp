#pragma once
// The engine's decoding state: one open video decoder per timeline clip (so two
// clips of one file decode independently), one keyframe index per media source
// for converting clip times to stream ticks, and the pixels of every still
// image in use. At most 64 decoders stay open; the least recently used goes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <vantrel_decoder/video/decoder.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_models/ids.hpp>

namespace vantrel_engine::decoder_pool {

using vantrel_decoder::video::HwAccel;
using vantrel_decoder::video::KeyframeIndex;
using vantrel_decoder::video::VideoDecoder;

class DecoderPool {
 public:
  static constexpr std::size_t kMaxDecoders = 64;
  static constexpr std::uint32_t kStillBox = 4096;

  // Software decoding: the editing engine's pool.
  DecoderPool() = default;
  // A pool whose decoders use the given hardware preference (the export thread's, Auto)
  // and, when `max_decode_threads` is not 0, at most that many decoding threads each.
  static DecoderPool with_hw_accel(HwAccel accel, unsigned max_decode_threads = 0);

  struct Lease {
    VideoDecoder& decoder;
    std::shared_ptr<const KeyframeIndex> index;
  };
  // The clip's decoder, opened on first use or when its media's path changed,
  // and the media's keyframe index.
  EngineResult<Lease> get_or_open(vantrel_models::ClipId clip, vantrel_models::MediaId media,
                                  const std::filesystem::path& path);
  // The media's keyframe index alone (the one get_or_open gives), built on
  // first use or when the path changed; opens no decoder.
  EngineResult<std::shared_ptr<const KeyframeIndex>> keyframe_index(vantrel_models::MediaId media,
                                                                    const std::filesystem::path& path);

  struct Still {
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // RGBA8, shared without copying
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  // The decoded picture of a still-image medium, at most 4096 x 4096.
  EngineResult<Still> get_still(vantrel_models::MediaId media, const std::filesystem::path& path);

  // Closes the decoders of every clip not in the set (all of them for an empty set).
  void retain(const std::unordered_set<vantrel_models::ClipId>& clips);
  // Forgets everything: decoders, indexes and stills (another project was opened).
  void clear();

  HwAccel hw_accel() const { return hw_accel_; }
  unsigned max_decode_threads() const { return max_decode_threads_; }
  std::size_t decoder_count() const { return decoders_.size(); }
  bool has_decoder(vantrel_models::ClipId clip) const { return decoders_.count(clip) != 0; }
  bool has_keyframe_index(vantrel_models::MediaId media) const { return keyframe_indexes_.count(media) != 0; }

 private:
  struct DecoderEntry {
    std::unique_ptr<VideoDecoder> decoder;
    std::filesystem::path path;
    std::shared_ptr<const KeyframeIndex> index;
    std::uint64_t last_used = 0;
  };
  struct IndexEntry {
    std::filesystem::path path;
    std::shared_ptr<const KeyframeIndex> index;
  };
  struct StillEntry {
    std::filesystem::path path;
    Still still;
  };

  std::unordered_map<vantrel_models::ClipId, DecoderEntry> decoders_;
  std::unordered_map<vantrel_models::MediaId, IndexEntry> keyframe_indexes_;
  std::unordered_map<vantrel_models::MediaId, StillEntry> stills_;
  std::uint64_t use_counter_ = 0;
  HwAccel hw_accel_ = HwAccel::Software;
  unsigned max_decode_threads_ = 0;  // 0: the decoder's own count
};

}  // namespace vantrel_engine::decoder_pool

namespace vantrel_engine {
using decoder_pool::DecoderPool;
}
