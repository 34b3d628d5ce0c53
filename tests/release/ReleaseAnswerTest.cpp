/*
 * Tests acceptedRelease, which takes the bytes of an answer and a channel and either returns the
 * release to install or throws. Four tables of cases feed one parameterised test: the answer's
 * code, the form of the document, the choice among records, and the conditions on the chosen
 * record. Together they show the order of the steps: the records are decoded first, then the
 * highest build for this product, platform and channel is chosen, and then that one record is
 * tested. A separate test checks the address of the returned release.
 */
#include "release/ReleaseAnswer.h"
#include "base/InstallerError.h"
#include "release/DecodingError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReleaseRecords.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// isVerdict compares with these two texts, so a case that expects one of them also demands an
// InstallerError, and a case with any other failure text demands a DecodingError.
const QString readFailed = QStringLiteral("正式版本记录读取失败");
const QString noValidRelease = QStringLiteral("此架构尚无有效正式安装版本，请稍后重试");

// The installer's own verdicts on an answer. Every other failure is a fault of the answer itself,
// which the JSON parser or the record decoder reports as DecodingError.
bool isVerdict(const QString& text) { return text == readFailed || text == noValidRelease; }

// The answer is the raw text as the service would send it, so it can also be cut short or no JSON
// at all.
struct AnswerCase {
    std::string name;
    std::string answer;
    QString expected;
};

// Prints the name alone: one of the answers is a million brackets long.
void PrintTo(const AnswerCase& test, std::ostream* stream) { *stream << test.name; }

class ReleaseAnswer : public testing::TestWithParam<AnswerCase> { };

// "accepted " + the versionName of the release taken from the answer, or the failure's text, of the
// failure's type; any other error (one that claims to come from the system, say) fails the test.
TEST_P(ReleaseAnswer, GivesTheExpectedOutcome)
{
    const QString& expected = GetParam().expected;
    try {
        // A return is compared as well, so a release accepted where a failure was expected shows
        // up as a differing text.
        const DesktopRelease release
            = acceptedRelease(QByteArray::fromStdString(GetParam().answer), QString::fromStdString(machineChannel()));
        EXPECT_EQ(QStringLiteral("accepted ") + release.versionName, expected);
    } catch (const InstallerError& verdict) {
        EXPECT_EQ(verdict.message, expected);
        // The right text is not enough: the expected text also decides which of the two types must
        // carry it.
        EXPECT_TRUE(isVerdict(expected)) << "a fault of the answer came as the installer's verdict";
    } catch (const DecodingError& fault) {
        EXPECT_EQ(QString::fromUtf8(fault.what()), expected);
        EXPECT_FALSE(isVerdict(expected)) << "a verdict came as a decoding error";
    }
}

// An answer whose newest record is `newest` (build 9, versionName "new"), after an older valid one.
std::string newestAfterValidOlder(const json& newest) { return releaseAnswer({ releaseRecord("old", 7), newest }); }

// The newest record with `member` = `value`.
json newestWith(const std::string& member, const json& value) { return with(releaseRecord("new", 9), member, value); }

// Build 1 for this machine's channel, complete and acceptable, so a failure in a case that uses it
// comes from what the case changes.
const json valid = releaseRecord("v", 1);

// The code may be absent, or 0 or 200, as a number however written or as exactly that string. The
// numbers in unusual spellings are put into raw text, because a json value would not keep a form
// such as 2e2.
std::vector<AnswerCase> codes()
{
    // 18446744073709551816 is 2^64 + 200: cut down to 64 bits it would become 200 and pass.
    // CodeNestedDeeply has empty data and still expects a failed reading, so the code is judged
    // before the missing records are.
    return {
        { "CodeAbsent", json { { "data", { valid } } }.dump(), "accepted v" },
        { "Code200Number", json { { "code", 200 }, { "data", { valid } } }.dump(), "accepted v" },
        { "Code200String", json { { "code", "200" }, { "data", { valid } } }.dump(), "accepted v" },
        { "Code0Number", json { { "code", 0 }, { "data", { valid } } }.dump(), "accepted v" },
        { "Code0String", json { { "code", "0" }, { "data", { valid } } }.dump(), "accepted v" },
        { "Code500", json { { "code", 500 }, { "data", { valid } } }.dump(), readFailed },
        { "CodeStringIsNotTrimmed", json { { "code", " 200" }, { "data", { valid } } }.dump(), readFailed },
        { "Code200WrittenAsFloat", R"({"code":200.0,"data":[)" + valid.dump() + "]}", "accepted v" },
        { "Code200WithExponent", R"({"code":2e2,"data":[)" + valid.dump() + "]}", "accepted v" },
        { "Code0Negative", R"({"code":-0.0,"data":[)" + valid.dump() + "]}", "accepted v" },
        { "CodeFraction", R"({"code":200.5,"data":[)" + valid.dump() + "]}", readFailed },
        { "CodeBeyond64Bits", R"({"code":18446744073709551816,"data":[)" + valid.dump() + "]}", readFailed },
        { "CodeNull", json { { "code", nullptr }, { "data", { valid } } }.dump(), readFailed },
        { "CodeArray", json { { "code", { 200 } }, { "data", { valid } } }.dump(), readFailed },
        // Deeper than the stack would allow to write out again.
        { "CodeNestedDeeply", R"({"data":[],"code":)" + std::string(500000, '[') + std::string(500000, ']') + "}",
            readFailed },
    };
}

