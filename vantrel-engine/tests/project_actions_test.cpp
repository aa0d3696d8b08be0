#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/frame.hpp>

#include "test_support.hpp"

using namespace vantrel_engine;
using vantrel_engine::testing::apply_error;
using vantrel_engine::testing::apply_ok;
namespace fs = std::filesystem;
namespace dc = vantrel_cache::diskcache;
namespace vm = vantrel_models;

namespace {

fs::path media(const std::string& name) { return fs::path(VANTREL_TEST_MEDIA_DIR) / name; }

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct CacheOnly final : MediaResources {
  explicit CacheOnly(dc::FrameCache c) : cache(std::move(c)) {}
  void prune_decoders(const vm::Project&) override {}
  void reset_decoders() override { ++resets; }
  const dc::FrameCache* frame_cache() const override { return &cache; }
  dc::FrameCache cache;
  int resets = 0;
};

struct Fixture {
  fs::path dir;
  fs::path cache_dir;
  std::optional<Engine> engine;
  CacheOnly* media = nullptr;

  Fixture() {
    std::string t = (fs::temp_directory_path() / "vantrel-project-actions-XXXXXX").string();
    dir = ::mkdtemp(t.data());
    cache_dir = dir / "cache";
    start();
  }
  ~Fixture() {
    engine.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void start() {
    engine.emplace();
    auto c = dc::FrameCache::open(cache_dir, 1 << 30);
    auto res = std::make_unique<CacheOnly>(std::move(c).value());
    media = res.get();
    engine->attach_media(std::move(res));
  }
  // Shuts the cache down (writing every registered source's manifest).
  void stop() { engine.reset(); }

  vm::MediaId import(const fs::path& path) {
    return apply_ok(*engine, Action::Project{ProjectAction::Import{path}}).as<ActionOutcome::Imported>().media;
  }
  std::optional<dc::FrameSpec> registered_spec(const fs::path& file) {
    auto fp = dc::SourceFingerprint::of_path(fs::canonical(file));
    auto m = dc::read_manifest(dc::manifest_path(cache_dir, fp->key()));
    if (!m.ok() || !m->has_value()) return std::nullopt;
    return (*m)->spec;
  }
};

}  // namespace

TEST(CacheFrameSize, Rule) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(frame::cache_frame_size(1920, 1080), (P{1280, 720}));
  EXPECT_EQ(frame::cache_frame_size(1921, 1081), (P{1280, 720}));
  EXPECT_EQ(frame::cache_frame_size(1279, 719), (P{1280, 720}));
  EXPECT_EQ(frame::cache_frame_size(3840, 2160), (P{1280, 720}));
  EXPECT_EQ(frame::cache_frame_size(1080, 1920), (P{406, 720}));
  EXPECT_EQ(frame::cache_frame_size(1, 5000), (P{2, 720}));
  EXPECT_EQ(frame::cache_frame_size(321, 241), (P{322, 242}));
}

TEST(ProjectActions, ImportRegistersVideoAtTheCacheSize) {
  Fixture f;
  const vm::MediaId clip = f.import(media("h264_aac_720p.mp4"));
  const vm::MediaId phone = f.import(media("rotated_cw90.mp4"));
  const vm::MediaId still = f.import(media("still.png"));
  const vm::MediaId sound = f.import(media("tone_stereo_44100.mp3"));
  const auto& pool = f.engine->project().media;
  EXPECT_EQ(pool.at(clip).width, 1280u);
  EXPECT_EQ(pool.at(clip).path, fs::canonical(media("h264_aac_720p.mp4")));
  EXPECT_EQ(pool.at(phone).width, 240u);  // upright
  EXPECT_TRUE(pool.at(still).is_image);
  EXPECT_EQ(pool.at(sound).width, 0u);
  EXPECT_NE(clip, phone);
  f.stop();
  EXPECT_EQ(f.registered_spec(media("h264_aac_720p.mp4")), (dc::FrameSpec{1280, 720, "yuv420p"}));
  EXPECT_EQ(f.registered_spec(media("rotated_cw90.mp4")), (dc::FrameSpec{240, 320, "yuv420p"}));
  EXPECT_FALSE(f.registered_spec(media("still.png")));
  EXPECT_FALSE(f.registered_spec(media("tone_stereo_44100.mp3")));
}

