/*
 * Checks the encoder list and the exporter end to end: the write tests push small pictures of flat
 * colour, finish the file in a temporary directory and decode it again with FFmpeg. probe gives
 * stream tags and an overall luma mean, while pictures_of gives values picture by picture. Since
 * the pictures are flat, a mean stands for the whole picture, and tolerances of 2 or 3 leave room
 * for lossy coding. A file is read back only after Exporter::finish has succeeded, which consumes
 * the exporter. The tests need an FFmpeg with libx264.
 */
#include "vantrel_encoder/export.hpp"
#include "vantrel_encoder/h264.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using vantrel_encoder::EncoderSettings;
using vantrel_encoder::ExportError;
using vantrel_encoder::Exporter;

namespace {

// Owns a unique directory and deletes it with its contents. Tests declare it before the exporter,
// so the exporter is destroyed first and the directory goes last, even when an ASSERT leaves the
// test early.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vantrel-encoder-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why it gets a mutable string and not the path
    // itself.
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Gives even sides, as open demands, and leaves audio_sample_rate unset, which means a file
// without sound. Tests that want a sound track set the rate themselves.
EncoderSettings small(std::uint32_t w = 64, std::uint32_t h = 36) {
  EncoderSettings s;
  s.width = w;
  s.height = h;
  s.fps_num = 30;
  s.fps_den = 1;
  s.prefer_hardware = true;  // none opens here: libx264 must be chosen
  return s;
}

struct Picture {
  std::uint32_t w, h;
  std::vector<std::uint8_t> y, u, v;
};
// Chroma sides round down as in check_yuv_planes: 64x36 gives 32 * 18 = 576 bytes for each chroma
// plane, and 63x35 gives 31 * 17 = 527.
Picture solid(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  return {w, h, std::vector<std::uint8_t>(w * h, y), std::vector<std::uint8_t>((w / 2) * (h / 2), u),
          std::vector<std::uint8_t>((w / 2) * (h / 2), v)};
}

// What FFmpeg reads back from a written file.
struct Probe {
  // Counts pictures that came out of the decoder, not packets in the file, so a packet that cannot
  // be decoded shows up as a missing frame.
  int video_frames = 0;
  int width = 0, height = 0;
  AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic trc = AVCOL_TRC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  bool has_audio = false;
  int audio_rate = 0;
  int audio_channels = 0;
  // The mean over the pictures of each one's mean luma; it stays 0 when nothing was decoded.
  double mean_luma = 0;
};

Probe probe(const fs::path& path) {
  Probe p;
  AVFormatContext* fmt = nullptr;
  // A file that cannot be opened yields the default Probe, so the caller's checks fail on zero
  // frames and sizes instead of crashing.
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return p;
  avformat_find_stream_info(fmt, nullptr);
  int vidx = -1;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    auto* par = fmt->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      vidx = static_cast<int>(i);
      p.width = par->width;
      p.height = par->height;
      p.colorspace = par->color_space;
      p.primaries = par->color_primaries;
      p.trc = par->color_trc;
      p.range = par->color_range;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      p.has_audio = true;
      p.audio_rate = par->sample_rate;
      p.audio_channels = par->ch_layout.nb_channels;
    }
  }
  if (vidx >= 0) {
    const AVCodec* dec = avcodec_find_decoder(fmt->streams[vidx]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(ctx, fmt->streams[vidx]->codecpar);
    avcodec_open2(ctx, dec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double luma_sum = 0;
    // Empties the decoder after each packet. One packet may yield no picture or several, so it
    // loops until the decoder has nothing ready.
    auto take = [&] {
      while (avcodec_receive_frame(ctx, frame) == 0) {
        ++p.video_frames;
        double s = 0;
        for (int y = 0; y < frame->height; ++y)
          for (int x = 0; x < frame->width; ++x) s += frame->data[0][y * frame->linesize[0] + x];
        luma_sum += s / (frame->width * frame->height);
      }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == vidx) {
        avcodec_send_packet(ctx, pkt);
        take();
      }
      // Runs for audio packets too, since av_read_frame hands over a reference for whichever
      // stream it read.
      av_packet_unref(pkt);
    }
    // A null packet starts draining: the decoder may hold pictures back for reordering, and
    // without this the last ones would be missing from the count.
    avcodec_send_packet(ctx, nullptr);
    take();
    if (p.video_frames) p.mean_luma = luma_sum / p.video_frames;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
  }
  avformat_close_input(&fmt);
  return p;
}

}  // namespace

