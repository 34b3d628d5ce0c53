/*
 * Tests decodeDesktopRelease, which turns a JSON record into a DesktopRelease or throws
 * DecodingError, and archiveURL, which picks one of the record's two addresses. The parameterised
 * cases take a valid record from releaseRecord and change one member through with, so that the
 * outcome can be put down to that member. One suite compares the exact description of each
 * failure, the other probes the limits of whole numbers. Decoding judges form alone: a relative
 * address or a .dmg decodes here, and the tests of acceptedRelease show such records being refused
 * later.
 */
#include "release/DesktopRelease.h"
#include "release/DecodingError.h"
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
    // DecodingError is the one type caught. Any other exception leaves the function and fails the
    // test, so a wrong error type cannot pass as a description.
    try {
        decodeDesktopRelease(record);
        return "ok";
    } catch (const DecodingError& error) {
        return error.what();
    }
}

TEST(DesktopRelease, DecodesEveryFieldAndKeepsUrlTextAsWritten)
{
    // The values are ones that a normalising decoder would alter: an upper-case scheme and host,
    // "%20", a fragment and an upper-case hash. The two members at the end have no field in the
    // release and must not disturb decoding.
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
    // A release without any address gives no value rather than an empty string.
    EXPECT_EQ(release.archiveURL(), std::nullopt);
    release.downloadUrl = QStringLiteral("https://mirror.invalid/b.zip");
    EXPECT_EQ(release.archiveURL(), QStringLiteral("https://mirror.invalid/b.zip"));
    // downloadUrl is still set here, so this shows precedence and not just presence.
    release.packageUrl = QStringLiteral("https://cdn.invalid/a.zip");
    EXPECT_EQ(release.archiveURL(), QStringLiteral("https://cdn.invalid/a.zip"));
}

// The value is JSON text and not a json object, so that a number reaches the parser exactly as
// written, such as 1e3 or one beyond 64 bits.
struct MemberCase {
    const char* member;
    const char* value; // JSON text, or nullptr to leave the member out
    const char* expected;
};

class DesktopReleaseMember : public testing::TestWithParam<MemberCase> { };

TEST_P(DesktopReleaseMember, FollowsTheDecodingRules)
{
    const MemberCase& test = GetParam();
    // absent is the marker that makes with leave the member out, which is a different case from a
    // JSON null: the two have different messages for a required string.
    const json value = test.value ? json::parse(test.value) : absent;
    EXPECT_EQ(decoding(with(releaseRecord("1.0", 1), test.member, value)), test.expected);
}

// The two numbers just outside the range print differently because of how the parser stores them.
// 9223372036854775808 still fits an unsigned 64-bit integer and keeps its digits;
// -9223372036854775809 fits no integer type, becomes a double and is shown as
// -9.223372036854776e+18.
INSTANTIATE_TEST_SUITE_P(Rules, DesktopReleaseMember,
    testing::Values(
        // Required strings: present, not null, JSON strings.
        MemberCase { "versionName", nullptr, "正式版本记录缺少 versionName" },
        MemberCase { "versionName", "null", "正式版本记录的 versionName 应为字符串，实为空值" },
        MemberCase { "versionName", "\"\"", "ok" },
        MemberCase { "productCode", "7", "正式版本记录的 productCode 应为字符串，实为数字 7" },
        MemberCase { "packageHash", "[]", "正式版本记录的 packageHash 应为字符串，实为数组" },
        // 64-bit signed integers, exact: no fraction or exponent, nothing beyond the range.
        MemberCase { "buildNumber", "9223372036854775808",
            "正式版本记录的 buildNumber 应为64 位有符号整数，实为数字 9223372036854775808" },
        MemberCase { "buildNumber", "-9223372036854775809",
            "正式版本记录的 buildNumber 应为64 位有符号整数，实为数字 -9.223372036854776e+18" },
        MemberCase { "buildNumber", "7.5", "正式版本记录的 buildNumber 应为64 位有符号整数，实为数字 7.5" },
        MemberCase { "packageSize", "1e3", "ok" },
        MemberCase { "packageSize", "\"100\"", "正式版本记录的 packageSize 应为64 位有符号整数，实为字符串" },
        MemberCase { "packageSize", nullptr, "正式版本记录缺少 packageSize" },
        // Optional URLs: absent or null is no URL; present must be a non-empty URL QUrl accepts strictly.
        MemberCase { "packageUrl", nullptr, "ok" }, MemberCase { "packageUrl", "null", "ok" },
        MemberCase { "packageUrl", "\"MIRVA.zip\"", "ok" },
        MemberCase { "downloadUrl", "\"http://cdn.invalid/MIRVA.dmg\"", "ok" },
        MemberCase { "packageUrl", "\"\"", "正式版本记录的 packageUrl 应为有效的网址，实为字符串" },
        MemberCase {
            "packageUrl", "\"https://cdn.invalid/a b.zip\"", "正式版本记录的 packageUrl 应为有效的网址，实为字符串" },
        MemberCase { "downloadUrl", "\"https://[::1/a.zip\"", "正式版本记录的 downloadUrl 应为有效的网址，实为字符串" },
        MemberCase { "downloadUrl", "5", "正式版本记录的 downloadUrl 应为网址字符串，实为数字 5" }));

TEST(DesktopRelease, RecordThatIsNotAnObjectIsADecoderError)
{
    // Checked on its own because there is no member to name: the message speaks of the record as a
    // whole.
    EXPECT_EQ(decoding(json::array()), "正式版本记录应为对象，实为数组");
    EXPECT_EQ(decoding("mirva"), "正式版本记录应为对象，实为字符串");
}

// One spelling of a number and what it must decode to. Both suites' limits meet here: the value is
// a qint64, so a refused number can be told apart from 0.
struct NumberCase {
    const char* text; // JSON number as the service wrote it
    std::optional<qint64> value; // none: refused
};

// googletest finds this overload by argument type and shows the number's text when a case fails,
// instead of the bytes of the struct.
void PrintTo(const NumberCase& test, std::ostream* stream) { *stream << test.text; }

class DesktopReleaseNumber : public testing::TestWithParam<NumberCase> { };

// Whole numbers however written, exact to the last digit; fractions and values beyond 64 signed
// bits are refused.
TEST_P(DesktopReleaseNumber, DecodesWholeNumbersOnly)
{
    const json record = with(releaseRecord("1.0", 1), "packageSize", json::parse(GetParam().text));
    if (!GetParam().value) {
        // The refusal is tested by type alone; the exact messages are covered by the member cases
        // above.
        EXPECT_THROW(decodeDesktopRelease(record), DecodingError);
        return;
    }
    EXPECT_EQ(decodeDesktopRelease(record).packageSize, *GetParam().value);
    // Puts the same parsed value into buildNumber, so both integer fields are held to one rule.
    EXPECT_EQ(decodeDesktopRelease(with(record, "buildNumber", record["packageSize"])).buildNumber, *GetParam().value);
}

// 9007199254740993 is 2^53 + 1: a detour through double would round it to 9007199254740992.
// 9.2233720368547748e18 is 2^63 - 1024 and passes, while 9.3e18 is whole too but lies above 2^63,
// about 9.223e18. "-0.0" must come out as plain 0.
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

} // namespace
