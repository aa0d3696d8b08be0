// Picture and sound keep the timing their file gives them: an export of a file
// whose streams start late, of a variable-rate file and of an MP3 with its
// encoder's delay, measured against the file itself with FFmpeg.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/export.hpp>
#include <vantrel_engine/media_check.hpp>
#include <vantrel_engine/picture_time.hpp>

#include "../../vantrel-decoder/tests/untimed_blocks.hpp"
#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;

namespace {

struct Picture {
  double t = 0;  // seconds, as the file stamps it
  double left = 0, right = 0, mean = 0;
};

struct Decoded {
  std::vector<Picture> pictures;
  std::vector<double> clicks;  // seconds, as the file stamps them
  double sound_start = -1;     // the first sample's time
};

double mean_luma(const AVFrame* f, int x0, int x1, int y0, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += f->data[0][y * f->linesize[0] + x];
  return sum / ((x1 - x0) * (y1 - y0));
}

double sample_of(const AVFrame* f, int i) {
  switch (f->format) {
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(f->extended_data[0])[i];
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(f->data[0])[i * f->ch_layout.nb_channels];
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(f->extended_data[0])[i] / 32768.0;
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(f->data[0])[i * f->ch_layout.nb_channels] / 32768.0;
    case AV_SAMPLE_FMT_S32P: return reinterpret_cast<const int32_t*>(f->extended_data[0])[i] / 2147483648.0;
    case AV_SAMPLE_FMT_S32: return reinterpret_cast<const int32_t*>(f->data[0])[i * f->ch_layout.nb_channels] / 2147483648.0;
    default: ADD_FAILURE() << "sample format " << f->format; return 0;
  }
}

// Every picture (its time and the luma of its halves' middles) and the start
// of every click of a file, decoded straight with FFmpeg.
Decoded decode(const fs::path& path) {
  Decoded out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  avformat_find_stream_info(fmt, nullptr);
  const int streams[2] = {av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                          av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)};
  AVCodecContext* codecs[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; ++k) {
    if (streams[k] < 0) continue;
    const AVStream* st = fmt->streams[streams[k]];
    codecs[k] = avcodec_alloc_context3(avcodec_find_decoder(st->codecpar->codec_id));
    avcodec_parameters_to_context(codecs[k], st->codecpar);
    codecs[k]->pkt_timebase = st->time_base;
    avcodec_open2(codecs[k], avcodec_find_decoder(st->codecpar->codec_id), nullptr);
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  double last_loud = -1e9;
  auto drain = [&](int k) {
    const AVRational tb = fmt->streams[streams[k]]->time_base;
    while (avcodec_receive_frame(codecs[k], f) >= 0) {
      const std::int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
      const double t = static_cast<double>(ts) * av_q2d(tb);
      if (k == 0 && ts == AV_NOPTS_VALUE) {
        // A picture the decoder gives without a time (the last of an MPEG-2
        // stream) has no moment to be checked at.
      } else if (k == 0) {
        const int w = f->width, h = f->height;
        out.pictures.push_back({t, mean_luma(f, w / 8, 3 * w / 8, h / 4, 3 * h / 4),
                                mean_luma(f, 5 * w / 8, 7 * w / 8, h / 4, 3 * h / 4), mean_luma(f, 0, w, 0, h)});
      } else {
        if (out.sound_start < 0) out.sound_start = t;
        for (int i = 0; i < f->nb_samples; ++i) {
          const double at = t + static_cast<double>(i) / f->sample_rate;
          if (std::abs(sample_of(f, i)) > 0.3) {
            if (at - last_loud > 0.1) out.clicks.push_back(at);
            last_loud = at;
          }
        }
      }
      av_frame_unref(f);
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    for (int k = 0; k < 2; ++k) {
      if (codecs[k] && pkt->stream_index == streams[k]) {
        avcodec_send_packet(codecs[k], pkt);
        drain(k);
      }
    }
    av_packet_unref(pkt);
  }
  for (int k = 0; k < 2; ++k) {
    if (!codecs[k]) continue;
    avcodec_send_packet(codecs[k], nullptr);
    drain(k);
    avcodec_free_context(&codecs[k]);
  }
  std::sort(out.pictures.begin(), out.pictures.end(), [](const Picture& a, const Picture& b) { return a.t < b.t; });
  av_frame_free(&f);
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return out;
}

// The times at which a flash begins: a bright picture after a dark one.
std::vector<double> flashes(const std::vector<Picture>& pictures) {
  std::vector<double> out;
  bool bright = false;
  for (const Picture& p : pictures) {
    if (p.mean > 128 && !bright) out.push_back(p.t);
    bright = p.mean > 128;
  }
  return out;
}

// Where the file's time starts: its first picture or sound, whichever is first.
double origin_of(const Decoded& d) {
  double origin = d.sound_start >= 0 ? d.sound_start : 1e300;
  for (const Picture& p : d.pictures) {
    if (p.t > -1e9) {  // pictures the decoder gave without a time are left out
      origin = std::min(origin, p.t);
      break;
    }
  }
  return origin == 1e300 ? 0 : origin;
}

// The frame number a numbered picture shows, -1 when it shows none.
int number_of(const Picture& p) {
  const double lo = (p.left - 16) / 14, hi = (p.right - 16) / 14;
  if (std::abs(lo - std::round(lo)) > 0.3 || std::abs(hi - std::round(hi)) > 0.3) return -1;
  return static_cast<int>(std::lround(hi)) * 16 + static_cast<int>(std::lround(lo));
}

struct Exported {
  vm::Project project;
  vm::MediaId media;
  vm::ClipId clip;
  fs::path out;
};

// The whole file as one clip on a 30 fps timeline, exported.
Exported export_file(const fs::path& file, bool with_video) {
  Exported e{vm::Project::new_("t", 30, 1), {}, {},
             fs::temp_directory_path() /
                 ("vantrel-timing-" + std::to_string(::getpid()) + "-" + file.filename().string() + ".mp4")};
  auto probe = vantrel_decoder::probe_media(file);
  EXPECT_TRUE(probe) << probe.error().to_string();
  if (!probe) return e;
  e.media = e.project.insert_media(vantrel_decoder::new_media_source(*probe, file));
  vm::Track track;
  track.id = vm::TrackId::next();
  track.kind = with_video ? vm::TrackKind::Video : vm::TrackKind::Audio;
  const auto t = e.project.timeline.push_track(track);
  const vm::MediaSource* m = e.project.media_source(e.media);
  auto added = e.project.add_media_clip(t, e.media, vm::TimeRange{{0, m->frame_rate}, m->duration}, {0, {30, 1}});
  EXPECT_TRUE(added.ok());
  if (added.ok()) e.clip = *added;
  export_::ExportOptions o;
  o.target_height = 180;
  auto stats = export_::export_project(e.project, e.out, false, o, [](std::uint64_t, std::uint64_t) { return true; });
  EXPECT_TRUE(stats) << stats.error().to_string();
  return e;
}

Exported export_whole(const char* name, bool with_video) {
  return export_file(fs::path(VANTREL_TEST_MEDIA_DIR) / name, with_video);
}

}  // namespace

// The flash and the click keep the offset they have in the file, early and
// late in the clip, in the containers that start their streams late. The
// flash shows from the first exported frame at or after it, so it may come
// up to a frame after its time; the click may not come later than 10 ms.
TEST(MediaTiming, ExportKeepsTheOffsetOfPictureAndSoundInTheFile) {
  for (const char* name : {"flash_click_late.mts", "flash_click_late.mpg", "flash_click_late_sound.mp4"}) {
    SCOPED_TRACE(name);
    const Decoded source = decode(fs::path(VANTREL_TEST_MEDIA_DIR) / name);
    const auto in_flashes = flashes(source.pictures);
    ASSERT_EQ(in_flashes.size(), 2u);
    ASSERT_EQ(source.clicks.size(), 2u);

    const Exported e = export_whole(name, true);
    const Decoded out = decode(e.out);
    fs::remove(e.out);
    const auto out_flashes = flashes(out.pictures);
    ASSERT_EQ(out_flashes.size(), 2u);
    ASSERT_EQ(out.clicks.size(), 2u) << "a click is missing from the export";
    const double in_origin = origin_of(source), out_origin = out.pictures.empty() ? 0 : out.pictures.front().t;
    for (std::size_t i = 0; i < 2; ++i) {
      const double in_offset = source.clicks[i] - in_flashes[i];
      const double out_offset = out.clicks[i] - out_flashes[i];
      EXPECT_LE(out_offset - in_offset, 0.010) << "event " << i;
      EXPECT_GE(out_offset - in_offset, -1.0 / 30 - 0.010) << "event " << i;
      // The flash shows from the first exported frame whose moment is not
      // before it, or from the one before where the flash is the picture
      // nearest to that one's moment: never a frame later.
      const double flash = in_flashes[i] - in_origin, shown = out_flashes[i] - out_origin;
      const double due = std::ceil((flash - 0.0005) * 30) / 30;
      const double half_a_picture = (source.pictures[1].t - source.pictures[0].t) / 2;
      EXPECT_TRUE(std::abs(shown - due) < 0.002 ||
                  (std::abs(shown - (due - 1.0 / 30)) < 0.002 && flash - shown <= half_a_picture + 0.002))
          << "event " << i << ": the flash at " << flash << " s shows from " << shown << " s";
    }
  }
}

// Each exported frame shows the source picture on screen at its moment (the
// last one whose time is not after it, counted from the file's one origin) in
// a phone's jittered 29.97 fps and a screen recording's 60 and 5 fps; at the
// steady 25 fps of a transport and a program stream whose picture starts a
// few milliseconds after its sound, that one or the nearest.
TEST(MediaTiming, EachExportedFrameShowsThePictureOnScreenAtItsMoment) {
  for (const char* name : {"vfr_phone.mp4", "vfr_screen.mp4", "numbered_late_picture.mts",
                           "numbered_late_picture.mpg"}) {
    SCOPED_TRACE(name);
    const Decoded source = decode(fs::path(VANTREL_TEST_MEDIA_DIR) / name);
    ASSERT_GT(source.pictures.size(), 90u);
    for (std::size_t i = 0; i < source.pictures.size(); ++i) ASSERT_EQ(number_of(source.pictures[i]), int(i));

    const Exported e = export_whole(name, true);
    const Decoded out = decode(e.out);
    fs::remove(e.out);
    ASSERT_GT(out.pictures.size(), 100u);
    const double in_origin = origin_of(source), out_origin = out.pictures.empty() ? 0 : out.pictures.front().t;
    int wrong = 0;
    for (std::size_t k = 0; k < out.pictures.size(); ++k) {
      const double t = out.pictures[k].t - out_origin;
      std::size_t due = 0;
      while (due + 1 < source.pictures.size() && source.pictures[due + 1].t - in_origin <= t + 1e-9) ++due;
      const int shown = number_of(out.pictures[k]);
      // In a steady file the nearest picture may show instead.
      const bool steady = std::string(name).find("numbered_late_picture") == 0;
      const bool nearest = steady && due + 1 < source.pictures.size() &&
                           source.pictures[due + 1].t - in_origin - t < t - (source.pictures[due].t - in_origin);
      if (shown != int(due) && !(nearest && shown == int(due + 1))) {
        ++wrong;
        ADD_FAILURE() << "frame " << k << " at " << t << " s shows " << shown << ", due " << due;
        if (wrong > 5) break;
      }
    }
  }
}

// An MP3 whose header declares the encoder's delay and padding: the clicks
// play where FFmpeg's decoding of the file puts them from its first sample,
// and the media is as long as the sound the file holds.
TEST(MediaTiming, Mp3DelayAndPaddingAreSkipped) {
  const fs::path file = fs::path(VANTREL_TEST_MEDIA_DIR) / "click_lame.mp3";
  auto probe = vantrel_decoder::probe_media(file);
  ASSERT_TRUE(probe) << probe.error().to_string();
  EXPECT_EQ(probe->duration, 10000);  // ms

  const Decoded source = decode(file);
  ASSERT_EQ(source.clicks.size(), 2u);
  const Exported e = export_whole("click_lame.mp3", false);
  const Decoded out = decode(e.out);
  fs::remove(e.out);
  ASSERT_EQ(out.clicks.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(out.clicks[i], source.clicks[i] - source.sound_start, 0.002) << "click " << i;
  }
}

// A project whose sound clip reads an MP3 to the length an earlier reading
// gave it, the encoder's delay and padding counted in, finds nothing wrong
// with the file; a clip that reads a second past its sound still does, and
// so does one that reads a tenth of a second past a WAV, which no reading
// ever made longer than it is.
TEST(MediaTiming, ClipsCutToAnMp3sEarlierLengthFindTheFileWhole) {
  struct Case {
    const char* file;
    std::int64_t past;  // milliseconds the clip reads past the file's length
    bool at_fault;
  };
  const Case cases[] = {{"click_lame.mp3", 31, false}, {"click_lame.mp3", 1000, true},
                        {"tone_stereo_48000.wav", 100, true}, {"tone_stereo_48000.wav", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " +" + std::to_string(c.past) + " ms");
    const fs::path file = fs::path(VANTREL_TEST_MEDIA_DIR) / c.file;
    auto probe = vantrel_decoder::probe_media(file);
    ASSERT_TRUE(probe) << probe.error().to_string();
    vm::Project p = vm::Project::new_("t", 30, 1);
    vm::MediaSource source = vantrel_decoder::new_media_source(*probe, file);
    ASSERT_EQ(source.frame_rate, (vm::Rational{1000, 1}));
    const std::int64_t reads = source.duration.value + c.past;
    source.duration = {reads, {1000, 1}};  // as an earlier reading had it
    const auto id = p.insert_media(source);
    vm::Track track;
    track.id = vm::TrackId::next();
    track.kind = vm::TrackKind::Audio;
    const auto t = p.timeline.push_track(track);
    ASSERT_TRUE(p.add_media_clip(t, id, vm::TimeRange{{0, {1000, 1}}, {reads, {1000, 1}}}, {0, {30, 1}}).ok());
    media_check::MediaCheck check;
    check.refresh(p);
    const auto fault = check.faults().find(id);
    if (!c.at_fault) {
      EXPECT_EQ(fault, check.faults().end()) << fault->second.why;
    } else {
      ASSERT_NE(fault, check.faults().end());
      EXPECT_NE(fault->second.why.find("where its clips read up to"), std::string::npos) << fault->second.why;
    }
  }
}

// At any speed, reversed, along a ramp and in the parts of a retimed clip
// split in two, each exported frame of a variable-rate file shows the picture
// on screen in the file at the moment its sound plays (a picture within half
// a millisecond after it counting, as for times a container rounds).
TEST(MediaTiming, VariableRatePicturesFollowTheSoundsMomentAtAnySpeed) {
  struct Case {
    const char* file;
    vm::Rational speed;
    bool reversed;
    const char* ramp;
    bool split;
  };
  const Case cases[] = {
      {"vfr_screen.mp4", {3, 2}, false, nullptr, false}, {"vfr_phone.mp4", {3, 2}, false, nullptr, false},
      {"vfr_screen.mp4", {3, 4}, false, nullptr, false}, {"vfr_phone.mp4", {3, 4}, false, nullptr, false},
      {"vfr_screen.mp4", {1, 2}, false, nullptr, false}, {"vfr_screen.mp4", {2, 1}, false, nullptr, false},
      {"vfr_screen.mp4", {1, 1}, true, nullptr, false},  {"vfr_screen.mp4", {3, 4}, true, nullptr, false},
      {"vfr_screen.mp4", {1, 1}, false, "ramp_up", false}, {"vfr_phone.mp4", {1, 1}, false, "montage", false},
      {"vfr_screen.mp4", {3, 2}, false, nullptr, true},  {"vfr_phone.mp4", {3, 4}, true, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.speed.num) + "/" + std::to_string(c.speed.den) +
                 (c.reversed ? " reversed" : "") + (c.ramp ? std::string(" ") + c.ramp : "") + (c.split ? " split" : ""));
    const fs::path file = fs::path(VANTREL_TEST_MEDIA_DIR) / c.file;
    const Decoded source = decode(file);
    ASSERT_GT(source.pictures.size(), 100u);
    auto probe = vantrel_decoder::probe_media(file);
    ASSERT_TRUE(probe) << probe.error().to_string();
    vm::Project p = vm::Project::new_("t", 30, 1);
    const auto media = p.insert_media(vantrel_decoder::new_media_source(*probe, file));
    vm::Track track;
    track.id = vm::TrackId::next();
    track.kind = vm::TrackKind::Video;
    const auto t = p.timeline.push_track(track);
    const vm::MediaSource m = *p.media_source(media);
    auto added = p.add_media_clip(t, media, vm::TimeRange{{0, m.frame_rate}, m.duration}, {0, {30, 1}});
    ASSERT_TRUE(added.ok());
    Engine engine;
    engine.replace_project(p);
    vantrel_engine::testing::apply_ok(engine, Action::SetClipSpeed{*added, c.speed, c.reversed});
    if (c.ramp) vantrel_engine::testing::apply_ok(engine, Action::SetSpeedCurve{*added, vm::speed_curve_preset(c.ramp)});
    const vm::Clip whole = *engine.project().clip(*added);
    if (c.split) vantrel_engine::testing::apply_ok(engine, Action::SplitClip{*added, {whole.timeline.duration.value / 2 + 1, {30, 1}}});

    // The moment of the source the sound plays at timeline time `at`.
    const double length = static_cast<double>(m.duration.value) * m.frame_rate.den / m.frame_rate.num;
    const double ticks = static_cast<double>(whole.timeline.duration.value);
    auto moment = [&](double at) {
      double gone = at * c.speed.num / c.speed.den;
      if (c.ramp) {
        gone = length * vm::speed_curve_integral(whole.speed_curve, at * 30 / ticks) /
               vm::speed_curve_integral(whole.speed_curve, 1.0);
      }
      // Backwards the sound runs down from the range's end: the picture due
      // is the one on screen just before that moment.
      return c.reversed ? length - gone - 0.001 : gone;
    };

    const fs::path out_path =
        fs::temp_directory_path() / ("vantrel-timing-" + std::to_string(::getpid()) + "-speed.mp4");
    export_::ExportOptions o;
    o.target_height = 180;
    auto stats = export_::export_project(engine.project(), out_path, false, o,
                                         [](std::uint64_t, std::uint64_t) { return true; });
    ASSERT_TRUE(stats) << stats.error().to_string();
    const Decoded out = decode(out_path);
    fs::remove(out_path);
    ASSERT_GT(out.pictures.size(), 50u);
    int wrong = 0;
    for (std::size_t k = 0; k < out.pictures.size() && wrong <= 5; ++k) {
      const double at = moment(out.pictures[k].t);
      std::size_t due = 0;
      while (due + 1 < source.pictures.size() && source.pictures[due + 1].t <= at + 0.0005) ++due;
      const int shown = number_of(out.pictures[k]);
      if (shown != int(due)) {
        ++wrong;
        ADD_FAILURE() << "frame " << k << " at " << out.pictures[k].t << " s (source " << at << " s) shows " << shown
                      << ", due " << due;
      }
    }
  }
}

