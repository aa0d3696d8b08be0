// How soon an edit's new version reaches the window, in the running program:
// its window, markup, workers (the real preview worker and its engine) and
// handlers, started in a home folder of its own, off screen. On a timeline of
// 20 tracks of 100 clips (picture and sound tracks in pairs, each picture
// clip linked to its sound, some at half volume, some fading in, a cross fade
// after every fifth clip) it makes five edits of each kind with real pointer
// events through the window, as a user does: a clip dragged along its track,
// a clip's right edge trimmed, a library tile dropped on the lanes, the
// canvas's ratio picked in the canvas dialog, and the preview's transform box
// dragged. For each edit it takes the time from the release (the pick) until
// the window has drawn the version that holds it (the first frame swapped
// after the version came in), with the whole program's CPU time and the UI
// thread's over the same stretch; per kind the median of five; beside them
// the frames of the pointer moves before each release, and the peak memory.
//
//   vantrel-version-bench [--rounds N] [--against OTHER]...
//
// Each run is a process of its own, so its memory and caches are its own.
// With --against, OTHER is this benchmark built from another commit (more
// than one may be named): the builds run in turn, N rounds each (3 unless
// told), on the same media, and the figures of all are printed together. BENCH_TRACE=1 prints every
// sample as it comes. To profile one side's measured stretches alone:
//   mkfifo ctl; perf record -D -1 --control fifo:ctl -g -o side.data
//     -- env BENCH_PERF_CTL=ctl vantrel-version-bench --side MEDIA
// (MEDIA a folder with picture.mp4 and sound.wav, as the benchmark makes them).

#include "vantrel_ui/bridge/startup/shell.hpp"

#include "vantrel_models/persist.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "shared/program_parts.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <vantrel_compositor/software_gl.hpp>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace fs = std::filesystem;
namespace vm = vantrel_models;
namespace st = vantrel_ui::startup;

namespace {

constexpr int kTrackPairs = 10;
constexpr int kClipsPerTrack = 100;
constexpr int kRepeats = 5;
// Edits of each kind a run makes: 5, or BENCH_REPEATS.
int repeats() {
  return qEnvironmentVariableIsSet("BENCH_REPEATS") ? std::max(1, qEnvironmentVariableIntValue("BENCH_REPEATS"))
                                                    : kRepeats;
}
constexpr int kClipLength = 90;
constexpr int kClipGap = 10;
const char* const kKinds[] = {"move", "trim", "drop", "canvas", "gizmo"};

// ---------------------------------------------------------------- clocks (ms)

double clock_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}
clockid_t ui_clock;
double ui_ms() { return clock_ms(ui_clock); }
double process_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }
double wall_ms() { return clock_ms(CLOCK_MONOTONIC); }

// The CPU time of each kind of thread of this process so far, in ms, by the
// threads' names with their numbers dropped ("llvmpipe-3" counts as
// "llvmpipe"), from the scheduler's own account of each.
std::map<std::string, double> cpu_by_thread() {
  std::map<std::string, double> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm"), stat(task.path() / "schedstat");
    std::string name;
    std::getline(comm, name);
    double ns = 0;
    if (!(stat >> ns)) continue;
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '-')) name.pop_back();
    std::replace(name.begin(), name.end(), ' ', '_');
    out[name.empty() ? "?" : name] += ns / 1e6;
  }
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * p))];
}
double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// ---------------------------------------------------------------- the project

