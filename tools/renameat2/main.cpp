// renameat2: the two atomic renames the installation script needs and the shell lacks.
//   renameat2 --exchange FROM TO    swaps the names FROM and TO (both must exist)
//   renameat2 --noreplace FROM TO   renames FROM to TO, failing when TO exists
// Exit status 0 on success, 2 when the file system offers no such rename (the caller then falls
// back to plain renames), 1 on any other failure, 64 on a usage error.

#include "tools/common/ExitStatus.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

std::optional<unsigned> flagsFor(std::string_view option)
{
    if (option == "--exchange")
        return RENAME_EXCHANGE;
    if (option == "--noreplace")
        return RENAME_NOREPLACE;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<unsigned> flags = argc == 4 ? flagsFor(argv[1]) : std::nullopt;
    if (!flags) {
        std::fputs("usage: renameat2 --exchange|--noreplace FROM TO\n", stderr);
        return exitStatus::usage;
    }
    if (renameat2(AT_FDCWD, argv[2], AT_FDCWD, argv[3], *flags) == 0)
        return exitStatus::success;
    const int error = errno;
    std::fprintf(stderr, "renameat2: %s -> %s: %s\n", argv[2], argv[3], std::strerror(error));
    return error == EINVAL || error == ENOSYS ? exitStatus::unsupported : exitStatus::failure;
}
