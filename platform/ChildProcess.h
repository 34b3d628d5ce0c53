#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>

// One running command-line tool. Its standard output and error go to /dev/null, it inherits no
// other descriptor, and it shares the installer's standard input, environment and working
// directory. The process is reaped only by reap(), so terminate() before reap() can never signal
// a reused process id.
class ChildProcess {
public:
    // Starts `path` with `arguments` (argv[0] is the path). Throws PlatformError on failure.
    static std::shared_ptr<ChildProcess> launch(const QString& path, const QStringList& arguments);

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Blocks until the process has ended, leaving it unreaped. Any thread.
    void waitUntilExit();

    // Reaps the ended process and returns its termination status: the exit code, or the number
    // of the signal that ended it. Call after waitUntilExit(), once.
    int reap();

    // Sends SIGTERM. Safe until reap() has run. Any thread.
    void terminate();

private:
    explicit ChildProcess(pid_t pid)
        : pid(pid)
    {
    }

    const pid_t pid;
    bool reaped = false;
};
