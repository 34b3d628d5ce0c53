/*
 * Checks that a release record survives the trip through JSON text. Each parameterized case is
 * encoded once and read by two decoders: decodeDesktopRelease, compared field by field because its
 * texts are Qt strings, and decodeReleaseRecord, compared as a whole record. Two further tests fix
 * what a round trip cannot show: the exact encoded text, and the message for a URL that the
 * caller's check refuses.
 */
#include "tools/release-protocol/ReleaseRecord.h"
#include "release/DesktopRelease.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

using nlohmann::json;

// Keeps an absent text absent instead of turning it into an empty string, so a URL lost or
// invented by the decoder fails the comparison.
std::optional<QString> qtText(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

struct RoundTrip {
    const char* name;
    ReleaseRecord record;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip; without it failures would not show the case name.
void PrintTo(const RoundTrip& test, std::ostream* stream) { *stream << test.name; }

const std::string hash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

class ReleaseRecordRoundTrip : public testing::TestWithParam<RoundTrip> { };

// A record as the publisher writes it into the release document, read back by the installer's
// decoder, is the record written: every field, whatever its value.
TEST_P(ReleaseRecordRoundTrip, TheInstallerReadsWhatThePublisherWrites)
{
    const ReleaseRecord& written = GetParam().record;
    // Going through text rather than handing over the JSON object brings escaping, UTF-8 and
    // number formatting into the check.
    const json served = json::parse(encodeReleaseRecord(written).dump(2));
    const DesktopRelease read = decodeDesktopRelease(served);
    EXPECT_EQ(read.productCode.toStdString(), written.productCode);
    EXPECT_EQ(read.platform.toStdString(), written.platform);
    EXPECT_EQ(read.channel.toStdString(), written.channel);
    EXPECT_EQ(read.versionName.toStdString(), written.versionName);
    EXPECT_EQ(read.buildNumber, written.buildNumber);
    EXPECT_EQ(read.packageUrl, qtText(written.packageUrl));
    EXPECT_EQ(read.downloadUrl, qtText(written.downloadUrl));
    EXPECT_EQ(read.packageHash.toStdString(), written.packageHash);
    EXPECT_EQ(read.packageSize, written.packageSize);
    const auto anyText = [](const std::string&) { return true; };
    EXPECT_EQ(decodeReleaseRecord(served, anyText), written);
}

// The quotes, line break and non-ASCII text exercise escaping. The 64-bit limits catch a number
// that passes through a double: 9223372036854775807 would come back as 9223372036854775808.
INSTANTIATE_TEST_SUITE_P(Records, ReleaseRecordRoundTrip,
    testing::Values(RoundTrip { "Published",
                        { "mirva", "macos", "stable-arm64", "2.4.1", 2041,
                            "https://releases.example.com/archives/2041/9f86d081884c7d65/VelloaMIRVA.zip", std::nullopt,
                            hash, 52428800 } },
        RoundTrip { "BothURLsEscapedAndUnicode",
            { "mirva", "macos", "stable-x64", "2.4 测试版 \"β\"\n", 1,
                "https://[::1]:8443/archives/1/ab/V%20A%2BB.zip?sig=x#part", "https://mirror.invalid/测试.zip",
                "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08", 1 } },
        RoundTrip { "OnlyTheFallbackURL",
            { "other", "linux", "beta", "", -1, std::nullopt, "https://mirror.invalid/MIRVA.zip", hash, 0 } },
        RoundTrip { "NoURLAndTheExtremeNumbers",
            { "mirva", "macos", "stable-arm64", "9", std::numeric_limits<std::int64_t>::max(), std::nullopt,
                std::nullopt, "", std::numeric_limits<std::int64_t>::min() } }));

// The members come in field order and an absent URL is left out, as the release document has
// always held them.
TEST(ReleaseRecordEncoding, WritesTheMembersInFieldOrderWithoutAbsentURLs)
{
    const ReleaseRecord record { "mirva", "macos", "stable-x64", "2.0", 20, "https://host/a.zip", std::nullopt, hash,
        7 };
    // Compared as text because order matters here: the library's default object type sorts its
    // keys, which would put buildNumber first.
    EXPECT_EQ(encodeReleaseRecord(record).dump(),
        R"({"productCode":"mirva","platform":"macos","channel":"stable-x64","versionName":"2.0","buildNumber":20,)"
        R"("packageUrl":"https://host/a.zip","packageHash":")"
            + hash + R"(","packageSize":7})");
}

// The reader's URL check is asked only for a text that is present and not empty, and its refusal
// names the member.
TEST(ReleaseRecordDecoding, AURLTheReaderRefusesNamesItsMember)
{
    const json record = json::parse(encodeReleaseRecord(
        { "mirva", "macos", "stable-x64", "2.0", 20, "https://host/a.zip", "https://mirror/b.zip", hash, 7 })
                                        .dump());
    // Lets the packageUrl on "host" pass and refuses the downloadUrl on "mirror", so the error has
    // to come from the second URL.
    const auto refusesMirrors = [](const std::string& text) { return text.find("mirror") == std::string::npos; };
    try {
        decodeReleaseRecord(record, refusesMirrors);
        // Reached only when nothing was thrown; without it an accepted URL would let the test
        // pass.
        ADD_FAILURE() << "accepted";
    } catch (const RecordDecodingError& error) {
        EXPECT_STREQ(error.what(), "正式版本记录的 downloadUrl 应为有效的网址，实为字符串");
    }
}

} // namespace
