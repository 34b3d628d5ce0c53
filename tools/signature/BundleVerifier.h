#pragma once

#include "tools/signature/Ed25519Key.h"

#include <string>

// Any thread. Checks the bundle folder at `path` and every bundle nested in it against their
// signed manifests: each manifest's signature is valid for the public key stored beside it, the
// bundle holds exactly the listed folders, files (digest and execute bit) and links (target), and
// every link stays inside its bundle. Returns the key that signed the outer bundle; throws
// ToolError naming the first difference found.
Ed25519Key verifyBundle(const std::string& path);