// The cases cover an odd width, a zero width, an odd height, a zero rate and a negative
// denominator. They share one path, so the file check after each case also shows that no earlier
// one left a file behind.
TEST(ExporterOpen, RefusesBadSettingsBeforeCreatingAFile) {
  struct Case {
    std::uint32_t w, h;
    int num, den;
    const char* text;
  } cases[] = {
      {1921, 1080, 30, 1, "unsupported: export dimensions must be non-zero and even"},
      {0, 1080, 30, 1, "unsupported: export dimensions must be non-zero and even"},
      {64, 37, 30, 1, "unsupported: export dimensions must be non-zero and even"},
      {64, 36, 0, 1, "unsupported: export frame rate must be positive"},
      {64, 36, 30, -1, "unsupported: export frame rate must be positive"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    auto s = small(c.w, c.h);
    s.fps_num = c.num;
    s.fps_den = c.den;
    auto r = Exporter::open(dir / "out.mp4", s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ExportError::Kind::Unsupported);
    EXPECT_EQ(r.error().text(), c.text);
    EXPECT_FALSE(fs::exists(dir / "out.mp4"));
  }
}

// No muxer matches the extension, and the failure must come before anything is written to disk.
TEST(ExporterOpen, UnknownContainerFailsToOpenAndCreatesNoFile) {
  TempDir dir;
  auto r = Exporter::open(dir / "out.notacontainer", small());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "failed to open media");
  EXPECT_FALSE(fs::exists(dir / "out.notacontainer"));
}

// A rate of zero is not the same as an unset rate: unset means no audio track, while zero asks for
// a track that cannot exist.
TEST(ExporterOpen, ZeroAudioRateIsRefused) {
  TempDir dir;
  auto s = small();
  s.audio_sample_rate = 0;
  auto r = Exporter::open(dir / "out.mp4", s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "unsupported: zero audio sample rate");
}

// The muxer text stays the same whatever the code, which remains available through averror(). A
// decode error works the other way and shows its message as given.
TEST(ErrorText, FfmpegCodeIsKeptButNotShown) {
  EXPECT_EQ(ExportError::muxer(AVERROR(EIO)).text(), "muxer I/O failed");
  EXPECT_EQ(ExportError::muxer(AVERROR(EIO)).averror(), AVERROR(EIO));
  EXPECT_EQ(ExportError::encode(-1).text(), "encode failed");
  EXPECT_EQ(ExportError::decode("no video stream in x.mp4").text(), "no video stream in x.mp4");
}

TEST(H264Candidates, SoftwareFirstWithoutHardwareAndEachEncoderOnce) {
  const auto without = vantrel_encoder::h264::list_h264_encoders(false);
  ASSERT_FALSE(without.empty());
  // Relies on libx264 being the first software name tried and being present in the linked FFmpeg.
  EXPECT_EQ(without.front().name(), "libx264");
  for (bool prefer : {false, true}) {
    const auto list = vantrel_encoder::h264::list_h264_encoders(prefer);
    // Compares each pair once. list_h264_encoders tries the hardware names twice when hardware is
    // preferred, so a repeat would show here.
    for (std::size_t i = 0; i < list.size(); ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j) EXPECT_NE(list[i].name(), list[j].name());
  }
  const auto with = vantrel_encoder::h264::list_h264_encoders(true);
  // with hardware preferred, whatever hardware encoder this FFmpeg has comes before libx264
  const auto x264 = std::find_if(with.begin(), with.end(), [](auto& c) { return c.name() == "libx264"; });
  // The loop body does not run when FFmpeg has no hardware encoder, because libx264 is then at the
  // front.
  for (auto it = with.begin(); it != x264; ++it) {
    EXPECT_TRUE(it->name() == "h264_nvenc" || it->name() == "h264_amf" || it->name() == "h264_qsv" ||
                it->name() == "h264_mf")
        << it->name();
  }
}

