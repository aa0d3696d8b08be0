#pragma once
// What an autosave left of the open project's unsaved work, for those who
// are about to let that work go (a close, a quit, the end the system asks
// for). Qt-free; a plain value, passed between threads by copy.

#include <string>

namespace vantrel_ui::autosave {

struct Outcome {
  // The slot holds the project's latest work, or there is no unsaved work to
  // keep: letting the project go loses nothing the next start cannot offer.
  bool kept = true;
  // When not kept: what the user was told when autosaves began to fail (the
  // folder and the cause).
  std::string failure;
};

}  // namespace vantrel_ui::autosave
