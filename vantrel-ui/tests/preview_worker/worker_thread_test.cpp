// The preview worker as a thread: start-up, the real engine on a tiny canvas,
// the assistant's round trips, the export job and the editor sessions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "vantrel_common/log.hpp"
#include "vantrel_common/temp_file.hpp"
#include "vantrel_models/persist.hpp"
#include "vantrel_ui/preview_worker/state.hpp"
#include "preview_worker/dispatch.hpp"
#include "preview_worker/export_job.hpp"
#include "vantrel_ui/preview_worker/export_files.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "one_track_project.hpp"
#include "worker_fixture.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
namespace fs = std::filesystem;
using C = pw::WorkerCommand;
using pw::testing::Record;
using pw::testing::RecordingPort;

namespace {

const std::string kMedia = VANTREL_TEST_MEDIA_DIR;

struct Session {
  fs::path dir = pw::testing::fresh_dir("thread");
  std::shared_ptr<RecordingPort> port = std::make_shared<RecordingPort>();
  std::optional<pw::PreviewWorker> worker;

  explicit Session(bool real_engine) {
    pw::WorkerConfig config;
    config.engine.cache_dir = dir / "cache";
    config.ui = port;
    config.data_dir = dir / "data";
    if (!real_engine) config.make_engine = [](ve::EngineOptions o) { return ve::EngineResult<ve::Engine>(ve::Engine(o)); };
    auto spawned = pw::PreviewWorker::spawn(std::move(config));
    EXPECT_TRUE(spawned) << spawned.error();
    if (spawned) worker.emplace(std::move(spawned).value());
  }
  ~Session() {
    if (worker) worker->shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void send(C c) { ASSERT_TRUE(worker->send(std::move(c))); }
  // As made in the editor session `session`.
  void send(C c, std::optional<std::uint64_t> session) {
    c.session = session;
    send(std::move(c));
  }
  // Waits until the worker has handled everything sent so far.
  vm::Project sync() {
    auto p = pw::snapshot_project(worker->sender());
    EXPECT_TRUE(p);
    return p ? *p : vm::Project{};
  }
  bool wait(const std::function<bool(const Record&)>& done) { return port->wait_for(done); }
  // Imports the file and drops it on the timeline, all of it on one lane: its media.
  vm::MediaId import_and_drop(const fs::path& file) {
    send(C::Import{file});
    auto p = sync();
    EXPECT_EQ(p.media.size(), 1u);
    if (p.media.empty()) return {};
    const vm::MediaId media = p.media.begin()->first;
    send(C::DropMedia{std::to_string(media.value), "", 0, 0, false});
    EXPECT_EQ(sync().timeline.order.size(), 1u);
    return media;
  }
  // The last projection posted once everything sent so far was handled (an
  // open posts its own before it ends; other edits post theirs when the
  // worker goes idle).
  std::shared_ptr<const pw::ProjectProjection> last() {
    (void)sync();
    EXPECT_TRUE(wait([](const Record& r) { return !r.projections.empty(); }));
    return port->last_projection();
  }
};

std::vector<const vm::Clip*> clips_of(const vm::Project& p, vm::TrackId t) { return p.timeline.track(t)->sorted_clips(); }

}  // namespace

TEST(PreviewWorkerThread, StartsReadyOnAnEmptyProjectAndPublishesIt) {
  Session s(false);
  ASSERT_TRUE(s.worker);
  EXPECT_EQ(s.worker->ready().duration_ticks, 0);
  EXPECT_EQ(s.worker->ready().tl_rate, (vm::Rational{24, 1}));
  ASSERT_TRUE(s.wait([](const Record& r) { return r.projections.size() == 1; }));
}

TEST(PreviewWorkerThread, AFailedEngineEndsTheStart) {
  vantrel_common::log::Capture cap;
  pw::WorkerConfig config;
  config.ui = std::make_shared<RecordingPort>();
  config.make_engine = [](ve::EngineOptions) -> ve::EngineResult<ve::Engine> {
    return vantrel_common::Err(ve::EngineError(ve::EngineError::Io{"no GPU here"}));
  };
  auto r = pw::PreviewWorker::spawn(std::move(config));
  ASSERT_FALSE(r);
  // The start says why, not only that the worker is gone.
  EXPECT_NE(r.error().find("no GPU here"), std::string::npos) << r.error();
  for (int i = 0; i < 200 && !cap.contains("preview worker exited: "); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(cap.contains("preview worker exited: "));
}

TEST(PreviewWorkerThread, SnapshotsFollowEarlierCommands) {
  Session s(false);
  s.send(C::DropGenerator{vm::Generator::Text{"a", {}}, "", 0, 30, 0});
  auto p = s.sync();
  EXPECT_EQ(p.timeline.order.size(), 1u);
}

TEST(PreviewWorkerThread, RoundTripsToAnEndedWorkerReturnAtOnce) {
  auto [tx, rx] = vantrel_common::make_channel<C>(0);
  { auto gone = std::move(rx); }
  EXPECT_FALSE(pw::snapshot_project(tx));
  EXPECT_EQ(pw::apply_agent_plan(tx, {}).kind, pw::ReplayOutcomeKind::NoReply);
}

TEST(PreviewWorkerThread, TheRealEngineEditsRendersAndExportsATinyClip) {
  Session s(true);
  ASSERT_TRUE(s.worker);
  s.send(C::Import{kMedia + "/worker_tiny.mp4"});
  auto p = s.sync();
  ASSERT_EQ(p.media.size(), 1u);
  const vm::MediaId media = p.media.begin()->first;
  s.send(C::DropMedia{std::to_string(media.value), "", 0, 0, false});
  p = s.sync();
  ASSERT_EQ(p.timeline.order.size(), 1u);
  const vm::TrackId lane = p.timeline.order[0];
  ASSERT_EQ(clips_of(p, lane).size(), 1u);
  const vm::ClipId clip = clips_of(p, lane)[0]->id;
  const std::int64_t length = clips_of(p, lane)[0]->timeline.duration.value;
  EXPECT_EQ(length, 48);  // 2 s at the engine's 24/1

  s.send(C::SetMagnet{false});
  s.send(C::MoveClip{std::to_string(clip.value), std::to_string(lane.value), 0, 12, false});
  s.send(C::TrimClip{std::to_string(clip.value), 12, 36});
  s.send(C::SplitClip{std::to_string(clip.value), 24});
  p = s.sync();
  auto clips = clips_of(p, lane);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]->timeline.start.value, 12);
  EXPECT_EQ(clips[1]->timeline.start.value, 24);
  EXPECT_EQ(clips[1]->timeline.end_value(), 48);

