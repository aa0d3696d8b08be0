#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <fstream>

#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/export.hpp>
#include <vantrel_models/persist.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;
using vantrel_engine::export_::ExportOptions;

namespace {

using vantrel_engine::testing::media;
using vantrel_engine::testing::make_track;

using vantrel_engine::testing::engine_in;
using vantrel_engine::testing::TempDir;

// A project at 30/1 with one solid-colour clip of `ticks` ticks.
vm::Project solid_project(std::int64_t ticks, vm::Rgba rgba = {255, 0, 0, 255}) {
  vm::Project p = vm::Project::new_("t", 30, 1);
  const auto s = p.timeline.push_track(make_track(vm::TrackKind::Sticker));
  EXPECT_TRUE(p.add_generated_clip(s, vm::Generator::SolidColor{rgba}, vm::TimeRange{{0, {30, 1}}, {ticks, {30, 1}}}).ok());
  return p;
}

// The 720p test clip on a video track, 60 ticks long.
vm::Project media_project() {
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(media("h264_aac_720p.mp4"));
  EXPECT_TRUE(probe);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, media("h264_aac_720p.mp4")));
  const auto v = p.timeline.push_track(make_track(vm::TrackKind::Video));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  auto added = p.add_media_clip(v, mid, vm::TimeRange{{0, r}, {60, r}}, {0, {30, 1}});
  EXPECT_TRUE(added.ok()) << (added.ok() ? "" : added.error().to_string());
  return p;
}

struct Probed {
  int frames = 0, width = 0, height = 0;
  bool audio = false;
  AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  double first_luma = -1;
};

Probed probe_file(const fs::path& path) {
  Probed out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  int vidx = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  out.audio = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
  auto* par = fmt->streams[vidx]->codecpar;
  out.width = par->width;
  out.height = par->height;
  out.colorspace = par->color_space;
  out.range = par->color_range;
  avformat_close_input(&fmt);
  vantrel_engine::testing::for_each_picture(path, [&](const AVFrame& f) {
    if (out.frames++ != 0) return;
    double s = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) s += f.data[0][y * f.linesize[0] + x];
    out.first_luma = s / (f.width * f.height);
  });
  return out;
}

bool always(std::uint64_t, std::uint64_t) { return true; }

}  // namespace

TEST(ExportSettings, SizesRatesAndQuality) {
  vm::Project p = solid_project(30);  // 1920 x 1080 canvas without video
  struct {
    std::optional<std::uint32_t> target;
    std::optional<std::pair<int, int>> rate;
    std::uint32_t w, h;
    std::uint64_t bits;
  } cases[] = {{std::nullopt, std::nullopt, 1920, 1080, 9'331'200},
               {720, std::nullopt, 1280, 720, 4'147'200},
               {360, std::pair{24, 1}, 640, 360, 2'000'000},
               {1, std::nullopt, 4, 2, 2'000'000},  // 3.6 wide rounds to the nearest even width
               {91, std::nullopt, 160, 90, 2'000'000}};  // an odd target height still exports
  for (const auto& c : cases) {
    ExportOptions o;
    o.target_height = c.target;
    if (c.rate) o.frame_rate_override = c.rate;
    auto s = export_::export_encoder_settings(p, o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, c.w);
    EXPECT_EQ(s->height, c.h);
    EXPECT_EQ(s->bit_rate, c.bits);
    EXPECT_EQ(s->crf, 18);
    EXPECT_TRUE(s->prefer_hardware);
  }
  ExportOptions o;
  o.frame_rate_override = std::pair{0, 1};
  EXPECT_EQ(export_::export_encoder_settings(p, o).error().to_string(), "export: invalid export frame rate");
}

