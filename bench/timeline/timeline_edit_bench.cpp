// Editing a long timeline with the program's own answers: the editor page with
// the handlers of the timeline's, the selection's, the inspector's and the
// preview's questions installed as the program installs them, on the timeline
// benchmark's project (20 tracks, 100 clips each) or a longer one. Real
// pointer events go through the window; for every pointer move of a clip
// drag, an edge trim, a library tile dragged over the lanes and a drag of the
// preview's transform box it prints the UI thread's share and the whole frame
// (from the event to the swap, drawing included), mean and 95th percentile;
// the same for each press and release; and for each new project version
// (after each edit, an undo and a plan that changes two tracks) how long the
// UI thread holds it and how long it takes to reach the screen. A scroll pass
// gives the run's own reference frame.
//
// The edits are made by a stand-in for the preview worker: it takes the
// command the markup sends at the release, changes its copy of the project's
// rows and hands the new version to the program's own step for a posted
// projection. Each gesture then checks where its clip ended.
//
//   ./build/bench/timeline_edit_bench [clips per track, default 100; 1000 for 20,000 clips]
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" ./build/bench/timeline_edit_bench
//                      (a window: the scene graph's own render loop)
// BENCH_TRACE=1 prints every event; BENCH_RESELECT=n repeats the click that
// selects a clip again n times; BENCH_SHOT=file.png saves the window first.
//
// The first case runs as the window has just appeared, before the inspector's
// background warm-up has run: a clip selected by dragging it, then a library
// tile dragged over the lanes, with the longest frame of each; then how long
// the warm-up holds the UI thread and a frame at most once all is still. The
// same gestures in a second process with the warm-up switched off
// (BENCH_WARM_UP=off) give the other side.

#include "vantrel_compositor/software_gl.hpp"
#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "shared/program_parts.hpp"
#include "bench_clocks.hpp"
#include "lanes_project.hpp"

#include <QElapsedTimer>
#include <QProcess>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace {

namespace pj = vantrel_ui::projection;
using vantrel_ui::UiGlobals;

constexpr int kTracks = 20;

using namespace timeline_bench;

struct Frame {
  double ui = 0;    // UI-thread CPU to the end of synchronisation
  double cpu = 0;   // CPU of the whole process to the swap
  double wall = 0;  // wall time to the swap
};

struct Figures {
  std::vector<double> ui, cpu, wall;
  void add(const Frame& f) {
    ui.push_back(f.ui);
    cpu.push_back(f.cpu);
    wall.push_back(f.wall);
  }
};

struct Stat {
  double mean = 0, p95 = 0, max = 0;
};
Stat stat(std::vector<double> v) {
  Stat s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / static_cast<double>(v.size());
  s.p95 = v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * 0.95))];
  s.max = v.back();
  return s;
}

void report(const char* what, const Figures& f) {
  const Stat ui = stat(f.ui), cpu = stat(f.cpu), wall = stat(f.wall);
  std::printf("%-16s %4zu  UI thread %7.2f / %7.2f   frame CPU %7.2f / %7.2f   frame wall %7.2f / %7.2f ms  (%s)\n",
              what, f.wall.size(), ui.mean, ui.p95, cpu.mean, cpu.p95, wall.mean, wall.p95,
              bench::load_average().c_str());
  std::fflush(stdout);
}

// ---------------------------------------------------------------- stand-in worker

// The worker's side of an edit, on its copy of the rows: what the engine
// would make of the command, as far as the rows show it.
struct Place {
  std::size_t track = 0, clip = 0;
};
std::optional<Place> find_clip(const pj::ProjectRows& rows, const std::string& id) {
  for (std::size_t t = 0; t < rows.timeline.tracks.size(); ++t) {
    const auto& clips = rows.timeline.tracks[t].clips;
    for (std::size_t c = 0; c < clips.size(); ++c) {
      if (clips[c].id == id) return Place{t, c};
    }
  }
  return std::nullopt;
}
std::optional<std::size_t> find_track(const pj::ProjectRows& rows, const std::string& id) {
  for (std::size_t t = 0; t < rows.timeline.tracks.size(); ++t) {
    if (rows.timeline.tracks[t].id == id) return t;
  }
  return std::nullopt;
}
void sort_clips(pj::TrackRow& track) {
  std::stable_sort(track.clips.begin(), track.clips.end(), [](const pj::ClipRow& a, const pj::ClipRow& b) {
    if (a.start != b.start) return a.start < b.start;
    return std::stoull(a.id) < std::stoull(b.id);
  });
}
void drop_transitions_of(pj::TrackRow& track, const std::string& clip) {
  std::erase_if(track.transitions, [&](const pj::TransitionRow& t) { return t.clip_id == clip; });
}

