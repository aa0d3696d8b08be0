// The track lanes of a 20-track, 2,000-clip timeline (media clips with tiles,
// names and badges): the UI thread's time per frame while one clip is dragged
// across the lanes, and what a project snapshot after a one-clip edit does to
// the rows (items kept, rows changed, time). Prints its figures.
//
//   ./build/bench/clips_bench            (offscreen unless a display is named)

#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

// Pulls the statically linked QML module into the program so that the scene's import of Vantrel
// resolves. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace {

constexpr int kTracks = 20;
constexpr int kClipsPerTrack = 100;
// Length and gap add up to a pitch of 100 frames, so 100 clips span about 10,000 frames, the
// figure the scene uses for its content width. Change them together.
constexpr int kClipLength = 90;
constexpr int kGap = 10;

// The id decides which badges a clip carries, so the mix is the same in each run. Clip 120 on an
// audio track gets volume 0 (120 % 5), a fade (120 % 3), the 2x text (120 % 4) and media id 2 (1 +
// 120 % 7).
QVariantMap clip(int id, int start, int duration, bool audio) {
  return {{"id", QString::number(id)},
          {"name", QStringLiteral("Clip %1").arg(id)},
          {"start", start},
          {"base_start", start},
          {"duration", duration},
          {"duration_rate_num", 30},
          {"duration_rate_den", 1},
          {"media_id", QString::number(1 + id % 7)},
          {"has_audio", true},
          {"volume", audio && id % 5 == 0 ? 0.0 : 1.0},
          {"volume_keyframed", false},
          {"fade_in", audio && id % 3 == 0 ? 0.5 : 0.0},
          {"fade_out", 0.0},
          {"speed", 1.0},
          {"speed_text", id % 4 == 0 ? QStringLiteral("2x") : QString()},
          {"duration_text", QStringLiteral("3s")},
          {"kind", QString()},
          {"text", QString()},
          {"source_start_seconds", 0.0}};
}

// Builds the whole timeline from scratch, with the given duration going to clip 1 alone. Two
// results with different durations therefore differ in a single field of a single clip, which is
// what the snapshot measurement relies on.
QVariantMap project(int edited_duration) {
  QVariantList tracks;
  for (int t = 0; t < kTracks; ++t) {
    QVariantList clips;
    for (int c = 0; c < kClipsPerTrack; ++c) {
      // Clip ids run from 1 to 2000 without repeats: track 3, clip 4 is 305. Track ids start at
      // 10000, clear of that range.
      const int id = t * kClipsPerTrack + c + 1;
      // Shifts the tracks by 0, 7 or 14 frames, so clip edges do not line up from one lane to the
      // next.
      const int start = c * (kClipLength + kGap) + (t % 3) * 7;
      clips.push_back(clip(id, start, id == 1 ? edited_duration : kClipLength, t % 2 == 1));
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
                                 {"transitions", QVariantList()}});
  }
  return {{"timeline", QVariantMap{{"rate_num", 30}, {"rate_den", 1}, {"tracks", tracks}}}};
}

// The lanes as the timeline panel hosts them, without the panel's chrome.
const char* kScene = R"(
import QtQuick
import Vantrel
Window {
    width: 1600
    height: 1000
    Item {
        id: host
        objectName: "host"
        anchors.fill: parent
        readonly property real row_pitch: 68
        readonly property real header_width: 100
        readonly property real lanes_view_width: 1440
        readonly property real lanes_content_width: 10000 * TimelineState.zoom
        readonly property real cull_step: lanes_view_width / 2
        readonly property real cull_left: Math.floor((-TimelineInteraction.scroll_x - lanes_view_width) / cull_step) * cull_step
        readonly property real cull_right: cull_left + 3 * lanes_view_width + 2 * cull_step
        readonly property var tracks: Session.project.timeline.tracks
        Item {
            x: 160
            width: host.lanes_view_width
            height: parent.height
            clip: true
            Item {
                x: TimelineInteraction.scroll_x
                Repeater { model: host.tracks; delegate: TrackLaneRow { panel: host } }
                // The ghost the panel draws while a clip is dragged.
                Rectangle {
                    visible: TimelineInteraction.clip_drag_clip !== ""
                    x: TimelineInteraction.clip_drag_dx + TimelineInteraction.clip_drag_start * TimelineState.zoom
                    y: TimelineInteraction.clip_drag_dy + (TimelineInteraction.clip_drag_lane + 1) * 68
                    width: TimelineInteraction.clip_drag_duration * TimelineState.zoom
                    height: 55
                    color: TimelineInteraction.clip_drag_color
                }
            }
        }
    }
}
)";

