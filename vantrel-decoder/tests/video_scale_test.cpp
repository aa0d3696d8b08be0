/*
 * Checks the steps that turn a decoded AVFrame into an owned VideoFrame: copying planes,
 * converting to 8-bit YUV420P, scaling, and rotating for display. Synthetic pictures with known
 * bytes stand in for decoder output, so sizes, strides, timestamps and exact error texts can be
 * compared. Scaling is tested both from a copied frame and straight from the picture, and the two
 * routes must agree on the visible pixels.
 */
#include "vantrel_decoder/video/scale.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace vantrel_decoder;
using namespace vantrel_decoder::video;

namespace {

// Format and size must be set before av_frame_get_buffer, which derives the plane layout from
// them. Each buffer is filled whole, row padding included, with its own value (100, 120, 140), so
// planes can be told apart. Only the fields set here differ from a fresh frame; tests that need a
// best-effort timestamp add it themselves.
ffmpeg::FramePtr picture(AVPixelFormat format, int w, int h, std::int64_t pts = 7) {
  ffmpeg::FramePtr f = ffmpeg::make_frame();
  f->format = format;
  f->width = w;
  f->height = h;
  EXPECT_EQ(av_frame_get_buffer(f.get(), 32), 0);
  for (int p = 0; p < 4 && f->buf[p]; ++p) std::memset(f->buf[p]->data, 100 + 20 * p, f->buf[p]->size);
  f->pts = pts;
  return f;
}

// Strides are in bytes and must cover the row: width for luma, half the width rounded up for
// chroma. Chroma rows round up too, so height 1081 gives 541. The format keeps its default, which
// scale_yuv420p has to accept as YUV420P.
VideoFrame yuv_frame(std::uint32_t w, std::uint32_t h, std::uint64_t stride_y, std::uint64_t stride_c) {
  VideoFrame f;
  f.width = w;
  f.height = h;
  f.pts = 3;
  f.planes = {{std::vector<std::uint8_t>(stride_y * h, 16), stride_y},
              {std::vector<std::uint8_t>(stride_c * ((h + 1) / 2), 128), stride_c},
              {std::vector<std::uint8_t>(stride_c * ((h + 1) / 2), 128), stride_c}};
  return f;
}

}  // namespace

TEST(VideoFrameFromAv, LayoutsRangeAndTimestamps) {
  struct Case {
    AVPixelFormat format;
    PixelLayout layout;
    std::size_t planes;
    bool full_range;
  };
  // YUVJ420P has the same plane layout as YUV420P and differs only in range, so it must map to the
  // same PixelLayout with full_range set.
  for (const Case& c : {Case{AV_PIX_FMT_YUV420P, PixelLayout::Yuv420p, 3, false},
                        Case{AV_PIX_FMT_YUVJ420P, PixelLayout::Yuv420p, 3, true},
                        Case{AV_PIX_FMT_NV12, PixelLayout::Nv12, 2, false},
                        Case{AV_PIX_FMT_RGBA, PixelLayout::Rgba, 1, false}}) {
    auto pic = picture(c.format, 64, 36);
    pic->best_effort_timestamp = 9;  // preferred over pts
    auto f = video_frame_from_av(pic.get());
    ASSERT_TRUE(f.ok()) << f.error().to_string();
    EXPECT_EQ(f->format, c.layout);
    EXPECT_EQ(f->planes.size(), c.planes);
    EXPECT_EQ(f->full_range, c.full_range);
    EXPECT_EQ(f->pts, 9);
    // The source stride is kept, so the data size counts row padding as well as visible pixels.
    EXPECT_EQ(f->planes[0].stride, std::uint64_t(pic->linesize[0]));
    EXPECT_EQ(f->planes[0].data.size(), f->planes[0].stride * 36);
    if (c.planes > 1) {
      // Both multi-plane layouts here halve the chroma height: 36 rows become 18.
      EXPECT_EQ(f->planes[1].data.size(), f->planes[1].stride * 18);
    }
  }
}

