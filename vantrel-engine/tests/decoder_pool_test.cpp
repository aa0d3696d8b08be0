/*
 * Checks how a decoder pool keeps and shares what it opens: decoders are looked up by clip id,
 * keyframe indexes and stills by media id. A lease from get_or_open gives both a decoder and an
 * index, and positions are turned into ticks by that index before the decoder is asked for a
 * frame. The same id with another path counts as relinked media, so what was held for the old path
 * must not be handed back. The tests also cover the limit on open decoders, the thread cap, failed
 * opens, and removal through retain and clear.
 */
#include <vantrel_engine/decoder_pool.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

#include <vantrel_engine/frame.hpp>

#include "test_support.hpp"

using namespace vantrel_engine;
using vantrel_models::ClipId;
using vantrel_models::MediaId;

using vantrel_engine::testing::media;

TEST(DecoderPoolTest, OneDecoderPerClipSharingTheMediaIndex) {
  DecoderPool pool;
  EXPECT_EQ(pool.hw_accel(), vantrel_decoder::video::HwAccel::Software);
  const MediaId m{1};
  auto a = pool.get_or_open(ClipId{1}, m, media("long_gop_bframes.mp4"));
  ASSERT_TRUE(a.ok()) << a.error().to_string();
  // Frame 40 at 30/1 per second, 4/3 s in. The result is checked only after two more get_or_open
  // calls, so the frame has to outlast them.
  auto first = a->decoder.frame_at(a->index->to_stream_ticks(40, 30, 1));
  auto b = pool.get_or_open(ClipId{2}, m, media("long_gop_bframes.mp4"));
  ASSERT_TRUE(b.ok());
  // Addresses are compared because a lease refers to the pool's decoder and does not hold its own:
  // below, two separate leases for clip 1 yield one address.
  EXPECT_NE(&a->decoder, &b->decoder);
  EXPECT_EQ(a->index, b->index);
  auto again = pool.get_or_open(ClipId{1}, m, media("long_gop_bframes.mp4"));
  EXPECT_EQ(&again->decoder, &a->decoder);  // kept across requests
  ASSERT_TRUE(first.ok() && first->has_value());
  // The frame packs for the cache and comes back the same.
  auto packed = frame::pack_yuv420p(**first);
  ASSERT_TRUE(packed.ok());
  auto back = frame::unpack_cached_yuv420p(*packed, (*first)->width, (*first)->height);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(frame::pack_yuv420p(*back).value(), *packed);
}

TEST(DecoderPoolTest, ClosesTheLeastRecentlyUsedBeyond64) {
  // One decoding thread each keeps 65 open decoders cheap.
  ::setenv("VANTREL_DECODE_THREADS", "1", 1);
  DecoderPool real;
  for (std::uint64_t c = 1; c <= 64; ++c) ASSERT_TRUE(real.get_or_open(ClipId{c}, MediaId{9}, media("vfr.mp4")).ok());
  // Asking for an open clip must refresh its place in the order. Without this call clip 1 would be
  // the oldest, and opening clip 65 would close it instead of clip 2.
  ASSERT_TRUE(real.get_or_open(ClipId{1}, MediaId{9}, media("vfr.mp4")).ok());  // clip 2 is now the oldest
  ASSERT_TRUE(real.get_or_open(ClipId{65}, MediaId{9}, media("vfr.mp4")).ok());
  EXPECT_EQ(real.decoder_count(), 64u);
  EXPECT_TRUE(real.has_decoder(ClipId{1}));
  EXPECT_FALSE(real.has_decoder(ClipId{2}));
  EXPECT_TRUE(real.has_decoder(ClipId{65}));
  ::unsetenv("VANTREL_DECODE_THREADS");
}

TEST(DecoderPoolTest, TheIndexAloneOpensNoDecoder) {
  DecoderPool pool;
  const MediaId m{5};
  auto index = pool.keyframe_index(m, media("long_gop_bframes.mp4"));
  ASSERT_TRUE(index.ok()) << index.error().to_string();
  EXPECT_TRUE(pool.has_keyframe_index(m));
  EXPECT_EQ(pool.decoder_count(), 0u);
  auto lease = pool.get_or_open(ClipId{1}, m, media("long_gop_bframes.mp4"));
  ASSERT_TRUE(lease.ok());
  // Equality of the handles shows that the lease took over the index built earlier and did not
  // scan the file again.
  EXPECT_EQ(lease->index, *index);
  // Relinked to another file, the index is that file's.
  auto other = pool.keyframe_index(m, media("start_offset.mts"));
  ASSERT_TRUE(other.ok());
  EXPECT_EQ((*other)->tb_den, 90000);
  // Media 6 has not been seen by this pool, so no earlier index can hide the failure.
  EXPECT_EQ(pool.keyframe_index(MediaId{6}, media("random_bytes.mp4")).error().to_string(), "failed to open media");
}

