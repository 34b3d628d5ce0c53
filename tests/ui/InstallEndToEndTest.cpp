#include "install/BundleVersion.h"
#include "tests/support/AlertAnswers.h"
#include "tests/support/BundleBuilder.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"

#include <QCryptographicHash>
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

const std::string releasesPath = "/mir-webapps/dev/client/upgrade/releases";
const std::string archivePath = "/cdn/MIRVA-9.9.9.zip";

// Whole attempts in the offscreen window, from the click to the installed application: the
// release archive is a zip of a bundle signed by a key that the build's trust store holds for the
// test, served over HTTPS on loopback, and installed into a folder of the test.
class InstallEndToEndTest : public testing::Test {
protected:
    InstallEndToEndTest()
    {
        qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit());
        const QString content = work.filePath(QStringLiteral("content"));
        QDir().mkpath(content);
        // The application records that it was started, next to its own executable.
        key.sign(BundleBuilder()
                     .shortVersion(QStringLiteral("9.9.9"))
                     .executable(QStringLiteral("VelloaMIRVA"), "#!/bin/sh\ntouch \"$0.started\"\n")
                     .build(content));
        const QString zip = work.filePath(QStringLiteral("release.zip"));
        zipFolder(content, zip);
        QFile file(zip);
        file.open(QIODevice::ReadOnly);
        const QByteArray archive = file.readAll();
        digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString();
        nlohmann::json record = releaseRecord("9.9.9", 999);
        record = with(record, "packageUrl", service.baseURL().toStdString() + archivePath);
        record = with(record, "packageHash", digest);
        record = with(record, "packageSize", archive.size());
        service.respond(releasesPath, TestReleaseService::body(releaseAnswer({ record })));
        service.respond(archivePath, service.archive(archive.toStdString()));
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
        ASSERT_TRUE(processEventsUntil([this] { return !delegate.isBusy(); }));
    }

    size_t archiveRequests() const
    {
        const std::vector<RecordedRequest> requests = service.requests();
        return size_t(std::count_if(requests.begin(), requests.end(),
            [](const RecordedRequest& request) { return request.path == archivePath; }));
    }

    QStringList cacheFolder() const
    {
        return QDir(caches.filePath(QStringLiteral("com.velloa.MIRVAInstaller")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TestReleaseService service;
    QTemporaryDir caches;
    QTemporaryDir work;
    SigningKeyPair key { work.path() };
    TrustedKey trusted { key.publicKeyPath() };
    std::string digest;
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
    const QString started = target + QStringLiteral("/Contents/MacOS/VelloaMIRVA.started");
    EXPECT_TRUE(processEventsUntil([&started] { return QFileInfo::exists(started); }));
}

TEST_F(InstallEndToEndTest, RunningCopyStopsTheAttemptAndKeepsTheArchiveForTheNextOne)
{
    QTemporaryDir elsewhere;
    QFile sleep(QStringLiteral("/bin/sleep"));
    ASSERT_TRUE(sleep.open(QIODevice::ReadOnly));
    const QString copy = BundleBuilder(QStringLiteral("Copy.app"))
                             .executable(QStringLiteral("agent"), sleep.readAll())
                             .build(elsewhere.path());
    QProcess running;
    running.start(copy + QStringLiteral("/Contents/MacOS/agent"), { QStringLiteral("60") });
    ASSERT_TRUE(running.waitForStarted());

    for (int attempts = 1; attempts <= 2; ++attempts) {
        SeenAlert seen;
        answerNextAlert(QStringLiteral("确定"), seen);
        attempt();
        EXPECT_EQ(seen.message, QStringLiteral("请先退出 MIRVA 再安装"));
        EXPECT_EQ(seen.informative, QStringLiteral("请保存工作并退出 MIRVA，然后重新点击安装。已下载的安装包会保留。"));
        EXPECT_EQ(seen.buttons, QStringList { QStringLiteral("确定") });
        EXPECT_EQ(text("detail"), QStringLiteral("等待退出 MIRVA 后重试"));
        EXPECT_EQ(cacheFolder(), QStringList { QString::fromStdString(digest + ".zip") });
        EXPECT_EQ(archiveRequests(), 1u) << "attempt " << attempts;
    }
    EXPECT_FALSE(QFileInfo::exists(target));

    running.kill();
    running.waitForFinished();
    attempt(); // no copy runs: no alert, and the kept archive is installed
    EXPECT_EQ(text("status"), QStringLiteral("安装完成"));
    EXPECT_EQ(archiveRequests(), 1u);
}

} // namespace
