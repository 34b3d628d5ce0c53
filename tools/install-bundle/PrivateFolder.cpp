/*
 * Makes a randomly named folder in the destination and clears such folders away. The destructor
 * and recoverLeftovers share one path, which puts the old bundle back if the target is missing and
 * then removes the folder. The name's prefix is how a later run finds what a killed one left. As a
 * live run's folder matches too, recoverLeftovers must run under the destination's lock.
 */
#include "tools/install-bundle/PrivateFolder.h"

#include "tools/common/DirectoryListing.h"
#include "tools/common/ToolError.h"
#include "tools/install-bundle/BundleNames.h"
#include "tools/install-bundle/OwnTree.h"
#include "tools/install-bundle/StopRequest.h"
#include "tools/install-bundle/SystemCalls.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

constexpr int attempts = 16;

std::string randomName()
{
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 12> random {};
    if (getrandom(random.data(), random.size(), 0) != ssize_t(random.size()))
        throwSystemError("cannot draw a random name");
    std::string name(bundleNames::privateFolderPrefix);
    // Each byte picks one of the 62 characters: 200 % 62 is 14, which gives 'O'.
    for (const unsigned char value : random)
        name += letters[value % letters.size()];
    return name;
}

// Another user's folder may carry the prefix too; the owner test leaves it alone.
bool isRunnersFolder(const struct stat& status) { return S_ISDIR(status.st_mode) && status.st_uid == geteuid(); }

// Puts the old bundle back from the folder `name` when the target is missing, then removes the folder.
void recoverAndRemove(int destination, const std::string& name)
{
    struct stat status { };
    if (!statusIn(destination, name, status) || !isRunnersFolder(status))
        return;
    // O_PATH is enough for a descriptor that serves as the base of fstatat and renameat.
    const FileDescriptor folder = openIn(destination, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    struct stat previous { };
    struct stat target { };
    // The rename is tried only when an old bundle lies here and the target is missing. If it
    // fails, the throw comes before removeTree, so the old bundle is not deleted. If the target
    // exists, the old bundle goes with the folder.
    if (statusIn(folder.get(), std::string(bundleNames::previous), previous) && S_ISDIR(previous.st_mode)
        && !statusIn(destination, std::string(bundleNames::app), target)
        && renameat(folder.get(), bundleNames::previous.data(), destination, bundleNames::app.data()) != 0)
        throwSystemError("cannot put the old bundle back");
    removeTree(destination, name);
}

} // namespace

// Keeps `destination` as a plain number, so the caller's descriptor must stay open until the
// destructor is done.
PrivateFolder::PrivateFolder(int destination)
    : destination(destination)
{
    for (int attempt = 0; attempt < attempts && !folder.isOpen(); ++attempt) {
        const std::string candidate = randomName();
        // mkdirat refuses a name that exists in whatever form, a link included, so success means
        // that this run made the folder.
        if (mkdirat(destination, candidate.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            throwSystemError("cannot create the private folder");
        }
        name = candidate;
        folder = openIn(destination, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    }
    if (!folder.isOpen())
        throw ToolError("cannot find a free name for the private folder");
    // The umask or the parent folder can alter the mode asked for, so owner and mode are read
    // back.
    const struct stat status = statusOf(folder.get());
    if (status.st_uid != geteuid() || (status.st_mode & 07777) != 0700)
        throw ToolError("the private folder is not private");
}

PrivateFolder::~PrivateFolder()
{
    // An exception that left a destructor would terminate the program, so failures are only
    // reported.
    try {
        folder = FileDescriptor();
        recoverAndRemove(destination, name);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "install-bundle: cannot remove the private folder: %s\n", error.what());
    } catch (const StopRequested&) {
        // A second stop request while the folder goes: the next run removes what is left.
    }
}

void recoverLeftovers(int destination)
{
    const DirectoryListing listing = listFolder(destination);
    if (!listing)
        throwSystemError("cannot list the destination folder");
    // The names are collected first, since recovery renames and removes entries in the folder
    // being listed.
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(listing.get()))
        if (std::string_view(entry->d_name).starts_with(bundleNames::privateFolderPrefix))
            leftovers.emplace_back(entry->d_name);
    for (const std::string& leftover : leftovers)
        recoverAndRemove(destination, leftover);
}