class StandInWorker {
 public:
  explicit StandInWorker(pj::ProjectRows rows) : rows_(std::move(rows)) {
    for (const auto& t : rows_.timeline.tracks) {
      for (const auto& c : t.clips) next_id_ = std::max<std::uint64_t>(next_id_, std::stoull(c.id) + 1);
    }
  }
  const pj::ProjectRows& rows() const { return rows_; }
  void set_rows(pj::ProjectRows rows) { rows_ = std::move(rows); }
  std::string last_command;

  void move_clip(const std::string& clip, const std::string& track, std::int64_t start) {
    last_command = "move " + clip + " to " + track + " at " + std::to_string(start);
    const auto at = find_clip(rows_, clip);
    const auto to = find_track(rows_, track);
    if (!at || !to) return;
    auto& from = rows_.timeline.tracks[at->track];
    pj::ClipRow row = from.clips[at->clip];
    from.clips.erase(from.clips.begin() + static_cast<std::ptrdiff_t>(at->clip));
    drop_transitions_of(from, clip);
    row.start = start;
    rows_.timeline.tracks[*to].clips.push_back(std::move(row));
    sort_clips(rows_.timeline.tracks[*to]);
  }
  void trim_clip(const std::string& clip, std::int64_t start, std::int64_t duration) {
    last_command = "trim " + clip + " to " + std::to_string(start) + "+" + std::to_string(duration);
    const auto at = find_clip(rows_, clip);
    if (!at) return;
    auto& track = rows_.timeline.tracks[at->track];
    track.clips[at->clip].start = start;
    track.clips[at->clip].duration = duration;
    sort_clips(track);
  }
  std::string drop_media(const std::string& media, const std::string& track, std::int64_t start) {
    last_command = "drop " + media + " on " + track + " at " + std::to_string(start);
    const auto to = find_track(rows_, track);
    if (!to) return {};
    auto& clips = rows_.timeline.tracks[*to].clips;
    pj::ClipRow row = clips.empty() ? pj::ClipRow{} : clips.front();
    row.id = std::to_string(next_id_++);
    row.name = "Dropped";
    row.media_id = media;
    row.start = start;
    row.duration = 3000;
    clips.push_back(row);
    sort_clips(rows_.timeline.tracks[*to]);
    return row.id;
  }
  void set_transform(const std::string& clip, double px, double py, double ax, double ay, double scale,
                     double rotation, double opacity) {
    last_command = "transform " + clip;
    const auto at = find_clip(rows_, clip);
    if (!at) return;
    auto& row = rows_.timeline.tracks[at->track].clips[at->clip];
    row.position_x = static_cast<float>(px);
    row.position_y = static_cast<float>(py);
    row.anchor_x = static_cast<float>(ax);
    row.anchor_y = static_cast<float>(ay);
    row.scale = static_cast<float>(scale);
    row.rotation = static_cast<float>(rotation);
    row.opacity = static_cast<float>(opacity);
  }
  // An applied plan: two tracks' clips move 3 ticks later, ten clips of a
  // third track are removed.
  void apply_plan() {
    for (std::size_t t : {std::size_t{0}, std::size_t{1}}) {
      for (auto& c : rows_.timeline.tracks[t].clips) c.start += 3;
      for (auto& x : rows_.timeline.tracks[t].transitions) x.at_tick += 3;
    }
    auto& third = rows_.timeline.tracks[5];
    for (int i = 0; i < 10 && third.clips.size() > 20; ++i) {
      const std::string id = third.clips[10].id;
      third.clips.erase(third.clips.begin() + 10);
      drop_transitions_of(third, id);
    }
  }

 private:
  pj::ProjectRows rows_;
  std::uint64_t next_id_ = 1;
};

// ---------------------------------------------------------------- the window

QQuickItem* find_item(QQuickItem* from, const std::function<bool(QQuickItem*)>& match) {
  if (match(from)) return from;
  for (QQuickItem* child : from->childItems()) {
    if (QQuickItem* found = find_item(child, match)) return found;
  }
  return nullptr;
}

class Bench {
 public:
  Bench(QGuiApplication& app, int clips_per_track)
      : app_(app), clips_per_track_(clips_per_track) {}

  int run();

 private:
  UiGlobals& g() { return window_->globals(); }
  QQuickWindow* w() { return window_->window(); }

