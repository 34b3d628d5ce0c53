#include "tools/common/ChildProcess.h"
#include "tools/common/FileDescriptor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// What every child starts with, whatever its setup, checked by the child itself in /bin/sh: the
// descriptor `inherited` (open here without close-on-exec) closed, no signal blocked or ignored.
// The shell reads its own status with builtins only: while it waits for a command it starts, it
// blocks signals itself. Each failed check ends the shell with its own status.
std::string cleanStart(int inherited)
{
    return "[ ! -e /proc/$$/fd/" + std::to_string(inherited) + " ] || exit 10; "
        + "while read -r key value; do case $key in SigBlk:|SigIgn:) [ $value = 0000000000000000 ] || exit 11;; "
          "esac; done < /proc/$$/status; ";
}

// Blocks and ignores signals on this thread as a caller might, and opens a descriptor that a
// careless child would inherit; undoes all of it when it goes.
class CallerState {
public:
    CallerState()
        : descriptor(open("/dev/null", O_RDONLY))
        , previousHandler(std::signal(SIGUSR1, SIG_IGN))
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR2);
        pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    }
    ~CallerState()
    {
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        std::signal(SIGUSR1, previousHandler);
    }
    CallerState(const CallerState&) = delete;
    CallerState& operator=(const CallerState&) = delete;

    int inherited() const { return descriptor.get(); }

private:
    FileDescriptor descriptor;
    void (*previousHandler)(int);
    sigset_t previousMask;
};

struct SetupCase {
    const char* name;
    ChildSetup setup;
    // A check of the setup's own effect, in /bin/sh, with %FOLDER% for the working folder.
    std::string check;
};

void PrintTo(const SetupCase& setupCase, std::ostream* stream) { *stream << setupCase.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ChildSetups : public testing::TestWithParam<SetupCase> { };

TEST_P(ChildSetups, StartCleanWithTheirSetup)
{
    CallerState caller;
    ASSERT_GE(caller.inherited(), 3);
    QTemporaryDir folder;
    const std::string path = QFile::encodeName(folder.path()).toStdString();
    FileDescriptor workingFolder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ChildSetup setup = GetParam().setup;
    if (setup.workingFolder)
        setup.workingFolder = workingFolder.get();
    const std::string script = cleanStart(caller.inherited()) + replaced(GetParam().check, "%FOLDER%", path);

    const Termination end = ChildProcess::start({ "/bin/sh", "-c", script }, setup).wait();
    EXPECT_FALSE(end.bySignal);
    EXPECT_EQ(end.number, 0);
}

const std::string parentOutput = "/proc/" + std::to_string(getpid()) + "/fd/1";

INSTANTIATE_TEST_SUITE_P(Setups, ChildSetups,
    testing::Values(
        SetupCase { "SharedStreams", {}, "[ \"$(readlink /proc/$$/fd/1)\" = \"$(readlink " + parentOutput + ")\" ]" },
        SetupCase { "NullDevice", { .input = StandardStream::nullDevice, .output = StandardStream::nullDevice },
            "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ] && [ \"$(readlink /proc/$$/fd/1)\" = /dev/null ]" },
        // The test puts its folder in place of the -1.
        SetupCase { "WorkingFolder", { .workingFolder = -1 }, "[ \"$(pwd -P)\" = \"$(cd '%FOLDER%' && pwd -P)\" ]" },
        // Field 6 of /proc/PID/stat is the session; a session leader's is its own id.
        SetupCase { "OwnSession", { .ownSession = true }, "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ]" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
