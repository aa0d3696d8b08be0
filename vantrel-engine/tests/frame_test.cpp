/*
 * Checks how frames are packed and unpacked for the cache, split into layer planes and converted
 * to RGBA, and how pooled YUV frames are reused. Most frames come from a helper whose byte values
 * encode plane, row and column, so an expected list shows exactly which bytes were read. Refusals
 * are checked by their exact message, mostly on a valid frame with one property spoiled. The pool
 * test depends on its order: references are dropped one at a time, then the pool is destroyed
 * while frames are still held.
 */
#include <vantrel_engine/frame.hpp>

#include <gtest/gtest.h>

#include <iterator>
#include <thread>

using namespace vantrel_engine;
using namespace vantrel_engine::frame;
using vantrel_decoder::video::Plane;
using vantrel_decoder::video::PixelLayout;

namespace {

// A frame whose every visible byte tells where it is: plane*100 + row*10 + column.
VideoFrame numbered(PixelLayout layout, std::uint32_t w, std::uint32_t h, std::vector<std::uint64_t> strides) {
  VideoFrame f;
  f.format = layout;
  f.width = w;
  f.height = h;
  f.pts = 77;
  // The number of strides decides the number of planes: three for YUV420P, two for NV12, one for
  // RGBA. Planes after the first get half the rows.
  for (std::size_t p = 0; p < strides.size(); ++p) {
    const std::uint32_t rows = p == 0 ? h : h / 2;
    Plane plane{std::vector<std::uint8_t>(strides[p] * rows, 0xEE), strides[p]};
    for (std::uint32_t y = 0; y < rows; ++y) {
      // Padding is numbered too, so values are unique only within narrow rows: column 10 of row 0
      // holds 10, as does column 0 of row 1. The cast wraps above 255.
      for (std::uint64_t x = 0; x < strides[p]; ++x) plane.data[y * strides[p] + x] = static_cast<std::uint8_t>(p * 100 + y * 10 + x);
    }
    f.planes.push_back(std::move(plane));
  }
  return f;
}

}  // namespace

TEST(FramePacking, PackDropsPaddingAndUnpackRestores) {
  const VideoFrame f = numbered(PixelLayout::Yuv420p, 4, 2, {32, 16, 16});
  auto packed = pack_yuv420p(f);
  ASSERT_TRUE(packed.ok());
  // Only the visible 4 of 32 luma bytes and 2 of 16 chroma bytes in a row survive: 8 + 2 + 2 = 12
  // bytes, in the order Y, U, V.
  EXPECT_EQ(*packed, (std::vector<std::uint8_t>{0, 1, 2, 3, 10, 11, 12, 13, 100, 101, 200, 201}));
  auto back = unpack_cached_yuv420p(*packed, 4, 2);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->planes[0].data.size(), 8u);
  EXPECT_EQ(back->planes[1].data, (std::vector<std::uint8_t>{100, 101}));
  EXPECT_EQ(back->planes[2].data, (std::vector<std::uint8_t>{200, 201}));
  // The packed bytes carry no stride, so the rows come back tight: 2 rather than the source's 16.
  // The source's pts of 77 is lost the same way and reads as 0.
  EXPECT_EQ(back->planes[1].stride, 2u);
  EXPECT_EQ(back->pts, 0);
  EXPECT_FALSE(back->full_range);
  auto wrong = unpack_cached_yuv420p(std::vector<std::uint8_t>(13), 4, 2);
  EXPECT_EQ(wrong.error().to_string(), "preview: packed YUV is 13 bytes, expected 12");
}

TEST(FramePacking, Refusals) {
  EXPECT_EQ(pack_yuv420p(numbered(PixelLayout::Nv12, 4, 2, {4, 4})).error().to_string(),
            "preview: expected YUV420P for cache pack");
  // The strides are wide enough and the height is even, so the odd width of 1919 is what gets
  // refused.
  EXPECT_EQ(pack_yuv420p(numbered(PixelLayout::Yuv420p, 1919, 1080, {1920, 960, 960})).error().to_string(),
            "preview: invalid YUV420P dimensions");
  VideoFrame short_planes = numbered(PixelLayout::Yuv420p, 4, 2, {4, 2, 2});
  // All three planes are still there, but V holds 1 byte where its single row needs 2. A plane
  // that is too short gives the same message as an absent one.
  short_planes.planes[2].data.pop_back();
  EXPECT_EQ(pack_yuv420p(short_planes).error().to_string(), "preview: YUV420P frame missing planes");
}

