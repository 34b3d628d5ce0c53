#pragma once

// A request to stop the run (SIGTERM, SIGINT, SIGHUP): the run ends at its next step or wait,
// undoes what it has begun and exits with the failure status. Single-threaded program.

// Installs the handlers, without SA_RESTART, so that a blocking call returns EINTR and the run
// notices the request; SIGALRM only interrupts (bounded waits use it).
void installStopHandlers();

// Gives the signals above their default actions again, for a child that has nothing to undo and
// ends at once on any of them.
void restoreDefaultSignalActions();

// Throws StopRequested when a signal asked the run to stop.
void throwIfStopRequested();

struct StopRequested { };
