/*
 * Reads a file whole up to a limit, and writes a file whole in place of an old one, with names
 * resolved against a directory descriptor. Both loop over partial transfers, retry when a signal
 * interrupts them, and throw with the file's name on failure.
 */
#include "tools/common/BoundedFile.h"

#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ToolError fileError(const std::string& path, const char* what) { return ToolError(path + ": " + what); }

} // namespace

std::string readBoundedFile(int directory, const std::string& path, size_t limit)
{
    // O_NOFOLLOW refuses a link as the last part of the path only. O_NONBLOCK keeps the open from
    // waiting on a pipe without a writer, so that the type check below can reject it.
    FileDescriptor file(openat(directory, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen())
        throw systemError(path, "cannot open");
    struct stat status { };
    if (fstat(file.get(), &status) != 0)
        throw systemError(path, "cannot read its status");
    if (!S_ISREG(status.st_mode))
        throw fileError(path, "not a regular file");
    if (size_t(status.st_size) > limit)
        throw fileError(path, "too large");

    // Read one byte past the size seen, so that a file that grew meanwhile is noticed.
    std::string bytes(size_t(status.st_size) + 1, '\0');
    size_t filled = 0;
    // For a 10-byte file the buffer holds 11: normally 10 arrive and a count of 0 ends the loop,
    // while an 11th means growth. A file that shrank is returned at its shorter length.
    while (filled < bytes.size()) {
        const ssize_t count = read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw systemError(path, "cannot read");
        if (count == 0)
            break;
        filled += size_t(count);
    }
    if (filled > size_t(status.st_size))
        throw fileError(path, "changed while read");
    bytes.resize(filled);
    return bytes;
}

void writeWholeFile(int directory, const std::string& name, std::string_view bytes)
{
    // Removing first means an existing link or a file with other permissions is never written through.
    if (unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT)
        throw systemError(name, "cannot replace");
    // O_EXCL makes this fail if something took the name again after the removal.
    FileDescriptor file(openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH));
    if (!file.isOpen())
        throw systemError(name, "cannot create");
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw systemError(name, "cannot write");
        written += size_t(count);
    }
    // The umask may have cut the mode given at creation, for example 0644 to 0600 under 077, so it
    // is set again here.
    if (fchmod(file.get(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) != 0)
        throw systemError(name, "cannot set its mode");
}
