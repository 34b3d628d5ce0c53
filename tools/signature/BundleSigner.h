#pragma once

#include <string>

class Ed25519Key;

enum class NestedBundles { Sign, LeaveAsTheyAre };

// Any thread. Signs the bundle folder at `path` with the private `key`: every bundle nested in it
// first, deepest first (unless told to leave them as they are, which only tests want), then the
// bundle itself, each with a manifest of everything it holds (a nested bundle's signature is part
// of the enclosing manifest). Throws ToolError on failure.
void signBundle(const std::string& path, const Ed25519Key& key, NestedBundles nested = NestedBundles::Sign);
