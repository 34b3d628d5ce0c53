#include "tools/install-bundle/InstallLock.h"

#include "tools/common/ToolError.h"
#include "tools/install-bundle/BundleNames.h"
#include "tools/install-bundle/StopRequest.h"
#include "tools/install-bundle/SystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const std::string lockName(bundleNames::lock);

// Opens or makes the lock file and refuses one that is not the runner's alone. O_NONBLOCK: a
// lease on it cannot hold the open up.
FileDescriptor openLockFile(int destination)
{
    FileDescriptor file = openIn(destination, lockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK);
    const struct stat status = statusOf(file.get());
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 0077) || status.st_nlink != 1)
        throw ToolError("the lock file is not the runner's alone");
    return file;
}

// Whether `file` is still the one named the lock file: a run that lets its lock go removes the
// file first, and a run that waited on it must then lock the new one.
bool isNamedLockFile(int destination, int file)
{
    struct stat named { };
    const struct stat opened = statusOf(file);
    return statusIn(destination, lockName, named) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Waits for the lock on `file` until `deadline`; SIGALRM ends each wait so that the bound holds.
void lockBefore(int file, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw ToolError("another installation into the destination folder holds its lock");
        alarm(unsigned(left.count()));
        const int result = flock(file, LOCK_EX);
        const int error = errno;
        alarm(0);
        if (result == 0)
            return;
        if (error != EINTR)
            throwSystemError("cannot lock the destination folder");
        throwIfStopRequested();
    }
}

} // namespace

InstallLock::InstallLock(int destination, std::chrono::seconds bound)
    : destination(destination)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    do {
        file = openLockFile(destination);
        lockBefore(file.get(), deadline);
    } while (!isNamedLockFile(destination, file.get()));
}

InstallLock::~InstallLock() { unlinkat(destination, lockName.c_str(), 0); }
