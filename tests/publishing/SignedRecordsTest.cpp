#include "base/ErrorDescription.h"
#include "base/Runner.h"
#include "release/LatestRelease.h"
#include "tests/publishing/PublishingSite.h"
#include "tests/publishing/TreeSnapshot.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/SigningKeyPair.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TrustedKey.h"
#include "tools/release-protocol/RecordSeal.h"
#include "tools/release-protocol/RecordSigning.h"
#include "tools/release-protocol/RecordTime.h"
#include "tools/release-protocol/ReleaseProtocol.h"
#include "tools/release-protocol/ReleaseRecord.h"
#include "tools/signature/Ed25519Key.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

namespace {

using Json = nlohmann::ordered_json;

const QString signatureInvalid = QStringLiteral("正式版本记录签名无效");
const QString recordExpired = QStringLiteral("正式版本记录已过期");
const QString olderThanAccepted = QStringLiteral("正式版本记录早于已安装的版本");

constexpr std::int64_t hour = 60 * 60;
constexpr std::int64_t day = 24 * hour;

bool anyURLText(const std::string&) { return true; }

QString machine() { return QString::fromStdString(machineChannel()); }
QString other() { return QString::fromStdString(otherChannel()); }

// The record of `channel` and `build` in `document`.
Json& recordOf(Json& document, const std::string& channel, std::int64_t build)
{
    for (Json& record : document["data"])
        if (record["channel"] == channel && record["buildNumber"] == build)
            return record;
    throw std::runtime_error("no record of " + channel + " " + std::to_string(build));
}

// `record` with its seal made anew by the private key in `keyPath`, as the publisher would have
// made it at `signedAt` for a life until `expires`.
void reseal(Json& record, const QString& keyPath, std::int64_t signedAt, std::int64_t expires)
{
    QFile pem(keyPath);
    if (!pem.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the key");
    const RecordSeal seal = sealRecord(decodeReleaseRecord(nlohmann::json(record), anyURLText),
        Ed25519Key::fromPrivatePem(pem.readAll().toStdString()), signedAt, expires);
    record["signedAt"] = seal.signedAt;
    record["expires"] = seal.expires;
    record["signature"] = seal.signature;
}

// A publisher who signs its release records with a key of that role, apart from the key that
// signs its bundles, into a site that nginx serves on loopback; and installers of this build,
// each with a cache folder of its own, built with the public half of the record key (or without
// any) in a folder of their keys.
class SignedRecords : public testing::Test {
protected:
    SignedRecords()
        : trusted(site.publicKeyPath())
        , recordKey(site.folder(), QStringLiteral("records"))
        , strangerKey(site.folder(), QStringLiteral("stranger"))
    {
        QDir().mkpath(keysFolder());
        QFile::copy(recordKey.publicKeyPath(), keysFolder() + QStringLiteral("/records.pem"));
    }

    QString keysFolder() const { return site.folder() + QStringLiteral("/record-keys"); }
    QString documentPath() const
    {
        return site.sitePath() + QLatin1Char('/') + QLatin1String(releaseProtocol::documentPath);
    }

    PublishResult publish(const QString& version, qint64 build, const QStringList& channels)
    {
        return site.run(site.publishArguments(site.bundle(version), version, build, channels)
            << QStringLiteral("--record-key") << recordKey.privateKeyPath());
    }

    PublishResult refresh(const QStringList& options = {})
    {
        return site.run(
            QStringList { QStringLiteral("--refresh"), QStringLiteral("--record-key"), recordKey.privateKeyPath() }
            + options + QStringList { site.sitePath() });
    }

    Json document() const
    {
        QFile file(documentPath());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the site has no document");
        return Json::parse(file.readAll().toStdString());
    }

    // Puts `document` in place of the site's, in one rename, as a publish does.
    void serve(const Json& document) const
    {
        const QString temporary = documentPath() + QStringLiteral(".test");
        QFile file(temporary);
        const std::string text = document.dump(2);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            throw std::runtime_error("cannot write the document");
        file.close();
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(documentPath()).constData()) != 0)
            throw std::runtime_error("cannot serve the document");
    }

