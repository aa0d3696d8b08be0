// The workers as start-up wires them, through their UI-side ports into the UI
// globals: an imported file shows up in the media pool with its thumbnail, a
// drop makes a clip, the preview shows a frame, and the timeline's strips fill
// in once the strip worker has made them.

#include "wired_fixture.hpp"

#include "vantrel_models/persist.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/globals/kinds.hpp"
#include "vantrel_ui/bridge/startup/ports.hpp"
#include "vantrel_ui/bridge/startup/posted.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/strips/worker.hpp"
#include "vantrel_ui/thumbnails/worker.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/base/ui_thread.hpp"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;

// The UI-side thumbnail port as start-up makes it, noting the epoch of every
// picture that passes.
struct ThumbnailTap final : thumbnails::ThumbnailPort {
  explicit ThumbnailTap(std::shared_ptr<thumbnails::ThumbnailPort> to) : real(std::move(to)) {}
  preview_worker::PostError deliver(vantrel_models::MediaId media, std::uint64_t epoch,
                                    thumbnails::Thumbnail picture) override {
    {
      std::lock_guard lock(m);
      epochs.push_back(epoch);
    }
    return real->deliver(media, epoch, std::move(picture));
  }
  std::vector<std::uint64_t> seen() {
    std::lock_guard lock(m);
    return epochs;
  }
  std::shared_ptr<thumbnails::ThumbnailPort> real;
  std::mutex m;
  std::vector<std::uint64_t> epochs;
};

class WorkersWired : public testing::WiredFixture {
 protected:
  WorkersWired() : WiredFixture("vantrel-wired") {}

  void SetUp() override {
    WiredFixture::SetUp();

    tap = std::make_shared<ThumbnailTap>(startup::thumbnail_port(g));
    auto thumbs = thumbnails::ThumbnailWorker::spawn(tap);
    ASSERT_TRUE(thumbs) << thumbs.error();
    thumbnail_worker.emplace(std::move(thumbs).value());
    auto strip = strips::StripWorker::spawn(startup::strip_port(g, tiles));
    ASSERT_TRUE(strip) << strip.error();
    strip_worker.emplace(std::move(strip).value());

    preview_worker::WorkerConfig config = preview_config();
    config.thumbnails = thumbnail_worker->sender();
    config.strips = strip_worker->sender();
    preview = spawn_preview(std::move(config));
    ASSERT_TRUE(preview);

    commands = handlers::worker_commands(preview->sender());
    handlers::install_editing_handlers(g, commands, nullptr);
    handlers::install_strip_handlers(g, tiles, strip_worker->sender());
    handlers::install_geometry_handlers(g);
  }

  void TearDown() override {
    drop_ui();
    if (preview) preview->shutdown();
    if (strip_worker) strip_worker->shutdown();
    if (thumbnail_worker) thumbnail_worker->shutdown();
  }

  std::shared_ptr<ThumbnailTap> tap;
  std::optional<thumbnails::ThumbnailWorker> thumbnail_worker;
  std::optional<strips::StripWorker> strip_worker;
  std::optional<preview_worker::PreviewWorker> preview;
};

TEST_F(WorkersWired, ImportDropAndPreviewReachTheGlobals) {
  Session& s = *g.session();
  const int revision = s.revision();
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().size() == 1; }, 20000));
  EXPECT_GT(s.revision(), revision);
  EXPECT_TRUE(s.dirty());
  const QVariantMap row = media_rows().at(0).toMap();
  EXPECT_EQ(row.value("name").toString(), "worker_tiny.mp4");
  // The thumbnail comes later, from its own worker, into the same row.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !media_rows().isEmpty() && !media_rows().at(0).toMap().value("thumbnail").value<QImage>().isNull(); },
      20000));

  s.drop_media(row.value("id").toString(), "", 0, 0, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !clip_rows().isEmpty(); }, 20000));
  EXPECT_TRUE(s.can_undo());

  s.request_frame(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g.preview_state()->frame().isNull(); }, 20000));
  EXPECT_GT(g.preview_state()->frame().width(), 0);

  // A strip asked for before it exists comes back empty, then arrives.
  const QVariantMap clip = clip_rows().at(0).toMap();
  auto ask = [&] {
    return g.strip_renderer()->filmstrip_tile(row.value("id").toString(), 0.0, clip.value("duration").toLongLong(), 24,
                                              1, 1.0, 0.5, 0, 0, 0);
  };
  auto has_image = [](const QVariantList& rows) {
    for (const QVariant& r : rows) {
      if (!r.toMap().value("image").value<QImage>().isNull()) return true;
    }
    return false;
  };
  const int strips_before = g.strip_renderer()->strip_revision();
  (void)ask();
  ASSERT_TRUE(QTest::qWaitFor([&] { return g.strip_renderer()->strip_revision() > strips_before; }, 20000));
  EXPECT_TRUE(has_image(ask()));
}