// Clip items are children of their lanes in the item tree (not QObject children
// of the scene), so they are found by walking the items.
void collect_clips(QQuickItem* item, QList<QQuickItem*>& out) {
  // The walk goes on below a match as well, and appends to the list without clearing it.
  if (item->objectName() == QLatin1String("timeline_clip")) out << item;
  for (QQuickItem* child : item->childItems()) collect_clips(child, out);
}

// Processor time of the calling thread. Time spent asleep or used by other threads is left out, so
// the figures built on it are not wall-clock frame times.
double thread_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Takes its own copy because it sorts. The list must not be empty. With 300 values the 95th
// percentile is the one at index 285; with 20 it is index 19, which is also the maximum.
void report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  const double p95 = v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * 0.95))];
  std::printf("%-28s frames %4zu  mean %6.2f ms  p95 %6.2f ms  max %6.2f ms\n", what, v.size(),
              sum / static_cast<double>(v.size()), p95, v.back());
}

// Treats first and last as indices of 256 px chunks and covers them with a margin of one tile on
// both sides, cut to the clip's width. For width 270, tile 64 and chunk 0 the range is 0 to 270,
// giving five tiles at x 0 to 256. The last one keeps its full width and reaches past the clip's
// end. The list stops at 256 tiles.
QVariantList tiles(double width, double tile, int first, int last) {
  QVariantList out;
  const double left = std::max(first * 256.0 - tile, 0.0);
  const double right = std::min((last + 1) * 256.0 + tile, width);
  for (int i = static_cast<int>(left / tile); i * tile < right && out.size() < 256; ++i) {
    out.push_back(QVariantMap{{"image", QString()}, {"x", i * tile}, {"width", tile}});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The platform is chosen when the application object is constructed, so this has to come first.
  // A value already set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  vantrel_ui::UiGlobals* g = vantrel_ui::UiGlobals::for_engine(&engine);

  int tile_calls = 0;
  // The handlers are installed before the scene is created, so its first bindings already get
  // answers from them.
  g->model_lookup()->contains_id_handler.set([](const QVariant& ids, const QString& id) {
    for (const QVariant& v : ids.toList())
      if (v.toString() == id) return true;
    return false;
  });
  // Reports the clip as a selection of one, whatever the flag says, so a press concerns that clip
  // alone.
  g->model_lookup()->update_row_handler.set([](const QString& track, const QString& clip, bool) {
    return QVariantMap{{"clip_id", clip}, {"track_id", track}, {"clip_ids", QVariantList{clip}}};
  });
  // Both tile handlers return tiles with an empty image name, so the timings cover laying out
  // tiles and not drawing filmstrips or waveforms. Filmstrip tiles are 64 px wide and waveform
  // tiles 128 px.
  g->strip_renderer()->filmstrip_tile_handler.set(
      [&](const QString&, double, qint64 d, int, int, double, double px, int first, int last, int) {
        ++tile_calls;
        return tiles(d * px, 64, first, last);
      });
  g->strip_renderer()->waveform_tile_handler.set(
      [&](const QString&, double, qint64 d, int, int, double, double px, int first, int last, int) {
        ++tile_calls;
        return tiles(d * px, 128, first, last);
      });
  // At 3 px a frame a 90-frame clip is 270 px wide and the content 30,000 px, many times the 1440
  // px view.
  g->timeline_state()->set_zoom(3.0);
  g->timeline_interaction()->set_lanes_width(1440);

  QQmlComponent component(&engine);
  component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
  QObject* root = component.create();
  auto* window = qobject_cast<QQuickWindow*>(root);
  // A scene that fails to load gives a null root, which the cast passes on, so this one test
  // covers both a QML error and a root that is not a window.
  if (!window) {
    std::fprintf(stderr, "clips_bench: %s\n", qPrintable(component.errorString()));
    return 1;
  }
  double synced_at = 0;
  int frames = 0;
  // The direct connection takes the reading while the frame is being made, not later from the
  // event queue.
  QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [&] { synced_at = thread_ms(); },
                   Qt::DirectConnection);
  QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; }, Qt::DirectConnection);
  window->show();
  // Runs the event loop until one more frame has been swapped and returns the milliseconds from
  // the given start to the end of synchronising and to the swap. Callers read the start before
  // making their change, so the change is counted. After five seconds without a frame it gives up
  // and returns what it has.
  auto next_frame = [&](double started) -> std::pair<double, double> {
    const int before = frames;
    // Asks for a frame even if the change left nothing to redraw; otherwise the wait could run to
    // its time limit.
    window->requestUpdate();
    QElapsedTimer guard;
    guard.start();
    while (frames == before && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return {synced_at - started, thread_ms() - started};
  };

  const double load_start = thread_ms();
  g->session()->apply_project(project(kClipLength));
  auto [load_ui, load_frame] = next_frame(load_start);
  (void)load_ui;
  QList<QQuickItem*> clips;
  collect_clips(window->contentItem(), clips);
  std::printf("clips_bench: %d tracks, %zu clip items, window 1600x1000 (%s)\n", kTracks,
              static_cast<std::size_t>(clips.size()), qPrintable(QGuiApplication::platformName()));
  std::printf("%-28s %.1f ms\n", "load (first frame)", load_frame);

  // Press on the body of clip 1 (track 0, lane 0: x 160 + 3 px, y 68 + 30).
  const QPointF press(160 + 3 * 45, 68 + 30);
  // Delivers the event synchronously to the window. A move carries no button of its own, since the
  // held ones are passed in the button set.
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, window->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &e);
  };
  // The 135 px past the lanes' left edge is frame 45 at zoom 3, the middle of clip 1.
  send(QEvent::MouseButtonPress, press, Qt::LeftButton);
  next_frame(thread_ms());
  // Without a running drag the loop below would time plain pointer moves and still print a
  // plausible figure.
  if (g->timeline_interaction()->clip_drag_clip() != QLatin1String("1")) {
    std::fprintf(stderr, "clips_bench: the press did not start a drag\n");
    return 1;
  }
  std::vector<double> drag;
  for (int i = 1; i <= 300; ++i) {
    // Sweeps up to 894 px right and 273 px down, about four lanes, then jumps back. The two
    // periods differ, so step 41 is 246 px right but only 7 px down.
    const QPointF at(press.x() + (i % 150) * 6.0, press.y() + (i % 40) * 7.0);
    const double t0 = thread_ms();
    send(QEvent::MouseMove, at, Qt::LeftButton);
    drag.push_back(next_frame(t0).second);
  }
  send(QEvent::MouseButtonRelease, press, Qt::NoButton);
  report("drag one clip (frame)", drag);

  // A snapshot after an edit of one clip: how many rows report a change, which
  // items survive, and what the snapshot costs.
  int changed_rows = 0;
  // The models are reached after the load, so rows reported while loading are not counted.
  auto* tracks = qobject_cast<vantrel_ui::RowModel*>(
      g->session()->project().value("timeline").toMap().value("tracks").value<QObject*>());
  // The range includes both ends, hence the one added: rows 3 to 5 count as three. Inserted or
  // removed rows do not come through this signal.
  QObject::connect(tracks, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
    changed_rows += b.row() - a.row() + 1;
  });
  for (int t = 0; t < tracks->count(); ++t) {
    auto* child = qobject_cast<vantrel_ui::RowModel*>(tracks->get(t).value("clips").value<QObject*>());
    QObject::connect(child, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
      changed_rows += b.row() - a.row() + 1;
    });
  }
  // These pointers are only compared, never followed, so it does not matter if an edit destroys
  // some of the items.
  const std::set<QQuickItem*> before(clips.begin(), clips.end());
  const int tiles_at_edits = tile_calls;
  std::vector<double> edits;
  std::vector<double> edit_binds;
  for (int i = 0; i < 20; ++i) {
    // Alternates clip 1 between 120 and 90 frames. The loaded length is 90, so each snapshot, the
    // first included, brings a real change. It is built before the clock is read and stays out of
    // the timing.
    const QVariantMap next = project(kClipLength + (i % 2 == 0 ? 30 : 0));
    const double t0 = thread_ms();
    g->session()->apply_project(next);
    edit_binds.push_back(thread_ms() - t0);
    edits.push_back(next_frame(t0).second);
  }
  std::size_t kept = 0;
  QList<QQuickItem*> after;
  collect_clips(window->contentItem(), after);
  for (QQuickItem* item : after) kept += before.count(item);
  // Read after all the edits, so subtracting the earlier reading leaves the requests made during
  // the 20 snapshots.
  const int tiles_before_edits = tile_calls;
  report("snapshot: the change itself", edit_binds);
  report("snapshot after one edit", edits);
  std::printf("%-28s %zu of %zu clip items kept, %d row changes reported over 20 snapshots\n", "",
              kept, before.size(), changed_rows);
  std::printf("%-28s %d tile requests for 20 snapshots\n", "", tiles_before_edits - tiles_at_edits);
  std::printf("(UI-thread CPU time from the change to the frame's swap)\n");
  // The caller owns the created root, and it has to go before the engine and the locals that the
  // connected lambdas refer to.
  delete root;
  return 0;
}
