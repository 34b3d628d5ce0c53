#pragma once

#include "tools/common/ToolError.h"

// A publish ended by SIGINT, SIGTERM or SIGHUP ends cleanly: the handler only notes the signal,
// and the publish looks for it between its steps and in its waits and loops, then unwinds,
// undoing what it staged and removing its work folder, before the process ends by that signal.

// Thrown where a publish notices the signal.
struct Interrupted : ToolError {
    explicit Interrupted(int signal);
    int signal;
};

// Notes SIGINT, SIGTERM and SIGHUP from now on instead of ending at once; a wait of this thread
// that one of them interrupts returns with EINTR. Main thread, once.
void noteEndingSignals();

// Whether one of those signals has arrived. Any thread, any time.
bool interrupted();

// Throws Interrupted when one of those signals has arrived.
void throwIfInterrupted();

// Ends the process by `signal`, as if it had not been noted.
[[noreturn]] void endBySignal(int signal);
