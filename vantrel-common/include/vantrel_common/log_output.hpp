#pragma once
// How the log's lines reach the program's output (log.hpp is how they are
// made). Logging never waits on the output: an event is queued (a bounded
// queue that drops its oldest lines when full) and written by a thread of its
// own, "vantrel-log", which writes only what the output takes at once. A line
// the output cannot take waits in memory up to a bound; lines past it are
// dropped and counted, and the count is written as soon as the output takes
// lines again. A reader that stops reading (a pager at its first screen, a
// stuck log viewer) never holds the program; one that went away only makes
// the lines go nowhere.

#include "vantrel_common/log.hpp"

#include <chrono>
#include <cstddef>

namespace vantrel_common::log {

// How many events may wait to be written before the oldest are dropped.
inline constexpr std::size_t kQueuedLines = 8192;

// As install(), the lines going to the descriptor `fd` instead of standard
// output.
void install_to(const Options& options, int fd);

// Waits until the events logged so far have been handed to the output
// (written, or kept or counted as dropped), at most `within`; false when that
// time passed first. For a program about to end without running destructors.
bool settle(std::chrono::milliseconds within);

}  // namespace vantrel_common::log