TEST(VideoFrameFromAv, Refusals) {
  auto yuv444 = picture(AV_PIX_FMT_YUV444P, 16, 16);
  EXPECT_EQ(video_frame_from_av(yuv444.get()).error().to_string(),
            "unsupported: pixel format YUV444P not supported after decode");
  auto none = picture(AV_PIX_FMT_YUV420P, 16, 16);
  // Changed after allocation, since av_frame_get_buffer needs a valid format to size the planes.
  // The zero height below is set late for the same reason.
  none->format = AV_PIX_FMT_NONE;
  EXPECT_EQ(video_frame_from_av(none.get()).error().to_string(),
            "unsupported: pixel format None not supported after decode");
  auto no_pts = picture(AV_PIX_FMT_YUV420P, 16, 16, AV_NOPTS_VALUE);
  EXPECT_EQ(video_frame_from_av(no_pts.get()).error().to_string(), "unsupported: decoded frame has no PTS");
  auto odd = picture(AV_PIX_FMT_YUV420P, 16, 1081);
  EXPECT_EQ(video_frame_from_av(odd.get()).error().to_string(), "unsupported: YUV420P requires even height");
  auto odd_nv12 = picture(AV_PIX_FMT_NV12, 16, 9);
  EXPECT_EQ(video_frame_from_av(odd_nv12.get()).error().to_string(), "unsupported: NV12 requires even height");
  auto flipped = picture(AV_PIX_FMT_YUV420P, 16, 16);
  // FFmpeg uses a negative linesize for pictures stored bottom-up. Such a stride cannot give a
  // plane size, so it is refused rather than converted to a huge unsigned number.
  flipped->linesize[0] = -flipped->linesize[0];
  EXPECT_EQ(video_frame_from_av(flipped.get()).error().to_string(), "unsupported: plane size overflow");
  auto zero = picture(AV_PIX_FMT_YUV420P, 16, 16);
  zero->height = 0;
  EXPECT_EQ(video_frame_from_av(zero.get()).error().to_string(), "unsupported: frame height is zero");
}

TEST(ConvertToYuv420p, TenBitBecomesEightBitWithSourcePts) {
  auto p010 = picture(AV_PIX_FMT_P010LE, 64, 32, 1234);
  // Differs from pts to show which one survives: the conversion path carries pts (1234), whereas
  // the direct copy tested above prefers the best-effort value.
  p010->best_effort_timestamp = 99;
  auto conv = convert_to_yuv420p(p010.get());
  ASSERT_TRUE(conv.ok());
  EXPECT_EQ((*conv)->format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ((*conv)->pts, 1234);
  auto frame = to_display_frame(p010.get(), DisplayGeometry{});
  ASSERT_TRUE(frame.ok());
  EXPECT_EQ(frame->format, PixelLayout::Yuv420p);
  EXPECT_EQ(frame->pts, 1234);
}

TEST(ScaleYuv420p, RulesAndResult) {
  VideoFrame f = yuv_frame(1921, 1081, 1984, 992);
  f.full_range = true;
  // Asking for the frame's own size must return it unchanged, so the even-size rule applies only
  // when scaling really happens.
  auto same = scale_yuv420p(f, 1921, 1081);  // own size, even when odd
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, f);
  EXPECT_EQ(scale_yuv420p(f, 1280, 719).error().to_string(),
            "unsupported: scale_yuv420p target must be non-zero and even");
  EXPECT_EQ(scale_yuv420p(f, 0, 720).error().to_string(),
            "unsupported: scale_yuv420p target must be non-zero and even");
  VideoFrame nv12 = f;
  // The three planes are still present, so only the format field can cause this refusal.
  nv12.format = PixelLayout::Nv12;
  EXPECT_EQ(scale_yuv420p(nv12, 1280, 720).error().to_string(),
            "unsupported: scale_yuv420p requires YUV420P input");
  VideoFrame two = f;
  two.planes.pop_back();
  EXPECT_EQ(scale_yuv420p(two, 1280, 720).error().to_string(), "unsupported: YUV420P frame missing planes");

  auto scaled = scale_yuv420p(f, 1280, 720);
  ASSERT_TRUE(scaled.ok()) << scaled.error().to_string();
  EXPECT_EQ(scaled->width, 1280u);
  EXPECT_EQ(scaled->height, 720u);
  EXPECT_EQ(scaled->pts, 3);
  EXPECT_TRUE(scaled->full_range);
  EXPECT_EQ(scaled->planes[0].data.size(), scaled->planes[0].stride * 720);
  EXPECT_EQ(scaled->planes[1].data.size(), scaled->planes[1].stride * 360);
  // The last visible pixel of the last row. Flat luma of 16 must stay 16 after scaling, so an edge
  // left unwritten or a wrong stride would show here.
  EXPECT_EQ(scaled->planes[0].data[scaled->planes[0].stride * 719 + 1279], 16);
}

