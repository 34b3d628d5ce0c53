#pragma once

#include <cstddef>

// The most entries a tool takes from outside in one go: an archive's entries, a bundle's files,
// folders and links, a manifest's lines.
inline constexpr size_t maxEntries = 1'000'000;
