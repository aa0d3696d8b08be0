#pragma once
// Test stand-in for the program side of the audio inspector: the edit
// callbacks record their arguments, and the inspector's questions (the clip
// lookup, the volume at the playhead, whether another track is a voice track)
// are answered by the program's own handlers over the session record.

#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include "call_log.hpp"

namespace vantrel_ui::testing {

class AudioProbe : public CallLog {
  Q_OBJECT
 public:
  explicit AudioProbe(UiGlobals* globals);

  // (Re)installs every handler and forgets the calls; call after
  // Probe.fresh_globals() in a test's init().
  Q_INVOKABLE void reset();

 private:
  QPointer<UiGlobals> globals_;
};

}  // namespace vantrel_ui::testing
