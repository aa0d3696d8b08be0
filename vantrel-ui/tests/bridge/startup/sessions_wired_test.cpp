// The window's commands carry the editor session of the project it shows, as
// start-up wires them: what the window sends while another project is on its
// way in never reaches that project, which arrives unmodified; once it shows,
// the commands reach it.

#include "wired_fixture.hpp"

#include "../../preview_worker/one_track_project.hpp"

#include "vantrel_models/persist.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/bridge/startup/ports.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;
namespace vm = vantrel_models;

class SessionsWired : public testing::WiredFixture {
 protected:
  SessionsWired() : WiredFixture("vantrel-sessions-wired") {}

  void SetUp() override {
    WiredFixture::SetUp();
    preview = spawn_preview_without_pictures();
    ASSERT_TRUE(preview);
    commands = handlers::worker_commands(preview->sender(), handlers::shown_session(*g.session()));
  }

  void TearDown() override {
    drop_ui();
    if (preview) preview->shutdown();
  }

  // Opens `file` and waits until the window shows it whole.
  bool open_and_show(const fs::path& file) {
    Session& s = *g.session();
    const int epoch = s.session_epoch();
    commands->open(file, false);
    return QTest::qWaitFor([&] { return s.session_epoch() != epoch && s.title() == QString::fromStdString(file.stem().string()); },
                           20000);
  }

  std::optional<preview_worker::PreviewWorker> preview;
};

TEST_F(SessionsWired, WhatTheWindowSendsWhileAnotherProjectOpensNeverReachesIt) {
  const fs::path small = dir / "Small.vantrel", other = dir / "Other.vantrel";
  ASSERT_TRUE(vm::persist::save_project(preview_worker::testing::two_text_clips("Small"), small));
  ASSERT_TRUE(vm::persist::save_project(preview_worker::testing::two_text_clips("Other"), other));
  ASSERT_TRUE(open_and_show(small));
  Session& s = *g.session();
  ASSERT_TRUE(s.shown_session());
  const std::uint64_t small_session = *s.shown_session();

  // Sent in the same turn as the open, while the small project still shows.
  const int epoch = s.session_epoch();
  commands->open(other, false);
  vm::TransformSample scaled;
  scaled.scale = 0.77f;
  commands->set_transform("1", 0, scaled);
  commands->delete_clips({"2"});
  commands->split_clip("1", 10);
  commands->add_marker("m", "red", 5);
  commands->undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.session_epoch() != epoch && s.title() == "Other"; }, 20000));
  ASSERT_TRUE(s.shown_session());
  EXPECT_NE(*s.shown_session(), small_session);
  // A round trip behind the refused commands: they have all been handled.
  ASSERT_TRUE(preview_worker::snapshot_project(preview->sender()));
  QTest::qWait(50);
  EXPECT_FALSE(s.dirty()) << "an edit made for the small project reached the other one";
  EXPECT_FALSE(s.can_undo());
  ASSERT_EQ(clip_rows().size(), 2);
  for (const QVariant& c : clip_rows()) EXPECT_EQ(c.toMap().value("scale").toDouble(), 1.0);

  // Now that it shows, the window's commands reach it.
  commands->delete_clips({"2"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 1 && s.dirty(); }, 20000));
}

// A filmstrip frame made from a file of the project that was open before
// never reaches the open one, even under a media id it uses too; one of the
// open project does.
TEST_F(SessionsWired, ATileOfAnEarlierProjectIsDropped) {
  const std::shared_ptr<preview_worker::UiPort> ui = startup::ui_port(g, nullptr, tiles);
  const std::shared_ptr<strips::StripPort> strip = startup::strip_port(g, tiles);
  // The fixture's worker tells the window its own epoch as it starts; let that
  // land first, or on a loaded machine it empties the cache after the tiles.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tiles->epoch() != 0; }, 5000));
  ASSERT_EQ(ui->evict_media_caches(std::nullopt, 41), std::nullopt);
  auto frame = [] {
    strips::FilmstripFrame f;
    f.picture = strips::Picture{std::vector<std::uint8_t>(4 * 4 * 4, 200), 4, 4};
    return std::vector<strips::FilmstripFrame>{f};
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return tiles->epoch() == 41; }, 5000));
  ASSERT_EQ(strip->deliver_filmstrip_frames(vm::MediaId{1}, frame(), 40), std::nullopt);
  ASSERT_EQ(strip->deliver_filmstrip_frames(vm::MediaId{2}, frame(), 41), std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tiles->filmstrip_size() == 1; }, 5000));
  QTest::qWait(20);
  EXPECT_EQ(tiles->filmstrip_size(), 1u);
}

}  // namespace
}  // namespace vantrel_ui
