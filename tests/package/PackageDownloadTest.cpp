#include "package/PackageDownload.h"
#include "base/ErrorDescription.h"
#include "base/Runner.h"
#include "release/DesktopRelease.h"
#include "tests/support/ArchiveFiles.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeTool.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"
#include "ui/ProgressIndicator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string archiveRoute = "/releases/mirva-2.4.1.zip";
constexpr qint64 absent = -1;

void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

struct Outcome {
    QString archivePath;
    QString error; // empty when the download succeeded
};

// downloadPackage against the test service, run on a worker thread while the main thread runs
// the event loop and the real window's progress poll.
class PackageDownloadTest : public testing::Test {
protected:
    PackageDownloadTest() { delegate.applicationDidFinishLaunching(); }

    ~PackageDownloadTest() override
    {
        service.openGate();
        if (worker.joinable())
            finish();
    }

    // The record of an archive with this content; the service writes its digest in upper case.
    static DesktopRelease releaseOf(const std::string& content)
    {
        DesktopRelease release;
        release.versionName = QStringLiteral("2.4.1");
        release.packageSize = qint64(content.size());
        release.packageHash = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256).toHex().toUpper());
        return release;
    }

    QString archivePath(const DesktopRelease& release) const
    {
        return cache.filePath(release.packageHash.toLower() + QStringLiteral(".zip"));
    }

    QString partialPath(const DesktopRelease& release) const
    {
        return archivePath(release) + QStringLiteral(".partial");
    }

    QString url() const { return service.baseURL() + QString::fromStdString(archiveRoute); }

    // Downloads from `from`, by default the archive route of the service.
    void start(const DesktopRelease& release, const QString& from = {})
    {
        worker = std::thread([this, release, packageURL = from.isEmpty() ? url() : from] {
            try {
                outcome.archivePath
                    = PackageDownload(settings, runner, display).downloadPackage(release, packageURL, cache.path());
            } catch (...) {
                outcome.error = describeCurrentError();
            }
            done = true;
        });
    }

    Outcome finish()
    {
        EXPECT_TRUE(processEventsUntil([this] { return done.load(); }, 120000));
        worker.join();
        return outcome;
    }

    Outcome download(const DesktopRelease& release, const QString& from = {})
    {
        start(release, from);
        return finish();
    }

    // The Range header of every request so far, empty for a request without one.
    std::vector<std::string> rangesAsked() const
    {
        std::vector<std::string> ranges;
        for (const RecordedRequest& request : service.requests()) {
            const auto range = request.headers.find("Range");
            ranges.push_back(range == request.headers.end() ? std::string() : range->second);
        }
        return ranges;
    }

    QString detailText() const
    {
        return delegate.installerWindow()->findChild<QLabel*>(QStringLiteral("detail"))->text();
    }

    ProgressIndicator* progress() const
    {
        return delegate.installerWindow()->findChild<ProgressIndicator*>(QStringLiteral("progress"));
    }

    QStringList downloadReports(const DesktopRelease& release) const
    {
        return { QStringLiteral("show 正在下载 MIRVA 2.4.1 | 从 CDN 下载，网络中断后可继续"),
            QStringLiteral("downloadStarted %1 | %2").arg(partialPath(release)).arg(release.packageSize) };
    }

    TestReleaseService service;
    QTemporaryDir cache;
    Runner runner;
    Settings settings = testSettings(QString());
    InstallerDelegate delegate { settings };
    RecordingDisplay display { delegate };

private:
    std::thread worker;
    std::atomic<bool> done { false };
    Outcome outcome;
};

TEST_F(PackageDownloadTest, FetchesVerifiesAndPlacesTheArchiveUnderItsLowerCaseDigest)
{
    const std::string content = patterned(300 * 1024);
    const DesktopRelease release = releaseOf(content);
    service.respond(archiveRoute, service.archive(content));

    const Outcome result = download(release);
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(result.archivePath, archivePath(release));
    EXPECT_EQ(contents(archivePath(release)), content);
    EXPECT_FALSE(QFileInfo::exists(partialPath(release)));
    EXPECT_EQ(rangesAsked(), std::vector<std::string> { "" });
    EXPECT_EQ(display.reports(), downloadReports(release) << QStringLiteral("downloadFinished"));
    EXPECT_FALSE(progress()->isIndeterminate());
    EXPECT_EQ(progress()->doubleValue(), 100);
}