    Settings installerSettings(bool withRecordKeys) const
    {
        Settings settings = testSettings(site.baseURL());
        settings.releaseRecordKeys = withRecordKeys ? keysFolder() : QString();
        return settings;
    }

    // The release that the lookup of an installer with `settings` and the cache folder `cache`
    // accepts from the site: its version, or the failure's text.
    static QString accepted(const Settings& settings, const QString& cache)
    {
        Runner runner;
        try {
            return latest(cache, settings, runner).versionName;
        } catch (...) {
            return describeCurrentError();
        }
    }

    // One attempt of the installer's window with `settings`, whose user's cache folder is
    // `caches`, into a new destination: the detail it ends with.
    QString attempt(const Settings& settings, const QString& caches)
    {
        qputenv("XDG_CACHE_HOME", caches.toLocal8Bit());
        InstallerDelegate delegate { settings };
        delegate.applicationDidFinishLaunching();
        InstallerWindow* window = delegate.installerWindow();
        window->findChild<QLineEdit*>(QStringLiteral("location"))
            ->setText(site.folder() + QStringLiteral("/Applications-%1/mirva").arg(++attempts));
        window->findChild<QPushButton*>(QStringLiteral("button"))->click();
        const bool ended = processEventsUntil([&delegate] { return !delegate.isBusy(); }, 120'000);
        qunsetenv("XDG_CACHE_HOME");
        return ended ? window->findChild<QLabel*>(QStringLiteral("detail"))->text() : QStringLiteral("(still busy)");
    }

    // The archives, whole or partial, in the installer's cache folder under `caches`.
    static QStringList downloaded(const Settings& settings, const QString& caches)
    {
        return QDir(caches + QLatin1Char('/') + settings.installerBundleIdentifier)
            .entryList({ QStringLiteral("*.zip*") }, QDir::Files | QDir::Hidden);
    }

    PublishingSite site;
    TrustedKey trusted;
    SigningKeyPair recordKey;
    SigningKeyPair strangerKey;
    int attempts = 0;
};

// Each tampered copy of a signed document, served by nginx, is refused with its text before any
// archive is fetched: a record changed in any field, relabelled for another channel, unsigned,
// signed by a key the installer does not hold, expired, signed an hour ahead, an older document
// or an older build after a newer one was accepted. The document as published installs.
TEST_F(SignedRecords, TamperedCopiesAreRefusedBeforeAnyDownloadAndTheDocumentAsPublishedInstalls)
{
    for (const auto& [version, build, channel] : { std::tuple { "1.0", 100, machine() },
             std::tuple { "1.1", 110, machine() }, std::tuple { "1.2", 120, other() } }) {
        const PublishResult published = publish(QString::fromLatin1(version), build, { channel });
        ASSERT_EQ(published.status, 0) << published.errors.toStdString();
    }
    Json signedDocument = document();
    const std::string here = machineChannel();
    const std::int64_t now = currentRecordTime();
    const Json otherRecord = recordOf(signedDocument, otherChannel(), 120);
    const QString recordKeyPath = recordKey.privateKeyPath();

    const struct {
        const char* name;
        std::function<void(Json&)> tamper;
        QString refusal;
        bool newerAccepted; // the installer accepted the document as published before
    } copies[] = {
        { "another archive's URL", [&](Json& d) { recordOf(d, here, 110)["packageUrl"] = otherRecord["packageUrl"]; },
            signatureInvalid, false },
        { "another archive's hash",
            [&](Json& d) { recordOf(d, here, 110)["packageHash"] = otherRecord["packageHash"]; }, signatureInvalid,
            false },
        { "another size",
            [&](Json& d) {
                Json& record = recordOf(d, here, 110);
                record["packageSize"] = record["packageSize"].get<std::int64_t>() + 1;
            },
            signatureInvalid, false },
        { "another version", [&](Json& d) { recordOf(d, here, 110)["versionName"] = "1.2"; }, signatureInvalid, false },
        { "a higher build", [&](Json& d) { recordOf(d, here, 110)["buildNumber"] = 111; }, signatureInvalid, false },
        { "the other channel's newer record relabelled",
            [&](Json& d) { recordOf(d, otherChannel(), 120)["channel"] = here; }, signatureInvalid, false },
        { "no signature", [&](Json& d) { recordOf(d, here, 110).erase("signature"); }, signatureInvalid, false },
        { "signed by an unknown key",
            [&](Json& d) { reseal(recordOf(d, here, 110), strangerKey.privateKeyPath(), now, now + day); },
            signatureInvalid, false },
        { "expired", [&](Json& d) { reseal(recordOf(d, here, 110), recordKeyPath, now - 2 * day, now - hour); },
            recordExpired, false },
        { "signed an hour ahead",
            [&](Json& d) { reseal(recordOf(d, here, 110), recordKeyPath, now + hour, now + day); }, recordExpired,
            false },
        { "an older document after a newer one",
            [&](Json& d) { reseal(recordOf(d, here, 110), recordKeyPath, now - hour, now + day); }, olderThanAccepted,
            true },
        { "an older build after a newer one",
            [&](Json& d) { d["data"].erase(std::find(d["data"].begin(), d["data"].end(), recordOf(d, here, 110))); },
            olderThanAccepted, true },
    };
    const Settings settings = installerSettings(true);
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.name);
        QTemporaryDir caches;
        const QString cache = caches.filePath(settings.installerBundleIdentifier);
        if (copy.newerAccepted) {
            serve(signedDocument);
            QDir().mkpath(cache);
            ASSERT_EQ(accepted(settings, cache), QStringLiteral("1.1"));
        }
        Json tampered = signedDocument;
        copy.tamper(tampered);
        serve(tampered);
        EXPECT_EQ(attempt(settings, caches.path()), copy.refusal);
        EXPECT_EQ(downloaded(settings, caches.path()), QStringList());
    }

    serve(signedDocument);
    QTemporaryDir caches;
    EXPECT_EQ(attempt(settings, caches.path()), QStringLiteral("MIRVA 1.1 已安装到所选位置"));
}

