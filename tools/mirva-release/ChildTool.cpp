#include "tools/mirva-release/ChildTool.h"

#include "InstalledLayout.h"

#include "tools/common/ToolError.h"
#include "tools/mirva-release/Interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace {

std::string commandName(const std::string& program, const std::vector<std::string>& arguments)
{
    return std::filesystem::path(program).filename().string() + (arguments.empty() ? "" : " " + arguments.front());
}

class SpawnActions {
public:
    SpawnActions()
    {
        if (posix_spawn_file_actions_init(&actions) != 0)
            throw std::bad_alloc();
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    posix_spawn_file_actions_t* get() { return &actions; }

private:
    posix_spawn_file_actions_t actions {};
};

// Waits for the child to end; a publish that is ended meanwhile ends the child first.
int waitForExit(pid_t child, const std::string& command)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw ToolError(command + ": cannot wait for it: " + std::strerror(errno));
        if (interrupted())
            kill(child, SIGTERM);
    }
    throwIfInterrupted();
    if (WIFSIGNALED(status))
        throw ToolError(command + ": ended by signal " + std::to_string(WTERMSIG(status)));
    return WEXITSTATUS(status);
}

} // namespace

int childToolStatus(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // Every descriptor of ours is close-on-exec; only the three standard ones reach the tool.
    SpawnActions actions;
    if (posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0
        || posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0)
        throw std::bad_alloc();
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (error != 0)
        throw ToolError(program + ": cannot start it: " + std::strerror(error));
    return waitForExit(child, commandName(program, arguments));
}

void runChildTool(const std::string& program, const std::vector<std::string>& arguments)
{
    const int status = childToolStatus(program, arguments);
    if (status != 0)
        throw ToolError(commandName(program, arguments) + " failed with exit status " + std::to_string(status));
}

std::string toolsFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw ToolError("cannot find this program's own folder: " + error.message());
    return (executable.parent_path() / installedLayout::toolsFromPrograms).lexically_normal().string();
}
