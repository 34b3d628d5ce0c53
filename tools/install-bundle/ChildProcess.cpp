/*
 * Starts a program by fork and exec and keeps its process id until the child is reaped. An id of
 * -1 marks an object with nothing left to end, so that the destructor does not signal an id the
 * system may have given to another process.
 */
#include "tools/install-bundle/ChildProcess.h"

#include "tools/install-bundle/StopRequest.h"
#include "tools/install-bundle/SystemCalls.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

ChildProcess::ChildProcess(pid_t id)
    : id(id)
{
}

ChildProcess::~ChildProcess() { end(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : id(std::exchange(other.id, -1))
{
}

int ChildProcess::wait()
{
    int status = 0;
    while (waitpid(id, &status, 0) < 0) {
        if (errno != EINTR)
            throwSystemError("cannot wait for a child process");
        // When this throws, `id` is still set, so the destructor ends the child; otherwise the
        // interrupted wait resumes.
        throwIfStopRequested();
    }
    id = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ChildProcess::end()
{
    if (id <= 0)
        return;
    kill(id, SIGKILL);
    while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) { }
    id = -1;
}

ChildProcess startProgram(const std::string& program, const std::vector<std::string>& arguments, int workingFolder)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t id = fork();
    if (id < 0)
        throwSystemError("cannot start " + program);
    if (id == 0) {
        if (fchdir(workingFolder) == 0)
            execv(program.c_str(), argv.data());
        // Reached only when fchdir or execv failed; _exit skips the exit handlers and stdio
        // buffers copied from the parent.
        _exit(127);
    }
    return ChildProcess(id);
}