// A refresh signs every record with new times and changes nothing else; an installer that
// accepted the document before accepts the refreshed one.
TEST_F(SignedRecords, RefreshMovesOnlyTheTimesAndIsAcceptedAfterTheOldDocument)
{
    ASSERT_EQ(publish(QStringLiteral("1.0"), 100, { machine(), other() }).status, 0);
    const Json before = document();
    const Settings settings = installerSettings(true);
    QTemporaryDir cache;
    ASSERT_EQ(accepted(settings, cache.path()), QStringLiteral("1.0"));
    // Times are whole seconds: the refresh comes in a later one.
    const std::int64_t signedAt = *recordTime(before["data"][0]["signedAt"].get<std::string>());
    while (currentRecordTime() <= signedAt)
        QThread::msleep(50);

    const PublishResult refreshed = refresh({ QStringLiteral("--valid-days"), QStringLiteral("30") });
    ASSERT_EQ(refreshed.status, 0) << refreshed.errors.toStdString();
    const Json after = document();
    ASSERT_EQ(after["data"].size(), before["data"].size());
    for (size_t index = 0; index < after["data"].size(); ++index) {
        Json was = before["data"][index];
        Json is = after["data"][index];
        EXPECT_GT(*recordTime(is["signedAt"].get<std::string>()), *recordTime(was["signedAt"].get<std::string>()));
        EXPECT_EQ(
            *recordTime(is["expires"].get<std::string>()), *recordTime(is["signedAt"].get<std::string>()) + 30 * day);
        for (const char* member : { "signedAt", "expires", "signature" }) {
            was.erase(member);
            is.erase(member);
        }
        EXPECT_EQ(is.dump(), was.dump());
    }
    EXPECT_EQ(Json::parse(refreshed.output.toStdString()), after["data"]);
    EXPECT_EQ(accepted(settings, cache.path()), QStringLiteral("1.0"));
}

