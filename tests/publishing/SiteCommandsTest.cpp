/*
 * Runs the mirva-release program as a child process against a site built afresh for each test, and
 * judges it by exit code, output streams and the files it leaves. The fixture publishes two
 * builds, then the tests spoil, list, withdraw, prune, dry-run or generate keys on that state.
 * Snapshots taken before a command and compared after it show that a refused command wrote
 * nothing, so each snapshot has to come before the step it guards. Where it matters what
 * installers get, the tests also read the site through its server rather than from the folder
 * alone.
 */
#include "release/ReleaseAnswer.h"
#include "tests/publishing/PublishingSite.h"
#include "tests/publishing/TreeSnapshot.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SigningKeyPair.h"
#include "tests/support/TestReleaseService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include <sys/stat.h>

namespace {

// One relative path serves twice: below the site's folder it is the document's file, and in fetch
// it is the request path.
const QString documentPath = QString::fromStdString(TestReleaseService::releasesPath);
const QString x64 = QStringLiteral("stable-x64");
const QString arm64 = QStringLiteral("stable-arm64");

// A non-zero exit code is an ordinary result that the caller tests. A program that fails to start,
// crashes or runs longer than two minutes throws instead, so it can't pass for a refusal with
// status 1.
PublishResult runMirvaRelease(const QStringList& arguments)
{
    QProcess process;
    process.start(PublishingSite::mirvaRelease(), arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("mirva-release did not end");
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// Throws rather than returning empty bytes, so a missing file can't be mistaken for an empty one
// in a comparison.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Truncates first, so writing back a shorter original leaves no tail of the longer, spoiled
// content.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A site as a publisher keeps it: build 100 in both channels (one archive), build 110 in x64 (its
// own archive), and a trust store holding the publisher's public key.
class SiteCommands : public testing::Test {
protected:
    // The order of publishing fixes the indexes the tests rely on: data[0] is stable-x64 build
    // 100, data[1] is stable-arm64 build 100 and data[2] is stable-x64 build 110. A fatal failure
    // here makes gtest skip the test body, so no test runs on a half-made site.
    void SetUp() override
    {
        for (const auto& [version, build, channels] :
            { std::tuple { QStringLiteral("1.0"), 100, QStringList { x64, arm64 } },
                std::tuple { QStringLiteral("1.1"), 110, QStringList { x64 } } }) {
            const PublishResult result = site.publish(site.bundle(version), version, build, channels);
            ASSERT_EQ(result.status, 0) << result.errors.toStdString();
        }
        // Kept in a folder of its own with the public key alone, since check is given a whole
        // folder as its trust store.
        trustStore = site.folder() + QStringLiteral("/trust-store");
        ASSERT_TRUE(QDir().mkpath(trustStore));
        ASSERT_TRUE(QFile::copy(site.publicKeyPath(), trustStore + QStringLiteral("/publisher.pem")));
    }

    QString documentFile() const { return site.sitePath() + QLatin1Char('/') + documentPath; }
    // Parsed from disk on each call, so callers see what a command or a spoiled case has just
    // written; keep a copy of a value that must outlive a change.
    nlohmann::json document() const { return nlohmann::json::parse(readFile(documentFile()).toStdString()); }

    // The site file of the archive of the document's record `index`.
    QString archiveFile(size_t index) const
    {
        const QString url = QString::fromStdString(document()["data"][index]["packageUrl"].get<std::string>());
        return site.sitePath() + url.mid(site.baseURL().size());
    }

    // `options` may name another trust store.
    PublishResult check(const QString& siteOrURL, const QStringList& options = {}) const
    {
        // The default store is left out when the options bring their own, so the command line
        // carries --trust-store once.
        const QStringList store = options.contains(QStringLiteral("--trust-store"))
            ? QStringList()
            : QStringList { QStringLiteral("--trust-store"), trustStore };
        // + binds tighter than <<, so the site is appended to the finished list and comes last,
        // after the options.
        return runMirvaRelease(QStringList { QStringLiteral("check") } + store + options << siteOrURL);
    }

    // Puts in place of the archive of record `index` one of `bundle`, signed with the publisher's key
    // as a publish signs it but never checked, and gives the record that archive's size and digest.
    void replaceArchive(size_t index, const QString& bundle) const
    {
        // The tools are found relative to the test executable, so the build must keep the lib
        // folder next to the one that holds it.
        const QString tools = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/mirva-installer/");
        // The record's packageUrl is left as it is, so the new archive has to land on the very
        // path of the old one. A failed ASSERT below ends only this function; the calling test
        // goes on.
        const QString archive = archiveFile(index);
        ASSERT_TRUE(QFile::remove(archive));
        // Signing comes before packing, because the archive has to contain the signed bundle.
        ASSERT_EQ(
            QProcess::execute(tools + QStringLiteral("codesign"), { QStringLiteral("--sign"), site.keyPath(), bundle }),
            0);
        ASSERT_EQ(QProcess::execute(tools + QStringLiteral("ditto"),
                      { QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--keepParent"), bundle, archive }),
            0);
        // Size and digest are taken from the finished archive. With the old values the check would
        // stop at the mismatch and not reach the fault inside the bundle.
        const QByteArray bytes = readFile(archive);
        nlohmann::json changed = document();
        changed["data"][index]["packageSize"] = bytes.size();
        changed["data"][index]["packageHash"]
            = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
        writeFile(documentFile(), QByteArray::fromStdString(changed.dump(2)));
    }

    // A trust store that holds another publisher's key only.
    QString otherPublishersStore() const
    {
        const QString folder = site.folder() + QStringLiteral("/other-keys");
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make a trust store");
        const SigningKeyPair other(folder, QStringLiteral("other"));
        // Only the public half is needed to trust a signer, and it is the half that stays in the
        // folder.
        QFile::remove(other.privateKeyPath());
        return folder;
    }

    // The release that an installer of `channel` takes from the site, through nginx.
    DesktopRelease installersView(const QString& channel) const
    {
        // The request names build 0, which is below the builds published here, so neither counts
        // as already installed. The channel goes both into the query and to acceptedRelease, which
        // turns the answer into the release on offer.
        return acceptedRelease(site.fetch(documentPath + QStringLiteral("?productCode=mirva&platform=macos&channel=")
                                   + channel + QStringLiteral("&buildNumber=0&t=1700000000")),
            channel);
    }

    // gtest makes a new fixture object for each test, so a test may withdraw or prune without
    // putting the records back for the next.
    PublishingSite site;
    QString trustStore;
};

// The program numbers records from 1 while the document's array starts at 0, so record 3 is
// data[2].
const QByteArray record1 = "record 1 (stable-x64, build 100, 1.0)";
const QByteArray record2 = "record 2 (stable-arm64, build 100, 1.0)";
const QByteArray record3 = "record 3 (stable-x64, build 110, 1.1)";

// A sound site passes, read from its folder and through its server alike; each fault an installer
// would refuse fails the records it touches, by name and with the reason, and only those.
TEST_F(SiteCommands, CheckFindsWhatAnInstallerWouldRefuse)
{
    // The baseline for the cases below: were the untouched site to fail, a later FAILED would
    // prove nothing. The newline after the label shows that a sound record has no reason behind
    // it.
    for (const QString& where : { site.sitePath(), site.baseURL() }) {
        const PublishResult sound = check(where);
        EXPECT_EQ(sound.status, 0) << where.toStdString() << sound.output.toStdString() << sound.errors.toStdString();
        for (const QByteArray& record : { record1, record2, record3 })
            EXPECT_TRUE(sound.output.contains("ok     " + record + "\n")) << sound.output.toStdString();
    }

    // Made before the table, which copies the path into one of its rows.
    const QString otherKeys = otherPublishersStore();
    // Each row changes either the site or the options. A row that works through options alone has
    // an empty spoil, and the site is then checked as published.
    const struct {
        const char* name;
        std::function<void()> spoil; // changes the site; the test restores the files it names
        QStringList options;
        QList<QByteArray> failed; // the records that must fail
        const char* reason;
    } cases[] = {
        { "a tampered archive",
            [&] {
                QByteArray bytes = readFile(archiveFile(2));
                // Flips the lowest bit of the middle byte, so 0x41 would become 0x40. The length
                // stays the same, so the size still agrees and only the digest can give the
                // archive away.
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
                writeFile(archiveFile(2), bytes);
            },
            {}, { record3 }, "the archive's SHA-256 is " },
        { "a wrong size",
            [&] {
                nlohmann::json changed = document();
                // The archive is left intact and the record is off by one byte, so the failure
                // must come from comparing sizes.
                changed["data"][2]["packageSize"] = changed["data"][2]["packageSize"].get<qint64>() + 1;
                writeFile(documentFile(), QByteArray::fromStdString(changed.dump(2)));
            },
            {}, { record3 }, "the record's packageSize says " },
        // A release that installs but cannot be started.
        { "no program",
            [&] {
                // Size, digest and signer all hold for this archive and its version is still the
                // record's 1.1, which leaves the missing executable as the thing to find.
                replaceArchive(2, site.bundle(BundleBuilder().shortVersion(QStringLiteral("1.1")).executable({}, {})));
            },
            {}, { record3 }, "Contents/Info.plist has no CFBundleExecutable" },
        // An installer that trusts another publisher only.
        { "an untrusted signer", [] {}, { QStringLiteral("--trust-store"), otherKeys }, { record1, record2, record3 },
            "signed by a key that is not in the trust store " },
        // An installer built for another application.
        { "another identifier", [] {}, { QStringLiteral("--identifier"), QStringLiteral("com.example.Elsewhere") },
            { record1, record2, record3 }, "CFBundleIdentifier is \"" },
    };
    const QMap<QString, QString> before = treeSnapshot(site.sitePath());
    // Just the document and record 3's archive are saved, as these are what the rows above change.
    // A new row that touches another file must have it saved and restored here too.
    const QByteArray archive = readFile(archiveFile(2));
    const QByteArray documentBytes = readFile(documentFile());
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.name);
        fault.spoil();
        for (const QString& where : { site.sitePath(), site.baseURL() }) {
            SCOPED_TRACE(where.toStdString());
            const PublishResult result = check(where, fault.options);
            // One failed record is enough for status 1, even when the other two pass.
            EXPECT_EQ(result.status, 1) << result.output.toStdString();
            for (const QByteArray& record : { record1, record2, record3 }) {
                // Both words are padded to seven characters. For the tampered archive the loop
                // expects "ok     " before records 1 and 2 and "FAILED " before record 3, so a
                // fault that spreads to a sound record is caught as well.
                const QByteArray line = (fault.failed.contains(record) ? "FAILED " : "ok     ") + record;
                EXPECT_TRUE(result.output.contains(line)) << line.toStdString() << "\n" << result.output.toStdString();
            }
            EXPECT_TRUE(result.output.contains(fault.reason)) << result.output.toStdString();
        }
        // archiveFile looks the path up in the document, which is still the spoiled one at this
        // point. That works because no row changes packageUrl; one that did would need the
        // document restored first.
        writeFile(archiveFile(2), archive);
        writeFile(documentFile(), documentBytes);
        // Fatal on purpose: if something was not put back, the next case would be judged on a site
        // with two faults.
        ASSERT_EQ(treeSnapshot(site.sitePath()), before);
    }
}

// The lines of `output` after its heading, each with its runs of spaces made one.
QStringList listedRows(const QByteArray& output)
{
    // The first line is kept along with the rest, so the output of list yields its column titles
    // as row 0. Squeezing the spaces frees the tests from column widths, which vary with the
    // longest entry.
    QStringList rows = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& row : rows)
        row = row.simplified();
    return rows;
}

// Taking a release back: the installer of its channel is offered the one before at once, while
// the withdrawn archive stays for installers that read the old document, until prune removes it
// with nothing else that a record names.
TEST_F(SiteCommands, WithdrawAndPruneChangeWhatInstallersAreOffered)
{
    // Both URLs are read before anything is withdrawn, since data[2] no longer exists afterwards.
    const QString newest = QString::fromStdString(document()["data"][2]["packageUrl"].get<std::string>());
    const QString kept = QString::fromStdString(document()["data"][0]["packageUrl"].get<std::string>());
    const PublishResult listed = runMirvaRelease({ QStringLiteral("list"), site.sitePath() });
    EXPECT_EQ(listed.status, 0) << listed.errors.toStdString();
    const QString size100 = QString::number(QFileInfo(archiveFile(0)).size());
    const QString size110 = QString::number(QFileInfo(archiveFile(2)).size());
    // Rows come in document order, and the two build 100 rows share size and archive because they
    // were published together. The two-argument form of arg fills both places in one pass, so a
    // percent sign in a URL is not taken for a placeholder.
    EXPECT_EQ(listedRows(listed.output),
        (QStringList { QStringLiteral("CHANNEL VERSION BUILD SIZE ARCHIVE"),
            QStringLiteral("stable-x64 1.0 100 %1 %2").arg(size100, kept),
            QStringLiteral("stable-arm64 1.0 100 %1 %2").arg(size100, kept),
            QStringLiteral("stable-x64 1.1 110 %1 %2").arg(size110, newest) }));

    const QMap<QString, QString> before = treeSnapshot(site.sitePath());
    // Two ways to miss: stable-arm64 exists but has no build 110, and stable-x86 has no record
    // although build 100 exists in other channels. Channel and build must match in the same
    // record.
    for (const auto& [channel, build] :
        { std::pair { arm64, "110" }, std::pair { QStringLiteral("stable-x86"), "100" } }) {
        const PublishResult refused = runMirvaRelease({ QStringLiteral("withdraw"), QStringLiteral("--channel"),
            channel, QStringLiteral("--build"), QString::fromLatin1(build), site.sitePath() });
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.errors.contains("has no record of channel")) << refused.errors.toStdString();
        EXPECT_EQ(treeSnapshot(site.sitePath()), before);
    }

    const PublishResult withdrawn = runMirvaRelease({ QStringLiteral("withdraw"), QStringLiteral("--channel"), x64,
        QStringLiteral("--build"), QStringLiteral("110"), site.sitePath() });
    ASSERT_EQ(withdrawn.status, 0) << withdrawn.errors.toStdString();
    // withdraw prints the records it took out as a JSON array, here the single one of build 110.
    const nlohmann::json printed = nlohmann::json::parse(withdrawn.output.toStdString());
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0]["buildNumber"], 110);
    EXPECT_EQ(installersView(x64).buildNumber, 100);
    EXPECT_EQ(installersView(arm64).buildNumber, 100);
    // The document no longer names this archive, yet the server still delivers it whole.
    EXPECT_EQ(site.fetch(newest).size(), size110.toLongLong());

    // A killed publish's temporary file and an archive no record names go; the named one stays.
    const QString leftover = QFileInfo(archiveFile(0)).path() + QStringLiteral("/.VelloaMIRVA.zip.Xy12Ab");
    // The stray file lies beside record 1's archive, so prune has to clean inside a folder whose
    // archive it must keep.
    writeFile(leftover, "partial");
    const PublishResult pruned = runMirvaRelease({ QStringLiteral("prune"), site.sitePath() });
    ASSERT_EQ(pruned.status, 0) << pruned.errors.toStdString();
    // The extra character skipped is the slash after the base URL, which gives the site-relative
    // form that prune prints, such as "archives/110/a.zip".
    const QString newestPath = newest.mid(site.baseURL().size() + 1);
    // Comparing the whole list also shows that nothing else was reported as removed, and it fixes
    // the order of the two lines.
    EXPECT_EQ(listedRows(pruned.output),
        (QStringList { QStringLiteral("removed ") + leftover.mid(site.sitePath().size() + 1),
            QStringLiteral("removed ") + newestPath }));
    EXPECT_FALSE(QFileInfo::exists(site.sitePath() + QLatin1Char('/') + newestPath));
    // The build's folder goes too once its archive is gone.
    EXPECT_FALSE(QFileInfo::exists(site.sitePath() + QStringLiteral("/archives/110")));
    // The same fetch succeeded after the withdrawal, so it is prune that ends the download.
    EXPECT_THROW(site.fetch(newest), std::runtime_error);
    const DesktopRelease offered = installersView(x64);
    EXPECT_EQ(offered.buildNumber, 100);
    EXPECT_EQ(site.fetch(*offered.archiveURL()).size(), size100.toLongLong());
    EXPECT_EQ(check(site.sitePath()).status, 0);
}

