// codesign: checks a bundle against its signed manifest, or signs one.
//   codesign --verify --deep --strict APP   exit 0 when APP and its nested bundles are intact
//   codesign --sign PRIVATE_KEY_FILE APP    signs APP and its nested bundles with a PEM Ed25519 key
// Exit status 1 on a failed check or signing, 64 on a usage error.

#include "tools/common/BoundedFile.h"
#include "tools/common/ExitStatus.h"
#include "tools/common/ToolError.h"
#include "tools/signature/BundleSigner.h"
#include "tools/signature/BundleVerifier.h"

#include <fcntl.h>

#include <cstdio>
#include <span>
#include <string_view>

namespace {

constexpr size_t keyFileLimit = 16 * 1024;

int usage()
{
    std::fputs("usage: codesign --verify --deep --strict APP\n"
               "       codesign --sign PRIVATE_KEY_FILE APP\n",
        stderr);
    return exitStatus::usage;
}

int run(std::span<char*> arguments)
{
    const auto is = [&](size_t index, std::string_view text) { return arguments[index] == text; };
    if (arguments.size() == 5 && is(1, "--verify") && is(2, "--deep") && is(3, "--strict")) {
        verifyBundle(arguments[4]);
        return exitStatus::success;
    }
    if (arguments.size() == 4 && is(1, "--sign")) {
        signBundle(arguments[3], Ed25519Key::fromPrivatePem(readBoundedFile(AT_FDCWD, arguments[2], keyFileLimit)));
        return exitStatus::success;
    }
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(std::span(argv, size_t(argc)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "codesign: %s: %s\n", argv[argc - 1], error.what());
        return exitStatus::failure;
    }
}