// Pairs of tracks, a picture track above its sound track; clip c of a pair
// starts at the same tick on both and is linked to its partner. Clips are
// 90 ticks long and 10 apart, except after every fifth clip, where the next
// one follows at once and a cross fade joins them.
vm::Project project_of(const fs::path& picture, const fs::path& sound) {
  vm::Project p = vm::Project::new_("versions", 30, 1);
  vm::MediaSource video;
  video.id = vm::MediaId{1};
  video.path = picture;
  video.width = 1920;
  video.height = 1080;
  video.frame_rate = {30, 1};
  video.duration = {300, {30, 1}};
  video.has_audio = true;
  p.media[video.id] = video;
  vm::MediaSource audio = video;
  audio.id = vm::MediaId{2};
  audio.path = sound;
  audio.width = 0;
  audio.height = 0;
  p.media[audio.id] = audio;
  std::uint64_t next_clip = 1, next_track = 1, next_link = 1;
  std::vector<vm::Track> pictures, sounds;
  for (int pair = 0; pair < kTrackPairs; ++pair) {
    vm::Track v, a;
    v.id = vm::TrackId{next_track++};
    v.kind = vm::TrackKind::Video;
    v.name = "V" + std::to_string(pair + 1);
    a.id = vm::TrackId{next_track++};
    a.kind = vm::TrackKind::Audio;
    a.name = "A" + std::to_string(pair + 1);
    std::int64_t start = (pair % 3) * 7;
    vm::ClipId last_v{}, last_a{};
    for (int c = 0; c < kClipsPerTrack; ++c) {
      const vm::LinkId link{next_link++};
      const vm::TimeRange source{{(c % 3) * 30, {30, 1}}, {kClipLength, {30, 1}}};
      const vm::TimeRange at{{start, {30, 1}}, {kClipLength, {30, 1}}};
      for (vm::Track* t : {&v, &a}) {
        vm::Clip clip;
        clip.id = vm::ClipId{next_clip++};
        clip.content = vm::ClipSource::Media{t == &v ? video.id : audio.id, source};
        clip.timeline = at;
        clip.link = link;
        if (c % 4 == 1) clip.volume = vm::ScalarParam::constant(0.5f);
        if (c % 4 == 2) clip.fade_in = 15;
        p.timeline.clip_index[clip.id] = t->id;
        if (c % 5 == 0 && c > 0) {
          t->transitions.push_back(vm::Transition{t == &v ? last_v : last_a, clip.id, "crossfade", 20});
        }
        (t == &v ? last_v : last_a) = clip.id;
        t->clips.insert(std::move(clip));
      }
      start += kClipLength + (c % 5 == 4 ? 0 : kClipGap);
    }
    pictures.push_back(std::move(v));
    sounds.push_back(std::move(a));
  }
  // Sound tracks first, as a timeline orders them.
  for (auto* group : {&sounds, &pictures}) {
    for (auto& t : *group) {
      p.timeline.order.push_back(t.id);
      p.timeline.tracks[t.id] = std::move(t);
    }
  }
  return p;
}

// ---------------------------------------------------------------- one side

struct Sample {
  double wall = 0, cpu = 0, ui = 0;  // until the version is drawn
  double picture = 0;                // until the preview's new picture is drawn, 0 without one
  int versions = 0;
  // Where the wall time went: the release's (or pick's) own handling on the
  // UI thread, then until the version's step began on the UI thread (the
  // worker's edit, its rows and the post), the step, and the frame after it.
  double handled = 0, posted = 0, applied = 0, drawn = 0;
  double began = 0;   // wall ms at the release
  std::map<std::string, double> threads;  // CPU ms by kind of thread until the version is drawn
};

class BenchParts final : public bench::ProgramParts {
 public:
  BenchParts(fs::path project) : project_(std::move(project)) {}

  StepResult run(Shell& shell) override;

 private:
  vantrel_ui::UiGlobals& g() { return shell_->globals(); }
  QQuickWindow* w() { return shell_->window->window(); }
  vantrel_ui::Session* session() { return g().session(); }

