// The workers as start-up wires them, through their UI-side ports into the UI
// globals: an imported file shows up in the media pool with its thumbnail, a
// drop makes a clip, the preview shows a frame, and the timeline's strips fill
// in once the strip worker has made them.

#include "wired_fixture.hpp"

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

    preview_worker::WorkerConfig config;
    config.engine.cache_dir = dir / "cache";
    config.ui = startup::ui_port(g, nullptr, tiles);
    config.thumbnails = thumbnail_worker->sender();
    config.strips = strip_worker->sender();
    config.data_dir = dir / "data";
    auto worker = preview_worker::PreviewWorker::spawn(std::move(config));
    ASSERT_TRUE(worker) << worker.error();
    preview.emplace(std::move(worker).value());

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
  commands->new_session();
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

// A library preset lands where the drop preview showed it: on the lane under
// the pointer when that lane is of the preset's kind, else on a new track of
// its kind made at that row.
TEST_F(WorkersWired, APresetLandsWhereThePreviewShowedIt) {
  Session& s = *g.session();
  commands->import_media(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return media_rows().size() == 1; }, 20000));
  s.drop_media(media_rows().at(0).toMap().value("id").toString(), "", 0, 0, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 1; }, 20000));
  ASSERT_EQ(track_rows().size(), 1);  // the main video lane, lane 0

  struct Case {
    const char* name;
    const char* key;
    kinds::TrackKind kind;
    qint64 tick;
    int lane;
    bool new_track;
  } cases[] = {
      {"text over the main video lane, magnet on", "text", kinds::TrackKind::Text, 10, 0, true},
      // The text lane is now lane 0; this one overlaps the first text clip.
      {"text over the text lane", "text", kinds::TrackKind::Text, 20, 0, false},
      {"a shape over the text lane", "rect", kinds::TrackKind::Sticker, 0, 0, true},
      {"a shape over its own lane", "ellipse", kinds::TrackKind::Sticker, 400, 0, false},
  };
  const qint64 duration = 72;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QVariantMap d =
        g.timeline_snap()->lane_at(duration, c.tick, c.lane, 0, 0, static_cast<int>(c.kind), true);
    EXPECT_EQ(d.value("track_id").toString().isEmpty(), c.new_track);
    EXPECT_FALSE(d.value("insert").toBool());
    const auto tracks_before = track_rows().size();
    const auto clips_before = clip_rows().size();
    QStringList ids;
    for (const QVariant& c2 : clip_rows()) ids << c2.toMap().value("id").toString();

    s.drop_generator(c.key, d.value("track_id").toString(), d.value("start").toLongLong(), duration,
                     d.value("lane").toInt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == clips_before + 1; }, 20000));
    EXPECT_EQ(track_rows().size(), tracks_before + (c.new_track ? 1 : 0));
    // The new clip: on the previewed row, at the previewed start.
    const QVariantList tracks = track_rows();
    int found_lane = -1;
    qint64 found_start = -1;
    QString found_track;
    for (int lane = 0; lane < tracks.size(); ++lane) {
      const QVariantMap t = tracks.at(lane).toMap();
      for (const QVariant& clip : t.value("clips").toList()) {
        if (ids.contains(clip.toMap().value("id").toString())) continue;
        found_lane = lane;
        found_start = clip.toMap().value("start").toLongLong();
        found_track = t.value("id").toString();
        EXPECT_EQ(t.value("kind").toInt(), static_cast<int>(c.kind));
      }
    }
    EXPECT_EQ(found_lane, d.value("lane").toInt());
    EXPECT_EQ(found_start, d.value("start").toLongLong());
    if (!c.new_track) {
      EXPECT_EQ(found_track, d.value("track_id").toString());
    }
  }
}

}  // namespace
}  // namespace vantrel_ui