// Ctrl+B at 5 s on a screen recording, where 5 s lies between two frames at
// its average rate: the second part starts where the first ends. The export
// of the two parts clicks where the file does, the pictures are those of the
// clip before the cut at every frame, and the sound is the same sample for
// sample, so nothing jumps at the cut and nothing drifts after it.
TEST(MediaTiming, ASplitOfAVariableRateClipKeepsTheSourceTimeOfBothParts) {
  const fs::path file = fs::path(VANTREL_TEST_MEDIA_DIR) / "vfr_screen_clicks.mp4";
  const Decoded source = decode(file);
  ASSERT_GT(source.clicks.size(), 12u);
  auto probe = vantrel_decoder::probe_media(file);
  ASSERT_TRUE(probe) << probe.error().to_string();
  vm::Project p = vm::Project::new_("t", 30, 1);
  const auto media = p.insert_media(vantrel_decoder::new_media_source(*probe, file));
  const vm::MediaSource m = *p.media_source(media);
  // 5 s is not a whole frame at the file's average rate.
  ASSERT_NE(vm::RationalTime(5 * m.frame_rate.num, m.frame_rate).value % m.frame_rate.den, 0);
  vm::Track track;
  track.id = vm::TrackId::next();
  track.kind = vm::TrackKind::Video;
  const auto t = p.timeline.push_track(track);
  auto added = p.add_media_clip(t, media, vm::TimeRange{{0, m.frame_rate}, m.duration}, {0, {30, 1}});
  ASSERT_TRUE(added.ok());

  auto exported = [&](const vm::Project& project, const char* name) {
    const fs::path out =
        fs::temp_directory_path() / ("vantrel-timing-" + std::to_string(::getpid()) + "-" + name + ".mp4");
    export_::ExportOptions o;
    o.target_height = 180;
    auto stats = export_::export_project(project, out, false, o, [](std::uint64_t, std::uint64_t) { return true; });
    EXPECT_TRUE(stats) << stats.error().to_string();
    Decoded d = decode(out);
    fs::remove(out);
    return d;
  };
  const Decoded whole = exported(p, "whole");
  Engine engine;
  engine.replace_project(p);
  vantrel_engine::testing::apply_ok(engine, Action::SplitClip{*added, {150, {30, 1}}});
  ASSERT_EQ(engine.project().timeline.track(t)->sorted_clips().size(), 2u);
  const Decoded split = exported(engine.project(), "split");

  // The click at the file's first sample is not heard in an export, which
  // fades its sound in from nothing.
  std::vector<double> due;
  for (double c : source.clicks)
    if (c - source.sound_start > 0.1) due.push_back(c - source.sound_start);
  ASSERT_EQ(whole.clicks.size(), due.size());
  ASSERT_EQ(split.clicks.size(), due.size());
  for (std::size_t i = 0; i < due.size(); ++i) {
    EXPECT_NEAR(split.clicks[i], due[i], 0.002) << "click " << i;
    EXPECT_NEAR(split.clicks[i], whole.clicks[i], 1e-9) << "click " << i;
  }
  ASSERT_EQ(split.pictures.size(), whole.pictures.size());
  int wrong = 0;
  for (std::size_t k = 0; k < split.pictures.size() && wrong <= 5; ++k) {
    const int shown = number_of(split.pictures[k]), was = number_of(whole.pictures[k]);
    if (shown != was) {
      ++wrong;
      ADD_FAILURE() << "frame " << k << " at " << split.pictures[k].t << " s shows " << shown << ", before the cut "
                    << was;
    }
  }
}

