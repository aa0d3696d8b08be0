#pragma once
// What every UI global shares. The globals are singletons through which the
// markup and the program share state, one header per feature beside this one
// (globals/timeline.hpp, globals/assistant.hpp ...), all named in
// globals/list.hpp. The program writes properties and installs handlers on callbacks
// (`<callback>_handler.set(...)`); the markup reads the properties and invokes
// the callbacks. Everything here is touched on the UI thread only; other
// threads hold a WeakHandle (see ui_thread.hpp) and post closures.

#include "vantrel_ui/globals/macros.hpp"
#include "vantrel_ui/globals/kinds.hpp"
#include "vantrel_ui/bridge/base/records.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/base/ui_thread.hpp"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vantrel_ui {

class UiGlobals;
class MainWindow;

// What every global shares: the weak link back to its UiGlobals, and the list
// of its callback slots.
class GlobalBase : public QObject, public CallbackOwner {
  Q_OBJECT
 public:
  explicit GlobalBase(UiGlobals* globals);
  UiGlobals* globals() const;
  // Every command of every global passes here: `AppState::before_command`.
  void before_command() override;

 private:
  QPointer<QObject> globals_;
};

#define VANTREL_GLOBAL(Name)                                       \
  QML_ELEMENT                                                      \
  QML_SINGLETON                                                    \
 public:                                                           \
  explicit Name(UiGlobals* globals);                               \
  static Name* create(QQmlEngine* engine, QJSEngine* js_engine);   \
  static Name* get(const MainWindow& window);                      \
                                                                   \
 private:

}  // namespace vantrel_ui