// A dry run makes the release and checks it as an installer would, and leaves the site as it was.
TEST_F(SiteCommands, ADryRunChecksTheReleaseAndWritesNothing)
{
    const QMap<QString, QString> before = treeSnapshot(site.sitePath());
    // Both runs below share these arguments, so the trust store is the only difference between the
    // one that passes and the one that is refused.
    const QStringList arguments
        = site.publishArguments(site.bundle(QStringLiteral("1.2")), QStringLiteral("1.2"), 120, { x64 });
    const PublishResult passed = runMirvaRelease(
        QStringList { QStringLiteral("--dry-run"), QStringLiteral("--trust-store"), trustStore } + arguments);
    EXPECT_EQ(passed.status, 0) << passed.errors.toStdString();
    // The verdict is sought on the error stream because standard output carries the records, which
    // must parse as JSON by themselves.
    EXPECT_TRUE(passed.errors.contains("dry run: the archive passed an installer's checks"))
        << passed.errors.toStdString();
    const nlohmann::json records = nlohmann::json::parse(passed.output.toStdString());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["buildNumber"], 120);
    EXPECT_EQ(treeSnapshot(site.sitePath()), before);

    const PublishResult refused = runMirvaRelease(
        QStringList { QStringLiteral("--dry-run"), QStringLiteral("--trust-store"), otherPublishersStore() }
        + arguments);
    EXPECT_EQ(refused.status, 1);
    // The record is number 1, not 4: the dry run counts the records it made itself, not the three
    // already in the site's document.
    EXPECT_TRUE(refused.errors.contains(
        "dry run: record 1 (stable-x64, build 120, 1.2): the bundle is signed by a key that is not in the trust store"))
        << refused.errors.toStdString();
    // A refused run prints no records, so a script that reads standard output gets nothing to use.
    EXPECT_TRUE(refused.output.isEmpty());
    EXPECT_EQ(treeSnapshot(site.sitePath()), before);
    EXPECT_EQ(installersView(x64).buildNumber, 110);
}