  Frame next_frame(const std::array<double, 3>& t0) {
    const int before = frames_;
    // A frame even when the event changed nothing on screen (a frame that
    // nothing asked for is drawn but not swapped).
    w()->update();
    QElapsedTimer guard;
    guard.start();
    // With a render thread a frame may already be on its way when the change
    // comes: the frame that counts is the first one synchronised after it.
    while ((frames_ == before || swapped_sync_began_ < t0[2]) && guard.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return {synced_ui_ - t0[0], swapped_cpu_ - t0[1], swapped_wall_ - t0[2]};
  }
  static std::array<double, 3> start() { return {thread_ms(), process_ms(), wall_ms()}; }
  // Lets every pending frame and posted event go by.
  void settle() {
    for (int i = 0; i < 3; ++i) next_frame(start());
  }

  // A move to where the pointer already is sends nothing (and draws no frame).
  bool moved_to(QPointF p, Figures& into) {
    if (p.toPoint() == last_point_) return false;
    into.add(move_to(p));
    return true;
  }
  Frame move_to(QPointF p) {
    last_point_ = p.toPoint();
    const auto t0 = start();
    QTest::mouseMove(w(), p.toPoint());
    const Frame f = next_frame(t0);
    trace("move", f);
    return f;
  }
  // With BENCH_TRACE=1, each event's figures and when it happened on the
  // monotonic clock (to pick it out of a profile recorded with that clock).
  void trace(const char* what, const Frame& f) const {
    if (!trace_) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double end = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    std::printf("    %-8s UI %7.2f  wall %7.2f ms  (%.6f to %.6f s)\n", what, f.ui, f.wall, end - f.wall / 1000.0,
                end);
  }
  Frame press_at(QPointF p) {
    const auto t0 = start();
    QTest::mousePress(w(), Qt::LeftButton, {}, p.toPoint());
    const Frame f = next_frame(t0);
    trace("press", f);
    return f;
  }
  Frame release_at(QPointF p) {
    const auto t0 = start();
    QTest::mouseRelease(w(), Qt::LeftButton, {}, p.toPoint());
    const Frame f = next_frame(t0);
    trace("release", f);
    return f;
  }

  // The project's new version arrives as the worker's posted projection
  // does: the program's own step applies it on the UI thread. Returns the
  // time the UI thread is held by the step and the frame to the swap.
  std::pair<double, Frame> deliver_version() {
    // The worker posts rows of its own, which the UI thread then owns.
    auto rows = std::make_shared<const pj::ProjectRows>(worker_->rows());
    vantrel_ui::handlers::SessionFacts facts;
    facts.can_undo = true;
    facts.dirty = true;
    const auto t0 = start();
    vantrel_ui::handlers::apply_projection(*g().session(), std::move(rows), facts,
                                           [](const std::string&) { return QImage(); });
    const double held = wall_ms() - t0[2];
    const Frame f = next_frame(t0);
    trace("version", f);
    return {held, f};
  }

  // The library's tile of media 1.
  QQuickItem* media_tile() {
    return find_item(w()->contentItem(), [](QQuickItem* it) {
      return QByteArray(it->metaObject()->className()).startsWith("MediaItemCard") && it->isVisible() &&
             it->property("media_id").toString() == QLatin1String("1");
    });
  }
  QQuickItem* lane_item(int lane) {
    return find_item(w()->contentItem(), [lane](QQuickItem* it) {
      return it->objectName() == QLatin1String("track_lane") && it->property("index").toInt() == lane;
    });
  }
  // The window point at tick `tick` across the middle of lane `lane`.
  QPointF lane_point(int lane, double tick, double dy = 0) {
    QQuickItem* item = lane_item(lane);
    if (!item) return {};
    const double zoom = g().timeline_state()->zoom();
    return item->mapToScene(QPointF(zoom * tick, item->height() / 2 + dy));
  }
  // A clip of lane `lane` whose start lies near the middle of the view.
  const pj::ClipRow* clip_near_middle(int lane) {
    const auto& clips = worker_->rows().timeline.tracks[static_cast<std::size_t>(lane)].clips;
    const double zoom = g().timeline_state()->zoom();
    const double middle = (-g().timeline_interaction()->scroll_x() + lanes_width_ / 2) / zoom;
    const pj::ClipRow* best = nullptr;
    for (const auto& c : clips) {
      if (!best || std::abs(static_cast<double>(c.start) - middle) < std::abs(static_cast<double>(best->start) - middle))
        best = &c;
    }
    return best;
  }
  // Where a clip stands in the session's rows (the panels' own record).
  struct Shown {
    std::string track;
    std::int64_t start = -1, duration = -1;
    double position_x = 0, position_y = 0;
  };
  Shown shown(const std::string& clip) {
    Shown s;
    auto* tracks = qobject_cast<vantrel_ui::RowModel*>(
        g().session()->project().value("timeline").toMap().value("tracks").value<QObject*>());
    if (!tracks) return s;
    for (int t = 0; t < tracks->count(); ++t) {
      const QVariantMap track = tracks->get(t);
      auto* clips = qobject_cast<vantrel_ui::RowModel*>(track.value("clips").value<QObject*>());
      if (!clips) continue;
      const int i = clips->index_of(QString::fromStdString(clip));
      if (i < 0) continue;
      const QVariantMap row = clips->get(i);
      s.track = track.value("id").toString().toStdString();
      s.start = row.value("start").toLongLong();
      s.duration = row.value("duration").toLongLong();
      s.position_x = row.value("position_x").toDouble();
      s.position_y = row.value("position_y").toDouble();
    }
    return s;
  }
  void check(const char* what, bool ok, const std::string& detail) {
    std::printf("  check %-10s %s: %s\n", what, ok ? "ok" : "FAILED", detail.c_str());
    if (!ok) failed_ = true;
  }

  void versions(const char* what) {
    // The edit's own version, then an undo back to before it.
    const auto [held, frame] = deliver_version();
    version_held_.push_back(held);
    version_frames_.add(frame);
    std::printf("  version %-12s UI thread held %7.2f ms, on screen after %7.2f ms  (%s)\n", what, held, frame.wall,
                bench::load_average().c_str());
  }
  void undo_version(const pj::ProjectRows& before, const pj::ProjectRows& after) {
    worker_->set_rows(before);
    const auto [held, frame] = deliver_version();
    version_held_.push_back(held);
    version_frames_.add(frame);
    std::printf("  version %-12s UI thread held %7.2f ms, on screen after %7.2f ms  (%s)\n", "undo", held,
                frame.wall, bench::load_average().c_str());
    // And the edit again (a redo), so the run goes on from the edited project.
    worker_->set_rows(after);
    deliver_version();
  }

  void gesture_report(const char* what, const Frame& press, const Figures& moves, const Frame& release) {
    report(what, moves);
    std::printf("  frame wall to the scroll frame: mean %.2fx, p95 %.2fx\n",
                stat(moves.wall).mean / stat(scroll_.wall).mean, stat(moves.wall).p95 / stat(scroll_.wall).p95);
    std::printf("  press %7.2f ms wall (UI %6.2f)   release %7.2f ms wall (UI %6.2f)\n", press.wall, press.ui,
                release.wall, release.ui);
    press_release_.push_back(press.wall);
    press_release_.push_back(release.wall);
  }

  void scroll_pass();
  void selection_then_drag();
  void warm_up_at_rest();
  void clip_drag();
  void edge_trim();
  void library_drop();
  void gizmo_drag();
  void plan_version();
  void reselect();

  QGuiApplication& app_;
  int clips_per_track_;
  std::unique_ptr<vantrel_ui::MainWindow> window_;
  std::unique_ptr<StandInWorker> worker_;
  std::atomic<int> frames_{0};
  std::atomic<double> synced_ui_{0}, swapped_wall_{0}, swapped_cpu_{0};
  std::atomic<double> sync_began_{0}, swapped_sync_began_{0};  // wall ms
  double lanes_width_ = 0;
  Figures scroll_;
  Figures version_frames_;
  std::vector<double> version_held_;
  std::vector<double> press_release_;
  std::string dropped_;
  QPoint last_point_{-1, -1};
  QQuickItem* inspector_ = nullptr;
  const bool warm_up_ = qgetenv("BENCH_WARM_UP") != "off";
  const bool trace_ = qEnvironmentVariableIntValue("BENCH_TRACE") != 0;
  bool failed_ = false;
};

int Bench::run() {
  auto created = vantrel_ui::MainWindow::create();
  if (!created.ok()) {
    std::fprintf(stderr, "timeline_edit_bench: %s\n", created.error().c_str());
    return 1;
  }
  window_ = std::move(created.value());
  // The program's own answers, as its start-up installs them.
  vantrel_ui::handlers::install_properties_query_handlers(g());
  vantrel_ui::handlers::install_geometry_handlers(g());

  pj::ProjectRows rows = vantrel_ui::testing::lanes_rows({kTracks, clips_per_track_, 10, 20});
  rows.project_id = "1";
  rows.project_name = "Long";
  rows.timeline.timeline_id = "1";
  rows.timeline.timeline_name = "Sequence 1";
  rows.timeline.canvas_width = 1920;
  rows.timeline.canvas_height = 1080;
  for (auto& t : rows.timeline.tracks) {
    for (auto& c : t.clips) {
      if (t.kind == vantrel_models::TrackKind::Video) {
        c.content_width = 1920;
        c.content_height = 1080;
      }
    }
  }
  worker_ = std::make_unique<StandInWorker>(std::move(rows));

  // The worker's side of the commands the markup sends at a release.
  vantrel_ui::Session* session = g().session();
  session->move_clip_handler.set([this](const QString& clip, const QString& track, qint64 start, int, bool) {
    worker_->move_clip(clip.toStdString(), track.toStdString(), start);
  });
  session->trim_clip_handler.set([this](const QString& clip, qint64 start, qint64 duration) {
    worker_->trim_clip(clip.toStdString(), start, duration);
  });
  session->drop_media_handler.set([this](const QString& media, const QString& track, qint64 start, int, bool) {
    dropped_ = worker_->drop_media(media.toStdString(), track.toStdString(), start);
  });
  session->set_transform_handler.set([this](const QString& clip, double px, double py, double ax, double ay,
                                            double scale, double rotation, double opacity, qint64) {
    worker_->set_transform(clip.toStdString(), px, py, ax, ay, scale, rotation, opacity);
  });

  g().app_state()->set_show_home(false);
  g().app_state()->set_assistant_visible(false);
  w()->resize(1600, 1000);
  w()->show();

  QObject::connect(w(), &QQuickWindow::beforeSynchronizing, w(), [this] { sync_began_ = wall_ms(); },
                   Qt::DirectConnection);
  QObject::connect(w(), &QQuickWindow::afterSynchronizing, w(), [this] { synced_ui_ = thread_ms(); },
                   Qt::DirectConnection);
  QObject::connect(w(), &QQuickWindow::frameSwapped, w(), [this] {
    swapped_sync_began_ = sync_began_.load();
    swapped_wall_ = wall_ms();
    swapped_cpu_ = process_ms();
    ++frames_;
  }, Qt::DirectConnection);
  QObject* waker = new QObject(&app_);
  QObject::connect(w(), &QQuickWindow::frameSwapped, waker, [] {}, Qt::QueuedConnection);
  QTimer guard_timer;
  guard_timer.setInterval(100);
  guard_timer.start();

  settle();
  const auto [first_held, first] = deliver_version();
  inspector_ = find_item(w()->contentItem(), [](QQuickItem* it) {
    return it->objectName() == QLatin1String("inspector_panel");
  });
  // Switched off: every slice counts as done.
  if (!warm_up_ && inspector_) inspector_->setProperty("warm_up_step", inspector_->property("warm_up_kinds").toList().size());
  std::printf("timeline_edit_bench: %d tracks, %d clips; platform %s; first version: UI thread held %.1f ms, "
              "on screen after %.1f ms  (%s)\n",
              kTracks, kTracks * clips_per_track_, qPrintable(QGuiApplication::platformName()), first_held,
              first.wall, bench::load_average().c_str());
  settle();
  // The middle of the timeline in view, zoomed as the timeline benchmark scrolls.
  g().timeline_state()->set_zoom(3.0);
  const std::int64_t end = static_cast<std::int64_t>(clips_per_track_) * 100;
  lanes_width_ = g().timeline_interaction()->lanes_width();
  g().timeline_interaction()->set_scroll_x(-(3.0 * static_cast<double>(end) / 2.0));
  g().timeline_interaction()->set_scroll_y(0);
  settle();

  if (const char* shot = std::getenv("BENCH_SHOT")) w()->grabWindow().save(QString::fromLocal8Bit(shot));
  selection_then_drag();
  if (!warm_up_) return failed_ ? 2 : 0;
  warm_up_at_rest();
  scroll_pass();
  clip_drag();
  edge_trim();
  library_drop();
  gizmo_drag();
  plan_version();
  reselect();

  std::printf("summary          pointer moves: see above; press/release worst %.2f ms; versions: UI thread held "
              "mean %.2f worst %.2f ms, on screen mean %.2f worst %.2f ms\n",
              press_release_.empty() ? 0.0 : *std::max_element(press_release_.begin(), press_release_.end()),
              stat(version_held_).mean, stat(version_held_).max, stat(version_frames_.wall).mean,
              stat(version_frames_.wall).max);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory %.1f MiB; process CPU %.1f s  (%s)\n", static_cast<double>(usage.ru_maxrss) / 1024.0,
              process_ms() / 1000.0, bench::load_average().c_str());
  std::printf("(per pointer move, from the event: UI thread = its CPU to the end of synchronisation; frame CPU =\n"
              " every thread's CPU to the swap; frame wall = the time on the wall to the swap; each as mean / p95)\n");
  return failed_ ? 2 : 0;
}

