// A media file changed under the project (shortened, replaced by another kind
// of file, removed) is found when the files are looked at again: it counts as
// missing media, the preview draws its clips as missing while it draws every
// other layer, and an export refuses before its first frame, naming each clip
// and file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include <unistd.h>

#include <vantrel_common/log.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_engine/engine_media.hpp>
#include <vantrel_engine/export.hpp>
#include <vantrel_engine/media_check.hpp>

#include "test_support.hpp"

namespace vm = vantrel_models;
namespace fs = std::filesystem;
using namespace vantrel_engine;
using vantrel_engine::testing::engine_in;
using vantrel_engine::testing::make_track;
using vantrel_engine::testing::media;
using vantrel_engine::testing::TempDir;

namespace {

// Written over in place, as a render to the same name does.
void write_over(const fs::path& file, const fs::path& from) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
}

// worker_tiny.mp4: 2 s of 64 x 36 video with sound at 30/1; worker_short.mp4
// is the same rendered again one second long.
struct ClipOfAFile {
  TempDir dir;
  fs::path file = dir / "clip.mp4";
  vm::Project project = vm::Project::new_("t", 30, 1);
  vm::MediaId id;
  vm::TrackId video;

  // A clip on V1 reading the first `frames` frames of the file.
  explicit ClipOfAFile(std::int64_t frames = 60, bool used = true) {
    fs::copy_file(media("worker_tiny.mp4"), file);
    auto probe = vantrel_decoder::probe_media(file);
    EXPECT_TRUE(probe);
    id = project.insert_media(vantrel_decoder::new_media_source(*probe, file));
    vm::Track t = make_track(vm::TrackKind::Video);
    t.name = "V1";
    video = project.timeline.push_track(t);
    if (used) {
      EXPECT_TRUE(project.add_media_clip(video, id, vm::TimeRange{{0, {30, 1}}, {frames, {30, 1}}}, {0, {30, 1}}).ok());
    }
  }
  void replace_with(const char* name) { write_over(file, media(name)); }
};

std::optional<std::string> fault_of(const media_check::MediaFaults& faults, vm::MediaId id) {
  const auto f = faults.find(id);
  if (f == faults.end()) return std::nullopt;
  return f->second.why;
}

}  // namespace

