#pragma once
// The UI's monotonic millisecond clock, read by playback: milliseconds since
// the program started, saturated to the int range.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class UiClock : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE int now_ms() const;
};

}  // namespace vantrel_ui
