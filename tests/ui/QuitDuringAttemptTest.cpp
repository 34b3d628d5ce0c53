#include "tests/support/FakeTool.h"
#include "tests/support/InstallerProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The user closes the window while the release lookup's tool runs and answers "退出": the
// installer ends with status 0 at once, and its tool ends too, though it heeds no request to end
// (it is stopped); its single-instance socket goes with it, and no such file was ever among the
// cached files.
TEST(QuitDuringAttempt, EndsTheProcessAndStopsTheRunningTool)
{
    QTemporaryDir folder;
    qputenv("XDG_CACHE_HOME", folder.filePath(QStringLiteral("cache")).toUtf8());
    const QString curl
        = heldTool(folder.path(), QStringLiteral("curl"), QStringLiteral("/usr/bin/curl"), Hold::beforeRun);
    const QString alerts = folder.filePath(QStringLiteral("alerts"));

    InstallerProcess installer({ .baseURL = QStringLiteral("https://127.0.0.1:9"),
        .curl = curl,
        .user = InstallerRun::User::quitsWhenFileExists,
        .quitMarker = folder.filePath(QStringLiteral("curl.pid")),
        .alertLog = alerts });
    EXPECT_EQ(installer.waitForEnd(30000), 0);
    const pid_t tool = recordedTool(folder.path(), QStringLiteral("curl"));
    ASSERT_GT(tool, 0) << "the attempt never ran its tool";
    EXPECT_TRUE(waitForProcessEnd(tool, 5000)) << "the tool was not stopped";
    EXPECT_EQ(fileLines(alerts), QStringList { QStringLiteral("安装尚未完成") });
    EXPECT_EQ(guardFiles(folder.filePath(QStringLiteral("cache/com.velloa.MIRVAInstaller"))), QStringList());
    EXPECT_EQ(guardFiles(testRuntimeFolder()), QStringList { QStringLiteral("com.velloa.MIRVAInstaller.lock") });
    qunsetenv("XDG_CACHE_HOME");
}

} // namespace
