#pragma once

#include "tools/mirva-release/PublishRequest.h"

// Checks the bundle `request.app` as installers will check what they unpack, so that a release
// that none of them would install or start is never published: its Contents/Info.plist read as
// they read it (XML or binary, at most 1 MiB), CFBundleIdentifier exactly `request.identifier`,
// CFBundleShortVersionString exactly `request.version`, and a CFBundleExecutable naming an
// executable file in Contents/MacOS. Throws ToolError naming the first field that is wrong and
// what was expected. Any thread.
void checkBundle(const PublishRequest& request);

// The part of that check that `mirva-release check` also makes of a published bundle: a
// CFBundleExecutable naming an executable file in Contents/MacOS of the bundle folder `app`.
void checkBundleExecutable(const std::string& app);