  void pump(double ms) {
    const double end = wall_ms() + ms * time_scale_;
    while (wall_ms() < end) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  bool wait_for(const std::function<bool()>& ready, double ms) {
    const double end = wall_ms() + ms * time_scale_;
    while (!ready()) {
      if (wall_ms() > end) return false;
      // Sleeps until an event comes: the UI thread spends nothing waiting
      // (a frame swapped wakes it, see run; a timer bounds the wait).
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
  }
  // Until no version has come for 400 ms and the window has drawn since.
  void settle() {
    for (int i = 0; i < 50; ++i) {
      const int v = versions_;
      pump(400);
      if (v == versions_) break;
    }
    frame_after(wall_ms());
  }
  // The next frame swapped whose synchronisation began at `from` or later.
  double frame_after(double from) {
    w()->update();
    wait_for([&] { return swapped_sync_began_ >= from; }, 5000);
    return swapped_wall_;
  }

  vantrel_ui::RowModel* tracks() {
    return qobject_cast<vantrel_ui::RowModel*>(
        session()->project().value("timeline").toMap().value("tracks").value<QObject*>());
  }
  std::size_t clips_shown() {
    std::size_t n = 0;
    if (auto* t = tracks()) {
      for (int i = 0; i < t->count(); ++i) {
        if (auto* c = qobject_cast<vantrel_ui::RowModel*>(t->get(i).value("clips").value<QObject*>())) n += c->count();
      }
    }
    return n;
  }
  // The lanes in the window's order, a lane's track as its model shows it.
  int lane_of_kind(int kind, int nth) {
    auto* t = tracks();
    for (int i = 0; t && i < t->count(); ++i) {
      if (t->get(i).value("kind").toInt() == kind && nth-- == 0) return i;
    }
    return -1;
  }
  QVariantMap clip_near_middle(int lane) {
    auto* clips = qobject_cast<vantrel_ui::RowModel*>(tracks()->get(lane).value("clips").value<QObject*>());
    const double zoom = g().timeline_state()->zoom();
    const double middle = (-g().timeline_interaction()->scroll_x() + g().timeline_interaction()->lanes_width() / 2) / zoom;
    QVariantMap best;
    for (int i = 0; clips && i < clips->count(); ++i) {
      const QVariantMap c = clips->get(i);
      if (best.isEmpty() || std::abs(c.value("start").toDouble() - middle) < std::abs(best.value("start").toDouble() - middle))
        best = c;
    }
    return best;
  }
  QVariantMap clip_row(const QString& id) {
    auto* t = tracks();
    for (int i = 0; t && i < t->count(); ++i) {
      auto* clips = qobject_cast<vantrel_ui::RowModel*>(t->get(i).value("clips").value<QObject*>());
      if (clips && clips->index_of(id) >= 0) return clips->get(clips->index_of(id));
    }
    return {};
  }
  QQuickItem* find_item(QQuickItem* from, const std::function<bool(QQuickItem*)>& match) {
    if (!from) return nullptr;
    if (match(from)) return from;
    for (QQuickItem* child : from->childItems()) {
      if (QQuickItem* found = find_item(child, match)) return found;
    }
    return nullptr;
  }
  QQuickItem* named(const char* name) {
    return find_item(w()->contentItem(), [name](QQuickItem* it) { return it->objectName() == QLatin1String(name); });
  }
  QPointF lane_point(int lane, double tick) {
    QQuickItem* item = find_item(w()->contentItem(), [lane](QQuickItem* it) {
      return it->objectName() == QLatin1String("track_lane") && it->property("index").toInt() == lane;
    });
    if (!item) return {};
    return item->mapToScene(QPointF(g().timeline_state()->zoom() * tick, item->height() / 2));
  }

  // A pointer move and the frame it draws.
  void move_to(QPointF p) {
    if (p.toPoint() == last_point_) return;
    last_point_ = p.toPoint();
    const double t0 = wall_ms();
    QTest::mouseMove(w(), last_point_);
    const double at = frame_after(t0);
    moves_[kind_].push_back(at - t0);
  }
  void press_at(QPointF p) {
    move_to(p);
    QTest::mousePress(w(), Qt::LeftButton, {}, p.toPoint());
    frame_after(wall_ms());
  }
  // `act` ends the edit (a release, a pick); the sample runs from there
  // until the window has drawn the version that holds it. `held` says
  // whether the version shown holds the edit, asked before the undo that
  // brings the project back for the next edit.
  Sample until_drawn(const std::function<void()>& act, const std::function<bool()>& held) {
    const int before = versions_;
    profile("enable");
    Sample s = version_drawn(act);
    // The preview's picture of the new version, which the worker renders
    // once it has published the version.
    if (s.wall > 0 && wait_for([&] { return picture_at_ > version_at_ - 1000 && picture_at_ > s.began; }, 3000)) {
      s.picture = frame_after(picture_at_) - s.began;
    }
    profile("disable");
    settle();
    s.versions = versions_ - before;
    if (!held()) failures_.push_back(std::string(kind_) + ": the version does not hold the edit");
    session()->undo();
    settle();
    return s;
  }
  // The measured stretch alone (a profiler can be told to look at this
  // function only, e.g. callgrind's --toggle-collect).
  [[gnu::noinline]] Sample version_drawn(const std::function<void()>& act) {
    Sample s;
    const int before = versions_;
    const auto threads0 = cpu_by_thread();
    const double t0 = wall_ms(), c0 = process_ms(), u0 = ui_ms();
    s.began = t0;
    act();
    s.handled = wall_ms() - t0;
    if (!wait_for([&] { return versions_ > before; }, 10000)) {
      failures_.push_back(std::string(kind_) + ": no version came");
      return s;
    }
    const double drawn = frame_after(version_at_);
    s.wall = drawn - t0;
    s.posted = std::max(0.0, step_began_ - t0 - s.handled);
    s.applied = version_at_ - std::max(step_began_, t0 + s.handled);
    s.drawn = drawn - version_at_;
    for (const auto& [name, ms] : cpu_by_thread()) {
      const auto before = threads0.find(name);
      const double spent = ms - (before == threads0.end() ? 0 : before->second);
      if (spent > 0.05) s.threads[name] = spent;
    }
    s.cpu = process_ms() - c0;
    s.ui = ui_ms() - u0;
    return s;
  }
  // With BENCH_PERF_CTL naming the control fifo of `perf record -D -1
  // --control fifo:...`, the profile holds only the stretches measured.
  void profile(const char* what) {
    if (perf_ctl_) {
      std::fprintf(perf_ctl_, "%s\n", what);
      std::fflush(perf_ctl_);
    }
  }
  void release_at(QPointF p, const std::function<bool()>& held) {
    move_to(p);
    samples_[kind_].push_back(until_drawn([&] { QTest::mouseRelease(w(), Qt::LeftButton, {}, p.toPoint()); }, held));
  }
  void check(bool ok, const std::string& what) {
    if (!ok) failures_.push_back(std::string(kind_) + ": " + what);
  }

  void clip_move();
  void edge_trim();
  void library_drop();
  void canvas_pick();
  void gizmo_drag();

  fs::path project_;
  st::Shell* shell_ = nullptr;
  std::atomic<double> sync_began_{0}, swapped_sync_began_{0}, swapped_wall_{0};
  int versions_ = 0;
  double version_at_ = 0;
  double picture_at_ = 0;
  double call_began_ = 0, step_began_ = 0;  // of the posted call running, of the version's
  QPoint last_point_{-1, -1};
  const char* kind_ = "";
  std::map<std::string, std::vector<Sample>> samples_;
  std::map<std::string, std::vector<double>> moves_;
  std::vector<std::string> failures_;
  struct CallClock : QObject {
    double* began;
    explicit CallClock(double* b) : began(b) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MetaCall) *began = wall_ms();
      return false;
    }
  };
  std::unique_ptr<CallClock> this_filter_ = std::make_unique<CallClock>(&call_began_);
  // Waits are this many times longer (under a profiler that slows the
  // program down).
  const double time_scale_ = std::max(1.0, qEnvironmentVariableIntValue("BENCH_TIME_SCALE") * 1.0);
  const int repeats_ = repeats();
  std::FILE* perf_ctl_ = std::getenv("BENCH_PERF_CTL") ? std::fopen(std::getenv("BENCH_PERF_CTL"), "w") : nullptr;
};

