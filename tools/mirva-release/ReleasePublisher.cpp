#include "tools/mirva-release/ReleasePublisher.h"

#include "tools/check-bundle-info/BundleInfo.h"
#include "tools/common/BoundedFile.h"
#include "tools/common/ToolError.h"
#include "tools/mirva-release/ChildTool.h"
#include "tools/mirva-release/ReleaseDocument.h"
#include "tools/mirva-release/SiteTransaction.h"
#include "tools/mirva-release/TreeCopy.h"
#include "tools/signature/Ed25519Key.h"

#include <openssl/evp.h>

#include <fcntl.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr size_t keyFileLimit = 16 * 1024;
constexpr size_t digestBlockSize = 1024 * 1024;
constexpr size_t archiveDigitsInPath = 16;

// A folder only this user can enter, for the signed copy and its archive; removed with everything
// in it when the object goes.
class WorkFolder {
public:
    WorkFolder()
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/mirva-release.XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw ToolError(pattern + ": cannot make a temporary folder");
        path = pattern;
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    fs::path path;
};

struct ArchiveFacts {
    std::string digest; // lower-case hexadecimal
    std::int64_t size = 0;
};

ArchiveFacts archiveFacts(const std::string& archive)
{
    std::ifstream input(archive, std::ios::binary);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!input || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw ToolError(archive + ": cannot read");
    ArchiveFacts facts;
    std::string block(digestBlockSize, '\0');
    while (input) {
        input.read(block.data(), std::streamsize(block.size()));
        EVP_DigestUpdate(context.get(), block.data(), size_t(input.gcount()));
        facts.size += input.gcount();
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int length = 0;
    if (!input.eof() || EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        throw ToolError(archive + ": cannot read");
    static constexpr char hex[] = "0123456789abcdef";
    for (unsigned int index = 0; index < length; ++index) {
        facts.digest += hex[digest[index] >> 4];
        facts.digest += hex[digest[index] & 0xf];
    }
    return facts;
}

void checkKey(const std::string& keyPath)
{
    const std::string pem = readBoundedFile(AT_FDCWD, keyPath, keyFileLimit);
    try {
        Ed25519Key::fromPrivatePem(pem);
    } catch (const ToolError&) {
        throw ToolError(
            keyPath + ": not a PEM Ed25519 private key (make one with: openssl genpkey -algorithm ed25519)");
    }
}

void checkBundle(const PublishRequest& request)
{
    const std::optional<std::string> identifier = bundleInfoString(request.app, "CFBundleIdentifier");
    const std::optional<std::string> version = bundleInfoString(request.app, "CFBundleShortVersionString");
    if (!identifier && !version)
        throw ToolError(request.app
            + ": no readable Contents/Info.plist with a CFBundleIdentifier and a "
              "CFBundleShortVersionString");
    if (!identifier || identifier->empty())
        throw ToolError(request.app + ": Contents/Info.plist has no CFBundleIdentifier");
    if (!version)
        throw ToolError(request.app + ": Contents/Info.plist has no CFBundleShortVersionString");
    if (*version != request.version)
        throw ToolError(request.app + ": the bundle's CFBundleShortVersionString is \"" + *version
            + "\", not --version \"" + request.version + "\"");
}

// "VelloaMIRVA.app" for "…/VelloaMIRVA.app" and "…/VelloaMIRVA.app/".
std::string appName(const std::string& app)
{
    return fs::path(app + "/").lexically_normal().parent_path().filename().string();
}

ReleaseDocument currentDocument(const SiteTransaction& site, const std::string& sitePath)
{
    try {
        return ReleaseDocument::parse(site.document());
    } catch (const ToolError& error) {
        throw ToolError(sitePath + "/" + SiteTransaction::documentPath + ": " + error.what());
    }
}

nlohmann::ordered_json record(
    const PublishRequest& request, const std::string& channel, const std::string& url, const ArchiveFacts& facts)
{
    return { { "productCode", "mirva" }, { "platform", "macos" }, { "channel", channel },
        { "versionName", request.version }, { "buildNumber", request.buildNumber }, { "packageUrl", url },
        { "packageHash", facts.digest }, { "packageSize", facts.size } };
}

} // namespace

std::string archivePath(std::int64_t buildNumber, const std::string& appName, const std::string& digest)
{
    const std::string stem = appName.substr(0, appName.size() - fs::path(appName).extension().string().size());
    return "archives/" + std::to_string(buildNumber) + "/" + digest.substr(0, archiveDigitsInPath) + "/" + stem
        + ".zip";
}

std::string percentEncodedPath(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '.' || byte == '_' || byte == '~' || byte == '/')
            encoded += character;
        else
            encoded += { '%', hex[byte >> 4], hex[byte & 0xf] };
    }
    return encoded;
}

nlohmann::ordered_json publishRelease(const PublishRequest& request, const std::string& tools)
{
    checkKey(request.keyPath);
    checkBundle(request);

    const WorkFolder work;
    const std::string name = appName(request.app);
    const std::string copy = (work.path / name).string();
    const std::string archive = (work.path / "release.zip").string();
    copyTree(request.app, copy);
    runChildTool(tools + "/codesign", { "--sign", request.keyPath, copy });
    runChildTool(tools + "/codesign", { "--verify", "--deep", "--strict", copy });
    runChildTool(tools + "/ditto", { "-c", "-k", "--keepParent", copy, archive });
    const ArchiveFacts facts = archiveFacts(archive);

    const std::string path = archivePath(request.buildNumber, name, facts.digest);
    const std::string url = request.baseUrl + "/" + percentEncodedPath(path);
    SiteTransaction site(request.site);
    ReleaseDocument document = currentDocument(site, request.site);
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const std::string& channel : request.channels) {
        records.push_back(record(request, channel, url, facts));
        document.put(records.back());
    }
    site.stageArchive(archive, path);
    site.stageDocument(document.text());
    site.commit();
    return records;
}