TEST(H264Candidates, PixelFormatChoice) {
  using vantrel_encoder::h264::choose_pixel_format;
  using vantrel_encoder::h264::PixelFormat;
  // NV12 stands first on purpose: planar 4:2:0 must win by preference, not by its place in the
  // encoder's list.
  const int yuv_and_nv12[] = {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P};
  const int nv12_only[] = {AV_PIX_FMT_NV12, AV_PIX_FMT_P010LE};
  const int neither[] = {AV_PIX_FMT_RGB24};
  EXPECT_EQ(choose_pixel_format({}), PixelFormat::Yuv420p);
  EXPECT_EQ(choose_pixel_format(yuv_and_nv12), PixelFormat::Yuv420p);
  EXPECT_EQ(choose_pixel_format(nv12_only), PixelFormat::Nv12);
  EXPECT_EQ(choose_pixel_format(neither), std::nullopt);
}

TEST(ExporterWrite, SolidClipWithSoundReadsBack) {
  TempDir dir;
  auto s = small(64, 36);
  s.audio_sample_rate = 48000;
  auto ex = Exporter::open(dir / "out.mp4", s);
  ASSERT_TRUE(ex) << ex.error().text();
  EXPECT_EQ(ex->video_encoder_name(), "libx264");
  const auto pic = solid(64, 36, 180, 128, 128);
  // One video frame lasts 48000 / 30 = 1600 samples, held as interleaved left and right floats, so
  // each push brings 3200 values. Thirty rounds make one second of both picture and sound.
  std::vector<float> sound(2 * 1600);
  for (std::size_t i = 0; i < sound.size() / 2; ++i) sound[2 * i] = sound[2 * i + 1] = 0.25f * std::sin(i * 0.05f);
  for (int f = 0; f < 30; ++f) {
    ASSERT_TRUE(ex->push_frame(64, 36, pic.y, pic.u, pic.v));
    ASSERT_TRUE(ex->push_audio(sound));
  }
  // finish takes the exporter by rvalue, so ex must not be used afterwards; the frame count comes
  // from the returned stats.
  auto stats = Exporter::finish(std::move(*ex));
  ASSERT_TRUE(stats) << stats.error().text();
  EXPECT_EQ(stats->frames, 30u);
  const auto p = probe(dir / "out.mp4");
  EXPECT_EQ(p.video_frames, 30);
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 36);
  EXPECT_NEAR(p.mean_luma, 180, 2);
  EXPECT_TRUE(p.has_audio);
  EXPECT_EQ(p.audio_rate, 48000);
  EXPECT_EQ(p.audio_channels, 2);
  // below HD: BT.601 limited range, as the conversion for such sizes uses
  EXPECT_EQ(p.colorspace, AVCOL_SPC_SMPTE170M);
  EXPECT_EQ(p.range, AVCOL_RANGE_MPEG);
}

