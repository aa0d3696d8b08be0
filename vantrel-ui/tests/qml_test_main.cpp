// Runs the markup tests in qml/ (tst_*.qml) on the offscreen platform. Each test
// file gets its own engine, UI globals and Probe.

#include "audio_probe.hpp"
#include "clip_probe.hpp"
#include "properties_probe.hpp"
#include "test_probe.hpp"

#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

// A statically linked QML plugin is registered only if something refers to it; without this line
// importing its module could fail at run time.
Q_IMPORT_QML_PLUGIN(VantrelPlugin)

class Setup : public QObject {
  Q_OBJECT
 public slots:
  // Qt Quick Test calls this slot once the application object exists and before it creates
  // engines. The lambdas run later, when an engine first needs the singleton, and all four look up
  // the UI globals by that engine.
  void applicationAvailable() {
    qmlRegisterSingletonType<vantrel_ui::testing::Probe>(
        "VantrelTest", 1, 0, "Probe", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
          // The engine takes ownership of the returned object and deletes it, so no parent is
          // given.
          return new vantrel_ui::testing::Probe(vantrel_ui::UiGlobals::for_engine(engine));
        });
    qmlRegisterSingletonType<vantrel_ui::testing::AudioProbe>(
        "VantrelTest", 1, 0, "AudioProbe", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
          return new vantrel_ui::testing::AudioProbe(vantrel_ui::UiGlobals::for_engine(engine));
        });
    qmlRegisterSingletonType<vantrel_ui::testing::ClipProbe>(
        "VantrelTest", 1, 0, "ClipProbe", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
          return new vantrel_ui::testing::ClipProbe(vantrel_ui::UiGlobals::for_engine(engine));
        });
    qmlRegisterSingletonType<vantrel_ui::testing::InspectorProbe>(
        "VantrelTest", 1, 0, "InspectorProbe", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
          return new vantrel_ui::testing::InspectorProbe(vantrel_ui::UiGlobals::for_engine(engine));
        });
  }
  // Called for each new engine, because import paths belong to the engine.
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

// Supplies main and finds the slots of Setup by name through the meta-object, so renaming one
// silently stops it being called.
QUICK_TEST_MAIN_WITH_SETUP(vantrel_ui_qml, Setup)

#include "qml_test_main.moc"
