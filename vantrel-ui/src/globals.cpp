/*
 * Defines the objects that QML and C++ share as UI state, with the updates that need more than a
 * plain setter. Each global is a child of a UiGlobals, and both create and get reach it through
 * that object's accessor. Session merges incoming project records over empty ones and swaps their
 * row lists for its own models; the other globals clamp or advance counters, pass commands to
 * handlers or publish preview frames. The as_weak methods pair a global with the loop of its
 * UiGlobals.
 */
#include "vantrel_ui/globals.hpp"

#include "vantrel_ui/main_window.hpp"
#include "vantrel_ui/ui_globals.hpp"

#include <QJSEngine>
#include <QQmlEngine>

#include <limits>

namespace vantrel_ui {

// The UiGlobals is also the QObject parent, so it deletes the global when it is destroyed itself.
GlobalBase::GlobalBase(UiGlobals* globals) : QObject(globals), globals_(globals) {}
UiGlobals* GlobalBase::globals() const { return static_cast<UiGlobals*>(globals_.data()); }

// For each global this defines the factory QML calls for a singleton and the lookup from a window.
// Ownership is set to C++ because the UiGlobals owns the object; the JavaScript engine must not
// collect it.
#define VANTREL_SINGLETON_ACCESS(Name, accessor)                          \
  Name* Name::create(QQmlEngine* engine, QJSEngine*) {                   \
    Name* global = UiGlobals::for_engine(engine)->accessor();             \
    QJSEngine::setObjectOwnership(global, QJSEngine::CppOwnership);       \
    return global;                                                        \
  }                                                                       \
  Name* Name::get(const MainWindow& window) { return window.globals().accessor(); }

VANTREL_UI_GLOBALS(VANTREL_SINGLETON_ACCESS)

#undef VANTREL_SINGLETON_ACCESS

namespace {
template <class T>
WeakHandle<T> weak_of(T* global) {
  UiGlobals* globals = global->globals();
  // A global without a UiGlobals gets a handle with a null loop.
  return WeakHandle<T>(global, globals ? globals->loop() : nullptr);
}

int increment_saturating(int value) {
  return value == std::numeric_limits<int>::max() ? value : value + 1;
}

// Goes through unsigned because adding 1 to the largest int directly would be undefined behaviour;
// the count goes on from the smallest int.
int increment_wrapping(int value) {
  return static_cast<int>(static_cast<unsigned>(value) + 1u);
}

int clamp_to_int(qint64 value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}
}  // namespace

AssistantState::AssistantState(UiGlobals* g) : GlobalBase(g), messages_(new RowModel(this)) {}
WeakHandle<AssistantState> AssistantState::as_weak() { return weak_of(this); }

AppState::AppState(UiGlobals* g) : GlobalBase(g) {}
void AppState::request_focus() { set_interaction_counter(increment_saturating(interaction_counter())); }

CanvasActions::CanvasActions(UiGlobals* g) : GlobalBase(g) {}
TimelineSnap::TimelineSnap(UiGlobals* g) : GlobalBase(g) {}

Session::Session(UiGlobals* g)
    : GlobalBase(g),
      media_(new RowModel(this)),
      audio_media_(new RowModel(this)),
      tracks_(new RowModel(this)),
      markers_(new RowModel(this)),
      recent_projects_(new RowModel(this)) {
  // Runs after the models are created, since it syncs into them. From here on the project holds
  // every field, even before the first real record arrives. The recent projects are not part of
  // it.
  apply_project(records::empty_project());
}

// Takes a full snapshot, not a patch: a field missing from the record goes back to its empty value
// instead of keeping the previous one.
void Session::apply_project(const QVariantMap& record) {
  // Start from the empty record so that every field exists; lists of rows go
  // into the session's own models, which are updated in place.
  QVariantMap next = records::empty_project();
  for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
    // The timeline is merged separately below; taken whole, it would lose the defaults of fields
    // it lacks.
    if (it.key() != QLatin1String("timeline")) next.insert(it.key(), *it);
  }
  QVariantMap timeline = records::empty_timeline();
  const QVariantMap incoming_timeline = record.value("timeline").toMap();
  for (auto it = incoming_timeline.constBegin(); it != incoming_timeline.constEnd(); ++it) {
    timeline.insert(it.key(), *it);
  }
  // The lists must be read before the inserts below put the model pointers under the same keys.
  media_->sync(next.value("media").toList());
  audio_media_->sync(next.value("audio_media").toList());
  tracks_->sync(timeline.value("tracks").toList());
  markers_->sync(timeline.value("markers").toList());
  next.insert("media", QVariant::fromValue<QObject*>(media_));
  next.insert("audio_media", QVariant::fromValue<QObject*>(audio_media_));
  timeline.insert("tracks", QVariant::fromValue<QObject*>(tracks_));
  timeline.insert("markers", QVariant::fromValue<QObject*>(markers_));
  next.insert("timeline", timeline);
  // Every snapshot is a new record, even when only rows inside the models
  // changed: bindings that hand the record to the helpers must re-evaluate.
  project_ = std::move(next);
  // Emitted after the record is in place, so whoever reads it in response sees the new one.
  emit project_changed();
}

