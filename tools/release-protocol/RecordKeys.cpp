/*
 * Loads Ed25519 public keys from a folder once, then checks record signatures against them. The
 * constructor fills `keys`, which stays unchanged until the destructor frees it; verifies()
 * decodes the signature text and anyKeyVerifies() tries the keys in turn. libcrypto is reached
 * through `functions`, held by reference, so that table must outlive the object.
 */
#include "tools/release-protocol/RecordKeys.h"

#include "tools/common/BoundedFile.h"
#include "tools/common/DirectoryListing.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/KeyFileName.h"
#include "tools/common/ToolError.h"

#include <fcntl.h>

namespace {

constexpr size_t keyFileLimit = 4096;
// Base64 of a 64-byte Ed25519 signature: 88 characters, the last two "==".
constexpr size_t signatureLength = 64;
constexpr size_t signatureTextLength = 88;

} // namespace

RecordKeys::RecordKeys(const std::string& folder, const RecordKeyFunctions& functions)
    : functions(functions)
{
    const FileDescriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const DirectoryListing listing = opened.isOpen() ? listFolder(opened.get()) : DirectoryListing();
    if (!listing)
        return;
    size_t seen = 0;
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (!isKeyFileName(name))
            continue;
        // Counts files by name before reading them, so unreadable or unsuitable ones use up the
        // limit too. The 65th ends the loop, in whatever order readdir returns them.
        if (++seen > keyFilesLimit)
            break;
        std::string pem;
        try {
            pem = readBoundedFile(opened.get(), name, keyFileLimit);
        } catch (const ToolError&) {
            continue;
        }
        // The memory BIO reads from `pem` without copying it, so it must be freed before `pem`
        // goes out of scope.
        BIO* bio = functions.newMemoryBio(pem.data(), int(pem.size()));
        EVP_PKEY* key = bio ? functions.readPublicKey(bio, nullptr, nullptr, nullptr) : nullptr;
        if (bio)
            functions.freeBio(bio);
        // A key that is kept belongs to `keys` and is freed by the destructor; one of another type
        // is freed at once.
        if (key && functions.keyType(key) == EVP_PKEY_ED25519)
            keys.push_back(key);
        else if (key)
            functions.freeKey(key);
    }
}

RecordKeys::~RecordKeys()
{
    for (EVP_PKEY* key : keys)
        functions.freeKey(key);
}

bool RecordKeys::verifies(const ReleaseRecord& record, const RecordSeal& seal) const
{
    if (seal.signature.size() != signatureTextLength || !seal.signature.ends_with("=="))
        return false;
    // EVP_DecodeBlock writes every group of four characters as three bytes, the padding's too,
    // and refuses anything that is no base64.
    std::string signature(signatureTextLength / 4 * 3, '\0');
    if (functions.decodeBase64(reinterpret_cast<unsigned char*>(signature.data()),
            reinterpret_cast<const unsigned char*>(seal.signature.data()), int(seal.signature.size()))
        != int(signature.size()))
        return false;
    // The 88 characters decode to 88 / 4 * 3 = 66 bytes; the last two come from the "==" and are
    // cut off to leave 64.
    signature.resize(signatureLength);
    // The signed text is built anew from the record and both times, so a change to either time
    // makes the check fail just as a change to the record does.
    return anyKeyVerifies(canonicalRecord(record, seal.signedAt, seal.expires), signature);
}

bool RecordKeys::anyKeyVerifies(const std::string& message, const std::string& signature) const
{
    for (EVP_PKEY* key : keys) {
        EVP_MD_CTX* context = functions.newContext();
        if (!context)
            return false;
        // Ed25519 hashes internally, so the digest argument must be null and the whole message
        // goes to one verify call. Each key gets a fresh context.
        const bool verified = functions.verifyInit(context, nullptr, nullptr, nullptr, key) == 1
            && functions.verify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                   reinterpret_cast<const unsigned char*>(message.data()), message.size())
                == 1;
        functions.freeContext(context);
        if (verified)
            return true;
    }
    // With no keys loaded the loop does not run, and every signature is refused.
    return false;
}
