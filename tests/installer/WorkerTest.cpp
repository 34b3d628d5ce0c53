#include "installer/Worker.h"
#include "installer/Runner.h"
#include "installer/Settings.h"
#include "installer/StatusDisplay.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/TestReleaseService.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Writes down what the worker reports, in order.
class RecordingDisplay : public StatusDisplay {
public:
    void phase(qint64 n) override { record(QStringLiteral("phase %1").arg(n)); }
    void show(const QString& title, const QString& detail) override { record(title + QStringLiteral(" / ") + detail); }
    void downloadStarted(const QString&, qint64) override { record(QStringLiteral("download started")); }
    void downloadFinished() override { record(QStringLiteral("download finished")); }
    void finish() override { record(QStringLiteral("finish")); }

    QStringList events() const
    {
        std::lock_guard guard(lock);
        return recorded;
    }

private:
    void record(const QString& event)
    {
        std::lock_guard guard(lock);
        recorded.append(event);
    }

    mutable std::mutex lock;
    QStringList recorded;
};

// One attempt against the HTTPS test service, with the user's cache folder in a temporary folder.
class WorkerTest : public testing::Test {
protected:
    void SetUp() override { qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    QStringList attempt()
    {
        Worker(settings, runner, display).installLatest(QStringLiteral("/Applications/mirva"));
        return display.events();
    }

    QStringList cacheFolderContents() const
    {
        return QDir(caches.filePath(settings.installerBundleIdentifier))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    TestReleaseService service;
    QTemporaryDir caches;
    Runner runner;
    RecordingDisplay display;
    Settings settings { service.baseURL(), QStringLiteral("com.velloa.MIRVAInstaller"),
        QStringLiteral("com.velloa.MirAgent"), QStringLiteral("/usr/bin/curl") };
};

const std::string releasesPath = "/mir-webapps/dev/client/upgrade/releases";

TEST_F(WorkerTest, AcceptedReleaseMovesToTheDownloadPhase)
{
    service.respond(releasesPath, TestReleaseService::body(releaseAnswer({ releaseRecord("2.4.1", 241) })));
    EXPECT_EQ(attempt(), QStringList({ "phase 1", "安装未完成 / 安装器缺少安装组件，请重新下载", "finish" }));
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(cacheFolderContents(), QStringList());
}

TEST_F(WorkerTest, FailedLookupEndsTheAttemptInPhaseZeroWithItsText)
{
    service.respond(releasesPath, TestReleaseService::body(releaseAnswer({})));
    EXPECT_EQ(attempt(), QStringList({ "安装未完成 / 此架构尚无有效正式安装版本，请稍后重试", "finish" }));
    EXPECT_EQ(cacheFolderContents(), QStringList());
}

TEST_F(WorkerTest, ServiceErrorShowsCurlsExitStatus)
{
    EXPECT_EQ(attempt(), QStringList({ "安装未完成 / 操作失败或被取消（curl，退出码 22）", "finish" }));
}

} // namespace
