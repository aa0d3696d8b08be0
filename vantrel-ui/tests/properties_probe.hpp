#pragma once
// Test stand-in for the program side of the clip inspectors: the edit
// callbacks of ClipInspector and EffectsState record their arguments; the
// program's own handlers answer transform_at and clip_placement.

#include "vantrel_ui/ui_globals.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "call_log.hpp"

namespace vantrel_ui::testing {

class InspectorProbe : public CallLog {
  Q_OBJECT

 public:
  explicit InspectorProbe(UiGlobals* globals);

  // (Re)installs every handler and forgets calls and answers; call after
  // Probe.fresh_globals() in a test's init().
  Q_INVOKABLE void reset();

 private:
  QPointer<UiGlobals> globals_;
};

}  // namespace vantrel_ui::testing