void Bench::scroll_pass() {
  auto* ti = g().timeline_interaction();
  const double x0 = ti->scroll_x();
  for (int i = 1; i <= 150; ++i) {
    const auto t0 = start();
    ti->set_scroll_x(x0 - std::fmod(i * 97.0, 3000.0));
    scroll_.add(next_frame(t0));
  }
  ti->set_scroll_x(x0);
  settle();
  report("scroll", scroll_);
}

// The frame after a selection, then a drag, as the window has just appeared:
// a press on a clip that drags it a little and back (it is selected and its
// inspector built), then a library tile dragged from the library over the
// lanes and back. Printed: the longest frame of each, and where the warm-up
// stood. The run with the warm-up switched off is made in a second process.
void Bench::selection_then_drag() {
  auto step = [this] { return inspector_ ? inspector_->property("warm_up_step").toInt() : -2; };
  const int before = step();
  const int lane = 0;
  const pj::ClipRow* clip = clip_near_middle(lane);
  const QPointF on = lane_point(lane, static_cast<double>(clip->start) + 45);
  Figures selection, drag;
  move_to(on);
  selection.add(press_at(on));
  for (int i = 1; i <= 20; ++i) moved_to(on + QPointF(i <= 10 ? i : 20 - i, 0), selection);
  selection.add(release_at(on));
  const bool selected = g().timeline_state()->selected_clip() == QString::fromStdString(clip->id);
  QQuickItem* tile = media_tile();
  if (!tile) {
    check("selection", false, "no media tile in the library");
    return;
  }
  const QPointF from = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
  const QPointF over = lane_point(lane, -g().timeline_interaction()->scroll_x() / 3.0 + 150);
  drag.add(move_to(from));
  drag.add(press_at(from));
  for (int i = 1; i <= 8; ++i) drag.add(move_to(from + (over - from) * (i / 8.0)));
  for (int i = 1; i <= 90; ++i) moved_to(over + QPointF(std::round(150 * std::sin(i * 0.05)), 0), drag);
  // Back to the library, where a release drops nothing.
  drag.add(move_to(from));
  drag.add(release_at(from));
  const int kinds = inspector_ ? static_cast<int>(inspector_->property("warm_up_kinds").toList().size()) : 0;
  const std::string slices = warm_up_ ? std::to_string(std::clamp(before + 1, 0, kinds)) + " of " +
                                            std::to_string(kinds) + " warm-up slices begun before, " +
                                            std::to_string(std::clamp(step() + 1, 0, kinds)) + " after"
                                      : std::string("warm-up switched off");
  std::printf("selection, drag  warm-up %s: selecting press and drag %5.1f ms at most, tile drag %5.1f ms at "
              "most (UI thread %5.1f)  [%s]  (%s)\n",
              warm_up_ ? "on " : "off", stat(selection.wall).max, stat(drag.wall).max, stat(drag.ui).max,
              slices.c_str(), bench::load_average().c_str());
  check("selection", selected && !g().app_state()->library_drag_active(), "clip " + clip->id + (selected ? " selected" : " not selected"));
  settle();
}

