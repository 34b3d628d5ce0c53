/*
 * Answers whether a key is among the public keys kept as files in one folder. The constructors
 * only settle the folder's path; each query opens and lists the folder afresh, so changes to it
 * count from the next call. A folder that cannot be opened or listed gives false, and the search
 * ends at the first match.
 */
#include "tools/spctl/TrustStore.h"

#include "BuildSettings.h"
#include "InstalledLayout.h"
#include "tools/common/BoundedFile.h"
#include "tools/common/DirectoryListing.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/KeyFileName.h"
#include "tools/common/ToolError.h"
#include "tools/signature/Ed25519Key.h"

#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr size_t keyFileLimit = 4096;
constexpr size_t maxKeys = 1000;

std::string executableFolder()
{
    char path[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        throw ToolError("cannot read the path of this program");
    // readlink writes no terminating null, so the length it returned marks the end.
    const std::string executable(path, size_t(length));
    // Drops the program's name and the slash before it: /opt/x/bin/spctl becomes /opt/x/bin.
    return executable.substr(0, executable.rfind('/'));
}

// The key in the store's file `name`, compared by its raw bytes; false for anything unreadable.
bool holdsKey(int folder, const std::string& name, const std::string& rawKey)
{
    // The error is caught for each file, so one broken key file is reported and the search goes
    // on. Comparing raw bytes makes differences in PEM layout irrelevant.
    try {
        return Ed25519Key::fromPublicPem(readBoundedFile(folder, name, keyFileLimit)).rawPublicKey() == rawKey;
    } catch (const ToolError& error) {
        std::fprintf(stderr, "spctl: trust store: %s: %s\n", name.c_str(), error.what());
        return false;
    }
}

} // namespace

TrustStore::TrustStore()
    : path(*MIRVA_TRUST_STORE_DIR ? std::string(MIRVA_TRUST_STORE_DIR)
                                  : executableFolder() + '/' + std::string(installedLayout::trustStoreFromTools))
{
}

TrustStore::TrustStore(std::string folder)
    : path(std::move(folder))
{
}

bool TrustStore::trusts(const Ed25519Key& key) const
{
    const FileDescriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return false;
    const DirectoryListing listing = listFolder(folder.get());
    if (!listing)
        return false;
    const std::string rawKey = key.rawPublicKey();
    size_t seen = 0;
    while (const dirent* item = readdir(listing.get())) {
        const std::string name = item->d_name;
        if (!isKeyFileName(name))
            continue;
        // Files that turn out unreadable count too, other names do not. The 1001st key file ends
        // the search with false; a match among the first 1000, in the order readdir gives, has
        // already returned true.
        if (++seen > maxKeys)
            return false;
        if (holdsKey(folder.get(), name, rawKey))
            return true;
    }
    return false;
}

const std::string& TrustStore::folder() const { return path; }