TEST(ScaleYuv420p, OddWidthKeepsItsLastChromaColumn) {
  // Width 33: chroma is 17 columns wide. Its last column must take part in the
  // scaling rather than be left unset.
  VideoFrame f = yuv_frame(33, 4, 64, 32);
  for (int y = 0; y < 2; ++y) {
    // Only the last chroma column is bright. Height 4 gives two chroma rows, hence the two passes.
    for (int x = 0; x < 17; ++x) f.planes[1].data[y * 32 + x] = x == 16 ? 240 : 40;
  }
  auto s = scale_yuv420p(f, 32, 4);
  ASSERT_TRUE(s.ok());
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(s->planes[1].data[y * s->planes[1].stride + 0], 40);
    // Seventeen columns become sixteen, so by even spacing output column 15 covers source columns
    // from about 15.9 to 17, mostly the bright one. If that column were ignored, the result would
    // stay near 40.
    EXPECT_GT(s->planes[1].data[y * s->planes[1].stride + 15], 45);
  }
}

TEST(ScalePictureYuv420p, EqualsScalingACopyOfThePicture) {
  // Uneven content, both ranges, and one scaler through three sizes, one of
  // them needing padded strides (130 wide: 160 and 96).
  ffmpeg::SwsContextPtr scaler;
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
    auto pic = picture(format, 200, 100, 5);
    for (int p = 0; p < 4 && pic->buf[p]; ++p) {
      for (std::size_t i = 0; i < pic->buf[p]->size; ++i) {
        // Gives neighbouring bytes very different values (0, 221, 187, ...), so a shifted row or
        // column cannot go unnoticed as it would in a flat picture.
        pic->buf[p]->data[i] = static_cast<std::uint8_t>((i * 7919u) >> 3);
      }
    }
    auto copy = video_frame_from_av(pic.get());
    ASSERT_TRUE(copy.ok());
    for (const auto& [w, h] : {std::pair{130u, 66u}, std::pair{100u, 50u}, std::pair{320u, 160u}}) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h);
      auto expected = scale_yuv420p(*copy, w, h);
      auto got = scale_picture_yuv420p(pic.get(), w, h, scaler);
      ASSERT_TRUE(expected.ok() && got.ok());
      EXPECT_EQ(got->pts, 5);
      EXPECT_EQ(got->full_range, format == AV_PIX_FMT_YUVJ420P);
      for (std::size_t p = 0; p < 3; ++p) {
        // Only visible columns are compared, as padding bytes carry no picture. At 130x66 chroma
        // is 65 columns by 33 rows.
        const std::uint64_t cols = p == 0 ? w : w / 2, rows = p == 0 ? h : h / 2;
        // Equal strides and sizes are required first, because the row offset below is used to
        // index both frames.
        ASSERT_EQ(got->planes[p].stride, expected->planes[p].stride);
        ASSERT_EQ(got->planes[p].data.size(), expected->planes[p].data.size());
        for (std::uint64_t y = 0; y < rows; ++y) {
          const auto row = y * got->planes[p].stride;
          ASSERT_TRUE(std::equal(got->planes[p].data.begin() + row, got->planes[p].data.begin() + row + cols,
                                 expected->planes[p].data.begin() + row))
              << "plane " << p << " row " << y;
        }
      }
    }
  }
}

