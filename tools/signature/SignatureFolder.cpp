/*
 * Reads and writes the three files in a bundle's signature folder. Both directions walk down from
 * the open bundle folder one name at a time and refuse links on the way. Reading also rejects
 * foreign names, passes a size limit for each file, and checks the signature's length and the
 * exact text of the key file. Whether the signature fits the manifest is left to the caller.
 */
#include "tools/signature/SignatureFolder.h"

#include "tools/common/BoundedFile.h"
#include "tools/common/DirectoryListing.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"
#include "tools/signature/BundleLimits.h"
#include "tools/signature/BundleTree.h"
#include "tools/signature/Ed25519Key.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr const char* manifestName = "CodeResources";
constexpr const char* signatureName = "CodeSignature";
constexpr const char* publicKeyName = "SigningKey.pem";
// Each file that writeSignatureFiles writes must be listed here, or reading the folder back would
// reject it.
constexpr std::array<std::string_view, 3> names { manifestName, signatureName, publicKeyName };
constexpr size_t signatureSize = 64;
constexpr size_t publicKeyLimit = 4096;

// O_NOFOLLOW applies to the last part of a path only, so `name` must be a single component;
// callers open Contents and the folder below it in two steps.
FileDescriptor openFolder(int parent, const char* name)
{
    return FileDescriptor(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FileDescriptor openSignatureFolder(int bundle)
{
    const FileDescriptor contents = openFolder(bundle, "Contents");
    // A missing Contents folder gives a closed descriptor here and so ends in the same error as a
    // missing signature folder.
    FileDescriptor folder = contents.isOpen() ? openFolder(contents.get(), "_CodeSignature") : FileDescriptor();
    if (!folder.isOpen())
        throw ToolError("code object is not signed at all");
    return folder;
}

// scanBundle leaves this folder out of its list, so a stray file here would not show up in the
// comparison with the manifest. A name that is absent is not noticed here.
void requireOnlySignatureFiles(int folder)
{
    const DirectoryListing listing = listFolder(folder);
    if (!listing)
        throw ToolError(std::string(signatureFolderPath) + ": cannot list");
    while (const dirent* item = readdir(listing.get())) {
        const std::string_view name = item->d_name;
        if (name != "." && name != ".." && std::find(names.begin(), names.end(), name) == names.end())
            throw ToolError(std::string(signatureFolderPath) + "/" + std::string(name) + ": not sealed");
    }
}

} // namespace

SignatureFiles readSignatureFiles(int bundle)
{
    const FileDescriptor folder = openSignatureFolder(bundle);
    requireOnlySignatureFiles(folder.get());
    // The values fill the struct by position, so their order must match its members.
    SignatureFiles files {
        readBoundedFile(folder.get(), manifestName, maxManifestSize),
        readBoundedFile(folder.get(), signatureName, signatureSize),
        readBoundedFile(folder.get(), publicKeyName, publicKeyLimit),
    };
    // The limit above caps the size but does not set a minimum: a 63-byte file has to be refused
    // here.
    if (files.signature.size() != signatureSize)
        throw ToolError(std::string(signatureFolderPath) + "/" + signatureName + ": not an Ed25519 signature");
    // The key file is not sealed: any byte but the signer's own would be room for unsigned data.
    if (files.publicKeyPem != Ed25519Key::fromPublicPem(files.publicKeyPem).publicPem())
        throw ToolError(
            std::string(signatureFolderPath) + "/" + publicKeyName + ": not exactly the key as signing writes it");
    return files;
}

void writeSignatureFiles(int bundle, const SignatureFiles& files)
{
    const FileDescriptor contents = openFolder(bundle, "Contents");
    if (!contents.isOpen())
        throw ToolError("no Contents folder to sign");
    // An existing folder is fine, so a bundle can be signed again. EEXIST also covers a file or
    // link of that name, which openFolder then refuses.
    if (mkdirat(contents.get(), "_CodeSignature", 0755) != 0 && errno != EEXIST)
        throw ToolError(std::string(signatureFolderPath) + ": cannot create");
    const FileDescriptor folder = openFolder(contents.get(), "_CodeSignature");
    if (!folder.isOpen())
        throw ToolError(std::string(signatureFolderPath) + ": cannot open");
    writeWholeFile(folder.get(), manifestName, files.manifest);
    writeWholeFile(folder.get(), signatureName, files.signature);
    writeWholeFile(folder.get(), publicKeyName, files.publicKeyPem);
}
