#include "vantrel_ui/bridge/base/ui_clock.hpp"

#include <QElapsedTimer>

#include <limits>

namespace vantrel_ui {

namespace {
const QElapsedTimer& program_clock() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock;
}
}  // namespace

int UiClock::now_ms() const {
  const qint64 ms = program_clock().elapsed();
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

}  // namespace vantrel_ui
