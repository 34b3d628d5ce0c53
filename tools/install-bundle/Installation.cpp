#include "tools/install-bundle/Installation.h"

#include "InstalledLayout.h"

#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"
#include "tools/install-bundle/BundleNames.h"
#include "tools/install-bundle/Destination.h"
#include "tools/install-bundle/InstallLock.h"
#include "tools/install-bundle/OwnTree.h"
#include "tools/install-bundle/OwnersCopy.h"
#include "tools/install-bundle/PrivateFolder.h"
#include "tools/install-bundle/Replacement.h"
#include "tools/install-bundle/StagedBundle.h"
#include "tools/install-bundle/SystemCalls.h"
#include "tools/install-bundle/TestHooks.h"

#include <stdio.h>
#include <sys/statvfs.h>
#include <unistd.h>


namespace {

const std::string app(bundleNames::app);
constexpr size_t maxDepth = 128;

TreeBounds boundsIn(int work)
{
    struct statvfs status { };
    if (fstatvfs(work, &status) != 0)
        throwSystemError("cannot read the free space beside the destination");
    const unsigned long long available = static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
    // A copy takes as much room as ditto gives an unpacked archive.
    return { unpackRoom::roomWith(available), maxDepth };
}

// A user's run moves the user's own bundle in one rename: the installer removes its staging folder
// afterwards in any case, and a move costs nothing where a copy writes every byte again. Where no
// rename can (another file system), and for any other owner's bundle, it is copied. Root always
// copies: a moved file might still be open for writing in another process, and after the checks
// nothing but root may be able to change what root installs.
void takeStaged(const StagedBundle& staged, int work)
{
    if (geteuid() != 0 && staged.status.st_uid == geteuid()
        && renameat(staged.parent.get(), staged.name.c_str(), work, app.c_str()) == 0) {
        struct stat moved { };
        if (!statusIn(work, app, moved) || moved.st_dev != staged.status.st_dev || moved.st_ino != staged.status.st_ino)
            throw ToolError("the staged bundle changed while it was taken");
        keepOwnerWritesOnly(work, app);
        return;
    }
    copyAsOwner(staged, work, app, boundsIn(work), stepDone);
}

} // namespace

void installBundle(const InstallRequest& request)
{
    const bool asRoot = geteuid() == 0;
    const StagedBundle staged = openStagedBundle(request.staged, asRoot);
    stepDone();
    const FileDescriptor destination
        = openDestination(std::vector<std::string>(request.target.begin(), request.target.end() - 1), asRoot);
    stepDone();
    const InstallLock lock(destination.get(), lockWaitBound());
    stepDone();
    recoverLeftovers(destination.get());
    stepDone();
    {
        const PrivateFolder work(destination.get());
        stepDone();
        takeStaged(staged, work.get());
        stepDone();
        checkCopy(request.tools, work.get(), request.version, stepDone);
        putInPlace(work.get(), destination.get(), stepDone);
        stepDone();
    }
    stepDone();
    checkVersion(request.tools, destination.get(), request.version);
}