// Saturates, so it never steps back to a lower number; the two epochs below wrap instead, so they
// change on every call.
void Session::advance_revision() { set_revision(increment_saturating(revision())); }
void Session::advance_session_epoch() { set_session_epoch(increment_wrapping(session_epoch())); }
void Session::advance_keyframe_commit_epoch() {
  set_keyframe_commit_epoch(increment_wrapping(keyframe_commit_epoch()));
}
WeakHandle<Session> Session::as_weak() { return weak_of(this); }

EffectsState::EffectsState(UiGlobals* g)
    : GlobalBase(g), effects_(new RowModel(this)), transitions_(new RowModel(this)) {}

void EffectsState::remove_effect(const QString& clip_id, int index, const QString& effect_id) {
  // A negative index never reaches the handler. Whether the index is too large or fits the effect
  // id is not tested here.
  if (index < 0) return;
  remove_effect_handler.invoke(clip_id, index, effect_id);
}

void EffectsState::set_effect_param(const QString& clip_id, int index, const QString& effect_id,
                                    const QString& param_id, double value) {
  if (index < 0) return;
  set_effect_param_handler.invoke(clip_id, index, effect_id, param_id, value);
}

ExportState::ExportState(UiGlobals* g) : GlobalBase(g) {}

void ExportState::reset_job() {
  set_running(false);
  set_progress(0.0);
  set_frames_done(0);
  set_frames_total(0);
  set_finished(false);
  set_failed(false);
  set_status_message(QString());
}

void ExportState::set_frame_counts(qint64 done, qint64 total) {
  set_frames_done(clamp_to_int(done));
  set_frames_total(clamp_to_int(total));
  double progress = 0.0;
  // Divides the 64-bit counts, not the clamped ones: 3000000000 of 6000000000 gives 0.5, although
  // both stored counts stop at 2147483647. An unknown total of 0 gives 0, and a count beyond the
  // total is held at 1.
  if (total > 0 && done > 0) progress = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  set_progress(progress);
}
WeakHandle<ExportState> ExportState::as_weak() { return weak_of(this); }

ClipInspector::ClipInspector(UiGlobals* g) : GlobalBase(g) {}
KeyframeActions::KeyframeActions(UiGlobals* g) : GlobalBase(g) {}
TransformGizmo::TransformGizmo(UiGlobals* g) : GlobalBase(g) {}

PreviewState::PreviewState(UiGlobals* g) : GlobalBase(g) {}

void PreviewState::set_frame(const QImage& frame) {
  frame_ = frame;
  // Raised before the signal, so a binding that reads frame_url in response already gets the new
  // address.
  ++frame_serial_;
  emit frame_changed();
}

QString PreviewState::frame_url() const {
  if (frame_.isNull()) return QString();
  // The serial makes the address differ for each frame. A QML Image reloads when its source
  // changes, so a fixed address would keep showing the old picture.
  return QStringLiteral("image://vantrel/preview/%1").arg(frame_serial_);
}
WeakHandle<PreviewState> PreviewState::as_weak() { return weak_of(this); }

RulerMath::RulerMath(UiGlobals* g) : GlobalBase(g) {}
ModelLookup::ModelLookup(UiGlobals* g) : GlobalBase(g) {}
SettingsState::SettingsState(UiGlobals* g) : GlobalBase(g) {}

StripRenderer::StripRenderer(UiGlobals* g) : GlobalBase(g) {}
void StripRenderer::advance_strip_revision() { set_strip_revision(increment_wrapping(strip_revision())); }
WeakHandle<StripRenderer> StripRenderer::as_weak() { return weak_of(this); }

TimelineMath::TimelineMath(UiGlobals* g) : GlobalBase(g) {}
TimelineState::TimelineState(UiGlobals* g) : GlobalBase(g) {}
TimelineInteraction::TimelineInteraction(UiGlobals* g) : GlobalBase(g) {}
PlaybackState::PlaybackState(UiGlobals* g) : GlobalBase(g) {}
WindowChrome::WindowChrome(UiGlobals* g) : GlobalBase(g) {}
void WindowChrome::store_maximized(bool maximized) {
  // Storing the same value again emits nothing.
  if (maximized_ == maximized) return;
  maximized_ = maximized;
  emit maximized_changed();
}
LibraryState::LibraryState(UiGlobals* g) : GlobalBase(g) {}

}  // namespace vantrel_ui
