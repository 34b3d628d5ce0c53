#pragma once

#include <string>

class Ed25519Key;

// Any thread. Signs the bundle folder at `path` with the private `key`: every bundle nested in it
// first, deepest first, then the bundle itself, each with a manifest of everything it holds (a
// nested bundle's signature is part of the enclosing manifest). Throws ToolError on failure.
void signBundle(const std::string& path, const Ed25519Key& key);