TEST(FramePacking, LayerPlanes) {
  const VideoFrame yuv = numbered(PixelLayout::Yuv420p, 4, 2, {32, 16, 16});
  auto planes = video_frame_to_yuv_planes(yuv);
  ASSERT_TRUE(planes.ok());
  EXPECT_EQ(planes->y.size(), 64u);  // copied whole, padding included
  EXPECT_EQ(planes->y_stride, 32u);
  EXPECT_EQ(planes->u_stride, 16u);
  // Taking the planes of a frame no longer needed gives the same layer.
  VideoFrame taken = yuv;
  // Set on the copy alone, to show that the flag travels with the planes. The source frame stays
  // intact for the NV12 refusal further down.
  taken.full_range = true;
  auto moved = video_frame_to_yuv_planes(std::move(taken));
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->y, planes->y);
  EXPECT_EQ(moved->u, planes->u);
  EXPECT_EQ(moved->v, planes->v);
  EXPECT_EQ(std::tie(moved->y_stride, moved->u_stride, moved->v_stride, moved->width, moved->height),
            std::tie(planes->y_stride, planes->u_stride, planes->v_stride, planes->width, planes->height));
  EXPECT_TRUE(moved->full_range);

  const VideoFrame nv12 = numbered(PixelLayout::Nv12, 4, 2, {8, 8});
  auto split = split_nv12_chroma(nv12);
  ASSERT_TRUE(split.ok());
  // The chroma row starts 100, 101, 102, 103 with U and V alternating, so U takes the even columns
  // and V the odd ones. The 4 padding bytes are left out.
  EXPECT_EQ(split->first, (std::vector<std::uint8_t>{100, 102}));
  EXPECT_EQ(split->second, (std::vector<std::uint8_t>{101, 103}));
  auto nv_planes = video_frame_to_yuv_planes(nv12);
  ASSERT_TRUE(nv_planes.ok());
  // Splitting writes new, tight chroma rows of width / 2, while luma keeps its padded stride of 8.
  EXPECT_EQ(nv_planes->u_stride, 2u);
  EXPECT_EQ(nv_planes->y_stride, 8u);

  VideoFrame rgba = numbered(PixelLayout::Rgba, 2, 2, {8});
  rgba.planes[0].data.resize(16);
  EXPECT_EQ(video_frame_to_yuv_planes(rgba).error().to_string(), "preview: RGBA source must use legacy CPU path");
  auto cpu = video_frame_to_rgba(rgba);
  ASSERT_TRUE(cpu.ok());
  EXPECT_EQ(cpu->pixels.size(), 16u);

  VideoFrame cut = nv12;
  // One visible chroma row needs 4 bytes (two U, V pairs), so 3 end inside the row.
  cut.planes[1].data.resize(3);
  EXPECT_EQ(split_nv12_chroma(cut).error().to_string(), "preview: NV12 chroma row out of bounds");
  VideoFrame odd = nv12;
  odd.width = 3;
  EXPECT_EQ(split_nv12_chroma(odd).error().to_string(), "preview: invalid NV12 dimensions");
  VideoFrame no_chroma = nv12;
  no_chroma.planes.pop_back();
  EXPECT_EQ(split_nv12_chroma(no_chroma).error().to_string(), "preview: NV12 frame missing chroma plane");
  EXPECT_EQ(split_nv12_chroma(yuv).error().to_string(), "preview: expected NV12 frame");
  VideoFrame short_rgba = rgba;
  // The second row covers bytes 8 to 15, so a plane of 12 bytes ends halfway through it.
  short_rgba.planes[0].data.resize(12);
  EXPECT_EQ(video_frame_to_rgba(short_rgba).error().to_string(), "preview: RGBA plane row out of bounds");
}