// Left alone, the warm-up runs to its end in slices: the most UI-thread time
// one pass of the event loop takes (what a pointer event arriving then would
// wait for) and the longest frame drawn meanwhile.
void Bench::warm_up_at_rest() {
  if (!inspector_) return;
  const int kinds = inspector_->property("warm_up_kinds").toList().size();
  double held = 0, frame = 0;
  QMetaObject::Connection c = QObject::connect(w(), &QQuickWindow::frameSwapped, w(), [&] {
    frame = std::max(frame, wall_ms() - sync_began_.load());
  }, Qt::DirectConnection);
  const double t0 = wall_ms();
  while (inspector_->property("warm_up_step").toInt() < kinds && wall_ms() - t0 < 20000) {
    const double a = thread_ms();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    held = std::max(held, thread_ms() - a);
  }
  QObject::disconnect(c);
  std::printf("warm-up at rest  %d slices done after %.0f ms; UI thread held %5.1f ms at most, frame %5.1f ms at most"
              "  (%s)\n",
              inspector_->property("warm_up_step").toInt(), wall_ms() - t0, held, frame, bench::load_average().c_str());
  settle();
}

void Bench::clip_drag() {
  const int lane = 0, other = 2;  // two video tracks in view
  const pj::ClipRow* clip = clip_near_middle(lane);
  const std::string id = clip->id;
  const std::int64_t origin = clip->start;
  const double zoom = g().timeline_state()->zoom();
  const pj::ProjectRows before = worker_->rows();
  const QPointF press = lane_point(lane, static_cast<double>(origin) + 45);
  const double pitch = lane_point(other, 0).y() - lane_point(lane, 0).y();
  move_to(press - QPointF(4, 0));
  move_to(press);
  const Frame pressed = press_at(press);
  Figures moves;
  // Along the track and over the other video track and back; the last
  // position is 9 px later on its own track.
  for (int i = 1; i <= 90; ++i) {
    const double dx = 60.0 * std::sin(i * 0.07);
    const double dy = (i > 30 && i <= 60) ? pitch : 0;
    moved_to(press + QPointF(std::round(dx), dy), moves);
  }
  const QPointF last = press + QPointF(9, 0);
  moved_to(last, moves);
  const Frame released = release_at(last);
  gesture_report("clip drag", pressed, moves, released);
  versions("move");
  const auto s = shown(id);
  const std::int64_t raw = origin + g().timeline_math()->px_to_ticks(9, zoom);
  const std::int64_t threshold = g().timeline_math()->snap_threshold(zoom, g().timeline_state()->snap_enabled());
  const std::string track = worker_->rows().timeline.tracks[static_cast<std::size_t>(lane)].id;
  check("clip drag", s.track == track && std::abs(s.start - raw) <= threshold,
        "clip " + id + " on track " + s.track + " at " + std::to_string(s.start) + ", pointer left it at " +
            std::to_string(raw) + " (snap distance " + std::to_string(threshold) + ")");
  undo_version(before, worker_->rows());
  settle();
}

