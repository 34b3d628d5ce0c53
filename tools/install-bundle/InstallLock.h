#pragma once

#include "tools/common/FileDescriptor.h"

#include <chrono>

// One run at a time per destination. The lock is a file of the runner's, mode 0600, in the
// destination folder, made without following a link, so that only the runner (or root) can open
// it, let alone lock it: no other user can hold a run up. The run waits at most `bound` for
// another run's lock and then refuses by a ToolError, having changed nothing. The lock file goes
// when the lock is let go; a killed run's lock ends with it and its file stays for the next run.
class InstallLock {
public:
    InstallLock(int destination, std::chrono::seconds bound);
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

private:
    int destination;
    FileDescriptor file;
};