// A named resolution is the short side of what is written, so a portrait
// canvas stays portrait, and the long side follows the canvas's ratio: a
// preset's own, an automatic canvas's from its size.
TEST(ExportSettings, TheNamedSizeIsTheShortSide) {
  struct Case {
    vm::CanvasAspect aspect;
    std::uint32_t canvas_w, canvas_h;  // an automatic canvas's size
    std::optional<std::uint32_t> target;
    std::uint32_t w, h;
  } cases[] = {
      {vm::CanvasAspect::Tall9x16, 0, 0, 1080, 1080, 1920}, {vm::CanvasAspect::Tall9x16, 0, 0, 720, 720, 1280},
      {vm::CanvasAspect::Tall9x16, 0, 0, 480, 480, 854},    {vm::CanvasAspect::Tall9x16, 0, 0, 2160, 2160, 3840},
      {vm::CanvasAspect::Cinema21x9, 0, 0, 2160, 5040, 2160}, {vm::CanvasAspect::Wide16x9, 0, 0, 1080, 1920, 1080},
      {vm::CanvasAspect::Wide16x9, 0, 0, 720, 1280, 720},   {vm::CanvasAspect::Portrait4x5, 0, 0, 1080, 1080, 1350},
      {vm::CanvasAspect::Square1x1, 0, 0, 720, 720, 720},   {vm::CanvasAspect::Auto, 720, 1280, 1080, 1080, 1920},
      {vm::CanvasAspect::Auto, 1280, 720, 480, 854, 480},   {vm::CanvasAspect::Auto, 1920, 1080, 91, 160, 90},
      {vm::CanvasAspect::Tall9x16, 0, 0, std::nullopt, 720, 1280},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "aspect " << int(c.aspect) << ", target " << c.target.value_or(0));
    vm::Project p = vm::Project::new_("t", 30, 1);
    p.timeline.canvas.aspect = c.aspect;
    // The canvas comes from one 720p (or the automatic case's own) video clip.
    const auto v = p.timeline.push_track(make_track(vm::TrackKind::Video));
    vm::MediaSource m;
    m.id = vm::MediaId::next();
    m.path = "/media/clip.mp4";
    m.width = c.canvas_w ? c.canvas_w : 1280;
    m.height = c.canvas_h ? c.canvas_h : 720;
    m.frame_rate = {30, 1};
    m.duration = {300, {30, 1}};
    const auto mid = p.insert_media(m);
    ASSERT_TRUE(p.add_media_clip(v, mid, vm::TimeRange{{0, {30, 1}}, {30, {30, 1}}}, {0, {30, 1}}).ok());
    ExportOptions o;
    o.target_height = c.target;
    auto s = export_::export_encoder_settings(p, o);
    ASSERT_TRUE(s);
    EXPECT_EQ(std::make_pair(s->width, s->height), std::make_pair(c.w, c.h));
  }
}

// What the files hold: a portrait canvas exported at "1080p" is 1080 wide and
// 1920 high; an automatic canvas under a hidden portrait track keeps the
// shown landscape clip's size, in the preview and the file alike.
TEST(Export, FilesHaveTheSizesNamed) {
  TempDir dir;
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine);
  struct Case {
    const char* name;
    vm::CanvasAspect aspect;
    bool hidden_portrait;
    std::optional<std::uint32_t> target;
    int w, h;                    // the file
    std::uint32_t pw, ph;        // the preview frame
  } cases[] = {
      {"9:16 at 1080p", vm::CanvasAspect::Tall9x16, false, 1080, 1080, 1920, 406, 720},
      {"automatic under a hidden portrait track", vm::CanvasAspect::Auto, true, std::nullopt, 1280, 720, 1280, 720},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vm::Project p = vm::Project::new_("t", 30, 1);
    p.timeline.canvas.aspect = c.aspect;
    auto add = [&](const char* file, std::int64_t ticks) {
      auto probe = vantrel_decoder::probe_media(media(file));
      EXPECT_TRUE(probe);
      const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, media(file)));
      const auto v = p.timeline.push_track(make_track(vm::TrackKind::Video));
      const vm::Rational r = p.media_source(mid)->frame_rate;
      EXPECT_TRUE(p.add_media_clip(v, mid, vm::TimeRange{{0, r}, {ticks, r}}, {0, {30, 1}}).ok());
      return v;
    };
    add("h264_aac_720p.mp4", 3);
    if (c.hidden_portrait) p.timeline.track(add("portrait_1080x1920.mp4", 3))->enabled = false;
    engine->replace_project(p);
    auto frame = engine->preview_frame(vm::RationalTime{0, {30, 1}});
    ASSERT_TRUE(frame) << frame.error().to_string();
    EXPECT_EQ(std::make_pair(frame->width, frame->height), std::make_pair(c.pw, c.ph));
    ExportOptions o;
    o.target_height = c.target;
    const fs::path out = dir / "sized.mp4";
    auto stats = export_::export_project(p, out, false, o, always);
    ASSERT_TRUE(stats) << stats.error().to_string();
    const auto got = probe_file(out);
    EXPECT_EQ(std::make_pair(got.width, got.height), std::make_pair(c.w, c.h));
  }
}

