// check-bundle-info APP KEY VALUE: exit status 0 when the info dictionary of the bundle APP holds
// the string VALUE, byte for byte, under KEY; 1 when it does not (no bundle, no such key, another
// value or type); 64 on a usage error. The installation script reads bundles only through this
// tool, so it never parses a property list itself, and comparing here spares it the newline
// trimming of a shell command substitution.

#include "tools/check-bundle-info/BundleInfo.h"
#include "tools/common/ExitStatus.h"

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: check-bundle-info APP KEY VALUE\n", stderr);
        return exitStatus::usage;
    }
    const std::optional<std::string> value = bundleInfoString(argv[1], argv[2]);
    return value == argv[3] ? exitStatus::success : exitStatus::failure;
}