TEST(MediaCheck, AFileThatNoLongerHoldsWhatItsClipsTakeIsAtFault) {
  struct Case {
    const char* name;
    std::int64_t frames;  // what the clip reads; 0: no clip uses the media
    std::function<void(ClipOfAFile&)> change;
    const char* why;  // nullptr: not at fault
  };
  const Case cases[] = {
      {"unchanged", 60, [](ClipOfAFile&) {}, nullptr},
      {"removed", 60, [](ClipOfAFile& f) { fs::remove(f.file); }, "is gone"},
      {"rendered again shorter", 60, [](ClipOfAFile& f) { f.replace_with("worker_short.mp4"); },
       "now lasts 1.0 s where its clips read up to 2.0 s"},
      {"shorter, but the clip reads only its first half second", 15,
       [](ClipOfAFile& f) { f.replace_with("worker_short.mp4"); }, nullptr},
      {"a frame short of the clip's last frame", 60, [](ClipOfAFile& f) { f.replace_with("worker_frame_short.mp4"); },
       "now lasts 1.97 s where its clips read up to 2.00 s"},
      {"a frame short, but the clip ends before", 59,
       [](ClipOfAFile& f) { f.replace_with("worker_frame_short.mp4"); }, nullptr},
      {"as long, at another frame rate", 15, [](ClipOfAFile& f) { f.replace_with("worker_24fps.mp4"); },
       "now holds video at 24 fps where its clips were cut at 30 fps"},
      {"as long, stood upright", 15, [](ClipOfAFile& f) { f.replace_with("worker_upright.mp4"); },
       "now holds 36\u00d764 pictures where its clips were cut for 64\u00d736"},
      {"rendered again with a second of picture and its two of sound", 60,
       [](ClipOfAFile& f) { f.replace_with("worker_picture_short.mp4"); }, nullptr},
      {"larger, of the same shape", 60, [](ClipOfAFile& f) { f.replace_with("worker_large.mp4"); }, nullptr},
      {"a sound file of the same name", 15, [](ClipOfAFile& f) { f.replace_with("tone_stereo_48000.wav"); },
       "has no picture for its video clips now"},
      {"a video without the sound the clip plays", 15,
       [](ClipOfAFile& f) { f.replace_with("worker_silent.mp4"); }, "has no sound for its video clips now"},
      {"another video without sound, of another shape", 15,
       [](ClipOfAFile& f) { f.replace_with("full_range_320x240.mp4"); },
       "now holds 320\u00d7240 pictures where its clips were cut for 64\u00d736"},
      {"rendered again longer", 60, [](ClipOfAFile& f) { f.replace_with("worker_long.mp4"); }, nullptr},
      {"a still picture of the same name", 15, [](ClipOfAFile& f) { f.replace_with("still.png"); },
       "now holds a still picture"},
      {"bytes that are no media", 15, [](ClipOfAFile& f) { f.replace_with("random_bytes.mp4"); },
       "can no longer be read (failed to open media)"},
      {"unused and removed", 0, [](ClipOfAFile& f) { fs::remove(f.file); }, "is gone"},
      {"unused and shortened", 0, [](ClipOfAFile& f) { f.replace_with("worker_short.mp4"); }, nullptr},
  };
  for (const auto& c : cases) {
    ClipOfAFile f(c.frames ? c.frames : 60, c.frames != 0);
    media_check::MediaCheck check;
    EXPECT_TRUE(check.refresh(f.project).empty()) << c.name;
    EXPECT_TRUE(check.faults().empty()) << c.name;
    c.change(f);
    const auto changed = check.refresh(f.project);
    const auto why = fault_of(check.faults(), f.id);
    if (c.why) {
      EXPECT_EQ(why.value_or("(not at fault)"), c.why) << c.name;
      EXPECT_EQ(check.faults().at(f.id).path, f.file) << c.name;
    } else {
      EXPECT_FALSE(why) << c.name << ": " << why.value_or("");
    }
    // Another file than the one seen before: what was decoded of it goes.
    const bool replaced = std::string(c.name) != "unchanged";
    EXPECT_EQ(changed, replaced ? std::vector<vm::MediaId>{f.id} : std::vector<vm::MediaId>{}) << c.name;
    EXPECT_TRUE(check.refresh(f.project).empty()) << c.name << ": the same file again is no change";
  }
}