TEST(Export, RateChangeFrameCountSizeTagsAndColour) {
  TempDir dir;
  vm::Project p = solid_project(90, {255, 0, 0, 255});
  ExportOptions o;
  o.target_height = 90;
  o.frame_rate_override = std::pair{24, 1};
  std::vector<std::uint64_t> reports;
  auto stats = export_::export_project(p, dir / "out.mp4", false, o, [&](std::uint64_t done, std::uint64_t total) {
    reports.push_back(done);
    EXPECT_EQ(total, 72u);
    return true;
  });
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(stats->frames, 72u);
  ASSERT_EQ(reports.size(), 73u);
  EXPECT_EQ(reports.front(), 0u);
  EXPECT_EQ(reports.back(), 72u);
  const auto got = probe_file(dir / "out.mp4");
  EXPECT_EQ(got.frames, 72);
  EXPECT_EQ(got.width, 160);
  EXPECT_EQ(got.height, 90);
  EXPECT_FALSE(got.audio);  // nothing is heard
  // The 1080p canvas is converted with BT.709 and tagged so, though encoded small.
  EXPECT_EQ(got.colorspace, AVCOL_SPC_BT709);
  EXPECT_EQ(got.range, AVCOL_RANGE_MPEG);
  EXPECT_NEAR(got.first_luma, 63, 2);  // BT.709 studio-range red
  EXPECT_EQ(dir.entries(), 1u);         // no temporary file left behind
}

// A destination the export cannot write says where and why, and leaves nothing.
TEST(Export, AnUnwritableDestinationNamesItsFolderAndTheReason) {
  TempDir dir;
  vm::Project p = solid_project(30);
  ExportOptions o;
  o.target_height = 90;
  const std::string long_name = std::string(300, 'n') + ".mp4";
  fs::create_directories(dir / "folder.mp4");
  fs::create_directories(dir / "read-only");
  fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  std::ofstream(dir / "a-file") << "not a folder";
  struct Case {
    fs::path destination;
    std::string want;
  } cases[] = {
      {dir / "gone" / "out.mp4", "couldn't write out.mp4 in " + (dir / "gone").string() + ": No such file or directory"},
      {dir / "a-file" / "out.mp4", "couldn't write out.mp4 in " + (dir / "a-file").string() + ": Not a directory"},
      {dir / "read-only" / "out.mp4",
       "couldn't write out.mp4 in " + (dir / "read-only").string() + ": Permission denied"},
      {dir / "holiday", "couldn't write holiday in " + dir.path().string() + ": Invalid argument"},
      {dir / "folder.mp4", "the destination is a folder: " + (dir / "folder.mp4").string()},
      {dir / long_name, "couldn't write " + long_name + " in " + dir.path().string() + ": File name too long"},
  };
  for (const auto& c : cases) {
    if (c.destination.parent_path() == dir / "read-only" && ::geteuid() == 0) continue;  // root writes anywhere
    auto r = export_::export_project(p, c.destination, false, o, always);
    ASSERT_FALSE(r) << c.destination;
    EXPECT_EQ(r.error().to_string(), "export: " + c.want);
    EXPECT_EQ(dir.entries(), 3u) << c.destination;  // the folders and the file, and nothing the export made
  }
  fs::permissions(dir / "read-only", fs::perms::owner_all);
}

