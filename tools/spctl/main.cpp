// spctl: decides whether a bundle may run.
//   spctl --assess --type execute APP
// Exit status 0 when APP passes codesign's deep, strict check and its signing key is in the trust
// store; 3 when it is rejected; 64 on a usage error.

#include "tools/common/ExitStatus.h"
#include "tools/signature/BundleVerifier.h"
#include "tools/spctl/TrustStore.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: spctl --assess --type execute APP\n", stderr);
    return exitStatus::usage;
}

int assess(const char* app)
{
    const Ed25519Key key = verifyBundle(app);
    const TrustStore store;
    if (!store.trusts(key)) {
        std::fprintf(
            stderr, "spctl: %s: rejected: the signing key is not in the trust store %s\n", app, store.folder().c_str());
        return exitStatus::rejected;
    }
    return exitStatus::success;
}

} // namespace

int main(int argc, char** argv)
{
    const std::span arguments(argv, size_t(argc));
    if (arguments.size() != 5 || arguments[1] != std::string_view("--assess")
        || arguments[2] != std::string_view("--type") || arguments[3] != std::string_view("execute"))
        return usage();
    try {
        return assess(arguments[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "spctl: %s: rejected: %s\n", arguments[4], error.what());
        return exitStatus::rejected;
    }
}
