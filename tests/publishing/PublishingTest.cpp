#include "base/Settings.h"
#include "release/ReleaseAnswer.h"
#include "tests/publishing/PublishingSite.h"
#include "tests/publishing/TreeSnapshot.h"
#include "tests/publishing/ZipListing.h"
#include "tests/support/NobodyFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/TestReleaseService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString documentPath = QString::fromStdString(TestReleaseService::releasesPath);
const QString x64 = QStringLiteral("stable-x64");
const QString arm64 = QStringLiteral("stable-arm64");

// The installer's own request path, query included: a static site must ignore the query.
QString query(const QString& channel)
{
    return documentPath + QStringLiteral("?productCode=mirva&platform=macos&channel=") + channel
        + QStringLiteral("&buildNumber=0&t=1700000000");
}

class Publishing : public testing::Test {
protected:
    PublishingSite site;
};

// Each step publishes one release; afterwards an installer of each channel must read the newest
// release of its channel from the site, and every archive must be what its record says, through
// its URL as published (an application named "100%.app" included, with a binary Info.plist).
TEST_F(Publishing, PublishesReleasesThatTheInstallerOfEachChannelReads)
{
    struct Newest {
        QString version;
        qint64 build;
    };
    const struct {
        const char* name;
        QString version;
        qint64 build;
        QStringList channels;
        Newest x64, arm64;
        QString folderName = QStringLiteral("VelloaMIRVA.app");
        BundleBuilder::InfoPlist format = BundleBuilder::InfoPlist::Xml;
    } steps[] = {
        { "into an empty site", "1.0", 100, { x64, arm64 }, { "1.0", 100 }, { "1.0", 100 } },
        { "a second release", "1.1", 110, { x64 }, { "1.1", 110 }, { "1.0", 100 } },
        { "another channel, a lower build, another name", "1.2", 105, { arm64 }, { "1.1", 110 }, { "1.2", 105 },
            QStringLiteral("100%.app"), BundleBuilder::InfoPlist::Binary },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const QString app
            = site.bundle(BundleBuilder(step.folderName).shortVersion(step.version).infoPlist(step.format));
        const QMap<QString, QString> appBefore = treeSnapshot(app);

        const PublishResult result = site.publish(app, step.version, step.build, step.channels);
        ASSERT_EQ(result.status, 0) << result.errors.toStdString();
        EXPECT_EQ(treeSnapshot(app), appBefore);

        const nlohmann::json printed = nlohmann::json::parse(result.output.toStdString());
        ASSERT_EQ(printed.size(), size_t(step.channels.size()));
        for (size_t index = 0; index < printed.size(); ++index) {
            EXPECT_EQ(printed[index]["channel"], step.channels[qsizetype(index)].toStdString());
            EXPECT_EQ(printed[index]["versionName"], step.version.toStdString());
            EXPECT_EQ(printed[index]["buildNumber"], step.build);
        }

        for (const auto& [channel, newest] : { std::pair { x64, step.x64 }, std::pair { arm64, step.arm64 } }) {
            const DesktopRelease accepted = acceptedRelease(site.fetch(query(channel)), channel);
            EXPECT_EQ(accepted.versionName, newest.version) << channel.toStdString();
            EXPECT_EQ(accepted.buildNumber, newest.build) << channel.toStdString();
        }

        const nlohmann::json document = nlohmann::json::parse(site.fetch(documentPath).toStdString());
        for (const nlohmann::json& record : document["data"]) {
            const QByteArray archive = site.fetch(QString::fromStdString(record["packageUrl"]));
            EXPECT_EQ(archive.size(), record["packageSize"].get<qint64>());
            EXPECT_EQ(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString(),
                record["packageHash"]);
        }
    }
}

