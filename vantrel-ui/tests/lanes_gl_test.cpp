// The timeline's lanes drawn through OpenGL (a window on a virtual display,
// the scene graph's geometry nodes) against the same lanes drawn with the
// software scene graph (its painter node), at several zoom levels in one
// sequence: close in, out far enough to bring new clips into view, out until
// neighbouring clips are 1-2 px apart, and back in part way.
//
// Run as a test, the binary must be on a platform that gives OpenGL; it
// starts itself again on the offscreen platform with the software scene
// graph, which writes its pictures to a folder (the environment variable
// LANES_REFERENCE_DIR names it), and compares them with its own.

#include "qt_app.hpp"

#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "lanes_project.hpp"
#include "virtual_display.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

// The zoom levels, in pixels per tick, in the order they are shown. Clips
// are 90 ticks long with 10 between them: 3.0 shows five clips with their
// names, lengths and badges; 1.0 brings a dozen more into view; at 0.15
// neighbours are 1.5 px apart; 0.45 comes back in from there.
const std::vector<double> kZooms{3.0, 1.0, 0.15, 0.45};

// A picture track and a sound track, twice, of 100 clips each, with a cross
// fade after every fifth clip.
QVariantMap project() { return testing::lanes_project({4, 100, 5, 0}); }

QQuickItem* find(QQuickItem* from, const QString& name) {
  if (from->objectName() == name && from->isVisible()) return from;
  for (QQuickItem* child : from->childItems()) {
    if (QQuickItem* found = find(child, name)) return found;
  }
  return nullptr;
}

// The editor page with the project, and the lanes' area of it shown at each
// zoom level in turn.
class Lanes {
 public:
  bool open(QString* error) {
    testing::app();
    auto created = MainWindow::create();
    if (!created.ok()) {
      *error = QString::fromStdString(created.error());
      return false;
    }
    window_ = std::move(created.value());
    UiGlobals& g = window_->globals();
    handlers::install_geometry_handlers(g);
    g.app_state()->set_show_home(false);
    g.app_state()->set_assistant_visible(false);
    g.timeline_state()->set_zoom(kZooms.front());
    g.timeline_state()->set_playhead(0);
    g.session()->apply_project(project());
    window_->window()->resize(1600, 1000);
    window_->window()->show();
    if (!QTest::qWaitForWindowExposed(window_->window())) {
      *error = QStringLiteral("the window was never shown");
      return false;
    }
    return true;
  }
  QSGRendererInterface::GraphicsApi api() const { return window_->window()->rendererInterface()->graphicsApi(); }
  QImage at(double zoom) {
    window_->globals().timeline_state()->set_zoom(zoom);
    window_->globals().timeline_interaction()->set_scroll_x(0);
    QCoreApplication::processEvents();
    // Clip items are the toolkit's own rectangles and texts, which the two
    // renderers place differently on fractions of a pixel: only the painted
    // layers (and the lanes under them) are compared. The grab lays the
    // lanes out for the new zoom, which may make clip items and changes how
    // many bodies the layers paint: both are read from the frame grabbed,
    // grabbing again while it showed a clip item, however slow the machine.
    QImage whole;
    for (int attempt = 0; attempt < 10; ++attempt) {
      bool shown = false;
      bodies_ = 0;
      std::function<void(QQuickItem*)> walk = [&](QQuickItem* from) {
        if (from->objectName() == QLatin1String("timeline_clip") && from->isVisible()) {
          from->setVisible(false);
          shown = true;
        }
        if (from->objectName() == QLatin1String("plain_clips")) bodies_ += from->property("body_count").toInt();
        for (QQuickItem* child : from->childItems()) walk(child);
      };
      walk(window_->window()->contentItem());
      if (!shown && !whole.isNull()) break;
      whole = window_->window()->grabWindow();
    }
    QQuickItem* area = find(window_->window()->contentItem(), QStringLiteral("lanes_area"));
    if (!area) return {};
    const QRect r = QRectF(area->mapToScene(QPointF(0, 0)), QSizeF(area->width(), area->height())).toRect();
    return whole.copy(r).convertToFormat(QImage::Format_RGB32);
  }

  // How many clip bodies the lanes' painted layers drew in the last picture.
  int bodies() const { return bodies_; }

 private:

  std::unique_ptr<MainWindow> window_;
  int bodies_ = 0;
};

QString file_for(const QString& dir, std::size_t i) { return dir + QStringLiteral("/lanes-%1.png").arg(i); }

