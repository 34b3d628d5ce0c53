#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sys/types.h>

#include <memory>
#include <optional>

// One running command-line tool. Its standard output and error go to /dev/null, it inherits no
// other descriptor, starts with every signal at its default action and none blocked, and shares
// the installer's standard input, environment and working directory. It cannot outlive the
// installer: the kernel kills it when the thread that launched it ends, whatever ended it (a
// crash, kill -9). The process is reaped only by reap(), so terminate() before reap() can never
// signal a reused process id.
class ChildProcess {
public:
    // Starts `path` with `arguments` (argv[0] is the path); no file it writes can grow beyond
    // `fileSizeLimit` bytes: a write past it fails (EFBIG) instead of filling the disk. Throws
    // PlatformError "无法启动 <tool>：<cause>" when the tool cannot be started. The calling thread
    // must outlive the tool, as the worker thread that waits for it does.
    static std::shared_ptr<ChildProcess> launch(
        const QString& path, const QStringList& arguments, std::optional<qint64> fileSizeLimit = std::nullopt);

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

    // Sends SIGKILL, which even a stopped process or one that ignores SIGTERM cannot outlast.
    // Safe until reap() has run. Any thread.
    void kill();

    // The process id, valid until reap(). Any thread.
    pid_t processId() const { return pid; }

private:
    explicit ChildProcess(pid_t pid)
        : pid(pid)
    {
    }

    const pid_t pid;
    bool reaped = false;
};
