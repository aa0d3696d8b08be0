#pragma once
// Decoded frames in the forms the engine needs: the frame cache's byte layout
// (Y, then U, then V rows without padding; w x h x 3/2 bytes, no header), the
// YUV planes of a compositor layer, and RGBA for the CPU path.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <vantrel_compositor/compositor/request.hpp>
#include <vantrel_decoder/video/frame.hpp>
#include <vantrel_engine/error.hpp>

namespace vantrel_engine::frame {

using vantrel_decoder::video::VideoFrame;

struct RgbaPixels {
  std::vector<std::uint8_t> pixels;  // tightly packed R, G, B, A rows
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size video frames of a width x height source are kept at in the frame
// cache: at most 720 lines high, both sides even.
std::pair<std::uint32_t, std::uint32_t> cache_frame_size(std::uint32_t width, std::uint32_t height);

// The cache bytes of an even-sized Yuv420p frame.
EngineResult<std::vector<std::uint8_t>> pack_yuv420p(const VideoFrame& frame);

// A Yuv420p frame (pts 0, studio range) from cache bytes packed at width x height.
EngineResult<VideoFrame> unpack_cached_yuv420p(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                               std::uint32_t height);

// The content of a YUV layer; planes are copied whole so the strides stay valid.
EngineResult<vantrel_compositor::compositor::LayerContent::Yuv420p> video_frame_to_yuv_planes(const VideoFrame& frame);
// The same, taking the planes of a frame that is no longer needed instead of copying them.
EngineResult<vantrel_compositor::compositor::LayerContent::Yuv420p> video_frame_to_yuv_planes(VideoFrame&& frame);

// RGBA for the CPU path, from any layout.
EngineResult<RgbaPixels> video_frame_to_rgba(const VideoFrame& frame);

// The U and V planes of an Nv12 frame, each (w/2) x (h/2) bytes without padding.
EngineResult<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> split_nv12_chroma(
    const VideoFrame& frame);

// Integer conversion of a three-plane Yuv420p frame with the matrix the
// compositor reads a picture of its size with: BT.709 for HD, BT.601 below.
EngineResult<RgbaPixels> yuv420p_to_rgba(const VideoFrame& frame);

// Composited frames whose planes serve frame after frame: a 1080p frame is
// 3 MiB, and fresh pages for each cost the kernel clearing them. A frame comes
// back only once the last holder of its shared form has let go of it; the
// pool may go before the frames it handed out.
class YuvFramePool {
 public:
  using YuvFrame = vantrel_compositor::compositor::YuvFrame;

  // A frame to fill: one given back, its contents stale, or a new empty one.
  std::unique_ptr<YuvFrame> take();
  // The filled frame, shared; it returns to the pool when the last copy goes.
  std::shared_ptr<const YuvFrame> share(std::unique_ptr<YuvFrame> frame);
  // Frames given back and not yet taken again.
  std::size_t free_count() const;

 private:
  struct Free {
    std::mutex mutex;
    std::vector<std::unique_ptr<YuvFrame>> frames;
  };
  std::shared_ptr<Free> free_ = std::make_shared<Free>();
};

}  // namespace vantrel_engine::frame