// Shortened before the project is opened, the media's clip is drawn as
// missing while the sticker above it still shows: at a time past the file's
// end (where its picture cannot be read) as soon as the frame is made, and
// everywhere once the files have been looked at again.
TEST(MediaCheck, APreviewDrawsAChangedMediaAsMissingAndTheTrackAbove) {
  ClipOfAFile f;
  const auto above = f.project.timeline.push_track(make_track(vm::TrackKind::Sticker));
  auto solid = f.project.add_generated_clip(above, vm::Generator::SolidColor{{200, 40, 40, 255}},
                                            vm::TimeRange{{0, {30, 1}}, {60, {30, 1}}});
  ASSERT_TRUE(solid.ok());
  f.project.timeline.clip(*solid)->transform.scale = vm::ScalarParam::constant(0.5f);
  f.replace_with("worker_short.mp4");
  auto made = engine_in(f.dir);
  ASSERT_TRUE(made) << made.error().to_string();
  Engine engine = std::move(made).value();
  engine.replace_project(f.project);
  auto centre = [](const vantrel_compositor::RgbaFrame& frame) {
    const std::size_t i = (std::size_t(frame.height / 2) * frame.width + frame.width / 2) * 4;
    return std::array<int, 3>{frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]};
  };
  auto corner = [](const vantrel_compositor::RgbaFrame& frame) {
    return std::array<int, 3>{frame.pixels[0], frame.pixels[1], frame.pixels[2]};
  };
  const std::array<int, 3> red{200, 40, 40}, black{0, 0, 0};
  auto past_end = engine.preview_frame({45, {30, 1}});
  ASSERT_TRUE(past_end) << past_end.error().to_string();
  EXPECT_EQ(centre(*past_end), red);
  EXPECT_EQ(corner(*past_end), black) << "the missing clip is drawn as nothing";
  EXPECT_EQ(engine.unreadable_media(), std::set<vm::MediaId>{f.id});

  EXPECT_TRUE(engine.check_media().faults_changed);
  ASSERT_TRUE(engine.media_faults().contains(f.id));
  EXPECT_EQ(engine.media_faults().at(f.id).why, "now lasts 1.0 s where its clips read up to 2.0 s");
  for (const std::int64_t tick : {10, 45}) {
    auto frame = engine.preview_frame({tick, {30, 1}});
    ASSERT_TRUE(frame) << frame.error().to_string();
    EXPECT_EQ(centre(*frame), red) << tick;
    EXPECT_EQ(corner(*frame), black) << tick;
    EXPECT_TRUE(engine.unreadable_media().empty()) << "a media at fault is not read at all";
  }
  // Rendered again at full length, the file is the media again.
  f.replace_with("worker_tiny.mp4");
  EXPECT_TRUE(engine.check_media().faults_changed);
  EXPECT_TRUE(engine.media_faults().empty());
  auto back = engine.preview_frame({45, {30, 1}});
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_NE(corner(*back), black);
}

