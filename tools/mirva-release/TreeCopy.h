#pragma once

#include <string>

// Copies the folder `source` to `destination` (which must not exist): folders, regular files and
// symbolic links, with their permission bits (never set-user-ID, set-group-ID or sticky) and
// modification times; links are copied as links, never followed. Throws ToolError on anything
// else (a device, FIFO or socket) or when a file cannot be copied, and Interrupted when a publish
// is ended meanwhile. Any thread.
void copyTree(const std::string& source, const std::string& destination);
