#include "base/ErrorDescription.h"
#include "base/Runner.h"
#include "package/PackageDownload.h"
#include "platform/FileSystem.h"
#include "release/DesktopRelease.h"
#include "release/LatestRelease.h"
#include "tests/support/ArchiveFiles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const std::string archiveRoute = "/cdn/MIRVA.zip";

void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// A cache folder on a file system of its own, 4 MiB of memory, that something else fills.
// Making one needs the right to mount; without it the tests are skipped.
class FullDisk : public testing::Test {
protected:
    void SetUp() override
    {
        if (!smallDisk.isMounted())
            GTEST_SKIP() << "no right to mount a small file system here";
    }

    // Writes a filler file until no more than `room` bytes are left.
    void leaveRoom(qint64 room)
    {
        QFile filler(file("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (freeSpace(disk.path()) > room)
            ASSERT_EQ(filler.write(block), block.size());
    }

    QString file(const std::string& name) const { return disk.filePath(QString::fromStdString(name)); }

    QString describeFailure(const std::function<void()>& operation)
    {
        try {
            operation();
            return QStringLiteral("no failure");
        } catch (...) {
            return describeCurrentError();
        }
    }

    const std::string content = patterned(3 * 1048576);
    QTemporaryDir disk;
    const SmallFileSystem smallDisk { disk.path(), "4m" };
    TestReleaseService service;
    Runner runner;
    RecordingDisplay display;
    Settings settings = testSettings(service.baseURL());
};

// The lookup cannot store its answer; the verified archive already in the cache stays as it is.
TEST_F(FullDisk, LookupSaysTheDiskIsFullAndKeepsTheVerifiedArchive)
{
    const std::string verified = patterned(100000);
    writeFile(file(sha256Hex(verified) + ".zip"), verified);
    leaveRoom(0);
    service.respond(TestReleaseService::releasesPath,
        TestReleaseService::body(releaseAnswer({ releaseRecord("2.4.1", 241) }) + std::string(200000, ' ')));

    EXPECT_EQ(describeFailure([&] { latest(disk.path(), settings, runner); }),
        QStringLiteral("磁盘空间不足，无法保存正式版本记录：缓存文件夹所在磁盘已满"));
    EXPECT_EQ(contents(file(sha256Hex(verified) + ".zip")), verified);
}

// The rest of the archive does not fit: nothing is asked, and the partial file stays for later.
TEST_F(FullDisk, DownloadThatCannotFitSaysSoAndKeepsThePartialFile)
{
    DesktopRelease release;
    release.versionName = QStringLiteral("2.4.1");
    release.packageSize = qint64(content.size());
    release.packageHash = QString::fromStdString(sha256Hex(content));
    const QString partial = file(sha256Hex(content) + ".zip.partial");
    writeFile(partial, content.substr(0, 1048576));
    leaveRoom(1048576);
    service.respond(archiveRoute, service.archive(content));

    const QString failure = describeFailure([&] {
        PackageDownload(settings, runner, display)
            .downloadPackage(release, service.baseURL() + QString::fromStdString(archiveRoute), disk.path());
    });
    EXPECT_TRUE(
        failure.startsWith(QStringLiteral("磁盘空间不足，无法下载安装包：还需 2.0 MB，缓存文件夹所在磁盘仅剩 ")))
        << failure.toStdString();
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(contents(partial), content.substr(0, 1048576));
}

} // namespace
