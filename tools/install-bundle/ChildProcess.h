#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// A child process of the run. One that is still running when the object goes is ended with
// SIGKILL and reaped, so that a run that stops or fails leaves no check or reader behind.
class ChildProcess {
public:
    explicit ChildProcess(pid_t id);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for its end: its exit status, or 128 plus the signal that ended it. A stop request
    // ends the wait with StopRequested.
    int wait();
    // Ends it with SIGKILL and reaps it, unless it has been reaped.
    void end();

private:
    pid_t id;
};

// Starts `program` with `arguments` (its name first), its current folder the open folder
// `workingFolder`. The run's descriptors all close on exec, so the program inherits only the
// standard ones.
ChildProcess startProgram(const std::string& program, const std::vector<std::string>& arguments, int workingFolder);
