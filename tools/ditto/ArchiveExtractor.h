#pragma once

#include "tools/ditto/LinkFreeWrites.h"

#include <cstddef>
#include <set>
#include <string>

struct archive;
struct archive_entry;

// Unpacks zip archives (libarchive) into one destination folder and nowhere else: it keeps
// folders, regular files with their permission bits (never set-user-ID, set-group-ID or sticky)
// and symbolic links, changes no owner, and refuses, by throwing ToolError, an entry with an
// absolute path or a ".." component, an entry on a path through a symbolic link or onto an
// existing file, a device, FIFO or socket, a hard link to anything but a file this archive
// wrote, and archives beyond fixed bounds of entry count and size. What was unpacked before a
// refusal stays inside the destination.
//
// It changes the process's current folder while it works (libarchive writes relative to it) and
// restores it afterwards: call it from a process's only thread (ditto, the fuzzer).
class ArchiveExtractor {
public:
    // Creates `destination` when it is missing (its parent must exist).
    explicit ArchiveExtractor(const std::string& destination);

    void extractFile(const std::string& archivePath);
    void extractMemory(const void* bytes, size_t size);

private:
    void extract(archive* reader);
    void extractEntry(archive* reader, archive* writer, archive_entry* entry);
    void copyData(archive* reader, archive* writer);

    std::string destination;
    LinkFreeWrites linkFreeWrites;
    std::set<std::string> writtenFiles; // paths hard links may point to
    size_t entryCount = 0;
    unsigned long long bytesWritten = 0;
};
