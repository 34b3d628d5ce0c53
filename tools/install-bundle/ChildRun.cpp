/*
 * Wraps ChildProcess for the run, turning a std::system_error from its calls into a ToolError with
 * the same text; exceptions of other types pass through unchanged.
 */
#include "tools/install-bundle/ChildRun.h"

#include "tools/common/ToolError.h"
#include "tools/install-bundle/StopRequest.h"

#include <system_error>

ChildProcess startProgram(const std::vector<std::string>& arguments, int workingFolder)
{
    try {
        return ChildProcess::start(arguments, { .workingFolder = workingFolder });
    } catch (const std::system_error& error) {
        throw ToolError(error.what());
    }
}

ChildProcess holdChild(pid_t id)
{
    try {
        return ChildProcess::adopt(id);
    } catch (const std::system_error& error) {
        throw ToolError(error.what());
    }
}

int waitFor(ChildProcess& child)
{
    try {
        const Termination end = child.wait(throwIfStopRequested);
        // A child ended by signal 9 gives 137, one that exits with 3 gives 3.
        return end.bySignal ? 128 + end.number : end.number;
    } catch (const std::system_error& error) {
        throw ToolError(error.what());
    }
}
