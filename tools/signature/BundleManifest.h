#pragma once

#include "tools/signature/BundleEntry.h"

#include <string>
#include <string_view>
#include <vector>

// The manifest a signature covers: its bytes are exactly what is signed. A header line, then one
// line per entry in strictly increasing path order (bytes), each name carried as LENGTH:BYTES so
// that spaces, newlines and any other byte in a name stay unambiguous:
//   mirva-bundle-manifest 1\n
//   dir 8:Contents\n
//   file x <64 hex digits> 22:Contents/MacOS/VelloaMIRVA\n      ("-" instead of "x": not executable)
//   link 21:Contents/Resources/run 19:../MacOS/VelloaMIRVA\n

// The manifest of `entries` (sorted by path, files with digests).
std::string manifestBytes(const std::vector<BundleEntry>& entries);

// The bytes the line of `entry` takes in the manifest, its digest counted at full length: what a
// scan adds up to stay within maxManifestSize before any digest is known.
size_t manifestLineSize(const BundleEntry& entry);

// The bytes of the manifest's header line.
size_t manifestHeaderSize();

// Any thread. The entries `bytes` lists. Throws ToolError unless `bytes` is exactly a manifest
// as manifestBytes writes it, within the bundle limits (size, entry count, name length), with
// every path inside the bundle. The entries are counted before any is kept, so a manifest with
// too many is refused without memory for them.
std::vector<BundleEntry> parseManifest(std::string_view bytes);