void Bench::edge_trim() {
  const int lane = 2;
  const pj::ClipRow* clip = clip_near_middle(lane);
  const std::string id = clip->id;
  const std::int64_t origin = clip->start, length = clip->duration;
  const double zoom = g().timeline_state()->zoom();
  const pj::ProjectRows before = worker_->rows();
  // Just inside the right edge, where the trim zone is.
  const QPointF press = lane_point(lane, static_cast<double>(origin + length)) - QPointF(2, 0);
  move_to(press - QPointF(10, 0));
  move_to(press);
  const Frame pressed = press_at(press);
  Figures moves;
  for (int i = 1; i <= 90; ++i) moved_to(press + QPointF(std::round(-30 - 30 * std::cos(i * 0.07)), 0), moves);
  const QPointF last = press + QPointF(-45, 0);
  moved_to(last, moves);
  const Frame released = release_at(last);
  gesture_report("edge trim", pressed, moves, released);
  versions("trim");
  const auto s = shown(id);
  const std::int64_t raw = length + g().timeline_math()->px_to_ticks(-45, zoom);
  const std::int64_t threshold = g().timeline_math()->snap_threshold(zoom, g().timeline_state()->snap_enabled());
  check("edge trim", s.start == origin && std::abs(s.duration - raw) <= threshold,
        "clip " + id + " at " + std::to_string(s.start) + " for " + std::to_string(s.duration) +
            ", pointer left it at length " + std::to_string(raw));
  undo_version(before, worker_->rows());
  settle();
}