TEST_F(WorkersWired, AFailedImportIsShownNotLost) {
  Session& s = *g.session();
  commands->import_media(dir / "missing.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.error_message().isEmpty(); }, 20000));
  EXPECT_TRUE(media_rows().isEmpty());
}

// Several files imported at once of which two fail: the box names both, the
// second under the first, and the good file between them imports.
TEST_F(WorkersWired, EveryFailedImportOfSeveralIsShown) {
  Session& s = *g.session();
  commands->import_media(dir / "missing_one.mp4");
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4");
  commands->import_media(dir / "missing_two.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.error_message().contains("missing_two.mp4"); }, 20000))
      << s.error_message().toStdString();
  EXPECT_TRUE(s.error_message().contains("missing_one.mp4")) << s.error_message().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return media_rows().size() == 1; }, 20000));
  // Once read and closed, the box starts again with the next failure alone.
  s.set_error_message("");
  commands->import_media(dir / "missing_one.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.error_message().isEmpty(); }, 20000));
  EXPECT_FALSE(s.error_message().contains("missing_two.mp4")) << s.error_message().toStdString();

  // Many at once: the box names the first six and counts the others, so
  // that it stays short enough for its button to be in reach.
  s.set_error_message("");
  for (int i = 1; i <= 9; ++i) commands->import_media(dir / ("missing_" + std::to_string(i) + ".mp4"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.error_message().endsWith("And 3 more failures."); }, 20000))
      << s.error_message().toStdString();
  const QStringList lines = s.error_message().split('\n');
  ASSERT_EQ(lines.size(), 7) << s.error_message().toStdString();
  EXPECT_TRUE(lines.front().contains("missing_1.mp4"));
  EXPECT_TRUE(lines.at(5).contains("missing_6.mp4"));
}

// An effect clicked for a clip on an audio track changes nothing, and the user
// is told why in a passing notice, not in the box of a failure; on a video
// clip it is added.
TEST_F(WorkersWired, AnEffectRefusedForAnAudioClipIsShown) {
  Session& s = *g.session();
  handlers::install_effect_handlers(g, commands);
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "tone_stereo_48000.wav");
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().size() == 2; }, 20000));
  for (const QVariant& m : media_rows()) s.drop_media(m.toMap().value("id").toString(), "", 0, 9, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 2; }, 20000));
  QString audio_clip, video_clip;
  for (const QVariant& t : track_rows()) {
    const QVariantMap track = t.toMap();
    const QString clip = track.value("clips").toList().at(0).toMap().value("id").toString();
    (track.value("kind").toInt() == static_cast<int>(kinds::TrackKind::Audio) ? audio_clip : video_clip) = clip;
  }
  ASSERT_FALSE(audio_clip.isEmpty());
  ASSERT_FALSE(video_clip.isEmpty());
  auto effects_of = [&](const QString& id) {
    for (const QVariant& c : clip_rows()) {
      if (c.toMap().value("id").toString() == id) return c.toMap().value("effects").toList().size();
    }
    return qsizetype{-1};
  };

  s.set_error_message("");
  g.effects_state()->add_effect(audio_clip, "gaussian_blur");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.passing_notice().isEmpty(); }, 20000));
  EXPECT_EQ(s.passing_notice().toStdString(),
            "Couldn't add the effect: effects change the picture, and a clip on an audio track has none");
  EXPECT_TRUE(s.error_message().isEmpty());
  EXPECT_EQ(effects_of(audio_clip), 0);

  s.set_error_message("");
  const int revision = s.revision();
  g.effects_state()->add_effect(video_clip, "gaussian_blur");
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.revision() > revision; }, 20000));
  EXPECT_EQ(effects_of(video_clip), 1);
  EXPECT_TRUE(s.error_message().isEmpty());
}

