/*
 * Caches open video decoders per clip, and keyframe indexes and decoded stills per medium, reusing
 * an entry only while its stored path matches the one asked for. get_or_open stamps the decoder it
 * hands out from a rising counter, and both ways of evicting drop the lowest stamp first: by count
 * on each open or reuse, by estimated bytes in start_frame. start_frame belongs before the decoder
 * requests of a frame, since it spares what was stamped after its previous call.
 */
#include <vantrel_engine/decoder_pool.hpp>

#include <algorithm>
#include <limits>

#include <vantrel_decoder/video/thumbnail.hpp>

namespace vantrel_engine::decoder_pool {

namespace {
// The rule the decoder's own thread count follows: about five pictures per
// frame thread.
std::uint64_t held_by(const VideoDecoder& decoder) {
  // Three halves of a byte per pixel, as in 8-bit 4:2:0. A 1920x1080 picture is 3,110,400 bytes,
  // so four threads count as 62,208,000. Widening the first factor keeps the whole product in 64
  // bits.
  const std::uint64_t picture = std::uint64_t{decoder.coded_width()} * decoder.coded_height() * 3 / 2;
  return picture * 5 * static_cast<std::uint64_t>(std::max(decoder.thread_count(), 1));
}
}  // namespace

DecoderPool DecoderPool::with_hw_accel(HwAccel accel, unsigned max_decode_threads) {
  DecoderPool pool;
  pool.hw_accel_ = accel;
  pool.max_decode_threads_ = max_decode_threads;
  return pool;
}

EngineResult<std::shared_ptr<const KeyframeIndex>> DecoderPool::keyframe_index(vantrel_models::MediaId media,
                                                                               const std::filesystem::path& path) {
  // A relinked medium points at another file: its time base and keyframes are
  // that file's, so the index is looked up again rather than kept by id. The
  // pass over the file is shared with the decoders that open it.
  auto idx = keyframe_indexes_.find(media);
  if (idx == keyframe_indexes_.end() || idx->second.path != path) {
    auto built = vantrel_decoder::video::shared_keyframe_index(path.string());
    if (!built) return engine_error(EngineError(built.error()));
    // The colours stay unset until get_or_open opens a decoder for this medium. Replacing the
    // entry of a relinked medium also drops the old file's colours.
    IndexEntry entry{path, std::move(*built), std::nullopt};
    idx = keyframe_indexes_.insert_or_assign(media, std::move(entry)).first;
  }
  return idx->second.index;
}

EngineResult<DecoderPool::Lease> DecoderPool::get_or_open(vantrel_models::ClipId clip,
                                                          vantrel_models::MediaId media,
                                                          const std::filesystem::path& path) {
  auto index = keyframe_index(media, path);
  // A failed index ends the call before any decoder is opened or evicted.
  if (!index) return vantrel_common::Err{std::move(index).error()};

  auto found = decoders_.find(clip);
  // Decoders are keyed by clip, so two clips of one file each have their own and do not disturb
  // each other's position.
  if (found == decoders_.end() || found->second.path != path) {
    auto opened = VideoDecoder::open(path.string(), hw_accel_, max_decode_threads_);
    if (!opened) return engine_error(EngineError(opened.error()));
    // The entry exists because keyframe_index has just found or made it, so at() does not throw.
    keyframe_indexes_.at(media).colours = opened->colours();
    // Measured before the decoder is moved into its entry on the next line.
    const std::uint64_t bytes = held_by(*opened);
    DecoderEntry entry{std::make_unique<VideoDecoder>(std::move(*opened)), path, std::move(*index), 0, bytes};
    found = decoders_.insert_or_assign(clip, std::move(entry)).first;
  }
  // Stamped before the eviction below; a higher number means a more recent use.
  found->second.last_used = ++use_counter_;

  while (decoders_.size() > kMaxDecoders) {
    auto oldest = decoders_.end();
    for (auto it = decoders_.begin(); it != decoders_.end(); ++it) {
      // The clip being served is passed over, so the lookup after the loop finds it even when the
      // limit leaves room for nothing else.
      if (it->first == clip) continue;
      if (oldest == decoders_.end() || it->second.last_used < oldest->second.last_used) oldest = it;
    }
    if (oldest == decoders_.end()) break;
    decoders_.erase(oldest);
  }
  DecoderEntry& entry = decoders_.at(clip);
  return Lease{*entry.decoder, entry.index};
}

std::optional<vantrel_decoder::video::PictureColours> DecoderPool::colours(vantrel_models::MediaId media,
                                                                            const std::filesystem::path& path) const {
  const auto idx = keyframe_indexes_.find(media);
  // An empty result means either an unknown medium or path, or a file whose colours no decoder has
  // reported yet. Nothing is opened to find out.
  if (idx == keyframe_indexes_.end() || idx->second.path != path) return std::nullopt;
  return idx->second.colours;
}

EngineResult<DecoderPool::Still> DecoderPool::get_still(vantrel_models::MediaId media,
                                                        const std::filesystem::path& path) {
  if (auto it = stills_.find(media); it != stills_.end() && it->second.path == path) return it->second.still;
  auto image = vantrel_decoder::video::decode_image_rgba(path.string(), kStillBox, kStillBox);
  if (!image) return engine_error(EngineError(image.error()));
  // Copies of a still share one pixel buffer, which lives on after the cache entry is replaced or
  // erased.
  Still still{std::make_shared<const std::vector<std::uint8_t>>(std::move(image->pixels)), image->width,
              image->height};
  stills_.insert_or_assign(media, StillEntry{path, still});
  return still;
}

void DecoderPool::start_frame() {
  std::uint64_t held = held_bytes();
  while (held > byte_budget_) {
    auto oldest = decoders_.end();
    for (auto it = decoders_.begin(); it != decoders_.end(); ++it) {
      // With the mark at 7, decoders stamped 8 and 9 stay and one stamped 5 may go. If all were
      // used since the mark, the pool stays over budget.
      if (it->second.last_used > frame_started_) continue;  // the frame before used it
      if (oldest == decoders_.end() || it->second.last_used < oldest->second.last_used) oldest = it;
    }
    if (oldest == decoders_.end()) break;
    held -= oldest->second.bytes;
    decoders_.erase(oldest);
  }
  // Moved only after trimming: set earlier, it would equal the highest stamp and leave no decoder
  // spared.
  frame_started_ = use_counter_;
}

std::uint64_t DecoderPool::held_bytes() const {
  std::uint64_t sum = 0;
  for (const auto& [clip, entry] : decoders_) sum += entry.bytes;
  return sum;
}

std::size_t DecoderPool::decoder_threads() const {
  std::size_t sum = 0;
  for (const auto& [clip, entry] : decoders_) sum += static_cast<std::size_t>(std::max(entry.decoder->thread_count(), 1));
  return sum;
}

void DecoderPool::retain(const std::unordered_set<vantrel_models::ClipId>& clips) {
  if (clips.empty()) {
    decoders_.clear();
    return;
  }
  // Only decoders go; indexes and stills stay for clips that come back.
  std::erase_if(decoders_, [&](const auto& item) { return clips.count(item.first) == 0; });
}

void DecoderPool::forget_file(vantrel_models::MediaId media, const std::filesystem::path& path) {
  // Matched by path because decoder entries hold no media id, and several clips may have the file
  // open.
  std::erase_if(decoders_, [&](const auto& item) { return item.second.path == path; });
  keyframe_indexes_.erase(media);
  stills_.erase(media);
}

void DecoderPool::clear() {
  decoders_.clear();
  keyframe_indexes_.clear();
  stills_.clear();
}

}  // namespace vantrel_engine::decoder_pool
