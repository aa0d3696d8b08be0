#pragma once
// The engine's decoding state: one open video decoder per timeline clip (so two
// clips of one file decode independently), one keyframe index per media source
// for converting clip times to stream ticks, and the pixels of every still
// image in use. At most 64 decoders stay open; the least recently used goes.
// Beyond the decoders the latest frame used, the pool keeps others only while
// what they hold stays within a budget: each decoding thread keeps pictures of
// its own, so a long timeline of clips visited one after another would
// otherwise hold hundreds of megabytes per clip it has passed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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
  // What the decoders the latest frame did not use may hold, as held_bytes
  // counts it: four 1080p decoders on sixteen threads.
  static constexpr std::uint64_t kByteBudget = 1ull << 30;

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

  // The colours the media's file gives its pictures, once a decoder of it has
  // been opened (the frame cache keeps the pictures, not these).
  std::optional<vantrel_decoder::video::PictureColours> colours(vantrel_models::MediaId media,
                                                                const std::filesystem::path& path) const;

  struct Still {
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // RGBA8, shared without copying
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  // The decoded picture of a still-image medium, at most 4096 x 4096.
  EngineResult<Still> get_still(vantrel_models::MediaId media, const std::filesystem::path& path);

  // Starts the decoders' work on a frame: the decoders the frame before used
  // stay open; of the others, the least recently used are closed while the
  // pool holds more than its budget. A frame's own decoders are never closed
  // for the budget, however many it needs.
  void start_frame();
  void set_byte_budget(std::uint64_t bytes) { byte_budget_ = bytes; }

  // Closes the decoders of every clip not in the set (all of them for an empty set).
  void retain(const std::unordered_set<vantrel_models::ClipId>& clips);
  // Forgets what was read of the media's file at `path`: its decoders, its
  // keyframe index and its still image (another file is there now).
  void forget_file(vantrel_models::MediaId media, const std::filesystem::path& path);
  // Forgets everything: decoders, indexes and stills (another project was opened).
  void clear();

  HwAccel hw_accel() const { return hw_accel_; }
  unsigned max_decode_threads() const { return max_decode_threads_; }
  std::size_t decoder_count() const { return decoders_.size(); }
  // The pictures the open decoders may hold: five per decoding thread.
  std::uint64_t held_bytes() const;
  std::size_t decoder_threads() const;
  bool has_decoder(vantrel_models::ClipId clip) const { return decoders_.count(clip) != 0; }
  bool has_keyframe_index(vantrel_models::MediaId media) const { return keyframe_indexes_.count(media) != 0; }

 private:
  struct DecoderEntry {
    std::unique_ptr<VideoDecoder> decoder;
    std::filesystem::path path;
    std::shared_ptr<const KeyframeIndex> index;
    std::uint64_t last_used = 0;
    std::uint64_t bytes = 0;  // what its pictures may take
  };
  struct IndexEntry {
    std::filesystem::path path;
    std::shared_ptr<const KeyframeIndex> index;
    std::optional<vantrel_decoder::video::PictureColours> colours;
  };
  struct StillEntry {
    std::filesystem::path path;
    Still still;
  };

  std::unordered_map<vantrel_models::ClipId, DecoderEntry> decoders_;
  std::unordered_map<vantrel_models::MediaId, IndexEntry> keyframe_indexes_;
  std::unordered_map<vantrel_models::MediaId, StillEntry> stills_;
  std::uint64_t use_counter_ = 0;
  std::uint64_t frame_started_ = 0;  // use_counter_ when the latest frame started
  std::uint64_t byte_budget_ = kByteBudget;
  HwAccel hw_accel_ = HwAccel::Software;
  unsigned max_decode_threads_ = 0;  // 0: the decoder's own count
};

}  // namespace vantrel_engine::decoder_pool

namespace vantrel_engine {
using decoder_pool::DecoderPool;
}
