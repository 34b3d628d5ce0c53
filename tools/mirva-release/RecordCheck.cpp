/*
 * Checks a release record and its archive the way an installer would, stopping at the first
 * failure with a ToolError. The record's fields are checked on their own; the archive check then
 * relies on them and reads the members without testing them again. It goes from cheap to costly:
 * size and digest of the file, unpacking, then signature, key, identifier, version and executable
 * of the bundle. The unpacked folder lives only as long as that check.
 */
#include "tools/mirva-release/RecordCheck.h"

#include "tools/check-bundle-info/BundleInfo.h"
#include "tools/common/ToolError.h"
#include "tools/ditto/ArchiveExtractor.h"
#include "tools/mirva-release/ArchiveFacts.h"
#include "tools/mirva-release/BundleCheck.h"
#include "tools/signature/BundleVerifier.h"
#include "tools/spctl/TrustStore.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

// A SHA-256 has 256 bits, and each hexadecimal digit holds four.
constexpr size_t digestDigits = 64;

bool isNonEmptyString(const nlohmann::ordered_json& record, const char* key)
{
    // contains() must come first, because operator[] on a const object must not be given a key
    // that is missing.
    return record.contains(key) && record[key].is_string() && !record[key].get<std::string>().empty();
}

bool isDigest(const std::string& text)
{
    return text.size() == digestDigits
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The path part of an https:// URL ends in ".zip" (before any query or fragment).
bool namesZip(const std::string& url)
{
    const std::string path = url.substr(0, url.find_first_of("?#"));
    return url.starts_with("https://") && path.size() > 4 && path.ends_with(".zip");
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(c)); });
    return text;
}

// Removes the folder and everything in it when it goes.
struct UnpackedFolder {
    ~UnpackedFolder()
    {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The one top-level entry of `folder` whose extension is exactly "app", as the installer picks it.
fs::path onlyApp(const fs::path& folder)
{
    // All matches are gathered before judging, since a directory is listed in no fixed order and
    // taking the first of two would be arbitrary.
    std::vector<fs::path> apps;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".app")
            apps.push_back(entry.path());
    if (apps.size() != 1)
        throw ToolError("the archive holds " + std::to_string(apps.size()) + " .app entries at its top, not one");
    return apps.front();
}

void checkUnpackedBundle(
    const fs::path& app, const nlohmann::ordered_json& record, const InstallerExpectations& expected)
{
    // The signature comes first, and it yields the key that the trust store is asked about; a
    // valid signature by an unknown key is still refused.
    const Ed25519Key key = verifyBundle(app.string());
    if (!TrustStore(expected.trustStore).trusts(key))
        throw ToolError("the bundle is signed by a key that is not in the trust store " + expected.trustStore);
    const std::optional<std::string> identifier = bundleInfoString(app.string(), "CFBundleIdentifier");
    // An identifier missing from the bundle is an empty optional, which differs from any string,
    // so it fails here and is shown as "".
    if (identifier != expected.identifier)
        throw ToolError("the bundle's CFBundleIdentifier is \"" + identifier.value_or("") + "\", not \""
            + expected.identifier + "\"");
    const std::optional<std::string> version = bundleInfoString(app.string(), "CFBundleShortVersionString");
    const std::string recorded = record["versionName"].get<std::string>();
    if (version != recorded)
        throw ToolError("the bundle's CFBundleShortVersionString is \"" + version.value_or("")
            + "\", not the record's versionName \"" + recorded + "\"");
    checkBundleExecutable(app.string());
}

} // namespace

void checkRecordFields(const nlohmann::ordered_json& record)
{
    if (!isNonEmptyString(record, "versionName"))
        throw ToolError("the record has no versionName");
    // Each test relies on the one before it: the string is fetched only once it is known to be
    // there and to be a string.
    if (!isNonEmptyString(record, "packageUrl") || !namesZip(record["packageUrl"].get<std::string>()))
        throw ToolError("the record's packageUrl is no https:// URL of a .zip file");
    if (!isNonEmptyString(record, "packageHash") || !isDigest(record["packageHash"].get<std::string>()))
        throw ToolError("the record's packageHash is no SHA-256 of 64 hexadecimal digits");
    // A size written as 12.5 or as the text "12" is no integer in JSON and is refused before get()
    // could convert it.
    if (!record.contains("packageSize") || !record["packageSize"].is_number_integer()
        || record["packageSize"].get<std::int64_t>() <= 0)
        throw ToolError("the record's packageSize is no positive whole number");
}

// Call checkRecordFields on the record first: the members are read here without a test for their
// presence or type.
void checkRecordArchive(const nlohmann::ordered_json& record, const std::string& archive,
    const InstallerExpectations& expected, const fs::path& work)
{
    // Size and digest are compared before anything is unpacked, so an archive other than the
    // recorded one does not reach the extractor.
    const ArchiveFacts facts = archiveFacts(archive);
    const std::int64_t size = record["packageSize"].get<std::int64_t>();
    if (facts.size != size)
        throw ToolError("the archive has " + std::to_string(facts.size) + " bytes, the record's packageSize says "
            + std::to_string(size));
    // isDigest accepts digits of either case, so the recorded text is brought to lower case before
    // it is compared.
    const std::string digest = lowerCase(record["packageHash"].get<std::string>());
    if (facts.digest != digest)
        throw ToolError("the archive's SHA-256 is " + facts.digest + ", the record's packageHash says " + digest);

    // The guard is made before the extraction, so that a half-unpacked folder is removed too when
    // the extractor throws.
    const UnpackedFolder unpacked { work / "unpacked" };
    ArchiveExtractor(unpacked.path.string()).extractFile(archive);
    checkUnpackedBundle(onlyApp(unpacked.path), record, expected);
}