TEST_F(PackageDownloadTest, RunsCurlHttpsOnlyResumingIntoThePartialFile)
{
    const QString recorded = cache.filePath(QStringLiteral("arguments"));
    settings.curlPath = writeRecordingCurl(cache.filePath(QStringLiteral("curl")), recorded);
    const std::string content = patterned(1000);
    const DesktopRelease release = releaseOf(content);
    service.respond(archiveRoute, service.archive(content));

    EXPECT_EQ(download(release).error, QString());
    const QStringList expected { QStringLiteral("--fail"), QStringLiteral("--silent"), QStringLiteral("--show-error"),
        QStringLiteral("--location"), QStringLiteral("--proto"), QStringLiteral("=https"),
        QStringLiteral("--proto-redir"), QStringLiteral("=https"), QStringLiteral("--connect-timeout"),
        QStringLiteral("30"), QStringLiteral("--speed-limit"), QStringLiteral("1024"), QStringLiteral("--speed-time"),
        QStringLiteral("60"), QStringLiteral("--retry"), QStringLiteral("2"), QStringLiteral("--continue-at"),
        QStringLiteral("-"), QStringLiteral("--output"), partialPath(release), url() };
    EXPECT_EQ(recordedArguments(recorded), expected);
}

// 48 MiB served from memory; an earlier attempt left the first 40 MiB. The service holds its
// answer back until the first poll has shown what is on disk.
TEST_F(PackageDownloadTest, ContinuesAPartialFileLeftByAnEarlierAttempt)
{
    const std::string content = patterned(48 * 1048576);
    const DesktopRelease release = releaseOf(content);
    writeFile(partialPath(release), content.substr(0, 41943040));
    service.respond(archiveRoute, service.archive(content, { .holdAfter = 0 }));

    start(release);
    ASSERT_TRUE(processEventsUntil([this] { return detailText().endsWith(QStringLiteral(" / 48.0 MB")); }));
    EXPECT_EQ(detailText(), QStringLiteral("40.0 / 48.0 MB"));
    EXPECT_EQ(progress()->value(), 83);
    // The poll shows the partial file as soon as the attempt starts, maybe before curl has asked.
    ASSERT_TRUE(processEventsUntil([this] { return !service.requests().empty(); }));
    EXPECT_EQ(rangesAsked(), std::vector<std::string> { "bytes=41943040-" });
    service.openGate();

    EXPECT_EQ(finish().error, QString());
    EXPECT_EQ(contents(archivePath(release)), content);
    EXPECT_EQ(rangesAsked().size(), 1u);
}

TEST_F(PackageDownloadTest, ReusesAVerifiedArchiveWithoutAnyTraffic)
{
    const std::string content = patterned(300 * 1024);
    const DesktopRelease release = releaseOf(content);
    writeFile(archivePath(release), content);
    service.respond(archiveRoute, service.archive(content));
    const QString initialDetail = detailText();

    const Outcome result = download(release);
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(result.archivePath, archivePath(release));
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(display.reports(), QStringList { QStringLiteral("downloadFinished") });
    EXPECT_EQ(detailText(), initialDetail);
    EXPECT_EQ(contents(archivePath(release)), content);
}

class DamagedArchive : public PackageDownloadTest, public testing::WithParamInterface<size_t> { };

// The archive of the right name is one byte short, or of the right size with a byte changed.
TEST_P(DamagedArchive, IsReplacedByAFreshDownload)
{
    const std::string content = patterned(300 * 1024);
    const DesktopRelease release = releaseOf(content);
    std::string damaged = content.substr(0, GetParam());
    damaged.back() = char(~damaged.back());
    writeFile(archivePath(release), damaged);
    service.respond(archiveRoute, service.archive(content));

    const Outcome result = download(release);
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(rangesAsked(), std::vector<std::string> { "" });
    EXPECT_EQ(contents(archivePath(release)), content);
    EXPECT_FALSE(QFileInfo::exists(partialPath(release)));
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedArchive, testing::Values(300 * 1024 - 1, 300 * 1024));

struct TransferCase {
    const char* name;
    TestReleaseService::Handler (*answers)(TestReleaseService& service, const std::string& content);
    size_t leftOver; // bytes of the archive that an earlier attempt left in the partial file
    const char* error; // empty when the download succeeds
    std::vector<std::string> ranges; // the Range header of each request, empty for none
    qint64 partialAfter; // size of the partial file afterwards, or `absent`
};

// Failure messages name the case.
void PrintTo(const TransferCase& which, std::ostream* stream) { *stream << which.name; }

class TransferFailure : public PackageDownloadTest, public testing::WithParamInterface<TransferCase> { };