// An export of a project whose clips' files went away or were shortened is
// refused before anything is written, naming each clip and its file.
TEST(MediaCheck, AnExportRefusesBeforeItsFirstFrameNamingEachClipAndFile) {
  ClipOfAFile f;
  const fs::path gone = f.dir / "gone.mp4";
  fs::copy_file(media("worker_tiny.mp4"), gone);
  auto probe = vantrel_decoder::probe_media(gone);
  ASSERT_TRUE(probe);
  const auto second = f.project.insert_media(vantrel_decoder::new_media_source(*probe, gone));
  vm::Track t = make_track(vm::TrackKind::Video);
  t.name = "V2";
  const auto v2 = f.project.timeline.push_track(t);
  auto late = f.project.add_media_clip(v2, second, vm::TimeRange{{0, {30, 1}}, {30, {30, 1}}}, {15, {30, 1}});
  ASSERT_TRUE(late.ok());
  f.replace_with("worker_short.mp4");
  fs::remove(gone);

  bool started = false;
  auto r = export_::export_project(f.project, f.dir / "out.mp4", false, {}, [&](std::uint64_t, std::uint64_t) {
    started = true;
    return true;
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "export: these clips' media can't be used: the clip at 0.0 s on V1 uses " + f.file.string() +
                ", which now lasts 1.0 s where its clips read up to 2.0 s; the clip at 0.5 s on V2 uses " +
                gone.string() + ", which is gone. Relink the media or remove the clips, then export again.");
  EXPECT_FALSE(started);
  EXPECT_EQ(f.dir.entries(), 1u) << "nothing but the clip's file";

  // A frame short of the clip's end, or as long at another frame rate, the
  // file lacks a picture the export would reach; it is named before the
  // first frame rather than when the export gets there.
  fs::copy_file(media("worker_tiny.mp4"), gone);
  for (const char* name : {"worker_frame_short.mp4", "worker_24fps.mp4"}) {
    f.replace_with(name);
    started = false;
    auto again = export_::export_project(f.project, f.dir / "out.mp4", false, {}, [&](std::uint64_t, std::uint64_t) {
      started = true;
      return true;
    });
    ASSERT_FALSE(again) << name;
    EXPECT_EQ(again.error().to_string().rfind("export: these clips' media can't be used: the clip at 0.0 s on V1 uses " +
                                                  f.file.string() + ", which now ",
                                              0),
              0u)
        << name << ": " << again.error().to_string();
    EXPECT_FALSE(started) << name;
  }
  fs::remove(gone);
  f.replace_with("worker_short.mp4");

  // A clip the export does not read (its track hidden, its sound not heard
  // there, or its file without sound to hear) does not hold it back.
  const std::string first_only = "these clips' media can't be used: the clip at 0.0 s on V1 uses " + f.file.string() +
                                 ", which now lasts 1.0 s where its clips read up to 2.0 s. Relink the media or "
                                 "remove the clips, then export again.";
  f.project.timeline.track(v2)->enabled = false;
  f.project.timeline.clip(*late)->volume = vm::ScalarParam::constant(0.0f);
  EXPECT_EQ(export_::unusable_media(f.project, media_check::export_faults(f.project)).value_or(""), first_only);
  // Its sound, though heard, is left out with its file rather than holding
  // back the export of what shows.
  f.project.timeline.clip(*late)->volume = vm::ScalarParam::constant(1.0f);
  EXPECT_EQ(export_::unusable_media(f.project, media_check::export_faults(f.project)).value_or(""), first_only);
  EXPECT_TRUE(media_check::sound_lost(media_check::export_faults(f.project)).contains(second));
  // ...and the clip exported silent is named, not the one that refuses it.
  EXPECT_EQ(media_check::unheard_clips_text(f.project, media_check::export_faults(f.project)),
            "the clip at 0.5 s on V2 uses " + gone.string() + ", which is gone");
  f.project.media.at(second).has_audio = false;
  EXPECT_EQ(export_::unusable_media(f.project, media_check::export_faults(f.project)).value_or(""), first_only);
  EXPECT_EQ(media_check::unheard_clips_text(f.project, media_check::export_faults(f.project)), "");
}

namespace {

// The mean difference of two pictures' brightness, 0 to 255.
double luma_distance(const AVFrame& a, const AVFrame& b) {
  if (a.width != b.width || a.height != b.height) return 255.0;
  double sum = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      sum += std::abs(int(a.data[0][y * a.linesize[0] + x]) - int(b.data[0][y * b.linesize[0] + x]));
    }
  }
  return sum / (a.width * a.height);
}

}  // namespace