// Importing a file the project already holds adds nothing: a saved project
// stays saved, with nothing to undo.
TEST_F(WorkersWired, ReimportingAFileOfTheProjectLeavesItSaved) {
  Session& s = *g.session();
  const fs::path file = fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4";
  commands->import_media(file);
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().size() == 1; }, 20000));
  const fs::path saved = dir / "saved.vantrel";
  commands->save(saved);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(saved) && !s.dirty(); }, 20000));

  const int revision = s.revision();
  commands->import_media(file);
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.revision() > revision; }, 20000));
  EXPECT_EQ(media_rows().size(), 1);
  EXPECT_FALSE(s.dirty());
  // The one step to undo is the first import.
  s.undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().isEmpty(); }, 20000));
  EXPECT_TRUE(s.dirty());
}

// Removing a media with its clips drops its thumbnail; undoing the removal
// brings back the clips and the library tile's picture.
TEST_F(WorkersWired, UndoingAMediaRemovalBringsBackItsThumbnail) {
  Session& s = *g.session();
  handlers::install_project_handlers(g, commands);
  auto thumbnail = [&] {
    return media_rows().isEmpty() ? QImage() : media_rows().at(0).toMap().value("thumbnail").value<QImage>();
  };
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbnail().isNull(); }, 20000));
  const QString id = media_rows().at(0).toMap().value("id").toString();
  s.drop_media(id, "", 0, 0, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 1; }, 20000));

  s.delete_media(id, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().isEmpty() && clip_rows().isEmpty(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return posted::ThumbnailCache::instance().find(id.toULongLong()) == nullptr; },
                              20000));
  s.undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().size() == 1 && clip_rows().size() == 1; }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !thumbnail().isNull(); }, 20000)) << "the tile stays black";
}

// A picture of a project that is no longer open never reaches the open one,
// even under a media id the open project uses too.
TEST_F(WorkersWired, AThumbnailOfAnEarlierProjectIsDropped) {
  Session& s = *g.session();
  auto thumbnail_of = [&](const QString& id) {
    for (const QVariant& r : media_rows()) {
      if (r.toMap().value("id").toString() == id) return r.toMap().value("thumbnail").value<QImage>();
    }
    return QImage();
  };
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return tap->seen().size() == 1; }, 20000));
  const std::uint64_t old_epoch = tap->seen()[0];

  const int epoch = s.session_epoch();
  commands->new_session(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.session_epoch() != epoch && media_rows().isEmpty(); }, 20000));
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_still.png");
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().size() == 1 && tap->seen().size() == 2; }, 20000));
  const std::uint64_t open_epoch = tap->seen()[1];
  EXPECT_NE(open_epoch, old_epoch);
  const QString id = media_rows().at(0).toMap().value("id").toString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbnail_of(id).isNull(); }, 20000));
  const QImage shown = thumbnail_of(id);

  // A late picture of the first project, then one of the open project for a
  // media id it does not use: once the second is in, the first was handled.
  auto picture = [](std::uint32_t side) {
    return thumbnails::Thumbnail{std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 200), side, side};
  };
  const vantrel_models::MediaId media{id.toULongLong()};
  ASSERT_FALSE(tap->real->deliver(media, old_epoch, picture(2)));
  ASSERT_FALSE(tap->real->deliver(vantrel_models::MediaId{media.value + 1000}, open_epoch, picture(3)));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return posted::ThumbnailCache::instance().find(media.value + 1000) != nullptr; }, 20000));
  const QImage* cached = posted::ThumbnailCache::instance().find(media.value);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(*cached, shown);
  EXPECT_EQ(thumbnail_of(id), shown);
  EXPECT_NE(thumbnail_of(id).width(), 2);
}