// A command line that a command cannot take says why and how the commands are used, and touches
// nothing.
TEST_F(SiteCommands, ACommandLineThatIsNotUnderstoodChangesNothing)
{
    const QString sitePath = site.sitePath();
    // A reason that ends in a newline pins the whole first line of the error; the one for --build
    // is only its beginning.
    const struct {
        QStringList arguments;
        const char* reason;
    } cases[] = {
        { { QStringLiteral("check"), sitePath }, "mirva-release check: --trust-store is missing\n" },
        { { QStringLiteral("withdraw"), QStringLiteral("--channel"), x64, QStringLiteral("--build"),
              QStringLiteral("-1"), sitePath },
            "mirva-release withdraw: --build takes a whole number" },
        { { QStringLiteral("withdraw"), QStringLiteral("--channel"), x64, QStringLiteral("--channel"), arm64,
              QStringLiteral("--build"), QStringLiteral("110"), sitePath },
            "mirva-release withdraw: --channel given twice\n" },
        { { QStringLiteral("prune"), QStringLiteral("--all"), sitePath },
            "mirva-release prune: unknown option --all\n" },
        { { QStringLiteral("list"), sitePath, sitePath }, "mirva-release list: give exactly one SITE\n" },
        { { QStringLiteral("keygen") }, "mirva-release keygen: give exactly one DIR\n" },
    };
    // Covers the whole working folder rather than the site alone, so a stray write to the trust
    // store would show up as well.
    const QMap<QString, QString> before = treeSnapshot(site.folder());
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.arguments.join(QLatin1Char(' ')).toStdString());
        const PublishResult result = runMirvaRelease(refused.arguments);
        // Status 64 is the conventional code for wrong usage. It sets a misread command line apart
        // from status 1, which the other tests see when a command was understood but refused or
        // found a fault.
        EXPECT_EQ(result.status, 64);
        EXPECT_TRUE(result.errors.startsWith(refused.reason)) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.contains("usage: mirva-release check --trust-store DIR"))
            << result.errors.toStdString();
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_EQ(treeSnapshot(site.folder()), before);
    }
}

