/*
 * Builds one object holding the UI's state and helper objects and ties it to a QML engine.
 * for_engine looks it up in a dynamic property of the engine and, when none is found, creates it
 * and stores it through attach. The engine is its parent, so it is destroyed with the engine.
 */
#include "vantrel_ui/ui_globals.hpp"

#include <QQmlEngine>

namespace vantrel_ui {

namespace {
constexpr const char* kEngineProperty = "_vantrel_ui_globals";
}

// Members initialise in the order the class declares them, whatever the order here, so a
// constructor must not rely on siblings reached through its parent.
UiGlobals::UiGlobals(QObject* parent)
    : QObject(parent),
      assistant_state_(new AssistantState(this)),
      app_state_(new AppState(this)),
      theme_(new Theme(this)),
      canvas_actions_(new CanvasActions(this)),
      timeline_snap_(new TimelineSnap(this)),
      session_(new Session(this)),
      effects_state_(new EffectsState(this)),
      export_state_(new ExportState(this)),
      clip_inspector_(new ClipInspector(this)),
      keyframe_actions_(new KeyframeActions(this)),
      transform_gizmo_(new TransformGizmo(this)),
      preview_state_(new PreviewState(this)),
      ruler_math_(new RulerMath(this)),
      model_lookup_(new ModelLookup(this)),
      settings_state_(new SettingsState(this)),
      strip_renderer_(new StripRenderer(this)),
      timeline_math_(new TimelineMath(this)),
      timeline_state_(new TimelineState(this)),
      timeline_interaction_(new TimelineInteraction(this)),
      playback_state_(new PlaybackState(this)),
      window_chrome_(new WindowChrome(this)),
      library_state_(new LibraryState(this)) {}

UiGlobals::~UiGlobals() = default;

UiGlobals* UiGlobals::for_engine(QQmlEngine* engine) {
  // An unset property yields a null pointer here, which leads to creation below.
  auto* existing = qobject_cast<UiGlobals*>(engine->property(kEngineProperty).value<QObject*>());
  if (existing) return existing;
  auto* globals = new UiGlobals(engine);
  attach(engine, globals);
  return globals;
}

void UiGlobals::attach(QQmlEngine* engine, UiGlobals* globals) {
  // Stored as QObject* because for_engine reads that type back; this sets no parent and deletes no
  // earlier instance.
  engine->setProperty(kEngineProperty, QVariant::fromValue<QObject*>(globals));
}

}  // namespace vantrel_ui
