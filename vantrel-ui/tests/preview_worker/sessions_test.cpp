// Every command belongs to the editor session it was made in: once another
// project has replaced that one, the worker refuses it and changes nothing,
// whatever the command (an edit, a frame or live preview, a save, a project
// to open, the assistant's round trips). What belongs to no project passes.
// A failed open keeps the session, so the commands made in it go on.
#include <gtest/gtest.h>

#include <fstream>

#include "vantrel_models/persist.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "worker_fixture.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
namespace fs = std::filesystem;
using C = pw::WorkerCommand;
using pw::testing::Record;
using pw::testing::RecordingPort;

namespace {

// A worker over an engine without media resources.
struct Worker {
  fs::path dir = pw::testing::fresh_dir("sessions");
  std::shared_ptr<RecordingPort> port = std::make_shared<RecordingPort>();
  std::optional<pw::PreviewWorker> worker;

  Worker() {
    pw::WorkerConfig config;
    config.engine.cache_dir = dir / "cache";
    config.ui = port;
    config.data_dir = dir / "data";
    config.make_engine = [](ve::EngineOptions o) { return ve::EngineResult<ve::Engine>(ve::Engine(o)); };
    auto spawned = pw::PreviewWorker::spawn(std::move(config));
    EXPECT_TRUE(spawned) << spawned.error();
    if (spawned) worker.emplace(std::move(spawned).value());
  }
  ~Worker() {
    if (worker) worker->shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void send(C c, std::optional<std::uint64_t> session) {
    c.session = session;
    ASSERT_TRUE(worker->send(std::move(c)));
  }
  // Waits until the worker has handled everything sent so far.
  vm::Project sync() {
    auto p = pw::snapshot_project(worker->sender());
    EXPECT_TRUE(p);
    return p ? *p : vm::Project{};
  }
  // The last projection posted once everything sent so far was handled (an
  // open posts its own before it ends; other edits post theirs when the
  // worker goes idle).
  std::shared_ptr<const pw::ProjectProjection> last() {
    (void)sync();
    EXPECT_TRUE(port->wait_for([](const Record& r) { return !r.projections.empty(); }));
    return port->last_projection();
  }
};

// A project of two text clips on one track, ids 1 and 2, saved to `file`.
void save_two_clips(const fs::path& file) {
  vm::Project p = vm::Project::new_("two", 30, 1);
  vm::Track t;
  t.id = vm::TrackId{1};
  t.kind = vm::TrackKind::Text;
  t.name = "Text 1";
  for (std::uint64_t i = 1; i <= 2; ++i) {
    vm::Clip c;
    c.id = vm::ClipId{i};
    c.content = vm::ClipSource::Generated{vm::Generator::Text{"t" + std::to_string(i), {}}};
    c.timeline = {{static_cast<std::int64_t>(i - 1) * 30, {30, 1}}, {30, {30, 1}}};
    p.timeline.clip_index[c.id] = t.id;
    t.clips.insert(std::move(c));
  }
  p.timeline.order.push_back(t.id);
  p.timeline.tracks[t.id] = std::move(t);
  ASSERT_TRUE(vm::persist::save_project(p, file));
}

}  // namespace

TEST(EditorSessions, CommandsOfAReplacedSessionChangeNothing) {
  Worker w;
  ASSERT_TRUE(w.worker);
  const fs::path file = w.dir / "Two.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_two_clips(file));
  const std::uint64_t first = w.last()->session;
  w.send(C::DropGenerator{vm::Generator::Text{"old", {}}, "", 0, 30, 0}, first);
  ASSERT_EQ(w.sync().timeline.order.size(), 1u) << "a command of the open session was refused";
  w.send(C::Open{file}, first);
  const auto opened = w.last();
  ASSERT_TRUE(opened->new_session);
  const std::uint64_t replaced = first, open = opened->session;
  ASSERT_NE(open, replaced);
  const vm::Project before = w.sync();
  const std::size_t saves = w.port->snapshot().saves.size();

  pw::ClipTransform scaled;
  scaled.scale = 0.77f;
  const fs::path elsewhere = w.dir / "Elsewhere.vantrel";
  const std::vector<C> stale{
      C::SetTransform{"1", scaled, 0},
      C::PreviewTransform{"1", scaled, 0},
      C::RequestFrame{12},
      C::DeleteClips{{"1"}},
      C::SplitClip{"1", 10},
      C::MoveClip{"2", "", 0, 90, false},
      C::AddMarker{"m", "red", 5},
      C::SetCanvas{2, {1, 2, 3}},
      C::Undo{},
      C::Copy{{"1"}},
      C::Paste{0},
      C::SetTrackFlag{"1", pw::TrackFlag::Locked, true},
      C::Save{elsewhere},
      C::NewSession{},
      C::Open{file},
  };
  for (const C& c : stale) w.send(c, replaced);
  const vm::Project after = w.sync();
  EXPECT_EQ(after, before) << "a command made for the replaced project changed the open one";
  const auto now = w.last();
  EXPECT_EQ(now->session, open);
  EXPECT_FALSE(now->dirty);
  EXPECT_FALSE(now->can_undo);
  EXPECT_FALSE(fs::exists(elsewhere));
  const Record r = w.port->snapshot();
  ASSERT_EQ(r.saves.size(), saves + 1) << "the refused save was not answered";
  EXPECT_FALSE(r.saves.back());

  // The assistant's round trips for the replaced project.
  EXPECT_FALSE(pw::snapshot_project(w.worker->sender(), replaced));
  const auto refused = pw::apply_agent_plan(w.worker->sender(), {}, replaced);
  EXPECT_EQ(refused.kind, pw::ReplayOutcomeKind::Failed);
  EXPECT_EQ(refused.message, pw::kSessionReplaced);
  pw::AgentSession agent(w.worker->sender(), w.worker->open_session());
  EXPECT_TRUE(agent.replaced(replaced));
  EXPECT_FALSE(agent.replaced(open));
  EXPECT_FALSE(agent.replaced(std::nullopt));
  EXPECT_TRUE(agent.snapshot_project(open));

  // What the open session sends, or what names no session, goes on.
  w.send(C::AddMarker{"kept", "red", 5}, open);
  w.send(C::AddMarker{"unbound", "red", 9}, std::nullopt);
  EXPECT_EQ(w.sync().timeline.markers.size(), 2u);
  EXPECT_TRUE(w.port->wait_for([](const Record& r) { return r.projections.back()->dirty; }));
}

// A magnet switched for a replaced project keeps the switch but packs none
// of the open project's gaps; the open session's switch packs them.
TEST(EditorSessions, AStaleMagnetPacksNothing) {
  Worker w;
  ASSERT_TRUE(w.worker);
  // The main lane of the project to open holds two clips with a gap.
  vm::Project gap = vm::Project::new_("gap", 24, 1);
  vm::MediaSource m;
  m.id = vm::MediaId{1};
  m.path = std::string(VANTREL_TEST_MEDIA_DIR) + "/worker_tiny.mp4";
  m.width = 64;
  m.height = 36;
  m.frame_rate = {24, 1};
  m.duration = {48, {24, 1}};
  gap.media[m.id] = m;
  vm::Track t;
  t.id = vm::TrackId{1};
  t.kind = vm::TrackKind::Video;
  t.name = "Video 1";
  for (std::uint64_t i = 1; i <= 2; ++i) {
    vm::Clip c;
    c.id = vm::ClipId{i};
    c.content = vm::ClipSource::Media{m.id, {{0, {24, 1}}, {24, {24, 1}}}};
    c.timeline = {{i == 1 ? 0 : 48, {24, 1}}, {24, {24, 1}}};
    gap.timeline.clip_index[c.id] = t.id;
    t.clips.insert(std::move(c));
  }
  gap.timeline.order.push_back(t.id);
  gap.timeline.tracks[t.id] = std::move(t);
  const fs::path file = w.dir / "Gap.vantrel";
  ASSERT_TRUE(vm::persist::save_project(gap, file));

  const std::uint64_t first = w.last()->session;
  w.send(C::SetMagnet{false}, first);
  w.send(C::Open{file}, first);
  ASSERT_TRUE(w.last()->new_session);
  const std::uint64_t open = w.last()->session;
  auto starts = [&] {
    std::vector<std::int64_t> out;
    const vm::Project p = w.sync();
    for (const vm::Clip* c : p.timeline.track(p.timeline.order[0])->sorted_clips()) out.push_back(c->timeline.start.value);
    return out;
  };
  ASSERT_EQ(starts(), (std::vector<std::int64_t>{0, 48}));
  w.send(C::SetMagnet{true}, first);
  EXPECT_EQ(starts(), (std::vector<std::int64_t>{0, 48}));
  w.send(C::SetMagnet{true}, open);
  EXPECT_EQ(starts(), (std::vector<std::int64_t>{0, 24}));
}

// The window is told that a project opens and, when it fails, that the
// opening ended; the session stays, and its commands go on.
TEST(EditorSessions, AFailedOpenKeepsTheSession) {
  Worker w;
  ASSERT_TRUE(w.worker);
  const std::uint64_t open = w.last()->session;
  const fs::path broken = w.dir / "Broken.vantrel";
  std::ofstream(broken) << "{ torn";
  w.send(C::Open{broken}, open);
  w.send(C::AddMarker{"after", "red", 5}, open);
  EXPECT_EQ(w.sync().timeline.markers.size(), 1u) << "the failed open replaced the session";
  const Record r = w.port->snapshot();
  EXPECT_EQ(r.openings, (std::vector<std::optional<std::string>>{std::string("Broken"), std::nullopt}));
  EXPECT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(w.last()->session, open);
}