void Bench::library_drop() {
  QQuickItem* tile = media_tile();
  if (!tile) {
    check("drop", false, "no media tile in the library");
    return;
  }
  const pj::ProjectRows before = worker_->rows();
  const int lane = 0;
  const QPointF from = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
  const QPointF over = lane_point(lane, -g().timeline_interaction()->scroll_x() / 3.0 + 150);
  move_to(from);
  const Frame pressed = press_at(from);
  // Out of the library and down to the lanes, then along them.
  for (int i = 1; i <= 8; ++i) move_to(from + (over - from) * (i / 8.0));
  Figures moves;
  const double pitch = lane_point(lane + 1, 0).y() - lane_point(lane, 0).y();
  for (int i = 1; i <= 90; ++i) {
    const double dy = (i > 30 && i <= 60) ? 2 * pitch : 0;
    moved_to(over + QPointF(std::round(150 * std::sin(i * 0.05)), dy), moves);
  }
  const QPointF last = over + QPointF(60, 0);
  moved_to(last, moves);
  const double lanes_x = lane_point(lane, 0).x();
  // Where the panel shows the item landing as the pointer leaves it.
  QQuickItem* panel = find_item(w()->contentItem(), [](QQuickItem* it) {
    return it->objectName() == QLatin1String("timeline_panel_frame");
  });
  const QVariantMap shown_target = panel ? panel->property("drop_target").toMap() : QVariantMap();
  const Frame released = release_at(last);
  gesture_report("library drop", pressed, moves, released);
  versions("drop");
  const auto s = shown(dropped_);
  const double zoom = g().timeline_state()->zoom();
  const std::int64_t raw = g().timeline_math()->px_to_ticks(last.x() - lanes_x, zoom);
  const std::int64_t threshold = g().timeline_math()->snap_threshold(zoom, g().timeline_state()->snap_enabled());
  const std::string track = worker_->rows().timeline.tracks[static_cast<std::size_t>(lane)].id;
  // The item lands where the panel showed it, which is under the pointer
  // (snapped) unless the track has no room there.
  const std::int64_t target = shown_target.value("start").toLongLong();
  check("drop",
        !dropped_.empty() && s.track == track && s.start == target &&
            shown_target.value("track_id").toString().toStdString() == track,
        "new clip " + dropped_ + " on track " + s.track + " at " + std::to_string(s.start) + ", shown landing at " +
            std::to_string(target) + ", pointer at " + std::to_string(raw) + " (snap distance " +
            std::to_string(threshold) + ")");
  undo_version(before, worker_->rows());
  settle();
}

