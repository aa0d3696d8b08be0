#pragma once
// Whether the user is in the middle of something: background work that would
// hold a frame (the inspector's warm-up) waits for a quiet moment instead of
// landing inside a gesture.

#include "vantrel_ui/globals/base.hpp"

#include <QTimer>

namespace vantrel_ui {

// Quiet: no pointer button held (a drag, a trim, a tile on its way to the
// timeline, a slider pulled), no pointer, wheel, key or touch event, no
// scroll of the timeline for `quiet_ms`, and no playback.
class UserActivity : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(UserActivity)
  Q_PROPERTY(bool quiet READ quiet NOTIFY quiet_changed)
 public:
  static constexpr int quiet_ms = 400;
  bool quiet() const { return quiet_; }
  Q_SIGNAL void quiet_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void busy();
  void settle();
  bool quiet_ = false;
  QTimer timer_;
};

}  // namespace vantrel_ui
