#include "tests/support/InstallerProcess.h"
#include "base/Mebibyte.h"
#include "tests/support/ArchiveFiles.h"
#include "tests/support/FakeTool.h"
#include "tests/support/TestReleaseService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

const std::string archiveRoute = "/cdn/MIRVA-2.4.1.zip";

// The installer as a process of its own against the test service, with its cache folder in a
// temporary folder. The service holds the archive back after 1 MiB until told otherwise.
class InstallerProcessTest : public testing::Test {
protected:
    InstallerProcessTest()
    {
        qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit());
        service.announceRelease("2.4.1", 241, archiveRoute, content);
        service.respond(archiveRoute, service.archive(content, { .holdAfter = size_t(mebibyte) }));
    }

    ~InstallerProcessTest() override { qunsetenv("XDG_CACHE_HOME"); }

    QString cacheFile(const std::string& name) const
    {
        return caches.filePath(QStringLiteral("com.velloa.MIRVAInstaller/") + QString::fromStdString(name));
    }

    QString archivePath() const { return cacheFile(sha256Hex(content) + ".zip"); }
    QString partialPath() const { return archivePath() + QStringLiteral(".partial"); }

    // Waits until curl has written half of what the service lets through.
    bool transferUnderWay() const
    {
        const QDeadlineTimer deadline(30000);
        while (sizeOrAbsent(partialPath()) < mebibyte / 2 && !deadline.hasExpired())
            QThread::msleep(10);
        return sizeOrAbsent(partialPath()) >= mebibyte / 2 && recordedCurl(tools.path()) > 0;
    }

    size_t requestsFor(const std::string& path) const
    {
        const std::vector<RecordedRequest> requests = service.requests();
        return size_t(std::count_if(requests.begin(), requests.end(),
            [&path](const RecordedRequest& request) { return request.path == path; }));
    }

    std::string lastRange() const
    {
        const RecordedRequest last = service.requests().back();
        const auto range = last.headers.find("Range");
        return range == last.headers.end() ? std::string() : range->second;
    }

    const std::string content = patterned(3 * size_t(mebibyte));
    TestReleaseService service;
    QTemporaryDir caches;
    QTemporaryDir tools;
    const QString curl = pidRecordingCurl(tools.path());
};

struct EndingCase {
    const char* name;
    int signal;
    int status; // the installer's termination status: its exit code, or the signal that ended it
};

void PrintTo(const EndingCase& ending, std::ostream* stream) { *stream << ending.name; }

class EndingDuringTransfer : public InstallerProcessTest, public testing::WithParamInterface<EndingCase> { };

// However the installer ends, its curl ends with it, and the next launch continues the same
// partial file from where it stopped.
TEST_P(EndingDuringTransfer, StopsCurlAtOnceAndTheNextLaunchResumes)
{
    {
        InstallerProcess installer(service.baseURL(), curl);
        ASSERT_TRUE(transferUnderWay());
        const pid_t tool = recordedCurl(tools.path());
        installer.signal(GetParam().signal);
        EXPECT_TRUE(waitForProcessEnd(tool, 1000)) << "curl outlived the installer";
        EXPECT_EQ(installer.waitForEnd(10000), GetParam().status);
    }
    const qint64 kept = sizeOrAbsent(partialPath());
    ASSERT_GT(kept, 0);
    ASSERT_EQ(contents(partialPath()), content.substr(0, size_t(kept)));

    service.respond(archiveRoute, service.archive(content));
    InstallerProcess again(service.baseURL(), curl);
    ASSERT_EQ(again.waitForEnd(60000), 0);
    EXPECT_EQ(contents(archivePath()), content);
    // Closed by its user once the attempt ended: the single-instance socket went with it.
    EXPECT_EQ(guardFiles(cacheFile({})), QStringList());
    EXPECT_EQ(guardFiles(testRuntimeFolder()), QStringList { QStringLiteral("com.velloa.MIRVAInstaller.lock") });
    EXPECT_EQ(lastRange(), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(requestsFor(archiveRoute), 2u);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingDuringTransfer,
    testing::Values(EndingCase { "Kill", SIGKILL, SIGKILL }, EndingCase { "Terminate", SIGTERM, 0 },
        EndingCase { "Interrupt", SIGINT, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerProcessTest, SecondLaunchLeavesTheRunningOneAloneAndEnds)
{
    InstallerProcess first(service.baseURL(), curl);
    ASSERT_TRUE(transferUnderWay());
    const pid_t tool = recordedCurl(tools.path());

    InstallerProcess second(service.baseURL(), curl);
    EXPECT_EQ(second.waitForEnd(10000), 0);
    EXPECT_EQ(requestsFor(TestReleaseService::releasesPath), 1u);
    EXPECT_EQ(requestsFor(archiveRoute), 1u);
    EXPECT_EQ(recordedCurl(tools.path()), tool);
    EXPECT_FALSE(processHasEnded(tool));
    EXPECT_FALSE(processHasEnded(first.processId()));

    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForEnd(10000), 0);
}

} // namespace
