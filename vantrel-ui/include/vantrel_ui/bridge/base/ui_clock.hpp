#pragma once
// The UI's monotonic millisecond clock, read by playback: milliseconds since
// the program started, 64-bit, on the same time base as the sound's delivery
// clock (audio::process_time_ms), so playback never stops however long the
// program runs and a stalled sound is measured against the same clock.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class UiClock : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE qint64 now_ms() const;
};

}  // namespace vantrel_ui
