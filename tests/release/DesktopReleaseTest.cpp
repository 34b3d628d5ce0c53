#include "release/DesktopRelease.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReleaseRecords.h"

#include <gtest/gtest.h>

#include <limits>

#include <optional>
namespace {

using nlohmann::json;

// What decoding gives: "ok" or the decoder's description.
std::string decoding(const json& record)
{
    try {
        decodeDesktopRelease(record);
        return "ok";
    } catch (const json::exception& error) {
        return error.what();
    }
}

TEST(DesktopRelease, DecodesEveryFieldAndKeepsUrlTextAsWritten)
{
    const json record = json::parse(R"({
        "productCode": "mirva", "platform": "macos", "channel": "stable-arm64", "versionName": "2.4.1",
        "buildNumber": 2041, "packageUrl": "HTTPS://CDN.invalid/a%20b/MIRVA.ZIP?sig=x#part",
        "downloadUrl": "https://mirror.invalid/MIRVA.zip",
        "packageHash": "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08",
        "packageSize": 52428800, "releaseNotes": ["ignored"], "publishedAt": null })");
    const DesktopRelease release = decodeDesktopRelease(record);
    EXPECT_EQ(release.productCode, QStringLiteral("mirva"));
    EXPECT_EQ(release.platform, QStringLiteral("macos"));
    EXPECT_EQ(release.channel, QStringLiteral("stable-arm64"));
    EXPECT_EQ(release.versionName, QStringLiteral("2.4.1"));
    EXPECT_EQ(release.buildNumber, 2041);
    EXPECT_EQ(release.packageUrl, QStringLiteral("HTTPS://CDN.invalid/a%20b/MIRVA.ZIP?sig=x#part"));
    EXPECT_EQ(release.downloadUrl, QStringLiteral("https://mirror.invalid/MIRVA.zip"));
    EXPECT_EQ(release.packageHash, QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"));
    EXPECT_EQ(release.packageSize, 52428800);
}

TEST(DesktopRelease, ArchiveUrlPrefersPackageUrl)
{
    DesktopRelease release;
    EXPECT_EQ(release.archiveURL(), std::nullopt);
    release.downloadUrl = QStringLiteral("https://mirror.invalid/b.zip");
    EXPECT_EQ(release.archiveURL(), QStringLiteral("https://mirror.invalid/b.zip"));
    release.packageUrl = QStringLiteral("https://cdn.invalid/a.zip");
    EXPECT_EQ(release.archiveURL(), QStringLiteral("https://cdn.invalid/a.zip"));
}

struct MemberCase {
    const char* member;
    const char* value; // JSON text, or nullptr to leave the member out
    const char* expected;
};

class DesktopReleaseMember : public testing::TestWithParam<MemberCase> { };

TEST_P(DesktopReleaseMember, FollowsTheDecodingRules)
{
    const MemberCase& test = GetParam();
    const json value = test.value ? json::parse(test.value) : absent;
    EXPECT_EQ(decoding(with(releaseRecord("1.0", 1), test.member, value)), test.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, DesktopReleaseMember,
    testing::Values(
        // Required strings: present, not null, JSON strings.
        MemberCase { "versionName", nullptr, "[json.exception.out_of_range.403] member 'versionName' is missing" },
        MemberCase { "versionName", "null",
            "[json.exception.type_error.302] member 'versionName' must be a string, but is null" },
        MemberCase { "versionName", "\"\"", "ok" },
        MemberCase { "productCode", "7",
            "[json.exception.type_error.302] member 'productCode' must be a string, but is number 7" },
        MemberCase { "packageHash", "[]",
            "[json.exception.type_error.302] member 'packageHash' must be a string, but is array" },
        // 64-bit signed integers, exact: no fraction or exponent, nothing beyond the range.
        MemberCase { "buildNumber", "9223372036854775808",
            "[json.exception.type_error.302] member 'buildNumber' must be an integer that fits 64 signed bits, "
            "but is number 9223372036854775808" },
        MemberCase { "buildNumber", "-9223372036854775809",
            "[json.exception.type_error.302] member 'buildNumber' must be an integer that fits 64 signed bits, "
            "but is number -9.223372036854776e+18" },
        MemberCase { "buildNumber", "7.5",
            "[json.exception.type_error.302] member 'buildNumber' must be an integer that fits 64 signed bits, "
            "but is number 7.5" },
        MemberCase { "packageSize", "1e3",
            "[json.exception.type_error.302] member 'packageSize' must be an integer that fits 64 signed bits, "
            "but is number 1000.0" },
        MemberCase { "packageSize", "\"100\"",
            "[json.exception.type_error.302] member 'packageSize' must be an integer that fits 64 signed bits, "
            "but is string" },
        MemberCase { "packageSize", nullptr, "[json.exception.out_of_range.403] member 'packageSize' is missing" },
        // Optional URLs: absent or null is no URL; present must be a non-empty URL QUrl accepts strictly.
        MemberCase { "packageUrl", nullptr, "ok" }, MemberCase { "packageUrl", "null", "ok" },
        MemberCase { "packageUrl", "\"MIRVA.zip\"", "ok" },
        MemberCase { "downloadUrl", "\"http://cdn.invalid/MIRVA.dmg\"", "ok" },
        MemberCase {
            "packageUrl", "\"\"", "[json.exception.type_error.302] member 'packageUrl' must be a URL, but is string" },
        MemberCase { "packageUrl", "\"https://cdn.invalid/a b.zip\"",
            "[json.exception.type_error.302] member 'packageUrl' must be a URL, but is string" },
        MemberCase { "downloadUrl", "\"https://[::1/a.zip\"",
            "[json.exception.type_error.302] member 'downloadUrl' must be a URL, but is string" },
        MemberCase { "downloadUrl", "5",
            "[json.exception.type_error.302] member 'downloadUrl' must be a URL string, but is number 5" }));

TEST(DesktopRelease, RecordThatIsNotAnObjectIsADecoderError)
{
    EXPECT_EQ(
        decoding(json::array()), "[json.exception.type_error.302] a release record must be an object, but is array");
    EXPECT_EQ(decoding("mirva"), "[json.exception.type_error.302] a release record must be an object, but is string");
}

struct NumberCase {
    const char* text; // JSON number as the service wrote it
    std::optional<qint64> value; // none: refused
};

void PrintTo(const NumberCase& test, std::ostream* stream) { *stream << test.text; }

class DesktopReleaseNumber : public testing::TestWithParam<NumberCase> { };
INSTANTIATE_TEST_SUITE_P(Numbers, DesktopReleaseNumber,
    testing::Values(NumberCase { "70000", 70000 }, NumberCase { "70000.0", 70000 }, NumberCase { "1e3", 1000 },
        NumberCase { "7E4", 70000 }, NumberCase { "-0.0", 0 }, NumberCase { "-12.0", -12 },
        NumberCase { "9223372036854775807", std::numeric_limits<qint64>::max() },
        NumberCase { "-9223372036854775808", std::numeric_limits<qint64>::min() },
        NumberCase { "9007199254740993", 9007199254740993 }, // not representable as a double
        NumberCase { "9.2233720368547748e18", 9223372036854774784 }, // the largest double below 2^63
        NumberCase { "70000.5", std::nullopt }, NumberCase { "1e-3", std::nullopt },
        NumberCase { "9223372036854775808", std::nullopt }, NumberCase { "9.3e18", std::nullopt },
        NumberCase { "-9223372036854775809", std::nullopt }));


// Whole numbers however written, exact to the last digit; fractions and values beyond 64 signed
// bits are refused.
TEST_P(DesktopReleaseNumber, DecodesWholeNumbersOnly)
{
    const json record = with(releaseRecord("1.0", 1), "packageSize", json::parse(GetParam().text));
    if (!GetParam().value) {
        EXPECT_THROW(decodeDesktopRelease(record), PlatformError);
        return;
    }
    EXPECT_EQ(decodeDesktopRelease(record).packageSize, *GetParam().value);
    EXPECT_EQ(decodeDesktopRelease(with(record, "buildNumber", record["packageSize"])).buildNumber, *GetParam().value);
}

} // namespace
