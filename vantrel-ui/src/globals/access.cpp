// What every global shares: its base, and the QML singleton and window
// accessors of each global in globals/list.hpp.
#include "vantrel_ui/globals/all.hpp"

#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QJSEngine>
#include <QQmlEngine>

namespace vantrel_ui {

GlobalBase::GlobalBase(UiGlobals* globals) : QObject(globals), globals_(globals) {}
// Can be null, as a global may be constructed without a UiGlobals; callers have to test it.
UiGlobals* GlobalBase::globals() const { return static_cast<UiGlobals*>(globals_.data()); }
void GlobalBase::before_command() {
  // Every global forwards to the one AppState, so work due before a command has a single place.
  // Without a UiGlobals the call does nothing.
  if (UiGlobals* g = globals()) g->app_state()->before_command();
}

#define VANTREL_SINGLETON_ACCESS(Name, accessor)                          \
  Name* Name::create(QQmlEngine* engine, QJSEngine*) {                   \
    Name* global = UiGlobals::for_engine(engine)->accessor();             \
    QJSEngine::setObjectOwnership(global, QJSEngine::CppOwnership);       \
    return global;                                                        \
  }                                                                       \
  Name* Name::get(const MainWindow& window) { return window.globals().accessor(); }

VANTREL_UI_GLOBALS(VANTREL_SINGLETON_ACCESS)

#undef VANTREL_SINGLETON_ACCESS

}  // namespace vantrel_ui