// A recording whose sound goes on a second after its last picture (one
// second of picture, two of sound) lasts as long as its sound: a clip of all
// of it is whole, its file is not short, and past the last picture that
// picture stays while the sound plays on, in the preview and the export
// alike, drawn by the compositor (under a sticker) or passed straight to the
// encoder (alone).
TEST(PictureShorterThanSound, TheLastPictureStaysWhileTheSoundPlaysOn) {
  for (const char* name : {"worker_picture_short.mp4", "long_sound.mp4"}) {
    for (const bool composited : {false, true}) {
      SCOPED_TRACE(std::string(name) + (composited ? " under a sticker" : " alone"));
      TempDir dir;
      const fs::path file = dir / name;
      fs::copy_file(media(name), file);
      auto probe = vantrel_decoder::probe_media(file);
      ASSERT_TRUE(probe);
      vm::Project project = vm::Project::new_("t", 30, 1);
      const vm::MediaId id = project.insert_media(vantrel_decoder::new_media_source(*probe, file));
      ASSERT_EQ(project.media_source(id)->duration, (vm::RationalTime{60, {30, 1}})) << "the sound's two seconds";
      vm::Track track = make_track(vm::TrackKind::Video);
      track.name = "V1";
      const auto v1 = project.timeline.push_track(track);
      ASSERT_TRUE(project.add_media_clip(v1, id, vm::TimeRange{{0, {30, 1}}, {60, {30, 1}}}, {0, {30, 1}}).ok());
      if (composited) {
        const auto above = project.timeline.push_track(make_track(vm::TrackKind::Sticker));
        auto solid = project.add_generated_clip(above, vm::Generator::SolidColor{{200, 40, 40, 255}},
                                                vm::TimeRange{{0, {30, 1}}, {60, {30, 1}}});
        ASSERT_TRUE(solid.ok());
        project.timeline.clip(*solid)->transform.scale = vm::ScalarParam::constant(0.25f);
      }
      EXPECT_TRUE(media_check::export_faults(project).empty()) << "a picture tail within its own sound is no fault";

      auto made = engine_in(dir);
      ASSERT_TRUE(made) << made.error().to_string();
      Engine engine = std::move(made).value();
      engine.replace_project(project);
      auto last = engine.preview_frame({29, {30, 1}});
      ASSERT_TRUE(last) << last.error().to_string();
      for (const std::int64_t tick : {30, 45, 59}) {
        auto frame = engine.preview_frame({tick, {30, 1}});
        ASSERT_TRUE(frame) << frame.error().to_string();
        EXPECT_TRUE(engine.unreadable_media().empty()) << tick;
        EXPECT_EQ(frame->pixels, last->pixels) << tick << ": the last picture, not the layer drawn as missing";
      }

      const fs::path out = dir / "out.mp4";
      auto r = export_::export_project(project, out, false, {}, [](std::uint64_t, std::uint64_t) { return true; });
      ASSERT_TRUE(r) << r.error().to_string();
      EXPECT_EQ(r->frames, 60u);
      auto exported = vantrel_decoder::probe_media(out);
      ASSERT_TRUE(exported);
      EXPECT_TRUE(exported->has_audio);
      EXPECT_EQ(exported->duration, 60) << "the sound's two seconds";
      std::vector<vantrel_decoder::ffmpeg::FramePtr> pictures;
      ASSERT_TRUE(vantrel_engine::testing::for_each_picture(out, [&](const AVFrame& f) {
        pictures.emplace_back(av_frame_clone(&f));
      }));
      ASSERT_EQ(pictures.size(), 60u);
      // The tiny picture's pattern barely changes its brightness; the larger
      // one's tells each picture apart.
      if (std::string(name) != "long_sound.mp4") continue;
      EXPECT_GT(luma_distance(*pictures[20], *pictures[29]), 5.0) << "the pictures before move";
      for (const std::size_t i : {30u, 45u, 59u}) {
        EXPECT_LT(luma_distance(*pictures[i], *pictures[29]), 1.0) << "exported picture " << i;
      }
    }
  }
}

// The export's own look before its first frame starts from what the editor's
// last look saw: only a file changed since is probed again, so an export of
// an unchanged project starts at once, and a file changed or gone meanwhile
// is still found.
TEST(MediaCheck, AnExportProbesOnlyTheFilesChangedSinceTheLastLook) {
  TempDir dir;
  vm::Project project = vm::Project::new_("t", 30, 1);
  vm::Track track = make_track(vm::TrackKind::Video);
  track.name = "V1";
  const auto v1 = project.timeline.push_track(track);
  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir / ("clip" + std::to_string(i) + ".mp4"));
    fs::copy_file(media("worker_tiny.mp4"), files.back());
    auto probe = vantrel_decoder::probe_media(files.back());
    ASSERT_TRUE(probe);
    const auto id = project.insert_media(vantrel_decoder::new_media_source(*probe, files.back()));
    ASSERT_TRUE(project.add_media_clip(v1, id, vm::TimeRange{{0, {30, 1}}, {10, {30, 1}}}, {10 * i, {30, 1}}).ok());
  }
  media_check::MediaCheck editor;
  editor.refresh(project);
  // Starts the export and stops it at its first frame: how many files it probed, and why it would not start.
  auto start = [&](bool from_the_last_look) {
    vantrel_common::log::Capture capture;
    export_::ExportOptions options;
    if (from_the_last_look) options.media_seen = editor;
    auto r = export_::export_project(project, dir / "out.mp4", false, options,
                                     [](std::uint64_t, std::uint64_t) { return false; });
    const auto lines = capture.lines();
    const auto probed = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.find("media file probed") != std::string::npos; });
    return std::pair{probed, r ? std::string() : r.error().to_string()};
  };
  EXPECT_EQ(start(false), (std::pair<long, std::string>{3, "export cancelled"})) << "afresh, every file";
  EXPECT_EQ(start(true), (std::pair<long, std::string>{0, "export cancelled"})) << "nothing changed since";
  write_over(files[1], media("worker_large.mp4"));
  EXPECT_EQ(start(true), (std::pair<long, std::string>{1, "export cancelled"})) << "the one rendered again";
  fs::remove(files[2]);
  const auto [probed, refused] = start(true);
  EXPECT_EQ(probed, 1);
  EXPECT_NE(refused.find("the clip at 0.7 s on V1 uses " + files[2].string() + ", which is gone"), std::string::npos)
      << refused;
}

