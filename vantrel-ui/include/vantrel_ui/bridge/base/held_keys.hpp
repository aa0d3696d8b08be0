#pragma once
// The window's keys held while the project shown is about to change under
// them (`AppState::keys_wait`: an undo, a redo, a fit or another command the
// worker builds from its own project is on its way), and handed on in the
// order they were pressed once the version that holds that command shows.
// A step, a nudge or a typed digit then starts from what that command left,
// not from the version before it. UI thread only.

#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class QKeyEvent;
class QQuickWindow;

namespace vantrel_ui {

class AppState;

class HeldKeys : public QObject {
  Q_OBJECT
 public:
  HeldKeys(QQuickWindow* window, AppState* app, QObject* parent = nullptr);
  ~HeldKeys() override;

  // Keys held now, not handed on yet.
  std::size_t held() const { return held_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Hands the held keys on once the events before them are through.
  void post_hand_on();
  void hand_on();

  QPointer<QQuickWindow> window_;
  // The window the filter watches, compared by address only: the filter
  // still sees the events the window sends while it is being destroyed, when
  // it is no QQuickWindow any more and `window_` must not be read.
  const QObject* watched_;
  QPointer<AppState> app_;
  std::deque<std::unique_ptr<QKeyEvent>> held_;
  // The held key being handed on now, which passes.
  const QEvent* handing_on_ = nullptr;
  bool hand_on_posted_ = false;
};

}  // namespace vantrel_ui
