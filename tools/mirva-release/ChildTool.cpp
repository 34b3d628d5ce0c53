/*
 * Runs helper programs as child processes and turns their ends into a status or an exception. A
 * call starts the child, then waits for it while watching for an interruption of the publish, and
 * finally sorts the result into interrupted, killed by a signal or exited. System errors on the
 * way become ToolErrors that name the program or command.
 */
#include "tools/mirva-release/ChildTool.h"

#include "InstalledLayout.h"

#include "tools/common/ChildProcess.h"
#include "tools/common/ToolError.h"
#include "tools/mirva-release/Interruption.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Short label for messages, the file name and first argument only: "/usr/bin/zip" with "-r" and
// "x" gives "zip -r".
std::string commandName(const std::string& program, const std::vector<std::string>& arguments)
{
    return std::filesystem::path(program).filename().string() + (arguments.empty() ? "" : " " + arguments.front());
}

// Standard input and output on /dev/null; standard error shared, so that the publisher reads
// the tool's own reason.
const ChildSetup toolSetup { .input = StandardStream::nullDevice, .output = StandardStream::nullDevice };

// Waits for the child to end; a publish that is ended meanwhile ends the child first.
int waitForExit(ChildProcess& child, const std::string& command)
{
    Termination end;
    try {
        // The callback only asks the child to end; wait() goes on until it has, so the child is
        // not left running behind the exception thrown below.
        end = child.wait([&child] {
            if (interrupted())
                child.signal(SIGTERM);
        });
    } catch (const std::system_error& error) {
        throw ToolError(command + ": cannot wait for it: " + std::strerror(error.code().value()));
    }
    // Must come before the signal test: a child ended by the SIGTERM above would otherwise be
    // reported as a failed tool instead of an interrupted publish.
    throwIfInterrupted();
    if (end.bySignal)
        throw ToolError(command + ": ended by signal " + std::to_string(end.number));
    return end.number;
}

ChildProcess startChild(const std::string& program, const std::vector<std::string>& arguments)
{
    // The program path is the first word, followed by its arguments.
    std::vector<std::string> words { program };
    words.insert(words.end(), arguments.begin(), arguments.end());
    try {
        return ChildProcess::start(words, toolSetup);
    } catch (const std::system_error& error) {
        throw ToolError(program + ": cannot start it: " + std::strerror(error.code().value()));
    }
}

} // namespace

int childToolStatus(const std::string& program, const std::vector<std::string>& arguments)
{
    ChildProcess child = startChild(program, arguments);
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
    // The path is normalised as text alone, so ".." parts vanish without a look at the disk.
    return (executable.parent_path() / installedLayout::toolsFromPrograms).lexically_normal().string();
}
