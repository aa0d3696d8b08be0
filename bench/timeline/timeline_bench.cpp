// The editor page with a 20-track, 2,000-clip timeline: how long each frame
// takes while the lanes scroll sideways and down and while the zoom sweeps its
// range, from the change to the swap, drawing included. Prints the mean, the
// 95th percentile and the worst frame of the UI thread's share and of the
// whole frame (its wall time, and the processor time of every thread of the
// process: the UI thread, the render thread and the rasteriser's threads).
//
//   ./build-bench/bench/timeline_bench            (offscreen: the software scene graph,
//                                                   drawn on the UI thread)
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" ./build-bench/bench/timeline_bench
//                                                  (a window: the scene graph's own render
//                                                   loop and back end, printed first)

#include "vantrel_compositor/software_gl.hpp"
#include "vantrel_ui/bridge/base/main_window.hpp"
#include "bench_clocks.hpp"
#include "lanes_project.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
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
#include <mutex>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace {

// BENCH_TRACKS=0 measures the panel without any rows.
const int kTracks =
    qEnvironmentVariableIsSet("BENCH_TRACKS") ? qEnvironmentVariableIntValue("BENCH_TRACKS") : 20;
// BENCH_TRACE=1 prints every zoom frame.
const bool kTrace = qEnvironmentVariableIntValue("BENCH_TRACE") != 0;
constexpr int kClipsPerTrack = 100;

// Video tracks hold clips of a picture with sound, audio tracks clips of a
// sound, so the tile strips and their bands are part of the measure.
QVariantMap project() {
  return vantrel_ui::testing::lanes_project({kTracks, kClipsPerTrack, 10, 20});
}

using namespace timeline_bench;

constexpr int kEndTick = kClipsPerTrack * (vantrel_ui::testing::kLaneClipLength + vantrel_ui::testing::kLaneClipGap) + 14;

// One frame's figures, in ms from the change that asked for it.
struct Frame {
  double ui = 0;     // UI-thread CPU to the end of synchronisation
  double cpu = 0;    // CPU of the whole process to the swap
  double wall = 0;   // wall time to the swap
};

struct Figures {
  std::vector<double> bind_ms;
  std::vector<double> ui_ms;
  std::vector<double> cpu_ms;
  std::vector<double> wall_ms;
  void add(double bind, const Frame& f) {
    bind_ms.push_back(bind);
    ui_ms.push_back(f.ui);
    cpu_ms.push_back(f.cpu);
    wall_ms.push_back(f.wall);
  }
};

void report(const char* what, Figures f) {
  auto line = [&](const char* part, std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    const double p95 = v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * 0.95))];
    std::printf("%-8s %-11s frames %4zu  mean %6.2f ms  p95 %6.2f ms  max %6.2f ms\n", what, part,
                v.size(), sum / static_cast<double>(v.size()), p95, v.back());
  };
  line("bindings", f.bind_ms);
  what = "";
  line("UI thread", f.ui_ms);
  line("frame CPU", f.cpu_ms);
  line("frame wall", f.wall_ms);
}

}  // namespace