TEST(DecoderPoolTest, RelinkedMediaGetsAFreshDecoderAndIndex) {
  DecoderPool pool;
  const MediaId m{3};
  auto before = pool.get_or_open(ClipId{1}, m, media("h264_aac_720p.mp4"));
  ASSERT_TRUE(before.ok());
  // Kept apart from the lease, since the next call reopens the same clip.
  const auto old_index = before->index;
  auto after = pool.get_or_open(ClipId{1}, m, media("start_offset.mts"));
  ASSERT_TRUE(after.ok());
  EXPECT_NE(after->index, old_index);
  EXPECT_EQ(after->index->tb_den, 90000);  // the new file's time base
  // Ticks count in the time base of the index that made them, so the new decoder must be asked
  // through the new index.
  auto f = after->decoder.frame_at(after->index->to_stream_ticks(0, 25, 1));
  ASSERT_TRUE(f.ok() && f->has_value());
}

TEST(DecoderPoolTest, FailuresLeaveThePoolAsItWas) {
  DecoderPool pool;
  ASSERT_TRUE(pool.get_or_open(ClipId{1}, MediaId{1}, media("vfr.mp4")).ok());
  // Same clip and media ids as the open decoder, but a path that fails: the replacement must open
  // before the old decoder is given up.
  auto bad = pool.get_or_open(ClipId{1}, MediaId{1}, media("random_bytes.mp4"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().to_string(), "failed to open media");
  EXPECT_TRUE(bad.error().is<EngineError::Decode>());
  EXPECT_TRUE(pool.has_decoder(ClipId{1}));
  auto missing = pool.get_still(MediaId{2}, media("missing.png"));
  EXPECT_EQ(missing.error().to_string(), "failed to open media");
}

TEST(DecoderPoolTest, StillsAreDecodedOnceAndShared) {
  DecoderPool pool;
  auto a = pool.get_still(MediaId{5}, media("still.png"));
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->width, 640u);
  EXPECT_EQ(a->height, 360u);
  auto b = pool.get_still(MediaId{5}, media("still.png"));
  EXPECT_EQ(a->pixels, b->pixels);  // the same buffer, not a copy
  // Same media id, other path: the still held for the PNG must not answer for the JPEG.
  auto c = pool.get_still(MediaId{5}, media("still.jpg"));
  EXPECT_NE(c->pixels, a->pixels);
}

TEST(DecoderPoolTest, RetainClosesDecodersOfRemovedClips) {
  DecoderPool pool;
  for (std::uint64_t c = 1; c <= 3; ++c) ASSERT_TRUE(pool.get_or_open(ClipId{c}, MediaId{4}, media("vfr.mp4")).ok());
  ASSERT_TRUE(pool.get_still(MediaId{6}, media("still.png")).ok());
  pool.retain({ClipId{2}});
  EXPECT_EQ(pool.decoder_count(), 1u);
  EXPECT_TRUE(pool.has_decoder(ClipId{2}));
  // Clip 2 still uses media 4, so its index has to stay although clips 1 and 3 are gone.
  EXPECT_TRUE(pool.has_keyframe_index(MediaId{4}));
  pool.retain({});
  EXPECT_EQ(pool.decoder_count(), 0u);
  pool.clear();
  EXPECT_FALSE(pool.has_keyframe_index(MediaId{4}));
}

TEST(DecoderPoolTest, APoolWithAThreadCapOpensItsDecodersWithinIt) {
  ::setenv("VANTREL_DECODE_THREADS", "4", 1);
  // The environment asks for 4 threads and the cap is 2: the capped pool's decoder gets 2, the
  // other pool's gets 4.
  DecoderPool capped = DecoderPool::with_hw_accel(vantrel_decoder::video::HwAccel::Software, 2);
  DecoderPool usual;
  auto a = capped.get_or_open(ClipId{1}, MediaId{1}, media("long_gop_bframes.mp4"));
  auto b = usual.get_or_open(ClipId{1}, MediaId{1}, media("long_gop_bframes.mp4"));
  ::unsetenv("VANTREL_DECODE_THREADS");
  // Checked only after the variable is unset, because a failing ASSERT returns at once and would
  // leave it set for later tests in the process.
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(capped.max_decode_threads(), 2u);
  EXPECT_EQ(a->decoder.thread_count(), 2);
  EXPECT_EQ(b->decoder.thread_count(), 4);
}
