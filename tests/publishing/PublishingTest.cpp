#include "release/ReleaseAnswer.h"
#include "tests/publishing/PublishingSite.h"
#include "tests/publishing/TreeSnapshot.h"
#include "tests/support/NobodyFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/TestReleaseService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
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
// release of its channel from the site, and every archive must be what its record says.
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
    } steps[] = {
        { "into an empty site", "1.0", 100, { x64, arm64 }, { "1.0", 100 }, { "1.0", 100 } },
        { "a second release", "1.1", 110, { x64 }, { "1.1", 110 }, { "1.0", 100 } },
        { "another channel, a lower build", "1.2", 105, { arm64 }, { "1.1", 110 }, { "1.2", 105 } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const QString app = site.bundle(step.version);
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

// A refused publish says why and leaves SITE byte for byte as it was.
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
    const QString good = site.bundle(QStringLiteral("1.1"));
    const QString whole = site.sitePath();
    // The archive is staged before the document: this refusal comes after the site was written to.
    const QString documentFolder = site.sitePath() + QStringLiteral("/mir-webapps/dev/client/upgrade");
    const struct {
        const char* name;
        QString app;
        QString version;
        QString key;
        QString unwritable; // a folder of the site that the publish may not write into
        const char* reason;
    } cases[] = {
        { "a version that differs", good, QStringLiteral("1.1.0"), {}, {}, "not --version \"1.1.0\"" },
        { "a bundle without an identifier",
            site.bundle(BundleBuilder().shortVersion(QStringLiteral("1.1")).identifier({})), QStringLiteral("1.1"), {},
            {}, "no CFBundleIdentifier" },
        { "a version that is no string", site.bundle(BundleBuilder().shortVersionNumber(1.1)), QStringLiteral("1.1"),
            {}, {}, "has no CFBundleShortVersionString" },
        { "a bundle without Info.plist",
            site.bundle(BundleBuilder().shortVersion(QStringLiteral("1.1")).infoPlist(BundleBuilder::InfoPlist::None)),
            QStringLiteral("1.1"), {}, {}, "no readable Contents/Info.plist" },
        { "a key that is not Ed25519", good, QStringLiteral("1.1"), ecKey, {}, "not a PEM Ed25519 private key" },
        { "an unwritable site", good, QStringLiteral("1.1"), {}, whole, "cannot make the folder: Permission denied" },
        { "an unwritable document folder", good, QStringLiteral("1.1"), {}, documentFolder,
            "cannot write into the folder: Permission denied" },
    };
    const QMap<QString, QString> before = treeSnapshot(site.sitePath());
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        std::optional<UnwritableFolder> unwritable;
        if (!refused.unwritable.isEmpty())
            unwritable.emplace(site.sitePath(), refused.unwritable);
        const PublishResult result
            = site.publish(refused.app, refused.version, 110, { x64 }, refused.key, unwritable.has_value());
        unwritable.reset();
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.errors.startsWith("mirva-release: ")) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains(refused.reason)) << result.errors.toStdString();
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_EQ(treeSnapshot(site.sitePath()), before);
    }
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

// Whether the process `pid` waits for a flock(2), as /proc/locks shows it.
bool waitsForLock(qint64 pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpression waiting(
        QStringLiteral("^\\d+: +-> FLOCK +ADVISORY +WRITE +%1 ").arg(pid), QRegularExpression::MultilineOption);
    return waiting.match(QString::fromLatin1(locks.readAll())).hasMatch();
}

// Two publishes started while the site is locked must both wait for the lock, and both records
// must be in the document once they have run.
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
                apps[index], index == 0 ? QStringLiteral("2.0") : QStringLiteral("2.1"), 200 + index, { x64 }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto bothWaiting
        = [&] { return waitsForLock(publishes[0].processId()) && waitsForLock(publishes[1].processId()); };
    while (!bothWaiting() && std::chrono::steady_clock::now() < deadline && publishes[0].state() != QProcess::NotRunning
        && publishes[1].state() != QProcess::NotRunning) {
        publishes[0].waitForFinished(5);
        publishes[1].waitForFinished(5);
    }
    EXPECT_TRUE(bothWaiting()) << "a publish did not wait for the site's lock";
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