st::StepResult BenchParts::run(st::Shell& shell) {
  shell_ = &shell;
  QObject::connect(w(), &QQuickWindow::beforeSynchronizing, w(), [this] { sync_began_ = wall_ms(); },
                   Qt::DirectConnection);
  QObject::connect(w(), &QQuickWindow::frameSwapped, w(), [this] {
    swapped_sync_began_ = sync_began_.load();
    swapped_wall_ = wall_ms();
  }, Qt::DirectConnection);
  // A version is in once its revision is: every record has been replaced.
  QObject::connect(session(), &vantrel_ui::Session::revision_changed, w(), [this] {
    ++versions_;
    version_at_ = wall_ms();
    step_began_ = call_began_;
  });
  // The workers' results reach the UI thread as posted calls: when each
  // began, so that a version's step can be told from what came before it.
  qApp->installEventFilter(this_filter_.get());
  // The render thread's swap wakes the UI thread's wait.
  QObject waker;
  QObject::connect(w(), &QQuickWindow::frameSwapped, &waker, [] {}, Qt::QueuedConnection);
  QTimer guard;
  guard.setInterval(50);
  guard.start();
  QObject::connect(g().preview_state(), &vantrel_ui::PreviewState::frame_changed, w(),
                   [this] { picture_at_ = wall_ms(); });
  pump(500);
  shell.actions->project_action({st::ProjectRequest::OpenPath{project_}});
  if (!wait_for([&] { return session()->title() == QLatin1String("versions") &&
                             clips_shown() == 4 * kTrackPairs * kClipsPerTrack / 2; },
                60000)) {
    return vantrel_common::Err{std::string("the project did not show")};
  }
  g().app_state()->set_show_home(false);
  g().app_state()->set_assistant_visible(false);
  // The middle of the timeline in view, three pixels a tick.
  g().timeline_state()->set_zoom(3.0);
  const double end = kClipsPerTrack * (kClipLength + kClipGap);
  g().timeline_interaction()->set_scroll_x(-(3.0 * end / 2.0));
  g().timeline_interaction()->set_scroll_y(0);
  pump(1500);
  settle();
  for (int i = 0; tracks() && i < tracks()->count(); ++i) {
    std::printf("trace lane %d kind %d at y %g\n", i, tracks()->get(i).value("kind").toInt(), lane_point(i, 0).y());
  }
  std::printf("platform %s, graphics %d\n", qPrintable(QGuiApplication::platformName()),
              static_cast<int>(w()->rendererInterface()->graphicsApi()));
  // BENCH_KINDS (say "canvas,gizmo") makes only those edits, to profile them.
  const QStringList only = qEnvironmentVariable("BENCH_KINDS").split(',', Qt::SkipEmptyParts);
  const auto wanted = [&](const char* kind) { return only.isEmpty() || only.contains(QLatin1String(kind)); };
  for (int round = 0; round < repeats_; ++round) {
    if (wanted("move")) clip_move();
    if (wanted("trim")) edge_trim();
    if (wanted("drop")) library_drop();
    if (wanted("canvas")) canvas_pick();
    if (wanted("gizmo")) gizmo_drag();
  }
  for (const char* kind : kKinds) {
    for (const Sample& s : samples_[kind]) {
      std::printf("sample %s %.3f %.3f %.3f %d %.3f %.3f %.3f %.3f %.3f", kind, s.wall, s.cpu, s.ui, s.versions,
                  s.picture, s.handled, s.posted, s.applied, s.drawn);
      for (const auto& [name, ms] : s.threads) std::printf(" %s=%.3f", name.c_str(), ms);
      std::printf("\n");
    }
    std::printf("moves %s %.3f %.3f %zu\n", kind, mean(moves_[kind]), percentile(moves_[kind], 0.95),
                moves_[kind].size());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("memory %.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  for (const auto& f : failures_) std::printf("failed %s\n", f.c_str());
  std::fflush(stdout);
  return {};
}

// A picture clip near the middle dragged 9 px later along its track (its
// sound goes with it).
void BenchParts::clip_move() {
  kind_ = "move";
  const int lane = lane_of_kind(0, 1);
  const QVariantMap clip = clip_near_middle(lane);
  const double start = clip.value("start").toDouble();
  const QPointF press = lane_point(lane, start + 45);
  press_at(press);
  for (int i = 1; i <= 20; ++i) move_to(press + QPointF(std::round(9 * i / 20.0 + 20 * std::sin(i * 0.3)), 0));
  const QString id = clip.value("id").toString();
  release_at(press + QPointF(9, 0), [&] { return clip_row(id).value("start").toDouble() > start; });
}

// A picture clip's right edge (and its sound's) 45 px shorter.
void BenchParts::edge_trim() {
  kind_ = "trim";
  const int lane = lane_of_kind(0, 2);
  const QVariantMap clip = clip_near_middle(lane);
  const double start = clip.value("start").toDouble(), length = clip.value("duration").toDouble();
  const QPointF press = lane_point(lane, start + length) - QPointF(2, 0);
  press_at(press);
  for (int i = 1; i <= 20; ++i) move_to(press - QPointF(std::round(45 * i / 20.0), 0));
  const QString id = clip.value("id").toString();
  release_at(press - QPointF(45, 0), [&] { return clip_row(id).value("duration").toDouble() < length; });
}

// The picture's library tile dragged over the lanes and dropped.
void BenchParts::library_drop() {
  kind_ = "drop";
  QQuickItem* tile = find_item(w()->contentItem(), [](QQuickItem* it) {
    return QByteArray(it->metaObject()->className()).startsWith("MediaItemCard") && it->isVisible() &&
           it->property("media_id").toString() == QLatin1String("1");
  });
  if (!tile) {
    check(false, "no library tile");
    return;
  }
  const int lane = lane_of_kind(0, 0);
  const QPointF from = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
  const QPointF over = lane_point(lane, -g().timeline_interaction()->scroll_x() / 3.0 + 150);
  press_at(from);
  for (int i = 1; i <= 20; ++i) move_to(from + (over - from) * (i / 20.0));
  const std::size_t before = clips_shown();
  release_at(over, [&] { return clips_shown() > before; });
}

// The canvas dialog's ratio: square.
void BenchParts::canvas_pick() {
  kind_ = "canvas";
  g().app_state()->set_show_canvas_dialog(true);
  settle();
  QQuickItem* dialog = named("CanvasDialog");
  if (!dialog) {
    check(false, "no canvas dialog");
    return;
  }
  samples_[kind_].push_back(until_drawn(
      [&] { QMetaObject::invokeMethod(dialog, "pick_ratio", Q_ARG(QVariant, QVariant(3))); },
      [&] { return session()->project().value("timeline").toMap().value("aspect").toInt() == 3; }));
  g().app_state()->set_show_canvas_dialog(false);
  settle();
}

// The preview's transform box of the picture on top at the playhead dragged
// 30 px right and 20 down.
void BenchParts::gizmo_drag() {
  kind_ = "gizmo";
  const int lane = lane_of_kind(0, 0);
  const QVariantMap clip = clip_near_middle(lane);
  g().timeline_state()->set_playhead(clip.value("start").toLongLong() + 45);
  settle();
  if (const char* shot = std::getenv("BENCH_SHOT")) w()->grabWindow().save(QString::fromLocal8Bit(shot));
  QQuickItem* area = named("preview_canvas_area");
  if (!area) {
    check(false, "no preview canvas");
    return;
  }
  const QPointF press = area->mapToScene(QPointF(area->width() / 2 + 20, area->height() / 2 + 15));
  press_at(press);
  for (int i = 1; i <= 20; ++i) {
    move_to(press + QPointF(30, 20) * (i / 20.0) + QPointF(std::round(10 * std::sin(i * 0.4)), 0));
  }
  // The press picks the clip it lies on.
  const QString id = g().timeline_state()->selected_clip();
  const double x = clip_row(id).value("position_x").toDouble();
  release_at(press + QPointF(30, 20), [&] { return clip_row(id).value("position_x").toDouble() != x; });
}

// ---------------------------------------------------------------- both sides

struct Side {
  std::string name;
  std::map<std::string, std::vector<Sample>> samples;      // every round's
  std::map<std::string, std::vector<double>> round_medians;  // one per round
  std::map<std::string, std::vector<double>> move_means, move_p95s;
  double memory = 0;
  std::vector<std::string> failures;
};

bool run_side(const QString& exe, const fs::path& media, Side& side) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(exe, {QStringLiteral("--side"), QString::fromStdString(media.string())});
  if (!child.waitForFinished(600000)) {
    child.kill();
    side.failures.push_back("a run did not finish");
    return false;
  }
  std::map<std::string, std::vector<Sample>> round;
  std::istringstream out(child.readAllStandardOutput().toStdString());
  const bool trace = qEnvironmentVariableIntValue("BENCH_TRACE") != 0;
  for (std::string line; std::getline(out, line);) {
    if (trace) std::printf("  %s| %s\n", side.name.c_str(), line.c_str());
    std::istringstream in(line);
    std::string what, kind;
    in >> what;
    if (what == "sample") {
      Sample s;
      in >> kind >> s.wall >> s.cpu >> s.ui >> s.versions >> s.picture >> s.handled >> s.posted >> s.applied >> s.drawn;
      for (std::string pair; in >> pair;) {
        const auto eq = pair.rfind('=');
        if (eq != std::string::npos) s.threads[pair.substr(0, eq)] = std::atof(pair.c_str() + eq + 1);
      }
      round[kind].push_back(s);
      side.samples[kind].push_back(s);
    } else if (what == "moves") {
      double m = 0, p = 0;
      in >> kind >> m >> p;
      side.move_means[kind].push_back(m);
      side.move_p95s[kind].push_back(p);
    } else if (what == "memory") {
      double m = 0;
      in >> m;
      side.memory = std::max(side.memory, m);
    } else if (what == "failed") {
      side.failures.push_back(line.substr(7));
    }
  }
  for (auto& [kind, samples] : round) {
    std::vector<double> wall;
    for (const Sample& s : samples) wall.push_back(s.wall);
    side.round_medians[kind].push_back(median(wall));
  }
  if (child.exitCode() != 0) side.failures.push_back("a run ended with " + std::to_string(child.exitCode()));
  return child.exitCode() == 0;
}

void print_side(const Side& side) {
  std::printf("%s  (peak memory %.0f MiB)\n", side.name.c_str(), side.memory);
  for (const char* kind : kKinds) {
    const auto found = side.samples.find(kind);
    if (found == side.samples.end()) {
      std::printf("  %-7s no samples\n", kind);
      continue;
    }
    std::vector<double> wall, cpu, ui, picture, handled, posted, applied, drawn;
    int versions = 0;
    for (const Sample& s : found->second) {
      handled.push_back(s.handled);
      posted.push_back(s.posted);
      applied.push_back(s.applied);
      drawn.push_back(s.drawn);
      if (s.picture > 0) picture.push_back(s.picture);
      wall.push_back(s.wall);
      cpu.push_back(s.cpu);
      ui.push_back(s.ui);
      versions = std::max(versions, s.versions);
    }
    const auto& rounds = side.round_medians.at(kind);
    const auto [lo, hi] = std::minmax_element(rounds.begin(), rounds.end());
    std::printf("  %-7s version drawn %6.1f ms median (runs %5.1f-%5.1f), CPU %6.1f ms, UI thread %6.1f ms; "
                "picture %6.1f ms (%zu of %zu); moves %5.1f ms mean, %5.1f p95%s\n",
                kind, median(wall), *lo, *hi, median(cpu), median(ui), median(picture), picture.size(), wall.size(),
                mean(side.move_means.at(kind)), mean(side.move_p95s.at(kind)),
                versions > 1 ? "  (more than one version per edit)" : "");
    std::printf("          of which: release handled %5.1f, to the version's step %5.1f, the step %5.1f, its frame %5.1f "
                "ms (medians)\n",
                median(handled), median(posted), median(applied), median(drawn));
    // Every thread's CPU over the stretch, by kind of thread (the mean of
    // the edits, so the shares add up), the largest first.
    std::map<std::string, double> threads;
    for (const Sample& s : found->second) {
      for (const auto& [name, ms] : s.threads) threads[name] += ms / static_cast<double>(found->second.size());
    }
    std::vector<std::pair<double, std::string>> largest;
    for (const auto& [name, ms] : threads) largest.emplace_back(ms, name);
    std::sort(largest.rbegin(), largest.rend());
    std::printf("          CPU by thread (mean ms):");
    for (std::size_t i = 0; i < largest.size() && i < 6; ++i) {
      std::printf(" %s %.1f", largest[i].second.c_str(), largest[i].first);
    }
    std::printf("\n");
  }
  for (const auto& f : side.failures) std::printf("  FAILED %s\n", f.c_str());
}

int run_sides(const QStringList& builds, int rounds) {
  const fs::path root = fs::temp_directory_path() / ("vantrel-version-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string make =
      "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=s=1920x1080:r=30:d=10 "
      "-f lavfi -i sine=frequency=440:duration=10 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest '" +
      (root / "picture.mp4").string() + "' && ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
      "sine=frequency=330:duration=10 '" + (root / "sound.wav").string() + "'";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "Error: ffmpeg could not make the media files\n");
    return 1;
  }
  std::vector<Side> sides(static_cast<std::size_t>(builds.size()));
  for (std::size_t i = 0; i < sides.size(); ++i) {
    sides[i].name = (i == 0 ? "this build  " : "other build ") + builds[static_cast<qsizetype>(i)].toStdString();
  }
  std::printf("vantrel-version-bench: %d tracks x %d clips, %d edits of each kind per run, %d run(s) per side%s  (%s)\n",
              2 * kTrackPairs, kClipsPerTrack, repeats(), rounds, sides.size() > 1 ? ", alternately" : "",
              bench::load_average().c_str());
  bool ok = true;
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      // Who goes first alternates too.
      const std::size_t which = (i + static_cast<std::size_t>(r)) % sides.size();
      Side& side = sides[which];
      ok = run_side(builds[static_cast<qsizetype>(which)], root, side) && ok;
      std::printf("  run %d of %s done  (%s)\n", r + 1, side.name.c_str(), bench::load_average().c_str());
      std::fflush(stdout);
    }
  }
  for (const Side& side : sides) print_side(side);
  std::printf("(version drawn: from the release, or the pick, until the first frame swapped after the version\n"
              " came in; CPU: every thread's over that time; medians of %d edits a run; moves: each pointer move's\n"
              " frame, from the event to the swap)\n",
              repeats());
  std::error_code ec;
  fs::remove_all(root, ec);
  return ok ? 0 : 2;
}

