/*
 * Runs complete installations through the real window and judges them by the installed bundle, the
 * labels, the cache folder and the requests the service recorded. The fixture points the cache and
 * the destination at temporary folders, and attempt() clicks the main button and runs the event
 * loop until the delegate is idle. Where a running copy is expected to block the attempt, the
 * alert's answer must be registered before attempt(), because the alert opens while that call is
 * waiting.
 */
#include "install/BundleVersion.h"
#include "tests/support/AlertAnswers.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunningCopy.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Whole attempts in the offscreen window, from the click to the installed application: a signed
// release served over HTTPS on loopback, installed into a folder of the test.
class InstallEndToEndTest : public testing::Test {
protected:
    InstallEndToEndTest()
    {
        // The members, the delegate included, already exist when this body runs, so the variable
        // has to be in place before the first attempt uses the cache. The destination folder does
        // not exist yet, so the installation must create it.
        qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit());
        delegate.applicationDidFinishLaunching();
        control<QLineEdit>("location")->setText(destination);
    }

    ~InstallEndToEndTest() override { qunsetenv("XDG_CACHE_HOME"); }

    template <typename Control> Control* control(const char* name) const
    {
        return delegate.installerWindow()->findChild<Control*>(QString::fromLatin1(name));
    }

    QString text(const char* label) const { return control<QLabel>(label)->text(); }

    void attempt()
    {
        control<QPushButton>("button")->click();
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // expectations still run after a timeout.
        ASSERT_TRUE(processEventsUntil([this] { return !delegate.isBusy(); }));
    }

    size_t archiveRequests() const
    {
        const std::vector<RecordedRequest> requests = service.requests();
        return size_t(std::count_if(requests.begin(), requests.end(),
            [this](const RecordedRequest& request) { return request.path == release.archivePath(); }));
    }

    QStringList cacheFolder() const
    {
        // Hidden entries and folders count too, so leftover staging data would show up. A missing
        // cache folder also gives an empty list.
        return QDir(caches.filePath(QStringLiteral("com.velloa.MIRVAInstaller")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // The order of these members matters: release needs service, the paths build on work, and the
    // delegate comes last so that it is destroyed first, while the service and folders still
    // exist.
    TestReleaseService service;
    SignedRelease release { service, QStringLiteral("9.9.9") };
    QTemporaryDir caches;
    QTemporaryDir work;
    const QString destination = work.filePath(QStringLiteral("Applications/mirva"));
    const QString target = destination + QStringLiteral("/VelloaMIRVA.app");
    InstallerDelegate delegate { testSettings(service.baseURL()) };
};

TEST_F(InstallEndToEndTest, ClickInstallsTheReleaseAndFinishLaunchesIt)
{
    attempt();
    EXPECT_EQ(text("status"), QStringLiteral("安装完成"));
    EXPECT_EQ(text("detail"), QStringLiteral("MIRVA 9.9.9 已安装到所选位置"));
    EXPECT_EQ(text("steps"), QStringLiteral("✓ 检查版本     ✓ 下载与校验     ✓ 安装应用     ● 完成"));
    EXPECT_EQ(bundleShortVersion(target), QStringLiteral("9.9.9"));
    // QProcess::execute returns a negative number if the tool cannot start or crashes, so 0 means
    // that it ran and accepted the bundle.
    EXPECT_EQ(QProcess::execute(testSettings(QString()).codesignPath,
                  { QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), target }),
        0);
    EXPECT_EQ(cacheFolder(), QStringList()); // archive and staging folder gone
    EXPECT_TRUE(delegate.isCompleted());
    EXPECT_FALSE(delegate.isInstalling());
    EXPECT_EQ(control<QPushButton>("button")->text(), QStringLiteral("完成并启动"));
    EXPECT_FALSE(control<QPushButton>("browse")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("location")->isReadOnly());

    control<QPushButton>("button")->click();
    // The launch is confirmed by a file inside the installed bundle, which is polled for because
    // it need not exist when click() returns.
    const QString started = target + QStringLiteral("/Contents/MacOS/VelloaMIRVA.started");
    EXPECT_TRUE(processEventsUntil([&started] { return QFileInfo::exists(started); }));
}

TEST_F(InstallEndToEndTest, RunningCopyStopsTheAttemptAndKeepsTheArchiveForTheNextOne)
{
    RunningCopy running;

    for (int attempts = 1; attempts <= 2; ++attempts) {
        // A fresh record for each round keeps the second from passing on the texts of the first.
        SeenAlert seen;
        answerNextAlert(QStringLiteral("确定"), seen);
        attempt();
        EXPECT_EQ(seen.message, QStringLiteral("请先退出 MIRVA 再安装"));
        EXPECT_EQ(seen.informative, QStringLiteral("请保存工作并退出 MIRVA，然后重新点击安装。已下载的安装包会保留。"));
        EXPECT_EQ(seen.buttons, QStringList { QStringLiteral("确定") });
        EXPECT_EQ(text("detail"), QStringLiteral("等待退出 MIRVA 后重试"));
        EXPECT_EQ(cacheFolder(), QStringList { QString::fromStdString(release.digest() + ".zip") });
        // Round one downloads the archive and round two finds it in the cache, so the count is 1
        // both times.
        EXPECT_EQ(archiveRequests(), 1u) << "attempt " << attempts;
    }
    EXPECT_FALSE(QFileInfo::exists(target));

    running.stop();
    attempt(); // no copy runs: no alert, and the kept archive is installed
    EXPECT_EQ(text("status"), QStringLiteral("安装完成"));
    EXPECT_EQ(archiveRequests(), 1u);
}

// A copy whose executable is a script shows its interpreter as the process's executable; it runs
// all the same.
TEST_F(InstallEndToEndTest, CopyRunningThroughAnInterpreterStopsTheAttempt)
{
    RunningCopy running(QStringLiteral("Copy.app"), RunningCopy::Executable::Script);
    SeenAlert seen;
    answerNextAlert(QStringLiteral("确定"), seen);
    attempt();
    EXPECT_EQ(seen.message, QStringLiteral("请先退出 MIRVA 再安装"));
    EXPECT_EQ(text("detail"), QStringLiteral("等待退出 MIRVA 后重试"));
    EXPECT_FALSE(QFileInfo::exists(target));
}

} // namespace