  s.send(C::Undo{});
  p = s.sync();
  EXPECT_EQ(clips_of(p, lane).size(), 1u);
  // the projection follows as soon as the worker has nothing queued
  ASSERT_TRUE(s.wait([&](const Record& r) { return !r.projections.empty() && r.projections.back()->project == p; }));
  auto projection = s.port->last_projection();
  ASSERT_TRUE(projection);
  EXPECT_TRUE(projection->can_redo);
  EXPECT_TRUE(projection->dirty);
  EXPECT_EQ(projection->project, p);

  s.send(C::RequestFrame{20});
  s.sync();
  ASSERT_TRUE(s.wait([](const Record& r) { return !r.frames.empty() && r.frames.back().tick == 20; }));
  const auto frame = s.port->snapshot().frames.back();
  EXPECT_GT(frame.width, 0u);
  EXPECT_EQ(frame.rgba.size(), std::size_t{frame.width} * frame.height * 4);

  const fs::path out = s.dir / "out.mp4";
  s.send(C::Export{out, std::nullopt, std::nullopt, 30});
  ASSERT_TRUE(s.wait([](const Record& r) { return !r.exports.empty() && !r.exports.back().running; }));
  const auto last = s.port->snapshot().exports.back();
  EXPECT_TRUE(last.finished) << last.message;
  EXPECT_EQ(last.message.rfind("Saved ", 0), 0u) << last.message;
  EXPECT_EQ(last.frames_done, last.frames_total);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_TRUE(s.port->snapshot().exports.front().running);
}

