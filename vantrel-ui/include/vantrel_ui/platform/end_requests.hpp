#pragma once
// The system's requests to end the program: a logout or shut-down
// (SIGTERM), the terminal it was started from closed (SIGHUP), Ctrl+C
// (SIGINT). They are caught so the program can keep the user's unsaved work
// first, as a quit from the window does. Qt-free.
//
// The catching side only notes the request and makes a descriptor readable
// (the UI loop watches it); a second request while the first is being
// answered, or none answered within the given time, ends the process at
// once with status 128 + the first signal's number. A request the program
// was started to ignore (nohup's SIGHUP, a background job's SIGINT) stays
// ignored.

#include <chrono>
#include <optional>
#include <string>

namespace vantrel_ui::platform {

// Catches the requests from now on, for the rest of the process's life (a
// second call returns the same descriptor). The descriptor becomes readable
// when a request has arrived; -1 when they cannot be caught (the system's
// default then ends the program as before).
int catch_end_requests(std::chrono::seconds within);

// The request that arrived ("SIGTERM", "SIGHUP", "SIGINT"), read off the
// descriptor; none when there is none to read.
std::optional<std::string> take_end_request();

// A pipe whose reader went away (a launcher or log viewer the output went
// to, closed) is no request to end: from now on a write into it fails with
// EPIPE, which the writer handles, instead of ending the process with the
// unsaved work in it. Called first thing at start.
void ignore_broken_pipes();

// Started with a standard descriptor closed (`vantrel >&-`, as some
// launchers do), the next file the program opened would take its number,
// and the log lines meant for the output would go into it (the display's
// connection, say). Each of 0, 1 and 2 that is closed is given /dev/null.
// Called first thing at start, before anything opens a file.
void open_closed_standard_streams();

}  // namespace vantrel_ui::platform