TEST(ProjectActions, ImportKnowsFilesByContentAndRefusesNamesThatAreNotText) {
  Fixture f;
  // A project file holds its paths as UTF-8 text: a name that is not would
  // make every save fail, so it never enters the pool.
  const fs::path odd = media("name-\xff\xfe.ts");
  const std::string refused =
      "its name is not valid UTF-8 text, which a project file cannot hold; rename the file (or the folder it is in) "
      "and try again";
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::Import{odd}}), refused);
  const vm::MediaId kept = f.import(media("long_40s.mp4"));
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::Relink{odd, kept}}), refused);
  EXPECT_EQ(f.engine->project().media.size(), 1u);
  EXPECT_EQ(f.engine->project().media.at(kept).path, fs::canonical(media("long_40s.mp4")));
  // A picture named like text is a picture.
  const vm::MediaId still = f.import(media("still_png.txt"));
  EXPECT_TRUE(f.engine->project().media.at(still).is_image);
}

TEST(ProjectActions, ImportingTheSameFileAgainGivesItsId) {
  Fixture f;
  const vm::MediaId first = f.import(media("long_40s.mp4"));
  const auto depth = f.engine->history().undo_len();
  const auto revision = f.engine->revision();
  const vm::MediaId again = f.import(fs::path(VANTREL_TEST_MEDIA_DIR) / "." / "long_40s.mp4");
  EXPECT_EQ(again, first);
  EXPECT_EQ(f.engine->history().undo_len(), depth);
  EXPECT_EQ(f.engine->project().media.size(), 1u);
  // Nothing changed: no new revision, so nothing to save.
  EXPECT_EQ(f.engine->revision(), revision);
}

TEST(ProjectActions, ImportFailures) {
  Fixture f;
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::Import{media("missing.mp4")}}),
            "No such file or directory");
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::Import{media("random_bytes.mp4")}}),
            "failed to open media");
  EXPECT_TRUE(f.engine->project().media.empty());
  EXPECT_FALSE((f.engine->history().undo_len() != 0));
}

TEST(ProjectActions, RemoveMediaAndUndo) {
  Fixture f;
  const vm::MediaId id = f.import(media("long_40s.mp4"));
  const vm::MediaId used = f.import(media("h264_aac_720p.mp4"));
  const auto track = apply_ok(*f.engine, Action::AddTrack{vm::TrackKind::Video, "V", std::nullopt})
                         .as<ActionOutcome::Edited>()
                         .change.as<TimelineChange::CreatedTrack>()
                         .track;
  apply_ok(*f.engine, Action::AddClip{track, used, {{0, {30000, 1001}}, {30, {30000, 1001}}}, {0, {24, 1}}});
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::RemoveMedia{used}}),
            "media " + used.display() + " is still referenced by one or more clips");
  const vm::MediaSource before = f.engine->project().media.at(id);
  apply_ok(*f.engine, Action::Project{ProjectAction::RemoveMedia{id}});
  EXPECT_EQ(f.engine->project().media.count(id), 0u);
  ASSERT_TRUE(f.engine->undo());
  EXPECT_EQ(f.engine->project().media.at(id), before);
  ASSERT_TRUE(f.engine->redo());
  EXPECT_EQ(f.engine->project().media.count(id), 0u);
  ASSERT_TRUE(f.engine->undo());
  // Undoing everything, the imports included, empties the pool.
  while (f.engine->undo()) {
  }
  EXPECT_TRUE(f.engine->project().media.empty());
}

TEST(ProjectActions, OpenIsStrictLoadIsLenient) {
  Fixture f;
  const fs::path copy = f.dir / "clip.mp4";
  fs::copy_file(media("long_40s.mp4"), copy);
  const vm::MediaId id = f.import(copy);
  f.import(media("h264_aac_720p.mp4"));
  const fs::path project = f.dir / "p.vantrel";
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{project}});
  fs::remove(copy);

  f.engine->new_project();
  const auto before = f.engine->project().id;
  const std::string open_error = apply_error(*f.engine, Action::Project{ProjectAction::Open{project}});
  EXPECT_EQ(open_error, "media file not found: " + copy.string());
  EXPECT_EQ(f.engine->project().id, before);

  f.media->resets = 0;
  EXPECT_TRUE(apply_ok(*f.engine, Action::Project{ProjectAction::Load{project}}).is<ActionOutcome::Loaded>());
  EXPECT_EQ(f.engine->project().media.count(id), 1u);  // kept for relinking
  EXPECT_FALSE((f.engine->history().undo_len() != 0));
  EXPECT_EQ(f.engine->project_path(), project);
  EXPECT_FALSE(f.engine->has_unsaved_changes());
  EXPECT_GE(f.media->resets, 1);
  // Ids drawn now never equal a loaded one.
  const vm::MediaId fresh = f.import(media("vp9_opus.webm"));
  EXPECT_EQ(f.engine->project().media.size(), 3u);
  EXPECT_NE(fresh, id);
}