// What a changed file loses is per part: a re-render without sound keeps the
// picture, a sound file of the same name keeps the sound, and a file gone,
// cut short or of another kind gives nothing.
TEST(MediaCheck, AFaultLosesOnlyThePartTheFileNoLongerHolds) {
  struct Case {
    const char* name;
    const char* replacement;  // nullptr: removed
    std::int64_t frames;      // what the clip reads
    bool picture_lost, sound_lost;
  };
  const Case cases[] = {
      {"removed", nullptr, 15, true, true},
      {"rendered again shorter", "worker_short.mp4", 60, true, true},
      {"rendered again without sound", "worker_silent.mp4", 60, false, true},
      {"a sound file of the same name", "tone_stereo_48000.wav", 15, true, false},
      {"a still picture of the same name", "still.png", 15, true, true},
  };
  for (const auto& c : cases) {
    ClipOfAFile f(c.frames);
    media_check::MediaCheck check;
    check.refresh(f.project);
    if (c.replacement) {
      f.replace_with(c.replacement);
    } else {
      fs::remove(f.file);
    }
    check.refresh(f.project);
    ASSERT_TRUE(check.faults().contains(f.id)) << c.name;
    EXPECT_EQ(check.faults().at(f.id).picture_lost, c.picture_lost) << c.name;
    EXPECT_EQ(check.faults().at(f.id).sound_lost, c.sound_lost) << c.name;
    EXPECT_EQ(check.faults().at(f.id).gone, c.replacement == nullptr) << c.name;
  }
}

namespace {
// Runs `f` as a user other than the owner of the test's files: the superuser
// reads a file whatever its permissions say.
template <class F>
void as_another_user(F f) {
  if (::geteuid() != 0) {
    f();
    return;
  }
  ASSERT_EQ(::setegid(65534), 0);
  ASSERT_EQ(::seteuid(65534), 0);
  f();
  ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(::setegid(0), 0);
}
}  // namespace

