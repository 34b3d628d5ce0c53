/*
 * Starts the installer helper as a child process, directly or through setpriv as nobody, and
 * observes processes by polling /proc. The waiting functions share one polling loop and one reader
 * of the state letter; InstallerProcess adds the exit status, which it collects once and keeps.
 * The remaining functions read back files that a run leaves behind.
 */
#include "tests/support/InstallerProcess.h"

#include "platform/ToolLaunch.h"
#include "tests/support/FakeAuthorization.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>

namespace {

QStringList helperArguments(const InstallerRun& run)
{
    // Indexed by the enum's value, so the order must match InstallerRun::User.
    static const char* const users[] = { "closes-after-attempt", "only-clicks", "quits-when-file-exists" };
    // Arguments are positional: unset fields are passed as empty strings so that later ones keep
    // their place.
    return { QString::fromLatin1(users[int(run.user)]), run.baseURL, run.curl, run.ditto, run.osascript,
        run.destination, run.quitMarker, run.alertLog };
}

ChildProcess launchHelper(const InstallerRun& run)
{
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/installer-process-helper");
    if (!run.asNobody)
        return launchTool(helper, helperArguments(run));
    QStringList command = FakeAuthorization::asUnprivilegedUser(helper, helperArguments(run));
    const QString program = command.takeFirst();
    return launchTool(program, command);
}

// The state letter of /proc/PID/stat, "" when the process is gone.
QByteArray processState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray fields = stat.readAll();
    // The process name stands in parentheses and may itself contain spaces or ")", so the search
    // starts from the last one. In "42 (a) b) S 1" the letter two characters after it is S.
    return fields.mid(fields.lastIndexOf(')') + 2, 1);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

InstallerProcess::InstallerProcess(const InstallerRun& run)
    : process(launchHelper(run))
{
}

InstallerProcess::InstallerProcess(const QString& baseURL, const QString& curlPath)
    : InstallerProcess(InstallerRun { .baseURL = baseURL, .curl = curlPath })
{
}

pid_t InstallerProcess::processId() const { return process.id(); }

void InstallerProcess::signal(int signal) { process.signal(signal); }

int InstallerProcess::waitForEnd(int timeoutMs)
{
    // Waits for the end first, so that a timeout leaves the status at -1 and a later call can try
    // again. Once a status is stored, further calls return it without waiting.
    if (status < 0 && waitForProcessEnd(process.id(), timeoutMs))
        status = process.wait().number;
    return status;
}

bool processHasEnded(pid_t pid)
{
    const QByteArray state = processState(pid);
    // Z is a zombie: it has ended, but its parent has not yet collected its status.
    return state.isEmpty() || state == "Z";
}

bool waitForProcessEnd(pid_t pid, int timeoutMs)
{
    return waitFor([pid] { return processHasEnded(pid); }, timeoutMs);
}

bool waitForProcessStop(pid_t pid, int timeoutMs)
{
    // T is a stop by a signal. A process that ends instead never shows it, so the wait then lasts
    // the full timeout.
    return waitFor([pid] { return processState(pid) == "T"; }, timeoutMs);
}

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList guardFiles(const QString& folder)
{
    // QDir::System is needed because Qt lists sockets only with that filter; QDir::Hidden adds
    // names that start with a dot.
    return QDir(folder).entryList({ QStringLiteral("*.lock"), QStringLiteral("*.socket") },
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString testRuntimeFolder() { return QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")); }