TEST(ProjectActions, RelinkKeepsTheIdAndCarriesClipsToTheNewRate) {
  Fixture f;
  const vm::MediaId id = f.import(media("long_40s.mp4"));  // 10 fps
  const auto track = apply_ok(*f.engine, Action::AddTrack{vm::TrackKind::Video, "V", std::nullopt})
                         .as<ActionOutcome::Edited>()
                         .change.as<TimelineChange::CreatedTrack>()
                         .track;
  // Source 1 s to 2 s of the footage.
  const vm::ClipId clip =
      apply_ok(*f.engine, Action::AddClip{track, id, {{10, {10, 1}}, {10, {10, 1}}}, {0, {24, 1}}})
          .as<ActionOutcome::Edited>()
          .change.as<TimelineChange::Created>()
          .clip;
  const auto depth = f.engine->history().undo_len();
  EXPECT_TRUE(apply_ok(*f.engine, Action::Project{ProjectAction::Relink{media("vp9_opus.webm"), id}})
                  .is<ActionOutcome::Relinked>());
  const vm::MediaSource& m = f.engine->project().media.at(id);
  EXPECT_EQ(m.path, fs::canonical(media("vp9_opus.webm")));
  EXPECT_EQ(m.frame_rate, (vm::Rational{25, 1}));
  EXPECT_EQ(m.width, 320u);
  const auto& source = std::get<vm::ClipSource::Media>(f.engine->project().clip(clip)->content.value).source;
  EXPECT_EQ(source.start, (vm::RationalTime{25, {25, 1}}));
  EXPECT_EQ(source.duration, (vm::RationalTime{25, {25, 1}}));
  EXPECT_EQ(f.engine->history().undo_len(), depth);
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::Relink{media("vp9_opus.webm"), vm::MediaId{999999}}}),
            vm::ProjectError(vm::ProjectError::UnknownMedia{vm::MediaId{999999}}).to_string());
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::Relink{media("empty.mp4"), id}}),
            "failed to open media");
  EXPECT_EQ(f.engine->project().media.at(id).frame_rate, (vm::Rational{25, 1}));
}

// The parts of a sped-up clip keep the whole they were cut from through a
// relink to a file at another rate: each still lies inside it, so they keep
// sounding and showing as the whole did, from one rendering.
TEST(ProjectActions, RelinkToAnotherRateKeepsThePartsOfASpedUpClipInTheirWhole) {
  Fixture f;
  const vm::MediaId id = f.import(media("long_40s.mp4"));  // 10 fps
  const auto track = apply_ok(*f.engine, Action::AddTrack{vm::TrackKind::Video, "V", std::nullopt})
                         .as<ActionOutcome::Edited>()
                         .change.as<TimelineChange::CreatedTrack>()
                         .track;
  const vm::ClipId left =
      apply_ok(*f.engine, Action::AddClip{track, id, {{10, {10, 1}}, {10, {10, 1}}}, {0, {24, 1}}})
          .as<ActionOutcome::Edited>()
          .change.as<TimelineChange::Created>()
          .clip;
  apply_ok(*f.engine, Action::SetClipSpeed{left, {2, 1}, false});
  const vm::ClipId right = apply_ok(*f.engine, Action::SplitClip{left, {6, {24, 1}}})
                               .as<ActionOutcome::Edited>()
                               .change.as<TimelineChange::Created>()
                               .clip;
  ASSERT_NE(f.engine->project().clip(right)->sound_origin(), nullptr);
  apply_ok(*f.engine, Action::Project{ProjectAction::Relink{media("vp9_opus.webm"), id}});
  const vm::Clip& l = *f.engine->project().clip(left);
  const vm::Clip& r = *f.engine->project().clip(right);
  for (const vm::Clip* part : {&l, &r}) {
    SCOPED_TRACE(part == &l ? "left part" : "right part");
    ASSERT_TRUE(part->origin.has_value());
    EXPECT_EQ(part->origin->source.start.rate, (vm::Rational{25, 1}));
    EXPECT_NE(part->sound_origin(), nullptr);
  }
  EXPECT_EQ(l.origin->source, r.origin->source);
  EXPECT_EQ(l.origin->source.start, (vm::RationalTime{25, {25, 1}}));
}

