#pragma once
// Small helpers the globals share: weak handles bound to the window's loop and
// counters that saturate or wrap instead of overflowing.

#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <limits>

namespace vantrel_ui::detail {

template <class T>
inline WeakHandle<T> weak_of(T* global) {
  UiGlobals* globals = global->globals();
  return WeakHandle<T>(global, globals ? globals->loop() : nullptr);
}

inline int increment_saturating(int value) {
  return value == std::numeric_limits<int>::max() ? value : value + 1;
}

inline int increment_wrapping(int value) {
  return static_cast<int>(static_cast<unsigned>(value) + 1u);
}

inline int clamp_to_int(qint64 value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}
}  // namespace vantrel_ui::detail