TEST_F(Publishing, TheSiteServesTheDocumentFreshAndTheArchivesForeverWithRanges)
{
    const PublishResult result = site.publish(site.bundle(QStringLiteral("1.0")), QStringLiteral("1.0"), 100, { x64 });
    ASSERT_EQ(result.status, 0) << result.errors.toStdString();
    const std::string url = nlohmann::json::parse(result.output.toStdString())[0]["packageUrl"];

    QByteArray headers;
    site.fetch(query(x64), &headers);
    EXPECT_TRUE(headers.contains("\r\nContent-Type: application/json")) << headers.toStdString();
    EXPECT_TRUE(headers.contains("\r\nCache-Control: no-cache\r\n")) << headers.toStdString();

    const QByteArray whole = site.fetch(QString::fromStdString(url), &headers);
    EXPECT_TRUE(headers.contains("\r\nContent-Type: application/zip\r\n")) << headers.toStdString();
    EXPECT_TRUE(headers.contains("\r\nCache-Control: public, max-age=31536000, immutable\r\n"))
        << headers.toStdString();
    const QByteArray part = site.fetch(QString::fromStdString(url), &headers, QStringLiteral("10-19"));
    EXPECT_TRUE(headers.startsWith("HTTP/1.1 206")) << headers.toStdString();
    EXPECT_EQ(part, whole.mid(10, 10));

    // Only the document and the archives are published; a publish's lock and temporary files
    // are not, nor anything else that lands in the site.
    QFile stray(site.sitePath() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    for (const QString& path : { QStringLiteral("/notes.txt"), QStringLiteral("/"), QStringLiteral("/mir-webapps/") })
        EXPECT_THROW(site.fetch(path), std::runtime_error) << path.toStdString();
}

// Keeps a publish from writing into the site folder `folder` and the folders in it while the
// object lives, and lets it write into every other folder of the site. Modes do not stop root:
// a test run as root publishes as nobody and gives the other folders to nobody meanwhile.
class UnwritableFolder {
public:
    UnwritableFolder(const QString& site, const QString& folder)
        : folder(folder)
    {
        folders.append(site);
        QDirIterator iterator(site, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (iterator.hasNext())
            folders.append(iterator.next());
        apply(true);
    }
    ~UnwritableFolder() { apply(false); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    bool locks(const QString& path) const { return path == folder || path.startsWith(folder + QLatin1Char('/')); }

    void apply(bool locked) const
    {
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
        for (const QString& path : folders) {
            if (geteuid() == 0) {
                const uid_t owner = locked && !locks(path) ? nobody : 0;
                EXPECT_EQ(chown(QFile::encodeName(path).constData(), owner, owner), 0) << path.toStdString();
            } else if (locks(path)) {
                QFile::setPermissions(path, locked ? readable : readable | QFile::WriteOwner);
            }
        }
    }

    QString folder;
    QStringList folders;
};

// Build numbers of the records in the site's document for `channel`.
std::vector<qint64> builds(const PublishingSite& site, const QString& channel)
{
    std::vector<qint64> found;
    const nlohmann::json document = nlohmann::json::parse(site.fetch(documentPath).toStdString());
    for (const nlohmann::json& record : document["data"])
        if (record["channel"] == channel.toStdString())
            found.push_back(record["buildNumber"]);
    return found;
}

// `app` after `change` was made to it.
QString changed(const QString& app, const std::function<bool(const QString&)>& change)
{
    if (!change(app))
        throw std::runtime_error("cannot change the bundle " + app.toStdString());
    return app;
}

// A refused publish says why and leaves SITE byte for byte as it was: a bundle that installers
// would refuse or could not start, a key, a channel or a site that cannot be used.
TEST_F(Publishing, RefusedPublishesLeaveTheSiteAsItWas)
{
    const PublishResult first = site.publish(site.bundle(QStringLiteral("1.0")), QStringLiteral("1.0"), 100, { x64 });
    ASSERT_EQ(first.status, 0) << first.errors.toStdString();

    const QString ecKey = site.folder() + QStringLiteral("/p256.key");
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("/usr/bin/openssl"),
            { QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-out"), ecKey }),
        0);
    const QString v11 = QStringLiteral("1.1");
    const QString good = site.bundle(v11);
    const QString whole = site.sitePath();
    const std::string agent = builtSettings().agentBundleIdentifier.toStdString();
    const auto program = [](const QString& app) { return app + QStringLiteral("/Contents/MacOS/VelloaMIRVA"); };
    const auto info = [](const QString& app) { return app + QStringLiteral("/Contents/Info.plist"); };
    const auto writeInfo = [&](const QByteArray& bytes) {
        return changed(site.bundle(v11), [&](const QString& app) {
            QFile file(info(app));
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        });
    };
    // The archive is staged before the document: this refusal comes after the site was written to.
    const QString documentFolder = site.sitePath() + QStringLiteral("/mir-webapps/dev/client/upgrade");
    const struct {
        const char* name;
        QString app;
        QString version;
        QString key;
        QString unwritable; // a folder of the site that the publish may not write into
        std::string reason;
        QString channel = x64;
        int status = 1;
    } cases[] = {
        { "a version that differs", good, QStringLiteral("1.1.0"), {}, {},
            "CFBundleShortVersionString is \"1.1\", expected --version \"1.1.0\"" },
        { "another identifier",
            site.bundle(BundleBuilder().shortVersion(v11).identifier(QStringLiteral("com.example.A"))), v11, {}, {},
            "CFBundleIdentifier is \"com.example.A\", expected \"" + agent + "\"" },
        { "a bundle without an identifier", site.bundle(BundleBuilder().shortVersion(v11).identifier({})), v11, {}, {},
            "Info.plist has no CFBundleIdentifier (a string, expected \"" + agent + "\")" },
        { "a version that is no string", site.bundle(BundleBuilder().shortVersionNumber(1.1)), v11, {}, {},
            "has no CFBundleShortVersionString" },
        { "no executable named", site.bundle(BundleBuilder().shortVersion(v11).executable({}, {})), v11, {}, {},
            "Info.plist has no CFBundleExecutable" },
        { "the program missing",
            changed(site.bundle(v11), [&](const QString& app) { return QFile::remove(program(app)); }), v11, {}, {},
            "Contents/MacOS/VelloaMIRVA, the program that CFBundleExecutable names, cannot be found" },
        { "the program not executable",
            changed(site.bundle(v11),
                [&](const QString& app) {
                    return QFile::setPermissions(
                        program(app), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
                }),
            v11, {}, {}, "the program that CFBundleExecutable names, is not executable" },
        { "a bundle without Info.plist",
            site.bundle(BundleBuilder().shortVersion(v11).infoPlist(BundleBuilder::InfoPlist::None)), v11, {}, {},
            "Contents/Info.plist: cannot open" },
        { "an Info.plist that is no property list", writeInfo("CFBundleIdentifier = com.velloa.MirAgent\n"), v11, {},
            {}, "Contents/Info.plist: not a property list in XML or binary form" },
        { "an Info.plist over 1 MiB", writeInfo(QByteArray(1024 * 1024 + 1, ' ')), v11, {}, {},
            "Contents/Info.plist: too large" },
        { "an Info.plist through a link",
            changed(site.bundle(v11),
                [&](const QString& app) {
                    return QFile::rename(info(app), app + QStringLiteral("/Info.plist"))
                        && QFile::link(QStringLiteral("../Info.plist"), info(app));
                }),
            v11, {}, {}, "Contents/Info.plist: cannot open" },
        { "a channel that installers never ask for", good, v11, {}, {}, "\"stabel-x64\" is no channel",
            QStringLiteral("stabel-x64"), 64 },
        { "a key that is not Ed25519", good, v11, ecKey, {}, "not a PEM Ed25519 private key" },
        { "an unwritable site", good, v11, {}, whole, "cannot make the folder: Permission denied" },
        { "an unwritable document folder", good, v11, {}, documentFolder,
            "cannot write into the folder: Permission denied" },
    };
    const QMap<QString, QString> before = treeSnapshot(site.sitePath());
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        std::optional<UnwritableFolder> unwritable;
        if (!refused.unwritable.isEmpty())
            unwritable.emplace(site.sitePath(), refused.unwritable);
        const PublishResult result
            = site.publish(refused.app, refused.version, 110, { refused.channel }, refused.key, unwritable.has_value());
        unwritable.reset();
        EXPECT_EQ(result.status, refused.status);
        EXPECT_TRUE(result.errors.startsWith("mirva-release: ")) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(refused.reason)) << result.errors.toStdString();
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_EQ(treeSnapshot(site.sitePath()), before);
    }
}

// A build below the newest of its channel, or another archive or version under a published build
// number, is refused with the option that allows it (the other one does not), and published with
// it, saying so; the installer's view of the channel is then what the output says.
TEST_F(Publishing, RollbackAndReplacementOnlyWhenAsked)
{
    const PublishResult first = site.publish(site.bundle(QStringLiteral("1.1")), QStringLiteral("1.1"), 110, { x64 });
    ASSERT_EQ(first.status, 0) << first.errors.toStdString();
    const QString rollback = QStringLiteral("--allow-rollback");
    const QString replace = QStringLiteral("--allow-replace");
    const struct {
        const char* name;
        QString app;
        QString version;
        qint64 build;
        QString allowing;
        QString notAllowing;
        const char* reason;
        const char* note;
        qint64 offered; // the build that an installer of the channel takes afterwards
    } cases[] = {
        { "a lower build", site.bundle(QStringLiteral("1.0")), QStringLiteral("1.0"), 105, rollback, replace,
            "build 105 is lower than build 110, the newest in stable-x64, so installers would never offer it; give "
            "--allow-rollback",
            "build 105 is lower than build 110, the newest in stable-x64: published as --allow-rollback asks", 110 },
        { "the same build, another archive",
            site.bundle(BundleBuilder().shortVersion(QStringLiteral("1.1")).file(QStringLiteral("Contents/fix"), "1")),
            QStringLiteral("1.1"), 110, replace, rollback,
            "stable-x64 already has build 110 with another archive or version, which users may be downloading; give "
            "--allow-replace",
            "stable-x64 already has build 110 with another archive or version: replaced as --allow-replace asks", 110 },
        { "the same build, another version", site.bundle(QStringLiteral("1.1.1")), QStringLiteral("1.1.1"), 110,
            replace, rollback, "already has build 110 with another archive or version",
            "replaced as --allow-replace asks", 110 },
    };
    for (const auto& override : cases) {
        SCOPED_TRACE(override.name);
        const QStringList arguments = site.publishArguments(override.app, override.version, override.build, { x64 });
        const QMap<QString, QString> before = treeSnapshot(site.sitePath());
        for (const QStringList& options : { QStringList(), QStringList { override.notAllowing } }) {
            const PublishResult refused = site.run(arguments + options);
            EXPECT_EQ(refused.status, 1);
            EXPECT_TRUE(refused.errors.contains(override.reason)) << refused.errors.toStdString();
            EXPECT_EQ(treeSnapshot(site.sitePath()), before);
        }

        const PublishResult allowed = site.run(arguments + QStringList { override.allowing });
        ASSERT_EQ(allowed.status, 0) << allowed.errors.toStdString();
        EXPECT_TRUE(allowed.errors.contains(override.note)) << allowed.errors.toStdString();
        const nlohmann::json written = nlohmann::json::parse(allowed.output.toStdString())[0];
        const std::vector<qint64> published = builds(site, x64);
        EXPECT_EQ(std::count(published.begin(), published.end(), override.build), 1);
        const DesktopRelease offered = acceptedRelease(site.fetch(query(x64)), x64);
        EXPECT_EQ(offered.buildNumber, override.offered);
        if (override.offered == override.build) {
            EXPECT_EQ(offered.packageHash.toStdString(), written["packageHash"]);
            EXPECT_EQ(offered.versionName, override.version);
        }
    }
}

// Reads `publish`'s errors into `errors` until it says that it waits for the site's lock, ends or
// has run for a minute; whether it said so.
bool saysItWaitsForTheLock(QProcess& publish, QByteArray& errors)
{
    const QByteArray waiting = "waiting until another command on the site ends";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!errors.contains(waiting) && std::chrono::steady_clock::now() < deadline
        && publish.state() != QProcess::NotRunning) {
        publish.waitForReadyRead(5);
        errors += publish.readAllStandardError();
    }
    return errors.contains(waiting);
}

// The environment that makes mirva-release meet `fault` (see PublishFaults.cpp). The sanitizers'
// runtime then no longer comes first among the libraries, which is harmless here.
QStringList withFault(const QString& fault)
{
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    return { QStringLiteral("LD_PRELOAD=" PUBLISH_FAULTS_LIBRARY), QStringLiteral("PUBLISH_FAULT=") + fault,
        QStringLiteral("ASAN_OPTIONS=") + QString::fromLocal8Bit(asan.isEmpty() ? asan : asan + ':')
            + QStringLiteral("verify_asan_link_order=0") };
}

const char* const endedBeforePublished = "mirva-release: ended by SIGTERM before the release was published; the site "
                                         "is as it was\n";

// A publish ended by SIGTERM, or meeting a failure, at any of its steps leaves the site byte for
// byte as it was and no work folder, until the archive is being placed: from there it publishes
// whole. Every later publish works.
TEST_F(Publishing, AnEndedPublishLeavesTheSiteAsItWasOrPublishesWhole)
{
    const PublishResult first = site.publish(site.bundle(QStringLiteral("1.0")), QStringLiteral("1.0"), 100, { x64 });
    ASSERT_EQ(first.status, 0) << first.errors.toStdString();
    const QStringList arguments
        = site.publishArguments(site.bundle(QStringLiteral("1.1")), QStringLiteral("1.1"), 110, { x64 });
    const struct {
        const char* name;
        const char* fault;
        int status;
        const char* errors;
    } cases[] = {
        { "making the work folder", "signal mkdtemp 1", -1, endedBeforePublished },
        { "signing the copy", "signal fork 1", -1, endedBeforePublished },
        { "verifying the copy", "signal fork 2", -1, endedBeforePublished },
        { "zipping the copy", "signal fork 3", -1, endedBeforePublished },
        { "locking the site", "signal flock 1", -1, endedBeforePublished },
        { "with the archive staged", "signal fsync 1", -1, endedBeforePublished },
        { "with the document staged", "signal fsync 2", -1, endedBeforePublished },
        { "the archive cannot be placed", "fail link 1", 1, "cannot place the archive: Input/output error\n" },
        { "the document cannot be renamed after the archive was placed", "fail rename 1", 1,
            "cannot replace the release document: Input/output error\n" },
        { "placing the archive", "signal link 1", 0, "" },
    };
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.name);
        const QMap<QString, QString> before = treeSnapshot(site.sitePath());
        const PublishResult result = site.run(arguments, false, withFault(QLatin1String(ending.fault)));
        EXPECT_EQ(result.status, ending.status) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.endsWith(ending.errors)) << result.errors.toStdString();
        EXPECT_EQ(site.leftInTemporaryFolder(), QStringList());
        if (ending.status != 0)
            EXPECT_EQ(treeSnapshot(site.sitePath()), before);
        else
            EXPECT_EQ(builds(site, x64), (std::vector<qint64> { 100, 110 }));
    }
    const PublishResult next = site.publish(site.bundle(QStringLiteral("1.2")), QStringLiteral("1.2"), 120, { x64 });
    EXPECT_EQ(next.status, 0) << next.errors.toStdString();
    EXPECT_EQ(acceptedRelease(site.fetch(query(x64)), x64).buildNumber, 120);
}