// In playback the worker asks its port, before drawing or decoding ahead,
// whether a picture can still come in time for its sound: one that cannot is
// neither drawn nor decoded ahead, and the next asked for is. Every picture
// is drawn for the box the preview shows it in.
TEST(PreviewWorkerThread, APictureLateForItsSoundIsNotDrawnAndEveryPictureFitsItsBox) {
  Session s(true);
  ASSERT_TRUE(s.worker);
  s.import_and_drop(kMedia + "/worker_tiny.mp4");
  s.send(C::RequestFrame{2});
  ASSERT_TRUE(s.wait([](const Record& r) { return !r.frames.empty() && r.frames.back().tick == 2; }));
  const auto whole = s.port->snapshot().frames.back();
  ASSERT_EQ(whole.width % 4, 0u);
  ASSERT_EQ(whole.height % 4, 0u);

  // A square box half the picture's width: the picture fits it by its width.
  s.port->box_width = whole.width / 2;
  s.port->box_height = whole.width / 2;
  s.port->late_before = 30;
  const std::size_t shown = s.port->snapshot().frames.size();
  const auto asked = [](const Record& r, std::int64_t tick) {
    return std::find(r.worth_asked.begin(), r.worth_asked.end(), tick) != r.worth_asked.end();
  };
  // 20 is refused, and so are the pictures the idle worker would decode
  // ahead of it.
  s.send(C::RequestFrame{20});
  ASSERT_TRUE(s.wait([&](const Record& r) { return asked(r, 20) && asked(r, 24); }));
  s.send(C::RequestFrame{30});
  ASSERT_TRUE(s.wait([](const Record& r) { return !r.frames.empty() && r.frames.back().tick == 30; }));
  const Record r = s.port->snapshot();
  ASSERT_EQ(r.frames.size(), shown + 1) << "a late picture was drawn";
  EXPECT_TRUE(asked(r, 30));
  // Drawn no larger than its box, in the canvas's shape.
  const auto& fitted = r.frames.back();
  EXPECT_EQ(fitted.width, whole.width / 2);
  EXPECT_EQ(fitted.height, whole.height / 2);
  EXPECT_EQ(fitted.rgba.size(), std::size_t{fitted.width} * fitted.height * 4);
}

// An empty folder at the name of the running export's record is not the
// record: the export goes on, the folder stays after it, and the log says
// once what stands there.
TEST(PreviewWorkerThread, AFolderAtTheExportRecordsNameIsLeftAndNamedOnce) {
  vantrel_common::log::Capture log;
  Session s(true);
  ASSERT_TRUE(s.worker);
  const fs::path source = s.dir / "source.mp4";
  fs::copy_file(kMedia + "/worker_tiny.mp4", source);
  s.import_and_drop(source);
  const fs::path record = pw::export_record(s.dir / "data");
  fs::create_directories(record);

  const fs::path out = s.dir / "out.mp4";
  s.send(C::Export{out, std::nullopt, std::nullopt, 30});
  ASSERT_TRUE(s.wait([](const Record& r) { return !r.exports.empty() && !r.exports.back().running; }));
  EXPECT_TRUE(s.port->snapshot().exports.back().finished) << s.port->snapshot().exports.back().message;
  s.sync();
  EXPECT_TRUE(fs::is_directory(record)) << "the folder was removed";
  std::size_t said = 0;
  for (const auto& line : log.lines()) {
    if (line.find("export record") == std::string::npos) continue;
    ++said;
    EXPECT_NE(line.find("export record not written: \xE2\x80\x9C" + record.string() + "\xE2\x80\x9D is a folder"),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(said, 1u);
  // Nor does a later start's clean-up take it for a dead run's record.
  std::error_code ec;
  fs::rename(record, record.parent_path() / "999999-9.export", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(pw::remove_dead_export_files(s.dir / "data"), 0u);
  EXPECT_TRUE(fs::is_directory(record.parent_path() / "999999-9.export"));
}

// An export over a file the user agreed to replace: a cancel from the first
// progress report, and a failure, leave that file byte for byte as it was and
// no temporary file beside it.
TEST(PreviewWorkerThread, ACancelledOrFailedExportLeavesTheReplacedFileAsItWas) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "failed");
    Session s(true);
    ASSERT_TRUE(s.worker);
    const fs::path source = s.dir / "source.mp4";
    fs::copy_file(kMedia + "/worker_tiny.mp4", source);
    s.import_and_drop(source);

    const fs::path out = s.dir / "earlier.mp4";
    const std::string before = "an export the user made earlier\n" + std::string(4096, '\x5a');
    std::ofstream(out, std::ios::binary) << before;
    std::atomic<bool> cancelled{false};
    if (cancel) {
      // Waits until the worker has taken the cancel, so the job sees it at its
      // next frame however fast it runs.
      s.port->set_on_export([&](const pw::ExportStatus& status) {
        if (!status.running || status.frames_total == 0 || cancelled.exchange(true)) return;
        s.send(C::CancelExport{});
        s.sync();
      });
    } else {
      // The file goes once the export has started: its frames cannot be read.
      s.port->set_on_export([&](const pw::ExportStatus& status) {
        if (status.running && status.frames_total != 0) fs::remove(source);
      });
    }
    s.send(C::Export{out, std::nullopt, std::nullopt, 30});
    ASSERT_TRUE(s.wait([](const Record& r) { return r.exports.size() > 1 && !r.exports.back().running; }));
    s.port->set_on_export(nullptr);
    const auto last = s.port->snapshot().exports.back();
    EXPECT_TRUE(last.failed);
    if (cancel) {
      EXPECT_TRUE(cancelled.load());
      EXPECT_EQ(last.message, "Export cancelled");
    } else {
      EXPECT_EQ(last.message.rfind("Export failed: a media file changed while it was exported: the clip at 0.0 s on V1 "
                                   "uses " + source.string() + ", which is gone",
                                   0),
                0u)
          << last.message;
    }
    std::ifstream in(out, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
    for (const auto& entry : fs::directory_iterator(s.dir)) {
      EXPECT_FALSE(vantrel_common::temp_file::is_temporary_name(entry.path().filename().native())) << entry.path();
    }
  }
}

// A recording whose sound goes on a second after its last picture, freshly
// imported and put on the timeline, is a clip as long as its sound, and it
// exports whole: past the last picture that picture stays.
TEST(PreviewWorkerThread, ARecordingWhoseSoundOutlastsItsPictureExportsWhole) {
  Session s(false);
  ASSERT_TRUE(s.worker);
  s.import_and_drop(kMedia + "/long_sound.mp4");
  const auto p = s.sync();
  ASSERT_EQ(p.timeline.order.size(), 1u);
  const auto clips = clips_of(p, p.timeline.order[0]);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0]->timeline.duration.value, 48) << "2 s at the engine's 24/1";
  const fs::path out = s.dir / "out.mp4";
  s.send(C::Export{out, std::nullopt, std::nullopt, 30});
  ASSERT_TRUE(s.wait([](const Record& r) { return !r.exports.empty() && !r.exports.back().running; }));
  const auto last = s.port->snapshot().exports.back();
  EXPECT_TRUE(last.finished) << last.message;
  EXPECT_EQ(last.message, "Saved 160\u00d790, 48 frames to " + out.string());
}

