#pragma once

#include "tools/common/FileDescriptor.h"

#include <string>

#include <sys/stat.h>

// The system calls the run makes, each failure turned into a ToolError that names what failed.

// Throws ToolError with `what` and the text of errno.
[[noreturn]] void throwSystemError(const std::string& what);

// The status of the open file `descriptor`.
struct stat statusOf(int descriptor);

// Opens `name` in the folder `folder` with `flags` (O_CLOEXEC added); an empty descriptor when
// `name` does not exist and `missingAllowed` is set.
FileDescriptor openIn(int folder, const std::string& name, int flags, bool missingAllowed = false);

// Whether `name` exists in `folder` (a link counts, not followed); its status in `status`.
bool statusIn(int folder, const std::string& name, struct stat& status);

// Reads exactly `size` bytes, or writes them, going on after interruptions; a stop request ends
// the wait. Throws ToolError at the end of the input or on an error.
void readExactly(int descriptor, void* bytes, size_t size);
void writeAll(int descriptor, const void* bytes, size_t size);