// The file cannot grow any more while the export writes it (here a limit on
// the size of files, as a full disk does with "No space left on device"):
// the failure names the file and says why in the system's words, as a save
// does, not in the encoder's ("muxer I/O failed").
TEST(Export, AWriteThatFailsNamesTheFileAndTheSystemsReason) {
  TempDir dir;
  vm::Project p = media_project();
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit small = before;
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = export_::export_project(p, dir / "out.mp4", false, {}, always);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &old, nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "export: couldn't write out.mp4 in " + dir.path().string() + ": " +
                                       std::error_code(EFBIG, std::generic_category()).message());
  EXPECT_EQ(dir.entries(), 0u) << "the unfinished file is removed";
}

TEST(Export, MediaClipWithSoundAndTheCpuConversion) {
  TempDir dir;
  vm::Project p = media_project();
  ExportOptions o;
  o.target_height = 90;
  auto stats = export_::export_project(p, dir / "out.mkv", true, o, always);
  ASSERT_TRUE(stats) << stats.error().to_string();
  const auto got = probe_file(dir / "out.mkv");
  EXPECT_EQ(got.frames, 60);
  EXPECT_TRUE(got.audio);
  EXPECT_GT(got.first_luma, 20);  // the test pattern, not a black frame
}

// An export lets go of each clip's decoder once it has drawn the clip for the
// last time (a transition out of it included), so a long timeline of short
// clips holds the decoders of the clips on screen, not one for every clip it
// has passed. Six 10-tick clips with a cross-fade and a wipe between them,
// under one clip scaled over them all: at the end no clip before the last
// has a decoder open, and every frame was made.
TEST(Export, ClosesTheDecodersOfTheClipsItHasPassed) {
  TempDir dir;
  vm::Project p = vm::Project::new_("t", 30, 1);
  auto probe = vantrel_decoder::probe_media(media("h264_aac_720p.mp4"));
  ASSERT_TRUE(probe);
  const auto mid = p.insert_media(vantrel_decoder::new_media_source(*probe, media("h264_aac_720p.mp4")));
  const vm::Rational r = p.media_source(mid)->frame_rate;
  const auto cuts = p.timeline.push_track(make_track(vm::TrackKind::Video));
  std::vector<vm::ClipId> clips;
  for (std::int64_t start = 0; start < 60; start += 10) {
    auto c = p.add_media_clip(cuts, mid, vm::TimeRange{{start, r}, {10, r}}, {start, {30, 1}});
    ASSERT_TRUE(c.ok());
    clips.push_back(*c);
  }
  for (const auto& [left, id] : {std::pair{1, "crossfade"}, std::pair{3, "wipe_right"}}) {
    ASSERT_TRUE(p.add_transition(clips[left], id).ok());
    ASSERT_TRUE(p.set_transition_duration(clips[left], 6).ok());
  }
  const auto over = p.timeline.push_track(make_track(vm::TrackKind::Video));
  auto o = p.add_media_clip(over, mid, vm::TimeRange{{0, r}, {60, r}}, {0, {30, 1}});
  ASSERT_TRUE(o.ok());
  vm::TransformSample small;
  small.scale = 0.4f;
  p.timeline.clip(*o)->transform.set_sample(small);

  auto gpu = vantrel_compositor::gpu::GpuContext::create();
  ASSERT_TRUE(gpu) << gpu.error().to_string();
  auto compositor = vantrel_compositor::Compositor::create(*gpu);
  ASSERT_TRUE(compositor) << compositor.error().to_string();
  DecoderPool pool;
  ExportOptions options;
  options.target_height = 180;
  auto stats = export_::run_export(p, pool, {&*gpu, &*compositor}, dir / "out.mp4", false, options, always);
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(probe_file(dir / "out.mp4").frames, 60);
  for (std::size_t i = 0; i + 1 < clips.size(); ++i) EXPECT_FALSE(pool.has_decoder(clips[i])) << "clip " << i;
  EXPECT_LE(pool.decoder_count(), 2u);
}

