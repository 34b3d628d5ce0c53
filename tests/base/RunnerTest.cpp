/*
 * Runs real programs, mostly /bin/sh with a short script, and checks what the installer learns of
 * them and what they inherit from it. `outcome` turns a run into one text, empty on success, that
 * a test can compare. The tests that cancel a running tool start it on a worker thread, wait for a
 * marker file that its script creates, and request the cancellation from the test's own thread.
 */
#include "base/Runner.h"
#include "base/Cancelled.h"
#include "base/ToolFailed.h"
#include "platform/PlatformError.h"
#include "platform/ToolLaunch.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

const QString shell = QStringLiteral("/bin/sh");

// The message `run` fails with, or an empty text when it succeeds. A tool that ran fails the
// call as Cancelled or ToolFailed; any other error escapes and fails the test.
QString outcome(
    Runner& runner, const QString& path, const QStringList& arguments, std::optional<qint64> fileSizeLimit = {})
{
    try {
        runner.run(path, arguments, fileSizeLimit);
        return {};
    } catch (const Cancelled& cancelled) {
        return cancelled.message;
    } catch (const ToolFailed& failure) {
        return failure.message;
    }
}

void waitForFile(const QString& path)
{
    // Returns only once the file exists, so wait only for a file that an already started tool is
    // sure to create.
    while (!QFile::exists(path))
        QThread::msleep(5);
}

struct StatusCase {
    const char* script;
    QString expected;
};

class RunnerStatus : public testing::TestWithParam<StatusCase> { };

TEST_P(RunnerStatus, ComposesTheExitStatusMessage)
{
    Runner runner;
    EXPECT_EQ(
        outcome(runner, shell, { QStringLiteral("-c"), QString::fromUtf8(GetParam().script) }), GetParam().expected);
}

// `$$` is the shell's own process number, so the signal ends the very process that Runner waits
// for, not a child of it.
INSTANTIATE_TEST_SUITE_P(Statuses, RunnerStatus,
    testing::Values(StatusCase { "exit 0", QString() },
        StatusCase { "exit 22", QStringLiteral("操作失败或被取消（sh，退出码 22）") },
        StatusCase { "exit 1", QStringLiteral("操作失败或被取消（sh，退出码 1）") },
        // A signal ends the tool: the status is the signal number.
        StatusCase { "kill -KILL $$", QStringLiteral("操作失败或被取消（sh，退出码 9）") },
        StatusCase { "kill -TERM $$", QStringLiteral("操作失败或被取消（sh，退出码 15）") }));

// A failed tool comes as ToolFailed, which names the tool by the last component of its path.
TEST(Runner, FailedToolIsReportedWithItsNameAndStatus)
{
    QTemporaryDir folder;
    const QString codesign = folder.filePath(QStringLiteral("codesign"));
    // A link to the shell gives a tool that can run any script and yet carries another name.
    ASSERT_TRUE(QFile::link(shell, codesign));
    Runner runner;
    try {
        runner.run(codesign, { QStringLiteral("-c"), QStringLiteral("exit 1") });
        FAIL() << "the tool failed";
    } catch (const ToolFailed& failure) {
        EXPECT_EQ(failure.tool, QStringLiteral("codesign"));
        EXPECT_EQ(failure.status, 1);
        EXPECT_EQ(failure.message, QStringLiteral("操作失败或被取消（codesign，退出码 1）"));
    }
}

TEST(Runner, MissingExecutableFailsWithTheLaunchErrorAndLeavesNoChild)
{
    Runner runner;
    try {
        runner.run(QStringLiteral("/nonexistent/tool"), {});
        FAIL() << "a missing tool must not run";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), "无法启动 tool：文件不存在");
    }
    // No child is left registered: a later tool runs normally.
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), QStringLiteral("exit 0") }), QString());
}

// The launch error names the tool and says why in words.
struct LaunchCase {
    const char* name;
    void (*make)(const QString& path);
    const char* expected;
};

void PrintTo(const LaunchCase& launch, std::ostream* stream) { *stream << launch.name; }

class RunnerLaunch : public testing::TestWithParam<LaunchCase> { };

