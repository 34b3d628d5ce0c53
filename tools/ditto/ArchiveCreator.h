#pragma once

#include <string>

// Writes a folder into a new zip archive (libarchive) with the folder itself at the archive's
// top, as `ditto -c -k --keepParent` does: folders (empty ones too), regular files compressed
// with deflate, symbolic links as links, permission bits and modification times kept; entries
// in byte order of their names, without owners or other times, so that the same tree gives the
// same bytes (modification times and the time zone aside, which DOS times are written in). Anything
// else (a device, FIFO or socket) is refused with ToolError, and the partly written archive is
// removed. An `archivePath` of "-" writes the archive to the standard output. Any thread.
// `store` keeps the files' bytes as they are, for an archive that is unpacked at once nearby.
enum class ArchiveCompression { deflate, store };

void createArchive(const std::string& folder, const std::string& archivePath,
    ArchiveCompression compression = ArchiveCompression::deflate);
