/*
 * Checks how decode threads are counted, which pixel format is taken from a decoder's offer, and
 * how opening a video behaves when a hardware backend is missing. The first two tests are plain
 * tables and need no media. The last two open a real clip, so their outcome depends on the
 * machine: automatic selection must end in working software decode, while a backend asked for by
 * name must report an error.
 */
#include "vantrel_decoder/video/hwaccel.hpp"

#include <gtest/gtest.h>

#include "test_media.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_decoder/video/decoder.hpp"

using namespace vantrel_decoder;
using namespace vantrel_decoder::video;

TEST(DecodeThreads, CountFromProcessorsEnvironmentAndMemory) {
  struct Case {
    std::uint32_t w, h;
    std::optional<unsigned> cpus;
    const char* env;
    int count;
  };
  // The 1080p memory cap of 17 shrinks with picture area: four times the pixels gives 4, sixteen
  // times gives 1. An unknown processor count gives 4. Text that is not a plain count, even with a
  // leading space, leaves the processors to decide, while "0" becomes one thread.
  const Case cases[] = {
      {1920, 1080, 16, nullptr, 16},  // memory cap 17: processors decide
      {1920, 1080, 32, nullptr, 16},  // processors capped at 16
      {3840, 2160, 16, nullptr, 4},
      {7680, 4320, 16, nullptr, 1},
      {0, 1080, 8, nullptr, 8},       // unknown size: no memory cap
      {1920, 1080, std::nullopt, nullptr, 4},
      {1920, 1080, 8, "0", 1},
      {1920, 1080, 8, "+6", 6},
      {7680, 4320, 8, "12", 12},      // the variable skips the memory cap
      {1920, 1080, 8, "-2", 8},
      {1920, 1080, 8, "six", 8},
      {1920, 1080, 8, " 6", 8},
      {1920, 1080, 8, "", 8},
      {1920, 1080, 8, "+", 8},
  };
  for (const auto& c : cases) {
    const ThreadSetting t = decode_thread_count(c.w, c.h, c.cpus, c.env);
    EXPECT_EQ(t.count, c.count) << c.w << "x" << c.h << " env=" << (c.env ? c.env : "(unset)");
    EXPECT_EQ(t.type, c.count > 1 ? FF_THREAD_FRAME : 0);
  }
}

TEST(HwAccel, PixelFormatPreference) {
  struct Case {
    std::vector<AVPixelFormat> offered;
    AVPixelFormat chosen;
  };
  const Case cases[] = {
      {{}, AV_PIX_FMT_NONE},
      {{AV_PIX_FMT_YUV420P}, AV_PIX_FMT_YUV420P},
      {{AV_PIX_FMT_VAAPI, AV_PIX_FMT_QSV, AV_PIX_FMT_YUV420P}, AV_PIX_FMT_QSV},
      {{AV_PIX_FMT_QSV, AV_PIX_FMT_CUDA}, AV_PIX_FMT_CUDA},
      {{AV_PIX_FMT_CUDA, AV_PIX_FMT_D3D11, AV_PIX_FMT_QSV}, AV_PIX_FMT_D3D11},
  };
  for (const auto& c : cases) {
    std::vector<AVPixelFormat> list = c.offered;
    // The list must end in AV_PIX_FMT_NONE, as FFmpeg passes it, or the search would run past the
    // vector. An empty offer is thus just the terminator.
    list.push_back(AV_PIX_FMT_NONE);
    EXPECT_EQ(prefer_hw_pixel_format(nullptr, list.data()), c.chosen);
  }
}

TEST(HwAccel, AutomaticSelectionFallsBackToSoftware) {
  // Must exist before open, because the probes log while the decoder is being opened.
  vantrel_common::log::Capture capture(vantrel_common::log::Filter::parse("debug").value());
  auto d = VideoDecoder::open(vantrel_test::media("h264_aac_720p.mp4"), HwAccel::Auto);
  ASSERT_TRUE(d.ok()) << d.error().to_string();
  if (d->hw_accel() != HwAccel::Software) GTEST_SKIP() << "this machine has a hardware decoder";
  for (const char* backend : {"d3d11va", "nvdec", "qsv"}) {
    EXPECT_TRUE(capture.contains(std::string("hwaccel probe failed backend=") + backend +
                                 " error=\"hardware acceleration unavailable: " + backend + "\""))
        << backend;
  }
  EXPECT_TRUE(capture.contains("vantrel_decoder::video::hwaccel: hwaccel unavailable, using software decode"));
  EXPECT_GE(d->thread_count(), 1);
  auto f = d->frame_at(0);
  EXPECT_TRUE(f.ok() && f->has_value());
}

TEST(HwAccel, ExplicitBackendThatIsMissingIsAnError) {
  for (auto [accel, name] : {std::pair{HwAccel::VideoToolbox, "videotoolbox"}, std::pair{HwAccel::Qsv, "qsv"},
                             std::pair{HwAccel::D3d11va, "d3d11va"}}) {
    auto d = VideoDecoder::open(vantrel_test::media("h264_aac_720p.mp4"), accel);
    // Either outcome passes, but a failure must name the requested backend.
    if (d.ok()) continue;  // present on this machine
    EXPECT_EQ(d.error(), DecodeError::hardware_unavailable(name));
    EXPECT_EQ(d.error().to_string(), std::string("hardware acceleration unavailable: ") + name);
  }
}