TEST_P(RunnerLaunch, FailsWithTheToolNamedAndTheCause)
{
    QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("curl"));
    // Puts the case's obstacle at the tool's path; the "Missing" case leaves the path empty.
    GetParam().make(tool);
    Runner runner;
    try {
        runner.run(tool, {});
        FAIL() << "the tool must not start";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, RunnerLaunch,
    testing::Values(LaunchCase { "Missing", [](const QString&) {}, "无法启动 curl：文件不存在" },
        LaunchCase { "NotExecutable",
            [](const QString& path) {
                // A file created this way has no execute permission, so the launch is denied
                // before its content matters.
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write("#!/bin/sh\n");
            },
            "无法启动 curl：没有访问权限" },
        LaunchCase { "NoProgram",
            [](const QString& path) {
                // The QFile closes when the lambda returns, before the launch: Linux refuses to
                // execute a file that is still open for writing, which would give another error.
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                // These bytes begin neither an ELF program nor a "#!" script, so the kernel knows
                // no way to run the file.
                file.write(QByteArray(64, '\x7f'));
                // With the execute permission set, the launch gets past the access check and fails
                // on the content.
                file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
            },
            "无法启动 curl：不是可执行的程序" },
        LaunchCase { "Folder", [](const QString& path) { QDir().mkpath(path); }, "无法启动 curl：没有访问权限" }),
    [](const auto& info) { return std::string(info.param.name); });

// A write past the limit fails instead of filling the disk; the file stops exactly at it.
TEST(Runner, FileSizeLimitStopsTheToolAtTheBound)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("out"));
    Runner runner;
    const QString script = QStringLiteral("head -c 5000000 /dev/zero > '%1'").arg(output);
    // Status 1 is head's own exit after a failed write. Passing a file size limit raises SIGXFSZ,
    // which by default would kill head and give another number.
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), script }, 1000),
        QStringLiteral("操作失败或被取消（sh，退出码 1）"));
    // The write that crosses the limit is cut short at it, so 1000 of the 5000000 bytes arrive.
    EXPECT_EQ(QFileInfo(output).size(), 1000);
    // Without a limit the same tool writes everything.
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), script }), QString());
    EXPECT_EQ(QFileInfo(output).size(), 5000000);
}

// Whatever the installer ignores or blocks, the tool starts with default handling.
TEST(Runner, ToolStartsWithDefaultSignalHandling)
{
    // An ignored signal stays ignored across exec, and so does a blocked one stay blocked. If the
    // tool inherited either, its `kill` would have no effect, the script would reach `exit 0` and
    // the outcome would be empty.
    const auto previous = signal(SIGUSR1, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    Runner runner;
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), QStringLiteral("kill -USR1 $$; exit 0") }),
        QStringLiteral("操作失败或被取消（sh，退出码 %1）").arg(SIGUSR1));
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), QStringLiteral("kill -USR2 $$; exit 0") }),
        QStringLiteral("操作失败或被取消（sh，退出码 %1）").arg(SIGUSR2));
    // The mask and the handler belong to the test process, so they are put back for the tests that
    // follow.
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    signal(SIGUSR1, previous);
}

// The kernel ends the tool when the thread that started it ends, as it does when the installer
// ends in any way: no tool outlives its installer.
TEST(Runner, ToolEndsWhenTheThreadThatStartedItEnds)
{
    std::optional<ChildProcess> tool;
    std::thread([&] {
        // `exec` replaces the shell with sleep, so the process waited for is the sleeping one
        // itself. The join ends the starting thread before the wait begins.
        tool.emplace(launchTool(shell, { QStringLiteral("-c"), QStringLiteral("exec sleep 120") }));
    }).join();
    const auto begun = std::chrono::steady_clock::now();
    const Termination end = tool->wait();
    EXPECT_TRUE(end.bySignal);
    EXPECT_EQ(end.number, SIGKILL);
    // Far below the 120 seconds of sleep, so the tool cannot have ended by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
}

TEST(Runner, ToolWithMegabytesOfOutputRunsToCompletion)
{
    Runner runner;
    // Writes 20 MB to each output stream. A pipe that nobody empties holds far less, and the tool
    // would block on it for good.
    const QString script = QStringLiteral("head -c 20000000 /dev/zero; head -c 20000000 /dev/zero >&2; exit 0");
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), script }), QString());
}

