// check-bundle-info APP KEY VALUE: exit status 0 when the info dictionary of the bundle APP holds
// the string VALUE, byte for byte, under KEY; 1 when it does not (no bundle, no such key, another
// value or type); 64 on a usage error. The installation script reads bundles only through this
// tool, so it never parses a property list itself, and comparing here spares it the newline
// trimming of a shell command substitution.

#include "platform/Bundle.h"

#include <QFile>

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: check-bundle-info APP KEY VALUE\n", stderr);
        return 64;
    }
    const std::optional<Bundle> bundle = Bundle::open(QFile::decodeName(argv[1]));
    const std::optional<QString> value = bundle ? bundle->infoString(argv[2]) : std::nullopt;
    return value && value->toUtf8() == argv[3] ? 0 : 1;
}
