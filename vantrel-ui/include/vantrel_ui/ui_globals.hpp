#pragma once
// The shared-globals object: one instance of every UI global per window,
// created together with their defaults. The markup reaches them as QML
// singletons of the engine the object is attached to; the program reaches them
// through the window (`Session::get(window)` and so on).

#include "vantrel_ui/globals.hpp"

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

  AssistantState* assistant_state() const { return assistant_state_; }
  AppState* app_state() const { return app_state_; }
  Theme* theme() const { return theme_; }
  CanvasActions* canvas_actions() const { return canvas_actions_; }
  TimelineSnap* timeline_snap() const { return timeline_snap_; }
  Session* session() const { return session_; }
  EffectsState* effects_state() const { return effects_state_; }
  ExportState* export_state() const { return export_state_; }
  ClipInspector* clip_inspector() const { return clip_inspector_; }
  KeyframeActions* keyframe_actions() const { return keyframe_actions_; }
  TransformGizmo* transform_gizmo() const { return transform_gizmo_; }
  PreviewState* preview_state() const { return preview_state_; }
  RulerMath* ruler_math() const { return ruler_math_; }
  ModelLookup* model_lookup() const { return model_lookup_; }
  SettingsState* settings_state() const { return settings_state_; }
  StripRenderer* strip_renderer() const { return strip_renderer_; }
  TimelineMath* timeline_math() const { return timeline_math_; }
  TimelineState* timeline_state() const { return timeline_state_; }
  TimelineInteraction* timeline_interaction() const { return timeline_interaction_; }
  PlaybackState* playback_state() const { return playback_state_; }
  WindowChrome* window_chrome() const { return window_chrome_; }
  LibraryState* library_state() const { return library_state_; }

 private:
  std::shared_ptr<UiLoop> loop_;
  // In the fixed construction order.
  AssistantState* assistant_state_;
  AppState* app_state_;
  Theme* theme_;
  CanvasActions* canvas_actions_;
  TimelineSnap* timeline_snap_;
  Session* session_;
  EffectsState* effects_state_;
  ExportState* export_state_;
  ClipInspector* clip_inspector_;
  KeyframeActions* keyframe_actions_;
  TransformGizmo* transform_gizmo_;
  PreviewState* preview_state_;
  RulerMath* ruler_math_;
  ModelLookup* model_lookup_;
  SettingsState* settings_state_;
  StripRenderer* strip_renderer_;
  TimelineMath* timeline_math_;
  TimelineState* timeline_state_;
  TimelineInteraction* timeline_interaction_;
  PlaybackState* playback_state_;
  WindowChrome* window_chrome_;
  LibraryState* library_state_;
};

}  // namespace vantrel_ui