TEST(ExporterWrite, HdIsTaggedBt709AndOtherSizesAreScaled) {
  TempDir dir;
  auto ex = Exporter::open(dir / "hd.mkv", small(1280, 720));
  ASSERT_TRUE(ex) << ex.error().text();
  // Both inputs have the output's 16:9 shape and are enlarged, by 2 and by 4. They share luma 100,
  // so the mean over the two frames must stay near 100; if one came out as black at 16, it would
  // drop to 58.
  const auto a = solid(640, 360, 100, 128, 128);
  const auto b = solid(320, 180, 100, 128, 128);
  ASSERT_TRUE(ex->push_frame(640, 360, a.y, a.u, a.v));
  ASSERT_TRUE(ex->push_frame(320, 180, b.y, b.u, b.v));  // a new size replaces the scaler
  ASSERT_TRUE(Exporter::finish(std::move(*ex)));
  const auto p = probe(dir / "hd.mkv");
  EXPECT_EQ(p.video_frames, 2);
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(p.height, 720);
  EXPECT_NEAR(p.mean_luma, 100, 2);
  EXPECT_EQ(p.colorspace, AVCOL_SPC_BT709);
  EXPECT_EQ(p.primaries, AVCOL_PRI_BT709);
  EXPECT_EQ(p.trc, AVCOL_TRC_BT709);
  EXPECT_FALSE(p.has_audio);
}

TEST(ExporterWrite, TagsFollowTheMatrixOfThePicturesNotTheEncodedSize) {
  // An HD canvas converted with BT.709 and exported at a small target size keeps its tag.
  TempDir dir;
  auto s = small(64, 36);
  // Left unset, a 64x36 export is tagged SMPTE 170M, as SolidClipWithSoundReadsBack expects, so
  // the BT.709 tag below can only come from this setting.
  s.colour_matrix = vantrel_encoder::ColourMatrix::Bt709;
  auto ex = Exporter::open(dir / "small.mp4", s);
  ASSERT_TRUE(ex);
  const auto pic = solid(64, 36, 100, 128, 128);
  ASSERT_TRUE(ex->push_frame(64, 36, pic.y, pic.u, pic.v));
  ASSERT_TRUE(Exporter::finish(std::move(*ex)));
  EXPECT_EQ(probe(dir / "small.mp4").colorspace, AVCOL_SPC_BT709);
}

TEST(ExporterWrite, BadInputIsRefusedAndTheExporterStaysUsable) {
  TempDir dir;
  auto s = small();
  s.audio_sample_rate = 48000;
  auto ex = Exporter::open(dir / "out.mp4", s);
  ASSERT_TRUE(ex);
  auto pic = solid(64, 36, 50, 128, 128);
  // Leaves 575 of the 576 bytes that a 32x18 chroma plane needs, the smallest possible mismatch.
  pic.u.pop_back();
  auto r = ex->push_frame(64, 36, pic.y, pic.u, pic.v);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "unsupported: yuv plane sizes mismatch for 64x36");
  // A refused picture must not count as written, or the total of 1 after finish would be wrong.
  EXPECT_EQ(ex->frames_written(), 0u);

  // 3001 values cannot be split into left and right pairs. 3000 make 1500 stereo frames, of which
  // 1024 go to the encoder as one block and 476 wait.
  std::vector<float> odd(3001, 0.f), even(3000, 0.f);
  EXPECT_EQ(ex->push_audio(odd).error().text(), "unsupported: audio buffer is not whole interleaved stereo frames");
  EXPECT_TRUE(ex->push_audio(even));

  pic = solid(64, 36, 50, 128, 128);
  ASSERT_TRUE(ex->push_frame(64, 36, pic.y, pic.u, pic.v));
  auto stats = Exporter::finish(std::move(*ex));  // the 476 pending stereo frames go out here
  ASSERT_TRUE(stats) << stats.error().text();
  EXPECT_EQ(stats->frames, 1u);
  EXPECT_TRUE(probe(dir / "out.mp4").has_audio);
}

TEST(ExporterWrite, SoundWithoutAnAudioTrackIsRefused) {
  TempDir dir;
  auto ex = Exporter::open(dir / "out.mp4", small());
  ASSERT_TRUE(ex);
  std::vector<float> s(2048, 0.f);
  // The samples are refused with an error and not dropped silently, so a caller learns that no
  // rate was set at open.
  EXPECT_EQ(ex->push_audio(s).error().text(), "unsupported: export was created without an audio track");
}

