#pragma once

class InstallerDelegate;

// Main thread. Builds the window of `delegate` once the event loop runs, runs the loop until the
// application quits, and returns the exit status. When the user quit during an attempt, the
// process ends inside this call: the worker may still be running, so no destructor may run.
int runInstaller(InstallerDelegate* delegate);