TEST_P(TransferFailure, EndsWithItsOutcomeAndLeavesTheFilesAsSpecified)
{
    const TransferCase& transfer = GetParam();
    const std::string content = patterned(300 * 1024);
    const DesktopRelease release = releaseOf(content);
    if (transfer.leftOver > 0)
        writeFile(partialPath(release), content.substr(0, transfer.leftOver));
    service.respond(archiveRoute, transfer.answers(service, content));

    const Outcome result = download(release);
    EXPECT_EQ(result.error, QString::fromUtf8(transfer.error));
    EXPECT_EQ(rangesAsked(), transfer.ranges);
    EXPECT_EQ(sizeOrAbsent(partialPath(release)), transfer.partialAfter);
    if (result.error.isEmpty())
        EXPECT_EQ(contents(archivePath(release)), content);
    else
        EXPECT_FALSE(QFileInfo::exists(archivePath(release)));
}

INSTANTIATE_TEST_SUITE_P(Transfers, TransferFailure,
    testing::Values(
        // The first transfer fails: the partial file goes and the second starts at byte 0.
        TransferCase { "ConnectionDroppedInTheFirstTransfer",
            [](TestReleaseService& service, const std::string& content) {
                return TestReleaseService::sequence(
                    { service.archive(content, { .dropAfter = 65536 }), service.archive(content) });
            },
            102400, "", { "bytes=102400-", "" }, absent },
        TransferCase { "ServerWithoutRangeSupport",
            [](TestReleaseService& service, const std::string& content) {
                return service.archive(content, { .ignoreRanges = true });
            },
            102400, "", { "bytes=102400-", "" }, absent },
        // The second transfer's failure is the attempt's; the partial file stays as it left it.
        TransferCase { "HttpErrorTwice",
            [](TestReleaseService& service, const std::string& content) {
                return service.archive(content, { .errorStatus = 404 });
            },
            102400, "操作失败或被取消（curl，退出码 22）", { "bytes=102400-", "" }, absent },
        TransferCase { "ConnectionDroppedInTheSecondTransfer",
            [](TestReleaseService& service, const std::string& content) {
                return TestReleaseService::sequence({ service.archive(content, { .errorStatus = 404 }),
                    service.archive(content, { .dropAfter = 65536 }) });
            },
            0, "操作失败或被取消（curl，退出码 18）", { "", "" }, 65536 },
        // A complete file that fails verification is removed.
        TransferCase { "WrongDigest",
            [](TestReleaseService& service, const std::string& content) {
                return service.archive(content, { .corruptByte = 200000 });
            },
            0, "安装包 SHA-256 校验失败", { "" }, absent }),
    [](const auto& info) { return std::string(info.param.name); });

// The service holds its answer after 1 MiB; curl writes to the file in blocks, so the test waits
// until half of that has arrived and expects at most the whole of it afterwards.
TEST_F(PackageDownloadTest, CancellationWhileCurlRunsKeepsThePartialFileForTheNextAttempt)
{
    const std::string content = patterned(2 * 1048576);
    const DesktopRelease release = releaseOf(content);
    service.respond(archiveRoute, service.archive(content, { .holdAfter = 1048576 }));

    start(release);
    ASSERT_TRUE(processEventsUntil([&] { return QFileInfo(partialPath(release)).size() >= 524288; }));
    runner.requestCancellation();
    EXPECT_EQ(finish().error, QStringLiteral("安装已取消"));
    EXPECT_GE(sizeOrAbsent(partialPath(release)), 524288);
    EXPECT_LE(sizeOrAbsent(partialPath(release)), 1048576);
    EXPECT_EQ(contents(partialPath(release)), content.substr(0, size_t(sizeOrAbsent(partialPath(release)))));
    EXPECT_FALSE(QFileInfo::exists(archivePath(release)));
    EXPECT_EQ(rangesAsked(), std::vector<std::string> { "" });
    EXPECT_EQ(display.reports(), downloadReports(release));
}

// curl stands in as a tool that leaves a complete 4 GiB partial file (sparse), so that the check
// of the download is still hashing when the user quits.
TEST_F(PackageDownloadTest, CancellationWhileTheDownloadIsCheckedKeepsThePartialFile)
{
    settings.curlPath = writeFakeTool(cache.filePath(QStringLiteral("curl")),
        QStringLiteral("while [ \"$1\" != --output ]; do shift; done\ntruncate -s 4294967296 \"$2\"\n"));
    ASSERT_FALSE(settings.curlPath.isEmpty());
    DesktopRelease release = releaseOf(std::string());
    release.packageSize = qint64(4) << 30;

    start(release);
    ASSERT_TRUE(processEventsUntil([&] { return descriptorsOpenOn(partialPath(release)) > 0; }));
    runner.requestCancellation();
    EXPECT_EQ(finish().error, QStringLiteral("安装已取消"));
    EXPECT_EQ(sizeOrAbsent(partialPath(release)), release.packageSize);
    EXPECT_FALSE(QFileInfo::exists(archivePath(release)));
}

