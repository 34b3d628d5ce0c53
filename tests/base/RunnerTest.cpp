#include "base/Runner.h"
#include "base/InstallerError.h"
#include "platform/PlatformError.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

const QString shell = QStringLiteral("/bin/sh");

// The message `run` fails with, or an empty text when it succeeds.
QString outcome(Runner& runner, const QString& path, const QStringList& arguments)
{
    try {
        runner.run(path, arguments);
        return {};
    } catch (const InstallerError& error) {
        return error.message;
    }
}

void waitForFile(const QString& path)
{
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

INSTANTIATE_TEST_SUITE_P(Statuses, RunnerStatus,
    testing::Values(StatusCase { "exit 0", QString() },
        StatusCase { "exit 22", QStringLiteral("操作失败或被取消（sh，退出码 22）") },
        StatusCase { "exit 1", QStringLiteral("操作失败或被取消（sh，退出码 1）") },
        // A signal ends the tool: the status is the signal number.
        StatusCase { "kill -KILL $$", QStringLiteral("操作失败或被取消（sh，退出码 9）") },
        StatusCase { "kill -TERM $$", QStringLiteral("操作失败或被取消（sh，退出码 15）") }));

TEST(Runner, NamesTheToolByTheLastComponentOfItsPath)
{
    EXPECT_EQ(exitStatusMessage(QStringLiteral("/usr/bin/codesign"), 1),
        QStringLiteral("操作失败或被取消（codesign，退出码 1）"));
    EXPECT_EQ(exitStatusMessage(QStringLiteral("/usr/bin/curl"), 22),
        QString::fromUtf8(
            "\xe6\x93\x8d\xe4\xbd\x9c\xe5\xa4\xb1\xe8\xb4\xa5\xe6\x88\x96\xe8\xa2\xab\xe5\x8f\x96\xe6\xb6\x88"
            "\xef\xbc\x88"
            "curl"
            "\xef\xbc\x8c\xe9\x80\x80\xe5\x87\xba\xe7\xa0\x81 22\xef\xbc\x89"));
}

TEST(Runner, MissingExecutableFailsWithThePlatformErrorAndLeavesNoChild)
{
    Runner runner;
    try {
        runner.run(QStringLiteral("/nonexistent/tool"), {});
        FAIL() << "a missing tool must not run";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), strerror(ENOENT));
    }
    // No child is left registered: a later tool runs normally.
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), QStringLiteral("exit 0") }), QString());
}

TEST(Runner, ToolWithMegabytesOfOutputRunsToCompletion)
{
    Runner runner;
    const QString script = QStringLiteral("head -c 20000000 /dev/zero; head -c 20000000 /dev/zero >&2; exit 0");
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), script }), QString());
}

TEST(Runner, ToolInheritsNoDescriptorBeyondTheStandardThree)
{
    const int descriptor = open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(descriptor, 3);
    Runner runner;
    const QString script = QStringLiteral("[ ! -e /proc/$$/fd/%1 ]").arg(descriptor);
    EXPECT_EQ(outcome(runner, shell, { QStringLiteral("-c"), script }), QString());
    close(descriptor);
}

TEST(Runner, ArgumentsReachTheToolUnquoted)
{
    QTemporaryDir folder;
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
    EXPECT_EQ(outcome(runner, QStringLiteral("/usr/bin/touch"), { marker }), QStringLiteral("安装已取消"));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_THROW(runner.checkCancelled(), InstallerError);
}

TEST(RunnerCancellation, RequestWhileAToolRunsEndsItAtOnce)
{
    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("started"));
    Runner runner;
    QString result;
    const auto begun = std::chrono::steady_clock::now();
    std::thread worker([&] {
        result = outcome(
            runner, shell, { QStringLiteral("-c"), QStringLiteral("touch '%1'; exec sleep 120").arg(marker) });
    });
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
    const QString script
        = QStringLiteral("trap '' TERM; touch '%1'; while [ ! -e '%2' ]; do sleep 0.02; done; exit 0").arg(started, go);
    Runner runner;
    QString result = QStringLiteral("not run");
    std::thread worker([&] { result = outcome(runner, shell, { QStringLiteral("-c"), script }); });
    waitForFile(started);
    runner.requestCancellation();
    QFile(go).open(QIODevice::WriteOnly);
    worker.join();
    EXPECT_EQ(result, QStringLiteral("安装已取消"));
}

TEST(RunnerCancellation, CheckPassesUntilRequested)
{
    Runner runner;
    EXPECT_NO_THROW(runner.checkCancelled());
    runner.requestCancellation();
    try {
        runner.checkCancelled();
        FAIL() << "cancellation must be noticed";
    } catch (const InstallerError& error) {
        EXPECT_EQ(error.message, QStringLiteral("安装已取消"));
    }
}

} // namespace
