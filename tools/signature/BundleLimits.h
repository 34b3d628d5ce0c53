#pragma once

#include "tools/common/EntryLimit.h"

#include <climits>
#include <cstddef>

// What a bundle may hold, the same for a scan of the bundle (signing and verifying) and for the
// manifest that verification reads, so that verification accepts every manifest the signer can
// write and allocates nothing for one beyond these.
inline constexpr size_t maxBundlePathLength = PATH_MAX; // a path inside the bundle, or a link's text
inline constexpr size_t maxManifestSize = 64 * 1024 * 1024;