namespace {

// The key flag and mean luma of every picture of a file's video stream, in order.
struct Pictures {
  // Filled from packets in file order, while the means below come from the decoder in display
  // order. With reordered pictures, key[i] and luma[i] may belong to different ones, so the tests
  // use key only for counts.
  std::vector<bool> key;
  std::vector<double> luma;
  std::vector<double> u, v;  // the means of the chroma planes
};
// Decodes the whole video stream in the same way as probe but keeps each picture's means apart. If
// the file cannot be opened the lists stay empty, which the size checks in the tests catch.
Pictures pictures_of(const fs::path& path) {
  Pictures out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  // The index is used directly to pick the stream, so the file must contain video; the tests call
  // this only after pushing at least one picture.
  const int vidx = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* dec = avcodec_find_decoder(fmt->streams[vidx]->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(ctx, fmt->streams[vidx]->codecpar);
  avcodec_open2(ctx, dec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto take = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      double s = 0;
      for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) s += frame->data[0][y * frame->linesize[0] + x];
      out.luma.push_back(s / (frame->width * frame->height));
      for (int p = 1; p <= 2; ++p) {
        // Halving loses nothing here because the exporter accepts only even output sides.
        const int cw = frame->width / 2, ch = frame->height / 2;
        double c = 0;
        for (int y = 0; y < ch; ++y)
          for (int x = 0; x < cw; ++x) c += frame->data[p][y * frame->linesize[p] + x];
        (p == 1 ? out.u : out.v).push_back(c / (cw * ch));
      }
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == vidx) {
      out.key.push_back((pkt->flags & AV_PKT_FLAG_KEY) != 0);
      avcodec_send_packet(ctx, pkt);
      take();
    }
    av_packet_unref(pkt);
  }
  // Sends the end of the stream so that pictures still held by the decoder reach take() before the
  // context is freed.
  avcodec_send_packet(ctx, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return out;
}

// A decoder's picture as it comes out of a decoder: its own buffers, marked
// as a full-range key picture.
AVFrame* decoded_picture(int w, int h, std::uint8_t luma, AVPixelFormat format = AV_PIX_FMT_YUV420P) {
  AVFrame* f = av_frame_alloc();
  f->format = format;
  f->width = w;
  f->height = h;
  // The format and both sides must be set first, since the buffers are sized from them.
  av_frame_get_buffer(f, 0);
  // Stops at the first absent plane: an RGBA frame has a single packed plane, so only data[0] is
  // filled.
  for (int p = 0; p < 3 && f->data[p]; ++p) {
    const int rows = p ? h / 2 : h;
    // Fills whole lines including their padding. Chroma gets the neutral 128, so these pictures
    // are grey.
    std::memset(f->data[p], p ? 128 : luma, static_cast<std::size_t>(f->linesize[p]) * rows);
  }
  f->pict_type = AV_PICTURE_TYPE_I;
  f->key_frame = 1;
  // The mark changes no pixel value. The export must ignore it rather than convert: squeezing
  // full-range luma 40 into limited range would give about 50, well outside the tolerance of 3.
  f->color_range = AVCOL_RANGE_JPEG;
  return f;
}

}  // namespace

