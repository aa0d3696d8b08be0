#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QMetaProperty>
#include <QQmlEngine>

#include <type_traits>

namespace vantrel_ui {

namespace {
constexpr const char* kEngineProperty = "_vantrel_ui_globals";

// State that is not a writable property: put back by hand, one overload per
// global that has any.
void reset_extra(QObject*) {}
void reset_extra(Session* session) { session->apply_project(records::empty_project()); }
void reset_extra(WindowChrome* chrome) { chrome->store_maximized(false); }
void reset_extra(PreviewState* preview) { preview->set_frame(QImage()); }
void reset_extra(AppState* app) { app->forget_sent(); }

// Copies every writable property of a freshly made global of the same type
// onto `global` (each setter notifies only on a real change) and empties its
// row models.
template <class T>
void reset_global(T* global) {
  T fresh(nullptr);
  const QMetaObject* meta = global->metaObject();
  for (int i = GlobalBase::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (property.isWritable()) {
      property.write(global, property.read(&fresh));
    } else {
      const QVariant current = property.read(global);
      if (auto* rows = qobject_cast<RowModel*>(current.value<QObject*>())) rows->sync(QVariantList());
    }
  }
  reset_extra(global);
}
}  // namespace

void UiGlobals::reset_to_defaults() {
#define VANTREL_UI_GLOBAL_RESET(Type, accessor) reset_global(accessor##_);
  VANTREL_UI_GLOBALS(VANTREL_UI_GLOBAL_RESET)
#undef VANTREL_UI_GLOBAL_RESET
}

namespace {
template <class T>
void clear_global_handlers(T* global) {
  if constexpr (std::is_base_of_v<CallbackOwner, T>) global->clear_handlers();
}
}  // namespace

void UiGlobals::clear_handlers() {
#define VANTREL_UI_GLOBAL_CLEAR(Type, accessor) clear_global_handlers(accessor##_);
  VANTREL_UI_GLOBALS(VANTREL_UI_GLOBAL_CLEAR)
#undef VANTREL_UI_GLOBAL_CLEAR
}

UiGlobals::UiGlobals(QObject* parent)
    : QObject(parent) {
#define VANTREL_UI_GLOBAL_CREATE(Type, accessor) accessor##_ = new Type(this);
  VANTREL_UI_GLOBALS(VANTREL_UI_GLOBAL_CREATE)
#undef VANTREL_UI_GLOBAL_CREATE
  // What was sent and kept is let go as the version that holds it shows.
  QObject::connect(session_, &Session::revision_changed, app_state_, &AppState::version_shown);
}

UiGlobals::~UiGlobals() = default;

UiGlobals* UiGlobals::for_engine(QQmlEngine* engine) {
  auto* existing = qobject_cast<UiGlobals*>(engine->property(kEngineProperty).value<QObject*>());
  if (existing) return existing;
  auto* globals = new UiGlobals(engine);
  attach(engine, globals);
  return globals;
}

void UiGlobals::attach(QQmlEngine* engine, UiGlobals* globals) {
  engine->setProperty(kEngineProperty, QVariant::fromValue<QObject*>(globals));
}

}  // namespace vantrel_ui
