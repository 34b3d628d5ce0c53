// ditto: unpacks a zip archive into a folder, safely.
//   ditto -x -k ARCHIVE DEST
// Exit status 1 when the archive cannot be read or holds an entry that is refused, 64 on a usage
// error.

#include "tools/ditto/ArchiveExtractor.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace {

constexpr int failureStatus = 1;
constexpr int usageStatus = 64;

} // namespace

int main(int argc, char** argv)
{
    const std::span arguments(argv, size_t(argc));
    if (arguments.size() != 5 || arguments[1] != std::string_view("-x") || arguments[2] != std::string_view("-k")) {
        std::fputs("usage: ditto -x -k ARCHIVE DEST\n", stderr);
        return usageStatus;
    }
    try {
        ArchiveExtractor(arguments[4]).extractFile(arguments[3]);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ditto: %s: %s\n", arguments[3], error.what());
        return failureStatus;
    }
}
