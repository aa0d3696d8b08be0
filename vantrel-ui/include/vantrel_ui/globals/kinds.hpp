#pragma once
// Enumerations that cross between the markup and the program, by name on both
// sides: the markup writes `Kinds.Text`, never `2`. The values are the ones
// the records and the project file carry.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantrel_ui::kinds {
Q_NAMESPACE
QML_NAMED_ELEMENT(Kinds)

// A track's kind, as vantrel_models::TrackKind (`track_kind` of ClipLookup,
// `kind` of TrackRow).
enum class TrackKind : int {
  Video = 0,
  Audio = 1,
  Text = 2,
  Sticker = 3,
  Effect = 4,
  Filter = 5,
  Adjustment = 6,
};
Q_ENUM_NS(TrackKind)

// A keyframe's easing, as vantrel_models::EasingKind.
enum class KeyframeEasing : int {
  Linear = 0,
  EaseIn = 1,
  EaseOut = 2,
  EaseInOut = 3,
  Bezier = 4,
};
Q_ENUM_NS(KeyframeEasing)

// The canvas aspect the canvas dialog applies.
enum class CanvasAspect : int {
  AspectAuto = 0,
  Aspect16x9 = 1,
  Aspect9x16 = 2,
  Aspect1x1 = 3,
  Aspect4x5 = 4,
  Aspect21x9 = 5,
};
Q_ENUM_NS(CanvasAspect)

// `Theme.theme`: the palette index.
enum class ThemeIndex : int {
  Graphite = 0,
  Ember = 1,
  DarkBlue = 2,
};
Q_ENUM_NS(ThemeIndex)

}  // namespace vantrel_ui::kinds
