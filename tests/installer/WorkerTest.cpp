/*
 * Runs whole installation attempts against a local test service and compares everything the
 * display was told, in order, with what is left in the cache folder. Each test sets the service's
 * answers first, then makes one attempt, then reads the reports and the folder. The attempts here
 * all end in a failure, at the lookup or at unpacking, so nothing reaches the destination.
 */
#include "installer/Worker.h"
#include "base/Runner.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One attempt against the HTTPS test service, with the user's cache folder in a temporary folder.
class WorkerTest : public testing::Test {
protected:
    // The variable belongs to the whole process, so TearDown removes it again for later tests.
    void SetUp() override { qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    QStringList attempt()
    {
        // installLatest returns after the attempt has ended, so the reports are complete when they
        // are read.
        Worker(settings, runner, display).installLatest(QStringLiteral("/Applications/mirva"));
        return display.reports();
    }

    QStringList cacheFolderContents() const
    {
        // Hidden entries are listed too, so a forgotten staging folder would show. A folder that
        // was never made gives an empty list.
        return QDir(caches.filePath(settings.installerBundleIdentifier))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    TestReleaseService service;
    QTemporaryDir caches;
    Runner runner;
    RecordingDisplay display;
    // Declared after the service, because members are initialised in order and this one needs its
    // URL.
    Settings settings = testSettings(service.baseURL());
};

// The archive the accepted release names is served by the test service too; it is no zip, so the
// attempt ends when unpacking it, and keeps the verified archive but not its staging folder.
TEST_F(WorkerTest, AcceptedReleaseIsDownloadedInPhaseOneThenUnpacked)
{
    const std::string archive(70000, 'z');
    const std::string digest = QCryptographicHash::hash(QByteArray::fromStdString(archive), QCryptographicHash::Sha256)
                                   .toHex()
                                   .toStdString();
    nlohmann::json record = releaseRecord("2.4.1", 241);
    // URL, digest and size must all match what is served; otherwise the attempt would end at
    // verification and never reach ditto.
    record = with(record, "packageUrl", service.baseURL().toStdString() + "/cdn/MIRVA-2.4.1.zip");
    record = with(record, "packageHash", digest);
    record = with(record, "packageSize", archive.size());
    service.respond(TestReleaseService::releasesPath, TestReleaseService::body(releaseAnswer({ record })));
    service.respond("/cdn/MIRVA-2.4.1.zip", service.archive(archive));

    const QString partial = QDir(caches.filePath(settings.installerBundleIdentifier))
                                .filePath(QString::fromStdString(digest + ".zip.partial"));
    EXPECT_EQ(attempt(),
        QStringList({ "phase 1", "show 正在下载 MIRVA 2.4.1 | 从 CDN 下载，网络中断后可继续",
            QStringLiteral("downloadStarted %1 | 70000").arg(partial), "downloadFinished",
            "show 正在验证 Apple 安装签名 | 安装版本 2.4.1", "show 安装未完成 | 操作失败或被取消（ditto，退出码 1）",
            "finish" }));
    // One request for the lookup and one for the archive, so nothing was fetched twice.
    EXPECT_EQ(service.requests().size(), 2u);
    EXPECT_EQ(cacheFolderContents(), QStringList { QString::fromStdString(digest + ".zip") });
}

TEST_F(WorkerTest, FailedLookupEndsTheAttemptInPhaseZeroWithItsText)
{
    // The answer is well formed but lists no release, so no "phase 1" is reported.
    service.respond(TestReleaseService::releasesPath, TestReleaseService::body(releaseAnswer({})));
    EXPECT_EQ(attempt(), QStringList({ "show 安装未完成 | 此架构尚无有效正式安装版本，请稍后重试", "finish" }));
    EXPECT_EQ(cacheFolderContents(), QStringList());
}

TEST_F(WorkerTest, ServiceErrorShowsCurlsExitStatus)
{
    // No answer was set for the releases path, so the service replies with an HTTP error, which
    // curl reports as exit status 22.
    EXPECT_EQ(attempt(), QStringList({ "show 安装未完成 | 操作失败或被取消（curl，退出码 22）", "finish" }));
}

} // namespace