// The form of the answer, from the outside in: the text, the top level, data, then the records. A
// refusal is not uniform: data that is an object gives a decoding error, while other data that is
// not an array, and an array at the top level, give the failed reading.
std::vector<AnswerCase> documents()
{
    // CutShort is 15 bytes long, and the parser reports byte 16, one past the end, where it found
    // no more input. An empty data array is well formed and just offers no release, hence the
    // other verdict.
    return {
        { "DataAbsent", R"({"code":200})", readFailed },
        { "DataEmpty", releaseAnswer({}), noValidRelease },
        { "DataString", R"({"code":200,"data":"none"})", readFailed },
        { "DataNumber", R"({"code":200,"data":3})", readFailed },
        { "DataBoolean", R"({"code":200,"data":true})", readFailed },
        { "DataNull", R"({"code":200,"data":null})", readFailed },
        { "DataObject", R"({"code":200,"data":{}})",
            QStringLiteral("正式版本服务的回答中 data 应为正式版本记录的数组，实为对象") },
        { "TopLevelArray", json::array({ valid }).dump(), readFailed },
        { "Empty", "", QStringLiteral("正式版本服务的回答是空的") },
        { "OnlyBlanks", " \r\n", QStringLiteral("正式版本服务的回答是空的") },
        { "NotJson", "<html>busy</html>", QStringLiteral("正式版本服务的回答不是有效的 JSON（第 1 个字节处出错）") },
        { "CutShort", R"({"code":200,"da)", QStringLiteral("正式版本服务的回答不是有效的 JSON（第 16 个字节处出错）") },
        { "NumberBeyondADouble", R"({"code":200,"data":[{"packageSize":1e400}]})",
            QStringLiteral("正式版本服务的回答中有超出范围的数字") },
        { "BareString", " \"ok\"", QStringLiteral("正式版本服务的回答应为对象或数组，实为字符串") },
        { "BareNumber", "200", QStringLiteral("正式版本服务的回答应为对象或数组，实为数字 200") },
        { "RecordNotAnObject", releaseAnswer({ valid, "v2" }), QStringLiteral("正式版本记录应为对象，实为字符串") },
        // One bad record fails the whole answer, even after a complete one.
        { "RecordWithoutVersionName", releaseAnswer({ valid, with(releaseRecord("v2", 2), "versionName", absent) }),
            QStringLiteral("正式版本记录缺少 versionName") },
        { "BuildNumberWithFraction", releaseAnswer({ with(valid, "buildNumber", 9.5) }),
            QStringLiteral("正式版本记录的 buildNumber 应为64 位有符号整数，实为数字 9.5") },
        { "BuildNumberTooLarge", releaseAnswer({ with(valid, "buildNumber", 9223372036854775808u) }),
            QStringLiteral("正式版本记录的 buildNumber 应为64 位有符号整数，实为数字 9223372036854775808") },
    };
}

// Product, platform and channel must match exactly, upper and lower case included. Among the
// matches the highest build wins, wherever it stands, and the first of equal builds stays.
std::vector<AnswerCase> choices()
{
    // In SignedComparison -3 beats -5; a comparison by magnitude or as unsigned numbers would
    // choose differently or by accident. Build 9 of the other channel loses to build 7 of this
    // one.
    return {
        { "OtherChannelOnly", releaseAnswer({ releaseRecord("v", 1, otherChannel()) }), noValidRelease },
        { "OtherProduct", releaseAnswer({ with(valid, "productCode", "Mirva") }), noValidRelease },
        { "OtherPlatform", releaseAnswer({ with(valid, "platform", "MACOS") }), noValidRelease },
        { "NewerBuildLater", releaseAnswer({ releaseRecord("seven", 7), releaseRecord("nine", 9) }), "accepted nine" },
        { "NewerBuildEarlier", releaseAnswer({ releaseRecord("nine", 9), releaseRecord("seven", 7) }),
            "accepted nine" },
        { "EqualBuildsEarliestWins", releaseAnswer({ releaseRecord("first", 9), releaseRecord("second", 9) }),
            "accepted first" },
        { "SignedComparison", releaseAnswer({ releaseRecord("minus5", -5), releaseRecord("minus3", -3) }),
            "accepted minus3" },
        { "NewerOtherChannelIgnored",
            releaseAnswer({ releaseRecord("mine", 7), releaseRecord("theirs", 9, otherChannel()) }), "accepted mine" },
    };
}

