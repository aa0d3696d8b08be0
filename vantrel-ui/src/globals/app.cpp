/*
 * Keeps what the user has typed or sent in step with the project version on screen. keep_sent
 * stores each sent value with the shown revision and the last command, version_in records how far
 * commands have been carried out, and version_shown then drops the entries that the new version
 * covers. Commands pass through before_command, which first lets pending typed values go out. Key
 * handling can be held back until a given command shows, with a timer that ends the wait if it
 * takes too long.
 */
#include "vantrel_ui/globals/app.hpp"

#include "counters.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/base/user_input.hpp"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQuickWindow>
#include <QTouchEvent>

namespace vantrel_ui {
using namespace detail;

AppState::AppState(UiGlobals* g) : GlobalBase(g) {
  keys_wait_limit_ = new QTimer(this);
  keys_wait_limit_->setSingleShot(true);
  keys_wait_limit_->setInterval(keys_wait_limit_ms);
  QObject::connect(keys_wait_limit_, &QTimer::timeout, this, [this] { release_keys(); });
}
// Does nothing more than stop the timer when no wait is pending, so the timeout, a new version and
// a project change may all call it. The wait is cleared before keys_go, so a slot that calls back
// in finds none.
void AppState::release_keys() {
  keys_wait_limit_->stop();
  if (keys_wait_for_ == 0) return;
  keys_wait_for_ = 0;
  emit keys_go();
}
void AppState::request_focus() { set_interaction_counter(increment_saturating(interaction_counter())); }
void AppState::end_gesture(QQuickItem* item) {
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window) return;
  // Outside an event's delivery the holder lets go as a cancel.
  if (QQuickItem* holder = window->mouseGrabberItem()) holder->ungrabMouse();
  // A finger holds its item through the touch screen's own point, which
  // the mouse's holder does not name: each screen's touches end as cancelled.
  for (const QInputDevice* device : QInputDevice::devices()) {
    if (device->type() != QInputDevice::DeviceType::TouchScreen) continue;
    QTouchEvent cancel(QEvent::TouchCancel, static_cast<const QPointingDevice*>(device));
    QCoreApplication::sendEvent(window, &cancel);
  }
}
// Slots run inside the emit may send commands, which come back through before_command; committing_
// stops that from starting a second commit. The revision is recorded only if such a command was
// sent, and typed_values_in_flight compares against it.
void AppState::commit_typed_values() {
  if (committing_) return;
  committing_ = true;
  sent_while_committing_ = false;
  emit typed_values_due();
  committing_ = false;
  if (!sent_while_committing_) return;
  if (UiGlobals* g = globals()) typed_sent_at_revision_ = g->session()->revision();
}
void AppState::before_command() {
  if (ungated_ > 0) return;
  if (committing_) {
    sent_while_committing_ = true;
    return;
  }
  commit_typed_values();
}
// A depth count rather than a flag lets ungated actions nest: the inner one ending takes 2 to 1,
// and the gate stays open until the outer one ends.
void AppState::run_ungated(const QJSValue& action) {
  struct Depth {
    int& n;
    explicit Depth(int& depth) : n(depth) { ++n; }
    ~Depth() { --n; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
  } depth{ungated_};
  const QJSValue result = action.call();
  // QJSValue::call returns a script error as a value, so without rethrowing it the calling script
  // would carry on as if the action had worked.
  if (!result.isError()) return;
  if (QJSEngine* engine = qjsEngine(this)) engine->throwError(result);
}
bool AppState::user_acting() const { return UserInput::delivering(); }
bool AppState::box_holds_keys(QQuickItem* item) const {
  return UserInput::box_holds_keys(item ? item->window() : nullptr);
}
bool AppState::button_held() const { return UserInput::button_held(); }
void AppState::drop_typed_values() {
  emit typed_values_dropped();
  // No version of the project being replaced is to come.
  release_keys();
  // What was sent for the project being replaced says nothing of the next.
  if (sent_.isEmpty()) return;
  sent_.clear();
  sent_moved(QString());
}

namespace {
QString sent_key(const QString& kind, const QString& clip_id) { return kind + QLatin1Char('/') + clip_id; }
// The view points into key and is valid only as long as that string lives. "crop/c1" gives "crop".
QStringView kind_of_key(const QString& key) { return QStringView(key).left(key.indexOf(QLatin1Char('/'))); }
}  // namespace

// The count only signals change, so wrapping is harmless. An empty kind tells listeners that
// entries of more than one kind may have changed.
void AppState::sent_moved(const QString& kind) {
  set_sent_count(increment_wrapping(sent_count()));
  emit sent_changed(kind);
}
// Announces once after the whole pass, not per entry. A non-empty also forces the announcement
// even if nothing was dropped; if also is "a" and an entry "b/1" goes, the kinds differ and an
// empty kind is sent.
template <class Drop>
void AppState::drop_sent_where(const Drop& drop, const QString& also) {
  // The kind of every entry dropped, or none when they are of several.
  std::optional<QString> kind;
  if (!also.isEmpty()) kind = also;
  bool several = false, dropped = false;
  for (auto it = sent_.begin(); it != sent_.end();) {
    if (!drop(it.key(), it.value())) {
      ++it;
      continue;
    }
    const QStringView k = kind_of_key(it.key());
    if (!kind) {
      // Copied to a string because k points into the key that erase is about to remove.
      kind = k.toString();
    } else if (*kind != k) {
      several = true;
    }
    dropped = true;
    it = sent_.erase(it);
  }
  if (dropped || !also.isEmpty()) sent_moved(several || !kind ? QString() : *kind);
}

int AppState::shown_revision() const {
  const UiGlobals* g = globals();
  return g ? g->session()->revision() : 0;
}
// A version that came in after the entry was kept holds its command, or
// the worker refused it.
bool AppState::held(const Sent& entry) const {
  // Both tests are needed. An entry kept at revision 7 for command 12 survives revision 8 while
  // only command 11 is done, and is held once revision 8 has command 12 done.
  return entry.revision != shown_revision() && shown_done_ >= entry.command;
}
void AppState::keep_sent(const QString& kind, const QString& clip_id, const QVariant& values) {
  // A script value is turned into plain data, so the stored entry does not depend on the script
  // engine.
  const QVariant plain = values.metaType() == QMetaType::fromType<QJSValue>() ? values.value<QJSValue>().toVariant()
                                                                             : values;
  // Replaces an earlier entry with the same key. The new one carries the current revision, so held
  // is false for it and the pass below cannot remove it.
  sent_.insert(sent_key(kind, clip_id), Sent{shown_revision(), last_command_, plain});
  // What was kept for an older version is in the project now, or was refused.
  drop_sent_where([this](const QString&, const Sent& entry) { return held(entry); }, kind);
}
QVariant AppState::sent(const QString& kind, const QString& clip_id) const {
  const auto found = sent_.constFind(sent_key(kind, clip_id));
  if (found == sent_.constEnd() || held(*found)) return {};
  return found->values;
}
QVariantMap AppState::sent_of(const QString& kind) const {
  const QString head = kind + QLatin1Char('/');
  QVariantMap out;
  // The slash in head keeps kind "crop" from matching "cropped/c1". Entries already held are
  // skipped even before version_shown removes them.
  for (auto it = sent_.constBegin(); it != sent_.constEnd(); ++it)
    if (it.key().startsWith(head) && !held(it.value())) out.insert(it.key().mid(head.size()), it->values);
  return out;
}
void AppState::drop_sent(const QString& kind, const QString& clip_id) {
  if (sent_.remove(sent_key(kind, clip_id)) == 0) return;
  sent_moved(kind);
}
void AppState::drop_held(const QString& kind, const QString& clip_id) {
  const auto found = sent_.constFind(sent_key(kind, clip_id));
  // Asked as the records change, before the revision moves on.
  if (found == sent_.constEnd() || shown_done_ < found->command) return;
  drop_sent(kind, clip_id);
}
// An empty clip_id drops the entries of every clip. If commands are still outstanding, keys wait
// for the last of them.
void AppState::drop_sent_for(const QString& clip_id) {
  if (last_command_ > shown_done_) {
    keys_wait_for_ = last_command_;
    keys_wait_limit_->start();
  }
  const QString tail = QLatin1Char('/') + clip_id;
  drop_sent_where([&](const QString& key, const Sent&) { return clip_id.isEmpty() || key.endsWith(tail); }, QString());
}
void AppState::set_keys_wait_limit(std::chrono::milliseconds limit) {
  keys_wait_limit_->setInterval(static_cast<int>(limit.count()));
}
// Must run before version_shown, which relies on shown_done_. A version that falls short of the
// awaited command restarts the time limit, so the limit runs from the latest version, not from the
// start of the wait.
void AppState::version_in(std::uint64_t done) {
  shown_done_ = done;
  if (keys_wait_for_ != 0 && done < keys_wait_for_) keys_wait_limit_->start();
}
void AppState::version_shown() {
  if (keys_wait_for_ != 0 && shown_done_ >= keys_wait_for_) release_keys();
  if (sent_.isEmpty()) return;
  drop_sent_where([this](const QString&, const Sent& entry) { return held(entry); }, QString());
}
// Unlike drop_typed_values, this clears the entries without emitting sent_changed.
void AppState::forget_sent() {
  sent_.clear();
  release_keys();
}
bool AppState::typed_values_in_flight() const {
  const UiGlobals* g = globals();
  return g && typed_sent_at_revision_ && *typed_sent_at_revision_ == g->session()->revision();
}

WindowChrome::WindowChrome(UiGlobals* g) : GlobalBase(g) {}
void WindowChrome::store_maximized(bool maximized) {
  if (maximized_ == maximized) return;
  maximized_ = maximized;
  emit maximized_changed();
}

}  // namespace vantrel_ui