TEST(ScalePictureYuv420p, Refusals) {
  ffmpeg::SwsContextPtr scaler;
  auto nv12 = picture(AV_PIX_FMT_NV12, 64, 36);
  auto odd = picture(AV_PIX_FMT_YUV420P, 64, 35);
  auto ok = picture(AV_PIX_FMT_YUV420P, 64, 36);
  auto no_pts = picture(AV_PIX_FMT_YUV420P, 64, 36, AV_NOPTS_VALUE);
  auto no_chroma = picture(AV_PIX_FMT_YUV420P, 64, 36);
  // Only the data pointer is cleared. The frame's buffer reference still owns the memory and
  // releases it.
  no_chroma->data[2] = nullptr;
  struct Case {
    const AVFrame* pic;
    std::uint32_t w, h;
    const char* error;
  };
  // Each case breaks one rule and leaves the rest valid, so the message shows which check fired.
  // The pictures are borrowed from the frames above, which must outlive the loop.
  for (const Case& c : {Case{nv12.get(), 32, 18, "unsupported: scale_picture_yuv420p requires a YUV420P picture"},
                        Case{odd.get(), 32, 18,
                             "unsupported: scale_picture_yuv420p needs an even picture of at most 65536 pixels a side"},
                        Case{ok.get(), 31, 18, "unsupported: scale_yuv420p target must be non-zero and even"},
                        Case{ok.get(), 32, 0, "unsupported: scale_yuv420p target must be non-zero and even"},
                        Case{no_pts.get(), 32, 18, "unsupported: decoded frame has no PTS"},
                        Case{no_chroma.get(), 32, 18, "unsupported: decoded frame is missing planes"}}) {
    auto r = scale_picture_yuv420p(c.pic, c.w, c.h, scaler);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
}

TEST(DisplayGeometry, SizesAndRotation) {
  DisplayGeometry g;
  EXPECT_EQ(displayed_size(1920, 1080, g), (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
  g.rotation_cw = 90;
  EXPECT_EQ(displayed_size(1920, 1080, g), (std::pair<std::uint32_t, std::uint32_t>{1080, 1920}));
  // Pixel aspect widens the picture: 360 * 64 / 45 = 512, with the height unchanged.
  g = DisplayGeometry{0, {64, 45}};
  EXPECT_EQ(displayed_size(360, 288, g), (std::pair<std::uint32_t, std::uint32_t>{512, 288}));
  // The aspect applies to the stored width before the turn: 1440 * 4 / 3 = 1920, then the sides
  // swap to 1080x1920. Turning first would stretch the wrong side.
  g = DisplayGeometry{270, {4, 3}};
  EXPECT_EQ(displayed_size(1440, 1080, g), (std::pair<std::uint32_t, std::uint32_t>{1080, 1920}));

  // 2x2 RGBA: a b / c d.
  VideoFrame rgba;
  rgba.format = PixelLayout::Rgba;
  rgba.width = 2;
  rgba.height = 1;
  // Two pixels side by side, four bytes each, so one row is 8 bytes.
  rgba.planes = {{{1, 1, 1, 1, 2, 2, 2, 2}, 8}};
  const VideoFrame cw = rotate_frame(rgba, 90);
  EXPECT_EQ(cw.width, 1u);
  EXPECT_EQ(cw.height, 2u);
  // A clockwise quarter turn puts the left pixel on top, so the bytes keep their order while the
  // shape becomes 1x2.
  EXPECT_EQ(cw.planes[0].data, (std::vector<std::uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
  const VideoFrame half = rotate_frame(rgba, 180);
  EXPECT_EQ(half.planes[0].data, (std::vector<std::uint8_t>{2, 2, 2, 2, 1, 1, 1, 1}));
  const VideoFrame ccw = rotate_frame(rgba, 270);
  // Turned the other way, the right pixel ends up on top, which gives the same byte order as the
  // half turn.
  EXPECT_EQ(ccw.planes[0].data, (std::vector<std::uint8_t>{2, 2, 2, 2, 1, 1, 1, 1}));
}
