/*
 * Compares a bundle on disk with what a publish request says of it and stops at the first
 * mismatch. The property list as a whole is judged first, then the identifier, the version and the
 * program file, each step relying on the values of the list being readable. The program check
 * needs only the bundle folder, so it also works without a request.
 */
#include "tools/mirva-release/BundleCheck.h"

#include "tools/check-bundle-info/BundleInfo.h"
#include "tools/common/ToolError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

constexpr mode_t executableByAll = S_IXUSR | S_IXGRP | S_IXOTH;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Treats an empty string like a missing key, so callers compare or use a value that has at least
// one character. `expected` serves the error text alone; the comparison is the caller's.
std::string requiredString(const std::string& app, const char* key, const std::string& expected)
{
    const std::optional<std::string> value = bundleInfoString(app, key);
    if (!value || value->empty())
        throw ToolError(app + ": Contents/Info.plist has no " + key + " (a string, expected " + expected + ")");
    return *value;
}

} // namespace

void checkBundle(const PublishRequest& request)
{
    const std::string& app = request.app;
    if (const std::optional<std::string> problem = bundleInfoProblem(app))
        throw ToolError(*problem + " (installers read Contents/Info.plist in XML or binary form, "
            + "a regular file of at most 1 MiB)");
    const std::string identifier = requiredString(app, "CFBundleIdentifier", quoted(request.identifier));
    if (identifier != request.identifier)
        throw ToolError(app + ": CFBundleIdentifier is " + quoted(identifier) + ", expected "
            + quoted(request.identifier) + ", the identifier that installers require (--identifier)");
    const std::string version = requiredString(app, "CFBundleShortVersionString", quoted(request.version));
    if (version != request.version)
        throw ToolError(app + ": CFBundleShortVersionString is " + quoted(version) + ", expected --version "
            + quoted(request.version));
    checkBundleExecutable(app);
}

void checkBundleExecutable(const std::string& app)
{
    const std::string name = requiredString(app, "CFBundleExecutable", "the name of its program in Contents/MacOS");
    // The name is appended to Contents/MacOS/ below, so it must be a single component: "../x"
    // would lead out of that folder, and "." or ".." would name a folder.
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        throw ToolError(app + ": CFBundleExecutable is " + quoted(name) + ", expected a file name in Contents/MacOS");
    const std::string program = "Contents/MacOS/" + name;
    struct stat status { };
    // stat follows symbolic links, so a link to a regular file is accepted and the mode tested
    // below is that of the file it points to.
    if (stat((app + "/" + program).c_str(), &status) != 0)
        throw ToolError(app + ": " + program
            + ", the program that CFBundleExecutable names, cannot be found: " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw ToolError(app + ": " + program + ", the program that CFBundleExecutable names, is not a file");
    // All three execute bits must be set, not just one: 0755 & 0111 is 0111 and passes, while 0744
    // & 0111 is 0100 and is refused.
    if ((status.st_mode & executableByAll) != executableByAll)
        throw ToolError(app + ": " + program
            + ", the program that CFBundleExecutable names, is not executable by everyone (expected mode 0755 or "
              "another with every execute bit)");
}
