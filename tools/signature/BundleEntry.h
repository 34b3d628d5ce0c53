#pragma once

#include <sys/types.h>

#include <string>

enum class EntryKind { Directory, File, Link };

// One thing inside a bundle, as the manifest lists it and as a scan of the bundle finds it.
struct BundleEntry {
    std::string path {}; // relative to the bundle, '/'-separated, no empty, "." or ".." component
    EntryKind kind = EntryKind::File;
    bool executable = false; // files: the owner's execute bit
    std::string digest {}; // files: SHA-256 as 64 lower-case hexadecimal digits
    std::string target {}; // links: the link's text, unresolved
    // Files found by a scan: which file was seen, so that hashing reads that very file.
    dev_t device = 0;
    ino_t inode = 0;
};
