#pragma once

#include <QString>

#include <sys/types.h>

#include <memory>

class ChildProcess;

// The installer run as a process of its own by tests/ui/installer-process-helper: it clicks
// "立即安装" at once and quits when that attempt has ended. It uses the release service at
// `baseURL`, curl at `curlPath`, and the cache folder under $XDG_CACHE_HOME as the test set it.
// Main thread of a test.
class InstallerProcess {
public:
    InstallerProcess(const QString& baseURL, const QString& curlPath);
    ~InstallerProcess(); // kills the process if it still runs

    InstallerProcess(const InstallerProcess&) = delete;
    InstallerProcess& operator=(const InstallerProcess&) = delete;

    pid_t processId() const;

    // Sends `signal` to the process.
    void signal(int signal);

    // Waits up to `timeoutMs` for the process to end; returns its termination status (exit code
    // or signal number), or -1 when it still runs.
    int waitForEnd(int timeoutMs);

private:
    std::shared_ptr<ChildProcess> process;
    int status = -1;
};

// Whether the process `pid` is gone or only waits to be reaped.
bool processHasEnded(pid_t pid);

// Waits up to `timeoutMs` for the process `pid` to end; returns whether it did.
bool waitForProcessEnd(pid_t pid, int timeoutMs);

// A stand-in for curl in `folder` that writes its process id to `folder`/curl.pid and then runs
// the real curl in its place, so that a test can watch the very curl the installer started.
QString pidRecordingCurl(const QString& folder);

// The process id that pidRecordingCurl's stand-in last wrote into `folder`, 0 when none.
pid_t recordedCurl(const QString& folder);
