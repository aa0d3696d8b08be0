#pragma once
// Test stand-in for the program side of the clip inspectors: the edit
// callbacks of ClipInspector and EffectsState record their arguments, and the
// pure transform_at and clip_placement answer with what the test set.

#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "call_log.hpp"

namespace vantrel_ui::testing {

class InspectorProbe : public CallLog {
  Q_OBJECT
  // The answer of ClipInspector.transform_at (fields as its record).
  Q_PROPERTY(QVariantMap transform MEMBER transform_)
  // The answer of ClipInspector.clip_placement ({x, y}).
  Q_PROPERTY(QVariantMap placement MEMBER placement_)

 public:
  explicit InspectorProbe(UiGlobals* globals);

  // (Re)installs every handler and forgets calls and answers; call after
  // Probe.fresh_globals() in a test's init().
  Q_INVOKABLE void reset();

 private:
  QPointer<UiGlobals> globals_;
  QVariantMap transform_;
  QVariantMap placement_;
};

}  // namespace vantrel_ui::testing