// A relink to a file without what the media's clips take from it (a picture
// for the clips of visual tracks, sound for those of sound tracks and for
// the clips of visual tracks that play their file's sound) is refused
// and the media is left as it was; a file with it is taken.
TEST(ProjectActions, RelinkRefusesAFileWithoutWhatTheClipsUse) {
  struct Case {
    const char* media;
    std::vector<vm::TrackKind> clips_on;
    const char* relinked_to;
    const char* refused;  // empty: taken
  } cases[] = {
      {"h264_aac_720p.mp4", {vm::TrackKind::Video}, "tone_mono_48000.wav",
       "the file has no picture for this media's video clips"},
      {"still.png", {vm::TrackKind::Video}, "tone_mono_48000.wav", "the file has no picture for this media's image clips"},
      {"h264_aac_720p.mp4", {vm::TrackKind::Audio}, "long_40s.mp4", "the file has no sound for this media's sound clips"},
      {"h264_aac_720p.mp4", {vm::TrackKind::Video, vm::TrackKind::Audio}, "long_40s.mp4",
       "the file has no sound for this media's sound clips"},
      {"tone_mono_48000.wav", {vm::TrackKind::Audio}, "h264_aac_720p.mp4", ""},
      // A clip of a video track plays its file's sound.
      {"h264_aac_720p.mp4", {vm::TrackKind::Video}, "long_40s.mp4",
       "the file has no sound for this media's video clips"},
      {"h264_aac_720p.mp4", {vm::TrackKind::Video}, "still.png", "the file has no sound for this media's video clips"},
      {"h264_aac_720p.mp4", {vm::TrackKind::Video}, "vp9_opus.webm", ""},
      {"long_40s.mp4", {vm::TrackKind::Video}, "still.png", ""},
      {"h264_aac_720p.mp4", {}, "tone_mono_48000.wav", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.media) + " relinked to " + c.relinked_to);
    Fixture f;
    const vm::MediaId id = f.import(media(c.media));
    const vm::Rational rate = f.engine->project().media.at(id).frame_rate;
    for (vm::TrackKind kind : c.clips_on) {
      const auto track = apply_ok(*f.engine, Action::AddTrack{kind, "T", std::nullopt})
                             .as<ActionOutcome::Edited>()
                             .change.as<TimelineChange::CreatedTrack>()
                             .track;
      apply_ok(*f.engine, Action::AddClip{track, id, {{0, rate}, {1, rate}}, {0, {24, 1}}});
    }
    const vm::MediaSource before = f.engine->project().media.at(id);
    const auto revision = f.engine->revision();
    auto r = f.engine->apply(Action::Project{ProjectAction::Relink{media(c.relinked_to), id}});
    if (*c.refused) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().to_string(), c.refused);
      EXPECT_EQ(f.engine->project().media.at(id), before);
      EXPECT_EQ(f.engine->revision(), revision);
    } else {
      ASSERT_TRUE(r) << r.error().to_string();
      EXPECT_EQ(f.engine->project().media.at(id).path, fs::canonical(media(c.relinked_to)));
    }
  }
}

// A save does not replace the project's file once another copy or program
// has written it since this engine read or wrote it, until it is told to;
// its own saves, a restore and a save elsewhere are not held back.
TEST(ProjectActions, ASaveLeavesAFileThatChangedOnDisk) {
  Fixture f;
  f.import(media("h264_aac_720p.mp4"));
  const fs::path project = f.dir / "Trip v1.2.vantrel";
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{project}});
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{project}});  // its own file: no question

  // Another copy opens the file, adds a track and saves.
  Engine other;
  apply_ok(other, Action::Project{ProjectAction::Load{project}});
  apply_ok(other, Action::AddTrack{vm::TrackKind::Video, "Theirs", std::nullopt});
  apply_ok(other, Action::Project{ProjectAction::Save{project}});
  const std::string theirs = read_text(project);

  f.import(media("vp9_opus.webm"));
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::Save{project}}),
            project.string() + " changed on disk since it was read");
  EXPECT_EQ(read_text(project), theirs);
  EXPECT_TRUE(f.engine->has_unsaved_changes());
  // Saved elsewhere, the project goes ahead (the user chose that file).
  const fs::path elsewhere = f.dir / "Trip v1.3.vantrel";
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{elsewhere}});
  EXPECT_EQ(f.engine->project_path(), elsewhere);
  // The other copy saves as that file (its user chose to replace it): the
  // first copy's next save is held back, until it is told to replace it.
  apply_ok(other, Action::Project{ProjectAction::Save{elsewhere}});
  EXPECT_EQ(read_text(elsewhere), theirs);
  EXPECT_FALSE(f.engine->apply(Action::Project{ProjectAction::Save{elsewhere}}));
  EXPECT_EQ(read_text(elsewhere), theirs);
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{elsewhere, true}});
  EXPECT_FALSE(f.engine->has_unsaved_changes());
  EXPECT_NE(read_text(elsewhere), theirs);
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{elsewhere}});

  // Restored from an autosave under the project's path, the project is
  // saved over the file as it was when the restore was asked for.
  const fs::path slot = f.dir / "slot.vantrel";
  fs::copy_file(elsewhere, slot);
  ASSERT_TRUE(f.engine->open_project(slot, project));
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{project}});
  // A new project has no file to keep track of.
  f.engine->new_project();
  EXPECT_TRUE(f.engine->apply(Action::Project{ProjectAction::Save{elsewhere}}));
}

