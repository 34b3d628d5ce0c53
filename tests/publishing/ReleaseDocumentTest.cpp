/*
 * Tests of the release document, the archive path and the publish command line, none of which need
 * a network or a key. A document starts from a parse, takes records one at a time through put and
 * is read back through records() or text(), so the tests check which records survive, in what
 * order, and when a text or a growing document is refused. Small helpers build records and reduce
 * a document to short labels for comparison. The path and command line tests run tables of inputs
 * against exact results, or against the UsageError that a refusal raises.
 */
#include "tools/mirva-release/ReleaseDocument.h"
#include "base/Settings.h"
#include "tools/common/ToolError.h"
#include "tools/mirva-release/PublishRequest.h"
#include "tools/mirva-release/ReleasePublisher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Only the arguments and the URL, which ends in the build number, differ between records. The
// version is what tells apart two records of the same channel and build.
Json record(const std::string& channel, std::int64_t build, const std::string& version = "1.0")
{
    // Each inner pair starts with a string, so nlohmann reads the list as one object, and
    // ordered_json keeps its members in this order.
    return { { "productCode", "mirva" }, { "platform", "macos" }, { "channel", channel }, { "versionName", version },
        { "buildNumber", build }, { "packageUrl", "https://example.com/archives/" + std::to_string(build) + ".zip" },
        { "packageHash", std::string(64, 'a') }, { "packageSize", 1 } };
}

// "channel:build" of every record, in the document's order.
std::vector<std::string> order(const ReleaseDocument& document)
{
    std::vector<std::string> names;
    // The build is read as an int, so the labels suit the small builds used with them.
    for (const Json& each : document.records())
        names.push_back(each["channel"].get<std::string>() + ":" + std::to_string(each["buildNumber"].get<int>()));
    return names;
}

// Records go in through put, so its rules already apply here: two records of one channel and build
// would end as one. A test that needs such a pair has to parse a text instead.
ReleaseDocument documentOf(const std::vector<Json>& records)
{
    ReleaseDocument document = ReleaseDocument::parse("");
    for (const Json& each : records)
        document.put(each);
    return document;
}

TEST(ReleaseDocument, PutReplacesTheSameChannelAndBuildInPlaceAndAppendsOthers)
{
    ReleaseDocument document
        = documentOf({ record("stable-x64", 100), record("stable-arm64", 100), record("stable-x64", 110) });
    // Channel and build together are the key. This put lands on index 1 and the document stays at
    // three records, while beta:100 shares only the build number and becomes the fourth.
    document.put(record("stable-arm64", 100, "1.0.1"));
    document.put(record("beta", 100));
    EXPECT_EQ(order(document),
        (std::vector<std::string> { "stable-x64:100", "stable-arm64:100", "stable-x64:110", "beta:100" }));
    // The labels cannot show a replacement, since channel and build stay the same; the version
    // does. Index 0 also has build 100 but another channel, and must keep its version.
    EXPECT_EQ(document.records()[1]["versionName"], "1.0.1");
    EXPECT_EQ(document.records()[0]["versionName"], "1.0");
}

// A hand-edited document may hold one channel's build twice: a publish of that build keeps its own
// record in the place of the first and removes the other, so that installers see one record per
// build; dropping old records takes the earliest of equal builds first.
TEST(ReleaseDocument, AHandEditedBuildTwiceKeepsOneRecord)
{
    const std::string edited = R"({"code": 0, "data": [
        {"productCode": "mirva", "platform": "macos", "channel": "stable-x64", "buildNumber": 100, "versionName": "a"},
        {"productCode": "mirva", "platform": "macos", "channel": "stable-arm64", "buildNumber": 100, "versionName": "c"},
        {"productCode": "mirva", "platform": "macos", "channel": "stable-x64", "buildNumber": 100, "versionName": "b"}]})";
    ReleaseDocument published = ReleaseDocument::parse(edited);
    // The order a, c, b becomes new, c: the later duplicate goes although the other channel's
    // record lies between the two.
    published.put(record("stable-x64", 100, "new"));
    EXPECT_EQ(order(published), (std::vector<std::string> { "stable-x64:100", "stable-arm64:100" }));
    EXPECT_EQ(published.records()[0]["versionName"], "new");
    EXPECT_EQ(published.records()[1]["versionName"], "c");

    ReleaseDocument full = ReleaseDocument::parse(edited);
    // The text already holds two records of this channel, and the loop adds one fewer than the
    // limit, so exactly one has to go. With a limit of 10, builds 101 to 109 would make 11
    // records, and "a", the first of the two lowest, would be dropped.
    for (std::int64_t build = 101; build < std::int64_t(100 + ReleaseDocument::recordsKeptPerChannel); ++build)
        full.put(record("stable-x64", build));
    // The extra one is the stable-arm64 record, which is counted against its own channel.
    ASSERT_EQ(full.records().size(), ReleaseDocument::recordsKeptPerChannel + 1);
    EXPECT_EQ(full.records()[1]["versionName"], "b");
    EXPECT_EQ(full.records()[0]["versionName"], "c");
}

