/*
 * Checks that two readers of a bundle's Info.plist agree: `bundleInfoString`, which takes a path
 * in bytes, and `Bundle::infoString`, which needs an opened bundle. Each case writes its bytes
 * into a fresh A.app, or leaves the file out, then asks both readers for the same key and compares
 * them with one expected value.
 */
#include "tools/check-bundle-info/BundleInfo.h"

#include "platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <optional>

namespace {

std::string xmlInfo(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + entries + "</plist>\n";
}

// The dictionary { CFBundleShortVersionString: "2.4.1" } as a binary property list.
std::string binaryInfo()
{
    // The dictionary takes over the string node, so freeing the dictionary at the end frees both.
    plist_t dictionary = plist_new_dict();
    plist_dict_set_item(dictionary, "CFBundleShortVersionString", plist_new_string("2.4.1"));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dictionary, &bytes, &length);
    // Copied by length, since a binary property list may hold NUL bytes.
    std::string binary(bytes, length);
    std::free(bytes);
    plist_free(dictionary);
    return binary;
}

struct InfoCase {
    const char* name;
    std::optional<std::string> info; // Contents/Info.plist; none: no such file
    std::optional<std::string> expected; // under CFBundleShortVersionString
};

class BundleInfo : public testing::TestWithParam<InfoCase> { };

// The installation script's helper and the installer read the same value, or both none.
TEST_P(BundleInfo, ReadsTheStringUnderAKey)
{
    const QTemporaryDir folder;
    const QString app = folder.filePath(QStringLiteral("A.app"));
    ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/Contents")));
    if (GetParam().info) {
        // The QFile ends with this block, which flushes and closes it before either reader opens
        // the path.
        QFile file(app + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(
            file.write(GetParam().info->data(), qint64(GetParam().info->size())), qint64(GetParam().info->size()));
    }
    EXPECT_EQ(bundleInfoString(QFile::encodeName(app).toStdString(), "CFBundleShortVersionString"), GetParam().expected)
        << GetParam().name;
    const std::optional<Bundle> bundle = Bundle::open(app);
    // A bundle that does not open counts as having no value, the same as a missing key.
    const std::optional<QString> read = bundle ? bundle->infoString("CFBundleShortVersionString") : std::nullopt;
    const std::optional<std::string>& expected = GetParam().expected;
    EXPECT_EQ(read, expected ? std::optional(QString::fromStdString(*expected)) : std::nullopt) << GetParam().name;
}

// The case above 1 MiB is well formed and has the key, so its size alone is the reason to expect
// nothing: 1,048,576 newlines plus the XML around them. Tests are named by index because the case
// names hold spaces, which a test name may not.
INSTANTIATE_TEST_SUITE_P(Cases, BundleInfo,
    testing::Values(InfoCase { "an XML string, bytes as written",
                        xmlInfo("<dict><key>CFBundleShortVersionString</key><string>2.4.1 版本\n</string></dict>\n"),
                        "2.4.1 版本\n" },
        InfoCase { "a binary property list", binaryInfo(), "2.4.1" },
        InfoCase { "another type",
            xmlInfo("<dict><key>CFBundleShortVersionString</key><integer>241</integer></dict>\n"), std::nullopt },
        InfoCase {
            "no such key", xmlInfo("<dict><key>CFBundleVersion</key><string>241</string></dict>\n"), std::nullopt },
        InfoCase { "no dictionary", xmlInfo("<array><string>2.4.1</string></array>\n"), std::nullopt },
        InfoCase { "no Info.plist", std::nullopt, std::nullopt },
        InfoCase { "larger than 1 MiB",
            xmlInfo("<dict><key>CFBundleShortVersionString</key><string>2.4.1</string></dict>\n"
                + std::string(1024 * 1024, '\n')),
            std::nullopt }),
    [](const testing::TestParamInfo<InfoCase>& info) { return "case" + std::to_string(info.index); });

} // namespace