// An export killed half-way leaves its locked temporary file, owner-only, the
// one it was told of; the next export to that folder leaves it (and any file
// of a like name) alone: only the caller's record says whose it is. The killed export runs in a fresh
// process (a threadsafe death test re-runs the binary), so no graphics state is
// shared across a fork; the folder reaches it through the environment.
TEST(Export, AKilledExportLeavesTheFileItWasToldOf) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* given = std::getenv("VANTREL_KILLED_EXPORT_DIR");
  fs::path dir;
  if (given) {
    dir = given;
  } else {
    std::string t = (fs::temp_directory_path() / "vantrel-killed-export-XXXXXX").string();
    dir = ::mkdtemp(t.data());
    ::setenv("VANTREL_KILLED_EXPORT_DIR", dir.c_str(), 1);
  }
  vm::Project p = solid_project(60);
  ExportOptions o;
  o.target_height = 90;
  const fs::path told = dir / "told.txt";
  o.temporary_created = [&told](const fs::path& temporary) { std::ofstream(told) << temporary.string(); };
  EXPECT_EXIT(export_::export_project(p, dir / "out.mp4", false, o,
                                      [](std::uint64_t done, std::uint64_t) {
                                        if (done == 5) ::raise(SIGKILL);
                                        return true;
                                      }),
              ::testing::KilledBySignal(SIGKILL), "");
  ::unsetenv("VANTREL_KILLED_EXPORT_DIR");
  std::ifstream in(told);
  const fs::path temporary{std::string{std::istreambuf_iterator<char>(in), {}}};
  in.close();
  fs::remove(told);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path());
  ASSERT_EQ(left, std::vector<fs::path>{temporary});
  EXPECT_EQ(fs::status(left[0]).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  EXPECT_FALSE(fs::exists(dir / "out.mp4"));

  o.temporary_created = nullptr;
  auto stats = export_::export_project(p, dir / "other.mp4", false, o, always);
  ASSERT_TRUE(stats) << stats.error().to_string();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{temporary.filename().string(), "other.mp4"}));
  fs::remove_all(dir);
}

// A destination name as long as the file system takes exports: the hidden
// file written first has a short name of its own.
TEST(Export, LongDestinationNamesExport) {
  vm::Project p = solid_project(10);
  ExportOptions o;
  o.target_height = 90;
  for (const std::size_t length : {246u, 255u}) {
    TempDir dir;
    const std::string name = std::string(length - 4, 'x') + ".mp4";
    auto stats = export_::export_project(p, dir / name, false, o, always);
    ASSERT_TRUE(stats) << length << " bytes: " << stats.error().to_string();
    EXPECT_EQ(probe_file(dir / name).frames, 10);
    EXPECT_EQ(dir.entries(), 1u);
  }
}

TEST(Export, CancelAndFailuresLeaveTheDestinationAlone) {
  TempDir dir;
  vm::Project p = solid_project(60);
  ExportOptions o;
  o.target_height = 90;
  {
    std::ofstream(dir / "out.mp4") << "earlier export";
    auto r = export_::export_project(p, dir / "out.mp4", false, o,
                                     [](std::uint64_t done, std::uint64_t) { return done < 3; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "export cancelled");
    std::ifstream in(dir / "out.mp4");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "earlier export");
    EXPECT_EQ(dir.entries(), 1u);
  }
  {
    // The failure says why, in the system's words.
    auto r = export_::export_project(p, dir / "missing-folder" / "out.mp4", false, o, always);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "export: couldn't write out.mp4 in " + (dir / "missing-folder").string() +
                                         ": No such file or directory");
  }
  {
    vm::Project empty = vm::Project::new_("t", 30, 1);
    auto r = export_::export_project(empty, dir / "empty.mp4", false, o, always);
    EXPECT_EQ(r.error().to_string(), "export: timeline has no content to export");
    EXPECT_FALSE(fs::exists(dir / "empty.mp4"));
  }
  {
    // Exporting over one of the project's own media files is refused.
    const fs::path own = dir / "own.mp4";
    fs::copy_file(media("h264_aac_720p.mp4"), own);
    vm::Project q = media_project();
    vm::MediaSource m = *q.media_source(q.media_iter().begin()->first);
    m.path = own;
    q.insert_media(m);
    const auto before = fs::file_size(own);
    auto r = export_::export_project(q, own, false, o, always);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().to_string().find("one of the project's media files"), std::string::npos);
    EXPECT_EQ(fs::file_size(own), before);
  }
}

