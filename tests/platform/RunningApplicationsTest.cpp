#include "platform/RunningApplications.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/RunningCopy.h"
#include "tests/support/TestSettings.h"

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

} // namespace
