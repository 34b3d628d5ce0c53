#include "platform/ChildProcess.h"

#include "platform/PlatformError.h"
#include "platform/PlatformTexts.h"

#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// Everything the child needs, made before fork: between fork and exec only async-signal-safe
// calls are allowed, so nothing may allocate there.
struct Launch {
    std::vector<std::string> words;
    std::vector<char*> argv;
    pid_t parent;
    std::optional<rlimit> fileSizeLimit;
};

// Child side, after fork: reports a failure through `report` (close-on-exec, so a successful
// exec closes it with nothing written) and ends.
[[noreturn]] void failLaunch(int report)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(127);
}

// The tool dies with the launching thread; a parent that died before this call has already
// left the tool re-parented, which getppid() shows.
void bindLifetimeToParent(const Launch& launch, int report)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failLaunch(report);
    if (getppid() != launch.parent) {
        errno = ESRCH;
        failLaunch(report);
    }
}

// stdout and stderr to the null device; every other descriptor closed, the report pipe apart.
void connectDescriptors(int& report)
{
    if (report <= STDERR_FILENO && (report = fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) < 0)
        _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0)
        failLaunch(report);
    const auto first = unsigned(STDERR_FILENO + 1);
    if (unsigned(report) > first)
        close_range(first, unsigned(report) - 1, 0);
    close_range(unsigned(report) + 1, ~0U, 0);
}

// Default actions and an empty mask. With a size limit, SIGXFSZ is ignored so that a write past
// it fails with EFBIG and the tool ends with its own error instead of a core dump.
void resetSignals(const Launch& launch, int report)
{
    struct sigaction defaults { };
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &defaults, nullptr); // SIGKILL, SIGSTOP and the C library's own refuse
    if (launch.fileSizeLimit) {
        if (setrlimit(RLIMIT_FSIZE, &*launch.fileSizeLimit) != 0)
            failLaunch(report);
        signal(SIGXFSZ, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void startTool(const Launch& launch, int report)
{
    bindLifetimeToParent(launch, report);
    connectDescriptors(report);
    resetSignals(launch, report);
    execve(launch.argv[0], launch.argv.data(), environ);
    failLaunch(report);
}

Launch prepare(const QString& path, const QStringList& arguments, std::optional<qint64> fileSizeLimit)
{
    Launch launch { { path.toStdString() }, {}, getpid(), std::nullopt };
    for (const QString& argument : arguments)
        launch.words.push_back(argument.toStdString());
    for (std::string& word : launch.words)
        launch.argv.push_back(word.data());
    launch.argv.push_back(nullptr);
    if (fileSizeLimit)
        launch.fileSizeLimit = rlimit { rlim_t(*fileSizeLimit), rlim_t(*fileSizeLimit) };
    return launch;
}

// Forks with every signal blocked, so that no handler of the installer runs in the child before
// its dispositions are reset.
pid_t forkTool(const Launch& launch, int report[2])
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        startTool(launch, report[1]);
    }
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return pid;
}

// The errno the child reported, or 0 once exec has closed the pipe without a word.
int launchError(int report)
{
    int error = 0;
    ssize_t length;
    do
        length = read(report, &error, sizeof error);
    while (length < 0 && errno == EINTR);
    return length == sizeof error ? error : 0;
}

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::launch(
    const QString& path, const QStringList& arguments, std::optional<qint64> fileSizeLimit)
{
    const QString action = PlatformTexts::cannotStart(QFileInfo(path).fileName());
    const Launch prepared = prepare(path, arguments, fileSizeLimit);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw PlatformError::fromErrno(errno, action);
    const pid_t pid = forkTool(prepared, report);
    const int forkError = errno;
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        throw PlatformError::fromErrno(forkError, action);
    }
    const int error = launchError(report[0]);
    close(report[0]);
    auto process = std::shared_ptr<ChildProcess>(new ChildProcess(pid));
    if (error != 0) {
        process->waitUntilExit();
        process->reap();
        throw PlatformError::fromErrno(error, action);
    }
    return process;
}

ChildProcess::~ChildProcess()
{
    if (!reaped) {
        waitUntilExit();
        reap();
    }
}

void ChildProcess::waitUntilExit()
{
    siginfo_t info {};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) { }
}

int ChildProcess::reap()
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    reaped = true;
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return WEXITSTATUS(status);
}

void ChildProcess::terminate()
{
    if (!reaped)
        ::kill(pid, SIGTERM);
}

void ChildProcess::kill()
{
    if (!reaped)
        ::kill(pid, SIGKILL);
}