void Bench::gizmo_drag() {
  // The top video clip at the playhead fills the canvas; a press off its
  // centre and handles picks it and moves it.
  const auto& top = worker_->rows().timeline.tracks[0].clips;
  const pj::ClipRow& clip = top[top.size() / 2];
  const std::string id = clip.id;
  g().timeline_state()->set_playhead(clip.start + clip.duration / 2);
  settle();
  QQuickItem* area = find_item(w()->contentItem(), [](QQuickItem* it) {
    return it->objectName() == QLatin1String("preview_canvas_area");
  });
  if (!area) {
    check("gizmo", false, "no preview canvas");
    return;
  }
  const pj::ProjectRows before = worker_->rows();
  const QPointF press = area->mapToScene(QPointF(area->width() / 2 + 40, area->height() / 2 + 30));
  move_to(press);
  const Frame pressed = press_at(press);
  Figures moves;
  for (int i = 1; i <= 90; ++i) {
    moved_to(press + QPointF(std::round(40 * std::sin(i * 0.07)), std::round(25 * std::sin(i * 0.05))), moves);
  }
  const QPointF last = press + QPointF(30, 20);
  moved_to(last, moves);
  const Frame released = release_at(last);
  gesture_report("gizmo drag", pressed, moves, released);
  versions("transform");
  const auto s = shown(id);
  const double fit = std::min(area->width() / 1920.0, area->height() / 1080.0);
  const double want_x = 30 / (fit * 1920.0), want_y = 20 / (fit * 1080.0);
  check("gizmo", std::abs(s.position_x - want_x) < 1e-3 && std::abs(s.position_y - want_y) < 1e-3,
        "clip " + id + " at " + std::to_string(s.position_x) + ", " + std::to_string(s.position_y) +
            "; pointer left it at " + std::to_string(want_x) + ", " + std::to_string(want_y) + " (" +
            worker_->last_command + ")");
  undo_version(before, worker_->rows());
  settle();
}

void Bench::plan_version() {
  worker_->apply_plan();
  versions("plan");
}

// A click on a clip after a click on an empty stretch of lane: the
// selection goes and comes back.
void Bench::reselect() {
  const int lane = 0;
  const pj::ClipRow* clip = clip_near_middle(lane);
  const QPointF on = lane_point(lane, static_cast<double>(clip->start) + 30);
  const QPointF gap = lane_point(lane, static_cast<double>(clip->start + clip->duration) + 5, -25);
  Figures presses;
  const int rounds = std::max(10, qEnvironmentVariableIntValue("BENCH_RESELECT"));
  for (int i = 0; i < rounds; ++i) {
    move_to(gap);
    press_at(gap);
    release_at(gap);
    move_to(on);
    const Frame pressed = press_at(on);
    presses.add(pressed);
    const Frame released = release_at(on);
    press_release_.push_back(pressed.wall);
    press_release_.push_back(released.wall);
  }
  report("reselect press", presses);
}

}  // namespace

int main(int argc, char** argv) {
  vantrel_compositor::gpu::share_processors_with_software_gl();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  pthread_getcpuclockid(pthread_self(), &ui_clock);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QGuiApplication app(argc, argv);
  const int clips = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
  // The other side of the first case: the same gestures with the warm-up
  // switched off, in a process of its own (the first build is paid once).
  if (qgetenv("BENCH_WARM_UP") != "off") {
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BENCH_WARM_UP", "off");
    env.remove("BENCH_TRACE");
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {QString::number(clips)});
    other.waitForFinished(120000);
    for (const QByteArray& line : other.readAllStandardOutput().split('\n')) {
      if (line.startsWith("selection, drag")) std::printf("%s\n", line.constData());
    }
  }
  Bench bench(app, clips);
  return bench.run();
}
