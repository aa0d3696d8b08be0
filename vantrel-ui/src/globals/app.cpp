#include "vantrel_ui/globals/app.hpp"

#include "counters.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QJSEngine>

namespace vantrel_ui {
using namespace detail;

AppState::AppState(UiGlobals* g) : GlobalBase(g) {}
void AppState::request_focus() { set_interaction_counter(increment_saturating(interaction_counter())); }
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
void AppState::run_ungated(const QJSValue& action) {
  struct Depth {
    int& n;
    explicit Depth(int& depth) : n(depth) { ++n; }
    ~Depth() { --n; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
  } depth{ungated_};
  const QJSValue result = action.call();
  if (!result.isError()) return;
  if (QJSEngine* engine = qjsEngine(this)) engine->throwError(result);
}
void AppState::drop_typed_values() {
  emit typed_values_dropped();
  // What was sent for the project being replaced says nothing of the next.
  if (sent_.isEmpty()) return;
  sent_.clear();
  set_sent_count(increment_wrapping(sent_count()));
}

namespace {
QString sent_key(const QString& kind, const QString& clip_id) { return kind + QLatin1Char('/') + clip_id; }
}  // namespace

int AppState::shown_revision() const {
  const UiGlobals* g = globals();
  return g ? g->session()->revision() : 0;
}
void AppState::keep_sent(const QString& kind, const QString& clip_id, const QVariant& values) {
  const int revision = shown_revision();
  // What was kept for an older version is in the project now, or was refused.
  sent_.removeIf([revision](const auto& entry) { return entry.value().revision != revision; });
  const QVariant plain = values.metaType() == QMetaType::fromType<QJSValue>() ? values.value<QJSValue>().toVariant()
                                                                             : values;
  sent_.insert(sent_key(kind, clip_id), Sent{revision, plain});
  set_sent_count(increment_wrapping(sent_count()));
}
QVariant AppState::sent(const QString& kind, const QString& clip_id) const {
  const auto found = sent_.constFind(sent_key(kind, clip_id));
  if (found == sent_.constEnd() || found->revision != shown_revision()) return {};
  return found->values;
}
void AppState::drop_sent(const QString& kind, const QString& clip_id) {
  if (sent_.remove(sent_key(kind, clip_id)) == 0) return;
  set_sent_count(increment_wrapping(sent_count()));
}
void AppState::forget_sent() { sent_.clear(); }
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
