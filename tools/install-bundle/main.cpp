// install-bundle: the installation script's privileged step, which it runs as root when the user
// may not write the destination, otherwise as the user.
//   install-bundle CODESIGN SPCTL CHECK_BUNDLE_INFO STAGED_APP TARGET VERSION
// installs the staged bundle STAGED_APP, checked again with the three tools (absolute paths), at
// TARGET (an absolute path ending in VelloaMIRVA.app, its folder created if missing) when it
// carries VERSION. Every decision is made on a descriptor and every action goes through it, so a
// user who renames folders meanwhile cannot steer it (see Installation.h).
// Exit status 0 only when TARGET holds the staged bundle of VERSION; 64 for arguments of another
// form; 1 for any other failure or a stop by SIGTERM, SIGINT or SIGHUP, which leaves TARGET
// holding the old bundle whole, or the new one once it has taken its place.

#include "tools/common/ExitStatus.h"
#include "tools/install-bundle/BundleNames.h"
#include "tools/install-bundle/FolderWalk.h"
#include "tools/install-bundle/Installation.h"
#include "tools/install-bundle/StopRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <span>

namespace {

constexpr int argumentCount = 7;

// Whatever descriptor is missing among the standard three is opened on /dev/null, so that no
// file the run opens later is taken for one of them.
void openStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
        if (fcntl(descriptor, F_GETFD) < 0 && open("/dev/null", O_RDWR) != descriptor)
            _exit(exitStatus::failure);
}

std::optional<InstallRequest> requestFrom(std::span<char*> arguments)
{
    if (arguments.size() != argumentCount)
        return std::nullopt;
    InstallRequest request { { arguments[1], arguments[2], arguments[3] }, {}, {}, arguments[6] };
    for (const std::string* tool : { &request.tools.codesign, &request.tools.spctl, &request.tools.checkBundleInfo })
        if (!tool->starts_with('/'))
            return std::nullopt;
    std::optional<std::vector<std::string>> staged = checkedComponents(arguments[4]);
    std::optional<std::vector<std::string>> target = checkedComponents(arguments[5]);
    if (!staged || staged->empty() || !target || target->empty() || target->back() != bundleNames::app)
        return std::nullopt;
    request.staged = std::move(*staged);
    request.target = std::move(*target);
    return request;
}

} // namespace

int main(int argc, char** argv)
{
    openStandardDescriptors();
    umask(022);
    const std::optional<InstallRequest> request = requestFrom(std::span(argv, size_t(argc)));
    if (!request) {
        std::fputs(
            "usage: install-bundle CODESIGN SPCTL CHECK_BUNDLE_INFO STAGED_APP .../VelloaMIRVA.app VERSION\n", stderr);
        return exitStatus::usage;
    }
    installStopHandlers();
    try {
        installBundle(*request);
        return exitStatus::success;
    } catch (const StopRequested&) {
        std::fputs("install-bundle: stopped by a signal\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "install-bundle: %s\n", error.what());
    }
    return exitStatus::failure;
}