// A Matroska file whose first two seconds of pictures carry no timestamps:
// the media is as long as the file, and each exported frame shows its own
// picture, those at the start in the order they are decoded.
TEST(MediaTiming, PicturesWithoutTimesAtTheStartEachShowInTheirFrame) {
  const fs::path dir = fs::temp_directory_path() / ("vantrel-untimed-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path timed = dir / "timed.mkv", untimed = dir / "untimed.mkv";
  const std::string make =
      "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i \"color=c=black:s=320x180:r=30:d=10,"
      "geq=lum='16+14*if(lt(X,160),mod(N,16),mod(floor(N/16),16))':cb=128:cr=128\" -c:v libx264 -preset ultrafast "
      "-bf 2 -g 30 -pix_fmt yuv420p -threads 1 '" +
      timed.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  ASSERT_EQ(vantrel_test::write_untimed_start(timed.string(), untimed.string(), 2000), 60);

  auto probe = vantrel_decoder::probe_media(untimed);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->duration, 300);
  const Exported e = export_file(untimed, true);
  const Decoded out = decode(e.out);
  fs::remove(e.out);
  fs::remove_all(dir);
  ASSERT_EQ(out.pictures.size(), 300u);
  int wrong = 0;
  for (std::size_t k = 0; k < out.pictures.size() && wrong <= 5; ++k) {
    const int shown = number_of(out.pictures[k]);
    if (shown != int(k % 256)) {
      ++wrong;
      ADD_FAILURE() << "frame " << k << " shows " << shown;
    }
  }
}

