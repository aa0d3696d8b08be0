// The workers as start-up wires them, through their UI-side ports into the UI
// globals: an imported file shows up in the media pool with its thumbnail, a
// drop makes a clip, the preview shows a frame, and the timeline's strips fill
// in once the strip worker has made them.

#include "wired_fixture.hpp"

#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/bridge/startup/ports.hpp"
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

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;

class WorkersWired : public testing::WiredFixture {
 protected:
  WorkersWired() : WiredFixture("vantrel-wired") {}

  void SetUp() override {
    WiredFixture::SetUp();

    auto thumbs = thumbnails::ThumbnailWorker::spawn(main::thumbnail_port(g));
    ASSERT_TRUE(thumbs) << thumbs.error();
    thumbnail_worker.emplace(std::move(thumbs).value());
    auto strip = strips::StripWorker::spawn(main::strip_port(g, tiles));
    ASSERT_TRUE(strip) << strip.error();
    strip_worker.emplace(std::move(strip).value());

    preview_worker::WorkerConfig config;
    config.engine.cache_dir = dir / "cache";
    config.ui = main::ui_port(g, nullptr, tiles);
    config.thumbnails = thumbnail_worker->sender();
    config.strips = strip_worker->sender();
    config.data_dir = dir / "data";
    auto worker = preview_worker::PreviewWorker::spawn(std::move(config));
    ASSERT_TRUE(worker) << worker.error();
    preview.emplace(std::move(worker).value());

    commands = shell::worker_commands(preview->sender());
    shell::install_editing_handlers(g, commands, nullptr);
    shell::install_strip_handlers(g, tiles, strip_worker->sender());
  }

  void TearDown() override {
    drop_ui();
    if (preview) preview->shutdown();
    if (strip_worker) strip_worker->shutdown();
    if (thumbnail_worker) thumbnail_worker->shutdown();
  }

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

}  // namespace
}  // namespace vantrel_ui
