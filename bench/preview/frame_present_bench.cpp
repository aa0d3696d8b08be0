// Measures what presenting one preview frame costs the UI thread at 1920x1080:
// the hand-over from PreviewState to the frame item, the item's scene-graph
// update, which runs while the UI thread waits, and the whole frame up to the
// swap. Prints the median and the 95th percentile of each; the budget for the
// first two together is 2 ms.

#include "vantrel_ui/bridge/preview/frame_view.hpp"
#include "vantrel_ui/globals/preview.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class TimedFrameView : public vantrel_ui::FrameView {
 public:
  using FrameView::FrameView;
  std::vector<double> node_ms;

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override {
    QElapsedTimer t;
    t.start();
    QSGNode* node = FrameView::updatePaintNode(old, data);
    node_ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    return node;
  }
};

void report(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-28s no samples\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  std::printf("%-28s median %.3f ms  p95 %.3f ms  (%zu frames)\n", what, median, p95, ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  vantrel_ui::UiGlobals globals;
  vantrel_ui::PreviewState* state = globals.preview_state();

  QQuickWindow window;
  window.resize(1280, 760);
  TimedFrameView view(window.contentItem());
  view.setSize(QSizeF(1280, 720));
  view.set_source(state);
  window.show();

  // Frames as the worker publishes them: premultiplied 32-bit, a new image each time.
  std::vector<QImage> frames;
  for (int i = 0; i < 4; ++i) {
    QImage f(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    f.fill(QColor::fromHsv(i * 60, 200, 200));
    frames.push_back(f);
  }

  // The whole frame, from the hand-over to the swap: on the offscreen platform
  // the scene graph renders on this thread, so this bounds what the UI thread
  // pays (the texture upload itself is done while rendering).
  QElapsedTimer since_hand_over;
  std::vector<double> whole_frame_ms;
  bool awaiting_swap = false;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
    if (!awaiting_swap) return;
    awaiting_swap = false;
    whole_frame_ms.push_back(static_cast<double>(since_hand_over.nsecsElapsed()) / 1e6);
  }, Qt::DirectConnection);

  constexpr int kFrames = 200;
  std::vector<double> hand_over_ms;
  for (int i = 0; i < kFrames; ++i) {
    const size_t before = view.node_ms.size();
    QImage frame = frames[static_cast<size_t>(i) % frames.size()].copy();
    QElapsedTimer t;
    t.start();
    since_hand_over.start();
    awaiting_swap = true;
    state->set_frame(frame);
    hand_over_ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    QElapsedTimer wait;
    wait.start();
    while ((view.node_ms.size() == before || awaiting_swap) && wait.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }
  report("hand-over (set_frame)", hand_over_ms);
  report("scene-graph update", view.node_ms);
  report("hand-over to swap (render)", whole_frame_ms);
  return 0;
}
