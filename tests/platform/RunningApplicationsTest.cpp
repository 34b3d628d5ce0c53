#include "platform/RunningApplications.h"

#include "tests/support/BundleBuilder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A copy of the application runs from a folder of its own, its bundle named unlike the
// application; its executable is a real program (sleep), so the process's executable lies inside it.
TEST(RunningApplicationsTest, FindsACopyRunningFromAnyFolderByItsBundleIdentifier)
{
    const QString agent = testSettings(QString()).agentBundleIdentifier;
    QTemporaryDir elsewhere;
    QFile sleep(QStringLiteral("/bin/sleep"));
    ASSERT_TRUE(sleep.open(QIODevice::ReadOnly));
    const QString bundle = BundleBuilder(QStringLiteral("Renamed.app"))
                               .executable(QStringLiteral("agent"), sleep.readAll())
                               .build(elsewhere.path());

    EXPECT_EQ(runningApplicationCount(agent), 0);
    QProcess copy;
    copy.start(bundle + QStringLiteral("/Contents/MacOS/agent"), { QStringLiteral("30") });
    ASSERT_TRUE(copy.waitForStarted());
    EXPECT_EQ(runningApplicationCount(agent), 1);
    EXPECT_EQ(runningApplicationCount(agent + QStringLiteral(".Other")), 0);
    EXPECT_EQ(runningApplicationCount(agent.toLower()), 0);
    copy.kill();
    copy.waitForFinished();
    EXPECT_EQ(runningApplicationCount(agent), 0);
}

} // namespace