// Only the chosen record is tested, so each failure here stands although the older record is valid.
std::vector<AnswerCase> acceptance()
{
    // Exactly 64 hexadecimal digits, so the cases below reach 63 and 65 by dropping or adding one.
    const std::string hash64 = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
    // These three helpers change one member of the build 9 record and put a valid build 7 before
    // it. Falling back to the older record would give "accepted old", which no case expects.
    const auto url = [](const char* text) { return newestAfterValidOlder(newestWith("packageUrl", text)); };
    const auto hash = [](const std::string& text) { return newestAfterValidOlder(newestWith("packageHash", text)); };
    const auto size = [](qint64 bytes) { return newestAfterValidOlder(newestWith("packageSize", bytes)); };
    // A plain-HTTP packageUrl fails even beside a good downloadUrl: the second address replaces a
    // missing one, not a bad one. The extension is looked for at the end of the path, without
    // query or fragment and in either case, while the scheme must be lower case. The line break
    // after 64 good digits catches a pattern whose "$" also matches before a final newline. An
    // empty versionName is no obstacle, so the expected text ends after the blank.
    return {
        { "DownloadUrlFallback",
            newestAfterValidOlder(
                with(newestWith("packageUrl", absent), "downloadUrl", "https://mirror.invalid/a.zip")),
            "accepted new" },
        { "PackageUrlPreferredOverValidDownloadUrl",
            newestAfterValidOlder(with(
                newestWith("packageUrl", "http://cdn.invalid/a.zip"), "downloadUrl", "https://mirror.invalid/a.zip")),
            noValidRelease },
        { "NoArchiveUrl", newestAfterValidOlder(with(newestWith("packageUrl", nullptr), "downloadUrl", nullptr)),
            noValidRelease },
        { "PlainHttp", url("http://cdn.invalid/MIRVA.zip"), noValidRelease },
        { "SchemeIsCaseSensitive", url("HTTPS://cdn.invalid/MIRVA.zip"), noValidRelease },
        { "RelativeUrl", url("MIRVA.zip"), noValidRelease },
        { "DiskImage", url("https://cdn.invalid/MIRVA.dmg"), noValidRelease },
        { "NoExtension", url("https://cdn.invalid/MIRVA"), noValidRelease },
        { "ZipOnlyInQuery", url("https://cdn.invalid/get?file=MIRVA.zip"), noValidRelease },
        { "ZipOnlyInFolderName", url("https://cdn.invalid/MIRVA.zip/"), noValidRelease },
        { "UpperCaseZip", url("https://cdn.invalid/MIRVA.ZIP"), "accepted new" },
        { "QueryAndFragmentAfterZip", url("https://cdn.invalid/MIRVA.zip?sig=a.dmg#b.dmg"), "accepted new" },
        { "SizeZero", size(0), noValidRelease },
        { "SizeNegative", size(-1), noValidRelease },
        { "Hash63Digits", hash(hash64.substr(1)), noValidRelease },
        { "Hash65Digits", hash(hash64 + "0"), noValidRelease },
        { "HashWithLineBreak", hash(hash64 + "\n"), noValidRelease },
        { "HashNotHexadecimal", hash("G" + hash64.substr(1)), noValidRelease },
        { "UpperCaseHash", hash(hash64), "accepted new" },
        { "EmptyVersionName", releaseAnswer({ releaseRecord("", 9) }), "accepted " },
    };
}

TEST(ReleaseAnswerRecord, IsReturnedWithTheArchiveUrlItWasAcceptedFor)
{
    const QString channel = QString::fromStdString(machineChannel());
    // packageUrl is left out altogether, so the address returned can only be the other one.
    const DesktopRelease fallback = acceptedRelease(
        QByteArray::fromStdString(releaseAnswer(
            { with(newestWith("packageUrl", absent), "downloadUrl", "https://mirror.invalid/fallback.zip") })),
        channel);
    EXPECT_EQ(fallback.archiveURL(), QStringLiteral("https://mirror.invalid/fallback.zip"));

    // Both addresses would be acceptable here, so the result shows which one is preferred.
    const DesktopRelease preferred = acceptedRelease(
        QByteArray::fromStdString(releaseAnswer({ with(
            newestWith("packageUrl", "https://cdn.invalid/p.zip"), "downloadUrl", "https://mirror.invalid/d.zip") })),
        channel);
    EXPECT_EQ(preferred.archiveURL(), QStringLiteral("https://cdn.invalid/p.zip"));
    EXPECT_EQ(preferred.buildNumber, 9);
    // Neither this test nor newestWith sets the size: it is the value of releaseRecord, carried
    // through unchanged.
    EXPECT_EQ(preferred.packageSize, 52428800);
}

// Without a name generator the cases are numbered, as in
// Codes/ReleaseAnswer.GivesTheExpectedOutcome/0, and PrintTo supplies the name that tells them
// apart. The prefixes must differ, since the four tables share one test suite.
INSTANTIATE_TEST_SUITE_P(Codes, ReleaseAnswer, testing::ValuesIn(codes()));
INSTANTIATE_TEST_SUITE_P(Documents, ReleaseAnswer, testing::ValuesIn(documents()));
INSTANTIATE_TEST_SUITE_P(Choices, ReleaseAnswer, testing::ValuesIn(choices()));
INSTANTIATE_TEST_SUITE_P(Acceptance, ReleaseAnswer, testing::ValuesIn(acceptance()));

} // namespace
