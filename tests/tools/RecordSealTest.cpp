#include "tools/release-protocol/RecordSeal.h"
#include "tests/support/SigningKeyPair.h"
#include "tools/release-protocol/RecordKeys.h"
#include "tools/release-protocol/RecordSigning.h"
#include "tools/release-protocol/RecordTime.h"
#include "tools/signature/Ed25519Key.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

ReleaseRecord record()
{
    return { "mirva", "macos", "stable-arm64", "1.1", 110, "https://example.com/a.zip", std::nullopt,
        std::string(64, 'a'), 4096 };
}

// Only the one form the publisher writes is a time; the text of a time reads back as that time.
TEST(RecordTime, OnlyWholeUtcSecondsOfRealDatesAreTimes)
{
    EXPECT_EQ(recordTime("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(recordTime("2024-02-29T23:59:59Z"), 1709251199);
    for (const std::int64_t seconds : { std::int64_t(0), std::int64_t(1709251199), std::int64_t(4102444800) })
        EXPECT_EQ(recordTime(recordTimeText(seconds)), seconds) << recordTimeText(seconds);
    for (const char* text :
        { "2023-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-12-18T24:00:00Z", "2026-12-18T23:60:00Z",
            "2026-12-18T23:59:60Z", "2026-12-18T07:46:29.5Z", "2026-12-18T07:46:29+00:00", "2026-12-18 07:46:29Z",
            "2026-12-18T07:46:29z", "1969-12-31T23:59:59Z", " 2026-12-18T07:46:29Z", "", "2026-1２-18T07:46:29Z" })
        EXPECT_FALSE(recordTime(text)) << text;
}

// Moving bytes from one field to its neighbour, or an absent URL to the other URL field, changes
// what is signed; so does any single field.
TEST(RecordSeal, EveryFieldAndItsBoundsAreSigned)
{
    const std::string signedAt = "2026-12-18T07:46:29Z";
    const std::string expires = "2026-12-25T07:46:29Z";
    const std::string original = canonicalRecord(record(), signedAt, expires);
    ReleaseRecord shifted = record();
    shifted.productCode = "mirvam";
    shifted.platform = "acos";
    ReleaseRecord swappedURL = record();
    swappedURL.downloadUrl = swappedURL.packageUrl;
    swappedURL.packageUrl.reset();
    ReleaseRecord build = record();
    build.buildNumber = 1101;
    EXPECT_NE(canonicalRecord(shifted, signedAt, expires), original);
    EXPECT_NE(canonicalRecord(swappedURL, signedAt, expires), original);
    EXPECT_NE(canonicalRecord(build, signedAt, expires), original);
    EXPECT_NE(canonicalRecord(record(), expires, signedAt), original);
    EXPECT_EQ(canonicalRecord(record(), signedAt, expires), original);
}

// A folder of record keys verifies a seal made by one of its keys among files that are no
// public key, and nothing else: not another key's seal, not a seal whose signature text is
// changed, cut, padded or no base64.
TEST(RecordKeys, OnlyASealOfOneOfTheKeysVerifies)
{
    QTemporaryDir work;
    const SigningKeyPair records(work.path(), QStringLiteral("records"));
    const SigningKeyPair stranger(work.path(), QStringLiteral("stranger"));
    const QString keys = work.filePath(QStringLiteral("keys"));
    QDir().mkpath(keys + QStringLiteral("/folder.pem"));
    QFile::copy(records.privateKeyPath(), keys + QStringLiteral("/a-private.pem"));
    QFile::copy(records.publicKeyPath(), keys + QStringLiteral("/records.pem"));
    QFile junk(keys + QStringLiteral("/junk.pem"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly) && junk.write("-----BEGIN PUBLIC KEY-----\n") > 0);
    junk.close();
    const auto privateKey = [](const SigningKeyPair& pair) {
        QFile pem(pair.privateKeyPath());
        if (!pem.open(QIODevice::ReadOnly))
            throw std::runtime_error("no key");
        return Ed25519Key::fromPrivatePem(pem.readAll().toStdString());
    };
    const RecordKeys folder(keys.toStdString(), linkedRecordKeyFunctions());
    const RecordSeal seal = sealRecord(record(), privateKey(records), 1766043989, 1766648789);
    EXPECT_TRUE(folder.verifies(record(), seal));

    const std::string text = seal.signature;
    const std::string flipped = (text[0] == 'A' ? "B" : "A") + text.substr(1);
    const std::string lastByteChanged = text.substr(0, 84) + (text.substr(84) == "AA==" ? "AQ==" : "AA==");
    for (const std::string& signature :
        { flipped, lastByteChanged, text.substr(4), text + "AAAA", text.substr(0, 87) + " ", " " + text.substr(1),
            text.substr(0, 10) + "*" + text.substr(11), std::string() }) {
        RecordSeal changed = seal;
        changed.signature = signature;
        EXPECT_FALSE(folder.verifies(record(), changed)) << signature;
    }
    EXPECT_FALSE(folder.verifies(record(), sealRecord(record(), privateKey(stranger), 1766043989, 1766648789)));
    EXPECT_FALSE(RecordKeys(work.filePath(QStringLiteral("missing")).toStdString(), linkedRecordKeyFunctions())
                     .verifies(record(), seal));
}

} // namespace
