/*
 * Lists through a fresh open of ".", so the read position isn't shared with the caller's
 * descriptor.
 */
#include "tools/common/DirectoryListing.h"

#include <fcntl.h>
#include <unistd.h>

DirectoryListing listFolder(int folder)
{
    const int own = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return DirectoryListing();
    DirectoryListing listing(fdopendir(own));
    // fdopendir() takes the descriptor over only when it succeeds.
    if (!listing)
        close(own);
    return listing;
}