// Whether `p` is within `tolerance` of some mix of `q` and `r` (on every
// channel, with the same share of each).
bool mix_of(QRgb p, QRgb q, QRgb r, int tolerance) {
  const int pc[3] = {qRed(p), qGreen(p), qBlue(p)};
  const int qc[3] = {qRed(q), qGreen(q), qBlue(q)};
  const int rc[3] = {qRed(r), qGreen(r), qBlue(r)};
  int widest = 0;
  for (int c = 1; c < 3; ++c) {
    if (std::abs(rc[c] - qc[c]) > std::abs(rc[widest] - qc[widest])) widest = c;
  }
  const int span = rc[widest] - qc[widest];
  const double share = span == 0 ? 0.0 : std::clamp(double(pc[widest] - qc[widest]) / span, 0.0, 1.0);
  for (int c = 0; c < 3; ++c) {
    if (std::abs(pc[c] - (qc[c] + share * (rc[c] - qc[c]))) > tolerance) return false;
  }
  return true;
}

// How many pixels of `a` match nothing within one pixel of the same place in
// `b`: neither a pixel within `tolerance` of it on every channel, nor a mix
// of two of them. The two renderers may put an edge that falls on a
// fraction of a pixel on either side of it, or blend it over what lies
// beneath, but a missing, misplaced or miscoloured clip, tile, text or gap
// leaves pixels that nothing near them explains.
int unmatched(const QImage& a, const QImage& b, int tolerance) {
  int n = 0;
  QRgb near[9];
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int bx = x + dx, by = y + dy;
          if (bx >= 0 && by >= 0 && bx < b.width() && by < b.height()) near[count++] = b.pixel(bx, by);
        }
      }
      bool found = false;
      for (int i = 0; i < count && !found; ++i) {
        for (int j = i; j < count && !found; ++j) found = mix_of(p, near[i], near[j], tolerance);
      }
      if (!found) ++n;
    }
  }
  return n;
}

TEST(LanesThroughOpenGL, MatchTheSoftwareSceneGraphAtEveryZoom) {
  Lanes lanes;
  QString error;
  ASSERT_TRUE(lanes.open(&error)) << error.toStdString();
  ASSERT_EQ(lanes.api(), QSGRendererInterface::OpenGL)
      << "this test needs OpenGL: run it on a display (QT_QPA_PLATFORM=xcb under Xvfb)";

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess reference;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QT_QUICK_BACKEND", "software");
  env.insert("LANES_REFERENCE_DIR", dir.path());
  reference.setProcessEnvironment(env);
  reference.setProcessChannelMode(QProcess::ForwardedChannels);
  reference.start(QCoreApplication::applicationFilePath(), {});
  ASSERT_TRUE(reference.waitForFinished(120000));
  ASSERT_EQ(reference.exitCode(), 0);

  for (std::size_t i = 0; i < kZooms.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "zoom " << kZooms[i]);
    const QImage drawn = lanes.at(kZooms[i]);
    drawn.save(QStringLiteral(VANTREL_UI_SHOT_DIR "/lanes-gl-%1.png").arg(i));
    const QImage expected(file_for(dir.path(), i));
    ASSERT_FALSE(drawn.isNull());
    ASSERT_GT(lanes.bodies(), 0) << "the lanes painted no clips: nothing of the painted path was compared";
    ASSERT_EQ(drawn.size(), expected.size());
    // Both ways: what OpenGL draws that the software path does not, and what
    // it leaves out. Where a clip ends on a fraction of a pixel, the software
    // painter blends its body, name band and lane in proportions OpenGL
    // never makes (it fills a pixel or leaves it): a few pixels per clip.
    const QImage reference = expected.convertToFormat(QImage::Format_RGB32);
    const int allowed = 5 * lanes.bodies();
    EXPECT_LE(unmatched(drawn, reference, 24), allowed);
    EXPECT_LE(unmatched(reference, drawn, 24), allowed);
  }
}

}  // namespace
}  // namespace vantrel_ui

int main(int argc, char** argv) {
  const QString reference = qEnvironmentVariable("LANES_REFERENCE_DIR");
  if (!reference.isEmpty()) {
    vantrel_ui::Lanes lanes;
    QString error;
    if (!lanes.open(&error)) {
      std::fprintf(stderr, "lanes reference: %s\n", qPrintable(error));
      return 1;
    }
    if (lanes.api() != QSGRendererInterface::Software) {
      std::fprintf(stderr, "lanes reference: not the software scene graph\n");
      return 1;
    }
    for (std::size_t i = 0; i < vantrel_ui::kZooms.size(); ++i) {
      if (!lanes.at(vantrel_ui::kZooms[i]).save(vantrel_ui::file_for(reference, i))) return 1;
    }
    return 0;
  }
  // The OpenGL side draws in a real window, on a display of its own.
  return test_display::run_tests_on_own_display(argc, argv);
}