// A file that an earlier attempt left, 4 GiB (sparse) so that its check is still hashing when the
// user quits: the verified archive that would be reused, or a complete partial file. The
// cancellation ends the download there; it says nothing about the file, which stays for the next
// start, and no download is announced that never happens.
struct LeftBehindCase {
    const char* name;
    bool archive; // the file lies at the archive's name, else at the partial file's
};

void PrintTo(const LeftBehindCase& leftBehind, std::ostream* stream) { *stream << leftBehind.name; }

class CancellationWhileChecking : public PackageDownloadTest, public testing::WithParamInterface<LeftBehindCase> { };

TEST_P(CancellationWhileChecking, KeepsTheFileLeftBehindAndAsksNothing)
{
    DesktopRelease release = releaseOf(std::string());
    release.packageSize = qint64(4) << 30;
    const QString left = GetParam().archive ? archivePath(release) : partialPath(release);
    QFile file(left);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(release.packageSize));
    file.close();

    start(release);
    ASSERT_TRUE(processEventsUntil([&] { return descriptorsOpenOn(left) > 0; }));
    runner.requestCancellation();
    EXPECT_EQ(finish().error, QStringLiteral("安装已取消"));
    EXPECT_EQ(display.reports(), GetParam().archive ? QStringList() : downloadReports(release));
    EXPECT_EQ(sizeOrAbsent(left), release.packageSize);
    EXPECT_EQ(sizeOrAbsent(GetParam().archive ? partialPath(release) : archivePath(release)), absent);
    EXPECT_TRUE(service.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, CancellationWhileChecking,
    testing::Values(LeftBehindCase { "VerifiedArchiveToReuse", true }, LeftBehindCase { "CompletePartialFile", false }),
    [](const auto& info) { return std::string(info.param.name); });

// What an earlier run or someone else left at the two names makes way: a folder with something
// in it, a link (whose target stays untouched), a partial file larger than the archive.
struct LeftoverCase {
    const char* name;
    void (*leave)(const QString& archivePath, const QString& partialPath, const QString& outside);
};

void PrintTo(const LeftoverCase& leftover, std::ostream* stream) { *stream << leftover.name; }

class Leftover : public PackageDownloadTest, public testing::WithParamInterface<LeftoverCase> { };

TEST_P(Leftover, MakesWayAndTheDownloadSucceeds)
{
    const std::string content = patterned(300 * 1024);
    const DesktopRelease release = releaseOf(content);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("keep"));
    writeFile(outside, "not the cache's");
    GetParam().leave(archivePath(release), partialPath(release), outside);
    service.respond(archiveRoute, service.archive(content));

    EXPECT_EQ(download(release).error, QString());
    EXPECT_EQ(contents(archivePath(release)), content);
    EXPECT_FALSE(QFileInfo::exists(partialPath(release)));
    EXPECT_EQ(rangesAsked(), std::vector<std::string> { "" });
    EXPECT_EQ(contents(outside), "not the cache's");
}