// A document nested far deeper than any record needs is refused with the reason, and quickly,
// without exhausting the stack; a record with a moderately nested extra member is kept whole.
TEST(ReleaseDocument, RefusesDocumentsNestedTooDeeply)
{
    // Puts the given number of arrays inside one another as an extra member of an otherwise
    // acceptable record, so only the depth can decide the outcome.
    const auto nested = [](size_t levels) {
        return R"({"code": 0, "data": [{"productCode": "mirva", "platform": "macos", "channel": "stable-x64", )"
               R"("buildNumber": 1, "extra": )"
            + std::string(levels, '[') + std::string(levels, ']') + "}]}";
    };
    // With the 64 levels that the message names, 61 arrays still fit inside the record and 62 are
    // refused.
    const size_t allowed = size_t(ReleaseDocument::nestingLimit) - 3; // the document, data and the record
    // The first depth is one past the boundary; the second makes a text of some 800,000 brackets.
    for (const size_t levels : { allowed + 1, size_t(400'000) }) {
        SCOPED_TRACE(levels);
        try {
            ReleaseDocument::parse(nested(levels));
            // Reached only if parse returns. It records the failure without ending the test, so
            // the other depth is still tried.
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& error) {
            EXPECT_STREQ(error.what(), "nests arrays and objects deeper than 64 levels");
        }
    }
    const ReleaseDocument kept = ReleaseDocument::parse(nested(allowed));
    // dump() without an indent writes no white space, so the brackets compare as plain text.
    EXPECT_EQ(kept.records()[0]["extra"].dump(), std::string(allowed, '[') + std::string(allowed, ']'));
    // What parse accepts must also be writable, or a document could be read but not published
    // again.
    EXPECT_NO_THROW(kept.text());
}

TEST(ReleaseDocument, KeepsTheNewestRecordsOfEachChannel)
{
    const size_t kept = ReleaseDocument::recordsKeptPerChannel;
    // Build 1 is lower than every stable-x64 build below, so it would be the first to go if the
    // limit counted all channels together.
    ReleaseDocument document = documentOf({ record("stable-arm64", 1) });
    // Build numbers falling from 1000, then one lower than all (dropped at once) and one higher
    // than all (which drops the lowest of the others).
    for (size_t index = 0; index < kept; ++index)
        document.put(record("stable-x64", std::int64_t(1000 - index)));
    // With a limit of 10 the channel would hold 1000 down to 991 here. Build 5 would leave at
    // once, then 2000 would push out 991, leaving 1000 to 992 and 2000.
    document.put(record("stable-x64", 5));
    document.put(record("stable-x64", 2000));

    std::vector<std::int64_t> x64;
    for (const Json& each : document.records())
        if (each["channel"] == "stable-x64")
            x64.push_back(each["buildNumber"].get<std::int64_t>());
    ASSERT_EQ(x64.size(), kept);
    // Records stay in the order they were put, not sorted by build, so the first one put is still
    // in front and the newest is at the back.
    EXPECT_EQ(x64.front(), 1000);
    EXPECT_EQ(x64.back(), 2000);
    EXPECT_EQ(std::count(x64.begin(), x64.end(), 5), 0);
    // The lowest build is gone and the next one up is still there, so the higher build cost the
    // channel one record and no more.
    EXPECT_EQ(std::count(x64.begin(), x64.end(), std::int64_t(1000 - kept + 1)), 0);
    EXPECT_EQ(std::count(x64.begin(), x64.end(), std::int64_t(1000 - kept + 2)), 1);
    EXPECT_EQ(order(document).front(), "stable-arm64:1");
}

TEST(ReleaseDocument, StaysUnderItsSizeLimit)
{
    // Full channels, one after the other, until the document is refused.
    ReleaseDocument document = ReleaseDocument::parse("");
    // Declared outside the lambda because fill is left by an exception; it then still holds the
    // size of the last text that was written.
    size_t largest = 0;
    const auto fill = [&] {
        // The bound makes the test fail, rather than run on, if the document is never refused.
        for (int channel = 0; channel < 1000; ++channel) {
            for (std::int64_t build = 0; build < std::int64_t(ReleaseDocument::recordsKeptPerChannel); ++build)
                document.put(record("channel-" + std::to_string(channel), build));
            largest = document.text().size();
        }
    };
    EXPECT_THROW(fill(), ToolError);
    EXPECT_LE(largest, ReleaseDocument::sizeLimit);
    // The refusal must also not come too early: with a limit of 1000 bytes, a text of more than
    // 750 must have been written first.
    EXPECT_GT(largest, ReleaseDocument::sizeLimit * 3 / 4);
}

TEST(ReleaseDocument, ReadsItsOwnTextAndRefusesForeignDocuments)
{
    const ReleaseDocument written = documentOf({ record("stable-x64", 100), record("stable-arm64", 7) });
    // Compares the texts and not only the records, so reading and writing a document again must
    // not change a byte.
    EXPECT_EQ(ReleaseDocument::parse(written.text()).text(), written.text());
    EXPECT_EQ(Json::parse(written.text())["code"], 0);

    // The last three have one fault each: the channel is absent, or the build is a string or a
    // fraction. The nesting test shows that these four members are enough for a record to be
    // accepted.
    const char* foreign[] = {
        "not json",
        "[]",
        R"({"code": 0})",
        R"({"code": 0, "data": {}})",
        R"({"code": 0, "data": [{"productCode": "mirva", "platform": "macos", "buildNumber": 1}]})",
        R"({"code": 0, "data": [{"productCode": "mirva", "platform": "macos", "channel": "c", "buildNumber": "1"}]})",
        R"({"code": 0, "data": [{"productCode": "mirva", "platform": "macos", "channel": "c", "buildNumber": 1.5}]})",
    };
    for (const char* text : foreign) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReleaseDocument::parse(text), ToolError);
    }
}

