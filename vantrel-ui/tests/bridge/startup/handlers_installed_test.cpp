// Start-up leaves no callback of any UI global without a handler: the
// program's own installation runs over a real window's globals, with fakes
// standing in for the workers, and every callback slot of every global in the
// globals' list is then asked whether it holds a handler. A missing handler
// fails with the global's and the callback's name.

#include "installed_shell.hpp"

#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <vantrel_common/channel.hpp>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QMetaMethod>
#include <QtQml/QQmlExtensionPlugin>

#include <set>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;

struct NamedGlobal {
  const char* type;
  GlobalBase* object;
};

std::vector<NamedGlobal> every_global(const UiGlobals& g) {
#define VANTREL_NAMED_GLOBAL(Type, accessor) NamedGlobal{#Type, g.accessor()},
  return {VANTREL_UI_GLOBALS(VANTREL_NAMED_GLOBAL)};
#undef VANTREL_NAMED_GLOBAL
}

// The methods the markup can call on a global, by name.
std::set<std::string> invokables(const QObject& global) {
  std::set<std::string> out;
  const QMetaObject* meta = global.metaObject();
  for (int i = GlobalBase::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    if (m.methodType() == QMetaMethod::Method) out.insert(m.name().toStdString());
  }
  return out;
}

struct Walk {
  std::vector<std::string> without_handler;  // "Global.callback"
  std::vector<std::string> not_callable;     // slots the markup cannot reach
  std::set<std::string> seen;
};

Walk walk_callbacks(const UiGlobals& g) {
  Walk w;
  for (const NamedGlobal& global : every_global(g)) {
    const std::set<std::string> callable = invokables(*global.object);
    for (const CallbackOwner::Entry& e : global.object->callbacks()) {
      const std::string name = std::string(global.type) + "." + e.name;
      w.seen.insert(name);
      if (!callable.contains(e.name)) w.not_callable.push_back(name);
      if (!e.slot->installed()) w.without_handler.push_back(name);
    }
  }
  return w;
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += "\n  " + n;
  return s;
}

class HandlersInstalled : public testing::InstalledShellTest {
 protected:
  void SetUp() override { install_shell("handlers-installed"); }
};

TEST_F(HandlersInstalled, EveryCallbackOfEveryGlobalHasTheProgramsHandler) {
  const Walk w = walk_callbacks(shell.globals());
  EXPECT_TRUE(w.without_handler.empty()) << "callbacks without a handler:" << joined(w.without_handler);
  EXPECT_TRUE(w.not_callable.empty()) << "callback slots without an invokable of their name:"
                                      << joined(w.not_callable);
}

TEST_F(HandlersInstalled, TheWalkNamesACallbackWhoseHandlerIsGone) {
  // The walk reaches the viewport callbacks, the nudge and the hand-declared
  // effect commands alike.
  const Walk before = walk_callbacks(shell.globals());
  for (const char* name : {"TransformGizmo.clamp_pan", "TransformGizmo.nudge_transform",
                           "EffectsState.set_effect_param", "WindowChrome.close", "Session.new_project"}) {
    EXPECT_TRUE(before.seen.contains(name)) << name;
  }
  shell.globals().transform_gizmo()->zoom_at_point_handler.clear();
  shell.globals().effects_state()->remove_effect_handler.clear();
  const Walk after = walk_callbacks(shell.globals());
  EXPECT_EQ(after.without_handler,
            (std::vector<std::string>{"EffectsState.remove_effect", "TransformGizmo.zoom_at_point"}));
}

}  // namespace
}  // namespace vantrel_ui
