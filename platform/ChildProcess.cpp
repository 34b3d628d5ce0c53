#include "platform/ChildProcess.h"

#include "platform/PlatformError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// RAII holders for the posix_spawn configuration objects.
struct FileActions {
    posix_spawn_file_actions_t value;
    FileActions() { posix_spawn_file_actions_init(&value); }
    ~FileActions() { posix_spawn_file_actions_destroy(&value); }
};

struct SpawnAttributes {
    posix_spawnattr_t value;
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};

void check(int error)
{
    if (error != 0)
        throw PlatformError::fromErrno(error);
}

// stdout and stderr to the null device; every descriptor above stderr closed.
void configureDescriptors(posix_spawn_file_actions_t& actions)
{
    check(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
    check(posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0));
    check(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1));
}

// The tool starts with default signal handling and nothing blocked, whatever the installer set.
void configureSignals(posix_spawnattr_t& attributes)
{
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    check(posix_spawnattr_setsigmask(&attributes, &none));
    check(posix_spawnattr_setsigdefault(&attributes, &all));
    check(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::launch(const QString& path, const QStringList& arguments)
{
    std::vector<std::string> words { path.toStdString() };
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    FileActions actions;
    SpawnAttributes attributes;
    configureDescriptors(actions.value);
    configureSignals(attributes.value);

    pid_t pid = 0;
    check(posix_spawn(&pid, argv[0], &actions.value, &attributes.value, argv.data(), environ));
    return std::shared_ptr<ChildProcess>(new ChildProcess(pid));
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
        kill(pid, SIGTERM);
}