TEST(EngineFrames, PreviewSizesBackgroundAndExportAction) {
  TempDir dir;
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine) << engine.error().to_string();
  vm::Project p = solid_project(30, {0, 0, 255, 255});
  p.timeline.canvas.background = {10, 20, 30};
  engine->replace_project(p);
  // 1920 x 1080 canvas -> 1280 x 720 preview; the clip covers it in blue
  auto frame = engine->preview_frame(vm::RationalTime{5, {30, 1}});
  ASSERT_TRUE(frame) << frame.error().to_string();
  EXPECT_EQ(frame->width, 1280u);
  EXPECT_EQ(frame->height, 720u);
  const std::size_t mid = (360u * 1280u + 640u) * 4u;
  EXPECT_EQ(frame->pixels[mid + 2], 255);
  EXPECT_EQ(frame->pixels[mid], 0);
  // past the clip: the background, opaque
  auto bg = engine->preview_frame(vm::RationalTime{40, {30, 1}});
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->pixels[mid], 10);
  EXPECT_EQ(bg->pixels[mid + 1], 20);
  EXPECT_EQ(bg->pixels[mid + 3], 255);
  // a tick at another rate
  auto wrong = engine->preview_frame(vm::RationalTime{5, {25, 1}});
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().is<EngineError::Project>());
  // the generator size query
  EXPECT_EQ(engine->render_generator(vm::Generator::SolidColor{{1, 2, 3, 255}}),
            (GeneratorFootprint{1920u, 1080u, 0u, 0u, 1920u, 1080u}));
  EXPECT_EQ(engine->render_generator(vm::Generator::Sticker{}), std::nullopt);

  // A dry run of the export action writes nothing; the real one writes the file.
  const fs::path out = dir / "engine.mp4";
  auto dry = engine->dry_run(Action::Project{ProjectAction::Export{out}});
  ASSERT_TRUE(dry) << dry.error().to_string();
  EXPECT_FALSE(fs::exists(out));
  const auto rev = engine->revision();
  auto done = engine->apply(Action::Project{ProjectAction::Export{out}});
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(engine->revision(), rev);
  EXPECT_EQ(engine->history().undo_len(), 0u);
}

TEST(EngineFrames, TextIsDrawnWhereExpected) {
  TempDir dir;
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine);
  vm::Project p = vm::Project::new_("t", 30, 1);
  const auto t = p.timeline.push_track(make_track(vm::TrackKind::Text));
  vm::Generator::Text text;
  text.content = "HELLO";
  text.style.font = "DejaVu Sans";
  text.style.size = 200.0f;
  text.style.fill = {255, 255, 255, 255};
  text.style.align_h = vm::TextAlignH::Center;
  text.style.align_v = vm::TextAlignV::Middle;
  ASSERT_TRUE(p.add_generated_clip(t, text, vm::TimeRange{{0, {30, 1}}, {30, {30, 1}}}).ok());
  engine->replace_project(p);
  auto frame = engine->preview_frame(vm::RationalTime{0, {30, 1}});
  ASSERT_TRUE(frame) << frame.error().to_string();
  // white ink near the centre, the black background in the corners
  int white_centre = 0;
  for (std::uint32_t y = 300; y < 420; ++y)
    for (std::uint32_t x = 440; x < 840; ++x) white_centre += frame->pixels[(y * 1280 + x) * 4] > 200;
  EXPECT_GT(white_centre, 1000);
  EXPECT_EQ(frame->pixels[0], 0);
  const auto size = engine->render_generator(text);
  ASSERT_TRUE(size);
  EXPECT_GT(size->ink_width, 100u);
  EXPECT_LT(size->ink_width, 1920u);
}

