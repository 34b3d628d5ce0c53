#pragma once

#include "tools/common/ChildProcess.h"

#include <string>
#include <vector>

#include <sys/types.h>

// The run's child processes: the checks it starts and the reader it forks. One that is still
// running when its object goes is ended with SIGKILL and reaped, so that a run that stops or
// fails leaves no check or reader behind. Each failure here is a ToolError.

// Starts `arguments[0]` with `arguments` (its path first), its current folder the open folder
// `workingFolder`, its standard streams the run's own.
ChildProcess startProgram(const std::vector<std::string>& arguments, int workingFolder);

// Holds `id`, a child that this process forked and has not reaped.
ChildProcess holdChild(pid_t id);

// Waits for the child's end: its exit status, or 128 plus the signal that ended it. A stop
// request ends the wait with StopRequested.
int waitFor(ChildProcess& child);
