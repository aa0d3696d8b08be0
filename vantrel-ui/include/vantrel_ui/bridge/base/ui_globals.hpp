#pragma once
// bridge/base: what every feature of the bridge shares: the shared-globals
// object (this header), the window, the typed records, the in-place list
// model, the UI clock and the posting of closures to the UI thread. All of it
// belongs to the UI thread; only a WeakHandle (ui_thread.hpp) may be used
// from other threads, to post.
//
// The shared-globals object: one instance of every UI global per window,
// created together with their defaults. The markup reaches them as QML
// singletons of the engine the object is attached to; the program reaches them
// through the window (`Session::get(window)` and so on).

#include "vantrel_ui/globals/all.hpp"

#include <QObject>

#include <memory>

class QQmlEngine;

namespace vantrel_ui {

class UiGlobals : public QObject {
  Q_OBJECT
 public:
  explicit UiGlobals(QObject* parent = nullptr);
  ~UiGlobals() override;

  // The globals of `engine`, created (owned by the engine) on first request.
  static UiGlobals* for_engine(QQmlEngine* engine);
  // Makes `globals` the ones that `engine`'s singletons resolve to.
  static void attach(QQmlEngine* engine, UiGlobals* globals);

  // Link to the UI event loop used by the weak handles; set by the window.
  void set_loop(std::shared_ptr<UiLoop> loop) { loop_ = std::move(loop); }
  const std::shared_ptr<UiLoop>& loop() const { return loop_; }

  // One accessor per global (`timeline_state()` ...), from globals/list.hpp.
#define VANTREL_UI_GLOBAL_ACCESSOR(Type, accessor) \
  Type* accessor() const { return accessor##_; }
  VANTREL_UI_GLOBALS(VANTREL_UI_GLOBAL_ACCESSOR)
#undef VANTREL_UI_GLOBAL_ACCESSOR

  // Puts every global back to the state it was created in: properties at
  // their defaults, row models empty. Installed handlers stay. Tests use it to
  // start each case from fresh globals.
  void reset_to_defaults();

  // Releases every callback's handler, and what each holds, at once: from
  // then on the markup's calls do nothing. The program's end does this before
  // it frees what the handlers reach.
  void clear_handlers();

 private:
  std::shared_ptr<UiLoop> loop_;
  // In the fixed construction order.
#define VANTREL_UI_GLOBAL_MEMBER(Type, accessor) Type* accessor##_;
  VANTREL_UI_GLOBALS(VANTREL_UI_GLOBAL_MEMBER)
#undef VANTREL_UI_GLOBAL_MEMBER
};

}  // namespace vantrel_ui