TEST(FramePacking, YuvToRgbaBothRangesAndMatrices) {
  struct Case {
    bool full;
    std::uint8_t y, u, v;
    std::array<std::uint8_t, 4> rgba;
    // Cases that give no size use a 2x2 picture, whose chroma planes are one byte each.
    std::uint32_t w = 2, h = 2;
  };
  // In studio range luma 16 is black and 235 is white; in full range these are 0 and 255. Chroma
  // 128 adds no colour. For the full-range HD case, red is 100 + 1.5748 × (200 - 128) ≈ 213, and
  // blue stays at 100 because U is 128.
  const Case cases[] = {
      {false, 16, 128, 128, {0, 0, 0, 255}},
      {false, 235, 128, 128, {255, 255, 255, 255}},
      {true, 0, 128, 128, {0, 0, 0, 255}},
      {true, 255, 128, 128, {255, 255, 255, 255}},
      {false, 81, 90, 240, {255, 0, 0, 255}},  // studio-range red, BT.601
      // HD pictures are read with BT.709, as the compositor reads them.
      {false, 63, 102, 240, {255, 1, 0, 255}, 1280, 720},    // BT.709 red (BT.601 would give 234, 0, 2)
      {true, 100, 128, 200, {213, 66, 100, 255}, 1280, 720},  // BT.601 would give 201, 49, 100
      {false, 63, 102, 240, {234, 0, 2, 255}, 1278, 718},     // just below HD: BT.601
  };
  for (const auto& c : cases) {
    VideoFrame f;
    f.format = PixelLayout::Yuv420p;
    f.width = c.w;
    f.height = c.h;
    f.full_range = c.full;
    const std::size_t n = std::size_t(c.w) * c.h;
    f.planes = {{std::vector<std::uint8_t>(n, c.y), c.w},
                {std::vector<std::uint8_t>(n / 4, c.u), c.w / 2},
                {std::vector<std::uint8_t>(n / 4, c.v), c.w / 2}};
    auto out = video_frame_to_rgba(f);
    ASSERT_TRUE(out.ok());
    // The planes are uniform, so four pixels stand for the picture: all of a 2x2 one, or the start
    // of the top row of a larger one.
    for (int px = 0; px < 4; ++px) {
      // Luma names the failing case; the cast prints it as a number, since a uint8_t would be
      // streamed as a character.
      EXPECT_EQ(out->pixels[px * 4 + 0], c.rgba[0]) << int(c.y);
      EXPECT_EQ(out->pixels[px * 4 + 1], c.rgba[1]) << int(c.y);
      EXPECT_EQ(out->pixels[px * 4 + 2], c.rgba[2]) << int(c.y);
      EXPECT_EQ(out->pixels[px * 4 + 3], 255);
    }
  }
}

// A frame comes back only when its last holder lets go, comes back whole (the
// same planes, ready to be filled again), and one let go after the pool has
// gone is freed rather than lost or touched through the dead pool.
TEST(YuvFramePool, AFrameComesBackOnlyOnceNothingHoldsIt) {
  auto pool = std::make_unique<YuvFramePool>();
  auto first = pool->take();
  first->y.assign(64, 7);
  // Both addresses are noted before the frame is moved into share(). Comparing them later proves
  // that the same object returns with its buffer still allocated, not merely an equal frame.
  const std::uint8_t* planes = first->y.data();
  const YuvFramePool::YuvFrame* address = first.get();
  auto shared = pool->share(std::move(first));
  auto encoder_copy = shared;  // the encoder's reference, and the repeat's
  EXPECT_EQ(pool->free_count(), 0u);
  auto other = pool->take();  // nothing free yet: a new frame
  EXPECT_NE(other.get(), address);
  EXPECT_TRUE(other->y.empty());
  shared.reset();
  EXPECT_EQ(pool->free_count(), 0u);
  encoder_copy.reset();
  // An assertion that stops the test, because with an empty free list the next take() would give a
  // new frame and the address checks would mean nothing.
  ASSERT_EQ(pool->free_count(), 1u);
  auto again = pool->take();
  EXPECT_EQ(again.get(), address);
  EXPECT_EQ(again->y.data(), planes);
  EXPECT_EQ(pool->free_count(), 0u);

  // Frames let go on other threads, some after the pool is gone.
  std::vector<std::shared_ptr<const YuvFramePool::YuvFrame>> out;
  // The free list is empty here and the frames stay held in the vector, so these are eight
  // distinct frames.
  for (int i = 0; i < 8; ++i) out.push_back(pool->share(pool->take()));
  // The references are moved, not copied: a copy left in the first vector would keep the frames
  // alive and none would return. The erase below then removes only the emptied pointers.
  std::vector<std::shared_ptr<const YuvFramePool::YuvFrame>> half(std::make_move_iterator(out.begin()),
                                                                  std::make_move_iterator(out.begin() + 4));
  out.erase(out.begin(), out.begin() + 4);
  std::thread early([half = std::move(half)]() mutable { half.clear(); });
  early.join();
  // The join comes first, so the four releases have finished before the count is read.
  EXPECT_EQ(pool->free_count(), 4u);
  // Four frames are still held at this point, so their last references are dropped with no pool to
  // return to. Nothing is compared afterwards; the check is that the late thread runs to its end.
  pool.reset();
  std::thread late([rest = std::move(out)]() mutable { rest.clear(); });
  late.join();
}
