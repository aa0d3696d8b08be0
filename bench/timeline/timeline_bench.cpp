// The editor page with a 20-track, 2,000-clip timeline: how long the UI thread
// takes per frame while the lanes scroll sideways and down and while the zoom
// sweeps its range. Prints the mean, the 95th percentile and the worst frame.
//
//   ./build-bench/bench/timeline_bench            (offscreen unless a display is named)

#include "vantrel_ui/main_window.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace {

// BENCH_TRACKS=0 measures the panel without any rows.
const int kTracks =
    qEnvironmentVariableIsSet("BENCH_TRACKS") ? qEnvironmentVariableIntValue("BENCH_TRACKS") : 20;
constexpr int kClipsPerTrack = 100;
constexpr int kClipLength = 90;
constexpr int kGap = 10;

QVariantMap project() {
  QVariantList tracks;
  QVariantList markers;
  for (int t = 0; t < kTracks; ++t) {
    QVariantList clips;
    QVariantList transitions;
    for (int c = 0; c < kClipsPerTrack; ++c) {
      const int id = t * kClipsPerTrack + c + 1;
      const int start = c * (kClipLength + kGap) + (t % 3) * 7;
      clips.push_back(QVariantMap{{"id", QString::number(id)},
                                  {"name", QStringLiteral("Clip %1").arg(id)},
                                  {"start", start},
                                  {"duration", kClipLength}});
      if (c % 10 == 9) {
        transitions.push_back(QVariantMap{{"label", "Cross Fade"},
                                          {"clip_id", QString::number(id)},
                                          {"transition_id", "crossfade"},
                                          {"at_tick", start + kClipLength},
                                          {"duration", 20}});
      }
    }
    tracks.push_back(QVariantMap{{"id", QString::number(10000 + t)},
                                 {"name", QStringLiteral("Track %1").arg(t + 1)},
                                 {"kind", t % 2},
                                 {"color", QColor(t % 2 ? 0xFFC99846 : 0xFF4A6FA5)},
                                 {"enabled", true},
                                 {"locked", false},
                                 {"muted", false},
                                 {"duck_source", false},
                                 {"clips", clips},
                                 {"transitions", transitions}});
  }
  for (int m = 0; m < 20; ++m) {
    markers.push_back(QVariantMap{{"id", QString::number(m + 1)},
                                  {"name", QStringLiteral("M%1").arg(m + 1)},
                                  {"color", QColor(0xFF00E5C7)},
                                  {"tick", m * 500}});
  }
  return {{"timeline", QVariantMap{{"rate_num", 30}, {"rate_den", 1}, {"tracks", tracks},
                                   {"markers", markers}}}};
}

// CPU time of the calling thread, in ms: what the UI thread itself spends, not
// counting the time it waits for the processor on a busy machine.
double thread_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

constexpr int kEndTick = kClipsPerTrack * (kClipLength + kGap) + 14;

struct Figures {
  std::vector<double> bind_ms;
  std::vector<double> ui_ms;
  std::vector<double> frame_ms;
};

void report(const char* what, Figures f) {
  auto line = [&](const char* part, std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    const double p95 = v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * 0.95))];
    std::printf("%-8s %-10s frames %4zu  mean %6.2f ms  p95 %6.2f ms  max %6.2f ms\n", what, part,
                v.size(), sum / static_cast<double>(v.size()), p95, v.back());
  };
  line("bindings", f.bind_ms);
  what = "";
  line("UI thread", f.ui_ms);
  line("frame", f.frame_ms);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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

  QElapsedTimer clock;
  clock.start();
  g.session()->apply_project(project());
  double synced_at = 0;
  int frames = 0;
  QObject::connect(w, &QQuickWindow::afterSynchronizing, w, [&] { synced_at = thread_ms(); },
                   Qt::DirectConnection);
  QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] { ++frames; }, Qt::DirectConnection);
  auto next_frame = [&](double started) -> std::pair<double, double> {
    const int before = frames;
    w->requestUpdate();
    QElapsedTimer guard;
    guard.start();
    while (frames == before && guard.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return {synced_at - started, thread_ms() - started};
  };
  const double load_start = thread_ms();
  auto [load_ui, load_frame] = next_frame(load_start);
  std::printf("timeline_bench: %d tracks, %d clips, end tick %d, window 1600x1000 (%s)\n", kTracks,
              kTracks * kClipsPerTrack, kEndTick, qPrintable(QGuiApplication::platformName()));
  std::printf("%-22s first frame after the snapshot: %.1f ms\n", "load", load_frame);
  (void)load_ui;

  vantrel_ui::TimelineInteraction* ti = g.timeline_interaction();
  vantrel_ui::TimelineState* ts = g.timeline_state();
  ts->set_zoom(3.0);
  next_frame(thread_ms());

  Figures scroll;
  for (int i = 1; i <= 300; ++i) {
    const double t0 = thread_ms();
    ti->set_scroll_x(-std::fmod(i * 97.0, 20000.0));
    ti->set_scroll_y(-std::fmod(i * 13.0, 900.0));
    scroll.bind_ms.push_back(thread_ms() - t0);
    auto [ui, frame] = next_frame(t0);
    scroll.ui_ms.push_back(ui);
    scroll.frame_ms.push_back(frame);
  }
  report("scroll", scroll);

  Figures zoom;
  ti->set_scroll_x(0);
  for (int i = 0; i <= 200; ++i) {
    const double t0 = thread_ms();
    const double p = i % 2 == 0 ? i / 2.0 : 100.0 - i / 2.0;
    ts->set_zoom(0.05 * std::pow(800.0, p / 100.0));
    zoom.bind_ms.push_back(thread_ms() - t0);
    auto [ui, frame] = next_frame(t0);
    zoom.ui_ms.push_back(ui);
    zoom.frame_ms.push_back(frame);
  }
  report("zoom", zoom);
  std::printf("(UI-thread CPU time per frame. bindings: the change itself; UI thread: to the end of\n"
              " synchronisation; frame: to the swap, which on this platform includes drawing)\n");
  return 0;
}