int main(int argc, char** argv) {
  // As the program starts: the window's drawing threads as the user gets them.
  vantrel_compositor::gpu::share_processors_with_software_gl();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  pthread_getcpuclockid(pthread_self(), &ui_clock);
  QGuiApplication app(argc, argv);
  auto created = vantrel_ui::MainWindow::create();
  if (!created.ok()) {
    std::fprintf(stderr, "timeline_bench: %s\n", created.error().c_str());
    return 1;
  }
  auto window = std::move(created.value());
  vantrel_ui::UiGlobals& g = window->globals();
  // The ruler's marks come from its own module (no handler installed).
  g.timeline_math()->timeline_end_tick_handler.set([] {
    return QVariantMap{{"rate_den", 1}, {"rate_num", 30}, {"end_tick", kEndTick}};
  });
  g.timeline_math()->format_timecode_handler.set(
      [](qint64 tick, int, int, bool) { return QString::number(tick); });
  g.app_state()->set_show_home(false);
  g.app_state()->set_assistant_visible(false);

  QQuickWindow* w = window->window();
  w->resize(1600, 1000);
  w->show();

  g.session()->apply_project(project());
  // The scene graph's own signals mark the frame: synchronisation ends on
  // the render thread (or the UI thread, when the loop has none) while the UI
  // thread waits, and the swap follows the drawing.
  std::atomic<int> frames{0};
  std::atomic<double> synced_ui{0}, swapped_wall{0}, swapped_cpu{0};
  std::atomic<bool> render_thread{false};
  std::once_flag described;
  QByteArray backend;
  QObject::connect(w, &QQuickWindow::afterSynchronizing, w, [&] { synced_ui = thread_ms(); },
                   Qt::DirectConnection);
  QObject::connect(w, &QQuickWindow::beforeRendering, w, [&] {
    std::call_once(described, [&] {
      render_thread = QThread::currentThread() != app.thread();
      if (QOpenGLContext* gl = QOpenGLContext::currentContext()) {
        const auto* text = gl->functions()->glGetString(GL_RENDERER);
        backend = text ? QByteArray(reinterpret_cast<const char*>(text)) : QByteArray("?");
      }
    });
  }, Qt::DirectConnection);
  QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] {
    swapped_wall = wall_ms();
    swapped_cpu = process_ms();
    ++frames;
  }, Qt::DirectConnection);
  // A swap on the render thread wakes the UI thread, which waits for it
  // without spinning (its spinning would count as the frame's processor time).
  QObject* waker = new QObject(&app);
  QObject::connect(w, &QQuickWindow::frameSwapped, waker, [] {}, Qt::QueuedConnection);
  QTimer guard_timer;
  guard_timer.setInterval(100);
  guard_timer.start();
  auto next_frame = [&](double started_ui, double started_cpu, double started_wall) -> Frame {
    const int before = frames;
    w->requestUpdate();
    QElapsedTimer guard;
    guard.start();
    while (frames == before && guard.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      // processEvents leaves deleteLater() to the event loop proper, which
      // deletes items a model let go of on every turn; without this, every
      // item removed while scrolling would stay alive (and be marked by every
      // script collection) for the whole run.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return {synced_ui - started_ui, swapped_cpu - started_cpu, swapped_wall - started_wall};
  };
  auto start = [&] { return std::array<double, 3>{thread_ms(), process_ms(), wall_ms()}; };
  auto frame_from = [&](const std::array<double, 3>& t) { return next_frame(t[0], t[1], t[2]); };
  const Frame load = frame_from(start());
  const char* api = "other";
  switch (w->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software: api = "software"; break;
    case QSGRendererInterface::OpenGL: api = "OpenGL"; break;
    case QSGRendererInterface::Vulkan: api = "Vulkan"; break;
    default: break;
  }
  std::printf("timeline_bench: %d tracks, %d clips, end tick %d, window 1600x1000\n", kTracks,
              kTracks * kClipsPerTrack, kEndTick);
  // The drawing threads matter only where OpenGL runs on the processor.
  const char* raster_threads = std::getenv("LP_NUM_THREADS");
  const bool software_gl = backend.contains("llvmpipe");
  std::printf("platform %s, scene graph %s%s%s, drawn on %s%s%s\n", qPrintable(QGuiApplication::platformName()),
              api, backend.isEmpty() ? "" : " on ", backend.constData(),
              render_thread ? "a render thread (threaded loop)" : "the UI thread",
              software_gl ? "; drawing threads: " : "",
              software_gl ? (raster_threads ? raster_threads : "the renderer's default") : "");
  std::printf("%-22s first frame after the snapshot: %.1f ms wall, %.1f ms CPU\n", "load", load.wall, load.cpu);

  vantrel_ui::TimelineInteraction* ti = g.timeline_interaction();
  vantrel_ui::TimelineState* ts = g.timeline_state();
  ts->set_zoom(3.0);
  frame_from(start());

  Figures scroll;
  for (int i = 1; i <= 300; ++i) {
    const auto t0 = start();
    ti->set_scroll_x(-std::fmod(i * 97.0, 20000.0));
    ti->set_scroll_y(-std::fmod(i * 13.0, 900.0));
    const double bind = thread_ms() - t0[0];
    scroll.add(bind, frame_from(t0));
  }
  report("scroll", scroll);

  // The zoom as a user moves it: the slider's scale crossed in small steps,
  // out to the whole timeline and back in; then in wheel notches (each moves
  // the slider by 9 of its 100 positions); then jumps between the two ends,
  // as Fit or a click on the slider's far end does.
  auto sweep = [&](const char* what, const std::vector<double>& positions) {
    Figures zoom;
    for (double p : positions) {
      // A step that leaves the zoom as it is draws no frame.
      if (0.05 * std::pow(800.0, p / 100.0) == ts->zoom()) {
        continue;
      }
      const auto t0 = start();
      ts->set_zoom(0.05 * std::pow(800.0, p / 100.0));
      const double bind = thread_ms() - t0[0];
      const Frame f = frame_from(t0);
      zoom.add(bind, f);
      if (kTrace) {
        std::printf("  %s zoom %8.3f  UI thread %8.2f ms  frame CPU %8.2f ms  wall %8.2f ms\n", what, ts->zoom(),
                    f.ui, f.cpu, f.wall);
      }
    }
    report(what, zoom);
  };
  ti->set_scroll_x(0);
  std::vector<double> steps, notches, jumps;
  for (int i = 0; i <= 200; ++i) steps.push_back(i <= 100 ? 100 - i : i - 100);
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i <= 11; ++i) notches.push_back(100 - 9 * i);
    for (int i = 11; i >= 0; --i) notches.push_back(100 - 9 * i);
  }
  for (int i = 0; i < 20; ++i) jumps.push_back(i % 2 ? 0 : 100);
  sweep("zoom", steps);
  sweep("notches", notches);
  sweep("jumps", jumps);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("(per frame, from the change. bindings: the change itself, UI-thread CPU; UI thread: its CPU\n"
              " to the end of synchronisation; frame CPU: every thread's CPU to the swap; frame wall: the\n"
              " time on the wall to the swap, drawing included: what the user waits for)\n");
  return 0;
}
