// An export of a camera transport stream (B-frames, searched by decoding time)
// shows each picture from its own source time.

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/export.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;

namespace {

constexpr int kW = 32, kH = 24;
using Thumb = std::array<double, kW * kH>;

// Every picture of a file's video in decoding order, as a small luma picture of
// its middle 4:3 area (a wider canvas shows a 4:3 source between bars).
std::vector<Thumb> luma_thumbs(const fs::path& path) {
  std::vector<Thumb> out;
  vantrel_engine::testing::for_each_picture(path, [&](const AVFrame& pic) {
    const AVFrame* f = &pic;
    int cw = f->width, ch = f->height;
    if (cw * 3 > ch * 4) cw = ch * 4 / 3;
    else ch = cw * 3 / 4;
    const int x0 = (f->width - cw) / 2, y0 = (f->height - ch) / 2;
    Thumb t{};
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        t[(y * kH / ch) * kW + x * kW / cw] += f->data[0][(y0 + y) * f->linesize[0] + x0 + x];
      }
    }
    const double per_cell = double(cw) * ch / (kW * kH);
    for (double& v : t) v /= per_cell;
    out.push_back(t);
  });
  return out;
}

// How much later than the file's earliest stream its picture starts, in
// seconds (the sound's first packet carries the encoder's priming).
double picture_delay(const fs::path& path) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return 0;
  avformat_find_stream_info(fmt, nullptr);
  double video = 0, earliest = std::numeric_limits<double>::max();
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* st = fmt->streams[i];
    if (st->start_time == AV_NOPTS_VALUE) continue;
    const double t = static_cast<double>(st->start_time) * av_q2d(st->time_base);
    earliest = std::min(earliest, t);
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) video = t;
  }
  avformat_close_input(&fmt);
  return video - earliest;
}

double distance(const Thumb& a, const Thumb& b) {
  double d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[i]);
  return d / a.size();
}

}  // namespace

TEST(Export, TransportStreamPicturesComeFromTheirSourceTimes) {
  const fs::path clip = fs::path(VANTREL_TEST_MEDIA_DIR) / "one_gop_bframes.ts";
  const fs::path out = fs::temp_directory_path() / ("vantrel-ts-export-" + std::to_string(::getpid()) + ".mkv");
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(clip);
  ASSERT_TRUE(probe) << probe.error().to_string();
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, clip));
  vm::Track track;
  track.id = vm::TrackId::next();
  track.kind = vm::TrackKind::Video;
  const auto v = p.timeline.push_track(track);
  const vm::Rational r = p.media_source(mid)->frame_rate;
  ASSERT_EQ(r, (vm::Rational{30, 1}));
  ASSERT_TRUE(p.add_media_clip(v, mid, vm::TimeRange{{0, r}, {90, r}}, {0, {30, 1}}).ok());

  export_::ExportOptions o;
  o.target_height = 240;
  auto stats = export_::export_project(p, out, false, o, [](std::uint64_t, std::uint64_t) { return true; });
  ASSERT_TRUE(stats) << stats.error().to_string();

  const auto source = luma_thumbs(clip);
  const auto exported = luma_thumbs(out);
  fs::remove(out);
  ASSERT_EQ(source.size(), 90u);
  ASSERT_EQ(exported.size(), 90u);
  // Each exported picture is closest to the source picture on screen at its
  // time: the media starts with its sound, a little before its picture.
  const double delay = picture_delay(clip);
  ASSERT_GT(delay, 0.0);
  ASSERT_LT(delay, 1.0 / 30);
  for (std::size_t i = 0; i < exported.size(); ++i) {
    const std::size_t due = static_cast<std::size_t>(std::max(0.0, std::floor((i / 30.0 - delay) * 30 + 1e-6)));
    std::size_t best = 0;
    double best_d = std::numeric_limits<double>::max();
    for (std::size_t j = 0; j < source.size(); ++j) {
      const double d = distance(exported[i], source[j]);
      if (d < best_d) best_d = d, best = j;
    }
    EXPECT_EQ(best, due) << "exported picture " << i;
  }
}
