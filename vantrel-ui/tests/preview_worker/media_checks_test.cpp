// The checks that keep a relink by folder and an export from touching the
// wrong file: a stand-in must be the same kind of media, and an export may not
// write over one of the project's own sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "vantrel_common/log.hpp"
#include "worker_fixture.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
namespace fs = std::filesystem;
using C = pw::WorkerCommand;
using pw::testing::WorkerFixture;

namespace {

vm::MediaSource source(std::int64_t millis, std::uint32_t width, bool audio, bool image = false) {
  vm::MediaSource m;
  m.width = width;
  m.height = width ? width / 2 : 0;
  m.frame_rate = {30, 1};
  m.duration = {millis, {1000, 1}};
  m.has_audio = audio;
  m.is_image = image;
  return m;
}

}  // namespace

TEST(RelinkMismatch, TheStreamsDecideAndTheLengthDoesNot) {
  struct Case {
    const char* name;
    vm::MediaSource missing;
    vm::MediaSource found;
    const char* why;  // nullptr: accepted
  };
  const Case cases[] = {
      {"same file", source(10'000, 64, true), source(10'000, 64, true), nullptr},
      {"a longer render", source(5'000, 64, true), source(10'000, 64, true), nullptr},
      {"a shorter take (its clips decide)", source(600'000, 64, true), source(590'000, 64, true), nullptr},
      {"lost its sound", source(2'000, 64, true), source(2'000, 64, false),
       "it holds video without sound, the missing file video with sound"},
      {"sound for a picture", source(2'000, 64, true), source(2'000, 0, true),
       "it holds audio only, the missing file video with sound"},
      {"a still for a video", source(2'000, 64, false), source(0, 64, false, true),
       "it holds a picture, the missing file video without sound"},
      {"pictures have no length to compare", source(0, 64, false, true), source(40, 64, false, true), nullptr},
  };
  for (const auto& c : cases) {
    const auto why = pw::relink_mismatch(c.missing, c.found);
    if (c.why) {
      ASSERT_TRUE(why.has_value()) << c.name;
      EXPECT_EQ(*why, c.why) << c.name;
    } else {
      EXPECT_FALSE(why.has_value()) << c.name << ": " << why.value_or("");
    }
  }
}

TEST(RelinkByFolder, AFileOfTheSameKindIsAcceptedAndTheMediaTakesItsLength) {
  WorkerFixture f;
  // worker_tiny.mp4 is 2 s of 64 x 36 video with sound.
  const auto same = f.media(2, 64, true, "same.mp4");
  const auto longer = f.media(10, 64, true, "longer.mp4");
  const auto silent = f.media(2, 64, false, "silent.mp4");
  const fs::path folder = f.dir / "moved";
  fs::create_directories(folder);
  const fs::path tiny = fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4";
  for (const char* name : {"same.mp4", "longer.mp4", "silent.mp4"}) fs::copy_file(tiny, folder / name);

  pw::dispatch(f.w, C::RelinkFolder{folder});

  EXPECT_EQ(f.project().media_source(same)->path.filename(), "same.mp4");
  EXPECT_EQ(f.project().media_source(same)->path.parent_path(), fs::canonical(folder));
  // No clip reads past the file's two seconds.
  EXPECT_EQ(f.project().media_source(longer)->path, fs::canonical(folder / "longer.mp4"));
  EXPECT_EQ(f.project().media_source(longer)->duration.rescale({1000, 1}).value, 2000);
  EXPECT_EQ(f.project().media_source(silent)->path, f.dir / "silent.mp4");
  ASSERT_FALSE(f.port->snapshot().errors.empty());
  const std::string error = f.port->snapshot().errors.back();
  EXPECT_EQ(error.rfind("Some files in " + folder.string() + " were not relinked", 0), 0u) << error;
  EXPECT_EQ(error.find("longer.mp4"), std::string::npos) << error;
  EXPECT_NE(error.find("silent.mp4 (it holds video with sound, the missing file video without sound)"),
            std::string::npos)
      << error;
  const auto projection = f.port->last_projection();
  ASSERT_TRUE(projection);
  EXPECT_FALSE(projection->missing_media.contains(same));
  EXPECT_FALSE(projection->missing_media.contains(longer));
  EXPECT_TRUE(projection->missing_media.contains(silent));
}

TEST(ExportDestination, AProjectSourceIsRefused) {
  WorkerFixture f;
  f.media(2, 64, true, "source.mp4");
  std::ofstream(f.dir / "source.mp4") << "x";
  fs::create_directories(f.dir / "sub");
  const vm::Project& project = f.project();
  struct Case {
    const char* name;
    fs::path destination;
    bool refused;
  };
  const Case cases[] = {
      {"the source itself", f.dir / "source.mp4", true},
      {"the source by a longer way", f.dir / "sub" / ".." / "source.mp4", true},
      {"a new file beside it", f.dir / "out.mp4", false},
      {"no destination", fs::path(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pw::export_destination_error(project, c.destination).has_value(), c.refused) << c.name;
  }
  // A link to the source is the source.
  fs::create_symlink(f.dir / "source.mp4", f.dir / "link.mp4");
  EXPECT_TRUE(pw::export_destination_error(project, f.dir / "link.mp4").has_value());
  // A missing source refuses its own old path too: relinking may bring it back.
  f.media(2, 64, true, "gone.mp4");
  EXPECT_TRUE(pw::export_destination_error(f.project(), f.dir / "gone.mp4").has_value());
}

TEST(ExportDestination, TheWorkerReportsTheRefusalAndStartsNoJob) {
  WorkerFixture f;
  f.media(2, 64, true, "source.mp4");
  std::ofstream(f.dir / "source.mp4") << "keep";
  vantrel_common::log::Capture cap;
  pw::dispatch(f.w, C::Export{f.dir / "source.mp4", std::nullopt, std::nullopt, 30});
  ASSERT_EQ(f.port->snapshot().exports.size(), 1u);
  const auto status = f.port->snapshot().exports.back();
  EXPECT_TRUE(status.failed);
  EXPECT_FALSE(status.running);
  EXPECT_EQ(status.message.rfind("Export refused: ", 0), 0u) << status.message;
  EXPECT_FALSE(f.ctx.export_slot.running->load());
  std::ifstream in(f.dir / "source.mp4");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
}

namespace {

const fs::path kMediaDir = fs::path(VANTREL_TEST_MEDIA_DIR);

// Written over in place, as a render to the same name does.
void write_over(const fs::path& file, const fs::path& with) {
  std::ifstream in(with, std::ios::binary);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
}

// The project's one media: a copy of worker_tiny.mp4 (2 s, 64 x 36, with
// sound) imported as it is, all of it under a clip on V1.
struct OneFile {
  WorkerFixture f;
  fs::path file = f.dir / "clip.mp4";
  vm::MediaId media;

  OneFile() {
    fs::copy_file(kMediaDir / "worker_tiny.mp4", file);
    pw::dispatch(f.w, C::Import{file});
    media = f.project().media.begin()->first;
    const auto v1 = f.track(vm::TrackKind::Video, "V1");
    f.media_clip(v1, media, 0, 60);
  }
  bool missing() {
    const auto p = f.port->last_projection();
    return p && p->missing_media.contains(media);
  }
};

}  // namespace

// A media file deleted, or rendered again shorter, while its project is open
// is missing once the files are looked at again (the window active again
// after the user was elsewhere); one that is whole again is not. A look that
// finds nothing new publishes nothing.
TEST(MediaCheckedAgain, AFileChangedWhileTheProjectIsOpenIsMissingAfterALook) {
  OneFile o;
  pw::dispatch(o.f.w, C::CheckMedia{});
  const std::size_t before = o.f.published();
  pw::dispatch(o.f.w, C::CheckMedia{});
  EXPECT_EQ(o.f.published(), before) << "nothing changed, nothing is published";
  EXPECT_FALSE(o.missing());

  struct Step {
    const char* name;
    std::function<void()> change;
    bool missing;
    const char* why;  // what the relink dialog says changed; nullptr: nothing
  };
  const Step steps[] = {
      {"rendered again 1 s long", [&] { write_over(o.file, kMediaDir / "worker_short.mp4"); }, true,
       "now lasts 1.0 s where its clips read up to 2.0 s"},
      {"whole again", [&] { write_over(o.file, kMediaDir / "worker_tiny.mp4"); }, false, nullptr},
      {"deleted", [&] { fs::remove(o.file); }, true, nullptr},
  };
  for (const auto& s : steps) {
    s.change();
    pw::dispatch(o.f.w, C::CheckMedia{});
    EXPECT_EQ(o.missing(), s.missing) << s.name;
    const auto p = o.f.port->last_projection();
    ASSERT_TRUE(p);
    const auto why = p->missing_why.find(o.media);
    EXPECT_EQ(why == p->missing_why.end() ? "(nothing)" : why->second, s.why ? s.why : "(nothing)") << s.name;
  }
}

// A longer render at the media's own path is the media: not missing, and its
// tile shows the file's own length from the look that found it.
TEST(MediaCheckedAgain, ALongerFileAtItsOwnPathIsTakenAtItsLength) {
  OneFile o;
  pw::dispatch(o.f.w, C::CheckMedia{});
  const std::size_t before = o.f.published();
  write_over(o.file, kMediaDir / "worker_long.mp4");
  pw::dispatch(o.f.w, C::CheckMedia{});
  EXPECT_GT(o.f.published(), before) << "the new length was not shown";
  EXPECT_FALSE(o.missing());
  const auto p = o.f.port->last_projection();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->project.media_source(o.media)->duration.rescale({1000, 1}).value, 4000);
}

// A media whose sound is lost is not heard: a file rendered again at another
// rate or shorter still has sound, but not the sound its clips were cut to,
// and playback plays none of it until the file is whole again. A sound file
// of the same name lost only the picture: its sound is heard.
TEST(MediaCheckedAgain, AMediaDrawnAsMissingIsNotHeard) {
  OneFile o;
  const auto heard = [&] {
    const auto mix = o.f.port->last_mix();
    return std::any_of(mix.begin(), mix.end(), [&](const auto& c) { return c.path == o.file; });
  };
  pw::dispatch(o.f.w, C::CheckMedia{});
  pw::publish_projection(o.f.w);
  ASSERT_TRUE(heard());
  struct Step {
    const char* name;
    const char* with;  // nullptr: deleted
    bool missing;
    bool heard;
  };
  const Step steps[] = {
      {"rendered again at 24 fps", "worker_24fps.mp4", true, false},
      {"whole again", "worker_tiny.mp4", false, true},
      {"a sound file of that name", "tone_stereo_48000.wav", true, true},
      {"rendered again without sound", "worker_silent.mp4", true, false},
      {"whole again", "worker_tiny.mp4", false, true},
      {"rendered again 1 s long", "worker_short.mp4", true, false},
      {"deleted", nullptr, true, false},
  };
  for (const auto& s : steps) {
    if (s.with) {
      write_over(o.file, kMediaDir / s.with);
    } else {
      fs::remove(o.file);
    }
    pw::dispatch(o.f.w, C::CheckMedia{});
    EXPECT_EQ(o.missing(), s.missing) << s.name;
    EXPECT_EQ(heard(), s.heard) << s.name;
  }
}

// An export of a clip whose file went away while the project was open is
// refused before the job starts, naming the clip and its file, and the media
// shows as missing.
TEST(MediaCheckedAgain, AnExportOfAClipWhoseFileWentAwayIsRefusedNamingIt) {
  OneFile o;
  fs::remove(o.file);
  pw::dispatch(o.f.w, C::Export{o.f.dir / "out.mp4", std::nullopt, std::nullopt, 30});
  ASSERT_EQ(o.f.port->snapshot().exports.size(), 1u);
  const auto status = o.f.port->snapshot().exports.back();
  EXPECT_TRUE(status.failed);
  EXPECT_EQ(status.message, "Export refused: these clips' media can't be used: the clip at 0.0 s on V1 uses " +
                                o.file.string() +
                                ", which is gone. Relink the media or remove the clips, then export again.");
  EXPECT_FALSE(o.f.ctx.export_slot.running->load());
  EXPECT_TRUE(o.missing());
}

// The export job's own look before its first frame starts from the worker's
// look just before it: a project whose files are as they were probes none of
// them again, and starts as quickly as without the look.
TEST(MediaCheckedAgain, AnExportOfAnUnchangedProjectProbesNoFileAgain) {
  OneFile o;
  pw::dispatch(o.f.w, C::CheckMedia{});
  vantrel_common::log::Capture capture;
  pw::dispatch(o.f.w, C::Export{o.f.dir / "out.mp4", std::nullopt, std::nullopt, 30});
  ASSERT_TRUE(o.f.port->wait_for([](const auto& r) { return !r.exports.empty() && !r.exports.back().running; }));
  EXPECT_TRUE(o.f.port->snapshot().exports.back().finished) << o.f.port->snapshot().exports.back().message;
  EXPECT_FALSE(capture.contains("media file probed"));
}

// "Locate…" refuses a file that "Locate folder" would refuse, with the same
// words, and takes the file that folder takes.
TEST(RelinkOneFile, RefusesWhatAFolderRelinkRefusesInTheSameWords) {
  struct Case {
    const char* candidate;  // of the generated media, put where the missing file was named
    const char* why;        // nullptr: taken
  };
  const Case cases[] = {
      {"worker_short.mp4", "it lasts 1.0 s, its clips read up to 2.0 s"},
      // Longer renders, in which the clip still lies: another size is no
      // other kind of media.
      {"worker_long.mp4", nullptr},
      {"h264_aac_720p.mp4", nullptr},
      {"full_range_320x240.mp4", "the file has no sound for this media's video clips"},
      {"tone_stereo_48000.wav", "the file has no picture for this media's video clips"},
      {"random_bytes.mp4", "it cannot be read"},
      // Near the missing file's length, but without the frame the clip ends on.
      {"worker_frame_short.mp4", "it lasts 1.97 s, its clips read up to 2.00 s"},
      {"worker_tiny.mp4", nullptr},
      // As long at another rate: the clip is carried over to it.
      {"worker_24fps.mp4", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> said[2];
    for (const bool by_folder : {false, true}) {
      WorkerFixture f;
      const auto media = f.media(2, 64, true, "clip.mp4");
      f.media_clip(f.track(vm::TrackKind::Video, "V1"), media, 0, 60);
      const fs::path folder = f.dir / "found";
      fs::create_directories(folder);
      const fs::path candidate = folder / "clip.mp4";
      fs::copy_file(kMediaDir / c.candidate, candidate);
      pw::dispatch(f.w, by_folder ? C{C::RelinkFolder{folder}} : C{C::Relink{WorkerFixture::id(media), candidate}});
      const bool taken = f.project().media_source(media)->path == fs::canonical(candidate);
      EXPECT_EQ(taken, c.why == nullptr) << c.candidate << (by_folder ? " by folder" : " alone");
      // A file taken is the media's file: it is not missing the moment after.
      const auto shown = f.port->last_projection();
      if (taken && shown) {
        EXPECT_FALSE(shown->missing_media.contains(media)) << c.candidate;
      }
      const auto errors = f.port->snapshot().errors;
      if (errors.empty()) continue;
      const std::string& e = errors.back();
      const std::string alone = "Couldn't relink to " + candidate.string() + ": ";
      const std::string listed = "clip.mp4 (";
      if (!by_folder && e.rfind(alone, 0) == 0) said[0] = e.substr(alone.size());
      if (const auto at = e.find(listed); by_folder && at != std::string::npos) {
        said[1] = e.substr(at + listed.size(), e.rfind(")") - at - listed.size());
      }
    }
    if (c.why) {
      EXPECT_EQ(said[0].value_or("(taken)"), c.why) << c.candidate << " alone";
      EXPECT_EQ(said[1].value_or("(taken)"), c.why) << c.candidate << " by folder";
    } else {
      EXPECT_FALSE(said[0] || said[1]) << c.candidate;
    }
  }
}