// A library item or a moved clip lands where the preview showed it: on the
// lane under the pointer when that lane takes it, else on a new track of its
// kind at the row the preview drew. The project keeps audio rows below the
// others, so the preview draws a new audio track no higher than below the last
// other row and a new track of another kind no lower than above the first
// audio row. Each step starts from the project the previous one left.
TEST_F(WorkersWired, APresetLandsWhereThePreviewShowedIt) {
  Session& s = *g.session();
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4");
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "tone_stereo_48000.wav");
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().size() == 2; }, 20000));
  QString video_media, audio_media;
  for (const QVariant& m : media_rows()) {
    const QVariantMap row = m.toMap();
    (row.value("name").toString().endsWith(".wav") ? audio_media : video_media) = row.value("id").toString();
  }
  auto kind_of_row = [&](int lane) { return track_rows().at(lane).toMap().value("kind").toInt(); };
  // The first clip (by start) of the track at `lane`.
  auto first_clip_of = [&](int lane) {
    const QVariantList clips = track_rows().at(lane).toMap().value("clips").toList();
    QVariantMap first;
    for (const QVariant& c : clips) {
      const QVariantMap m = c.toMap();
      if (first.isEmpty() || m.value("start").toLongLong() < first.value("start").toLongLong()) first = m;
    }
    return first;
  };

  // V1 over A1: the main video lane, and an audio lane with two clips.
  s.drop_media(video_media, "", 0, 0, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return track_rows().size() == 1; }, 20000));
  s.drop_media(audio_media, "", 0, 1, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 2; }, 20000));
  const QString a1 = track_rows().at(1).toMap().value("id").toString();
  s.drop_media(audio_media, a1, 400, 1, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 3; }, 20000));
  ASSERT_EQ(track_rows().size(), 2);
  const fs::path setup_file = dir / "setup.vantrel";
  commands->save(setup_file);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(setup_file) && !s.dirty(); }, 20000));
  const qint64 video_length = first_clip_of(0).value("duration").toLongLong();
  const qint64 audio_length = first_clip_of(1).value("duration").toLongLong();

  enum class Step { Media, Preset, Move };
  struct Case {
    const char* name;
    Step step;
    const char* key;  // preset key; for media "video" or "audio"
    kinds::TrackKind kind;
    int from_lane;  // a move: the lane of the clip moved (its first clip)
    qint64 tick;    // a drop: the pointer's tick; a move: the drag's delta
    int lane;       // the lane under the pointer
    bool new_track;
  } cases[] = {
      {"audio-only media over V1", Step::Media, "audio", kinds::TrackKind::Audio, 0, 900, 0, true},
      // V1, A2, A1 now.
      {"video media below the last lane", Step::Media, "video", kinds::TrackKind::Video, 0, 900, 3, true},
      // V1, V2, A2, A1.
      {"a text preset below the last lane", Step::Preset, "text", kinds::TrackKind::Text, 0, 10, 4, true},
      // V1, V2, T1, A2, A1.
      {"a shape over an audio lane", Step::Preset, "rect", kinds::TrackKind::Sticker, 0, 0, 4, true},
      // V1, V2, T1, ST1, A2, A1.
      {"text over the text lane", Step::Preset, "text", kinds::TrackKind::Text, 0, 20, 2, false},
      {"audio media onto an audio lane", Step::Media, "audio", kinds::TrackKind::Audio, 0, 0, 5, false},
      {"an audio clip dragged above the top lane", Step::Move, nullptr, kinds::TrackKind::Audio, 5, 30, -1, true},
      // V1, V2, T1, ST1, A3, A2, A1.
      // V1 empties and goes: V2, T1, ST1, V3, A3, A2, A1.
      {"a video clip dragged below the last lane", Step::Move, nullptr, kinds::TrackKind::Video, 0, 50, 7, true},
      // V2 empties and goes: T1, ST1, V3, V4, A3, A2, A1.
      {"a video clip dragged onto an audio lane", Step::Move, nullptr, kinds::TrackKind::Video, 0, 0, 6, true},
      {"an audio clip dragged onto the text lane", Step::Move, nullptr, kinds::TrackKind::Audio, 6, 0, 0, true},
  };
  const qint64 duration = 72;
  auto land = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    QStringList tracks_before;
    for (const QVariant& t : track_rows()) tracks_before << t.toMap().value("id").toString();
    QStringList clips_before;
    for (const QVariant& c2 : clip_rows()) clips_before << c2.toMap().value("id").toString();

    QVariantMap preview;
    QString moved;
    if (c.step == Step::Move) {
      ASSERT_EQ(kind_of_row(c.from_lane), static_cast<int>(c.kind));
      const QVariantMap clip = first_clip_of(c.from_lane);
      moved = clip.value("id").toString();
      preview = g.timeline_snap()->snap_tick(tracks_before.at(c.from_lane), moved, c.tick, c.lane, 0, 0, false);
      ASSERT_TRUE(preview.value("valid").toBool());
      EXPECT_EQ(preview.value("new_track").toBool(), c.new_track);
      s.move_clip(moved, preview.value("track_id").toString(), preview.value("start").toLongLong(),
                  preview.value("lane").toInt(), preview.value("insert").toBool());
    } else {
      const qint64 length = c.step == Step::Preset                 ? duration
                            : std::string(c.key) == "audio" ? audio_length
                                                            : video_length;
      preview = g.timeline_snap()->lane_at(length, c.tick, c.lane, 0, 0, static_cast<int>(c.kind), true);
      EXPECT_EQ(preview.value("track_id").toString().isEmpty(), c.new_track);
      EXPECT_FALSE(preview.value("insert").toBool());
      if (c.step == Step::Preset) {
        s.drop_generator(c.key, preview.value("track_id").toString(), preview.value("start").toLongLong(), duration,
                         preview.value("lane").toInt());
      } else {
        s.drop_media(std::string(c.key) == "audio" ? audio_media : video_media, preview.value("track_id").toString(),
                     preview.value("start").toLongLong(), preview.value("lane").toInt(), false);
      }
    }
    // The outcome: one more track when a new one was shown (less the source
    // track a move emptied), and the clip on it.
    auto find_clip = [&](QString* track, int* lane, qint64* start) {
      const QVariantList tracks = track_rows();
      for (int i = 0; i < tracks.size(); ++i) {
        const QVariantMap t = tracks.at(i).toMap();
        for (const QVariant& clip : t.value("clips").toList()) {
          const QString id = clip.toMap().value("id").toString();
          if (moved.isEmpty() ? clips_before.contains(id) : id != moved) continue;
          *track = t.value("id").toString();
          *lane = i;
          *start = clip.toMap().value("start").toLongLong();
          return true;
        }
      }
      return false;
    };
    QString track;
    int lane = -1;
    qint64 start = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find_clip(&track, &lane, &start) && (c.new_track ? !tracks_before.contains(track) : true); },
        20000));
    EXPECT_EQ(kind_of_row(lane), static_cast<int>(c.kind));
    EXPECT_EQ(start, preview.value("start").toLongLong());
    if (!c.new_track) {
      EXPECT_EQ(track, preview.value("track_id").toString());
      EXPECT_EQ(lane, preview.value("lane").toInt());
      return;
    }
    // The new track sits where the preview drew it among the tracks that
    // stay: a source track the move emptied is gone from above it.
    int gone_above = 0;
    for (int i = 0; i < preview.value("lane").toInt() && i < tracks_before.size(); ++i) {
      bool kept = false;
      for (const QVariant& t : track_rows()) kept = kept || t.toMap().value("id").toString() == tracks_before.at(i);
      gone_above += kept ? 0 : 1;
    }
    EXPECT_EQ(lane, preview.value("lane").toInt() - gone_above);
  };
  for (const auto& c : cases) {
    land(c);
    if (HasFatalFailure()) return;
  }

  // A project file may hold an effect track, which has no row of its own:
  // the set-up again (V1 over A1), with an effect track right above V1. New
  // tracks still land at the rows the preview drew.
  auto project = vantrel_models::persist::load_project(setup_file);
  ASSERT_TRUE(project.ok());
  vantrel_models::Timeline& timeline = project->timeline;
  std::size_t above_v1 = 0;
  while (timeline.track(timeline.order.at(above_v1))->kind != vantrel_models::TrackKind::Video) ++above_v1;
  vantrel_models::Track fx;
  fx.id = vantrel_models::TrackId::next();
  fx.kind = vantrel_models::TrackKind::Effect;
  fx.name = "FX1";
  const vantrel_models::TrackId fx_id = timeline.insert_track(std::move(fx), above_v1 + 1);
  const vantrel_models::Rational rate = timeline.frame_rate;
  ASSERT_TRUE(project
                  ->add_generated_clip(fx_id, vantrel_models::Generator::Effect{},
                                       vantrel_models::TimeRange{{0, rate}, {duration, rate}})
                  .ok());
  const fs::path with_effect = dir / "with_effect.vantrel";
  ASSERT_TRUE(vantrel_models::persist::save_project(*project, with_effect));
  const int epoch = s.session_epoch();
  commands->open(with_effect, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.session_epoch() != epoch && track_rows().size() == 2; }, 20000));
  ASSERT_EQ(kind_of_row(0), static_cast<int>(kinds::TrackKind::Video));
  const Case under_an_effect_track[] = {
      {"video media below V1", Step::Media, "video", kinds::TrackKind::Video, 0, 900, 2, true},
      // V1, V2, A1, and the effect track above V1.
      {"a text preset over V2", Step::Preset, "text", kinds::TrackKind::Text, 0, 10, 1, true},
  };
  for (const auto& c : under_an_effect_track) {
    land(c);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vantrel_ui