// Pictures taken straight from a decoder and planes copied in, mixed: every
// frame keeps its own pixels though the encoder's buffers are reused, a
// picture's key mark and range do not carry over, and the pushed picture is
// left as it was.
TEST(ExporterWrite, DecodedPicturesAndPlanesInOrder) {
  TempDir dir;
  auto ex = Exporter::open(dir / "mixed.mp4", small(64, 36));
  ASSERT_TRUE(ex) << ex.error().text();
  // No two values are closer than 20, so a reused buffer showing another picture's pixels, or two
  // pictures swapped, cannot pass the tolerance of 3.
  const std::vector<int> lumas = {40, 80, 120, 160, 200, 60, 100, 140};
  for (std::size_t i = 0; i < lumas.size(); ++i) {
    const auto l = static_cast<std::uint8_t>(lumas[i]);
    if (i % 2 == 0) {
      // The picture at index 4 is 32x18 and has to be scaled by 2, between pictures that already
      // have the output size.
      AVFrame* pic = decoded_picture(i == 4 ? 32 : 64, i == 4 ? 18 : 36, l);  // one of another size
      ASSERT_TRUE(ex->push_picture(pic));
      EXPECT_EQ(pic->data[0][0], l);
      EXPECT_EQ(pic->pict_type, AV_PICTURE_TYPE_I);
      // Freed right after the push, so whatever the encoder still needs of the pixels must be held
      // by the exporter itself.
      av_frame_free(&pic);
    } else {
      const auto planes = solid(64, 36, l, 128, 128);
      ASSERT_TRUE(ex->push_frame(64, 36, planes.y, planes.u, planes.v));
    }
  }
  AVFrame* rgba = decoded_picture(64, 36, 0, AV_PIX_FMT_RGBA);
  auto refused = ex->push_picture(rgba);
  // Released before the assertion, which would otherwise leave the test without freeing it on
  // failure.
  av_frame_free(&rgba);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ExportError::Kind::Unsupported);
  ASSERT_TRUE(Exporter::finish(std::move(*ex)));

  const auto got = pictures_of(dir / "mixed.mp4");
  // Eight pictures and no ninth: the refused RGBA frame must leave nothing in the file.
  ASSERT_EQ(got.luma.size(), lumas.size());
  for (std::size_t i = 0; i < lumas.size(); ++i) EXPECT_NEAR(got.luma[i], lumas[i], 3) << i;
  EXPECT_EQ(std::count(got.key.begin(), got.key.end(), true), 1);
  EXPECT_EQ(probe(dir / "mixed.mp4").range, AVCOL_RANGE_MPEG);
}