int run_one_side(int argc, char** argv, const fs::path& media) {
  const fs::path root = fs::temp_directory_path() / ("vantrel-version-side-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home" / "runtime");
  const fs::path project = root / "versions.vantrel";
  if (!vm::persist::save_project(project_of(media / "picture.mp4", media / "sound.wav"), project)) {
    std::fprintf(stderr, "Error: the project could not be written\n");
    return 1;
  }
  // A home of its own: nothing of the user's is read or written, and no
  // cache of an earlier run is found.
  const std::string home = (root / "home").string();
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  fs::permissions(root / "home" / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::setenv("SPDLOG_LEVEL", "warn", 0);
  // Off screen on a screen of 1600 x 1000, which the editor fills.
  const fs::path screen = root / "screen.json";
  std::ofstream(screen) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  const std::string platform = "offscreen:configfile=" + screen.string();
  ::setenv("QT_QPA_PLATFORM", platform.c_str(), 0);
  vantrel_compositor::gpu::share_processors_with_software_gl();
  pthread_getcpuclockid(pthread_self(), &ui_clock);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantrel"));
  BenchParts parts(project);
  const auto result = st::program_main(parts);
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(root, ec);
  return st::exit_status(result, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QStringList others;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--side" && i + 1 < argc) return run_one_side(1, argv, argv[i + 1]);
    if (a == "--against" && i + 1 < argc) others.push_back(QString::fromLocal8Bit(argv[++i]));
    else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--against OTHER]...\n", argv[0]);
      return 1;
    }
  }
  // Children are started from the event loop's side of Qt.
  QCoreApplication app(argc, argv);
  const QStringList builds = QStringList{QString::fromStdString(fs::canonical("/proc/self/exe").string())} + others;
  return run_sides(builds, rounds);
}