// A file that goes away while the export reads it stops the export, and its
// media shows as missing (its tile, the relink offer) at once: nothing else
// is sent to the worker after the export.
TEST(PreviewWorkerThread, AFileGoneDuringTheExportIsMissingOnceTheExportFails) {
  Session s(false);
  ASSERT_TRUE(s.worker);
  const fs::path source = s.dir / "source.mp4";
  fs::copy_file(kMedia + "/worker_tiny.mp4", source);
  const vm::MediaId media = s.import_and_drop(source);
  ASSERT_FALSE(s.last()->missing_media.contains(media));

  s.port->set_on_export([&](const pw::ExportStatus& status) {
    if (status.running && status.frames_total != 0) fs::remove(source);
  });
  s.send(C::Export{s.dir / "out.mp4", std::nullopt, std::nullopt, 30});
  ASSERT_TRUE(s.wait([](const Record& r) { return r.exports.size() > 1 && !r.exports.back().running; }));
  s.port->set_on_export(nullptr);
  EXPECT_EQ(s.port->snapshot().exports.back().message.rfind(
                "Export failed: a media file changed while it was exported: the clip at 0.0 s on V1 uses " +
                    source.string() + ", which is gone",
                0),
            0u)
      << s.port->snapshot().exports.back().message;
  EXPECT_TRUE(s.port->wait_for(
      [&](const Record& r) { return !r.projections.empty() && r.projections.back()->missing_media.contains(media); },
      std::chrono::seconds(10)))
      << "the media is missing without another look";
}

// The message says once that the export failed, then why.
TEST(PreviewWorkerThread, AnEmptyTimelineFailsToExport) {
  Session s(true);
  s.send(C::Export{s.dir / "a.mp4", std::nullopt, std::nullopt, 30});
  ASSERT_TRUE(s.wait([](const Record& r) { return !r.exports.empty() && r.exports.back().failed; }));
  EXPECT_EQ(s.port->snapshot().exports.back().message, "Export failed: timeline has no content to export");
}

TEST(PreviewWorkerExport, ProgressIsThrottledButTheFirstAndLastAlwaysGo) {
  auto port = std::make_shared<RecordingPort>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto now = std::chrono::steady_clock::time_point{};
  pw::ExportProgress progress(cancel, port, [&] { return now; });
  EXPECT_TRUE(progress(0, 10));
  now += std::chrono::milliseconds(50);
  EXPECT_TRUE(progress(1, 10));  // within 100 ms of the last post
  now += std::chrono::milliseconds(60);
  EXPECT_TRUE(progress(2, 10));
  now += std::chrono::milliseconds(1);
  EXPECT_TRUE(progress(10, 10));  // the last frame always goes
  std::vector<std::uint64_t> done;
  for (const auto& s : port->snapshot().exports) done.push_back(s.frames_done);
  EXPECT_EQ(done, (std::vector<std::uint64_t>{0, 2, 10}));
  cancel->store(true);
  EXPECT_FALSE(progress(3, 10));
  EXPECT_EQ(port->snapshot().exports.size(), 3u);
}

