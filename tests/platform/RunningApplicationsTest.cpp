#include "platform/RunningApplications.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/RunningCopy.h"
#include "tests/support/TestSettings.h"

#include <gtest/gtest.h>

namespace {

// A copy of the application runs from a folder of its own, its bundle named unlike the application.
TEST(RunningApplicationsTest, FindsACopyRunningFromAnyFolderByItsBundleIdentifier)
{
    const QString agent = testSettings(QString()).agentBundleIdentifier;
    EXPECT_EQ(runningApplicationCount(agent), 0);
    RunningCopy copy(QStringLiteral("Renamed.app"));
    EXPECT_EQ(runningApplicationCount(agent), 1);
    EXPECT_EQ(runningApplicationCount(agent + QStringLiteral(".Other")), 0);
    EXPECT_EQ(runningApplicationCount(agent.toLower()), 0);
    copy.stop();
    EXPECT_EQ(runningApplicationCount(agent), 0);
}

} // namespace
