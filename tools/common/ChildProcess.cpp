#include "tools/common/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#ifndef CLOSE_RANGE_CLOEXEC
#include <linux/close_range.h>
#endif

// glibc 2.36 declares the pidfd calls without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

namespace {

[[noreturn]] void throwError(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// errno, read before the text is made: making it may allocate, which may set errno.
[[noreturn]] void throwErrno(const char* what)
{
    const int error = errno;
    throwError(error, what);
}

// The descriptor, moved above the standard three if it is one of their numbers, so that
// connecting the child's standard descriptors never overwrites it.
FileDescriptor aboveStandard(FileDescriptor descriptor, const char* what)
{
    if (!descriptor.isOpen())
        throwErrno(what);
    if (descriptor.get() > STDERR_FILENO)
        return descriptor;
    FileDescriptor moved(fcntl(descriptor.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!moved.isOpen())
        throwErrno(what);
    return moved;
}

// Everything the child needs, made before fork: between fork and exec only async-signal-safe
// calls are allowed, so nothing may allocate there.
struct Launch {
    const ChildSetup& setup;
    std::vector<char*> argv;
    FileDescriptor nullDevice;
    rlimit fileSizeLimit;
    pid_t parent;
};

Launch prepare(const std::vector<std::string>& arguments, const ChildSetup& setup)
{
    Launch launch { setup, {}, {}, {}, getpid() };
    for (const std::string& argument : arguments)
        launch.argv.push_back(const_cast<char*>(argument.c_str()));
    launch.argv.push_back(nullptr);
    const auto toNull = [](StandardStream stream) { return stream == StandardStream::nullDevice; };
    if (toNull(setup.input) || toNull(setup.output) || toNull(setup.error))
        launch.nullDevice
            = aboveStandard(FileDescriptor(open("/dev/null", O_RDWR | O_CLOEXEC)), "cannot open /dev/null");
    if (setup.fileSizeLimit)
        launch.fileSizeLimit = rlimit { rlim_t(*setup.fileSizeLimit), rlim_t(*setup.fileSizeLimit) };
    return launch;
}

// Child side, after fork: reports errno through `report` (close-on-exec, so a successful exec
// closes it with nothing written) and ends.
[[noreturn]] void failLaunch(int report)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(127);
}

// A starting thread that ended before prctl() has already left the child re-parented, which
// getppid() shows.
bool bindToStartingThread(pid_t parent)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    if (getppid() == parent)
        return true;
    errno = ESRCH;
    return false;
}

bool connect(StandardStream stream, int nullDevice, int target)
{
    return stream == StandardStream::shared || dup2(nullDevice, target) == target;
}

// The standard three as set up; every other descriptor closes on exec, the report pipe with them.
bool connectDescriptors(const Launch& launch)
{
    const int null = launch.nullDevice.get();
    return connect(launch.setup.input, null, STDIN_FILENO) && connect(launch.setup.output, null, STDOUT_FILENO)
        && connect(launch.setup.error, null, STDERR_FILENO)
        && close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0;
}

// Default actions and an empty mask. With a size limit, SIGXFSZ is ignored so that a write past
// it fails with EFBIG and the program ends with its own error instead of a core dump.
bool resetSignals(const Launch& launch)
{
    struct sigaction defaults { };
    defaults.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number)
        sigaction(number, &defaults, nullptr); // SIGKILL, SIGSTOP and the C library's own refuse
    if (launch.setup.fileSizeLimit
        && (setrlimit(RLIMIT_FSIZE, &launch.fileSizeLimit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR))
        return false;
    sigset_t none;
    sigemptyset(&none);
    return sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

[[noreturn]] void becomeProgram(const Launch& launch, int report)
{
    const ChildSetup& setup = launch.setup;
    if ((setup.endsWithStartingThread && !bindToStartingThread(launch.parent))
        || (setup.workingFolder && fchdir(*setup.workingFolder) != 0) || (setup.ownSession && setsid() < 0)
        || !connectDescriptors(launch) || !resetSignals(launch))
        failLaunch(report);
    execve(launch.argv[0], launch.argv.data(), environ);
    failLaunch(report);
}

// Forks with every signal blocked, so that no handler of this process runs in the child before
// its dispositions are reset.
pid_t forkProgram(const Launch& launch, int report)
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t id = fork();
    if (id == 0)
        becomeProgram(launch, report);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return id;
}

// The errno the child reported, or 0 once exec has closed the pipe without a word.
int reportedError(int report)
{
    int error = 0;
    ssize_t length;
    do
        length = read(report, &error, sizeof error);
    while (length < 0 && errno == EINTR);
    return length == sizeof error ? error : 0;
}

// A process descriptor for the unreaped child `id`; without one, the child is killed and reaped.
FileDescriptor processDescriptor(pid_t id)
{
    FileDescriptor descriptor(pidfd_open(id, 0));
    if (!descriptor.isOpen()) {
        const int error = errno;
        kill(id, SIGKILL);
        while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) { }
        throwError(error, "cannot hold a child process");
    }
    return descriptor;
}

} // namespace

ChildProcess ChildProcess::start(const std::vector<std::string>& arguments, const ChildSetup& setup)
{
    if (arguments.empty())
        throwError(EINVAL, "cannot start a program without a path");
    const Launch launch = prepare(arguments, setup);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throwErrno("cannot make a pipe");
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);
    reading = aboveStandard(std::move(reading), "cannot make a pipe");
    writing = aboveStandard(std::move(writing), "cannot make a pipe");
    const pid_t id = forkProgram(launch, writing.get());
    if (id < 0) {
        const int error = errno;
        throwError(error, "cannot start " + arguments.front());
    }
    writing = FileDescriptor();
    ChildProcess child(id, processDescriptor(id));
    if (const int error = reportedError(reading.get())) {
        child.wait();
        throwError(error, "cannot start " + arguments.front());
    }
    return child;
}

ChildProcess ChildProcess::adopt(pid_t id) { return ChildProcess(id, processDescriptor(id)); }

ChildProcess::ChildProcess(pid_t id, FileDescriptor descriptor)
    : processId(id)
    , descriptor(std::move(descriptor))
{
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : processId(other.processId)
    , descriptor(std::move(other.descriptor))
    , owned(std::exchange(other.owned, false))
{
}

ChildProcess::~ChildProcess() { end(); }

Termination ChildProcess::wait(const std::function<void()>& interruption)
{
    siginfo_t info {};
    while (waitid(P_PIDFD, id_t(descriptor.get()), &info, WEXITED) != 0) {
        if (errno != EINTR)
            throwErrno("cannot wait for a child process");
        if (interruption)
            interruption();
    }
    owned = false;
    return { info.si_code != CLD_EXITED, info.si_status };
}

void ChildProcess::signal(int signalNumber) const { pidfd_send_signal(descriptor.get(), signalNumber, nullptr, 0); }

void ChildProcess::end()
{
    if (!owned)
        return;
    signal(SIGKILL);
    siginfo_t info {};
    while (waitid(P_PIDFD, id_t(descriptor.get()), &info, WEXITED) != 0 && errno == EINTR) { }
    owned = false;
}

void ChildProcess::letGo() { owned = false; }