TEST(ArchivePath, NamesTheBuildAndTheDigestAndEncodesTheName)
{
    // The path takes the first 16 digits of the digest; the rest are all "f", so a longer or
    // shifted cut would show.
    const std::string digest = "0123456789abcdef" + std::string(48, 'f');
    const struct {
        const char* app;
        const char* path;
        const char* encoded;
    } cases[] = {
        { "VelloaMIRVA.app", "archives/110/0123456789abcdef/VelloaMIRVA.zip",
            "archives/110/0123456789abcdef/VelloaMIRVA.zip" },
        { "Velloa MIRVA.app", "archives/110/0123456789abcdef/Velloa MIRVA.zip",
            "archives/110/0123456789abcdef/Velloa%20MIRVA.zip" },
        { "米尔瓦#1?.app", "archives/110/0123456789abcdef/米尔瓦#1?.zip",
            "archives/110/0123456789abcdef/%E7%B1%B3%E5%B0%94%E7%93%A6%231%3F.zip" },
        // A literal "%" would make the URL's next two characters an escape of another byte.
        { "100%.app", "archives/110/0123456789abcdef/100%.zip", "archives/110/0123456789abcdef/100%25.zip" },
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.app);
        EXPECT_EQ(archivePath(110, example.app, digest), example.path);
        // Encodes the expected path, not the one just computed, so a fault in one function does
        // not hide the other. Slashes stay as separators, and a character outside ASCII becomes
        // one escape for each UTF-8 byte, so 米 gives %E7%B1%B3.
        EXPECT_EQ(percentEncodedPath(example.path), example.encoded);
    }
}

// Lets a test write a command line as a braced list. An empty result is the answer to --help,
// while a refusal is thrown.
std::optional<PublishRequest> parse(std::vector<const char*> arguments) { return parsePublishArguments(arguments); }

TEST(PublishArguments, ReadsTheOptionsInAnyOrder)
{
    // The build is the largest signed 64-bit number; one more is refused in the next test.
    // Repeated --channel options add up in the order given.
    const std::optional<PublishRequest> request = parse({ "--channel", "stable-x64", "--key", "k.pem", "--build",
        "9223372036854775807", "--version", "1.2", "--channel", "stable-arm64", "--base-url",
        "https://releases.example.com:8443", "dist/VelloaMIRVA.app/", "site" });
    ASSERT_TRUE(request);
    EXPECT_EQ(request->keyPath, "k.pem");
    EXPECT_EQ(request->version, "1.2");
    EXPECT_EQ(request->buildNumber, 9223372036854775807);
    EXPECT_EQ(request->channels, (std::vector<std::string> { "stable-x64", "stable-arm64" }));
    EXPECT_EQ(request->baseUrl, "https://releases.example.com:8443");
    EXPECT_EQ(request->app, "dist/VelloaMIRVA.app/");
    EXPECT_EQ(request->site, "site");
    EXPECT_EQ(request->identifier, builtSettings().agentBundleIdentifier.toStdString());
    EXPECT_FALSE(request->allowRollback);
    EXPECT_FALSE(request->allowReplace);
    // Help wins over the missing options, which would otherwise be an error.
    EXPECT_FALSE(parse({ "--key", "k.pem", "--help" }));

    const std::optional<PublishRequest> overriding
        = parse({ "--allow-replace", "--key", "k", "--channel", "stable-x64", "--version", "1", "--build", "1",
            "--base-url", "https://h", "--identifier", "com.example.A", "--allow-rollback", "A.app", "S" });
    ASSERT_TRUE(overriding);
    EXPECT_EQ(overriding->identifier, "com.example.A");
    EXPECT_TRUE(overriding->allowRollback);
    EXPECT_TRUE(overriding->allowReplace);

    // Ports 1 and 65535 are the ends of the accepted range, matching the refused 0 and 65536
    // below. An IPv6 address needs its brackets.
    for (const char* url : { "https://releases.example.com", "https://127.0.0.1:1", "https://cdn-1.example.com:65535",
             "https://[::1]", "https://[::1]:8443" }) {
        SCOPED_TRACE(url);
        EXPECT_NO_THROW(parse({ "--key", "k", "--channel", "stable-x64", "--version", "1", "--build", "1", "--base-url",
            url, "A.app", "S" }));
    }
}

