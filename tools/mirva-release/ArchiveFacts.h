#pragma once

#include <cstdint>
#include <string>

// What a release record says of its archive, as read from the file itself.
struct ArchiveFacts {
    std::string digest; // SHA-256, lower-case hexadecimal
    std::int64_t size = 0;
};

// The facts of the file `archive`, read once from start to end. Throws ToolError when it cannot be
// read. Any thread.
ArchiveFacts archiveFacts(const std::string& archive);
