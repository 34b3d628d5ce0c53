/*
 * Moves the checked copy to the target name, with one renameat2 if possible and two plain renames
 * otherwise. Between those two the target is missing, and the old bundle lies in `work` under the
 * name that PrivateFolder's recovery looks for.
 */
#include "tools/install-bundle/Replacement.h"

#include "tools/install-bundle/BundleNames.h"
#include "tools/install-bundle/SystemCalls.h"
#include "tools/install-bundle/TestHooks.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

const char* const app = bundleNames::app.data();

bool renamedInOne(int work, int destination, bool replacing)
{
    if (!exchangeRenamesOffered())
        return false;
    if (renameat2(work, app, destination, app, replacing ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0)
        return true;
    // The flag or the call is not supported and nothing has moved, so the fallback can start.
    // Other errors, such as EEXIST when a target has appeared meanwhile, are final.
    if (errno == EINVAL || errno == ENOSYS)
        return false;
    throwSystemError("cannot rename the checked copy to the target");
}

} // namespace

void putInPlace(int work, int destination, const std::function<void()>& betweenRenames)
{
    struct stat target { };
    const bool replacing = statusIn(destination, app, target);
    if (renamedInOne(work, destination, replacing))
        return;
    if (replacing && renameat(destination, app, work, bundleNames::previous.data()) != 0)
        throwSystemError("cannot move the old bundle aside");
    betweenRenames();
    if (renameat(work, app, destination, app) != 0)
        throwSystemError("cannot rename the checked copy to the target");
}