// keygen writes a pair that publishes and checks as the README's names say, and never replaces one.
TEST_F(SiteCommands, KeygenWritesAPairThatPublishesAndNeverReplacesOne)
{
    const QString keys = site.folder() + QStringLiteral("/keys");
    const PublishResult made = runMirvaRelease({ QStringLiteral("keygen"), keys });
    ASSERT_EQ(made.status, 0) << made.errors.toStdString();
    const QString privateKey = keys + QStringLiteral("/publisher.key");
    const QString publicKey = keys + QStringLiteral("/publisher.pem");
    // The folder did not exist before, so keygen made it and both modes are its own: only the
    // owner may read the key or enter the folder.
    for (const auto& [path, mode] : { std::pair { privateKey, 0600 }, std::pair { keys, 0700 } }) {
        struct stat status { };
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
        // The mask drops the file type bits and keeps the permission and special bits, so a
        // regular file's 0100600 compares as 0600.
        EXPECT_EQ(status.st_mode & 07777, mode_t(mode)) << path.toStdString();
    }

    // openssl derives the public key from the private one independently, and the comparison is
    // byte for byte, so the PEM layout has to agree too.
    QProcess derive;
    derive.start(QStringLiteral("/usr/bin/openssl"),
        { QStringLiteral("pkey"), QStringLiteral("-in"), privateKey, QStringLiteral("-pubout") });
    ASSERT_TRUE(derive.waitForFinished(60'000));
    EXPECT_EQ(derive.readAllStandardOutput(), readFile(publicKey));

    const QMap<QString, QString> pair = treeSnapshot(keys);
    // Either half alone must be enough for a refusal; filling in the missing half would leave two
    // keys that don't belong together.
    for (const QString& taken : { privateKey, publicKey }) {
        SCOPED_TRACE(taken.toStdString());
        const QString again = site.folder() + QStringLiteral("/again");
        // Both passes use the same folder. Without this the second would find the first pass's
        // file next to its own and no longer test a lone half.
        QDir(again).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(again));
        ASSERT_TRUE(QFile::copy(taken, again + QLatin1Char('/') + QFileInfo(taken).fileName()));
        const QMap<QString, QString> one = treeSnapshot(again);
        const PublishResult refused = runMirvaRelease({ QStringLiteral("keygen"), again });
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.errors.contains("already exists; a key is never replaced")) << refused.errors.toStdString();
        EXPECT_EQ(treeSnapshot(again), one);
    }
    // The remaining case, with both halves present, is run on the real pair, which has to survive
    // because it signs the release below.
    EXPECT_EQ(runMirvaRelease({ QStringLiteral("keygen"), keys }).status, 1);
    EXPECT_EQ(treeSnapshot(keys), pair);

    // Signed with the new key, while the fixture's three records carry the site's own, so the
    // document now holds releases of two signers.
    const PublishResult published
        = site.publish(site.bundle(QStringLiteral("2.0")), QStringLiteral("2.0"), 200, { arm64 }, privateKey);
    ASSERT_EQ(published.status, 0) << published.errors.toStdString();
    const PublishResult checked
        = runMirvaRelease({ QStringLiteral("check"), QStringLiteral("--trust-store"), keys, site.sitePath() });
    // Status 1 is expected here: the new folder serves as the trust store and knows only the new
    // key, so record 4 passes while the older records, such as record 1, are refused.
    EXPECT_EQ(checked.status, 1);
    EXPECT_TRUE(checked.output.contains("ok     record 4 (stable-arm64, build 200, 2.0)\n"))
        << checked.output.toStdString();
    EXPECT_TRUE(checked.output.contains("FAILED " + record1)) << checked.output.toStdString();
}

} // namespace