TEST(Runner, ToolInheritsNoDescriptorBeyondTheStandardThree)
{
    const int descriptor = open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    // Numbers 0 to 2 are the standard streams, which a tool does have; the check means something
    // only for a higher one.
    ASSERT_GE(descriptor, 3);
    Runner runner;
    // The shell looks itself up in /proc: for descriptor 7 it tests that /proc/$$/fd/7 is absent,
    // and exits with 0 only then.
    const QString script = QStringLiteral("[ ! -e /proc/$$/fd/%1 ]").arg(descriptor);
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), script }), QString());
    close(descriptor);
}

TEST(Runner, ArgumentsReachTheToolUnquoted)
{
    QTemporaryDir folder;
    // A legal file name that a shell would take apart: it has spaces, a separator, a command
    // substitution and quotes. Expanded anywhere on the way, it would create a file `x` in the
    // current folder.
    const QString target = folder.filePath(QStringLiteral("a b; $(touch x) 'c'"));
    Runner runner;
    EXPECT_EQ(outcome(runner, QStringLiteral("/usr/bin/touch"), { target }), QString());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("x"))));
}

TEST(RunnerCancellation, RequestBeforeLaunchStartsNothing)
{
    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("started"));
    Runner runner;
    runner.requestCancellation();
    EXPECT_THROW(runner.run(QStringLiteral("/usr/bin/touch"), { marker }), Cancelled);
    EXPECT_FALSE(QFile::exists(marker));
    // The request is not used up by the run that it stopped: later checks on the same Runner still
    // throw.
    EXPECT_THROW(runner.checkCancelled(), Cancelled);
}

TEST(RunnerCancellation, RequestWhileAToolRunsEndsItAtOnce)
{
    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("started"));
    Runner runner;
    QString result;
    const auto begun = std::chrono::steady_clock::now();
    std::thread worker([&] {
        // With `exec`, sleep takes over the shell's process, so ending that process leaves no
        // sleeping child behind.
        result = outcome(
            runner, shell, { QStringLiteral("-c"), QStringLiteral("touch '%1'; exec sleep 120").arg(marker) });
    });
    // The marker proves that the script is running; without the wait, the request could come
    // before the launch, which is another test's case.
    waitForFile(marker);
    runner.requestCancellation();
    worker.join();
    EXPECT_EQ(result, QStringLiteral("安装已取消"));
    // Without the terminate request the tool would have slept for two minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(60));
}

TEST(RunnerCancellation, ToolThatSucceedsAfterTheRequestStillReportsCancellation)
{
    QTemporaryDir folder;
    const QString started = folder.filePath(QStringLiteral("started"));
    const QString go = folder.filePath(QStringLiteral("go"));
    // The script ignores SIGTERM and loops until the file `go` exists, so it outlives the request
    // and still exits with 0.
    const QString script
        = QStringLiteral("trap '' TERM; touch '%1'; while [ ! -e '%2' ]; do sleep 0.02; done; exit 0").arg(started, go);
    Runner runner;
    // Differs from the empty text of a success, so a worker that never set the result is not
    // mistaken for one.
    QString result = QStringLiteral("not run");
    std::thread worker([&] { result = outcome(runner, shell, { QStringLiteral("-c"), script }); });
    waitForFile(started);
    runner.requestCancellation();
    // Opening for writing creates the file that ends the loop. It must follow the request, or the
    // tool could succeed before being cancelled.
    QFile(go).open(QIODevice::WriteOnly);
    worker.join();
    EXPECT_EQ(result, QStringLiteral("安装已取消"));
}

TEST(RunnerCancellation, CheckPassesUntilRequested)
{
    Runner runner;
    EXPECT_NO_THROW(runner.checkCancelled());
    runner.requestCancellation();
    // Caught by hand, not with EXPECT_THROW, so that the message can be compared as well.
    try {
        runner.checkCancelled();
        FAIL() << "cancellation must be noticed";
    } catch (const Cancelled& cancelled) {
        EXPECT_EQ(cancelled.message, QStringLiteral("安装已取消"));
    }
}

} // namespace
