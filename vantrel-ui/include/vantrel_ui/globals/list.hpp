#pragma once
// The one list of UI globals, in construction order: (type, accessor). The
// shared-globals object creates, exposes and resets every global from this
// list, and each global's `create`/`get` is defined from it. Adding a global:
// declare it in its feature's header (globals/<feature>.hpp, included by
// globals/all.hpp) and add one line here; its members are declared with the
// VANTREL_PROPERTY / VANTREL_CALLBACK macros and need nothing else.

#define VANTREL_UI_GLOBALS(X)                     \
  X(AssistantState, assistant_state)             \
  X(AppState, app_state)                         \
  X(Theme, theme)                                \
  X(CanvasActions, canvas_actions)               \
  X(TimelineSnap, timeline_snap)                 \
  X(Session, session)                            \
  X(EffectsState, effects_state)                 \
  X(ExportState, export_state)                   \
  X(ClipInspector, clip_inspector)               \
  X(KeyframeActions, keyframe_actions)           \
  X(TransformGizmo, transform_gizmo)             \
  X(PreviewState, preview_state)                 \
  X(RulerMath, ruler_math)                       \
  X(ModelLookup, model_lookup)                   \
  X(SettingsState, settings_state)               \
  X(StripRenderer, strip_renderer)               \
  X(TimelineMath, timeline_math)                 \
  X(TimelineState, timeline_state)               \
  X(TimelineInteraction, timeline_interaction)   \
  X(PlaybackState, playback_state)               \
  X(WindowChrome, window_chrome)                 \
  X(LibraryState, library_state)                 \
  X(UserActivity, user_activity)
