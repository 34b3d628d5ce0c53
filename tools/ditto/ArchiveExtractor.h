#pragma once

#include "tools/ditto/LinkFreeWrites.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

// Unpacks zip archives (libarchive) into one destination folder and nowhere else: it keeps
// folders, regular files with their permission bits (never set-user-ID, set-group-ID or sticky)
// and symbolic links, changes no owner, and refuses, by throwing ToolError, an entry with an
// absolute path or a ".." component, an entry on a path through a symbolic link or onto an
// existing file, a device, FIFO or socket, a hard link to anything but a file this archive
// wrote, and archives beyond a fixed bound of entry count or beyond the room to unpack them: the
// free space of the destination's file system, less a margin, and a fixed size. An archive whose
// directory already declares more than that room is refused before anything is written; the
// bytes written are counted as well, since a declared size can lie. On a refusal it removes what
// it wrote.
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
    // Attaches the archive to a new reader: called twice, once for its directory, once to unpack.
    using OpenArchive = std::function<int(archive* reader)>;

    void extract(const OpenArchive& open);
    void unpack(archive* reader, archive* writer);
    void extractEntry(archive* reader, archive* writer, archive_entry* entry);
    void copyData(archive* reader, archive* writer);
    void count(unsigned long long bytes);
    void removeWritten() const;

    std::string destination;
    LinkFreeWrites linkFreeWrites;
    std::set<std::string> writtenFiles; // paths hard links may point to
    std::vector<std::string> created; // the topmost path each entry created, to remove on a refusal
    size_t entryCount = 0;
    unsigned long long room = 0; // how many bytes the extraction may take on disk
    unsigned long long bytesWritten = 0;
};