INSTANTIATE_TEST_SUITE_P(Names, Leftover,
    testing::Values(LeftoverCase { "FolderAtTheArchiveName",
                        [](const QString& archive, const QString&, const QString&) {
                            QDir().mkpath(archive + QStringLiteral("/inside"));
                        } },
        LeftoverCase { "FolderAtThePartialName",
            [](const QString&, const QString& partial, const QString&) {
                QDir().mkpath(partial + QStringLiteral("/inside"));
            } },
        LeftoverCase { "LinkAtThePartialName",
            [](const QString&, const QString& partial, const QString& outside) { QFile::link(outside, partial); } },
        LeftoverCase { "LinkToAFolderAtTheArchiveName",
            [](const QString& archive, const QString&, const QString& outside) {
                QFile::link(QFileInfo(outside).path(), archive);
            } },
        LeftoverCase { "PartialFileLargerThanTheArchive",
            [](const QString&, const QString& partial, const QString&) {
                writeFile(partial, patterned(300 * 1024 + 1));
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// A partial file of the full size is checked before anything is asked: a sound one is placed
// without a request; a damaged one goes and the archive is fetched from byte 0.
TEST_F(PackageDownloadTest, CompletePartialFileIsPlacedWithoutARequest)
{
    const std::string content = patterned(300 * 1024);
    const DesktopRelease release = releaseOf(content);
    writeFile(partialPath(release), content);
    service.respond(archiveRoute, service.archive(content));

    EXPECT_EQ(download(release).error, QString());
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(contents(archivePath(release)), content);
    EXPECT_FALSE(QFileInfo::exists(partialPath(release)));
}

TEST_F(PackageDownloadTest, CompletePartialFileThatFailsIsFetchedAgainFromTheStart)
{
    const std::string content = patterned(300 * 1024);
    const DesktopRelease release = releaseOf(content);
    std::string damaged = content;
    damaged[1000] = char(~damaged[1000]);
    writeFile(partialPath(release), damaged);
    service.respond(archiveRoute, service.archive(content));

    EXPECT_EQ(download(release).error, QString());
    EXPECT_EQ(rangesAsked(), std::vector<std::string> { "" });
    EXPECT_EQ(contents(archivePath(release)), content);
}

// The service sends 10 MiB more than the release says, once with a length and once without:
// curl is stopped at packageSize bytes both times, and the file it wrote is given back.
TEST_F(PackageDownloadTest, ServerThatSendsMoreThanThePackageSizeIsStoppedAtIt)
{
    const std::string content = patterned(300 * 1024);
    const DesktopRelease release = releaseOf(content);
    const std::string oversize = std::string(content.size() + 10 * 1048576, 'x');
    service.respond(archiveRoute,
        TestReleaseService::sequence(
            { service.archive(oversize), service.archive(oversize, { .ignoreRanges = true }) }));
    const QString watched = partialPath(release);
    std::atomic<qint64> largest { 0 };
    std::atomic<bool> watching { true };
    std::thread watcher([&] {
        while (watching)
            largest = std::max(largest.load(), QFileInfo(watched).size());
    });

    EXPECT_EQ(download(release).error, QStringLiteral("安装包大小校验失败"));
    watching = false;
    watcher.join();
    EXPECT_LE(largest.load(), release.packageSize);
    EXPECT_EQ(rangesAsked(), (std::vector<std::string> { "", "" }));
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

// curl reads "[1-2]" and "{a,b}" as lists of URLs; the installer asks for the one location.
TEST_F(PackageDownloadTest, GlobbingCharactersInThePackageUrlMakeOneRequest)
{
    const std::string content = patterned(1000);
    const DesktopRelease release = releaseOf(content);
    const std::string route = "/cdn/[1-2]/{a,b}.zip";
    service.respond(route, service.archive(content));

    EXPECT_EQ(download(release, service.baseURL() + QString::fromStdString(route) + QStringLiteral("?v=[1-2]")).error,
        QString());
    const std::vector<RecordedRequest> requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, route);
    EXPECT_EQ(requests[0].query, "v=%5B1-2%5D");
}

// Once a release is accepted, the archives of every other release go, and only those: names of
// exactly 64 lower-case hexadecimal digits and ".zip" or ".zip.partial". A link of such a name
// goes, never what it points to.
TEST(OtherArchives, AreRemovedOnceAReleaseIsAcceptedAndNothingElse)
{
    QTemporaryDir cache;
    QTemporaryDir outside;
    const std::string current(64, 'c');
    const std::string other(64, 'a');
    const std::string another(64, 'b');
    DesktopRelease release;
    release.packageHash = QString::fromStdString(std::string(64, 'C'));

    const std::vector<std::string> removed { other + ".zip", other + ".zip.partial", another + ".zip" };
    const std::vector<std::string> kept { current + ".zip", current + ".zip.partial", std::string(64, 'A') + ".zip",
        std::string(63, 'a') + ".zip", other + ".zip.old", other + ".partial", "notes.txt",
        "release-0F8FAD5B-D9CB-469F-A165-70867728950E.json" };
    for (const std::string& name : removed)
        writeFile(cache.filePath(QString::fromStdString(name)), "x");
    for (const std::string& name : kept)
        writeFile(cache.filePath(QString::fromStdString(name)), "x");
    const QString target = outside.filePath(QStringLiteral("target.zip"));
    writeFile(target, "outside");
    const QString link = cache.filePath(QString::fromStdString(std::string(64, 'd') + ".zip.partial"));
    ASSERT_TRUE(QFile::link(target, link));

    PackageDownload::removeOtherArchives(cache.path(), release);
    QStringList left = QDir(cache.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QStringList expected;
    for (const std::string& name : kept)
        expected << QString::fromStdString(name);
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(contents(target), "outside");
}

} // namespace