// Edits of a clip's parts on the main track (cuts between two source ticks
// and within the first one, a part sped up and given its speed back, a part
// slowed and its start taken out, an end trimmed in and out again), then
// exported: every frame shows a picture, and each the source picture the
// edited timeline puts there: at a steady rate the one on screen at the
// part's exact source moment, or the nearest (as a whole clip's export).
TEST(MediaTiming, AnExportOfEditedPartsShowsEachPartsSourcePicture) {
  const fs::path file = fs::path(VANTREL_TEST_MEDIA_DIR) / "numbered_late_picture.mts";
  const Decoded source = decode(file);
  ASSERT_GT(source.pictures.size(), 90u);
  auto probe = vantrel_decoder::probe_media(file);
  ASSERT_TRUE(probe) << probe.error().to_string();
  vm::Project p = vm::Project::new_("t", 30, 1);
  const auto media = p.insert_media(vantrel_decoder::new_media_source(*probe, file));
  const vm::MediaSource m = *p.media_source(media);
  vm::Track track;
  track.id = vm::TrackId::next();
  track.kind = vm::TrackKind::Video;
  const auto t = p.timeline.push_track(track);
  // From a second in, so that a start can be taken out.
  const vm::RationalTime from = vm::RationalTime{1, {1, 1}}.rescale(m.frame_rate);
  const vm::RationalTime length = vm::RationalTime{2, {1, 1}}.rescale(m.frame_rate);
  auto added = p.add_media_clip(t, media, vm::TimeRange{from, length}, {0, {30, 1}});
  ASSERT_TRUE(added.ok());
  Engine engine;
  engine.replace_project(p);
  engine.set_edit_rules({true, true});
  using vantrel_engine::testing::apply_ok;
  const vm::RationalTime at1{1, {30, 1}}, at20{20, {30, 1}}, at41{41, {30, 1}};
  auto created = [](const ActionOutcome& o) {
    return o.as<ActionOutcome::Edited>().change.as<TimelineChange::Created>().clip;
  };
  const vm::ClipId second = created(apply_ok(engine, Action::SplitClip{*added, at20}));
  const vm::ClipId third = created(apply_ok(engine, Action::SplitClip{second, at41}));
  // A cut within the first source tick of the clip.
  (void)created(apply_ok(engine, Action::SplitClip{*added, at1}));
  // Sped up and given its speed back.
  apply_ok(engine, Action::SetClipSpeed{second, {2, 1}, false});
  apply_ok(engine, Action::SetClipSpeed{second, {1, 1}, false});
  // Slowed, then its end trimmed in and out past where it was.
  apply_ok(engine, Action::SetClipSpeed{third, {1, 2}, false});
  const vm::Clip& c = *engine.project().clip(third);
  const int64_t s = c.timeline.start.value, n = c.timeline.duration.value;
  apply_ok(engine, Action::TrimClip{third, {{s, {30, 1}}, {n - 7, {30, 1}}}});
  apply_ok(engine, Action::TrimClip{third, {{s, {30, 1}}, {n + 5, {30, 1}}}});

  const vm::Project& edited = engine.project();
  const auto clips = edited.timeline.track(t)->sorted_clips();
  const int64_t end = clips.back()->timeline.end_value();
  // The exact source moment each tick of the main track shows.
  std::vector<long double> due;
  for (int64_t k = 0; k < end; ++k) {
    long double shows = -1;
    for (const vm::Clip* part : clips) {
      auto at = part->source_time_at({k, {30, 1}});
      if (at && at->has_value()) shows = clip_source_position(*part, {k, {30, 1}}, **at);
    }
    ASSERT_GE(shows, 0) << "the main track has a gap at tick " << k;
    due.push_back(shows);
  }
  const fs::path out = fs::temp_directory_path() / ("vantrel-timing-" + std::to_string(::getpid()) + "-parts.mp4");
  export_::ExportOptions o;
  o.target_height = 180;
  auto stats = export_::export_project(edited, out, false, o, [](std::uint64_t, std::uint64_t) { return true; });
  ASSERT_TRUE(stats) << stats.error().to_string();
  const Decoded exported = decode(out);
  fs::remove(out);
  ASSERT_EQ(exported.pictures.size(), due.size());
  int wrong = 0;
  for (std::size_t k = 0; k < due.size() && wrong <= 5; ++k) {
    const int shown = number_of(exported.pictures[k]);
    const auto on_screen = static_cast<int>(std::floor(due[k] + 1e-9L));
    const auto nearest = static_cast<int>(std::lround(static_cast<double>(due[k])));
    if (shown < 0 || (shown != on_screen && shown != nearest)) {
      ++wrong;
      ADD_FAILURE() << "frame " << k << " shows " << shown << (shown < 0 ? " (no picture)" : "") << ", due "
                    << static_cast<double>(due[k]);
    }
  }
}
