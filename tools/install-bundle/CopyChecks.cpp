/*
 * Runs the checking programs as child processes inside an open folder and turns a nonzero exit
 * status into a ToolError. The signature and signer checks overlap; the identifier and then the
 * version follow one at a time, and only once both have passed. The version check also stands
 * alone, for a bundle in another folder.
 */
#include "tools/install-bundle/CopyChecks.h"

#include "tools/common/ToolError.h"
#include "tools/install-bundle/BundleNames.h"
#include "tools/install-bundle/ChildRun.h"

namespace {

const std::string app(bundleNames::app);

bool carries(const CheckTools& tools, int folder, const char* key, const std::string& value)
{
    ChildProcess check = startProgram({ tools.checkBundleInfo, app, key, value }, folder);
    return waitFor(check) == 0;
}

} // namespace

void checkCopy(const CheckTools& tools, int work, const std::string& version, const std::function<void()>& afterCheck)
{
    ChildProcess signature = startProgram({ tools.codesign, "--verify", "--deep", "--strict", app }, work);
    ChildProcess signer = startProgram({ tools.spctl, "--assess", "--type", "execute", app }, work);
    const int signerStatus = waitFor(signer);
    // If this throws, the destructor of `signature` ends the check that may still be running.
    afterCheck();
    if (waitFor(signature) != 0)
        throw ToolError("the copy's signature is not valid");
    afterCheck();
    // Judged after the signature, so a copy that fails both is reported for its signature.
    if (signerStatus != 0)
        throw ToolError("the copy's signer is not trusted");
    if (!carries(tools, work, "CFBundleIdentifier", MIRVA_AGENT_BUNDLE_IDENTIFIER))
        throw ToolError("another application");
    afterCheck();
    checkVersion(tools, work, version);
    afterCheck();
}

void checkVersion(const CheckTools& tools, int folder, const std::string& version)
{
    if (!carries(tools, folder, "CFBundleShortVersionString", version))
        throw ToolError("not version " + version);
}