// Readability is looked at each time, as a decoder would open the file: a
// file whose read permission is taken away is at fault, one given it back is
// the media again, and both count as another file than before.
TEST(MediaCheck, AFileMadeUnreadableOrReadableAgainIsSeenAtTheNextLook) {
  ClipOfAFile f;
  fs::permissions(f.dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(f.file, readable);
  media_check::MediaCheck check;
  as_another_user([&] {
    check.refresh(f.project);
    EXPECT_TRUE(check.faults().empty());
  });
  fs::permissions(f.file, fs::perms::owner_write);
  as_another_user([&] {
    EXPECT_EQ(check.refresh(f.project), std::vector<vm::MediaId>{f.id});
    EXPECT_EQ(fault_of(check.faults(), f.id).value_or("(not at fault)"), "can no longer be read (Permission denied)");
    EXPECT_TRUE(check.refresh(f.project).empty()) << "still unreadable is no change";
  });
  fs::permissions(f.file, readable);
  as_another_user([&] {
    EXPECT_EQ(check.refresh(f.project), std::vector<vm::MediaId>{f.id});
    EXPECT_TRUE(check.faults().empty()) << fault_of(check.faults(), f.id).value_or("");
  });
  // Unreadable from the first look (before it was ever probed), then readable.
  media_check::MediaCheck fresh;
  fs::permissions(f.file, fs::perms::owner_write);
  as_another_user([&] { fresh.refresh(f.project); });
  EXPECT_TRUE(fresh.faults().contains(f.id));
  fs::permissions(f.file, readable);
  as_another_user([&] { fresh.refresh(f.project); });
  EXPECT_TRUE(fresh.faults().empty()) << fault_of(fresh.faults(), f.id).value_or("");
}

namespace {
// worker_tiny.mp4's clip on V1 and its linked sound on A1 (both unnamed, so
// their headers' names are what the user reads).
struct LinkedClips : ClipOfAFile {
  vm::TrackId audio;
  vm::ClipId sound;
  LinkedClips() : ClipOfAFile(0, false) {
    project.timeline.track(video)->name.clear();
    audio = project.timeline.push_track(make_track(vm::TrackKind::Audio));
    const vm::TimeRange range{{0, {30, 1}}, {60, {30, 1}}};
    auto picture = project.add_media_clip(video, id, range, {15, {30, 1}});
    auto heard = project.add_media_clip(audio, id, range, {15, {30, 1}});
    EXPECT_TRUE(picture.ok() && heard.ok());
    sound = *heard;
    const vm::LinkId link{1};
    project.timeline.use_link_id(link);
    project.timeline.clip(*picture)->link = link;
    project.timeline.clip(*heard)->link = link;
  }
};
}  // namespace

// A video rendered again without its sound: the preview and the export draw
// its picture; only the clips that take its sound are named, with their
// tracks as their headers name them, and a picture clip that played its own
// sound is exported without it.
TEST(MediaCheck, AVideoWithoutItsSoundIsStillDrawnAndExported) {
  LinkedClips f;
  auto made = engine_in(f.dir);
  ASSERT_TRUE(made) << made.error().to_string();
  Engine engine = std::move(made).value();
  engine.replace_project(f.project);
  engine.check_media();
  f.replace_with("worker_silent.mp4");
  EXPECT_TRUE(engine.check_media().faults_changed);
  ASSERT_TRUE(engine.media_faults().contains(f.id));
  auto frame = engine.preview_frame({30, {30, 1}});
  ASSERT_TRUE(frame) << frame.error().to_string();
  const std::array<int, 3> corner{frame->pixels[0], frame->pixels[1], frame->pixels[2]};
  EXPECT_NE(corner, (std::array<int, 3>{0, 0, 0})) << "the picture is drawn";
  EXPECT_EQ(export_::unusable_media(engine.project(), media_check::export_faults(engine.project())).value_or(""),
            "these clips' media can't be used: the clip at 0.5 s on A1 uses " + f.file.string() +
                ", which has no sound for its sound clips now. Relink the media or remove the clips, then export "
                "again.");
  // Without the sound clip, the picture clip plays the file's own sound,
  // which is gone: the export goes on with the picture alone.
  vm::Project alone = engine.project();
  ASSERT_TRUE(alone.remove_clip(f.sound).has_value());
  auto r = export_::export_project(alone, f.dir / "out.mp4", false, {},
                                   [](std::uint64_t, std::uint64_t) { return true; });
  ASSERT_TRUE(r) << r.error().to_string();
  auto exported = vantrel_decoder::probe_media(f.dir / "out.mp4");
  ASSERT_TRUE(exported);
  EXPECT_FALSE(exported->has_audio);
  EXPECT_GT(exported->width, 0u);
}

// A file of the same kind at the media's own path that lasts longer (or
// shorter, with every clip still in it) is the media, which takes the
// file's length, so a trim can reach the new end.
TEST(MediaCheck, AChangedLengthAtTheOwnPathIsTakenWhenEveryClipStillLies) {
  ClipOfAFile f(15);
  auto made = engine_in(f.dir);
  ASSERT_TRUE(made) << made.error().to_string();
  Engine engine = std::move(made).value();
  engine.replace_project(f.project);
  engine.check_media();
  const auto revision = engine.revision();
  for (const char* name : {"worker_long.mp4", "worker_short.mp4"}) {
    f.replace_with(name);
    auto probe = vantrel_decoder::probe_media(f.file);
    ASSERT_TRUE(probe);
    const vm::RationalTime length = vantrel_decoder::new_media_source(*probe, f.file).duration;
    engine.check_media();
    EXPECT_TRUE(engine.media_faults().empty()) << name;
    EXPECT_EQ(engine.project().media_source(f.id)->duration, length) << name;
  }
  EXPECT_GT(engine.revision(), revision) << "the project holds another length";
}

// An analysis reads its clips' sound from their files: one whose sound is
// lost is refused, saying which clip and why, and stores nothing.
TEST(MediaCheck, AnAnalysisOfAMediaWhoseSoundIsLostIsRefused) {
  LinkedClips f;
  auto made = engine_in(f.dir);
  ASSERT_TRUE(made) << made.error().to_string();
  Engine engine = std::move(made).value();
  engine.replace_project(f.project);
  engine.check_media();
  f.replace_with("worker_short.mp4");
  engine.check_media();
  const std::string why = "couldn't read " + f.file.string() +
                          " for the clip at 0.5 s on A1: it now lasts 1.0 s where its clips read up to 2.0 s";
  auto beats = engine.apply(Action::DetectBeats{f.sound});
  ASSERT_FALSE(beats);
  EXPECT_EQ(beats.error().to_string(), why);
  EXPECT_TRUE(engine.project().clip(f.sound)->beats.empty());
  auto duck = engine.apply(Action::Duck{{f.sound}, {}, 0.025f, 0.66f, 0.08f, 0.32f});
  ASSERT_FALSE(duck);
  EXPECT_EQ(duck.error().to_string(), why);
  EXPECT_EQ(engine.history().undo_len(), 0u);
}

// A file that changes after the export's own look is named as changed when
// the export fails to read it; one whose change the look could not see
// names the file and the clip.
TEST(MediaCheck, AnExportThatMeetsAChangedFileSaysSo) {
  for (const bool touched : {false, true}) {
    SCOPED_TRACE(touched ? "changed during the export" : "changed before, unseen");
    ClipOfAFile f;
    media_check::MediaCheck seen;
    seen.refresh(f.project);
    // Bytes that are no media in place, of the same size and time: the look
    // before the export takes them for the file it saw.
    const auto size = fs::file_size(f.file);
    const auto time = fs::last_write_time(f.file);
    f.replace_with("random_bytes.mp4");
    fs::resize_file(f.file, size);
    fs::last_write_time(f.file, time);
    export_::ExportOptions options;
    options.media_seen = seen;
    bool first = true;
    auto r = export_::export_project(f.project, f.dir / "out.mp4", false, options, [&](std::uint64_t, std::uint64_t) {
      if (touched && first) fs::last_write_time(f.file, time + std::chrono::seconds(5));
      first = false;
      return true;
    });
    ASSERT_FALSE(r);
    const std::string text = r.error().to_string();
    if (touched) {
      EXPECT_EQ(text, "export: a media file changed while it was exported: the clip at 0.0 s on V1 uses " +
                          f.file.string() + ", which can no longer be read (failed to open media). Relink the "
                                            "media or remove the clips, then export again.");
    } else {
      EXPECT_EQ(text.rfind("couldn't read " + f.file.string() + " for the clip at 0.0 s on V1: ", 0), 0u) << text;
    }
  }
}