TEST(PublishArguments, RefusesWhatItCannotPublish)
{
    // Holds the options without the app and the site, which the loop adds last.
    const std::vector<const char*> good { "--key", "k.pem", "--version", "1.2", "--build", "120", "--channel",
        "stable-x64", "--base-url", "https://127.0.0.1:8443" };
    const struct {
        const char* name;
        std::vector<const char*> changed; // option and value replacing the good one, or an extra word
    } cases[] = {
        { "a negative build number", { "--build", "-1" } },
        { "a build number with letters", { "--build", "12a" } },
        { "a build number beyond 64 bits", { "--build", "9223372036854775808" } },
        { "plain http", { "--base-url", "http://releases.example.com" } },
        { "a path after the host", { "--base-url", "https://releases.example.com/mirva" } },
        { "a trailing slash", { "--base-url", "https://releases.example.com/" } },
        { "port 0", { "--base-url", "https://127.0.0.1:0" } },
        { "port 65536", { "--base-url", "https://127.0.0.1:65536" } },
        { "an empty port", { "--base-url", "https://127.0.0.1:" } },
        { "no host", { "--base-url", "https://:8443" } },
        { "a host starting with a hyphen", { "--base-url", "https://-releases.example.com" } },
        { "user information", { "--base-url", "https://user@releases.example.com" } },
        { "a query", { "--base-url", "https://releases.example.com?x" } },
        { "a channel with a slash", { "--channel", "stable/x64" } },
        { "a channel that installers never ask for", { "--channel", "stabel-x64" } },
        { "an empty identifier", { "--identifier", "" } },
        { "an empty version", { "--version", "" } },
        { "an unknown option", { "--force" } },
        { "a value missing", { "--key" } },
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        std::vector<const char*> arguments = good;
        // The string_view makes the search compare text; two const char pointers would be compared
        // by address.
        const auto option = std::find(arguments.begin(), arguments.end(), std::string_view(refused.changed[0]));
        // "--build" with "-1" overwrites 120. A lone word, or an option absent from the good list
        // such as --identifier, is appended instead.
        if (option != arguments.end() && refused.changed.size() == 2)
            *(option + 1) = refused.changed[1];
        else
            arguments.insert(arguments.end(), refused.changed.begin(), refused.changed.end());
        arguments.insert(arguments.end(), { "VelloaMIRVA.app", "site" });
        EXPECT_THROW(parse(arguments), UsageError);
    }

    // Whole command lines, because the table above can change or add an option but not leave one
    // out. Two different channels are accepted earlier; the same one twice is not.
    const struct {
        const char* name;
        std::vector<const char*> arguments;
    } incomplete[] = {
        { "no channel", { "--key", "k", "--version", "1", "--build", "1", "--base-url", "https://h", "A.app", "S" } },
        { "no key",
            { "--channel", "stable-x64", "--version", "1", "--build", "1", "--base-url", "https://h", "A.app", "S" } },
        { "no site",
            { "--key", "k", "--channel", "stable-x64", "--version", "1", "--build", "1", "--base-url", "https://h",
                "A.app" } },
        { "not a bundle",
            { "--key", "k", "--channel", "stable-x64", "--version", "1", "--build", "1", "--base-url", "https://h", "A",
                "S" } },
        { "a channel twice",
            { "--key", "k", "--channel", "stable-x64", "--channel", "stable-x64", "--version", "1", "--build", "1",
                "--base-url", "https://h", "A.app", "S" } },
        { "a key twice",
            { "--key", "k", "--key", "k", "--channel", "stable-x64", "--version", "1", "--build", "1", "--base-url",
                "https://h", "A.app", "S" } },
    };
    for (const auto& refused : incomplete) {
        SCOPED_TRACE(refused.name);
        EXPECT_THROW(parse(refused.arguments), UsageError);
    }
}

} // namespace