TEST(PreviewWorkerExport, ACancelBeforeAnyJobDoesNotStopTheNextOne) {
  pw::testing::WorkerFixture f;
  pw::dispatch(f.w, C::CancelExport{});
  EXPECT_TRUE(f.ctx.export_slot.cancel->load());
  f.ctx.export_slot.running->store(true);
  vantrel_common::log::Capture cap;
  pw::dispatch(f.w, C::Export{f.dir / "x.mp4", std::nullopt, std::nullopt, 30});
  EXPECT_TRUE(cap.contains("export refused: a job is already running"));
  EXPECT_TRUE(f.port->snapshot().exports.empty());
}

namespace {

// The records that runs which are gone left, and the files beside one export's
// destination: the clean-up at start removes only the file a record names, and
// only while nobody holds it.
TEST(PreviewWorkerExport, TheCleanUpRemovesOnlyTheFileARecordNames) {
  const fs::path dir = pw::testing::fresh_dir("dead-exports");
  const fs::path data = dir / "data";
  const fs::path out = dir / "films";
  fs::create_directories(data / "exports");
  fs::create_directories(out);
  const std::vector<std::string> users{".k.mp4.vtmp-2024-12 backup.mp4", ".k.mp4.vtmp-7-7-notes.txt", ".k.mp4.vtmp-12-34",
                                       ".k.mp4.vtmp-1-2.mp4", "k.mp4"};
  for (const auto& name : users) std::ofstream(out / name) << "the user's";
  const fs::path temporary = out / ".k.mp4.vtmp-999999-5.mp4";
  const fs::path held = out / ".k.mp4.vtmp-999999-6.mp4";
  std::ofstream(temporary) << "unfinished";
  std::ofstream(held) << "written by a live export";
  const int fd = ::open(held.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Runs that are gone: one whose file is free, one whose file someone holds,
  // one of the older form that named the destination, and one that names a
  // user's file.
  std::ofstream(data / "exports" / "999999-1.export") << "temporary file\n" << temporary.string();
  std::ofstream(data / "exports" / "999999-2.export") << "temporary file\n" << held.string();
  std::ofstream(data / "exports" / "999999-3.export") << (out / "k.mp4").string();
  std::ofstream(data / "exports" / "999999-4.export") << "temporary file\n" << (out / "k.mp4").string();

  EXPECT_EQ(pw::remove_dead_export_files(data), 1u);
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_TRUE(fs::exists(held));
  for (const auto& name : users) EXPECT_TRUE(fs::exists(out / name)) << name;
  EXPECT_TRUE(fs::is_empty(data / "exports"));
  ::close(fd);
  fs::remove_all(dir);
}

}  // namespace

// ---- editor sessions ----
//
// Every command belongs to the editor session it was made in: once another
// project has replaced that one, the worker refuses it and changes nothing,
// whatever the command (an edit, a frame or live preview, a save, a project
// to open, the assistant's round trips). What belongs to no project passes.
// A failed open keeps the session, so the commands made in it go on.

TEST(EditorSessions, CommandsOfAReplacedSessionChangeNothing) {
  Session w(false);
  ASSERT_TRUE(w.worker);
  const fs::path file = w.dir / "Two.vantrel";
  ASSERT_TRUE(vm::persist::save_project(pw::testing::two_text_clips("Two"), file));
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
  Session w(false);
  ASSERT_TRUE(w.worker);
  // The main lane of the project to open holds two clips with a gap.
  vm::MediaSource m;
  m.id = vm::MediaId{1};
  m.path = kMedia + "/worker_tiny.mp4";
  m.width = 64;
  m.height = 36;
  m.frame_rate = {24, 1};
  m.duration = {48, {24, 1}};
  const vm::ClipSource footage = vm::ClipSource::Media{m.id, {{0, {24, 1}}, {24, {24, 1}}}};
  const vm::Project gap =
      pw::testing::one_track_project("gap", vm::TrackKind::Video, 24, {{footage, 0, 24}, {footage, 48, 24}}, m);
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
  Session w(false);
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
