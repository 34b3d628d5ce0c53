// ditto: unpacks a zip archive into a folder, safely, or zips a folder.
//   ditto -x -k ARCHIVE DEST                  unpacks ARCHIVE into DEST
//   ditto -c -k --keepParent FOLDER ARCHIVE   writes FOLDER, itself at the top, into a new zip ARCHIVE
//                                             ("-": the standard output)
//   ditto -c -k --zlibCompressionLevel 0 --keepParent FOLDER ARCHIVE
//                                             the same, its files stored without compression
// Exit status 1 when the archive cannot be read or written or holds an entry that is refused, 64
// on a usage error.

#include "tools/common/ExitStatus.h"
#include "tools/ditto/ArchiveCreator.h"
#include "tools/ditto/ArchiveExtractor.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace {

bool isForm(std::span<char*> arguments, std::initializer_list<std::string_view> options, size_t operands)
{
    if (arguments.size() != 1 + options.size() + operands)
        return false;
    size_t index = 1;
    for (const std::string_view option : options)
        if (arguments[index++] != option)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::span arguments(argv, size_t(argc));
    const bool extract = isForm(arguments, { "-x", "-k" }, 2);
    const bool stored = isForm(arguments, { "-c", "-k", "--zlibCompressionLevel", "0", "--keepParent" }, 2);
    if (!extract && !stored && !isForm(arguments, { "-c", "-k", "--keepParent" }, 2)) {
        std::fputs("usage: ditto -x -k ARCHIVE DEST\n"
                   "       ditto -c -k [--zlibCompressionLevel 0] --keepParent FOLDER ARCHIVE\n",
            stderr);
        return exitStatus::usage;
    }
    const char* source = arguments[arguments.size() - 2];
    try {
        if (extract)
            ArchiveExtractor(arguments[4]).extractFile(source);
        else
            createArchive(source, arguments[arguments.size() - 1],
                stored ? ArchiveCompression::store : ArchiveCompression::deflate);
        return exitStatus::success;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ditto: %s: %s\n", source, error.what());
        return exitStatus::failure;
    }
}