// SIGINT, SIGTERM and SIGHUP from outside, while the publish waits for the site's lock with its
// signed archive made: each ends it with the site as it was and its work folder removed.
TEST_F(Publishing, EndingSignalsWhileWaitingForTheLockLeaveNothingBehind)
{
    const QStringList arguments
        = site.publishArguments(site.bundle(QStringLiteral("1.0")), QStringLiteral("1.0"), 100, { x64 });
    const QMap<QString, QString> before = treeSnapshot(site.sitePath());
    const int lock = open(QFile::encodeName(site.sitePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        SCOPED_TRACE(sigabbrev_np(signal));
        QProcess publish;
        site.start(publish, arguments);
        QByteArray errors;
        ASSERT_TRUE(saysItWaitsForTheLock(publish, errors)) << errors.toStdString();
        EXPECT_FALSE(site.leftInTemporaryFolder().isEmpty());
        kill(pid_t(publish.processId()), signal);
        ASSERT_TRUE(publish.waitForFinished(60'000));
        EXPECT_EQ(publish.exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE((errors + publish.readAllStandardError()).contains(
            QByteArray("ended by SIG") + sigabbrev_np(signal) + " before the release was published"));
        EXPECT_EQ(site.leftInTemporaryFolder(), QStringList());
        EXPECT_EQ(treeSnapshot(site.sitePath()), before);
    }
    flock(lock, LOCK_UN);
    close(lock);
}

// A hand-edited document nested 400,000 levels deep is refused with the reason, before anything
// is staged; once it is replaced, publishing works.
TEST_F(Publishing, ADocumentNestedTooDeeplyIsRefusedBeforeAnythingIsStaged)
{
    const QString document = site.sitePath() + documentPath;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(document).absolutePath()));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray levels(400'000, '[');
    file.write(R"({"code": 0, "data": [{"productCode": "mirva", "platform": "macos", "channel": "stable-x64", )"
               R"("buildNumber": 1, "extra": )"
        + levels + QByteArray(400'000, ']') + "}]}");
    file.close();
    const QString app = site.bundle(QStringLiteral("1.0"));
    const QMap<QString, QString> before = treeSnapshot(site.sitePath());

    const PublishResult refused = site.publish(app, QStringLiteral("1.0"), 100, { x64 });
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.endsWith("/mir-webapps/dev/client/upgrade/releases: nests arrays and objects deeper "
                                        "than 64 levels\n"))
        << refused.errors.toStdString();
    EXPECT_EQ(treeSnapshot(site.sitePath()), before);
    EXPECT_EQ(site.leftInTemporaryFolder(), QStringList());

    ASSERT_TRUE(QFile::remove(document));
    const PublishResult published = site.publish(app, QStringLiteral("1.0"), 100, { x64 });
    EXPECT_EQ(published.status, 0) << published.errors.toStdString();
}

// Sets the times of `folder` and everything in it, links themselves, to `time`.
void redate(const QString& folder, time_t time)
{
    const struct timespec times[2] = { { time, 0 }, { time, 0 } };
    QDirIterator entries(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList paths { folder };
    while (entries.hasNext())
        paths << entries.next();
    for (const QString& path : paths)
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Two copies of one bundle, their entries made in another order and dated otherwise, published at
// other moments from another time zone, give the same archive: the second publish of that build
// into both channels needs no --allow-replace, and both records name the one archive, whose
// entries all carry 1980-01-01 00:00:00 UTC and nothing else of the copy they came from.
TEST_F(Publishing, TheSameBundleGivesTheSameArchive)
{
    const QString one = site.bundle(BundleBuilder()
                                        .shortVersion(QStringLiteral("1.0"))
                                        .file(QStringLiteral("Contents/Resources/b"), "b")
                                        .file(QStringLiteral("Contents/Resources/a"), "a"));
    const QString other = site.bundle(BundleBuilder()
                                          .shortVersion(QStringLiteral("1.0"))
                                          .file(QStringLiteral("Contents/Resources/a"), "a")
                                          .file(QStringLiteral("Contents/Resources/b"), "b"));
    redate(other, 978307200);

    const PublishResult first = site.publish(one, QStringLiteral("1.0"), 100, { arm64 });
    ASSERT_EQ(first.status, 0) << first.errors.toStdString();
    const PublishResult second = site.run(site.publishArguments(other, QStringLiteral("1.0"), 100, { arm64, x64 }),
        false, { QStringLiteral("TZ=JST-9") });
    ASSERT_EQ(second.status, 0) << second.errors.toStdString();
    EXPECT_TRUE(second.errors.isEmpty()) << second.errors.toStdString();

    const nlohmann::json records = nlohmann::json::parse(second.output.toStdString());
    const nlohmann::json firstRecord = nlohmann::json::parse(first.output.toStdString())[0];
    for (const nlohmann::json& record : records) {
        EXPECT_EQ(record["packageUrl"], firstRecord["packageUrl"]);
        EXPECT_EQ(record["packageHash"], firstRecord["packageHash"]);
    }
    QDirIterator archives(
        site.sitePath() + QStringLiteral("/archives"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList found;
    while (archives.hasNext())
        found << archives.next();
    ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char(' ')).toStdString();

    const QList<ZipListingEntry> entries = zipListing(found.front());
    QStringList paths;
    for (const ZipListingEntry& entry : entries) {
        paths << entry.path;
        EXPECT_EQ(entry.modified, 315532800) << entry.path.toStdString();
        EXPECT_FALSE(entry.more) << entry.path.toStdString();
    }
    EXPECT_TRUE(paths.contains(QStringLiteral("VelloaMIRVA.app/Contents/_CodeSignature/CodeResources")))
        << paths.join(QLatin1Char(' ')).toStdString();
}

// --help and a command line that cannot be published say how to use the command, and a usage
// error touches nothing.
TEST_F(Publishing, TheCommandLineSaysHowItIsUsed)
{
    const QMap<QString, QString> before = treeSnapshot(site.sitePath());
    QProcess help;
    help.start(PublishingSite::mirvaRelease(), { QStringLiteral("--help") });
    ASSERT_TRUE(help.waitForFinished(60'000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().startsWith("usage: mirva-release --key KEY.pem"));
    EXPECT_TRUE(help.readAllStandardError().isEmpty());

    // Everything but the channel.
    const QStringList arguments
        = site.publishArguments(site.bundle(QStringLiteral("1.0")), QStringLiteral("1.0"), 100, {});
    QProcess refused;
    refused.start(PublishingSite::mirvaRelease(), arguments);
    ASSERT_TRUE(refused.waitForFinished(60'000));
    EXPECT_EQ(refused.exitCode(), 64);
    EXPECT_TRUE(refused.readAllStandardOutput().isEmpty());
    const QByteArray errors = refused.readAllStandardError();
    EXPECT_TRUE(errors.startsWith("mirva-release: --channel is missing\nusage: mirva-release "))
        << errors.toStdString();
    EXPECT_EQ(treeSnapshot(site.sitePath()), before);
}

// Two publishes started while the site is locked must both wait for the lock, and both records
// must be in the document once they have run, whichever runs first.
TEST_F(Publishing, TwoPublishesAtOnceKeepBothRecords)
{
    const QString apps[] = { site.bundle(QStringLiteral("2.0")), site.bundle(QStringLiteral("2.1")) };
    const int lock = open(QFile::encodeName(site.sitePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    QProcess publishes[2];
    for (int index = 0; index < 2; ++index)
        publishes[index].start(PublishingSite::mirvaRelease(),
            site.publishArguments(
                apps[index], index == 0 ? QStringLiteral("2.0") : QStringLiteral("2.1"), 200 + index, { x64 })
                << QStringLiteral("--allow-rollback"));
    QByteArray errors[2];
    for (int index = 0; index < 2; ++index)
        EXPECT_TRUE(saysItWaitsForTheLock(publishes[index], errors[index])) << errors[index].toStdString();
    flock(lock, LOCK_UN);
    close(lock);

    for (QProcess& publish : publishes) {
        ASSERT_TRUE(publish.waitForFinished(120'000));
        EXPECT_EQ(publish.exitCode(), 0) << publish.readAllStandardError().toStdString();
    }
    std::vector<qint64> found = builds(site, x64);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<qint64> { 200, 201 }));
}

} // namespace