// Planes encoded where they are: each frame keeps its own pixels though the
// caller lets go of them at once, the planes are not written to, every owner
// is let go by the time the file is finished, and bad sizes are refused
// before anything is held.
TEST(ExporterWrite, PlanesEncodedInPlaceKeepTheirPixelsAndAreLetGo) {
  TempDir dir;
  auto ex = Exporter::open(dir / "shared.mp4", small(64, 36));
  ASSERT_TRUE(ex) << ex.error().text();
  struct Case {
    std::uint8_t y, u, v;
  };
  // Most cases use different U and V values, so swapped chroma planes would show up as well as
  // mixed-up pictures.
  const std::vector<Case> cases = {{40, 100, 160}, {200, 160, 100}, {120, 128, 128}, {80, 90, 200}, {160, 200, 90}};
  // Weak pointers watch the owners without keeping them alive, so the exporter's hold is the only
  // one left once the loop moves on.
  std::vector<std::weak_ptr<const Picture>> owners;
  for (const Case& c : cases) {
    auto pic = std::make_shared<const Picture>(solid(64, 36, c.y, c.u, c.v));
    owners.push_back(pic);
    // The last argument is the owner of the planes. It shares ownership with the exporter, so the
    // planes can outlive pic, which goes out of scope at the end of each round.
    ASSERT_TRUE(ex->push_frame(64, 36, pic->y, pic->u, pic->v, pic));
    EXPECT_EQ(pic->y.front(), c.y);
    EXPECT_EQ(pic->v.back(), c.v);
  }
  // The same planes twice in a row, as a repeated frame is.
  auto again = std::make_shared<const Picture>(solid(64, 36, 60, 128, 128));
  ASSERT_TRUE(ex->push_frame(64, 36, again->y, again->u, again->v, again));
  ASSERT_TRUE(ex->push_frame(64, 36, again->y, again->u, again->v, again));
  std::weak_ptr<const Picture> again_owner = again;
  // Drops the test's own reference; the weak pointer had to be taken before this.
  again.reset();

  // Holds 64 * 34 = 2176 luma bytes but is pushed as 64x36, which needs 2304.
  auto bad = std::make_shared<const Picture>(solid(64, 34, 10, 128, 128));
  auto refused = ex->push_frame(64, 36, bad->y, bad->u, bad->v, bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "unsupported: yuv plane sizes mismatch for 64x36");
  // Only the test's own reference remains, so the refusal left no owner held.
  EXPECT_EQ(bad.use_count(), 1);

  ASSERT_TRUE(Exporter::finish(std::move(*ex)));
  // Checked only after finish, because until then the encoder may still hold pictures it has not
  // written.
  for (const auto& o : owners) EXPECT_TRUE(o.expired());
  EXPECT_TRUE(again_owner.expired());

  const auto got = pictures_of(dir / "shared.mp4");
  // Seven in all: five cases plus the repeated picture twice, which must not be merged into one.
  EXPECT_EQ(got.key.size(), cases.size() + 2);
  ASSERT_EQ(got.luma.size(), cases.size() + 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NEAR(got.luma[i], cases[i].y, 2) << i;
    EXPECT_NEAR(got.u[i], cases[i].u, 2) << i;
    EXPECT_NEAR(got.v[i], cases[i].v, 2) << i;
  }
  EXPECT_NEAR(got.luma[cases.size()], 60, 2);
  EXPECT_NEAR(got.luma[cases.size() + 1], 60, 2);
}
// A picture with an odd side has one chroma row or column more than its
// planes hold for the scaler that brings it to the export's size: it goes
// through a copy (the caller's planes are not held) and comes out whole.
TEST(ExporterWrite, AnOddSizedPictureIsCopiedNotReadPastItsPlanes) {
  TempDir dir;
  auto ex = Exporter::open(dir / "odd.mp4", small(64, 36));
  ASSERT_TRUE(ex) << ex.error().text();
  // The planes hold 31x17 chroma samples, whereas a 63x35 4:2:0 picture spans 32x18 for the
  // scaler.
  auto pic = std::make_shared<const Picture>(solid(63, 35, 150, 110, 140));
  ASSERT_TRUE(ex->push_frame(63, 35, pic->y, pic->u, pic->v, pic));
  // The count is back to one straight after the push, before finish, which shows that the planes
  // were copied and not shared.
  EXPECT_EQ(pic.use_count(), 1);
  ASSERT_TRUE(Exporter::finish(std::move(*ex)));
  const auto got = pictures_of(dir / "odd.mp4");
  ASSERT_EQ(got.luma.size(), 1u);
  EXPECT_NEAR(got.luma[0], 150, 3);
  EXPECT_NEAR(got.u[0], 110, 3);
  EXPECT_NEAR(got.v[0], 140, 3);
}

// The last picture is shown for a frame's length like every other, whatever
// order the encoder gives the pictures out in: a file that ended with a
// picture of no length would lose it to players that honour its edit list.
TEST(ExporterWrite, EveryPictureIsInTheFileWhateverTheCount) {
  for (const int n : {1, 2, 5, 6, 7, 8, 9, 10, 11, 16}) {
    TempDir dir;
    auto ex = Exporter::open(dir / "n.mp4", small(64, 36));
    ASSERT_TRUE(ex) << ex.error().text();
    for (int i = 0; i < n; ++i) {
      // Luma climbs by 12 with each picture, up to 16 + 12 * 15 = 196 for the longest clip, so it
      // stays within a byte.
      const auto planes = solid(64, 36, static_cast<std::uint8_t>(16 + 12 * i), 128, 128);
      ASSERT_TRUE(ex->push_frame(64, 36, planes.y, planes.u, planes.v));
    }
    ASSERT_TRUE(Exporter::finish(std::move(*ex)));
    const auto got = pictures_of(dir / "n.mp4");
    ASSERT_EQ(got.luma.size(), static_cast<std::size_t>(n)) << n << " frames";
    // A repeat of the picture before the last would pass the size check but be 12 off here, beyond
    // the tolerance of 3.
    EXPECT_NEAR(got.luma.back(), 16 + 12 * (n - 1), 3) << n << " frames";
  }
}
