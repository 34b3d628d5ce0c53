/*
 * Tests that AcceptedRecords keeps the last accepted build and its signing time per channel in
 * accepted-releases.json, and that unusable content there counts as no acceptance. The tests write
 * with remember and read with last, often through a new object on the same folder, so that the
 * result has to come from the disk. One fixed signing time also serves as the clock, which makes
 * the outcome independent of the day the tests run.
 */
#include "release/AcceptedRecords.h"
#include "tools/release-protocol/RecordTime.h"
#include "tools/release-protocol/ReleaseRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Channel and build vary, the rest stays the same. The lookups pass build 1 and still get 120 or
// 90 back, so the build of the record asked about does not select the entry.
ReleaseRecord record(const std::string& channel, std::int64_t build)
{
    return { "mirva", "macos", channel, "1.0", build, "https://example.com/a.zip", std::nullopt, std::string(64, 'a'),
        1 };
}

const std::string signedAt = "2026-12-18T07:46:29Z";
// Dereferenced unchecked, so signedAt must be a text that recordTime can parse. It must also stay
// defined above this line, as both are initialised in file order.
const std::int64_t now = *recordTime(signedAt);

// What an acceptance leaves is what the next installer reads, per channel, after the file went
// through one rename.
TEST(AcceptedRecords, EachChannelKeepsItsLastAcceptance)
{
    QTemporaryDir cache;
    AcceptedRecords(cache.path()).remember(record("stable-arm64", 110), signedAt);
    // Written between the two arm64 acceptances: the third call has to replace 110 with 120 and
    // still carry this entry over.
    AcceptedRecords(cache.path()).remember(record("stable-x64", 90), "2026-12-17T07:46:29Z");
    AcceptedRecords(cache.path()).remember(record("stable-arm64", 120), signedAt);

    const AcceptedRecords read(cache.path());
    const auto arm = read.last(record("stable-arm64", 1), now);
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm->buildNumber, 120);
    EXPECT_EQ(arm->signedAt, now);
    const auto x64 = read.last(record("stable-x64", 1), now);
    ASSERT_TRUE(x64);
    EXPECT_EQ(x64->buildNumber, 90);
    EXPECT_FALSE(read.last(record("stable-other", 1), now));
    // The exact listing also shows that no temporary file is left beside the record file.
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("accepted-releases.json") });
}

// A damaged file, or a damaged entry, counts as no acceptance and never stops the next one, which
// replaces the file whole; an entry signed later than the clock allows is damaged too, as no such
// record was ever accepted.
TEST(AcceptedRecords, ADamagedFileCountsAsNoAcceptanceAndIsReplaced)
{
    // The common start of an entry, left open: each case below appends its build and time and
    // closes the object and the array.
    const std::string entry = R"({"productCode":"mirva","platform":"macos","channel":"stable-arm64",)";
    // The entries differ from a good one in a single value, so that value is what gets them
    // refused. The "too large" content is sizeLimit blanks between two brackets, two bytes over
    // the limit.
    const struct {
        const char* name;
        std::string content;
    } damaged[] = {
        { "empty", "" },
        { "no JSON", "{\"productCode\": " },
        { "an object", "{}" },
        { "too large", "[" + std::string(AcceptedRecords::sizeLimit, ' ') + "]" },
        { "a number for the channel",
            R"([{"productCode":"mirva","platform":"macos","channel":7,"buildNumber":9,"signedAt":"2026-12-18T07:46:29Z"}])" },
        { "a build as text", "[" + entry + R"("buildNumber":"9","signedAt":"2026-12-18T07:46:29Z"}])" },
        { "a fractional build", "[" + entry + R"("buildNumber":9.5,"signedAt":"2026-12-18T07:46:29Z"}])" },
        { "a time of another form", "[" + entry + R"("buildNumber":9,"signedAt":"2026-12-18 07:46:29"}])" },
        { "signed in the future", "[" + entry + R"("buildNumber":9,"signedAt":"2027-12-18T07:46:29Z"}])" },
        { "nested deep", std::string(5000, '[') + std::string(5000, ']') },
    };
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        QTemporaryDir cache;
        QFile written(cache.filePath(QStringLiteral("accepted-releases.json")));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(file.content.data(), qint64(file.content.size()));
        written.close();

        AcceptedRecords records(cache.path());
        EXPECT_FALSE(records.last(record("stable-arm64", 1), now));
        // The same object that has just found nothing usable must still be able to write.
        records.remember(record("stable-arm64", 5), signedAt);
        const auto replaced = AcceptedRecords(cache.path()).last(record("stable-arm64", 1), now);
        ASSERT_TRUE(replaced);
        EXPECT_EQ(replaced->buildNumber, 5);
    }
}

// A link or a folder in the file's place is read as no acceptance; a link is replaced by the file,
// never written through.
TEST(AcceptedRecords, ALinkOrFolderInItsPlaceIsNoAcceptance)
{
    QTemporaryDir cache;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target.json"));
    // Makes a genuine acceptance of build 9 and moves it away, so the link leads to content that
    // would count if it were followed.
    AcceptedRecords(elsewhere.path()).remember(record("stable-arm64", 9), signedAt);
    ASSERT_TRUE(QFile::rename(elsewhere.filePath(QStringLiteral("accepted-releases.json")), target));
    const QString link = cache.filePath(QStringLiteral("accepted-releases.json"));
    ASSERT_TRUE(QFile::link(target, link));
    QFile targetFile(target);
    ASSERT_TRUE(targetFile.open(QIODevice::ReadOnly));
    const QByteArray before = targetFile.readAll();
    targetFile.close();
    AcceptedRecords linked(cache.path());
    EXPECT_FALSE(linked.last(record("stable-arm64", 1), now));
    linked.remember(record("stable-arm64", 5), signedAt);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(targetFile.open(QIODevice::ReadOnly));
    // Had the acceptance of build 5 been written through the link, these bytes would differ.
    EXPECT_EQ(targetFile.readAll(), before);

    QTemporaryDir folderInPlace;
    ASSERT_TRUE(QDir(folderInPlace.path()).mkdir(QStringLiteral("accepted-releases.json")));
    AcceptedRecords records(folderInPlace.path());
    EXPECT_FALSE(records.last(record("stable-arm64", 1), now));
    // There is no expectation on the result: the folder stands in the way of the file, and the
    // test asks just that the call returns without throwing.
    records.remember(record("stable-arm64", 5), signedAt);
}

} // namespace