// Opened through a link that another program then points at another
// project, the project's save asks before replacing that one; saved as that
// file on purpose, it goes ahead.
TEST(ProjectActions, ASaveInPlaceChecksTheFileThePathNamesNow) {
  Fixture f;
  f.import(media("h264_aac_720p.mp4"));
  const fs::path mine = f.dir / "mine.vantrel";
  const fs::path theirs = f.dir / "theirs.vantrel";
  const fs::path link = f.dir / "current.vantrel";
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{mine}});
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{theirs}});
  apply_ok(*f.engine, Action::AddTrack{vm::TrackKind::Video, "Theirs", std::nullopt});
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{theirs}});
  const std::string their_text = read_text(theirs);
  fs::create_symlink(mine.filename(), link);
  apply_ok(*f.engine, Action::Project{ProjectAction::Load{link}});

  fs::remove(link);
  fs::create_symlink(theirs.filename(), link);
  f.import(media("vp9_opus.webm"));
  EXPECT_EQ(apply_error(*f.engine, Action::Project{ProjectAction::Save{link}}),
            link.string() + " changed on disk since it was read");
  EXPECT_EQ(read_text(theirs), their_text);
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{theirs}});
  EXPECT_NE(read_text(theirs), their_text);
}

TEST(ProjectActions, EveryWayOfOpeningEndsInTheSameState) {
  Fixture f;
  f.import(media("h264_aac_720p.mp4"));
  const fs::path project = f.dir / "p.vantrel";
  apply_ok(*f.engine, Action::Project{ProjectAction::Save{project}});
  const auto leave_live_state = [&] {
    f.engine->transform_override() = TransformOverride{vm::ClipId{1}, {}};
    vm::Generator::SolidColor solid;
    f.engine->set_generator_preview(GeneratorPreview{vm::ClipId{1}, vm::Generator{solid}});
  };
  const auto opened_state = [&] {
    EXPECT_FALSE(f.engine->transform_override().has_value());
    EXPECT_FALSE(f.engine->generator_preview().has_value());
    EXPECT_EQ(f.engine->history().undo_len(), 0u);
    EXPECT_EQ(f.engine->project().media.size(), 1u);
  };

  leave_live_state();
  apply_ok(*f.engine, Action::Project{ProjectAction::Load{project}});
  opened_state();
  EXPECT_FALSE(f.engine->has_unsaved_changes());

  leave_live_state();
  ASSERT_TRUE(f.engine->open_project(project, project));
  opened_state();
  EXPECT_FALSE(f.engine->has_unsaved_changes());
  EXPECT_EQ(f.engine->project_path(), project);

  // Restoring a copy (an autosave slot) under the original's path: unsaved,
  // so nothing treats the slot as saved work.
  const fs::path slot = f.dir / "slot.vantrel";
  fs::copy_file(project, slot);
  leave_live_state();
  ASSERT_TRUE(f.engine->open_project(slot, project));
  opened_state();
  EXPECT_TRUE(f.engine->has_unsaved_changes());
  EXPECT_EQ(f.engine->project_path(), project);
  ASSERT_TRUE(f.engine->open_project(slot, std::nullopt));
  EXPECT_TRUE(f.engine->has_unsaved_changes());
  EXPECT_FALSE(f.engine->project_path().has_value());
}
