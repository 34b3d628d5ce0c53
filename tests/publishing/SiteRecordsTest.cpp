#include "tools/common/ToolError.h"
#include "tools/mirva-release/ArchiveLocation.h"
#include "tools/mirva-release/ReleaseDocument.h"
#include "tools/mirva-release/ReleasePublisher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Every archive path the publisher writes comes back from its URL unchanged, whatever the name,
// so that check and prune find the very file a record names.
TEST(ArchiveLocation, ThePathOfAPublishedURLIsThePathPublished)
{
    for (const std::string path : { "archives/110/0123456789abcdef/VelloaMIRVA.zip", "archives/1/ab/100%.zip",
             "archives/1/ab/V A+B.zip", "archives/1/ab/测试.zip", "archives/1/ab/%41.zip" }) {
        SCOPED_TRACE(path);
        for (const std::string base :
            { "https://releases.example.com", "https://127.0.0.1:8443", "https://[::1]:8443" })
            EXPECT_EQ(archiveSitePath(base + "/" + percentEncodedPath(path)), path);
    }
}

// A URL that names no file inside a site is refused, never turned into a path outside it.
TEST(ArchiveLocation, AURLThatLeavesTheSiteIsRefused)
{
    const struct {
        const char* url;
        const char* reason;
    } cases[] = {
        { "https://host/archives/../../etc/passwd", "part in its path" },
        { "https://host/archives/%2e%2e/%2E%2E/etc/passwd", "part in its path" },
        { "https://host/archives//1.zip", "part in its path" },
        { "https://host/archives/./1.zip", "part in its path" },
        { "https://host/archives/1.zip%00.txt", "bad escape" },
        { "https://host/archives/1.zip%2", "bad escape" },
        { "https://host/archives/1.zip%zz", "bad escape" },
        { "https://host/archives/1.zip?x=1", "query or a fragment" },
        { "https://host/archives/1.zip#top", "query or a fragment" },
        { "http://host/archives/1.zip", "no https:// URL with a path" },
        { "https://host", "no https:// URL with a path" },
        { "https:///archives/1.zip", "no https:// URL with a path" },
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.url);
        try {
            archiveSitePath(refused.url);
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& error) {
            EXPECT_NE(std::string(error.what()).find(refused.reason), std::string::npos) << error.what();
        }
    }
}

Json record(const std::string& channel, std::int64_t build, const std::string& product = "mirva")
{
    return { { "productCode", product }, { "platform", "macos" }, { "channel", channel }, { "buildNumber", build },
        { "packageUrl", "https://host/archives/" + std::to_string(build) + ".zip" } };
}

// Withdrawing takes every record of the channel and build, a hand-edited duplicate too, and only
// those: other channels, builds and products stay in their order.
TEST(WithdrawnRecords, EveryRecordOfTheChannelAndBuildGoesAndNothingElse)
{
    const Json records
        = Json::array({ record("stable-x64", 100), record("stable-x64", 110), record("stable-arm64", 110),
            record("stable-x64", 110, "other"), record("stable-x64", 110), record("stable-x64", 120) });
    ReleaseDocument document = ReleaseDocument::parse(Json { { "code", 0 }, { "data", records } }.dump());

    const Json removed = document.remove("stable-x64", 110);
    EXPECT_EQ(removed, Json::array({ records[1], records[4] }));
    EXPECT_EQ(document.records(), Json::array({ records[0], records[2], records[3], records[5] }));
    EXPECT_EQ(document.remove("stable-x64", 110), Json::array());
    EXPECT_EQ(document.records().size(), 4u);
}

} // namespace
