#include "vantrel_decoder/video/colours.hpp"

#include <gtest/gtest.h>

using namespace vantrel_decoder;
using namespace vantrel_decoder::video;

// The tags decide; the size only where there are none; JPEG pictures are
// BT.601 full range; RGB comes in as BT.601 studio range.
TEST(PictureColoursDecision, TagsFirstThenWhatTheFileIs) {
  struct Case {
    const char* what;
    AVColorSpace space;
    AVColorPrimaries primaries;
    AVColorTransferCharacteristic transfer;
    AVColorRange range;
    AVPixelFormat format;
    AVCodecID codec;
    std::uint32_t w, h;
    PictureColours want;
  };
  constexpr auto U = AVCOL_SPC_UNSPECIFIED;
  constexpr auto UP = AVCOL_PRI_UNSPECIFIED;
  constexpr auto UT = AVCOL_TRC_UNSPECIFIED;
  constexpr auto UR = AVCOL_RANGE_UNSPECIFIED;
  const Case cases[] = {
      {"BT.709 at a web size", AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P,
       AV_CODEC_ID_H264, 640, 360, {ColourMatrix::Bt709, false, Transfer::Sdr, false}},
      {"BT.601 at HD", AVCOL_SPC_SMPTE170M, UP, UT, UR, AV_PIX_FMT_YUV420P, AV_CODEC_ID_H264, 1280, 720,
       {ColourMatrix::Bt601, false, Transfer::Sdr, false}},
      {"untagged SD", U, UP, UT, UR, AV_PIX_FMT_YUV420P, AV_CODEC_ID_H264, 853, 480,
       {ColourMatrix::Bt601, false, Transfer::Sdr, false}},
      {"untagged HD", U, UP, UT, UR, AV_PIX_FMT_YUV420P, AV_CODEC_ID_H264, 1280, 720,
       {ColourMatrix::Bt709, false, Transfer::Sdr, false}},
      {"only primaries", U, AVCOL_PRI_BT709, UT, UR, AV_PIX_FMT_YUV420P, AV_CODEC_ID_H264, 640, 360,
       {ColourMatrix::Bt709, false, Transfer::Sdr, false}},
      {"full range tag", AVCOL_SPC_BT709, UP, UT, AVCOL_RANGE_JPEG, AV_PIX_FMT_YUV420P, AV_CODEC_ID_H264, 1920, 1080,
       {ColourMatrix::Bt709, true, Transfer::Sdr, false}},
      {"webcam MJPEG at 720p", U, UP, UT, UR, AV_PIX_FMT_YUVJ422P, AV_CODEC_ID_MJPEG, 1280, 720,
       {ColourMatrix::Bt601, true, Transfer::Sdr, false}},
      {"MJPEG tagged studio range", U, UP, UT, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV422P, AV_CODEC_ID_MJPEG, 1280, 720,
       {ColourMatrix::Bt601, false, Transfer::Sdr, false}},
      {"HDR10", AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P10LE,
       AV_CODEC_ID_HEVC, 3840, 2160, {ColourMatrix::Bt2020, false, Transfer::Pq, true}},
      {"HLG", AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, UR, AV_PIX_FMT_YUV420P10LE,
       AV_CODEC_ID_H264, 1920, 1080, {ColourMatrix::Bt2020, false, Transfer::Hlg, true}},
      {"PQ without a matrix tag", U, UP, AVCOL_TRC_SMPTE2084, UR, AV_PIX_FMT_YUV420P10LE, AV_CODEC_ID_HEVC, 1920,
       1080, {ColourMatrix::Bt2020, false, Transfer::Pq, false}},
      {"RGB", AVCOL_SPC_RGB, UP, UT, UR, AV_PIX_FMT_GBRP, AV_CODEC_ID_PNG, 1920, 1080,
       {ColourMatrix::Bt601, false, Transfer::Sdr, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_colours(c.space, c.primaries, c.transfer, c.range, c.format, c.codec, c.w, c.h), c.want)
        << c.what;
  }
  EXPECT_FALSE(PictureColours{}.needs_mapping());
  EXPECT_TRUE((PictureColours{ColourMatrix::Bt2020, false, Transfer::Sdr, true}.needs_mapping()));
  EXPECT_TRUE((PictureColours{ColourMatrix::Bt709, false, Transfer::Hlg, false}.needs_mapping()));
}

// Mapped to SDR, a PQ picture is no longer read as if it were SDR: its
// reference white (100 cd/m², a signal of 0.508) comes out bright, not as the
// mid grey its signal is; black stays black; the picture is tagged BT.709.
TEST(PictureColoursDecision, PqPicturesAreToneMapped) {
  ffmpeg::FramePtr f = ffmpeg::make_frame();
  f->format = AV_PIX_FMT_YUV420P10LE;
  f->width = 4;
  f->height = 2;
  ASSERT_EQ(av_frame_get_buffer(f.get(), 32), 0);
  const int white = 64 + static_cast<int>(0.508 * 876 + 0.5);  // studio-range luma of the PQ signal 0.508
  for (int y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(f->data[0] + y * f->linesize[0]);
    row[0] = row[1] = 64;
    row[2] = row[3] = static_cast<std::uint16_t>(white);
  }
  for (int p = 1; p <= 2; ++p) {
    auto* row = reinterpret_cast<std::uint16_t*>(f->data[p]);
    row[0] = row[1] = 512;
  }
  const PictureColours pq{ColourMatrix::Bt2020, false, Transfer::Pq, true};
  auto sdr = map_to_sdr(f.get(), pq);
  ASSERT_TRUE(sdr) << sdr.error().to_string();
  const AVFrame* out = sdr->get();
  EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(out->colorspace, AVCOL_SPC_BT709);
  EXPECT_EQ(out->color_range, AVCOL_RANGE_MPEG);
  EXPECT_NEAR(out->data[0][0], 16, 1);
  // Hable up to a 1000 cd/m² peak puts 100 cd/m² at 0.312 of the light, a
  // signal of 0.616 for a 2.4-gamma display; read as SDR it would be 0.508.
  EXPECT_NEAR(out->data[0][2], 16 + 0.616 * 219, 2);
  EXPECT_NEAR(out->data[1][0], 128, 1);
  EXPECT_NEAR(out->data[2][1], 128, 1);
}
