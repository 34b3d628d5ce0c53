#include "tests/support/ArchiveFiles.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"
#include "ui/ProgressIndicator.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string archivePath = "/cdn/MIRVA-2.4.1.zip";

// Whole attempts in the real window on the offscreen platform, started by a click, against the
// test service, with the user's cache folder in a temporary folder.
class InstallAttemptTest : public testing::Test {
protected:
    InstallAttemptTest()
    {
        qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit());
        service.announceRelease("2.4.1", 241, archivePath, archive);
        delegate.applicationDidFinishLaunching();
    }

    ~InstallAttemptTest() override
    {
        service.openGate();
        processEventsUntil([this] { return !delegate.isBusy(); });
        qunsetenv("XDG_CACHE_HOME");
    }

    template <typename Control> Control* control(const char* name) const
    {
        return delegate.installerWindow()->findChild<Control*>(QString::fromLatin1(name));
    }

    QString text(const char* label) const { return control<QLabel>(label)->text(); }

    // Clicks the main button and runs the event loop until the attempt has given the controls back.
    void attempt()
    {
        control<QPushButton>("button")->click();
        ASSERT_TRUE(delegate.isBusy());
        ASSERT_TRUE(processEventsUntil([this] { return !delegate.isBusy(); }));
    }

    size_t archiveRequests() const
    {
        const std::vector<RecordedRequest> requests = service.requests();
        return size_t(std::count_if(requests.begin(), requests.end(),
            [](const RecordedRequest& request) { return request.path == archivePath; }));
    }

    QString cacheFolder() const { return caches.filePath(QStringLiteral("com.velloa.MIRVAInstaller")); }

    const std::string archive = std::string(1048576, 'a') + std::string(1048576, 'b');
    const std::string digest = sha256Hex(archive);
    const QString archiveFile = QString::fromStdString(digest + ".zip");
    TestReleaseService service;
    QTemporaryDir caches;
    InstallerDelegate delegate { testSettings(service.baseURL()) };
};

// The archive is held back halfway, so that the progress figures can be seen; it is no zip, so the
// attempt then ends when unpacking it.
TEST_F(InstallAttemptTest, ClickLooksUpDownloadsWithProgressAndPlacesTheArchive)
{
    service.respond(archivePath, service.archive(archive, { .holdAfter = 1048576 }));
    control<QPushButton>("button")->click();

    // curl writes in blocks of 4 KiB, 0.2 % of this archive: the bar comes to rest just below or at 50.
    ASSERT_TRUE(processEventsUntil([this] { return control<ProgressIndicator>("progress")->doubleValue() >= 49.8; }));
    EXPECT_LE(control<ProgressIndicator>("progress")->doubleValue(), 50);
    EXPECT_EQ(text("detail"), QStringLiteral("1.0 / 2.0 MB"));
    EXPECT_EQ(text("status"), QStringLiteral("正在下载 MIRVA 2.4.1"));
    EXPECT_EQ(text("steps"), QStringLiteral("✓ 检查版本     ● 下载与校验     ○ 安装应用     ○ 完成"));
    EXPECT_FALSE(control<ProgressIndicator>("progress")->isIndeterminate());
    service.openGate();

    ASSERT_TRUE(processEventsUntil([this] { return !delegate.isBusy(); }));
    EXPECT_EQ(text("status"), QStringLiteral("安装未完成"));
    EXPECT_EQ(text("detail"), QStringLiteral("操作失败或被取消（ditto，退出码 1）"));
    EXPECT_EQ(control<QPushButton>("button")->text(), QStringLiteral("重试安装"));
    EXPECT_EQ(control<ProgressIndicator>("progress")->doubleValue(), 100);
    EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files), QStringList { archiveFile });
    QFile placed(QDir(cacheFolder()).filePath(archiveFile));
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll().toStdString(), archive);
}

// The final block stops the progress poll: a second after the attempt has ended, the detail
// still reads curl's failure, not "0.0 / 2.0 MB".
TEST_F(InstallAttemptTest, FailedDownloadKeepsItsMessageAfterTheAttemptEnds)
{
    service.respond(archivePath, service.archive(archive, { .errorStatus = 404 }));
    attempt();
    EXPECT_EQ(text("detail"), QStringLiteral("操作失败或被取消（curl，退出码 22）"));
    processEventsFor(1000);
    EXPECT_EQ(text("status"), QStringLiteral("安装未完成"));
    EXPECT_EQ(text("detail"), QStringLiteral("操作失败或被取消（curl，退出码 22）"));
}

// A cancellation ends its own attempt only: the next click downloads the rest and goes on.
TEST_F(InstallAttemptTest, CancellationEndsOnlyItsOwnAttempt)
{
    service.respond(archivePath, service.archive(archive, { .holdAfter = 1048576 }));
    control<QPushButton>("button")->click();
    ASSERT_TRUE(processEventsUntil([this] { return control<ProgressIndicator>("progress")->doubleValue() >= 49.8; }));
    delegate.quitAttempt();
    ASSERT_TRUE(processEventsUntil([this] { return !delegate.isBusy(); }));
    EXPECT_EQ(text("detail"), QStringLiteral("安装已取消"));

    service.openGate();
    attempt();
    EXPECT_EQ(text("detail"), QStringLiteral("操作失败或被取消（ditto，退出码 1）"));
    EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files), QStringList { archiveFile });
}

TEST_F(InstallAttemptTest, RetryReusesTheArchiveThatTheFailedAttemptPlaced)
{
    service.respond(archivePath, service.archive(archive));
    attempt();
    ASSERT_EQ(archiveRequests(), 1u);

    attempt();
    EXPECT_EQ(archiveRequests(), 1u);
    EXPECT_EQ(service.requests().size(), 3u); // the second attempt asked only for the release
    EXPECT_EQ(text("detail"), QStringLiteral("操作失败或被取消（ditto，退出码 1）"));
    // start() made the bar indeterminate, and without a download nothing made it determinate.
    EXPECT_TRUE(control<ProgressIndicator>("progress")->isIndeterminate());
    EXPECT_FALSE(control<ProgressIndicator>("progress")->isAnimating());
}

} // namespace