// An installer built without record keys takes the signed document, its signature members
// ignored, and an unsigned one, as it always has, and keeps nothing of them.
TEST_F(SignedRecords, WithoutRecordKeysSignedAndUnsignedDocumentsAreAcceptedAsBefore)
{
    ASSERT_EQ(publish(QStringLiteral("1.0"), 100, { machine() }).status, 0);
    Json unsigned_ = document();
    for (Json& record : unsigned_["data"])
        for (const char* member : { "signedAt", "expires", "signature" })
            record.erase(member);
    const Settings settings = installerSettings(false);
    QTemporaryDir cache;
    EXPECT_EQ(accepted(settings, cache.path()), QStringLiteral("1.0"));
    serve(unsigned_);
    EXPECT_EQ(accepted(settings, cache.path()), QStringLiteral("1.0"));
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(accepted(installerSettings(true), cache.path()), signatureInvalid);
}

// A refresh that cannot sign every record, or a command line that mixes it with a publish or gives
// no record key, is refused and leaves the site byte for byte as it was; so is a refresh of a
// site without records, which must not make a document.
TEST_F(SignedRecords, RefusedRefreshesAndSigningOptionsLeaveTheSiteAsItWas)
{
    const QString key = recordKey.privateKeyPath();
    const QString siteFolder = site.sitePath();
    const QString app = site.bundle(QStringLiteral("1.0"));
    const struct {
        const char* name;
        QStringList arguments;
        int status;
        const char* says;
        bool published; // the site holds a published document, with a record that no installer decodes
    } refusals[] = {
        { "a site without records", { QStringLiteral("--refresh"), QStringLiteral("--record-key"), key, siteFolder }, 1,
            "holds no record to sign", false },
        { "a record installers cannot read",
            { QStringLiteral("--refresh"), QStringLiteral("--record-key"), key, siteFolder }, 1,
            "record 2: cannot sign a record that installers cannot read: 正式版本记录缺少 packageHash", true },
        { "a public key",
            { QStringLiteral("--refresh"), QStringLiteral("--record-key"), recordKey.publicKeyPath(), siteFolder }, 1,
            "not a PEM Ed25519 private key", true },
        { "no record key", { QStringLiteral("--refresh"), siteFolder }, 64, "--record-key is missing", true },
        { "a publish's option",
            { QStringLiteral("--refresh"), QStringLiteral("--record-key"), key, QStringLiteral("--build"),
                QStringLiteral("7"), siteFolder },
            64, "--refresh takes only --record-key, --valid-days and SITE", true },
        { "no days",
            { QStringLiteral("--refresh"), QStringLiteral("--record-key"), key, QStringLiteral("--valid-days"),
                QStringLiteral("0"), siteFolder },
            64, "--valid-days takes a whole number of days from 1 to 366, not \"0\"", true },
        { "days without a record key",
            site.publishArguments(app, QStringLiteral("1.0"), 100, { machine() })
                << QStringLiteral("--valid-days") << QStringLiteral("3"),
            64, "--valid-days is for --record-key only", true },
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        if (refusal.published && !QFile::exists(documentPath())) {
            ASSERT_EQ(site.publish(app, QStringLiteral("1.0"), 100, { machine() }).status, 0);
            Json document = this->document();
            Json broken = document["data"][0];
            broken.erase("packageHash");
            document["data"].push_back(broken);
            serve(document);
        }
        const QMap<QString, QString> before = treeSnapshot(siteFolder);
        const PublishResult result = site.run(refusal.arguments);
        EXPECT_EQ(result.status, refusal.status);
        EXPECT_TRUE(result.errors.contains(refusal.says)) << result.errors.toStdString();
        EXPECT_EQ(treeSnapshot(siteFolder), before);
    }
}

} // namespace