TEST(EngineFrames, OpenProjectKeepsTheRememberedPathAndFailsWithoutChange) {
  TempDir dir;
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine);
  vm::Project p = media_project();
  // one medium's file is missing: opening still succeeds
  vm::MediaSource gone = *p.media_source(p.media_iter().begin()->first);
  gone.id = vm::MediaId::next();
  gone.path = dir / "gone.mp4";
  p.insert_media(gone);
  ASSERT_TRUE(vm::persist::save_project(p, dir / "slot.vantrel"));
  ASSERT_TRUE(engine->open_project(dir / "slot.vantrel", dir / "original.vantrel"));
  EXPECT_EQ(engine->project_path(), std::optional<fs::path>(dir / "original.vantrel"));
  EXPECT_EQ(engine->project().media_iter().size(), 2u);
  // Restored from a slot: not yet saved under its own name.
  EXPECT_TRUE(engine->has_unsaved_changes());
  auto frame = engine->preview_frame(vm::RationalTime{10, {30, 1}});
  EXPECT_TRUE(frame) << frame.error().to_string();

  std::ofstream(dir / "broken.vantrel") << "{ not json";
  const auto rev = engine->revision();
  EXPECT_FALSE(engine->open_project(dir / "broken.vantrel", std::nullopt));
  EXPECT_EQ(engine->revision(), rev);
  EXPECT_EQ(engine->project_path(), std::optional<fs::path>(dir / "original.vantrel"));
}

// A project handed to the engine whole (not opened from a file) still has its
// media registered, so the frames it decodes are kept and found again.
// No folder could take the cache: the engine still starts, and frames are
// decoded every time without one.
TEST(EngineFrames, WithoutADiskCacheFramesAreStillMade) {
  TempDir dir;
  std::ofstream(dir / "file") << "x";
  EngineOptions opts;
  opts.cache_dir = dir / "file" / "cache";
  opts.disk_cache = false;
  auto engine = Engine::create(opts);
  ASSERT_TRUE(engine) << engine.error().to_string();
  engine->replace_project(media_project());
  auto frame = engine->preview_frame(vm::RationalTime{12, {30, 1}});
  ASSERT_TRUE(frame) << frame.error().to_string();
  const auto* cache = engine->media()->frame_cache();
  ASSERT_NE(cache, nullptr);
  cache->wait_idle();
  EXPECT_EQ(cache->stats().entries, 0u);
  EXPECT_FALSE(cache->enabled());
}

TEST(EngineFrames, AReplacedProjectsFramesReachTheCache) {
  TempDir dir;
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine);
  vm::Project p = media_project();
  vm::MediaSource gone = *p.media_source(p.media_iter().begin()->first);
  gone.id = vm::MediaId::next();
  gone.path = dir / "gone.mp4";
  p.insert_media(gone);  // a missing file is skipped, not an error
  engine->replace_project(p);
  const auto* cache = engine->media()->frame_cache();
  ASSERT_NE(cache, nullptr);
  auto first = engine->preview_frame(vm::RationalTime{12, {30, 1}});
  ASSERT_TRUE(first) << first.error().to_string();
  cache->wait_idle();
  EXPECT_EQ(cache->stats().entries, 1u);
  auto again = engine->preview_frame(vm::RationalTime{12, {30, 1}});
  ASSERT_TRUE(again);
  cache->wait_idle();
  EXPECT_EQ(cache->stats().entries, 1u);
  EXPECT_EQ(again->pixels, first->pixels);
}
