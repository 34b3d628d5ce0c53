#include "platform/RunningApplications.h"

#include "install/InstallCommand.h"
#include "tests/support/BundleBuilder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunningCopy.h"
#include "tests/support/TestSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class RunningApplicationsTest : public testing::TestWithParam<RunningCopy::Executable> { };

// A copy of the application runs from a folder of its own, its bundle named unlike the
// application: a program of its own, or a script whose process shows the interpreter.
TEST_P(RunningApplicationsTest, FindsACopyRunningFromAnyFolderByItsBundleIdentifier)
{
    const QString agent = testSettings(QString()).agentBundleIdentifier;
    EXPECT_EQ(runningApplicationCount(agent), 0);
    RunningCopy copy(QStringLiteral("Renamed.app"), GetParam());
    EXPECT_EQ(runningApplicationCount(agent), 1);
    EXPECT_EQ(runningApplicationCount(agent + QStringLiteral(".Other")), 0);
    EXPECT_EQ(runningApplicationCount(agent.toLower()), 0);
    copy.stop();
    EXPECT_EQ(runningApplicationCount(agent), 0);
}

INSTANTIATE_TEST_SUITE_P(Executables, RunningApplicationsTest,
    testing::Values(RunningCopy::Executable::Program, RunningCopy::Executable::Script),
    [](const testing::TestParamInfo<RunningCopy::Executable>& info) {
        return info.param == RunningCopy::Executable::Program ? "Program" : "Script";
    });

// Bundles in one folder: VelloaMIRVA.app with the agent identifier and Other.app with another,
// each with the program Contents/MacOS/VelloaMIRVA (a copy of sleep) and the script
// Contents/MacOS/run.sh (waits for a line), and beside them links into the first one and files of
// their own.
class StartedProcesses : public testing::Test {
protected:
    void SetUp() override
    {
        QFile sleep(QStringLiteral("/bin/sleep"));
        ASSERT_TRUE(sleep.open(QIODevice::ReadOnly));
        const QByteArray program = sleep.readAll();
        const QByteArray script = "#!/bin/sh\nread line\n";
        for (const auto& [name, identifier] :
            { std::pair { "VelloaMIRVA.app", agent }, std::pair { "Other.app", agent + QStringLiteral(".Other") } }) {
            BundleBuilder(QString::fromLatin1(name))
                .identifier(identifier)
                .executable(QStringLiteral("VelloaMIRVA"), program)
                .file(QStringLiteral("Contents/MacOS/run.sh"), script, true)
                .build(folder.path());
        }
        ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("VelloaMIRVA.app/Contents/MacOS/VelloaMIRVA")),
            folder.filePath(QStringLiteral("program-link"))));
        ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("VelloaMIRVA.app/Contents/MacOS/run.sh")),
            folder.filePath(QStringLiteral("script-link"))));
        for (const char* name : { "x", "other.sh" }) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(script);
        }
    }

    // Starts `command` (words for the shell, "@" standing for this folder) from the folder
    // `workingFolder` below this one, as the program that the shell execs, and waits until it
    // runs as that program.
    void start(QProcess& process, const QString& workingFolder, const QString& command) const
    {
        const QString root = shellQuoted(folder.path());
        const QString line
            = QStringLiteral("cd %1/%2 && exec %3")
                  .arg(root, shellQuoted(workingFolder), QString(command).replace(QLatin1Char('@'), root));
        process.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), line });
        ASSERT_TRUE(process.waitForStarted());
        const QString commandLine = QStringLiteral("/proc/%1/cmdline").arg(process.processId());
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QFile file(commandLine);
            if (file.open(QIODevice::ReadOnly) && file.readAll().split('\0').value(1) != "-c")
                return;
            QThread::msleep(10);
        }
        FAIL() << "the shell never ran " << line.toStdString();
    }

    const QString agent = testSettings(QString()).agentBundleIdentifier;
    QTemporaryDir folder;
};

// A process counts when what it runs resolves to a file in the Contents/MacOS folder of a bundle
// with the agent identifier: its executable, or the script that its interpreter runs (the first
// argument that names a file), taken from the process's own working folder and through links.
TEST_F(StartedProcesses, CountAsACopyExactlyWhenTheyRunAProgramOfTheBundle)
{
    const struct {
        const char* name;
        const char* workingFolder;
        const char* command;
        int copies;
    } cases[] = {
        { "program by a relative path", "VelloaMIRVA.app/Contents/MacOS", "./VelloaMIRVA 600", 1 },
        { "script by a relative path", "VelloaMIRVA.app/Contents/MacOS", "./run.sh", 1 },
        { "interpreter with a relative script", "VelloaMIRVA.app/Contents/MacOS", "sh ./run.sh", 1 },
        { "interpreter from the bundle's parent", ".", "sh VelloaMIRVA.app/Contents/MacOS/run.sh", 1 },
        { "interpreter with a further argument", ".", "sh @/VelloaMIRVA.app/Contents/MacOS/run.sh @/x", 1 },
        { "program through a link outside the bundle", ".", "./program-link 600", 1 },
        { "interpreter through a link outside the bundle", ".", "sh @/script-link", 1 },
        { "viewer of the bundle's Info.plist", ".", "tail -f @/VelloaMIRVA.app/Contents/Info.plist", 0 },
        { "script outside naming the bundle's script", ".", "sh other.sh VelloaMIRVA.app/Contents/MacOS/run.sh", 0 },
        { "program of another bundle", "Other.app/Contents/MacOS", "./VelloaMIRVA 600", 0 },
        { "script of another bundle", ".", "sh Other.app/Contents/MacOS/run.sh", 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QProcess process;
        ASSERT_NO_FATAL_FAILURE(
            start(process, QString::fromLatin1(testCase.workingFolder), QString::fromLatin1(testCase.command)));
        EXPECT_EQ(runningApplicationCount(agent), testCase.copies);
        process.kill();
        process.waitForFinished();
    }
    EXPECT_EQ(runningApplicationCount(agent), 0);
}

} // namespace
