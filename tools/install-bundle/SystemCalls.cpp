/*
 * Thin wrappers that turn failed system calls into ToolError. Opening, reading and writing share
 * one rule: after EINTR they look for a stop request and, if there is none, try again. A missing
 * name is an answer for statusIn, and for openIn when the caller allows it.
 */
#include "tools/install-bundle/SystemCalls.h"

#include "tools/common/ToolError.h"
#include "tools/install-bundle/StopRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Reads errno here, so it must be called before another call can change it.
void throwSystemError(const std::string& what) { throw ToolError(what + ": " + std::strerror(errno)); }

struct stat statusOf(int descriptor)
{
    struct stat status { };
    if (fstat(descriptor, &status) != 0)
        throwSystemError("cannot read an open file's status");
    return status;
}

FileDescriptor openIn(int folder, const std::string& name, int flags, bool missingAllowed)
{
    for (;;) {
        // The mode 0600 matters only when `flags` hold O_CREAT; the creator sets the final mode
        // later.
        const int descriptor = openat(folder, name.c_str(), flags | O_CLOEXEC, 0600);
        if (descriptor >= 0)
            return FileDescriptor(descriptor);
        if (errno == EINTR) {
            throwIfStopRequested();
            continue;
        }
        if (errno == ENOENT && missingAllowed)
            return FileDescriptor();
        throwSystemError("cannot open " + name);
    }
}

// `status` is filled only when the result is true.
bool statusIn(int folder, const std::string& name, struct stat& status)
{
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        throwSystemError("cannot read the status of " + name);
    return false;
}

void readExactly(int descriptor, void* bytes, size_t size)
{
    auto* next = static_cast<char*>(bytes);
    while (size > 0) {
        // A read may bring less than asked: if 10 bytes arrive as 6 and 4, the first round moves
        // `next` by 6 and the second asks for 4.
        const ssize_t count = read(descriptor, next, size);
        if (count < 0 && errno == EINTR) {
            throwIfStopRequested();
            continue;
        }
        if (count < 0)
            throwSystemError("cannot read");
        if (count == 0)
            throw ToolError("the input ended early");
        next += count;
        size -= size_t(count);
    }
}

void writeAll(int descriptor, const void* bytes, size_t size)
{
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // A write may take only part of the bytes, for instance on a pipe, so the rest is offered
        // again.
        const ssize_t count = write(descriptor, next, size);
        if (count < 0 && errno == EINTR) {
            throwIfStopRequested();
            continue;
        }
        if (count < 0)
            throwSystemError("cannot write");
        next += count;
        size -= size_t(count);
    }
}
