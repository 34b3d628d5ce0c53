#pragma once

#include "tools/common/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

// How the installer is run by tests/ui/installer-process-helper: its entry point with a scripted
// user who clicks "立即安装" as soon as the window is up. The tools that are not named are the
// build's; the cache folder is the one under $XDG_CACHE_HOME as the test set it.
struct InstallerRun {
    // What the scripted user does once the attempt runs.
    enum class User {
        closesAfterAttempt, // closes the window once the attempt has ended
        onlyClicks, // nothing more: only a signal or a kill ends the installer
        quitsWhenFileExists, // closes the window and answers "退出" once `quitMarker` exists
    };

    QString baseURL;
    QString curl = QStringLiteral("/usr/bin/curl");
    QString ditto = {};
    QString osascript = {};
    QString destination = {}; // empty: the window's default
    User user = User::closesAfterAttempt;
    QString quitMarker = {};
    QString alertLog = {}; // when set, the message text of every alert shown, one line each
    bool asNobody = false; // run as the user nobody, group nogroup
};

// The installer run as a process of its own. Main thread of a test.
class InstallerProcess {
public:
    explicit InstallerProcess(const InstallerRun& run);
    InstallerProcess(const QString& baseURL, const QString& curlPath);
    // Destroying it kills the process if it still runs.

    InstallerProcess(const InstallerProcess&) = delete;
    InstallerProcess& operator=(const InstallerProcess&) = delete;

    pid_t processId() const;

    // Sends `signal` to the process.
    void signal(int signal);

    // Waits up to `timeoutMs` for the process to end; returns its termination status (exit code
    // or signal number), or -1 when it still runs.
    int waitForEnd(int timeoutMs);

private:
    ChildProcess process;
    int status = -1;
};

// Whether the process `pid` is gone or only waits to be reaped.
bool processHasEnded(pid_t pid);

// Waits up to `timeoutMs` for the process `pid` to end; returns whether it did.
bool waitForProcessEnd(pid_t pid, int timeoutMs);

// Waits up to `timeoutMs` for the process `pid` to be stopped by a signal; returns whether it is.
bool waitForProcessStop(pid_t pid, int timeoutMs);

// The lines of `path`, none when it does not exist.
QStringList fileLines(const QString& path);

// The entries of `folder` that look like single-instance files (names ending in ".lock" or
// ".socket"), sorted.
QStringList guardFiles(const QString& folder);

// The runtime folder that installers started by this test program use.
QString testRuntimeFolder();
